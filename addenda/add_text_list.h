// Text word lists (kinds 4 "add", 5 "stw", 10 "abr"): their format, the
// line layout the save writes and the reading of their lines. Used by the
// import (add_import.cpp), the save (add_save.cpp) and the text export of
// compiled word lists.
//
// A text list is a header line (dict/text_list_format.h), then the
// entries, one or more lines each.
//
// Entries, in the session's code page. A word line starts with a
// non-blank: the word, up to the first blank, then sections. A line that
// starts with a blank continues the entry. A section is a keyword and its
// value: it starts at a keyword after a blank (or a tab), or at a keyword
// that begins a continuation line; its value is the text right after the
// keyword up to the blank before the next keyword or to the line's end.
// Text between brackets that is no keyword is value text.
//   [selected]  the yes/no attribute is set (no value)
//   [list]      the list field              [form]  the written form
//   [pairs]     the paired word             [alt]   the second list field
//   [data]      the raw field, bytes as they stand
//   [more]      the value goes on, byte for byte, in the field of the
//               section before it
// Lines end with LF (CR LF is read too; the line end is no part of a
// value); tabs read as blanks where blanks part the syntax. A word may
// carry the break marks of a list exported from a compiled word list
// (dict/text_list_format.h): a plain break reads as a hyphen of the word,
// the marks of the other kinds are dropped.
//
// The save writes a word line with the word's written form when the form
// is the key with hyphens (else the key, under double-byte code pages and
// UCS-2 as the word engine gives its words back; and the form as a [form]
// section),
// then the attribute, the second list, the list, the paired word and the
// raw field, each as a blank, the keyword and the value. A line holds at
// most 80 bytes: a section that would pass that starts a new line with one
// blank before its own; a value that reaches 80 bytes goes on in a new line
// of two blanks and [more].
#ifndef NLP_ADDENDA_ADD_TEXT_LIST_H
#define NLP_ADDENDA_ADD_TEXT_LIST_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "addenda/add_entry.h"
#include "dict/text_list_format.h"

namespace nlp {

struct NlpSession;

// The section keywords, numbered as their fields are.
enum class AddKeyword : uint8_t {
    kNone = 0,
    kSelected = 1,
    kList = 2,
    kForm = 3,
    kPairs = 4,
    kAlt = 5,
    kData = 6,
    kMore = 7,
};
constexpr size_t kAddKeywordCount = 7;
constexpr size_t kAddLineLimit = 80;  // bytes of a saved line, its line end not counted

// The binary kind a text kind is imported into, and back: 4 <-> 8, 5 <-> 9,
// 10 <-> 11 (0 for other kinds).
uint8_t AddBinaryKindOf(uint32_t textKind);

// Characters of the body of a text list: one byte each under single-byte
// code pages, a big-endian unit under UCS-2, a lead byte and its trail byte
// as one character under double-byte code pages.
using AddChars = std::vector<uint32_t>;

// The bytes of characters (appended to `out`), and the characters of bytes.
void AddCharsToBytes(const NlpSession& session, const AddChars& chars, std::vector<uint8_t>* out);
void AddBytesToChars(const NlpSession& session, const uint8_t* bytes, size_t length, AddChars* out);

// The characters the syntax of a list's body is made of, under the
// session's code page.
struct AddListSyntax {
    uint32_t blank = 0;
    uint32_t tab = 0;
    uint32_t lineEnd = 0;
    uint32_t carriageReturn = 0;
    uint32_t hyphen = 0;                              // what the save writes for code 112
    uint32_t breakMarks[kTextListBreakKinds] = {};    // indexed by break kind
    AddChars keywords[kAddKeywordCount + 1];  // indexed by AddKeyword
};
AddListSyntax AddMakeListSyntax(const NlpSession& session);

inline bool AddIsBlankChar(const AddListSyntax& syntax, uint32_t c) { return c == syntax.blank || c == syntax.tab; }

// The keyword that starts at chars[at] (*length its characters), or kNone.
AddKeyword AddKeywordAt(const AddListSyntax& syntax, const AddChars& chars, size_t at, size_t* length);

// The lines of one saved entry (key and record as stored; `hyphen` writes
// code 112), each without its line end. False when a value holds what a
// text list cannot carry (a line end, or a keyword after a blank), so that
// the list would read back differently.
bool AddFormatEntry(const NlpSession& session, const AddListSyntax& syntax, const uint8_t* key, size_t keyLength,
                    const uint8_t* record, size_t recordLength, uint8_t hyphen, std::vector<AddChars>* lines);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_TEXT_LIST_H
