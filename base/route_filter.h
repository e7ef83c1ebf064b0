// The request filter of the external routes (the Java route, core/
// java_route.cpp, and the Hungarian route, hungarian/hu_route.cpp): which
// requests of NlpEntry's routed function codes name a route's dictionary
// handles. Each route gives its handle range and its dictionary-file probe.
#ifndef NLP_BASE_ROUTE_FILTER_H
#define NLP_BASE_ROUTE_FILTER_H

#include <cstddef>
#include <cstdint>

#include "nlp.h"

namespace nlp {

struct RouteFilter {
    uint8_t first = 0;  // first and last dictionary handle of the route
    uint8_t last = 0;
    // The open request's probe of the file name: NLP_RC_OK when the file
    // belongs to the route.
    uint16_t (*probe)(const char* fileName) = nullptr;
};

// The handles a filter looks at, whatever the request's count says.
constexpr size_t kRouteMaxHandles = sizeof(NlpRequest{}.dicts);

// Answers NLP_RC_OK when the route takes the request, else another code
// (NLP_RC_BAD_FORMAT, or the probe's answer to an open request):
// - create user dictionary: never for the temporary names "tmprepl.adb"
//   and "tmpskip.adb", else by the handles;
// - open dictionary: the probe's answer;
// - add words: exactly one handle, one of the route's;
// - suggest with two handles, an odd route handle and then one below the
//   route's range: rewritten to name the second alone (NLP_RC_BAD_FORMAT);
// - everything else: when any of the listed handles is the route's.
uint16_t RouteFilterRequest(NlpRequest& request, const RouteFilter& route);

// 0 when `path` ends with `name`, else the sign of the first difference
// between the path's last strlen(name) bytes and `name` (unsigned bytes);
// nonzero for a path shorter than the name or a null path.
int RoutePathEndsWith(const char* path, const char* name);

// The probe shape of both routes: reads the first `size` bytes (at most
// 16) of a regular file and compares `tag` with those at `at`. NLP_RC_OK
// on a match, NLP_RC_BAD_FORMAT on another tag, NLP_RC_IO_ERROR for a
// shorter file, NLP_RC_CANNOT_OPEN when the file cannot be opened (or no
// name).
uint16_t RouteProbeFile(const char* fileName, size_t size, size_t at, const char* tag, size_t tagSize);

}  // namespace nlp

#endif  // NLP_BASE_ROUTE_FILTER_H
