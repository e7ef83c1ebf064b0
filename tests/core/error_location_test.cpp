// Error locations: the first internal failure of a session is recorded and
// reported with every later 86.
#include <gtest/gtest.h>

#include <cstring>

#include "base/error.h"
#include "base/session.h"
#include "core/request.h"
#include "support/request_builder.h"

namespace nlp::test {
namespace {

// The two sites differ in line and module, so an assertion on a request shows which record it
// received. Each module name has eight characters, hence the nine-byte comparisons below, which
// take in the terminating NUL.
constexpr ErrorSite kFirstFailure{4242, "qomzx10a"};
constexpr ErrorSite kLaterFailure{17, "\\ruxstem"};

uint16_t FailsAtFirstSite(NlpSession& session, NlpRequest&) { return ErrInternal(session, kFirstFailure); }
uint16_t FailsAtLaterSite(NlpSession& session, NlpRequest&) { return ErrInternal(session, kLaterFailure); }
// Returns the same status as the two workers above but does not go through ErrInternal, so the
// session has no location to report.
uint16_t FailsWithoutRecord(NlpSession&, NlpRequest&) { return NLP_RC_INTERNAL; }

using ErrorLocationTest = SessionTest;

TEST_F(ErrorLocationTest, EveryLaterFailureReportsTheFirstLocation) {
    ReqSetWorkerForTest(NLP_FN_LOOKUP, FailsAtFirstSite);
    NlpRequest first = MakeRequest(NLP_FN_LOOKUP, handle_);
    // Filling the field with 'z' rules out a terminator left over from initialisation: the ninth
    // byte compares equal only if the submit wrote it.
    std::memset(first.errorModule, 'z', sizeof first.errorModule);
    EXPECT_EQ(Submit(first), NLP_RC_INTERNAL);
    EXPECT_EQ(first.errorLine, 4242u);
    EXPECT_EQ(std::memcmp(first.errorModule, "qomzx10a", 9), 0);

    // The session stays the same and only the worker changes, so 4242 instead of 17 shows that the
    // earlier record was kept.
    ReqSetWorkerForTest(NLP_FN_LOOKUP, FailsAtLaterSite);
    NlpRequest second = MakeRequest(NLP_FN_LOOKUP, handle_);
    EXPECT_EQ(Submit(second), NLP_RC_INTERNAL);
    EXPECT_EQ(second.errorLine, 4242u);
    EXPECT_STREQ(second.errorModule, "qomzx10a");
}

TEST_F(ErrorLocationTest, SevenLetterModulesReportTheirSeparator) {
    ReqSetWorkerForTest(NLP_FN_LOOKUP, FailsAtLaterSite);
    NlpRequest request = MakeRequest(NLP_FN_LOOKUP, handle_);
    EXPECT_EQ(Submit(request), NLP_RC_INTERNAL);
    EXPECT_EQ(request.errorLine, 17u);
    EXPECT_EQ(std::memcmp(request.errorModule, "\\ruxstem", 9), 0);
}

TEST_F(ErrorLocationTest, FailureWithoutRecordLeavesTheRequestFields) {
    ReqSetWorkerForTest(NLP_FN_LOOKUP, FailsWithoutRecord);
    NlpRequest request = MakeRequest(NLP_FN_LOOKUP, handle_);
    request.errorLine = 99;
    std::memcpy(request.errorModule, "callerXX", 9);
    EXPECT_EQ(Submit(request), NLP_RC_INTERNAL);
    EXPECT_EQ(request.errorLine, 99u);
    EXPECT_STREQ(request.errorModule, "callerXX");
}

TEST_F(ErrorLocationTest, SuccessDoesNotReportTheRecord) {
    ReqSetWorkerForTest(NLP_FN_LOOKUP, FailsAtFirstSite);
    NlpRequest failing = MakeRequest(NLP_FN_LOOKUP, handle_);
    Submit(failing);
    ReqResetWorkersForTest();
    NlpRequest other = MakeRequest(NLP_FN_PROOF, handle_);
    EXPECT_EQ(Submit(other), NLP_RC_NO_WORD_LIST);
    EXPECT_EQ(other.errorLine, 0u);
}

}  // namespace
}  // namespace nlp::test
