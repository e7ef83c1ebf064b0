// The dictionary automaton in the engine frame: the rows of language
// indexes 1 (US English) and 34 (Thai). The loader opens the section of a
// dictionary that carries one (AutOpen; any failure fails the load), the
// session gets its work area with the first one, and the word lookup
// verifies through it, the lookup services (codes 17 and 5) analyse
// through it. The latest Thai automaton opened serves the tokeniser's Thai
// splitting (the session's automaton slot, handle + 1; 0 for none).
#include "base/memory.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/engine_frame.h"
#include "nlp.h"
#include "segment/automaton.h"

namespace nlp {

namespace {

bool IsThaiAutomaton(const DictSlot& slot) {
    return (slot.open & kSlotOpen) != 0 && slot.descriptor != nullptr && slot.descriptor->engineOpen &&
           DicLanguageIndexOf(*slot.descriptor) == lang::kThai;
}

uint16_t OpenAutomaton(const EngineLoad& load, void** context) {
    AutData* data = nullptr;
    const uint16_t status = AutOpen(load.path, load.file, load.engineOffset, &data);
    if (status != NLP_RC_OK) return status;
    *context = data;
    if (load.slotIndex >= 0 && DicLanguageIndexOf(*load.slot->descriptor) == lang::kThai) {
        load.session->automatonSlot = static_cast<uint8_t>(load.slotIndex + 1);
    }
    return NLP_RC_OK;
}

uint16_t CloseAutomaton(NlpSession& session, DictSlot& slot, void* context) {
    AutClose(static_cast<AutData*>(context));
    const uint8_t handle = session.automatonSlot;
    if (handle != 0 && handle <= kMaxDicts && &session.dicts[handle - 1] == &slot) {
        // Another Thai automaton still open takes over.
        session.automatonSlot = 0;
        for (int i = 0; i < kMaxDicts; ++i) {
            if (&session.dicts[i] != &slot && IsThaiAutomaton(session.dicts[i])) {
                session.automatonSlot = static_cast<uint8_t>(i + 1);
            }
        }
    }
    return NLP_RC_OK;
}

uint16_t CreateAutomatonWorkArea(NlpSession& session) {
    if (session.autWorkArea != nullptr) return NLP_RC_OK;
    return AutCreateWorkArea(&session.autWorkArea);
}

void FreeAutomatonWorkArea(NlpSession& session) {
    MemFree(session.autWorkArea);
    session.autWorkArea = nullptr;
}

bool VerifyWithAutomaton(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length) {
    AutWorkArea* area = request.session != nullptr ? request.session->autWorkArea : nullptr;
    if (area == nullptr || slot.descriptor == nullptr) return false;
    return AutVerifyWord(*static_cast<const AutData*>(slot.descriptor->engineData), *area, word, length) > 0;
}

// The analyses of codes 17 and 5: those of the whole word, or else those of
// its longest analysable start; none when the automaton knows neither.
uint16_t AnalyseWithAutomaton(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length,
                              EngineAnalysis* out) {
    *out = EngineAnalysis{};
    AutWorkArea* area = request.session != nullptr ? request.session->autWorkArea : nullptr;
    if (area == nullptr || slot.descriptor == nullptr || slot.descriptor->engineData == nullptr) return NLP_RC_OK;
    uint32_t used = 0;
    const uint32_t answer = AutAnalyseWord(*static_cast<const AutData*>(slot.descriptor->engineData), *area, word,
                                           length, kAutMaxResults, area->analyses, sizeof area->analyses, &used);
    if (answer == 0) return NLP_RC_OK;
    out->count = area->analyses[0];
    out->records = area->analyses + 1;
    out->size = used - 1;
    out->partial = answer == kAutAnalysedStart;
    return NLP_RC_OK;
}

}  // namespace

extern const EngineOps kAutomatonEngine{"dictionary automaton", OpenAutomaton, CloseAutomaton,
                                         CreateAutomatonWorkArea, 0, VerifyWithAutomaton, nullptr,
                                         AnalyseWithAutomaton, nullptr, FreeAutomatonWorkArea};

}  // namespace nlp
