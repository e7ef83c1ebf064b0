// Making the exact-mode index of a compiled word list (the table is
// described in lookup_index_table.h), on a descriptor's first exact lookup
// (lookup_index.cpp), from the word list alone, through the bounded readers
// of word_list.h:
//  1. A walk counts every spelling the search can meet: each block of every
//     first-code range is decoded from its start, and from each other point
//     a search may start at (the range's first entry, each sync point) that
//     does not begin an entry of that decoding, every entry with every form
//     of its ending list. The count sizes the table.
//  1b. Each block of the word list is decoded from its start, and anchors
//     are chosen between its restarts (its start, its sync points): as
//     many units a group of blocks as the blocks need on the whole for no
//     more than a gap of entries to lie between two restarts, a gap of
//     kAnchorGap or a smaller one down to kNearestGap where the anchors it
//     needs keep the index within DicIndexBudgetPercent() of the image
//     (kIndexBudgetPercent, lookup_index_table.h), else what that budget
//     holds; a group's units go to the blocks where they bring the most,
//     and each block's are placed where they bring its entries nearest a
//     restart. The restarts, the
//     entries between a restart and an entry, and the forms met choose the
//     widths of a slot's payload.
//  2. The same walk again: for each spelling whose fold the table does not
//     hold yet, the search itself (DicSearchWordList) runs in a scratch
//     engine with the match probe set, and the entries and forms it offers
//     to the case rules whose folded spelling is the word's are kept, in
//     the order they came. The decoder's choices before a match depend on
//     the folded word alone, so the list is what a search for any spelling
//     of that fold would offer, and the first of it the case rules accept is
//     the decoder's hit. Each candidate is named by its block, its nearest
//     restart before it, the entries between and its form when decoding
//     those gives back the entry, base, entry number and counter the search
//     met; a list that cannot be named so is written out.
//     A fold the walk never met cannot be matched by the search at all; one
//     whose list stays empty is left out of the table as well.
// A table that holds far fewer spellings than were counted is made again at
// its size.
#include <atomic>
#include <cstring>
#include <new>

#include "base/bytes.h"
#include "base/memory.h"
#include "dict/dict_format.h"
#include "dict/lookup.h"
#include "dict/lookup_index.h"
#include "dict/lookup_index_maker.h"
#include "dict/lookup_index_table.h"
#include "dict/word_list.h"

namespace nlp {

namespace {

constexpr uint32_t kLoadPercent = 95;        // slots filled when the table is sized from the count
constexpr uint32_t kRemakePercent = 90;      // below it the table is made again at its size
constexpr uint32_t kRemakeLoadPercent = 95;  // the load it is made again at
constexpr uint32_t kGrowPercent = 102;       // a table that cannot take a spelling grows by a fiftieth
constexpr uint32_t kMaxKicks = 500;          // cuckoo moves before the table grows
constexpr uint32_t kMaxPayloadBits = 25;     // the fingerprint keeps 6 bits at least
constexpr uint32_t kMinPayloadBits = 16;     // room for the overflow offsets
constexpr uint32_t kCoverPermille = 995;     // the places and forms the payload widths cover
constexpr uint32_t kMaxEntryNumber = 0xFFFFFF;
constexpr size_t kMaxSpelled = size_t{1} << 30;

// A growing byte buffer; a failed allocation leaves it as it was.
struct Buffer {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t capacity = 0;

