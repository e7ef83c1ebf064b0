// The route that forwards requests naming dictionary handles 30 to 49 to a
// host-side implementation in a Java virtual machine.
#ifndef NLP_CORE_JAVA_ROUTE_H
#define NLP_CORE_JAVA_ROUTE_H

#include <cstdint>

#include "nlp.h"

namespace nlp {

struct NlpSession;

// Answers NLP_RC_OK when the Java route takes the request (it may rewrite
// it); anything else leaves the request to the next route.
uint16_t ReqRouteToVm(NlpRequest& request);

// Serves a request the route took; answers its status.
uint16_t ReqCallVm(NlpRequest& request);

// Detaches the calling thread from the virtual machine when this library
// attached it. Called before a session closes.
void ReqDetachVm(NlpSession& session, NlpRequest& request);

}  // namespace nlp

#endif  // NLP_CORE_JAVA_ROUTE_H
