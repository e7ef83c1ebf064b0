// The route that serves dictionary handles 50 to 69 with the Hungarian
// engine: engines on the even handles 50 to 68 (each a HungarianChecker on
// a lexicon file), in-memory user dictionaries on the odd handles 51 to 69.
// The handle tables belong to the process: every session sees the same
// handles, and closing a session leaves them open.
#ifndef NLP_HUNGARIAN_HU_ROUTE_H
#define NLP_HUNGARIAN_HU_ROUTE_H

#include <cstddef>
#include <cstdint>

#include "base/route_filter.h"
#include "hungarian/hu_engine.h"
#include "nlp.h"

namespace nlp {

constexpr uint8_t NLP_DICT_ID_HU_FIRST = 50;
constexpr uint8_t kHuDictIdLast = 69;
constexpr size_t kHuHandles = 20;
constexpr uint16_t kHuEngineLanguageId = 8914;  // Hungarian
constexpr uint8_t kHuOpenRecordKind = 14;

constexpr uint8_t kHuMaxSuggestions = 6;
constexpr size_t kHuMaxSuggestionBytes = 255;  // a record's length is one byte

// The sink of code 2: each suggestion becomes a record {u8 byte length;
// UTF-16 big-endian text} at `position` in the request's output, counted
// in the request and in the block's count byte at `countAt`, at most six.
// The status becomes NLP_RC_OK with the first record and NLP_RC_FULL when
// one does not fit, after which nothing more is written. It tells the
// engine to stop once the block can take nothing more.
class CorrectionTarget final : public hu::CorrectionTargetBaseW {
public:
    CorrectionTarget(NlpRequest& request, size_t& position, size_t countAt)
        : request_(request), position_(position), countAt_(countAt) {}
    bool accept(const char16_t* text, int count) override;

private:
    NlpRequest& request_;
    size_t& position_;
    size_t countAt_ = 0;
    bool full_ = false;
};

// Answers NLP_RC_OK when the Hungarian route takes the request (it may
// rewrite the handle list of a suggestion request); anything else leaves
// the request to the native worker.
uint16_t HuFilterRequest(NlpRequest& request);

// Serves a request the route took; answers its status.
uint16_t HuDispatch(NlpRequest& request);

// 0 when `path` ends with `name`, else the sign of the first difference
// (base/route_filter.h).
inline int HuPathEndsWith(const char* path, const char* name) { return RoutePathEndsWith(path, name); }

// Reads the first two bytes of the file: NLP_RC_OK for "XJ",
// NLP_RC_BAD_FORMAT for others, NLP_RC_IO_ERROR when two bytes cannot be
// read, NLP_RC_CANNOT_OPEN when the file cannot be opened (or no name).
uint16_t HuCheckFileHeader(const char* path);

}  // namespace nlp

#endif  // NLP_HUNGARIAN_HU_ROUTE_H
