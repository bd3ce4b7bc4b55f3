# House geometry: rooms, corners and ground of the home and of synthetic houses.
target_link_libraries(zibs-bench PRIVATE zibs_game_world contentc_core)
target_compile_definitions(zibs-bench PRIVATE ZIBS_BENCH_GAMEDATA_FILE="${ZIBS_GAMEDATA_FILE}")
add_dependencies(zibs-bench gamedata_generated)
