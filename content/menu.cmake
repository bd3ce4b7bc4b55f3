# The menu scene's models: M3G writer descriptions in content/models/menu (the title
# backdrop; the create-a-person room).
zibs_bundle_m3g_models(menu)

# The create-a-person arrow picture.
add_custom_command(
  OUTPUT ${ZIBS_BUNDLE_DIR}/res/btn_hand.png
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/models/menu/btn_hand.py ${ZIBS_BUNDLE_DIR}/res/btn_hand.png
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/models/menu/btn_hand.py
  COMMENT "Sample bundle: btn_hand.png")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_BUNDLE_DIR}/res/btn_hand.png)
