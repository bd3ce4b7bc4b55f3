// Replays a seed corpus through a fuzz harness, so that every compiler runs the
// harness over its corpus as an ordinary test.
//
//   replay_corpus <harness> <file or folder>...
//
// replay_corpus holds the harnesses that share it; a harness with a binary of its own,
// replay_<name>, holds only that one (their tables are written by cmake/Zibs.cmake).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "replay_main.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int (*run)(const uint8_t*, size_t) = nullptr;
  for (size_t h = 0; argc > 1 && h < kReplayHarnessCount; ++h)
    if (std::strcmp(kReplayHarnesses[h].name, argv[1]) == 0) run = kReplayHarnesses[h].run;
  if (!run) {
    std::fprintf(stderr, "usage: %s <harness> <file or folder>...; harnesses:", argv[0]);
    for (size_t h = 0; h < kReplayHarnessCount; ++h) std::fprintf(stderr, " %s", kReplayHarnesses[h].name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  size_t count = 0;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(argv[i], ec)) {
      for (const auto& entry : fs::recursive_directory_iterator(argv[i], ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else if (fs::is_regular_file(argv[i], ec)) {
      files.push_back(argv[i]);
    }
    for (const auto& path : files) {
      std::ifstream in(path, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      run(bytes.data(), bytes.size());
      ++count;
    }
  }
  std::printf("replayed %zu inputs\n", count);
  if (count == 0) {
    std::fprintf(stderr, "no corpus inputs found\n");
    return 1;
  }
  return 0;
}
