// The decoding of the entries the exact-mode index names (the layout is in
// lookup_index_table.h): from a restart of the entry's block to the entry,
// and the form of its ending list. Both the index's maker, which checks
// every slot it fills against what the word-list search met, and its lookup
// decode through here, so that a lookup gives back what the maker checked.
// Entries are read through 64-bit windows of nibbles where the block surely
// holds them, and through the bounded readers of word_list.h elsewhere.
#include <cstring>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "dict/lookup_index_table.h"
#include "dict/word_list.h"

namespace nlp {

namespace {

// The head of an entry (word_list.h).
constexpr uint32_t kListFlag = 0x08;
constexpr uint32_t kLiteralFlag = 0x08;
constexpr uint32_t kLiteralNibbles = 4;  // the most one literal takes
constexpr uint32_t kSmallMask = 0x07;

// A window of up to 16 nibbles of a block, high nibble of a byte first,
// refilled eight bytes at a time; the caller sees to it that eight bytes can
// be read from every byte of the block.
struct NibbleWindow {
    const uint8_t* bytes = nullptr;
    uint32_t at = 0;    // the next nibble
    uint64_t bits = 0;  // the nibbles from `at` on
    uint32_t left = 0;  // nibbles in `bits`

    void Load() {
        const uint8_t* p = bytes + (at >> 1);
        bits = (uint64_t{get32be(p)} << 32 | get32be(p + 4)) << ((at & 1u) << 2);
        left = 16u - (at & 1u);
    }
    uint32_t Next() {
        if (left == 0) Load();
        const uint32_t n = static_cast<uint32_t>(bits >> 60);
        bits <<= 4;
        --left;
        ++at;
        return n;
    }
};

// A nibble number (nibbles summed while each is 15); false when it runs to
// `end`.
bool NumberAt(NibbleWindow& w, uint32_t end, uint32_t* value) {
    uint32_t sum = 0;
    uint32_t nibble = 0;
    do {
        if (w.at >= end) return false;
        nibble = w.Next();
        sum += nibble;
    } while (nibble == kDicNibbleExtend);
    *value = sum;
    return true;
}

// A 3-bit field of a head nibble, 7 extended by a nibble number.
bool SmallAt(NibbleWindow& w, uint32_t end, uint32_t nibble, uint32_t* value) {
    *value = nibble & kSmallMask;
    if (*value != kSmallMask) return true;
    uint32_t more = 0;
    if (!NumberAt(w, end, &more)) return false;
    *value += more;
    return true;
}

// Changes the `*length` codes of `codes` (room for kMaxWordCodes) by
// ending record `ending` (DicApplyEnding); false, with the codes unchanged,
// when the record lies outside the image or a bound breaks.
bool ApplyEnding(const WordListView& view, uint32_t ending, uint8_t* codes, uint32_t* length) {
    DictWord word;
    word.length = *length;
    std::memcpy(word.codes, codes, word.length);
    if (!DicApplyEnding(view, ending, &word)) return false;
    std::memcpy(codes, word.codes, word.length);
    *length = word.length;
    return true;
}

enum class Step { kDone, kSlow, kFail };

// The 16 nibbles from nibble `at` on (15 when it lies inside a byte), high
// first; eight bytes must be readable from its byte.
inline uint64_t WindowAt(const uint8_t* bytes, uint32_t at) {
    const uint8_t* p = bytes + (at >> 1);
    return (uint64_t{get32be(p)} << 32 | get32be(p + 4)) << ((at & 1u) << 2);
}

// One entry at nibble `*at` the common way: a head without long numbers,
// literal characters, all well inside the block, read from a window of
// nibbles. kSlow (nothing changed) for any other entry; kFail where the
// general reader fails too.
inline Step FastEntry(const uint8_t* table, const uint8_t* bytes, uint32_t* at, uint32_t end, uint8_t* codes,
                      uint32_t* length, EntryHead* head) {
    constexpr uint32_t kWindowRoom = 16;  // nibbles the head may take from the window
    constexpr uint32_t kRefillAfter = 11;  // nibbles used after which a literal may not fit the window
    uint32_t from = *at;
    if (from > end || end - from < kWindowRoom) return Step::kSlow;
    uint64_t bits = WindowAt(bytes, from);
    uint32_t used = 0;
    auto take = [&bits, &used]() {
        const uint32_t v = static_cast<uint32_t>(bits >> 60);
        bits <<= 4;
        ++used;
        return v;
    };
    const uint32_t first = take();
    uint32_t keep = first & kSmallMask;
    if (keep == kSmallMask) {
        const uint32_t more = take();
        if (more == kDicNibbleExtend) return Step::kSlow;
        keep += more;
    }
    const uint32_t second = take();
    uint32_t count = second & kSmallMask;
    if (count == kSmallMask) {
        const uint32_t more = take();
        if (more == kDicNibbleExtend) return Step::kSlow;
        count += more;
    }
    if (keep == 0 && count == 0) return Step::kFail;  // the block's end or a marker
    const bool hasList = (first & kListFlag) != 0;
    uint32_t list = 0;
    if (hasList) {
        list = take();
        if (list == kDicNibbleExtend) return Step::kSlow;
    }
    if ((second & kLiteralFlag) == 0) return Step::kSlow;  // an ending record
    if (keep > *length || count > kMaxWordCodes - keep) return Step::kFail;
    if (end - from - used < kLiteralNibbles * count) return Step::kSlow;
    uint8_t* out = codes + keep;
    for (uint32_t k = 0; k < count; ++k) {
        if (used > kRefillAfter) {
            from += used;
            bits = WindowAt(bytes, from);
            used = 0;
        }
        const uint32_t n1 = static_cast<uint32_t>(bits >> 60);
        if (n1 < kDicNibbleExtend) {
            out[k] = table[n1];
            bits <<= 4;
            used += 1;
            continue;
        }
        const uint32_t n2 = static_cast<uint32_t>(bits >> 56) & 0x0Fu;
        if (n2 < kDicNibbleExtend) {
            out[k] = table[kDicNibbleExtend + n2];
            bits <<= 8;
            used += 2;
            continue;
        }
        out[k] = static_cast<uint8_t>(bits >> 48);
        bits <<= 16;
        used += 4;
    }
    *at = from + used;
    *length = keep + count;
    head->hasList = hasList;
    head->list = list;
    return Step::kDone;
}

// One entry at the window's nibble, any way the format allows.
Step SlowEntry(const WordListView& view, NibbleWindow& w, uint32_t end, uint8_t* codes, uint32_t* length,
               EntryHead* head) {
    if (w.at + 2 > end) return Step::kFail;
    const uint32_t first = w.Next();
    uint32_t keep = 0;
    uint32_t count = 0;
    if (!SmallAt(w, end, first, &keep) || w.at >= end) return Step::kFail;
    const uint32_t second = w.Next();
    if (!SmallAt(w, end, second, &count)) return Step::kFail;
    if (keep == 0 && count == 0) return Step::kFail;  // the block's end or a marker
    const bool literal = (second & kLiteralFlag) != 0;
    head->hasList = (first & kListFlag) != 0;
    head->list = 0;
    if (head->hasList && !NumberAt(w, end, &head->list)) return Step::kFail;
    if (keep > *length) return Step::kFail;
    if (!literal) {
        uint32_t n = keep;
        if (!ApplyEnding(view, count, codes, &n)) return Step::kFail;
        *length = n;
        return Step::kDone;
    }
    if (count > kMaxWordCodes - keep) return Step::kFail;
    if (end - w.at < kLiteralNibbles * count) {
        // Near the block's end: the bounded reader, a literal at a time.
        DictWord word;
        word.length = *length;
        std::memcpy(word.codes, codes, *length);
        NibbleCursor cursor{w.bytes, w.at, end};
        EntryHead full;
        full.keep = keep;
        full.count = count;
        full.literal = true;
        if (!DicExtendEntryWord(view, cursor, full, &word)) return Step::kFail;
        std::memcpy(codes, word.codes, word.length);
        *length = word.length;
        w.at = cursor.next;
        w.left = 0;
        return Step::kDone;
    }
    uint8_t* out = codes + keep;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t n1 = w.Next();
        if (n1 < kDicNibbleExtend) {
            out[k] = view.charTable[n1];
            continue;
        }
        const uint32_t n2 = w.Next();
        if (n2 < kDicNibbleExtend) {
            out[k] = view.charTable[kDicNibbleExtend + n2];
            continue;
        }
        const uint32_t high = w.Next();
        out[k] = static_cast<uint8_t>(high << 4 | w.Next());
    }
    *length = keep + count;
    return Step::kDone;
}

// Decodes the entries of a block (eight bytes readable past its last) from
// nibble `at` to the one `skip` entries on, into `codes` (which hold the
// `*length` codes the first entry may take over), as DicReadEntryHead and
// DicExtendEntryWord read them; `head` tells the last entry's ending list.
// False at an entry that is not one or breaks a bound.
bool DecodeEntries(const WordListView& view, const uint8_t* bytes, uint32_t at, uint32_t end, uint32_t skip,
                   uint8_t* codes, uint32_t* length, EntryHead* head) {
    for (uint32_t i = 0;; ++i) {
        Step step = FastEntry(view.charTable, bytes, &at, end, codes, length, head);
        if (step == Step::kSlow) {
            NibbleWindow w;
            w.bytes = bytes;
            w.at = at;
            step = SlowEntry(view, w, end, codes, length, head);
            at = w.at;
        }
        if (step != Step::kDone) return false;
        if (i == skip) return true;
    }
}

// Copies n codes (at most kMaxWordCodes) between buffers of kWordBufferSize
// bytes, eight at a time.
inline void CopyCodes(uint8_t* to, const uint8_t* from, uint32_t n) {
    static_assert(kMaxWordCodes % 8 == 0 && kMaxWordCodes <= kWordBufferSize, "whole words fit the buffers");
    for (uint32_t i = 0; i < n; i += 8) std::memcpy(to + i, from + i, 8);
}

// DicIndexDecodeInto on the block's bytes (`bytes`: the block itself, or a
// copy with room for the windows).
bool DecodeFrom(const ExactIndex& x, const WordListView& view, const uint8_t* bytes, const IndexPointer& p,
                IndexDecoded* out) {
    const uint32_t blockEntry = get24be(bytes);
    uint8_t* base = out->base;
    uint32_t at = kFirstEntryNibble;
    uint32_t place = 0;
    uint32_t n = 0;
    if (p.restart >= x.firstAnchor) {
        // An anchor: its place, nibble and the codes it takes over.
        const uint8_t* anchor = DicIndexAnchor(x, p.block, p.restart - x.firstAnchor);
        if (anchor == nullptr || anchor[0] == kNoAnchor) return false;
        place = anchor[0];
        at = get16be(anchor + 1) >> kAnchorNibbleShift;
        n = DicAnchorCodeCount(anchor);
        if (n > kAnchorCodes) return false;
        std::memcpy(base, anchor + kAnchorHead, 8);  // `anchors` holds kAnchorSlack bytes past the last unit
        std::memcpy(base + 8, anchor + kAnchorHead + 8, 8);
    } else if (p.restart != 0) {
        // A sync point: the triple ending 3 x (restart - 1) bytes before the block's last byte.
        if (!x.useSync || blockEntry == 0 || view.blockSize < kSyncTrailerSize + 3u) return false;
        const uint8_t* t = bytes + view.blockSize - 3u * p.restart;
        at = static_cast<uint32_t>((t[1] & 0x0F) << 8 | t[2]);
        place = static_cast<uint32_t>(t[0] << 4 | t[1] >> 4);
        if (at < kFirstEntryNibble || at >= 2u * (view.blockSize - kSyncTrailerSize)) return false;
    }
    EntryHead head;
    if (!DecodeEntries(view, bytes, at, 2u * (view.blockSize - 1u), p.skip, base, &n, &head)) return false;
    out->entryNumber = blockEntry + place + p.skip;
    out->baseLength = n;
    CopyCodes(out->entry, base, n);
    out->entryLength = n;
    if (p.form == 0) return true;
    EndingList endings;
    if (!head.hasList || !DicEndingList(view, head.list, &endings) || p.form > endings.count) return false;
    return ApplyEnding(view, endings.endings[p.form - 1u], out->entry, &out->entryLength);
}

// A block at the image's end, read from a copy with room for the windows.
[[gnu::noinline]] bool DecodeFromCopy(const ExactIndex& x, const WordListView& view, const uint8_t* block,
                                      const IndexPointer& p, IndexDecoded* out) {
    uint8_t padded[kMaxBlockSize + 8] = {};
    std::memcpy(padded, block, view.blockSize);
    return DecodeFrom(x, view, padded, p, out);
}

}  // namespace

bool DicIndexDecodeInto(const ExactIndex& x, const WordListView& view, const IndexPointer& p, IndexDecoded* out) {
    if (p.block >= view.blockCount) return false;
    const size_t offset = size_t{p.block} * view.blockSize;
    const uint8_t* block = view.base + offset;
    // The windows read up to 8 bytes past the block's last.
    if (view.extent - offset < size_t{view.blockSize} + 8u) return DecodeFromCopy(x, view, block, p, out);
    return DecodeFrom(x, view, block, p, out);
}

bool DicIndexDecode(const ExactIndex& x, const WordListView& view, const IndexPointer& p, IndexCandidate* out) {
    uint8_t base[kWordBufferSize];
    uint8_t entry[kWordBufferSize];
    IndexDecoded decoded;
    decoded.base = base;
    decoded.entry = entry;
    if (!DicIndexDecodeInto(x, view, p, &decoded)) return false;
    out->base.length = decoded.baseLength;
    out->entry.length = decoded.entryLength;
    out->entryNumber = decoded.entryNumber;
    std::memcpy(out->base.codes, base, out->base.length);
    std::memcpy(out->entry.codes, entry, out->entry.length);
    return true;
}

}  // namespace nlp
