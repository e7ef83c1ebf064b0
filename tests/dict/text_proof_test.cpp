// Running text against built dictionaries: verification (code 1) and phrase
// lookup (code 26) of the text mode, and proof-reading with verification
// dictionaries (known words leave no result, hyphenated words are checked
// whole and part by part, a word is verified with the character after it),
// with a decomposition dictionary, and the dictionary sets a continuation
// must repeat.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dict/engine.h"
#include "dict_fixture.h"
#include "support/proof_results.h"
#include "support/text_segments.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr uint16_t kEnglish = 6011;
constexpr uint16_t kGerman = 4841;

// Request passes output_ to the library's request builder and StatusesOf reads the records back
// out of the same buffer, so a test has to take its statuses before it submits again.
class TextProofTest : public DictTest {
protected:
    // The expected results lean on what this list leaves out as much as on what it holds: "and"
    // and a lone "cream" are not entries, so they must come back unknown, while "ice" and
    // "ice-cream" are both listed. "walks" and "walked" are forms of "walk".
    uint8_t OpenEnglish(const std::string& name = "en.dic") {
        DictRecipe recipe;
        recipe.words = {{"a", {}},   {"cat", {}}, {"ice", {}},  {"ice-cream", {}}, {"mat", {}},
                        {"on", {}},  {"sat", {}}, {"the", {}},  {"walk", {"walks", "walked"}}};
        return OpenBuilt(name, recipe);
    }

    // The language is fixed to English here, so the German tests overwrite languageId after the
    // call.
    NlpRequest Request(uint16_t function, SegmentList& segments, uint32_t outputSize = 8192) {
        return TextRequest(function, handle_, kEnglish, segments, output_, outputSize);
    }

    // Reads r.count records from the start of output_, so r must already have been submitted. In
    // the pairs it returns, 73 marks a word the dictionaries know and 87 one they do not. Other
    // record fields are dropped.
    std::vector<std::pair<std::string, uint16_t>> StatusesOf(const NlpRequest& r) {
        std::vector<std::pair<std::string, uint16_t>> out;
        for (uint32_t i = 0; i < r.count; ++i) {
            NlpWordRecord record;
            // The output is a plain byte vector, so each record is copied out rather than read
            // through a cast pointer.
            std::memcpy(&record, output_.data() + i * sizeof record, sizeof record);
            EXPECT_EQ(record.kind, 1) << "done";
            out.emplace_back(std::string(record.text, record.length), record.status);
        }
        return out;
    }

    std::vector<uint8_t> output_;
};

using Statuses = std::vector<std::pair<std::string, uint16_t>>;
using ResultList = std::vector<std::string>;

// One unknown word is enough to turn the return code into NLP_RC_NOT_FOUND, although the whole
// text was answered and nothing is left to come.
TEST_F(TextProofTest, VerificationOfRunningTextJoinsHyphenatedWords) {
    const uint8_t en = OpenEnglish();
    SegmentList segments({TextSegment("The cat sat on teh mat, ice-cream and ice- cream")});
    NlpRequest r = Request(NLP_FN_VERIFY, segments);
    r.dictCount = 1;
    r.dicts[0] = en;
    r.verifySwitch = 1;
    EXPECT_EQ(Submit(r), NLP_RC_NOT_FOUND);
    EXPECT_EQ(r.moreToCome, 0);
    // "cream" appears twice with different verdicts. In "ice-cream" the joined word is an entry,
    // so both halves get 73. In "ice- cream" the space after the hyphen parts them, and "cream" is
    // looked up alone and gets 87.
    EXPECT_EQ(StatusesOf(r), (Statuses{{"The", 73}, {"cat", 73}, {"sat", 73}, {"on", 73}, {"teh", 87}, {"mat", 73},
                                     {"ice", 73}, {"cream", 73}, {"and", 87}, {"ice", 73}, {"cream", 87}}));
}

