# A town person assembled from the sample bundle (model and textures), cold and warm.
target_link_libraries(zibs-bench PRIVATE zibs_game_assets zibs_game_life zibs_platform_engine zibs_render)
target_compile_definitions(zibs-bench PRIVATE ZIBS_BENCH_BUNDLE="${ZIBS_BUNDLE_DIR}")
add_dependencies(zibs-bench sample_bundle)
