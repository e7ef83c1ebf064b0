// Proof-reading requests (modules qomzc40a and qomzs40a): the request
// checks, the session's ProofState with its six buffers, and the sentence
// loop that tokenises the caller's text one sentence at a time into token
// area B and walks it. NlpEntry calls PrfCheckText for NLP_FN_PROOF and
// NLP_FN_PROOF_EXTENDED; session close calls PrfFreeState.
//
// A new request (continuation flag 0) is checked first; only a request
// that passes saves its options, so a refused one leaves the state and its
// walk as they were. A continuation (flag 1) must bring the same options
// and dictionary sets (in any order) and resumes at the token whose
// results did not fit.
#include <algorithm>
#include <cstring>

#include "text/codepage.h"
#include "base/memory.h"
#include "proof/proof_internal.h"
#include "base/session.h"
#include "text/text_source.h"
#include "tokenise/driver.h"

namespace nlp {

namespace {

constexpr uint16_t kJapanese = 10564;
constexpr uint8_t kMaxLevel = 4;
constexpr uint8_t kMaxJapaneseLevel = 5;

// Language indexes of the dictionaries whose engines give no word
// information.
bool IsEngineLanguageIndex(uint8_t index) {
    return index == 10 || index == 17 || index == 18 || (index >= 26 && index <= 34) || index == 36;
}

// Marker bits of a slot (header byte 1 of a compiled dictionary).
constexpr uint32_t kMarkerAnalysis = 0x20;
constexpr uint32_t kMarkerDecomposition = 0x10;
constexpr uint32_t kMarkerFlag8 = 0x08;
constexpr uint32_t kMarkerRelated = 0x04;

struct CategorySize {
    uint32_t first = 0;
    uint32_t step = 0;
};
constexpr CategorySize kCategorySizes[kPrfCategoryCount + 1] = {
    {0, 0}, {4096, 4096}, {4096, 1024}, {256, 256}, {8192, 2048}, {128, 128}, {128, 128},
};
// The result buffers grow no further than this; the sentence buffer no
// further than the token pool can use.
constexpr uint32_t kResultBufferLimit = 1u << 20;

// More tokens than a sentence and the markers read with it can hold.
constexpr uint32_t kSentenceTokenBound = 4096;

bool IsFlag(uint8_t value) { return value <= 1; }

// The options a request brings, masked to its own function code.
PrfOptions OptionsOf(const NlpRequest& request) {
    PrfOptions o{};
    const bool extended = request.function == NLP_FN_PROOF_EXTENDED;
    o.function = request.function;
    o.level = request.proofLevel;
    o.verifyFirst = request.proofSwitchD4;
    o.normalised = request.normalisedSpelling;
    o.decompose = request.proofSwitchD8;
    o.baseForms = request.proofSwitchDA;
    o.wordInfo = extended ? request.proofSwitchD9 : 0;
    o.related = extended ? request.proofSwitchD6 : 0;
    o.sentenceStarts = extended ? 0 : request.proofSwitchD2;
    o.alternatives = request.analyseAlternatives;
    o.analysisCount = request.dictCount;
    std::memcpy(o.analysisDicts, request.dicts, std::min<size_t>(request.dictCount, kMaxDicts));
    o.verifyCount = request.dictCount2;
    std::memcpy(o.verifyDicts, request.dicts2, std::min<size_t>(request.dictCount2, kMaxDicts));
    return o;
}

bool SameSet(uint16_t count, const uint8_t* a, const uint8_t* b) {
    const size_t n = std::min<size_t>(count, kMaxDicts);
    uint8_t x[kMaxDicts];
    uint8_t y[kMaxDicts];
    std::memcpy(x, a, n);
    std::memcpy(y, b, n);
    std::sort(x, x + n);
    std::sort(y, y + n);
    return std::memcmp(x, y, n) == 0;
}

bool SameOptions(const PrfOptions& a, const PrfOptions& b) {
    return a.function == b.function && a.level == b.level && a.verifyFirst == b.verifyFirst &&
           a.normalised == b.normalised && a.decompose == b.decompose && a.baseForms == b.baseForms &&
           a.wordInfo == b.wordInfo && a.related == b.related && a.sentenceStarts == b.sentenceStarts &&
           a.alternatives == b.alternatives && a.analysisCount == b.analysisCount &&
           a.verifyCount == b.verifyCount && SameSet(a.analysisCount, a.analysisDicts, b.analysisDicts) &&
           SameSet(a.verifyCount, a.verifyDicts, b.verifyDicts);
}

// PrfCheckRequest. `fresh`: the state was made by this call (a continuation
// has nothing to continue).
uint16_t CheckRequest(const NlpSession& session, const NlpRequest& request, const ProofState& state, bool fresh) {
    if (request.words == nullptr) return NLP_RC_NO_WORD_LIST;
    if (request.wordCount == 0) return NLP_RC_NO_WORDS;
    if (request.output == nullptr || request.outputSize == 0) return NLP_RC_NO_OUTPUT;
    const bool extended = request.function == NLP_FN_PROOF_EXTENDED;
    if (request.continuation == 0) {
        if (request.inputForm != NLP_FORM_TEXT) return NLP_RC_BAD_INPUT_FORM;
        if (extended && !IsFlag(request.proofSwitchD6)) return NLP_RC_BAD_OPT_D6;
        if (extended && !IsFlag(request.proofSwitchD9)) return NLP_RC_BAD_OPT_D9;
        if (!IsFlag(request.proofSwitchDA)) return NLP_RC_BAD_OPT_DA;
        const uint8_t maxLevel = session.languageId == kJapanese ? kMaxJapaneseLevel : kMaxLevel;
        if (request.proofLevel > maxLevel) return NLP_RC_BAD_PROOF_LEVEL;
        if (!IsFlag(request.normalisedSpelling)) return NLP_RC_BAD_OPT_130;
        if (!IsFlag(request.proofSwitchD4)) return NLP_RC_BAD_OPT_D4;
        if (!IsFlag(request.proofSwitchD8)) return NLP_RC_BAD_OPT_D8;
        if (!extended && !IsFlag(request.proofSwitchD2)) return NLP_RC_BAD_OPT_D2;
        return NLP_RC_OK;
    }
    if (request.continuation == 1) {
        if (request.inputForm != NLP_FORM_TEXT) return NLP_RC_CONT_OTHER_FORM;
        if (fresh) return NLP_RC_BAD_SESSION;
        if (!SameOptions(state.options, OptionsOf(request))) return NLP_RC_PROOF_OPTIONS_DIFFER;
        return NLP_RC_OK;
    }
    return NLP_RC_NO_CONTINUATION;
}

// The byte of the session code page for an internal code below 256 (the
// character itself in UCS-2).
uint16_t CharOf(const NlpSession& session, uint8_t code, uint16_t ucs2) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || page->codePage == NLP_CCSID_UCS2 || page->fromInternal == nullptr) return ucs2;
    return page->fromInternal[code];
}

