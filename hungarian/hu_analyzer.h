// The word analyser of the Hungarian engine: analyze_word decides whether
// a word in the engine code page is a correct Hungarian word. It finds the
// word's core inside quotes, brackets and punctuation, classifies the
// core's shape, maps it into the canonical letter code and asks the lexicon
// segmentation about it in its case variants, at hyphens and without a
// trailing hyphen or the particle "-e"; it reads a number or symbol with a
// hyphen and a suffix through the number's Hungarian word, and accepts
// Roman numerals and frequent words. Every check and candidate test of the
// engine goes through it (hungarian/hu_engine.cpp).
#ifndef NLP_HUNGARIAN_HU_ANALYZER_H
#define NLP_HUNGARIAN_HU_ANALYZER_H

#include <cstdint>
#include <string>
#include <vector>

#include "hungarian/hu_chartables.h"
#include "hungarian/hu_lexicon.h"

namespace nlp::hu {

// Analysis mode bits (bits 8 and up go to the segmentation).
constexpr uint32_t kHuAnaFrequentWords = 0x1;
constexpr uint32_t kHuAnaRomanNumerals = 0x2;
constexpr uint32_t kHuAnaCheck = kHuAnaFrequentWords | kHuAnaRomanNumerals;

// Flags of a word the analyser does not accept (and 1 for a core without
// letters or a Roman numeral, accepted).
constexpr uint32_t kHuFlagNotAWord = 1;
constexpr uint32_t kHuFlagBadShape = 2;
constexpr uint32_t kHuFlagNotFound = 8;
constexpr uint32_t kHuFlagUnmapped = 16;
constexpr uint32_t kHuFlagMark1 = 32;
constexpr uint32_t kHuFlagMark2 = 64;
constexpr uint32_t kHuFlagMark4 = 128;

constexpr int kHuAnaNoMemory = -801;
constexpr int kHuAnaListNoMemory = -601;
constexpr int kHuAnaNotHungarian = -614;
constexpr int kHuAnaTooLong = -810;

constexpr int kHuSegmentResults = 8;

// A lexicon or segmentation failure inside an analysis: leaves for
// analyze_word, which answers its code.
struct AnalysisFailure {
    int code = 0;
};

struct AnalysisRecord {
    const uint8_t* word = nullptr;
    uint32_t reserved[2] = {0, 0};
    int32_t length = 0;
    uint32_t mode = 0;
    int32_t core_start = 0;
    int32_t core_end = 0;
    int32_t unmapped = 0;
    int32_t initial_upper = 0;
    int32_t upper = 0;
    int32_t lower = 0;
    uint32_t flags = 0;
};

struct Analyzer {
    CharTables* tables = nullptr;
    Lexicon* lexicon = nullptr;
    std::vector<std::string> frequent;  // in the code page, sorted by byte
    SegmentRecord left[kHuSegmentResults];
    SegmentRecord right[kHuSegmentResults];
};

// Opens the lexicon at `path` with `options` (cache slots and preload
// flags of the three tables) for the tables' language and builds the
// frequent-word list: 0, kHuAnaNoMemory, kHuAnaListNoMemory,
// kHuAnaNotHungarian, or a lexicon code.
int analyzer_create(Analyzer** out, CharTables* tables, const char* path, const uint32_t options[6]);
void analyzer_free(Analyzer* analyzer);

// The number of analyses of record->word (0 = not accepted, with the
// reason in record->flags), or a negative code (kHuAnaTooLong above 64
// bytes; lexicon and segmentation codes).
int analyze_word(Analyzer* analyzer, AnalysisRecord* record);

// The value of a Roman numeral (standard subtractive notation, optionally
// followed by one period) ending at the string's zero, or -1.
int roman_numeral(const char* text);
// 1 when `word` (code page) is one of the frequent words.
int frequent_words_find(const std::vector<std::string>& list, const std::string& word);

}  // namespace nlp::hu

#endif  // NLP_HUNGARIAN_HU_ANALYZER_H
