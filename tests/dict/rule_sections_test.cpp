// The rule-section interpreter: states, limits, contexts, classes, the
// chain of passes and sections that are absent or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "base/memory.h"
#include "dict/dict_format.h"
#include "dict/rule_sections.h"
#include "dict/rule_sections_internal.h"
#include "tools/dict_builder.h"
#include "tools/rule_builder.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr uint8_t kA = 1, kB = 2, kC = 3, kD = 4, kE = 5, kX = 24, kY = 25, kZ = 26;
constexpr uint8_t kAny = 63, kBoundary = 112, kEdge = 117, kClass = 255;

// The words whose rewriting DicRuleSectionMarks answered as marks.
size_t g_markedWords = 0;

// The codes of `codes` with the marks of `marks` between them.
std::vector<uint8_t> WithMarks(const std::vector<uint8_t>& codes, const RuleMarks& marks) {
    std::vector<uint8_t> spelled;
    uint32_t k = 0;
    for (uint32_t p = 0; p <= codes.size(); ++p) {
        while (k < marks.count && marks.gap[k] == p) spelled.push_back(marks.code[k++]);
        if (p < codes.size()) spelled.push_back(codes[p]);
    }
    EXPECT_EQ(k, marks.count) << "the marks stand in the word's order";
    return spelled;
}

// The codes the rules make of `codes`, searched rule by rule; with
// `indexed`, also through an index of the section, which must answer the
// same, and as marks where the index's walk gives them.
std::vector<uint8_t> Rewrite(const std::vector<uint8_t>& section, const std::vector<uint8_t>& codes,
                             bool indexed = true) {
    const RuleSection plain{section.data(), section.size()};
    uint8_t out[kRuleOutputSize];
    const uint32_t n = DicApplyRuleSection(plain, codes.data(), static_cast<uint32_t>(codes.size()), out);
    EXPECT_EQ(out[n], 0) << "the output is terminated";
    std::vector<uint8_t> result(out, out + n);
    if (!indexed) return result;
    RuleIndex* index = DicMakeRuleIndex(plain);
    const bool tagged = section.size() >= 18 && std::equal(kV10Tag, kV10Tag + 4, section.begin());
    EXPECT_EQ(index != nullptr, tagged) << "every tagged section has an index";
    uint8_t viaIndex[kRuleOutputSize];
    const uint32_t m = DicApplyRuleSection(RuleSection{section.data(), section.size(), index}, codes.data(),
                                           static_cast<uint32_t>(codes.size()), viaIndex);
    EXPECT_EQ(std::vector<uint8_t>(viaIndex, viaIndex + m + 1), std::vector<uint8_t>(out, out + n + 1))
        << "the index answers as the search does";
    RuleMarks marks;
    if (DicRuleSectionMarks(RuleSection{section.data(), section.size(), index}, codes.data(),
                            static_cast<uint32_t>(codes.size()), &marks)) {
        EXPECT_EQ(WithMarks(codes, marks), result) << "the marks are those of the rewritten word";
        ++g_markedWords;
    }
    DicFreeRuleIndex(index);
    return result;
}

std::string Apply(const std::vector<uint8_t>& section, const std::string& word) {
    const std::vector<uint8_t> codes = Rewrite(section, Codes(word));
    return Spelling(codes.data(), codes.size());
}

