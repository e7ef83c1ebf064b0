// NlpEntry: the request entry point and its dispatch by function code.
//
// Every call: mark the request, check the session handle, have the request
// validated, apply the double-byte gate and the continuation rules, then
// run the per-code checks and the worker, offering the request to the Java
// and Hungarian routes first where the code allows it. The epilogue keeps
// the continuation state, forms the token-chain handle and reports the
// session's error location when the status is 86.
//
// g_dispatch below is the map of the system: one row per function code,
// naming its worker (read-only as shipped; the test build may replace
// workers).
#include <algorithm>
#include <array>

#include "addenda/add_requests.h"
#include "addenda/add_slots.h"
#include "base/error.h"
#include "base/languages.h"
#include "base/session.h"
#include "base/test_hooks.h"
#include "core/java_route.h"
#include "core/request.h"
#include "dict/dictionary.h"
#include "services/lookup_services.h"
#include "dict/word_engine.h"
#include "hungarian/hu_route.h"
#include "proof/proof.h"
#include "text/codepage.h"
#include "tokenise/driver.h"
#include "tokenise/text_mode.h"

namespace nlp {

namespace {

// Double-byte gate class of a function code.
enum class Gate : uint8_t {
    kPass,  // served under every code page
    kA,     // served under a double-byte code page only with a Chinese engine dictionary
    kB,     // never served under a double-byte code page
};

// Input form a function code requires.
enum class Form : uint8_t { kAny, kText, kList, kTextOrList };

struct DispatchRow {
    uint16_t code = 0;
    Gate gate = {};
    bool routes = false;       // offered to the Java and Hungarian routes
    Form form = {};
    ReqWorker text = nullptr;  // worker for input form 0 (or any form)
    ReqWorker list = nullptr;  // worker for input form 1
};

// The tokenisation driver writes the chain id and the more-to-come byte.
uint16_t Tokenise(NlpSession& session, NlpRequest& request) {
    uint8_t more = 0;
    uint16_t first = 0;
    uint16_t status = TokRunDriver(session, request, &more, &first);
    request.chainId = first;
    request.moreToCome = more;
    return status;
}

uint16_t CloseSession(NlpSession& session, NlpRequest& request) {
    ReqDetachVm(session, request);
    SesClose(request, &session, true);
    return request.status;
}

constexpr ReqWorker kTextMode = TokRunTextMode;
constexpr ReqWorker kProof = PrfCheckText;

// The rows ascend by code, which FindRow searches by halves.
constexpr auto kDispatchRows = std::to_array<DispatchRow>({
    // code                          gate        routes form               text          list
    {NLP_FN_VERIFY,                  Gate::kA,    true,  Form::kTextOrList, kTextMode,    WrdServeVerifyList},
    {NLP_FN_SUGGEST,                 Gate::kA,    true,  Form::kList,       WrdOpSuggest, WrdOpSuggest},
    {NLP_FN_HYPHENATE,               Gate::kB,    false, Form::kList,       WrdOpHyphenate, WrdOpHyphenate},
    {NLP_FN_DEHYPHENATE,             Gate::kB,    false, Form::kList,       WrdOpDehyphenate, WrdOpDehyphenate},
    {NLP_FN_RELATED,                 Gate::kPass, false, Form::kAny,        AnaServeRelatedRequest,    AnaServeRelatedRequest},
    {6,                              Gate::kB,    false, Form::kAny,        nullptr,      nullptr},
    {7,                              Gate::kB,    false, Form::kAny,        nullptr,      nullptr},
    {NLP_FN_DECOMPOSE,               Gate::kB,    false, Form::kList,       WrdOpDecompose, WrdOpDecompose},
    {NLP_FN_OPEN_DICT,               Gate::kPass, true,  Form::kAny,        DicServeOpenRequest,  DicServeOpenRequest},
    {NLP_FN_CLOSE_DICT,              Gate::kPass, true,  Form::kAny,        DicServeCloseRequest, DicServeCloseRequest},
    {NLP_FN_CREATE_USER_DICT,        Gate::kPass, true,  Form::kAny,        AddServeCreateRequest, AddServeCreateRequest},
    {NLP_FN_ADD_WORDS,               Gate::kPass, true,  Form::kList,       AddServeAddWords, AddServeAddWords},
    {NLP_FN_LOOKUP,                  Gate::kPass, false, Form::kAny,        AnaServeLookupRequest,     AnaServeLookupRequest},
    {NLP_FN_WORD_INFO,               Gate::kB,    false, Form::kAny,        AnaServeWordInfoRequest,   AnaServeWordInfoRequest},
    {NLP_FN_ADD_PAIRS,               Gate::kB,    false, Form::kAny,        AddServeAddPairs, AddServeAddPairs},
    {NLP_FN_DELETE_WORDS,            Gate::kPass, true,  Form::kList,       AddServeDeleteWords, AddServeDeleteWords},
    {NLP_FN_LIST_USER_WORDS,         Gate::kPass, true,  Form::kAny,        AddServeListWords, AddServeListWords},
    {NLP_FN_SAVE_USER_DICT,          Gate::kPass, true,  Form::kAny,        AddServeSave, AddServeSave},
    {NLP_FN_GET_STORED_DATA,         Gate::kPass, true,  Form::kList,       AddServeFetch, AddServeFetch},
    {NLP_FN_LOOKUP_INFO,             Gate::kB,    false, Form::kAny,        AnaServeLookupInfoRequest, AnaServeLookupInfoRequest},
    {NLP_FN_PHRASE_LOOKUP,           Gate::kB,    false, Form::kTextOrList, kTextMode,    WrdOpPhraseLookup},
    {NLP_FN_TEXT_CONTINUE,           Gate::kPass, false, Form::kText,       kTextMode,    nullptr},
    {NLP_FN_TOKENIZE,                Gate::kPass, false, Form::kText,       Tokenise,     nullptr},
    {NLP_FN_TOKENIZE_WORDS,          Gate::kPass, false, Form::kText,       Tokenise,     nullptr},
    {NLP_FN_TOKENIZE_FULL,           Gate::kPass, false, Form::kText,       Tokenise,     nullptr},
    {NLP_FN_CLOSE_SESSION,           Gate::kPass, false, Form::kAny,        CloseSession, CloseSession},
    {NLP_FN_PROOF,                   Gate::kPass, false, Form::kAny,        kProof,       kProof},
    {NLP_FN_PROOF_EXTENDED,          Gate::kPass, false, Form::kAny,        kProof,       kProof},
    {NLP_FN_SUGGEST_EX,              Gate::kPass, true,  Form::kList,       WrdOpSuggest, WrdOpSuggest},
});
static_assert(std::is_sorted(kDispatchRows.begin(), kDispatchRows.end(),
                             [](const DispatchRow& a, const DispatchRow& b) { return a.code < b.code; }),
              "the dispatch rows ascend by code");

NLP_TEST_WRITABLE std::array<DispatchRow, kDispatchRows.size()> g_dispatch = kDispatchRows;

constexpr ReqRoutes kBuiltRoutes{ReqRouteToVm, ReqCallVm, HuFilterRequest, HuDispatch};
NLP_TEST_WRITABLE ReqRoutes g_routes = kBuiltRoutes;

const DispatchRow* FindRow(uint16_t code) {
    const auto row = std::lower_bound(g_dispatch.begin(), g_dispatch.end(), code,
                                      [](const DispatchRow& r, uint16_t c) { return r.code < c; });
    return row != g_dispatch.end() && row->code == code ? &*row : nullptr;
}

bool FormMatches(Form form, uint8_t inputForm) {
    switch (form) {
        case Form::kAny: return true;
        case Form::kText: return inputForm == NLP_FORM_TEXT;
        case Form::kList: return inputForm == NLP_FORM_WORD_LIST;
        case Form::kTextOrList: return inputForm == NLP_FORM_TEXT || inputForm == NLP_FORM_WORD_LIST;
    }
    return false;
}

// Codes that a continuation call (continuation flag 1) may continue.
bool CanContinue(uint16_t code) {
    switch (code) {
        case NLP_FN_VERIFY:
        case NLP_FN_LIST_USER_WORDS:
        case NLP_FN_PHRASE_LOOKUP:
        case NLP_FN_TEXT_CONTINUE:
        case NLP_FN_TOKENIZE:
        case NLP_FN_TOKENIZE_WORDS:
        case NLP_FN_TOKENIZE_FULL:
        case NLP_FN_PROOF:
        case NLP_FN_PROOF_EXTENDED:
            return true;
        default:
            return false;
    }
}

// The double-byte gate: answers NLP_RC_OK when the code may be served under
// the session's current code page, NLP_RC_NOT_AVAILABLE when not.
uint16_t CheckDoubleByteGate(const NlpSession& session, uint16_t code) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || (page->flags & kCpDoubleByte) == 0 || page->codePage == NLP_CCSID_UCS2) {
        return NLP_RC_OK;
    }
    if (code < 1 || code > 26) return NLP_RC_OK;
    const DispatchRow* row = FindRow(code);
    if (row == nullptr) return NLP_RC_OK;
    if (row->gate == Gate::kB) return NLP_RC_NOT_AVAILABLE;
    if (row->gate == Gate::kA && session.chineseEngineBits == 0) return NLP_RC_NOT_AVAILABLE;
    return NLP_RC_OK;
}

