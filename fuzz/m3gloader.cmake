# The model loader's harness; its seed corpus is written by tools/m3gwriter.
zibs_fuzzer(m3gloader
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/m3gloader.cpp
  LIBS zibs_m3g
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/m3gloader)
