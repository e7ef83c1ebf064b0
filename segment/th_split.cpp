// Thai splitting with the dictionary automaton: ThSegmentText, and the
// tokeniser's splitter ThSplitSpan that finds the session's Thai automaton.
#include "segment/thai_split.h"

#include <algorithm>
#include <cstring>

#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "nlp.h"
#include "segment/automaton.h"

namespace nlp {

namespace {

// Appends the words of one path, through the output map: each boundary
// symbol a blank, each symbol that emits in a split its output string, the
// carriage return at the end. False when it does not fit.
bool WriteAlternative(const AutData& d, const AutPath& path, uint8_t* out, uint32_t capacity, uint32_t* used) {
    uint32_t at = *used;
    const uint8_t blank = d.outputMap[kAutBlank];
    for (uint32_t k = 0; k < path.length; ++k) {
        for (const uint8_t* p = AutOutputPart(d, path.arcs[k]); *p != 0; ++p) {
            const uint8_t s = *p;
            if (s == kAutSymbolBoundary) {
                if (at == capacity) return false;
                out[at++] = blank;
                continue;
            }
            const uint32_t n = d.splitLength[s];
            if (n == 0) continue;
            if (n > capacity - at) return false;
            std::memcpy(out + at, d.splitOutputs + size_t{s} * d.outSize, n);
            at += n;
        }
    }
    if (at == capacity) return false;
    out[at++] = d.outputMap[kAutCarriageReturn];
    *used = at;
    return true;
}

uint32_t CopyUnsplit(const uint8_t* text, uint32_t length, uint8_t* out, uint32_t capacity) {
    const uint32_t n = std::min(length, capacity);
    std::memcpy(out, text, n);
    if (n < capacity) out[n] = 0;
    return 0;
}

}  // namespace

uint32_t ThSegmentText(const AutData& d, AutWorkArea& area, const uint8_t* text, uint32_t maxAlternatives,
                       uint8_t* out, uint32_t capacity) {
    const uint32_t length =
        static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(text), kAutMaxLevels + 1));
    if (maxAlternatives > kAutMaxResults) return CopyUnsplit(text, length, out, capacity);
    area.resultCount = 0;
    area.maxResults = std::max<uint32_t>(maxAlternatives, 1);
    if (!AutMapInput(d, area, text, length)) return CopyUnsplit(text, length, out, capacity);
    AutWalk(d, area);

    uint32_t cut = length;
    if (area.resultCount == 0) {
        // Split the longest start that ends at a word boundary; the rest
        // follows unsplit.
        if (area.boundaryProgress == 0) return CopyUnsplit(text, length, out, capacity);
        cut = std::min(area.boundaryProgress, length);
        area.input[cut] = kAutSymbolEndOfInput;
        area.maxResults = 1;
        AutWalk(d, area);
        if (area.resultCount == 0) return CopyUnsplit(text, length, out, capacity);
    }

    uint32_t used = 0;
    uint32_t written = 0;
    while (written < area.resultCount && WriteAlternative(d, area.results[written], out, capacity, &used)) {
        ++written;
    }
    if (written == 0) return CopyUnsplit(text, length, out, capacity);
    if (cut < length) {
        // The rest replaces the last carriage return: blank, rest, carriage return.
        const uint32_t rest = length - cut;
        if (rest + 1 > capacity - used) return CopyUnsplit(text, length, out, capacity);
        out[used - 1] = d.outputMap[kAutBlank];
        std::memcpy(out + used, text + cut, rest);
        used += rest;
        out[used++] = d.outputMap[kAutCarriageReturn];
    }
    if (used < capacity) out[used] = 0;
    return written;
}

uint16_t ThSplitSpan(NlpSession& session, const uint8_t* letters, uint32_t count, uint32_t maxAlternatives,
                     uint8_t* out, uint32_t capacity, uint32_t* alternatives) {
    *alternatives = 0;
    const uint8_t handle = session.automatonSlot;
    if (handle == 0 || handle > kMaxDicts || session.autWorkArea == nullptr) return NLP_RC_NOT_AVAILABLE;
    const DictSlot& slot = session.dicts[handle - 1];
    const DictDescriptor* descriptor = slot.descriptor;
    if ((slot.open & kSlotOpen) == 0 || descriptor == nullptr || !descriptor->engineOpen ||
        DicLanguageIndexOf(*descriptor) != lang::kThai) {
        return NLP_RC_NOT_AVAILABLE;
    }
    if (std::memchr(letters, 0, count) != nullptr) {  // a character without a letter code
        CopyUnsplit(letters, count, out, capacity);
        return NLP_RC_OK;
    }
    *alternatives = ThSegmentText(*static_cast<const AutData*>(descriptor->engineData), *session.autWorkArea,
                                  letters, maxAlternatives, out, capacity);
    return NLP_RC_OK;
}

}  // namespace nlp
