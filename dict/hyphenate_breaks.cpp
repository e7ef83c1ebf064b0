// The hyphenation sections of a compiled dictionary: the break points of a
// word-list entry (section 2) and the kinds of its breaks (section 11,
// version-23 files). The hyphenation operation (hyphenate.cpp) reads them
// for a dictionary hit and the text export of compiled word lists
// (text_export.cpp) for every entry it writes; the dictionary writer
// (tools/hyphen_sections.h) writes them.
//
// SECTION 2 (header bytes 50-53: block B, count C). Its first C blocks hold
// the index: u16 number of data blocks P at bytes 0-1 and, from byte 11
// on, the u24 first entry number of each data block 0..P-1 (section 11's
// index is the same but starts its numbers at byte 8). Data block p is block B + C + p (of the descriptor's own block
// numbering). A data block is a stream of 2-bit codes, four to a byte, high
// bits first, with one record per entry from the block's first entry on,
// each delta-coded against the entry before:
//   a count is the sum of codes up to and including the first code that is
//   not 3 (4 = 3, 1; 3 = 3, 0);
//   count c1: 1 = the entry has the breaks of the entry before (nothing
//   follows); otherwise count c2 follows, and c1 = 0 clears the list of
//   break codes, c1 = 2 keeps it, c1 >= 3 drops its last c1 - 3 codes;
//   then c2 codes are appended to the list.
// The list of an entry spells its breaks from left to right: a code 0 adds
// 3 to the running value, a code 1..3 adds itself and closes one break of
// value v. The break lies v codes after the first vowel at or after the
// previous break (after the word's start for the first break): v = 1 is a
// break right after that vowel. A break must have codes on both sides: one
// at or past the word's end ends the entry's breaks. Vowels are the class-4 codes of the letter
// class table (Russian, language index 25, has a table of its own).
//
// SECTION 11 (header bytes 100-103), the same index layout, holds records
// only for entries that have a break of a special kind, in ascending order.
// In each data block's code stream a record is: the entry-number step from
// the record before (from the block's first entry number for the block's
// first record) as four 2-bit codes (a byte, high bits first); the step 255
// is followed by the absolute entry number as twelve 2-bit codes (24 bits);
// a step of 0 anywhere but at the block's start ends the block's records.
// Then the list operation exactly as in section 2, over kind codes: the
// i-th kind belongs to the entry's i-th break (1: break with spelling
// change of kind 1, code 206; 2: kind 2, 77; 3: kind 3, 155; 0: plain).
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "dict/hyphenate.h"

namespace nlp {
namespace {

constexpr size_t kBreakIndexNumbers = 11;  // section 2: first entry numbers from byte 11
constexpr size_t kKindIndexNumbers = 8;    // section 11: from byte 8
constexpr uint32_t kStepEscape = 255;
constexpr uint32_t kStepDigits = 4;        // an entry-number step: four 2-bit codes
constexpr uint32_t kNumberDigits = 12;     // an absolute entry number: twelve 2-bit codes
constexpr uint8_t kLangRussian = 25;

// Cyrillic vowels а е и о у ы э ю я ё є і ї.
constexpr bool IsRussianVowel(uint8_t lower) {
    switch (lower) {
        case 81: case 86: case 89: case 95: case 100: case 108: case 110: case 111:
        case 120: case 121: case 122: case 123: case 124: return true;
        default: return false;
    }
}

inline bool ReadCode(HypSectionReader& r, uint8_t* value) {
    if (r.next >= r.end) return false;
    const uint8_t byte = r.data[r.next / 4];
    *value = static_cast<uint8_t>((byte >> (6 - 2 * (r.next % 4))) & 0x03);
    ++r.next;
    return true;
}

inline bool ReadCount(HypSectionReader& r, uint32_t* count) {
    uint32_t sum = 0;
    uint8_t code = 3;
    while (code == 3) {
        if (!ReadCode(r, &code)) return false;
        sum += code;
    }
    *count = sum;
    return true;
}

// Copies the `count` codes of a list (not the whole buffer).
inline void CopyList(const HypCodeList& from, HypCodeList* to) {
    to->count = from.count;
    std::memcpy(to->codes, from.codes, from.count);
}

bool ReadNumber(HypSectionReader& r, uint32_t digits, uint32_t* value) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < digits; ++i) {
        uint8_t code = 0;
        if (!ReadCode(r, &code)) return false;
        v = (v << 2) | code;
    }
    *value = v;
    return true;
}

