// Feeds arbitrary bytes to the model loader. Seeds: files written by the project's M3G
// writer (the sample scene, a small skinned model, the sample bundle's models, keyframe
// tables with odd times and widths) and the same files cut and bent in a few places.
#include <cstddef>
#include <cstdint>

#include "m3g/Animation.h"
#include "m3g/Loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  midp::Loader::Objects roots = midp::Loader::load(data, size);
  // Walk what came back (user-id search visits every referenced object), so objects
  // built from the input are used, not only made; animating runs the keyframe tables.
  for (int32_t i = 0; i < roots.length; ++i) {
    if (!roots[i]) continue;
    roots[i]->find(-12345);
    for (int32_t time : {0, 1000, 0x7FFFFFF0}) roots[i]->animate(time);
    if (auto* sequence = dynamic_cast<midp::KeyframeSequence*>(roots[i].get())) {
      midp::array<float> out(sequence->getComponentCount());
      for (float time : {0.0f, 7.5f, 3.0e9f}) sequence->sample(out, time);
    }
  }
  return 0;
}
