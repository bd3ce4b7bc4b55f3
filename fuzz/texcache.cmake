# The person-texture cache file and index readers; the seeds are a whole cache file of a
# 4 x 4 texture and an index of 8 persons, with damaged copies.
zibs_fuzzer(texcache
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/texcache.cpp
  LIBS zibs_game_assets zibs_host_gl
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/texcache)
