// Request validation: what every request but session open and close does to
// the session before its worker runs. Called by NlpEntry.
#include "core/codepage.h"
#include "core/request.h"
#include "core/session.h"

namespace nlp {

uint16_t ReqValidate(NlpSession& session, NlpRequest& request) {
    SesSetTokenArea(session, kTokenAreaA, request.output, request.outputSize);
    if (request.function == NLP_FN_CLOSE_DICT || request.function == NLP_FN_CREATE_USER_DICT) return NLP_RC_OK;
    return CpSelect(session, request.codePage);
}

}  // namespace nlp