// A word met again in the same text takes the verdict of its first
// verification only where nothing else can change it: the character after
// it, its case and the group it belongs to are its own, and every call
// answers from the dictionaries it lists.
TEST_F(TextProofTest, VerificationOfRunningTextAnswersEveryRepeatedWordAsItsFirst) {
    DictRecipe recipe;
    recipe.words = {{"cat", {}}, {"ice", {}}, {"ice-cream", {}}, {"on", {}}, {"the", {}}};
    const uint8_t en = OpenBuilt("en.dic", recipe);
    // more.dic differs from en.dic by this one word. The last three rows ask en, more and en
    // again, so a verdict carried from one call into the next would show as a wrong status for
    // "zork".
    recipe.words.push_back({"zork", {}});
    const uint8_t more = OpenBuilt("more.dic", recipe);
    // A word of case class 2 is known only before a hyphen.
    DictRecipe classes;
    classes.marker = 0x30;
    classes.caseSection = true;
    classes.words = {{"haus", {}, 2}, {"und", {}, 3}};
    const uint8_t hyphened = OpenBuilt("classes.dic", classes);
    // Each row repeats a word where its surroundings change the verdict. "Haus" is 73 before a
    // hyphen and 87 before a space or the end; "cAt" stays 87 between known spellings of the same
    // letters; "cream" is 87 alone and 73 inside "ice-cream".
    struct Row {
        const char* text;
        uint8_t dict;
        Statuses statuses;
    } rows[] = {
        {"Haus- und Haus Haus- Haus", hyphened, {{"Haus", 73}, {"und", 73}, {"Haus", 87}, {"Haus", 73}, {"Haus", 87}}},
        {"cat cAt cat Cat cAt cat", en, {{"cat", 73}, {"cAt", 87}, {"cat", 73}, {"Cat", 73}, {"cAt", 87}, {"cat", 73}}},
        {"cream ice-cream cream ice-cream",
         en,
         {{"cream", 87}, {"ice", 73}, {"cream", 73}, {"cream", 87}, {"ice", 73}, {"cream", 73}}},
        {"zork on zork", en, {{"zork", 87}, {"on", 73}, {"zork", 87}}},
        {"zork on zork", more, {{"zork", 73}, {"on", 73}, {"zork", 73}}},
        {"zork on zork", en, {{"zork", 87}, {"on", 73}, {"zork", 87}}},
    };
    for (const Row& row : rows) {
        SegmentList segments({TextSegment(row.text)});
        NlpRequest r = Request(NLP_FN_VERIFY, segments);
        r.dictCount = 1;
        r.dicts[0] = row.dict;
        r.verifySwitch = 1;
        Submit(r);
        EXPECT_EQ(StatusesOf(r), row.statuses) << row.text;
    }
}

TEST_F(TextProofTest, VerificationGoesOnOverContinuationCalls) {
    const uint8_t en = OpenEnglish();
    SegmentList segments = SegmentList::Lines("the cat sat\non the mat\na cat");
    // The output has room for three records, so the eight words of the text need at least three
    // calls.
    NlpRequest r = Request(NLP_FN_VERIFY, segments, 3 * sizeof(NlpWordRecord));
    r.dictCount = 1;
    r.dicts[0] = en;
    r.verifySwitch = 1;
    Statuses all;
    // The bound ends the loop if moreToCome never drops to 0; the count after the loop then shows
    // whether words were lost or repeated.
    for (int call = 0; call < 10; ++call) {
        EXPECT_EQ(Submit(r), NLP_RC_OK);
        const Statuses some = StatusesOf(r);
        all.insert(all.end(), some.begin(), some.end());
        if (r.moreToCome == 0) break;
        // Set after the first call, so that the later ones resume the text instead of starting it
        // again. The rest of the request is passed on as the previous call left it.
        r.continuation = 1;
    }
    EXPECT_EQ(all.size(), 8u);
    EXPECT_EQ(all.back(), (std::pair<std::string, uint16_t>{"cat", 73}));
}

