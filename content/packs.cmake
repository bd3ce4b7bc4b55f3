# Content packs of the sample bundle, built by packc from content/packs/<pack>/pack.json:
# the bundle archives res/dlc_garden.zip (sell id 100) and res/dlc_seaside_home.zip (105),
# installed at the first start, and the pack "party" (110) unpacked in baked_dlc with its
# registry, as the bundle's baked packs come.
set(ZIBS_PACK_ARCHIVES garden=dlc_garden.zip seaside=dlc_seaside_home.zip)
foreach(entry IN LISTS ZIBS_PACK_ARCHIVES)
  string(REPLACE "=" ";" parts ${entry})
  list(GET parts 0 pack)
  list(GET parts 1 archive)
  file(GLOB pack_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packs/${pack}/*)
  add_custom_command(
    OUTPUT ${ZIBS_BUNDLE_DIR}/res/${archive}
    COMMAND packc --pack ${CMAKE_CURRENT_SOURCE_DIR}/packs/${pack} --out ${ZIBS_BUNDLE_DIR}/res/${archive}
    DEPENDS packc ${pack_sources} ${CMAKE_CURRENT_SOURCE_DIR}/models/quad.json
    COMMENT "Sample bundle: content pack ${archive}")
  list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_BUNDLE_DIR}/res/${archive})
endforeach()

file(GLOB party_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packs/party/*)
add_custom_command(
  OUTPUT ${ZIBS_BUNDLE_DIR}/baked_dlc/110/packdata.bin ${ZIBS_BUNDLE_DIR}/baked_dlc/dlcdata.bin
  COMMAND packc --pack ${CMAKE_CURRENT_SOURCE_DIR}/packs/party --folder ${ZIBS_BUNDLE_DIR}/baked_dlc/110
  COMMAND packc --registry ${ZIBS_BUNDLE_DIR}/baked_dlc/dlcdata.bin 110
  DEPENDS packc ${party_sources} ${CMAKE_CURRENT_SOURCE_DIR}/models/quad.json
  COMMENT "Sample bundle: baked content pack 110")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_BUNDLE_DIR}/baked_dlc/110/packdata.bin ${ZIBS_BUNDLE_DIR}/baked_dlc/dlcdata.bin)
