// The worker of NLP_FN_WORD_INFO (18): writes the cells of every paradigm
// of a word with their forms and values under the caller's filters, from
// the first listed compiled dictionary that knows it; a user dictionary
// may replace the word by its stored replacement form and restart the walk
// (once per dictionary).
#include "base/session.h"
#include "dict/ana_analyse.h"
#include "dict/ana_internal.h"
#include "dict/ana_services.h"
#include "dict/dictionary.h"
#include "dict/lookup.h"
#include "services/lookup_services.h"

namespace nlp {

namespace {

// Compiled main dictionaries of these language indexes give no word
// information here (their engines answer the analyses).
bool EngineLanguage(uint8_t index) {
    return index == 10 || index == 17 || index == 18 || (index >= 26 && index <= 34) || index == 36;
}

}  // namespace

uint16_t AnaServeWordInfo(NlpRequest& request, NlpSession& session, uint8_t alternativesOption) {
    uint16_t status = AnaCheckRequest(request);
    if (status != NLP_RC_OK) return status;
    request.stopHandle = 0;
    request.outputUsed = 0;
    AnaShownWord shown;
    status = AnaBuildRequestWord(session, request, &shown);
    if (status != NLP_RC_OK) return status;
    EngineRequest& engine = WrdSessionRequest(session);
    WordEngine& e = *engine.engine;
    bool alternatives = alternativesOption != 0;
    if (!alternatives && (e.casePattern & kCaseInitialCapital) != 0 && (e.casePattern & kCaseLower) == 0) {
        alternatives = true;
    }
    const AnaInfoFilters filters{request.classFilter, request.valueFilter, request.ruleSetFilter, request.cellFilter,
                                 request.tagFilter};
    AnaOutput out{request.output, request.output, request.outputSize};
    status = NLP_RC_NOT_FOUND;
    bool consulted = false;
    uint32_t restarted = 0;
    for (uint32_t i = 0; i < request.dictCount && (status == NLP_RC_OK || status == NLP_RC_NOT_FOUND); ++i) {
        DictSlot* slot = AnaListedSlot(engine, i);
        if (slot == nullptr || !AnaGrammatical(*slot)) continue;
        const bool compiled = AnaIsCompiledKind(slot->kind);
        if (compiled && slot->kind == kKindDic && EngineLanguage(WrdSlotLanguageIndex(*slot))) {
            status = NLP_RC_OK;
            continue;
        }
        if (compiled) consulted = true;
        AnaSearchResult hit;
        status = AnaSearchWord(engine, i, alternatives, &hit);
        if (status != NLP_RC_OK) continue;
        if (request.stopHandle == 0) request.stopHandle = static_cast<uint8_t>(i + 1);
        if (compiled) {
            out = AnaOutput{request.output, request.output, request.outputSize};
            status = AnaAnalyseForInfo(engine, AnaArgsOfHit(engine, *slot, hit, shown, alternatives), filters, out);
            break;
        }
        if (AnaHasReplacements(slot->kind) && !shown.given) {
            if ((restarted & (1u << i)) != 0 || !AnaTakeReplacement(session, engine, *slot, &status)) {
                if ((restarted & (1u << i)) != 0) status = NLP_RC_NO_ENTRY;
                break;
            }
            restarted |= 1u << i;
            status = NLP_RC_NOT_FOUND;
            i = static_cast<uint32_t>(-1);
        }
    }
    if (!consulted && status != NLP_RC_NO_ENTRY && status != NLP_RC_BAD_DICT && status != NLP_RC_BAD_DICT_COUNT &&
        status != NLP_RC_PARTIAL) {
        status = NLP_RC_NOTHING_FOUND;
    }
    request.outputUsed = out.Used();
    return status;
}

uint16_t AnaServeWordInfoRequest(NlpSession& session, NlpRequest& request) {
    return AnaServeWordInfo(request, session, request.analyseAlternatives);
}

}  // namespace nlp
