// The rule-section interpreter: states, limits, contexts, classes, the
// chain of passes and sections that are absent or damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dict/rule_sections.h"
#include "tools/dict_builder.h"
#include "tools/rule_builder.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr uint8_t kA = 1, kB = 2, kC = 3, kD = 4, kE = 5, kX = 24, kY = 25, kZ = 26;
constexpr uint8_t kAny = 63, kBoundary = 112, kEdge = 117, kClass = 255;

std::string Apply(const std::vector<uint8_t>& section, const std::string& word) {
    const std::vector<uint8_t> codes = Codes(word);
    uint8_t out[kRuleOutputSize];
    const uint32_t n = DicApplyRuleSection(RuleSection{section.data(), section.size()}, codes.data(),
                                           static_cast<uint32_t>(codes.size()), out);
    EXPECT_EQ(out[n], 0) << "the output is terminated";
    return Spelling(out, n);
}

TEST(RuleSectionTest, StatesDecideWhichRulesApply) {
    const std::vector<RuleSpec> rules = {
        {.code = kA, .state = 0, .replacement = {kB}},
        {.code = kC, .state = 50, .replacement = {kD}},
        {.code = kE, .state = 0, .next = 7, .replacement = {kE}},  // switches to state 7
        {.code = kX, .state = 7, .replacement = {kY}},
    };
    struct Case {
        int8_t state{};
        const char* word{};
        const char* result{};
    } cases[] = {
        {0, "qrs", "qrs"},      // no index record for any code
        {0, "aca", "bcb"},      // state 0 rules in state 0, not the state-50 rule
        {49, "aca", "bcb"},
        {50, "aca", "ada"},     // in state 50 only rules of that state
        {0, "xex", "xey"},      // the state set by a rule holds for what follows
        {-1, "aca", "bcb"},     // no starting state: state 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Apply(BuildRuleSection({c.state, -1, -1, -1}, {}, rules), c.word), c.result)
            << c.word << " in state " << int{c.state};
    }
}

TEST(RuleSectionTest, MatchLimitsAndContexts) {
    const std::vector<ClassDef> classes = {
        {.flags = 0, .singles = {kB}, .strings = {{kC, kD}}},
        {.flags = 0x01, .singles = {kE}},
    };
    const std::vector<RuleSpec> rules = {
        {.code = kX, .left = {kBoundary}, .replacement = {kY}},           // x at a boundary on its left
        {.code = kZ, .right = {kBoundary}, .replacement = {kY, kY}},      // z at a boundary on its right
        {.code = kA, .match = {kA}, .replacement = {kE}},                 // aa -> e
        {.code = kB, .before = 2, .after = 2, .replacement = {kD}},       // b with 2 before and 2 from it on
        {.code = kC, .right = {kClass, 1, kEdge}, .replacement = {kY}},   // c before a class-1 item at the end
        {.code = kD, .left = {kClass, 2, kAny}, .replacement = {kX}},     // d after an optional e and any code
    };
    const std::vector<uint8_t> section = BuildRuleSection({0, -1, -1, -1}, classes, rules);
    struct Case {
        const char* word{};
        const char* result{};
    } cases[] = {
        {"xqx", "yqx"},   {"q-xq", "q-yq"},   {"zqz", "zqyy"},  {"z-q", "yy-q"},  {"zq-q", "zq-q"},
        {"aaa", "ea"},    {"qqbq", "qqdq"},   {"qbqq", "qbqq"},  {"qqqb", "qqqb"},
        {"qcb", "qyb"},   {"qccd", "qycx"},   {"qcbq", "qcdq"},  {"qed", "qex"},   {"qd", "qx"}, {"d", "d"},
    };
    for (const Case& c : cases) EXPECT_EQ(Apply(section, c.word), c.result) << c.word;
}

TEST(RuleSectionTest, PassesChainEachOnTheOutputOfTheOneBefore) {
    const std::vector<RuleSpec> rules = {
        {.code = kA, .state = 1, .replacement = {kB, kB}},
        {.code = kB, .state = 2, .replacement = {kC}},
        {.code = kC, .state = 3, .match = {kC}, .replacement = {kD}},
        {.code = kD, .state = 4, .replacement = {kE, kX}},
    };
    EXPECT_EQ(Apply(BuildRuleSection({1, 2, 3, 4}, {}, rules), "qa"), "qex");
    EXPECT_EQ(Apply(BuildRuleSection({1, 2, 3, -1}, {}, rules), "qa"), "qd");
    EXPECT_EQ(Apply(BuildRuleSection({1, -1, 3, 4}, {}, rules), "qa"), "qbb") << "-1 ends the chain";
}

TEST(RuleSectionTest, AbsentUntaggedOrDamagedSections) {
    const std::vector<RuleSpec> rules = {{.code = kA, .replacement = {kB}}};
    std::vector<uint8_t> section = BuildRuleSection({0, -1, -1, -1}, {}, rules);
    EXPECT_EQ(Apply({}, "abc"), "");
    std::vector<uint8_t> untagged = section;
    untagged[0] = 0;
    EXPECT_EQ(Apply(untagged, "abc"), "");
    // An index that points past the section: its rules are not there.
    std::vector<uint8_t> damaged = section;
    damaged[16] = 0x7F;
    EXPECT_EQ(Apply(damaged, "abc"), "abc");
    // A rule cut off by the section's end does not apply.
    std::vector<uint8_t> cut(section.begin(), section.end() - 1);
    EXPECT_EQ(Apply(cut, "abc"), "abc");
    // The last code's rules end with the section: the zero bytes that pad
    // its block in an image are no rule (which would delete the code).
    const std::vector<RuleSpec> whole = {{.code = kC, .match = {kA, kB}, .replacement = {kD}}};
    std::vector<uint8_t> padded = BuildRuleSection({0, -1, -1, -1}, {}, whole);
    padded.resize(padded.size() + 64, 0);
    EXPECT_EQ(Apply(padded, "cab"), "d");
    EXPECT_EQ(Apply(padded, "acx"), "acx");
    // The output stops at 98 codes even when replacements grow the word.
    const std::vector<RuleSpec> doubling = {{.code = kA, .replacement = {kA, kA}}};
    const std::string long64(64, 'a');
    EXPECT_EQ(Apply(BuildRuleSection({0, 0, -1, -1}, {}, doubling), long64).size(), kRuleOutputCodes);
}

}  // namespace
}  // namespace nlp::test
