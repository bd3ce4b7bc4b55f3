zibs_fuzzer(homefiles
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/homefiles.cpp
  LIBS zibs_host_device zibs_host_storekit zibs_host_addressbook zibs_host_foundation
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/homefiles)
