# The strings-file reader of the text manager, with pattern formatting and word wrapping
# of what it reads; seeds are small strings files (valid, truncated, bad counts).
zibs_fuzzer(stringpack
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/stringpack.cpp
  LIBS zibs_game_assets
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/stringpack)
