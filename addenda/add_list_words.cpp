// The listing of a user dictionary's words (module ruxadrad), the worker
// of NLP_FN_LIST_USER_WORDS (22): one record per word, {u16 flags of its
// stored data (little-endian); u8 byte count; the word in the caller's code
// page}, hidden companions left out. A listing goes on where the last one
// stopped while the caller continues it: the session's listing cursor keeps
// the key it reached, so the words added or deleted meanwhile are met or
// missed as their place says. Called by NlpEntry's dispatch.
#include <cstring>

#include "addenda/add_btree.h"
#include "addenda/add_requests.h"
#include "addenda/add_words.h"
#include "base/bytes.h"
#include "base/session.h"
#include "dict/dictionary.h"

namespace nlp {

namespace {

constexpr ErrorSite kListStartFailed{274, "ruxadrad"};
constexpr ErrorSite kListStepFailed{310, "ruxadrad"};
constexpr ErrorSite kListReadFailed{386, "ruxadrad"};
constexpr size_t kRecordHead = 3;  // u16 flags, u8 byte count
constexpr size_t kLongestRecordWord = 0xFF;

// A read failure, or the write-back of another page that reading this one
// needed room for, is an input/output failure.
uint16_t StoreStatus(NlpSession& session, uint16_t code, const ErrorSite& site) {
    return code == ADD_RC_READ || code == ADD_RC_WRITE ? static_cast<uint16_t>(NLP_RC_IO_ERROR)
                                                      : ErrInternal(session, site);
}

// Fills the output with the records of the words from the cursor on.
// NLP_RC_OK at the end of the list, NLP_RC_FULL when a record does not fit
// (the cursor then stands on its word).
uint16_t ListWords(NlpSession& session, AddendaFileNode& node, AddListingCursor& cursor, uint8_t* output,
                   uint32_t size, uint32_t* used, uint32_t* count) {
    std::vector<uint8_t> data;
    std::vector<uint8_t> bytes;
    uint8_t key[kAddMaxKey + 1];
    for (;;) {
        const bool starting = !cursor.placed;
        uint16_t code = AddStepListing(node, cursor, key, nullptr);
        if (code == ADD_RC_END) return NLP_RC_OK;
        if (code != ADD_RC_OK) return StoreStatus(session, code, starting ? kListStartFailed : kListStepFailed);
        code = AddFetchEntry(node, nullptr, nullptr, &data);
        if (code != ADD_RC_OK) return StoreStatus(session, code, kListReadFailed);
        const uint16_t flags = AddRecordFlags(data.data(), data.size());
        if ((flags & kAddFlagHidden) != 0) continue;
        bytes.clear();
        AddWordToText(session, key + 1, key[0], &bytes);
        if (bytes.size() > kLongestRecordWord) continue;  // no word of the engine is that long
        const size_t need = kRecordHead + bytes.size();
        if (need > size - *used) {
            cursor.again = true;
            return NLP_RC_FULL;
        }
        uint8_t* at = output + *used;
        put16le(at, flags);
        at[2] = static_cast<uint8_t>(bytes.size());
        if (!bytes.empty()) std::memcpy(at + kRecordHead, bytes.data(), bytes.size());
        *used += static_cast<uint32_t>(need);
        ++*count;
    }
}

}  // namespace

uint16_t AddServeListWords(NlpSession& session, NlpRequest& request) {
    request.moreToCome = 0;
    request.outputUsed = 0;
    request.count = 0;
    if (request.dictCount != 1) return NLP_RC_BAD_DICT_COUNT;
    if (request.output == nullptr) return NLP_RC_NO_OUTPUT;
    DictSlot* slot = nullptr;
    uint16_t status = AddRequestSlot(session, request.dictCount, request.dicts, &slot);
    if (status != NLP_RC_OK) return status;
    AddendaFileList* list = session.userFiles;
    AddendaFileNode* node = list != nullptr ? AddFindFileNode(nullptr, slot->openFileId, list->first) : nullptr;
    if (node == nullptr || AddResetWorkArea(list) != ADD_RC_OK) return NLP_RC_BAD_DICT;
    AddListingCursor& cursor = list->listing;
    if (request.continuation == 0 || cursor.id != slot->openFileId) {
        cursor = AddListingCursor{};
        cursor.id = slot->openFileId;
    }
    AddUseWordsVariant(session, *slot);
    uint32_t used = 0;
    uint32_t count = 0;
    status = ListWords(session, *node, cursor, request.output, request.outputSize, &used, &count);
    request.outputUsed = used;
    request.count = count;
    if (status == NLP_RC_FULL) {
        request.moreToCome = 1;
        if (used == 0) status = NLP_RC_BUFFER_TOO_SMALL;
    }
    return status;
}

}  // namespace nlp
