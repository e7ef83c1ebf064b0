// Verification and analysis with the dictionary automaton: AutVerifyWord
// (the word lookup's engine road, through the engine frame) and
// AutAnalyseWord (the lookup services' analyses of a word).
#include <algorithm>
#include <cstring>

#include "segment/automaton.h"

namespace nlp {

namespace {

constexpr uint32_t kMaxRecordField = 255;  // a form or a feature list behind a length byte

// Builds the analysis of one path into `record` (tag, form, features);
// false when its form or features do not fit their length bytes.
bool AnalysePath(const AutData& d, const AutPath& path, uint8_t* tag, uint8_t* form, uint32_t* formLength,
                 uint8_t* features, uint32_t* featureCount) {
    *tag = 0;
    *formLength = 0;
    *featureCount = 0;
    for (uint32_t k = 0; k < path.length; ++k) {
        for (const uint8_t* p = AutOutputPart(d, path.arcs[k]); *p != 0; ++p) {
            const uint8_t s = *p;
            const uint8_t c = d.symbolClass[s];
            if (s == kAutSymbolWordEnd || s == kAutSymbolIgnored) continue;
            if (s == kAutSymbolBoundary) {
                *featureCount = 0;
            } else if ((c & kAutClassTag) != 0) {
                *tag = static_cast<uint8_t>(d.tagValues[s]);
            } else if ((c & kAutClassFeature) != 0) {
                if (*featureCount == kMaxRecordField) return false;
                features[(*featureCount)++] = static_cast<uint8_t>(d.featureValues[s]);
            } else if ((c & kAutClassAnalysisOutput) != 0) {
                uint32_t n = 0;
                const uint8_t* out = AutOutputString(d, s, &n);
                if (*formLength + n > kMaxRecordField) return false;
                std::memcpy(form + *formLength, out, n);
                *formLength += n;
            }
        }
    }
    AutMapOutput(d, form, *formLength);
    return true;
}

}  // namespace

uint32_t AutVerifyWord(const AutData& data, AutWorkArea& area, const uint8_t* word, uint32_t length) {
    area.resultCount = 0;
    area.maxResults = 1;
    if (!AutMapInput(data, area, word, length)) return 0;
    AutWalk(data, area);
    return area.resultCount;
}

uint32_t AutAnalyseWord(const AutData& data, AutWorkArea& area, const uint8_t* word, uint32_t length,
                        uint32_t maxAnalyses, uint8_t* out, uint32_t capacity, uint32_t* used) {
    if (used != nullptr) *used = 0;
    area.resultCount = 0;
    area.maxResults = std::clamp<uint32_t>(maxAnalyses, 1, kAutMaxResults);
    if (capacity == 0 || !AutMapInput(data, area, word, length)) return 0;
    AutWalk(data, area);
    uint32_t answer = kAutAnalysedWhole;
    if (area.resultCount == 0) {
        // Analyse the longest start the walk got through, when it got
        // beyond the first character.
        if (area.progress <= 1) return 0;
        area.input[std::min(area.progress, length)] = kAutSymbolEndOfInput;
        AutWalk(data, area);
        if (area.resultCount == 0) return 0;
        answer = kAutAnalysedStart;
    }

    uint8_t form[kMaxRecordField];
    uint8_t features[kMaxRecordField];
    uint32_t at = 1;
    uint32_t written = 0;
    for (uint32_t r = 0; r < area.resultCount; ++r) {
        uint8_t tag = 0;
        uint32_t formLength = 0;
        uint32_t featureCount = 0;
        if (!AnalysePath(data, area.results[r], &tag, form, &formLength, features, &featureCount)) return 0;
        const uint32_t size = 3 + formLength + featureCount;
        if (size > capacity - at) break;  // analyses that do not fit are left out
        uint8_t* record = out + at;
        record[0] = tag;
        record[1] = static_cast<uint8_t>(formLength);
        std::memcpy(record + 2, form, formLength);
        record[2 + formLength] = static_cast<uint8_t>(featureCount);
        std::memcpy(record + 3 + formLength, features, featureCount);
        at += size;
        ++written;
    }
    out[0] = static_cast<uint8_t>(written);
    if (written == 0) return 0;
    if (used != nullptr) *used = at;
    return answer;
}

}  // namespace nlp
