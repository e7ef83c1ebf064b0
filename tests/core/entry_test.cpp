// NlpEntry: the handle check, the double-byte gate, the continuation rules,
// the per-code checks and the epilogue.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/session.h"
#include "core/request.h"
#include "support/request_builder.h"
#include "text/codepage.h"

namespace nlp::test {
namespace {

// A worker that serves every request: shows that dispatch reached it.
uint16_t Served(NlpSession&, NlpRequest&) { return NLP_RC_OK; }

// A worker that leaves more to come.
uint16_t ServedWithMore(NlpSession& session, NlpRequest& request) {
    // The worker itself records the input form in the session; the continuation tests depend on
    // this when a later call arrives with another form.
    request.moreToCome = 1;
    session.savedInputForm = request.inputForm;
    return NLP_RC_OK;
}

// Replaces the workers with stubs that answer NLP_RC_OK, so a different status in these tests
// comes from the entry point's own checks unless a test installs another worker or route.
class EntryTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        for (uint16_t code = 0; code <= 0x401; ++code) {
            // Closing a session keeps its own worker, so a close does its real work instead of
            // merely answering NLP_RC_OK.
            if (code != NLP_FN_CLOSE_SESSION) ReqSetWorkerForTest(code, Served);
        }
    }

    // Registers `ccsid` as a double-byte code page and makes it current.
    void UseDoubleByte(uint16_t ccsid) {
        NlpSession* session = SesLookup(handle_);
        uint16_t symbols[256];
        for (uint16_t& symbol : symbols) symbol = 256;
        // A failed ASSERT returns from this helper only; the calling test records the failure but
        // carries on.
        ASSERT_EQ(CpRegister(*session, ccsid, symbols, nullptr, kCpDoubleByte), NLP_RC_OK);
        ASSERT_EQ(CpSelect(*session, ccsid), NLP_RC_OK);
    }

    // Code page 850 is the default, so a test names one only when the code page matters to it.
    NlpRequest Request(uint16_t function, uint8_t form, uint16_t ccsid = 850) {
        NlpRequest request = MakeRequest(function, handle_);
        request.inputForm = form;
        request.codePage = ccsid;
        return request;
    }
};

// Submits a request that must be refused before anything but the status and
// the two entry fields is written: every other byte of a block filled with
// 0xAA stays as it was.
void ExpectOnlyEntryFieldsWritten(uint16_t handle, uint16_t function, uint16_t continuation, uint16_t expected) {
    NlpRequest request;
    std::memset(&request, 0xAA, sizeof request);
    request.handle = handle;
    request.function = function;
    request.continuation = continuation;
    unsigned char before[sizeof(NlpRequest)];
    // Taken after the three inputs are set, so these too must come back unchanged.
    std::memcpy(before, &request, sizeof before);

    NlpEntry(&request);
    EXPECT_EQ(request.status, expected);
    EXPECT_EQ(request.entryMark, 2);
    EXPECT_EQ(request.outputUsed, 0u);

    unsigned char after[sizeof(NlpRequest)];
    std::memcpy(after, &request, sizeof after);
    // The range is half open: offset is inside, offset + width is not.
    auto within = [](size_t i, size_t offset, size_t width) { return i >= offset && i < offset + width; };
    for (size_t i = 0; i < sizeof after; ++i) {
        // The widths 2, 2 and 4 have to agree with the sizes of these fields; a field that grows
        // would have its extra bytes reported as unexpected writes.
        bool written = within(i, offsetof(NlpRequest, status), 2) || within(i, offsetof(NlpRequest, entryMark), 2) ||
                       within(i, offsetof(NlpRequest, outputUsed), 4);
        if (!written) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i << ", handle " << handle << ", function " << function;
        }
    }
}

