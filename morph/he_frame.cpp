// The Hebrew speller in the engine frame: the row of language index 17.
// The loader opens the section (HeOpen over the dictionary's image; any
// failure fails the load), the word lookup verifies through HeVerifyWord
// (mode 'a': a form found under a condition counts as known) and takes the
// corrections of HeSuggest. Words arrive in letter codes and are spelled in
// code page 862 for the speller through the built-in table below.
#include <cstring>

#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/engine_frame.h"
#include "morph/he_analysis.h"
#include "morph/he_engine.h"
#include "morph/he_letters.h"
#include "nlp.h"

namespace nlp {

namespace {

HeContext* ContextOf(const DictSlot& slot) { return EngineContext<HeContext>(slot); }

uint16_t OpenHebrew(const EngineLoad& load, void** context) {
    const DictDescriptor* d = load.slot != nullptr ? load.slot->descriptor : nullptr;
    if (d == nullptr) return NLP_RC_INTERNAL;
    HeContext* c = nullptr;
    const uint16_t status = HeOpen(d->header, d->extent, load.engineOffset, &c);
    if (status != kHeDone) {
        HeClose(c);
        return status == NLP_RC_OK ? NLP_RC_INTERNAL : status;
    }
    *context = c;
    return NLP_RC_OK;
}

uint16_t CloseHebrew(NlpSession&, DictSlot&, void* context) {
    HeClose(static_cast<HeContext*>(context));
    return NLP_RC_OK;
}

bool VerifyHebrew(EngineRequest&, DictSlot& slot, const uint8_t* word, uint32_t length) {
    HeContext* c = ContextOf(slot);
    uint8_t text[kHeMaxWord] = {};  // the speller's own copy: verified in place
    if (c == nullptr || length >= kHeMaxWord || !HeSpell(word, length, text)) return false;
    uint16_t status = kHeNotFound;
    return HeVerifyLetters(*c, text, length, 'a', &status) == kHeDone && status == kHeDone;
}

uint32_t SuggestHebrew(EngineRequest&, DictSlot& slot, const uint8_t* word, uint32_t length, EngineCandidates* out) {
    HeContext* c = ContextOf(slot);
    uint8_t text[kHeMaxWord];
    if (c == nullptr || length >= kHeMaxWord || !HeSpell(word, length, text)) return 0;
    uint8_t slots[kHeMaxSuggestions][kHeSuggestionSize];
    uint32_t count = 0;
    const uint16_t status = HeSuggest(*c, text, length, &count, slots);
    if (status != kHeDone && status != kHeFound) return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && n < kMaxEngineCandidates; ++i) {
        size_t size = 0;
        while (size < kHeSuggestionSize && slots[i][size] != 0) ++size;
        uint8_t codes[kEngineCandidateSize];
        if (size == 0 || size == kHeSuggestionSize || size > kEngineCandidateSize) continue;
        if (HeLetterCodes(slots[i], size, codes)) EngineAddCandidate(codes, size, out, &n);
    }
    return n;
}

// A text field of an analysis record from CP862 into letter codes; a text
// with a byte that is no letter code is left empty.
void TextToCodes(uint8_t* field) {
    size_t n = 0;
    while (n < kHeTextSize && field[n] != 0) ++n;
    uint8_t codes[kHeTextSize] = {};
    if (n >= kHeTextSize || !HeLetterCodes(field, n, codes)) n = 0;
    std::memcpy(field, codes, n);
    field[n] = 0;
}

// The analyses of the lookup services (codes 17 and 5): HeAnalyseWord's
// records with their texts in letter codes, for the Hebrew formatter.
uint16_t AnalyseHebrew(EngineRequest&, DictSlot& slot, const uint8_t* word, uint32_t length, EngineAnalysis* out) {
    *out = EngineAnalysis{};
    HeContext* c = ContextOf(slot);
    uint8_t text[kHeMaxWord];
    if (c == nullptr || length >= kHeMaxWord || !HeSpell(word, length, text)) return NLP_RC_OK;
    uint32_t count = 0;
    if (HeAnalyseWord(*c, text, length, kHeAnalysisThreshold, c->frequency, &count, kHeAnalysisLemmas, c->analyses) !=
        kHeDone) {
        return NLP_RC_OK;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* r = c->analyses + size_t{i} * kHebrewRecordSize;
        TextToCodes(r + kHeAnaFirstText);
        TextToCodes(r + kHeAnaSecondText);
        TextToCodes(r + kHeAnaThirdText);
    }
    out->count = count;
    out->records = c->analyses;
    out->size = count * kHebrewRecordSize;
    return NLP_RC_OK;
}

}  // namespace

extern const EngineOps kHebrewEngine{"Hebrew speller", OpenHebrew, CloseHebrew, nullptr, 0,
                                     VerifyHebrew, SuggestHebrew, AnalyseHebrew};

}  // namespace nlp
