// Proof-reading with an analysis dictionary (the sample grammar) through
// NlpEntry: class bits by level, base forms, word information, related
// entries, spelling-changed forms, hyphenated words and slash compounds
// with their parts' base forms, the alternatives mode, and verification
// dictionaries in front of the analysis.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ana_fixture.h"
#include "support/proof_results.h"
#include "support/text_segments.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr uint16_t kEnglish = 6011;

using ResultList = std::vector<std::string>;

class ProofLookupTest : public AnaTest {
protected:
    // A proof-reading request over `text` (one segment a line) with the
    // sample grammar as its analysis dictionary.
    ResultList Proof(uint16_t function, const std::string& text, const std::function<void(NlpRequest&)>& options) {
        SegmentList segments = SegmentList::Lines(text);
        NlpRequest r = TextRequest(function, handle_, kEnglish, segments, text_output_, 16384);
        r.codePage = 850;
        r.dictCount = 1;
        r.dicts[0] = sample_;
        options(r);
        EXPECT_EQ(Submit(r), NLP_RC_OK) << text;
        EXPECT_EQ(r.moreToCome, 0);
        return DescribeResults(handle_, r.chainId, function == NLP_FN_PROOF_EXTENDED);
    }

    std::vector<uint8_t> text_output_;
};

TEST_F(ProofLookupTest, ClassBitsAndBaseFormsOfTheAnalysesByLevel) {
    const std::string text = "The mice went walking. Walks big.";
    struct Row {
        const char* what{};
        std::function<void(NlpRequest&)> options;
        ResultList results;
    } rows[] = {
        {"level 0: every class",
         [](NlpRequest&) {},
         {"9:The W#0 f00 cff x14 \"The\"", "9:mice W#1 f01 c40 x14 \"mice\"", "9:went W#2 f01 c20 x14 \"went\"",
          "9:walking W#3 f01 c20 x14 \"walking\"", "9:Walks W#0 f01 c60 x14 \"Walks\"",
          "9:big W#1 f01 c10 x14 \"big\""}},
        {"base forms: one record for each analysis",
         [](NlpRequest& r) { r.proofSwitchDA = 1; },
         {"9:The W#0 f00 cff x14 \"The\"", "9:mice W#1 f01 c40 x14 \"mice\" B c40 \"mouse\"",
          "9:went W#2 f01 c20 x14 \"went\" B c20 \"go\"", "9:walking W#3 f01 c20 x14 \"walking\" B c20 \"walk\"",
          "9:Walks W#0 f01 c60 x14 \"Walks\" B c40 \"walk\" B c20 \"walk\"",
          "9:big W#1 f01 c10 x14 \"big\" B c10 \"big\""}},
        {"level 1: nouns only; a verb or adjective makes no result, an unknown word still does",
         [](NlpRequest& r) {
             r.proofLevel = 1;
             r.proofSwitchDA = 1;
         },
         {"9:The W#0 f00 cff x14 \"The\"", "9:mice W#1 f01 c40 x14 \"mice\" B c40 \"mouse\"",
          "9:Walks W#0 f01 c40 x14 \"Walks\" B c40 \"walk\""}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Proof(NLP_FN_PROOF_EXTENDED, text, row.options), row.results) << row.what;
    }
}

