// The data stored with a word (module ruxaddm): the fetch over a list of
// dictionaries, the worker of NLP_FN_GET_STORED_DATA (24), and the
// stored-phrase step of the tokeniser's abbreviation check, which asks the
// same fetch (function code 512) for a phrase that grows token by token
// (the tokens' texts run together, as a stored word holds no blank). Called by NlpEntry's dispatch and the token stream.
// Also the reader through which the lookup services (codes 5, 17, 18 and
// the word information) take a word's paired word and lists.
//
// Answer of a user-dictionary hit, in the caller's buffer: the
// AddendaEntryData (include/nlp.h) followed by every present field, in the
// order written form, paired word, list, second list, raw field, each
// field's address in the structure pointing at its bytes behind it. The
// fields come in the caller's code page, the written form with the code
// page's hyphen where the word was hyphenated; the raw field as stored.
#include <cstring>

#include "addenda/add_btree.h"
#include "addenda/add_requests.h"
#include "addenda/add_words.h"
#include "base/bytes.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/lookup.h"
#include "dict/operations.h"

namespace nlp {

namespace {

constexpr uint8_t kFetchExact = 1;
constexpr uint32_t kChunkCodes = 60;          // codes per result record of the case-restoring writer
constexpr size_t kChunkRoom = 2 * 2 * kChunkCodes + 8;
constexpr size_t kLongestPhrase = 2 * kWordBufferSize;  // bytes; a longer phrase cannot be a word
constexpr uint16_t kKindCompoundList = 6;
constexpr uint16_t kKindCompoundList2 = 7;

bool IsCjk(uint16_t languageId) {
    return languageId == 11438 || languageId == 10564 || languageId == 4030 || languageId == 4029;
}

// Writes `codes` in the caller's code page in the case of the input word,
// as the word engine writes its result words, into `out`.
bool EmitAsResult(EngineRequest& request, const uint8_t* codes, size_t length, std::vector<uint8_t>* out) {
    WordEngine& e = *request.engine;
    const uint32_t pattern = e.casePattern;
    const uint32_t statusWord = e.statusWord;
    const uint32_t modeWord = e.modeWord;
    e.statusWord &= ~kStMapCapitals;
    e.modeWord &= ~kModeFinalLetter;
    uint8_t scratch[kChunkRoom];
    bool ok = true;
    for (size_t at = 0; at < length && ok; at += kChunkCodes) {
        const size_t n = length - at < kChunkCodes ? length - at : kChunkCodes;
        e.cursor = scratch;
        e.recordStart = scratch;
        e.end = scratch + sizeof scratch;
        e.room = sizeof scratch;
        // Only the first piece starts the word.
        if (at > 0) e.casePattern = pattern & ~kCaseInitialCapital;
        try {
            WrdEmitWord(codes + at, static_cast<uint32_t>(n), false, request);
            out->insert(out->end(), scratch + 1, scratch + 1 + scratch[0]);
        } catch (const EngineExit&) {
            ok = false;
        }
    }
    e.casePattern = pattern;
    e.statusWord = statusWord;
    e.modeWord = modeWord;
    return ok;
}

// The caller's bytes of one field.
bool FieldBytes(EngineRequest& request, const AddField& field, uint16_t flag, bool tableOnly,
                std::vector<uint8_t>* out) {
    const NlpSession& session = *request.session;
    out->clear();
    if (flag == kAddFieldRaw || (flag == kAddFieldSecondList && !AddSingleByteSession(session))) {
        out->assign(field.bytes, field.bytes + field.length);
        return true;
    }
    std::vector<uint8_t> codes(field.bytes, field.bytes + field.length);
    if (flag == kAddFieldForm) {
        // The written form comes back as written: its hyphens as hyphens.
        for (uint8_t& code : codes) {
            if (code == kCodeHyphenMark) code = kCodeSeparator;
        }
    }
    if (tableOnly) {
        AddCodesToText(session, codes.data(), codes.size(), 0, out);
        return true;
    }
    return EmitAsResult(request, codes.data(), codes.size(), out);
}

// Writes the answer of a user-dictionary hit. NLP_RC_OK, or
// NLP_RC_BUFFER_TOO_SMALL when a field does not fit (*used is then 0).
uint16_t WriteAnswer(EngineRequest& request, const AddEntryFields& fields, bool tableOnly, uint32_t answerSize,
                     uint8_t* answer, uint32_t* used) {
    struct Out {
        const AddField& field;
        uint16_t flag = 0;
        size_t lengthAt = 0;
        size_t addressAt = 0;
    };
    const Out order[] = {
        {fields.form, kAddFieldForm, offsetof(AddendaEntryData, writtenFormLength),
         offsetof(AddendaEntryData, writtenForm)},
        {fields.pair, kAddFieldPair, offsetof(AddendaEntryData, pairedWordLength),
         offsetof(AddendaEntryData, pairedWord)},
        {fields.list, kAddFieldList, offsetof(AddendaEntryData, listLength), offsetof(AddendaEntryData, list)},
        {fields.secondList, kAddFieldSecondList, offsetof(AddendaEntryData, secondListLength),
         offsetof(AddendaEntryData, secondList)},
        {fields.raw, kAddFieldRaw, offsetof(AddendaEntryData, rawLength), offsetof(AddendaEntryData, raw)},
    };
    std::memset(answer, 0, sizeof(AddendaEntryData));
    put16le(answer + offsetof(AddendaEntryData, attribute), fields.attribute);
    size_t at = sizeof(AddendaEntryData);
    std::vector<uint8_t> bytes;
    for (const Out& o : order) {
        if (o.field.length == 0) continue;
        if (!FieldBytes(request, o.field, o.flag, tableOnly, &bytes) || bytes.size() > 0xFFFF ||
            bytes.size() > answerSize - at) {
            *used = 0;
            return NLP_RC_BUFFER_TOO_SMALL;
        }
        if (!bytes.empty()) std::memcpy(answer + at, bytes.data(), bytes.size());
        put16le(answer + o.lengthAt, static_cast<uint16_t>(bytes.size()));
        putPtr(answer + o.addressAt, reinterpret_cast<uintptr_t>(answer + at));
        at += bytes.size();
    }
    *used = static_cast<uint32_t>(at);
    return NLP_RC_OK;
}

// A compiled dictionary of the list: the lookup only says whether it knows
// the word.
uint16_t LookInCompiled(EngineRequest& request, DictSlot& slot, uint32_t listIndex) {
    WordEngine& e = *request.engine;
    e.listIndex = listIndex;
    e.descriptor = slot.descriptor;
    uint8_t saved[kWordFormsSize];
    const uint32_t savedLength = e.length;
    std::memcpy(saved, e.forms, sizeof saved);
    const bool nibbles = IsCjk(slot.languageId);
    if (nibbles) {
        const uint16_t keyed = WrdToNibbleKey(e);
        if (keyed != NLP_RC_OK) return keyed;
    }
    WrdRefoldWord(0, e);
    bool found = false;
    try {
        DicLookupWord(e.folded[0], request);
        found = (e.statusWord & kStFound) != 0;
    } catch (const EngineExit&) {
        found = false;
    }
    WrdResetOperationState(e);
    std::memcpy(e.forms, saved, sizeof saved);
    e.length = savedLength;
    return found ? NLP_RC_OK : NLP_RC_NOT_FOUND;
}

}  // namespace

uint16_t AddFetchWordData(NlpSession& session, uint16_t function, uint8_t fetchOption, uint16_t handleCount,
                          const uint8_t* handles, NlpWordRecord* records, uint16_t recordCount, uint32_t answerSize,
                          uint8_t* answer, uint32_t* used, uint32_t* found, uint8_t* answeringHandle) {
    *used = 0;
    *found = 0;
    *answeringHandle = 0;
    if (handleCount < 1 || handleCount > kMaxDicts) return NLP_RC_BAD_DICT_COUNT;
    if (records == nullptr || recordCount == 0) return NLP_RC_NO_WORDS;
    uint8_t languageIndex = 0;
    if (handles[0] >= 1 && handles[0] <= kMaxDicts && (session.dicts[handles[0] - 1].open & kSlotOpen) != 0) {
        languageIndex = WrdSlotLanguageIndex(session.dicts[handles[0] - 1]);
    }
    EngineRequest& request =
        AddSetupEngine(session, WRD_OP_USER_OTHER, handles, handleCount, records, 1, languageIndex);
    WordEngine& e = *request.engine;
    if (!AddBuildWord(request)) return NLP_RC_PARTIAL;
    if (fetchOption == kFetchExact) e.statusWord |= kStCollectAlternatives;
    uint8_t word[kWordBufferSize];
    const size_t length = e.length;
    std::memcpy(word, e.word, length);

    uint16_t status = NLP_RC_NOT_FOUND;
    for (uint16_t i = 0; i < handleCount && status == NLP_RC_NOT_FOUND; ++i) {
        const uint8_t handle = handles[i];
        if (handle == 0 || handle > kMaxDicts || (session.dicts[handle - 1].open & kSlotOpen) == 0) {
            status = NLP_RC_BAD_DICT;
            break;
        }
        DictSlot& slot = session.dicts[handle - 1];
        if (slot.kind == kKindCompoundList || slot.kind == kKindCompoundList2) continue;
        if (!AddIsUserKind(slot.kind)) {
            status = LookInCompiled(request, slot, i);
            if (status == NLP_RC_OK) *answeringHandle = handle;
            continue;
        }
        uint8_t key[kAddMaxKey + 1];
        size_t keyLength = length;
        std::memcpy(key, word, length);
        AddEntryFields fields;
        std::vector<uint8_t> record;
        status = AddLookupWord(session, slot.openFileId, &keyLength, key, fetchOption, &fields, &record);
        if (status == NLP_RC_OK && function == NLP_FN_GET_STORED_DATA && fetchOption != kFetchExact) {
            // Found by its primary weights: the stored spelling must pass
            // the case rules against the word asked for.
            e.statusWord &= ~(kStFound | kStCollectAlternatives);
            if (keyLength <= kDecodedEntrySize) {
                std::memcpy(e.entry, key, keyLength);
                e.entryLength = static_cast<uint32_t>(keyLength);
                WrdMatchEntry(request);
            }
            if ((e.statusWord & kStFound) == 0) status = NLP_RC_NOT_FOUND;
        }
        if (status != NLP_RC_OK) continue;
        *answeringHandle = handle;
        if (answer == nullptr) return NLP_RC_NO_OUTPUT;
        if (answerSize < sizeof(AddendaEntryData)) return NLP_RC_BUFFER_TOO_SMALL;
        const CodePageSlot* page = session.currentCodePage;
        const bool tableOnly = fetchOption == kFetchExact || (page != nullptr && page->pairToInternal != nullptr);
        status = WriteAnswer(request, fields, tableOnly, answerSize, answer, used);
        if (status == NLP_RC_OK) *found = 1;
    }
    return status;
}

uint16_t AddStoredDataOfRecord(const uint8_t* record, size_t length, AnaStoredData* out) {
    *out = AnaStoredData{};
    AddEntryFields fields;
    AddParseEntryData(&fields, record, length);
    auto copy = [](const AddField& field, std::vector<uint8_t>* to) {
        if (field.length > 0) to->assign(field.bytes, field.bytes + field.length);
    };
    copy(fields.pair, &out->pairedWord);
    copy(fields.list, &out->listField);
    copy(fields.secondList, &out->secondList);
    const bool any = !out->pairedWord.empty() || !out->listField.empty() || !out->secondList.empty();
    return any ? NLP_RC_OK : NLP_RC_NO_ENTRY;
}

uint16_t AddReadStoredData(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                           AnaStoredData* out) {
    *out = AnaStoredData{};
    if (!AddIsUserKind(slot.kind) || (slot.open & kSlotOpen) == 0 || session.userFiles == nullptr ||
        length == 0 || length > kAddMaxKey) {
        return NLP_RC_NOT_FOUND;
    }
    uint8_t key[kAddMaxKey + 1];
    size_t keyLength = length;
    std::memcpy(key, word, length);
    AddEntryFields fields;
    std::vector<uint8_t> record;
    const uint16_t status = AddLookupWord(session, slot.openFileId, &keyLength, key, kAddSearchExact, &fields, &record);
    if (status != NLP_RC_OK) return status;
    return AddStoredDataOfRecord(record.data(), record.size(), out);
}

uint16_t AddServeFetch(NlpSession& session, NlpRequest& request) {
    uint32_t used = 0;
    uint32_t found = 0;
    uint8_t handle = 0;
    const uint16_t status =
        AddFetchWordData(session, request.function, request.fetchOption, request.dictCount, request.dicts,
                         request.words, request.wordCount, request.outputSize, request.output, &used, &found, &handle);
    request.outputUsed = used;
    request.count = found;
    request.stopHandle = handle;
    return status;
}

uint16_t AddAppendAndLookup(NlpSession& session, TokenId current, std::vector<uint8_t>* phrase, uint16_t dictCount,
                            const uint8_t* dictIds, bool* mayEnd) {
    *mayEnd = false;
    const uint8_t* text = nullptr;
    uint32_t textLength = 0;
    const uint16_t got = TokGetText(session, current, &text, &textLength, 0);
    if (got != NLP_RC_OK) return got;
    phrase->insert(phrase->end(), text, text + textLength);
    if (phrase->size() > kLongestPhrase) return NLP_RC_PARTIAL;
    NlpWordRecord record{};
    record.text = reinterpret_cast<const char*>(phrase->data());
    record.length = static_cast<uint16_t>(phrase->size());
    uint8_t answer[kAddPhraseAnswerSize];
    uint32_t used = 0;
    uint32_t found = 0;
    uint8_t handle = 0;
    const uint16_t status = AddFetchWordData(session, kAddFetchForPhrase, 0, dictCount, dictIds, &record, 1,
                                             sizeof answer, answer, &used, &found, &handle);
    if (status == NLP_RC_PARTIAL) return NLP_RC_NOT_FOUND;  // no word of the engine
    if (status == NLP_RC_OK) {
        *mayEnd = used != 0 && get16le(answer + offsetof(AddendaEntryData, attribute)) == 1;
    }
    return status;
}

extern const UserWordOps kUserWordOps{AddReadStoredData, AddSearchSlot};

}  // namespace nlp
