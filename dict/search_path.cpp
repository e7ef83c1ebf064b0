// Dictionary discovery along the search path: the exports NlpFindDicts and
// RuxSearchPath. Discovery is not part of this build yet: both answer
// NLP_RC_NOT_AVAILABLE (NlpFindDicts after its handle check).
#include "core/session.h"

extern "C" NLP_API uint16_t NlpFindDicts(uint16_t handle, uint8_t, void*, uint16_t, uint32_t*, uint32_t*) {
    return nlp::SesExportNotAvailable(handle);
}

extern "C" NLP_API uint16_t RuxSearchPath(const char*, const char*, char*, int) { return NLP_RC_NOT_AVAILABLE; }
