# The empty tracking-event database the online core copies into Caches on first use,
# written by trackingdb.
set(ZIBS_TRACKINGDB_TEMPLATE ${ZIBS_BUNDLE_DIR}/res/trackingdb.sqlite)
add_custom_command(
  OUTPUT ${ZIBS_TRACKINGDB_TEMPLATE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIBS_BUNDLE_DIR}/res
  COMMAND trackingdb --template ${ZIBS_TRACKINGDB_TEMPLATE}
  DEPENDS trackingdb
  COMMENT "Sample bundle: trackingdb.sqlite"
  VERBATIM)
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_TRACKINGDB_TEMPLATE})
