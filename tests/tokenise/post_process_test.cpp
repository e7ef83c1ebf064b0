// The default post-processor and the property vocabulary: the codes and
// their value forms, text blocks, the handler table, TokSetClassProperties
// and both passes of TokPostProcess. Sentences are built through the token
// store directly; fake handlers put in the session's row show how the first
// pass calls handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "support/request_builder.h"
#include "support/test_code_page.h"
#include "tokenise/language_handlers.h"
#include "tokenise/post_process.h"
#include "tokens/token_properties.h"
#include "tokens/token_store.h"

namespace nlp::test {
namespace {

// Language 6011 is served by row 27 of the handler table. SetUp installs this language, so a test
// that puts FakeHandler in row 27 has it called for its sentences.
constexpr uint16_t kUsEnglish = 6011;
constexpr uint32_t kUsEnglishRow = 27;
constexpr uint16_t kKorean = 11438;   // no row of its own
// The last row, which also answers for languages without one of their own (11438 ends up here) and
// for any row number past the table.
constexpr uint32_t kDefaultRow = 36;
constexpr uint16_t kTestCodePage = 2001;
// A property that TokSetClassProperties does not add for the token it is put on, so its place in
// the chain shows where the class properties were inserted.
constexpr uint16_t kOtherProperty = 0x2001;

// ---- Vocabulary -------------------------------------------------------------

TEST(TokenProperties, CodesAndFormsAreThoseHostsAreToldOf) {
    // Pairs the compiled constant with its number written out. Both are kept because a renumbered
    // constant would still agree with itself.
    struct Row {
        uint16_t code{};
        uint16_t documented{};
        TPropForm form;
    };
    const Row rows[] = {
        {NLP_TPROP_COMPONENT, 1, TPropForm::Component},
        {NLP_TPROP_ABBREVIATION, 0x2001, TPropForm::Number},
        {NLP_TPROP_UNMARKED_END, 0x2031, TPropForm::Flag},
        {NLP_TPROP_ALL_CAPITALS, 0x3002, TPropForm::Flag},
        {NLP_TPROP_SPACED_SIGN, 0x3003, TPropForm::Flag},
        {NLP_TPROP_CONTRACTION, 0x3007, TPropForm::Flag},
        {NLP_TPROP_NEGATION, 0x3008, TPropForm::Flag},
        {NLP_TPROP_LAST_PART, 0x3009, TPropForm::TextBlock},
        {NLP_TPROP_JOINED_TEXT, 0x300A, TPropForm::TextBlock},
        {NLP_TPROP_DATE, 0x300D, TPropForm::Flag},
        {NLP_TPROP_DAY_POS, 0x300E, TPropForm::Position},
        {NLP_TPROP_BAD_DAY, 0x300F, TPropForm::Flag},
        {NLP_TPROP_DAY_LEN, 0x3010, TPropForm::Length},
        {NLP_TPROP_ODD_CENTS, 0x3011, TPropForm::Flag},
        {NLP_TPROP_SENTENCE_RECORD, 0x3012, TPropForm::Address},
        {NLP_TPROP_FRACTION_POS, 0x3013, TPropForm::Position},
        {NLP_TPROP_FRACTION_LEN, 0x3015, TPropForm::Length},
        {NLP_TPROP_HOUR_POS, 0x3016, TPropForm::Position},
        {NLP_TPROP_HOUR_LEN, 0x3018, TPropForm::Length},
        {NLP_TPROP_HYPHEN_POS, 0x3019, TPropForm::Position},
        {NLP_TPROP_CAPITALISED, 0x301A, TPropForm::Flag},
        {NLP_TPROP_MINUTE_POS, 0x301B, TPropForm::Position},
        {NLP_TPROP_BAD_MINUTE, 0x301C, TPropForm::Flag},
        {NLP_TPROP_MINUTE_LEN, 0x301D, TPropForm::Length},
        {NLP_TPROP_AMOUNT, 0x301E, TPropForm::Flag},
        {NLP_TPROP_MONTH_POS, 0x301F, TPropForm::Position},
        {NLP_TPROP_BAD_MONTH, 0x3020, TPropForm::Flag},
        {NLP_TPROP_MONTH_LEN, 0x3021, TPropForm::Length},
        {NLP_TPROP_NON_WORD, 0x3022, TPropForm::Flag},
        {NLP_TPROP_NUMBER, 0x3023, TPropForm::Flag},
        {NLP_TPROP_DECIMAL_POS, 0x3024, TPropForm::Position},
        {NLP_TPROP_BAD_GROUPING, 0x3025, TPropForm::Flag},
        {NLP_TPROP_GROUPS, 0x3026, TPropForm::Count},
        {NLP_TPROP_RANGE, 0x3027, TPropForm::Flag},
        {NLP_TPROP_ORDINAL, 0x3029, TPropForm::Flag},
        {NLP_TPROP_SHORT_ORDINAL, 0x302A, TPropForm::Flag},
        {NLP_TPROP_BAD_ORDINAL, 0x302B, TPropForm::Flag},
        {NLP_TPROP_ORDINAL_DIGITS, 0x302C, TPropForm::Length},
        {NLP_TPROP_PHONE, 0x302D, TPropForm::Flag},
        {NLP_TPROP_AREA_CODE, 0x302E, TPropForm::Flag},
        {NLP_TPROP_ELISION, 0x302F, TPropForm::Flag},
        {NLP_TPROP_ROMAN, 0x3030, TPropForm::Flag},
        {NLP_TPROP_SECOND_POS, 0x3032, TPropForm::Position},
        {NLP_TPROP_BAD_SECOND, 0x3033, TPropForm::Flag},
        {NLP_TPROP_SECOND_LEN, 0x3034, TPropForm::Length},
        {NLP_TPROP_SLASH_POS, 0x3035, TPropForm::Position},
        {NLP_TPROP_TIME, 0x3036, TPropForm::Flag},
        {NLP_TPROP_CENTS, 0x3037, TPropForm::Flag},
        {NLP_TPROP_DOLLARS, 0x3038, TPropForm::Flag},
        {NLP_TPROP_YEAR_POS, 0x3039, TPropForm::Position},
        {NLP_TPROP_DATE_SPARE, 0x303A, TPropForm::Flag},
        {NLP_TPROP_YEAR_LEN, 0x303B, TPropForm::Length},
        {NLP_TPROP_SEGMENT, 0x303E, TPropForm::Number},
        {NLP_TPROP_CLASS_FLAGS, 0x3044, TPropForm::Number},
        {NLP_TPROP_OWNED_BLOCK, 0x3045, TPropForm::OwnedBlock},
        {NLP_TPROP_SEGMENT_MARK, 0x3046, TPropForm::Number},
        {NLP_TPROP_RESULT_WORD_INFO, 0x4004, TPropForm::Record},
        {NLP_TPROP_RESULT_WORD, 0x4005, TPropForm::Record},
        {NLP_TPROP_RESULT_BASE_FORM, 0x4006, TPropForm::Record},
        {NLP_TPROP_RESULT_SENTENCE, 0x400B, TPropForm::Record},
        {NLP_TPROP_RESULT_RELATED, 0x400C, TPropForm::Record},
        {NLP_TPROP_RESULT_SPELLING, 0x403D, TPropForm::Record},
    };
    // The form and the result test are asked for by the written number, not the constant, so a
    // wrong constant fails only the first check. A code counts as a result property exactly when
    // its form is Record.
    for (const Row& row : rows) {
        EXPECT_EQ(row.code, row.documented) << std::hex << row.documented;
        EXPECT_EQ(TokPropertyForm(row.documented), row.form) << std::hex << row.documented;
        EXPECT_EQ(TokIsResultProperty(row.documented), row.form == TPropForm::Record) << std::hex << row.documented;
    }
    // These are holes in the vocabulary as well as its ends: 0x3014 lies between 0x3013 and
    // 0x3015, and 0x4007 follows 0x4006. A lookup that treated the codes as continuous ranges
    // would answer something other than Unknown here.
    for (uint16_t outside : {0x0000, 0x3001, 0x3014, 0x3028, 0x303C, 0x4007, 0xFFFF}) {
        EXPECT_EQ(TokPropertyForm(outside), TPropForm::Unknown) << std::hex << outside;
        EXPECT_FALSE(TokIsResultProperty(outside)) << std::hex << outside;
    }
}

// ---- Fixture ------------------------------------------------------------------

// A call of a fake handler: the token it was given and what it saw.
struct Call {
    // The three ids are the contents of the slots at the moment of the call, not pointers to them,
    // so a handler that later changes a slot does not alter the record.
    TokenId token;
    TokenId first;
    TokenId last;
    uint32_t row{};
    // Also a copy taken on entry. Its resultBuffer pointer is freed by the time post-processing
    // ends, so a test may compare it with null but must not read through it.
    TokHandlerContext context;
};

// What the fake handlers do: record each call and answer from a list (the
// last answer repeats; NLP_RC_NO_MATCH when the list is empty). `action`, when
// set, runs before the answer and may replace it.
struct FakeHandlerState {
    // Indexed by call number over the whole run, not by token: with {OK, FULL} the first token
    // gets OK and the second and later ones get FULL.
    std::vector<uint16_t> answers;
    std::vector<Call> calls;
    // A status other than NLP_RC_NO_MATCH is the handler's answer. NLP_RC_NO_MATCH means the
    // action had nothing to say, and the answer list is used instead.
    uint16_t (*action)(TokenId* current, TokenId* first, TokenId* last, TokHandlerContext& context,
                       NlpSession& session) = nullptr;
};
// Handlers are plain function pointers without a user argument, so the fake reaches its state
// through this global. SetUp points it at the fixture's member and TearDown clears it. FakeHandler
// does not check it for null.
FakeHandlerState* gFake = nullptr;

uint16_t FakeHandler(TokenId* current, TokenId* first, TokenId* last, uint32_t row, TokHandlerContext& context,
                     NlpSession& session) {
    // Recorded before the action runs, so the entry holds what the walk passed in, even when the
    // action then replaces the token or makes a buffer.
    gFake->calls.push_back({*current, *first, *last, row, context});
    if (gFake->action != nullptr) {
        uint16_t status = gFake->action(current, first, last, context, session);
        if (status != NLP_RC_NO_MATCH) return status;
    }
    if (gFake->answers.empty()) return NLP_RC_NO_MATCH;
    // The call was already recorded, so the size is at least 1. With two answers, call 1 gives
    // min(1, 2) - 1 = 0, call 2 gives 1, and call 3 gives min(3, 2) - 1 = 1, which repeats the
    // last answer.
    size_t at = std::min(gFake->calls.size(), gFake->answers.size()) - 1;
    return gFake->answers[at];
}

// Gives each test a session with a registered ASCII test code page, US English as its language and
// an empty 4096-byte token pool. Tests build a chain with Sentence, run it with Run or RunAll, and
// read the outcome through Codes, Properties, Load and the recorded calls.
class PostProcessTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The handler table is not tied to a session, so a row replaced in one test would
        // otherwise still be replaced in the next. It is therefore reset here as well as in
        // TearDown.
        TokResetLanguageHandlersForTest();
        gFake = &fake_;
        session_ = SesLookup(handle_);
        std::vector<uint16_t> symbols = AsciiTestSymbols();
        ASSERT_EQ(NlpRegisterCodePage(handle_, kTestCodePage, symbols.data()), NLP_RC_OK);
        ASSERT_EQ(SesSetLanguage(handle_, kUsEnglish), NLP_RC_OK);
        // Comes last because it needs session_, and because Make classes text with the code page
        // registered above.
        UseArea(4096);
    }

