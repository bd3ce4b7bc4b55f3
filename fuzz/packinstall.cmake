# Installing content packs from archives of any bytes (bought packs are downloaded).
zibs_fuzzer(packinstall
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/packinstall.cpp
  LIBS zibs_game_assets
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/packinstall)
