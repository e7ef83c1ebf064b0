// The word analyser: cores, shapes, case variants, hyphens, "-e",
// numerals with suffixes, Roman numerals and the frequent words.
#include <gtest/gtest.h>

#include <string>

#include "hungarian/hu_analyzer.h"
#include "hungarian/hu_numerals.h"
#include "support/hu_lexicon_fixture.h"

namespace nlp::hu {
namespace {

constexpr uint32_t kOptions[6] = {0, 0, 0, 0, 1, 1};

class HuAnalyzer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(chartables_create(&tables_), 0);
        ASSERT_EQ(chartables_setup(tables_, {0, ',', '-', '-', '-', kHuLanguageHungarian, kHuCodePage1250}), 0);
        ASSERT_EQ(analyzer_create(&an_, tables_, test::HuWriteFixtureLexicon("analyzer.lex").c_str(), kOptions), 0);
    }
    static void TearDownTestSuite() {
        analyzer_free(an_);
        chartables_free(tables_);
    }
    // Analyses the UTF-8 `word` in 1250 with the check mode.
    int Analyze(const std::string& word, AnalysisRecord* out = nullptr, uint32_t mode = kHuAnaCheck) {
        const std::string bytes = test::HuCp1250(word);
        AnalysisRecord r;
        r.word = reinterpret_cast<const uint8_t*>(bytes.data());
        r.length = static_cast<int>(bytes.size());
        r.mode = mode;
        const int n = analyze_word(an_, &r);
        if (out != nullptr) *out = r;
        return n;
    }
    static CharTables* tables_;
    static Analyzer* an_;
};
CharTables* HuAnalyzer::tables_ = nullptr;
Analyzer* HuAnalyzer::an_ = nullptr;

TEST_F(HuAnalyzer, AcceptsAndRejects) {
    struct Case {
        const char* word{};
        bool accepted{};
        uint32_t flags{};
    };
    const Case cases[] = {
        {"ház", true, 0},           {"házakra", true, 0},        {"(alma),", true, 0},     {"ALMA", true, 0},
        {"Alma", true, 0},          {"Budapest", true, 0},       {"BUDAPEST", true, 0},   {"tudja-e", true, 0},
        {"alma-", true, 0},         {"ház-fa", true, 0},         {"5-öt", true, 0},       {"20-szal", true, 0},
        {"1-je", true, 0},          {"5.-ét", true, 0},          {"3,5-del", true, 0},    {"1000-rel", true, 0},
        {"100000-rel", true, 0},    {"1000000-val", true, 0},    {"%-os", true, 0},       {"stb.", true, 0},
        {"a", true, 0},             {"...", true, kHuFlagNotAWord}, {"123", true, kHuFlagNotAWord},
        {"XIV", true, kHuFlagNotAWord}, {"XIV.", true, kHuFlagNotAWord}, {"XIV-XV", true, 0},
        {"IIII", false, kHuFlagNotFound}, {"MMMMMMMMMMM", false, kHuFlagNotFound},
        {"čaj", false, kHuFlagUnmapped}, {"házx", false, kHuFlagNotFound}, {"a..b", false, kHuFlagBadShape},
        {"kacagómesebeli", false, kHuFlagMark4}, {"tév", false, kHuFlagMark2}, {"5-szal", false, kHuFlagNotFound},
        {"legnagyobb", true, 0},    {"legnagy", false, kHuFlagNotFound},
    };
    for (const Case& c : cases) {
        AnalysisRecord r;
        const int n = Analyze(c.word, &r);
        EXPECT_EQ(n > 0, c.accepted) << c.word << " answered " << n;
        EXPECT_EQ(r.flags, c.flags) << c.word;
    }
}

TEST_F(HuAnalyzer, CoreAndCounts) {
    AnalysisRecord r;
    ASSERT_GT(Analyze("(alma),", &r), 0);
    EXPECT_EQ(r.core_start, 1);
    EXPECT_EQ(r.core_end, 5);
    ASSERT_GT(Analyze("ALMA", &r), 0);
    EXPECT_EQ(r.upper, 4);
    EXPECT_EQ(r.lower, 0);
    EXPECT_EQ(r.initial_upper, 1);
    ASSERT_GT(Analyze("stb.", &r), 0);
    EXPECT_EQ(r.core_end, 4) << "the period put back stays in the core";
    ASSERT_GT(Analyze("ház.", &r), 0);
    EXPECT_EQ(r.core_end, 3);
}

TEST_F(HuAnalyzer, ModeBits) {
    EXPECT_EQ(Analyze("XIV", nullptr, 0), 0) << "Roman numerals only with bit 1";
    EXPECT_EQ(Analyze("a", nullptr, 0), 0) << "the frequent words only with bit 0 (not in the lexicon)";
}

TEST_F(HuAnalyzer, LongWordFails) {
    const std::string w(65, 'a');
    AnalysisRecord r;
    r.word = reinterpret_cast<const uint8_t*>(w.data());
    r.length = 65;
    r.mode = kHuAnaCheck;
    EXPECT_EQ(analyze_word(an_, &r), kHuAnaTooLong);
}

TEST(HuRoman, Values) {
    struct Case {
        const char* text{};
        int value{};
    };
    for (const Case& c : {Case{"XIV", 14}, Case{"MCMXCIX", 1999}, Case{"MMMMMMMMMM", 10000}, Case{"MMMMMMMMMMM", -1},
                          Case{"IIII", -1}, Case{"IC", -1}, Case{"XIV.", 14}, Case{"XIV..", -1}, Case{"", -1},
                          Case{"DCCC", 800}, Case{"CD", 400}, Case{"VX", -1}}) {
        EXPECT_EQ(roman_numeral(c.text), c.value) << c.text;
    }
}

TEST(HuOrdinalSuffix, Letters) {
    struct Case {
        const char* suffix{};
        bool ok{};
    };
    for (const Case& c : {Case{"je", true}, Case{"e", true}, Case{"\x82t", true}, Case{"et", false}, Case{"ig", true},
                          Case{"aa", true}, Case{"j", false}}) {
        const std::string s = c.suffix;
        EXPECT_EQ(ordinal_suffix_ok(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size())), c.ok)
            << c.suffix;
    }
}

}  // namespace
}  // namespace nlp::hu
