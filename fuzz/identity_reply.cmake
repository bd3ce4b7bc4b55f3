# The identity module's reply parser over every module state; the reply fixtures of the
# identity tests seed the corpus.
zibs_fuzzer(identity_reply
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/identity_reply.cpp
  LIBS zibs_online_social zibs_app zibs_app_chainedrequests zibs_storeui zibs_host_net zibs_host_device zibs_host_uikit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/identity_reply ${PROJECT_SOURCE_DIR}/tests/online/social/replies)
