// Writes the Hebrew speller's root-and-pattern data for tests: the affix
// tables with their analysis lists, affix and feature codes, pattern
// strings, records, length codes and cells, the root index and the
// skeleton table with their root records, as index sections 0 to 12 and a
// root area (layout in morph/he_roots.h). Letters are code page 862 bytes.
#ifndef NLP_TESTS_SUPPORT_HEBREW_ROOT_WRITER_H
#define NLP_TESTS_SUPPORT_HEBREW_ROOT_WRITER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nlp::test {

// One analysis of an affix: kind, affix code (five characters), and for
// suffixes the column filter (20 any) and, for long suffixes, the feature
// code (three characters).
struct HeAffixAnalysis {
    uint8_t kind;
    std::string code;
    uint8_t column = 20;
    std::string feature = "000";
};

// A pattern of the cell (prefix kind, column, stem length): strings 0 to 3
// ('X' a root slot) and its affix code.
struct HePatternSpec {
    uint8_t prefixKind;
    uint8_t column;
    std::string surface, form, root, lemma;
    std::string code;
};

// A root record: four letters (a three-letter root ends in a space), its
// column and its two prefix-kind masks.
struct HeRootSpec {
    std::string letters;
    uint8_t column;
    uint8_t mask;
    uint8_t longMask;
};

// A skeleton's root records in the root area. aligned: the block ends on a
// 512-byte boundary in the root area, its records followed by one that
// begins with a space and then by `hidden`, which a reader must never use.
struct HeRootBlock {
    std::vector<HeRootSpec> roots;
    bool aligned = false;
    std::vector<HeRootSpec> hidden;
};

struct HeRootDataSpec {
    std::map<std::string, std::vector<HeAffixAnalysis>> prefixes, shortSuffixes, longSuffixes;  // "" the empty affix
    std::vector<HePatternSpec> patterns;
    std::map<std::string, std::vector<HeRootSpec>> indexRoots;  // skeletons of 1-3 letters, in memory
    std::map<std::string, HeRootBlock> areaRoots;               // skeletons of 1-4 letters, in the root area
    uint32_t blockBuffer = 2048;  // size of section 15
};

struct HeRootDataImage {
    std::vector<uint8_t> index;  // the index area, sections 0 to 21
    uint32_t offsets[22] = {};
    std::vector<uint8_t> rootArea;
};

HeRootDataImage WriteHeRootData(const HeRootDataSpec& spec);

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_HEBREW_ROOT_WRITER_H