TEST(RuleSectionTest, StatesDecideWhichRulesApply) {
    const std::vector<RuleDesc> rules = {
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
    const std::vector<RuleDesc> rules = {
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
    const std::vector<RuleDesc> rules = {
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
    const std::vector<RuleDesc> rules = {{.code = kA, .replacement = {kB}}};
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
    const std::vector<RuleDesc> whole = {{.code = kC, .match = {kA, kB}, .replacement = {kD}}};
    std::vector<uint8_t> padded = BuildRuleSection({0, -1, -1, -1}, {}, whole);
    padded.resize(padded.size() + 64, 0);
    EXPECT_EQ(Apply(padded, "cab"), "d");
    EXPECT_EQ(Apply(padded, "acx"), "acx");
    // The output stops at 98 codes even when replacements grow the word.
    const std::vector<RuleDesc> doubling = {{.code = kA, .replacement = {kA, kA}}};
    const std::string long64(64, 'a');
    EXPECT_EQ(Apply(BuildRuleSection({0, 0, -1, -1}, {}, doubling), long64).size(), kRuleOutputCodes);
}

// Random sections of every kind of item, state and limit, whole and with
// bytes changed, over random words: the index finds every rule that can
// apply and the interpreter answers through it as it does rule by rule.
TEST(RuleSectionTest, TheIndexAnswersAsTheRuleByRuleSearchOnRandomSections) {
    std::mt19937 random(20261216);
    auto pick = [&](std::initializer_list<uint8_t> from) {
        return *(from.begin() + std::uniform_int_distribution<size_t>(0, from.size() - 1)(random));
    };
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(std::uniform_int_distribution<uint32_t>(0, n - 1)(random)); };
    auto letter = [&] { return pick({kA, kB, kC, kD, kE}); };
    auto wordCode = [&] { return pick({kA, kB, kC, kD, kE, kA, kB, kC, 27, 28, kBoundary}); };
    auto item = [&](std::vector<uint8_t>& items) {
        switch (below(10)) {
            case 0: items.push_back(kAny); break;
            case 1: items.push_back(kBoundary); break;
            case 2: items.push_back(kEdge); break;
            case 3: items.push_back(kClass); items.push_back(static_cast<uint8_t>(1 + below(3))); break;
            case 4: items.push_back(27); break;
            default: items.push_back(letter()); break;
        }
    };
    size_t words = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<ClassDef> classes = {
            {.flags = 0, .singles = {kA, kB}, .strings = {{kC, kD}}},
            {.flags = 0x01, .singles = {kE}},
            {.flags = 0, .singles = {}, .strings = {{kA}, {kB, kB}}},
        };
        std::vector<RuleDesc> rules;
        const uint32_t count = 1 + below(40);
        for (uint32_t k = 0; k < count; ++k) {
            RuleDesc r;
            r.code = below(8) == 0 ? kBoundary : letter();
            r.state = pick({0, 0, 0, 1, 2, 50});
            r.next = static_cast<int8_t>(pick({0xFF, 0xFF, 0, 1, 2, 50}));
            r.before = static_cast<uint8_t>(below(3));
            r.after = static_cast<uint8_t>(below(4));
            for (uint32_t i = below(3); i > 0; --i) r.match.push_back(wordCode());
            for (uint32_t i = below(4); i > 0; --i) item(r.right);
            for (uint32_t i = below(4); i > 0; --i) item(r.left);
            for (uint32_t i = below(4); i > 0; --i) r.replacement.push_back(pick({kX, kY, kZ, kBoundary, kA}));
            rules.push_back(r);
        }
        const std::array<int8_t, 4> states = {static_cast<int8_t>(pick({0, 1, 50, 0xFF})),
                                              static_cast<int8_t>(pick({0xFF, 0xFF, 0, 2})), -1, -1};
        std::vector<uint8_t> section = BuildRuleSection(states, classes, rules);
        if (round % 3 == 2) {
            // Damaged: bytes of the rules and their index changed.
            for (uint32_t i = 1 + below(6); i > 0; --i) {
                section[18 + below(static_cast<uint32_t>(section.size() - 18))] = static_cast<uint8_t>(below(256));
            }
        }
        for (int w = 0; w < 60; ++w) {
            std::vector<uint8_t> codes;
            for (uint32_t i = below(14); i > 0; --i) codes.push_back(wordCode());
            Rewrite(section, codes);
            ++words;
        }
    }
    EXPECT_EQ(words, 300u * 60u);
}

// Random sections whose rules are all decided by their keys and keep the
// state (literal contexts, a boundary at their far ends), as hyphenation
// rules are: the index's one pass keeps at each place the first rule that
// fits, which must be the one the rule-by-rule search applies, also where
// several rules share a key or a place, and where families of rules that
// differ only in their code are one rule of a group.
TEST(RuleSectionTest, KeyDecidedRulesThatKeepTheStateAnswerAsTheSearchDoes) {
    std::mt19937 random(20261217);
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(std::uniform_int_distribution<uint32_t>(0, n - 1)(random)); };
    auto letter = [&] { return static_cast<uint8_t>(kA + below(4)); };
    auto wordCode = [&] { return below(9) == 0 ? uint8_t{27} : letter(); };
    auto context = [&](std::vector<uint8_t>& items) {
        for (uint32_t i = below(4); i > 0; --i) items.push_back(wordCode());
        if (below(4) == 0) items.push_back(kBoundary);
    };
    size_t plain = 0;
    size_t groups = 0;
    const size_t markedBefore = g_markedWords;
    for (int round = 0; round < 300; ++round) {
        std::vector<RuleDesc> rules;
        for (uint32_t k = 1 + below(60); k > 0; --k) {
            RuleDesc r;
            r.code = letter();
            r.state = static_cast<uint8_t>(below(5) == 0 ? 1 + below(2) * 49 : 0);
            r.before = static_cast<uint8_t>(below(3));
            r.after = static_cast<uint8_t>(below(4));
            for (uint32_t i = below(4) == 0 ? 1 + below(2) : 0; i > 0; --i) r.match.push_back(wordCode());
            context(r.right);
            context(r.left);
            for (uint32_t i = below(4); i > 0; --i) r.replacement.push_back(static_cast<uint8_t>(kX + below(3)));
            rules.push_back(r);
            if (below(3) == 0) {  // the same key again, another place or replacement
                RuleDesc twin = r;
                twin.replacement = {kBoundary, r.code};
                twin.before = static_cast<uint8_t>(below(3));
                rules.push_back(twin);
            }
        }
        // Families: one rule of every code (or most) before the same right
        // context or after the same left one, alike but for their code and
        // replacement, as hyphenation rules of a place next to a pattern's
        // first or last letter are; one code twice, and sometimes a rule of
        // another shape with the same key.
        for (uint32_t f = below(4); f > 0; --f) {
            RuleDesc model;
            model.state = static_cast<uint8_t>(below(6) == 0 ? 1 : 0);
            model.before = static_cast<uint8_t>(below(2));
            model.after = static_cast<uint8_t>(below(3));
            // The codes after the rule's code, or before it.
            std::vector<uint8_t>& near = below(2) == 0 ? model.right : model.left;
            std::vector<uint8_t>& far = &near == &model.right ? model.left : model.right;
            for (uint32_t i = 1 + below(3); i > 0; --i) near.push_back(wordCode());
            if (below(3) == 0) near.push_back(kBoundary);
            if (below(4) == 0) far.push_back(kBoundary);
            for (uint8_t code : {kA, kB, kC, kD, uint8_t{27}}) {
                if (below(6) == 0) continue;
                RuleDesc member = model;
                member.code = code;
                member.replacement = below(2) == 0 ? std::vector<uint8_t>{code, kBoundary} : std::vector<uint8_t>{code};
                rules.insert(rules.begin() + below(static_cast<uint32_t>(rules.size()) + 1), member);
            }
            RuleDesc again = model;
            again.code = letter();
            again.replacement = std::vector<uint8_t>{kX};
            rules.insert(rules.begin() + below(static_cast<uint32_t>(rules.size()) + 1), again);
            if (below(3) == 0) {
                RuleDesc other = again;
                other.after = static_cast<uint8_t>(model.after + 1);
                other.replacement = std::vector<uint8_t>{kY};
                rules.push_back(other);
            }
        }
        const int8_t first = static_cast<int8_t>(std::array<int, 4>{0, 1, 50, -1}[below(4)]);
        const int8_t second = below(4) == 0 ? int8_t{0} : int8_t{-1};
        std::vector<uint8_t> section = BuildRuleSection({first, second, -1, -1}, {}, rules);
        RuleIndex* index = DicMakeRuleIndex(RuleSection{section.data(), section.size()});
        ASSERT_NE(index, nullptr);
        plain += index->plain ? 1 : 0;
        groups += index->groupCount;
        DicFreeRuleIndex(index);
        for (int w = 0; w < 60; ++w) {
            std::vector<uint8_t> codes;
            for (uint32_t i = below(16); i > 0; --i) codes.push_back(below(12) == 0 ? uint8_t{28} : wordCode());
            Rewrite(section, codes);
        }
    }
    EXPECT_EQ(plain, 300u) << "every section of such rules takes the one walk";
    EXPECT_GT(groups, 200u) << "families of rules are made groups";
    EXPECT_GT(g_markedWords - markedBefore, 2000u) << "the words of one rule set that only mark are answered as marks";
}

