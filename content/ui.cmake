# UI data: res/zibsui.bin (the UI layouts and the resource groups of the scenes),
# compiled from content/ui/zibsui.json by uidatac.
set(ZIBS_UIDATA_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/ui/zibsui.json)
set(ZIBS_UIDATA_FILE ${ZIBS_BUNDLE_DIR}/res/zibsui.bin)

add_custom_command(
  OUTPUT ${ZIBS_UIDATA_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIBS_BUNDLE_DIR}/res
  COMMAND uidatac build ${ZIBS_UIDATA_SOURCE} ${ZIBS_UIDATA_FILE}
  DEPENDS uidatac ${ZIBS_UIDATA_SOURCE}
  COMMENT "Sample bundle: UI data (zibsui.bin)")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_UIDATA_FILE})
