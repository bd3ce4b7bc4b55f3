# The audio-file reader behind every sound and music track the program loads. Its replay
# binary is its own: the harness sets the leak check's suppressions for its process.
zibs_fuzzer(audiofile
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/audiofile.cpp
  LIBS zibs_host_audio
  OWN_REPLAY
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/audiofile)
