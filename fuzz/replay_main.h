// The harnesses one replay binary holds (replay_corpus: the table is written by
// zibs_fuzz_replays() in cmake/Zibs.cmake).
#pragma once

#include <cstddef>
#include <cstdint>

struct ReplayHarness {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

extern const ReplayHarness kReplayHarnesses[];
extern const size_t kReplayHarnessCount;