// The continuation rules for a call with continuation flag 1.
uint16_t CheckContinuation(const NlpSession& session, const NlpRequest& request) {
    if (!CanContinue(request.function)) return NLP_RC_NO_CONTINUATION;
    if (session.continuationPending == 0) return NLP_RC_NO_CONTINUATION;
    if (request.function != NLP_FN_LIST_USER_WORDS && request.inputForm != session.savedInputForm) {
        return NLP_RC_CONT_OTHER_FORM;
    }
    if (request.function != session.lastFunction) return NLP_RC_CONT_OTHER_FUNCTION;
    return NLP_RC_OK;
}

// Serves a request that passed the gate and the continuation rules: the
// per-code checks, the routes and the worker. Answers the status to store.
uint16_t Dispatch(NlpSession& session, NlpRequest& request) {
    const uint16_t code = request.function;
    const DispatchRow* row = FindRow(code);
    if (row == nullptr || row->text == nullptr) return NLP_RC_BAD_FUNCTION;

    if (code == NLP_FN_SUGGEST_EX && request.dictCount > 1) return NLP_RC_BAD_DICT_COUNT;
    if (!FormMatches(row->form, request.inputForm)) return NLP_RC_BAD_INPUT_FORM;
    if (code == NLP_FN_SAVE_USER_DICT && request.dictCount != 1) return NLP_RC_BAD_DICT_COUNT;

    if (row->routes) {
        if (g_routes.vmFilter(request) == NLP_RC_OK) return g_routes.vmServe(request);
        if (g_routes.huFilter(request) == NLP_RC_OK) return g_routes.huServe(request);
    }

    if ((code == NLP_FN_PROOF || code == NLP_FN_PROOF_EXTENDED) && LangIsChinese(request.languageId) &&
        session.chineseEngineBits != 0) {
        return NLP_RC_NOT_AVAILABLE;
    }

    ReqWorker worker = (request.inputForm == NLP_FORM_WORD_LIST && row->list != nullptr) ? row->list : row->text;
    uint16_t status = worker(session, request);

    if (code == NLP_FN_SUGGEST || code == NLP_FN_SUGGEST_EX) {
        uint16_t values[20];
        int n = WrdCandidateValues(session, values, 20);
        for (int i = 0; i < n; ++i) request.candidateDistance[i] = values[i];
    }
    return status;
}

