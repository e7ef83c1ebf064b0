// The save of a user dictionary (module ruxadsav), the worker of
// NLP_FN_SAVE_USER_DICT (23): the slot's tree is written back, as a binary
// file or as a text word list (add_text_list.h), to the dictionary's own
// file or to a new one. Called by NlpEntry's dispatch.
//
// The target is replaced whole or not at all (platform/file_replace.h): the
// new content goes to a file created beside it and takes its place by a
// rename only when it is complete and synced, so a crash, a kill or a full
// disk during the save leaves the old file. Unsaved changes live only in
// the slot's temporary copy until then.
#include <cstring>
#include <string>

#include "addenda/add_btree.h"
#include "addenda/add_requests.h"
#include "addenda/add_store.h"
#include "addenda/add_text_list.h"
#include "addenda/add_words.h"
#include "base/bytes.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/text_list_format.h"
#include "platform/file_replace.h"

namespace nlp {

namespace {

constexpr ErrorSite kSaveNoTree{208, "ruxadsav"};
constexpr ErrorSite kSaveFlushFailed{226, "ruxadsav"};
constexpr ErrorSite kSaveListFailed{301, "ruxadsav"};

constexpr uint16_t kKeepLanguage = 0xFFFF;
constexpr size_t kColumnBinary = 1;
constexpr size_t kColumnText = 2;
constexpr size_t kRows = 3;

// The kind/format table: {binary kind, text kind} per row.
constexpr uint8_t kKindTable[kRows][2] = {{kKindAdb, kKindAdd}, {kKindStb, kKindStw}, {kKindAbb, kKindAbr}};

bool IsTextKind(uint32_t kind) { return kind == kKindAdd || kind == kKindStw || kind == kKindAbr; }

// Writes the words of the tree as a text list.
uint16_t WriteTextList(NlpSession& session, AddendaFileNode& node, const DictSlot& slot, uint32_t kind,
                       platform::ReplacementFile& out) {
    std::string header;
    if (!DicTextListHeader(session, static_cast<uint8_t>(kind), slot.languageId, &header)) {
        return ErrInternal(session, kSaveListFailed);
    }
    if (!out.Write(header.data(), header.size())) return NLP_RC_IO_ERROR;
    std::vector<uint8_t> bytes;

    AddUseWordsVariant(session, slot);
    const AddListSyntax syntax = AddMakeListSyntax(session);
    const uint8_t hyphen = AddHyphenByte(session);
    std::vector<uint8_t> lineEnd;
    AddCharsToBytes(session, AddChars{syntax.lineEnd}, &lineEnd);
    // The save's own cursor: a listing in progress goes on after it.
    AddListingCursor cursor{};
    cursor.id = node.id;
    uint8_t key[kAddMaxKey + 1];
    std::vector<uint8_t> data;
    std::vector<AddChars> lines;
    for (;;) {
        uint16_t code = AddStepListing(node, cursor, key, nullptr);
        if (code == ADD_RC_END) return NLP_RC_OK;
        if (code == ADD_RC_OK) code = AddFetchEntry(node, nullptr, nullptr, &data);
        // Reading pages may write others back (the cache makes room).
        if (code == ADD_RC_READ || code == ADD_RC_WRITE) return NLP_RC_IO_ERROR;
        if (code != ADD_RC_OK) return ErrInternal(session, kSaveListFailed);
        if ((AddRecordFlags(data.data(), data.size()) & kAddFlagHidden) != 0) continue;
        // A value a text list cannot carry would not read back as saved.
        if (!AddFormatEntry(session, syntax, key + 1, key[0], data.data(), data.size(), hyphen, &lines)) {
            return NLP_RC_BAD_FORMAT;
        }
        bytes.clear();
        for (const AddChars& line : lines) {
            AddCharsToBytes(session, line, &bytes);
            bytes.insert(bytes.end(), lineEnd.begin(), lineEnd.end());
        }
        if (!out.Write(bytes.data(), bytes.size())) return NLP_RC_IO_ERROR;
    }
}

// Writes the tree's file as it stands after a flush, with the slot's
// language and the target kind in its header.
uint16_t WriteBinary(NlpSession& session, AddendaFileNode& node, const DictSlot& slot, uint32_t kind,
                     platform::ReplacementFile& out) {
    const uint16_t code = AddFlushCache(*node.tree, node.file);
    if (code == ADD_RC_WRITE || code == ADD_RC_READ) return NLP_RC_IO_ERROR;
    if (code != ADD_RC_OK) return ErrInternal(session, kSaveFlushFailed);
    const int fd = platform::OpenReader(node.name);
    if (fd < 0) return NLP_RC_IO_ERROR;
    std::vector<uint8_t> chunk(kAddPageSize * 16);
    bool first = true;
    uint16_t status = NLP_RC_OK;
    for (;;) {
        size_t got = 0;
        if (!platform::ReadSome(fd, chunk.data(), chunk.size(), &got)) {
            status = NLP_RC_IO_ERROR;
            break;
        }
        if (got == 0) break;
        if (first && got >= addhdr::kSize) {
            put16le(chunk.data() + addhdr::kLanguage, slot.languageId);
            chunk[addhdr::kKind] = static_cast<uint8_t>(kind);
        }
        first = false;
        if (!out.Write(chunk.data(), got)) {
            status = NLP_RC_IO_ERROR;
            break;
        }
    }
    platform::CloseReader(fd);
    return status;
}

// Writes the slot's dictionary to `newName`, or to its own file, as a file
// of `kind`.
uint16_t AddSaveFile(NlpSession& session, DictSlot& slot, const char* newName, uint32_t kind) {
    const char* target = newName != nullptr ? newName : slot.name;
    AddendaFileList* list = session.userFiles;
    AddendaFileNode* node = list != nullptr ? AddFindFileNode(nullptr, slot.openFileId, list->first) : nullptr;
    if (node == nullptr) return ErrInternal(session, kSaveNoTree);
    // A tree a failed write left half changed is never written anywhere.
    if (node->tree->broken) return NLP_RC_IO_ERROR;
    platform::ReplacementFile out;
    if (!out.Create(target)) return NLP_RC_CANNOT_OPEN;
    const uint16_t status = IsTextKind(kind) ? WriteTextList(session, *node, slot, kind, out)
                                             : WriteBinary(session, *node, slot, kind, out);
    if (status != NLP_RC_OK) {
        out.Discard();
        return status;
    }
    if (!out.Commit()) return NLP_RC_IO_ERROR;
    return NLP_RC_OK;
}

}  // namespace

uint16_t AddServeSave(NlpSession& session, NlpRequest& request) {
    if (request.dictCount != 1) return NLP_RC_BAD_DICT_COUNT;
    const uint8_t handle = request.dicts[0];
    if (handle == 0 || handle > kMaxDicts || (session.dicts[handle - 1].open & kSlotOpen) == 0) {
        return NLP_RC_BAD_DICT;
    }
    DictSlot& slot = session.dicts[handle - 1];
    size_t row = kRows;
    size_t column = 0;
    for (size_t r = 0; r < kRows; ++r) {
        if (kKindTable[r][0] == slot.kind) { row = r; column = kColumnBinary; }
        if (kKindTable[r][1] == slot.kind) { row = r; column = kColumnText; }
    }
    if (row == kRows) return NLP_RC_BAD_DICT;
    if (request.saveOption1 != 0) column = request.saveOption1;
    if (request.saveOption2 != 0) row = static_cast<size_t>(request.saveOption2) - 1;
    if (row >= kRows || column > kColumnText) return NLP_RC_NULL_ARG;
    const uint32_t kind = kKindTable[row][column - 1];
    const char* name = request.fileName;
    const bool named = name != nullptr && name[0] != '\0';
    if (kind != slot.kind && !named) return NLP_RC_BAD_NAME;
    if (named && strnlen(name, kMaxDictPath + 1) > kMaxDictPath) return NLP_RC_BAD_NAME;
    if (request.saveOption3 != kKeepLanguage) {
        if (DicLanguageIndex(request.saveOption3) > kLanguageIndexCount - 1) return NLP_RC_NULL_ARG;
        slot.languageId = request.saveOption3;
    }
    return AddSaveFile(session, slot, named ? name : nullptr, kind);
}

}  // namespace nlp
