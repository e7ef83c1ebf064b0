// Writes the Hebrew speller's root-and-pattern data for tests: the affix
// tables with their analysis lists, affix and feature codes, pattern
// strings, records, length codes and cells, the root index and the
// skeleton table with their root records, as index sections 0 to 12 and a
// root area (layout in morph/he_roots.h) for HebrewData of
// hebrew_writer.h. Letters are code page 862 bytes.
//
// FixHer() is FIX-HER: FIX-HE with the root-and-pattern data of
// FixHerRoots() (its comment lists the words it is made for) and a
// frequency table with two keys of one word. Affixes and roots are written
// with the regular forms of their letters, as the speller reads a word.
#ifndef NLP_TESTS_SUPPORT_HEBREW_ROOT_WRITER_H
#define NLP_TESTS_SUPPORT_HEBREW_ROOT_WRITER_H

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/hebrew_writer.h"

namespace nlp::test {

// One analysis of an affix: kind, affix code (five characters), and for
// suffixes the column filter (20 any) and, for long suffixes, the feature
// code (three characters).
struct HeAffixAnalysis {
    uint8_t kind = 0;
    std::string code;
    uint8_t column = 20;
    std::string feature = "000";
};

// A pattern of the cell (prefix kind, column, stem length): strings 0 to 3
// ('X' a root slot) and its affix code.
struct HePatternDesc {
    uint8_t prefixKind = 0;
    uint8_t column = 0;
    std::string surface, form, root, lemma;
    std::string code;
};

// A root record: four letters (a three-letter root ends in a space), its
// column and its two prefix-kind masks.
struct HeRootDesc {
    std::string letters;
    uint8_t column = 0;
    uint8_t mask = 0;
    uint8_t longMask = 0;
};

// A skeleton's root records in the root area. aligned: the block ends on a
// 512-byte boundary in the root area, its records followed by one that
// begins with a space and then by `hidden`, which a reader must never use.
struct HeRootBlock {
    std::vector<HeRootDesc> roots;
    bool aligned = false;
    std::vector<HeRootDesc> hidden;
};

struct HeRootDataDesc {
    std::map<std::string, std::vector<HeAffixAnalysis>> prefixes, shortSuffixes, longSuffixes;  // "" the empty affix
    std::vector<HePatternDesc> patterns;
    std::map<std::string, std::vector<HeRootDesc>> indexRoots;  // skeletons of 1-3 letters, in memory
    std::map<std::string, HeRootBlock> areaRoots;               // skeletons of 1-4 letters, in the root area
};

struct HeRootDataImage {
    std::array<std::vector<uint8_t>, 13> sections;  // index sections 0 to 12
    std::vector<uint8_t> rootArea;
};

HeRootDataImage WriteHeRootData(const HeRootDataDesc& desc);

// CP862 of a UTF-8 text of Hebrew letters, root slots X and spaces.
std::string PatternText(std::string_view utf8);

// `data` with the root-and-pattern data of `desc`.
tools::HebrewData WithRootData(tools::HebrewData data, const HeRootDataDesc& desc);

HeRootDataDesc FixHerRoots();
tools::HebrewData FixHer();

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_HEBREW_ROOT_WRITER_H
