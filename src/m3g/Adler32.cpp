#include "m3g/Adler32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZIBS_ADLER_AVX2 1
#endif
#if !defined(__SSE2__)
#include <zlib.h>
#endif

namespace midp {

namespace {
constexpr uint32_t kAdlerModulus = 65521;
// The most bytes whose sums fit 32 bits before they are taken modulo.
constexpr size_t kAdlerBlock = 5552;
}  // namespace

#if defined(__SSE2__)

namespace {
uint64_t adlerLaneSum(__m128i v) {
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}

#if defined(ZIBS_ADLER_AVX2)
// Steps of 64 bytes where the processor has AVX2: byte k of a step adds (64 - k) times its
// value to b, plus 64 times the a the step started with. Sums the whole steps of p and
// returns how many bytes it took.
__attribute__((target("avx2"))) size_t adlerSteps64(const uint8_t* p, size_t n, uint32_t& a, uint32_t& b) {
  constexpr size_t kStepsPerBlock = kAdlerBlock / 64;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i weights0 = _mm256_setr_epi8(64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49,
                                            48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33);
  const __m256i weights1 = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                            16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const size_t taken = n / 64 * 64;
  n = taken;
  while (n > 0) {
    const size_t steps = std::min(n / 64, kStepsPerBlock);
    n -= steps * 64;
    __m256i sums = zero, before = zero, weighted = zero;
    for (size_t s = 0; s < steps; ++s, p += 64) {
      const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
      before = _mm256_add_epi32(before, sums);
      sums = _mm256_add_epi32(sums, _mm256_add_epi32(_mm256_sad_epu8(x0, zero), _mm256_sad_epu8(x1, zero)));
      // Byte times weight, pairs summed in 16 bits (at most 255 * (64 + 63)), then in 32.
      weighted = _mm256_add_epi32(
          weighted, _mm256_add_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(x0, weights0), ones),
                                     _mm256_madd_epi16(_mm256_maddubs_epi16(x1, weights1), ones)));
    }
    const __m128i before4 =
        _mm_add_epi32(_mm256_castsi256_si128(before), _mm256_extracti128_si256(before, 1));
    const __m128i sums4 = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    const __m128i weighted4 =
        _mm_add_epi32(_mm256_castsi256_si128(weighted), _mm256_extracti128_si256(weighted, 1));
    const uint64_t newB = b + 64 * (uint64_t{a} * steps + adlerLaneSum(before4)) + adlerLaneSum(weighted4);
    a = static_cast<uint32_t>((a + adlerLaneSum(sums4)) % kAdlerModulus);
    b = static_cast<uint32_t>(newB % kAdlerModulus);
  }
  return taken;
}

bool adlerHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif
}  // namespace

uint32_t checksumAdler32(const uint8_t* p, size_t n) {
  uint32_t a = 1, b = 0;
#if defined(ZIBS_ADLER_AVX2)
  if (n >= 64 && adlerHasAvx2()) {
    const size_t taken = adlerSteps64(p, n, a, b);
    p += taken;
    n -= taken;
  }
#endif
  // Steps of 32 bytes: byte k of a step adds to b (32 - k) times its value, plus 32 times the
  // a the step started with. The lanes hold their parts of a block of at most 5552 bytes,
  // which cannot overflow them; the block's totals are taken modulo in 64 bits.
  constexpr size_t kStepsPerBlock = kAdlerBlock / 32;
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