// Many small families over an alphabet of most codes: each group's row has
// a cell for every letter, so grouping them all would make an index many
// times the section's size; the rows stop at a budget and the index stays
// within a few times the section's size, answering as the search does.
TEST(RuleSectionTest, SmallFamiliesOverAWideAlphabetKeepTheIndexWithinAFewTimesTheSection) {
    std::vector<RuleDesc> rules;
    for (uint32_t code = 1; code <= 250; ++code) {
        if (code == kAny || code == kBoundary || code == kEdge) continue;
        rules.push_back({.code = static_cast<uint8_t>(code), .replacement = {kX}});
    }
    for (uint8_t p = 30; p < 60; ++p) {
        for (uint8_t q = 1; q < 60; ++q) {
            for (uint8_t code : {kA, kB, kC, kD}) {
                rules.push_back({.code = code, .left = {p, q}, .replacement = {code, kBoundary}});
            }
        }
    }
    const std::vector<uint8_t> section = BuildRuleSection({-1, -1, -1, -1}, {}, rules);
    RuleIndex* index = DicMakeRuleIndex(RuleSection{section.data(), section.size()});
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->plain);
    EXPECT_GT(index->groupCount, 0u) << "families are still grouped up to the budget";
    // Its nodes and their rows take about five times the section here; a
    // row for each of the 1,770 families would add twenty times more.
    EXPECT_LT(index->bytes, 8 * section.size()) << "the groups' rows are bounded by the section's size";
    DicFreeRuleIndex(index);
    for (const std::vector<uint8_t>& codes : std::vector<std::vector<uint8_t>>{
             {30, 1, kA, 31, 2, kB}, {59, 59, kD, 45, 7, kC, kA}, {200, 30, 1, kC}}) {
        Rewrite(section, codes);
    }
}

