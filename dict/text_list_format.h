// The header line of text word lists (kinds 4 "add", 5 "stw" and 10 "abr"),
// shared by everything that reads or writes one: identification
// (identify.cpp), the text export of compiled word lists (text_export.cpp)
// and the import and save of user dictionaries (addenda/).
//
// HEADER LINE
//
//   magic '-' language-name LF
//
// Magics, one per kind:  "QAV v1.0 t4"  "QAV v1.0 t5"  "QAV v1.0 t10"
// The line is held in the internal letter code and written in the header
// code page (below). Positions, in codes from the start of the line:
//   0-4   "QAV v": the text-list magic identification compares, through the
//         case fold (so case does not matter)
//   5, 7  the version digits "1" and "0": version 16 x 1 + 0 = 16
//   10..  the kind in decimal digits (4, 5, 7 or 10 are text-list kinds)
//   the first part separator (code 28, '-') at or after position 10 starts
//   the language name, which runs to the end of the line: a name of the
//   language-name table (CpConvertLanguageName), e.g. "uk english"
// Lines end in LF; a reader takes CR LF as well.
//
// HEADER CODE PAGE
//
// The header line is converted with the code page of the session's family:
// 500 when the session's current code page is of the EBCDIC family, 850 for
// the PC, ISO 8859 and Windows families, 1275 for the Macintosh family, 850
// otherwise; the table of the session's slot holding that code page is
// used, or the current code page's when no slot holds it. So a list written
// in one session reads back in any session of the same family. The entries
// after the header line are in the session's current code page.
//
// BREAK MARKS
//
// The words of a list exported from a compiled word list carry the breaks
// of its hyphenation data: the character before a break is followed by the
// mark of the break's kind, '_' a plain break, '=' a break with a spelling
// change of kind 1, '+' kind 2, ',' kind 3 (in EBCDIC code pages their
// EBCDIC bytes). The import reads a plain break as a hyphen of the word and
// drops the marks of the other kinds, whose spelling changes a user
// dictionary does not hold. No other word of a list holds these bytes.
#ifndef NLP_DICT_TEXT_LIST_FORMAT_H
#define NLP_DICT_TEXT_LIST_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace nlp {

struct NlpSession;
struct CodePageSlot;

constexpr size_t kTextListMagicCodes = 5;       // the codes identification compares
constexpr size_t kTextListVersionHigh = 5;      // positions of the version digits
constexpr size_t kTextListVersionLow = 7;
constexpr size_t kTextListKindAt = 10;          // where the kind's digits begin
constexpr uint8_t kTextListNameSeparator = 28;  // the part separator before the language name
constexpr uint8_t kTextListLineEnd = 0x0A;      // LF
constexpr size_t kTextListMaxMagic = 12;

// The break marks by kind (0 plain, 1-3 spelling changes), in ASCII and in
// EBCDIC code pages.
constexpr size_t kTextListBreakKinds = 4;
constexpr uint8_t kTextListBreakMarksAscii[kTextListBreakKinds] = {'_', '=', '+', ','};
constexpr uint8_t kTextListBreakMarksEbcdic[kTextListBreakKinds] = {0x6D, 0x7E, 0x4E, 0x6B};

constexpr uint32_t kCodePageEbcdicHeader = 500;
constexpr uint32_t kCodePagePcHeader = 850;
constexpr uint32_t kCodePageMacHeader = 1275;

// The magic of one text-list kind, in the internal letter code.
struct TextListMagic {
    uint8_t kind = 0;
    uint8_t length = 0;
    uint8_t codes[kTextListMaxMagic] = {};
};

// The magic of `kind` (4, 5 or 10), or null for any other kind.
const TextListMagic* DicTextListMagic(uint8_t kind);

// The first kTextListMagicCodes codes of every magic: "QAV v".
extern const uint8_t kDicTextListMagic[kTextListMagicCodes];

// The code-page slot whose tables convert the header line (the session's
// slot of its family's header code page, else the current one); null when
// the session has no current code page.
const CodePageSlot* DicHeaderCodePage(const NlpSession& session);

// The header line of a list of `kind` in the language `languageId` (its
// name as the language-name table gives it; "unknown" for an id without
// one), in the header code page, LF included. False, leaving `line` empty,
// when the kind has no magic, the session no code page, or a code of the
// line has no byte in the header code page.
bool DicTextListHeader(const NlpSession& session, uint8_t kind, uint16_t languageId, std::string* line);

}  // namespace nlp

#endif  // NLP_DICT_TEXT_LIST_FORMAT_H
