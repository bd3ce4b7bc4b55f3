target_link_libraries(zibs-bench PRIVATE zibs_game_life contentc_core)
target_compile_definitions(zibs-bench PRIVATE ZIBS_GAMEDATA_SOURCES_DIR="${PROJECT_SOURCE_DIR}/content/game")
