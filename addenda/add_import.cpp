// The import of a text word list (module qomza20a): the open request hands
// a list of kinds 4, 5 or 10 here; its entries are read (format in
// add_text_list.h) and added, as NLP_FN_ADD_WORDS adds words, to a new
// temporary tree file, on which every later operation works. Called by the
// open request (dict/dict_slots.cpp).
#include <algorithm>
#include <cstring>

#include "addenda/add_requests.h"
#include "addenda/add_slots.h"
#include "addenda/add_store.h"
#include "addenda/add_text_list.h"
#include "addenda/add_tree.h"
#include "addenda/add_words.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/discovery.h"
#include "platform/file_replace.h"

namespace nlp {

namespace {

constexpr ErrorSite kImportStoreFailed{231, "qomza20a"};
constexpr size_t kLongestWordLine = 66;  // bytes of a word the import keeps
constexpr int kReplaceKeep = 0;
constexpr size_t kFieldCount = 6;        // indexed by AddKeyword: list .. data

// One entry as it is read: its word and the text of its sections, in the
// session's code page.
struct Entry {
    bool open = false;
    bool refused = false;   // a word or field longer than the format allows
    std::vector<uint8_t> word;
    uint16_t attribute = 0;
    std::vector<uint8_t> fields[kFieldCount + 1];
    AddKeyword current = AddKeyword::kNone;   // the section whose value is being read
    AddKeyword previous = AddKeyword::kNone;  // the last section with a field ([more] goes on in it)
};

class Parser {
public:
    Parser(NlpSession& session, const DictSlot& slot, uint8_t handle)
        : session_(session), slot_(slot), handle_(handle), syntax_(AddMakeListSyntax(session)) {}

    // Reads the body (the lines after the header) and adds its entries.
    uint16_t Run(const std::vector<uint8_t>& bytes, size_t bodyStart) {
        AddChars chars;
        AddBytesToChars(session_, bytes.data() + bodyStart, bytes.size() - bodyStart, &chars);
        size_t start = 0;
        while (start < chars.size() && !stopped_) {
            size_t end = start;
            while (end < chars.size() && chars[end] != syntax_.lineEnd) ++end;
            size_t last = end;
            if (last > start && chars[last - 1] == syntax_.carriageReturn) --last;
            Line(chars, start, last);
            start = end + 1;
        }
        if (!stopped_) Finish();
        if (stopped_) return last_;
        if (partial_) return NLP_RC_PARTIAL;
        return duplicate_ ? NLP_RC_DUPLICATE : NLP_RC_OK;
    }

private:
    void Line(const AddChars& chars, size_t start, size_t end) {
        if (start == end) return;
        if (!AddIsBlankChar(syntax_, chars[start])) {
            Finish();
            entry_ = Entry{};
            entry_.open = true;
            size_t i = start;
            AddChars word;
            for (; i < end && !AddIsBlankChar(syntax_, chars[i]); ++i) AppendWordChar(chars[i], &word);
            AddCharsToBytes(session_, word, &entry_.word);
            if (entry_.word.size() > kLongestWordLine) entry_.refused = true;
            Sections(chars, i, end, false);
            return;
        }
        if (!entry_.open) return;
        size_t i = start;
        while (i < end && AddIsBlankChar(syntax_, chars[i])) ++i;
        Sections(chars, i, end, true);
    }

    // A character of a word line's word: the break mark of an exported list
    // becomes a hyphen when its break is a plain one, and goes when the
    // break would change the spelling (text_list_format.h, BREAK MARKS).
    void AppendWordChar(uint32_t c, AddChars* word) const {
        const uint32_t* marks = syntax_.breakMarks;
        const uint32_t* mark = std::find(marks, marks + kTextListBreakKinds, c);
        if (mark == marks + kTextListBreakKinds) {
            word->push_back(c);
        } else if (mark == marks) {
            word->push_back(syntax_.hyphen);
        }
    }

    void Sections(const AddChars& chars, size_t i, size_t end, bool lineStart) {
        const AddChars line(chars.begin() + static_cast<std::ptrdiff_t>(i),
                            chars.begin() + static_cast<std::ptrdiff_t>(end));
        size_t j = 0;
        size_t length = 0;
        if (lineStart) {
            const AddKeyword keyword = AddKeywordAt(syntax_, line, 0, &length);
            if (keyword != AddKeyword::kNone) {
                Open(keyword);
                j = length;
            }
        } else {
            entry_.current = AddKeyword::kNone;  // text right after the word belongs to no section
        }
        while (j < line.size()) {
            if (AddIsBlankChar(syntax_, line[j])) {
                const AddKeyword keyword = AddKeywordAt(syntax_, line, j + 1, &length);
                if (keyword != AddKeyword::kNone) {
                    Open(keyword);
                    j += 1 + length;
                    continue;
                }
            }
            Append(line[j]);
            ++j;
        }
    }

    void Open(AddKeyword keyword) {
        switch (keyword) {
            case AddKeyword::kSelected:
                entry_.attribute = 1;
                entry_.current = AddKeyword::kNone;
                return;
            case AddKeyword::kMore:
                entry_.current = entry_.previous;
                return;
            default:
                entry_.current = keyword;
                entry_.previous = keyword;
                entry_.fields[static_cast<size_t>(keyword)].clear();
                return;
        }
    }

    void Append(uint32_t c) {
        if (entry_.current == AddKeyword::kNone) return;
        std::vector<uint8_t>& field = entry_.fields[static_cast<size_t>(entry_.current)];
        if (field.size() > kAddMaxRecord) return;
        AddCharsToBytes(session_, AddChars{c}, &field);
        if (field.size() > kAddMaxRecord) entry_.refused = true;
    }

