# The store's configuration files at the bundle root and in store/, written by storec.
set(ZIBS_STORE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/store/store.json ${CMAKE_CURRENT_SOURCE_DIR}/store/store_strings.json
  ${CMAKE_CURRENT_SOURCE_DIR}/store/store_errors.json ${CMAKE_CURRENT_SOURCE_DIR}/store/store_images.json
  ${CMAKE_CURRENT_SOURCE_DIR}/store/store_images_port.json ${CMAKE_CURRENT_SOURCE_DIR}/store/store_help.json)
set(ZIBS_STORE_OUTPUTS ${ZIBS_BUNDLE_DIR}/storeconfig.plist ${ZIBS_BUNDLE_DIR}/storeconfig_port.plist
  ${ZIBS_BUNDLE_DIR}/store/store_strings.json ${ZIBS_BUNDLE_DIR}/store/store_errors.json
  ${ZIBS_BUNDLE_DIR}/store/store_images.json ${ZIBS_BUNDLE_DIR}/store/store_images_port.json
  ${ZIBS_BUNDLE_DIR}/store/store_help.json)
add_custom_command(
  OUTPUT ${ZIBS_STORE_OUTPUTS}
  COMMAND storec ${CMAKE_CURRENT_SOURCE_DIR}/store ${ZIBS_BUNDLE_DIR}
  DEPENDS storec ${ZIBS_STORE_SOURCES}
  COMMENT "Sample bundle: store configuration"
  VERBATIM)
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_STORE_OUTPUTS})

# The sample catalogue the fake services serve (outside the bundle: it is the servers'
# content), with the payment service's state file for test homes.
set(ZIBS_STORE_CATALOGUE_DIR ${PROJECT_BINARY_DIR}/storecatalogue)
set(ZIBS_STORE_CATALOGUE_DIR ${ZIBS_STORE_CATALOGUE_DIR} PARENT_SCOPE)
# Every product with something to download is served as a real content pack (sell id =
# pack source), replacing its descriptor, so that each purchase ends installed. Each pack
# carries the store's screenshot, as every pack the store shows does.
set(ZIBS_STORE_PACKS 2001=sofa 2002=table 2003=lamp 2004=jacket 2005=hat 2006=coins 2008=shirt)
set(store_pack_commands)
set(store_pack_sources)
foreach(entry IN LISTS ZIBS_STORE_PACKS)
  string(REPLACE "=" ";" parts ${entry})
  list(GET parts 0 sell_id)
  list(GET parts 1 pack)
  list(APPEND store_pack_commands
    COMMAND packc --pack ${CMAKE_CURRENT_SOURCE_DIR}/packs/${pack} --out ${ZIBS_STORE_CATALOGUE_DIR}/packs/${sell_id}.zip
      item_screenshot.png=${ZIBS_STORE_CATALOGUE_DIR}/images/item_${sell_id}.png)
  list(APPEND store_pack_sources ${CMAKE_CURRENT_SOURCE_DIR}/packs/${pack}/pack.json)
endforeach()
add_custom_command(
  OUTPUT ${ZIBS_STORE_CATALOGUE_DIR}/services.json ${ZIBS_STORE_CATALOGUE_DIR}/services_fr.json
    ${ZIBS_STORE_CATALOGUE_DIR}/state.json
  COMMAND storec --catalogue ${CMAKE_CURRENT_SOURCE_DIR}/store/catalogue.json ${ZIBS_STORE_CATALOGUE_DIR}
  ${store_pack_commands}
  DEPENDS storec packc ${CMAKE_CURRENT_SOURCE_DIR}/store/catalogue.json ${store_pack_sources}
    ${CMAKE_CURRENT_SOURCE_DIR}/models/quad.json
  COMMENT "Sample store catalogue"
  VERBATIM)
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_STORE_CATALOGUE_DIR}/services.json ${ZIBS_STORE_CATALOGUE_DIR}/services_fr.json
  ${ZIBS_STORE_CATALOGUE_DIR}/state.json)

# The store screens' pictures in the bundle's res folder.
set(ZIBS_STORE_IMAGES ${ZIBS_BUNDLE_DIR}/res/bottombar.png ${ZIBS_BUNDLE_DIR}/res/badge_10.png
  ${ZIBS_BUNDLE_DIR}/res/store_no_items_port.png ${ZIBS_BUNDLE_DIR}/res/store_no_items_port_fr.png
  ${ZIBS_BUNDLE_DIR}/res/badge_mainmenu_10.png)
add_custom_command(
  OUTPUT ${ZIBS_STORE_IMAGES}
  COMMAND storec --images ${ZIBS_BUNDLE_DIR}/res
  DEPENDS storec
  COMMENT "Sample bundle: store pictures"
  VERBATIM)
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_STORE_IMAGES})

# The more-games gallery: configuration lists, texts and the static page at the bundle root.
set(ZIBS_GALLERY_OUTPUTS ${ZIBS_BUNDLE_DIR}/vxgconfig_iphone.plist ${ZIBS_BUNDLE_DIR}/vxgconfig_ipad.plist
  ${ZIBS_BUNDLE_DIR}/vxg_strings.json ${ZIBS_BUNDLE_DIR}/vxg_static.html ${ZIBS_BUNDLE_DIR}/vxg_static_fr.html)
add_custom_command(
  OUTPUT ${ZIBS_GALLERY_OUTPUTS}
  COMMAND storec --gallery ${CMAKE_CURRENT_SOURCE_DIR}/store/gallery ${ZIBS_BUNDLE_DIR}
  DEPENDS storec ${CMAKE_CURRENT_SOURCE_DIR}/store/gallery/gallery.json
    ${CMAKE_CURRENT_SOURCE_DIR}/store/gallery/vxg_static.html ${CMAKE_CURRENT_SOURCE_DIR}/store/gallery/vxg_static_fr.html
  COMMENT "Sample bundle: gallery configuration"
  VERBATIM)
list(APPEND ZIBS_BUNDLE_OUTPUTS ${ZIBS_GALLERY_OUTPUTS})
