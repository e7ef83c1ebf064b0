// The adapters of the word operations (module qomzsh0a): each fills the
// session's engine request from the caller's NlpRequest, runs the driver
// and hands the results back with interface statuses. NlpEntry serves
// NLP_FN_VERIFY (input form 1) and NLP_FN_DEHYPHENATE through them; the
// tokeniser's abbreviation check and token handlers call them with request
// blocks of their own.
#include <cstring>

#include "base/error.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/operations.h"
#include "dict/word_engine.h"

namespace nlp {
namespace {

// Turns word requests into engine runs and engine results into request fields. The six WrdOp
// functions share one order: Begin refuses or prepares, the function sets its own options after
// that, WrdRunOperation runs, the results are copied out and Finish maps the overall status. The
// engine request and the word engine belong to the session, so what one operation leaves there can
// reach the next. The engine works on the caller's word records themselves, so statuses are
// translated in place after the run. The last two functions are shorter ways into WrdOpVerify.
constexpr ErrorSite kVerifyFailed{592, "qomzsh0a"};
constexpr ErrorSite kDehyphenateFailed{337, "qomzsh0a"};
constexpr ErrorSite kSuggestFailed{750, "qomzsh0a"};
constexpr ErrorSite kHyphenateFailed{449, "qomzsh0a"};
constexpr ErrorSite kDecomposeFailed{874, "qomzsh0a"};
constexpr ErrorSite kPhraseFailed{958, "qomzsh0a"};

constexpr uint8_t kDoneFlag = 1;

void ClearDoneFlags(NlpWordRecord* words, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) words[i].kind = 0;
}

// Overwrites engine codes with interface statuses in place, so it may run once per operation: a
// second pass would map values already mapped. All `count` records are mapped and, with setDone,
// marked, whether or not the run reached them.
void MapWordStatuses(NlpWordRecord* words, uint16_t count, bool setDone) {
    for (uint16_t i = 0; i < count; ++i) {
        if (setDone) words[i].kind = kDoneFlag;
        words[i].status = WrdMapStatus(words[i].status);
    }
}

// Reads engine.status after the run, so an adapter that wants to adjust it, as WrdOpSuggest does,
// must do so before this call. Of the mapped statuses, NLP_RC_INTERNAL alone is recorded under the
// operation's site.
uint16_t Finish(NlpSession& session, EngineRequest& engine, const ErrorSite& site) {
    const uint16_t status = WrdMapStatus(engine.status);
    if (status == NLP_RC_INTERNAL) ErrRecord(session, site);
    return status;
}

// The steps every adapter begins with: 69 without an output area (for the
// operations that write one) and 13 without words, before anything else;
// then the session's request set up for `operation` with the dictionary
// list and the word records of `request`, the verify switch taken over,
// options and parameters cleared. Null with *status when it may not run.
EngineRequest* Begin(NlpSession& session, NlpRequest& request, uint8_t operation, bool writesOutput,
                     const ErrorSite& site, uint16_t* status) {
    // Tested first, so a request that lacks both output and words is answered NLP_RC_NO_OUTPUT.
    if (writesOutput && (request.output == nullptr || request.outputSize == 0)) {
        *status = NLP_RC_NO_OUTPUT;
        return nullptr;
    }
    if (request.wordCount == 0 || request.words == nullptr) {
        *status = NLP_RC_NO_WORDS;
        return nullptr;
    }
    // Has to precede WrdSetupRequest, which returns a reference and so has no way to report a
    // missing request.
    if (session.engineRequest == nullptr) {
        *status = ErrInternal(session, site);
        return nullptr;
    }
    EngineRequest& engine = WrdSetupRequest(operation, request.output, request.outputSize, session.dicts,
                                            request.dictCount, request.dicts, session);
    // The pointer is shared, not the records copied: they must stay alive and in place until the
    // adapter has mapped their statuses.
    engine.words = request.words;
    engine.wordCount = request.wordCount;
    engine.verifySwitch = request.verifySwitch;
    // An adapter sets just the fields its operation uses, after Begin returns; these zeros stand
    // for the rest, so no value of an earlier operation remains in them.
    engine.nextWordSwitch = 0;
    engine.nextWordOption = 0;
    engine.options = 0;
    engine.paramA = 0;
    engine.paramB = 0;
    return &engine;
}

}  // namespace