bool MakeBuffer(ProofState& state, int category) {
    if (state.buffers[category].data != nullptr) return true;
    const uint32_t size = kCategorySizes[category].first;
    state.buffers[category].data = static_cast<uint8_t*>(MemAlloc(size));
    if (state.buffers[category].data == nullptr) return false;
    state.buffers[category].capacity = size;
    return true;
}

void FreeBuffers(ProofState& state) {
    for (PrfBuffer& buffer : state.buffers) {
        MemFree(buffer.data);
        buffer = PrfBuffer{};
    }
}

// Frees the session's state and forgets token area B, which lay in it.
void DropState(NlpSession& session) {
    PrfFreeState(session.proof);
    session.proof = nullptr;
    SesSetTokenArea(session, kTokenAreaB, nullptr, 0);
}

// PrfSetUp. Mode 0 makes the buffers every request uses and registers the
// sentence buffer as token area B; mode 1 prepares a new request: the class
// mask, the buffers its options need and the code page's characters.
uint16_t SetUp(NlpSession& session, ProofState& state, int mode) {
    if (mode == 0) {
        for (int category : {kPrfAnalysis, kPrfSentence, kPrfResultText, kPrfJoinedText}) {
            if (!MakeBuffer(state, category)) return ErrInternal(session, kPrfSetUpFailed);
        }
        const PrfBuffer& sentence = state.buffers[kPrfSentence];
        SesSetTokenArea(session, kTokenAreaB, sentence.data, sentence.capacity);
        return NLP_RC_OK;
    }
    static constexpr uint8_t kClassMasks[] = {0xff, 0x40, 0x50, 0x60, 0x70, 0x00};
    state.classMask = kClassMasks[std::min<uint8_t>(state.options.level, kMaxJapaneseLevel)];
    if ((state.options.related != 0 || state.options.wordInfo != 0) && !MakeBuffer(state, kPrfInfo)) {
        return ErrInternal(session, kPrfSetUpFailed);
    }
    if (state.options.decompose != 0 && !MakeBuffer(state, kPrfDecomposition)) {
        return ErrInternal(session, kPrfSetUpFailed);
    }
    // The characters are taken for every new request: the caller's code
    // page may differ from the last request's.
    state.hyphenChar = CharOf(session, 28, '-');
    state.blankChar = CharOf(session, 191, ' ');
    state.slashChar = CharOf(session, 190, '/');
    state.stopChar = CharOf(session, 63, '.');
    state.apostropheChar = CharOf(session, 27, '\'');
    return NLP_RC_OK;
}

