// Request validation and language selection.
#include <gtest/gtest.h>

#include "base/memory.h"
#include "base/session.h"
#include "segment/post_processors.h"
#include "support/request_builder.h"
#include "tokenise/language_handlers.h"
#include "tokenise/post_process.h"

namespace nlp::test {
namespace {

using LanguageTest = SessionTest;

// The status matters to some callers and not to others: a request can fail and still have set the
// session's language. NLP_FN_CREATE_USER_DICT answers NLP_RC_BAD_NAME for want of a file name, yet
// is expected to select.
uint16_t Validate(uint16_t handle, uint16_t function, uint16_t codePage, uint16_t language) {
    NlpRequest request = MakeRequest(function, handle);
    request.codePage = codePage;
    request.languageId = language;
    request.inputForm = function == NLP_FN_VERIFY ? 1 : 0;
    return Submit(request);
}

TEST_F(LanguageTest, OnlyLanguageAwareCodesAndUcs2CallersSelectTheLanguage) {
    NlpSession& session = *SesLookup(handle_);
    struct {
        uint16_t function{};
        uint16_t codePage{};
        bool selects{};
    } cases[] = {
        {NLP_FN_VERIFY, 850, false},          {NLP_FN_VERIFY, NLP_CCSID_UCS2, true},
        {NLP_FN_TOKENIZE, 850, false},        {NLP_FN_TOKENIZE_WORDS, 850, true},
        {NLP_FN_TOKENIZE_FULL, 850, true},    {NLP_FN_PROOF, 850, true},
        {NLP_FN_PROOF_EXTENDED, 850, true},   {NLP_FN_CREATE_USER_DICT, 850, true},
        {NLP_FN_LOOKUP, 850, false},
    };
    // Each case gets an id of its own, 1001 to 1009, so a value left by an earlier case cannot
    // pass for a selection. Case two selects 1002; case three offers 1003 and must leave 1002 in
    // place.
    uint16_t language = 1000;
    for (const auto& c : cases) {
        uint16_t before = session.languageId;
        ++language;
        Validate(handle_, c.function, c.codePage, language);
        EXPECT_EQ(session.languageId, c.selects ? language : before) << c.function << " " << c.codePage;
    }
}

// One session goes through all the selections, so each step also checks that what the previous
// language derived is replaced.
TEST_F(LanguageTest, SelectionDerivesClassTableQuestionMarkAndPostProcessor) {
    NlpSession& session = *SesLookup(handle_);
    ASSERT_EQ(SesSetLanguage(handle_, 5942), NLP_RC_OK);
    EXPECT_EQ(session.questionMarkSymbol, 80);
    EXPECT_NE(session.languageClassTable, nullptr);
    EXPECT_EQ(session.postProcessor, &TokPostProcess);
    ASSERT_EQ(SesSetLanguage(handle_, 6011), NLP_RC_OK);
    EXPECT_EQ(session.questionMarkSymbol, 117);
    EXPECT_EQ(kLanguageHandlerIds[session.handlerIndex], 6011);

    ASSERT_EQ(SesSetLanguage(handle_, 4029), NLP_RC_OK);
    // The table 6011 leads to must be cleared here, not left behind. 4029 has no handler row of
    // its own and takes the default one.
    EXPECT_EQ(session.languageClassTable, nullptr);
    EXPECT_EQ(session.postProcessor, &ZhPostProcessTokens);
    ASSERT_NE(session.segBuffers, nullptr);
    EXPECT_EQ(session.segBuffers->capacity, 80);
    EXPECT_EQ(kLanguageHandlerIds[session.handlerIndex], kDefaultHandlerLanguage);

    ASSERT_EQ(SesSetLanguage(handle_, 10564), NLP_RC_OK);
    EXPECT_EQ(session.postProcessor, &JaPostProcessTokens);
    // The address is kept to compare after selecting 10564 again, both directly and by way of
    // 6011. Leaving the language must neither free nor replace the buffer.
    SesTextBuffer* text = session.textBuffer;
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(SesSetLanguage(handle_, 10564), NLP_RC_OK);
    ASSERT_EQ(SesSetLanguage(handle_, 6011), NLP_RC_OK);
    ASSERT_EQ(SesSetLanguage(handle_, 10564), NLP_RC_OK);
    EXPECT_EQ(session.textBuffer, text) << "the text buffer is made once";
    EXPECT_EQ(SesSetLanguage(0, 6011), NLP_RC_BAD_SESSION);
}

// Row 0 is a real match, for 2168, so index 0 cannot mean "not found". Both 12345 and 37 end on
// row 36.
TEST_F(LanguageTest, HandlerRowIsTheFirstWithTheLanguageElseTheDefault) {
    struct {
        uint16_t language{};
        uint32_t row{};
    } cases[] = {{2168, 0}, {6011, 27}, {6153, 35}, {12345, 36}, {37, 36}};
    for (const auto& c : cases) {
        ASSERT_EQ(SesSetLanguage(handle_, c.language), NLP_RC_OK);
        EXPECT_EQ(SesLookup(handle_)->handlerIndex, c.row) << c.language;
    }
}

TEST_F(LanguageTest, BufferThatCouldNotBeMadeIsTriedAgain) {
    NlpSession& session = *SesLookup(handle_);
    MemFailAllocationForTest(1);
    EXPECT_EQ(Validate(handle_, NLP_FN_TOKENIZE_WORDS, 850, 4030), NLP_RC_NO_MEMORY);
    // The post processor is set before the buffers exist, so it does not prove that a selection
    // was complete. Selecting 4030 again must look at the missing buffers and make them.
    EXPECT_EQ(session.postProcessor, &ZhPostProcessTokens) << "installed even when the buffers failed";
    ASSERT_EQ(SesSetLanguage(handle_, 4030), NLP_RC_OK);
    ASSERT_NE(session.segBuffers, nullptr);
    EXPECT_EQ(session.segBuffers->capacity, 80);

    ASSERT_EQ(SesSetLanguage(handle_, 6011), NLP_RC_OK);
    // The armed failure is spent by one selection: the second 10564 succeeds without any reset
    // between them.
    MemFailAllocationForTest(1);
    EXPECT_EQ(SesSetLanguage(handle_, 10564), NLP_RC_NO_MEMORY);
    EXPECT_EQ(session.textBuffer, nullptr);
    EXPECT_EQ(SesSetLanguage(handle_, 10564), NLP_RC_OK);
    EXPECT_NE(session.textBuffer, nullptr);
}

TEST_F(LanguageTest, CloseAndCreateKeepTheCodePage) {
    NlpSession& session = *SesLookup(handle_);
    // Code page 0 here and 4321 in the next request go unexamined; each function reaches its own
    // error instead. NLP_FN_LOOKUP shows that 4321 is refused where the code page does count.
    EXPECT_EQ(Validate(handle_, NLP_FN_CLOSE_DICT, 0, 0), NLP_RC_BAD_DICT_COUNT);  // dispatched: no handle given
    EXPECT_EQ(Validate(handle_, NLP_FN_CREATE_USER_DICT, 4321, 6011), NLP_RC_BAD_NAME);  // dispatched: no file name
    EXPECT_EQ(session.currentCodePage->codePage, 850u);
    EXPECT_EQ(Validate(handle_, NLP_FN_LOOKUP, 4321, 0), NLP_RC_NOT_AVAILABLE);
    EXPECT_EQ(session.currentCodePage->codePage, 850u) << "an unknown code page leaves the current one";
}

}  // namespace
}  // namespace nlp::test
