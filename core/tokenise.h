// The tokenisation driver behind NLP_FN_TOKENIZE, NLP_FN_TOKENIZE_WORDS and
// NLP_FN_TOKENIZE_FULL.
#ifndef NLP_CORE_TOKENISE_H
#define NLP_CORE_TOKENISE_H

#include <cstdint>

#include "nlp.h"

namespace nlp {

struct NlpSession;

// Tokenises the request's text. Answers the status, sets *more to 1 when a
// continuation call will deliver further tokens, and *firstToken to the id
// of the chain's first token (0 when there is none).
uint16_t TokRunDriver(NlpSession& session, NlpRequest& request, uint8_t* more, uint16_t* firstToken);

}  // namespace nlp

#endif  // NLP_CORE_TOKENISE_H
