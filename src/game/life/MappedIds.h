#pragma once
// The symbol table of the game data: every ref field of "zibsdata.bin" holds an index
// into it. The table is generated together with the data file by the content compiler,
// so the program always carries the table its data was built with.
#include <cstdint>

constexpr int32_t MAPPED_ID_COUNT = 1737;
extern const int16_t MAPPED_IDS[MAPPED_ID_COUNT];