TEST(EntryNoSession, RefusalsChangeOnlyStatusAndEntryFields) {
    for (uint16_t handle : {0, 200, 0xFFFF}) {
        ExpectOnlyEntryFieldsWritten(handle, NLP_FN_VERIFY, 0, NLP_RC_BAD_SESSION);
        ExpectOnlyEntryFieldsWritten(handle, NLP_FN_CLOSE_SESSION, 0, NLP_RC_BAD_SESSION);
    }
    // Opening a session gets past the handle check with handle 0, so the refusal comes from the
    // continuation flag and not from the handle.
    ExpectOnlyEntryFieldsWritten(0, NLP_FN_OPEN_SESSION, 1, NLP_RC_NO_CONTINUATION);
}

// There is nothing to compare; the test passes if the call returns.
TEST(EntryNoSession, NullRequestIsIgnored) { NlpEntry(nullptr); }

struct DispatchCase {
    const char* what{};
    uint16_t function{};
    uint8_t form{};
    uint16_t dictCount{};
    uint16_t ccsid{};         // 932 is made double-byte, 13488 double-byte UCS-2
    uint8_t chineseBits{};
    uint16_t languageId{};
    uint16_t expected{};
};

TEST_F(EntryTest, PerCodeChecksAndGateAnswerInTheirOrder) {
    // Some rows break two rules at once to fix the order of the checks. Suggest ex with two
    // handles and text form answers NLP_RC_BAD_DICT_COUNT, so the count is checked before the
    // form. Code 6 is NLP_RC_BAD_FUNCTION under 850 but NLP_RC_NOT_AVAILABLE under 932, so the
    // double-byte gate comes before the function check. Proofing is refused only when a Chinese
    // language id and the engine bit come together.
    const DispatchCase cases[] = {
        {"verify, text", NLP_FN_VERIFY, 0, 1, 850, 0, 0, NLP_RC_OK},
        {"verify, list", NLP_FN_VERIFY, 1, 1, 850, 0, 0, NLP_RC_OK},
        {"verify, form 2", NLP_FN_VERIFY, 2, 1, 850, 0, 0, NLP_RC_BAD_INPUT_FORM},
        {"suggest, text form", NLP_FN_SUGGEST, 0, 1, 850, 0, 0, NLP_RC_BAD_INPUT_FORM},
        {"suggest, two handles", NLP_FN_SUGGEST, 1, 2, 850, 0, 0, NLP_RC_OK},
        {"add words, text form", NLP_FN_ADD_WORDS, 0, 1, 850, 0, 0, NLP_RC_BAD_INPUT_FORM},
        {"save, no handle", NLP_FN_SAVE_USER_DICT, 0, 0, 850, 0, 0, NLP_RC_BAD_DICT_COUNT},
        {"save, two handles", NLP_FN_SAVE_USER_DICT, 0, 2, 850, 0, 0, NLP_RC_BAD_DICT_COUNT},
        {"save, one handle", NLP_FN_SAVE_USER_DICT, 0, 1, 850, 0, 0, NLP_RC_OK},
        {"suggest ex, two handles, text", NLP_FN_SUGGEST_EX, 0, 2, 850, 0, 0, NLP_RC_BAD_DICT_COUNT},
        {"suggest ex, one handle, text", NLP_FN_SUGGEST_EX, 0, 1, 850, 0, 0, NLP_RC_BAD_INPUT_FORM},
        {"suggest ex, one handle, list", NLP_FN_SUGGEST_EX, 1, 1, 850, 0, 0, NLP_RC_OK},
        {"tokenise, list form", NLP_FN_TOKENIZE, 1, 0, 850, 0, 0, NLP_RC_BAD_INPUT_FORM},
        {"code 6", 6, 1, 0, 850, 0, 0, NLP_RC_BAD_FUNCTION},
        {"code 12", 12, 1, 0, 850, 0, 0, NLP_RC_BAD_FUNCTION},
        {"code 0x999", 0x999, 1, 0, 850, 0, 0, NLP_RC_BAD_FUNCTION},
        {"double-byte: hyphenate", NLP_FN_HYPHENATE, 1, 1, 932, 0, 0, NLP_RC_NOT_AVAILABLE},
        {"double-byte: code 6", 6, 1, 1, 932, 0, 0, NLP_RC_NOT_AVAILABLE},
        {"double-byte: open dictionary", NLP_FN_OPEN_DICT, 0, 0, 932, 0, 0, NLP_RC_OK},
        {"double-byte: verify without Chinese", NLP_FN_VERIFY, 1, 1, 932, 0, 0, NLP_RC_NOT_AVAILABLE},
        {"double-byte: verify with Chinese", NLP_FN_VERIFY, 1, 1, 932, 1, 0, NLP_RC_OK},
        {"double-byte: phrase lookup", NLP_FN_PHRASE_LOOKUP, 1, 1, 932, 1, 0, NLP_RC_NOT_AVAILABLE},
        {"double-byte: tokenise", NLP_FN_TOKENIZE, 0, 0, 932, 0, 0, NLP_RC_OK},
        {"UCS-2: hyphenate", NLP_FN_HYPHENATE, 1, 1, 13488, 0, 0, NLP_RC_OK},
        {"proof, Chinese with engine", NLP_FN_PROOF, 0, 1, 850, 1, 4029, NLP_RC_NOT_AVAILABLE},
        {"proof, Chinese without engine", NLP_FN_PROOF, 0, 1, 850, 0, 4030, NLP_RC_OK},
        {"proof, English with engine", NLP_FN_PROOF_EXTENDED, 0, 1, 850, 1, 6011, NLP_RC_OK},
        {"double-byte: gate before continuation", NLP_FN_HYPHENATE, 1, 1, 932, 0, 0, NLP_RC_NOT_AVAILABLE},
    };
    for (const DispatchCase& c : cases) {
        NlpSession* session = SesLookup(handle_);
        // All rows share one session, so the bits are written every time to remove what the row
        // before left.
        session->chineseEngineBits = c.chineseBits;
        // Several rows use 932, so registering a code page that is already registered has to
        // succeed as well.
        if (c.ccsid != 850) UseDoubleByte(c.ccsid);
        NlpRequest request = Request(c.function, c.form, c.ccsid);
        request.dictCount = c.dictCount;
        request.languageId = c.languageId;
        EXPECT_EQ(Submit(request), c.expected) << c.what;
    }
}

