// The exact-mode index of a compiled word list (lookup_index.h): its lookup
// and its free. The table is described in lookup_index_table.h;
// lookup_index_build.cpp makes it on a descriptor's first exact lookup and
// lookup_index_decode.cpp decodes the entries its slots name. The word
// lookup (lookup.cpp) asks it before decoding blocks; the unload frees it.
#include <atomic>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bytes.h"
#include "base/memory.h"
#include "dict/dict_format.h"
#include "dict/lookup.h"
#include "dict/lookup_index.h"
#include "dict/lookup_index_table.h"
#include "dict/word_list.h"

namespace nlp {

namespace {

#ifdef NLP_TEST_HOOKS
std::atomic<bool> g_enabled{true};
std::atomic<uint32_t> g_budgetPercent{kIndexBudgetPercent};
bool IndexEnabled() { return g_enabled.load(std::memory_order_relaxed); }
#else
constexpr bool IndexEnabled() { return true; }
#endif

// The written-out group of a slot and its candidate count.
const uint8_t* SpelledGroup(const ExactIndex& x, uint32_t word) {
    const size_t offset = word - kSpelledGroup;
    return offset < x.spelledSize ? x.spelled + offset : nullptr;
}

// Offers a candidate to the case rules as the decoder does: the entry as the
// result word, its base, entry number and ending counter.
void Offer(EngineRequest& request, const uint8_t* entry, uint32_t n, const uint8_t* base, uint32_t baseLength,
           uint32_t entryNumber, uint32_t counter) {
    WordEngine& e = *request.engine;
    std::memcpy(e.entry, entry, n);
    e.entry[n] = 0;
    e.entryLength = n;
    std::memcpy(e.base, base, baseLength);
    e.base[baseLength] = 0;
    e.baseLength = baseLength;
    e.entryNumber = entryNumber;
    e.endingCounter = counter;
    WrdMatchEntry(request);
}

bool Found(const WordEngine& e) { return (e.statusWord & kStFound) != 0; }

// The candidates of a written-out group, offered in turn until one matches.
void OfferSpelled(EngineRequest& request, const uint8_t* group) {
    const uint32_t n = group[0];
    const uint8_t* folded = group + 1;
    const uint8_t* p = group + 1 + n;
    const uint32_t count = *p++;
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t flags = p[0];
        const uint32_t number = get24be(p + 1);
        p += kCandidateHead;
        uint32_t counter = 0;
        if ((flags & kHasCounter) != 0) counter = *p++;
        const uint8_t* spelling = folded;
        if ((flags & kOwnSpelling) != 0) {
            spelling = p;
            p += n;
        }
        uint8_t base[kMaxWordCodes];
        uint32_t baseLength = n;
        if ((flags & kOwnBase) != 0) {
            const uint32_t shared = p[0];
            const uint32_t rest = p[1];
            std::memcpy(base, spelling, shared);
            std::memcpy(base + shared, p + 2, rest);
            baseLength = shared + rest;
            p += 2 + rest;
        } else {
            std::memcpy(base, spelling, n);
        }
        Offer(request, spelling, n, base, baseLength, number, counter);
        if (Found(*request.engine)) return;
    }
}

// The eight codes at `p`, the first in the low byte.
[[gnu::always_inline]] inline uint64_t EightCodes(const uint8_t* p) {
    return uint64_t{get32le(p)} | uint64_t{get32le(p + 4)} << 32;
}

// Whether the n codes at `a` and `b` (buffers of kWordBufferSize bytes)
// agree, eight at a time.
[[gnu::always_inline]] inline bool SameCodes(const uint8_t* a, const uint8_t* b, uint32_t n) {
    static_assert(kMaxWordCodes % 8 == 0 && kMaxWordCodes <= kWordBufferSize, "whole words fit the buffers");
    const auto eight = EightCodes;
    uint32_t i = 0;
    for (; i + 8u <= n; i += 8u) {
        if (eight(a + i) != eight(b + i)) return false;
    }
    if (i == n) return true;
    const uint64_t tail = ~uint64_t{0} >> (64u - 8u * (n - i));  // the low bytes are the first
    return ((eight(a + i) ^ eight(b + i)) & tail) == 0;
}

bool FoldsTo(const uint8_t* entry, const uint8_t* codes, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (kCaseFold[entry[i]] != codes[i]) return false;
    }
    return true;
}