uint16_t WrdOpVerify(NlpSession& session, NlpRequest& request, int form) {
    uint16_t refused = 0;
    EngineRequest* begun = Begin(session, request, WRD_OP_VERIFY, false, kVerifyFailed, &refused);
    if (begun == nullptr) return refused;
    EngineRequest& engine = *begun;
    engine.nextWordSwitch = request.nextWordClassSwitch;
    engine.nextWordOption = request.nextWordOption;
    // Any form other than NLP_FORM_WORD_LIST is run as running text.
    engine.options = form == NLP_FORM_WORD_LIST ? 0 : kVerifyRunningText;
    // The word class goes from the session into the run here and back after it, so the next call
    // continues from the last word of this one. With the switch off, the session's value is
    // neither read nor changed.
    if (engine.nextWordSwitch != 0) engine.side->carriedClass = session.carriedWordClass;
    // With both switches off the operation refuses to run and no record is
    // touched.
    const bool runs = engine.verifySwitch != 0 || engine.nextWordSwitch != 0;
    if (runs) ClearDoneFlags(request.words, request.wordCount);
    WrdRunOperation(engine);
    if (runs) MapWordStatuses(request.words, request.wordCount, true);
    if (engine.nextWordSwitch != 0) session.carriedWordClass = engine.side->carriedClass;
    request.stopHandle = engine.handleOut;
    return Finish(session, engine, kVerifyFailed);
}

uint16_t WrdOpDehyphenate(NlpSession& session, NlpRequest& request) {
    uint16_t refused = 0;
    EngineRequest* begun = Begin(session, request, WRD_OP_DEHYPHENATE, true, kDehyphenateFailed, &refused);
    if (begun == nullptr) return refused;
    EngineRequest& engine = *begun;
    WrdRunOperation(engine);
    // The count runs from the start of the output area and includes the zero byte that
    // WrdDehyphenateWord writes before the word.
    request.outputUsed = engine.used;
    return Finish(session, engine, kDehyphenateFailed);
}

uint16_t WrdOpSuggest(NlpSession& session, NlpRequest& request) {
    // Stands before Begin, so a refused request clears the values too.
    WrdClearCandidateValues(session);
    uint16_t refused = 0;
    EngineRequest* begun = Begin(session, request, WRD_OP_SUGGEST, true, kSuggestFailed, &refused);
    if (begun == nullptr) return refused;
    EngineRequest& engine = *begun;
    // Replaces the switch Begin took over: suggesting does not depend on request.verifySwitch.
    engine.verifySwitch = 1;
    ClearDoneFlags(request.words, request.wordCount);
    // suggestOption2 governs the other two. At 0, options and paramA keep Begin's zeros; otherwise
    // a nonzero suggestOption1 gives options 1 and suggestOption3 is ignored, while a zero one
    // gives options 2 with suggestOption3 in paramA.
    if (request.suggestOption2 != 0) {
        if (request.suggestOption1 != 0) {
            engine.options = 1;
        } else {
            engine.options = 2;
            engine.paramA = request.suggestOption3;
        }
    }
    WordEngine& state = *engine.engine;
    if (request.function == NLP_FN_SUGGEST_EX) {
        state.suggestExOptions = request.suggestOptions;
        state.optionBits |= kOptionSuggestEx;
    } else {
        state.optionBits &= ~kOptionSuggestEx;
    }
    WrdRunOperation(engine);
    // The option is the request's: the lookups of later operations refuse
    // other dictionary kinds only under it.
    state.optionBits &= ~kOptionSuggestEx;
    // For suggestions a word that was not found is a normal outcome, so these three statuses
    // become one success before Finish maps it. The records keep their own statuses, which still
    // tell the cases apart.
    if (engine.status == WRD_ST_FOUND || engine.status == 1 || engine.status == WRD_ST_NOT_FOUND) {
        engine.status = WRD_ST_FOUND;
    }
    request.outputUsed = engine.used;
    request.count = engine.count;
    request.stopHandle = engine.handleOut;
    // Without setDone the kind field stays as the run left it: 0 from the clearing above unless
    // the engine wrote there.
    MapWordStatuses(request.words, request.wordCount, false);
    return Finish(session, engine, kSuggestFailed);
}

