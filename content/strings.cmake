# String packs: res/<lang>.lproj/strings_*.bin of every language under content/strings,
# written by strpack (which also makes the bundle's <lang>.lproj language folders). The game
# data's names (persons, skills, careers ...), numbered by contentc in pack 1 above the
# generic texts, are merged into strings_generic of every language.
file(GLOB ZIBS_STRING_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/strings/*/*.json)
set(ZIBS_STRING_OUTPUTS "")
foreach(src IN LISTS ZIBS_STRING_SOURCES)
  get_filename_component(stem ${src} NAME_WE)
  get_filename_component(lang_dir ${src} DIRECTORY)
  get_filename_component(lang ${lang_dir} NAME)
  list(APPEND ZIBS_STRING_OUTPUTS ${ZIBS_BUNDLE_DIR}/res/${lang}.lproj/${stem}.bin)
endforeach()

add_custom_command(
  OUTPUT ${ZIBS_STRING_OUTPUTS}
  COMMAND strpack --sources ${CMAKE_CURRENT_SOURCE_DIR}/strings --bundle ${ZIBS_BUNDLE_DIR}
    --merge ${ZIBS_GAMEDATA_TEXTS}
  DEPENDS strpack ${ZIBS_STRING_SOURCES} ${ZIBS_GAMEDATA_TEXTS}
  COMMENT "Sample bundle: string packs")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_STRING_OUTPUTS})
