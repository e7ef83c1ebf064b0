// The Java route's filter, with the dictionary-file probe: which requests
// the host's virtual machine serves. Called by NlpEntry (core/entry.cpp)
// through its route table before the Hungarian route. The call itself is
// in core/java_vm_call.cpp (core/java_vm_absent.cpp in a build without
// the JDK's jni.h); the array layouts are in core/java_route_layout.cpp.
#include "base/route_filter.h"
#include "core/java_route.h"

namespace nlp {

uint16_t ReqProbeVmFile(const char* fileName) {
    return RouteProbeFile(fileName, 8, 4, kVmFileTag, 4);
}

uint16_t ReqRouteToVm(NlpRequest& request) {
    static constexpr RouteFilter kVmRoute{kVmDictFirst, kVmDictLast, ReqProbeVmFile};
    return RouteFilterRequest(request, kVmRoute);
}

}  // namespace nlp
