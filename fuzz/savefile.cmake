# The save-file container with the settings and game-slot readers, and the UI data reader.
zibs_fuzzer(savefile
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/savefile.cpp
  LIBS zibs_platform_engine zibs_bridges zibs_game_ui zibs_game_scenegame
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/savefile)
