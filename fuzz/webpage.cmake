# The web view's page reader: outside HTML into text blocks.
zibs_fuzzer(webpage
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/webpage.cpp
  LIBS zibs_host_uikit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/webpage)
