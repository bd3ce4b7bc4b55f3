# The more-games gallery's and the advertising tracker's outside data: the gallery text
# file, a loaded page and its image list, a tapped link, "cachedPage", "adtrackingevents"
# and the stored cross-promotion tags.
zibs_fuzzer(gallery
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/gallery.cpp
  LIBS zibs_storeui zibs_app zibs_app_chainedrequests zibs_online_social zibs_host_net zibs_host_device zibs_host_uikit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/gallery)
