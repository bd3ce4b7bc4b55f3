// Feeds arbitrary bytes to the model loader. Seeds: files written by the project's M3G
// writer (the sample scene, a small skinned model, the sample bundle's models) and the
// same files cut and bent in a few places.
#include <cstddef>
#include <cstdint>

#include "m3g/Loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  midp::Loader::Objects roots = midp::Loader::load(data, size);
  // Touch what came back, so objects built from the input are used, not only made.
  for (int32_t i = 0; i < roots.length; ++i) {
    if (roots[i]) {
      roots[i]->getUserID();
      roots[i]->animate(100);
    }
  }
  return 0;
}
