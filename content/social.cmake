# The picture shown for a user without one of their own, drawn by picgen.
set(ZIBS_DEFAULT_PICTURE ${ZIBS_BUNDLE_DIR}/res/defaultPic.png)
add_custom_command(
  OUTPUT ${ZIBS_DEFAULT_PICTURE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIBS_BUNDLE_DIR}/res
  COMMAND picgen --default-picture ${ZIBS_DEFAULT_PICTURE}
  DEPENDS picgen
  COMMENT "Sample bundle: defaultPic.png"
  VERBATIM)
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_DEFAULT_PICTURE})
