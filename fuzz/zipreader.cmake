# The zip reader under the content-pack installer: archives come from the network.
zibs_fuzzer(zipreader
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/zipreader.cpp
  LIBS zibs_runtime
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/zipreader)
