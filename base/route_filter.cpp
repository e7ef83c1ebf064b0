// The external routes' request filter and file probe (base/route_filter.h).
#include "base/route_filter.h"

#include <cstdio>
#include <cstring>

#include "platform/streams.h"

namespace nlp {

namespace {

bool IsRouteHandle(const RouteFilter& route, uint8_t handle) { return handle >= route.first && handle <= route.last; }

}  // namespace

uint16_t RouteFilterRequest(NlpRequest& request, const RouteFilter& route) {
    switch (request.function) {
        case NLP_FN_CREATE_USER_DICT:
            // Zero means a match here. Only the tail is compared, so a name with extra characters
            // before "tmprepl.adb" is refused too, while a null name gives 1 and goes on to the
            // handle test.
            if (RoutePathEndsWith(request.fileName, "tmprepl.adb") == 0 ||
                RoutePathEndsWith(request.fileName, "tmpskip.adb") == 0) {
                return NLP_RC_BAD_FORMAT;
            }
            break;
        case NLP_FN_OPEN_DICT:
            return route.probe(request.fileName);
        case NLP_FN_ADD_WORDS:
            return request.dictCount == 1 && IsRouteHandle(route, request.dicts[0]) ? NLP_RC_OK : NLP_RC_BAD_FORMAT;
        case NLP_FN_SUGGEST:
            if (request.dictCount == 2 && IsRouteHandle(route, request.dicts[0]) && (request.dicts[0] & 1) != 0 &&
                request.dicts[1] < route.first) {
                // The request changes although the answer refuses it: with a route range of 50 to
                // 59, handles {51, 3} become {3} with count 1, so whoever serves it next sees only
                // the second dictionary.
                request.dicts[0] = request.dicts[1];
                request.dictCount = 1;
                return NLP_RC_BAD_FORMAT;
            }
            break;
        default:
            break;
    }
    // The cap keeps a count larger than the array from reading past dicts; a count of 0 skips the
    // loop and is refused.
    const size_t count = request.dictCount < kRouteMaxHandles ? request.dictCount : kRouteMaxHandles;
    for (size_t i = 0; i < count; ++i) {
        if (IsRouteHandle(route, request.dicts[i])) return NLP_RC_OK;
    }
    return NLP_RC_BAD_FORMAT;
}

int RoutePathEndsWith(const char* path, const char* name) {
    if (path == nullptr || name == nullptr) return 1;
    const size_t n = std::strlen(path);
    const size_t m = std::strlen(name);
    // Besides answering for short paths, this keeps n - m below from wrapping around.
    if (n < m) return -1;
    for (size_t i = 0; i < m; ++i) {
        // Unsigned bytes give the same order whether or not plain char is signed.
        const auto a = static_cast<uint8_t>(path[n - m + i]);
        const auto b = static_cast<uint8_t>(name[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

uint16_t RouteProbeFile(const char* fileName, size_t size, size_t at, const char* tag, size_t tagSize) {
    constexpr size_t kMaxProbe = 16;
    if (fileName == nullptr) return NLP_RC_CANNOT_OPEN;
    // Only a regular file is probed: the open never waits on a FIFO.
    std::FILE* file = platform::OpenRegularFile(fileName, true, true);
    if (file == nullptr) return NLP_RC_CANNOT_OPEN;
    uint8_t head[kMaxProbe];
    const size_t want = size < kMaxProbe ? size : kMaxProbe;
    const size_t got = platform::ReadFile(file, head, want);
    // Closed before the checks, so no later return leaks the stream.
    platform::CloseStream(file);
    if (got < want) return NLP_RC_IO_ERROR;
    // Testing at first keeps want - at from wrapping, and at + tagSize is never formed: want 8, at
    // 6 and tagSize 4 give 4 > 2, refused.
    if (at > want || tagSize > want - at) return NLP_RC_BAD_FORMAT;
    return std::memcmp(head + at, tag, tagSize) == 0 ? NLP_RC_OK : NLP_RC_BAD_FORMAT;
}

}  // namespace nlp