    void TearDown() override {
        // The rows get their own handlers back before gFake is cleared, so at no point does a row
        // still lead to FakeHandler while its state is null.
        TokResetLanguageHandlersForTest();
        gFake = nullptr;
        SessionTest::TearDown();
    }

    // May be called again within a test to change the size. That starts an empty pool, and token
    // ids made before it must not be used afterwards.
    void UseArea(size_t size) {
        // assign can move the buffer, so the session is given the new address straight after. For
        // the same reason nothing else may resize area_, since the session works on the raw
        // pointer.
        area_.assign(size, 0);
        SesSetTokenArea(*session_, kTokenAreaA, area_.data(), static_cast<uint32_t>(size));
        session_->activeArea = &session_->areaA;
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
    }

    // An unattached token over its own copy of `text` (so no two tokens are
    // contiguous), with the class of its text.
    TokenId Make(const std::string& text, uint16_t kind = NLP_TOK_KIND_TEXT, uint16_t flags = 0, uint16_t blanks = 1) {
        // A deque does not move its existing elements when one is added at the end. The pointer
        // passed to the store therefore stays good while later texts are added, which a vector of
        // short strings would not guarantee.
        const auto* bytes = reinterpret_cast<const uint8_t*>(texts_.emplace_back(text).data());
        const auto length = static_cast<uint16_t>(text.size());
        // Only text tokens are classed; heads and line ends get class 0. The class is worked out
        // with the session's code page, a fact the test with a changed class table relies on.
        uint16_t contentClass = kind == NLP_TOK_KIND_TEXT ? TokTextClass(*session_, bytes, length, flags) : 0;
        TokenId id = 0;
        EXPECT_EQ(TokMakeNode(*session_, kind, blanks, flags, text.empty() ? nullptr : bytes, length, contentClass,
                              &id),
                  NLP_RC_OK);
        return id;
    }

    TokenId Append(TokenId token) {
        EXPECT_EQ(TokAppendToken(*session_, token), NLP_RC_OK);
        return token;
    }

