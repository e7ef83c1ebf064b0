// The table of the exact-mode index (lookup_index.h), shared by its reader
// (lookup_index.cpp) and its maker (lookup_index_build.cpp), and by the
// dictionary-load fuzz target, which checks the tables the maker makes.
//
// The index keeps no spelling of its own where the word list can give it
// back: a folded spelling is found by its hash, and the slot it finds
// names the entry (and the form of the entry's ending list) that the word
// list's search would offer for it; the entry is decoded from its block,
// from a restart (a point where decoding can begin) a few entries before
// it, and its fold is compared with the word's. A slot whose entry folds
// otherwise belongs to another spelling of the same fingerprint.
//
// Restarts of a block, numbered: 0 its start; with sync trailers 1 to 3 its
// sync points, in trailer order; then its anchors, entries the index chose
// between the others so that few entries lie between a restart and the
// next, each kept with the few codes it takes over from the entry before.
// The blocks from the header blocks on are taken kAnchorGroupBlocks at a
// time; a group's anchors take groupRecords units of kAnchorRecord bytes
// in `anchors` (the last group no more than its blocks can fill), shared
// between its blocks as they need them, and
// `anchorSpans` says of each block where its anchors begin among its
// group's units and how many units they take (start << kAnchorCountBits |
// count). An anchor: u8 place (its entry number less the block's), u16
// (big-endian) nibble << kAnchorNibbleShift | n, n codes (n at most
// kAnchorCodes), in the units DicAnchorUnits(n) says; an anchor's restart
// number is the first anchor's and the units before it in its block.
// `anchors` has kAnchorSlack bytes more than the units, so that the
// codes of any anchor can be read as two words of eight bytes.
// Slots: buckets of kBucketSlots u32 slots; a folded spelling hashes to two
// buckets (cuckoo hashing: its slot lies in one of them, any place) and to
// a fingerprint. A slot holds, from the high bits down, the fingerprint
// (fingerprintBits, never 0), a flag bit and payloadBits of payload; 0 is an
// empty slot.
//  - flag clear: the payload names the spelling's one candidate: its block
//    less the header blocks (blockBits), the restart (restartBits), the
//    entries from the restart to it (skipBits) and its form (0: the entry
//    itself, n: the entry changed by the n-th ending of its list,
//    formBits), from the high payload bits down.
//  - flag set: the payload is an offset into `overflow` (u32s), where
//    either a count n (1 to 255) is followed by n candidates, each block <<
//    16 | restart << 12 | skip << 8 | form, in the order the search offers
//    them; or kSpelledGroup + the offset of a group written out in
//    `spelled`.
// A written-out group (for candidates that their block does not give back
// as the search met them): u8 length n; n folded codes; u8 candidate count;
// the candidates, each u8 flags (kOwnSpelling: n codes of the entry follow,
// else the entry is the folded spelling; kOwnBase: the base word follows as
// u8 codes shared with the entry, u8 count, the codes after them, else the
// base is the entry; kHasCounter: a u8 ending counter follows, else it is
// 0), u24 entry number (big-endian), then the counter, the entry's codes and
// the base as the flags say.
#ifndef NLP_DICT_LOOKUP_INDEX_TABLE_H
#define NLP_DICT_LOOKUP_INDEX_TABLE_H

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "dict/word_list.h"

