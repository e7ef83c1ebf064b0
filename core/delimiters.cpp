// Delimiter tables and the delimiter exports. The built-in table and the
// boundary rules are not part of this build yet: the exports check the
// session handle and answer NLP_RC_NOT_AVAILABLE.
#include "core/delimiters.h"

#include "core/session.h"

namespace nlp {

const DelimTable* ChrDefaultDelimTable() { return nullptr; }

}  // namespace nlp

extern "C" {

NLP_API uint16_t NlpIsDelimiter(uint16_t handle, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) {
    return nlp::SesExportNotAvailable(handle);
}

NLP_API uint16_t NlpSetDelimTable(uint16_t handle, const uint8_t*, uint32_t) { return nlp::SesExportNotAvailable(handle); }

NLP_API uint16_t NlpQryDelimTable(uint16_t handle, uint8_t*, uint32_t) { return nlp::SesExportNotAvailable(handle); }

NLP_API uint16_t NlpMixedMode(uint16_t handle, uint32_t) { return nlp::SesExportNotAvailable(handle); }

}  // extern "C"
