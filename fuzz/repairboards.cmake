# The repair boards reader of the game scene beside the content tool's reader: both take
# or refuse the same bytes, and a taken file gives rank lists within the boards.
zibs_fuzzer(repairboards
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/repairboards.cpp
  LIBS zibs_game_scenegame zibs_platform_engine repairboards_core
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/repairboards)
