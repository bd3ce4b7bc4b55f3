zibs_fuzzer(accounttext
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/accounttext.cpp
  LIBS zibs_online_account
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/accounttext)