// Decodes candidate `p` of `x` into the engine's result word and base
// (`out`, whose buffers are those), or takes it from the candidates the
// engine kept (WordEngine::decoded); false when it does not decode.
[[gnu::always_inline]] inline bool DecodeCandidate(WordEngine& e, const WordListView& view, const ExactIndex& x,
                                                   const IndexPointer& p, IndexDecoded* out) {
    constexpr uint32_t kKept = sizeof(WordEngine::DecodedCandidate::entry);
    constexpr uint32_t kChoose = WordEngine::kDecodedCandidates - 1u;
    static_assert((WordEngine::kDecodedCandidates & kChoose) == 0, "a place's low bits choose its candidate");
    if (!e.keepCandidates) return DicIndexDecodeInto(x, view, p, out);  // before the place is worked out
    // The place of the candidate in one u32, as an overflow list names it.
    const bool placed = p.block <= UINT16_MAX && p.restart <= 0x0Fu && p.skip <= 0x0Fu && p.form <= 0xFFu;
    if (!placed) return DicIndexDecodeInto(x, view, p, out);
    const uint32_t place = p.block << kOverflowBlockShift | p.restart << kOverflowRestartShift |
                           p.skip << kOverflowSkipShift | p.form;
    WordEngine::DecodedCandidate& kept =
        e.decoded[(place ^ (place >> 8) ^ (place >> 16) ^ static_cast<uint32_t>(x.serial)) & kChoose];
    if (kept.serial == x.serial && kept.place == place) {
        std::memcpy(e.entry, kept.entry, kKept);
        std::memcpy(e.base, kept.base, kKept);
        out->entryLength = kept.entryLength;
        out->baseLength = kept.baseLength;
        out->entryNumber = kept.entryNumber;
        return true;
    }
    if (!DicIndexDecodeInto(x, view, p, out)) return false;
    if (out->entryLength <= kKept && out->baseLength <= kKept) {
        kept.serial = x.serial;
        kept.place = place;
        kept.entryNumber = out->entryNumber;
        kept.entryLength = static_cast<uint8_t>(out->entryLength);
        kept.baseLength = static_cast<uint8_t>(out->baseLength);
        std::memcpy(kept.entry, e.entry, kKept);
        std::memcpy(kept.base, e.base, kKept);
    }
    return true;
}

// Decodes candidate `p` into the engine's result word and base and offers
// it to the case rules, when its spelling folds to the work word's (an
// entry spelt as the word surely does); false (the result word changed,
// nothing offered) when it does not.
[[gnu::always_inline]] inline bool OfferPointer(EngineRequest& request, const WordListView& view, const ExactIndex& x,
                                                const IndexPointer& p) {
    WordEngine& e = *request.engine;
    IndexDecoded decoded;
    decoded.base = e.base;
    decoded.entry = e.entry;
    const uint32_t n = e.length;
    if (!DecodeCandidate(e, view, x, p, &decoded) || decoded.entryLength != n) return false;
    const bool same = SameCodes(e.entry, e.word, n);
    if (!same && !FoldsTo(e.entry, e.folded, n)) return false;
    e.entry[n] = 0;
    e.entryLength = n;
    e.base[decoded.baseLength] = 0;
    e.baseLength = decoded.baseLength;
    e.entryNumber = decoded.entryNumber;
    e.endingCounter = p.form;
    if (same) {
        // What the case rules answer an entry spelt as the word when no
        // alternatives are collected (Qualifies has seen to that).
        e.exactMatch = true;
        e.statusWord |= kStFound;
        return true;
    }
    WrdMatchEntry(request);
    return true;
}

// OfferPointer for the candidates of an overflow list.
[[gnu::noinline]] bool OfferListed(EngineRequest& request, const WordListView& view, const ExactIndex& x,
                                   const IndexPointer& p) {
    return OfferPointer(request, view, x, p);
}

