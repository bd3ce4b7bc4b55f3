# The UI atlas index (anim2d.bin) read against a small atlas drawn by the atlas tool, then
# every sprite queued, sliced and rendered.
zibs_fuzzer(uiatlas
  SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiatlas.cpp
  LIBS zibs_game_ui zibs_tool_atlasc
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/uiatlas)