// Rules that write their code with a mark before or after it, of three
// marks (the index tells two of them without the rule's bytes, the third
// from them), beside rules that write their code alone or respell it:
// the walk of the index writes what the search writes.
TEST(RuleSectionTest, RulesThatWriteTheirCodeWithAMarkAnswerAsTheSearchDoes) {
    const std::vector<RuleDesc> rules = {
        {.code = kA, .right = {kB}, .replacement = {kA, kX}},
        {.code = kB, .left = {kA}, .replacement = {kY, kB}},
        {.code = kC, .replacement = {kC, kZ}},
        {.code = kD, .right = {kBoundary}, .replacement = {kD}},
        {.code = kD, .replacement = {kX, kD}},
        {.code = kE, .match = {kE}, .replacement = {kE, kY}},
    };
    const std::vector<uint8_t> section = BuildRuleSection({-1, -1, -1, -1}, {}, rules);
    RuleIndex* index = DicMakeRuleIndex(RuleSection{section.data(), section.size()});
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->plain);
    DicFreeRuleIndex(index);
    for (const std::vector<uint8_t>& codes : std::vector<std::vector<uint8_t>>{
             {kA, kB, kC, kD}, {kD, kC, kB, kA, kB}, {kE, kE, kA, kD, kD}, {kC, kC, kC, kE}}) {
        Rewrite(section, codes);
    }
}

