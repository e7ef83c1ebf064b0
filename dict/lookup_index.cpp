// The exact-mode index of a compiled word list (lookup_index.h). The word
// lookup (lookup.cpp) asks it before decoding blocks; the unload frees it.
//
// Making it takes two passes over the word list, both through the bounded
// readers of word_list.h:
//  1. Every spelling the search can meet: each block of every first-code
//     range is decoded from each point a search may start at (the block's
//     first entry, the range's first entry, each sync point), every entry
//     with every form of its ending list; their case-folded spellings are
//     gathered without repeats.
//  2. For each folded spelling, the search itself (DicSearchWordList) runs
//     in a scratch engine with the match probe set: the entries and forms
//     it offers to the case rules whose folded spelling is the word's are
//     kept, in the order they came. The decoder's choices before a match
//     depend on the folded word alone, so the list is what a search for any
//     spelling of that fold would offer, and the first entry of it the case
//     rules accept is the decoder's hit. A fold the first pass never met
//     cannot be matched by the search at all; one whose list stays empty is
//     left out of the table as well.
//
// Table: open addressing over a byte pool, at most 4/5 full: a slot (u32)
// holds a group's offset + 1 in its high 24 bits and a tag of the hash in
// its low 8, 0 = empty, so that a probe reads one word and a lookup of a
// word the list does not hold seldom reads the pool. Group:
// u8 length n; n folded codes; u8 candidate count; the candidates, each u8
// flags (kOwnSpelling: n codes of the entry follow, else the entry is the
// folded spelling; kOwnBase: the base word follows as u8 codes shared with
// the entry, u8 count, the codes after them, else the base is the entry;
// kHasCounter: a u8 ending counter follows, else it is 0), u24 entry number
// (big-endian), then the counter, the entry's codes and the base as the
// flags say.
#include <atomic>
#include <cstring>

#include "base/bytes.h"
#include "base/memory.h"
#include "dict/dict_format.h"
#include "dict/lookup.h"
#include "dict/lookup_index.h"
#include "dict/word_list.h"

namespace nlp {

struct ExactIndex {
    const uint8_t* header = nullptr;  // the image and extent it was made for
    size_t extent = 0;
    bool useSync = false;             // the use of the sync trailers its searches made
    uint32_t mask = 0;                // slot count - 1
    uint32_t* slots = nullptr;
    uint8_t* pool = nullptr;
    size_t poolSize = 0;
};

namespace {

#ifdef NLP_TEST_HOOKS
std::atomic<bool> g_enabled{true};
bool IndexEnabled() { return g_enabled.load(std::memory_order_relaxed); }
#else
constexpr bool IndexEnabled() { return true; }
#endif

constexpr uint8_t kOwnSpelling = 0x01;
constexpr uint8_t kOwnBase = 0x02;
constexpr uint8_t kHasCounter = 0x04;
constexpr size_t kCandidateHead = 4;          // flags, entry number
constexpr uint32_t kMaxCandidates = 0xFF;     // per folded spelling; more makes no index
constexpr uint32_t kMaxEntryNumber = 0xFFFFFF;
constexpr uint32_t kFirstSlots = 1024;
constexpr size_t kMaxPool = (size_t{1} << 24) - 2;  // pool offsets + 1 take 24 bits of a slot
constexpr uint32_t kTagBits = 8;

// The hash of a folded spelling: eight codes at a time, then a final mix
// that spreads every code over the slot bits (low) and the tag (high).
inline uint64_t HashCodes(const uint8_t* codes, uint32_t length) {
    constexpr uint64_t kStep = 0x9E3779B97F4A7C15u;
    uint64_t h = (length + 1u) * kStep;
    uint32_t i = 0;
    for (; i + 8u <= length; i += 8u) {
        const uint64_t word = get32le(codes + i) | uint64_t{get32le(codes + i + 4u)} << 32;
        h = (h ^ word) * kStep;
        h ^= h >> 29;
    }
    // The last 0-7 codes, four, two and one at a time.
    const uint8_t* rest = codes + i;
    const uint32_t left = length - i;
    uint64_t tail = 0;
    if ((left & 4u) != 0) {
        tail = get32le(rest);
        rest += 4;
    }
    if ((left & 2u) != 0) {
        tail = tail << 16 | get16le(rest);
        rest += 2;
    }
    if ((left & 1u) != 0) tail = tail << 8 | rest[0];
    h = (h ^ tail) * 0xBF58476D1CE4E5B9u;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBu;
    return h ^ (h >> 31);
}

inline uint8_t TagOf(uint64_t hash) { return static_cast<uint8_t>(hash >> 56); }
inline uint32_t SlotOf(uint32_t offset, uint64_t hash) { return (offset + 1u) << kTagBits | TagOf(hash); }
inline uint32_t OffsetOf(uint32_t slot) { return (slot >> kTagBits) - 1u; }

// A growing byte buffer; a failed allocation leaves it as it was.
struct Buffer {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t capacity = 0;