// The reader's list when the record that set it anew was only passed
// over (r.listPending): its codes read from where they stand.
bool MaterializeList(HypSectionReader& r) {
    if (!r.listPending) return true;
    if (r.list.count > r.end || r.listFrom > r.end - r.list.count) return false;
    for (uint32_t i = 0; i < r.list.count; ++i) {
        const uint32_t at = r.listFrom + i;
        r.list.codes[i] = static_cast<uint8_t>((r.data[at / 4] >> (6 - 2 * (at % 4))) & 0x03);
    }
    r.listPending = false;
    return true;
}

// One delta record of the reader's list. False when the stream ends or the
// record breaks the list's bounds. A record that sets the list anew is
// only passed over (its codes are read when a later record changes the
// list or the list is asked for), so that the records before an entry are
// mostly skipped.
bool ReadListDelta(HypSectionReader& r) {
    HypCodeList* list = &r.list;
    uint32_t c1 = 0;
    if (!ReadCount(r, &c1)) return false;
    if (c1 == 1) return true;
    uint32_t c2 = 0;
    if (!ReadCount(r, &c2)) return false;
    if (c1 == 0) {
        if (c2 > kHypCodeListCapacity || c2 > r.end - r.next) return false;
        r.listPending = true;
        r.listFrom = r.next;
        list->count = c2;
        r.next += c2;
        return true;
    }
    if (!MaterializeList(r)) return false;
    if (c1 >= 3) {
        const uint32_t drop = c1 - 3;
        if (drop > list->count) return false;
        list->count -= drop;
    }
    if (c2 > kHypCodeListCapacity - list->count) return false;
    for (uint32_t i = 0; i < c2; ++i) {
        if (!ReadCode(r, &list->codes[list->count])) return false;
        ++list->count;
    }
    return true;
}

// Points the reader at the data block that holds `entry` and answers the
// block's first entry number; false when no block holds it or the block
// lies outside the image. A reader already there stays where it stopped.
bool SeekDataBlock(HypSectionReader& r, uint32_t entry, bool* moved, uint32_t* first) {
    const size_t numbers = r.field == hdr::kSection2 ? kBreakIndexNumbers : kKindIndexNumbers;
    // The last block whose first entry number is not above the entry's: a
    // guess in proportion to the numbers (blocks of about as many entries
    // each make it the block or a neighbour), then halving over the
    // ascending numbers between the bounds the guess gives (in a damaged
    // index it is some block whose number is not above the entry's).
    auto firstOf = [&](size_t p) { return get24be(r.index + numbers + 3 * p); };
    const uint32_t lowest = firstOf(0);
    if (lowest > entry) return false;
    size_t low = 0;
    size_t high = r.blocks;
    const uint32_t highest = firstOf(r.blocks - 1u);
    if (highest > lowest) {
        const size_t guess = static_cast<size_t>(
            std::min<uint64_t>(r.blocks - 1u, uint64_t{entry - lowest} * (r.blocks - 1u) / (highest - lowest)));
        if (firstOf(guess) <= entry) {
            low = guess;
            if (guess + 1 < r.blocks && firstOf(guess + 1) > entry) high = guess + 1;
        } else {
            high = guess;
            if (guess > 0 && firstOf(guess - 1) <= entry) low = guess - 1;
        }
    }
    while (high - low > 1) {
        const size_t mid = low + (high - low) / 2;
        if (firstOf(mid) <= entry) {
            low = mid;
        } else {
            high = mid;
        }
    }
    const uint32_t which = static_cast<uint32_t>(low);
    const uint32_t found = firstOf(low);
    *first = found;
    *moved = !r.positioned || r.block != which;
    if (!*moved) return true;
    const size_t offset = (r.dataStart + which) * size_t{r.blockSize};
    r.positioned = false;
    if (offset > r.extent || r.blockSize > r.extent - offset) return false;
    r.block = which;
    r.data = r.header + offset;
    r.end = 4u * r.blockSize;
    return true;
}

