// Writes Japanese engine sections (segment/japanese.h) for tests and fuzz
// seeds: states, class transitions, empty arcs, a pattern trie and the two
// text lists, with the sizes the format derives from them.
#ifndef NLP_TESTS_SUPPORT_JA_SECTION_WRITER_H
#define NLP_TESTS_SUPPORT_JA_SECTION_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace nlp::test {

struct JaTransitionDesc {
    uint16_t from = 0;
    uint16_t to = 0;
    uint16_t wordClass = 0;
    uint32_t output = 0;
    uint32_t cost = 0;
};
struct JaArcDesc {
    uint16_t from = 0;  // trie arcs only
    uint16_t to = 0;
    uint32_t output = 0;
    uint32_t cost = 0;
};
struct JaTrieNodeDesc {
    uint16_t depth = 0;
    uint32_t failure = 0;  // index of the node in the recipe (0 the root)
    std::vector<JaArcDesc> arcs;
    std::vector<std::pair<uint16_t, uint32_t>> children;  // character, node index; sorted by character
};

struct JaSectionRecipe {
    uint16_t initialState = 1;
    uint16_t finalState = 2;
    uint32_t states = 2;
    uint32_t maxWordLength = 39;
    uint16_t classes = 26;
    std::vector<JaTransitionDesc> transitions = {{1, 2, 26, 1, 0}};
    std::vector<std::vector<JaArcDesc>> emptyArcs;  // per state 1..N (missing: none)
    std::vector<JaTrieNodeDesc> trie = {JaTrieNodeDesc{}};  // empty: S3 0
    std::string finals = "2 FINAL\n";
    std::string outputs = "1 W 7 *\n";
};

// The section's bytes; each class's transitions are chained in recipe order.
std::vector<uint8_t> WriteJaSection(const JaSectionRecipe& recipe);

// Byte offsets of the parts of a written section, for tests that damage it.
struct JaSectionLayout {
    uint32_t classTable = 0, transitions = 0, stateTable = 0, emptyArcs = 0, trieSizeField = 0, trie = 0, finals = 0,
        outputs = 0;
};
JaSectionLayout JaLayoutOf(const JaSectionRecipe& recipe);

// The spelling of the nibble key of double-byte bytes, as a Japanese word
// list holds it (codes 1..16 are the letters a..p): each byte two codes,
// high half first, the first two exchanged.
std::string NibbleKey(const std::string& bytes);

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_JA_SECTION_WRITER_H
