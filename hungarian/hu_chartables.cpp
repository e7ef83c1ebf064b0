// The Hungarian engine's character tables (CharTables), built from the
// generated rows of tables/hu_char_tables.cpp, with the Unicode case
// functions, the UTF-16 <-> engine byte conversions and the byte-string
// helpers. Magvon95 (hungarian/hu_engine.cpp) builds one context per engine.
#include "hungarian/hu_chartables.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "tables/hu_char_tables.h"

namespace nlp::hu {

namespace {

// BuildTables joins these entries to the code page rows by the pair of base and diacritic, so each
// pair may appear only once here.
struct Composition {
    uint8_t canonical = 0;
    char base = 0;
    uint8_t diacritic = 0;
};

// The canonical codes of the accented letters (and the en dash): base
// letter and diacritic number.
constexpr Composition kCompositions[] = {
    {0xA0, 'a', 1}, {0x84, 'a', 2}, {0x82, 'e', 1}, {0xA1, 'i', 1}, {0xA2, 'o', 1}, {0x94, 'o', 2},
    {0x93, 'o', 3}, {0xA3, 'u', 1}, {0x81, 'u', 2}, {0x96, 'u', 3}, {0x8F, 'A', 1}, {0x8E, 'A', 2},
    {0x90, 'E', 1}, {0x8D, 'I', 1}, {0x95, 'O', 1}, {0x99, 'O', 2}, {0xA7, 'O', 3}, {0x97, 'U', 1},
    {0x9A, 'U', 2}, {0x98, 'U', 3}, {0xC4, '-', 13},
};

// The number indexes the kSymbolChars arrays and must stay below 12. takes_suffix chooses between
// the two symbol classes.
struct SymbolName {
    uint32_t number = 0;
    bool takes_suffix = false;
    const char* name = nullptr;  // canonical code
};

// The symbols with a Hungarian name, by symbol number.
constexpr SymbolName kSymbolNames[] = {
    {0, true, "sz\xA0zal\x82k"}, {1, false, "csillag"}, {2, true, "doll\xA0r"}, {3, true, "ezrel\x82k"},
    {4, true, "fok"},           {5, false, "paragrafus"}, {6, true, "cent"}, {7, true, "font"},
    {8, true, "yen"},           {9, true, "negyed"},  {10, true, "ketted"}, {10, true, "f\x82l"},
    {11, true, "negyed"},
};

// The character of each symbol number in each code page; 0 = none.
constexpr uint8_t kSymbolChars1250[12] = {'%', '*', '$', 0x89, 0xB0, 0xA7, 0, 0, 0, 0, 0, 0};
// BuildTables skips a symbol whose entry is 0, so in both code pages numbers 6 to 11 get neither a
// class nor a record.
constexpr uint8_t kSymbolChars1852[12] = {'%', '*', '$', 0xDF, 0xF8, 0xF5, 0, 0, 0, 0, 0, 0};

constexpr size_t kDiacritics = 24;
// Longer names are cut here; with the closing zero a record's name needs 16 bytes.
constexpr size_t kMaxSymbolName = 15;

// The capital and small ranges lie exactly 32 apart, which lets BuildTables find the other case of
// a base by adding or subtracting 32.
bool IsUpperBase(uint8_t b) { return (b >= 0x40 && b <= 0x5F) || (b >= 0x80 && b <= 0x9F); }
bool IsLowerBase(uint8_t b) { return (b >= 0x60 && b <= 0x7F) || (b >= 0xA0 && b <= 0xBF); }

// Matches each code page byte with a canonical code through base and diacritic. The canonical code
// 0xA0 is 'a' with diacritic 1, so the byte c whose row holds that pair gets to_canonical[c] =
// 0xA0 and from_canonical[0xA0] = c.
void BuildTables(CharTables& t, uint32_t codePage) {
    const HuCharRow* rows = codePage == kHuCodePage1250 ? kHuCp1250Rows : kHuCp852Rows;
    // The scratch grids, indexed by base letter and diacritic.
    uint8_t canonicalGrid[256][kDiacritics] = {};
    uint8_t pageGrid[256][kDiacritics] = {};
    for (const Composition& c : kCompositions) {
        canonicalGrid[static_cast<uint8_t>(c.base)][c.diacritic] = c.canonical;
    }
    // The page grid must be complete before the main loop, because a letter's other case may stand
    // later in the rows.
    for (int c = 128; c < 256; ++c) {
        const HuCharRow& row = rows[c - 128];
        if (row.base != 0 && row.diacritic < kDiacritics) pageGrid[row.base][row.diacritic] = static_cast<uint8_t>(c);
    }
    for (int i = 0; i < 128; ++i) {
        t.upper[i] = static_cast<uint8_t>(i >= 0x60 ? i - 32 : i);
        t.lower[i] = static_cast<uint8_t>(i >= 0x40 && i <= 0x5F ? i + 32 : i);
        t.to_canonical[i] = static_cast<uint8_t>(i);
        t.from_canonical[i] = static_cast<uint8_t>(i);
        // Zero means no counterpart. Analyze counts such bytes as unmapped and rejects the word.
        t.to_canonical[i + 128] = 0;
        t.from_canonical[i + 128] = 0;
        t.classes[i] = kHuAsciiClasses[i];
    }
    for (int c = 128; c < 256; ++c) {
        const HuCharRow& row = rows[c - 128];
        const uint8_t b = row.base;
        const uint8_t d = row.diacritic < kDiacritics ? row.diacritic : 0;
        t.upper[c] = static_cast<uint8_t>(c);
        t.lower[c] = static_cast<uint8_t>(c);
        // A letter whose other case is missing from the code page keeps itself as its own case
        // form.
        if (IsUpperBase(b) && pageGrid[b + 32][d] != 0) t.lower[c] = pageGrid[b + 32][d];
        if (IsLowerBase(b) && pageGrid[b - 32][d] != 0) t.upper[c] = pageGrid[b - 32][d];
        if (canonicalGrid[b][d] != 0) {
            t.to_canonical[c] = canonicalGrid[b][d];
            t.from_canonical[canonicalGrid[b][d]] = static_cast<uint8_t>(c);
        }
        t.classes[c] = row.classes;
    }
    const uint8_t* chars = codePage == kHuCodePage1250 ? kSymbolChars1250 : kSymbolChars1852;
    t.symbol_count = 0;
    for (const SymbolName& s : kSymbolNames) {
        if (t.symbol_count == kHuMaxSymbols) break;
        const uint8_t ch = chars[s.number];
        if (ch == 0) continue;
        // Adds to the classes, so it has to come after the loops that assign them.
        t.classes[ch] |= s.takes_suffix ? HU_CH_SYMBOL_SUFFIX : HU_CH_SYMBOL;
        HuSymbol& record = t.symbols[t.symbol_count++];
        record.character = ch;
        size_t n = 0;
        for (; s.name[n] != 0 && n < kMaxSymbolName; ++n) {
            // Names are stored in code page bytes, which needs from_canonical to be filled
            // already.
            record.name[n] = static_cast<char>(t.from_canonical[static_cast<uint8_t>(s.name[n])]);
        }
        record.name[n] = 0;
        record.name_length = static_cast<uint32_t>(n);
    }
}

// Moves a class bit and a canonical code to the option character `ch`.
void MoveHyphen(CharTables& t, uint8_t ch, uint32_t bit, uint8_t fromCanonical, uint8_t canonical) {
    // The old byte is looked up before the last line below rewrites from_canonical; for the minus
    // both canonical codes are '-', so the reverse order would clear the bit on the new character.
    // The old byte keeps its own to_canonical entry.
    t.classes[t.from_canonical[fromCanonical]] &= ~bit;
    t.classes[ch] |= bit;
    t.to_canonical[ch] = canonical;
    t.from_canonical[canonical] = ch;
}

}  // namespace

// The tables start zeroed and hold no usable mapping until chartables_setup succeeds.
int chartables_create(CharTables** out) {
    *out = new (std::nothrow) CharTables{};
    return *out == nullptr ? kHuChNoMemory : 0;
}

void chartables_free(CharTables* tables) { delete tables; }

// Both checks come before any write, so a refused call leaves the tables as they were. An accepted
// call rebuilds them, and options from an earlier call do not linger.
int chartables_setup(CharTables* tables, const CharTableOptions& options) {
    CharTables& t = *tables;
    // Only the low nine bits are compared: 0x40E is checked as 0x0E.
    const uint32_t language = options.language_id & 0x1FF;
    if (language != kHuLanguageHungarian) return kHuChBadLanguage;
    if (options.code_page != kHuCodePage1250 && options.code_page != kHuCodePage1852) return kHuChBadCodePage;
    BuildTables(t, options.code_page);

    if (options.extra_letter != 0) t.classes[options.extra_letter] |= HU_CH_EXTRA;
    t.classes[static_cast<uint8_t>(',')] |= HU_CH_DECIMAL;
    t.classes[static_cast<uint8_t>('.')] |= HU_CH_DECIMAL;
    // A chosen decimal character replaces both defaults. The bits are cleared first because the
    // choice may itself be ',' or '.'. With ',' chosen, the period loses its decimal class, which
    // RunShape consults for a digit after a period.
    if (options.decimal != 0) {
        t.classes[static_cast<uint8_t>(',')] &= ~HU_CH_DECIMAL;
        t.classes[static_cast<uint8_t>('.')] &= ~HU_CH_DECIMAL;
        t.classes[options.decimal] |= HU_CH_DECIMAL;
    }
    // Must run before the minus option: both look up the byte for '-' in from_canonical, and the
    // minus option changes that entry.
    if (options.hyphen != 0 && options.hyphen != '-') {
        MoveHyphen(t, options.hyphen, HU_CH_WORD_HYPHEN, '-', kHuCanonWordHyphen);
    }
    // Adds a further hyphen and leaves the class of '-' alone. Analyze folds its canonical code
    // back to '-'.
    if (options.second_hyphen != 0 && options.second_hyphen != '-') {
        t.classes[options.second_hyphen] |= HU_CH_HYPHEN;
        t.to_canonical[options.second_hyphen] = kHuCanonHyphen3;
        t.from_canonical[kHuCanonHyphen3] = options.second_hyphen;
    }
    if (options.minus != 0 && options.minus != '-') {
        MoveHyphen(t, options.minus, HU_CH_HYPHEN, '-', '-');
    }
    t.language = language;
    t.code_page = options.code_page;
    if (language == kHuLanguageHungarian) {
        // Assigned, not merged, so class bits that an option put on 'Y' or 'y' are lost.
        t.classes[static_cast<uint8_t>('Y')] = HU_CH_LETTER | HU_CH_UPPER | HU_CH_CONSONANT;
        t.classes[static_cast<uint8_t>('y')] = HU_CH_LETTER | HU_CH_LOWER | HU_CH_CONSONANT;
    }
    return 0;
}

// The case ranges. Latin Extended-A pairs capital and small letter as
// neighbours; which of the two is the capital changes at U+0139, U+014A
// and U+0179 (U+0178, Ÿ, is the capital of U+00FF).
bool is_upper(char16_t u) {
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xD6) || (u >= 0xD8 && u <= 0xDE) || (u >= 0x410 && u <= 0x42F)) {
        return true;
    }
    // In this range the even code is the capital (U+0100 with U+0101), in the next one the odd
    // code (U+0139 with U+013A). U+0138 falls between them and counts as neither.
    if (u >= 0x100 && u <= 0x137) return (u & 1) == 0;
    if (u >= 0x139 && u <= 0x148) return (u & 1) == 1;
    if (u >= 0x14A && u <= 0x177) return (u & 1) == 0;
    if (u == 0x178) return true;
    if (u >= 0x179 && u <= 0x17E) return (u & 1) == 1;
    if (u == 0x1A0 || u == 0x1AF) return true;
    if (u >= 0x1CD && u <= 0x1DC) return (u & 1) == 1;
    if (u >= 0x1FA && u <= 0x1FF) return (u & 1) == 0;
    if (u >= 0x391 && u <= 0x3A9) return true;
    if (u >= 0x401 && u <= 0x40F) return true;
    return false;
}

