// The built-in character tables: code pages, the double-byte punctuation and
// class tables, the UCS-2 page map and the language names. The data are
// generated (tools/gen_codepages.py; see tables/README.md); this header is
// what the engine reads them through.
#ifndef NLP_TABLES_CODEPAGE_TABLES_H
#define NLP_TABLES_CODEPAGE_TABLES_H

#include <cstddef>
#include <cstdint>

namespace nlp {

// One built-in single-byte code page: byte -> symbol code, the family flags
// of its slot (0 PC, 8 EBCDIC, 16 Macintosh, 32 ISO 8859, 64 Windows), and
// the script whose letters its codes 81-126 and 209-253 are.
struct SingleByteCodePage {
    uint16_t ccsid = 0;
    const uint16_t* symbols = nullptr;  // [256]
    uint32_t family = 0;
    uint32_t script = 0;                // a SingleByteScript
};

// The script of a single-byte code page, numbered like the engine's UCS-2
// variants (CpGetLanguageVariant) whose letter codes it shares.
enum SingleByteScript : uint32_t {
    kScriptNone = 0,      // letters beyond ASCII and Latin-1 have no internal code (Devanagari, Lao)
    kScriptLatin = 1,     // with the Central European and Turkish letters of UCS-2 page 1
    kScriptTurkish = 2,   // as Latin; ASCII I and i are the dotless I (210) and the dotted i (83)
    kScriptCyrillic = 3,
    kScriptGreek = 4,
    kScriptThai = 5,
    kScriptHebrew = 6,
    kScriptArabic = 7,
};
extern const SingleByteCodePage kSingleByteCodePages[];
extern const size_t kSingleByteCodePageCount;

// Double-byte mode of a built-in double-byte code page.
constexpr uint32_t kDbcsLeadBytes = 4;  // lead bytes announce pairs
constexpr uint32_t kDbcsShifts = 6;     // shift-out/shift-in sections

// One built-in double-byte code page. The large tables are shared between
// code pages of one character set; a null pointer means the code page has
// none.
struct DoubleByteCodePage {
    uint16_t ccsid = 0;
    const uint16_t* symbols = nullptr;        // [256]: the single-byte part, byte -> symbol code
    const uint16_t* byteToDouble = nullptr;   // [256]: single byte -> its two-byte form (0 = none); null for UCS-2
    const uint8_t* leadRanges = nullptr;      // lead bytes (shift pages: first bytes of pairs): {first, last}...,
                                              // ended by {0, 0}; null for UCS-2
    const uint8_t* trailRanges = nullptr;     // trail bytes, the same shape; null for UCS-2
    const uint8_t* leadClasses = nullptr;     // [256]: 255 for a lead byte, else the byte's class under the
                                              // default delimiter table
    const uint8_t* pairToInternal = nullptr;  // two-level: [256] row index by lead byte (row 0: no mapping), then
                                              // rows of 256 big-endian two-byte codes (0 = none); null for the
                                              // pages whose pairs are their language's internal code, and UCS-2
    const uint8_t* internalToPair = nullptr;  // two-level, the same shape
    uint32_t column = 0;                      // 1 to 14: the column in kDbcsSymbols and kDbcsClasses
    uint32_t family = 0;                      // 0 or 8 (EBCDIC)
    uint32_t mode = 0;                        // kDbcsLeadBytes or kDbcsShifts
    bool ucs2 = false;                        // UCS-2: takes the UCS-2 converters
};
extern const DoubleByteCodePage kDoubleByteCodePages[];
extern const size_t kDoubleByteCodePageCount;

// The double-byte punctuation table: 27 rows {symbol code, then the
// character's code in each of the 14 double-byte columns (0 = none)}.
constexpr size_t kDbcsSymbolRows = 27;
extern const uint16_t kDbcsSymbols[kDbcsSymbolRows][15];

// The double-byte class table: 294 rows {class, then a character code in
// each of the 15 class columns (0 = none)}. Class-table column c + 1 serves
// code-page column c; UCS-2 uses column 2 for Japanese and 1 otherwise.
constexpr size_t kDbcsClassRows = 294;
extern const uint16_t kDbcsClasses[kDbcsClassRows][16];

// UCS-2 page map: by high byte, null or the symbol codes of that page's 256
// characters.
extern const uint16_t* const kUcs2PageMap[256];

// The large UCS-2 tables attached to a UCS-2 slot by character-set variant
// (8 simplified Chinese, 9 traditional Chinese, 10 Japanese, 11 Korean).
struct Ucs2LargeTables {
    const uint8_t* pairToInternal = nullptr;
    const uint8_t* internalToPair = nullptr;
};
extern const Ucs2LargeTables kUcs2LargeTables[4];  // variants 8 to 11

// The language-name table: 36 records and the default record behind them
// (id 0). Names are in the internal letter code, NUL-terminated.
struct LanguageName {
    uint16_t languageId = 0;
    uint8_t name[24] = {};
};
constexpr size_t kLanguageNameCount = 37;
extern const LanguageName kLanguageNames[kLanguageNameCount];

}  // namespace nlp

#endif  // NLP_TABLES_CODEPAGE_TABLES_H
