// The decoders of the paged grammar sections (layout in ana_sections.h):
// the page window and its nibble readers, the hit lists and hit positions
// of an entry, the rule sets of the paradigm table, class records and tag
// lists. Called by the base-form analysis, the word information, the
// related-entries walk and the loader (the global rule set).
#include "dict/ana_sections.h"

#include <cstring>

#include "base/bytes.h"
#include "base/memory.h"
#include "dict/dictionary.h"

namespace nlp {

namespace {

// Decodes the packed grammar sections of a dictionary image. Hit lists and hit positions are found
// by entry number: a page index picks a data page, a PageWindow is loaded with it, and nibble
// readers walk its records up to the entry. Rule sets are found by number through the paradigm
// table and unpacked into a buffer of the caller. The window carries the state the readers share,
// above all its damaged flag: once that is set reads give 0, so a decoder must test the flag
// before it relies on what it read. Marks made beforehand shorten the walk through a hit-list page
// without changing its result.
constexpr uint8_t kNibbleExtend = 15;
constexpr uint8_t kByteExtend = 255;
// Both list bits of a group head at once. ReadRecord tests the first head nibble for this before
// it treats it as a group, so 12 to 15 there mean a run of entries.
constexpr uint8_t kRunMarker = 12;
constexpr uint8_t kGroupWidth = 0x01;
constexpr uint8_t kGroupMore = 0x02;
constexpr uint8_t kGroupLastList = 0x04;
constexpr uint8_t kGroupList = 0x08;
constexpr uint8_t kItemOrdinal = 0x04;
constexpr uint8_t kItemHeadLimit = 8;
constexpr uint8_t kSmallMask = 0x03;
constexpr uint8_t kSmallExtended = 3;
constexpr uint8_t kAttributeFirst = 64;
constexpr uint8_t kSixBits = 0x3F;
constexpr uint8_t kTopBitsShift = 6;
// The top two bits of a rule-list byte: 3 says another code follows in the same list, 1 and 2 open
// a selection, and the low six bits hold the value.
constexpr uint8_t kTopContinue = 3;
constexpr uint8_t kTopSelector = 1;
constexpr uint8_t kTopOtherSelector = 2;
constexpr uint32_t kInPlaceBlocks = 20;
constexpr uint32_t kInPlaceTableBlocks = 3;
// Two nibbles to a byte, so this is one block of the largest size filled with zeros.
constexpr uint32_t kMaxZeroNibbles = 2 * kMaxBlockSize;
// Also the largest 24-bit number, the width of the entry numbers in the page index. Small
// additions to a saturated value still fit 32 bits.
constexpr uint32_t kMaxNumber = 0xFFFFFF;   // nibble and byte numbers saturate here
constexpr uint32_t kMaxRuleCodes = 255;      // codes of one rule

// The first block of the section whose block and count fields stand at
// `field`, and its count; null when absent or outside the image.
const uint8_t* SectionStart(const AnaImage& image, size_t field, uint16_t* count) {
    // Both fields are 16-bit big-endian numbers. Block 3 with 4096-byte blocks starts at byte
    // 12288. Only the first block is checked to lie inside the image; readers of later blocks do
    // their own checks.
    if (image.header == nullptr || field + 4 > image.extent) return nullptr;
    const uint16_t block = get16be(image.header + field);
    *count = get16be(image.header + field + 2);
    if (*count == 0) return nullptr;
    const size_t offset = size_t{block} * image.blockSize;
    if (offset >= image.extent || image.extent - offset < image.blockSize) return nullptr;
    return image.header + offset;
}

// Bytes that may be read from `p` on inside the image.
size_t Available(const AnaImage& image, const uint8_t* p) {
    if (p < image.header || p >= image.header + image.extent) return 0;
    return image.extent - static_cast<size_t>(p - image.header);
}

uint32_t Saturate(uint64_t value) { return value > kMaxNumber ? kMaxNumber : static_cast<uint32_t>(value); }

// The buffered block becomes -1 because 0 is a real block number and would make LoadBlock skip its
// copy. The damaged flag is cleared as well.
void ClearWindow(PageWindow& w, const AnaImage& image, AnaContinue continuation) {
    w = PageWindow{};
    w.image = image.header;
    w.extent = image.extent;
    w.blockSize = image.blockSize;
    w.charTable = image.charTable;
    w.continuation = continuation;
    w.bufferedBlock = -1;
}

// Loads block `block` into the window's buffer (or points at it).
bool LoadBlock(PageWindow& w, uint32_t block, bool inPlace) {
    // Starts the window at the first nibble of the block. A block outside the image, or with a
    // number too big for the 16-bit field, sets the damaged flag and leaves nothing to read.
    const size_t offset = size_t{block} * w.blockSize;
    if (w.blockSize == 0 || w.blockSize > kMaxBlockSize || offset >= w.extent || w.extent - offset < w.blockSize ||
        block > UINT16_MAX) {
        w.damaged = true;
        w.left = 0;
        return false;
    }
    const uint8_t* source = w.image + offset;
    // In place the window points straight into the image and the buffer keeps its old block. Code
    // that computes positions from w.buffer must therefore load with a copy.
    if (inPlace) {
        w.next = source;
    } else {
        if (w.bufferedBlock != static_cast<int32_t>(block)) std::memcpy(w.buffer, source, w.blockSize);
        w.bufferedBlock = static_cast<int32_t>(block);
        w.next = w.buffer;
    }
    w.block = static_cast<uint16_t>(block);
    w.left = w.blockSize;
    w.phase = 0;
    w.loaded = true;
    return true;
}

// A window without continuation may not run past its block, so a record that leaves its data page
// counts as damage.
bool Advance(PageWindow& w) {
    switch (w.continuation) {
        case AnaContinue::kBlocks: return AnaNextPage(w);
        case AnaContinue::kStream: return AnaNextStreamPage(w);
        default: w.damaged = true; return false;
    }
}

// The rule-list byte reader: the next byte, going on at the next block when
// this one is used up.
uint8_t NextByte(PageWindow& w) {
    if (w.damaged) return 0;
    if (w.left == 0 && !Advance(w)) return 0;
    const uint8_t b = *w.next++;
    --w.left;
    return b;
}

// A structural byte of the rule lists: a byte 0 continues at the next block.
uint8_t NextListByte(PageWindow& w) {
    // Zero is padding and never a structural byte, so the rest of the block is dropped and reading
    // goes on in the next one. The guard ends a long run of padded blocks. Extension bytes go
    // through NextByte instead, since 0 is a valid value there.
    for (uint32_t guard = 0; guard <= kMaxBlockSize && !w.damaged; ++guard) {
        const uint8_t b = NextByte(w);
        if (b != 0) return b;
        w.left = 0;  // the rest of the block is unused
    }
    w.damaged = true;
    return 0;
}

// The byte a structural read would give next, without taking it.
uint8_t PeekListByte(PageWindow& w) {
    // May move the window over padding into a later block, but leaves the byte itself for the next
    // NextListByte.
    for (uint32_t guard = 0; guard <= kMaxBlockSize && !w.damaged; ++guard) {
        if (w.left == 0 && !Advance(w)) return 0;
        if (*w.next != 0) return *w.next;
        w.left = 0;
    }
    w.damaged = true;
    return 0;
}

// The extension bytes after a six-bit value of 63.
uint32_t Extension(PageWindow& w, uint32_t value) {
    // Adds bytes up to and including the first that is not 255: 63 followed by 255 and 10 gives
    // 328.
    uint8_t b = 0;
    do {
        b = NextByte(w);
        value = Saturate(uint64_t{value} + b);
    } while (b == kByteExtend && !w.damaged);
    return value;
}

// One list of codes; appended to `out` when `keep` (at most `room`).
bool ReadCodes(PageWindow& w, bool keep, uint16_t* out, uint32_t room, uint32_t* n) {
    // The bytes 0xC5 and 0x07 give codes 5 and 7: the first has top bits 3, so the list goes on,
    // and the second ends it. A list that is not kept is decoded all the same, to bring the window
    // past it. False means damage, no room left, or a list of 255 codes without an end.
    for (uint32_t guard = 0; guard < kMaxRuleCodes; ++guard) {
        const uint8_t b = NextListByte(w);
        if (w.damaged) return false;
        uint32_t value = b & kSixBits;
        if (value == kSixBits) value = Extension(w, value);
        if (keep) {
            if (*n >= room) return false;
            out[(*n)++] = static_cast<uint16_t>(value > UINT16_MAX ? UINT16_MAX : value);
        }
        if ((b >> kTopBitsShift) != kTopContinue) return !w.damaged;
    }
    return false;
}

size_t AlignUp(size_t n) { return (n + alignof(void*) - 1) / alignof(void*) * alignof(void*); }

// The record of the page index: number of pages and the first entry of
// page i; false when it leaves the image.
struct PageIndex {
    const AnaImage* image = nullptr;
    const uint8_t* start = nullptr;
    uint16_t indexBlocks = 0;
    uint16_t pages = 0;
    // Page 0 has a field of its own and later pages have three bytes each, so page 3 stands 6
    // bytes into the second table. The record must lie within the image and also within the blocks
    // of the index; otherwise *entry is not written.
    bool FirstEntry(uint32_t page, uint32_t* entry) const {
        const size_t at = page == 0 ? ana::kIndexFirstEntry : ana::kIndexNextEntries + 3 * (size_t{page} - 1);
        if (at + 3 > Available(*image, start) || at + 3 > size_t{indexBlocks} * image->blockSize) return false;
        *entry = get24be(start + at);
        return true;
    }
};

// Chooses the data page of `entry` and loads it. Answers false when the
// section is absent, damaged, or the entry lies before its first page.
bool OpenDataPage(const AnaImage& image, size_t field, uint32_t entry, PageWindow& w, uint32_t* first,
                  uint32_t* pageOut = nullptr) {
    uint16_t indexBlocks = 0;
    const uint8_t* start = SectionStart(image, field, &indexBlocks);
    if (start == nullptr) return false;
    PageIndex index{&image, start, indexBlocks, get16be(start + ana::kIndexPages)};
    if (index.pages == 0 || !index.FirstEntry(0, first)) return false;
    // The page is the last one whose first entry is not above the entry; the
    // index ascends, so a binary search finds the page the step-by-step walk
    // would reach.
    uint32_t last = 0;
    // If the last page's record can be read, those of the pages between can too, as they stand
    // before it. That is why the search below does not test FirstEntry again.
    if (!index.FirstEntry(index.pages - 1, &last)) return false;
    uint32_t lo = 0;
    uint32_t hi = index.pages - 1;
    while (lo < hi) {
        // Rounded up so that lo = mid makes progress: with lo 4 and hi 5 the middle is 5, while
        // rounding down would give 4 forever.
        const uint32_t mid = lo + (hi - lo + 1) / 2;
        uint32_t value = 0;
        index.FirstEntry(mid, &value);
        if (value <= entry) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    // An entry below the first page also ends here, on page 0 with *first above the entry. Both
    // callers compare the two themselves.
    const uint32_t page = lo;
    index.FirstEntry(page, first);
    if (pageOut != nullptr) *pageOut = page;
    // Data pages follow the index blocks: a section at block 10 with 2 index blocks has its page 3
    // in block 15.
    const uint32_t block = get16be(image.header + field) + uint32_t{indexBlocks} + page;
    ClearWindow(w, image, AnaContinue::kNone);
    return LoadBlock(w, block, false);
}

// The paradigm section: its first block, table-block count, and the block
// of relative page p.
struct Paradigms {
    const uint8_t* first = nullptr;
    uint16_t firstBlock = 0;
    uint16_t tableBlocks = 0;
    uint16_t classCount = 0;
    size_t tableSize = 0;  // bytes of the table part inside the image

    bool Open(const AnaImage& image) {
        first = SectionStart(image, hdr::kSection7, &tableBlocks);
        if (first == nullptr) return false;
        firstBlock = get16be(image.header + hdr::kSection7);
        tableSize = size_t{tableBlocks} * image.blockSize;
        // A table that would run past the image is cut to what is there, so comparing with
        // tableSize is enough for the record lookups.
        if (tableSize > Available(image, first)) tableSize = Available(image, first);
        if (tableSize < ana::kTagListOffset + 2) return false;
        classCount = get16be(first + ana::kClassCount);
        return true;
    }
    // Page 1 is the first block after the table: with the section at block 20 and 4 table blocks,
    // page 1 is block 24.
    uint32_t PageBlock(uint16_t page) const { return uint32_t{firstBlock} + tableBlocks - 1 + page; }
    // Rule sets count from 1. Their four-byte records follow a head as long as one class record
    // and then the class records themselves, so a wrong class count would shift every lookup.
    const uint8_t* IndexRecord(uint16_t number) const {
        if (number == 0) return nullptr;
        const size_t at = kClassRecordSize + kClassRecordSize * size_t{classCount} + 4 * (size_t{number} - 1);
        return at + 4 <= tableSize ? first + at : nullptr;
    }
};

struct Resolved {
    uint16_t page = 0;
    uint16_t offset = 0;
    uint16_t aliasClass = 0;  // 0: none
    bool alias = false;
};

// The header place of rule set `number`, following one alias.
bool ResolveIndex(const Paradigms& p, uint16_t number, Resolved* out) {
    // A normal record is a page and an offset. An alias record holds the mark, a class number and
    // the number of another rule set, whose place it takes while keeping its own class. A page of
    // 0 means no such set, and an alias of an alias is refused, which also rules out endless
    // chains.
    const uint8_t* record = p.IndexRecord(number);
    if (record == nullptr || (record[0] == 0 && record[1] == 0)) return false;
    *out = Resolved{};
    if (record[0] == ana::kAliasMark) {
        out->alias = true;
        out->aliasClass = record[1];
        record = p.IndexRecord(get16be(record + 2));
        if (record == nullptr || (record[0] == 0 && record[1] == 0) || record[0] == ana::kAliasMark) return false;
    }
    out->page = get16be(record);
    out->offset = get16be(record + 2);
    return true;
}

// Applies only while loading, to the first 20 blocks after a table of at least 3 blocks; others
// are copied into the window's buffer.
bool InPlace(const Paradigms& p, uint32_t block, uint16_t mode) {
    const uint32_t after = uint32_t{p.firstBlock} + p.tableBlocks;
    return mode == kRuleSetModeLoad && p.tableBlocks >= kInPlaceTableBlocks && block >= after &&
           block < after + kInPlaceBlocks;
}

}  // namespace

// The image borrows the descriptor's memory and its hit marks. A character table that does not fit
// inside the extent becomes null instead of failing the call, and AnaReadChar then gives 0 for
// table characters. On false, *out may be partly filled.
bool AnaImageOf(const DictDescriptor& d, AnaImage* out) {
    if (d.header == nullptr || d.extent < kDictHeaderSize) return false;
    out->hitMarks = d.hitMarks;
    out->header = d.header;
    out->extent = d.extent;
    out->blockSize = get16be(d.header + hdr::kBlockSize);
    if (out->blockSize == 0 || out->blockSize > kMaxBlockSize) return false;
    const uint16_t table = get16be(d.header + hdr::kCharTable);
    out->charTable = size_t{table} + kCharTableSize <= d.extent ? d.header + table : nullptr;
    return true;
}

// A window last used on another image is cleared first. Otherwise an equal block number would make
// LoadBlock keep the other image's bytes. The window's way of continuing is kept.
uint16_t AnaFetchPage(const AnaImage& image, uint32_t block, uint16_t mode, PageWindow& window) {
    Paradigms p;
    const bool inPlace = mode == kRuleSetModeLoad && p.Open(image) && InPlace(p, block, mode);
    if (window.image != image.header) ClearWindow(window, image, window.continuation);
    return LoadBlock(window, block, inPlace) ? NLP_RC_OK : NLP_RC_NO_ENTRY;
}

bool AnaNextPage(PageWindow& w) {
    if (!w.loaded) {
        w.damaged = true;
        return false;
    }
    return LoadBlock(w, uint32_t{w.block} + 1, false);
}

// The first two bytes of a follow-on page are skipped, not handed out as data, and pageChanged
// tells the reader that a boundary was crossed. A lastBlock of 0 means no limit is set.
bool AnaNextStreamPage(PageWindow& w) {
    if (!w.loaded || (w.lastBlock != 0 && w.block >= w.lastBlock) || !LoadBlock(w, uint32_t{w.block} + 1, false) ||
        w.left < 2) {
        w.damaged = true;
        return false;
    }
    w.next += 2;
    w.left = static_cast<uint16_t>(w.left - 2);
    w.pageChanged = true;
    return true;
}

// Loops because a stream page can be empty once its two leading bytes are skipped.
uint8_t AnaNextNibbleAtEnd(PageWindow& w) {
    while (!w.damaged && w.left == 0) {
        if (!Advance(w)) return 0;
    }
    return w.damaged ? 0 : AnaNextNibble(w);
}

// Adds nibbles up to and including the first below 15: 15, 15, 4 is 34, and 15 itself is written
// 15, 0. Saturation also ends the loop.
uint32_t AnaReadNibbleNumber(PageWindow& w) {
    uint64_t value = 0;
    uint8_t n = 0;
    do {
        n = AnaNextNibble(w);
        value += n;
    } while (n == kNibbleExtend && !w.damaged && value < kMaxNumber);
    return Saturate(value);
}

// Takes the next two nibbles, high one first, with no step to a byte boundary, so the value may
// straddle two bytes of the page.
uint8_t AnaReadAlignedByte(PageWindow& w) {
    const uint8_t high = AnaNextNibble(w);
    const uint8_t low = AnaNextNibble(w);
    return static_cast<uint8_t>(high << 4 | low);
}

// The same scheme with bytes: 255 followed by 3 is 258.
uint32_t AnaReadByteNumber(PageWindow& w) {
    uint64_t value = 0;
    uint8_t b = 0;
    do {
        b = AnaReadAlignedByte(w);
        value += b;
    } while (b == kByteExtend && !w.damaged && value < kMaxNumber);
    return Saturate(value);
}

// One nibble reaches the first 15 table characters, a nibble 15 and a second one the next 15, and
// two nibbles of 15 introduce a character written out as a byte. For example, 15 then 2 is
// table[17].
uint8_t AnaReadChar(PageWindow& w) {
    const uint8_t n = AnaNextNibble(w);
    const uint8_t* table = w.charTable;
    if (n < kNibbleExtend) return table != nullptr ? table[n] : 0;
    const uint8_t m = AnaNextNibble(w);
    if (m < kNibbleExtend) return table != nullptr ? table[kNibbleExtend + m] : 0;
    return AnaReadAlignedByte(w);
}

// After one of the raw-tail codes the remaining characters are plain bytes. Characters beyond
// kMaxEndingCodes are decoded but not stored, so the window still ends up behind the ending; the
// result is the number stored.
uint32_t AnaDecodeEnding(uint8_t* destination, PageWindow& w, uint32_t n) {
    uint32_t kept = 0;
    bool raw = false;
    for (uint32_t i = 0; i < n && !w.damaged; ++i) {
        const uint8_t c = raw ? AnaReadAlignedByte(w) : AnaReadChar(w);
        if (c == kRawTailCodeA || c == kRawTailCodeB || c == kRawTailCodeC) raw = true;
        if (kept < kMaxEndingCodes) destination[kept++] = c;
    }
    return kept;
}

// In the head nibble the low two bits are the number, bit 2 announces an ordinal and bit 3 another
// item. Head 7, then 5, then 2 gives number 3 + 5 + 1 = 9 with ordinal 2, as the last item. Items
// are added behind *count, which the caller must set first; those beyond kMaxReferences are read
// and dropped.
bool AnaReadItemList(PageWindow& w, AnaReference* refs, uint16_t* count, uint16_t isDefault) {
    for (uint32_t guard = 0; guard <= kMaxNumber && !w.damaged; ++guard) {
        const uint8_t h = AnaNextNibble(w);
        uint32_t a = h & kSmallMask;
        if (a == kSmallExtended) {
            const uint8_t m = AnaNextNibble(w);
            a += m;
            if (m == kNibbleExtend) a = Saturate(uint64_t{a} + AnaReadByteNumber(w));
        }
        const uint32_t ordinal = (h & kItemOrdinal) != 0 ? AnaReadNibbleNumber(w) : 0;
        if (w.damaged) return false;
        if (*count < kMaxReferences) {
            refs[*count] = AnaReference{static_cast<uint16_t>(a + 1 > UINT16_MAX ? 0 : a + 1),
                                        static_cast<uint16_t>(ordinal > UINT16_MAX ? UINT16_MAX : ordinal), isDefault};
            ++*count;
        }
        if (h < kItemHeadLimit) return true;  // bit 3 clear: the last item
    }
    return false;
}

namespace {

// What one entry record of a data page gave: its default list, and the
// list of the sense asked for when the record is the entry's.
struct HitRecord {
    AnaReference defaults[kMaxReferences];
    uint16_t defaultCount = 0;
    AnaReference kept[kMaxReferences];
    uint16_t keptCount = 0;
    uint32_t counter = 0;   // senses counted over its groups
    bool lastList = false;  // a group marked the last list
};

// Reads the record that begins at entry *current (its run advances the
// number too) and moves *current past it. With `entry` the one asked for,
// the groups end early once the record is that entry's and the counter
// reached `sense`. Damage shows in w.damaged.
void ReadRecord(PageWindow& w, uint32_t entry, uint16_t sense, uint32_t* current, HitRecord& r) {
    // On damage it can return without moving *current, so a loop around it must test w.damaged as
    // well as the entry number.
    r.defaultCount = 0;
    r.keptCount = 0;
    if (!AnaReadItemList(w, r.defaults, &r.defaultCount, 1)) return;
    uint8_t g = AnaNextNibble(w);
    // A record may serve several entries. If it begins at entry 100 and the nibble is 13, then k
    // is 1 and *current becomes 102; the step at the end makes it 103, so the record covers
    // entries 100 to 102.
    if ((g & kRunMarker) == kRunMarker) {
        uint32_t k = g & kSmallMask;
        if (k == kSmallExtended) k += AnaReadNibbleNumber(w);
        *current = Saturate(uint64_t{*current} + k + 1);
        g = AnaNextNibble(w);
    }
    r.counter = 0;
    r.lastList = false;
    while (g != 0 && !w.damaged) {
        // Each group covers the next `width` senses: widths 2 and 3 give senses 1 to 2 and 3 to 5.
        const uint32_t width = (g & kGroupWidth) != 0 ? AnaReadNibbleNumber(w) : 1;
        const uint32_t previous = r.counter;
        r.counter = Saturate(uint64_t{r.counter} + width);
        if ((g & (kGroupList | kGroupLastList)) != 0) {
            AnaReference list[kMaxReferences];
            uint16_t n = 0;
            if (!AnaReadItemList(w, list, &n, 0)) break;
            // By now *current is the last entry of the record. The callers stop once it passes the
            // entry, so reaching it means the entry belongs to this record.
            if (sense > previous && sense <= r.counter && *current >= entry) {
                std::memcpy(r.kept, list, n * sizeof(AnaReference));
                r.keptCount = n;
            }
        }
        if ((g & kGroupList) == 0) r.lastList = true;
        // Stopping early leaves the window inside the record, which is fine only because no record
        // is read after the wanted one. MakeHitMarks passes UINT32_MAX as the entry, which is
        // never reached, and so gets whole records.
        if ((g & kGroupMore) == 0 || (*current >= entry && r.counter >= sense)) break;
        g = AnaNextNibble(w);
    }
    ++*current;
}

// With a mark at records 0, 4, 8 and so on, a walk that starts at the nearest mark reads at most
// four records.
constexpr uint32_t kRecordsPerMark = 4;

struct HitMark {
    uint32_t entry = 0;   // the entry number its record begins at
    uint32_t nibble = 0;  // its first nibble in the page's block
};

}  // namespace

struct AnaHitMarks {
    const uint8_t* header = nullptr;  // the image they were made for
    size_t extent = 0;
    uint32_t pages = 0;
    uint32_t count = 0;
    // One element more than there are pages: the marks of page p run from firstMark[p] up to, but
    // not including, firstMark[p + 1]. Equal values mean a page without marks.
    uint32_t* firstMark = nullptr;    // per data page its first mark; then the count
    HitMark* marks = nullptr;
};

namespace {

// Walks the readable data pages once and notes where every fourth record begins. Null means no
// marks, because the section is absent or memory ran out; the hit lists can still be read from the
// start of their page. The result belongs to the caller and is released by AnaFreeHitMarks.
AnaHitMarks* MakeHitMarks(const AnaImage& image) {
    uint16_t indexBlocks = 0;
    const uint8_t* start = SectionStart(image, hdr::kSection6, &indexBlocks);
    if (start == nullptr) return nullptr;
    const PageIndex index{&image, start, indexBlocks, get16be(start + ana::kIndexPages)};
    if (index.pages == 0) return nullptr;
    auto* m = static_cast<AnaHitMarks*>(MemCalloc(1, sizeof(AnaHitMarks)));
    if (m == nullptr) return nullptr;
    *m = AnaHitMarks{image.header, image.extent, index.pages, 0, nullptr, nullptr};
    m->firstMark = static_cast<uint32_t*>(MemCalloc(size_t{index.pages} + 1, sizeof(uint32_t)));
    uint32_t capacity = 0;
    bool ok = m->firstMark != nullptr;
    PageWindow w;
    HitRecord r;
    const uint32_t firstBlock = uint32_t{get16be(image.header + hdr::kSection6)} + indexBlocks;
    for (uint32_t page = 0; ok && page < index.pages; ++page) {
        // Set before anything can skip the page, so a page that cannot be read gets an empty range
        // and not a wrong one.
        m->firstMark[page] = m->count;
        uint32_t current = 0;
        uint32_t next = UINT32_MAX;
        if (!index.FirstEntry(page, &current)) continue;
        if (page + 1 < index.pages && !index.FirstEntry(page + 1, &next)) next = UINT32_MAX;
        ClearWindow(w, image, AnaContinue::kNone);
        if (!LoadBlock(w, firstBlock + page, false)) continue;
        // Past the page's last entry nothing reads its records; the last
        // page's stream runs to its block's end.
        for (uint32_t records = 0; !w.damaged && current < next; ++records) {
            if (records % kRecordsPerMark == 0) {
                if (m->count == capacity) {
                    const uint32_t grown = capacity == 0 ? 256 : 2 * capacity;
                    auto* more = static_cast<HitMark*>(MemRealloc(m->marks, size_t{grown} * sizeof(HitMark)));
                    if (more == nullptr) {
                        ok = false;
                        break;
                    }
                    // Replaced only once the larger block exists, so after a failed growth the old
                    // array is still held and freed below.
                    m->marks = more;
                    capacity = grown;
                }
                // This difference is valid because the block was loaded as a copy. Byte 10 with
                // phase 1 is kept as nibble 21, and StartAtMark splits it back the same way.
                const auto at = static_cast<uint32_t>(w.next - w.buffer);
                m->marks[m->count++] = HitMark{current, 2 * at + w.phase};
            }
            ReadRecord(w, UINT32_MAX, 0, &current, r);
        }
    }
    if (!ok) {
        AnaHitMarks* failed = m;
        MemFree(failed->marks);
        MemFree(failed->firstMark);
        MemFree(failed);
        return nullptr;
    }
    m->firstMark[index.pages] = m->count;
    return m;
}

// Moves a window loaded with data page `page` to the last mark of the page
// whose entry is not past `entry`.
void StartAtMark(const AnaHitMarks& m, const AnaImage& image, uint32_t page, uint32_t entry, PageWindow& w,
                 uint32_t* current) {
    // Marks of another image, a page out of range or a page without a usable mark leave the window
    // at the page start. The walk is then longer but ends at the same record.
    if (m.header != image.header || m.extent != image.extent || page >= m.pages) return;
    uint32_t lo = m.firstMark[page];
    uint32_t hi = m.firstMark[page + 1];
    if (lo >= hi || hi > m.count || m.marks[lo].entry > entry) return;
    while (hi - lo > 1) {  // marks[lo].entry <= entry; marks ascend
        const uint32_t mid = lo + (hi - lo) / 2;
        if (m.marks[mid].entry <= entry) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    const HitMark& mark = m.marks[lo];
    const uint32_t byte = mark.nibble / 2;
    if (byte >= w.left) return;
    w.next += byte;
    // `left` shrinks by the same amount as `next` grows, so the window must have been freshly
    // loaded with this page.
    w.left = static_cast<uint16_t>(w.left - byte);
    w.phase = static_cast<uint8_t>(mark.nibble & 1);
    *current = mark.entry;
}

}  // namespace

void AnaPrepareHitMarks(DictDescriptor& d) {
    // Must come before the test of hitMarksTried: freeing the old marks resets that flag, and
    // without this order a changed image would be left without marks.
    if (d.hitMarks != nullptr && (d.hitMarks->header != d.header || d.hitMarks->extent != d.extent)) {
        AnaFreeHitMarks(&d);
    }
    // One attempt per image, so a dictionary whose marks could not be made does not pay for the
    // full walk again and again.
    if (d.hitMarksTried) return;
    d.hitMarksTried = true;
    AnaImage image;
    if (AnaImageOf(d, &image)) d.hitMarks = MakeHitMarks(image);
}

// Also clears the tried flag, so the next AnaPrepareHitMarks makes the marks anew.
void AnaFreeHitMarks(DictDescriptor* d) {
    if (d == nullptr) return;
    if (AnaHitMarks* m = d->hitMarks; m != nullptr) {
        MemFree(m->marks);
        MemFree(m->firstMark);
        MemFree(m);
    }
    d->hitMarks = nullptr;
    d->hitMarksTried = false;
}

#ifdef NLP_TEST_HOOKS
size_t AnaHitMarkCountForTest(const DictDescriptor& d) { return d.hitMarks != nullptr ? d.hitMarks->count : 0; }
#endif

// Answers OK on every path. An absent section, an entry before the first page and damaged data
// give a count of 0, so the caller has to look at the count and not the status.
uint16_t AnaReadHitList(const AnaImage& image, uint32_t entry, uint16_t sense, AnaReference refs[kMaxReferences],
                        uint16_t* count) {
    *count = 0;
    PageWindow w;
    uint32_t current = 0;
    uint32_t page = 0;
    if (!OpenDataPage(image, hdr::kSection6, entry, w, &current, &page) || entry < current) return NLP_RC_OK;
    // The marks only move the starting point forward. The loop below then reads records until one
    // covers the entry, and r holds that last record.
    if (image.hitMarks != nullptr) StartAtMark(*image.hitMarks, image, page, entry, w, &current);
    HitRecord r;
    r.defaultCount = 0;
    r.keptCount = 0;
    r.counter = 0;
    r.lastList = false;
    while (current <= entry && !w.damaged) ReadRecord(w, entry, sense, &current, r);
    if (w.damaged) return NLP_RC_OK;
    uint16_t keptCount = r.keptCount;
    AnaReference* kept = r.kept;
    // The default list is added for sense 0, for a sense beyond the groups read, and when a group
    // was marked as the last list. With 3 senses counted, sense 5 gets the defaults alone. The
    // sense's own references come first.
    if (sense == 0 || r.counter < sense || r.lastList) {
        for (uint16_t i = 0; i < r.defaultCount && keptCount < kMaxReferences; ++i) kept[keptCount++] = r.defaults[i];
    }
    // Section 8 gives positions by place in this list, as AnaReadHitPositions shows, so the order
    // is fixed by rule set whenever that section has blocks.
    if (keptCount > 0 && image.extent >= hdr::kSection8 + 4 && get16be(image.header + hdr::kSection8 + 2) != 0) {
        for (uint16_t i = 0; i + 1 < keptCount; ++i) {  // stable exchange sort
            for (uint16_t j = 0; j + 1 < keptCount - i; ++j) {
                // A strict comparison keeps references of the same rule set in their order, with
                // the sense's own before the defaults.
                if (kept[j].ruleSet > kept[j + 1].ruleSet) {
                    const AnaReference t = kept[j];
                    kept[j] = kept[j + 1];
                    kept[j + 1] = t;
                }
            }
        }
    }
    std::memcpy(refs, kept, keptCount * sizeof(AnaReference));
    *count = keptCount;
    return NLP_RC_OK;
}

// Element i of `positions` belongs to reference i of the hit list, and `count` must not exceed
// kMaxReferences, the size of the local array. An absent section, an absent entry or damage leaves
// the result empty.
void AnaReadHitPositions(const AnaImage& image, uint32_t entry, uint16_t sense, AnaPositions* positions,
                         uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) positions[i] = AnaPositions{};
    PageWindow w;
    uint32_t first = 0;
    if (!OpenDataPage(image, hdr::kSection8, entry, w, &first) || first == 0 || entry < first) return;
    AnaPositions found[kMaxReferences] = {};
    // `current` is the last entry already read, hence one below the page's first. The test for
    // first == 0 above keeps this from wrapping round.
    uint32_t current = first - 1;
    while (current < entry && !w.damaged) {
        const uint32_t a = AnaReadNibbleNumber(w);
        // A zero opens a run: the next c entries share the single position b for every sense and
        // reference. With current at 99 and c = 5 this covers entries 100 to 104. A run of length
        // 0 would make no headway, so it ends the walk.
        if (a == 0) {
            const uint32_t b = AnaReadNibbleNumber(w);
            const uint32_t c = AnaReadByteNumber(w);
            if (c == 0 || w.damaged) break;
            if (entry > current && entry - current <= c) {
                for (uint16_t i = 0; i < count; ++i) found[i] = AnaPositions{{static_cast<uint16_t>(b)}, 1};
            }
            current = Saturate(uint64_t{current} + c);
            continue;
        }
        const bool target = current + 1 == entry;
        // Senses count from 0 here, so the counter starts one below; an entry with a = 3 has
        // senses 0 to 2.
        int64_t senseCounter = -1;
        while (senseCounter < int64_t{a} - 1 && !w.damaged) {
            const uint32_t x = AnaReadNibbleNumber(w);
            if (x > 0) {
                const uint32_t y = AnaReadNibbleNumber(w);
                // A non-zero x is a run of x senses with the same position: from counter -1, x = 3
                // covers senses 0 to 2.
                if (target && sense > senseCounter && sense <= senseCounter + x) {
                    for (uint16_t i = 0; i < count; ++i) found[i] = AnaPositions{{static_cast<uint16_t>(y)}, 1};
                }
                senseCounter += x;
                continue;
            }
            const uint32_t z = AnaReadNibbleNumber(w);
            const bool here = target && sense == senseCounter + 1;
            for (uint32_t j = 0; j < z && !w.damaged; ++j) {
                AnaPositions p{};
                const uint32_t v = AnaReadNibbleNumber(w);
                // A non-zero value is a reference's only position. Zero announces a counted list,
                // of which kMaxPositions values are kept and the others just read past.
                if (v != 0) {
                    p.values[0] = static_cast<uint16_t>(v);
                    p.count = 1;
                } else {
                    const uint32_t m = AnaReadNibbleNumber(w);
                    for (uint32_t k = 0; k < m && !w.damaged; ++k) {
                        const uint32_t value = AnaReadNibbleNumber(w);
                        if (p.count < kMaxPositions) p.values[p.count++] = static_cast<uint16_t>(value);
                    }
                }
                if (here && j < count) found[j] = p;
            }
            senseCounter += 1;
        }
        ++current;
    }
    if (w.damaged) return;
    // Copied out only after the whole walk went through undamaged, so the caller never gets
    // half-read positions.
    for (uint16_t i = 0; i < count; ++i) positions[i] = found[i];
}

// Records count from 1, and the place of record 0 is the section's head. The pointer leads into
// the image, so it lasts only as long as the image does.
const uint8_t* AnaClassRecord(const AnaImage& image, uint16_t n) {
    Paradigms p;
    if (n == 0 || !p.Open(image) || n > p.classCount) return nullptr;
    const size_t at = kClassRecordSize * size_t{n};
    return at + kClassRecordSize <= p.tableSize ? p.first + at : nullptr;
}

// Finds the class without unpacking the set. An alias answers with the class from its index
// record, and other sets with the number at byte 4 of their header.
uint16_t AnaFindRuleSetClass(const AnaImage& image, uint16_t number, uint16_t* classRecord) {
    Paradigms p;
    Resolved r;
    if (!p.Open(image) || !ResolveIndex(p, number, &r)) return NLP_RC_NO_ENTRY;
    if (r.alias) {
        *classRecord = r.aliasClass;
        return NLP_RC_OK;
    }
    const uint32_t block = p.PageBlock(r.page);
    const size_t offset = size_t{block} * image.blockSize + r.offset;
    if (r.offset + ana::kRuleSetHeaderSize > image.blockSize || offset + ana::kRuleSetHeaderSize > image.extent) {
        return NLP_RC_NO_ENTRY;
    }
    *classRecord = get16be(image.header + offset + 4);
    return NLP_RC_OK;
}

// Everything in the result lies inside `buffer`, which must be aligned for pointers and outlive
// the set. An alias shares the rule lists and endings of its target, but selections naming its own
// number replace the normal codes of a rule. *out stays null on failure, even if the buffer was
// partly written.
uint16_t AnaReadRuleSet(const AnaImage& image, uint16_t number, uint16_t mode, uint8_t* buffer, size_t size,
                        const AnaRuleSet** out) {
    *out = nullptr;
    Paradigms p;
    Resolved r;
    if (buffer == nullptr || !p.Open(image) || !ResolveIndex(p, number, &r)) return NLP_RC_NO_ENTRY;
    if (r.offset + ana::kRuleSetHeaderSize > image.blockSize) return NLP_RC_NO_ENTRY;
    PageWindow w;
    ClearWindow(w, image, AnaContinue::kBlocks);
    const uint32_t headerBlock = p.PageBlock(r.page);
    if (!LoadBlock(w, headerBlock, InPlace(p, headerBlock, mode))) return NLP_RC_NO_ENTRY;
    const uint8_t* header = w.next + r.offset;
    const uint16_t listPage = get16be(header);
    const uint16_t listOffset = get16be(header + 2);
    const uint16_t classRecord = r.alias ? r.aliasClass : get16be(header + 4);
    const uint16_t R = get16be(header + 6);
    const uint16_t K = get16be(header + 8);

    // The areas: the head, R + 1 rule pointers, K ending pointers, the
    // codes, the endings.
    const size_t rulesAt = AlignUp(sizeof(AnaRuleSet));
    // One rule pointer more than there are rules, so the codes of rule i end where those of rule i
    // + 1 begin, for the last rule too.
    const size_t endingsAt = rulesAt + sizeof(uint16_t*) * (size_t{R} + 1);
    const size_t codesAt = AlignUp(endingsAt + sizeof(uint8_t*) * size_t{K});
    if (codesAt >= size) return NLP_RC_NO_ENTRY;
    auto* set = reinterpret_cast<AnaRuleSet*>(buffer);
    auto** rules = reinterpret_cast<const uint16_t**>(buffer + rulesAt);
    auto** endings = reinterpret_cast<const uint8_t**>(buffer + endingsAt);
    auto* codes = reinterpret_cast<uint16_t*>(buffer + codesAt);
    const uint32_t codeRoom = static_cast<uint32_t>((size - codesAt) / sizeof(uint16_t));

    // The rule lists.
    if (listOffset >= image.blockSize || !LoadBlock(w, p.PageBlock(listPage), false)) return NLP_RC_NO_ENTRY;
    w.next += listOffset;
    w.left = static_cast<uint16_t>(w.left - listOffset);
    uint32_t n = 0;
    for (uint32_t rule = 0; rule < R; ++rule) {
        rules[rule] = codes + n;
        for (;;) {  // attributes, then the delimiter
            const uint8_t b = NextListByte(w);
            if (w.damaged) return NLP_RC_NO_ENTRY;
            // Bytes from 64 up are attributes, read past here; the first one below 64 is the
            // delimiter and is used up with them.
            if (b < kAttributeFirst) break;
            if ((b & kSixBits) == kSixBits) {
                uint8_t e = 0;
                do e = NextByte(w);
                while (e == kByteExtend && !w.damaged);
            }
        }
        bool taken = false;
        for (;;) {  // selections
            // Only looked at, because the byte may already be the first of the rule's normal code
            // list, which must stay unread for ReadCodes.
            const uint8_t b = PeekListByte(w);
            if (w.damaged) return NLP_RC_NO_ENTRY;
            const uint8_t top = b >> kTopBitsShift;
            if (top != kTopSelector && top != kTopOtherSelector) break;
            NextListByte(w);
            uint32_t value = b & kSixBits;
            if (value == kSixBits) value = Extension(w, value);
            // Only a selector with top bits 1 can match, only for an alias, and the first match
            // wins. Other selections are decoded without being kept.
            const bool match = r.alias && !taken && top == kTopSelector && value == number;
            if (!ReadCodes(w, match, codes, codeRoom, &n)) return NLP_RC_NO_ENTRY;
            taken = taken || match;
        }
        // The normal list follows the selections and is read in either case; its codes are kept
        // only if no selection took their place.
        if (!ReadCodes(w, !taken, codes, codeRoom, &n)) return NLP_RC_NO_ENTRY;
    }
    rules[R] = codes + n;

    // The endings, from header byte 12 on.
    uint8_t* area = reinterpret_cast<uint8_t*>(codes + n);
    const uint8_t* areaEnd = buffer + size;
    // The rule lists moved the window away, so the header block is loaded again before the endings
    // that follow the header are read.
    if (!LoadBlock(w, headerBlock, InPlace(p, headerBlock, mode))) return NLP_RC_NO_ENTRY;
    w.next += r.offset + ana::kRuleSetHeaderSize;
    w.left = static_cast<uint16_t>(w.left - r.offset - ana::kRuleSetHeaderSize);
    for (uint32_t k = 0; k < K; ++k) {
        uint8_t length = 0;
        uint32_t zeros = 0;
        // Zero nibbles before an ending are filler, since a length of 0 is not allowed. The limit
        // stops a page of nothing but zeros.
        do length = AnaNextNibble(w);
        while (length == 0 && !w.damaged && ++zeros < kMaxZeroNibbles);
        uint32_t total = length;
        // Length 15 goes on with a nibble number: 15 then 4 means 19 characters.
        if (length == kNibbleExtend) total += AnaReadNibbleNumber(w);
        if (w.damaged || length == 0) return NLP_RC_NO_ENTRY;
        uint8_t chars[kMaxEndingCodes];
        const uint32_t kept = AnaDecodeEnding(chars, w, total);
        if (w.damaged || static_cast<size_t>(areaEnd - area) < kept + 1) return NLP_RC_NO_ENTRY;
        // An ending is stored as a length byte and then its codes, so the pointer leads to the
        // length and not to the first letter.
        endings[k] = area;
        *area++ = static_cast<uint8_t>(kept);
        std::memcpy(area, chars, kept);
        area += kept;
    }
    set->codes = codes;
    set->endingArea = reinterpret_cast<const uint8_t*>(codes + n);
    set->rules = rules;
    set->endings = endings;
    set->ruleCount = R;
    set->endingCount = K;
    set->classRecord = classRecord;
    set->number = number;
    *out = set;
    return NLP_RC_OK;
}

// The first kTagSize bytes of the class record are the key. kNoTagList means the section has no
// list at all; kNoTagKey means the key is missing, its value list is empty or the data leaves the
// image. *end is the end of the readable image and not of the values, which finish at their own
// end mark.
uint16_t AnaFindTagList(const AnaImage& image, const uint8_t* classRecord, const uint8_t** values,
                        const uint8_t** end) {
    Paradigms p;
    if (!p.Open(image) || classRecord == nullptr) return kNoTagList;
    const uint16_t offset = get16be(p.first + ana::kTagListOffset);
    if (offset == 0) return kNoTagList;
    const uint8_t* list = p.first + offset;
    const size_t available = Available(image, p.first) > offset ? Available(image, p.first) - offset : 0;
    if (available < 1) return kNoTagList;
    const uint8_t count = list[0];
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = 1 + ana::kTagEntrySize * size_t{i};
        if (at + ana::kTagEntrySize > available) return kNoTagKey;
        if (std::memcmp(list + at, classRecord, kTagSize) != 0) continue;
        const uint16_t valuesAt = get16be(list + at + kTagSize);
        if (valuesAt >= available || list[valuesAt] == ana::kValueListEnd) return kNoTagKey;
        *values = list + valuesAt;
        *end = list + available;
        return NLP_RC_OK;
    }
    return kNoTagKey;
}

// Appends the values stored for `rule` at *cursor and moves cursor, room and count along, so
// several calls can fill one buffer. When room runs out the values already written stay. The count
// stops at 255 while values may still be added.
uint16_t AnaCollectTagValues(const uint8_t* values, const uint8_t* end, uint8_t* countByte, const uint8_t* filter,
                             uint16_t rule, uint8_t** cursor, uint32_t* room) {
    for (const uint8_t* r = values; r != nullptr && r + ana::kTagValueRecordSize <= end && r[0] != ana::kValueListEnd;
         r += ana::kTagValueRecordSize) {
        if (get16be(r) != rule) continue;
        const uint8_t* value = r + 2;
        if (filter != nullptr) {
            bool listed = false;
            // The filter is a list of values closed by an all-zero one, so it must have that end.
            // A null filter lets each value pass; an empty one lets none.
            for (const uint8_t* f = filter; AnaAnyNonZero(f, kTagValueSize) != 0; f += kTagValueSize) {
                if (std::memcmp(f, value, kTagValueSize) == 0) {
                    listed = true;
                    break;
                }
            }
            if (!listed) continue;
        }
        if (*room < kTagValueSize) return NLP_RC_FULL;
        std::memcpy(*cursor, value, kTagValueSize);
        *cursor += kTagValueSize;
        *room -= kTagValueSize;
        if (*countByte < UINT8_MAX) ++*countByte;
    }
    return NLP_RC_OK;
}

int AnaAnyNonZero(const uint8_t* bytes, int n) {
    if (bytes == nullptr || n < 1) return 0;
    for (int i = 0; i < n; ++i) {
        if (bytes[i] != 0) return 1;
    }
    return 0;
}

// Byte 0 of the buffer says whether a rule set follows, and the buffer must hold
// kRuleSetBufferSize bytes. Without a descriptor or a readable image that byte is not written.
uint16_t AnaLoadGlobalRuleSet(DictSlot& slot, uint16_t number, uint8_t* buffer, uint8_t*, NlpSession&) {
    AnaImage image;
    const AnaRuleSet* set = nullptr;
    const size_t head = AlignUp(kGlobalRuleSetHead);
    if (slot.descriptor == nullptr || !AnaImageOf(*slot.descriptor, &image)) return NLP_RC_OK;
    buffer[0] = AnaReadRuleSet(image, number, kRuleSetModeLoad, buffer + head, kRuleSetBufferSize - head, &set) ==
                        NLP_RC_OK
                    ? 1
                    : 0;
    return NLP_RC_OK;  // a damaged global rule set leaves the dictionary without one
}

const AnaRuleSet* AnaGlobalRuleSet(const DictDescriptor& d) {
    if (d.ruleSet == nullptr || d.ruleSet[0] != 1) return nullptr;
    // Needs no stored pointer, because AnaReadRuleSet puts the set's head at the start of the area
    // it is given, and the loader gave it this same aligned offset.
    return reinterpret_cast<const AnaRuleSet*>(d.ruleSet + AlignUp(kGlobalRuleSetHead));
}

}  // namespace nlp
