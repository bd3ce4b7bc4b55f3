# The JPEG decoder behind pictures from outside (downloads kept in Caches).
zibs_fuzzer(jpeg
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/jpeg.cpp
  LIBS zibs_host_graphics2d
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/jpeg)
