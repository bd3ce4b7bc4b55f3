# The big-endian data reader behind every loader of the system's own binary files.
zibs_fuzzer(datainputstream
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/datainputstream.cpp
  LIBS zibs_runtime
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/datainputstream)
