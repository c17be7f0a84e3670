/*
 * Counts two byte values and their adjacent pairs in one pass. With SSE2, blocks of 16 gather
 * counts in byte lanes that are summed into the totals before they can overflow; a plain loop then
 * finishes the tail, or does everything without SSE2.
 */
#include "base/byte_counting.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnolt {

namespace {

#if defined(__SSE2__)
// The sum of the 16 byte lanes of `counts`.
std::size_t LaneSum(__m128i counts) {
    // Yields one sum per 8 lanes, in words 0 and 4; each is at most 8 * 255 = 2040, so 16 bits
    // hold it.
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
}
#endif

}  // namespace

ByteCounts CountBytes(const char* data, std::size_t size, char first, char second) {
    ByteCounts counts;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(first);
    const __m128i b = _mm_set1_epi8(second);
    // Blocks of 16 bytes whose next byte exists (for the pairs), up to 255 at a time in byte lanes.
    while (i + 17 <= size) {
        std::size_t blocks = (size - i - 1) / 16;
        // A lane grows by at most 1 per block, so a 256th block could wrap it to 0.
        blocks = blocks < 255 ? blocks : 255;
        __m128i firsts = _mm_setzero_si128();
        __m128i seconds = _mm_setzero_si128();
        __m128i pairs = _mm_setzero_si128();
        for (; blocks > 0; --blocks, i += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
            const __m128i isFirst = _mm_cmpeq_epi8(here, a);
            // A match is 0xFF, which is -1, so subtracting it adds 1.
            firsts = _mm_sub_epi8(firsts, isFirst);
            seconds = _mm_sub_epi8(seconds, _mm_cmpeq_epi8(here, b));
            pairs = _mm_sub_epi8(pairs, _mm_and_si128(isFirst, _mm_cmpeq_epi8(next, b)));
        }
        counts.first += LaneSum(firsts);
        counts.second += LaneSum(seconds);
        counts.pairs += LaneSum(pairs);
    }
#endif
    for (; i < size; ++i) {
        counts.first += data[i] == first ? 1 : 0;
        counts.second += data[i] == second ? 1 : 0;
        // The last byte has no successor and starts no pair.
        counts.pairs += data[i] == first && i + 1 < size && data[i + 1] == second ? 1 : 0;
    }
    return counts;
}

}  // namespace varnolt
