// Fuzz harness: the save inspector's explanation of a file as settings and as a game slot,
// and the UI data decoder, each on the raw bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "savedump/SaveFile.h"
#include "uidatac/UiData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  savefile::inspect(bytes, savefile::Kind::Settings);
  savefile::inspect(bytes, savefile::Kind::Slot);

  uidata::UiData decoded;
  std::string error;
  if (uidata::decode(bytes, decoded, error)) {
    // What decodes encodes again, and to the same data.
    std::vector<uint8_t> again;
    if (!uidata::encode(decoded, again, error)) __builtin_trap();
    uidata::UiData twice;
    if (!uidata::decode(again, twice, error) || uidata::toJson(twice) != uidata::toJson(decoded))
      __builtin_trap();
  }
  return 0;
}
