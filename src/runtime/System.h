#pragma once
// System services of the runtime: array copies, the wall clock and system properties.
#include <cstdint>
#include <cstring>

#include "runtime/array.h"

namespace midp {

class String;

class System {
 public:
  // Copies count elements one by one in ascending index order. No checks; callers copy
  // between distinct arrays (overlap is not allowed for).
  template <class T>
  static void arraycopy(const array<T>& src, int32_t srcPos, const array<T>& dst, int32_t dstPos,
                        int32_t count) {
    for (int32_t i = 0; i < count; ++i) dst[dstPos + i] = src[srcPos + i];
  }
  // The same on raw float memory.
  static void arraycopy(const float* src, int32_t srcPos, float* dst, int32_t dstPos, int32_t count) {
    for (int32_t i = 0; i < count; ++i) dst[dstPos + i] = src[srcPos + i];
  }
  // count * elementSize bytes from srcPos * elementSize to dstPos * elementSize, copied
  // from the last byte down to the first.
  static void arraycopy(const void* src, int32_t srcPos, void* dst, int32_t dstPos, int32_t count,
                        int32_t elementSize) {
    const uint8_t* s = static_cast<const uint8_t*>(src) + static_cast<int64_t>(srcPos) * elementSize;
    uint8_t* d = static_cast<uint8_t*>(dst) + static_cast<int64_t>(dstPos) * elementSize;
    for (int64_t i = static_cast<int64_t>(count) * elementSize - 1; i >= 0; --i) d[i] = s[i];
  }

  // Milliseconds since 1970 from the time of day (follows the device clock).
  static int64_t currentTimeMillis();

  // New String (count 0) or null. "microedition.locale": the first preferred language,
  // else the current locale's language code, else an empty text (never null). Any other
  // key: the application's Info.plist string of that name, null when absent or not a
  // string. Holds key for the call.
  static String* getProperty(String* key);
};

// Writes the text and a line feed to standard output.
void DebugPrint(const char* text);
// printf-style text and a line feed to standard error.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace midp
