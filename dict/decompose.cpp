// Engine operation 16, compound decomposition (WrdDecomposeCompound): builds
// the word and writes every split the spelling aid finds into the caller's
// area. Reached through WrdOpDecompose (NLP_FN_DECOMPOSE).
//
// Output: u16 number of decompositions (little-endian) at the start of the
// area, then the decompositions as the aid writes them (spelling_aid.cpp):
// u16 language id, u8 number of parts, per part a 4-byte header {i8 start x
// width; u8 part kind; u8 codes restored at the part's start; i8 entry
// length x width} and the entry's text (width 2 in UCS-2 sessions, else 1).
#include "base/bytes.h"
#include "dict/operations.h"
#include "dict/spelling_aid.h"

namespace nlp {

namespace {
constexpr uint32_t kCountSize = 2;
}

void WrdDecomposeCompound(EngineRequest& request) {
    WordEngine& e = *request.engine;
    e.aid.status = 0;
    e.aid.decompositions = 0;
    e.statusWord = 0;
    if (request.output == nullptr || request.outputSize < kCountSize) {
        request.status = WRD_ST_OUTPUT_FULL;
        return;
    }
    e.cursor = request.output + kCountSize;
    e.recordStart = e.cursor;
    e.end = request.output + request.outputSize;
    e.room = request.outputSize - kCountSize;
    if (e.compoundFlags != 0) {
        e.joinMode = 1;
        WrdBuildWord(request);  // a word that cannot be built leaves with 515
        const bool mixed = (e.casePattern & kCaseCapitalInside) != 0 && (e.casePattern & kCaseLower) != 0;
        if (!mixed) WrdAnalyseCompound(request, true);
    }
    if (e.aid.status == WRD_ST_OUTPUT_FULL) {
        request.status = WRD_ST_OUTPUT_FULL;
    } else {
        request.status = e.aid.decompositions != 0 ? WRD_ST_FOUND : WRD_ST_NO_DECOMPOSITION;
    }
    if (e.record != nullptr) e.record->status = request.status;
    put16le(request.output, e.aid.decompositions);
    request.used = static_cast<uint16_t>(request.outputSize - e.room);
}

}  // namespace nlp
