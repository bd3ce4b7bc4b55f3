#pragma once
// Adler-32 of a block of bytes (the checksum each section of a model file ends with), from
// the start value 1. The sums are the byte-by-byte ones; on x86 32 bytes are summed a step,
// or 64 where the processor has AVX2.
#include <cstddef>
#include <cstdint>

namespace midp {

uint32_t checksumAdler32(const uint8_t* data, size_t size);

}  // namespace midp
