// The Java route's filter, with the dictionary-file probe: which requests
// the host's virtual machine serves. Called by NlpEntry (core/entry.cpp)
// through its route table before the Hungarian route. The call itself is
// in core/java_vm_call.cpp (core/java_vm_absent.cpp in a build without
// the JDK's jni.h); the array layouts are in core/java_route_layout.cpp.
#include <cstdio>
#include <cstring>

#include "core/java_route.h"
#include "hungarian/hu_route.h"
#include "platform/streams.h"

namespace nlp {

uint16_t ReqProbeVmFile(const char* fileName) {
    if (fileName == nullptr) return NLP_RC_CANNOT_OPEN;
    // Only a regular file is probed: the open never waits on a FIFO.
    std::FILE* file = platform::OpenRegularFile(fileName, true, true);
    if (file == nullptr) return NLP_RC_CANNOT_OPEN;
    uint8_t head[8];
    const size_t got = platform::ReadFile(file, head, sizeof head);
    platform::CloseStream(file);
    if (got < sizeof head) return NLP_RC_IO_ERROR;
    return std::memcmp(head + 4, kVmFileTag, 4) == 0 ? NLP_RC_OK : NLP_RC_BAD_FORMAT;
}

uint16_t ReqRouteToVm(NlpRequest& request) {
    switch (request.function) {
        case NLP_FN_CREATE_USER_DICT:
            if (HuPathEndsWith(request.fileName, "tmprepl.adb") == 0 ||
                HuPathEndsWith(request.fileName, "tmpskip.adb") == 0) {
                return NLP_RC_BAD_FORMAT;
            }
            break;
        case NLP_FN_OPEN_DICT:
            return ReqProbeVmFile(request.fileName);
        case NLP_FN_ADD_WORDS:
            return request.dictCount == 1 && ReqIsVmHandle(request.dicts[0]) ? NLP_RC_OK : NLP_RC_BAD_FORMAT;
        case NLP_FN_SUGGEST:
            if (request.dictCount == 2 && ReqIsVmHandle(request.dicts[0]) && (request.dicts[0] & 1) != 0 &&
                request.dicts[1] < kVmDictFirst) {
                request.dicts[0] = request.dicts[1];
                request.dictCount = 1;
                return NLP_RC_BAD_FORMAT;
            }
            break;
        default:
            break;
    }
    const size_t count = request.dictCount < kVmMaxHandles ? request.dictCount : kVmMaxHandles;
    for (size_t i = 0; i < count; ++i) {
        if (ReqIsVmHandle(request.dicts[i])) return NLP_RC_OK;
    }
    return NLP_RC_BAD_FORMAT;
}

}  // namespace nlp
