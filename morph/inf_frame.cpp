// The inflection engine's rows of the engine frame (dict/engine_frame.h):
// load and unload of the dictionaries of language index 10, 26, 31, 32 and
// 33, the session's work area, and the calls of the word lookup
// (verification, suggestion), of hyphenation (morpheme marks) and of the
// lookup services (base forms). The dictionary layer hands over words in
// letter codes; the engine works in mode 1, through the block's input and
// output maps.
#include <cstring>

#include "base/bytes.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/engine_frame.h"
#include "morph/inf_data.h"
#include "morph/inflection.h"
#include "nlp.h"

namespace nlp {

namespace {

// The letter code that separates the candidates of a suggestion list: the
// output map sends the engine's separator there, and no word holds it.
constexpr uint8_t kCandidateSeparator = kCodeInvalid;

uint16_t Open(const EngineLoad& load, void** context) {
    InfData* data = nullptr;
    const uint16_t status = InfOpen(*load.session, load.path, load.file, load.engineOffset, &data);
    *context = data;
    return status;
}

uint16_t Close(NlpSession& session, DictSlot&, void* context) {
    InfClose(session, static_cast<InfData*>(context));
    return NLP_RC_OK;
}

uint16_t CreateWorkArea(NlpSession& session) {
    if (session.infWorkArea != nullptr) return NLP_RC_OK;
    return InfCreateWorkArea(&session.infWorkArea);
}

// The engine's data and the session's work area for a call on `slot`, and
// `word` zero-terminated in `out`; false when one is missing or the word
// has 256 codes or more.
bool Prepare(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length,
             uint8_t (&out)[kInfWordSize], const InfData** data, InfWorkArea** area) {
    if (slot.descriptor == nullptr || slot.descriptor->engineData == nullptr || request.session == nullptr ||
        request.session->infWorkArea == nullptr || length >= kInfWordSize) {
        return false;
    }
    *data = static_cast<const InfData*>(slot.descriptor->engineData);
    *area = request.session->infWorkArea;
    std::memcpy(out, word, length);
    out[length] = 0;
    return true;
}

bool Verify(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length) {
    uint8_t w[kInfWordSize];
    const InfData* data = nullptr;
    InfWorkArea* area = nullptr;
    if (!Prepare(request, slot, word, length, w, &data, &area)) return false;
    return InfCheckWord(*data, *area, w, kInfDictionaryLetters) == 1;
}

uint32_t Suggest(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length,
                 EngineCandidates* out) {
    uint8_t w[kInfWordSize];
    const InfData* data = nullptr;
    InfWorkArea* area = nullptr;
    if (!Prepare(request, slot, word, length, w, &data, &area)) return 0;
    uint8_t list[kInfSuggestListSize];
    if (InfSuggest(*data, *area, w, list, kInfDictionaryLetters) == 0) return 0;
    // The list's words, split at the separator; a word too long for the
    // lookup's candidates is left out.
    uint32_t count = 0;
    size_t start = 0;
    for (size_t i = 0;; ++i) {
        const uint8_t c = list[i];
        if (c != 0 && c != kCandidateSeparator) continue;
        const size_t n = i - start;
        if (n > 0 && n <= kEngineCandidateSize && count < kMaxEngineCandidates) {
            std::memcpy(out->words[count], list + start, n);
            out->lengths[count] = static_cast<uint8_t>(n);
            ++count;
        }
        if (c == 0) break;
        start = i + 1;
    }
    return count;
}

uint16_t Marks(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length, bool boundariesOnly,
               uint8_t* out) {
    uint8_t w[kInfWordSize];
    const InfData* data = nullptr;
    InfWorkArea* area = nullptr;
    out[0] = 0;
    if (!Prepare(request, slot, word, length, w, &data, &area)) return NLP_RC_INTERNAL;
    static_assert(kEngineMarkedSize >= kInfMarkedSize);
    return boundariesOnly ? InfMarkBoundaries(*data, *area, w, out, kInfDictionaryLetters)
                          : InfMarkMorphemes(*data, *area, w, out, kInfDictionaryLetters);
}

// The base forms of `word` for the lookup services: the forms text (each
// form followed by the separator 191), and per form its feature set as the
// host reads it, its class code (the formatter's category) and its class
// number (the key that joins forms into one record). A word the engine
// cannot search (256 codes or more) has no analysis.
uint16_t Analyse(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length, EngineAnalysis* out) {
    *out = EngineAnalysis{};
    uint8_t w[kInfWordSize];
    const InfData* data = nullptr;
    InfWorkArea* area = nullptr;
    if (length >= kInfWordSize) return NLP_RC_OK;
    if (!Prepare(request, slot, word, length, w, &data, &area)) return NLP_RC_INTERNAL;
    uint8_t features[4 * kInfMaxBaseForms] = {};
    const uint16_t count = InfAnalyseWord(*data, *area, w, area->resultText, features, area->resultCodes,
                                          area->resultNumbers, kInfDictionaryLetters);
    if (count == 0) return NLP_RC_OK;
    for (uint16_t i = 0; i < count; ++i) area->resultFeatures[i] = get32be(features + 4 * i);
    out->count = count;
    out->forms = area->resultText;
    out->formsLength = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(area->resultText)));
    out->values = area->resultFeatures;
    out->categories = area->resultCodes;
    out->keys = area->resultNumbers;
    return NLP_RC_OK;
}

void FreeWorkArea(NlpSession& session) {
    InfFreeWorkArea(session.infWorkArea);
    session.infWorkArea = nullptr;
}

}  // namespace

extern const EngineOps kInflectionEngine{"inflection engine", Open, Close, CreateWorkArea, 0, Verify, Suggest,
                                         Analyse, Marks, FreeWorkArea};

}  // namespace nlp
