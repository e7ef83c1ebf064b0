// The Java route's call in a build without the JDK's jni.h: no virtual
// machine can be reached, so every request the filter (core/java_route.cpp)
// takes answers NLP_RC_VM_NO_ENV, as a request without a virtual machine
// does, and there is never a thread to detach.
#include "core/java_route.h"

namespace nlp {

uint16_t ReqCallVm(NlpRequest&) { return NLP_RC_VM_NO_ENV; }

void ReqDetachVm() {}

void ReqDetachVm(NlpSession&, NlpRequest&) {}

}  // namespace nlp