TEST_F(EntryTest, GateRefusalClearsPendingContinuation) {
    ReqSetWorkerForTest(NLP_FN_VERIFY, ServedWithMore);
    NlpRequest first = Request(NLP_FN_VERIFY, 0);
    ASSERT_EQ(Submit(first), NLP_RC_OK);
    // Makes sure something is pending; otherwise the final check would hold without the gate
    // clearing anything.
    ASSERT_EQ(SesLookup(handle_)->continuationPending, 1);

    UseDoubleByte(932);
    NlpRequest refused = Request(NLP_FN_VERIFY, 0, 932);
    // Function and form match the pending request, so the gate is what stands between this call
    // and a valid continuation.
    refused.continuation = 1;
    EXPECT_EQ(Submit(refused), NLP_RC_NOT_AVAILABLE);
    EXPECT_EQ(SesLookup(handle_)->continuationPending, 0);
}

// The first call leaves a request pending, and the next one is sent with the continuation flag
// set; expected is the status of the next call.
struct ContinuationCase {
    const char* what{};
    uint16_t first{};        // 0 = no first call
    uint8_t firstForm{};
    uint16_t next{};
    uint8_t nextForm{};
    uint16_t expected{};
};

TEST_F(EntryTest, ContinuationRules) {
    for (uint16_t code : {NLP_FN_VERIFY, NLP_FN_LIST_USER_WORDS, NLP_FN_TOKENIZE, NLP_FN_TOKENIZE_WORDS,
                          NLP_FN_SUGGEST}) {
        ReqSetWorkerForTest(code, ServedWithMore);
    }
    // The last row differs from the pending request in both form and function and answers
    // NLP_RC_CONT_OTHER_FORM, so the form is compared first. Listing user words may continue in
    // another form. Suggest is refused even though its first call left more to come.
    const ContinuationCase cases[] = {
        {"suggest cannot continue", NLP_FN_SUGGEST, 1, NLP_FN_SUGGEST, 1, NLP_RC_NO_CONTINUATION},
        {"nothing pending", 0, 0, NLP_FN_VERIFY, 0, NLP_RC_NO_CONTINUATION},
        {"same code and form", NLP_FN_TOKENIZE, 0, NLP_FN_TOKENIZE, 0, NLP_RC_OK},
        {"other form", NLP_FN_VERIFY, 0, NLP_FN_VERIFY, 1, NLP_RC_CONT_OTHER_FORM},
        {"other function", NLP_FN_TOKENIZE, 0, NLP_FN_TOKENIZE_WORDS, 0, NLP_RC_CONT_OTHER_FUNCTION},
        {"user words, other form", NLP_FN_LIST_USER_WORDS, 0, NLP_FN_LIST_USER_WORDS, 1, NLP_RC_OK},
        {"other form and function", NLP_FN_TOKENIZE, 0, NLP_FN_VERIFY, 1, NLP_RC_CONT_OTHER_FORM},
    };
    for (const ContinuationCase& c : cases) {
        // An accepted continuation runs ServedWithMore again and leaves the session pending, so
        // without this reset a row could depend on the one before it.
        SesLookup(handle_)->continuationPending = 0;
        if (c.first != 0) {
            NlpRequest first = Request(c.first, c.firstForm);
            first.dictCount = 1;
            ASSERT_EQ(Submit(first), NLP_RC_OK) << c.what;
            ASSERT_EQ(first.moreToCome, 1) << c.what;
        }
        NlpRequest next = Request(c.next, c.nextForm);
        next.dictCount = 1;
        next.continuation = 1;
        EXPECT_EQ(Submit(next), c.expected) << c.what;
        // A refused continuation also drops the pending request, so the caller has to start again.
        // Accepted rows are left out because their worker reports more to come once more.
        if (c.expected != NLP_RC_OK) {
            EXPECT_EQ(SesLookup(handle_)->continuationPending, 0) << c.what;
        }
    }
}

