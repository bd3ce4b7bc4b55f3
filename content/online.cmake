# The local online server's sample data (tools/fakeservices --online), copied beside the
# store catalogue: it is the server's content, not the bundle's.
set(ZIBS_ONLINE_DIR ${PROJECT_BINARY_DIR}/online)
set(ZIBS_ONLINE_DIR ${ZIBS_ONLINE_DIR} PARENT_SCOPE)
set(ZIBS_ONLINE_FILES services.json account.json)
foreach(_file IN LISTS ZIBS_ONLINE_FILES)
  add_custom_command(
    OUTPUT ${ZIBS_ONLINE_DIR}/${_file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/online/${_file} ${ZIBS_ONLINE_DIR}/${_file}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/online/${_file}
    COMMENT "Local online server: ${_file}")
  list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_ONLINE_DIR}/${_file})
endforeach()
