// Fuzzes installing a content pack from arbitrary archive bytes into a temporary Caches
// folder: whatever the archive holds, nothing may appear outside the pack's folder and
// the registry (and its slot table), and no staging folder may stay behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/assets/DLCHandler.h"
#include "runtime/String.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("fuzz_packinstall_" + std::to_string(::getpid()));
    fs::remove_all(r);
    fs::create_directories(r / "Caches");
    return r;
  }();
  // The folder goes when the run ends.
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(root, ec);
    }
  } cleanup;
  fs::path archive = root / "archive.zip";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    midp::DLCHandler handler(false, (root / "Caches").string());
    handler.install(midp::String::fromUtf8(archive.string()), 100);
  }
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    fs::path rel = fs::relative(it->path(), root);
    std::string first = rel.begin()->string();
    if (rel == "archive.zip" || rel == "Caches" || rel == "Caches/dlcdata.bin" || rel == "Caches/dlcslots.bin")
      continue;
    auto part = rel.begin();
    ++part;
    if (first == "Caches" && part != rel.end() && part->string() == "100") continue;
    __builtin_trap();  // written outside the pack folder, or a staging folder left
  }
  fs::remove_all(root / "Caches");
  fs::create_directories(root / "Caches");
  return 0;
}
