// The searches of a node's children in the trie of the Chinese engine's
// entry texts (segment/zh_trie.h), for the dictionary rule of zh_segment.cpp:
// where SSE2 is at hand, 32 keys of a line are compared at once (no step
// waits on the one before); elsewhere the keys are halved without branches.
#ifndef NLP_SEGMENT_ZH_TRIE_SEARCH_H
#define NLP_SEGMENT_ZH_TRIE_SEARCH_H

#include <algorithm>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "segment/zh_trie.h"

namespace nlp {

// One halving step over `half` keys: past those below `key`, or with
// `orEqual` past those not above it (a summary's).
template <uint32_t half, bool orEqual = false>
[[gnu::always_inline]] inline void ZhHalve(const uint16_t*& base, uint16_t key) {
    // As arithmetic, which the compiler keeps: a choice between two pointers
    // it would make a branch.
    const bool past = orEqual ? base[half] <= key : base[half] < key;
    base += half * static_cast<uint32_t>(past);
}

// The node of `key` among the sorted keys[g0 .. g0 + count), or g0 + count.
// Branch-free halving: every step of a search over a node's children would
// otherwise be a guess of the processor. A first step of what exceeds the
// largest power of two in the count (at most half of it) leaves a power of
// two, which the later steps halve exactly, as many as its exponent (at most
// 15: the count is 16 bits).
[[gnu::always_inline]] inline uint32_t ZhHalvingSearch(const uint16_t* keys, uint32_t g0, uint16_t count, uint16_t key) {
    const uint32_t g1 = g0 + count;
    if (count == 0) return g1;
    const uint16_t* base = keys + g0;
    const int exponent = std::bit_width(uint32_t{count}) - 1;
    const uint32_t excess = count - (1u << exponent);
    base += excess * static_cast<uint32_t>(base[excess] < key);
    switch (exponent) {
        case 15: ZhHalve<1u << 14>(base, key); [[fallthrough]];
        case 14: ZhHalve<1u << 13>(base, key); [[fallthrough]];
        case 13: ZhHalve<1u << 12>(base, key); [[fallthrough]];
        case 12: ZhHalve<1u << 11>(base, key); [[fallthrough]];
        case 11: ZhHalve<1u << 10>(base, key); [[fallthrough]];
        case 10: ZhHalve<1u << 9>(base, key); [[fallthrough]];
        case 9: ZhHalve<1u << 8>(base, key); [[fallthrough]];
        case 8: ZhHalve<1u << 7>(base, key); [[fallthrough]];
        case 7: ZhHalve<1u << 6>(base, key); [[fallthrough]];
        case 6: ZhHalve<1u << 5>(base, key); [[fallthrough]];
        case 5: ZhHalve<1u << 4>(base, key); [[fallthrough]];
        case 4: ZhHalve<1u << 3>(base, key); [[fallthrough]];
        case 3: ZhHalve<1u << 2>(base, key); [[fallthrough]];
        case 2: ZhHalve<1u << 1>(base, key); [[fallthrough]];
        case 1: ZhHalve<1u>(base, key); break;
        default: break;
    }
    // keys[g1] is read when every key is below (the next node's key, or the
    // one after the last node): the test is one branch, the caller's.
    const uint32_t g = static_cast<uint32_t>(base - keys) + static_cast<uint32_t>(*base < key);
    const uint32_t found = static_cast<uint32_t>(g < g1) & static_cast<uint32_t>(keys[g] == key);
    return g1 - found * (g1 - g);
}

#if defined(__SSE2__)
inline __m128i ZhLoadKeys(const uint16_t* keys) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys)); }

// Of the 32 keys from `keys` on, a bit for each lane whose mask is set: four
// masks of eight lanes, in order.
inline uint32_t ZhLaneBits(__m128i a, __m128i b, __m128i c, __m128i d) {
    const uint32_t low = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
    const uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(c, d)));
    return low | high << 16;
}

// A bit for each of the 32 keys from `keys` on that equals `key`.
inline uint32_t ZhEqualBits(const uint16_t* keys, uint16_t key) {
    const __m128i k = _mm_set1_epi16(static_cast<int16_t>(key));
    return ZhLaneBits(_mm_cmpeq_epi16(ZhLoadKeys(keys), k), _mm_cmpeq_epi16(ZhLoadKeys(keys + 8), k),
                      _mm_cmpeq_epi16(ZhLoadKeys(keys + 16), k), _mm_cmpeq_epi16(ZhLoadKeys(keys + 24), k));
}

