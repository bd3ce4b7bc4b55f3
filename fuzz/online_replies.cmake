zibs_fuzzer(online_replies
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/online_replies.cpp
  LIBS zibs_app zibs_app_chainedrequests zibs_online_social zibs_storeui zibs_host_net zibs_host_device zibs_host_uikit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/online_replies ${PROJECT_SOURCE_DIR}/tests/App/replies)
