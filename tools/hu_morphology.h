// The morphology source of tools/make_hu_lexicon: a text that names the
// lexicon's stems, inner morphemes and endings with their categories and
// feature words, and the category matrices, compiled into the source of
// the lexicon writer (tools/hu_lexicon_writer.h).
//
// One statement a line; '#' starts a comment; words are UTF-8 and are
// stored in the engine's canonical letter code (ASCII and the Hungarian
// accented letters á é í ó ö ő ú ü ű, capitals too; ä and Ä; the en dash):
//   stem WORD CATEGORY FEATURES
//       a stem of table 1 (CATEGORY one ASCII character, FEATURES hex)
//   inner MORPHEME CATEGORY FEATURES ATTACH REQUIRED MASK
//       an inner morpheme of table 2: what follows it sees CATEGORY and
//       FEATURES; it attaches as category ATTACH with REQUIRED and MASK
//   ending MORPHEME ATTACH REQUIRED MASK
//       an ending of table 3 (its key is stored reversed)
//   An inner morpheme or ending may be a pattern of {x,y,...} groups, each
//   standing for one of its alternatives ({á,já}{t,n}: át, án, ját, ján).
//   attach MATRIX LEFTS RIGHTS
//       in matrix 1 or 2, every category of LEFTS takes every one of RIGHTS
//   ends MATRIX CATEGORIES
//       these categories may end a word: matrix 1 column 100 (feature bit
//       15 clear), matrix 2 column 97 (bit 15 set)
// A word list adds each word as a stem of category 'W' with features
// 0x8012 (a whole word: bit 4 keeps it out of compounds).
#ifndef NLP_TOOLS_HU_MORPHOLOGY_H
#define NLP_TOOLS_HU_MORPHOLOGY_H

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <tuple>

#include "tools/hu_lexicon_writer.h"

namespace nlp::tools {

constexpr uint8_t kHuWordCategory = 'W';
constexpr uint16_t kHuWordFeatures = 0x8012;

class HuMorphologyBuilder {
public:
    HuMorphologyBuilder();
    // Reads statements; false with "line N: reason" in *error.
    bool Read(std::istream& in, std::string* error);
    // Adds one stem (UTF-8). False when a character has no canonical code.
    bool AddStem(const std::string& word, uint8_t category, uint16_t features);
    // Adds every line of a word list as a whole-word stem; *skipped counts
    // the words that cannot be stored.
    void AddWords(std::istream& in, size_t* added, size_t* skipped);
    const HuLexiconSource& source() const { return source_; }

private:
    bool Statement(const std::string& line, std::string* error);
    uint16_t StemRecord(uint8_t category, uint16_t features);
    uint16_t AttachRecord(uint8_t category, uint16_t required, uint16_t mask);
    void SetBit(int matrix, uint8_t row, uint8_t column);

    HuLexiconSource source_;
    std::map<std::tuple<uint8_t, uint16_t>, uint16_t> stems_;
    std::map<std::tuple<uint8_t, uint16_t, uint16_t>, uint16_t> attachments_;
};

// UTF-8 -> canonical code; false when a character has no canonical code.
bool HuCanonicalFromUtf8(const std::string& utf8, std::string* canonical);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_HU_MORPHOLOGY_H
