// The Hungarian words of numbers and symbols before a suffix
// (analyze_numeral): each try writes a numeral word in front of the suffix
// and segments the joined word with numeral stems only.
#include "hungarian/hu_numerals.h"

#include <cstring>
#include <string>

#include "hungarian/hu_segment.h"

namespace nlp::hu {

namespace {

// The words of one number ending, in the canonical code; null = none.
struct NumberWords {
    // Tried first of the three cardinal forms. A null in this or another field needs no check by
    // the reader, because TryWord answers false for it.
    const char* cardinal = nullptr;
    // A second stem for suffixes that change the vowel or shorten the word, as "tiz" for 10 or
    // "ezr" for 1000.
    const char* variant1 = nullptr;
    const char* variant2 = nullptr;
    // The form at the end of a longer number: 1 holds the word of 11. analyze_numeral replaces it
    // when 1 or 2 stands alone.
    const char* ordinal = nullptr;
    const char* fraction = nullptr;
};

// By last digit 1 to 9 (index 0 unused).
constexpr NumberWords kUnits[10] = {
    {},
    {"egy", nullptr, nullptr, "tizenegyedik", "tizenegyed"},
    {"kett\x93", "kett", "k\x82t", "tizenkettedik", "ketted"},
    {"h\xA0rom", "h\xA0rm", nullptr, "harmadik", "harmad"},
    {"n\x82gy", nullptr, nullptr, "negyedik", "negyed"},
    {"\x94t", nullptr, nullptr, "\x94t\x94" "dik", "\x94t\x94" "d"},
    {"hat", nullptr, nullptr, "hatodik", "hatod"},
    {"h\x82t", "het", nullptr, "hetedik", "heted"},
    {"nyolc", nullptr, nullptr, "nyolcadik", "nyolcad"},
    {"kilenc", nullptr, nullptr, "kilencedik", "kilenced"},
};
// By the tens digit 1 to 9 of a number ending in 0.
constexpr NumberWords kTens[10] = {
    {},
    {"t\xA1z", "tiz", nullptr, "tizedik", "tized"},
    {"h\xA3sz", "husz", "h\xA3s", "huszadik", "huszad"},
    {"harminc", nullptr, nullptr, "harmincadik", "harmincad"},
    {"negyven", nullptr, nullptr, "negyvenedik", "negyvened"},
    {"\x94tven", nullptr, nullptr, "\x94tvenedik", "\x94tvened"},
    {"hatvan", nullptr, nullptr, "hatvanadik", "hatvanad"},
    {"hetven", nullptr, nullptr, "hetvenedik", "hetvened"},
    {"nyolcvan", nullptr, nullptr, "nyolcvanadik", "nyolcvanad"},
    {"kilencven", nullptr, nullptr, "kilencvenedik", "kilencvened"},
};
constexpr NumberWords kHundred{"sz\xA0z", nullptr, nullptr, "sz\xA0zadik", "sz\xA0zad"};
constexpr NumberWords kThousand{"ezer", "ezr", nullptr, "ezredik", "ezred"};
constexpr NumberWords kMillion{"milli\xA2", nullptr, nullptr, "milliomodik", "milliomod"};
// Without a fraction word, a denominator ending in nine or more zeros finds nothing on the
// fraction try.
constexpr NumberWords kBillion{"milli\xA0rd", nullptr, nullptr, "milli\xA0rdadik", nullptr};
constexpr NumberWords kZero{"nulla", "null\xA0", nullptr, "nulladik", nullptr};
constexpr const char* kFirstOrdinal = "els\x93";  // 1. written as an ordinal
constexpr const char* kFirstOrdinalPlain = "else";  // 1 read as an ordinal ("elseje")

// Decimal fractions by the digits after the separator.
const char* DecimalWord(int digits) {
    // The count of decimals picks the word: 3,14 has two and gives "század". A count of 0 or above
    // 8 gives null, which TryWord turns into no match.
    if (digits == 1) return "tized";
    if (digits == 2) return "sz\xA0zad";
    if (digits >= 3 && digits <= 5) return "ezred";
    if (digits >= 6 && digits <= 8) return "milliomod";
    return nullptr;
}

bool IsCanonicalVowel(uint8_t c) {
    switch (c) {
        case 'a': case 'e': case 'i': case 'o': case 'u': case 0xA0: case 0x82: case 0xA1: case 0xA2: case 0x94:
        case 0x93: case 0xA3: case 0x81: case 0x96:
            return true;
        default:
            return false;
    }
}

// Joins `word` and the suffix (dropping the word's last letter when both
// meet in the same digraph) and segments it with numeral stems.
bool TryWord(Analyzer& an, const char* word, const uint8_t* suffix, int suffixLength, uint32_t mode) {
    if (word == nullptr) return false;
    std::string joined(word);
    static const char* const kDigraphs[] = {"gy", "ly", "ny", "ty", "sz", "dz", "cs", "zs"};
    // Hungarian writes a doubled digraph with its first letter doubled only: "egy" and "gyel"
    // become "eg" + "gyel" = "eggyel", and 20-szal becomes "hússzal". Without the drop the joined
    // word would be misspelt.
    for (const char* d : kDigraphs) {
        if (joined.size() >= 2 && joined.compare(joined.size() - 2, 2, d) == 0 && suffixLength >= 2 &&
            std::memcmp(suffix, d, 2) == 0) {
            joined.pop_back();
            break;
        }
    }
    joined.append(reinterpret_cast<const char*>(suffix), static_cast<size_t>(suffixLength));
    // Checked after the join, since the limit applies to word and suffix together; a longer word
    // counts as no match, not as a failure.
    if (joined.size() > static_cast<size_t>(kHuMaxWord)) return false;
    SegmentRecord result;
    // Room for one record is enough because only the existence of a segmentation matters. The
    // numeral flag is set whatever the caller's mode holds; the other mode bits pass through.
    const int n = segment_word(*an.lexicon, reinterpret_cast<const uint8_t*>(joined.data()),
                               static_cast<int>(joined.size()), kHuSegNumerals | (mode & ~kHuSegNumerals), &result, 1);
    // A negative count is a failure, so it must not be taken for "no match"; throwing also ends
    // the remaining tries.
    if (n < 0) throw AnalysisFailure{n};
    return n > 0;
}

}  // namespace

bool ordinal_suffix_ok(const uint8_t* s, int n) {
    int i = 0;
    if (i < n && s[i] == 'j') ++i;
    // An empty suffix or a lone "j" ends here, before s[i] is read.
    if (i >= n) return false;
    const uint8_t c = s[i];
    // For "je" the j is skipped and the final e accepted; "en" is refused because its e stands
    // before a consonant, while "én" passes below.
    if (i + 1 >= n || IsCanonicalVowel(s[i + 1])) return c == 'a' || c == 'e' || c == 'i';
    return c == 0xA0 || c == 0x82 || c == 'i';
}

int analyze_numeral(Analyzer& an, const uint8_t* numeral, int numeralLength, const uint8_t* suffix, int suffixLength,
                    uint32_t mode) {
    const CharTables& t = *an.tables;
    if (numeralLength < 2 || suffixLength <= 0) return 0;
    // The last byte is the hyphen, so this is the character in front of it; the length check above
    // keeps the index in range.
    const uint8_t before = numeral[numeralLength - 2];
    {
        if ((t.classes[before] & (HU_CH_SYMBOL | HU_CH_SYMBOL_SUFFIX)) != 0) {
            // Several entries may share one character, so a name that fails does not end the
            // search.
            for (uint32_t k = 0; k < t.symbol_count; ++k) {
                const HuSymbol& symbol = t.symbols[k];
                if (symbol.character != before) continue;
                std::string name;
                for (uint32_t i = 0; i < symbol.name_length; ++i) {
                    name.push_back(static_cast<char>(t.to_canonical[static_cast<uint8_t>(symbol.name[i])]));
                }
                if (TryWord(an, name.c_str(), suffix, suffixLength, mode)) return 1;
            }
            return 0;
        }
        // The number words are Hungarian, so another lexicon stops here; symbols were handled
        // earlier because their names come from the tables.
        if (!an.lexicon->hungarian) return 0;
        const bool periodOrdinal = before == '.';
        int last = numeralLength - 2 - (periodOrdinal ? 1 : 0);  // the last digit
        bool fraction = false;
        int decimals = -1;
        int first = last + 1;
        // Scans leftwards over the final run of digits and lets the first other byte decide the
        // kind: in 1/4 the run is "4" and the slash marks a fraction; in 3,14 the separator at
        // index 1 with last = 3 gives two decimals.
        for (int i = last; i >= 0; --i) {
            const uint8_t b = numeral[i];
            if ((t.classes[b] & HU_CH_DIGIT) != 0) {
                first = i;
                continue;
            }
            if ((t.classes[b] & HU_CH_SLASH) != 0) {
                fraction = true;
            } else if ((t.classes[b] & HU_CH_DECIMAL) != 0 && !periodOrdinal) {
                decimals = last - i;
            }
            break;
        }
        std::string digits;
        for (int i = first; i <= last && i >= 0; ++i) digits.push_back(static_cast<char>(numeral[i]));
        const NumberWords* words = nullptr;
        const char* ordinal = nullptr;
        const char* fractionWord = nullptr;
        size_t zeros = 0;
        while (zeros < digits.size() && digits[digits.size() - 1 - zeros] == '0') ++zeros;
        // Must come first: past this test a nonzero digit stands before the trailing zeros, so the
        // table lookups below get an index from 1 to 9.
        if (digits.empty() || zeros == digits.size()) {
            words = &kZero;
        } else if (zeros == 0) {
            const int d = digits.back() - '0';
            words = &kUnits[d];
            if (d == 1 && digits.size() == 1) ordinal = periodOrdinal ? kFirstOrdinal : kFirstOrdinalPlain;
            if (d == 2 && digits.size() == 1) ordinal = "m\xA0sodik";
        } else if (zeros == 1) {
            // The digit before the single zero selects the word: 120 reads as 20.
            words = &kTens[digits[digits.size() - 2] - '0'];
        } else if (zeros == 2) {
            words = &kHundred;
        } else if (zeros < 6) {
            // Three to five zeros, so 45000 is read through "ezer".
            words = &kThousand;
        } else if (zeros < 9) {
            words = &kMillion;
        } else {
            words = &kBillion;
        }
        if (ordinal == nullptr) ordinal = words->ordinal;
        fractionWord = words->fraction;

        // A period rules out the cardinal words: "5." is not tried as "öt".
        if (!periodOrdinal) {
            for (const char* w : {words->cardinal, words->variant1, words->variant2}) {
                if (TryWord(an, w, suffix, suffixLength, mode)) return 1;
            }
        }
        const bool plain = !fraction && decimals < 0;
        // Without a period the suffix itself must look ordinal: 1-je joins "else" and "je" into
        // "elseje". With a period that test is skipped.
        if ((plain || periodOrdinal) && ordinal != nullptr && (periodOrdinal || ordinal_suffix_ok(suffix, suffixLength))) {
            if (TryWord(an, ordinal, suffix, suffixLength, mode)) return 1;
        }
        if (fraction && TryWord(an, fractionWord, suffix, suffixLength, mode)) return 1;
        if (decimals >= 0 && TryWord(an, DecimalWord(decimals), suffix, suffixLength, mode)) return 1;
    }
    return 0;
}

}  // namespace nlp::hu
