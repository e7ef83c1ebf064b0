// The Hebrew speller's user word lists (format in he_userlist.h): load,
// add, save, enumerate and free, the speller commands 9 to 14 that
// HeDispatch runs.
#include "morph/he_userlist.h"

#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "platform/file_replace.h"
#include "platform/streams.h"

namespace nlp {

namespace {

// A fixed set that does not depend on the locale; bytes from 0x80 up, where the Hebrew letters
// are, are never blank.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A stored word: its text (with the tag) and its length without the tag.
const uint8_t* StoredText(const HeUserList& list, size_t i) { return list.text + list.entries[i].offset; }

// The tag is the last byte before the zero, so five stored bytes are a word of four. An empty text
// gives 0 instead of wrapping around.
size_t StoredLength(const HeUserList& list, size_t i) {
    const uint8_t* text = StoredText(list, i);
    const size_t n = std::strlen(reinterpret_cast<const char*>(text));
    return n > 0 ? n - 1 : 0;
}

// Byte order of two words without their tags.
int CompareWords(const uint8_t* a, size_t aLength, const uint8_t* b, size_t bLength) {
    const size_t n = std::min(aLength, bLength);
    const int c = n > 0 ? std::memcmp(a, b, n) : 0;
    if (c != 0) return c;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

// Only the entries move; the texts stay where their offsets point. HeAddUserWord's binary search
// depends on this order, so every change of the list must end here. The tag does not take part,
// and words that differ in nothing else keep their order of entry.
void SortEntries(HeUserList& list) {
    std::stable_sort(list.entries, list.entries + list.count, [&list](const HeUserEntry& a, const HeUserEntry& b) {
        const uint8_t* ta = list.text + a.offset;
        const uint8_t* tb = list.text + b.offset;
        const size_t la = std::strlen(reinterpret_cast<const char*>(ta));
        const size_t lb = std::strlen(reinterpret_cast<const char*>(tb));
        return CompareWords(ta, la > 0 ? la - 1 : 0, tb, lb > 0 ? lb - 1 : 0) < 0;
    });
}

// Stores `token` (with its tag) as the next word. The caller checked room.
void StoreWord(HeUserList& list, const void* owner, const uint8_t* token, size_t length) {
    // The entry takes the old `used` as its offset, so it has to be written before `used` moves
    // past the new text and its zero.
    list.entries[list.count] = HeUserEntry{list.used, owner};
    std::memcpy(list.text + list.used, token, length);
    list.text[list.used + length] = 0;
    list.used = static_cast<uint16_t>(list.used + length + 1);
    ++list.count;
}

// `storedLength` includes the tag but not the terminator, which the + 1 adds. StoreWord checks
// nothing itself, so each call must follow this test.
bool HasRoom(const HeUserList& list, size_t storedLength) {
    return list.count < kHeUserListWords && list.used + storedLength + 1 < kHeUserListText;
}

// Reads blank-separated tokens of at most kHeUserTokenWidth bytes, as a
// word list's reader takes them.
class TokenReader {
public:
    explicit TokenReader(std::FILE* file) : file_(file) {}

    // Reads the next token into `token`: true with *length its bytes (the
    // token may go on beyond the width: then *length is the width); false
    // at the end of the file or on a failure (failed() tells).
    bool Next(uint8_t* token, size_t* length) {
        int c = Get();
        while (c >= 0 && IsBlank(c)) c = Get();
        size_t n = 0;
        while (c >= 0 && !IsBlank(c) && n < kHeUserTokenWidth) {
            // Stored texts end at their first zero, so a zero byte within a token would cut the
            // word short; it is treated as a read failure.
            if (c == 0) failed_ = true;
            token[n++] = static_cast<uint8_t>(c);
            // At the full width no further byte is fetched: there is no way to put one back, and
            // it would be lost to the next call.
            if (n < kHeUserTokenWidth) c = Get();
        }
        *length = n;
        return n > 0 && !failed_;
    }

    bool failed() const { return failed_; }

private:
    // A negative result means the end of the file or a failure, and only `failed_` tells them
    // apart. After a failure nothing more is read.
    int Get() {
        if (failed_) return -1;
        bool error = false;
        const int c = platform::ReadByte(file_, &error);
        if (error) failed_ = true;
        return c;
    }

    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// Reads the file of a freshly allocated list. 0 or 91, 94 to 97.
uint16_t ReadUserList(HeUserList& list, const void* owner) {
    // A file that does not exist is created and gives an empty list, so loading a new path
    // succeeds.
    if (!platform::FileExists(list.path)) {
        platform::CreateResult created = platform::CreateResult::kFailed;
        std::FILE* file = platform::CreateNewFile(list.path, &created);
        if (file != nullptr) {
            const bool closed = platform::CloseStream(file);
            return closed ? 0 : kHeListCannotOpen;
        }
        // kExists means that the file appeared after the test above; it is then opened like any
        // other.
        if (created != platform::CreateResult::kExists) return kHeListCannotOpen;
    }
    std::FILE* file = platform::OpenRegularFile(list.path, true, true);
    if (file == nullptr) return kHeListCannotOpen;
    // Closes the file on each of the returns below.
    struct Closer {
        std::FILE* file = nullptr;
        ~Closer() { platform::CloseStream(file); }
    } closer{file};
    // An empty file is valid without a header, which is the state a newly created list has until
    // it is first saved.
    if (platform::StreamSize(file) == 0) return 0;

    TokenReader reader(file);
    uint8_t token[kHeUserTokenWidth] = {};
    size_t length = 0;
    // The header's size without its terminating zero. Length and bytes are both compared, so a
    // longer token that merely begins with the header is refused.
    const size_t header = sizeof kHeUserListHeader - 1;
    // A file of nothing but blanks ends here without a read failure and counts as having a bad
    // header.
    if (!reader.Next(token, &length)) return reader.failed() ? kHeListReadError : kHeListBadHeader;
    if (length != header || std::memcmp(token, kHeUserListHeader, header) != 0) return kHeListBadHeader;
    while (reader.Next(token, &length)) {
        // A length equal to the width may be a token cut off in the middle, so the longest
        // accepted one, tag included, is a byte shorter.
        if (length >= kHeUserTokenWidth) return kHeListWordTooLong;
        // A file that does not fit fails as a whole; HeLoadUserList then frees the partly filled
        // list.
        if (!HasRoom(list, length)) return kHeListFull;
        StoreWord(list, owner, token, length);
    }
    return reader.failed() ? kHeListReadError : 0;
}

// Turns a slot number into its list, or answers null with the reason in *status. The list still
// belongs to the context.
HeUserList* ListOf(HeContext& context, uint16_t slot, uint16_t* status) {
    if (slot >= kHeUserListSlots) {
        *status = kHeListBadSlot;
        return nullptr;
    }
    if (context.userLists[slot] == nullptr) {
        *status = kHeListEmptySlot;
        return nullptr;
    }
    *status = 0;
    return context.userLists[slot];
}

}  // namespace

uint16_t HeLoadUserList(HeContext& context, const char* path, uint16_t* slot) {
    const size_t length = strnlen(path, kHeUserListPath);
    if (length >= kHeUserListPath) return kHeListCannotOpen;
    for (HeUserList* list : context.userLists) {
        // Paths are compared as text, exactly as they were given.
        if (list != nullptr && std::strcmp(list->path, path) == 0) return kHeListAlreadyLoaded;
    }
    // kHeUserListSlots stands for "none found"; the loop ends at the first empty slot.
    size_t free = kHeUserListSlots;
    for (size_t i = 0; i < kHeUserListSlots && free == kHeUserListSlots; ++i) {
        if (context.userLists[i] == nullptr) free = i;
    }
    if (free == kHeUserListSlots) return kHeListNoFreeSlot;
    // The zeroed block starts the list with no words, no text used and the cursor at 0.
    auto* list = static_cast<HeUserList*>(MemCalloc(1, sizeof(HeUserList)));
    if (list == nullptr) return kHeListNoMemory;
    std::memcpy(list->path, path, length + 1);
    const uint16_t status = ReadUserList(*list, &context);
    if (status != 0) {
        MemFree(list);
        return status;
    }
    // The file may hold its words in any order, but the search needs them sorted.
    SortEntries(*list);
    // The slot is filled only after everything has succeeded, so a failed load leaves the
    // context's lists unchanged.
    context.userLists[free] = list;
    *slot = static_cast<uint16_t>(free);
    return 0;
}

// Adds the word in memory only; HeSaveUserList writes it to the file. A word already present
// answers 0 and keeps its stored tag, even if `tag` differs.
uint16_t HeAddUserWord(HeContext& context, uint16_t slot, const uint8_t* word, size_t length, uint8_t tag) {
    uint16_t status = 0;
    HeUserList* list = ListOf(context, slot, &status);
    if (list == nullptr) return status;
    size_t low = 0, high = list->count;
    while (low < high) {
        const size_t mid = (low + high) / 2;
        const int c = CompareWords(StoredText(*list, mid), StoredLength(*list, mid), word, length);
        if (c == 0) return 0;
        if (c < 0) low = mid + 1;
        else high = mid;
    }
    // Tested after the search, so a word already present succeeds even in a full list. The tag
    // counts as one byte, under the same width limit as in ReadUserList.
    if (length + 1 >= kHeUserTokenWidth || !HasRoom(*list, length + 1)) return kHeListNoRoom;
    uint8_t stored[kHeUserTokenWidth] = {};
    std::memcpy(stored, word, length);
    stored[length] = tag;
    StoreWord(*list, &context, stored, length + 1);
    // The cursor is an index and is not adjusted: a word sorted in ahead of it shifts which word
    // HeNextUserWord reaches next.
    SortEntries(*list);
    return 0;
}

uint16_t HeSaveUserList(HeContext& context, uint16_t slot) {
    uint16_t status = 0;
    HeUserList* list = ListOf(context, slot, &status);
    if (list == nullptr) return status;
    // An empty list is refused before anything is created, so the existing file is left alone.
    if (list->count == 0) return kHeListEmpty;
    platform::ReplacementFile file;
    if (!file.Create(list->path)) return kHeListCannotCreate;
    static const uint8_t kLineEnd = '\n';
    bool written = file.Write(kHeUserListHeader, sizeof kHeUserListHeader - 1) && file.Write(&kLineEnd, 1);
    // The first failed write ends the loop, and the list is then discarded instead of committed.
    for (size_t i = 0; written && i < list->count; ++i) {
        const uint8_t* text = StoredText(*list, i);
        // The text goes out with its tag and without its zero; the line end is the blank that
        // separates tokens when the file is read back.
        written = file.Write(text, std::strlen(reinterpret_cast<const char*>(text))) && file.Write(&kLineEnd, 1);
    }
    if (!written) {
        file.Discard();
        return kHeListWriteError;
    }
    return file.Commit() ? 0 : kHeListCloseError;
}

// Moves the list's cursor and copies the word there without its tag. With three words,
// kHeListFirst and two kHeListNext give indexes 0, 1 and 2; another kHeListNext answers
// kHeListAtLast and leaves the cursor at 2, so kHeListPrevious then gives 1. `out` needs room for
// the word and a zero; kHeUserTokenWidth bytes are enough.
uint16_t HeNextUserWord(HeContext& context, uint16_t slot, uint16_t direction, uint8_t* out) {
    uint16_t status = 0;
    HeUserList* list = ListOf(context, slot, &status);
    if (list == nullptr) return status;
    if (list->count == 0) return kHeListEmpty;
    switch (direction) {
        case kHeListFirst:
            list->cursor = 0;
            break;
        case kHeListNext:
            if (list->cursor + 1 >= list->count) return kHeListAtLast;
            ++list->cursor;
            break;
        case kHeListPrevious:
            if (list->cursor == 0) return kHeListAtFirst;
            --list->cursor;
            break;
        default:
            return kHeListBadDirection;
    }
    const size_t length = StoredLength(*list, list->cursor);
    std::memcpy(out, StoredText(*list, list->cursor), length);
    out[length] = 0;
    return 0;
}

uint16_t HeFreeUserList(HeContext& context, uint16_t slot) {
    uint16_t status = 0;
    HeUserList* list = ListOf(context, slot, &status);
    if (list == nullptr) return status;
    MemFree(list);
    // Clearing the slot makes it free for HeLoadUserList, and later calls on it answer
    // kHeListEmptySlot instead of using the freed list.
    context.userLists[slot] = nullptr;
    return 0;
}

void HeFreeUserLists(HeContext& context) {
    // Taken by reference so that the context's own pointers are cleared, not copies of them.
    for (HeUserList*& list : context.userLists) {
        MemFree(list);
        list = nullptr;
    }
}

}  // namespace nlp
