// Writes the seed corpus of the automaton fuzz target (automaton_fuzz.cpp):
// each seed a word's length byte, its letter codes and an engine section of
// tests/support/automaton_writer: the minimal section, word automata with
// and without splitting and with dispatch rows, and the hand-made automata
// with registers, class constraints and analyses.
//
//   automaton_seed_corpus DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "support/automaton_writer.h"

using nlp::test::AutSectionDesc;

namespace {

// The length byte carries the analysis capacity and result count in its
// high bits; 0xE0 gives the largest capacity.
std::vector<uint8_t> Seed(const std::vector<uint8_t>& word, const std::vector<uint8_t>& section) {
    std::vector<uint8_t> seed{static_cast<uint8_t>(0xE0 | word.size())};
    seed.insert(seed.end(), word.begin(), word.end());
    seed.insert(seed.end(), section.begin(), section.end());
    return seed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::vector<std::vector<uint8_t>> words = {{1, 2}, {1, 3}, {2}, {1, 2, 3}, {3, 1, 2}, {4}, {5, 6}};
    std::vector<std::vector<uint8_t>> seeds = {
        Seed({1}, nlp::test::MinimalAutomatonSection()),
        Seed({1, 2, 3, 1, 2}, nlp::test::WordAutomaton(words, true).Write()),
        Seed({1, 2, 3}, nlp::test::WordAutomaton(words, false).Write()),
        Seed({1, 3, 2, 5, 6}, nlp::test::WordAutomaton(words, true, 2).Write()),
        Seed({1, 2}, nlp::test::CountingAutomaton().Write()),
        Seed({1, 2, 3, 3}, nlp::test::ClassAutomaton().Write()),
        Seed({1, 2}, nlp::test::AnalysisAutomaton().Write()),
    };
    int n = 0;
    for (const std::vector<uint8_t>& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(seed.data(), 1, seed.size(), file) != seed.size() ||
            std::fclose(file) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%d seeds written to %s\n", n, argv[1]);
    return 0;
}
