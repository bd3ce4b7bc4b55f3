# The social overlay's text tables: res/<Language> Text.plist of every language source
# under content/korvatext, written by korvatext against the one list of key names.
file(GLOB ZIBS_KORVATEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/korvatext/*.json)
set(ZIBS_KORVATEXT_OUTPUTS
  "${ZIBS_BUNDLE_DIR}/res/English Text.plist"
  "${ZIBS_BUNDLE_DIR}/res/French Text.plist")
add_custom_command(
  OUTPUT ${ZIBS_KORVATEXT_OUTPUTS}
  COMMAND korvatext --keys ${CMAKE_CURRENT_SOURCE_DIR}/korvatext/keys.txt
    --sources ${CMAKE_CURRENT_SOURCE_DIR}/korvatext --bundle ${ZIBS_BUNDLE_DIR}
  DEPENDS korvatext ${ZIBS_KORVATEXT_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/korvatext/keys.txt
  COMMENT "Sample bundle: overlay text tables")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_KORVATEXT_OUTPUTS})