// PrfDictionaryKinds over the analysis dictionaries.
uint16_t DictionaryKinds(const NlpSession& session, const PrfOptions& options, PrfDictKinds* kinds) {
    *kinds = PrfDictKinds{};
    if (options.analysisCount > kMaxDicts) return NLP_RC_BAD_DICT_COUNT;
    for (uint16_t i = 0; i < options.analysisCount; ++i) {
        const uint8_t id = options.analysisDicts[i];
        if (id < 1 || id > kMaxDicts) return NLP_RC_BAD_DICT;
        const DictSlot& slot = session.dicts[id - 1];
        if ((slot.open & kSlotOpen) == 0) return NLP_RC_BAD_DICT;
        const uint32_t marker = slot.flags & kSlotMarkerMask;
        if ((marker & kMarkerAnalysis) != 0) {
            kinds->analysis = true;
            if (!IsEngineLanguageIndex(slot.languageIndex)) kinds->wordInfo = true;
        }
        if ((marker & kMarkerRelated) != 0) kinds->related = true;
        if ((marker & kMarkerDecomposition) != 0) kinds->decomposition = true;
        if ((marker & kMarkerFlag8) != 0) kinds->flag8 = true;
    }
    return NLP_RC_OK;
}

// Tokenises the next sentence into token area B (the first one of the text
// when `continued` is false). A sentence that does not fit grows the buffer
// and is tokenised again. Answers the tokeniser's status: NLP_RC_END (the
// last sentence, or no text left), NLP_RC_STEP_LIMIT (a sentence, more text
// follows), or a failure; *first := the sentence's first token.
uint16_t TokeniseSentence(PrfCall& call, bool continued, TokenId* first) {
    NlpSession& session = call.session;
    ProofState& state = call.state;
    for (;;) {
        NlpRequest step{};
        step.handle = call.request.handle;
        step.function = NLP_FN_TOKENIZE_FULL;
        step.continuation = continued ? 1 : 0;
        step.stepLimit = 1;
        step.words = call.request.words;
        step.wordCount = call.request.wordCount;
        step.codePage = call.request.codePage;
        step.languageId = call.request.languageId;
        step.dictCount = std::min<uint16_t>(state.options.analysisCount, kMaxDicts);
        std::memcpy(step.dicts, state.options.analysisDicts, step.dictCount);
        step.abbrevRecord = call.request.abbrevRecord;
        step.abbrevCheck = call.request.abbrevCheck;

        uint8_t more = 0;
        session.activeArea = &session.areaB;
        const uint16_t status = TokRunDriver(session, step, &more, first);
        session.activeArea = &session.areaA;
        state.tokeniserMore = more;
        state.stopRecord = step.contRecord;
        state.stopText = step.contText;
        if (status != NLP_RC_BUFFER_TOO_SMALL && status != NLP_RC_FULL) return status;
        const uint16_t grown = PrfGrowBuffer(session, state, kPrfSentence);
        if (grown != NLP_RC_OK) return grown;
    }
}