    bool Reserve(size_t more) {
        if (more > kMaxPool - size) return false;
        if (size + more <= capacity) return true;
        size_t grown = capacity < 4096 ? 4096 : capacity;
        while (grown < size + more) grown = grown > kMaxPool / 2 ? kMaxPool : grown * 2;
        auto* fresh = static_cast<uint8_t*>(MemRealloc(bytes, grown));
        if (fresh == nullptr) return false;
        bytes = fresh;
        capacity = grown;
        return true;
    }
    bool Append(const uint8_t* from, size_t n) {
        if (!Reserve(n)) return false;
        if (n != 0) std::memcpy(bytes + size, from, n);
        size += n;
        return true;
    }
    bool Push(uint8_t b) { return Append(&b, 1); }
    void Free() {
        MemFree(bytes);
        *this = Buffer{};
    }
};

// Open addressing over keys [u8 n; n codes] at offsets of a pool.
struct KeyTable {
    uint32_t* slots = nullptr;
    uint32_t mask = 0;
    uint32_t count = 0;

    bool Make(uint32_t slotCount) {
        slots = static_cast<uint32_t*>(MemCalloc(slotCount, sizeof(uint32_t)));
        mask = slotCount - 1;
        return slots != nullptr;
    }
    void Free() {
        MemFree(slots);
        *this = KeyTable{};
    }
};

const uint8_t* FindKey(const uint32_t* slots, uint32_t mask, const uint8_t* pool, const uint8_t* codes,
                       uint32_t length, uint64_t hash, uint32_t* at) {
    const uint8_t tag = TagOf(hash);
    uint32_t i = static_cast<uint32_t>(hash) & mask;
    while (slots[i] != 0) {
        if (static_cast<uint8_t>(slots[i]) == tag) {
            const uint8_t* key = pool + OffsetOf(slots[i]);
            if (key[0] == length && std::memcmp(key + 1, codes, length) == 0) return key;
        }
        i = (i + 1) & mask;
    }
    *at = i;
    return nullptr;
}

void PlaceKey(KeyTable& t, const uint8_t* pool, uint32_t offset) {
    const uint8_t* key = pool + offset;
    const uint64_t hash = HashCodes(key + 1, key[0]);
    uint32_t i = static_cast<uint32_t>(hash) & t.mask;
    while (t.slots[i] != 0) i = (i + 1) & t.mask;
    t.slots[i] = SlotOf(offset, hash);
    ++t.count;
}

// The folded spellings of the first pass.
struct SpellingSet {
    Buffer pool;
    KeyTable table;

