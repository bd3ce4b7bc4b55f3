# The online layer's archived files: the products archive, the switch files, the anonymous id.
zibs_fuzzer(archivedfiles
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/archivedfiles.cpp
  LIBS zibs_app zibs_app_chainedrequests zibs_online_social zibs_storeui zibs_host_net zibs_host_device zibs_host_uikit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/archivedfiles)
