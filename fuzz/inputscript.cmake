# The input-script parser of the zibs program.
zibs_fuzzer(inputscript
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/inputscript.cpp
  LIBS zibs_platform_app
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/inputscript)
