// The Hebrew speller's lookup index (he_index.h): the key table with each
// key's block, the blocks' sub-ranges with their letter stops, the walk
// group of every stop and the bound root-and-pattern data, made from the
// loaded section by the lookup's own steps (HeFindKeyBlock,
// HeReadBlockLetters, the sub-range walk of he_lookup.cpp and the entry
// walk of he_walk.cpp), so that it answers what they answer.
#include "morph/he_index.h"

#include <array>
#include <cstring>
#include <new>

#include "base/memory.h"
#include "morph/he_forms.h"

namespace nlp {

namespace {

constexpr const std::array<uint8_t, 256>& kCodes = kHeKeyCodeOf;

constexpr uint16_t kUnset = UINT16_MAX;
constexpr uint32_t kMaxPosition = UINT16_MAX;

// The first text letter of the entry at `at` of a sub-range ending at
// `end`, as the sub-range walk reads it (0 for none).
uint8_t StopLetter(const uint8_t* entries, uint32_t at, uint32_t end) {
    if (at + 3 >= end) return 0;
    const uint8_t* e = entries + at;
    return (e[2] & 31) != 0 ? e[3] : 0;
}

// The end of sub-range i of a view: where the next non-empty one begins,
// or the end of the entries.
uint32_t SubRangeEnd(const HeBlockView& view, uint32_t i) {
    for (uint32_t j = i + 1; j < view.letterCount; ++j) {
        if (view.letters[j].size != 0) return view.letters[j].start;
    }
    return view.entriesSize;
}

// The walk test of one entry (he_walk.cpp) as far as it reads the entry
// itself: its text's beginning and the letter pairs its forms begin with.
HeWalkEntry Describe(const uint8_t* x, uint32_t position) {
    static constexpr uint32_t kMasks[5] = {0, 0xFF000000u, 0xFFFF0000u, 0xFFFFFF00u, 0xFFFFFFFFu};
    HeWalkEntry d;
    const uint32_t distance = x[0];
    const uint32_t n = x[2] & 31u;
    const uint32_t kind = x[2] >> 5u;
    d.position = static_cast<uint16_t>(position);
    d.classCode = x[1];
    d.textLength = static_cast<uint8_t>(n);
    d.flags = static_cast<uint8_t>(kind);
    const HeFormReach reach = HeClassFormReach(x[1]);
    if (reach.exact) d.flags |= kHeWalkExact;
    if (reach.wholeWithoutSuffix) d.flags |= kHeWalkWholeWithoutSuffix;
    const bool special = reach.shifted || reach.fromSecond;
    if (special) d.flags |= kHeWalkSpecial;
    if (kind != 2 && !special) d.needed = static_cast<uint8_t>(HeNeededLetters(reach, x + 3, n));
    for (uint32_t i = 0; i < 4; ++i) d.head = d.head << 8 | (i < n ? x[3 + i] : 0u);
    d.mask = kMasks[d.needed < 4 ? d.needed : 4];
    d.head &= d.mask;
    if (kind == 2) return d;  // never checked under a variant
    if (special) d.pairs = 0xFFFF;
    auto lay = [&](const uint8_t* f, uint32_t m) {
        if (HeNeededLetters(reach, f, m) < 2) d.pairs = 0xFFFF;
        else d.pairs = static_cast<uint16_t>(d.pairs | HeWalkPair(f[0], f[1]));
    };
    lay(x + 3, n);
    uint32_t at = 3 + n;
    if (kind != 0) at += 1 + x[at];
    while (at < distance) {
        const uint32_t m = x[at++];
        if (m > distance - at) break;
        lay(x + at, m);
        at += m;
    }
    return d;
}

// An array of the index that grows as it is filled (MemRealloc); a push
// that finds no memory answers false and leaves it as it was.
template <typename T>
struct Growing {
    T* data = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    bool Push(const T& value) {
        if (count == capacity) {
            const uint32_t more = capacity < 64 ? 64 : capacity * 2;
            void* grown = MemRealloc(data, size_t{more} * sizeof(T));
            if (grown == nullptr) return false;
            data = static_cast<T*>(grown);
            capacity = more;
        }
        data[count++] = value;
        return true;
    }
    // Gives back the room beyond count.
    void Fit() {
        if (count == 0 || count == capacity) return;
        if (void* fitted = MemRealloc(data, size_t{count} * sizeof(T)); fitted != nullptr) {
            data = static_cast<T*>(fitted);
            capacity = count;
        }
    }
};

struct Pools {
    Growing<HeSubRange> ranges;
    Growing<HeWalkGroup> groups;
    Growing<HeWalkEntry> entries;
    bool full = false;  // memory ran short
};

// The walk of he_walk.cpp from the stop at `start` with its letter: the
// entries it comes to (added to the pools) and the one that ends it.
void WalkGroup(const HeBlockView& view, uint32_t start, uint32_t end, uint8_t letter, Pools& pools,
               HeWalkGroup* group) {
    group->first = pools.entries.count;
    group->letter = letter;
    group->end = kHeNoEntry;
    uint32_t count = 0;
    for (uint32_t at = start; at < end;) {
        const uint8_t* x = view.entries + at;
        bool fits = at + 3 <= end;
        const uint32_t distance = fits ? x[0] : 0;
        const uint32_t n = fits ? x[2] & 31u : 0;
        const uint32_t kind = fits ? x[2] >> 5u : 0;
        fits = fits && distance >= 3 && at + distance <= view.entriesSize && 3 + n <= distance;
        if (fits && kind != 0) fits = 4 + n <= distance && 4 + n + x[3 + n] <= distance;
        if (!fits || (n > 0 ? x[3] : 0) != letter) {
            group->end = at;
            break;
        }
        if (!pools.entries.Push(Describe(x, at))) pools.full = true;
        ++count;
        at += distance;
    }
    group->count = static_cast<uint16_t>(count);
}

// The sub-ranges, stops and groups of one block; false when the index
// cannot cover it (a stop letter without a key code, a position beyond 16
// bits, memory short), with nothing kept in the pools.
bool MakeBlock(const HeBlockView& view, Pools& pools, HeKeyBlock* block) {
    if (view.entriesSize > kMaxPosition + 1) return false;
    const uint32_t ranges = pools.ranges.count, groups = pools.groups.count, entries = pools.entries.count;
    auto undo = [&] {
        pools.ranges.count = ranges;
        pools.groups.count = groups;
        pools.entries.count = entries;
        return false;
    };
    block->firstRange = ranges;
    block->rangeCount = 0;
    for (uint32_t i = 0; i < view.letterCount; ++i) {
        if (view.letters[i].size == 0) continue;
        HeSubRange range;
        range.letter = view.letters[i].letter;
        range.start = view.letters[i].start;
        range.end = SubRangeEnd(view, i);
        range.firstGroup = pools.groups.count;
        // The sub-range walk: a stop at each entry whose first letter is
        // above every one before it.
        int highest = -1;
        for (uint32_t at = range.start; at < range.end;) {
            const uint8_t first = StopLetter(view.entries, at, range.end);
            if (static_cast<int>(first) > highest) {
                if (kCodes[first] == kHeNoKeyCode || at > kMaxPosition) return undo();
                range.stops |= 1u << kCodes[first];
                HeWalkGroup group;
                WalkGroup(view, at, range.end, first, pools, &group);
                if (!pools.groups.Push(group)) pools.full = true;
                highest = first;
            }
            const uint8_t distance = view.entries[at];
            if (distance == 0) break;
            at += distance;
        }
        if (!pools.ranges.Push(range)) pools.full = true;
        if (pools.full) return undo();
        ++block->rangeCount;
    }
    return true;
}

void BindRoots(const HeContext& c, HeLookupIndex& index) {
    HeBindContextRoots(c, &index.roots);
    // HeFindRootRecords finds records only in the root index (among its
    // count records) or in a skeleton sub-list of two records or more.
    const HeRootData& d = index.roots;
    bool reachable = d.rootCount > 0 && d.rootIndex.data != nullptr;
    for (size_t n = 1; n <= 4 && !reachable; ++n) {
        const HeBytes& s = d.skeletons;
        if (s.data == nullptr || s.size < 20) break;
        const uint32_t begin = uint32_t{s.data[2 * n]} << 8 | s.data[2 * n + 1];
        const uint32_t end = uint32_t{s.data[2 * n + 2]} << 8 | s.data[2 * n + 3];
        if (begin > end || end > s.size) continue;
        reachable = (end - begin) / (n + 2) >= 2;
    }
    index.rootsReachable = reachable;
}

// The key table and the blocks' entries: a key that is neither a memory
// key nor in the key table cannot be found (HeFindKeyBlock finds a key
// only where it is equal to one of them); each of the others is looked up
// as the lookup would, a found block getting an entry of its own and each
// failing status one entry for all its keys (firsts[] gets the letter its
// key's block letters sort by). False when the index cannot hold what it
// found.
bool MakeKeys(const HeContext& c, HeLookupIndex& index, uint32_t most, uint8_t* firsts) {
    for (uint16_t& k : index.keys) k = kUnset;
    uint16_t failureEntry[3] = {kUnset, kUnset, kUnset};
    bool complete = true;
    auto add = [&](uint16_t status) -> HeKeyBlock* {
        if (index.blockCount >= most || index.blockCount >= kUnset) return nullptr;
        HeKeyBlock& k = index.blocks[index.blockCount++];
        k = HeKeyBlock{};
        k.status = status;
        return &k;
    };
    auto failure = [&](uint16_t status) -> uint16_t {
        const int f = status == kHeNotFound ? 0 : status == kHeSeekFailed ? 1 : status == kHeReadFailed ? 2 : 3;
        if (f == 3) return kUnset;  // a status the table cannot hold
        if (failureEntry[f] == kUnset) {
            if (add(status) == nullptr) return kUnset;
            failureEntry[f] = static_cast<uint16_t>(index.blockCount - 1);
        }
        return failureEntry[f];
    };
    auto cover = [&](const uint8_t* key) {
        const uint8_t a = kCodes[key[0]], b = kCodes[key[1]], d = kCodes[key[2]];
        if (a == kHeNoKeyCode || b == kHeNoKeyCode || d == kHeNoKeyCode) return;
        uint16_t& slot = index.keys[HeKeySlot(a, b, d)];
        if (slot != kUnset) return;
        const uint8_t* block = nullptr;
        uint32_t size = 0;
        const uint16_t status = HeFindKeyBlock(c, key, &block, &size);
        if (status != kHeFound) {
            slot = failure(status);
        } else if (HeKeyBlock* k = add(kHeFound); k != nullptr) {
            k->block = block;
            k->blockSize = size;
            slot = static_cast<uint16_t>(index.blockCount - 1);
            firsts[slot] = key[0] == kHeNoLetterKey ? kHeTav : key[0];
        }
        if (slot == kUnset) complete = false;
    };
    for (size_t i = 0; i < kHeMemoryBlocks; ++i) cover(c.memoryKeys[i]);
    for (int i = 0; i < c.keyCount; ++i) cover(c.keys + kHeKeySize * static_cast<size_t>(i));
    const uint16_t absent = failure(kHeNotFound);
    if (absent == kUnset) return false;
    for (uint16_t& slot : index.keys) {
        if (slot == kUnset) slot = absent;
    }
    return complete;
}

void FreePools(HeLookupIndex* index) {
    MemFree(index->blocks);
    MemFree(index->ranges);
    MemFree(index->groups);
    MemFree(index->entries);
    MemFree(index);
}

}  // namespace

bool HeBuildLookupIndex(HeContext& c) {
    HeFreeLookupIndex(c);
    if (c.loaded == 0) return false;
    auto* index = static_cast<HeLookupIndex*>(MemAlloc(sizeof(HeLookupIndex)));
    if (index == nullptr) return false;
    new (index) HeLookupIndex{};
    const uint32_t most = static_cast<uint32_t>(c.keyCount > 0 ? c.keyCount : 0) + kHeMemoryBlocks + 3;
    index->blocks = static_cast<HeKeyBlock*>(MemAlloc(size_t{most} * sizeof(HeKeyBlock)));
    auto* firsts = static_cast<uint8_t*>(MemCalloc(most, 1));
    if (index->blocks == nullptr || firsts == nullptr || !MakeKeys(c, *index, most, firsts)) {
        MemFree(firsts);
        FreePools(index);
        return false;
    }
    // The blocks' sub-ranges, stops and groups.
    Pools pools;
    for (uint32_t i = 0; i < index->blockCount && !pools.full; ++i) {
        HeKeyBlock& k = index->blocks[i];
        if (k.status != kHeFound) continue;
        HeBlockView view;
        k.covered = HeReadBlockLetters(k.block, k.blockSize, firsts[i], &view) && MakeBlock(view, pools, &k);
        if (!k.covered) k.rangeCount = 0;
        k.entries = view.entries;
        k.entriesSize = view.entriesSize;
    }
    MemFree(firsts);
    pools.ranges.Fit();
    pools.groups.Fit();
    pools.entries.Fit();
    index->ranges = pools.ranges.data;
    index->rangeCount = pools.ranges.count;
    index->groups = pools.groups.data;
    index->groupCount = pools.groups.count;
    index->entries = pools.entries.data;
    index->entryCount = pools.entries.count;
    if (pools.full) {
        FreePools(index);
        return false;
    }
    index->bytes = sizeof(HeLookupIndex) + size_t{most} * sizeof(HeKeyBlock) +
                   size_t{pools.ranges.capacity} * sizeof(HeSubRange) +
                   size_t{pools.groups.capacity} * sizeof(HeWalkGroup) +
                   size_t{pools.entries.capacity} * sizeof(HeWalkEntry);
    BindRoots(c, *index);
    c.lookupIndex = index;
    return true;
}

void HeFreeLookupIndex(HeContext& c) {
    if (c.lookupIndex == nullptr) return;
    FreePools(c.lookupIndex);
    c.lookupIndex = nullptr;
}

size_t HeLookupIndexBytes(const HeContext& c) { return c.lookupIndex != nullptr ? c.lookupIndex->bytes : 0; }

}  // namespace nlp
