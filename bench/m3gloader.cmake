target_link_libraries(zibs-bench PRIVATE zibs_m3g zibs_tool_m3gwriter)
target_compile_definitions(zibs-bench PRIVATE ZIBS_M3GLOADER_BUNDLE="${ZIBS_BUNDLE_DIR}")
add_dependencies(zibs-bench sample_bundle)