TEST_F(ProofLookupTest, WordInformationRelatedEntriesAndSpellingChanges) {
    // The verification dictionaries know some forms of the paradigms:
    // word information reports only the others.
    DictRecipe recipe;
    recipe.words = {{"car", {}}, {"walk", {"walks", "walked"}}};
    const uint8_t known = OpenBuilt("known.dic", recipe);
    EXPECT_EQ(Proof(NLP_FN_PROOF_EXTENDED, "cars walking", [&](NlpRequest& r) {
                  r.proofSwitchD9 = 1;
                  r.dictCount2 = 1;
                  r.dicts2[0] = known;
              }),
              (ResultList{"9:cars W#0 f01 c40 x14 \"cars\" I \"cars\"",
                          "9:walking W#1 f01 c20 x14 \"walking\" I \"walking\""}));
    // Related entries the dictionaries do not know, with their group's
    // class; the spelling rules of the analysis dictionary on a word with
    // a result, known or not.
    EXPECT_EQ(Proof(NLP_FN_PROOF_EXTENDED, "car big colour Colour mice", [](NlpRequest& r) {
                  r.proofSwitchD6 = 1;
                  r.spellChangeRules = 1;
              }),
              (ResultList{"9:car W#0 f01 c40 x14 \"car\" R c40 \"automobile\" R c40 \"auto\"",
                          "9:big W#1 f01 c10 x14 \"big\" R c10 \"large\" R c10 \"great\"",
                          "9:colour W#2 f00 cff x14 \"colour\" S \"color\"",
                          "9:Colour W#3 f00 cff x14 \"Colour\" S \"Color\"",
                          "9:mice W#4 f01 c40 x14 \"mice\""}));
}

TEST_F(ProofLookupTest, PartsOfHyphenatedWordsAndSlashCompoundsJoinTheirBaseForms) {
    EXPECT_EQ(Proof(NLP_FN_PROOF, "mice-walked car-xyz, cars/boxes 12", [](NlpRequest& r) { r.proofSwitchDA = 1; }),
              (ResultList{"9:mice-walked W#0 f10 cff \"mice-walked\" B c20 \"mouse-walk\"",
                          "9:mice-walked Wp0.1.0.0 f41 c40 \"mice\" B c40 \"mouse\"",
                          "9:mice-walked Wp0.2.0.0 f41 c20 \"walked\" B c20 \"walk\"",
                          "9:car-xyz W#1 f10 cff \"car-xyz\" B cff \"car-xyz\"",
                          "9:car-xyz Wp0.1.0.0 f41 c40 \"car\" B c40 \"car\"",
                          "9:car-xyz Wp0.2.0.0 f40 cff \"xyz\"",
                          "9:cars/boxes W#2 f20 cff \"cars/boxes\" B c40 \"car/box\"",
                          "9:cars/boxes Wp0.1.0.0 f41 c40 \"cars\" B c40 \"car\"",
                          "9:cars/boxes Wp0.2.0.0 f41 c40 \"boxes\" B c40 \"box\"",
                          "9:12 W#3 f00 cff \"12\""}));
}

TEST_F(ProofLookupTest, TheAlternativesModeAnalysesTheDictionarySpellings) {
    // The first word of a sentence is analysed in the spellings the
    // dictionary gives it; the others as written; a word without any is
    // unknown, and hyphenated words get no joined base form.
    EXPECT_EQ(Proof(NLP_FN_PROOF_EXTENDED, "Walks went. The car-xyz", [](NlpRequest& r) {
                  r.analyseAlternatives = 1;
              }),
              (ResultList{"9:Walks W#0 f00 c00 x14 \"walks\"", "9:went W#1 f00 c00 x14 \"went\"",
                          "9:The W#0 f00 cff x14 \"The\"", "9:car-xyz W#1 f10 cff x14 \"car-xyz\"",
                          "9:car-xyz Wp0.1.0.0 f40 c00 x0a \"car\"", "9:car-xyz Wp0.2.0.0 f40 cff x0a \"xyz\""}));
}

TEST_F(ProofLookupTest, WordsTheVerificationDictionariesKnowMakeNoResult) {
    // (A small letter after the full stop goes on with the sentence.)
    EXPECT_EQ(Proof(NLP_FN_PROOF, "The mice went. mice-walked colour", [&](NlpRequest& r) {
                  r.proofSwitchD4 = 1;
                  r.proofSwitchDA = 1;
                  r.dictCount2 = 1;
                  r.dicts2[0] = sample_;
              }),
              (ResultList{"9:The W#0 f00 cff \"The\"", "9:mice-walked W#3 f10 cff \"mice-walked\" B c00 \"mice-walked\"",
                          "9:colour W#4 f00 cff \"colour\""}));
}

}  // namespace
}  // namespace nlp::test
