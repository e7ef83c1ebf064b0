// Writes the inflection engine's control block (the layout is described in
// morph/inf_data.h) from a logical lexicon: symbols, pairs, rules, classes
// with their entries, tails, flags, codes, strips and endings, glosses and
// rewrite rules. The letter tree, the rule tables, the partner lists and
// the padding of the paged sections are derived here.
#ifndef NLP_TOOLS_INFLECTION_WRITER_H
#define NLP_TOOLS_INFLECTION_WRITER_H

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/dict_builder.h"

namespace nlp::tools {

// Header fields tests patch (big-endian).
namespace infhdr {
constexpr size_t kVersion = 12;
constexpr size_t kEntries = 25;     // u32 E
constexpr size_t kAuxSize = 29;     // u32 F
constexpr size_t kRules = 33;       // u16 R
constexpr size_t kClasses = 49;     // u16 Y
constexpr size_t kTable42 = 77;     // u16 Q9
constexpr size_t kIndirect = 81;    // u16 X
}  // namespace infhdr

struct InfLexicon {
    std::string name = "fixture";
    std::string version = "10.23.96";
    // The surface alphabet: surface[s] is the engine letter of surface
    // symbol s. Symbols from firstLetter on are reached by the symbol map.
    std::vector<uint8_t> surface;
    uint8_t firstLetter = 0;
    uint16_t lexicalCount = 0;
    // The allowed (lexical, surface) pairs; pair i has column i + 1.
    std::vector<std::pair<uint8_t, uint8_t>> pairs;
    struct Rule {
        uint8_t initial = 1;
        // next[state - 1][column]: the state after the step, 0 forbids it;
        // a column beyond a state's row goes to state 1.
        std::vector<std::vector<uint8_t>> next;
        std::vector<uint8_t> final;  // per state, nonzero = final
    };
    std::vector<Rule> rules;
    struct Entry {
        std::vector<uint8_t> letters;  // lexical symbols; the last one ends the class
        std::vector<uint8_t> tail;     // lexical symbols of its tail
        uint16_t next = 0;             // the continuation class
        int gloss = -1;                // index in glosses: the entry is indirect
    };
    struct Class {
        uint8_t flags = 0;
        uint8_t code = 0;
        uint8_t strip = 0;
        int ending = -1;  // index in endings; -1: no base form (65535)
        std::vector<Entry> entries;
    };
    std::vector<Class> classes;
    std::vector<std::vector<uint8_t>> endings;  // lexical symbols
    struct Gloss {
        std::string text;  // engine letters
        uint8_t code = 0;
        std::vector<uint8_t> features;
    };
    std::vector<Gloss> glosses;
    std::vector<std::string> rewrites;  // "left=right", engine letters
    uint8_t nullSymbol = 0, silentSymbol = 0, wordEndSurface = 0, wordEndLexical = 0;
    std::array<uint8_t, 3> boundary{};
    uint16_t rootClass = 0, wordEndClass = 0, featureBound = 0;
    std::array<uint8_t, 256> inputMap{}, outputMap{};
    uint32_t auxSize = 0;             // F
    std::array<uint16_t, 10> kept{};  // Q1 to Q10
};

std::vector<uint8_t> WriteInflectionBlock(const InfLexicon& lexicon);

// Every count 0: the smallest block that loads (898 bytes).
InfLexicon EmptyInflectionLexicon();

// The fixture of the engine's tests, in engine letters a-z (lexical and
// surface symbols 3-28), with '#' the word end, '0' the null symbol and
// lexical 'A' (symbol 29) spelled a, e, i or o. Classes:
//   0 root: one entry (boundary 1) into 1;
//   1 stems (flag 1: entering it starts a morpheme): kala, talo, talo
//     again, tAtA, kuu (with the gloss "X", features 1 and 3) into 2,
//     tAtA into 5, and the stem "ovi" into 4;
//   2 paradigm: the endings "", "ssa", "n" to the word end, and "" back
//     into 1 (compounds); base ending "";
//   3 the word end (base ending "");
//   4 a paradigm without a base form (65535): "" and "ssa";
//   5 a paradigm "" / "t" whose base ending is "n".
// One rule that allows every pair; identity pairs; the rewrite "ks=x".
// Dictionary letter codes: 1-26 for a-z, 28 for the mark '+', 191 for the
// separator.
InfLexicon InflectionFixture();

// Appends to `built` an engine section whose data are `block` and points
// the header at it.
void AppendInflectionSection(BuiltDictionary& built, const std::vector<uint8_t>& block);

// A dictionary of language index `languageIndex` whose engine section
// holds `block`, marked (header byte 1, 0x01) for the engine's morpheme
// boundaries in hyphenation.
BuiltDictionary InflectionDictionary(const std::vector<uint8_t>& block, uint8_t languageIndex = 33);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_INFLECTION_WRITER_H
