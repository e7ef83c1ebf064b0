// Matching words against paradigm endings and generating cells: every
// class code of endings, on rule sets written by the section writer and
// read back by the decoder, and the form ordinal through NlpEntry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ana_fixture.h"
#include "dict/ana_analyse.h"
#include "dict/ana_sections.h"
#include "tools/grammar_sections.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// One paradigm of the given endings (cell i holds ending i + 1) and the
// global rule set of the given pairs, decoded.
struct Paradigm {
    // The image the rule sets are decoded from points into these bytes, so the dictionary is kept
    // as a member.
    BuiltDictionary built;
    // Storage handed to the decoder for the two rule sets, held beside the pointers so that it
    // lasts as long as they are used.
    std::vector<uint8_t> setBuffer = std::vector<uint8_t>(8192);
    std::vector<uint8_t> globalBuffer = std::vector<uint8_t>(8192);
    const AnaRuleSet* set = nullptr;
    // Stays null when no pairs are given; Context() passes the null on.
    const AnaRuleSet* global = nullptr;

    Paradigm(const std::vector<std::vector<uint8_t>>& endings,
             const std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>>& pairs = {}) {
        DictRecipe recipe;
        // A single word without grammar is enough, since the tests use nothing but the section
        // appended below.
        recipe.words = {{"x", {}}};
        built = BuildDictionary(recipe);
        ParadigmSectionDesc desc;
        desc.classes = {ClassDesc{"VV", 1}};
        RuleSetDesc p;
        p.endings = endings;
        // Rule i names ending i, counted from 1, so the cell number given to Forms() is also the
        // place of the ending in the list.
        for (uint16_t i = 1; i <= endings.size(); ++i) p.rules.push_back(RuleDescCodes{{}, 1, {}, {i}});
        RuleSetDesc g;
        // A pair takes two endings and two rules: pair k gets the numbers 2k - 1 and 2k. The
        // second pair of the global-rule test is therefore 3 and 4, the numbers its rule list
        // names.
        for (const auto& [a, b] : pairs) {
            g.endings.push_back(a);
            // The size is read after the push, which makes the number 1-based.
            g.rules.push_back(RuleDescCodes{{}, 1, {}, {static_cast<uint16_t>(g.endings.size())}});
            g.endings.push_back(b);
            g.rules.push_back(RuleDescCodes{{}, 1, {}, {static_cast<uint16_t>(g.endings.size())}});
        }
        desc.ruleSets = {p};
        if (!pairs.empty()) desc.ruleSets.push_back(g);
        AppendParadigmSection(built, desc);
        // Built after the section is appended, because appending changes the bytes whose address
        // and size are taken here.
        AnaImage image{built.bytes.data(), built.bytes.size(), built.blockSize, CharTableOf(built)};
        // The paradigm was added first and is rule set 1; the global set, if there is one, is
        // number 2. EXPECT is used because gtest's ASSERT returns from the function, which a
        // constructor does not allow.
        EXPECT_EQ(AnaReadRuleSet(image, 1, kRuleSetModeAnalysis, setBuffer.data(), setBuffer.size(), &set), NLP_RC_OK);
        if (!pairs.empty()) {
            EXPECT_EQ(AnaReadRuleSet(image, 2, kRuleSetModeAnalysis, globalBuffer.data(), globalBuffer.size(), &global),
                      NLP_RC_OK);
        }
    }
    // The context holds plain pointers, so it must not outlive this Paradigm.
    AnaContext Context() const { return AnaContext{set, global}; }
};

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Matches `word` (ordinal 0) and answers the stem, "-" for no match.
std::string Stem(const Paradigm& p, const std::string& word, uint16_t p1 = 0, uint16_t p2 = 0, int ordinal = 0) {
    AnaRecord r{};
    const std::vector<uint8_t> codes = Codes(word);
    // There is no bound check, so test words must fit the word array of the record.
    std::copy(codes.begin(), codes.end(), r.word);
    r.wordLength = static_cast<uint16_t>(codes.size());
    r.position1 = p1;
    r.position2 = p2;
    // The number of matches to pass over: 0 takes the first, 1 the second.
    r.ordinalCountdown = ordinal;
    // Every status but NLP_RC_OK reads as "-", so an error and a missing match look the same here.
    if (AnaMatchEndings(p.Context(), r) != NLP_RC_OK) return "-";
    return Spelling(r.stem, r.stemLength);
}

