// Error locations and the engine's error exit.
//
// An internal failure (a state valid input should never produce) records the
// source line and module id of the place where it happened in the session's
// ErrorLocation, unless one is recorded already, and answers 86. NlpEntry
// copies the record into the request whenever a call ends with 86. The
// module ids and line numbers are fixed constants of each module, so that a
// host's report names the same place whatever the build.
#ifndef NLP_BASE_ERROR_H
#define NLP_BASE_ERROR_H

#include <cstdint>
#include <new>

#include "nlp.h"

namespace nlp {

struct NlpSession;

// A place in the engine that can record an internal failure: its line and
// its 8-character module id.
struct ErrorSite {
    uint32_t line = 0;
    char module[9] = {};
};

// The first internal failure of a session. line 0 = none recorded.
struct ErrorLocation {
    uint32_t line = 0;
    char module[9] = {};
};

// Records `site` in the session unless a location is recorded already.
void ErrRecord(NlpSession& session, const ErrorSite& site);

// Records `site` and answers NLP_RC_INTERNAL.
uint16_t ErrInternal(NlpSession& session, const ErrorSite& site);

// Copies the session's error location into the request (line to errorLine,
// module id and NUL to errorModule) when one is recorded.
void ErrCopyToRequest(const NlpSession& session, NlpRequest& request);

// Writes `site` into the request directly, for a failure with no session to
// hold it (a session open that cannot begin).
void ErrSiteToRequest(const ErrorSite& site, NlpRequest& request);

// The engine's non-local exit: thrown with a status, caught at the guard
// that armed the work (the operation driver, a list binding, a lookup
// service). Never crosses an export.
struct EngineExit {
    uint16_t status = 0;
};

// Runs `body` at a boundary no exception may cross (an export, a worker
// call, the build of a session): answers its status, NLP_RC_NO_MEMORY when
// an allocation failed, NLP_RC_INTERNAL for any other exception.
template <typename Body>
uint16_t GuardCall(Body&& body) noexcept {
    try {
        return body();
    } catch (const EngineExit& exit) {
        return exit.status;
    } catch (const std::bad_alloc&) {
        return NLP_RC_NO_MEMORY;
    } catch (...) {
        return NLP_RC_INTERNAL;
    }
}

}  // namespace nlp

#endif  // NLP_BASE_ERROR_H
