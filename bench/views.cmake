# The larger views: a long table scrolled a screen per frame against the same labels
# without a table, and laying out a 20 KB page.
target_link_libraries(zibs-bench PRIVATE zibs_host_uikit zibs_host_graphics2d)
