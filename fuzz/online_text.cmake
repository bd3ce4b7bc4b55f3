zibs_fuzzer(online_text
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/online_text.cpp
  LIBS zibs_app zibs_app_chainedrequests zibs_online_social zibs_storeui zibs_host_net zibs_host_device
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/online_text)
