// The Arabic engine: the language engine of dictionaries with language
// index 18. Its data (affix tables, verb and noun pattern indexes with their
// bitmaps and pattern lists, a lexicon of stems in groups, feature rows) is
// the engine section of the compiled dictionary, read once at open
// (ar_load.cpp) into the blocks of an ArContext. A word is split into every
// known prefix and suffix and its core matched against the patterns; each
// pattern gives candidate stems that are looked up in the lexicon and
// checked for agreement of pattern, stem and affix features
// (ar_match.cpp). Suggestion edits the word by a fixed series and keeps the
// candidates the matcher accepts (ar_suggest.cpp). ar_engine.cpp is the
// engine frame's row.
//
// Words are in the engine's letter code, which is the internal letter code
// of Arabic: digits 0x40-0x49, letters 0x51-0x6F and 0x7A-0x7E.
//
// Engine section (little-endian, no header, magic or trailer):
//
//    1  verb pattern index: 36 rows x 8 columns of u16     576 bytes
//    2  verb pattern bitmaps                              25920 bytes
//    3  noun-1 pattern index                                576 bytes
//    4  noun-1 pattern bitmaps                              576 bytes
//    5  noun-2 pattern index                                576 bytes
//    6  noun-2 pattern bitmaps                             1152 bytes
//    7  u16 P, then P prefix records of 28 bytes
//    8  prefix first-letter index                           256 bytes
//    9  u16 S, then S suffix records of 29 bytes
//   10  suffix last-letter index                            256 bytes
//   11  u16 720, then 720 u16 offsets of the verb patterns in item 14
//   12  u16 20, then 20 u16 offsets of the noun-1 patterns (16 used)
//   13  u16 40, then 40 u16 offsets of the noun-2 patterns (32 used)
//   14  u32 V, then V bytes of verb pattern lists
//   15  u32 N1, then N1 bytes of noun-1 pattern lists
//   16  u32 N2, then N2 bytes of noun-2 pattern lists
//   17  stem feature rows: 64 rows of 20 bytes
//   18  stem class feature rows: 32 rows of 20 bytes
//   19  u16 J (at most 12), then J u16 group boundaries
//   20  J lexicon records: the first word of each group
//   21  u16, not used
//   22  lexicon records: for each group k from 0 to J - 2,
//       (boundary k + 1 - boundary k) + 1 records
//
// An index cell is an offset into its bitmaps: row n column 0 the bitmap of
// the patterns that fit a stem of n letters, row c column i (1-7) those that
// allow a letter of class c at position i. A bitmap has B bytes (90 verbs,
// 2 noun-1, 4 noun-2); pattern p is bit 0x80 >> p % 8 of byte p / 8.
//
// A pattern: 8 bytes of text (placeholders 0x24, 0x71, 0x73 and 0xCF stand
// for root letters), a flag (1: a placeholder that occurs twice needs equal
// letters), a template count (u8), then each template: 8 bytes of text, a
// record count (u8) and that many 26-byte pattern records {u16 bits; u8
// link; 20 bytes features; u16 suffix-kind mask (bit k from 1, most
// significant bit of the first byte first); u8 spare}. Pattern bits: 0-2
// kind, 3-4 and 5-8 agreement fields, 9-10 suffix condition (1 only without
// a suffix, 2 only with one), 11-15 stem-class selector.
//
// Prefix record: text (7, zero-terminated), features (20), length. Suffix
// record: text (7), features (20), kind, length. The last record of each
// table is the empty affix.
//
// Lexicon record (20 bytes): word (13, zero-terminated), u16 value, u8 link
// (at 15), u32 bits (at 16): 0-2 kind, 3-4 and 5-8 agreement fields, 9-12
// stem kind, 16-21 stem feature row, 22-26 exception row. Group k starts at
// the fixed record number kArGroupStarts[k].
//
// Every count, offset, index and group boundary is checked at the load;
// data that breaks one is refused with NLP_RC_BAD_FORMAT. The pattern-list
// sizes are 32-bit. The engine keeps no process-wide state: what one call
// needs lives in that call.
#ifndef NLP_MORPH_ARABIC_H
#define NLP_MORPH_ARABIC_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace nlp {

// Engine statuses.
constexpr uint16_t kArDone = 0;
constexpr uint16_t kArAllDigitsSuggest = 5;  // suggestion: the word is all digits
constexpr uint16_t kArNoMemory = 47;
constexpr uint16_t kArNoContext = 102;
constexpr uint16_t kArEmpty = 103;
constexpr uint16_t kArTooLong = 104;        // more than 12 bytes, or nothing left after the mapping
constexpr uint16_t kArNoAnalysis = 105;
constexpr uint16_t kArAllDigits = 106;      // analysis: the word is all digits
constexpr uint16_t kArMarkedLetter = 108;   // suggestion: a letter the skip table marks