// Section 11: the entry number of the next record into r.pending; false
// at the end of the block's records.
bool ReadRecordNumber(HypSectionReader& r) {
    uint32_t step = 0;
    if (!ReadNumber(r, kStepDigits, &step)) return false;
    if (step == 0 && !r.firstRecord) return false;
    if (step == kStepEscape) {
        if (!ReadNumber(r, kNumberDigits, &r.pending)) return false;
    } else {
        r.pending += step;
    }
    r.firstRecord = false;
    return true;
}

}  // namespace

bool HypIsVowel(uint8_t code, uint8_t languageIndex) {
    if (languageIndex == kLangRussian) return IsRussianVowel(kCaseFold[code]);
    return kLetterClass[code] == kClassVowel;
}

bool HypOpenSection(const uint8_t* header, size_t extent, uint16_t blockSize, size_t field,
                    HypSectionReader* reader) {
    // Every field at its start but the list's codes, which are set before
    // they are read (the list is the reader's last field).
    static_assert(offsetof(HypSectionReader, list) + sizeof(HypCodeList) <= sizeof(HypSectionReader));
    HypSectionReader fresh;
    std::memcpy(static_cast<void*>(reader), &fresh, offsetof(HypSectionReader, list));
    reader->list.count = 0;
    if (header == nullptr || extent < kDictHeaderSize || blockSize == 0 || blockSize > kMaxBlockSize) return false;
    const size_t start = get16be(header + field);
    const size_t count = get16be(header + field + 2);
    if (count == 0 || start * blockSize > extent || count * blockSize > extent - start * blockSize) return false;
    const uint8_t* index = header + start * blockSize;
    const size_t blocks = get16be(index);
    const size_t numbers = field == hdr::kSection2 ? kBreakIndexNumbers : kKindIndexNumbers;
    if (blocks == 0 || numbers + 3 * blocks > count * blockSize) return false;
    reader->header = header;
    reader->extent = extent;
    reader->blockSize = blockSize;
    reader->field = field;
    reader->index = index;
    reader->blocks = static_cast<uint32_t>(blocks);
    reader->dataStart = start + count;
    return true;
}

uint32_t HypBlockFirstEntry(const HypSectionReader& r, uint32_t block) {
    const size_t numbers = r.field == hdr::kSection2 ? kBreakIndexNumbers : kKindIndexNumbers;
    return get24be(r.index + numbers + 3 * size_t{block});
}

bool HypReadEntryCodes(HypSectionReader& r, uint32_t entry, HypCodeList* codes) {
    codes->count = 0;
    bool moved = false;
    uint32_t first = 0;
    if (r.index == nullptr || !SeekDataBlock(r, entry, &moved, &first)) return false;
    if (moved || entry < r.nextEntry) {
        r.next = 0;
        r.list.count = 0;
        r.listPending = false;
        r.nextEntry = first;
    }
    r.positioned = true;
    for (; r.nextEntry <= entry; ++r.nextEntry) {
        if (!ReadListDelta(r)) {
            r.positioned = false;
            return false;
        }
    }
    if (!MaterializeList(r)) {
        r.positioned = false;
        return false;
    }
    CopyList(r.list, codes);
    return true;
}

