# The soak program of tests/reliability/soak in the release build too, where
# scripts/soak-figures reads its resident memory day by day.
if(NOT TARGET zibs-soak)
  add_executable(zibs-soak ${PROJECT_SOURCE_DIR}/tests/reliability/soak/ZibsSoak.cpp)
  target_link_libraries(zibs-soak PRIVATE zibs_platform_engine zibs_platform zibs_game_scenegame zibs_game_life zibs_game_assets
                                          zibs_render zibs_host_gl zibs_host_device zibs_host_foundation)
  add_dependencies(zibs-soak sample_bundle)
endif()