namespace nlp {

constexpr uint32_t kBucketSlots = 4;
constexpr uint32_t kIndexBudgetPercent = 150;  // what an index may take, of the image, for anchors closer

// kIndexBudgetPercent, or what a test set (lookup_index.cpp).
uint32_t DicIndexBudgetPercent();
constexpr uint32_t kSpelledGroup = 0x80000000u;
constexpr uint32_t kMaxOverflowCandidates = 0xFF;
constexpr uint32_t kOverflowSkipShift = 8;
constexpr uint32_t kOverflowRestartShift = 12;
constexpr uint32_t kOverflowBlockShift = 16;
constexpr uint32_t kMaxRestarts = 16;   // restarts of a block a pointer can name
constexpr uint32_t kMaxSkip = 15;       // entries from a restart a pointer can name
constexpr size_t kAnchorRecord = 8;  // an anchor unit
constexpr uint32_t kAnchorHead = 3;   // place, nibble and count
constexpr uint32_t kAnchorCodes = 2 * kAnchorRecord - kAnchorHead;
constexpr uint8_t kNoAnchor = 0xFF;
constexpr uint32_t kAnchorNibbleShift = 6;
constexpr size_t kAnchorSlack = 2 * kAnchorRecord;  // bytes past the last unit, for reading its codes
static_assert(kAnchorHead + 16u <= kAnchorRecord + kAnchorSlack, "the last unit's codes read as two words stay inside");
static_assert(2u * kMaxBlockSize <= (1u << (16u - kAnchorNibbleShift)) && kAnchorCodes < (1u << kAnchorNibbleShift),
              "an anchor names any nibble of a block and counts its codes");

// The units an anchor that takes over n codes fills.
constexpr uint32_t DicAnchorUnits(uint32_t n) {
    return static_cast<uint32_t>((kAnchorHead + n + kAnchorRecord - 1u) / kAnchorRecord);
}
constexpr uint32_t kAnchorGroupBlocks = 16;
constexpr uint32_t kAnchorCountBits = 4;
constexpr uint32_t kAnchorCountMask = (1u << kAnchorCountBits) - 1u;
static_assert(kMaxRestarts - 1u <= kAnchorCountMask, "a span counts every anchor a block can have");

constexpr uint8_t kOwnSpelling = 0x01;
constexpr uint8_t kOwnBase = 0x02;
constexpr uint8_t kHasCounter = 0x04;
constexpr size_t kCandidateHead = 4;  // flags, entry number

struct ExactIndex {
    uint64_t serial = 0;              // unique among the indexes the process makes, from 1
    const uint8_t* header = nullptr;  // the image and extent it was made for
    size_t extent = 0;
    bool useSync = false;             // the use of the sync trailers its searches made
    uint32_t bucketCount = 0;
    uint32_t* slots = nullptr;        // bucketCount x kBucketSlots
    uint32_t* overflow = nullptr;
    size_t overflowCount = 0;
    uint8_t* spelled = nullptr;
    size_t spelledSize = 0;
    uint8_t* anchors = nullptr;
    uint16_t* anchorSpans = nullptr;  // one a block `anchors` covers
    uint32_t anchorBlocks = 0;        // blocks `anchors` covers
    uint32_t groupRecords = 0;        // anchor records of a group of kAnchorGroupBlocks blocks (DicIndexGroupUnits)
    uint8_t firstAnchor = 1;          // the restart number of a block's first anchor
    uint8_t fingerprintBits = 0;
    uint8_t payloadBits = 0;
    uint8_t blockBits = 0;
    uint8_t restartBits = 0;
    uint8_t skipBits = 0;
    uint8_t formBits = 0;
    uint16_t headerBlocks = 0;
};

// The record of `anchors` that lies `unit` units into the group of block
// b (counted from the header blocks).
inline size_t DicIndexGroupUnit(const ExactIndex& x, uint32_t b, uint32_t unit) {
    return size_t{b / kAnchorGroupBlocks} * x.groupRecords + unit;
}

// The units the group of block b (counted from the header blocks) holds:
// groupRecords, but no more than its blocks can fill (a block has
// kMaxRestarts - firstAnchor anchor units at most), as in a short last
// group or a list of fewer than kAnchorGroupBlocks blocks.
inline uint32_t DicIndexGroupUnits(const ExactIndex& x, uint32_t b) {
    const uint32_t first = b - b % kAnchorGroupBlocks;
    const uint32_t left = x.anchorBlocks - first;
    const uint32_t blocks = left < kAnchorGroupBlocks ? left : kAnchorGroupBlocks;
    const uint32_t usable = blocks * (kMaxRestarts - x.firstAnchor);
    return x.groupRecords < usable ? x.groupRecords : usable;
}

// The records `anchors` holds before its kAnchorSlack bytes: every group's
// groupRecords but the last's, and the last group's units.
inline size_t DicIndexAnchorRecords(const ExactIndex& x) {
    if (x.anchorBlocks == 0) return 0;
    return DicIndexGroupUnit(x, x.anchorBlocks - 1u, DicIndexGroupUnits(x, x.anchorBlocks - 1u));
}

// The anchor `a` units into word-list block `block`'s, or null.
inline const uint8_t* DicIndexAnchor(const ExactIndex& x, uint32_t block, uint32_t a) {
    if (block < x.headerBlocks || block - x.headerBlocks >= x.anchorBlocks) return nullptr;
    const uint32_t b = block - x.headerBlocks;
    const uint32_t span = x.anchorSpans[b];
    if (a >= (span & kAnchorCountMask)) return nullptr;
    return x.anchors + DicIndexGroupUnit(x, b, (span >> kAnchorCountBits) + a) * kAnchorRecord;
}

// The codes an anchor takes over from the entry before it (the low bits of
// its u16).
inline uint32_t DicAnchorCodeCount(const uint8_t* anchor) {
    return get16be(anchor + 1) & ((1u << kAnchorNibbleShift) - 1u);
}

// The anchor units of word-list block `block`.
inline uint32_t DicIndexAnchorCount(const ExactIndex& x, uint32_t block) {
    if (block < x.headerBlocks || block - x.headerBlocks >= x.anchorBlocks) return 0;
    return x.anchorSpans[block - x.headerBlocks] & kAnchorCountMask;
}

// The hash of a folded spelling: eight codes at a time (the first sixteen
// whatever the length, the bytes past the word's end masked), then a final
// mix that spreads every code over all 64 bits. 64 bytes must be readable
// from `codes`.
[[gnu::always_inline]] inline uint64_t DicIndexHash(const uint8_t* codes, uint32_t length) {
    constexpr uint64_t kStep = 0x9E3779B97F4A7C15u;
    constexpr uint32_t kWord = 8;
    constexpr uint32_t kAlways = 2 * kWord;
    // The mask of the first n codes of eight, n 0 to 8 (no branch on the
    // length).
    static constexpr uint64_t kMasks[kWord + 1] = {0,
                                                   0xFFu,
                                                   0xFFFFu,
                                                   0xFFFFFFu,
                                                   0xFFFFFFFFu,
                                                   0xFFFFFFFFFFu,
                                                   0xFFFFFFFFFFFFu,
                                                   0xFFFFFFFFFFFFFFu,
                                                   ~uint64_t{0}};
    auto mix = [codes, length](uint64_t h, uint32_t at) {
        uint32_t left = (length - at) & (0u - static_cast<uint32_t>(length >= at));
        left = left < kWord ? left : kWord;
        const uint64_t word = (get32le(codes + at) | uint64_t{get32le(codes + at + 4)} << 32) & kMasks[left];
        h = (h ^ word) * kStep;
        return h ^ (h >> 29);
    };
    uint64_t h = mix(mix((length + 1u) * kStep, 0), kWord);
    for (uint32_t at = kAlways; at < length; at += kWord) h = mix(h, at);
    h *= 0xBF58476D1CE4E5B9u;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBu;
    return h ^ (h >> 31);
}

// The two buckets and the fingerprint of a hash.
inline uint32_t DicIndexBucket(uint32_t half, uint32_t bucketCount) {
    return static_cast<uint32_t>((uint64_t{half} * bucketCount) >> 32);
}
inline uint32_t DicIndexFirstBucket(const ExactIndex& x, uint64_t hash) {
    return DicIndexBucket(static_cast<uint32_t>(hash), x.bucketCount);
}
inline uint32_t DicIndexSecondBucket(const ExactIndex& x, uint64_t hash) {
    return DicIndexBucket(static_cast<uint32_t>(hash >> 32), x.bucketCount);
}
inline uint32_t DicIndexFingerprint(const ExactIndex& x, uint64_t hash) {
    const uint32_t f = static_cast<uint32_t>((hash * 0xD6E8FEB86659FD93u) >> (64u - x.fingerprintBits));
    return f != 0 ? f : 1u;
}
inline uint32_t DicIndexSlotFingerprint(const ExactIndex& x, uint32_t slot) {
    return slot >> (x.payloadBits + 1u);
}
// The bits of a slot that hold its fingerprint, and a fingerprint in place.
inline uint32_t DicIndexFingerprintMask(const ExactIndex& x) { return ~0u << (x.payloadBits + 1u); }
inline uint32_t DicIndexFingerprintInPlace(const ExactIndex& x, uint32_t fingerprint) {
    return fingerprint << (x.payloadBits + 1u);
}
inline bool DicIndexSlotOverflows(const ExactIndex& x, uint32_t slot) { return ((slot >> x.payloadBits) & 1u) != 0; }
inline uint32_t DicIndexPayload(const ExactIndex& x, uint32_t slot) {
    return slot & ((1u << x.payloadBits) - 1u);
}

// A candidate the index names: the entry `skip` entries after restart
// `restart` of word-list block `block`, changed by the `form`-th ending of
// its list when form > 0.
struct IndexPointer {
    uint32_t block = 0;
    uint32_t restart = 0;
    uint32_t skip = 0;
    uint32_t form = 0;
};

inline IndexPointer DicIndexInlinePointer(const ExactIndex& x, uint32_t payload) {
    IndexPointer p;
    p.form = payload & ((1u << x.formBits) - 1u);
    payload >>= x.formBits;
    p.skip = payload & ((1u << x.skipBits) - 1u);
    payload >>= x.skipBits;
    p.restart = payload & ((1u << x.restartBits) - 1u);
    payload >>= x.restartBits;
    p.block = payload + x.headerBlocks;
    return p;
}
inline IndexPointer DicIndexOverflowPointer(uint32_t word) {
    return IndexPointer{word >> kOverflowBlockShift, (word >> kOverflowRestartShift) & 0x0Fu,
                        (word >> kOverflowSkipShift) & 0x0Fu, word & 0xFFu};
}

// A decoded candidate.
struct IndexCandidate {
    DictWord entry;
    DictWord base;
    uint32_t entryNumber = 0;
};

// Where a candidate is decoded to: the entry's word into `base` and the
// candidate (that word, or its form) into `entry`, buffers of
// kWordBufferSize bytes the caller gives, with their lengths and the
// entry's number.
struct IndexDecoded {
    uint8_t* base = nullptr;
    uint8_t* entry = nullptr;
    uint32_t baseLength = 0;
    uint32_t entryLength = 0;
    uint32_t entryNumber = 0;
};

// Decodes the candidate `p` names from the view's image: the block's
// entries from the restart up to the entry `skip` on, and the form of its
// ending list (lookup_index_decode.cpp). False when the block holds no such
// restart, entry or form.
bool DicIndexDecodeInto(const ExactIndex& x, const WordListView& view, const IndexPointer& p, IndexDecoded* out);
bool DicIndexDecode(const ExactIndex& x, const WordListView& view, const IndexPointer& p, IndexCandidate* out);

struct DictDescriptor;
struct EngineRequest;

// Makes the index of the word list `view` of descriptor `d` for searches
// that use the sync trailers or not (lookup_index_build.cpp); null when it
// cannot be made (memory, a word list the index cannot describe).
ExactIndex* DicMakeExactIndex(const DictDescriptor& d, const WordListView& view, bool useSync);

// Frees an index made by DicMakeExactIndex.
void DicDestroyExactIndex(ExactIndex* index);

}  // namespace nlp

#endif  // NLP_DICT_LOOKUP_INDEX_TABLE_H
