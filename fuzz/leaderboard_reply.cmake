# The online core's leaderboard replies over every leaderboard state; the reply fixtures
# of the core's tests seed the corpus.
zibs_fuzzer(leaderboard_reply
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/leaderboard_reply.cpp
  LIBS zibs_app zibs_app_chainedrequests zibs_online_social zibs_storeui zibs_host_net zibs_host_device zibs_host_uikit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/leaderboard_reply ${PROJECT_SOURCE_DIR}/tests/App/replies/leaderboard)