constexpr uint32_t kArMaxLetters = 12;
constexpr uint32_t kArWordSize = 13;        // a stem and its terminator
constexpr uint32_t kArFeatureSize = 20;     // 160 features
constexpr uint32_t kArAffixTextSize = 7;
constexpr uint32_t kArPrefixRecordSize = 28;
constexpr uint32_t kArSuffixRecordSize = 29;
constexpr uint32_t kArLexiconRecordSize = 20;
constexpr uint32_t kArPatternRecordSize = 26;
constexpr uint32_t kArPatternTextSize = 8;
constexpr uint32_t kArIndexRows = 36;
constexpr uint32_t kArIndexColumns = 8;
constexpr uint32_t kArIndexCells = kArIndexRows * kArIndexColumns;
constexpr uint32_t kArVerbBitmapBytes = 90;
constexpr uint32_t kArNoun1BitmapBytes = 2;
constexpr uint32_t kArNoun2BitmapBytes = 4;
constexpr uint32_t kArVerbPatterns = 720;
constexpr uint32_t kArNoun1Patterns = 20;   // offsets in the section; 16 used
constexpr uint32_t kArNoun2Patterns = 40;   // offsets in the section; 32 used
constexpr uint32_t kArStemFeatureRows = 64;
constexpr uint32_t kArClassFeatureRows = 32;
constexpr uint32_t kArMaxJumps = 12;
constexpr uint32_t kArMaxGroups = 11;
constexpr uint32_t kArGroupStarts[kArMaxGroups] = {0,     2701,  5402,  8104,  10804, 13506,
                                                   16207, 18907, 21608, 24309, 27010};
constexpr uint8_t kArNoIndex = 255;         // first- or last-letter index: no record

// Analysis records (ArAnalyseWord), 37 bytes each, at most 10.
constexpr uint32_t kArResultSize = 37;
constexpr uint32_t kArMaxResults = 10;
constexpr uint32_t kArResultPrefix = 0;     // 7 bytes
constexpr uint32_t kArResultSuffix = 7;     // 7 bytes
constexpr uint32_t kArResultStem = 14;      // 13 bytes
constexpr uint32_t kArResultValue = 27;     // u16
constexpr uint32_t kArResultFlagsA = 29;    // u32
constexpr uint32_t kArResultFlagsB = 33;    // u32

// Suggestion output records (ArSuggest), 19 bytes each, at most 19.
constexpr uint32_t kArOutputSize = 19;
constexpr uint32_t kArMaxOutput = 19;
constexpr uint32_t kArOutputText = 0;       // 14 bytes
constexpr uint32_t kArOutputLength = 15;    // u32
constexpr uint32_t kArCandidateSlots = 250;
constexpr uint32_t kArCandidateSlotSize = 17;

// Letter codes the rules name.
namespace ar {
constexpr uint8_t kHamza = 0x51;          // ء
constexpr uint8_t kAlefHamzaBelow = 0x52; // إ
constexpr uint8_t kAlefHamza = 0x53;      // أ
constexpr uint8_t kWawHamza = 0x54;       // ؤ
constexpr uint8_t kYehHamza = 0x55;       // ئ
constexpr uint8_t kAlef = 0x56;           // ا
constexpr uint8_t kTehMarbuta = 0x58;     // ة
constexpr uint8_t kReh = 0x60;            // ر
constexpr uint8_t kLam = 0x6D;            // ل
constexpr uint8_t kHeh = 0x7A;            // ه
constexpr uint8_t kAlefMaksura = 0x7C;    // ى
constexpr uint8_t kYeh = 0x7D;            // ي
constexpr uint8_t kFirstDigit = 0x40;
constexpr uint8_t kLastDigit = 0x49;
constexpr uint8_t kTatweel = 0xE0;
constexpr uint8_t kHarakat = 0xF0;
constexpr uint8_t kShadda = 0xF1;
constexpr uint8_t kPlaceholders[4] = {0x24, 0x71, 0x73, 0xCF};
constexpr uint8_t kIdentityMark = 0x73;   // a noun-1 pattern or template text that keeps the core
}  // namespace ar

