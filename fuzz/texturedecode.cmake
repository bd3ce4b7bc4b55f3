# The software decoders of the compressed texture formats (PVRTC 2/4 bpp, ATC) that the
# GL device falls back to when the context lacks the extension.
zibs_fuzzer(texturedecode
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/texturedecode.cpp
  LIBS zibs_host_gl
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/texturedecode)
