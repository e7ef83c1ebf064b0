// A writer of the dictionary automaton's engine sections for tests and the
// fuzz corpus. segment/automaton.h describes the layout; this writer only
// lays out what a test spells: symbols, arcs, rows, maps, registers and
// constraints. WordAutomaton builds the kind of automaton that
// tools/th_automaton.py writes, from a few words, as a plain letter tree.
#ifndef NLP_TESTS_SUPPORT_AUTOMATON_WRITER_H
#define NLP_TESTS_SUPPORT_AUTOMATON_WRITER_H

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace nlp::test {

struct AutArcDesc {
    std::vector<uint8_t> input;    // the label, or its input part
    std::vector<uint8_t> output;   // the output part (not for kAutArcWholeLabel)
    uint32_t target = 0;
    uint8_t flags = 0;
    uint16_t wordClass = 0;        // with constraints
};

struct AutSectionDesc {
    uint32_t symbols = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    std::vector<AutArcDesc> arcs;
    std::vector<std::array<uint8_t, 256>> rows;
    uint32_t outSize = 0;
    std::vector<std::vector<uint8_t>> outputs;   // per symbol, at most outSize bytes
    std::vector<uint8_t> classes;                // per symbol
    // secondStage (no registers), secondStageRegisters, spare, firstStage, outputMap
    std::array<std::array<uint8_t, 256>, 5> maps{};
    std::vector<uint32_t> features, tags;        // per symbol (empty: zeros)
    uint32_t headerWords[3] = {0, 0, 0};          // H3, H7, H8
    // Registers (registers > 0).
    uint32_t registers = 0;
    uint32_t actColumns = 0;
    uint32_t epsilonColumn = 0;
    std::vector<uint8_t> values;
    std::vector<std::vector<uint8_t>> accepted;       // per register
    std::vector<uint16_t> actions;                    // symbols x actColumns
    std::vector<std::vector<uint16_t>> actionRows;    // each registers long
    // Constraints (non-empty: one entry per class): {successor, next class}.
    std::vector<std::vector<std::pair<uint16_t, uint16_t>>> successors;
    uint8_t trailerLast = 0;
    const char* trailer = "0123456789";

    std::vector<uint8_t> Write() const;
};

// The 1359-byte section of zeros: 17 zero header words, five zero maps and
// the trailer.
std::vector<uint8_t> MinimalAutomatonSection(uint8_t trailerLast = '9');

// The automaton of `words` (letter codes), laid out as tools/th_automaton.py
// lays out its automata: symbols 2 (word end, class 1), 4 (boundary, class
// 0) and one per letter from 6 (class 0x0F) whose character byte is
// 0x40 + its place; one state per distinct start of a word, its letter arcs
// in letter order, then at a word end (with `split`) its arc back to START
// and its arc to END; a state with `wide` or more letters dispatches, each
// letter arc followed by its own copy of the boundary arc, the end of the
// input sent to the end arc and other symbols to the boundary arc. The
// output map turns the blank 32 into 191 and the carriage return 13 into
// 255. Every label is one string (flag 4).
AutSectionDesc WordAutomaton(const std::vector<std::vector<uint8_t>>& words, bool split, uint32_t wide = 6);

// Hand-made automata over the letter codes 1-3 (a, b, c), for the tests of
// the walk and the fuzz corpus:
// a register that counts, so that of "a"s and a "b" only "ab" is accepted;
AutSectionDesc CountingAutomaton();
// the words "ab" of class 1 and "c" of class 2, where only class 2 may
// follow class 1;
AutSectionDesc ClassAutomaton();
// "ab" with two analyses (tag N with feature 1, tag V with feature 2), its
// labels in input and output parts.
AutSectionDesc AnalysisAutomaton();

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_AUTOMATON_WRITER_H
