# The content-pack readers: pack data and the registry (downloaded and stored files).
zibs_fuzzer(packdata
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/packdata.cpp
  LIBS zibs_game_assets
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/packdata)