    // A sentence head followed by text tokens (a "\n" piece is a line end),
    // in the chain. Element 0 is the head.
    std::vector<TokenId> Sentence(std::initializer_list<const char*> pieces) {
        // The head carries no text and no blanks. It takes index 0, so piece n of the list is
        // element n of the result.
        std::vector<TokenId> ids{Append(Make("", NLP_TOK_KIND_SENTENCE, 0, 0))};
        for (const char* piece : pieces) {
            bool lineEnd = std::strcmp(piece, "\n") == 0;
            ids.push_back(Append(lineEnd ? Make(piece, NLP_TOK_KIND_LINE_END) : Make(piece)));
        }
        return ids;
    }

    // Takes pointers to the slots because a handler may replace the first or last token. Use this
    // rather than RunAll when the test has to see the changed slots.
    uint16_t Run(TokenId* first, TokenId* last, uint16_t dictCount = 0, const uint8_t* dictIds = nullptr) {
        return TokPostProcess(*session_, first, last, dictCount, dictIds);
    }

    uint16_t RunAll(std::vector<TokenId>& ids) {
        // The slots are local copies, so a handler's change to them is lost on return and ids
        // still names the original tokens, whether or not they are still in the chain.
        TokenId first = ids.front();
        TokenId last = ids.back();
        return Run(&first, &last);
    }

    TokenNode Load(TokenId token) {
        // Starts zeroed so that a failed load is reported by the expectation without the test
        // going on to read uninitialised fields.
        TokenNode node{};
        EXPECT_TRUE(TokLoad(*session_, token, &node)) << token;
        return node;
    }

    // The token's properties after its component links: (code, value).
    std::vector<std::pair<uint16_t, uintptr_t>> Properties(TokenId token) {
        std::vector<std::pair<uint16_t, uintptr_t>> found;
        TokenId property = 0;
        uint16_t status = TokFindFirstProperty(*session_, token, 0, &property);
        // The bound of 50 keeps a damaged property chain that loops back on itself from hanging
        // the test; it then shows up as a wrong list.
        while (status == NLP_RC_OK && found.size() < 50) {
            uint16_t code = 0;
            uintptr_t value = 0;
            EXPECT_EQ(TokGetPropertyValue(*session_, property, &code, &value), NLP_RC_OK);
            found.emplace_back(code, value);
            status = TokFindNextProperty(*session_, property, 0, &property);
        }
        return found;
    }

    // Keeps chain order, which the expected lists depend on: they check where each property was
    // inserted, not only that it is there.
    std::vector<uint16_t> Codes(TokenId token) {
        std::vector<uint16_t> codes;
        for (const auto& [code, value] : Properties(token)) codes.push_back(code);
        return codes;
    }

    std::vector<TokenId> CalledOn() {
        std::vector<TokenId> tokens;
        for (const Call& call : fake_.calls) tokens.push_back(call.token);
        return tokens;
    }

    // Borrowed from the session registry, not owned by the fixture.
    NlpSession* session_ = nullptr;
    // The memory behind the session's token area, which has to stay in place while tokens are in
    // use.
    std::vector<uint8_t> area_;
    std::deque<std::string> texts_;
    FakeHandlerState fake_;
};

using CodeList = std::vector<uint16_t>;

// ---- Text blocks ---------------------------------------------------------------

TEST_F(PostProcessTest, TextBlockNamesItsTextAndReadsBackThroughTheProperty) {
    // The block keeps the address of this text and not a copy, as the comparison of pointers below
    // shows, so the text has to outlive the block.
    const auto* spelling = reinterpret_cast<const uint8_t*>("joined");
    TokenId token = Append(Make("jo-ined"));
    uintptr_t value = 0;
    ASSERT_EQ(TokMakeTextBlock(*session_, spelling, 6, &value), NLP_RC_OK);
    ASSERT_EQ(TokAddProperty(*session_, token, NLP_TPROP_JOINED_TEXT, value, kTokAddFirst), NLP_RC_OK);

    // Goes through the host interface from here on, to show that the value a host receives is the
    // very one TokReadTextBlock accepts.
    uint16_t property = 0;
    ASSERT_EQ(NlpGetFirstProperty(handle_, token, NLP_TPROP_JOINED_TEXT, &property), NLP_RC_OK);
    uint16_t code = 0;
    uintptr_t read = 0;
    ASSERT_EQ(NlpGetPval(handle_, property, &code, &read), NLP_RC_OK);
    EXPECT_EQ(read, value);
    const uint8_t* text = nullptr;
    uint16_t length = 0;
    ASSERT_TRUE(TokReadTextBlock(*session_, read, &text, &length));
    EXPECT_EQ(text, spelling);
    EXPECT_EQ(length, 6);
    EXPECT_GT(value, reinterpret_cast<uintptr_t>(area_.data())) << "carved from the token area";
}

TEST_F(PostProcessTest, TextBlockOutsideThePoolIsNotRead) {
    uintptr_t inside = 0;
    // The only allocation in this fresh pool, so its end is the end of the used part. That is what
    // makes the address two bytes further on run past it.
    ASSERT_EQ(TokMakeTextBlock(*session_, nullptr, 0, &inside), NLP_RC_OK);
    const uintptr_t base = reinterpret_cast<uintptr_t>(area_.data());
    uint8_t stack[16] = {};
    struct Case {
        const char* what{};
        uintptr_t value{};
        bool readable{};
    };
    // Each value is refused for a different reason. The one at base + 2048 lies within the
    // 4096-byte area but beyond what has been allocated, so checking against the area's bounds
    // alone would not be enough.
    const Case cases[] = {
        {"the block", inside, true},
        {"0", 0, false},
        {"memory outside the areas", reinterpret_cast<uintptr_t>(stack), false},
        {"inside the pool header", base + 8, false},
        {"running past the used part", inside + 2, false},
        {"past the used part", base + 2048, false},
    };
    for (const Case& c : cases) {
        // Both outputs start with values no failed read should leave behind, so the checks below
        // prove that a refusal clears them rather than leaving them untouched.
        const uint8_t* text = reinterpret_cast<const uint8_t*>(1);
        uint16_t length = 99;
        EXPECT_EQ(TokReadTextBlock(*session_, c.value, &text, &length), c.readable) << c.what;
        if (!c.readable) {
            EXPECT_EQ(text, nullptr) << c.what;
            EXPECT_EQ(length, 0) << c.what;
        }
    }
}

TEST_F(PostProcessTest, TextBlockInAFullAreaAnswersFull) {
    UseArea(kTokMinAreaSize);
    // Takes the pool down two bytes at a time until even that fails, so that what remains is
    // certainly too small for a text block.
    while (TokAllocText(*session_, 2) != nullptr) {
    }
    // Starts at 1 so that the 0 expected below shows the failure cleared it.
    uintptr_t value = 1;
    EXPECT_EQ(TokMakeTextBlock(*session_, nullptr, 0, &value), NLP_RC_FULL);
    EXPECT_EQ(value, 0u);
}

// ---- Handler table ----------------------------------------------------------------