TEST_F(TextProofTest, PhraseLookupOfRunningText) {
    DictRecipe recipe;
    recipe.marker = 0x02;  // the list holds phrase entries
    recipe.words = {{"de-facto", {}}, {"old", {}}};
    BuiltDictionary built = BuildDictionary(recipe);
    // The phrase values follow the order of the word list: "de-facto" gets 5 and "old" gets 0. The
    // section is added between building and writing the file, which is why this test does not use
    // OpenBuilt.
    AppendPhraseSection(built, {5, 0});
    Put("ph.dic", built);
    OpenRecord record{};
    ASSERT_EQ(Open(PathOf("ph.dic"), &record), NLP_RC_OK);

    SegmentList segments({TextSegment("a de-facto rule")});
    NlpRequest r = Request(NLP_FN_PHRASE_LOOKUP, segments);
    r.dictCount = 1;
    r.dicts[0] = record.handle;
    Submit(r);
    const Statuses statuses = StatusesOf(r);
    // Four records, because the phrase is answered by its parts: "a", "de", "facto", "rule". The
    // check must stop the test, as the lines below index into the list.
    ASSERT_EQ(statuses.size(), 4u);
    EXPECT_EQ(statuses[1], (std::pair<std::string, uint16_t>{"de", 73}));
    EXPECT_EQ(statuses[2], (std::pair<std::string, uint16_t>{"facto", 73}));
    NlpWordRecord facto;
    // The phrase value sits in a field StatusesOf does not return, so the third record, at offset
    // 2, is read again from the output.
    std::memcpy(&facto, output_.data() + 2 * sizeof facto, sizeof facto);
    EXPECT_EQ(facto.reserved, 5) << "the phrase value";
}

TEST_F(TextProofTest, VerificationOnlyProofReadingReportsTheWordsItDoesNotKnow) {
    const uint8_t en = OpenEnglish();
    SegmentList segments = SegmentList::Lines("The cat sat on teh mat.\nIce-cream and ice-craem, 12 walks.");
    NlpRequest r = Request(NLP_FN_PROOF, segments);
    r.proofSwitchD4 = 1;
    // Proof-reading takes its verification dictionaries from dicts2, not from the dicts list that
    // the verification calls fill.
    r.dictCount2 = 1;
    r.dicts2[0] = en;
    ASSERT_EQ(Submit(r), NLP_RC_OK);
    // The number after # counts words from 0 and starts again on the second line: "teh" is 4, and
    // "and" is 1 because "Ice-cream" counts as one word. "ice-craem" is reported whole and then
    // once more for "craem", its unknown part; "ice" is known and adds nothing. "walks" is known
    // as a form of "walk".
    EXPECT_EQ(DescribeResults(handle_, r.chainId, false),
              (ResultList{"9:teh W#4 f00 c00 \"teh\"",
                          "9:and W#1 f00 c00 \"and\"",
                          "9:ice-craem W#2 f10 c00 \"ice-craem\" B c00 \"ice-craem\"",
                          "9:ice-craem Wp0.2.0.0 f40 c00 \"craem\"",
                          "9:12 W#3 f00 cff \"12\""}));
}

TEST_F(TextProofTest, AContinuationMayListTheSameDictionariesInAnotherOrder) {
    const uint8_t a = OpenEnglish("a.dic");
    const uint8_t b = OpenEnglish("b.dic");
    const uint8_t c = OpenEnglish("c.dic");
    // Twelve unknown words against a buffer for four results make the first call stop with
    // NLP_RC_FULL, which gives the test something to continue.
    SegmentList segments = SegmentList::Lines("xa xb xc xd xe xf xg xh xi xj xk xl");
    struct Row {
        std::vector<uint8_t> continued;
        uint16_t status{};
    } rows[] = {{{b, a}, NLP_RC_OK}, {{a, b, c}, NLP_RC_PROOF_OPTIONS_DIFFER}, {{a, c}, NLP_RC_PROOF_OPTIONS_DIFFER}};
    for (const Row& row : rows) {
        NlpRequest r = Request(NLP_FN_PROOF, segments, ProofBufferFor(4));
        r.proofSwitchD4 = 1;
        r.dictCount2 = 2;
        r.dicts2[0] = a;
        r.dicts2[1] = b;
        ASSERT_EQ(Submit(r), NLP_RC_FULL);
        r.continuation = 1;
        // The count and the handles are replaced together. For {a, c} the count stays 2, so that
        // row shows that the members of the set are compared and not just their number.
        r.dictCount2 = static_cast<uint16_t>(row.continued.size());
        std::memcpy(r.dicts2, row.continued.data(), row.continued.size());
        const uint16_t status = Submit(r);
        // An accepted continuation may fill the small buffer again, so NLP_RC_FULL counts as
        // acceptance here.
        EXPECT_EQ(status == NLP_RC_FULL ? NLP_RC_OK : status, row.status);
    }
}

