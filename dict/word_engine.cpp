// Creation and release of the session's word engine. The engine keeps no
// state of its own until its operations exist.
#include "dict/word_engine.h"

#include "core/session.h"

namespace nlp {

uint16_t WrdCreateEngine(NlpSession& session) {
    session.engineRequest = nullptr;
    return NLP_RC_OK;
}

int WrdCandidateValues(const NlpSession&, uint16_t*, int) { return 0; }

void WrdSetMixedMode(NlpSession&, uint32_t) {}

uint16_t WrdOpVerify(NlpSession&, NlpRequest&, int) { return NLP_RC_NOT_AVAILABLE; }

uint16_t WrdOpDehyphenate(NlpSession&, NlpRequest&) { return NLP_RC_NOT_AVAILABLE; }

void WrdFreeEngine(NlpSession& session) { session.engineRequest = nullptr; }

}  // namespace nlp
