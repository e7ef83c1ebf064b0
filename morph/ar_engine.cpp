// The Arabic engine in the engine frame: the row of language index 18. The
// loader opens the section (ArOpen; any failure fails the load), the word
// lookup verifies through ArCheckWord and takes the candidates of ArSuggest
// (the extended series), and the lookup services analyse through
// ArAnalyseWord, whose 37-byte records the Arabic formatter writes.

#include "base/bytes.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/engine_frame.h"
#include "morph/arabic.h"
#include "nlp.h"

namespace nlp {

namespace {

ArContext* ContextOf(const DictSlot& slot) { return EngineContext<ArContext>(slot); }

uint16_t OpenArabic(const EngineLoad& load, void** context) {
    ArContext* data = nullptr;
    const uint16_t status = ArOpen(load.file, load.engineOffset, &data);
    if (status != NLP_RC_OK) return status;
    *context = data;
    return NLP_RC_OK;
}

uint16_t CloseArabic(NlpSession&, DictSlot&, void* context) {
    ArClose(static_cast<ArContext*>(context));
    return NLP_RC_OK;
}

bool VerifyArabic(EngineRequest&, DictSlot& slot, const uint8_t* word, uint32_t length) {
    uint16_t reject = 1;
    const ArRequest request{word, length, 0};
    return ArCheckWord(request, &reject, ContextOf(slot)) == kArDone && reject == 0;
}

uint32_t SuggestArabic(EngineRequest&, DictSlot& slot, const uint8_t* word, uint32_t length, EngineCandidates* out) {
    uint8_t records[kArMaxOutput * kArOutputSize];
    uint16_t count = 0;
    const ArRequest request{word, length, 0};
    if (ArSuggest(request, &count, records, 1, ContextOf(slot)) != kArDone) return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && n < kMaxEngineCandidates; ++i) {
        const uint8_t* r = records + i * kArOutputSize;
        const uint32_t size = get32le(r + kArOutputLength);
        if (size <= kArMaxLetters) EngineAddCandidate(r + kArOutputText, size, out, &n);
    }
    return n;
}

uint16_t AnalyseArabic(EngineRequest&, DictSlot& slot, const uint8_t* word, uint32_t length, EngineAnalysis* out) {
    ArContext* context = ContextOf(slot);
    *out = EngineAnalysis{};
    if (context == nullptr) return NLP_RC_OK;
    uint16_t count = 0;
    const ArRequest request{word, length, 0};
    if (ArAnalyseWord(request, &count, context->results, context) != kArDone) return NLP_RC_OK;
    out->count = count;
    out->records = context->results;
    out->size = count * kArResultSize;
    return NLP_RC_OK;
}

}  // namespace

extern const EngineOps kArabicEngine{"Arabic engine", OpenArabic, CloseArabic, nullptr, 0,
                                     VerifyArabic, SuggestArabic, AnalyseArabic};

}  // namespace nlp
