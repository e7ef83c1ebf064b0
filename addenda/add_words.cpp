// Adding and deleting the words of a user dictionary (module qomzad0a): the
// add of one word with its replace modes, its hidden companions, and the
// workers of NLP_FN_ADD_WORDS (13) and NLP_FN_DELETE_WORDS (21); and the
// lookup of one word with its stored data (module ruxaddm), which the fetch
// and the phrase lookup use. Called by NlpEntry's dispatch and the
// text-list import.
//
// Words are stored as the word engine builds them, in the internal letter
// code; their data as the record of add_entry.h. A hidden companion (flag
// 0x0100) is found by verification and the spelling aid but never listed,
// saved, fetched or offered as a correction.
#include <cstring>

#include "addenda/add_btree.h"
#include "addenda/add_requests.h"
#include "addenda/add_words.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"

namespace nlp {

namespace {

constexpr ErrorSite kInsertFailed{872, "qomzad0a"};
constexpr ErrorSite kFetchExistingFailed{906, "qomzad0a"};
constexpr ErrorSite kReadExistingFailed{974, "qomzad0a"};
constexpr ErrorSite kReplaceFailed{1021, "qomzad0a"};
constexpr ErrorSite kDeleteFailed{519, "qomzad0a"};
constexpr ErrorSite kLookupSearchFailed{973, "/ruxaddm"};
constexpr ErrorSite kLookupReadFailed{1037, "/ruxaddm"};

constexpr uint8_t kCodeSlash = 190;
constexpr int kReplaceKeep = 0;
constexpr int kReplaceMerge = 2;
constexpr size_t kShortestPart = 2;

enum class Update { kAdd, kDelete };

// The Italian vowels whose accented forms a final apostrophe stands for.
constexpr uint8_t kItalianPlain[] = {1, 5, 9, 15, 21, 129, 133, 137, 143, 149};
constexpr uint8_t kItalianAccented[] = {35, 36, 37, 38, 39, 163, 164, 165, 166, 167};

// Store codes of a change: written, 58 for a read or write failure, 14 for
// a read-only file.
uint16_t ChangeStatus(NlpSession& session, uint16_t code, const ErrorSite& site) {
    switch (code) {
        case ADD_RC_OK: return NLP_RC_OK;
        case ADD_RC_READ: case ADD_RC_WRITE: return NLP_RC_IO_ERROR;
        case ADD_RC_READ_ONLY: return NLP_RC_READ_ONLY;
        default: return ErrInternal(session, site);
    }
}

bool Italian(uint16_t languageId) { return languageId == DicLanguageId(lang::kItalian); }

uint16_t UpdateWords(NlpSession& session, NlpRequest& request, Update mode, int replaceMode) {
    if (request.wordCount == 0 || request.words == nullptr) return NLP_RC_PARTIAL;
    DictSlot* slot = nullptr;
    uint16_t status = AddRequestSlot(session, request.dictCount, request.dicts, &slot);
    if (status != NLP_RC_OK) return status;
    EngineRequest& engine = AddSetupEngine(session, WRD_OP_USER_UPDATE, request.dicts, 1, request.words,
                                           request.wordCount, WrdSlotLanguageIndex(*slot));
    WordEngine& e = *engine.engine;
    std::vector<uint8_t> work;  // the converted fields, kept for the request
    uint16_t answer = NLP_RC_OK;
    uint16_t previous = NLP_RC_OK;
    for (uint32_t index = 1; index <= request.wordCount; ++index) {
        if (previous != NLP_RC_OK && previous != NLP_RC_PARTIAL && previous != NLP_RC_DUPLICATE &&
            previous != NLP_RC_NOT_FOUND) {
            break;
        }
        e.recordIndex = static_cast<uint16_t>(index);
        e.record = &request.words[index - 1];
        const bool built = AddBuildWord(engine);
        const uint32_t last = e.recordIndex >= index && e.recordIndex <= request.wordCount ? e.recordIndex : index;
        uint8_t word[kWordBufferSize];
        const size_t length = e.length;
        std::memcpy(word, e.word, length < sizeof word ? length : sizeof word);
        uint16_t answerHere = NLP_RC_PARTIAL;
        if (built && mode == Update::kAdd) {
            const NlpWordRecord& record = request.words[index - 1];
            AddEntryFields caller;
            if (record.data != nullptr) caller = AddReadCallerEntry(static_cast<const uint8_t*>(record.data));
            answerHere = AddStoreBuiltWord(session, word, length, record, last == index, caller, replaceMode, *slot,
                                           &work);
        } else if (built) {
            const uint16_t code = AddDeleteWordByHandle(session.userFiles, slot->openFileId, word, length);
            answerHere = code == ADD_RC_MISSING ? NLP_RC_NOT_FOUND : ChangeStatus(session, code, kDeleteFailed);
        }
        for (uint32_t r = index; r <= last; ++r) request.words[r - 1].status = answerHere;
        if (answer == NLP_RC_OK) answer = answerHere;
        previous = answerHere;
        index = last;
    }
    return answer;
}

}  // namespace

uint16_t AddAddWord(NlpSession& session, uint32_t id, const uint8_t* word, size_t length,
                    const AddEntryFields& fields, int replaceMode, bool hidden) {
    const bool doubleByte = !AddSingleByteSession(session);
    std::vector<uint8_t> record;
    uint16_t status = AddBuildEntryData(hidden, fields, doubleByte, &record);
    if (status != NLP_RC_OK) return status;
    AddendaFileList* list = session.userFiles;
    uint16_t code = AddInsertWordByHandle(list, id, word, length, record.data(), record.size(), nullptr);
    if (code != ADD_RC_DUPLICATE) return ChangeStatus(session, code, kInsertFailed);

    // The word is there already.
    if (hidden) return NLP_RC_OK;
    code = AddGetWordByHandle(list, id, word, length, kAddSearchExact, nullptr);
    if (code == ADD_RC_READ) return NLP_RC_IO_ERROR;
    if (code != ADD_RC_OK) return ErrInternal(session, kFetchExistingFailed);
    std::vector<uint8_t> existing;
    code = AddFetchEntryByHandle(list, id, nullptr, nullptr, &existing);
    if (code == ADD_RC_READ) return NLP_RC_IO_ERROR;
    if (code != ADD_RC_OK) return ErrInternal(session, kReadExistingFailed);
    // The flags say what the entry is: an entry with the attribute alone is
    // no hidden companion.
    const bool existingHidden = (AddRecordFlags(existing.data(), existing.size()) & kAddFlagHidden) != 0;
    if (replaceMode == kReplaceKeep && !existingHidden) return NLP_RC_DUPLICATE;
    AddEntryFields merged = fields;
    if (replaceMode == kReplaceMerge && !existingHidden && !existing.empty()) {
        AddParseEntryData(&merged, existing.data(), existing.size());
    }
    status = AddBuildEntryData(false, merged, doubleByte, &record);
    if (status != NLP_RC_OK) return status;
    code = AddReplaceWordByHandle(list, id, word, length, record.data(), record.size(), nullptr);
    return ChangeStatus(session, code, kReplaceFailed);
}

uint16_t AddAddWords(NlpSession& session, const uint8_t* word, size_t length, int replaceMode, uint16_t languageId,
                     uint32_t id, const AddEntryFields& fields) {
    uint16_t status = AddAddWord(session, id, word, length, fields, replaceMode, false);
    if (status != NLP_RC_OK) return status;

    // Italian: "perche'" is also "perchè", hidden.
    if (Italian(languageId) && length >= 2 && word[length - 1] == kCodeApostrophe) {
        uint8_t shortened[kWordBufferSize];
        const size_t n = length - 1;
        std::memcpy(shortened, word, n);
        for (size_t i = 0; i < sizeof kItalianPlain; ++i) {
            if (shortened[n - 1] == kItalianPlain[i]) {
                shortened[n - 1] = kItalianAccented[i];
                break;
            }
        }
        status = AddAddWord(session, id, shortened, n, fields, replaceMode, true);
        if (status != NLP_RC_OK) return status;
    }

    // "and/or" and "U.S.A.": each part of two codes or more, hidden.
    bool parted = false;
    for (size_t i = 0; i < length; ++i) parted = parted || word[i] == kCodeFullStop || word[i] == kCodeSlash;
    if (!parted) return NLP_RC_OK;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && word[i] != kCodeFullStop && word[i] != kCodeSlash) continue;
        if (i - start >= kShortestPart) {
            status = AddAddWord(session, id, word + start, i - start, AddEntryFields{}, replaceMode, true);
            if (status != NLP_RC_OK) return status;
        }
        start = i + 1;
    }
    return NLP_RC_OK;
}

