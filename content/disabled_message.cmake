# The texts the social overlay shows, one per language, when the server has switched the
# player network off and cannot send its own.
foreach(lang en fr)
  set(out ${ZIBS_BUNDLE_DIR}/res/halvex_disabled_message_${lang}.html)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIBS_BUNDLE_DIR}/res
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/social/halvex_disabled_message_${lang}.html ${out}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/social/halvex_disabled_message_${lang}.html
    COMMENT "Sample bundle: halvex_disabled_message_${lang}.html"
    VERBATIM)
  list(APPEND ZIBS_BUNDLE_OUTPUTS ${out})
endforeach()
