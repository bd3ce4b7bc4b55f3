# The simulation tick on the sample game data of the bundle.
target_link_libraries(zibs-bench PRIVATE zibs_game_life zibs_platform_engine)
target_compile_definitions(zibs-bench PRIVATE ZIBS_BENCH_GAMEDATA_FILE="${ZIBS_GAMEDATA_FILE}")
add_dependencies(zibs-bench gamedata_generated)
