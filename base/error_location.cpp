// Recording and reporting of a session's first internal failure. Used by
// every module that answers NLP_RC_INTERNAL, and by NlpEntry's epilogue.
#include "base/error.h"

#include <cstring>

#include "base/session.h"

namespace nlp {

void ErrRecord(NlpSession& session, const ErrorSite& site) {
    if (session.error.line != 0) return;
    session.error.line = site.line;
    std::memcpy(session.error.module, site.module, 8);
    session.error.module[8] = '\0';
}

uint16_t ErrInternal(NlpSession& session, const ErrorSite& site) {
    ErrRecord(session, site);
    return NLP_RC_INTERNAL;
}

void ErrCopyToRequest(const NlpSession& session, NlpRequest& request) {
    if (session.error.line == 0) return;
    request.errorLine = session.error.line;
    std::memcpy(request.errorModule, session.error.module, 8);
    request.errorModule[8] = '\0';
}

void ErrSiteToRequest(const ErrorSite& site, NlpRequest& request) {
    request.errorLine = site.line;
    std::memcpy(request.errorModule, site.module, 8);
    request.errorModule[8] = '\0';
}

}  // namespace nlp
