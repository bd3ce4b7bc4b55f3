# Person models, object models and textures of the sample bundle, written by zibgen from
# content/models/zibgen.json (the person models' part node ids are the ones the appearance
# catalogue names). One stamp stands for the files of the description.
set(ZIBS_MODELS_STAMP ${ZIBS_BUNDLE_DIR}/res/.zibgen.stamp)
add_custom_command(
  OUTPUT ${ZIBS_MODELS_STAMP}
  COMMAND zibgen ${CMAKE_CURRENT_SOURCE_DIR}/models/zibgen.json ${ZIBS_BUNDLE_DIR}/res
          ${CMAKE_CURRENT_SOURCE_DIR}/assets/anim3d.json
  COMMAND ${CMAKE_COMMAND} -E touch ${ZIBS_MODELS_STAMP}
  DEPENDS zibgen ${CMAKE_CURRENT_SOURCE_DIR}/models/zibgen.json ${CMAKE_CURRENT_SOURCE_DIR}/assets/anim3d.json
  COMMENT "Sample bundle: person models, object models and textures"
  VERBATIM)
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_MODELS_STAMP})

# The catalogue's remaining furniture and fixtures: a second zibgen description, written by
# content/models/catalogue/catalogue_objects.py (objects only).
set(ZIBS_CATALOGUE_MODELS_STAMP ${ZIBS_BUNDLE_DIR}/res/.zibgen-catalogue.stamp)
add_custom_command(
  OUTPUT ${ZIBS_CATALOGUE_MODELS_STAMP}
  COMMAND zibgen ${CMAKE_CURRENT_SOURCE_DIR}/models/catalogue/catalogue_objects.json ${ZIBS_BUNDLE_DIR}/res
  COMMAND ${CMAKE_COMMAND} -E touch ${ZIBS_CATALOGUE_MODELS_STAMP}
  DEPENDS zibgen ${CMAKE_CURRENT_SOURCE_DIR}/models/catalogue/catalogue_objects.json
  COMMENT "Sample bundle: the catalogue's furniture and fixtures"
  VERBATIM)
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_CATALOGUE_MODELS_STAMP})
