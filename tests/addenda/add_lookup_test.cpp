// The word services that consult user dictionaries through NlpEntry:
// verification under the case rules, suggestions, hyphenation from a
// stored written form, compounds whose parts a user dictionary holds, and
// the stored phrases of the tokeniser's abbreviation check.
#include "user_dict_fixture.h"

#include "tokens/token_properties.h"
#include "tools/dict_builder.h"

namespace nlp::test {
namespace {

class UserLookupTest : public UserDictTest {
protected:
    // The records a suggestion request wrote: the echo, then the words of
    // each group.
    std::vector<std::string> Suggest(uint8_t handle, const std::string& word, uint16_t function = NLP_FN_SUGGEST) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        record.following = ' ';
        uint8_t output[1024] = {};
        NlpRequest request = MakeRequest(function, handle_);
        request.inputForm = NLP_FORM_WORD_LIST;
        request.words = &record;
        request.wordCount = 1;
        request.dictCount = 1;
        request.dicts[0] = handle;
        request.output = output;
        request.outputSize = sizeof output;
        request.suggestOptions = 10;
        const uint16_t status = Submit(request);
        EXPECT_TRUE(status == NLP_RC_OK || status == NLP_RC_NO_ENTRY) << word << ": " << status;
        std::vector<std::string> words;
        size_t at = 1 + output[0];  // the echo
        while (at + 5 <= request.outputUsed && output[at] != 0) {
            const uint8_t count = output[at + 4];
            at += 5;
            for (uint8_t i = 0; i < count; ++i) {
                words.emplace_back(reinterpret_cast<const char*>(output + at + 1), output[at]);
                at += 1 + output[at];
            }
        }
        return words;
    }

    struct Hyphenated {
        uint16_t status{};
        uint8_t first{};
        std::string text;
    };
    Hyphenated Hyphenate(const std::vector<uint8_t>& handles, const std::string& word) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        record.following = ' ';
        uint8_t output[128] = {};
        NlpRequest request = MakeRequest(NLP_FN_HYPHENATE, handle_);
        request.inputForm = NLP_FORM_WORD_LIST;
        request.words = &record;
        request.wordCount = 1;
        request.dictCount = static_cast<uint16_t>(handles.size());
        if (!handles.empty()) std::memcpy(request.dicts, handles.data(), handles.size());
        request.output = output;
        request.outputSize = sizeof output;
        Hyphenated h{Submit(request), output[0], ""};
        if (request.outputUsed >= 2) h.text.assign(reinterpret_cast<const char*>(output + 2), output[1]);
        return h;
    }
};

TEST_F(UserLookupTest, VerificationAppliesTheCaseRulesToStoredSpellings) {
    const uint8_t h = Create(PathOf("case.adb"));
    ASSERT_EQ(Add(h, {"cat", "Paris", "iPod", "walk"}), NLP_RC_OK);
    const struct {
        const char* word;
        uint16_t status;
    } cases[] = {
        {"cat", NLP_RC_OK},    {"Cat", NLP_RC_OK},   {"CAT", NLP_RC_OK},        {"cAt", NLP_RC_NOT_FOUND},
        {"Paris", NLP_RC_OK},  {"PARIS", NLP_RC_OK}, {"paris", NLP_RC_NOT_FOUND}, {"iPod", NLP_RC_OK},
        {"ipod", NLP_RC_NOT_FOUND}, {"walks", NLP_RC_NOT_FOUND}, {"wal", NLP_RC_NOT_FOUND},
    };
    for (const auto& c : cases) EXPECT_EQ(Verify({h}, c.word), c.status) << c.word;
}

TEST_F(UserLookupTest, SuggestionsComeFromTheUserDictionaryWithoutCompanions) {
    const uint8_t h = Create(PathOf("suggest.adb"));
    ASSERT_EQ(Add(h, {"dog", "door", "cat", "ant", "and/or"}), NLP_RC_OK);
    std::vector<std::string> words = Suggest(h, "dgo");
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), "dog");
    words = Suggest(h, "ans");
    EXPECT_NE(std::find(words.begin(), words.end(), "ant"), words.end());
    EXPECT_EQ(std::count(words.begin(), words.end(), "and"), 0) << "a hidden companion is never offered";
    // The extended suggestion walks every entry, whatever its first letter.
    words = Suggest(h, "fog", NLP_FN_SUGGEST_EX);
    EXPECT_NE(std::find(words.begin(), words.end(), "dog"), words.end());
}

TEST_F(UserLookupTest, HyphenationTakesTheStoredWrittenForm) {
    const uint8_t h = Create(PathOf("hyphen.adb"));
    WordData list;
    list.list = "sport";
    ASSERT_EQ(Add(h, {"foot-ball", "kitten", "soccer"}, {WordData{}, WordData{}, list}), NLP_RC_OK);
    EXPECT_EQ(Fetch({h}, "football", 1).data.form, "foot-ball") << "the written form, as written";
    const char mark = static_cast<char>(Session().currentCodePage->fromInternal[112]);
    Hyphenated r = Hyphenate({h}, "Football");
    EXPECT_EQ(r.status, NLP_RC_SPELLING_CHANGED);
    EXPECT_EQ(r.first, 0xFF);
    EXPECT_EQ(r.text, std::string("Foot") + mark + "ball");
    r = Hyphenate({h}, "soccer");
    EXPECT_EQ(r.status, NLP_RC_OK) << "stored data without a written form";
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.text, "soccer");
    EXPECT_EQ(Hyphenate({h}, "kitten").status, NLP_RC_NOT_FOUND) << "an entry without data asks the next dictionary";
}

