# The 2D and 3D animation readers and the sound-event table reader; the seeds are the
# sample bundle's files behind their selector byte.
zibs_fuzzer(animdata
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/animdata.cpp
  LIBS zibs_game_assets
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/animdata)
