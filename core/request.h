// Request handling shared by NlpEntry and its workers: validation, the
// worker signature and the external routes.
#ifndef NLP_ENTRY_REQUEST_H
#define NLP_ENTRY_REQUEST_H

#include <cstdint>

#include "nlp.h"

namespace nlp {

struct NlpSession;

// A worker serves one function code and answers its status, which NlpEntry
// stores in the request.
using ReqWorker = uint16_t (*)(NlpSession& session, NlpRequest& request);

// Prepares the session for a request: binds the output buffer as token area
// A, selects the request's language where it matters and switches to the
// caller's code page. Called for every code but session open and close.
uint16_t ReqValidate(NlpSession& session, NlpRequest& request);

#ifdef NLP_TEST_HOOKS
// Replaces the worker of `code` (every input form it serves); answers the
// previous one. Codes without a worker keep none. For tests that need a
// worker with a given behaviour.
ReqWorker ReqSetWorkerForTest(uint16_t code, ReqWorker worker);
#endif

// The two external routes, each a filter that answers NLP_RC_OK when it
// takes a request and the function that then serves it.
struct ReqRoutes {
    uint16_t (*vmFilter)(NlpRequest&) = nullptr;
    uint16_t (*vmServe)(NlpRequest&) = nullptr;
    uint16_t (*huFilter)(NlpRequest&) = nullptr;
    uint16_t (*huServe)(NlpRequest&) = nullptr;
};
#ifdef NLP_TEST_HOOKS
void ReqSetRoutesForTest(const ReqRoutes& routes);

// Puts the built workers and routes back.
void ReqResetWorkersForTest();
#endif

}  // namespace nlp

#endif  // NLP_ENTRY_REQUEST_H
