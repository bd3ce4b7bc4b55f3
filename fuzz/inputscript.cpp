// Fuzz harness: the input-script parser over arbitrary text.
#include "platform/app/InputScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  ParsedScript script = parseInputScript(std::string(reinterpret_cast<const char*>(data), size));
  // A parsed script is in frame order; a failed one says which line.
  if (script.ok()) {
    for (size_t i = 1; i < script.events.size(); ++i)
      if (script.events[i].frame < script.events[i - 1].frame) __builtin_trap();
  } else if (script.error.rfind("line ", 0) != 0) {
    __builtin_trap();
  }
  return 0;
}
