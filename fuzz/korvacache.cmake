# The identity cache's archive reader, the social record decoders and the cache inspector.
zibs_fuzzer(korvacache
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/korvacache.cpp
  LIBS zibs_online_social zibs_app zibs_app_chainedrequests zibs_storeui zibs_host_net zibs_host_device zibs_host_uikit
       zibs_tool_korvadump
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/korvacache)
