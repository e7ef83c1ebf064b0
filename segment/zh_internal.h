// The Chinese engine's process-wide state and the helpers its files share
// (zh_image.cpp loads the state; zh_lookup.cpp, zh_segment.cpp,
// zh_trie.cpp, zh_numbers.cpp, zh_words.cpp and zh_tokens.cpp read it). Not for other
// folders: they call segment/chinese.h.
#ifndef NLP_SEGMENT_ZH_INTERNAL_H
#define NLP_SEGMENT_ZH_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/bytes.h"
#include "segment/chinese.h"
#include "text/lead_bytes.h"

namespace nlp {

// Fields of a cell's class word.
constexpr uint32_t ZhField(uint32_t word, unsigned low, unsigned bits) { return (word >> low) & ((1u << bits) - 1); }
constexpr unsigned kZhClassBetween = 0;     // 2 bits: a single character between longer words is not marked
constexpr unsigned kZhClassStart = 2;       // 2 bits: ... at the start
constexpr unsigned kZhClassEnd = 4;         // 2 bits: ... at the end
constexpr unsigned kZhClassRepeat = 6;      // 4 bits: forms reduplication patterns
constexpr unsigned kZhClassUnit = 10;       // 3 bits: unit class 1..7
constexpr unsigned kZhClassSurname = 13;    // 2 bits
constexpr unsigned kZhClassGivenFirst = 15; // 2 bits
constexpr unsigned kZhClassGivenLast = 17;  // 2 bits
constexpr unsigned kZhClassForeignStart = 19;
constexpr unsigned kZhClassForeignMiddle = 21;
constexpr unsigned kZhClassForeignEnd = 23;
constexpr uint32_t kZhClassNumberPrefix = 1u << 25;
constexpr uint32_t kZhClassMiddle = 1u << 26;  // the X of A-X-A
constexpr unsigned kZhClassNumeral = 27;    // 5 bits

struct ZhRefList {
    const uint8_t* offsets = nullptr;  // indexCount + 1 u32
    const uint8_t* values = nullptr;   // valueCount u32
    uint32_t indexCount = 0;
    uint32_t valueCount = 0;
};

struct ZhUserWordList;
struct ZhWork;

struct ZhState {
    uint8_t header[kZhHeaderSize] = {};
    uint8_t* data = nullptr;  // null: no image loaded
    uint32_t encoding = 0, entryCount = 0, cellCount = 0, pairCount = 0, firstIdeographCell = 0, flags = 0;
    const uint8_t* entryOffsets = nullptr;
    const uint8_t* entryText = nullptr;
    uint32_t entryTextSize = 0;
    const uint8_t* cellIndex = nullptr;
    const uint8_t* cellClasses = nullptr;
    const uint8_t* pairIndex = nullptr;
    const uint8_t* pairs = nullptr;
    ZhRefList refs[5];  // 1..4
    const uint8_t* similarOffsets = nullptr;
    const uint8_t* similarText = nullptr;
    uint32_t similarSize = 0;
    const uint8_t* letterIndex = nullptr;
    uint32_t letterCount = 0;
    const uint8_t* prefixIndex = nullptr;
    const uint8_t* prefixes = nullptr;
    uint32_t prefixCount = 0;
    const uint8_t* wordOffsets = nullptr;
    const uint8_t* wordText = nullptr;
    uint32_t wordCount = 0, wordTextSize = 0;
    uint32_t bucketRows[kZhBucketTables] = {};
    uint32_t bucketWidths[kZhBucketTables] = {};
    const uint8_t* buckets[kZhBucketTables] = {};
    uint8_t* entryChars = nullptr;  // 2 bytes per entry, then a tag byte per entry
    ZhUserWordList* head = nullptr;  // the empty head of the chain of user word lists
    // The options of the last check or segmentation call.
    bool noUserLists = false, personalNames = false, foreignNames = false, dates = false;
    ZhWork* work = nullptr;
    // Related words: the pair buffer and the result buffer.
    uint8_t* relatedPairs = nullptr;
    size_t relatedPairsSize = 0;
    uint8_t* relatedWords = nullptr;
    size_t relatedWordsSize = 0;
    // The marked-segment list of the last check.
    ZhMarkList marks;
};

// The one engine of the process (zh_image.cpp).
extern ZhState g_zhEngine;
inline ZhState& ZhEngine() { return g_zhEngine; }

// Binary search over [lo, hi) with order(i) the sign of key - element i:
// the index of an equal element, or -1.
template <typename Order>
int64_t ZhBinarySearch(uint32_t lo, uint32_t hi, Order order) {
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        const int c = order(mid);
        if (c == 0) return mid;
        if (c < 0) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return -1;
}

inline uint32_t ZhU32(const uint8_t* table, uint32_t i) { return get32le(table + 4 * size_t{i}); }

// An encoding that is none of the three (the helpers below answer for it
// as for an unknown encoding).
constexpr uint32_t kZhOtherEncoding = 0xFFFFFFFF;

// The cell of the double-byte character b1 b2 in `encoding`, known when
// compiled, or -1.
template <uint32_t encoding>
inline int32_t ZhCellIn(uint8_t b1, uint8_t b2, uint32_t cellCount) {
    int32_t cell = -1;
    if constexpr (encoding == kZhEncodingBig5) {
        if (kBig5.IsPair(b1, b2)) cell = (b1 - 0xA1) * 157 + (b2 < 0x80 ? b2 - 0x40 : b2 - 0x62);
    } else if constexpr (encoding == kZhEncodingGb2312) {
        if (kGb2312Ideographs.IsPair(b1, b2)) cell = (b1 - 0xB0) * 94 + (b2 - 0xA1);
    } else if constexpr (encoding == kZhEncodingGbk) {
        if (kGbk.IsPair(b1, b2)) cell = (b1 - 0x81) * 190 + (b2 < 0x80 ? b2 - 0x40 : b2 - 0x41);
    }
    return cell >= 0 && static_cast<uint32_t>(cell) < cellCount ? cell : -1;
}

// Calls visit with the engine's encoding as a compile-time constant
// (std::integral_constant) and answers what it answers.
template <typename Visit>
inline auto ZhWithEncoding(Visit visit) {
    switch (ZhEngine().encoding) {
        case kZhEncodingBig5: return visit(std::integral_constant<uint32_t, kZhEncodingBig5>{});
        case kZhEncodingGb2312: return visit(std::integral_constant<uint32_t, kZhEncodingGb2312>{});
        case kZhEncodingGbk: return visit(std::integral_constant<uint32_t, kZhEncodingGbk>{});
        default: return visit(std::integral_constant<uint32_t, kZhOtherEncoding>{});
    }
}

// The cell of the double-byte character b1 b2, or -1. Inline: the
// segmenter asks for every character.
inline int32_t ZhCellOf(uint8_t b1, uint8_t b2) {
    const uint32_t cells = ZhEngine().cellCount;
    return ZhWithEncoding([&](auto encoding) { return ZhCellIn<encoding()>(b1, b2, cells); });
}
// The character of a cell (0xFF 0xFF for an unknown encoding).
void ZhCharOfCell(uint32_t cell, uint8_t out[2]);
// Whether b1 b2 is a double-byte character of the encoding.
bool ZhIsDoubleByte(uint8_t b1, uint8_t b2);
bool ZhIsLeadByte(uint8_t b);
uint32_t ZhCellClass(int32_t cell);

// An entry's record: its text (the word after the first character), and
// the bytes after the NUL.
struct ZhEntry {
    const uint8_t* text = nullptr;
    uint32_t textLength = 0;
    uint8_t kind = 0;
    const uint8_t* extra = nullptr;  // n values, or null
    uint32_t extraCount = 0;
    uint8_t flagByte = 0;
    uint8_t countByte = 0;
    const uint8_t* refs = nullptr;   // u16 each
};
ZhEntry ZhEntryAt(uint32_t entry);
// The entries of a cell, [first, end).
void ZhCellEntries(int32_t cell, uint32_t* first, uint32_t* end);

// Compares a byte pair at a time; NUL ends as equal.
int ZhCompareRest(const uint8_t* a, const uint8_t* b);

// Full-width Latin letters (two bytes) of the encoding.
template <uint32_t encoding>
inline bool ZhIsFullWidthLetterIn(const uint8_t* p) {
    if constexpr (encoding == kZhEncodingGb2312 || encoding == kZhEncodingGbk) {
        return p[0] == 0xA3 && ((p[1] >= 0xC1 && p[1] <= 0xDA) || (p[1] >= 0xE1 && p[1] <= 0xFA));
    } else if constexpr (encoding == kZhEncodingBig5) {
        return (p[0] == 0xA2 && p[1] >= 0xCF && p[1] <= 0xFE) || (p[0] == 0xA3 && p[1] >= 0x40 && p[1] <= 0x43);
    } else {
        return false;
    }
}
inline bool ZhIsFullWidthLetter(const uint8_t* p) {
    return ZhWithEncoding([&](auto encoding) { return ZhIsFullWidthLetterIn<encoding()>(p); });
}
uint8_t ZhFullWidthToAscii(const uint8_t* p);
void ZhAsciiToFullWidth(uint8_t ascii, uint8_t out[2]);
bool ZhIsKnownPair(const uint8_t* word);
bool ZhIsKnownTriple(const uint8_t* word);
bool ZhIsKnownLatinWord(const uint8_t* word);
bool ZhIsEnglishWord(const uint8_t* word, uint32_t length);
bool ZhIsEnglishByPrefix(const uint8_t* word, uint32_t length);

// User word lists (zh_words.cpp).
struct ZhUserWordList {
    char* path = nullptr;
    uint32_t count = 0;
    uint8_t** entries = nullptr;  // word NUL, flag byte, correction NUL
    uint32_t changed = 0;
    ZhUserWordList* next = nullptr;
};
bool ZhUserListLookup(const uint8_t* word, uint32_t length, int* found);
bool ZhUserListCorrection(const uint8_t* word, uint32_t length, uint8_t out[kZhMaxWordBytes + 1]);
// Visits every listed word that is a prefix of `text` (`length` bytes):
// visit(context, word length, has correction).
void ZhUserListPrefixes(const uint8_t* text, uint32_t length, void (*visit)(void*, uint32_t, bool), void* context);
// Visits every listed plain word (for the English candidates).
void ZhUserListWords(void (*visit)(void*, const uint8_t*, uint32_t), void* context);
uint32_t ZhFreeWordList(ZhUserWordList* list);
void ZhFreeWordListNoSave(ZhUserWordList* list);

// Segmentation (zh_segment.cpp): the work area is made at load.
bool ZhAllocWork();
void ZhSetOptions(uint32_t options);
void ZhFreeWork();
void ZhClearMarkedList();

// Numbers and dates (zh_numbers.cpp) over the loaded characters `chars`
// (2 bytes each, `count` of them): the number or date at position p, its
// length in characters (0: none) and tag.
struct ZhNumber {
    uint32_t length = 0;
    uint32_t tag = 0;
};
ZhNumber ZhNumberOrDate(const uint8_t* chars, uint32_t count, uint32_t p, bool dates);
// A full-width digit of the encoding.
template <uint32_t encoding>
inline bool ZhIsFullWidthDigitIn(const uint8_t* c) {
    if constexpr (encoding == kZhEncodingBig5) return c[0] == 0xA2 && c[1] >= 0xAF && c[1] <= 0xB8;
    return c[0] == 0xA3 && c[1] >= 0xB0 && c[1] <= 0xB9;
}
inline bool ZhIsFullWidthDigit(const uint8_t* c) {
    return ZhEngine().encoding == kZhEncodingBig5 ? ZhIsFullWidthDigitIn<kZhEncodingBig5>(c)
                                                 : ZhIsFullWidthDigitIn<kZhEncodingGb2312>(c);
}
// The numeral classes (1 to 17) that may begin a number: bit k for class k
// (zh_numbers.cpp checks it against its table of successions).
constexpr uint32_t kZhNumeralStarts = 0x298FE;
// False when no number or date can begin with the character `c` (of cell
// `cell`, -1 none, and class word `classWord`) in `encoding`:
// ZhNumberOrDate would find none there. Inline: the segmenter asks at every
// character.
template <uint32_t encoding>
inline bool ZhMayStartNumber(const uint8_t* c, int32_t cell, uint32_t classWord) {
    if (ZhIsFullWidthDigitIn<encoding>(c)) return true;
    // A character with a cell is of the numeral range; one without (the
    // ideographic zero among them) neither is a prefix nor may come first.
    if (cell < 0) return false;
    if ((classWord & kZhClassNumberPrefix) != 0) return true;
    const uint32_t cls = ZhField(classWord, kZhClassNumeral, 5);
    return cls <= 17 && ((kZhNumeralStarts >> cls) & 1) != 0;
}

}  // namespace nlp

#endif  // NLP_SEGMENT_ZH_INTERNAL_H
