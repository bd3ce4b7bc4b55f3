# The cost of a 3D frame (skinned and static, about 5000 triangles) on each M3G renderer,
# beside a bare GL program drawing the same triangles.
target_link_libraries(zibs-bench PRIVATE zibs_render zibs_m3g zibs_host_gl zibs_tool_m3gwriter zibs_runtime)
