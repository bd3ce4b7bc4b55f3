# The save inspector's file explanation and the UI data decoder (tools).
zibs_fuzzer(savedump
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/savedump.cpp
  LIBS zibs_tool_savedump zibs_tool_uidatac
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/savedump)
