// Word pairs of a user dictionary, the worker of NLP_FN_ADD_PAIRS (20;
// module ruxaddm): the words of two pair lists of the same shape are added
// in step, each word of the first list with the word at the same place in
// the second as its paired word. Called by NlpEntry's dispatch.
//
// A pair list, in the caller's memory: {u8 n; n bytes; u8 group count G;
// G groups}; a group {12 bytes; u8 entry count E; E entries}; an entry
// {2 bytes; u8 word count K; K words {u8 length; bytes}; u8 item count M;
// M items of 4 bytes}. Only the counts and the words are read; the lists
// have the same shape when G is not 0 and equal in both, and so are E per
// group and K per entry (word lengths and item counts may differ).
#include <cstring>

#include "addenda/add_requests.h"
#include "addenda/add_words.h"
#include "base/session.h"
#include "dict/dictionary.h"

namespace nlp {

namespace {

constexpr ErrorSite kSecondNotBuilt{450, "/ruxaddm"};
constexpr ErrorSite kFirstNotBuilt{474, "/ruxaddm"};

constexpr size_t kGroupHead = 12;
constexpr size_t kEntryHead = 2;
constexpr size_t kItemBytes = 4;
constexpr int kReplaceMerge = 2;

// Reads a pair list forward by its counts.
struct PairReader {
    const uint8_t* at = nullptr;
    uint8_t Count() { return *at++; }
    void Skip(size_t n) { at += n; }
    const uint8_t* Word(uint8_t* length) {
        *length = *at++;
        const uint8_t* word = at;
        at += *length;
        return word;
    }
};

// Builds one word of a pair list into `out` (kWordBufferSize bytes).
bool BuildPairWord(NlpSession& session, const DictSlot& slot, const uint8_t* handle, const uint8_t* text,
                   uint8_t length, uint8_t* out, size_t* outLength) {
    NlpWordRecord record{};
    record.text = reinterpret_cast<const char*>(text);
    record.length = length;
    EngineRequest& engine =
        AddSetupEngine(session, WRD_OP_USER_LOOKUP, handle, 1, &record, 1, WrdSlotLanguageIndex(slot));
    if (!AddBuildWord(engine)) return false;
    const WordEngine& e = *engine.engine;
    std::memcpy(out, e.word, e.length);
    *outLength = e.length;
    return true;
}

uint16_t AddPair(NlpSession& session, const DictSlot& slot, const uint8_t* handle, const uint8_t* first,
                 uint8_t firstLength, const uint8_t* second, uint8_t secondLength) {
    uint8_t paired[kWordBufferSize];
    size_t pairedLength = 0;
    if (!BuildPairWord(session, slot, handle, second, secondLength, paired, &pairedLength)) {
        return ErrInternal(session, kSecondNotBuilt);
    }
    uint8_t word[kWordBufferSize];
    size_t wordLength = 0;
    if (!BuildPairWord(session, slot, handle, first, firstLength, word, &wordLength)) {
        return ErrInternal(session, kFirstNotBuilt);
    }
    AddEntryFields fields;
    fields.pair.bytes = paired;
    fields.pair.length = static_cast<uint16_t>(pairedLength);
    return AddAddWord(session, slot.openFileId, word, wordLength, fields, kReplaceMerge, false);
}

}  // namespace

uint16_t AddServeAddPairs(NlpSession& session, NlpRequest& request) {
    if (request.codePage == 0) return NLP_RC_NOT_AVAILABLE;
    if (request.pairList1 == nullptr || request.pairList2 == nullptr) return NLP_RC_NO_OUTPUT;
    DictSlot* slot = nullptr;
    uint16_t status = AddRequestSlot(session, request.dictCount, request.dicts, &slot);
    if (status != NLP_RC_OK) return status;

    PairReader a{request.pairList1};
    PairReader b{request.pairList2};
    a.Skip(a.Count());
    b.Skip(b.Count());
    const uint8_t groups = a.Count();
    if (groups == 0 || groups != b.Count()) return NLP_RC_PAIR_MISMATCH;
    for (uint8_t g = 0; g < groups; ++g) {
        a.Skip(kGroupHead);
        b.Skip(kGroupHead);
        const uint8_t entries = a.Count();
        if (entries != b.Count()) return NLP_RC_PAIR_MISMATCH;
        for (uint8_t n = 0; n < entries; ++n) {
            a.Skip(kEntryHead);
            b.Skip(kEntryHead);
            const uint8_t words = a.Count();
            if (words != b.Count()) return NLP_RC_PAIR_MISMATCH;
            for (uint8_t k = 0; k < words; ++k) {
                uint8_t firstLength = 0;
                uint8_t secondLength = 0;
                const uint8_t* first = a.Word(&firstLength);
                const uint8_t* second = b.Word(&secondLength);
                status = AddPair(session, *slot, request.dicts, first, firstLength, second, secondLength);
                if (status != NLP_RC_OK) return status;
            }
            a.Skip(kItemBytes * a.Count());
            b.Skip(kItemBytes * b.Count());
        }
    }
    return NLP_RC_OK;
}

}  // namespace nlp
