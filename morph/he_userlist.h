// The Hebrew speller's user word lists: up to five plain text lists per
// speller, loaded, extended, enumerated, saved and freed by the speller's
// commands 9 to 14 (he_userlist.cpp). The command dispatcher reaches them;
// no export does.
//
// User list file (text, code page 862 words):
//
//   ###Addenda$$$            the header line, exactly
//   word<tag>                one stored word a line, its last character the
//   word<tag>                one-character tag given when it was added
//
// The file is read as tokens separated by blanks (space, tab, LF, CR,
// vertical tab, form feed), so lines may end in LF or CR LF; a last word
// without a line end counts, and a file holding only the header line is an
// empty list. A token of 63 characters or more is refused (96); a list holds
// at most 500 words and 4000 bytes of text, each stored word with its zero.
// A file holding a zero byte is refused as unreadable (94). Saving writes
// the header and the words in list order, each followed by LF, to a new file
// beside the old one that replaces it only once it is complete.
//
// In memory the words of a list are kept sorted by their text without the
// tag (byte order); comparisons always ignore the tag, so a word is in a
// list once whatever tag it was added with.
#ifndef NLP_MORPH_HE_USERLIST_H
#define NLP_MORPH_HE_USERLIST_H

#include <cstddef>
#include <cstdint>

#include "morph/he_engine.h"

namespace nlp {

constexpr size_t kHeUserListWords = 500;
constexpr size_t kHeUserListText = 4000;
constexpr size_t kHeUserListPath = 50;    // path bytes with the zero
constexpr size_t kHeUserTokenWidth = 63;  // a token of this length or more is refused
constexpr char kHeUserListHeader[] = "###Addenda$$$";

// Statuses of the user-list commands (0 is success).
constexpr uint16_t kHeListBadSlot = 28;
constexpr uint16_t kHeListEmptySlot = 58;
constexpr uint16_t kHeListNoMemory = 60;
constexpr uint16_t kHeListCannotOpen = 91;
constexpr uint16_t kHeListAlreadyLoaded = 92;
constexpr uint16_t kHeListNoFreeSlot = 93;
constexpr uint16_t kHeListReadError = 94;
constexpr uint16_t kHeListBadHeader = 95;
constexpr uint16_t kHeListWordTooLong = 96;
constexpr uint16_t kHeListFull = 97;
constexpr uint16_t kHeListNoRoom = 107;
constexpr uint16_t kHeListCloseError = 121;
constexpr uint16_t kHeListCannotCreate = 122;
constexpr uint16_t kHeListWriteError = 123;
constexpr uint16_t kHeListAtFirst = 131;
constexpr uint16_t kHeListAtLast = 132;
constexpr uint16_t kHeListBadDirection = 133;
constexpr uint16_t kHeListEmpty = 210;

// Directions of command 13.
constexpr uint16_t kHeListFirst = 0;
constexpr uint16_t kHeListNext = 1;
constexpr uint16_t kHeListPrevious = 2;

struct HeUserEntry {
    uint16_t offset = 0;          // of the stored word in the list's text
    const void* owner = nullptr;  // the speller context that holds the list
};

struct HeUserList {
    uint16_t cursor = 0;  // the word command 13 returned last
    uint16_t used = 0;    // text bytes used
    uint16_t count = 0;   // words
    char path[kHeUserListPath] = {};
    HeUserEntry entries[kHeUserListWords];
    uint8_t text[kHeUserListText] = {};
};

// Command 9: loads the list at `path` (zero-terminated, at most 49 bytes)
// into a free slot, creating the file empty when it is missing; *slot gets
// its number (0 to 4). 0, 91, 92, 93, 60 or the reader's 94 to 97; a failed
// load leaves no slot behind.
uint16_t HeLoadUserList(HeContext& context, const char* path, uint16_t* slot);

// Command 10: adds `word` (length bytes, no tag) with `tag` as its last
// character, unless the list holds it already with any tag (then 0 too).
// 0, 28, 58, or 107 when the list has no room.
uint16_t HeAddUserWord(HeContext& context, uint16_t slot, const uint8_t* word, size_t length, uint8_t tag);

// Command 12: writes the list to its file. 0, 28, 58, 210 (empty list),
// 122, 123 or 121; on any failure the old file stays as it was.
uint16_t HeSaveUserList(HeContext& context, uint16_t slot);

// Command 13: the first, next or previous word (direction 0, 1, 2), without
// its tag, zero-terminated into `out` (at least kHeUserTokenWidth bytes).
// 0, 28, 58, 210, 131, 132, 133; `out` is left as it was unless 0.
uint16_t HeNextUserWord(HeContext& context, uint16_t slot, uint16_t direction, uint8_t* out);

// Command 14: frees the list of the slot. 0, 28 or 58.
uint16_t HeFreeUserList(HeContext& context, uint16_t slot);

// Frees every list of the speller (its close).
void HeFreeUserLists(HeContext& context);

}  // namespace nlp

#endif  // NLP_MORPH_HE_USERLIST_H
