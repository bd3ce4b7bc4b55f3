target_link_libraries(zibs-bench PRIVATE zibs_m3g)
