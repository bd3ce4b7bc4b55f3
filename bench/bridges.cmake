# The menu's per-frame store-bridge reads against plain field reads.
target_link_libraries(zibs-bench PRIVATE zibs_bridges zibs_app zibs_host_foundation)
