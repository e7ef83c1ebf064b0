// The route that serves dictionary handles 50 to 69 with the Hungarian
// engine.
#ifndef NLP_HUNGARIAN_HU_ROUTE_H
#define NLP_HUNGARIAN_HU_ROUTE_H

#include <cstdint>

#include "nlp.h"

namespace nlp {

// Answers NLP_RC_OK when the Hungarian route takes the request (it may
// rewrite it); anything else leaves the request to the native worker.
uint16_t HuFilterRequest(NlpRequest& request);

// Serves a request the route took; answers its status.
uint16_t HuDispatch(NlpRequest& request);

}  // namespace nlp

#endif  // NLP_HUNGARIAN_HU_ROUTE_H