    bool Grow() {
        if (table.mask > UINT32_MAX / 4) return false;
        KeyTable bigger;
        if (!bigger.Make((table.mask + 1u) * 2u)) {
            bigger.Free();
            return false;
        }
        for (uint32_t i = 0; i <= table.mask; ++i) {
            if (table.slots[i] != 0) PlaceKey(bigger, pool.bytes, OffsetOf(table.slots[i]));
        }
        table.Free();
        table = bigger;
        return true;
    }
    bool Add(const DictWord& word) {
        const uint32_t n = word.length;
        if (n == 0 || n > kMaxWordCodes) return true;  // no lookup asks for it
        uint8_t folded[kMaxWordCodes];
        for (uint32_t i = 0; i < n; ++i) folded[i] = kCaseFold[word.codes[i]];
        const uint64_t hash = HashCodes(folded, n);
        uint32_t at = 0;
        if (FindKey(table.slots, table.mask, pool.bytes, folded, n, hash, &at) != nullptr) return true;
        if ((table.count + 1u) * 2u > table.mask + 1u) {
            if (!Grow()) return false;
            FindKey(table.slots, table.mask, pool.bytes, folded, n, hash, &at);
        }
        const size_t offset = pool.size;
        if (!pool.Push(static_cast<uint8_t>(n)) || !pool.Append(folded, n)) return false;
        table.slots[at] = SlotOf(static_cast<uint32_t>(offset), hash);
        ++table.count;
        return true;
    }
    void Free() {
        pool.Free();
        table.Free();
    }
};

// Decodes the block from nibble `start` the way the exact decoder does
// (from an empty word, up to the block's last byte, until an entry that is
// not one), adding every entry and form.
bool AddBlockSpellings(const WordListView& view, const uint8_t* block, uint32_t start, SpellingSet& set) {
    NibbleCursor cursor{block, start, 2u * (view.blockSize - 1u)};
    DictWord word;
    word.length = 0;
    for (;;) {
        EntryHead head;
        if (DicReadEntryHead(cursor, &head) != EntryHeadRead::kEntry) return true;
        if (!DicExtendEntryWord(view, cursor, head, &word)) return true;
        if (!set.Add(word)) return false;
        EndingList endings;
        if (!head.hasList || !DicEndingList(view, head.list, &endings)) continue;
        for (uint32_t i = 0; i < endings.count; ++i) {
            DictWord form = word;
            if (DicApplyEnding(view, endings.endings[i], &form) && !set.Add(form)) return false;
        }
    }
}

// The first pass: the blocks of every first-code range, from every start.
// A damaged index whose ranges overlap beyond reason makes no index.
bool GatherSpellings(EngineRequest& scratch, const WordListView& view, bool useSync, SpellingSet& set) {
    WordEngine& s = *scratch.engine;
    uint64_t budget = uint64_t{view.blockCount} * 2u + 2u * kAlphabetCodes;
    for (uint32_t code = 0; code < kAlphabetCodes; ++code) {
        if (view.firstRecord[code] >= view.indexCount) continue;
        if (!DicFirstCharRange(scratch, view, static_cast<uint8_t>(code))) continue;
        for (uint32_t b = s.firstBlock; b <= s.lastBlock; ++b) {
            if (budget-- == 0) return false;
            const uint8_t* block = DicBlock(view, b);
            if (block == nullptr) break;
            if (!AddBlockSpellings(view, block, kFirstEntryNibble, set)) return false;
            if (b == s.firstBlock && s.blockOffset != kFirstEntryNibble && s.blockOffset < 2u * view.blockSize &&
                !AddBlockSpellings(view, block, s.blockOffset, set)) {
                return false;
            }
            if (useSync && get24be(block) != 0) {
                SyncPoint points[kSyncTriples];
                const size_t count = DicReadSyncPoints(block, view.blockSize, points);
                for (size_t k = 0; k < count; ++k) {
                    if (!AddBlockSpellings(view, block, points[k].nibble, set)) return false;
                }
            }
            if (b == UINT32_MAX) break;
        }
    }
    return true;
}

// The candidates one search offers for the folded spelling `folded`.
struct Collector {
    const uint8_t* folded = nullptr;
    uint32_t length = 0;
    uint32_t count = 0;
    bool failed = false;
    Buffer candidates;
};

void CollectCandidate(EngineRequest& request, void* context) {
    auto& c = *static_cast<Collector*>(context);
    const WordEngine& e = *request.engine;
    const uint32_t n = c.length;
    if (c.failed || e.entryLength != n) return;
    for (uint32_t i = 0; i < n; ++i) {
        if (kCaseFold[e.entry[i]] != c.folded[i]) return;
    }
    if (c.count == kMaxCandidates || e.endingCounter > UINT8_MAX || e.entryNumber > kMaxEntryNumber ||
        e.baseLength > kMaxWordCodes) {
        c.failed = true;
        return;
    }
    const bool ownSpelling = std::memcmp(e.entry, c.folded, n) != 0;
    const bool ownBase = e.baseLength != n || std::memcmp(e.base, e.entry, n) != 0;
    uint8_t head[kCandidateHead + 1];
    head[0] = static_cast<uint8_t>((ownSpelling ? kOwnSpelling : 0) | (ownBase ? kOwnBase : 0) |
                                   (e.endingCounter != 0 ? kHasCounter : 0));
    put24be(head + 1, e.entryNumber);
    head[kCandidateHead] = static_cast<uint8_t>(e.endingCounter);
    bool ok = c.candidates.Append(head, e.endingCounter != 0 ? kCandidateHead + 1 : kCandidateHead);
    if (ok && ownSpelling) ok = c.candidates.Append(e.entry, n);
    if (ok && ownBase) {
        uint32_t shared = 0;
        while (shared < e.baseLength && shared < n && e.base[shared] == e.entry[shared]) ++shared;
        const uint8_t counts[2] = {static_cast<uint8_t>(shared), static_cast<uint8_t>(e.baseLength - shared)};
        ok = c.candidates.Append(counts, 2) && c.candidates.Append(e.base + shared, e.baseLength - shared);
    }
    if (!ok) {
        c.failed = true;
        return;
    }
    ++c.count;
}

// The second pass: one search per folded spelling, the groups into `pool`
// and their offsets into `groups`.
bool CollectGroups(EngineRequest& scratch, const WordListView& view, bool useSync, const SpellingSet& set,
                   Buffer& pool, Buffer& groups) {
    WordEngine& s = *scratch.engine;
    Collector c{};
    s.matchProbe = CandidateSink{CollectCandidate, nullptr, &c};
    bool ok = true;
    for (size_t at = 0; ok && at < set.pool.size;) {
        const uint8_t* key = set.pool.bytes + at;
        const uint32_t n = key[0];
        at += 1u + n;
        s.word = s.forms;
        s.folded = s.forms + kWordBufferSize;
        s.alphabet = s.forms + 2 * kWordBufferSize;
        std::memcpy(s.word, key + 1, n);
        std::memcpy(s.folded, key + 1, n);
        s.word[n] = 0;
        s.folded[n] = 0;
        s.length = n;
        s.casePattern = kCaseLower;
        s.statusWord = kStQuiet;
        s.modeWord = 0;
        c.folded = key + 1;
        c.length = n;
        c.count = 0;
        c.candidates.size = 0;
        DicSearchWordList(scratch, view, key[1], useSync);
        if (c.failed) {
            ok = false;
            break;
        }
        if (c.count == 0) continue;
        const uint32_t offset = static_cast<uint32_t>(pool.size);
        ok = pool.Reserve(1u + n + 1u + c.candidates.size) && pool.Push(static_cast<uint8_t>(n)) &&
             pool.Append(key + 1, n) && pool.Push(static_cast<uint8_t>(c.count)) &&
             pool.Append(c.candidates.bytes, c.candidates.size);
        uint8_t offsetBytes[4];
        put32le(offsetBytes, offset);
        ok = ok && groups.Append(offsetBytes, 4);
    }
    s.matchProbe = CandidateSink{};
    c.candidates.Free();
    return ok;
}

ExactIndex* MakeIndex(const DictDescriptor& d, const WordListView& view, bool useSync) {
    if (d.header != view.base || d.extent != view.extent || d.blockSize != view.blockSize || view.blockSize == 0) {
        return nullptr;
    }
    for (uint32_t c = 0; c < kAlphabetCodes; ++c) {
        if (kCaseFold[kCaseFold[c]] != kCaseFold[c]) return nullptr;  // a fold must be its own fold
    }
    auto* engine = static_cast<WordEngine*>(MemCalloc(1, sizeof(WordEngine)));
    if (engine == nullptr) return nullptr;
    EngineRequest scratch{};
    scratch.engine = engine;
    engine->descriptor = const_cast<DictDescriptor*>(&d);
    SpellingSet set;
    Buffer pool;
    Buffer groups;
    ExactIndex* index = nullptr;
    KeyTable table;
    bool ok = set.table.Make(kFirstSlots) && GatherSpellings(scratch, view, useSync, set) &&
              CollectGroups(scratch, view, useSync, set, pool, groups);
    set.Free();
    MemFree(engine);
    const uint32_t groupCount = static_cast<uint32_t>(groups.size / 4);
    uint32_t slotCount = kFirstSlots;
    while (ok && slotCount / 5 * 4 < groupCount + 1u) {
        if (slotCount > UINT32_MAX / 4) ok = false;
        slotCount *= 2;
    }
    if (ok) ok = table.Make(slotCount);
    if (ok) {
        for (uint32_t g = 0; g < groupCount; ++g) PlaceKey(table, pool.bytes, get32le(groups.bytes + 4u * g));
        index = static_cast<ExactIndex*>(MemCalloc(1, sizeof(ExactIndex)));
        ok = index != nullptr;
    }
    groups.Free();
    if (!ok) {
        pool.Free();
        table.Free();
        MemFree(index);
        return nullptr;
    }
    if (pool.size != 0 && pool.size < pool.capacity) {
        if (auto* shrunk = static_cast<uint8_t*>(MemRealloc(pool.bytes, pool.size)); shrunk != nullptr) {
            pool.bytes = shrunk;
        }
    }
    *index = ExactIndex{d.header, d.extent, useSync, table.mask, table.slots, pool.bytes, pool.size};
    return index;
}

ExactIndex* IndexOf(DictDescriptor& d, const WordListView& view, bool useSync) {
    if (d.exactIndex != nullptr && (d.exactIndex->header != d.header || d.exactIndex->extent != d.extent)) {
        DicFreeExactIndex(&d);
    }
    if (!d.exactIndexTried) {
        d.exactIndexTried = true;
        d.exactIndex = MakeIndex(d, view, useSync);
    }
    ExactIndex* index = d.exactIndex;
    return index != nullptr && index->useSync == useSync ? index : nullptr;
}

}  // namespace

bool DicExactIndexAnswers(EngineRequest& request, const WordListView& view, uint8_t firstCode, bool useSync) {
    if (!IndexEnabled()) return false;
    WordEngine& e = *request.engine;
    const uint32_t status = e.statusWord;
    // Exact mode with the plain case rules only: candidate and stem modes,
    // the spelling aid, collected alternatives, ending lists switched off and
    // the variant rules go to the decoder.
    if ((status & kStQuiet) == 0 || (status & (kStCandidates | kStCollectAlternatives | kStStopEndings)) != 0) {
        return false;
    }
    if ((e.modeWord & (kModeStem | kModeAid)) != 0 || e.matchProbe.score != nullptr) return false;
    if ((status & kStLanguageLookup) != 0 && e.variantMap != nullptr) return false;
    const uint32_t n = e.length;
    if (n == 0 || n > kMaxWordCodes || n > get16be(view.base + hdr::kLongestWord)) return false;
    if (e.descriptor == nullptr || kCaseFold[firstCode] != e.folded[0]) return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (e.folded[i] != kCaseFold[e.word[i]]) return false;  // the folded form is not the word's fold
    }
    const ExactIndex* index = IndexOf(*e.descriptor, view, useSync);
    if (index == nullptr) return false;

