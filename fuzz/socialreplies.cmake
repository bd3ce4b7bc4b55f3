# Facebook graph results ("me", "me/friends") as the session's records take them.
zibs_fuzzer(socialreplies
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/socialreplies.cpp
  LIBS zibs_online_social zibs_app zibs_app_chainedrequests zibs_storeui zibs_host_net zibs_host_device zibs_host_uikit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/socialreplies)