// The forms of cell `rule` from `stem`.
std::vector<std::string> Forms(const Paradigm& p, const std::string& stem, uint16_t rule, uint16_t p1 = 0,
                               uint16_t p2 = 0) {
    AnaRecord r{};
    const std::vector<uint8_t> codes = Codes(stem);
    std::copy(codes.begin(), codes.end(), r.stem);
    r.stemLength = static_cast<uint16_t>(codes.size());
    r.position1 = p1;
    r.position2 = p2;
    // A failing status is reported, but the loop below still runs on whatever form count the
    // record then has.
    EXPECT_EQ(AnaBuildForms(p.Context(), r, rule), NLP_RC_OK);
    std::vector<std::string> forms;
    for (uint16_t f = 0; f < r.formCount; ++f) {
        std::string s;
        // Code 0 inside a form is shown as a space, which lets the tests write a split form as two
        // words.
        for (uint16_t i = 0; i < r.formLengths[f]; ++i) s += r.forms[f][i] == 0 ? std::string(" ") : Spelling(&r.forms[f][i], 1);
        forms.push_back(s);
    }
    return forms;
}

TEST(AnaClassCodes, PrefixesDoublingAndVowels) {
    // Cells 1 to 6 in this order; the last is the empty ending, which catches words that the
    // others refuse.
    const Paradigm p({Cat(Codes("angen"), {cc::kPrefix0}), Cat(Codes("ehen"), {cc::kPrefix1}),
                      Cat(Codes("ed"), {cc::kDouble}), Cat(Codes("er"), {cc::kVowel, 1}),
                      Cat(Codes("e"), {cc::kVowel, 252}), {0}});
    // Position 3 lies after "aus": aus + ge + g + angen. Matching with the same position takes ge
    // and angen away again.
    EXPECT_EQ(Forms(p, "ausg", 1, 3), std::vector<std::string>{"ausgegangen"});
    EXPECT_EQ(Stem(p, "ausgegangen", 3), "ausg");
    EXPECT_EQ(Stem(p, "ausgangen", 3), "ausgangen") << "no prefix there: only the empty ending matches";
    // The positions stay 0, so zu goes to the very front: zu + g + ehen.
    EXPECT_EQ(Forms(p, "g", 2), std::vector<std::string>{"zugehen"});
    // Counted from 0, position 3 of "stop" is the p, which is written twice before "ed".
    EXPECT_EQ(Forms(p, "stop", 3, 3), std::vector<std::string>{"stopped"});
    EXPECT_EQ(Stem(p, "stopped", 3), "stop");
    // The 1 after the vowel code is the index of the letter to change, counted from 0: the a of
    // "Haus".
    EXPECT_EQ(Forms(p, "Haus", 4), std::vector<std::string>{"Häuser"});
    EXPECT_EQ(Stem(p, "Häuser"), "Haus");
    // 252 is 4 short of 256, and "Gaste" has 5 letters, so the changed letter is at 5 - 4 = 1, the
    // a.
    EXPECT_EQ(Forms(p, "Gast", 5), std::vector<std::string>{"Gäste"}) << "252 counts from the end of the form";
    EXPECT_EQ(Stem(p, "walk"), "walk") << "the empty ending matches every word";
    EXPECT_EQ(Stem(p, "walk", 0, 0, 1), "-") << "there is no second match";
}

TEST(AnaClassCodes, FormOrdinalsPickALaterMatch) {
    // All three endings match "appareled", so the ordinals 0, 1 and 2 each give a different stem.
    const Paradigm p({Codes("led"), Codes("ed"), {0}});
    EXPECT_EQ(Stem(p, "appareled"), "appare");
    EXPECT_EQ(Stem(p, "appareled", 0, 0, 1), "apparel") << "the ordinal 1 takes the second match";
    EXPECT_EQ(Stem(p, "appareled", 0, 0, 2), "appareled");
}

