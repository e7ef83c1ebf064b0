// The adapters of the word operations (module qomzsh0a): each fills the
// session's engine request from the caller's NlpRequest, runs the driver
// and hands the results back with interface statuses. NlpEntry serves
// NLP_FN_VERIFY (input form 1) and NLP_FN_DEHYPHENATE through them; the
// tokeniser's abbreviation check and token handlers call them with request
// blocks of their own.
#include <cstring>

#include "core/error.h"
#include "core/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/operations.h"
#include "dict/word_engine.h"

namespace nlp {
namespace {

constexpr ErrorSite kVerifyFailed{592, "qomzsh0a"};
constexpr ErrorSite kDehyphenateFailed{337, "qomzsh0a"};

constexpr uint8_t kDoneFlag = 1;

void ClearDoneFlags(NlpWordRecord* words, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) words[i].kind = 0;
}

void MapWordStatuses(NlpWordRecord* words, uint16_t count, bool setDone) {
    for (uint16_t i = 0; i < count; ++i) {
        if (setDone) words[i].kind = kDoneFlag;
        words[i].status = WrdMapStatus(words[i].status);
    }
}

uint16_t Finish(NlpSession& session, EngineRequest& engine, const ErrorSite& site) {
    const uint16_t status = WrdMapStatus(engine.status);
    if (status == NLP_RC_INTERNAL) ErrRecord(session, site);
    return status;
}

}  // namespace

uint16_t WrdOpVerify(NlpSession& session, NlpRequest& request, int form) {
    if (request.wordCount == 0 || request.words == nullptr) return NLP_RC_NO_WORDS;
    if (session.engineRequest == nullptr) return ErrInternal(session, kVerifyFailed);
    EngineRequest& engine = WrdSetupRequest(WRD_OP_VERIFY, request.output, request.outputSize, session.dicts,
                                            request.dictCount, request.dicts, session);
    engine.words = request.words;
    engine.wordCount = request.wordCount;
    engine.verifySwitch = request.verifySwitch;
    engine.nextWordSwitch = request.nextWordClassSwitch;
    engine.nextWordOption = request.nextWordOption;
    engine.options = form == NLP_FORM_WORD_LIST ? 0 : 1;
    if (engine.nextWordSwitch != 0) engine.side->carriedClass = session.carriedWordClass;
    ClearDoneFlags(request.words, request.wordCount);
    WrdRunOperation(engine);
    MapWordStatuses(request.words, request.wordCount, true);
    if (engine.nextWordSwitch != 0) session.carriedWordClass = engine.side->carriedClass;
    request.stopHandle = engine.handleOut;
    return Finish(session, engine, kVerifyFailed);
}

uint16_t WrdOpDehyphenate(NlpSession& session, NlpRequest& request) {
    if (request.output == nullptr || request.outputSize == 0) return NLP_RC_NO_OUTPUT;
    if (request.wordCount == 0 || request.words == nullptr) return NLP_RC_NO_WORDS;
    if (session.engineRequest == nullptr) return ErrInternal(session, kDehyphenateFailed);
    EngineRequest& engine = WrdSetupRequest(WRD_OP_DEHYPHENATE, request.output, request.outputSize, session.dicts,
                                            request.dictCount, request.dicts, session);
    engine.words = request.words;
    engine.wordCount = request.wordCount;
    engine.verifySwitch = request.verifySwitch;
    engine.nextWordSwitch = 0;
    engine.options = 0;
    WrdRunOperation(engine);
    request.outputUsed = engine.used;
    return Finish(session, engine, kDehyphenateFailed);
}

uint16_t WrdServeVerifyList(NlpSession& session, NlpRequest& request) {
    return WrdOpVerify(session, request, NLP_FORM_WORD_LIST);
}

uint16_t WrdServeDehyphenate(NlpSession& session, NlpRequest& request) { return WrdOpDehyphenate(session, request); }

uint16_t WrdVerifyOneWord(NlpSession& session, const NlpWordRecord& word, uint16_t dictCount, const uint8_t* dictIds) {
    NlpRequest request{};
    NlpWordRecord record = word;
    record.groupFlags = 0;
    request.handle = session.handle;
    request.words = &record;
    request.wordCount = 1;
    request.dictCount = dictCount > kMaxDicts ? kMaxDicts : dictCount;
    std::memcpy(request.dicts, dictIds, request.dictCount);
    request.verifySwitch = 1;
    request.inputForm = NLP_FORM_WORD_LIST;
    const uint16_t status = WrdOpVerify(session, request, NLP_FORM_WORD_LIST);
    if (status != NLP_RC_OK && status != NLP_RC_NOT_FOUND) return status;
    return record.status;
}

int WrdCandidateValues(const NlpSession&, uint16_t*, int) { return 0; }

}  // namespace nlp
