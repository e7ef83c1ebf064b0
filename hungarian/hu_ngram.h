// The last strategy of the suggester (hungarian/hu_suggest.h): candidates
// from the letter n-gram model of Hungarian (tables/hu_ngram_tables.h).
// The generator scores each letter of a word by its three-letter sequence,
// proposes one inserted or replaced letter at each implausible place (or
// anywhere when none is implausible), and the strategy tests the proposals
// best score first.
#ifndef NLP_HUNGARIAN_HU_NGRAM_H
#define NLP_HUNGARIAN_HU_NGRAM_H

#include <cstdint>
#include <string>
#include <vector>

#include "hungarian/hu_suggest.h"
#include "tables/hu_ngram_tables.h"

namespace nlp::hu {

constexpr size_t kHuNgramMaxWord = 50;
constexpr int kHuNgramThreshold = -128;
constexpr int kHuNgramAbsent = -10000;
constexpr size_t kHuNgramMaxPlaces = 3;
constexpr uint32_t kHuLanguageIdHungarian = 1038;

// The model's tables (tables/hu_ngram_tables.h describes them).
struct NgramModel {
    const uint8_t* letter_map = nullptr;    // 256 bytes
    const uint8_t* letter_flags = nullptr;  // 256 bytes, by model letter
    const int8_t* letter_scores = nullptr;  // 256 scores, by model letter
    const HuNgramPair* pairs = nullptr;
    size_t pair_count = 0;
    const uint8_t* lists = nullptr;
    size_t list_bytes = 0;
};

enum class NgramMode { kInsert = 0, kReplace = 1 };

// The score of a letter next to the word's edge: 0 for the boundary,
// kHuNgramAbsent for a letter without one.
int letter_score(uint8_t byte);
// The score of c after a b: letter_score(b) when c is the boundary, else
// the listed score, or kHuNgramAbsent.
int trigram_score(uint8_t a, uint8_t b, uint8_t c);

// One change of a candidate: a letter inserted before, or replacing, the
// byte at `position` of the word.
struct NgramEdit {
    size_t position = 0;
    uint8_t letter = 0;  // a model letter (small)
    int score = 0;
};

struct NgramGenerator {
    std::string word;  // at most 50 bytes
    NgramMode mode = NgramMode::kInsert;
    bool too_many = false;
    // The proposals of each implausible place (of the sweeping position
    // when there is none), in the order they are combined.
    std::vector<std::vector<NgramEdit>> places;
    std::vector<size_t> cursor;
    bool exhausted = false;
    std::string candidate;
    std::vector<NgramEdit> edits;  // the changes of the current candidate
};

void ngram_setup(NgramGenerator& g, const std::string& word, NgramMode mode);
// The next candidate and its score, or null when there is none.
const std::string* ngram_next(NgramGenerator& g, int* score);

// The strategy on `word`: the go-on value.
int ngram_strategy(Suggester* s, const std::string& word, size_t start, int level, uint32_t kinds);
// Runs the strategy for Hungarian (language id 1038) only; 1 otherwise.
int ngram_dispatch(Suggester* s, const std::string& word, size_t start, uint32_t kinds, uint32_t language_id);

#ifdef NLP_TEST_HOOKS
// Replaces the generated model with `model` (null: the generated one
// again), for tests that need a small model of their own.
void ngram_use_model_for_test(const NgramModel* model);
#endif

}  // namespace nlp::hu

#endif  // NLP_HUNGARIAN_HU_NGRAM_H