// PrfRun: the sentence loop.
uint16_t Run(PrfCall& call) {
    ProofState& state = call.state;
    for (;;) {
        if (state.current == 0) {
            if (state.started && state.tokeniserMore == 0) return NLP_RC_OK;  // the text is done
            TokenId first = 0;
            const uint16_t status = TokeniseSentence(call, state.started, &first);
            if (status != NLP_RC_END && status != NLP_RC_STEP_LIMIT) return status;
            state.started = true;
            if (status == NLP_RC_END) state.tokeniserMore = 0;
            if (first == 0) return NLP_RC_OK;
            state.current = first;
        }
        const uint16_t status = PrfWalkSentence(call);
        if (status != NLP_RC_OK) return status;
        state.current = 0;
    }
}

// The place after which the results stop: the last character of the
// nearest sentence token with text before the current one, and the
// caller's record that holds it.
void ContinuationPoint(PrfCall& call) {
    NlpSession& session = call.session;
    NlpRequest& request = call.request;
    request.contRecord = nullptr;
    request.contText = nullptr;
    const bool ucs2 = session.currentCodePage != nullptr && session.currentCodePage->codePage == NLP_CCSID_UCS2;
    TokenId token = call.state.current;
    for (uint32_t guard = 0; guard < kSentenceTokenBound; ++guard) {
        TokenId prev = 0;
        if (TokGetPrev(session, token, &prev) != NLP_RC_OK) return;
        token = prev;
        const uint32_t components = TokCountComponents(session, token);
        TokenNode node{};
        if (!TokLoad(session, components != 0 ? TokGetComponent(session, token, components) : token, &node)) return;
        if (node.text == nullptr || node.length == 0) continue;
        const uint32_t width = (ucs2 || (node.flags & NLP_TOK_FLAG_TWO_BYTE) != 0) && node.length >= 2 ? 2 : 1;
        const char* last = reinterpret_cast<const char*>(node.text) + node.length - width;
        request.contText = last;
        for (uint32_t i = 0; i < request.wordCount; ++i) {
            NlpWordRecord& record = request.words[i];
            if (record.text != nullptr && record.length != 0 && last >= record.text &&
                last < record.text + record.length) {
                request.contRecord = &record;
                break;
            }
        }
        return;
    }
}

// Whether the call asks the word engine about its words nothing but
// verification (the tokeniser's own checks between sentences aside): no
// analyses, decompositions, alternatives or spelling rules. Then a word's
// verdict is the same wherever the call meets it, and the call keeps them.
bool OnlyVerification(const ProofState& state, const NlpRequest& request) {
    const PrfOptions& o = state.options;
    if (o.verifyFirst == 0 || o.verifyCount == 0) return false;
    if (o.analysisCount != 0 && state.kinds.analysis) return false;
    if (o.decompose != 0 && state.kinds.decomposition) return false;
    return o.alternatives == 0 && request.spellChangeRules == 0;
}

TokenId FirstResultToken(const NlpSession& session) {
    TokenId first = 0;
    return TokGetNext(session, TokChainAnchor(session), &first) == NLP_RC_OK ? first : 0;
}

}  // namespace

