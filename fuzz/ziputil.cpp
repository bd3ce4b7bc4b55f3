// Fuzzes reading single files out of zip data in memory (the store's product pictures).
#include "game/assets/ZipUtil.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> block(data, data + size);
  midp::ZipUtil util;
  for (int32_t i = 0; i < 4; ++i) util.GetFileData(block, i);
  util.GetFileData(block, std::string("packdata.bin"));
  util.GetFileData(block, std::string("ICON.PNG"));
  if (util.zipArchive()) __builtin_trap();  // every read closes again
  return 0;
}
