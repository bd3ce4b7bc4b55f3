zibs_fuzzer(plist
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/plist.cpp
  LIBS zibs_host_foundation
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/plist)