// Groups of four rules, one of each code a to d after x (or before y),
// whose members write their code with a mark, their code alone, another
// code, or a mark and their code: where they disagree the group's rule
// tells nothing of what it writes and the walk reads the member's rule;
// where they agree it writes without. A group's key that no other rule
// has is a node of that one rule, kept in the node's record; beside a
// rule of its own key (x alone) the group's rule is one of the node's.
TEST(RuleSectionTest, GroupsWhoseMembersWriteAlikeOrNotAnswerAsTheSearchDoes) {
    using Codes4 = std::array<std::vector<uint8_t>, 4>;
    const Codes4 differ = {{{kA, kBoundary}, {kB}, {kY}, {kBoundary, kD}}};
    const Codes4 agree = {{{kA, kBoundary}, {kB, kBoundary}, {kC, kBoundary}, {kD, kBoundary}}};
    auto family = [](bool after, const Codes4& writes) {
        std::vector<RuleDesc> rules;
        for (uint8_t code = kA; code <= kD; ++code) {
            RuleDesc r{.code = code, .replacement = writes[code - kA]};
            (after ? r.left : r.right) = {after ? kX : kY};
            rules.push_back(r);
        }
        return rules;
    };
    struct Row {
        const char* what{};
        bool after{};             // the group's place is the code after its key
        const Codes4* writes{};
        bool ownRule{};           // a rule of the group's key besides
        uint8_t groupWrites{};    // what the group's rule tells
    } rows[] = {
        {"after x, members differ, the node's only rule", true, &differ, false, kRuleWritesUnknown},
        {"before y, members differ, the node's only rule", false, &differ, false, kRuleWritesUnknown},
        {"after x, members differ, beside x's own rule", true, &differ, true, kRuleWritesUnknown},
        {"after x, members agree, the node's only rule", true, &agree, false, kRuleWritesCodeMark},
        {"before y, members agree, beside y's own rule", false, &agree, true, kRuleWritesCodeMark},
    };
    const std::vector<std::vector<uint8_t>> words = {
        {kX, kA, kX, kB, kX, kC, kX, kD}, {kA, kY, kB, kY, kC, kY, kD, kY}, {kX, kC, kY, kX, kD},
        {kE, kX, kA, kY, kE},             {kX, kX, kB, kY, kY},             {kD, kY, kX, kA}};
    for (const Row& row : rows) {
        std::vector<RuleDesc> rules = family(row.after, *row.writes);
        const uint8_t key = row.after ? kX : kY;
        if (row.ownRule) rules.push_back({.code = key, .replacement = {kZ}});
        const std::vector<uint8_t> section = BuildRuleSection({-1, -1, -1, -1}, {}, rules);
        RuleIndex* index = DicMakeRuleIndex(RuleSection{section.data(), section.size()});
        ASSERT_NE(index, nullptr) << row.what;
        EXPECT_TRUE(index->plain) << row.what;
        EXPECT_EQ(index->groupCount, 1u) << row.what;
        // The node of the group's key, reached from the root by its code.
        const RulePlainNode& node = index->automaton[index->rootChild[key]];
        const uint8_t groupSide = row.after ? kRuleCodeAfter : kRuleCodeBefore;
        if (row.ownRule) {
            ASSERT_EQ(node.ruleEnd, 2) << row.what;
            const IndexedRule& group = index->rules[node.rules + 1];
            EXPECT_NE(group.shape & groupSide, 0) << row.what;
            EXPECT_EQ(DicRuleWrites(group.shape), row.groupWrites) << row.what;
        } else {
            ASSERT_EQ(node.ruleEnd, 1) << row.what;
            EXPECT_NE(DicPlainOnlyRule(node).shape & groupSide, 0) << row.what << ": the node keeps the group's rule";
            EXPECT_EQ(DicRuleWrites(DicPlainOnlyRule(node).shape), row.groupWrites) << row.what;
        }
        DicFreeRuleIndex(index);
        for (const std::vector<uint8_t>& codes : words) Rewrite(section, codes);
    }
    // What the search writes, spelled: the members' own replacements.
    std::vector<uint8_t> section = BuildRuleSection({-1, -1, -1, -1}, {}, family(true, differ));
    EXPECT_EQ(Rewrite(section, {kX, kA, kX, kB, kX, kC, kX, kD}),
              (std::vector<uint8_t>{kX, kA, kBoundary, kX, kB, kX, kY, kX, kBoundary, kD}));
}