TEST_F(PostProcessTest, DefaultHandlerAnswersNoHandlerAndServesRowsPastTheTable) {
    TokHandlerContext context{};
    TokenId token = Make("word");
    TokenId first = token, last = token;
    EXPECT_EQ(TokHandleNone(&token, &first, &last, kDefaultRow, context, *session_), NLP_RC_NO_HANDLER);
    EXPECT_EQ(TokLanguageHandlerAt(kDefaultRow), &TokHandleNone);

    // Once the default row is replaced, the rows past the table follow it. The lookup falls back
    // to whatever that row holds now, not to TokHandleNone as such.
    TokSetLanguageHandlerForTest(kDefaultRow, FakeHandler);
    EXPECT_EQ(TokLanguageHandlerAt(kDefaultRow + 1), &FakeHandler);
    EXPECT_EQ(TokLanguageHandlerAt(1000), &FakeHandler);
    // Setting is stricter than looking up: a row number past the table replaces nothing and
    // returns null, where the lookup would give the default row's handler.
    EXPECT_EQ(TokSetLanguageHandlerForTest(kLanguageHandlerRows, FakeHandler), nullptr) << "no such row";
}

TEST_F(PostProcessTest, TestHandlerReplacesOneRowAndNullGivesTheRowItsOwnAgain) {
    TokLanguageHandler own = TokLanguageHandlerAt(kUsEnglishRow);
    TokLanguageHandler neighbour = TokLanguageHandlerAt(kUsEnglishRow - 1);
    TokLanguageHandler first = TokLanguageHandlerAt(0);
    // The setter returns the handler it displaced, first the row's own one and then, on the call
    // with null, the fake.
    EXPECT_EQ(TokSetLanguageHandlerForTest(kUsEnglishRow, FakeHandler), own);
    EXPECT_EQ(TokLanguageHandlerAt(kUsEnglishRow), &FakeHandler);
    EXPECT_EQ(TokLanguageHandlerAt(kUsEnglishRow - 1), neighbour) << "the other rows keep theirs";
    EXPECT_EQ(TokSetLanguageHandlerForTest(kUsEnglishRow, nullptr), &FakeHandler);
    EXPECT_EQ(TokLanguageHandlerAt(kUsEnglishRow), own);

    // Row 0 is used so that the reset is seen to work on a row other than the one restored by hand
    // above.
    TokSetLanguageHandlerForTest(0, FakeHandler);
    TokResetLanguageHandlersForTest();
    EXPECT_EQ(TokLanguageHandlerAt(0), first);
}

// ---- Class properties ---------------------------------------------------------------

TEST_F(PostProcessTest, ClassPropertiesFollowTheContentClass) {
    constexpr uint16_t kTwoByte = NLP_TOK_FLAG_TWO_BYTE;
    struct Case {
        std::string text;
        uint16_t flags{};
        uint16_t status{};
        CodeList codes;   // in chain order
    };
    // For text mixing letters with digits, the first character decides: "1st" is a non-word while
    // "abc1" gets nothing. One capital alone counts as all capitals, not as capitalised. The
    // status is OK exactly where a property is expected. The two-byte strings need an explicit
    // length because they contain zero bytes, and their literals are split before "1" because \01
    // would be read as a single octal escape.
    const Case cases[] = {
        {"HELLO", 0, NLP_RC_OK, {NLP_TPROP_ALL_CAPITALS}},
        {"A", 0, NLP_RC_OK, {NLP_TPROP_ALL_CAPITALS}},
        {"Hello", 0, NLP_RC_OK, {NLP_TPROP_CAPITALISED}},
        {"HeLLo", 0, NLP_RC_NO_MATCH, {}},
        {"hELLO", 0, NLP_RC_NO_MATCH, {}},
        {"helloW", 0, NLP_RC_NO_MATCH, {}},
        {"1234", 0, NLP_RC_OK, {NLP_TPROP_NON_WORD, NLP_TPROP_GROUPS, NLP_TPROP_NUMBER}},
        {"1st", 0, NLP_RC_OK, {NLP_TPROP_NON_WORD}},        // class 5
        {"4Ab", 0, NLP_RC_OK, {NLP_TPROP_NON_WORD}},        // class 7
        {"2B", 0, NLP_RC_OK, {NLP_TPROP_NON_WORD}},         // class 6
        {".a1", 0, NLP_RC_OK, {NLP_TPROP_NON_WORD}},        // class 13, other first
        {"1a.", 0, NLP_RC_OK, {NLP_TPROP_NON_WORD}},        // class 13, digit first
        {"-B2", 0, NLP_RC_OK, {NLP_TPROP_NON_WORD}},        // class 14
        {"1aB.", 0, NLP_RC_OK, {NLP_TPROP_NON_WORD}},       // class 15
        {"abc1", 0, NLP_RC_NO_MATCH, {}},
        {"B52", 0, NLP_RC_NO_MATCH, {}},
        {"a1.", 0, NLP_RC_NO_MATCH, {}},
        {"...", 0, NLP_RC_OK, {NLP_TPROP_NON_WORD}},        // class 8
        {"1.5", 0, NLP_RC_OK, {NLP_TPROP_NON_WORD}},        // class 12
        {"hello", 0, NLP_RC_NO_MATCH, {}},              // class 1
        {"a-b", 0, NLP_RC_NO_MATCH, {}},                // class 9
        {"A.", 0, NLP_RC_NO_MATCH, {}},                 // class 10
        {"Ab.", 0, NLP_RC_NO_MATCH, {}},                // class 11
        {"", 0, NLP_RC_NO_MATCH, {}},                   // class 0
        // Two-byte text is read two bytes to a character.
        {std::string("\0H\0e\0l", 6), kTwoByte, NLP_RC_OK, {NLP_TPROP_CAPITALISED}},
        {std::string("\0a\0" "1", 4), kTwoByte, NLP_RC_NO_MATCH, {}},
        {std::string("\0" "1\0a", 4), kTwoByte, NLP_RC_OK, {NLP_TPROP_NON_WORD}},
    };
    for (const Case& c : cases) {
        // The token is never appended to the chain; setting class properties needs only the token
        // itself.
        TokenId token = Make(c.text, NLP_TOK_KIND_TEXT, c.flags);
        EXPECT_EQ(TokSetClassProperties(*session_, token, nullptr), c.status) << c.text;
        EXPECT_EQ(Codes(token), c.codes) << c.text;
        // The token flag and the property have to agree, and the property has to come first in the
        // chain whenever it is present.
        const bool nonWord = !c.codes.empty() && c.codes.front() == NLP_TPROP_NON_WORD;
        EXPECT_EQ((Load(token).flags & NLP_TOK_FLAG_NON_WORD) != 0, nonWord) << c.text;
    }
}