    bool Reserve(size_t more) {
        if (more > kMaxSpelled - size) return false;
        if (size + more <= capacity) return true;
        size_t grown = capacity < 4096 ? 4096 : capacity;
        while (grown < size + more) grown = grown > kMaxSpelled / 2 ? kMaxSpelled : grown * 2;
        auto* fresh = static_cast<uint8_t*>(MemRealloc(bytes, grown));
        if (fresh == nullptr) return false;
        bytes = fresh;
        capacity = grown;
        return true;
    }
    bool Append(const void* from, size_t n) {
        if (!Reserve(n)) return false;
        if (n != 0) std::memcpy(bytes + size, from, n);
        size += n;
        return true;
    }
    bool Push(uint8_t b) { return Append(&b, 1); }
    bool Push32(uint32_t w) { return Append(&w, sizeof w); }
    // Hands the bytes over, shrunk to their size (null when empty).
    uint8_t* Release() {
        uint8_t* out = bytes;
        if (out != nullptr && size < capacity && size != 0) {
            if (auto* shrunk = static_cast<uint8_t*>(MemRealloc(out, size)); shrunk != nullptr) out = shrunk;
        }
        if (size == 0) {
            MemFree(out);
            out = nullptr;
        }
        *this = Buffer{};
        return out;
    }
    void Free() {
        MemFree(bytes);
        *this = Buffer{};
    }
};

uint32_t BitsFor(uint32_t values) {  // bits that hold 0 .. values - 1
    uint32_t bits = 0;
    while (bits < 32 && (uint64_t{1} << bits) < values) ++bits;
    return bits;
}

// The nibbles where the entries of one block begin.
struct NibbleSet {
    uint64_t bits[2 * kMaxBlockSize / 64] = {};
    void Add(uint32_t n) {
        if (n < 2 * kMaxBlockSize) bits[n / 64] |= uint64_t{1} << (n % 64);
    }
    bool Has(uint32_t n) const { return n < 2 * kMaxBlockSize && (bits[n / 64] >> (n % 64) & 1u) != 0; }
};

// One spelling of the walk: an entry (form 0) or a form of its ending list,
// at `place` from where the decoding began (`fromStart`: the block's start).
struct Met {
    const DictWord* word = nullptr;
    uint32_t block = 0;
    uint32_t place = 0;
    uint32_t form = 0;
    bool fromStart = false;
};

// Decodes `block` from nibble `start` the way the exact decoder does (from
// an empty word, up to the block's last byte, until an entry that is not
// one), handing every entry and form to `visit` (which answers false to
// stop the walk) and noting in `starts`, when given, where each entry
// begins.
template <typename Visit>
bool WalkBlock(const WordListView& view, uint32_t block, uint32_t start, NibbleSet* starts, Visit& visit) {
    const uint8_t* bytes = DicBlock(view, block);
    if (bytes == nullptr) return true;
    NibbleCursor cursor{bytes, start, 2u * (view.blockSize - 1u)};
    DictWord word;
    word.length = 0;
    for (uint32_t place = 0;; ++place) {
        const uint32_t at = cursor.next;
        EntryHead head;
        if (DicReadEntryHead(cursor, &head) != EntryHeadRead::kEntry) return true;
        if (!DicExtendEntryWord(view, cursor, head, &word)) return true;
        if (starts != nullptr) starts->Add(at);
        const bool fromStart = start == kFirstEntryNibble;
        if (!visit(Met{&word, block, place, 0, fromStart})) return false;
        EndingList endings;
        if (!head.hasList || !DicEndingList(view, head.list, &endings)) continue;
        for (uint32_t i = 0; i < endings.count; ++i) {
            DictWord form = word;
            if (DicApplyEnding(view, endings.endings[i], &form) && !visit(Met{&form, block, place, i + 1u, fromStart})) {
                return false;
            }
        }
    }
}

// The walk of the whole word list (step 1 of the file's description); false
// when `visit` stopped it or the first-character index makes its ranges
// overlap beyond reason.
template <typename Visit>
bool WalkWordList(EngineRequest& scratch, const WordListView& view, bool useSync, Visit visit) {
    WordEngine& s = *scratch.engine;
    Buffer done;
    if (!done.Reserve(view.blockCount / 8u + 1u)) return false;
    std::memset(done.bytes, 0, view.blockCount / 8u + 1u);
    auto skip = [](const Met&) { return true; };
    uint64_t budget = uint64_t{view.blockCount} * 2u + 2u * kAlphabetCodes;
    bool ok = true;
    for (uint32_t code = 0; ok && code < kAlphabetCodes; ++code) {
        if (view.firstRecord[code] >= view.indexCount) continue;
        if (!DicFirstCharRange(scratch, view, static_cast<uint8_t>(code))) continue;
        // The range, before a visit's search changes the engine's.
        const uint32_t firstBlock = s.firstBlock;
        const uint32_t lastBlock = s.lastBlock;
        const uint32_t firstNibble = s.blockOffset;
        for (uint32_t b = firstBlock; ok && b <= lastBlock && b < view.blockCount; ++b) {
            if (budget-- == 0) {
                ok = false;
                break;
            }
            const uint8_t* block = DicBlock(view, b);
            if (block == nullptr) break;
            NibbleSet starts;
            const bool first = (done.bytes[b / 8u] >> (b % 8u) & 1u) == 0;
            const bool rangeStart = b == firstBlock && firstNibble != kFirstEntryNibble;
            if (first) {
                done.bytes[b / 8u] = static_cast<uint8_t>(done.bytes[b / 8u] | 1u << (b % 8u));
                ok = WalkBlock(view, b, kFirstEntryNibble, &starts, visit);
                if (ok && useSync && get24be(block) != 0) {
                    SyncPoint points[kSyncTriples];
                    const size_t count = DicReadSyncPoints(block, view.blockSize, points);
                    for (size_t k = 0; ok && k < count; ++k) {
                        if (!starts.Has(points[k].nibble)) ok = WalkBlock(view, b, points[k].nibble, nullptr, visit);
                    }
                }
            } else if (rangeStart) {
                WalkBlock(view, b, kFirstEntryNibble, &starts, skip);
            }
            if (ok && rangeStart && firstNibble < 2u * view.blockSize && !starts.Has(firstNibble)) {
                ok = WalkBlock(view, b, firstNibble, nullptr, visit);
            }
            if (b == UINT32_MAX) break;
        }
    }
    done.Free();
    return ok;
}

// The fewest bits that hold the values below kHistogram - 1 of at least
// kCoverPermille of `histogram`.
uint32_t CoveringBits(const uint32_t (&histogram)[kHistogram]) {
    uint64_t total = 0;
    for (uint32_t v : histogram) total += v;
    uint64_t covered = 0;
    uint32_t values = 0;
    while (values < kHistogram - 1 && covered * 1000u < total * kCoverPermille) covered += histogram[values++];
    return BitsFor(values);
}

// The widths of a slot's payload for the census.
bool ChooseWidths(const Census& census, uint16_t headerBlocks, ExactIndex& x) {
    if (census.lastBlock < headerBlocks) return false;
    const uint32_t block = BitsFor(census.lastBlock - headerBlocks + 1u);
    const uint32_t restart = BitsFor(census.restarts);
    uint32_t skip = CoveringBits(census.skips);
    uint32_t form = CoveringBits(census.forms);
    if (block + restart > kMaxPayloadBits) return false;
    while (block + restart + skip + form > kMaxPayloadBits) {
        if (skip >= form && skip > 0) --skip;
        else --form;
    }
    if (block + restart + skip + form < kMinPayloadBits) skip = kMinPayloadBits - block - restart - form;
    x.blockBits = static_cast<uint8_t>(block);
    x.restartBits = static_cast<uint8_t>(restart);
    x.skipBits = static_cast<uint8_t>(skip);
    x.formBits = static_cast<uint8_t>(form);
    x.payloadBits = static_cast<uint8_t>(block + restart + skip + form);
    x.fingerprintBits = static_cast<uint8_t>(31u - x.payloadBits);
    x.headerBlocks = headerBlocks;
    return true;
}

// The folded spelling of a slot's group (its first candidate's fold); false
// when the slot names nothing the image gives back.
bool SlotFold(const ExactIndex& x, const WordListView& view, uint32_t slot, DictWord* fold) {
    const uint32_t payload = DicIndexPayload(x, slot);
    IndexPointer p;
    if (!DicIndexSlotOverflows(x, slot)) {
        p = DicIndexInlinePointer(x, payload);
    } else {
        if (payload >= x.overflowCount) return false;
        const uint32_t head = x.overflow[payload];
        if (head >= kSpelledGroup) {
            const size_t offset = head - kSpelledGroup;
            if (offset >= x.spelledSize) return false;
            fold->length = x.spelled[offset];
            std::memcpy(fold->codes, x.spelled + offset + 1, fold->length);
            return true;
        }
        if (head == 0 || payload + 1u >= x.overflowCount) return false;
        p = DicIndexOverflowPointer(x.overflow[payload + 1u]);
    }
    IndexCandidate c;
    if (!DicIndexDecode(x, view, p, &c)) return false;
    fold->length = c.entry.length;
    for (uint32_t i = 0; i < c.entry.length; ++i) fold->codes[i] = kCaseFold[c.entry.codes[i]];
    return true;
}

bool HoldsFold(const ExactIndex& x, const WordListView& view, const uint8_t* codes, uint32_t n, uint64_t hash) {
    const uint32_t fingerprint = DicIndexFingerprint(x, hash);
    const uint32_t buckets[2] = {DicIndexFirstBucket(x, hash), DicIndexSecondBucket(x, hash)};
    for (uint32_t bucket : buckets) {
        for (uint32_t k = 0; k < kBucketSlots; ++k) {
            const uint32_t slot = x.slots[size_t{bucket} * kBucketSlots + k];
            if (slot == 0 || DicIndexSlotFingerprint(x, slot) != fingerprint) continue;
            DictWord fold;
            if (SlotFold(x, view, slot, &fold) && fold.length == n && std::memcmp(fold.codes, codes, n) == 0) return true;
        }
    }
    return false;
}

// The table being filled, with the maker's state.
struct Maker {
    ExactIndex x;
    const WordListView* view = nullptr;
    Buffer overflow;  // u32 words
    Buffer spelled;
    uint32_t groups = 0;
    uint32_t random = 0x2545F491u;