// Answers the lookup from the group of `slot` when that group is the
// word's (its spelling folds to the word's folded form); false when it is
// another spelling's.
[[gnu::always_inline]] inline bool AnswerFromSlot(EngineRequest& request, const WordListView& view, const ExactIndex& x,
                                                  uint32_t slot) {
    const WordEngine& e = *request.engine;
    const uint32_t n = e.length;
    const uint32_t payload = DicIndexPayload(x, slot);
    if (!DicIndexSlotOverflows(x, slot)) return OfferPointer(request, view, x, DicIndexInlinePointer(x, payload));
    if (payload >= x.overflowCount) return false;
    const uint32_t head = x.overflow[payload];
    if (head >= kSpelledGroup) {
        const uint8_t* group = SpelledGroup(x, head);
        if (group == nullptr || group[0] != n || std::memcmp(group + 1, e.folded, n) != 0) return false;
        OfferSpelled(request, group);
        return true;
    }
    if (head == 0 || head > x.overflowCount - payload - 1u) return false;
    const uint32_t* words = x.overflow + payload + 1u;
    if (!OfferListed(request, view, x, DicIndexOverflowPointer(words[0]))) return false;
    for (uint32_t k = 1; k < head && !Found(*request.engine); ++k) {
        OfferListed(request, view, x, DicIndexOverflowPointer(words[k]));
    }
    return true;
}

ExactIndex* IndexOf(DictDescriptor& d, const WordListView& view, bool useSync) {
    if (d.exactIndex != nullptr && (d.exactIndex->header != d.header || d.exactIndex->extent != d.extent)) {
        DicFreeExactIndex(&d);
    }
    if (!d.exactIndexTried) {
        d.exactIndexTried = true;
        d.exactIndex = DicMakeExactIndex(d, view, useSync);
    }
    ExactIndex* index = d.exactIndex;
    return index != nullptr && index->useSync == useSync ? index : nullptr;
}

// Whether the lookup of the work word may be answered from an index: exact
// mode with the plain case rules only (candidate and stem modes, the
// spelling aid, collected alternatives, ending lists switched off and the
// variant rules go to the decoder), a word the list may hold whose folded
// form is its fold (`foldOfWord`: the caller knows it is). Sets the alphabet
// form, as the search does before its first block.
[[gnu::always_inline]] inline bool Qualifies(EngineRequest& request, const WordListView& view, uint8_t firstCode,
                                             bool foldOfWord = false) {
    if (!IndexEnabled()) return false;
    WordEngine& e = *request.engine;
    const uint32_t status = e.statusWord;
    if ((status & kStQuiet) == 0 || (status & (kStCandidates | kStCollectAlternatives | kStStopEndings)) != 0) {
        return false;
    }
    if ((e.modeWord & (kModeStem | kModeAid)) != 0 || e.matchProbe.score != nullptr) return false;
    if ((status & kStLanguageLookup) != 0 && e.variantMap != nullptr) return false;
    const uint32_t n = e.length;
    if (n == 0 || n > kMaxWordCodes || n > get16be(view.base + hdr::kLongestWord)) return false;
    if (e.descriptor == nullptr || kCaseFold[firstCode] != e.folded[0]) return false;
    const uint8_t* word = e.word;
    const uint8_t* folded = e.folded;
    if (!foldOfWord && (e.casePattern & (kCaseInitialCapital | kCaseCapitalInside)) == 0) {
        if (!SameCodes(folded, word, n)) return false;  // a word without capitals is its own fold
    } else if (!foldOfWord) {
        for (uint32_t i = 0; i < n; ++i) {
            if (folded[i] != kCaseFold[word[i]]) return false;
        }
    }
    uint8_t* alphabet = e.alphabet;
    if (view.alphabetIsCode) {
        for (uint32_t i = 0; i < n; i += 8) std::memcpy(alphabet + i, folded + i, 8);  // whole words fit the buffers
    } else {
        const uint8_t* map = view.alphabetMap;
        for (uint32_t i = 0; i < n; ++i) alphabet[i] = map[folded[i]];
    }
    alphabet[n] = 0;
    return true;
}