void HypReadEntryKinds(HypSectionReader& r, uint32_t entry, HypCodeList* kinds) {
    kinds->count = 0;
    bool moved = false;
    uint32_t first = 0;
    if (r.index == nullptr || !SeekDataBlock(r, entry, &moved, &first)) return;
    if (moved || entry <= r.asked) {
        r.next = 0;
        r.list.count = 0;
        r.listPending = false;
        r.firstRecord = true;
        r.pending = first;
        r.ended = !ReadRecordNumber(r);
    }
    r.positioned = true;
    r.asked = entry;
    while (!r.ended && r.pending < entry) {
        r.ended = !ReadListDelta(r) || !ReadRecordNumber(r);
    }
    if (r.ended || r.pending != entry) return;
    if (!ReadListDelta(r) || !MaterializeList(r)) {
        r.ended = true;
        return;
    }
    CopyList(r.list, kinds);
    r.ended = !ReadRecordNumber(r);
}

uint32_t HypBreakPositions(const HypCodeList& codes, const uint8_t* word, uint32_t length, uint8_t languageIndex,
                           uint32_t max, uint32_t* positions, bool* beyond) {
    return HypBreakPositions(codes.codes, codes.count, word, length, languageIndex, max, positions, beyond);
}

uint32_t HypBreakPositions(const uint8_t* codes, uint32_t codeCount, const uint8_t* word, uint32_t length,
                           uint8_t languageIndex, uint32_t max, uint32_t* positions, bool* beyond) {
    *beyond = false;
    uint32_t count = 0;
    uint32_t previous = 0;
    uint32_t value = 0;
    for (uint32_t i = 0; i < codeCount && count < max; ++i) {
        value += codes[i] == 0 ? 3 : codes[i];
        if (codes[i] == 0) continue;
        uint32_t vowel = previous;
        while (vowel < length && !HypIsVowel(word[vowel], languageIndex)) ++vowel;
        if (vowel >= length) break;  // no vowel left to take the value
        const uint32_t position = vowel + value;
        value = 0;
        if (position > length) *beyond = true;
        if (position >= length) break;  // a break needs codes on both sides
        positions[count++] = position;
        previous = position;
    }
    return count;
}

bool HypDecodeEntryBreaks(EngineRequest& request, uint32_t entryNumber, const uint8_t* word, uint32_t length,
                          uint8_t languageIndex, HypBreakList* breaks) {
    breaks->count = 0;
    const DictDescriptor* d = request.engine->descriptor;
    // The load leaves the section pointer null where the file has no such section.
    if (d == nullptr || d->section2 == nullptr) return false;
    HypSectionReader reader;
    HypCodeList codes;
    if (!HypOpenSection(d->header, d->extent, d->blockSize, hdr::kSection2, &reader) ||
        !HypReadEntryCodes(reader, entryNumber, &codes)) {
        return false;
    }
    uint32_t positions[kMaxDecodedBreaks];
    bool beyond = false;
    const uint32_t n = HypBreakPositions(codes, word, length, languageIndex, kMaxDecodedBreaks, positions, &beyond);
    for (uint32_t i = 0; i < n; ++i) breaks->items[breaks->count++] = HypMakeBreak(positions[i], kHypDictionary);
    return true;
}

void HypDecodeBreakCodes(EngineRequest& request, uint32_t entryNumber, HypBreakList* breaks) {
    const DictDescriptor* d = request.engine->descriptor;
    if (breaks->count == 0 || d == nullptr || d->section11 == nullptr) return;
    HypSectionReader reader;
    HypCodeList kinds;
    if (!HypOpenSection(d->header, d->extent, d->blockSize, hdr::kSection11, &reader)) return;
    HypReadEntryKinds(reader, entryNumber, &kinds);
    for (uint32_t i = 0; i < breaks->count && i < kinds.count; ++i) breaks->items[i].code = HypKindCode(kinds.codes[i]);
}

}  // namespace nlp
