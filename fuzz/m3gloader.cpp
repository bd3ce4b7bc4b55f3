// Feeds arbitrary bytes to the model loader. Seeds: files written by the project's M3G
// writer (the sample scene, a small skinned model, the sample bundle's models) and the
// same files cut and bent in a few places.
#include <cstddef>
#include <cstdint>

#include "m3g/Loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  midp::Loader::Objects roots = midp::Loader::load(data, size);
  // Walk what came back (user-id search visits every referenced object), so objects
  // built from the input are used, not only made.
  for (int32_t i = 0; i < roots.length; ++i) {
    if (roots[i]) roots[i]->find(-12345);
  }
  return 0;
}
