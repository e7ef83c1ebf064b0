// Writes Arabic engine sections (the format in morph/arabic.h) from a
// model: pattern sets with their templates and records, prefix and suffix
// tables, feature rows and a lexicon that the writer sorts and lays out in
// groups at the fixed record numbers. FixAr() is the small data set of the
// tests: an identity noun-1 pattern, one verb pattern, one lexicon group,
// the prefixes و and ال and the suffixes ه and ها. The tests, the fuzz
// seeds and tools/hunspell_to_arabic write their sections with it.
#ifndef NLP_TOOLS_ARABIC_WRITER_H
#define NLP_TOOLS_ARABIC_WRITER_H

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tools/text_encoding.h"

namespace nlp::tools {

// The engine letters of a UTF-8 text of Arabic letters and ASCII digits;
// throws std::invalid_argument for another character.
std::vector<uint8_t> ArabicCodes(std::string_view utf8);
// The same text in code page 1256.
std::string ArabicCp1256(std::string_view utf8);
// UTF-8 to code points, throwing std::invalid_argument past three-byte
// sequences (the tools and benchmarks that read Hunspell's files share it;
// EncodeUtf8 of text_encoding.h turns them back).
std::u32string DecodeUtf8(std::string_view utf8);
// True when every character of the UTF-8 text is an Arabic letter the
// engine knows.
bool IsArabicWord(std::string_view utf8);

// The letter class the engine gives a letter code, and a letter of a class.
uint16_t ArLetterClass(uint8_t code);
uint8_t ArClassLetter(uint16_t cls);

using ArFeatureBits = std::array<uint8_t, 20>;
ArFeatureBits ArAllFeatures();
ArFeatureBits ArFeaturesOf(std::initializer_list<unsigned> features);

// Pattern bits and lexicon bits from their fields.
uint16_t ArPatternBits(unsigned kind, unsigned first = 0, unsigned second = 0, unsigned suffixCondition = 0,
                       unsigned selector = 0);
uint32_t ArEntryBits(unsigned kind, unsigned first = 0, unsigned second = 0, unsigned stemKind = 0,
                     unsigned featureRow = 0, unsigned exceptionRow = 0);

struct ArRecordDesc {
    uint16_t bits = 0;
    uint8_t link = 0;
    ArFeatureBits features = ArAllFeatures();
    uint16_t suffixKinds = 0;  // bit k - 1 (from the most significant) refuses suffix kind k
};

struct ArTemplateDesc {
    std::vector<uint8_t> text;
    std::vector<ArRecordDesc> records;
};

// A pattern and where its bitmaps place it: it fits the stem lengths listed;
// a position holding a letter of the pattern text allows only that letter's
// class, any other position every class (noun-1 patterns, which the core's
// last letter selects: the class of the text's first letter at position 1,
// every class when that is a placeholder).
struct ArPatternDesc {
    std::vector<uint8_t> text;
    uint8_t flag = 0;
    std::vector<ArTemplateDesc> templates;
    std::vector<unsigned> lengths;
};

struct ArAffixDesc {
    std::vector<uint8_t> text;
    ArFeatureBits features = ArAllFeatures();
    uint8_t kind = 1;  // suffixes
};

struct ArEntryDesc {
    std::vector<uint8_t> word;
    uint16_t value = 0;
    uint8_t link = 0;
    uint32_t bits = 0;
};

struct ArabicData {
    std::vector<ArPatternDesc> verbs;    // pattern number = position (at most 720)
    std::vector<ArPatternDesc> nouns1;   // at most 16
    std::vector<ArPatternDesc> nouns2;   // at most 32
    std::vector<ArAffixDesc> prefixes;   // the empty prefix is added last, with emptyPrefix's features
    std::vector<ArAffixDesc> suffixes;   // the empty suffix likewise (kind 1)
    ArFeatureBits emptyPrefix = ArAllFeatures();
    ArFeatureBits emptySuffix = ArAllFeatures();
    std::vector<ArEntryDesc> lexicon;    // at most 29,711 records, in any order
    std::array<ArFeatureBits, 64> stemFeatures = {};
    std::array<ArFeatureBits, 32> classFeatures = {};

    ArabicData();
    // The section. Throws std::invalid_argument for a model the format
    // cannot hold.
    std::vector<uint8_t> Write() const;
};

// Section items by number (1-22) and their offsets in a written section, for
// tests that damage one.
struct ArSectionLayout {
    std::array<size_t, 23> item{};  // item[k] = offset of item k; item[0] = the size
};
ArSectionLayout ArLayoutOf(const std::vector<uint8_t>& section);

constexpr uint16_t kFixArNounLink = 1;
constexpr uint16_t kFixArVerbLink = 2;
ArabicData FixAr();

}  // namespace nlp::tools

#endif  // NLP_TOOLS_ARABIC_WRITER_H
