# The PNG decoder behind every image the program loads.
zibs_fuzzer(png
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/png.cpp
  LIBS zibs_host_graphics2d
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/png)