// A node of more rules than an automaton record holds, in a section with
// families: the index is made again without groups rather than not at all.
TEST(RuleSectionTest, ANodeOfTooManyRulesBesideFamiliesStillGetsAnIndex) {
    std::vector<RuleDesc> rules;
    for (uint32_t k = 0; k < 300; ++k) rules.push_back({.code = kE, .replacement = {kX}});
    for (uint8_t code = kA; code <= kD; ++code) rules.push_back({.code = code, .left = {kX, kY}, .replacement = {kZ}});
    const std::vector<uint8_t> section = BuildRuleSection({-1, -1, -1, -1}, {}, rules);
    RuleIndex* index = DicMakeRuleIndex(RuleSection{section.data(), section.size()});
    ASSERT_NE(index, nullptr);
    EXPECT_FALSE(index->plain);
    EXPECT_EQ(index->groupCount, 0u);
    DicFreeRuleIndex(index);
    Rewrite(section, {kX, kY, kA, kE, kX, kY, kD});
}

// Sections whose nodes share long chains of outs: the steps of the walk
// would keep the rules of every node's chain, many times the section, or
// read them all to keep few. Keys a, aa, aaa ... whose rules all ask for
// a boundary before the key, each with limits of its own (no rule passes
// another), or one key a of many alike rules that asks for none and many
// keys ending in a. Short chains get the steps; long ones the walk along
// the chains, made at once and answering as the search does.
TEST(RuleSectionTest, LongChainsOfOutsMakeNoStepsBeyondTheSectionsSize) {
    auto runOfA = [](uint32_t keys, uint32_t rulesPerKey) {
        std::vector<RuleDesc> rules;
        for (uint32_t d = 0; d < keys; ++d) {
            for (uint32_t k = 0; k < rulesPerKey; ++k) {
                RuleDesc r{.code = kA, .before = static_cast<uint8_t>(k % 16), .after = static_cast<uint8_t>(k / 16),
                           .replacement = {kA, kBoundary}};
                r.left.assign(d, kA);
                r.left.push_back(kBoundary);
                rules.push_back(r);
            }
        }
        return rules;
    };
    auto endingInA = [](uint32_t keys) {
        std::vector<RuleDesc> rules(255, RuleDesc{.code = kA, .replacement = {kA, kBoundary}});
        for (uint32_t k = 0; k < keys; ++k) {
            rules.push_back({.code = kA, .left = {static_cast<uint8_t>(kB + k % 20), static_cast<uint8_t>(kB + k / 20)},
                             .replacement = {kBoundary, kA}});
        }
        return rules;
    };
    struct Row {
        const char* what{};
        std::vector<RuleDesc> rules;
        bool steps{};
    } rows[] = {
        {"a to aaa, 250 rules each", runOfA(3, 250), true},
        {"a to 44 a's, 250 rules each", runOfA(44, 250), false},
        {"a and 20 keys ending in a", endingInA(20), true},
        {"a and 400 keys ending in a", endingInA(400), false},
    };
    for (const Row& row : rows) {
        const std::vector<uint8_t> section = BuildRuleSection({-1, -1, -1, -1}, {}, row.rules);
        RuleIndex* index = DicMakeRuleIndex(RuleSection{section.data(), section.size()});
        ASSERT_NE(index, nullptr) << row.what;
        EXPECT_TRUE(index->plain) << row.what;
        EXPECT_EQ(index->steps != nullptr, row.steps) << row.what;
        EXPECT_LT(index->bytes, 8 * section.size()) << row.what;
        DicFreeRuleIndex(index);
        for (const std::vector<uint8_t>& codes : std::vector<std::vector<uint8_t>>{
                 std::vector<uint8_t>(40, kA), {kA, kA, kBoundary, kA, kA, kA}, {kC, kD, kA, kE, kB, kA, kA}}) {
            Rewrite(section, codes);
        }
    }
}

