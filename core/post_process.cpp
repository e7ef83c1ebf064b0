// The default token post-processor. The recognisers and language handlers
// it runs are not part of this build yet: it leaves the chain as the
// tokeniser made it.
#include "core/post_process.h"

#include "nlp.h"

namespace nlp {

uint16_t TokPostProcess(NlpSession&) { return NLP_RC_OK; }

}  // namespace nlp
