# Asset tables of the sample bundle (sound events, 2D vector animations, 3D animations),
# compiled by assetc from content/assets, and the sound files the sound events name,
# written by soundgen as short tones. The UI atlas is drawn by atlasc (content/ui.cmake).
set(ZIBS_ASSET_SOURCES soundevents animations2d anim3d)
list(TRANSFORM ZIBS_ASSET_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/assets/)
list(TRANSFORM ZIBS_ASSET_SOURCES APPEND .json)

set(ZIBS_ASSET_FILES soundevents.bin animdata.bin color.bin image.bin anim3d.bin)
list(TRANSFORM ZIBS_ASSET_FILES PREPEND ${ZIBS_BUNDLE_DIR}/res/)

add_custom_command(
  OUTPUT ${ZIBS_ASSET_FILES}
  COMMAND assetc --sources ${CMAKE_CURRENT_SOURCE_DIR}/assets --out ${ZIBS_BUNDLE_DIR}/res
  DEPENDS assetc ${ZIBS_ASSET_SOURCES}
  COMMENT "Sample bundle: asset tables (sound events, animations)")
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_ASSET_FILES})

# One tone per sound file of the event table: a second of music, a tenth of a second of
# each effect.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/assets/soundevents.json zibs_sound_events)
string(JSON zibs_sound_count LENGTH "${zibs_sound_events}" events)
math(EXPR zibs_sound_last "${zibs_sound_count} - 1")
foreach(i RANGE ${zibs_sound_last})
  string(JSON zibs_sound_file GET "${zibs_sound_events}" events ${i} file)
  set(zibs_sound_out ${ZIBS_BUNDLE_DIR}/res/${zibs_sound_file})
  # Events may share a file: it is written once.
  if(zibs_sound_out IN_LIST ZIBS_BUNDLE_OUTPUTS)
    continue()
  endif()
  if(zibs_sound_file MATCHES "\\.caf$")
    set(zibs_sound_frames 22050)
  else()
    set(zibs_sound_frames 2205)
  endif()
  math(EXPR zibs_sound_freq "220 + 10 * ${i}")
  add_custom_command(
    OUTPUT ${zibs_sound_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIBS_BUNDLE_DIR}/res
    COMMAND soundgen ${zibs_sound_out} --frames ${zibs_sound_frames} --freq ${zibs_sound_freq}
    DEPENDS soundgen
    COMMENT "Sample bundle: ${zibs_sound_file}"
    VERBATIM)
  list(APPEND ZIBS_BUNDLE_OUTPUTS ${zibs_sound_out})
endforeach()