// Many keys over a wide alphabet: the steps from the nodes nearest the
// root are rows, those of the deeper nodes masks, and a walk that crosses
// from one to the other marks as the search rewrites.
TEST(RuleSectionTest, AWalkBelowTheRowsOfStepsMarksAsTheSearchDoes) {
    std::mt19937 random(20261218);
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(std::uniform_int_distribution<uint32_t>(0, n - 1)(random)); };
    std::vector<uint8_t> letters;
    for (uint8_t code = 30; letters.size() < 60; ++code) {
        if (!DicIsBoundaryCode(code) && DicIsLiteralItem(code)) letters.push_back(code);
    }
    auto letter = [&] { return letters[below(static_cast<uint32_t>(letters.size()))]; };
    std::vector<RuleDesc> rules;
    for (int k = 0; k < 1500; ++k) {
        RuleDesc r;
        r.code = letter();
        for (uint32_t i = 1 + below(3); i > 0; --i) r.right.push_back(letter());
        for (uint32_t i = below(3); i > 0; --i) r.left.push_back(letter());
        r.replacement = {r.code, kX};
        rules.push_back(r);
    }
    const std::vector<uint8_t> section = BuildRuleSection({-1, -1, -1, -1}, {}, rules);
    RuleIndex* index = DicMakeRuleIndex(RuleSection{section.data(), section.size()});
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->plain && index->steps != nullptr);
    EXPECT_GT(index->stepRowNodes, letters.size()) << "the root and its children have rows";
    EXPECT_LT(index->stepRowNodes, index->nodeCount) << "the deeper nodes have none";
    EXPECT_LE(size_t{index->stepRowNodes} * (letters.size() + 1) * sizeof(uint32_t), 2 * section.size())
        << "the rows are held to the section's size";
    DicFreeRuleIndex(index);
    const size_t markedBefore = g_markedWords;
    for (int w = 0; w < 60; ++w) {
        // Words of the rules' keys one after another, and some codes
        // between them.
        std::vector<uint8_t> codes;
        while (codes.size() < 20) {
            const RuleDesc& r = rules[below(static_cast<uint32_t>(rules.size()))];
            codes.insert(codes.end(), r.left.rbegin(), r.left.rend());
            codes.push_back(r.code);
            codes.insert(codes.end(), r.right.begin(), r.right.end());
            if (below(2) == 0) codes.push_back(letter());
        }
        Rewrite(section, codes);
    }
    EXPECT_EQ(g_markedWords - markedBefore, 60u) << "every word is answered as marks";
}

// The marks road takes words of up to kRuleMarkedCodes codes of a
// section of one rule set; a longer word, or a section with a second
// rule set, is rewritten (the same breaks either way).
TEST(RuleSectionTest, MarksAreGivenForShortWordsOfOneRuleSetOnly) {
    const std::vector<RuleDesc> rules = {{.code = kA, .right = {kB}, .replacement = {kA, kBoundary}},
                                         {.code = kB, .left = {kA}, .replacement = {kB}}};
    struct Row {
        int8_t second{};
        uint32_t length{};
        bool marked{};
    } rows[] = {{-1, kRuleMarkedCodes, true}, {-1, kRuleMarkedCodes + 1, false}, {0, 4, false}};
    for (const Row& row : rows) {
        const std::vector<uint8_t> section = BuildRuleSection({-1, row.second, -1, -1}, {}, rules);
        std::vector<uint8_t> codes;
        for (uint32_t i = 0; i < row.length; ++i) codes.push_back(i % 2 == 0 ? kA : kB);
        const size_t before = g_markedWords;
        Rewrite(section, codes);
        EXPECT_EQ(g_markedWords - before, row.marked ? 1u : 0u) << row.length << " codes, second set " << int{row.second};
    }
}

