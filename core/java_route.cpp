// The Java route. It takes no request until the bridge to the virtual
// machine exists: every request stays with the next route or the native
// worker.
#include "core/java_route.h"

namespace nlp {

uint16_t ReqRouteToVm(NlpRequest&) { return NLP_RC_BAD_FORMAT; }

uint16_t ReqCallVm(NlpRequest&) { return NLP_RC_NOT_AVAILABLE; }

void ReqDetachVm(NlpSession&, NlpRequest&) {}

}  // namespace nlp
