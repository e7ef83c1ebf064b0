// Writes the seed corpus of the Japanese section fuzz target
// (ja_section_fuzz.cpp): each seed a string's length byte, the string and
// an engine section of tests/support/ja_section_writer: the smallest
// section, one with full-width runs, one with empty arcs and a trie of two
// patterns, one laid out as the IPADIC converter lays sections out, and that one
// with its trie's nodes a level at a time.
//
//   ja_seed_corpus DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "support/ja_section_writer.h"

using nlp::test::JaArcDesc;
using nlp::test::JaSectionRecipe;
using nlp::test::JaTrieNodeDesc;

namespace {

std::vector<uint8_t> Seed(const std::string& text, const JaSectionRecipe& recipe) {
    std::vector<uint8_t> seed{static_cast<uint8_t>(text.size())};
    seed.insert(seed.end(), text.begin(), text.end());
    const std::vector<uint8_t> section = nlp::test::WriteJaSection(recipe);
    seed.insert(seed.end(), section.begin(), section.end());
    return seed;
}

// The trie of the patterns "a", "ab" and "b" with their arcs.
std::vector<JaTrieNodeDesc> TrieOfPatterns(const std::vector<JaArcDesc>& a, const std::vector<JaArcDesc>& ab,
                                           const std::vector<JaArcDesc>& b) {
    JaTrieNodeDesc root, nodeA, nodeAb, nodeB;
    root.children = {{'a', 1}, {'b', 3}};
    nodeA.depth = 1;
    nodeA.children = {{'b', 2}};
    nodeA.arcs = a;
    nodeAb.depth = 2;
    nodeAb.failure = 3;
    nodeAb.arcs = ab;
    nodeB.depth = 1;
    nodeB.arcs = b;
    return {root, nodeA, nodeAb, nodeB};
}

// The same trie with its nodes a level at a time (root, a, b, ab), as the
// IPADIC converter writes them, so that the loader takes its depth-order
// road for the failure links.
std::vector<JaTrieNodeDesc> TrieOfPatternsByLevel(const std::vector<JaArcDesc>& a, const std::vector<JaArcDesc>& ab,
                                                  const std::vector<JaArcDesc>& b) {
    std::vector<JaTrieNodeDesc> nodes = TrieOfPatterns(a, ab, b);
    JaTrieNodeDesc root = nodes[0], nodeA = nodes[1], nodeAb = nodes[2], nodeB = nodes[3];
    root.children = {{'a', 1}, {'b', 2}};
    nodeA.children = {{'b', 3}};
    nodeAb.failure = 2;
    return {root, nodeA, nodeB, nodeAb};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    JaSectionRecipe wide;
    wide.classes = 57;
    wide.transitions = {{1, 2, 51, 1, 0}, {2, 2, 51, 1, 10}, {1, 2, 57, 1, 5}, {2, 2, 19, 1, 0}, {2, 2, 26, 1, 3}};
    JaSectionRecipe rich;
    rich.states = 3;
    rich.transitions = {{1, 3, 26, 1, 0}, {3, 2, 26, 2, 7}};
    rich.emptyArcs = {{}, {}, {{2, 0, 3, 1}}};
    rich.trie = TrieOfPatterns({}, {{3, 2, 2, 0}, {1, 3, 1, 4}}, {{3, 3, 0, 1}});
    rich.finals = "2 FINAL\n3 x\n";
    rich.outputs = "1 A 3 .\n2 B 100 *\n3 . . x\n";
    // Laid out as the IPADIC converter lays it out: right-class states 1
    // and 5 with empty arcs to left-class states 3 and 4 and the final
    // state 2, patterns from the left to the right classes, so that the
    // index makes the cells of 2, 3 and 4 when asked for.
    JaSectionRecipe layered;
    layered.states = 5;
    layered.transitions = {{3, 5, 26, 1, 9}};
    layered.emptyArcs = {{{0, 3, 0, 2}, {0, 4, 0, 1}, {0, 2, 0, 6}},
                         {},
                         {},
                         {},
                         {{0, 3, 0, 5}, {0, 4, 0, 2}, {0, 2, 0, 0}, {0, 4, 0, 0}}};
    layered.trie = TrieOfPatterns({{3, 5, 1, 2}, {4, 5, 2, 1}}, {{3, 1, 1, 1}, {4, 5, 2, 3}}, {{4, 1, 2, 2}});
    layered.outputs = "1 A 3 .\n2 B 5 .\n";
    JaSectionRecipe byLevel = layered;
    byLevel.trie = TrieOfPatternsByLevel({{3, 5, 1, 2}, {4, 5, 2, 1}}, {{3, 1, 1, 1}, {4, 5, 2, 3}}, {{4, 1, 2, 2}});
    const std::vector<std::vector<uint8_t>> seeds = {
        Seed("ababba", layered),
        Seed("abc", JaSectionRecipe{}),
        Seed("\x82\xA0\x82\xA2\x93\xFA\x96\x7B" "a1!\xB6\xDE", wide),
        Seed("1abab!ba", rich),
        Seed("abbaab", byLevel),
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