uint16_t PrfGrowBuffer(NlpSession& session, ProofState& state, int category) {
    if (category < 1 || category > kPrfCategoryCount) return ErrInternal(session, kPrfBadCategory);
    PrfBuffer& buffer = state.buffers[category];
    if (category == kPrfSentence && buffer.capacity >= kTokPoolLimit) return NLP_RC_BUFFER_TOO_SMALL;
    if (category != kPrfSentence && buffer.capacity >= kResultBufferLimit) return NLP_RC_NO_MEMORY;
    const uint32_t capacity = buffer.capacity + kCategorySizes[category].step;
    auto* grown = static_cast<uint8_t*>(MemRealloc(buffer.data, capacity));
    if (grown == nullptr) return NLP_RC_NO_MEMORY;
    buffer.data = grown;
    buffer.capacity = capacity;
    if (category == kPrfSentence) SesSetTokenArea(session, kTokenAreaB, grown, capacity);
    return NLP_RC_OK;
}

void PrfFreeState(ProofState* state) {
    if (state == nullptr) return;
    FreeBuffers(*state);
    PrfFreeVerdicts(state->verdicts);
    MemFree(state);
}

uint16_t PrfCheckText(NlpSession& session, NlpRequest& request) {
    request.chainId = 0;
    bool fresh = false;
    if (session.proof == nullptr) {
        session.proof = static_cast<ProofState*>(MemCalloc(1, sizeof(ProofState)));
        if (session.proof == nullptr) return NLP_RC_NO_MEMORY;
        session.proof->word = &session.proof->wordRecord;
        fresh = true;
    }
    ProofState& state = *session.proof;
    uint16_t status = CheckRequest(session, request, state, fresh);
    if (status != NLP_RC_OK) {
        if (fresh) DropState(session);
        return status;
    }
    const bool isNew = request.continuation != 1;
    session.savedInputForm = request.inputForm;
    if (isNew) state.options = OptionsOf(request);
    if (fresh) {
        status = SetUp(session, state, 0);
        if (status != NLP_RC_OK) {
            DropState(session);
            return status;
        }
    }

    session.activeArea = &session.areaA;
    status = TokInitPool(session);
    if (status == NLP_RC_BUFFER_TOO_SMALL) {
        // A new request that cannot lay out its pool leaves nothing to
        // continue: a continuation would resume an earlier request's walk.
        request.moreToCome = isNew ? 0 : 1;
        if (isNew) state.current = 0;
        return status;
    }
    if (status != NLP_RC_OK) return ErrInternal(session, kPrfPoolFailed);
    state.lastResult = TokChainAnchor(session);

    if (isNew) {
        state.current = 0;
        state.started = false;
        state.sentenceNumber = 0;
        state.wordNumber = 0;
        state.tokeniserMore = 0;
        state.stopRecord = nullptr;
        state.stopText = nullptr;
        state.marks = PrfMarks{};
        state.run = PrfMarkerRun{};
        status = DictionaryKinds(session, state.options, &state.kinds);
        if (status == NLP_RC_OK) status = SetUp(session, state, 1);
        if (status != NLP_RC_OK) return status;
    }

    PrfCall call{session, request, state};
    if (OnlyVerification(state, request)) call.verdicts = PrfOpenVerdicts(state);
    state.call = &call;
    state.result = 0;
    status = Run(call);
    state.call = nullptr;
    state.result = 0;

    if (status == NLP_RC_OK) {
        request.contRecord = state.stopRecord;
        request.contText = state.stopText;
        request.chainId = FirstResultToken(session);
        request.moreToCome = 0;
    } else if (status == NLP_RC_FULL) {
        request.moreToCome = 1;
        ContinuationPoint(call);
        request.chainId = FirstResultToken(session);
        if (request.chainId == 0) status = NLP_RC_BUFFER_TOO_SMALL;
    } else {
        request.moreToCome = 0;
        state.current = 0;
    }
    return status;
}

}  // namespace nlp
