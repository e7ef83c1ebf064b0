// The Chinese and Japanese post-processors. Their segmentation engines are
// not part of this build yet: both answer NLP_RC_NOT_AVAILABLE.
#include "segment/post_processors.h"

#include "nlp.h"

namespace nlp {

uint16_t ZhPostProcessTokens(NlpSession&, TokenId*, TokenId*, uint16_t, const uint8_t*) {
    return NLP_RC_NOT_AVAILABLE;
}

uint16_t JaPostProcessTokens(NlpSession&, TokenId*, TokenId*, uint16_t, const uint8_t*) {
    return NLP_RC_NOT_AVAILABLE;
}

}  // namespace nlp
