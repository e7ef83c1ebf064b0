// The inflection engine's base forms through the lookup services: code 17
// (the analysis records of a word) and code 5 (the related entries of its
// base forms) on a dictionary with a grammar and the engine fixture of
// tools/inflection_writer.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../dict/ana_fixture.h"
#include "base/bytes.h"
#include "tools/inflection_writer.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

uint32_t Value(const std::string& bytes) { return get32le(reinterpret_cast<const uint8_t*>(bytes.data())); }

class InflectionLookupTest : public AnaTest {
protected:
    // A dictionary of `languageIndex` with a grammar (talo and koti, koti
    // related to talo) and the engine's block for `lexicon`.
    uint8_t OpenInflection(uint8_t languageIndex = 33, const InfLexicon& lexicon = InflectionFixture()) {
        GrammarRecipe r;
        r.layout.languageIndex = languageIndex;
        r.classes = {GrammarClass{"noun", "NN", 2}};
        r.paradigms = {GrammarParadigm{"plain", "noun", {{{0}}}}};
        r.words = {GrammarWord{"talo", {{"plain"}}}, GrammarWord{"koti", {{"plain"}}}};
        r.related = {GrammarRelated{"talo", "noun", {{GrammarRelatedItem{GrammarRelatedItem::kWord, "koti"}}}}};
        BuiltDictionary built = BuildGrammarDictionary(r);
        AppendInflectionSection(built, WriteInflectionBlock(lexicon));
        const std::string name = "inf" + std::to_string(languageIndex) + ".dic";
        Put(name, built);
        OpenRecord record{};
        EXPECT_EQ(Open(PathOf(name), &record), NLP_RC_OK) << name;
        return record.handle;
    }

    uint16_t LookUp(const std::string& word, uint8_t handle, AnalysisResult* result) {
        Words w({word});
        NlpRequest request = Request(NLP_FN_LOOKUP, w, {handle});
        const uint16_t status = Submit(request);
        *result = ReadAnalysisResult(output_.data(), request.outputUsed);
        return status;
    }
};

TEST_F(InflectionLookupTest, LookupGivesTheEnginesBaseForms) {
    const uint8_t h = OpenInflection();
    struct Case {
        const char* word{};
        uint16_t status{};
        std::vector<std::string> forms;  // of the records, in order
    } cases[] = {
        {"talossa", NLP_RC_OK, {"talo"}},
        {"TALOSSA", NLP_RC_OK, {"talo"}},     // retried as its folded form
        {"Kalatalon", NLP_RC_OK, {"kalatalo"}},
        {"taLossa", NLP_RC_NOT_FOUND, {}},    // capitals inside: not retried
        {"ovissa", NLP_RC_NOT_FOUND, {}},     // its class has no base form
        {"talox", NLP_RC_NOT_FOUND, {}},
    };
    for (const Case& c : cases) {
        AnalysisResult r;
        EXPECT_EQ(LookUp(c.word, h, &r), c.status) << c.word;
        if (c.status != NLP_RC_OK) continue;
        ASSERT_TRUE(r.whole) << c.word;
        EXPECT_EQ(r.word, c.word);
        std::vector<std::string> forms;
        for (const Analysis& a : r.records) forms.insert(forms.end(), a.forms.begin(), a.forms.end());
        EXPECT_EQ(forms, c.forms) << c.word;
    }
}

TEST_F(InflectionLookupTest, RecordsCarryClassKeyAndFeatures) {
    const uint8_t h = OpenInflection();
    AnalysisResult r;
    ASSERT_EQ(LookUp("kuussa", h, &r), NLP_RC_OK);
    ASSERT_TRUE(r.whole);
    ASSERT_EQ(r.records.size(), 2u) << "a gloss reading and a plain one";
    // The last result first: the plain reading, then the gloss reading,
    // whose text follows its form.
    EXPECT_EQ(r.records[0].forms, std::vector<std::string>{"kuu"});
    EXPECT_EQ(r.records[0].cls, 255) << "class code 21 has no Czech class";
    EXPECT_EQ(r.records[0].key, 2) << "the class number";
    ASSERT_EQ(r.records[0].values.size(), 1u);
    EXPECT_EQ(Value(r.records[0].values[0]), 0u);
    EXPECT_EQ(r.records[1].forms, std::vector<std::string>{"moon"});
    EXPECT_EQ(r.records[1].cls, 4) << "class code 7 is Czech class 4";
    ASSERT_EQ(r.records[1].values.size(), 1u);
    EXPECT_EQ(Value(r.records[1].values[0]), (1u << 31) | (1u << 29)) << "features 1 and 3";

    // Equal class numbers join into one record: the last result's form,
    // then the earlier ones in order.
    ASSERT_EQ(LookUp("tatat", h, &r), NLP_RC_OK);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].forms, (std::vector<std::string>{"teton", "tatan", "taten", "tatin", "taton", "tetan",
                                                            "teten", "tetin"}));
}

TEST_F(InflectionLookupTest, EachLanguageIndexHasItsClassTable) {
    InfLexicon lexicon = InflectionFixture();
    lexicon.classes[2].code = 4;
    struct Case {
        uint8_t index{};
        uint8_t cls{};
    } cases[] = {{10, 0}, {26, 9}, {31, 3}, {32, 4}, {33, 1}};
    for (const Case& c : cases) {
        const uint8_t h = OpenInflection(c.index, lexicon);
        AnalysisResult r;
        ASSERT_EQ(LookUp("talossa", h, &r), NLP_RC_OK) << int(c.index);
        ASSERT_EQ(r.records.size(), 1u);
        EXPECT_EQ(r.records[0].cls, c.cls) << int(c.index);
        EXPECT_EQ(Close(h), NLP_RC_OK);
    }
}

TEST_F(InflectionLookupTest, RelatedEntriesOfTheBaseForm) {
    const uint8_t h = OpenInflection();
    Words w({"talossa"});
    NlpRequest request = Request(NLP_FN_RELATED, w, {h});
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    bool whole = false;
    const std::vector<RelatedRecord> records = ReadRelatedRecords(output_.data(), request.outputUsed, &whole);
    ASSERT_TRUE(whole);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].payload, "talo") << "the engine's base form";
    bool koti = false;
    for (const RelatedRecord& rr : records) koti = koti || rr.payload == "koti";
    EXPECT_TRUE(koti) << "the base form's related word";
    Words none({"talox"});
    request = Request(NLP_FN_RELATED, none, {h});
    EXPECT_NE(Submit(request), NLP_RC_OK);
}

}  // namespace
}  // namespace nlp::test