    // What the search sets before its first block.
    for (uint32_t i = 0; i < n; ++i) e.alphabet[i] = view.alphabetMap[e.folded[i]];
    e.alphabet[n] = 0;
    e.statusWord &= ~kStMarkerSeen;

    uint32_t at = 0;
    const uint8_t* group = FindKey(index->slots, index->mask, index->pool, e.folded, n,
                                   HashCodes(e.folded, n), &at);
    if (group == nullptr) return true;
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
        std::memcpy(e.entry, spelling, n);
        e.entry[n] = 0;
        e.entryLength = n;
        if ((flags & kOwnBase) != 0) {
            const uint32_t shared = p[0];
            const uint32_t rest = p[1];
            std::memcpy(e.base, spelling, shared);
            std::memcpy(e.base + shared, p + 2, rest);
            e.baseLength = shared + rest;
            p += 2 + rest;
        } else {
            std::memcpy(e.base, spelling, n);
            e.baseLength = n;
        }
        e.base[e.baseLength] = 0;
        e.entryNumber = number;
        e.endingCounter = counter;
        WrdMatchEntry(request);
        if ((e.statusWord & kStFound) != 0) break;
    }
    return true;
}

uint64_t DicExactIndexPrefetchSlot(const EngineRequest& request, const DictDescriptor* descriptor, const char* bytes,
                                   uint32_t length) {
    if (descriptor == nullptr || request.byteToCode == nullptr || bytes == nullptr || length == 0 ||
        length > kMaxWordCodes) {
        return 0;
    }
    const ExactIndex* index = descriptor->exactIndex;
    if (index == nullptr) return 0;
    uint8_t folded[kMaxWordCodes];
    for (uint32_t i = 0; i < length; ++i) folded[i] = kCaseFold[request.byteToCode[static_cast<uint8_t>(bytes[i])]];
    const uint64_t hash = HashCodes(folded, length);
    __builtin_prefetch(index->slots + (static_cast<uint32_t>(hash) & index->mask));
    return hash;
}

