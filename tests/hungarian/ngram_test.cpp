// The n-gram candidates: the generator over a small hand-made model (its
// sweep, implausible places and limits), the case of new letters, the
// ranking through the suggester, and the invariants of the generated model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "hungarian/hu_ngram.h"
#include "support/hu_lexicon_fixture.h"

namespace nlp::hu {
namespace {

// A model of the letters a to e: capitals map to small letters, '-' to the
// boundary; the lists are
//   ("  ") a   (" a") b c   (" b") a   (ab) a c   (ba) b
// every entry scoring -1, every single-letter score 0.
struct HandModel {
    uint8_t map[256]{};
    uint8_t flags[256]{};
    int8_t scores[256] = {};
    HuNgramPair pairs[5] = {{0x2020, 0}, {0x2061, 3}, {0x2062, 8}, {0x6162, 11}, {0x6261, 16}};
    uint8_t lists[19] = {'a', 0xFF, 0, 'b', 0xFF, 'c', 0xFF, 0, 'a', 0xFF, 0, 'a', 0xFF, 'c', 0xFF, 0, 'b', 0xFF, 0};
    NgramModel model{};

    HandModel() {
        for (int i = 0; i < 256; ++i) {
            map[i] = static_cast<uint8_t>(i >= 'A' && i <= 'E' ? i + 32 : i);
            flags[i] = 6;
        }
        map[static_cast<uint8_t>('-')] = ' ';
        for (int c = 'a'; c <= 'e'; ++c) flags[c] = 0;
        flags[static_cast<uint8_t>(' ')] = 3;
        model = {map, flags, scores, pairs, 5, lists, sizeof lists};
    }
};

class HuNgramHand : public ::testing::Test {
protected:
    void SetUp() override { ngram_use_model_for_test(&hand_.model); }
    void TearDown() override { ngram_use_model_for_test(nullptr); }
    static std::vector<std::pair<std::string, int>> All(const std::string& word, NgramMode mode) {
        NgramGenerator g;
        ngram_setup(g, word, mode);
        std::vector<std::pair<std::string, int>> out;
        int score = 0;
        while (const std::string* c = ngram_next(g, &score)) out.push_back({*c, score});
        return out;
    }
    HandModel hand_;
};

TEST_F(HuNgramHand, ScoresAndTheSweep) {
    EXPECT_EQ(trigram_score(' ', 'a', 'b'), -1);
    EXPECT_EQ(trigram_score(' ', 'a', 'd'), kHuNgramAbsent);
    EXPECT_EQ(trigram_score('d', 'a', 'b'), kHuNgramAbsent) << "no such pair";
    EXPECT_EQ(trigram_score('a', 'b', '-'), 0) << "before the boundary: the single-letter score";
    EXPECT_EQ(letter_score(' '), 0);
    EXPECT_EQ(letter_score('1'), kHuNgramAbsent);
    // "ab" has no implausible place: one position sweeps it. Inserting b
    // at the start scores -1 + 0 + -1 - (-1); c after a, -1 + -1 + 0 - 0.
    using Out = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(All("ab", NgramMode::kInsert), (Out{{"bab", -1}, {"acb", -2}}));
    EXPECT_EQ(All("ab", NgramMode::kReplace), Out{}) << "a replacement is never the letter it replaces";
}

TEST_F(HuNgramHand, ImplausiblePlaces) {
    NgramGenerator g;
    ngram_setup(g, "ee-ee-ee-ee", NgramMode::kReplace);
    EXPECT_TRUE(g.too_many) << "four implausible places";
    ngram_setup(g, "ee-ee-ee", NgramMode::kReplace);
    EXPECT_FALSE(g.too_many);
    EXPECT_EQ(g.places.size(), 3u);
    ngram_setup(g, "ee-ee-ee", NgramMode::kInsert);
    EXPECT_TRUE(g.too_many) << "a place no letter can mend";
    ngram_setup(g, std::string(51, 'a'), NgramMode::kReplace);
    EXPECT_TRUE(g.too_many) << "51 bytes";
    EXPECT_EQ(ngram_next(g, nullptr), nullptr);
}

// Records every candidate the strategy tests; accepts none or one.
struct Tried {
    std::vector<std::string> words;
    std::string accept;
    size_t stopAfter = 0;
    size_t emitted = 0;
};
int TriedCheck(void* context, const char* candidate, uint32_t) {
    auto& t = *static_cast<Tried*>(context);
    t.words.push_back(candidate);
    return !t.accept.empty() && t.accept == candidate ? 1 : 0;
}
int TriedEmit(void* context, const char* candidate, uint32_t) {
    auto& t = *static_cast<Tried*>(context);
    if (candidate == nullptr) return 1;
    ++t.emitted;
    return t.stopAfter != 0 && t.emitted >= t.stopAfter ? 0 : 1;
}

class HuNgramStrategy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(chartables_create(&tables_), 0);
        const CharTableOptions o{0, ',', '-', '-', '-', kHuLanguageHungarian, kHuCodePage1250};
        ASSERT_EQ(chartables_setup(tables_, o), 0);
        ASSERT_EQ(suggester_create(&s_, tables_, kHuSuggestAll), 0);
    }
    void TearDown() override {
        ngram_use_model_for_test(nullptr);
        suggester_free(s_);
        chartables_free(tables_);
    }
    std::vector<std::string> Run(const std::string& word, Tried& t) {
        s_->check = TriedCheck;
        s_->emit = TriedEmit;
        s_->check_context = &t;
        s_->emit_context = &t;
        s_->go_on = 1;
        s_->candidate_mode = kHuCandidateMode;
        ngram_dispatch(s_, word, 0, 0, kHuLanguageIdHungarian);
        return t.words;
    }
    CharTables* tables_ = nullptr;
    Suggester* s_ = nullptr;
};