// The tables of the global block.
struct ArGlobals {
    uint16_t prefixCount = 0;  // P
    uint16_t suffixCount = 0;  // S
    uint16_t jumpCount = 0;    // J
    uint16_t groupCount = 0;   // J - 1 (0 when J < 2)
    uint32_t groupRecords[kArMaxGroups] = {};  // records of each group (boundary difference + 1)
    uint16_t boundaries[kArMaxJumps] = {};
    uint16_t verbIndex[kArIndexCells] = {};
    uint16_t noun1Index[kArIndexCells] = {};
    uint16_t noun2Index[kArIndexCells] = {};
    uint16_t verbOffsets[kArVerbPatterns] = {};
    uint16_t noun1Offsets[kArNoun1Patterns] = {};
    uint16_t noun2Offsets[kArNoun2Patterns] = {};
    uint8_t prefixFirst[256] = {};
    uint8_t suffixLast[256] = {};
    uint8_t stemFeatures[kArStemFeatureRows][kArFeatureSize] = {};
    uint8_t classFeatures[kArClassFeatureRows][kArFeatureSize] = {};
    uint16_t letterClass[256] = {};
    uint8_t verbNounMask[kArFeatureSize] = {};
};

// One pattern set: its index in the global block, its bitmaps and lists.
struct ArPatternSet {
    const uint16_t* index = nullptr;
    const uint16_t* offsets = nullptr;
    uint8_t* bitmaps = nullptr;
    uint8_t* lists = nullptr;
    uint32_t listSize = 0;
    uint32_t bitmapBytes = 0;  // B
    uint32_t patterns = 0;     // 8 B
    // The union of its records' features, built at the load: a split whose
    // features miss it can match no pattern of the set, which is skipped.
    uint8_t features[kArFeatureSize] = {};
};

// The data of one loaded dictionary (the descriptor's engine data).
struct ArContext {
    ArGlobals* globals = nullptr;
    ArPatternSet verbs;
    ArPatternSet nouns1;
    ArPatternSet nouns2;
    uint8_t* prefixes = nullptr;    // P records (room for P + 1)
    uint8_t* suffixes = nullptr;    // S records (room for S + 1)
    uint8_t* jumps = nullptr;       // J records (room for J + 1)
    uint8_t* lexicon = nullptr;     // the groups' records
    uint32_t lexiconRecords = 0;
    uint8_t* candidates = nullptr;  // suggestion work area: 250 slots of 17 bytes
    uint8_t results[kArMaxResults * kArResultSize] = {};  // the last analysis of the engine frame
};

// The request of verification, analysis and suggestion.
struct ArRequest {
    const uint8_t* text = nullptr;
    uint32_t length = 0;
    uint16_t strict = 0;  // 1: no letter variants are tried
};

// Reads the section at `offset` of `file` to its end and loads it.
// NLP_RC_OK, NLP_RC_LOAD_NO_MEMORY, NLP_RC_BAD_FORMAT or NLP_RC_IO_ERROR;
// on failure nothing stays allocated and *out is null.
uint16_t ArOpen(std::FILE* file, uint64_t offset, ArContext** out);
// Loads a section held in memory (`size` bytes; bytes past the section are
// ignored). Statuses as ArOpen.
uint16_t ArLoadData(const uint8_t* section, size_t size, ArContext** out);
// Frees every block of `context` that exists, and the context (null: nothing).
void ArClose(ArContext* context);

// Verification: kArDone with *reject 0 (accepted) or 1, or kArNoContext,
// kArEmpty, kArTooLong.
uint16_t ArCheckWord(const ArRequest& request, uint16_t* reject, const ArContext* context);
// Analysis into `results` (room for kArMaxResults records): kArDone with 1
// to 10 records, kArNoContext, kArEmpty, kArTooLong, kArNoAnalysis,
// kArAllDigits.
uint16_t ArAnalyseWord(const ArRequest& request, uint16_t* count, uint8_t* results, const ArContext* context);
// The matcher on mapped letters: 1 found, 0 none, kArTooLong over 12
// letters. With maximum 1 only the count grows; otherwise up to `maximum`
// records go to `results`.
uint16_t ArMatchWord(const uint8_t* letters, uint32_t length, bool strict, uint32_t maximum, uint32_t* count,
                     uint8_t* results, const ArContext* context);
// Maps input bytes into letters (at most kArWordSize kept); *mapped is the
// number of letters the whole input maps to, *allDigits whether every one
// is a digit.
void ArMapInput(const uint8_t* input, uint32_t length, uint8_t letters[kArWordSize], uint32_t* mapped,
                bool* allDigits);

// Suggestion (mode 1: the extended edit series): kArDone with *count
// records of kArOutputSize bytes in `output` (room for kArMaxOutput),
// kArNoContext, kArEmpty, kArTooLong, kArMarkedLetter, kArAllDigitsSuggest.
uint16_t ArSuggest(const ArRequest& request, uint16_t* count, uint8_t* output, uint16_t mode, ArContext* context);
// 0 accepted, 1 rejected (13 letters or more are rejected).
uint16_t ArCheckCandidate(const uint8_t* word, bool strict, const ArContext* context);

}  // namespace nlp

#endif  // NLP_MORPH_ARABIC_H
