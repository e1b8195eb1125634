// Finding where a run of plain text ends: the first byte that is one of a
// few given ASCII bytes, a NUL or a byte of a multi-byte character. The
// scanner uses it to pass over comments, strings and the like many bytes at
// a time; only the bytes it stops at need a closer look.
#ifndef LUMBRA_PKG_GOLANG_STOP_BYTES_H_
#define LUMBRA_PKG_GOLANG_STOP_BYTES_H_

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace golang {

// The index of the first byte of s[i, n) that is NUL, has its high bit set
// or equals one of `Stops`; n when there is none.
template <char... Stops>
size_t FindStopByte(const char* s, size_t i, size_t n) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i hit = _mm_cmpeq_epi8(v, zero);
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(Stops)))), ...);
    // The high bits of `v` itself mark the bytes of multi-byte characters.
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit) | _mm_movemask_epi8(v));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  for (; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == 0 || b >= 0x80 || ((b == static_cast<unsigned char>(Stops)) || ...)) return i;
  }
  return n;
}

}  // namespace golang

#endif  // LUMBRA_PKG_GOLANG_STOP_BYTES_H_