uint16_t AddStoreBuiltWord(NlpSession& session, const uint8_t* word, size_t length, const NlpWordRecord& record,
                           bool oneRecord, AddEntryFields caller, int replaceMode, const DictSlot& slot,
                           std::vector<uint8_t>* work) {
    // A word typed with hyphens keeps the way it was written, unless the
    // caller gave that, or it was built from several records.
    if (length != record.length && caller.form.length == 0 && AddSingleByteSession(session) && oneRecord &&
        record.text != nullptr) {
        caller.form.bytes = reinterpret_cast<const uint8_t*>(record.text);
        caller.form.length = record.length;
    }
    AddEntryFields fields;
    AddConvertCallerFields(session, caller, work, &fields);
    return AddAddWords(session, word, length, replaceMode, slot.languageId, slot.openFileId, fields);
}

uint16_t AddLookupWord(NlpSession& session, uint32_t id, size_t* keyLength, uint8_t* key, int searchMode,
                       AddEntryFields* fields, std::vector<uint8_t>* record) {
    AddendaFileList* list = session.userFiles;
    const int mode = searchMode == kAddSearchExact ? kAddSearchExact : kAddSearchPrimary;
    uint16_t code = AddGetWordByHandle(list, id, key, *keyLength, mode, nullptr);
    switch (code) {
        case ADD_RC_OK: break;
        case ADD_RC_READ: return NLP_RC_IO_ERROR;
        case ADD_RC_MISSING: return NLP_RC_NOT_FOUND;
        default: return ErrInternal(session, kLookupSearchFailed);
    }
    uint8_t stored[kAddMaxKey + 1];
    code = AddFetchEntryByHandle(list, id, stored, nullptr, record);
    if (code == ADD_RC_READ) return NLP_RC_IO_ERROR;
    if (code != ADD_RC_OK) return ErrInternal(session, kLookupReadFailed);
    *keyLength = stored[0];
    std::memcpy(key, stored + 1, stored[0]);
    *fields = AddEntryFields{};
    AddParseEntryData(fields, record->data(), record->size());
    if ((AddRecordFlags(record->data(), record->size()) & kAddFlagHidden) != 0) return NLP_RC_NOT_FOUND;
    return NLP_RC_OK;
}

uint16_t AddServeAddWords(NlpSession& session, NlpRequest& request) {
    return UpdateWords(session, request, Update::kAdd, request.addWordsParam);
}

uint16_t AddServeDeleteWords(NlpSession& session, NlpRequest& request) {
    return UpdateWords(session, request, Update::kDelete, 0);
}

}  // namespace nlp
