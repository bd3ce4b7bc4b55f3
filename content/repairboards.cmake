# The repair mini-game's boards: res/minigame_repairing_board_0.bin from content/game/repairboards.json.
add_custom_command(
  OUTPUT ${ZIBS_BUNDLE_DIR}/res/minigame_repairing_board_0.bin
  COMMAND repairboards ${CMAKE_CURRENT_SOURCE_DIR}/game/repairboards.json
          ${ZIBS_BUNDLE_DIR}/res/minigame_repairing_board_0.bin
  DEPENDS repairboards ${CMAKE_CURRENT_SOURCE_DIR}/game/repairboards.json ${ZIBS_BUNDLE_DIR}/Info.plist
  COMMENT "Sample bundle: minigame_repairing_board_0.bin")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_BUNDLE_DIR}/res/minigame_repairing_board_0.bin)
