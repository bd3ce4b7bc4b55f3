# The store's configuration tables (UTF-16 JSON), the "itemState" archive and the store
# record decoders.
zibs_fuzzer(storeconfig
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/storeconfig.cpp
  LIBS zibs_storeui zibs_app zibs_app_chainedrequests zibs_online_social zibs_host_net zibs_host_device
       zibs_host_uikit zibs_host_storekit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/storeconfig)
