// Fuzzes the content-pack readers: a pack's "packdata.bin" (first byte even) and the
// registry "dlcdata.bin" (first byte odd), both from downloaded or stored files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/assets/DLCHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t* body = data + 1;
  int32_t length = static_cast<int32_t>(size - 1);
  if ((data[0] & 1) == 0) {
    midp::ReferenceCountedPointer<midp::DLCPack> pack(
        midp::DLCHandler::parsePackData(body, length, 0, 2, "/packs/100"));
    if (pack) {
      // Whatever parsed must be whole: every option's files are there to be walked.
      for (int32_t c = 0; c < midp::DLCPack::kCategoryCount; ++c)
        for (int32_t n = 0; n < pack->getOptionCount(c); ++n)
          for (auto& f : pack->getOption(c, n)->files)
            if (f && f->length() == 0) __builtin_trap();
    }
    return 0;
  }
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = std::filesystem::temp_directory_path() / "fuzz_packdata_registry";
    std::filesystem::create_directories(d);
    return d;
  }();
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup;
  {
    std::ofstream out(dir / "dlcdata.bin", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(body), length);
  }
  midp::DLCHandler handler(true, dir.string());
  handler.loadInstalledList();
  // A list is read only as far as the file holds it.
  if (handler.getRegisteredSellIds().size() * 4 + 4 > static_cast<size_t>(length) &&
      !handler.getRegisteredSellIds().empty())
    __builtin_trap();
  return 0;
}
