# The save inspector's file explanation and the UI data decoder (tools).
zibs_fuzzer(saveinspect
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/saveinspect.cpp
  LIBS zibs_tool_saveinspect zibs_tool_uidatac
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/saveinspect)