void DicExactIndexPrefetchGroup(const DictDescriptor* descriptor, uint64_t hash) {
    const ExactIndex* index = descriptor != nullptr ? descriptor->exactIndex : nullptr;
    if (index == nullptr || hash == 0) return;
    const uint32_t slot = index->slots[static_cast<uint32_t>(hash) & index->mask];
    if (slot != 0 && static_cast<uint8_t>(slot) == TagOf(hash)) __builtin_prefetch(index->pool + OffsetOf(slot));
}

void DicFreeExactIndex(DictDescriptor* descriptor) {
    if (descriptor == nullptr) return;
    if (ExactIndex* index = descriptor->exactIndex; index != nullptr) {
        MemFree(index->slots);
        MemFree(index->pool);
        MemFree(index);
    }
    descriptor->exactIndex = nullptr;
    descriptor->exactIndexTried = false;
}

#ifdef NLP_TEST_HOOKS
void DicEnableExactIndexForTest(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }

size_t DicExactIndexBytesForTest(const DictDescriptor* descriptor) {
    const ExactIndex* index = descriptor != nullptr ? descriptor->exactIndex : nullptr;
    if (index == nullptr) return 0;
    return sizeof(ExactIndex) + (size_t{index->mask} + 1u) * sizeof(uint32_t) + index->poolSize;
}
#endif

}  // namespace nlp
