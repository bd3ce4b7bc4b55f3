# The menu scene's models: M3G writer descriptions in content/models/menu (the title
# backdrop; the create-a-person room).
file(GLOB menu_models CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/models/menu/*.json)
foreach(model IN LISTS menu_models)
  get_filename_component(name ${model} NAME_WE)
  add_custom_command(
    OUTPUT ${ZIBS_BUNDLE_DIR}/res/${name}.m3g
    COMMAND m3gwriter ${model} ${ZIBS_BUNDLE_DIR}/res/${name}.m3g
    DEPENDS m3gwriter ${model}
    COMMENT "Sample bundle: ${name}.m3g")
  list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_BUNDLE_DIR}/res/${name}.m3g)
endforeach()

# The create-a-person arrow picture.
add_custom_command(
  OUTPUT ${ZIBS_BUNDLE_DIR}/res/btn_hand.png
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/models/menu/btn_hand.py ${ZIBS_BUNDLE_DIR}/res/btn_hand.png
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/models/menu/btn_hand.py
  COMMENT "Sample bundle: btn_hand.png")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_BUNDLE_DIR}/res/btn_hand.png)