    // Adds the entry read so far.
    void Finish() {
        if (!entry_.open || stopped_) return;
        entry_.open = false;
        uint16_t status = NLP_RC_PARTIAL;
        if (!entry_.refused && !entry_.word.empty()) status = Store();
        if (status == NLP_RC_PARTIAL) partial_ = true;
        if (status == NLP_RC_DUPLICATE) duplicate_ = true;
        last_ = status;
        if (status != NLP_RC_OK && status != NLP_RC_PARTIAL && status != NLP_RC_DUPLICATE) stopped_ = true;
    }

    uint16_t Store() {
        NlpWordRecord record{};
        record.text = reinterpret_cast<const char*>(entry_.word.data());
        record.length = static_cast<uint16_t>(entry_.word.size());
        EngineRequest& engine = AddSetupEngine(session_, WRD_OP_USER_UPDATE, &handle_, 1, &record, 1,
                                               slot_.languageIndex);
        if (!AddBuildWord(engine)) return NLP_RC_PARTIAL;
        const WordEngine& e = *engine.engine;
        uint8_t word[kWordBufferSize];
        const size_t length = e.length;
        std::memcpy(word, e.word, length);
        auto field = [&](AddKeyword keyword) {
            const std::vector<uint8_t>& bytes = entry_.fields[static_cast<size_t>(keyword)];
            AddField f;
            f.bytes = bytes.data();
            f.length = static_cast<uint16_t>(bytes.size());
            return f;
        };
        AddEntryFields caller;
        caller.attribute = entry_.attribute;
        caller.form = field(AddKeyword::kForm);
        caller.pair = field(AddKeyword::kPairs);
        caller.list = field(AddKeyword::kList);
        caller.secondList = field(AddKeyword::kAlt);
        caller.raw = field(AddKeyword::kData);
        return AddStoreBuiltWord(session_, word, length, record, true, caller, kReplaceKeep, slot_, &work_);
    }

    NlpSession& session_;
    const DictSlot& slot_;
    uint8_t handle_ = 0;
    AddListSyntax syntax_;
    Entry entry_;
    std::vector<uint8_t> work_;
    bool stopped_ = false;
    bool partial_ = false;
    bool duplicate_ = false;
    uint16_t last_ = NLP_RC_OK;
};

// Where the body begins: after the header line.
size_t BodyStart(const std::vector<uint8_t>& bytes) {
    const void* end = std::memchr(bytes.data(), '\n', bytes.size());
    return end == nullptr ? bytes.size() : static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes.data()) + 1;
}

}  // namespace

uint16_t AddImportTextList(NlpSession& session, const char* path, int slotIndex) {
    DictSlot& slot = session.dicts[slotIndex];
    DictIdentity identity{};
    if (DicIdentifyTextList(session, path, &identity) != NLP_RC_OK) return NLP_RC_BAD_FORMAT;
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, &bytes)) return NLP_RC_CANNOT_OPEN;

    char tempName[kAddTempNameSize];
    std::FILE* temp = nullptr;
    uint16_t status = AddMakeTempFile(tempName, &temp);
    if (status != NLP_RC_OK) return status;
    std::fclose(temp);

    const AddendaCreateParams params = AddLanguageParams(AddBinaryKindOf(slot.kind), slot.languageId);
    uint32_t id = 0;
    const uint16_t code = AddCreateFile(session.userFiles, tempName, 0, kAddModeWriteBack, params, &id);
    switch (code) {
        case ADD_RC_OK: break;
        case ADD_RC_NO_MEMORY: status = NLP_RC_NO_MEMORY; break;
        case ADD_RC_READ: case ADD_RC_WRITE: case ADD_RC_EXISTS: case ADD_RC_OPEN: status = NLP_RC_CANNOT_OPEN; break;
        default: status = ErrInternal(session, kImportStoreFailed); break;
    }
    if (code != ADD_RC_OK) {
        std::remove(tempName);
        return status;
    }
    // The tree's file took the place of the empty one made above: it is
    // locked as that one was while it stays open, so that no other process
    // takes it for one that a dead process left.
    AddendaFileNode* made = AddFindFileNode(nullptr, id, session.userFiles->first);
    if (made == nullptr || !AddLockTempFile(made->file)) {
        if (made != nullptr) {
            platform::FileIdentity copy;
            if (platform::IdentifyStream(made->file, &copy)) platform::RemoveIfSame(tempName, copy);
            AddRemoveNode(session.userFiles, made);
        }
        return NLP_RC_CANNOT_OPEN;
    }
    slot.openFileId = id;
    std::memcpy(slot.temporaryName, tempName, std::strlen(tempName) + 1);
    AddAllowCacheGrowth(*made, kAddGrownCacheLimit);

    Parser parser(session, slot, static_cast<uint8_t>(slotIndex + 1));
    status = parser.Run(bytes, BodyStart(bytes));
    const bool imported = status == NLP_RC_OK || status == NLP_RC_PARTIAL || status == NLP_RC_DUPLICATE;
    if (imported) {
        const uint16_t made = DicNewUserDescriptor(&slot.descriptor, static_cast<uint8_t>(slot.kind),
                                                   static_cast<uint8_t>(slot.flags & kSlotMarkerMask), kVersionUser,
                                                   slot.languageIndex);
        if (made == NLP_RC_OK) return status;
        status = made;
    }
    if (AddendaFileNode* node = AddFindFileNode(nullptr, id, session.userFiles->first); node != nullptr) {
        AddRemoveNode(session.userFiles, node);
    }
    std::remove(tempName);
    slot.openFileId = 0;
    slot.temporaryName[0] = '\0';
    return status;
}

}  // namespace nlp