TEST_F(PostProcessTest, ClassPropertiesHaveTheirDocumentedValues) {
    TokenId digits = Make("2024");
    ASSERT_EQ(TokSetClassProperties(*session_, digits, nullptr), NLP_RC_OK);
    using Values = std::vector<std::pair<uint16_t, uintptr_t>>;
    EXPECT_EQ(Properties(digits), (Values{{NLP_TPROP_NON_WORD, 0}, {NLP_TPROP_GROUPS, 1}, {NLP_TPROP_NUMBER, 0}}));
    TokenId capitals = Make("NATO");
    ASSERT_EQ(TokSetClassProperties(*session_, capitals, nullptr), NLP_RC_OK);
    EXPECT_EQ(Properties(capitals), (Values{{NLP_TPROP_ALL_CAPITALS, 0}}));
}

TEST_F(PostProcessTest, ClassPropertiesGoDirectlyAfterTheComponentLinks) {
    // The parts are joined as two components, so the finished chain is two links, the three class
    // properties, then the other property. Codes skips the links, which is why they are counted
    // separately.
    TokenId compound = 0;
    ASSERT_EQ(TokJoinTokens(*session_, Make("20"), Make("24"), &compound), NLP_RC_OK);
    ASSERT_EQ(TokAddProperty(*session_, compound, kOtherProperty, 0, kTokAddLast), NLP_RC_OK);
    ASSERT_EQ(TokSetClassProperties(*session_, compound, nullptr), NLP_RC_OK);
    EXPECT_EQ(TokCountComponents(*session_, compound), 2u) << "links kept in front";
    EXPECT_EQ(Codes(compound), (CodeList{NLP_TPROP_NON_WORD, NLP_TPROP_GROUPS, NLP_TPROP_NUMBER, kOtherProperty}));
}

TEST_F(PostProcessTest, CompoundTokenIsClassedByItsTextComponentsWithoutUsingTheTextStore) {
    struct Case {
        std::vector<std::string> parts;
        CodeList codes;
    };
    // Read together, "He" + "llo" is a capitalised word, but "He" + "Llo" is not. The order of the
    // parts matters too: "1" + "st" starts with a digit and is a non-word, "st" + "1" is not. The
    // case with three parts joins onto a token that is already compound.
    const Case cases[] = {
        {{"He", "llo"}, {NLP_TPROP_CAPITALISED}},
        {{"He", "Llo"}, {}},
        {{"H", "ello", "World"}, {}},
        {{"1", "st"}, {NLP_TPROP_NON_WORD}},
        {{"st", "1"}, {}},
    };
    for (const Case& c : cases) {
        TokenId token = Make(c.parts[0]);
        for (size_t i = 1; i < c.parts.size(); ++i) {
            TokenId joined = 0;
            ASSERT_EQ(TokJoinTokens(*session_, token, Make(c.parts[i]), &joined), NLP_RC_OK);
            token = joined;
        }
        ASSERT_NE(Load(token).flags & NLP_TOK_FLAG_COMPOUND, 0) << c.parts[0];
        // Read straight from the pool header, so that every byte the call takes is counted,
        // whatever it was taken for.
        const uint32_t usedBefore = get32le(area_.data() + offsetof(TokenPoolHeader, used));
        TokSetClassProperties(*session_, token, nullptr);
        EXPECT_EQ(Codes(token), c.codes) << c.parts[0] << c.parts[1];
        // The growth has to equal the new property nodes and no more: one node for "He" + "llo",
        // none for "He" + "Llo". Gathering the text of the parts into the pool would show up as
        // extra bytes.
        const uint32_t propertyBytes = static_cast<uint32_t>(c.codes.size() * sizeof(PropertyNodeLayout));
        EXPECT_EQ(get32le(area_.data() + offsetof(TokenPoolHeader, used)), usedBefore + propertyBytes)
            << "no text block taken for " << c.parts[0];
    }
}

TEST_F(PostProcessTest, ClassPropertiesUseTheClassTableGiven) {
    std::vector<uint8_t> table(session_->currentCodePage->classTable, session_->currentCodePage->classTable + 256);
    // Giving 'l' another class makes "Hello" stop matching. The token was classed with the
    // unchanged table when it was made, so this also shows that the class is worked out again from
    // the text and not taken from the token.
    table['l'] = 2;
    TokenId token = Make("Hello");
    EXPECT_EQ(TokSetClassProperties(*session_, token, table.data()), NLP_RC_NO_MATCH);
    // Without a table the session's own is used, and the same token now matches.
    EXPECT_EQ(TokSetClassProperties(*session_, token, nullptr), NLP_RC_OK);
}

TEST_F(PostProcessTest, ClassPropertiesInAFullAreaAnswerFullWithoutTheNonWordFlag) {
    // The smallest area: room for the token and exactly two property nodes.
    UseArea(kTokMinAreaSize);
    // A number needs three nodes and only two fit. The non-word property is the one left out, so
    // it is added after the other two, and the token flag is set only once that property is in
    // place.
    TokenId token = Make("42");
    EXPECT_EQ(TokSetClassProperties(*session_, token, nullptr), NLP_RC_FULL);
    EXPECT_EQ(Codes(token), (CodeList{NLP_TPROP_GROUPS, NLP_TPROP_NUMBER})) << "the properties added before stay";
    EXPECT_EQ(Load(token).flags & NLP_TOK_FLAG_NON_WORD, 0);
    // Token 0 is refused as a bad token even though the area is full, so the token is looked at
    // before any node is asked for.
    EXPECT_EQ(TokSetClassProperties(*session_, 0, nullptr), NLP_RC_BAD_TOKEN);
}

// ---- TokPostProcess ---------------------------------------------------------------------

TEST_F(PostProcessTest, DefaultLanguageSentenceGetsOnlyClassPropertiesAndAnswersNoHandler) {
    ASSERT_EQ(SesSetLanguage(handle_, kKorean), NLP_RC_OK);
    ASSERT_EQ(session_->handlerIndex, kDefaultRow);
    std::vector<TokenId> ids = Sentence({"Hello", "WORLD", "\n", "42", "xyz", "!"});
    // NLP_RC_NO_HANDLER is an answer and not an error: the class pass has still run, as the codes
    // below show.
    EXPECT_EQ(RunAll(ids), NLP_RC_NO_HANDLER);
    EXPECT_EQ(Codes(ids[0]), CodeList{}) << "the head";
    EXPECT_EQ(Codes(ids[1]), CodeList{NLP_TPROP_CAPITALISED});
    EXPECT_EQ(Codes(ids[2]), CodeList{NLP_TPROP_ALL_CAPITALS});
    EXPECT_EQ(Codes(ids[3]), CodeList{}) << "the line end";
    EXPECT_EQ(Codes(ids[4]), (CodeList{NLP_TPROP_NON_WORD, NLP_TPROP_GROUPS, NLP_TPROP_NUMBER}));
    EXPECT_EQ(Codes(ids[5]), CodeList{});
    EXPECT_EQ(Codes(ids[6]), CodeList{NLP_TPROP_NON_WORD});

    uint16_t property = 0;
    ASSERT_EQ(NlpGetFirstProperty(handle_, ids[4], NLP_TPROP_GROUPS, &property), NLP_RC_OK) << "hosts see them";
}

