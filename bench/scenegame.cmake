# One in-game frame of the sample home (update and paint) on each GL version, beside a bare
# GL program drawing the same triangles.
target_link_libraries(zibs-bench PRIVATE zibs_game_scenegame zibs_game_life zibs_game_assets zibs_platform_engine
                                         zibs_render zibs_host_gl zibs_host_foundation)
target_compile_definitions(zibs-bench PRIVATE ZIBS_SCENEGAME_BUNDLE="${ZIBS_BUNDLE_DIR}"
                                              ZIBS_SCENEGAME_GAMEDATA_FILE="${ZIBS_GAMEDATA_FILE}")