TEST(RuleSectionTest, AWordThatMeetsMoreRulesThanTheIndexOffersIsSearchedRuleByRule) {
    // 400 rules of a at every place of a word of 40: 16,000 to offer.
    std::vector<RuleDesc> rules;
    for (uint8_t k = 0; k < 200; ++k) rules.push_back({.code = kA, .state = 7, .replacement = {kX}});
    for (uint8_t k = 0; k < 200; ++k) rules.push_back({.code = kA, .before = 15, .replacement = {kY}});
    rules.push_back({.code = kA, .replacement = {kZ}});
    const std::vector<uint8_t> section = BuildRuleSection({0, -1, -1, -1}, {}, rules);
    EXPECT_EQ(Apply(section, std::string(40, 'a')), std::string(15, 'z') + std::string(25, 'y'));
}

// Each allocation of the index failing in turn: no index and nothing kept
// (the leak checker of the sanitize build sees the rest), until the index
// is made whole.
TEST(RuleSectionTest, AnAllocationThatFailsMakesNoIndexAndKeepsNothing) {
    const std::vector<RuleDesc> rules = {{.code = kA, .right = {kB}, .replacement = {kC}},
                                         {.code = kB, .left = {kA, kBoundary}, .replacement = {kD}}};
    const std::vector<uint8_t> section = BuildRuleSection({0, -1, -1, -1}, {}, rules);
    constexpr unsigned kMostAllocations = 16;
    RuleIndex* index = nullptr;
    unsigned failing = 1;
    for (; failing <= kMostAllocations && index == nullptr; ++failing) {
        MemFailAllocationForTest(failing);
        index = DicMakeRuleIndex(RuleSection{section.data(), section.size()});
        MemFailAllocationForTest(0);
    }
    ASSERT_NE(index, nullptr) << "made once no allocation fails";
    EXPECT_GT(failing, 2u) << "the index takes memory of its own";
    const std::vector<uint8_t> codes = Codes("abqab");
    uint8_t out[kRuleOutputSize];
    const uint32_t n = DicApplyRuleSection(RuleSection{section.data(), section.size(), index}, codes.data(),
                                           static_cast<uint32_t>(codes.size()), out);
    EXPECT_EQ(Spelling(out, n), Apply(section, "abqab"));
    DicFreeRuleIndex(index);
}

TEST(RuleSectionTest, AnIndexServesOnlyTheSectionItWasMadeFor) {
    const std::vector<RuleDesc> rules = {{.code = kA, .replacement = {kB}}};
    const std::vector<uint8_t> section = BuildRuleSection({0, -1, -1, -1}, {}, rules);
    const std::vector<uint8_t> other = BuildRuleSection({0, -1, -1, -1}, {}, {{.code = kA, .replacement = {kC}}});
    RuleIndex* index = DicMakeRuleIndex(RuleSection{section.data(), section.size()});
    ASSERT_NE(index, nullptr);
    EXPECT_GT(DicRuleIndexBytes(index), 0u);
    const std::vector<uint8_t> codes = Codes("aqa");
    uint8_t out[kRuleOutputSize];
    const uint32_t n = DicApplyRuleSection(RuleSection{other.data(), other.size(), index}, codes.data(), 3, out);
    EXPECT_EQ(Spelling(out, n), "cqc") << "another section's index is not used";
    DicFreeRuleIndex(index);
    EXPECT_EQ(DicMakeRuleIndex(RuleSection{}), nullptr);
    EXPECT_EQ(DicRuleIndexBytes(nullptr), 0u);
}

}  // namespace
}  // namespace nlp::test