TEST(AnaClassCodes, SplitLinkLettersVariablesAndTheSkipForm) {
    const Paradigm p({Cat(Codes("en"), {cc::kSplit}), Cat({}, {cc::kLinkLetters, 19, 65}),
                      Cat({114}, Codes("nd")), Cat({114}, Codes("nden")), {28}, {0}});
    // Position 3 divides "aufstehen" into auf and stehen, and the front part moves behind the
    // rest.
    EXPECT_EQ(Forms(p, "aufsteh", 1, 3), std::vector<std::string>{"stehen auf"});
    EXPECT_EQ(Forms(p, "arbeit-amt", 2), std::vector<std::string>{"arbeits-amt"});
    EXPECT_EQ(Stem(p, "arbeits-amt"), "arbeit-amt") << "the link letter is taken out";
    EXPECT_EQ(Stem(p, "find"), "f") << "a variable letter captures the vowel";
    // The captured letter is carried in the record from matching to building. Stem() and Forms()
    // each start with an empty record, so this round trip has to use one record of its own.
    AnaRecord r{};
    const std::vector<uint8_t> find = Codes("find");
    std::copy(find.begin(), find.end(), r.word);
    r.wordLength = 4;
    ASSERT_EQ(AnaMatchEndings(p.Context(), r), NLP_RC_OK);
    // Cell 4 is the same variable before "nden": f + i + nden.
    ASSERT_EQ(AnaBuildForms(p.Context(), r, 4), NLP_RC_OK);
    EXPECT_EQ(Spelling(r.forms[0], r.formLengths[0]), "finden") << "and generation writes it back";
    EXPECT_EQ(Forms(p, "x", 5), std::vector<std::string>{"-"}) << "28 at the start: the form the writers skip";
}

TEST(AnaClassCodes, GlobalRulesAfterThePrefixAndRuleLists) {
    // Pairs (A, B): e -> ë after the prefix; "ie" <-> "y" by the rule list.
    const Paradigm p({Cat(Codes("n"), {cc::kPrefixRules}), Cat(Codes("s"), {cc::kRuleList, 1, 3, 4})},
                     {{Codes("e"), Codes("ë")}, {Codes("ie"), Codes("y")}});
    // The ending gives erden, the prefix geerden, and the first pair then changes the e that
    // follows ge.
    EXPECT_EQ(Forms(p, "erde", 1), std::vector<std::string>{"geërden"}) << "118: ge, then e after it becomes ë";
    EXPECT_EQ(Stem(p, "geërden"), "erde");
    // "ie" starts at index 4 of "cookie"; cook + y + s is left.
    EXPECT_EQ(Forms(p, "cookie", 2), std::vector<std::string>{"cookys"}) << "146: ie becomes y at position 4";
    EXPECT_EQ(Stem(p, "cookys"), "cookie");
    // Two letters in use, so index 2 is just past the last one and no rule may apply.
    uint8_t text[8] = {5, 1};
    EXPECT_FALSE(AnaApplyGlobalRules(p.global, text, 2, 2, false)) << "the point lies past the word";
    EXPECT_FALSE(AnaApplyGlobalRules(nullptr, text, 2, 0, false));
}

// The ordinal of a reference and a cell of skip forms, through NlpEntry.
using AnaOrdinalTest = AnaTest;
TEST_F(AnaOrdinalTest, TheReferenceOrdinalChoosesTheMatch) {
    GrammarRecipe recipe = SampleGrammar();
    // Its paradigm needs no value lists, which lets the test see whether cells without values are
    // kept.
    recipe.classes.push_back(GrammarClass{"plain", "PN", 2});  // no values
    recipe.paradigms.push_back(GrammarParadigm{"noun-bus", "plain", {{{0}}, {Codes("es")}, {{28}}}});
    // Two references give two records. The 1 after noun-s is the ordinal: taking the first match
    // would cut "bus" down to "bu".
    recipe.words.push_back(GrammarWord{"bus", {{"noun-s", {}, 1}, {"noun-bus"}}});
    const uint8_t dict = OpenGrammar("ordinal.dic", recipe);
    Words w({"bus"});
    NlpRequest request = Request(NLP_FN_LOOKUP, w, {dict});
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    const AnalysisResult r = ReadAnalysisResult(output_.data(), request.outputUsed);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0].forms[0], "bus") << "the ordinal 1 passes over the match of 's'";
    request = Request(NLP_FN_WORD_INFO, w, {dict});
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    const InfoResult info = ReadInfoResult(output_.data(), request.outputUsed);
    ASSERT_EQ(info.records.size(), 2u);
    ASSERT_EQ(info.records[1].cells.size(), 3u) << "a class without values keeps every cell";
    // The third cell is still listed and counted; just its form list is empty.
    EXPECT_TRUE(info.records[1].cells[2].forms.empty()) << "the skip form is not written";
}

}  // namespace
}  // namespace nlp::test
