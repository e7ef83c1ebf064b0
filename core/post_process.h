// Token post-processors: what runs over a token chain after tokenisation.
// Language selection installs one per session: the default one, or the
// Chinese or Japanese one, which segment runs of double-byte tokens.
#ifndef NLP_CORE_POST_PROCESS_H
#define NLP_CORE_POST_PROCESS_H

#include <cstdint>

namespace nlp {

struct NlpSession;

// The default post-processor: recognisers and per-language handlers.
uint16_t TokPostProcess(NlpSession& session);

}  // namespace nlp

#endif  // NLP_CORE_POST_PROCESS_H