TEST_F(EntryTest, OnlyFlagValueOneContinues) {
    ReqSetWorkerForTest(NLP_FN_SUGGEST, ServedWithMore);
    NlpRequest request = Request(NLP_FN_SUGGEST, 1);
    // Suggest is used because it cannot continue: flag 1 would give NLP_RC_NO_CONTINUATION, so
    // NLP_RC_OK shows that 2 was taken as a new request.
    request.continuation = 2;  // any value but 1 is a new request
    EXPECT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_EQ(SesLookup(handle_)->lastFunction, NLP_FN_SUGGEST);
}

TEST_F(EntryTest, RequestWithoutMoreToComeLeavesNothingPending) {
    ReqSetWorkerForTest(NLP_FN_TOKENIZE, ServedWithMore);
    NlpRequest first = Request(NLP_FN_TOKENIZE, 0);
    ASSERT_EQ(Submit(first), NLP_RC_OK);
    // The lookup stub never touches moreToCome, so a 0 afterwards must come from the entry point.
    NlpRequest other = Request(NLP_FN_LOOKUP, 0);
    other.moreToCome = 1;  // stale caller value: cleared before dispatch
    ASSERT_EQ(Submit(other), NLP_RC_OK);
    EXPECT_EQ(other.moreToCome, 0);
    NlpRequest next = Request(NLP_FN_TOKENIZE, 0);
    next.continuation = 1;
    // The tokenise request had more to come, but the lookup in between ended that, so it can no
    // longer be continued.
    EXPECT_EQ(Submit(next), NLP_RC_NO_CONTINUATION);
}

uint16_t ChainOf0x1234(NlpSession&, NlpRequest& request) {
    // The worker sets the chain id alone; the entry point builds chainHandle from it after the
    // worker returns.
    request.chainId = 0x1234;
    return NLP_RC_OK;
}

