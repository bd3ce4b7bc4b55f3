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

# The UI sprite atlas: res/anim2d.bin, res/anim2d.m3g and the atlas images
# (res/texture_quad_*.m3g), drawn by atlasc from content/ui/atlas.json.
set(ZIBS_ATLAS_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/ui/atlas.json)
set(ZIBS_ATLAS_FILES anim2d.bin anim2d.m3g texture_quad_hud_group08_loadscreen.m3g texture_quad_hud_group07_mkz_and_fe.m3g
  texture_quad_logo_local_west.m3g texture_quad_logo_local_east.m3g texture_quad_ui_zibs_logo_small.m3g
  texture_quad_hud_group01.m3g texture_quad_hud_group02_mkz_and_fe.m3g texture_quad_hud_group03_zibs_info.m3g
  texture_quad_hud_npc_portraits.m3g texture_quad_icons_inventory.m3g
  # the camera sequences' pictures
  texture_quad_event_death.m3g texture_quad_event_hired.m3g texture_quad_event_houseupgrade.m3g
  texture_quad_event_kiss.m3g texture_quad_event_marriage.m3g texture_quad_event_persona.m3g
  texture_quad_event_promotion.m3g texture_quad_event_skillmax.m3g texture_quad_event_woohoo.m3g)
list(TRANSFORM ZIBS_ATLAS_FILES PREPEND ${ZIBS_BUNDLE_DIR}/res/)
add_custom_command(
  OUTPUT ${ZIBS_ATLAS_FILES}
  COMMAND atlasc ${ZIBS_ATLAS_SOURCE} ${ZIBS_BUNDLE_DIR}/res
  DEPENDS atlasc ${ZIBS_ATLAS_SOURCE}
  COMMENT "Sample bundle: UI sprite atlas")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_ATLAS_FILES})