// The two buckets of a hash, and a bit for each of their slots (the first
// bucket's, then the second's) whose fingerprint is the hash's; the second
// bucket's only when it is another.
struct HashSlots {
    const uint32_t* buckets[2] = {};
    uint32_t matches = 0;
    uint32_t Slot(uint32_t k) const { return buckets[k / kBucketSlots][k % kBucketSlots]; }
};
inline HashSlots SlotsOfHash(const ExactIndex& x, uint64_t hash) {
    HashSlots h;
    const uint32_t* first = x.slots + size_t{DicIndexFirstBucket(x, hash)} * kBucketSlots;
    const uint32_t* second = x.slots + size_t{DicIndexSecondBucket(x, hash)} * kBucketSlots;
    h.buckets[0] = first;
    h.buckets[1] = second;
    const uint32_t mask = DicIndexFingerprintMask(x);
    const uint32_t wanted = DicIndexFingerprintInPlace(x, DicIndexFingerprint(x, hash));
    // A bucket's four slots compared at once, a bit for each that matches.
    auto bits = [mask, wanted](const uint32_t* bucket) {
#if defined(__SSE2__)
        const __m128i slots = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bucket));
        const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(slots, _mm_set1_epi32(static_cast<int>(mask))),
                                             _mm_set1_epi32(static_cast<int>(wanted)));
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(same)));
#else
        using Four = uint32_t __attribute__((vector_size(16)));
        Four slots;
        std::memcpy(&slots, bucket, sizeof slots);
        const Four same = (slots & mask) == wanted;
        const Four weights = same & Four{1u, 2u, 4u, 8u};
        return weights[0] | weights[1] | weights[2] | weights[3];
#endif
    };
    uint32_t matches = bits(first);
    if (second != first) matches |= bits(second) << kBucketSlots;
    h.matches = matches;
    return h;
}
static_assert(kBucketSlots == 4, "SlotsOfHash reads four slots a bucket");

// The hash of the work word's folded form: the one the engine knows when
// it is that form's (checking it takes fewer instructions than hashing the
// form again: 0.45% of a verification of word lists).
[[gnu::always_inline]] inline uint64_t FoldHashOf(const WordEngine& e) {
    const WordEngine::FoldHash& known = e.foldHash;
    const uint32_t n = e.length;
    if (known.length == n && n != 0 && SameCodes(known.codes, e.folded, n)) return known.hash;
    return DicIndexHash(e.folded, n);
}

// The lookup of a qualified work word in index x of `view`: the candidates
// of the slots of its fold are offered to the case rules (none: not found).
// `foldHash`: the hash of its fold when the caller knows it, else 0.
[[gnu::always_inline]] inline void Probe(EngineRequest& request, const WordListView& view, const ExactIndex& x,
                                         uint64_t foldHash = 0) {
    WordEngine& e = *request.engine;
    e.statusWord &= ~kStMarkerSeen;
    const uint64_t hash = foldHash != 0 ? foldHash : FoldHashOf(e);
    const HashSlots h = SlotsOfHash(x, hash);
    uint32_t matches = h.matches;
    for (; matches != 0; matches &= matches - 1u) {
        if (AnswerFromSlot(request, view, x, h.Slot(static_cast<uint32_t>(__builtin_ctz(matches))))) return;
    }
}

}  // namespace

bool DicExactIndexAnswers(EngineRequest& request, const WordListView& view, uint8_t firstCode, bool useSync) {
    if (!Qualifies(request, view, firstCode)) return false;
    const ExactIndex* index = IndexOf(*request.engine->descriptor, view, useSync);
    if (index == nullptr) return false;
    Probe(request, view, *index);
    return true;
}

uint32_t DicIndexBudgetPercent() {
#ifdef NLP_TEST_HOOKS
    return g_budgetPercent.load(std::memory_order_relaxed);
#else
    return kIndexBudgetPercent;
#endif
}

uint64_t DicExactIndexFetch(const ExactIndex& index, const uint8_t* folded, uint32_t length) {
    const uint64_t hash = DicIndexHash(folded, length);
    __builtin_prefetch(index.slots + size_t{DicIndexFirstBucket(index, hash)} * kBucketSlots);
    __builtin_prefetch(index.slots + size_t{DicIndexSecondBucket(index, hash)} * kBucketSlots);
    return hash;
}