TEST_F(HuNgramStrategy, CaseOfNewLetters) {
    HandModel hand;
    ngram_use_model_for_test(&hand.model);
    struct Case {
        const char* word{};
        std::vector<std::string> tried;
    };
    const Case cases[] = {
        {"ab", {"bab", "acb"}},
        {"AB", {"BAB", "ACB"}},  // before a capital at the start; between two capitals
        {"Ab", {"BAb", "Acb"}},  // after a capital and before a small letter it stays small
        {"aB", {"baB", "acB", "aCB"}},  // between a small letter and a capital: both ways
    };
    for (const Case& c : cases) {
        Tried t;
        EXPECT_EQ(Run(c.word, t), c.tried) << c.word;
    }
    Tried other;
    s_->go_on = 1;
    EXPECT_EQ(ngram_dispatch(s_, "ab", 0, 0, 1031), 1) << "Hungarian only";
}

TEST_F(HuNgramStrategy, RanksBestFirstKeepingTheGenerationOrder) {
    // With the generated model: the tested order is the generated order
    // stably sorted by score, the insertions before the replacements.
    const std::string word = test::HuCp1250("ablka");
    std::vector<std::pair<std::string, int>> generated;
    for (NgramMode mode : {NgramMode::kInsert, NgramMode::kReplace}) {
        NgramGenerator g;
        ngram_setup(g, word, mode);
        int score = 0;
        while (const std::string* c = ngram_next(g, &score)) generated.push_back({*c, score});
    }
    ASSERT_GT(generated.size(), 3u);
    std::stable_sort(generated.begin(), generated.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> expected;
    for (const auto& [c, score] : generated) expected.push_back(c);
    Tried t;
    EXPECT_EQ(Run(word, t), expected);
    // A sink that stops after the first accepted candidate stops the walk.
    Tried once;
    once.accept = expected[2];
    once.stopAfter = 1;
    EXPECT_EQ(Run(word, once).size(), 3u);
}

TEST_F(HuNgramStrategy, WordsItDoesNotHandle) {
    for (const std::string& word : {std::string("ablak1"), std::string(51, 'a'), std::string("qu")}) {
        Tried t;
        EXPECT_TRUE(Run(word, t).empty()) << word;
    }
}

TEST(HuNgramModel, GeneratedTableInvariants) {
    ASSERT_GT(kHuNgramPairCount, 500u);
    EXPECT_EQ(kHuNgramPairs[0].pair, 0x2020) << "the boundary pair first";
    for (size_t i = 0; i < kHuNgramPairCount; ++i) {
        if (i > 0) {
            EXPECT_LT(kHuNgramPairs[i - 1].pair, kHuNgramPairs[i].pair);
        }
        const size_t end = i + 1 < kHuNgramPairCount ? kHuNgramPairs[i + 1].offset : kHuNgramListBytes;
        size_t at = kHuNgramPairs[i].offset;
        ASSERT_LT(at, end);
        int previous = 127;
        for (; kHuNgramLists[at] != 0; at += 2) {
            ASSERT_LT(at + 2, end);
            const uint8_t letter = kHuNgramLists[at];
            const int score = static_cast<int8_t>(kHuNgramLists[at + 1]);
            EXPECT_EQ(kHuNgramLetterFlags[letter] & 1, 0) << "a letter that may be proposed";
            EXPECT_LE(score, previous) << "best first";
            EXPECT_LE(score, 0);
            previous = score;
        }
        EXPECT_EQ(at + 1, end) << "each list ends where the next begins";
    }
    // The fixed parts.
    EXPECT_EQ(kHuNgramLetterMap[static_cast<uint8_t>('A')], 'a');
    EXPECT_EQ(kHuNgramLetterMap[0xD5], 0xF5);  // Ő -> ő
    EXPECT_EQ(kHuNgramLetterMap[static_cast<uint8_t>('-')], ' ');
    EXPECT_EQ(kHuNgramLetterMap[0x97], ' ');  // em dash
    EXPECT_EQ(kHuNgramLetterFlags[static_cast<uint8_t>('q')], 6);
    EXPECT_EQ(kHuNgramLetterFlags[0xFB], 0);  // ű
    EXPECT_EQ(kHuNgramLetterFlags[static_cast<uint8_t>(' ')], 3);
    EXPECT_EQ(kHuNgramLetterFlags[10], 7);
    EXPECT_EQ(letter_score('y'), -127);
    EXPECT_EQ(letter_score('a'), 10);
    EXPECT_EQ(letter_score(0xFB), -91);
    EXPECT_EQ(letter_score('5'), kHuNgramAbsent);
}

}  // namespace
}  // namespace nlp::hu