// Mirrors is_upper with the parity reversed. U+00DF has no capital in these ranges and is in
// neither function.
bool is_lower(char16_t u) {
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xF6) || (u >= 0xF8 && u <= 0xFF) || (u >= 0x430 && u <= 0x44F)) {
        return true;
    }
    if (u >= 0x100 && u <= 0x137) return (u & 1) == 1;
    if (u >= 0x139 && u <= 0x148) return (u & 1) == 0;
    if (u >= 0x14A && u <= 0x177) return (u & 1) == 1;
    if (u >= 0x179 && u <= 0x17E) return (u & 1) == 0;
    if (u == 0x1A1 || u == 0x1B0) return true;
    if (u >= 0x1CD && u <= 0x1DC) return (u & 1) == 0;
    if (u >= 0x1FA && u <= 0x1FF) return (u & 1) == 1;
    if (u >= 0x3B1 && u <= 0x3C9) return true;
    if (u >= 0x451 && u <= 0x45F) return true;
    return false;
}

// The offsets hold only for what is_upper accepts, so a range added there needs its offset here
// too. U+0391 becomes U+03B1 (32), U+0401 becomes U+0451 (80), and the neighbour pairs move by 1.
char16_t to_lower(char16_t u) {
    if (!is_upper(u)) return u;
    if (u < 0x100 || (u >= 0x391 && u <= 0x3A9) || (u >= 0x410 && u <= 0x42F)) return static_cast<char16_t>(u + 32);
    // Must precede the general step, which would turn U+0178 into U+0179, another capital.
    if (u == 0x178) return 0xFF;
    if (u >= 0x401 && u <= 0x40F) return static_cast<char16_t>(u + 80);
    return static_cast<char16_t>(u + 1);
}

uint8_t to_engine_byte(char16_t unit) {
    const HuEngineBytePair* end = kHuToEngineByte + kHuToEngineBytePairs;
    // The search needs kHuToEngineByte sorted by unit. A result of 0 means the character has no
    // engine byte.
    const HuEngineBytePair* hit =
        std::lower_bound(kHuToEngineByte, end, unit, [](const HuEngineBytePair& p, char16_t u) { return p.unit < u; });
    return hit != end && hit->unit == unit ? hit->byte : 0;
}

char16_t from_engine_byte(uint8_t byte) { return kHuFromEngineByte[byte]; }

size_t bounded_length(const char* text, size_t maximum) {
    size_t n = 0;
    while (n < maximum && text[n] != 0) ++n;
    return n;
}

// size is the whole destination including the closing zero: "abcdef" with size 4 gives "abc". A
// size of 0 writes nothing, not even the zero, and memmove allows the two buffers to overlap.
void bounded_copy(char* destination, const char* source, size_t size) {
    if (size == 0) return;
    const size_t n = bounded_length(source, size - 1);
    std::memmove(destination, source, n);
    destination[n] = 0;
}

}  // namespace nlp::hu
