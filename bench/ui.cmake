# One UI frame (the options page, a confirm box, the loading screen) through the UI
# renderer and the GL 2D back-end on each GL version, beside the same quads drawn as one
# static group; reads the sample bundle's atlas and strings.
target_link_libraries(zibs-bench PRIVATE zibs_game_ui zibs_game_scenegame zibs_platform_engine zibs_bridges
  zibs_render zibs_host_gl)
target_compile_definitions(zibs-bench PRIVATE ZIBS_SAMPLE_BUNDLE="${ZIBS_BUNDLE_DIR}")
add_dependencies(zibs-bench sample_bundle)
