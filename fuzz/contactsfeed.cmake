# Contacts-feed pages as the contacts client reads them.
zibs_fuzzer(contactsfeed
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/contactsfeed.cpp
  LIBS zibs_host_social
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/contactsfeed)
