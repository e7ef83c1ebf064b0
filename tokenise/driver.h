// The tokenisation driver behind NLP_FN_TOKENIZE, NLP_FN_TOKENIZE_WORDS and
// NLP_FN_TOKENIZE_FULL. NlpEntry's Tokenise worker (core/entry.cpp) calls
// TokRunDriver; the driver runs steps over the token stream
// (tokenise/stream.h) in the request's output buffer.
#ifndef NLP_TOKENISE_DRIVER_H
#define NLP_TOKENISE_DRIVER_H

#include <cstdint>

#include "nlp.h"

namespace nlp {

struct NlpSession;

// Tokenises the request's text: a step is a token (0x101) or a sentence
// (0x102, 0x103; 0x103 post-processes each one). Writes the steps done at
// 0x48, the stop record and position at 0x20 and 0x34 when more is to come,
// and answers the status: NLP_RC_END the whole text is done, NLP_RC_STEP_LIMIT
// the step limit stopped it, NLP_RC_FULL the buffer filled after at least one
// step, NLP_RC_BUFFER_TOO_SMALL it cannot hold one step, NLP_RC_NO_WORDS,
// NLP_RC_NO_CONTINUATION, NLP_RC_BAD_SEGMENT, NLP_RC_NOT_SUPPORTED (no
// post-processor), NLP_RC_NO_MEMORY, NLP_RC_INTERNAL. *more := 1 when a
// continuation call delivers further tokens; *firstToken := the chain's
// first token (0 when there is none).
uint16_t TokRunDriver(NlpSession& session, NlpRequest& request, uint8_t* more, uint16_t* firstToken);

}  // namespace nlp

#endif  // NLP_TOKENISE_DRIVER_H