TEST_F(EntryTest, ChainHandleCombinesChainIdAndSession) {
    ReqSetWorkerForTest(NLP_FN_TOKENIZE, ChainOf0x1234);
    NlpRequest request = Request(NLP_FN_TOKENIZE, 0);
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    // The chain id fills the upper 16 bits and the session handle the lower 16; session handle 1
    // would give 0x12340001.
    EXPECT_EQ(request.chainHandle, (0x1234u << 16) | handle_);

    ReqResetWorkersForTest();  // the built-in driver produces no chain
    NlpRequest empty = Request(NLP_FN_TOKENIZE, 0);
    // Leftover values from the caller must be replaced by zeros, so that an old chain handle is
    // not mistaken for a new result.
    empty.chainId = 0x77;
    empty.chainHandle = 0xDEADBEEF;
    Submit(empty);
    EXPECT_EQ(empty.chainId, 0);
    EXPECT_EQ(empty.chainHandle, 0u);
}

TEST_F(EntryTest, ValidationBindsTheOutputBufferAsTokenAreaA) {
    uint8_t output[64];
    NlpRequest request = Request(NLP_FN_LOOKUP, 0);
    request.output = output;
    request.outputSize = sizeof output;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    // The stub worker does not touch the session, so the binding must have been made before
    // dispatch.
    EXPECT_EQ(SesLookup(handle_)->areaA.base, output);
    EXPECT_EQ(SesLookup(handle_)->areaA.size, sizeof output);
}

TEST_F(EntryTest, CodePageZeroIsRefusedExceptForCloseAndCreate) {
    NlpRequest lookup = Request(NLP_FN_LOOKUP, 0, 0);
    // The lookup stub would answer NLP_RC_OK, so this status shows that the request was refused
    // before reaching it.
    EXPECT_EQ(Submit(lookup), NLP_RC_NOT_AVAILABLE);
    NlpRequest close = Request(NLP_FN_CLOSE_DICT, 0, 0);
    EXPECT_EQ(Submit(close), NLP_RC_OK);
}

uint16_t ThrowsBadAlloc(NlpSession&, NlpRequest&) { throw std::bad_alloc(); }
uint16_t ThrowsOther(NlpSession&, NlpRequest&) { throw std::runtime_error("unexpected"); }

TEST_F(EntryTest, NoExceptionCrossesTheEntryPoint) {
    // Set by hand so that finding it cleared after the exception proves that the epilogue ran.
    SesLookup(handle_)->continuationPending = 1;
    ReqSetWorkerForTest(NLP_FN_LOOKUP, ThrowsBadAlloc);
    NlpRequest a = Request(NLP_FN_LOOKUP, 0);
    EXPECT_EQ(Submit(a), NLP_RC_NO_MEMORY);
    EXPECT_EQ(SesLookup(handle_)->continuationPending, 0) << "the epilogue still runs";
    ReqSetWorkerForTest(NLP_FN_LOOKUP, ThrowsOther);
    NlpRequest b = Request(NLP_FN_LOOKUP, 0);
    // Running out of memory has its own status; an exception of another type, here
    // std::runtime_error, becomes NLP_RC_INTERNAL.
    EXPECT_EQ(Submit(b), NLP_RC_INTERNAL);
}


