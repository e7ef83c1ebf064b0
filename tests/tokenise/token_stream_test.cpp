// The tokenisation requests NLP_FN_TOKENIZE, NLP_FN_TOKENIZE_WORDS and
// NLP_FN_TOKENIZE_FULL through NlpEntry and the token accessors: sentence
// heads and ends, end marks and closing symbols, abbreviation and initial
// joins (with a stand-in verifier), marker segments, the 256-token cut,
// the step limit, full output buffers and continuation calls.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/session.h"
#include "nlp.h"
#include "support/request_builder.h"
#include "support/segments.h"
#include "support/test_code_page.h"
#include "tokenise/stream.h"
#include "tokens/token_properties.h"
#include "tokens/token_store.h"

namespace nlp::test {
namespace {

constexpr uint16_t kTestCcsid = 2011;
constexpr uint16_t kEnglish = 6011;

// Kind 1 is a text record and kind 2, in LineEnd, a line end. The line end still carries its "\n",
// which is why joined results in the table read "One\ntwo".
Seg Text(const std::string& s) { return Seg{1, s}; }
Seg LineEnd() { return Seg{2, "\n"}; }

// The stand-in verifier knows these words; it counts its calls.
std::set<std::string> g_known;
// SetUp sets this to 0 before each test, not before each request, so a test that submits twice
// reads the sum of both.
int g_verifyCalls = 0;

// Builds the string from word.length rather than from a terminator, and compares case exactly:
// "He" is known, "he" is not. The answer NLP_RC_NOT_FOUND is what turns the word before a full
// stop into an abbreviation. Session, dictionary and language play no part.
uint16_t FakeVerify(NlpSession&, const NlpWordRecord& word, uint16_t, const uint8_t*) {
    ++g_verifyCalls;
    return g_known.count(std::string(word.text, word.length)) != 0 ? NLP_RC_OK : NLP_RC_NOT_FOUND;
}

// Answers that no phrase was found and sets the end token to 0, so the outcome of an abbreviation
// check rests on FakeVerify alone.
uint16_t NoPhrase(NlpSession&, const NlpWordRecord&, TokenId, TokenId, uint16_t, const uint8_t*, TokStream&,
                  TokenId* end) {
    *end = 0;
    return NLP_RC_NOT_FOUND;
}

// Gives each test a session whose code page knows the ASCII test symbols plus the punctuation
// below, with the dictionary lookups replaced. The helpers turn a request's token chain back into
// plain strings, so that tests can compare it with the input text.
class TokenStreamTest : public SessionTest {
protected:
    // The base SetUp comes first because the code page is registered on handle_. If a fatal
    // assertion fails here, GoogleTest skips the test body.
    void SetUp() override {
        SessionTest::SetUp();
        std::vector<uint16_t> symbols = AsciiTestSymbols();
        const struct {
            char byte;
            uint16_t symbol;
        } punctuation[] = {{'!', 207}, {'?', 117}, {',', 155}, {'\'', 27}, {'"', 127}, {')', 156}, {'(', 75}};
        // The cast to uint8_t keeps the index from going negative where plain char is signed. The
        // symbols are filled in before the table is registered in the next step.
        for (const auto& p : punctuation) symbols[static_cast<uint8_t>(p.byte)] = p.symbol;
        ASSERT_EQ(NlpRegisterCodePage(handle_, kTestCcsid, symbols.data()), NLP_RC_OK);
        g_known = {"done", "He"};
        g_verifyCalls = 0;
        // The lookups are set without naming a session, so they would outlast this test's session.
        // TearDown puts the normal ones back for whatever runs next.
        TokSetAbbrevLookupsForTest(TokAbbrevLookups{NoPhrase, FakeVerify});
        output_.assign(16384, 0);
    }
    void TearDown() override {
        TokResetAbbrevLookupsForTest();
        SessionTest::TearDown();
    }

