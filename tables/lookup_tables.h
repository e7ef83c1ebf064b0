// The built-in data of the lookup services (generated into
// tables/lookup_tables.cpp by tools/gen_lookup_tables.py):
//  - the two prefixes and the two vowel maps that the class codes of
//    paradigm endings insert and change (74/118: prefix 0, 75: prefix 1;
//    152: the vowel maps), in the internal letter code;
//  - the Korean and Chinese tag lists whose 1-based positions are the tag
//    numbers of the CJK word information (EBCDIC, 8 bytes, zero-terminated);
//  - the Chinese attribute table: the tag (EBCDIC, space-padded), class and
//    tag number of each attribute value the Chinese segmenter gives;
//  - the digit characters of Chinese words in the languages' internal
//    two-byte codes (GB2312 in EUC form, Big5);
//  - the category -> class tables of the engine result formatters.
#ifndef NLP_TABLES_LOOKUP_TABLES_H
#define NLP_TABLES_LOOKUP_TABLES_H

#include <cstddef>
#include <cstdint>

namespace nlp {

constexpr size_t kAnaPrefixCount = 2;
constexpr size_t kAnaPrefixLength = 2;
constexpr size_t kAnaVowelMapSize = 128;
extern const uint8_t kAnaPrefixes[kAnaPrefixCount][kAnaPrefixLength];
extern const uint8_t kAnaVowelMapGenerate[kAnaVowelMapSize];  // a, o, u -> ä, ö, ü; every other code itself
extern const uint8_t kAnaVowelMapAnalyse[kAnaVowelMapSize];   // ä, ö, ü -> a, o, u

constexpr size_t kCjkTagSize = 8;
constexpr size_t kKoreanTagCount = 45;
constexpr size_t kChineseTagCount = 48;
extern const uint8_t kKoreanTags[kKoreanTagCount][kCjkTagSize];
extern const uint8_t kChineseTags[kChineseTagCount][kCjkTagSize];

struct ZhAttributeRow {
    uint8_t tag[7] = {};
    uint8_t cls = 0;
    uint16_t number = 0;
};
constexpr size_t kZhAttributeRows = 87;
extern const ZhAttributeRow kZhAttributeTable[kZhAttributeRows];

extern const uint8_t kZhDigitsSimplified[][2];
extern const size_t kZhDigitsSimplifiedCount;
extern const uint8_t kZhDigitsTraditional[][2];
extern const size_t kZhDigitsTraditionalCount;

constexpr size_t kEngineCategories = 64;
extern const uint8_t kHebrewEngineClasses[kEngineCategories];
extern const uint8_t kArabicEngineClasses[kEngineCategories];
extern const uint8_t kFinnishEngineClasses[kEngineCategories];
extern const uint8_t kPolishEngineClasses[kEngineCategories];
extern const uint8_t kTurkishEngineClasses[kEngineCategories];
extern const uint8_t kHungarianEngineClasses[kEngineCategories];
extern const uint8_t kCzechEngineClasses[kEngineCategories];
extern const uint8_t kThaiEngineClasses[kEngineCategories];

}  // namespace nlp

#endif  // NLP_TABLES_LOOKUP_TABLES_H
