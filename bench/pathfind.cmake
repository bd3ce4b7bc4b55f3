target_link_libraries(zibs-bench PRIVATE zibs_game_world)