    // The request only points at the records of segments and at output_, so both must outlive each
    // Submit, continuations included. A test that resizes output_ afterwards has to set output and
    // outputSize again.
    NlpRequest Request(uint16_t function, Segments& segments) {
        NlpRequest request = MakeRequest(function, handle_);
        request.codePage = kTestCcsid;
        request.languageId = kEnglish;
        request.inputForm = NLP_FORM_TEXT;
        request.words = segments.records();
        request.wordCount = segments.count();
        request.output = output_.data();
        request.outputSize = static_cast<uint32_t>(output_.size());
        return request;
    }

    // A token keeps its trailing blanks as a count, apart from its text. Adding them back restores
    // the input: the token "cd" with a count of 1 gives "cd ".
    std::string TextOf(uint16_t token) {
        char buffer[512] = {};
        EXPECT_EQ(NlpGetString(handle_, token, buffer, sizeof buffer, 255), NLP_RC_OK);
        uint16_t blanks = 0;
        NlpGetNumTrail(handle_, token, &blanks);
        return std::string(buffer) + std::string(blanks, ' ');
    }

    // Follows the next-token links until id 0 or a failed call. The limit of 1000 ends the walk if
    // a broken chain loops; the longest chain here, 300 tokens and 2 heads, stays well below it. A
    // first id of 0 gives an empty list.
    std::vector<uint16_t> Chain(uint16_t first) {
        std::vector<uint16_t> ids;
        for (uint16_t t = first; t != 0 && ids.size() < 1000;) {
            ids.push_back(t);
            uint16_t next = 0;
            if (NlpGetNextToken(handle_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return ids;
    }

    // Kind 3 is a sentence head, which the word and full modes put before the tokens of a
    // sentence; plain tokens in token mode are kind 1.
    uint16_t Kind(uint16_t token) {
        uint16_t kind = 0;
        NlpGetTokenType(handle_, token, &kind);
        return kind;
    }

    // Writes to value only if the property is there. On a miss the caller's variable keeps what it
    // held, so a test can start it with a number that cannot pass for a real result.
    bool HasProperty(uint16_t token, uint16_t code, uintptr_t* value = nullptr) {
        uint16_t property = 0;
        if (NlpGetFirstProperty(handle_, token, code, &property) != NLP_RC_OK) return false;
        uint16_t got = 0;
        uintptr_t v = 0;
        NlpGetPval(handle_, property, &got, &v);
        if (value != nullptr) *value = v;
        return true;
    }

    // Each sentence of the chain as its tokens' texts and blanks run together.
    std::vector<std::string> Sentences(uint16_t first) {
        std::vector<std::string> out;
        for (uint16_t t : Chain(first)) {
            // A head opens a new, empty sentence and adds no text of its own. Tokens that come
            // before the first head are dropped, so a chain from token mode gives an empty list.
            if (Kind(t) == 3) {
                out.emplace_back();
            } else if (!out.empty()) {
                out.back() += TextOf(t);
            }
        }
        return out;
    }

    std::vector<uint8_t> output_;
};

struct SplitCase {
    const char* name{};
    std::vector<Seg> input;
    uint16_t abbrevSwitch{};
    std::vector<std::string> sentences;
};

// Some rows differ only in the switch. "It is done. and more." stays whole with 0, as lower case
// follows the stop, but splits with 1, because "done" is in g_known. "etc." is not known, so with
// 1 it counts as an abbreviation and the text goes on, unless a capital follows, as in "See etc.
// The end."
TEST_F(TokenStreamTest, SplitsSentencesAsTheTableSays) {
    const SplitCase cases[] = {
        {"a comma inside", {Text("Hello, world.")}, 0, {"Hello, world."}},
        {"an initial joins", {Text("J. Smith")}, 0, {"J. Smith"}},
        {"! and a blank ends", {Text("Hello! World")}, 0, {"Hello! ", "World"}},
        {"! directly before a word does not end", {Text("Hello!World")}, 0, {"Hello!World"}},
        {"a quote after the end mark belongs to it", {Text("Stop!\" Go.")}, 0, {"Stop!\" ", "Go."}},
        {"three full stops do not end", {Text("Wait... more")}, 0, {"Wait... more"}},
        {"two full stops", {Text("An ox. Cd ef.")}, 0, {"An ox. ", "Cd ef."}},
        {"a letter and a stop with one blank join", {Text("A b. C d.")}, 0, {"A b. C d."}},
        {"a question mark ends", {Text("Why? Because.")}, 0, {"Why? ", "Because."}},
        {"one line end does not end", {Text("One"), LineEnd(), Text("two")}, 0, {"One\ntwo"}},
        {"two line ends end", {Text("One"), LineEnd(), LineEnd(), Text("Two")}, 0, {"One\n\n", "Two"}},
        {"lower case after a full stop goes on", {Text("It is done. and more.")}, 0, {"It is done. and more."}},
        {"a known word before the stop ends", {Text("It is done. and more.")}, 1, {"It is done. ", "and more."}},
        {"an unknown word is an abbreviation", {Text("See etc. and more.")}, 1, {"See etc. and more."}},
        {"a capital after an abbreviation ends", {Text("See etc. The end.")}, 1, {"See etc. ", "The end."}},
        {"the last sentence is kept", {Text("One. Two!")}, 0, {"One. ", "Two!"}},
    };
    for (const SplitCase& c : cases) {
        Segments segments(c.input);
        NlpRequest request = Request(NLP_FN_TOKENIZE_WORDS, segments);
        request.abbrevCheck = c.abbrevSwitch;
        // A dictionary is supplied in all rows, also those with the switch off, so that
        // abbrevCheck alone decides whether the lookup matters.
        request.dictCount = 1;
        request.dicts[0] = 1;
        EXPECT_EQ(Submit(request), NLP_RC_END) << c.name;
        EXPECT_EQ(Sentences(request.chainId), c.sentences) << c.name;
        // In this mode count is the number of sentences, not of tokens: "One. Two!" gives 2. In
        // token mode it is the number of tokens.
        EXPECT_EQ(request.count, c.sentences.size()) << c.name;
        EXPECT_EQ(request.moreToCome, 0) << c.name;
        const char* abbrevText = request.abbrevRecord.text;  // packed field: copied before comparing
        EXPECT_EQ(abbrevText, nullptr) << c.name;
    }
}

// Two words stand before a full stop, "etc" and "done", so the second request makes two lookups;
// "more" has no stop and is not looked up. The counter is not cleared in between, so the final 2
// also confirms that the first request added nothing.
TEST_F(TokenStreamTest, WithTheSwitchOffNoDictionaryIsAsked) {
    Segments segments({Text("See etc. and done. more")});
    NlpRequest request = Request(NLP_FN_TOKENIZE_WORDS, segments);
    request.dictCount = 1;
    request.dicts[0] = 1;
    EXPECT_EQ(Submit(request), NLP_RC_END);
    EXPECT_EQ(g_verifyCalls, 0);
    // The request is built afresh instead of being submitted again, so no output field of the
    // first run is carried into the second.
    request = Request(NLP_FN_TOKENIZE_WORDS, segments);
    request.abbrevCheck = 1;
    request.dictCount = 1;
    request.dicts[0] = 1;
    EXPECT_EQ(Submit(request), NLP_RC_END);
    EXPECT_EQ(g_verifyCalls, 2);
}

// The full stop becomes part of the joined token, and the token after it carries the abbreviation
// property too, with value 0. The joined token's own value tells the cases apart: 0 for the
// initial "J.", kTokAbbrevUnknown for "etc.", which the verifier did not find.
TEST_F(TokenStreamTest, JoinsAnInitialAndAnAbbreviationWithTheirFullStops) {
    struct Case {
        const char* text{};
        const char* joined{};
        uintptr_t value{};
    } cases[] = {{"J. Smith", "J.", 0}, {"See etc. and", "etc.", kTokAbbrevUnknown}};
    for (const Case& c : cases) {
        Segments segments({Text(c.text)});
        NlpRequest request = Request(NLP_FN_TOKENIZE_WORDS, segments);
        request.abbrevCheck = 1;
        request.dictCount = 1;
        request.dicts[0] = 1;
        ASSERT_EQ(Submit(request), NLP_RC_END) << c.text;
        std::vector<uint16_t> chain = Chain(request.chainId);
        bool found = false;
        for (size_t i = 0; i < chain.size(); ++i) {
            char buffer[64] = {};
            NlpGetString(handle_, chain[i], buffer, sizeof buffer, 255);
            // Compares the bare text, not TextOf, which would add the blank that follows and give
            // "J. ".
            if (std::string(buffer) != c.joined) continue;
            found = true;
            // HasProperty leaves value alone on a miss, so 99 keeps a missing property from
            // passing as the 0 expected for "J.".
            uintptr_t value = 99;
            EXPECT_TRUE(HasProperty(chain[i], NLP_TPROP_ABBREVIATION, &value)) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
            // Fatal on purpose: the next line reads chain[i + 1].
            ASSERT_LT(i + 1, chain.size());
            EXPECT_TRUE(HasProperty(chain[i + 1], NLP_TPROP_ABBREVIATION, &value)) << c.text;
            EXPECT_EQ(value, 0u) << c.text;
        }
        // Without this check the test would pass if no token matched and the loop body never
        // reached its expectations.
        EXPECT_TRUE(found) << c.text;
    }
}

// The two leading blanks have no word to belong to, so they form a first token with empty text,
// class 0 and a blank count of 2. Token mode adds no sentence heads, which leaves five tokens, all
// of kind 1. The capital gives "Hello" class 3 where "world" has class 1.
TEST_F(TokenStreamTest, TokenModeGivesTheTokensOfHelloWorld) {
    Segments segments({Text("  Hello, world.")});
    NlpRequest request = Request(NLP_FN_TOKENIZE, segments);
    ASSERT_EQ(Submit(request), NLP_RC_END);
    std::vector<uint16_t> chain = Chain(request.chainId);
    ASSERT_EQ(chain.size(), 5u);
    const struct {
        const char* text;
        uint16_t cls;
        uint16_t blanks;
    } expected[] = {{"", 0, 2}, {"Hello", 3, 0}, {",", 8, 1}, {"world", 1, 0}, {".", 8, 0}};
    for (size_t i = 0; i < 5; ++i) {
        char buffer[32] = {};
        NlpGetString(handle_, chain[i], buffer, sizeof buffer, 255);
        uint16_t cls = 0, blanks = 0;
        NlpGetContent(handle_, chain[i], &cls);
        NlpGetNumTrail(handle_, chain[i], &blanks);
        EXPECT_EQ(Kind(chain[i]), 1);
        EXPECT_STREQ(buffer, expected[i].text);
        EXPECT_EQ(cls, expected[i].cls) << i;
        EXPECT_EQ(blanks, expected[i].blanks) << i;
    }
    EXPECT_EQ(request.count, 5u);
    // The chain handle packs the first token's id into the upper 16 bits and the session handle
    // into the lower ones. For id 5 and handle 2 that is 0x00050002.
    EXPECT_EQ(request.chainHandle, (static_cast<uint32_t>(request.chainId) << 16) | handle_);
}

// The session keeps the plan of a class table for the requests after it,
// and makes it again when the table changes where it stands.
TEST_F(TokenStreamTest, TheKeptBytePlanFollowsTheDelimiterTable) {
    auto tokens = [&](const std::string& text) {
        Segments segments({Text(text)});
        NlpRequest request = Request(NLP_FN_TOKENIZE, segments);
        EXPECT_EQ(Submit(request), NLP_RC_END);
        std::vector<std::string> texts;
        for (uint16_t t : Chain(request.chainId)) texts.push_back(TextOf(t));
        return texts;
    };
    const std::vector<std::string> apart{"a", ",", "b"};
    // The counter may already include plans made before this point, so the test looks at the
    // difference only.
    const uint32_t before = TokBytePlansMadeForTest();
    EXPECT_EQ(tokens("a,b"), apart);
    EXPECT_EQ(tokens("a,b"), apart);
    EXPECT_EQ(TokBytePlansMadeForTest() - before, 1u) << "one plan for both requests";

    // The comma (symbol 155) made a lower-case letter: the code page's
    // class table is derived again in place.
    uint8_t table[256] = {};
    // The table is read, changed in one entry and written back, so the other classes stay as they
    // were. It is indexed by symbol and not by byte: SetUp maps the comma to symbol 155.
    ASSERT_EQ(NlpQryDelimTable(handle_, table, sizeof table), NLP_RC_OK);
    table[155] = kClassLower;
    ASSERT_EQ(NlpSetDelimTable(handle_, table, sizeof table), NLP_RC_OK);
    // With the comma classed as a letter nothing separates a from b, so the whole text is one
    // token. A plan kept from the earlier requests would still split it into three.
    EXPECT_EQ(tokens("a,b"), std::vector<std::string>{"a,b"});
    EXPECT_EQ(TokBytePlansMadeForTest() - before, 2u);
}

// "Hel" and "lo" join because no line end or blank lies between the records. The token keeps one
// component for each record it draws on, hence 2; "there" is the second token.
TEST_F(TokenStreamTest, AWordAcrossTwoRecordsIsOneToken) {
    Segments segments({Text("Hel"), Text("lo there")});
    NlpRequest request = Request(NLP_FN_TOKENIZE, segments);
    ASSERT_EQ(Submit(request), NLP_RC_END);
    std::vector<uint16_t> chain = Chain(request.chainId);
    ASSERT_EQ(chain.size(), 2u);
    uint32_t components = 0;
    NlpGetNumComponent(handle_, chain[0], &components);
    EXPECT_EQ(components, 2u);
}

TEST_F(TokenStreamTest, AnEmptyWordListAnswers13) {
    Segments segments(std::vector<Seg>{});
    NlpRequest request = Request(NLP_FN_TOKENIZE_WORDS, segments);
    EXPECT_EQ(Submit(request), NLP_RC_NO_WORDS);
    EXPECT_EQ(request.chainId, 0);
    // The whole handle is 0 here. Packing id 0 in the usual way would have left the session handle
    // in the lower half.
    EXPECT_EQ(request.chainHandle, 0u);
}

TEST_F(TokenStreamTest, AContinuationWithNothingPendingAnswers27) {
    Segments segments({Text("One.")});
    NlpRequest request = Request(NLP_FN_TOKENIZE_WORDS, segments);
    ASSERT_EQ(Submit(request), NLP_RC_END);
    request.continuation = 1;
    EXPECT_EQ(Submit(request), NLP_RC_NO_CONTINUATION);
}

// The second call uses up the text, yet still answers NLP_RC_STEP_LIMIT with moreToCome set,
// because it stopped on its one allowed sentence. Only the third call finds nothing left and
// answers NLP_RC_END with no chain. count covers the current call and not the running total.
TEST_F(TokenStreamTest, TheStepLimitStopsAfterEachSentenceAndTheLastCallAnswersTheEnd) {
    Segments segments({Text("One two. Three four.")});
    NlpRequest request = Request(NLP_FN_TOKENIZE_WORDS, segments);
    request.stepLimit = 1;
    const struct {
        uint16_t status;
        uint8_t more;
        uint32_t steps;
        std::vector<std::string> sentences;
    } calls[] = {{NLP_RC_STEP_LIMIT, 1, 1, {"One two. "}},
                 {NLP_RC_STEP_LIMIT, 1, 1, {"Three four."}},
                 {NLP_RC_END, 0, 0, {}}};
    int n = 0;
    for (const auto& call : calls) {
        EXPECT_EQ(Submit(request), call.status);
        if (n++ == 0) {
            // Stopped in the first record, after "One two. ".
            const NlpWordRecord* record = request.contRecord;  // packed fields: copied before comparing
            const char* position = request.contText;
            EXPECT_EQ(record, segments.records());
            // "One two. " is 9 characters long, so the position is the T of "Three": the blank
            // after the full stop was taken with the first sentence.
            EXPECT_EQ(position, segments.records()[0].text + 9);
        }
        EXPECT_EQ(request.moreToCome, call.more);
        EXPECT_EQ(request.count, call.steps);
        EXPECT_EQ(Sentences(request.chainId), call.sentences);
        if (call.sentences.empty()) {
            EXPECT_EQ(request.chainId, 0);
            EXPECT_EQ(request.chainHandle, 0u);
        }
        // Set after the first pass, so the first Submit starts the text and the later ones carry
        // on from where it stopped.
        request.continuation = 1;
    }
}

// The same rule in full mode with a single sentence: reaching the limit exactly at the end of the
// text still costs one more call, which brings an empty chain.
TEST_F(TokenStreamTest, TextEndingAtAStepBoundaryAnswersTheEndOnTheNextCall) {
    Segments segments({Text("One two.")});
    NlpRequest request = Request(NLP_FN_TOKENIZE_FULL, segments);
    request.stepLimit = 1;
    EXPECT_EQ(Submit(request), NLP_RC_STEP_LIMIT);
    EXPECT_EQ(Sentences(request.chainId), std::vector<std::string>{"One two."});
    request.continuation = 1;
    EXPECT_EQ(Submit(request), NLP_RC_END);
    EXPECT_EQ(request.chainId, 0);
}

// No end mark occurs, so the length alone ends the first sentence: 256 tokens, then the remaining
// 44 of the 300. The cut head is marked as an unmarked end.
TEST_F(TokenStreamTest, ARunOf300TokensIsCutAt256) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "a ";
    Segments segments({Text(text)});
    NlpRequest request = Request(NLP_FN_TOKENIZE_WORDS, segments);
    // Makes room for 300 tokens and two heads, so the request can finish in one call. assign may
    // move the storage, so the pointer and size that Request took earlier are set again.
    output_.assign(60000, 0);
    request.output = output_.data();
    request.outputSize = static_cast<uint32_t>(output_.size());
    ASSERT_EQ(Submit(request), NLP_RC_END);
    std::vector<uint16_t> heads;
    std::vector<size_t> sizes;
    for (uint16_t t : Chain(request.chainId)) {
        if (Kind(t) == 3) {
            heads.push_back(t);
            sizes.push_back(0);
        } else {
            // Relies on the chain beginning with a sentence head, which is what puts the first
            // entry into sizes.
            ++sizes.back();
        }
    }
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(sizes[0], 256u);
    EXPECT_EQ(sizes[1], 44u);
    EXPECT_TRUE(HasProperty(heads[0], NLP_TPROP_UNMARKED_END));
    EXPECT_TRUE(HasProperty(heads[0], NLP_TPROP_SENTENCE_RECORD));
}

// "One." closes with a full stop, so its head lacks the property; "Two" is closed by the end of
// the text, so its head has it. The value of the sentence-record property is the address of an
// input record, here the only one.
TEST_F(TokenStreamTest, AnEndMarkLeavesTheUnmarkedEndPropertyOff) {
    Segments segments({Text("One. Two")});
    NlpRequest request = Request(NLP_FN_TOKENIZE_WORDS, segments);
    ASSERT_EQ(Submit(request), NLP_RC_END);
    std::vector<uint16_t> heads;
    for (uint16_t t : Chain(request.chainId)) {
        if (Kind(t) == 3) heads.push_back(t);
    }
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_FALSE(HasProperty(heads[0], NLP_TPROP_UNMARKED_END));
    EXPECT_TRUE(HasProperty(heads[1], NLP_TPROP_UNMARKED_END));
    uintptr_t record = 0;
    EXPECT_TRUE(HasProperty(heads[0], NLP_TPROP_SENTENCE_RECORD, &record));
    EXPECT_EQ(record, reinterpret_cast<uintptr_t>(segments.records()));
}

// The smallest permitted area holds exactly two tokens, so the third, "ef", does not fit and waits
// for the continuation. The caller may pass a different buffer then; the second chain holds only
// the new token and does not repeat the first two.
TEST_F(TokenStreamTest, ABufferOfTwoTokensFillsAndTheContinuationDeliversTheRest) {
    Segments segments({Text("ab cd ef")});
    NlpRequest request = Request(NLP_FN_TOKENIZE, segments);
    request.outputSize = kTokMinAreaSize;
    EXPECT_EQ(Submit(request), NLP_RC_FULL);
    EXPECT_EQ(request.moreToCome, 1);
    EXPECT_EQ(request.count, 2u);
    std::vector<std::string> texts;
    for (uint16_t t : Chain(request.chainId)) texts.push_back(TextOf(t));
    EXPECT_EQ(texts, (std::vector<std::string>{"ab ", "cd "}));
    std::vector<uint8_t> second(4096, 0);
    request.output = second.data();
    request.outputSize = static_cast<uint32_t>(second.size());
    request.continuation = 1;
    EXPECT_EQ(Submit(request), NLP_RC_END);
    texts.clear();
    for (uint16_t t : Chain(request.chainId)) texts.push_back(TextOf(t));
    EXPECT_EQ(texts, (std::vector<std::string>{"ef"}));
}

// The lower bound of the size check: kTokMinAreaSize is accepted in the test above, one byte less
// is refused before any token is delivered.
TEST_F(TokenStreamTest, OneByteLessThanTwoTokensAnswers93) {
    Segments segments({Text("ab cd ef")});
    NlpRequest request = Request(NLP_FN_TOKENIZE, segments);
    request.outputSize = kTokMinAreaSize - 1;
    EXPECT_EQ(Submit(request), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(request.chainId, 0);
}

// The area passes the minimum size but has room for two tokens, while this sentence needs a head
// and four tokens. A sentence is not delivered in part, so the chain is empty, yet moreToCome is 1
// and the text is not lost: the continuation with a larger size returns it whole.
TEST_F(TokenStreamTest, AnAreaThatCannotHoldOneSentenceAnswers93AndCanBeContinued) {
    Segments segments({Text("ab cd ef.")});
    NlpRequest request = Request(NLP_FN_TOKENIZE_WORDS, segments);
    request.outputSize = kTokMinAreaSize;
    EXPECT_EQ(Submit(request), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(request.moreToCome, 1);
    EXPECT_EQ(request.chainId, 0);
    request.outputSize = static_cast<uint32_t>(output_.size());
    request.continuation = 1;
    EXPECT_EQ(Submit(request), NLP_RC_END);
    EXPECT_EQ(Sentences(request.chainId), std::vector<std::string>{"ab cd ef."});
}

TEST_F(TokenStreamTest, AFullBufferAfterOneSentenceAnswers76AndContinuesInANewBuffer) {
    Segments segments({Text("Ab cd. Ef gh.")});
    NlpRequest request = Request(NLP_FN_TOKENIZE_WORDS, segments);
    // Each sentence takes four token nodes: a head, two words and the full stop. Six nodes hold
    // the first sentence but not both, which would need eight, so the area fills up inside the
    // second. Only the first is delivered, and "Ef gh." comes complete with the continuation.
    request.outputSize = sizeof(TokenPoolHeader) + 6 * sizeof(TokenNodeLayout) + 2 * sizeof(PropertyNodeLayout);
    EXPECT_EQ(Submit(request), NLP_RC_FULL);
    EXPECT_EQ(request.moreToCome, 1);
    EXPECT_EQ(request.count, 1u);
    EXPECT_EQ(Sentences(request.chainId), std::vector<std::string>{"Ab cd. "});
    std::vector<uint8_t> second(4096, 0);
    request.output = second.data();
    request.outputSize = static_cast<uint32_t>(second.size());
    request.continuation = 1;
    EXPECT_EQ(Submit(request), NLP_RC_END);
    EXPECT_EQ(Sentences(request.chainId), std::vector<std::string>{"Ef gh."});
}

// The chain is the head, "Hello", "world", "42" and the full stop, so index 1 is the capitalised
// word and index 3 the number.
TEST_F(TokenStreamTest, FullTokenisationPostProcessesEachSentence) {
    Segments segments({Text("Hello world 42.")});
    NlpRequest request = Request(NLP_FN_TOKENIZE_FULL, segments);
    ASSERT_EQ(Submit(request), NLP_RC_END);
    std::vector<uint16_t> chain = Chain(request.chainId);
    ASSERT_EQ(chain.size(), 5u);
    EXPECT_TRUE(HasProperty(chain[1], NLP_TPROP_CAPITALISED));
    EXPECT_TRUE(HasProperty(chain[3], NLP_TPROP_NUMBER));
}

// The session keeps the tables in which a request's stream remembers the
// tokens it read: a mark is found only by the request that made it and only
// for its own token, whatever the tables still hold of earlier requests; a
// stream that finds them taken keeps tables of its own.
TEST_F(TokenStreamTest, AMarkIsFoundOnlyByTheRequestThatMadeItAndForItsOwnToken) {
    NlpSession& session = *SesLookup(handle_);
    // Only the offset differs between marks, so it serves to tell which mark was found.
    auto remember = [](TokStream& stream, TokenId token, uint32_t offset) {
        const TokReadMark mark{CursorState{0, offset, 0, 0}, 0};
        return TokRemember(stream, token, &mark);
    };
    // Returns -1 if the stream has no mark for the token; the offsets used in this test are all
    // positive, so the two cannot be confused.
    auto offsetOf = [](const TokStream& stream, TokenId token) -> int {
        CursorState state{};
        return TokStateAfter(stream, token, &state) ? static_cast<int>(state.offset) : -1;
    };
    {
        // Both streams live in this inner block so that they are gone before the later stream asks
        // for the session's tables. Were earlier still alive, later would be given tables of its
        // own, as nested is.
        TokStream earlier;
        earlier.session = &session;
        TokUseSessionMarks(earlier);
        ASSERT_TRUE(remember(earlier, 100, 7));
        ASSERT_TRUE(remember(earlier, 102, 8));
        EXPECT_EQ(offsetOf(earlier, 100), 7);
        TokStream nested;
        nested.session = &session;
        TokUseSessionMarks(nested);
        // earlier still holds the session's tables, so nested gets others and must not see the
        // mark for token 100.
        EXPECT_NE(nested.marks, earlier.marks);
        EXPECT_EQ(offsetOf(nested, 100), -1);
    }
    TokStream later;
    later.session = &session;
    TokUseSessionMarks(later);
    // With the earlier streams gone, the session's own tables are handed out again, still holding
    // old entries. That makes the following lookups a real test of telling old marks from new
    // ones.
    EXPECT_EQ(later.marks, session.markTables);
    EXPECT_EQ(offsetOf(later, 100), -1);  // the earlier request's
    ASSERT_TRUE(remember(later, 200, 9));
    EXPECT_EQ(offsetOf(later, 100), -1);  // its place names the mark of token 200 now
    EXPECT_EQ(offsetOf(later, 200), 9);
    // A null mark removes what was remembered for the token.
    ASSERT_TRUE(TokRemember(later, 200, nullptr));
    EXPECT_EQ(offsetOf(later, 200), -1);  // forgotten
    ASSERT_TRUE(remember(later, 204, 10));
    TokForgetAll(later);
    EXPECT_EQ(offsetOf(later, 204), -1);
    // The earlier stream remembered this same token with offset 8. Reading back 11 shows that the
    // new mark is the one found after TokForgetAll, and the lookup of 204 that remembering one
    // token does not bring another back.
    ASSERT_TRUE(remember(later, 102, 11));
    EXPECT_EQ(offsetOf(later, 102), 11);
    EXPECT_EQ(offsetOf(later, 204), -1);  // its place lies past the marks of the request
}

}  // namespace
}  // namespace nlp::test
