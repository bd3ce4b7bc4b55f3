# The cost the screen layer adds to a GL frame: nothing shown, an unchanged alert, and a
# label whose text changes every frame, on each GL version.
target_link_libraries(zibs-bench PRIVATE zibs_host_uikit zibs_host_gl zibs_host_graphics2d)
