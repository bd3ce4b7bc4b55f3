target_link_libraries(zibs-bench PRIVATE zibs_game_life zibs_game_scenegame)
target_compile_definitions(zibs-bench PRIVATE ZIBS_MAPZIBS_GAMEDATA_FILE="${ZIBS_GAMEDATA_FILE}"
                                              ZIBS_MAPZIBS_ANIM3D_FILE="${ZIBS_BUNDLE_DIR}/res/anim3d.bin")
