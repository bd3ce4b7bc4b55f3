# The create-a-person rebuild: the player's Zib and its mirror copy assembled again after a
# choice, on the sample bundle's person models, catalogue and textures.
target_link_libraries(zibs-bench PRIVATE zibs_game_ui zibs_game_assets zibs_platform_engine zibs_render)
target_compile_definitions(zibs-bench PRIVATE ZIBS_SAMPLE_BUNDLE="${ZIBS_BUNDLE_DIR}")
add_dependencies(zibs-bench sample_bundle)
