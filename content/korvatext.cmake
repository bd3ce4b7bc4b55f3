# The social overlay's bundle data: the text tables (res/<Language> Text.plist of every
# language source under content/korvatext, written by korvatext against the one list of
# key names) and the pictures storec draws for it.
file(GLOB ZIBS_KORVATEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/korvatext/*.json)
set(ZIBS_KORVATEXT_OUTPUTS
  "${ZIBS_BUNDLE_DIR}/res/English Text.plist"
  "${ZIBS_BUNDLE_DIR}/res/French Text.plist")
add_custom_command(
  OUTPUT ${ZIBS_KORVATEXT_OUTPUTS}
  COMMAND korvatext --keys ${CMAKE_CURRENT_SOURCE_DIR}/korvatext/keys.txt
    --sources ${CMAKE_CURRENT_SOURCE_DIR}/korvatext --bundle ${ZIBS_BUNDLE_DIR}
  DEPENDS korvatext ${ZIBS_KORVATEXT_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/korvatext/keys.txt
  COMMENT "Sample bundle: overlay text tables")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_KORVATEXT_OUTPUTS})

# The overlay's pictures (back-button caps, default avatar), drawn by storec.
set(ZIBS_OVERLAY_IMAGES ${ZIBS_BUNDLE_DIR}/res/orange_back_left.png ${ZIBS_BUNDLE_DIR}/res/orange_back_left_reg.png
  ${ZIBS_BUNDLE_DIR}/res/default_avatar_40x40.png ${ZIBS_BUNDLE_DIR}/res/more_games.png
  ${ZIBS_BUNDLE_DIR}/res/logo_msg_bkg_top.png)
add_custom_command(
  OUTPUT ${ZIBS_OVERLAY_IMAGES}
  COMMAND storec --overlay-images ${ZIBS_BUNDLE_DIR}/res
  DEPENDS storec
  COMMENT "Sample bundle: overlay pictures"
  VERBATIM)
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_OVERLAY_IMAGES})
