# The town's models and textures. The house pattern atlas (res/texture_tiles_house.m3g)
# is drawn by mapdump from the compiled game data's pattern rectangles, so its cells
# always match them, and written by m3gwriter; the scene files of the town map and the
# outdoor places are M3G writer descriptions in content/models/town.
set(town_atlas_json ${PROJECT_BINARY_DIR}/generated/content/texture_tiles_house.json)
add_custom_command(
  OUTPUT ${ZIBS_BUNDLE_DIR}/res/texture_tiles_house.m3g
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/content
  COMMAND mapdump ${ZIBS_GAMEDATA_FILE} --house-atlas ${town_atlas_json} 256
  COMMAND m3gwriter ${town_atlas_json} ${ZIBS_BUNDLE_DIR}/res/texture_tiles_house.m3g
  DEPENDS mapdump m3gwriter ${ZIBS_GAMEDATA_FILE}
  COMMENT "Sample bundle: house pattern atlas")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_BUNDLE_DIR}/res/texture_tiles_house.m3g)

zibs_bundle_m3g_models(town)