TEST_F(PostProcessTest, InstalledPostProcessorIsTheDefaultOneWithBothPasses) {
    // Called through the session's pointer below, so this covers what a new session has installed
    // and not only the function by name.
    ASSERT_EQ(session_->postProcessor, &TokPostProcess);
    TokSetLanguageHandlerForTest(kUsEnglishRow, FakeHandler);
    std::vector<TokenId> ids = Sentence({"Hello", "7"});
    TokenId first = ids.front(), last = ids.back();
    uint8_t dicts[2] = {3, 4};
    EXPECT_EQ(session_->postProcessor(*session_, &first, &last, 2, dicts), NLP_RC_OK);
    EXPECT_EQ(CalledOn(), (std::vector<TokenId>{ids[1], ids[2]}));
    EXPECT_EQ(Codes(ids[1]), CodeList{NLP_TPROP_CAPITALISED});
}

TEST_F(PostProcessTest, FirstPassCallsTheRowHandlerOnEachTextTokenUpToTheLast) {
    TokSetLanguageHandlerForTest(kUsEnglishRow, FakeHandler);
    std::vector<TokenId> ids = Sentence({"one", "\n", "two", "three", "beyond"});
    // The last slot names "three", leaving "beyond" in the chain after it. The walk must stop at
    // the slot's token and not at the end of the chain.
    TokenId first = ids[0], last = ids[4];
    EXPECT_EQ(Run(&first, &last), NLP_RC_OK);
    EXPECT_EQ(CalledOn(), (std::vector<TokenId>{ids[1], ids[3], ids[4]}))
        << "text tokens only, not the head, the line end or a token past the last";
    for (const Call& call : fake_.calls) {
        EXPECT_EQ(call.first, ids[0]);
        EXPECT_EQ(call.last, ids[4]);
        EXPECT_EQ(call.row, kUsEnglishRow);
    }
}

TEST_F(PostProcessTest, HandlerAnswersDecideWhetherTheWalkGoesOnAndTheFinalStatus) {
    struct Case {
        const char* what{};
        std::vector<uint16_t> answers;
        uint16_t status{};
        size_t calls{};
        bool classPass{};
    };
    // NO_MATCH, OK and NO_HANDLER let the walk go on; the other statuses end it at once, become
    // the result and skip the class pass. NO_HANDLER from even one token is the final answer,
    // whatever later tokens return. NO_MATCH never reaches the caller and turns into OK.
    const Case cases[] = {
        {"not applicable everywhere", {NLP_RC_NO_MATCH}, NLP_RC_OK, 3, true},
        {"done everywhere", {NLP_RC_OK}, NLP_RC_OK, 3, true},
        {"done, then not applicable", {NLP_RC_OK, NLP_RC_NO_MATCH}, NLP_RC_OK, 3, true},
        {"the default handler's answer", {NLP_RC_NO_HANDLER}, NLP_RC_NO_HANDLER, 3, true},
        {"no handler, then done: counts as done", {NLP_RC_NO_HANDLER, NLP_RC_OK, NLP_RC_NO_MATCH}, NLP_RC_NO_HANDLER,
         3, true},
        {"no handler at the last token", {NLP_RC_OK, NLP_RC_OK, NLP_RC_NO_HANDLER}, NLP_RC_NO_HANDLER, 3, true},
        {"area full at the second token", {NLP_RC_OK, NLP_RC_FULL}, NLP_RC_FULL, 2, false},
        {"an error at once", {NLP_RC_NO_MEMORY}, NLP_RC_NO_MEMORY, 1, false},
        {"an internal error after no handler", {NLP_RC_NO_HANDLER, NLP_RC_INTERNAL}, NLP_RC_INTERNAL, 2, false},
    };
    TokSetLanguageHandlerForTest(kUsEnglishRow, FakeHandler);
    for (const Case& c : cases) {
        // Assigned in place, so gFake still points at the right object while the calls and answers
        // start afresh.
        fake_ = FakeHandlerState{c.answers, {}, nullptr};
        std::vector<TokenId> ids = Sentence({"ONE", "TWO", "THREE"});
        EXPECT_EQ(RunAll(ids), c.status) << c.what;
        EXPECT_EQ(fake_.calls.size(), c.calls) << c.what;
        for (size_t i = 1; i < ids.size(); ++i) {
            // Each word is all capitals and so earns exactly one property. A count of 1 therefore
            // shows that the class pass ran, and that it ran once.
            EXPECT_EQ(Codes(ids[i]).size(), c.classPass ? 1u : 0u) << c.what << ", token " << i;
        }
    }
}

TEST_F(PostProcessTest, ClassPropertiesReachEveryTokenOfAShortOrALongSentence) {
    // A sentence the handlers left as it was gets them from the tokens their
    // walk noted, one of more tokens than that list holds from a second walk.
    UseArea(48 * 1024);
    // 300 numbers come to 900 property nodes on top of more than 300 tokens, hence the larger
    // area. The exact lists below would also show a token that was served by both routes, since
    // its properties would appear twice.
    for (const size_t numbers : {size_t{3}, size_t{300}}) {
        std::vector<TokenId> ids{Append(Make("", NLP_TOK_KIND_SENTENCE, 0, 0))};
        for (size_t i = 0; i < numbers; ++i) ids.push_back(Append(Make("7")));
        ids.push_back(Append(Make("Hello")));
        ASSERT_EQ(RunAll(ids), NLP_RC_OK) << numbers;
        for (size_t i = 1; i <= numbers; ++i) {
            EXPECT_EQ(Codes(ids[i]), (CodeList{NLP_TPROP_NON_WORD, NLP_TPROP_GROUPS, NLP_TPROP_NUMBER})) << i;
        }
        EXPECT_EQ(Codes(ids.back()), CodeList{NLP_TPROP_CAPITALISED}) << numbers;
    }
}

TEST_F(PostProcessTest, ErrorOfTheClassPassStopsItAndIsTheAnswer) {
    // Room for the head, three tokens and exactly one property node.
    UseArea(sizeof(TokenPoolHeader) + 4 * sizeof(TokenNodeLayout) + sizeof(PropertyNodeLayout));
    std::vector<TokenId> ids = Sentence({"ONE", "TWO", "THREE"});
    EXPECT_EQ(RunAll(ids), NLP_RC_FULL);
    EXPECT_EQ(Codes(ids[1]), CodeList{NLP_TPROP_ALL_CAPITALS});
    EXPECT_EQ(Codes(ids[3]), CodeList{}) << "the walk stopped at the second token";
}

