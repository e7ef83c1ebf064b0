// The Hungarian route. It takes no request until the Hungarian engine
// exists: every request stays with the native worker.
#include "hungarian/hu_route.h"

namespace nlp {

uint16_t HuFilterRequest(NlpRequest&) { return NLP_RC_BAD_FORMAT; }

uint16_t HuDispatch(NlpRequest&) { return NLP_RC_NOT_AVAILABLE; }

}  // namespace nlp