// A bit for each of the 32 keys from `keys` on that is above `key` (as
// unsigned numbers: both flipped at the sign for the signed comparison).
inline uint32_t ZhAboveBits(const uint16_t* keys, uint16_t key) {
    const __m128i sign = _mm_set1_epi16(INT16_MIN);
    const __m128i k = _mm_xor_si128(_mm_set1_epi16(static_cast<int16_t>(key)), sign);
    const auto above = [&](const uint16_t* at) { return _mm_cmpgt_epi16(_mm_xor_si128(ZhLoadKeys(at), sign), k); };
    return ZhLaneBits(above(keys), above(keys + 8), above(keys + 16), above(keys + 24));
}
#endif

// The node of `key` among a node's children keys[children .. + count), or
// children + count. Children within one line (ZhEntryTrie) are compared
// there: lanes past them may hold the key too, but only after them.
[[gnu::always_inline]] inline uint32_t ZhFindChild(const uint16_t* keys, uint32_t children, uint16_t count,
                                                    uint16_t key) {
#if defined(__SSE2__)
    if (count <= kZhSummaryKeys) {
        const uint32_t offset = children % kZhSummaryKeys;
        const uint32_t bits = ZhEqualBits(keys + (children - offset), key) >> offset;
        return children + std::min(static_cast<uint32_t>(std::countr_zero(bits)), uint32_t{count});
    }
#endif
    return ZhHalvingSearch(keys, children, count, key);
}

// The stride of `key` among a root's `count` children in strides of
// 1 << shift, from how many summary keys are not above it: the last of them,
// but no stride past the children (the summary's padding is not above a key
// of 0xFFFF).
[[gnu::always_inline]] inline uint32_t ZhStrideOf(uint32_t notAbove, uint32_t count, uint32_t shift) {
    return std::min(notAbove - (notAbove != 0), (count - 1) >> shift);
}

// The node of `key` among a root's children (ZhFindChild): through their
// summary line (ZhSummaryShift) when they have one, to the stride of keys
// that holds it.
[[gnu::always_inline]] inline uint32_t ZhFindRootChild(const uint16_t* keys, uint32_t children, uint16_t count,
                                                        uint16_t key) {
    if (count <= kZhSummaryKeys) return ZhFindChild(keys, children, count, key);
    // How many summary keys are not above `key`: its stride is the last of them.
    const uint16_t* summary = keys + children - kZhSummaryKeys;
#if defined(__SSE2__)
    const uint32_t notAbove = static_cast<uint32_t>(std::countr_zero(ZhAboveBits(summary, key)));
    if (count <= kZhSummaryKeys * kZhSummaryKeys) {
        // Strides of one line each, the last one's lanes past the children
        // holding other nodes' keys.
        constexpr auto kLineShift = static_cast<uint32_t>(std::countr_zero(kZhSummaryKeys));
        const uint32_t lo = ZhStrideOf(notAbove, count, kLineShift) << kLineShift;
        const uint32_t bits = ZhEqualBits(keys + children + lo, key);
        const uint32_t at = bits != 0 ? lo + static_cast<uint32_t>(std::countr_zero(bits)) : count;
        return children + std::min(at, uint32_t{count});
    }
#else
    const uint16_t* base = summary;
    ZhHalve<16, true>(base, key);
    ZhHalve<8, true>(base, key);
    ZhHalve<4, true>(base, key);
    ZhHalve<2, true>(base, key);
    ZhHalve<1, true>(base, key);
    const uint32_t notAbove = static_cast<uint32_t>(base - summary) + static_cast<uint32_t>(*base <= key);
#endif
    const uint32_t shift = ZhSummaryShift(count);
    const uint32_t lo = ZhStrideOf(notAbove, count, shift) << shift;
    const auto n = static_cast<uint16_t>(std::min(uint32_t{count} - lo, 1u << shift));
    const uint32_t found = ZhFindChild(keys, children + lo, n, key);
    return found == children + lo + n ? children + count : found;
}

}  // namespace nlp

#endif  // NLP_SEGMENT_ZH_TRIE_SEARCH_H