// Joins the current token with the one after it when its text is "AB",
// keeping the last slot right.
uint16_t JoinAbWithNext(TokenId* current, TokenId*, TokenId* last, TokHandlerContext&, NlpSession& session) {
    TokenNode node;
    TokLoad(session, *current, &node);
    // For other tokens the answer falls through to the fake's list, which is empty here and so
    // gives NLP_RC_NO_MATCH again.
    if (node.length != 2 || std::memcmp(node.text, "AB", 2) != 0) return NLP_RC_NO_MATCH;
    TokenId next = 0;
    TokGetNext(session, *current, &next);
    // Has to be settled before the join, which takes the next token out of the chain. If the last
    // slot kept that old id, the walk would be looking for an end it can no longer meet.
    const bool nextWasLast = next == *last;
    TokenId joined = 0;
    uint16_t status = TokJoinTokens(session, *current, next, &joined);
    if (status != NLP_RC_OK) return status;
    *current = joined;
    if (nextWasLast) *last = joined;
    return NLP_RC_OK;
}

TEST_F(PostProcessTest, WalkGoesOnFromTheTokenAHandlerPutInTheSlot) {
    TokSetLanguageHandlerForTest(kUsEnglishRow, FakeHandler);
    fake_.action = JoinAbWithNext;
    std::vector<TokenId> ids = Sentence({"AB", "CD", "EF", "AB", "GH"});
    TokenId first = ids.front(), last = ids.back();
    EXPECT_EQ(Run(&first, &last), NLP_RC_OK);
    // Five words make three calls because a joined token is not offered again and its second half
    // is passed over. The second call is on "EF", the token after the join.
    ASSERT_EQ(fake_.calls.size(), 3u) << "AB+CD, EF, AB+GH";
    EXPECT_EQ(fake_.calls[1].token, ids[3]);
    EXPECT_NE(last, ids[5]) << "the handler moved the last slot to the joined token";

    TokenId joined = 0;
    ASSERT_EQ(TokGetNext(*session_, ids[0], &joined), NLP_RC_OK);
    // Two letters, one blank and two letters make 5. The blank counts in the length but does not
    // spoil the class, which comes from the text components alone.
    EXPECT_EQ(Load(joined).length, 5) << "AB CD";
    EXPECT_EQ(Codes(joined), CodeList{NLP_TPROP_ALL_CAPITALS}) << "the class pass sees the joined token";
    EXPECT_EQ(Codes(last), CodeList{NLP_TPROP_ALL_CAPITALS});
    TokenId after = 0;
    EXPECT_EQ(TokGetNext(*session_, last, &after), NLP_RC_END);
}

TEST_F(PostProcessTest, HandlerContextCarriesTheCodePageTablesDictionariesAndSession) {
    TokSetLanguageHandlerForTest(kUsEnglishRow, FakeHandler);
    std::vector<TokenId> ids = Sentence({"word"});
    TokenId first = ids.front(), last = ids.back();
    uint8_t dicts[25] = {7, 8, 9};
    struct Case {
        uint16_t count{};
        const uint8_t* ids{};
        uint16_t expected{};
    };
    // A count above the limit is cut to kMaxDicts, and a count without a list is taken as 0. The
    // list pointer itself is passed on as given and not copied, so the caller's array has to last
    // as long as the call.
    const Case cases[] = {{3, dicts, 3}, {0, dicts, 0}, {25, dicts, kMaxDicts}, {2, nullptr, 0}};
    const CodePageSlot& page = *session_->currentCodePage;
    for (const Case& c : cases) {
        fake_.calls.clear();
        // The same sentence can be run over again for each case because a lower-case word gets no
        // class properties that would pile up.
        ASSERT_EQ(Run(&first, &last, c.count, c.ids), NLP_RC_OK);
        ASSERT_EQ(fake_.calls.size(), 1u);
        const TokHandlerContext& context = fake_.calls[0].context;
        // The context holds the code page's own tables, not copies of them.
        EXPECT_EQ(context.classTable, page.classTable);
        EXPECT_EQ(context.symbolTable, page.symbolTable);
        EXPECT_EQ(context.toInternal, page.toInternal);
        EXPECT_EQ(context.fromInternal, page.fromInternal);
        EXPECT_EQ(context.dictCount, c.expected) << c.count;
        EXPECT_EQ(context.dictIds, c.ids);
        EXPECT_EQ(context.dictSlots, session_->dicts);
        EXPECT_EQ(context.resultBuffer, nullptr);
        EXPECT_EQ(context.resultCapacity, 0);
        EXPECT_EQ(context.verifySwitch, 1);
        EXPECT_EQ(context.session, session_);
    }
}

TEST_F(PostProcessTest, HandlerOfTheSessionsLanguageRowIsTheOneCalled) {
    struct Case {
        uint16_t language{};
        uint32_t fakeRow{};
        size_t calls{};
        uint16_t status{};
    };
    // The fake has no answers here, so its NO_MATCH ends as OK. In the default row this tells it
    // apart from the row's own handler, which would give NLP_RC_NO_HANDLER. Language 2168 is the
    // one served by row 0.
    const Case cases[] = {
        {kUsEnglish, kUsEnglishRow, 1, NLP_RC_OK},
        {kUsEnglish, kUsEnglishRow + 1, 0, NLP_RC_OK},   // the row's own handler: nothing for a word
        {kKorean, kUsEnglishRow, 0, NLP_RC_NO_HANDLER},
        {kKorean, kDefaultRow, 1, NLP_RC_OK},
        {2168, 0, 1, NLP_RC_OK},
    };
    for (const Case& c : cases) {
        TokResetLanguageHandlersForTest();
        TokSetLanguageHandlerForTest(c.fakeRow, FakeHandler);
        ASSERT_EQ(SesSetLanguage(handle_, c.language), NLP_RC_OK);
        fake_.calls.clear();
        std::vector<TokenId> ids = Sentence({"word"});
        EXPECT_EQ(RunAll(ids), c.status) << c.language << " row " << c.fakeRow;
        EXPECT_EQ(fake_.calls.size(), c.calls) << c.language << " row " << c.fakeRow;
    }
}

// Makes the result buffer, writes into it, grows it once.
uint16_t UseResultBuffer(TokenId*, TokenId*, TokenId*, TokHandlerContext& context, NlpSession&) {
    uint16_t status = TokEnsureResultBuffer(context);
    if (status != NLP_RC_OK) return status;
    // Fills the whole stated capacity, so that a capacity larger than the memory behind it shows
    // up in a sanitizer build.
    std::memset(context.resultBuffer, 'x', context.resultCapacity);
    return TokGrowResultBuffer(context);
}

// Under the sanitizer build a buffer left unfreed fails the test program.
TEST_F(PostProcessTest, ResultBufferIsMadeOnFirstUseAndFreedWhenPostProcessingEnds) {
    TokSetLanguageHandlerForTest(kUsEnglishRow, FakeHandler);
    fake_.action = UseResultBuffer;
    std::vector<TokenId> ids = Sentence({"one", "two"});
    EXPECT_EQ(RunAll(ids), NLP_RC_OK);
    ASSERT_EQ(fake_.calls.size(), 2u);
    EXPECT_EQ(fake_.calls[0].context.resultBuffer, nullptr);
    EXPECT_NE(fake_.calls[1].context.resultBuffer, nullptr) << "kept for the rest of the sentence";
    // The first call made 64 bytes and grew them by 16, so the second call starts with 80. Its own
    // growth to 96 comes after the record was taken and is not seen here.
    EXPECT_EQ(fake_.calls[1].context.resultCapacity, kResultBufferInitial + kResultBufferStep);
}

