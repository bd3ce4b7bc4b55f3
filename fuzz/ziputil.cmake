# Zip data held in memory, from the store's product downloads.
zibs_fuzzer(ziputil
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/ziputil.cpp
  LIBS zibs_game_assets
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/ziputil)
