# The content-pack readers: pack data and the registry (downloaded and stored files). A
# pack is loaded into a town read from the world harness's sample seed.
zibs_fuzzer(packdata
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/packdata.cpp
  LIBS zibs_game_assets zibs_game_world
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/packdata)
foreach(target fuzz_packdata replay_packdata)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE
      ZIBS_PACK_FUZZ_WORLD="${CMAKE_CURRENT_SOURCE_DIR}/corpus/worldcatalogue/sample-world-new-save")
  endif()
endforeach()