const ExactIndex* DicExactIndexOf(DictDescriptor& d, const WordListView& view, bool useSync) {
    return IndexEnabled() ? IndexOf(d, view, useSync) : nullptr;
}

bool DicExactIndexLookUp(EngineRequest& request, const WordListView& view, const ExactIndex& index,
                         uint8_t firstCode, uint64_t foldHash) {
    if (!Qualifies(request, view, firstCode, foldHash != 0)) return false;
#ifdef NLP_TEST_HOOKS
    // Probe takes a hash handed on as the fold's without hashing it again,
    // and Qualifies the fold as the word's: the test build stops at a hash
    // the work word's fold has left behind, or a fold that is not the word's.
    const WordEngine& e = *request.engine;
    if (foldHash != 0 && foldHash != DicIndexHash(e.folded, e.length)) __builtin_trap();
    for (uint32_t i = 0; foldHash != 0 && i < e.length; ++i) {
        if (e.folded[i] != kCaseFold[e.word[i]]) __builtin_trap();
    }
#endif
    Probe(request, view, index, foldHash);
    return true;
}

void DicFreeExactIndex(DictDescriptor* descriptor) {
    if (descriptor == nullptr) return;
    DicDestroyExactIndex(descriptor->exactIndex);
    descriptor->exactIndex = nullptr;
    descriptor->exactIndexTried = false;
}

void DicDestroyExactIndex(ExactIndex* index) {
    if (index == nullptr) return;
    MemFree(index->slots);
    MemFree(index->overflow);
    MemFree(index->spelled);
    MemFree(index->anchors);
    MemFree(index->anchorSpans);
    MemFree(index);
}

#ifdef NLP_TEST_HOOKS
void DicEnableExactIndexForTest(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }

void DicSetIndexBudgetForTest(uint32_t percent) { g_budgetPercent.store(percent, std::memory_order_relaxed); }

size_t DicExactIndexBytesForTest(const DictDescriptor* descriptor) {
    const ExactIndex* index = descriptor != nullptr ? descriptor->exactIndex : nullptr;
    if (index == nullptr) return 0;
    return sizeof(ExactIndex) + size_t{index->bucketCount} * kBucketSlots * sizeof(uint32_t) +
           index->overflowCount * sizeof(uint32_t) + index->spelledSize + DicIndexAnchorRecords(*index) * kAnchorRecord +
           kAnchorSlack + size_t{index->anchorBlocks} * sizeof(uint16_t);
}

ExactIndexCountsForTest DicExactIndexCountsForTest(const DictDescriptor* descriptor) {
    ExactIndexCountsForTest counts;
    const ExactIndex* index = descriptor != nullptr ? descriptor->exactIndex : nullptr;
    if (index == nullptr) return counts;
    counts.anchorsPerBlock = index->groupRecords / kAnchorGroupBlocks;
    counts.anchorUnits = static_cast<uint32_t>(DicIndexAnchorRecords(*index));
    for (uint32_t b = 0; b < index->anchorBlocks; ++b) {
        const uint32_t block = index->headerBlocks + b;
        for (uint32_t u = 0; u < DicIndexAnchorCount(*index, block);) {
            const uint8_t* anchor = DicIndexAnchor(*index, block, u);
            const uint32_t units = DicAnchorUnits(DicAnchorCodeCount(anchor));
            if (units > 1) ++counts.longAnchors;
            u += units;
        }
    }
    for (size_t i = 0; i < size_t{index->bucketCount} * kBucketSlots; ++i) {
        const uint32_t slot = index->slots[i];
        if (slot == 0) continue;
        if (!DicIndexSlotOverflows(*index, slot)) {
            ++counts.inSlots;
        } else if (index->overflow[DicIndexPayload(*index, slot)] >= kSpelledGroup) {
            ++counts.spelled;
        } else {
            ++counts.listed;
        }
    }
    return counts;
}
#endif

}  // namespace nlp