TEST_F(TextProofTest, AnUnknownCompoundIsDecomposedIntoItsParts) {
    DictRecipe recipe;
    recipe.languageIndex = lang::kGerman;
    recipe.marker = 0x30;  // grammatical information; decomposition, and so case classes
    recipe.caseSection = true;
    recipe.words = {{"fahrt", {}, 3}, {"haus", {}, 3}, {"schiff", {}, 3}, {"tuer", {}, 3}};
    const uint8_t de = OpenBuilt("de.dic", recipe);
    SegmentList segments({TextSegment("haustuer Haustuer")});
    NlpRequest r = Request(NLP_FN_PROOF_EXTENDED, segments);
    r.languageId = kGerman;
    r.proofSwitchD8 = 1;
    r.dictCount = 1;
    r.dicts[0] = de;
    ASSERT_EQ(Submit(r), NLP_RC_OK);
    // Each word gives one result for the whole and one for each of its two parts. The capital of
    // "Haustuer" is carried to both parts, giving "Haus" and "Tuer" and the joined spelling
    // "HausTuer", whereas "haustuer" stays in small letters.
    EXPECT_EQ(DescribeResults(handle_, r.chainId, true),
              (ResultList{"9:haustuer Wp0.0.2.1 f03 cff x0a \"haustuer\" B cff \"haustuer\"",
                          "9:haustuer Wp1.0.0.0 f82 cff x0a \"haus\"",
                          "9:haustuer Wp2.0.0.0 f82 cff x0a \"tuer\"",
                          "9:Haustuer Wp0.0.2.1 f03 cff x0a \"Haustuer\" B cff \"HausTuer\"",
                          "9:Haustuer Wp1.0.0.0 f82 cff x0a \"Haus\"",
                          "9:Haustuer Wp2.0.0.0 f82 cff x0a \"Tuer\""}));
}

// The character after a word takes part in its verification: an entry of
// case class 2 (a first part written with a hyphen, as "Haus-" in "Haus-
// und Gartenarbeit") is known only where a hyphen follows it, also when the
// request met the word before.
TEST_F(TextProofTest, AWordIsVerifiedWithTheCharacterAfterIt) {
    DictRecipe recipe;
    recipe.languageIndex = lang::kGerman;
    recipe.marker = 0x30;
    recipe.caseSection = true;
    recipe.words = {{"haus", {}, 2}, {"und", {}, 3}, {"garten", {}, 3}};
    const uint8_t de = OpenBuilt("de.dic", recipe);
    // In "Haus -und" the space comes directly after the word, so the hyphen beyond it does not
    // help. In the fourth row the result names word 2, the second "Haus", and not word 0, which
    // has its hyphen.
    const struct {
        const char* text{};
        ResultList results;
    } cases[] = {
        {"Haus- und Garten", {}},
        {"Haus und Garten", {"9:Haus W#0 f00 c00 \"Haus\""}},
        {"Haus -und", {"9:Haus W#0 f00 c00 \"Haus\""}},
        // The same word again in one request, with another character after it.
        {"Haus- und Haus Garten", {"9:Haus W#2 f00 c00 \"Haus\""}},
        {"Haus Garten Haus- und", {"9:Haus W#0 f00 c00 \"Haus\""}},
    };
    for (const auto& c : cases) {
        SegmentList segments({TextSegment(c.text)});
        NlpRequest r = Request(NLP_FN_PROOF, segments);
        r.languageId = kGerman;
        r.proofSwitchD4 = 1;
        r.dictCount2 = 1;
        r.dicts2[0] = de;
        ASSERT_EQ(Submit(r), NLP_RC_OK) << c.text;
        EXPECT_EQ(DescribeResults(handle_, r.chainId, false), c.results) << c.text;
    }
}

}  // namespace
}  // namespace nlp::test
