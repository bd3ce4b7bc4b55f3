# The audio-file reader behind every sound and music track the program loads.
zibs_fuzzer(audiofile
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/audiofile.cpp
  LIBS zibs_host_audio
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/audiofile)
