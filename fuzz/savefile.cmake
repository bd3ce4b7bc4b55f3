# The save-file container with the settings and game-slot readers (over the sample
# bundle's game data), and the UI data reader.
zibs_fuzzer(savefile
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/savefile.cpp
  LIBS zibs_platform_engine zibs_bridges zibs_game_ui zibs_game_scenegame zibs_game_life
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/savefile
  DEPENDS sample_bundle)
foreach(target fuzz_savefile replay_savefile)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE ZIBS_BUNDLE_DIR="${ZIBS_BUNDLE_DIR}")
  endif()
endforeach()
