// The suggester with recording callbacks: the order of the strategies, the
// edits that find typical misspellings, the two-edit passes, the length
// limits, splits, and a sink that stops the run.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "hungarian/hu_suggest.h"
#include "support/hu_lexicon_fixture.h"

namespace nlp::hu {
namespace {

// Accepts the words of a set; records every candidate and every verdict.
struct Recorder {
    // Holds code page 1250 bytes, because candidates are compared with it exactly as the suggester
    // passes them.
    std::set<std::string> accept;
    std::vector<std::string> tried;
    std::vector<std::string> emitted;
    std::vector<uint32_t> kinds;  // of every emit, accepted or not
    std::vector<uint32_t> emittedKinds;
    size_t stopAfter = 0;         // 0: never stop
    int error = 0;                // a check answers this when nonzero
};

// Records the candidate before it answers, so a check that ends in an error still counts as tried.
// The answer is 1 for an accepted word, 0 for a refused one, or the preset error code.
int Check(void* context, const char* candidate, uint32_t) {
    auto& r = *static_cast<Recorder*>(context);
    r.tried.push_back(candidate);
    if (r.error != 0) return r.error;
    return r.accept.count(candidate) != 0 ? 1 : 0;
}

// A null candidate reports an edit without an accepted word: its kind is noted and the run goes
// on. For a real candidate the answer 0 asks the suggester to stop, which happens once stopAfter
// words have been taken.
int Emit(void* context, const char* candidate, uint32_t kinds) {
    auto& r = *static_cast<Recorder*>(context);
    r.kinds.push_back(kinds);
    if (candidate == nullptr) return 1;
    r.emitted.push_back(candidate);
    r.emittedKinds.push_back(kinds);
    return r.stopAfter != 0 && r.emitted.size() >= r.stopAfter ? 0 : 1;
}

class HuSuggest : public ::testing::Test {
protected:
    // The suggester is created on the character tables, so they have to be created and set up
    // first; TearDown releases the two in the opposite order.
    void SetUp() override {
        ASSERT_EQ(chartables_create(&tables_), 0);
        const CharTableOptions o{0, ',', '-', '-', '-', kHuLanguageHungarian, kHuCodePage1250};
        ASSERT_EQ(chartables_setup(tables_, o), 0);
        ASSERT_EQ(suggester_create(&suggester_, tables_, kHuSuggestAll), 0);
    }
    void TearDown() override {
        suggester_free(suggester_);
        chartables_free(tables_);
    }
    // The recorder is passed twice, once as the context of Check and once as that of Emit. The
    // word goes in as code page 1250, one byte a letter, so the lengths in these tests count
    // letters and bytes alike.
    int Run(Recorder& r, const std::string& utf8, uint32_t flags = 8, uint32_t mode = kHuSuggestAll) {
        const std::string word = test::HuCp1250(utf8);
        return suggest_run(suggester_, &r, &r, Check, Emit, word.c_str(), flags, mode);
    }
    static std::set<std::string> Words(std::initializer_list<const char*> utf8) {
        std::set<std::string> out;
        for (const char* w : utf8) out.insert(test::HuCp1250(w));
        return out;
    }
    CharTables* tables_ = nullptr;
    Suggester* suggester_ = nullptr;
};

// The recorder accepts nothing, so no find can cut the run short and each strategy gets its turn.
TEST_F(HuSuggest, StrategiesRunInTheirOrderTwice) {
    Recorder r;
    EXPECT_EQ(Run(r, "abcdefg", 128 | 8), 1);
    // The edit kind of each first-level candidate, runs folded; the n-gram
    // kinds (10 and 11) as one. The last pass runs the strategies again.
    std::vector<uint32_t> order;
    for (uint32_t k : r.kinds) {
        // The kind of a second edit sits in the second byte, so a value from 0x100 up belongs to a
        // candidate with two edits.
        if (k >= 0x100) continue;  // a second edit
        const uint32_t kind = k == kHuEditNgramInsert ? kHuEditNgramReplace : k;
        if (order.empty() || order.back() != kind) order.push_back(kind);
    }
    const std::vector<uint32_t> pass = {kHuEditSpace,   kHuEditHyphen, kHuEditCase,   kHuEditPeriod,
                                        kHuEditReplace, kHuEditCase,   kHuEditReplace, kHuEditSwap,
                                        kHuEditDouble,  kHuEditDelete, kHuEditNgramReplace};
    // A pass ends with the n-gram kind and starts with the space kind, so folding equal neighbours
    // cannot merge the end of the first pass with the start of the second.
    std::vector<uint32_t> expected = pass;
    expected.insert(expected.end(), pass.begin(), pass.end());
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(r.emitted.empty());
}

TEST_F(HuSuggest, TypicalMisspellings) {
    struct Case {
        const char* word{};
        const char* correct{};
        uint32_t kind{};   // of the edit that finds it
    };
    // The double kind covers more than a repeated letter: ala gains a second l, while %-al gains a
    // k that has no twin beside it.
    const Case cases[] = {
        {"ablka", "ablak", kHuEditSwap},          {"szep", "szép", kHuEditReplace},
        {"hüjeség", "hülyeség", kHuEditReplace},  {"almma", "alma", kHuEditDelete},
        {"ala", "alla", kHuEditDouble},           {"budapest", "Budapest", kHuEditCase},
        {"stb", "stb.", kHuEditPeriod},
        {"yebra", "zebra", kHuEditReplace},       {"tank0nyv", "tankonyv", kHuEditReplace},
        {"%-al", "%-kal", kHuEditDouble},
    };
    for (const Case& c : cases) {
        Recorder r;
        // Only the correct form is acceptable, so the first word emitted must be that form and its
        // kind names the edit that led there.
        r.accept = Words({c.correct});
        EXPECT_EQ(Run(r, c.word), 1) << c.word;
        ASSERT_FALSE(r.emitted.empty()) << c.word;
        EXPECT_EQ(r.emitted[0], test::HuCp1250(c.correct)) << c.word;
        const uint32_t kind = r.emittedKinds[0] & 0xFF;
        EXPECT_EQ(kind, c.kind) << c.word;
    }
}

TEST_F(HuSuggest, TwoTableEditsComeFromTheSecondPasses) {
    Recorder r;
    // From ysak to zsák both y to z and a to á are needed, so no single replacement can reach the
    // accepted word.
    r.accept = Words({"zsák"});
    EXPECT_EQ(Run(r, "ysak"), 1);
    ASSERT_EQ(r.emitted, std::vector<std::string>{test::HuCp1250("zsák")});
    EXPECT_EQ(r.emittedKinds[0], kHuEditReplace << 8 | kHuEditReplace) << "a table edit on a table edit";
}

TEST_F(HuSuggest, LengthLimits) {
    struct Case {
        size_t length{};
        uint32_t kind{};
        bool tried{};
    };
    // Each kind appears with the last length at which it is tried and the next one, where it is
    // not: 62 and 63 bytes for space, hyphen, period and double, 55 and 56 for replace.
    const Case cases[] = {
        {62, kHuEditSpace, true},    {63, kHuEditSpace, false},  {62, kHuEditHyphen, true},
        {63, kHuEditHyphen, false},  {55, kHuEditReplace, true}, {56, kHuEditReplace, false},
        {62, kHuEditPeriod, true},   {63, kHuEditPeriod, false}, {62, kHuEditDouble, true},
        {63, kHuEditDouble, false},
    };
    for (const Case& c : cases) {
        std::string word;
        while (word.size() < c.length) word += "ab";
        // The loop grows the word by two letters, so an odd length overshoots: for 55 it stops at
        // 56 and this cuts one letter off.
        word.resize(c.length);
        Recorder r;
        EXPECT_EQ(Run(r, word, 128 | 8), 1);
        bool seen = false;
        // Only the low byte is compared, so a candidate with a second edit counts as well.
        for (uint32_t k : r.kinds) seen = seen || (k & 0xFF) == c.kind;
        EXPECT_EQ(seen, c.tried) << c.length << " " << c.kind;
    }
    Recorder r;
    // A word of 65 bytes is refused before the first candidate is checked.
    EXPECT_EQ(Run(r, std::string(65, 'a')), kHuSuggestTooLong);
    EXPECT_TRUE(r.tried.empty());
}

TEST_F(HuSuggest, SplitsWhenBothHalvesPass) {
    struct Case {
        const char* word{};
        std::set<std::string> accept;
        const char* split{};   // null: none
    };
    const Case cases[] = {
        {"faalma", {"alma", "fa"}, "fa alma"},
        {"fa,alma", {"alma", "fa"}, "fa, alma"},  // the comma is not part of the left half's check
        {"faalma", {"alma"}, nullptr},
        {"faalma", {"fa"}, nullptr},
        {"almafa", {"alma", "fa"}, nullptr},  // the right half has three bytes at least
    };
    for (const Case& c : cases) {
        Recorder r;
        r.accept = c.accept;
        Run(r, c.word);
        std::vector<std::string> splits;
        for (const std::string& e : r.emitted) {
            // Other strategies may emit accepted words too; only a candidate with a space in it is
            // a split.
            if (e.find(' ') != std::string::npos) splits.push_back(e);
        }
        if (c.split == nullptr) {
            EXPECT_TRUE(splits.empty()) << c.word;
        } else {
            EXPECT_EQ(splits, std::vector<std::string>{c.split}) << c.word;
        }
    }
}

TEST_F(HuSuggest, AStoppedRunStaysStopped) {
    Recorder r;
    r.accept = Words({"alma", "almák", "Alma", "ALMA"});
    r.stopAfter = 1;
    EXPECT_EQ(Run(r, "alam"), 0);
    EXPECT_EQ(r.emitted.size(), 1u);
    // Taken before the second run, so that the comparison below proves that run checked no
    // candidate at all.
    const size_t tried = r.tried.size();
    // Mode 2 carries on from the state the stopped run left in the suggester. The runs with the
    // default mode start anew, which is why the error case below can use the same suggester.
    EXPECT_EQ(Run(r, "alam", 8, 2), 1) << "a run that is not fresh answers the found value";
    EXPECT_EQ(r.tried.size(), tried);
    // A check error ends the run with its code.
    Recorder e;
    e.error = -801;
    EXPECT_EQ(Run(e, "alam"), -801);
    EXPECT_EQ(e.tried.size(), 1u);
}

}  // namespace
}  // namespace nlp::hu
