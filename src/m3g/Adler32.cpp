#include "m3g/Adler32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <zlib.h>
#endif

namespace midp {

namespace {
constexpr uint32_t kAdlerModulus = 65521;
}  // namespace

#if defined(__SSE2__)

namespace {
uint64_t adlerLaneSum(__m128i v) {
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}
}  // namespace

uint32_t checksumAdler32(const uint8_t* p, size_t n) {
  uint32_t a = 1, b = 0;
  // Steps of 32 bytes: byte k of a step adds to b (32 - k) times its value, plus 32 times the
  // a the step started with. The lanes hold their parts of a block of at most 5552 bytes,
  // which cannot overflow them; the block's totals are taken modulo in 64 bits.
  constexpr size_t kStepsPerBlock = 5552 / 32;
  const __m128i zero = _mm_setzero_si128();
  const __m128i weights0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
  const __m128i weights1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i weights2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weights3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 32) {
    const size_t steps = std::min(n / 32, kStepsPerBlock);
    n -= steps * 32;
    // sums: the bytes so far in the block; before: those sums as each step began.
    __m128i sums = zero, before = zero, weighted = zero;
    for (size_t s = 0; s < steps; ++s, p += 32) {
      const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      before = _mm_add_epi32(before, sums);
      sums = _mm_add_epi32(sums, _mm_add_epi32(_mm_sad_epu8(x0, zero), _mm_sad_epu8(x1, zero)));
      weighted = _mm_add_epi32(weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x0, zero), weights0),
                                                       _mm_madd_epi16(_mm_unpackhi_epi8(x0, zero), weights1)));
      weighted = _mm_add_epi32(weighted, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x1, zero), weights2),
                                                       _mm_madd_epi16(_mm_unpackhi_epi8(x1, zero), weights3)));
    }
    const uint64_t newB = b + 32 * (uint64_t{a} * steps + adlerLaneSum(before)) + adlerLaneSum(weighted);
    a = static_cast<uint32_t>((a + adlerLaneSum(sums)) % kAdlerModulus);
    b = static_cast<uint32_t>(newB % kAdlerModulus);
  }
  for (size_t i = 0; i < n; ++i) {
    a += p[i];
    b += a;
  }
  return (b % kAdlerModulus) << 16 | (a % kAdlerModulus);
}

#else

uint32_t checksumAdler32(const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(adler32_z(adler32_z(0, nullptr, 0), p, n));
}

#endif

}  // namespace midp
