// The token accessors: walk the token chains a request left in the output
// buffer. The token store is not part of this build yet: every accessor
// checks the session handle and answers NLP_RC_NOT_AVAILABLE.
#include "core/session.h"

extern "C" {

NLP_API uint16_t NlpGetNextToken(uint16_t h, uint16_t, uint16_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetPrevToken(uint16_t h, uint16_t, uint16_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetTokenType(uint16_t h, uint16_t, uint16_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetTokenLen(uint16_t h, uint16_t, uint32_t, uint16_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetContent(uint16_t h, uint16_t, uint16_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetString(uint16_t h, uint16_t, char*, uint32_t, uint32_t) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetStringAddr(uint16_t h, uint16_t, uintptr_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetStringFlag(uint16_t h, uint16_t, uint16_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetNumTrail(uint16_t h, uint16_t, uint16_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetBeginType(uint16_t h, uint16_t, uint32_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetComponent(uint16_t h, uint16_t, uint32_t, uint16_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetNumComponent(uint16_t h, uint16_t, uint32_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetFirstProperty(uint16_t h, uint16_t, uint32_t, uint16_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetNextProperty(uint16_t h, uint16_t, uint32_t, uint16_t*) { return nlp::SesExportNotAvailable(h); }
NLP_API uint16_t NlpGetPval(uint16_t h, uint16_t, uint16_t*, uintptr_t*) { return nlp::SesExportNotAvailable(h); }

}  // extern "C"
