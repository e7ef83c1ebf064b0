// The character tables of the Hungarian engine: one CharTables context per
// engine, for Hungarian (primary language 14) in the engine code page, 1250
// or 1852 (code page 852's letters). It holds the case maps, the map into
// the engine's canonical letter code (ASCII below 128 plus the Hungarian
// letters at their CWI-2 positions, the code the lexicon is written in) and
// back, a class word per byte and the symbols with Hungarian names. Beside
// it: the Unicode case functions of the in-memory user dictionaries, the
// UTF-16 <-> engine byte conversions and two byte-string helpers.
#ifndef NLP_HUNGARIAN_HU_CHARTABLES_H
#define NLP_HUNGARIAN_HU_CHARTABLES_H

#include <cstddef>
#include <cstdint>

namespace nlp::hu {

// Class bits of a byte.
constexpr uint32_t HU_CH_LETTER = 0x1;
constexpr uint32_t HU_CH_UPPER = 0x2;
constexpr uint32_t HU_CH_LOWER = 0x4;
constexpr uint32_t HU_CH_VOWEL = 0x8;
constexpr uint32_t HU_CH_CONSONANT = 0x10;
constexpr uint32_t HU_CH_DIGIT = 0x20;
constexpr uint32_t HU_CH_PUNCT = 0x40;
constexpr uint32_t HU_CH_SENTENCE_END = 0x80;
constexpr uint32_t HU_CH_PERIOD = 0x100;
constexpr uint32_t HU_CH_DECIMAL = 0x200;
constexpr uint32_t HU_CH_EXTRA = 0x400;
constexpr uint32_t HU_CH_SLASH = 0x800;
constexpr uint32_t HU_CH_HYPHEN = 0x1000;
constexpr uint32_t HU_CH_WORD_HYPHEN = 0x2000;
constexpr uint32_t HU_CH_PLUS = 0x4000;
constexpr uint32_t HU_CH_EN_DASH = 0x8000;
constexpr uint32_t HU_CH_EM_DASH = 0x10000;
constexpr uint32_t HU_CH_NBSP = 0x20000;
constexpr uint32_t HU_CH_LEADING = 0x40000;
constexpr uint32_t HU_CH_TRAILING = 0x80000;
constexpr uint32_t HU_CH_BRACKET = 0x100000;
constexpr uint32_t HU_CH_QUOTE = 0x200000;
constexpr uint32_t HU_CH_APOSTROPHE = 0x400000;
constexpr uint32_t HU_CH_SYMBOL = 0x800000;
constexpr uint32_t HU_CH_SYMBOL_SUFFIX = 0x1000000;
constexpr uint32_t HU_CH_ELLIPSIS = 0x2000000;

// The primary language the engine serves, and its code pages.
constexpr uint32_t kHuLanguageHungarian = 14;
constexpr uint32_t kHuCodePage1250 = 1250;
constexpr uint32_t kHuCodePage1852 = 1852;

// Canonical codes with a meaning of their own: the hyphen-like characters
// that set-up may name, and the en dash.
constexpr uint8_t kHuCanonWordHyphen = 16;
constexpr uint8_t kHuCanonHyphen2 = 17;
constexpr uint8_t kHuCanonHyphen3 = 18;
constexpr uint8_t kHuCanonEnDash = 0xC4;

// Codes of the character tables.
constexpr int kHuChNoMemory = -3;
constexpr int kHuChBadLanguage = -1914;
constexpr int kHuChBadCodePage = -1915;
constexpr int kHuChSetupNoMemory = -1901;

constexpr size_t kHuMaxSymbols = 16;
constexpr size_t kHuSymbolNameSize = 20;

struct HuSymbol {
    uint8_t character = 0;
    uint32_t name_length = 0;
    char name[kHuSymbolNameSize] = {};  // in the code page, terminated
};

struct CharTables {
    uint8_t upper[256] = {};
    uint8_t lower[256] = {};
    uint8_t to_canonical[256] = {};    // code-page byte -> canonical code, 0 = none
    uint8_t from_canonical[256] = {};  // canonical code -> code-page byte
    uint32_t classes[256] = {};
    uint32_t symbol_count = 0;
    HuSymbol symbols[kHuMaxSymbols];
    uint32_t language = 0;   // primary language (id & 0x1FF)
    uint32_t code_page = 0;  // 1250 or 1852
};

struct CharTableOptions {
    uint8_t extra_letter = 0;  // 0 = none
    uint8_t decimal = 0;       // 0 = keep '.' and ','
    uint8_t hyphen = 0;        // takes HU_CH_WORD_HYPHEN (0 or '-' = no change)
    uint8_t minus = 0;         // the character treated as '-'
    uint8_t second_hyphen = 0;
    uint32_t language_id = 0;
    uint32_t code_page = 0;
};

// Allocates a context (zeroed): 0, or kHuChNoMemory.
int chartables_create(CharTables** out);
// Releases a context; null is allowed.
void chartables_free(CharTables* tables);
// Builds the tables for the options' language and code page and applies
// the options: 0, kHuChBadLanguage, kHuChBadCodePage.
int chartables_setup(CharTables* tables, const CharTableOptions& options);

inline uint32_t chartables_language(const CharTables& tables) { return tables.language; }
inline bool chartables_is_hungarian(const CharTables& tables) { return tables.language == kHuLanguageHungarian; }

// Unicode case of one UTF-16 unit (Latin, Greek and Cyrillic ranges).
char16_t to_lower(char16_t unit);
bool is_upper(char16_t unit);
bool is_lower(char16_t unit);

// UTF-16 unit -> engine byte (Windows-1250 with U+2010 and U+2011); 0 when
// the unit has none.
uint8_t to_engine_byte(char16_t unit);
// Engine byte -> UTF-16 unit; 0 when the byte has none.
char16_t from_engine_byte(uint8_t byte);

// The bytes before the first zero of `text`, at most `maximum`.
size_t bounded_length(const char* text, size_t maximum);
// Copies at most size - 1 bytes and terminates; size 0 writes nothing.
void bounded_copy(char* destination, const char* source, size_t size);

}  // namespace nlp::hu

#endif  // NLP_HUNGARIAN_HU_CHARTABLES_H