void FormChainHandle(NlpRequest& request) {
    request.chainHandle = request.chainId != 0 ? (static_cast<uint32_t>(request.chainId) << 16) | request.handle : 0;
}

// The rare roads of Serve are kept out of line, away from the code every
// request runs through.
[[gnu::cold]] [[gnu::noinline]] void OpenSession(NlpRequest& request) {
    if (request.continuation == 1) {
        request.status = NLP_RC_NO_CONTINUATION;
        return;
    }
    SesOpen(request);
    request.fetchOption = 1;
    request.saveOption3 = 0xFFFF;
    FormChainHandle(request);
}

[[gnu::cold]] [[gnu::noinline]] void ReportInternal(const NlpSession& session, NlpRequest& request) {
    ErrCopyToRequest(session, request);
}

void Serve(NlpRequest& request) {
    request.entryMark = 2;
    request.outputUsed = 0;

    if (request.function == NLP_FN_OPEN_SESSION) [[unlikely]] {
        OpenSession(request);
        return;
    }

    NlpSession* session = SesLookup(request.handle);
    if (session == nullptr) [[unlikely]] {
        request.status = NLP_RC_BAD_SESSION;
        return;
    }

    const uint16_t code = request.function;
    if (code != NLP_FN_CLOSE_SESSION) [[likely]] {
        request.status = ReqValidate(*session, request);
        if (request.status != NLP_RC_OK) [[unlikely]] {
            if (request.status == NLP_RC_INTERNAL) ReportInternal(*session, request);
            return;
        }
    }

    if (CheckDoubleByteGate(*session, code) != NLP_RC_OK) [[unlikely]] {
        request.status = NLP_RC_NOT_AVAILABLE;
        session->continuationPending = 0;
        return;
    }

    if (request.continuation == 1) {
        uint16_t status = CheckContinuation(*session, request);
        if (status != NLP_RC_OK) [[unlikely]] {
            request.status = status;
            session->continuationPending = 0;
            return;
        }
    } else {
        session->lastFunction = code;
    }

    request.moreToCome = 0;
    request.status = GuardCall([&]() -> uint16_t { return Dispatch(*session, request); });

    if (code == NLP_FN_CLOSE_SESSION) [[unlikely]] {
        FormChainHandle(request);  // the session is gone: nothing else to keep or report
        return;
    }
    session->lastFunction = code;
    session->continuationPending = request.moreToCome == 1 ? 1 : 0;
    FormChainHandle(request);
    if (request.status == NLP_RC_INTERNAL) [[unlikely]] ReportInternal(*session, request);
}

}  // namespace

#ifdef NLP_TEST_HOOKS
ReqWorker ReqSetWorkerForTest(uint16_t code, ReqWorker worker) {
    auto* row = const_cast<DispatchRow*>(FindRow(code));  // g_dispatch is writable here
    if (row == nullptr || row->text == nullptr) return nullptr;  // codes without a worker stay so
    ReqWorker previous = row->text;
    row->text = worker;
    if (row->list != nullptr) row->list = worker;
    return previous;
}

void ReqResetWorkersForTest() {
    g_dispatch = kDispatchRows;
    g_routes = kBuiltRoutes;
}

void ReqSetRoutesForTest(const ReqRoutes& routes) { g_routes = routes; }
#endif

}  // namespace nlp

extern "C" NLP_API void NlpEntry(NlpRequest* request) {
    if (request == nullptr) return;
    uint16_t status = nlp::GuardCall([&]() -> uint16_t {
        nlp::Serve(*request);
        return request->status;
    });
    request->status = status;
}