TEST_F(UserLookupTest, CompoundsVerifyFromPartsAUserDictionaryHolds) {
    const uint8_t h = Create(PathOf("de.adb"), 4841);  // German
    ASSERT_EQ(Add(h, {"garten", "lampe", "gartenzaun"}), NLP_RC_OK);
    EXPECT_EQ(Verify({h}, "gartenlampe"), NLP_RC_OK);
    EXPECT_EQ(Verify({h}, "lampengarten"), NLP_RC_NOT_FOUND);
    EXPECT_EQ(Verify({h}, "gartenzaunlampe"), NLP_RC_OK) << "the longest part first";
    EXPECT_EQ(Verify({h}, "gartenxyzlampe"), NLP_RC_NOT_FOUND);
}

TEST_F(UserLookupTest, AnOptionOfTheExtendedSuggestionEndsWithItsRequest) {
    DictRecipe recipe;
    recipe.words = {{"apple", {}}, {"banana", {}}};
    const std::string path = PathOf("small.dic");
    ASSERT_TRUE(BuildDictionary(recipe).Write(path));
    uint8_t compiled = 0;
    ASSERT_EQ(Open(path, &compiled), NLP_RC_OK);
    const uint8_t h = Create(PathOf("ex.adb"));
    ASSERT_EQ(Add(h, {"dog"}), NLP_RC_OK);
    Suggest(h, "dgo", NLP_FN_SUGGEST_EX);
    EXPECT_EQ(Verify({compiled}, "apple"), NLP_RC_OK) << "a compiled dictionary after NLP_FN_SUGGEST_EX";
}

TEST_F(UserLookupTest, StoredPhrasesJoinInTheAbbreviationCheck) {
    const uint8_t h = Create(PathOf("phrases.adb"));
    WordData mayEnd;
    mayEnd.attribute = 1;
    ASSERT_EQ(Add(h, {"Dr.", "Prof.", "Prof.Dr.", "etc."}, {WordData{}, mayEnd, WordData{}, mayEnd}), NLP_RC_OK);
    std::vector<uint8_t> output(16384);
    auto sentences = [&](const std::string& text) {
        NlpWordRecord record{};
        record.text = text.data();
        record.length = static_cast<uint16_t>(text.size());
        record.kind = 1;
        NlpRequest request = MakeRequest(NLP_FN_TOKENIZE_WORDS, handle_);
        request.languageId = 6011;
        request.inputForm = NLP_FORM_TEXT;
        request.words = &record;
        request.wordCount = 1;
        request.output = output.data();
        request.outputSize = static_cast<uint32_t>(output.size());
        request.abbrevCheck = 1;
        request.dictCount = 1;
        request.dicts[0] = h;
        EXPECT_EQ(Submit(request), NLP_RC_END) << text;
        std::vector<std::string> out;
        for (uint16_t t = request.chainId; t != 0;) {
            uint16_t kind = 0;
            NlpGetTokenType(handle_, t, &kind);
            if (kind == 3) {
                out.emplace_back();
            } else if (!out.empty()) {
                char buffer[256] = {};
                NlpGetString(handle_, t, buffer, sizeof buffer, 255);
                uint16_t blanks = 0;
                NlpGetNumTrail(handle_, t, &blanks);
                uint16_t property = 0;
                const bool joined = NlpGetFirstProperty(handle_, t, 0x2001, &property) == NLP_RC_OK &&
                                    std::string(buffer).find('.') != std::string::npos;
                out.back() += (joined ? "<" : "") + std::string(buffer) + (joined ? ">" : "") +
                              std::string(blanks, ' ');
            }
            uint16_t next = 0;
            if (NlpGetNextToken(handle_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return out;
    };
    // The last word, unknown, is taken as an abbreviation at the text's end.
    EXPECT_EQ(sentences("Ask Dr. Who now."), (std::vector<std::string>{"Ask <Dr.> Who <now.>"}));
    EXPECT_EQ(sentences("Ask Prof. Dr. Who now."), (std::vector<std::string>{"Ask <Prof. Dr.> Who <now.>"}))
        << "after a phrase that may end a sentence, the longer one over four tokens";
    EXPECT_EQ(sentences("Pens, inks etc. Then more."), (std::vector<std::string>{"Pens, inks <etc.> ", "Then <more.>"}))
        << "a phrase that may end a sentence leaves that to the next word";
    EXPECT_EQ(sentences("Pens etc. and more."), (std::vector<std::string>{"Pens <etc.> and <more.>"}));
    EXPECT_EQ(sentences("Ask Dx. Who now."), (std::vector<std::string>{"Ask <Dx.> ", "Who <now.>"}))
        << "no phrase: an abbreviation the next word ends";
}

}  // namespace
}  // namespace nlp::test