TEST_F(PostProcessTest, ResultBufferThatCannotBeMadeStopsTheSentenceWithNoMemory) {
    TokSetLanguageHandlerForTest(kUsEnglishRow, FakeHandler);
    fake_.action = UseResultBuffer;
    std::vector<TokenId> ids = Sentence({"ONE", "TWO"});
    // Armed only after the sentence has been built, so that the allocation made to fail is one
    // asked for during post-processing.
    MemFailAllocationForTest(1);
    EXPECT_EQ(RunAll(ids), NLP_RC_NO_MEMORY);
    EXPECT_EQ(fake_.calls.size(), 1u);
    EXPECT_EQ(Codes(ids[1]), CodeList{}) << "no class pass after the error";
}

TEST(ResultBuffer, GrowsBySixteenBytesUpToTheLimitKeepingItsContents) {
    // A zeroed context, with a null buffer and capacity 0, is the state in which
    // TokEnsureResultBuffer makes a new buffer.
    TokHandlerContext context{};
    ASSERT_EQ(TokEnsureResultBuffer(context), NLP_RC_OK);
    ASSERT_EQ(context.resultCapacity, 64);
    uint8_t* first = context.resultBuffer;
    // With a buffer already present this changes nothing, which is why a handler can call it at
    // every token without losing what was written.
    ASSERT_EQ(TokEnsureResultBuffer(context), NLP_RC_OK);
    EXPECT_EQ(context.resultBuffer, first) << "made once";
    // Written before any growth, so that the comparison at the end covers all twelve steps from 64
    // to 256 bytes.
    std::memcpy(context.resultBuffer, "\x05hello", 6);
    std::vector<uint16_t> capacities;
    while (TokGrowResultBuffer(context) == NLP_RC_OK) capacities.push_back(context.resultCapacity);
    EXPECT_EQ(capacities, (std::vector<uint16_t>{80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 256}));
    // At the limit the refusal leaves capacity and contents alone. It has a status of its own,
    // distinct from the one for a failed allocation.
    EXPECT_EQ(TokGrowResultBuffer(context), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(context.resultCapacity, 256);
    EXPECT_EQ(std::memcmp(context.resultBuffer, "\x05hello", 6), 0);
    // The buffer belongs to whoever holds the context. TokPostProcess frees it for its handlers,
    // but these tests use the context directly and have to free it themselves.
    MemFree(context.resultBuffer);
}

TEST(ResultBuffer, FailedAllocationLeavesTheBufferAsItWas) {
    TokHandlerContext context{};
    MemFailAllocationForTest(1);
    EXPECT_EQ(TokEnsureResultBuffer(context), NLP_RC_NO_MEMORY);
    EXPECT_EQ(context.resultBuffer, nullptr);
    EXPECT_EQ(context.resultCapacity, 0);
    // Works straight away, so the forced failure hit one allocation only and the failed attempt
    // left the context fit for another try.
    ASSERT_EQ(TokEnsureResultBuffer(context), NLP_RC_OK);
    uint8_t* buffer = context.resultBuffer;
    MemFailAllocationForTest(1);
    EXPECT_EQ(TokGrowResultBuffer(context), NLP_RC_NO_MEMORY);
    // The old buffer stays owned and usable after a failed growth. Had the pointer been
    // overwritten with null, the memory would be lost.
    EXPECT_EQ(context.resultBuffer, buffer);
    EXPECT_EQ(context.resultCapacity, 64);
    // Set back to 0 so that no forced failure carries over into other tests.
    MemFailAllocationForTest(0);
    MemFree(context.resultBuffer);
}

TEST_F(PostProcessTest, SentenceThatCannotBeWalkedIsRefused) {
    std::vector<TokenId> ids = Sentence({"one", "two"});
    TokenId none = 0;
    TokenId head = ids[0], last = ids[2];
    TokenId unattached = Make("elsewhere");
    TokenId looped = Make("loop");
    TokenNode loop = Load(looped);
    // A token whose next is itself: following the chain would never reach the last token. The run
    // has to notice this and answer NLP_RC_BAD_TOKEN instead of walking for ever.
    loop.next = looped;
    loop.prev = looped;
    ASSERT_TRUE(TokStore(*session_, looped, loop));
    TokenId inHeader = 12;
    struct Case {
        const char* what{};
        TokenId* first{};
        TokenId* last{};
        // The cases share their slots and a run may change them through a handler, so each case
        // states the values its slots must hold and the loop writes them back first.
        TokenId firstValue;
        TokenId lastValue;
        uint16_t status{};
    };
    // A missing slot and a slot holding 0 get the same answer, with separate statuses for first
    // and last. A last token outside the chain is not an error: the walk simply ends where the
    // chain does.
    const Case cases[] = {
        {"no first slot", nullptr, &last, 0, ids[2], NLP_RC_NO_FIRST_TOKEN},
        {"first slot empty", &none, &last, 0, ids[2], NLP_RC_NO_FIRST_TOKEN},
        {"no last slot", &head, nullptr, ids[0], 0, NLP_RC_NO_LAST_TOKEN},
        {"last slot empty", &head, &none, ids[0], 0, NLP_RC_NO_LAST_TOKEN},
        {"first names no node", &inHeader, &last, 12, ids[2], NLP_RC_BAD_TOKEN},
        {"a chain that loops before the last", &looped, &last, looped, ids[2], NLP_RC_BAD_TOKEN},
        {"a last token the chain never reaches: its end ends the walk", &head, &unattached, ids[0], unattached,
         NLP_RC_OK},
    };
    for (const Case& c : cases) {
        if (c.first != nullptr) *c.first = c.firstValue;
        if (c.last != nullptr) *c.last = c.lastValue;
        EXPECT_EQ(TokPostProcess(*session_, c.first, c.last, 0, nullptr), c.status) << c.what;
    }
}

TEST_F(PostProcessTest, SessionWithoutACodePageIsNotServed) {
    std::vector<TokenId> ids = Sentence({"word"});
    // Kept so that it can be put back at the end; teardown then finds the session as the fixture
    // set it up.
    CodePageSlot* page = session_->currentCodePage;
    session_->currentCodePage = nullptr;
    EXPECT_EQ(RunAll(ids), NLP_RC_NOT_AVAILABLE);
    // Without a table argument the class table would come from the code page, so this call cannot
    // be served either.
    EXPECT_EQ(TokSetClassProperties(*session_, ids[1], nullptr), NLP_RC_NOT_AVAILABLE);
    session_->currentCodePage = page;
}

}  // namespace
}  // namespace nlp::test
