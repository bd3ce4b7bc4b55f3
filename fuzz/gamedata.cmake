# The game-data reader; its seed is the sample bundle's compiled file.
zibs_fuzzer(gamedata
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/gamedata.cpp
  LIBS zibs_game_life
  CORPUS ${ZIBS_GAMEDATA_FILE}
  DEPENDS sample_bundle)
