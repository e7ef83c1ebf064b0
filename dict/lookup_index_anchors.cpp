// The anchors of the exact-mode index (lookup_index_table.h describes
// them): entries between a word-list block's restarts where decoding may
// begin, chosen when the index is made (lookup_index_build.cpp, step 1b of
// its description) so that a lookup decodes few entries before the one it
// wants.
#include <cstring>

#include "base/bytes.h"
#include "base/memory.h"
#include "dict/dict_format.h"
#include "dict/lookup_index_maker.h"
#include "dict/lookup_index_table.h"
#include "dict/word_list.h"

namespace nlp {

namespace {

constexpr uint32_t kAnchorGap = 4;    // the most entries from a restart to the next one, at the least
constexpr uint32_t kNearestGap = 2;   // ... and at the most, as the budget allows
constexpr uint32_t kMaxBlockEntries = 2 * kMaxBlockSize / 2;  // an entry takes two nibbles at least

// One entry of a block decoded from its start.
struct BlockEntry {
    uint16_t nibble = 0;
    uint16_t cost = 0;  // of decoding it: its nibbles and kEntryCost
    uint8_t keep = 0;
    uint8_t codes[kAnchorCodes] = {};  // the first codes of its word (an anchor's)
};

constexpr uint32_t kEntryCost = 4;  // what reading an entry's head costs besides its nibbles, in nibbles

}  // namespace

uint32_t DicIndexFixedRestarts(const ExactIndex& x, const WordListView& view, const uint8_t* block,
                               uint32_t places[]) {
    places[0] = 0;
    for (uint32_t r = 1; r < x.firstAnchor; ++r) places[r] = kNoPlace;
    if (block != nullptr && x.useSync && get24be(block) != 0) {
        SyncPoint points[kSyncTriples];
        const size_t n = DicReadSyncPoints(block, view.blockSize, points);
        for (size_t k = 0; k < n; ++k) places[1 + k] = points[k].delta;
    }
    return x.firstAnchor;
}

namespace {

// Decodes `block` from its start into `entries` (kMaxBlockEntries); answers
// how many it holds.
uint32_t BlockEntries(const WordListView& view, const uint8_t* block, BlockEntry* entries) {
    if (block == nullptr) return 0;
    NibbleCursor cursor{block, kFirstEntryNibble, 2u * (view.blockSize - 1u)};
    DictWord word;
    word.length = 0;
    uint32_t count = 0;
    while (count < kMaxBlockEntries) {
        const uint32_t at = cursor.next;
        EntryHead head;
        if (DicReadEntryHead(cursor, &head) != EntryHeadRead::kEntry) break;
        if (!DicExtendEntryWord(view, cursor, head, &word)) break;
        BlockEntry& entry = entries[count++];
        entry.nibble = static_cast<uint16_t>(at);
        entry.cost = static_cast<uint16_t>(cursor.next - at + kEntryCost);
        entry.keep = static_cast<uint8_t>(head.keep <= UINT8_MAX ? head.keep : UINT8_MAX);
        std::memcpy(entry.codes, word.codes, kAnchorCodes);
    }
    return count;
}

// Whether an entry can be an anchor: its place, nibble and the codes it
// takes over fit an anchor record.
bool CanAnchor(const BlockEntry& entry, uint32_t place) {
    return place < kNoAnchor && entry.keep <= kAnchorCodes && entry.nibble < (1u << (16u - kAnchorNibbleShift));
}

// The units of an anchor at `entry`.
uint32_t UnitsOf(const BlockEntry& entry) { return DicAnchorUnits(entry.keep); }

// The anchor units a block wants at a gap: walking its entries, an anchor
// wherever the nearest restart lies `gap` entries back or more, `most`
// units at most (with `oneUnit`, of the anchors that fill one unit alone).
uint32_t CountAnchors(const BlockEntry* entries, uint32_t count, const uint32_t* places, uint32_t fixed,
                      uint32_t gap, uint32_t most, bool oneUnit = false) {
    uint32_t units = 0;
    uint32_t last = 0;  // place of the nearest restart at or before the entry
    for (uint32_t e = 0; e < count; ++e) {
        for (uint32_t r = 0; r < fixed; ++r) {
            if (places[r] != kNoPlace && places[r] <= e && places[r] > last) last = places[r];
        }
        if (e - last >= gap && CanAnchor(entries[e], e) && units + UnitsOf(entries[e]) <= most &&
            (!oneUnit || UnitsOf(entries[e]) == 1u)) {
            units += UnitsOf(entries[e]);
            last = e;
        }
    }
    return units;
}

// What ChooseRestarts placed, one anchor at a time: what each brought and
// the units it takes.
struct AnchorSteps {
    uint64_t gains[kMaxRestarts] = {};
    uint32_t units[kMaxRestarts] = {};
    uint32_t count = 0;
};

// The restarts of a block as PlaceAnchors chooses them: its fixed ones, then
// anchors placed one at a time, `steps` at most in `room` units, each where
// it brings the most for its units (an anchor at entry a brings the entries
// from a to the next restart nearer by the cost of the entries from the
// restart before a to a); so little is decoded on the whole from a restart
// to the entry a lookup wants. An anchor only lessens what the others would
// bring, so a block's steps bring less and less for their units.
void ChooseRestarts(const BlockEntry* entries, uint32_t count, const uint32_t* places, uint32_t fixed,
                    uint32_t room, uint32_t steps, bool* restart, AnchorSteps* out) {
    out->count = 0;
    if (count == 0) return;
    restart[0] = true;
    for (uint32_t r = 0; r < fixed; ++r) {
        if (places[r] != kNoPlace && places[r] < count) restart[places[r]] = true;
    }
    uint32_t costTo[kMaxBlockEntries + 1] = {};  // of the entries before each
    for (uint32_t e = 0; e < count; ++e) costTo[e + 1] = costTo[e] + entries[e].cost;
    uint32_t used = 0;
    while (out->count < steps && out->count < kMaxRestarts) {
        // The entries from each entry to the next restart, walking back.
        uint16_t toNext[kMaxBlockEntries] = {};
        uint32_t next = count;
        for (uint32_t e = count; e-- > 0;) {
            toNext[e] = static_cast<uint16_t>(next - e);
            if (restart[e]) next = e;
        }
        uint64_t best = 0;
        uint32_t bestUnits = 1;
        uint32_t bestAt = 0;
        uint32_t last = 0;
        for (uint32_t e = 0; e < count; ++e) {
            if (restart[e]) {
                last = e;
                continue;
            }
            const uint64_t gain = uint64_t{costTo[e] - costTo[last]} * toNext[e];
            if (gain * bestUnits <= best * UnitsOf(entries[e]) || !CanAnchor(entries[e], e)) continue;
            if (used + UnitsOf(entries[e]) > room) continue;
            best = gain;
            bestUnits = UnitsOf(entries[e]);
            bestAt = e;
        }
        if (best == 0) break;
        restart[bestAt] = true;
        used += bestUnits;
        out->gains[out->count] = best;
        out->units[out->count] = bestUnits;
        ++out->count;
    }
}

// A block's anchors, the first `steps` ChooseRestarts places in `room`
// units: their places (in `chosen`, ascending) and count; counts the
// entries from each entry's restart in the census.
uint32_t PlaceAnchors(const BlockEntry* entries, uint32_t count, const uint32_t* places, uint32_t fixed,
                      uint32_t room, uint32_t steps, uint8_t* chosen, Census& census) {
    bool restart[kMaxBlockEntries] = {};
    AnchorSteps placed;
    ChooseRestarts(entries, count, places, fixed, room, steps, restart, &placed);
    uint32_t a = 0;
    uint32_t last = 0;
    for (uint32_t e = 0; e < count; ++e) {
        if (restart[e]) {
            bool isFixed = false;
            for (uint32_t r = 0; r < fixed; ++r) isFixed = isFixed || places[r] == e;
            if (!isFixed) chosen[a++] = static_cast<uint8_t>(e);
            last = e;
        }
        const uint32_t skip = e - last;
        ++census.skips[skip < kHistogram - 1 ? skip : kHistogram - 1];
    }
    return a;
}

// A block of the word list decoded from its start, with its fixed restarts.
struct DecodedBlock {
    BlockEntry entries[kMaxBlockEntries];
    uint32_t count = 0;
    uint32_t places[kMaxRestarts] = {};
    uint32_t fixed = 0;
};
void DecodeBlock(const ExactIndex& x, const WordListView& view, uint32_t anchorBlock, DecodedBlock* d) {
    const uint8_t* block = DicBlock(view, view.headerBlocks + anchorBlock);
    d->count = BlockEntries(view, block, d->entries);
    d->fixed = DicIndexFixedRestarts(x, view, block, d->places);
}

// How a group's `units` are shared between its blocks (from `first`, `n`
// of them): a block's anchors one at a time, to the block whose next one
// brings the most for its units while they last. Answers each block's
// anchors in `steps`.
void ShareGroup(const ExactIndex& x, const WordListView& view, uint32_t first, uint32_t n, uint32_t units,
                uint32_t room, DecodedBlock& d, uint32_t* steps) {
    AnchorSteps placed[kAnchorGroupBlocks];
    for (uint32_t k = 0; k < n; ++k) {
        DecodeBlock(x, view, first + k, &d);
        bool restart[kMaxBlockEntries] = {};
        ChooseRestarts(d.entries, d.count, d.places, d.fixed, room, kMaxRestarts, restart, &placed[k]);
        steps[k] = 0;
    }
    uint32_t left = units;
    for (;;) {
        uint32_t best = n;
        for (uint32_t k = 0; k < n; ++k) {
            const AnchorSteps& p = placed[k];
            const uint32_t s = steps[k];
            if (s >= p.count || p.units[s] > left) continue;
            if (best == n || p.gains[s] * placed[best].units[steps[best]] > placed[best].gains[steps[best]] * p.units[s]) {
                best = k;
            }
        }
        if (best == n) break;
        left -= placed[best].units[steps[best]];
        ++steps[best];
    }
}

}  // namespace

bool DicMakeIndexAnchors(ExactIndex& x, const WordListView& view, Census& census, size_t budget) {
    x.firstAnchor = static_cast<uint8_t>(x.useSync ? 1u + kSyncTriples : 1u);
    x.anchorBlocks = census.lastBlock - view.headerBlocks + 1u;
    auto* d = static_cast<DecodedBlock*>(MemCalloc(1, sizeof(DecodedBlock)));
    if (d == nullptr) return false;
    const uint32_t room = kMaxRestarts - x.firstAnchor;
    const uint64_t groups = (uint64_t{x.anchorBlocks} + kAnchorGroupBlocks - 1u) / kAnchorGroupBlocks;
    const size_t fixedBytes = size_t{x.anchorBlocks} * sizeof(uint16_t) + kAnchorSlack;
    // The units the blocks want at each gap, counted in one walk, and at
    // the widest gap of the anchors that fill one unit.
    constexpr uint32_t kGaps = kAnchorGap - kNearestGap + 1u;
    uint64_t wanted[kGaps + 1] = {};
    for (uint32_t b = 0; b < x.anchorBlocks; ++b) {
        DecodeBlock(x, view, b, d);
        for (uint32_t g = 0; g < kGaps; ++g) {
            wanted[g] += CountAnchors(d->entries, d->count, d->places, d->fixed, kNearestGap + g, room);
        }
        wanted[kGaps] += CountAnchors(d->entries, d->count, d->places, d->fixed, kAnchorGap, room, true);
    }
    const uint64_t most = uint64_t{kAnchorGroupBlocks} * room;
    auto perGroupAt = [&](uint32_t g) {
        const uint64_t n = (wanted[g] * kAnchorGroupBlocks + x.anchorBlocks / 2u) / x.anchorBlocks;
        return n < most ? n : most;
    };
    const uint64_t held = budget > fixedBytes ? (budget - fixedBytes) / kAnchorRecord / groups : 0;
    // The nearest gap within the budget; else what the budget holds, but no
    // fewer than the one-unit anchors of the widest gap.
    uint32_t g = 0;
    while (g < kGaps && groups * perGroupAt(g) * kAnchorRecord + fixedBytes > budget) ++g;
    uint64_t perGroup = g < kGaps ? perGroupAt(g) : held;
    if (perGroup < perGroupAt(kGaps)) perGroup = perGroupAt(kGaps);
    // No more than a group's blocks can fill, in a list of fewer blocks.
    const uint64_t fillable = uint64_t{x.anchorBlocks < kAnchorGroupBlocks ? x.anchorBlocks : kAnchorGroupBlocks} * room;
    x.groupRecords = static_cast<uint32_t>(perGroup < fillable ? perGroup : fillable);
    const size_t bytes = DicIndexAnchorRecords(x) * kAnchorRecord + kAnchorSlack;
    x.anchors = static_cast<uint8_t*>(MemAlloc(bytes));
    x.anchorSpans = static_cast<uint16_t*>(MemCalloc(x.anchorBlocks, sizeof(uint16_t)));
    bool ok = x.anchors != nullptr && x.anchorSpans != nullptr;
    if (ok) std::memset(x.anchors, kNoAnchor, bytes);
    for (uint32_t first = 0; ok && first < x.anchorBlocks; first += kAnchorGroupBlocks) {
        const uint32_t n = x.anchorBlocks - first < kAnchorGroupBlocks ? x.anchorBlocks - first : kAnchorGroupBlocks;
        uint32_t steps[kAnchorGroupBlocks] = {};
        const uint32_t groupUnits = DicIndexGroupUnits(x, first);
        ShareGroup(x, view, first, n, groupUnits, room, *d, steps);
        uint32_t start = 0;
        for (uint32_t k = 0; ok && k < n; ++k) {
            DecodeBlock(x, view, first + k, d);
            uint8_t chosen[kMaxRestarts] = {};
            const uint32_t anchors =
                PlaceAnchors(d->entries, d->count, d->places, d->fixed, room, steps[k], chosen, census);
            uint32_t wants = 0;
            for (uint32_t a = 0; a < anchors; ++a) wants += UnitsOf(d->entries[chosen[a]]);
            ok = start + wants <= groupUnits;
            if (!ok) break;
            uint8_t* units = x.anchors + DicIndexGroupUnit(x, first, start) * kAnchorRecord;
            uint32_t used = 0;
            for (uint32_t a = 0; a < anchors; ++a) {
                const BlockEntry& entry = d->entries[chosen[a]];
                uint8_t* record = units + size_t{used} * kAnchorRecord;
                record[0] = chosen[a];
                put16be(record + 1, static_cast<uint16_t>(entry.nibble << kAnchorNibbleShift | entry.keep));
                std::memcpy(record + kAnchorHead, entry.codes, entry.keep);
                used += UnitsOf(entry);
            }
            if (d->fixed + used > census.restarts) census.restarts = d->fixed + used;
            x.anchorSpans[first + k] = static_cast<uint16_t>(start << kAnchorCountBits | used);
            start += used;
        }
    }
    MemFree(d);
    return ok;
}

}  // namespace nlp
