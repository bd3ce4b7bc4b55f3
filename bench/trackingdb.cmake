target_link_libraries(zibs-bench PRIVATE PkgConfig::SQLITE3)
