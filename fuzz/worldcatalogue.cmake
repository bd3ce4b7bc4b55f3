zibs_fuzzer(worldcatalogue
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/worldcatalogue.cpp
  LIBS zibs_game_world
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/worldcatalogue)
