// The tokenisation driver. Tokenisation is not part of this build yet: the
// driver produces no chain and answers NLP_RC_NOT_AVAILABLE.
#include "core/tokenise.h"

namespace nlp {

uint16_t TokRunDriver(NlpSession&, NlpRequest&, uint8_t* more, uint16_t* firstToken) {
    *more = 0;
    *firstToken = 0;
    return NLP_RC_NOT_AVAILABLE;
}

}  // namespace nlp