// A route pair that records what it was offered and takes requests that list
// its handle range.
std::vector<std::string> g_routeLog;
// Both ends of the range count as inside. The scan stops after 20 entries even if dictCount is
// larger.
bool ListsHandleIn(const NlpRequest& request, int low, int high) {
    for (int i = 0; i < request.dictCount && i < 20; ++i) {
        if (request.dicts[i] >= low && request.dicts[i] <= high) return true;
    }
    return false;
}
// A filter logs that it was asked before it decides. NLP_RC_OK takes the request for this route,
// and NLP_RC_BAD_FORMAT passes it on to the next one.
uint16_t VmFilter(NlpRequest& request) {
    g_routeLog.push_back("vm?");
    return ListsHandleIn(request, 30, 49) ? NLP_RC_OK : NLP_RC_BAD_FORMAT;
}
uint16_t VmServe(NlpRequest&) {
    // Each server returns a status of its own, so the result shows who served the request:
    // NLP_RC_NOT_FOUND here, NLP_RC_DUPLICATE for the other route and NLP_RC_OK for the native
    // worker.
    g_routeLog.push_back("vm");
    return NLP_RC_NOT_FOUND;
}
uint16_t HuFilter(NlpRequest& request) {
    g_routeLog.push_back("hu?");
    // The range starts right after the other route's 49, so no single handle is claimed by both
    // filters.
    return ListsHandleIn(request, 50, 69) ? NLP_RC_OK : NLP_RC_BAD_FORMAT;
}
uint16_t HuServe(NlpRequest&) {
    g_routeLog.push_back("hu");
    return NLP_RC_DUPLICATE;
}
uint16_t NativeLogged(NlpSession&, NlpRequest&) {
    g_routeLog.push_back("native");
    return NLP_RC_OK;
}

// The log lists the steps in call order, separated by blanks; a name with a question mark is a
// filter being asked, one without is the party that served.
struct RouteCase {
    const char* what{};
    uint16_t function{};
    uint8_t form{};
    uint8_t handle{};   // the one dictionary handle listed
    uint16_t expected{};
    const char* log{};
};

TEST_F(EntryTest, RoutesAreOfferedJavaFirstAndOnlyWhereTheCodeAllows) {
    ReqSetRoutesForTest(ReqRoutes{VmFilter, VmServe, HuFilter, HuServe});
    // Handle 50 is declined by the first filter and taken by the second, giving "vm? hu? hu";
    // handle 3 is declined by both and ends at the native worker. An empty log means that the form
    // check refused the request before a filter was asked. Hyphenate with handle 31 logs only
    // "native", although the first filter would have taken that handle.
    const RouteCase cases[] = {
        {"verify, Java handle", NLP_FN_VERIFY, 0, 31, NLP_RC_NOT_FOUND, "vm? vm"},
        {"verify, Hungarian handle", NLP_FN_VERIFY, 1, 50, NLP_RC_DUPLICATE, "vm? hu? hu"},
        {"verify, native handle", NLP_FN_VERIFY, 1, 3, NLP_RC_OK, "vm? hu? native"},
        {"add words, text form, Java handle", NLP_FN_ADD_WORDS, 0, 31, NLP_RC_BAD_INPUT_FORM, ""},
        {"suggest, text form", NLP_FN_SUGGEST, 0, 50, NLP_RC_BAD_INPUT_FORM, ""},
        {"hyphenate is never routed", NLP_FN_HYPHENATE, 1, 31, NLP_RC_OK, "native"},
        {"lookup is never routed", NLP_FN_LOOKUP, 0, 50, NLP_RC_OK, "native"},
        {"close dictionary, Hungarian handle", NLP_FN_CLOSE_DICT, 0, 52, NLP_RC_DUPLICATE, "vm? hu? hu"},
        {"suggest ex, Java handle", NLP_FN_SUGGEST_EX, 1, 40, NLP_RC_NOT_FOUND, "vm? vm"},
    };
    for (const RouteCase& c : cases) {
        // The stub from SetUp logs nothing, so the logging worker is installed for the function
        // under test.
        ReqSetWorkerForTest(c.function, NativeLogged);
        // The log is global and would otherwise still hold the steps of the previous row.
        g_routeLog.clear();
        NlpRequest request = Request(c.function, c.form);
        request.dictCount = 1;
        request.dicts[0] = c.handle;
        EXPECT_EQ(Submit(request), c.expected) << c.what;
        std::string log;
        for (const std::string& step : g_routeLog) log += (log.empty() ? "" : " ") + step;
        EXPECT_EQ(log, c.log) << c.what;
    }
}

}  // namespace
}  // namespace nlp::test