    uint32_t Next() {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random;
    }
    void Sync() {
        x.overflow = reinterpret_cast<uint32_t*>(overflow.bytes);
        x.overflowCount = overflow.size / sizeof(uint32_t);
        x.spelled = spelled.bytes;
        x.spelledSize = spelled.size;
    }
};

bool HashOfSlot(const Maker& m, uint32_t slot, uint64_t* hash) {
    DictWord fold;
    if (!SlotFold(m.x, *m.view, slot, &fold)) return false;
    *hash = DicIndexHash(fold.codes, fold.length);
    return true;
}

bool PutInEmpty(ExactIndex& x, uint32_t bucket, uint32_t slot) {
    uint32_t* b = x.slots + size_t{bucket} * kBucketSlots;
    for (uint32_t k = 0; k < kBucketSlots; ++k) {
        if (b[k] == 0) {
            b[k] = slot;
            return true;
        }
    }
    return false;
}

enum class Placed {
    kDone,
    kFull,    // no room found: a larger table may take it
    kBroken,  // a slot's entry would not decode: the index is given up
};

// Places `slot` (of hash `hash`) in its table, moving others between their
// two buckets; kFull when it did not find room (*homeless is then the slot
// left in hand, with its hash).
Placed Place(Maker& m, uint32_t slot, uint64_t hash, uint32_t* homeless, uint64_t* homelessHash) {
    ExactIndex& x = m.x;
    uint32_t bucket = DicIndexFirstBucket(x, hash);
    if (PutInEmpty(x, bucket, slot)) return Placed::kDone;
    const uint32_t second = DicIndexSecondBucket(x, hash);
    if (PutInEmpty(x, second, slot)) return Placed::kDone;
    if ((m.Next() & 1u) != 0) bucket = second;
    for (uint32_t kick = 0; kick < kMaxKicks; ++kick) {
        uint32_t* b = x.slots + size_t{bucket} * kBucketSlots;
        const uint32_t k = m.Next() % kBucketSlots;
        uint64_t movedHash = 0;
        if (!HashOfSlot(m, b[k], &movedHash)) return Placed::kBroken;
        const uint32_t moved = b[k];
        b[k] = slot;
        slot = moved;
        hash = movedHash;
        const uint32_t one = DicIndexFirstBucket(x, hash);
        bucket = one == bucket ? DicIndexSecondBucket(x, hash) : one;
        if (PutInEmpty(x, bucket, slot)) return Placed::kDone;
    }
    *homeless = slot;
    *homelessHash = hash;
    return Placed::kFull;
}

// Makes the table again with `bucketCount` buckets, with every slot it holds
// and `extra` (of hash `extraHash`, 0 for none). kFull, with the table as
// it was, when they do not all find room or memory lacks.
Placed Remake(Maker& m, uint32_t bucketCount, uint32_t extra, uint64_t extraHash) {
    ExactIndex old = m.x;
    auto* slots = static_cast<uint32_t*>(MemCalloc(size_t{bucketCount} * kBucketSlots, sizeof(uint32_t)));
    if (slots == nullptr) return Placed::kFull;
    m.x.slots = slots;
    m.x.bucketCount = bucketCount;
    Placed placed = Placed::kDone;
    const size_t total = size_t{old.bucketCount} * kBucketSlots;
    for (size_t i = 0; placed == Placed::kDone && i <= total; ++i) {
        const uint32_t slot = i < total ? old.slots[i] : extra;
        if (slot == 0) continue;
        uint64_t hash = extraHash;
        if (i < total && !HashOfSlot(m, slot, &hash)) {
            placed = Placed::kBroken;
            break;
        }
        uint32_t homeless = 0;
        uint64_t homelessHash = 0;
        placed = Place(m, slot, hash, &homeless, &homelessHash);
    }
    if (placed != Placed::kDone) {
        MemFree(slots);
        m.x.slots = old.slots;
        m.x.bucketCount = old.bucketCount;
        return placed;
    }
    MemFree(old.slots);
    return Placed::kDone;
}

bool Insert(Maker& m, uint32_t slot, uint64_t hash) {
    constexpr uint32_t kMaxGrowths = 64;  // a table three and a half times larger at the most
    uint32_t homeless = 0;
    uint64_t homelessHash = 0;
    Placed placed = Place(m, slot, hash, &homeless, &homelessHash);
    uint32_t buckets = m.x.bucketCount;
    for (uint32_t growth = 0; placed == Placed::kFull && growth < kMaxGrowths; ++growth) {
        const uint64_t grown = uint64_t{buckets} * kGrowPercent / 100u + 1u;
        if (grown > UINT32_MAX / kBucketSlots) return false;
        buckets = static_cast<uint32_t>(grown);
        placed = Remake(m, buckets, homeless, homelessHash);
    }
    return placed == Placed::kDone;
}

// The candidates one search offers for the folded spelling `folded`.
struct Candidate {
    uint32_t block = 0;
    uint32_t entryNumber = 0;
    uint32_t counter = 0;
    DictWord entry;
    DictWord base;
};

struct Collector {
    const uint8_t* folded = nullptr;
    uint32_t length = 0;
    uint32_t count = 0;
    bool failed = false;
    Buffer candidates;  // of Candidate
    Candidate* At(uint32_t i) const { return reinterpret_cast<Candidate*>(candidates.bytes) + i; }
};

void CollectCandidate(EngineRequest& request, void* context) {
    auto& c = *static_cast<Collector*>(context);
    const WordEngine& e = *request.engine;
    const uint32_t n = c.length;
    if (c.failed || e.entryLength != n) return;
    for (uint32_t i = 0; i < n; ++i) {
        if (kCaseFold[e.entry[i]] != c.folded[i]) return;
    }
    if (c.count == kMaxOverflowCandidates || e.endingCounter > UINT8_MAX || e.entryNumber > kMaxEntryNumber ||
        e.baseLength > kMaxWordCodes) {
        c.failed = true;
        return;
    }
    if (!c.candidates.Reserve(sizeof(Candidate))) {
        c.failed = true;
        return;
    }
    Candidate& k = *new (c.candidates.bytes + c.candidates.size) Candidate{};
    c.candidates.size += sizeof(Candidate);
    ++c.count;
    k.block = e.firstBlock;
    k.entryNumber = e.entryNumber;
    k.counter = e.endingCounter;
    k.entry.length = n;
    std::memcpy(k.entry.codes, e.entry, n);
    k.base.length = e.baseLength;
    std::memcpy(k.base.codes, e.base, e.baseLength);
}

bool SameWord(const DictWord& a, const DictWord& b) {
    return a.length == b.length && std::memcmp(a.codes, b.codes, a.length) == 0;
}

// The pointer of a candidate, from the nearest restart before it, when
// decoding it gives back what the search met.
bool PointerOf(const Maker& m, const Candidate& k, IndexPointer* p) {
    const ExactIndex& x = m.x;
    const uint8_t* block = DicBlock(*m.view, k.block);
    if (block == nullptr || k.block > UINT16_MAX || k.counter > UINT8_MAX) return false;
    const uint32_t blockEntry = get24be(block);
    if (k.entryNumber < blockEntry) return false;
    const uint32_t place = k.entryNumber - blockEntry;
    uint32_t places[kMaxRestarts] = {};
    uint32_t count = DicIndexFixedRestarts(x, *m.view, block, places);
    const uint32_t units = DicIndexAnchorCount(x, k.block);
    for (uint32_t u = 0; u < units && count < kMaxRestarts; ++u) places[count++] = kNoPlace;
    for (uint32_t u = 0; u < units;) {
        const uint8_t* anchor = DicIndexAnchor(x, k.block, u);
        if (anchor == nullptr || anchor[0] == kNoAnchor) break;
        places[x.firstAnchor + u] = anchor[0];
        u += DicAnchorUnits(DicAnchorCodeCount(anchor));
    }
    uint32_t restart = 0;
    for (uint32_t r = 1; r < count; ++r) {
        if (places[r] != kNoPlace && places[r] <= place && places[r] > places[restart]) restart = r;
    }
    const uint32_t skip = place - places[restart];
    if (skip > kMaxSkip) return false;
    *p = IndexPointer{k.block, restart, skip, k.counter};
    IndexCandidate decoded;
    return DicIndexDecode(x, *m.view, *p, &decoded) && decoded.entryNumber == k.entryNumber &&
           SameWord(decoded.entry, k.entry) && SameWord(decoded.base, k.base);
}

bool FitsInline(const ExactIndex& x, const IndexPointer& p) {
    return p.block >= x.headerBlocks && p.block - x.headerBlocks < (1u << x.blockBits) &&
           p.restart < (1u << x.restartBits) && p.skip < (1u << x.skipBits) && p.form < (1u << x.formBits);
}

// Writes the candidates out (the layout of lookup_index_table.h).
bool WriteSpelled(Buffer& spelled, const Collector& c) {
    const uint32_t n = c.length;
    if (!spelled.Push(static_cast<uint8_t>(n)) || !spelled.Append(c.folded, n) ||
        !spelled.Push(static_cast<uint8_t>(c.count))) {
        return false;
    }
    for (uint32_t i = 0; i < c.count; ++i) {
        const Candidate& k = *c.At(i);
        const bool ownSpelling = std::memcmp(k.entry.codes, c.folded, n) != 0;
        const bool ownBase = !SameWord(k.base, k.entry);
        uint8_t head[kCandidateHead + 1];
        head[0] = static_cast<uint8_t>((ownSpelling ? kOwnSpelling : 0) | (ownBase ? kOwnBase : 0) |
                                       (k.counter != 0 ? kHasCounter : 0));
        put24be(head + 1, k.entryNumber);
        head[kCandidateHead] = static_cast<uint8_t>(k.counter);
        bool ok = spelled.Append(head, k.counter != 0 ? kCandidateHead + 1 : kCandidateHead);
        if (ok && ownSpelling) ok = spelled.Append(k.entry.codes, n);
        if (ok && ownBase) {
            uint32_t shared = 0;
            while (shared < k.base.length && shared < n && k.base.codes[shared] == k.entry.codes[shared]) ++shared;
            const uint8_t counts[2] = {static_cast<uint8_t>(shared), static_cast<uint8_t>(k.base.length - shared)};
            ok = spelled.Append(counts, 2) && spelled.Append(k.base.codes + shared, k.base.length - shared);
        }
        if (!ok) return false;
    }
    return true;
}

// The slot of a collected group (its payload put into the overflow array
// when it does not fit); false when memory lacks or the overflow array
// outgrows the payload.
bool SlotOf(Maker& m, const Collector& c, uint64_t hash, uint32_t* slot) {
    ExactIndex& x = m.x;
    IndexPointer pointers[kMaxOverflowCandidates];
    bool named = true;
    for (uint32_t i = 0; named && i < c.count; ++i) named = PointerOf(m, *c.At(i), &pointers[i]);
    uint32_t payload = 0;
    uint32_t flag = 0;
    if (named && c.count == 1 && FitsInline(x, pointers[0])) {
        const IndexPointer& p = pointers[0];
        payload = (((p.block - x.headerBlocks) << x.restartBits | p.restart) << x.skipBits | p.skip) << x.formBits | p.form;
    } else {
        const size_t offset = m.overflow.size / sizeof(uint32_t);
        if (offset >= (size_t{1} << x.payloadBits)) return false;
        bool ok = true;
        if (named) {
            ok = m.overflow.Push32(c.count);
            for (uint32_t i = 0; ok && i < c.count; ++i) {
                const IndexPointer& p = pointers[i];
                ok = m.overflow.Push32(p.block << kOverflowBlockShift | p.restart << kOverflowRestartShift |
                                       p.skip << kOverflowSkipShift | p.form);
            }
        } else {
            const size_t at = m.spelled.size;
            ok = at < kSpelledGroup && WriteSpelled(m.spelled, c) && m.overflow.Push32(kSpelledGroup + static_cast<uint32_t>(at));
        }
        if (!ok) return false;
        m.Sync();
        payload = static_cast<uint32_t>(offset);
        flag = 1;
    }
    *slot = DicIndexFingerprint(x, hash) << (x.payloadBits + 1u) | flag << x.payloadBits | payload;
    return true;
}

// Step 2 for one spelling of the walk.
bool AddSpelling(Maker& m, EngineRequest& scratch, Collector& c, const Met& met) {
    const WordListView& view = *m.view;
    WordEngine& s = *scratch.engine;
    const uint32_t n = met.word->length;
    if (n == 0 || n > kMaxWordCodes || n > get16be(view.base + hdr::kLongestWord)) return true;  // never asked
    uint8_t folded[kMaxWordCodes] = {};
    for (uint32_t i = 0; i < n; ++i) folded[i] = kCaseFold[met.word->codes[i]];
    const uint64_t hash = DicIndexHash(folded, n);
    if (HoldsFold(m.x, view, folded, n, hash)) return true;
    s.word = s.forms;
    s.folded = s.forms + kWordBufferSize;
    s.alphabet = s.forms + 2 * kWordBufferSize;
    std::memcpy(s.word, folded, n);
    std::memcpy(s.folded, folded, n);
    s.word[n] = 0;
    s.folded[n] = 0;
    s.length = n;
    s.casePattern = kCaseLower;
    s.statusWord = kStQuiet;
    s.modeWord = 0;
    c.folded = folded;
    c.length = n;
    c.count = 0;
    c.candidates.size = 0;
    DicSearchWordList(scratch, view, folded[0], m.x.useSync);
    if (c.failed) return false;
    if (c.count == 0) return true;
    uint32_t slot = 0;
    if (!SlotOf(m, c, hash, &slot) || !Insert(m, slot, hash)) return false;
    ++m.groups;
    return true;
}

bool Fill(Maker& m, EngineRequest& scratch, bool useSync) {
    Collector c{};
    WordEngine& s = *scratch.engine;
    s.matchProbe = CandidateSink{CollectCandidate, nullptr, &c};
    const bool ok = WalkWordList(scratch, *m.view, useSync,
                                 [&](const Met& met) { return AddSpelling(m, scratch, c, met); });
    s.matchProbe = CandidateSink{};
    c.candidates.Free();
    return ok;
}

// The bytes the anchors may take at a gap below the widest: what is left of
// DicIndexBudgetPercent() of the image after the slots.
size_t AnchorBudget(const DictDescriptor& d, uint64_t buckets) {
    const uint64_t total = uint64_t{d.extent} * DicIndexBudgetPercent() / 100u;
    const uint64_t slots = buckets * kBucketSlots * sizeof(uint32_t);
    return total > slots ? static_cast<size_t>(total - slots) : 0;
}

}  // namespace

ExactIndex* DicMakeExactIndex(const DictDescriptor& d, const WordListView& view, bool useSync) {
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

    Census census;
    const bool counted = WalkWordList(scratch, view, useSync, [&](const Met& met) {
        ++census.spellings;
        if (met.block > census.lastBlock) census.lastBlock = met.block;
        if (met.fromStart) ++census.forms[met.form < kHistogram - 1 ? met.form : kHistogram - 1];
        return true;
    });
    Maker m;
    m.view = &view;
    m.x.header = d.header;
    m.x.extent = d.extent;
    m.x.useSync = useSync;
    const uint64_t buckets = (census.spellings * 100u / kLoadPercent) / kBucketSlots + 1u;
    bool ok = counted && census.spellings != 0 && buckets <= UINT32_MAX / kBucketSlots &&
              census.lastBlock >= view.headerBlocks && DicMakeIndexAnchors(m.x, view, census, AnchorBudget(d, buckets)) &&
              ChooseWidths(census, view.headerBlocks, m.x);
    if (ok) {
        m.x.bucketCount = static_cast<uint32_t>(buckets);
        m.x.slots = static_cast<uint32_t*>(MemCalloc(size_t{m.x.bucketCount} * kBucketSlots, sizeof(uint32_t)));
        ok = m.x.slots != nullptr && Fill(m, scratch, useSync);
    }
    MemFree(engine);
    if (ok && uint64_t{m.groups} * 100u < uint64_t{m.x.bucketCount} * kBucketSlots * kRemakePercent) {
        const uint64_t fewer = (uint64_t{m.groups} * 100u / kRemakeLoadPercent) / kBucketSlots + 1u;
        if (Remake(m, static_cast<uint32_t>(fewer), 0, 0) == Placed::kBroken) ok = false;  // kFull: it keeps its size
    }
    auto* index = ok ? static_cast<ExactIndex*>(MemCalloc(1, sizeof(ExactIndex))) : nullptr;
    if (index == nullptr) {
        MemFree(m.x.slots);
        MemFree(m.x.anchors);
        MemFree(m.x.anchorSpans);
        m.overflow.Free();
        m.spelled.Free();
        return nullptr;
    }
    *index = m.x;
    static std::atomic<uint64_t> serials{0};
    index->serial = serials.fetch_add(1, std::memory_order_relaxed) + 1u;
    index->overflow = reinterpret_cast<uint32_t*>(m.overflow.Release());
    index->spelled = m.spelled.Release();
    return index;
}

}  // namespace nlp
