// The short road of verification (CheckPlainWord in dict/verify.cpp): a
// word list against one compiled dictionary takes it, every other request
// the general one. Through NlpEntry (code 1), each row is a word whose
// answer on its request is what the general road gives (the same request
// with the next-word check switched on goes that road): words of a request
// the short road must refuse, whose answers it would change, and words of
// requests it takes, a hit and misses the rest of the main pass decides.
// The other requests it refuses have no row, as no word's answer differs
// between the roads there: a second dictionary is asked by the main pass
// after the first one's miss, a Greek list gets no index to take the road
// with, and the Russian, Greek, French and Italian lists, whose main pass
// switches the variant rules of the lookup on, go the general road on both
// requests (lookup_variants_test.cpp has their words).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dict/dict_format.h"
#include "dict/lookup.h"
#include "dict_fixture.h"
#include "support/text_segments.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr uint16_t kEnglish = 6011;

class VerifyPlainRoadTest : public DictTest {
protected:
    // The status of the first word of `text` verified against dictionary
    // `h`: as a word list (the caller's record followed by a space) or as
    // running text; with `nextWord` the next-word check is on.
    uint16_t StatusOf(const std::string& text, bool runningText, uint8_t h, bool nextWord) {
        if (!runningText) {
            Words words({text});
            NlpRequest r = WordsRequest(NLP_FN_VERIFY, words, {h});
            r.nextWordClassSwitch = nextWord ? 1 : 0;
            Submit(r);
            return words.records[0].status;
        }
        SegmentList segments({TextSegment(text)});
        std::vector<uint8_t> output;
        NlpRequest r = TextRequest(NLP_FN_VERIFY, handle_, kEnglish, segments, output, 4096);
        r.codePage = 850;
        r.verifySwitch = 1;
        r.nextWordClassSwitch = nextWord ? 1 : 0;
        r.dictCount = 1;
        r.dicts[0] = h;
        Submit(r);
        if (r.count == 0) return 0;
        NlpWordRecord record{};
        std::memcpy(&record, output.data(), sizeof record);
        EXPECT_EQ(std::string(record.text, record.length), text);
        return record.status;
    }
};

DictRecipe Recipe(uint8_t languageIndex, std::vector<WordEntry> words) {
    DictRecipe recipe;
    recipe.languageIndex = languageIndex;
    recipe.words = std::move(words);
    return recipe;
}

TEST_F(VerifyPlainRoadTest, EachWordGetsTheGeneralRoadsAnswer) {
    const std::vector<WordEntry> english = {{"cat", {}}, {"dog", {}}, {"zebra", {}}};
    DictRecipe classes = Recipe(lang::kUkEnglish, {{"cat", {}, kCaseClassNeedsSeparator}, {"dog", {}}});
    classes.caseSection = true;
    classes.marker = kDictMarkerCaseClasses;
    DictRecipe secondary = Recipe(lang::kUkEnglish, english);
    secondary.secondaryWords = {{"yak", {}}};
    struct Row {
        const char* what{};
        DictRecipe dict;
        const char* word{};
        bool runningText{};
        uint16_t status{};
    } rows[] = {
        // Requests the short road takes.
        {"a hit", Recipe(lang::kUkEnglish, english), "cat", false, NLP_RC_OK},
        {"a miss", Recipe(lang::kUkEnglish, english), "cta", false, NLP_RC_NOT_FOUND},
        {"a miss the Portuguese form of the main pass finds", Recipe(lang::kPortuguese, {{"comprar", {}}}),
         "compr\xA0-lo", false, NLP_RC_OK},
        // Requests it refuses: a case class, a secondary sub-dictionary,
        // running text.
        {"a case class that needs a separator after the word", classes, "cat", false, NLP_RC_NOT_FOUND},
        {"a word of the secondary sub-dictionary", secondary, "yak", false, NLP_RC_OK},
        {"a one-letter word of running text (options 1)", Recipe(lang::kUkEnglish, english), "x", true,
         NLP_RC_NOT_FOUND},
    };
    int n = 0;
    for (const Row& row : rows) {
        const uint8_t h = OpenBuilt("road" + std::to_string(n++) + ".dic", row.dict);
        EXPECT_EQ(StatusOf(row.word, row.runningText, h, false), row.status) << row.what;
        EXPECT_EQ(StatusOf(row.word, row.runningText, h, true), row.status) << row.what << ": the general road";
        EXPECT_EQ(Close(h), NLP_RC_OK);
    }
}

// The most records a request can hold: verification and multi-word lookup
// answer the last as they answer it in a short list, and the walk ends
// there instead of wrapping round to a record before the first.
TEST_F(VerifyPlainRoadTest, AListOfTheMostRecordsARequestHoldsIsAnsweredToItsLast) {
    const uint8_t h = OpenBuilt("most.dic", Recipe(lang::kUkEnglish, {{"cat", {}}}));
    for (uint8_t code : {NLP_FN_VERIFY, NLP_FN_PHRASE_LOOKUP}) {
        for (bool nextWord : {false, true}) {
            SCOPED_TRACE(testing::Message() << "code " << int{code} << ", next-word check " << nextWord);
            auto statuses = [&](std::vector<std::string> texts) {
                Words words(std::move(texts));
                NlpRequest r = WordsRequest(code, words, {h});
                r.nextWordClassSwitch = nextWord ? 1 : 0;
                Submit(r);
                return std::vector<uint16_t>{words.records[0].status, words.records[words.records.size() - 2].status,
                                             words.records.back().status};
            };
            std::vector<std::string> most(UINT16_MAX, "cat");
            most.back() = "cta";
            EXPECT_EQ(statuses(most), statuses({"cat", "cat", "cta"}));
        }
    }
    EXPECT_EQ(Close(h), NLP_RC_OK);
}

}  // namespace
}  // namespace nlp::test
