# The cost of a 2D frame (text through the glyph atlas, image regions) on each GL back-end.
target_link_libraries(zibs-bench PRIVATE zibs_render zibs_host_gl zibs_runtime)
