// What proof-reading asks the word services (modules qomzh40a, qomzi40a
// and qomzf40a): verification of one word with the verification
// dictionaries, compound decomposition, and the lookup services behind
// PrfLookupServices (analyses, word information, related entries,
// alternatives, spelling rules), each on a copy of the caller's request
// made a one-word request of the state's word record. The answers are read
// back from the state's result buffers, which grow while a service runs
// out of room.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/test_hooks.h"
#include "proof/proof_internal.h"
#include "proof/services.h"
#include "base/session.h"
#include "tokens/token_properties.h"
#include "dict/ana_services.h"
#include "dict/word_engine.h"
#include "services/lookup_services.h"

namespace nlp {

namespace {

// Statuses of the analysis service beyond the interface's list.
constexpr uint16_t kAnaNoValues = 102;

// ---- The lookup services as built -----------------------------------------------

uint16_t Analyse(NlpSession& session, NlpRequest& request, uint8_t alternatives) {
    return AnaServeAnalysis(request, session, alternatives);
}

uint16_t WordInfo(NlpSession& session, NlpRequest& request, uint8_t alternatives) {
    return AnaServeWordInfo(request, session, alternatives);
}

uint16_t Related(NlpSession& session, NlpRequest& request, uint8_t proofFlag) {
    return AnaServeThesaurus(request, session, proofFlag, 0);
}

// Answers through `list`, not through an output buffer. The strings found are handed over before
// the status is returned, so the list can have gained entries even when the status is not
// NLP_RC_OK.
uint16_t Alternatives(NlpSession& session, NlpRequest& request, PrfStringList& list) {
    const NlpWordRecord& word = request.words[0];
    AnaStringList found;
    const uint16_t status = AnaCollectAlternatives(session, request, reinterpret_cast<const uint8_t*>(word.text),
                                                   word.length, &found);
    for (uint32_t i = 0; i < found.count && i < kAnaMaxAlternatives; ++i) {
        PrfAddUniqueString(list, found.texts[i], found.lengths[i]);
    }
    return status;
}

// The lookup services hand a changed spelling to the word being checked.
uint16_t AttachSpelling(NlpSession& session, void*, const uint8_t* text, uint32_t length) {
    return PrfAddChangedSpelling(session, text, length);
}

// Each changed spelling comes back through the AttachSpelling callback while the rules run; the
// returned status says only how the run ended.
uint16_t SpellingRules(NlpSession& session, NlpRequest& request) {
    const NlpWordRecord& word = request.words[0];
    return AnaApplySpellingRules(session, request, reinterpret_cast<const uint8_t*>(word.text), word.length,
                                 AttachSpelling, nullptr);
}

constexpr PrfLookupServices kBuiltServices{Analyse, WordInfo, Related, Alternatives, SpellingRules};
// The functions below reach the lookup services through this table, so a replacement takes effect
// at their next call. Verification and decomposition do not go through it: they call the word
// engine directly.
NLP_TEST_WRITABLE PrfLookupServices g_services = kBuiltServices;

// A copy of the caller's request that asks about the state's one word in
// the given dictionaries, with `buffer` as its output.
NlpRequest OneWordRequest(PrfCall& call, const uint8_t* text, uint32_t length, uint16_t dictCount,
                          const uint8_t* dicts, const PrfBuffer* buffer) {
    ProofState& state = call.state;
    // The request made here points at the state's single word record and holds no copy of it. The
    // next PrfSetWordRecord therefore changes the word an earlier request asks about, so a request
    // must be used before another word is set.
    PrfSetWordRecord(state, text, length, 0);
    NlpRequest request = call.request;
    request.words = state.word;
    request.wordCount = 1;
    request.inputForm = NLP_FORM_WORD_LIST;
    // The caller's request may itself be a continuation (flag 1), but each one-word question is a
    // new one and must not inherit that flag.
    request.continuation = 0;
    request.dictCount = std::min<uint16_t>(dictCount, kMaxDicts);
    // Clears the caller's own dictionary list first, so that none of its entries remain behind a
    // shorter list. The count was limited to kMaxDicts just above, which bounds the copy that
    // follows.
    std::memset(request.dicts, 0, sizeof request.dicts);
    std::memcpy(request.dicts, dicts, request.dictCount);
    request.secondForm = nullptr;
    request.secondFormLength = 0;
    request.output = buffer != nullptr ? buffer->data : nullptr;
    request.outputSize = buffer != nullptr ? buffer->capacity : 0;
    request.outputUsed = 0;
    request.count = 0;
    return request;
}

// Runs a service into the buffer of `category`, growing it while the
// service answers that it is full.
template <typename Service>
uint16_t RunIntoBuffer(PrfCall& call, int category, const uint8_t* text, uint32_t length, Service service,
                       uint32_t* used) {
    ProofState& state = call.state;
    // The request is rebuilt on every turn: growing the buffer may move it, so the output pointer
    // and size of the previous turn can no longer be used. The loop ends when the service answers
    // anything but NLP_RC_FULL, or when PrfGrowBuffer refuses because the size limit is reached or
    // memory runs out.
    for (;;) {
        PrfBuffer& buffer = state.buffers[category];
        NlpRequest request = OneWordRequest(call, text, length, state.options.analysisCount,
                                            state.options.analysisDicts, &buffer);
        const uint16_t status = service(request);
        *used = std::min<uint32_t>(request.outputUsed, buffer.capacity);
        if (status != NLP_RC_FULL) return status;
        const uint16_t grown = PrfGrowBuffer(call.session, state, category);
        if (grown != NLP_RC_OK) return grown;
    }
}

// The words of a list written by the related-entries service: separated by
// the code page's blank.
template <typename Visit>
uint16_t ForEachListWord(const uint8_t* text, uint32_t length, uint16_t blank, bool ucs2, Visit visit) {
    const uint32_t width = ucs2 ? 2 : 1;
    uint32_t start = 0;
    // The pass where no whole character is left acts as a final separator, so the last word needs
    // no blank after it. With one-byte text "ab c" (length 4), the blank at 2 gives the two bytes
    // at 0, and the end at 4 gives the one byte at 3. In UCS-2 an odd last byte belongs to no
    // word.
    for (uint32_t at = 0; at <= length; at += width) {
        const bool end = at + width > length;
        // UCS-2 text is compared as big-endian units. The test for the end comes first, so nothing
        // is read beyond `length`.
        const bool separator = !end && (ucs2 ? get16be(text + at) == blank : text[at] == blank);
        if (!end && !separator) continue;
        // Blanks at the start, at the end or in a row leave an empty stretch, which is not
        // visited.
        if (at > start) {
            const uint16_t status = visit(text + start, at - start);
            // The first status other than NLP_RC_OK stops the walk and becomes the result; the
            // remaining words are not visited.
            if (status != NLP_RC_OK) return status;
        }
        start = at + width;
        if (end) break;
    }
    return NLP_RC_OK;
}

}  // namespace

#ifdef NLP_TEST_HOOKS
void PrfSetLookupServicesForTest(const PrfLookupServices& services) { g_services = services; }
void PrfResetLookupServicesForTest() { g_services = kBuiltServices; }
#endif

// ---- Reading the answers ----------------------------------------------------------

PrfAnalysisReader::PrfAnalysisReader(const uint8_t* answer, uint32_t size, bool tamil)
    : at_(answer), end_(answer + size), left_(0), tamil_(tamil) {
    // u8 word length, the word, u8 record count.
    if (size < 1 || 1u + answer[0] + 1u > size) {
        // The header does not fit in the answer. The record count stays 0, so Next answers false
        // at once.
        at_ = end_;
        return;
    }
    // For a word of 3 bytes the record count is at offset 4 and the first record at offset 5, so
    // the answer must hold at least 5 bytes.
    left_ = answer[1 + answer[0]];
    at_ = answer + 2 + answer[0];
}

// Checks a whole record before stepping over it. The position and the count move only on success,
// so a record that is cut short gives false on this and every later call. The entry may be partly
// filled then and must not be used. Its form pointers lead into the answer itself and last only as
// long as that buffer stays unchanged.
bool PrfAnalysisReader::Next(PrfAnalysisEntry* entry) {
    // tag[7], class, u16 reserved, u16 key; then (not in the Tamil form) a
    // form count, the forms, a value count and the values.
    constexpr uint32_t kHead = 12;
    // Beyond the 12-byte head at least one more byte must follow: the form count, or in the Tamil
    // form the 0 that may end an empty list.
    if (left_ == 0 || static_cast<uint32_t>(end_ - at_) < kHead + 1) return false;
    entry->classCode = at_[7];
    entry->ordinals = tamil_;
    const uint8_t* p = at_ + kHead;
    if (tamil_) {
        // Each form: an ordinal byte, a length byte and the form; a 0 ends them.
        entry->forms = p;
        entry->formCount = 0;
        while (p < end_ && *p != 0) {
            // The length byte p[1] may be read only once two bytes are known to be there. A form
            // of 3 bytes takes 5 in all: ordinal, length and text.
            if (end_ - p < 2 || static_cast<uint32_t>(end_ - p) < 2u + p[1]) return false;
            p += 2 + p[1];
            ++entry->formCount;
        }
        // The list ran to the end of the answer without its closing 0, so the record is
        // incomplete.
        if (p >= end_) return false;
        entry->formsEnd = p;
        at_ = p + 1;
    } else {
        entry->formCount = *p++;
        entry->forms = p;
        for (uint32_t i = 0; i < entry->formCount; ++i) {
            if (p >= end_ || static_cast<uint32_t>(end_ - p) < 1u + *p) return false;
            p += 1 + *p;
        }
        entry->formsEnd = p;
        if (p >= end_) return false;
        const uint32_t values = *p++;
        // The values are stepped over, not handed out. Each takes 4 bytes, so a count of 2 moves
        // the position 8 bytes past the count byte.
        if (static_cast<uint32_t>(end_ - p) < values * 4) return false;
        at_ = p + values * 4;
    }
    --left_;
    return true;
}

PrfFormReader::PrfFormReader(const PrfAnalysisEntry& entry)
    : at_(entry.forms), end_(entry.formsEnd), left_(entry.formCount), ordinals_(entry.ordinals) {}

bool PrfFormReader::Next(const uint8_t** text, uint32_t* length) {
    if (left_ == 0 || at_ >= end_) return false;
    // The ordinal byte is stepped over and not given to the caller, so both layouts yield just
    // text and length.
    if (ordinals_) ++at_;
    if (at_ >= end_ || static_cast<uint32_t>(end_ - at_) < 1u + *at_) return false;
    *length = *at_;
    *text = at_ + 1;
    at_ += 1 + *at_;
    --left_;
    return true;
}

// ---- The services ---------------------------------------------------------------------

uint16_t PrfVerifyWord(PrfCall& call, const uint8_t* text, uint32_t length) {
    ProofState& state = call.state;
    // Without verification dictionaries every word counts as not found, and the engine is not
    // asked.
    if (state.options.verifyCount == 0) return NLP_RC_NOT_FOUND;
    PrfVerdictProbe probe{};
    uint16_t status = 0;
    if (call.verdicts != nullptr) {
        // The record must hold this word before the verdicts are searched, because the search
        // takes its key from the record. The probe it fills is used again below to keep the new
        // verdict.
        PrfSetWordRecord(state, text, length, 0);
        if (PrfFindVerdict(*call.verdicts, state.wordRecord, &probe, &status)) return status;
    }
    NlpRequest& request = call.verify;
    // The verification request is built once per PrfCall and reused for its later words, which
    // saves copying the caller's whole request each time.
    if (!call.verifyReady) {
        request = OneWordRequest(call, text, length, state.options.verifyCount, state.options.verifyDicts, nullptr);
        request.verifySwitch = 1;
        request.nextWordClassSwitch = 0;
        request.nextWordOption = 0;
        call.verifyReady = true;
    } else {
        // Verification reads the request and writes only its stop handle.
        // The record is the word's already where the verdicts were asked.
        if (call.verdicts == nullptr) PrfSetWordRecord(state, text, length, 0);
        request.words = state.word;
        request.stopHandle = 0;
    }
    status = WrdOpVerify(call.session, request, NLP_FORM_TEXT);
    switch (status) {
        case NLP_RC_OK:
        case NLP_RC_PARTIAL:
        case NLP_RC_NOT_FOUND:
            // Only these three answers are kept as verdicts. A dictionary error or an internal
            // failure is not a property of the word, so it is not remembered.
            if (call.verdicts != nullptr) PrfKeepVerdict(*call.verdicts, probe, state.wordRecord, status);
            return status;
        case NLP_RC_BAD_DICT:
            return status;
        default:
            return ErrInternal(call.session, kPrfVerifyFailed);
    }
}

// On NLP_RC_OK the result points into the state's analysis buffer. The next analysis overwrites
// that buffer and may move it, so the answer must be read before then.
uint16_t PrfAnalyse(PrfCall& call, const uint8_t* text, uint32_t length, bool firstOfSentence,
                    const uint8_t** result, uint32_t* size) {
    *result = nullptr;
    *size = 0;
    // Alternatives are asked for only at the first word of a sentence, and only when the request's
    // option is set.
    const uint8_t alternatives = firstOfSentence && call.state.options.alternatives != 0 ? 1 : 0;
    uint32_t used = 0;
    const uint16_t status = RunIntoBuffer(
        call, kPrfAnalysis, text, length,
        [&](NlpRequest& request) { return g_services.analyse(call.session, request, alternatives); }, &used);
    switch (status) {
        case NLP_RC_OK:
            *result = call.state.buffers[kPrfAnalysis].data;
            *size = used;
            return status;
        // These statuses go back to the caller unchanged, with a null result and size 0.
        // NLP_RC_NO_MEMORY is also what PrfGrowBuffer answers at its size limit, so an answer too
        // large to hold ends here and not as an internal error.
        case kAnaNoValues:
        case NLP_RC_PARTIAL:
        case NLP_RC_NOT_FOUND:
        case NLP_RC_NOTHING_FOUND:
        case NLP_RC_LOAD_NO_MEMORY:
        case NLP_RC_NO_ENTRY:
        case NLP_RC_NO_MEMORY:
            return status;
        default:
            return ErrInternal(call.session, kPrfAnalyseFailed);
    }
}

// Verifies every form listed for the word and attaches to the token those the verification
// dictionaries do not know. It shares the kPrfInfo buffer with PrfRelatedEntries, so each call
// replaces the other's answer. SetUp makes that buffer only when word information or related
// entries are requested.
uint16_t PrfWordInfo(PrfCall& call, const uint8_t* text, uint32_t length, TokenId token) {
    uint32_t used = 0;
    uint16_t status = RunIntoBuffer(
        call, kPrfInfo, text, length,
        [&](NlpRequest& request) { return g_services.wordInfo(call.session, request, 0); }, &used);
    if (status == NLP_RC_NO_ENTRY || status == NLP_RC_NOT_FOUND || status == NLP_RC_NOTHING_FOUND) {
        return NLP_RC_OK;
    }
    if (status != NLP_RC_OK) return status;

    // u8 word length, the word, u8 record count; each record: the 8-byte
    // class record, u16 0, u16 rule set, u8 cell count; each cell: u16 cell
    // number, u8 form count, the forms, u8 value count, the values.
    const uint8_t* answer = call.state.buffers[kPrfInfo].data;
    const uint8_t* end = answer + used;
    // For a word of 3 bytes, 5 bytes must be present before the record count at offset 4 is read.
    // Here and below an answer that is cut short ends the walk with NLP_RC_OK, and properties
    // already added stay.
    if (used < 2 || 2u + answer[0] > used) return NLP_RC_OK;
    uint32_t records = answer[1 + answer[0]];
    const uint8_t* p = answer + 2 + answer[0];
    for (; records > 0; --records) {
        // The fixed part of a record is 8 + 2 + 2 + 1 = 13 bytes, which puts the cell count at
        // offset 12.
        if (end - p < 13) return NLP_RC_OK;
        uint32_t cells = p[12];
        p += 13;
        for (; cells > 0; --cells) {
            if (end - p < 3) return NLP_RC_OK;
            uint32_t forms = p[2];
            p += 3;
            for (; forms > 0; --forms) {
                if (p >= end || static_cast<uint32_t>(end - p) < 1u + *p) return NLP_RC_OK;
                const uint8_t* form = p + 1;
                const uint32_t formLength = *p;
                p += 1 + formLength;
                // Verification is given no output buffer, so the answer being walked stays in
                // place and `p` and `form` remain valid.
                status = PrfVerifyWord(call, form, formLength);
                if (status == NLP_RC_NOT_FOUND) {
                    status = PrfAddResultProperty(call, NLP_TPROP_RESULT_WORD_INFO, token, 0xFF, form, formLength,
                                                  nullptr);
                    if (status != NLP_RC_OK) return status;
                } else if (status != NLP_RC_OK && status != NLP_RC_PARTIAL) {
                    return status;
                }
            }
            if (p >= end) return NLP_RC_OK;
            const uint32_t values = *p++;
            if (static_cast<uint32_t>(end - p) < values * 4) return NLP_RC_OK;
            p += values * 4;
        }
    }
    return NLP_RC_OK;
}

// Verifies each word of the related lists and attaches those not fully known, together with the
// class of their group.
uint16_t PrfRelatedEntries(PrfCall& call, const uint8_t* text, uint32_t length, TokenId token) {
    uint32_t used = 0;
    uint16_t status = RunIntoBuffer(
        call, kPrfInfo, text, length,
        [&](NlpRequest& request) { return g_services.related(call.session, request, 1); }, &used);
    if (status == NLP_RC_NO_ENTRY || status == NLP_RC_NOTHING_FOUND || status == NLP_RC_NOT_FOUND ||
        status == NLP_RC_FILTERED_OUT) {
        return NLP_RC_OK;
    }
    if (status != NLP_RC_OK) return status;

    // Records {u8 kind; u16 length; payload}: kind 2 holds the class code of
    // the group that follows, kind 7 a list of related words.
    constexpr uint8_t kKindClass = 2;
    constexpr uint8_t kKindList = 7;
    const NlpSession& session = call.session;
    const bool ucs2 = session.currentCodePage != nullptr && session.currentCodePage->codePage == NLP_CCSID_UCS2;
    const uint8_t* answer = call.state.buffers[kPrfInfo].data;
    uint32_t at = 0;
    // Stays 0xFF for lists that come before the first class record; after that, each list takes
    // the class most recently read.
    uint8_t classByte = 0xFF;
    while (at + 3 <= used) {
        const uint8_t kind = answer[at];
        const uint32_t payload = get16le(answer + at + 1);
        // A record takes 3 bytes more than its payload: a length of 4 moves the position by 7.
        // Records of other kinds are stepped over the same way, and one that runs past the used
        // bytes ends the walk.
        if (at + 3 + payload > used) break;
        const uint8_t* p = answer + at + 3;
        if (kind == kKindClass && payload >= 1) classByte = PrfClassBit(p[0]);
        if (kind == kKindList) {
            status = ForEachListWord(p, payload, call.state.blankChar, ucs2, [&](const uint8_t* w, uint32_t n) {
                uint16_t known = PrfVerifyWord(call, w, n);
                // A partly verified word is attached here as well, whereas PrfWordInfo reports
                // only forms that are not found at all.
                if (known == NLP_RC_NOT_FOUND || known == NLP_RC_PARTIAL) {
                    return PrfAddResultProperty(call, NLP_TPROP_RESULT_RELATED, token, classByte, w, n, nullptr);
                }
                return known == NLP_RC_OK ? static_cast<uint16_t>(NLP_RC_OK) : known;
            });
            if (status != NLP_RC_OK) return status;
        }
        at += 3 + payload;
    }
    return NLP_RC_OK;
}

uint16_t PrfCollectAlternatives(PrfCall& call, const uint8_t* text, uint32_t length, PrfStringList& list) {
    ProofState& state = call.state;
    NlpRequest request = OneWordRequest(call, text, length, state.options.analysisCount,
                                        state.options.analysisDicts, nullptr);
    return g_services.alternatives(call.session, request, list);
}

uint16_t PrfApplySpellingRules(PrfCall& call, const uint8_t* text, uint32_t length) {
    ProofState& state = call.state;
    NlpRequest request = OneWordRequest(call, text, length, state.options.analysisCount,
                                        state.options.analysisDicts, nullptr);
    return g_services.spellingRules(call.session, request);
}

// On NLP_RC_OK the result points into the decomposition buffer and holds until the next
// decomposition. SetUp makes that buffer only when the decompose option is set.
uint16_t PrfDecompose(PrfCall& call, const uint8_t* text, uint32_t length, const uint8_t** result,
                      uint32_t* size) {
    *result = nullptr;
    *size = 0;
    uint32_t used = 0;
    uint16_t status = NLP_RC_OK;
    for (;;) {
        status = RunIntoBuffer(
            call, kPrfDecomposition, text, length,
            [&](NlpRequest& request) {
                request.decomposeOption = 0;
                return WrdOpDecompose(call.session, request);
            },
            &used);
        // RunIntoBuffer grows the buffer only for NLP_RC_FULL. The engine's other answer for lack
        // of room is handled here by growing the same buffer and asking again, until PrfGrowBuffer
        // refuses.
        if (status != NLP_RC_BUFFER_TOO_SMALL) break;
        const uint16_t grown = PrfGrowBuffer(call.session, call.state, kPrfDecomposition);
        if (grown != NLP_RC_OK) return grown;
    }
    switch (status) {
        case NLP_RC_OK:
            *result = call.state.buffers[kPrfDecomposition].data;
            *size = used;
            return status;
        // The caller needs to know only whether there is a decomposition, so these three answers
        // become one, and a partial result is not handed out.
        case NLP_RC_NO_DECOMPOSITION:
        case NLP_RC_PARTIAL:
        case NLP_RC_NOT_FOUND:
            return NLP_RC_NOT_FOUND;
        default:
            return ErrInternal(call.session, kPrfDecomposeFailed);
    }
}

}  // namespace nlp