uint16_t WrdOpHyphenate(NlpSession& session, NlpRequest& request) {
    uint16_t refused = 0;
    EngineRequest* begun = Begin(session, request, WRD_OP_HYPHENATE, true, kHyphenateFailed, &refused);
    if (begun == nullptr) return refused;
    EngineRequest& engine = *begun;
    // The request counts positions from 1 and the engine from 0: 5 becomes 4, 1 becomes 0, and 0
    // stays 0 instead of wrapping to 65535.
    engine.paramA = request.hyphenPosition > 0 ? static_cast<uint16_t>(request.hyphenPosition - 1) : 0;
    engine.paramB = request.hyphenParam;
    // Packs two switches into bits, any nonzero value counting as set: the first alone gives 1,
    // the second alone 2, both 3.
    engine.options = static_cast<uint16_t>((request.hyphenFlag1 != 0 ? 1 : 0) + (request.hyphenFlag2 != 0 ? 2 : 0));
    WrdRunOperation(engine);
    request.outputUsed = engine.used;
    request.stopHandle = engine.handleOut;
    return Finish(session, engine, kHyphenateFailed);
}

uint16_t WrdOpDecompose(NlpSession& session, NlpRequest& request) {
    uint16_t refused = 0;
    EngineRequest* begun = Begin(session, request, WRD_OP_DECOMPOSE, true, kDecomposeFailed, &refused);
    if (begun == nullptr) return refused;
    EngineRequest& engine = *begun;
    // The sense is reversed: decomposeOption 0 gives paramA 1, and any other value gives 0.
    engine.paramA = request.decomposeOption == 0 ? 1 : 0;
    WrdRunOperation(engine);
    request.outputUsed = engine.used;
    MapWordStatuses(request.words, request.wordCount, false);
    return Finish(session, engine, kDecomposeFailed);
}

// Needs no output area, since the answer is read from the records: kind is set to 1 and status is
// mapped in each one.
uint16_t WrdOpPhraseLookup(NlpSession& session, NlpRequest& request) {
    uint16_t refused = 0;
    EngineRequest* begun = Begin(session, request, WRD_OP_PHRASE, false, kPhraseFailed, &refused);
    if (begun == nullptr) return refused;
    EngineRequest& engine = *begun;
    ClearDoneFlags(request.words, request.wordCount);
    WrdRunOperation(engine);
    MapWordStatuses(request.words, request.wordCount, true);
    return Finish(session, engine, kPhraseFailed);
}

uint16_t WrdServeVerifyList(NlpSession& session, NlpRequest& request) {
    return WrdOpVerify(session, request, NLP_FORM_WORD_LIST);
}

// Verifies a copy, so the caller's record stays unchanged, and leaves the next-word switch at
// zero, so the session's carried word class is not disturbed.
uint16_t WrdVerifyOneWord(NlpSession& session, const NlpWordRecord& word, uint16_t dictCount, const uint8_t* dictIds) {
    NlpRequest request{};
    NlpWordRecord record = word;
    // The word stands alone here, so joining flags from its old surroundings must not act;
    // kGroupDoubleByteJoin, for one, would still set doubleByteJoin while the word is built.
    record.groupFlags = 0;
    request.handle = session.handle;
    request.words = &record;
    request.wordCount = 1;
    // Cut before the copy because the count is also its length in bytes; identifiers past
    // kMaxDicts are dropped.
    request.dictCount = dictCount > kMaxDicts ? kMaxDicts : dictCount;
    std::memcpy(request.dicts, dictIds, request.dictCount);
    // With both switches at 0 the operation would refuse to run.
    request.verifySwitch = 1;
    request.inputForm = NLP_FORM_WORD_LIST;
    const uint16_t status = WrdOpVerify(session, request, NLP_FORM_WORD_LIST);
    // For a completed run the answer is the record's status, which WrdOpVerify has already mapped;
    // any other status means the call itself failed and is passed on.
    if (status != NLP_RC_OK && status != NLP_RC_NOT_FOUND) return status;
    return record.status;
}


}  // namespace nlp
