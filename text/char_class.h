// Symbol codes and character classes: how the engine sees one character of
// the caller's code page.
#ifndef NLP_TEXT_CHAR_CLASS_H
#define NLP_TEXT_CHAR_CLASS_H

#include <cstdint>
#include <cstdio>

#include "nlp.h"

namespace nlp {

struct NlpSession;

// Internal letter codes and symbol codes the engine core names.
constexpr uint8_t kInternalApostrophe = 27;
constexpr uint8_t kInternalSeparator = 28;   // part separator; the hyphen-minus
constexpr uint8_t kInternalBlank = 191;
constexpr uint16_t kSymbolHyphen = 265;       // U+2010; the hyphen-minus is the separator 28
constexpr uint16_t kSymbolSoftHyphen = 112;
constexpr uint16_t kSymbolFullStop = 63;
constexpr uint16_t kSymbolSemicolon = 80;     // also the Greek question mark
constexpr uint16_t kSymbolQuestionMark = 117;
constexpr uint16_t kSymbolDoubleQuote = 127;
constexpr uint16_t kSymbolClosingParenthesis = 156;
constexpr uint16_t kSymbolInvertedExclamation = 185;
constexpr uint16_t kSymbolInvertedQuestion = 186;
constexpr uint16_t kSymbolExclamation = 207;
constexpr uint16_t kSymbolFirstDigit = 64;
constexpr uint16_t kSymbolLastDigit = 73;
constexpr uint16_t kSymbolRightGuillemet = 258;
constexpr uint16_t kSymbolFullWidthStop = 513;
constexpr uint16_t kSymbolLastFullWidthEndMark = 516;  // the full-width end marks run from the full stop
constexpr uint16_t kSymbolFirstCjkClosing = 517;  // full-width and CJK closing brackets and quotes
constexpr uint16_t kSymbolLastCjkClosing = 529;
constexpr uint16_t kSymbolApostrophe = 267;
constexpr uint16_t kSymbolNone = 256;         // a character without a symbol code

// Character classes: the bits of the public content classes, the blank and
// the class of a character without one (include/nlp.h), and the class-table
// entry that marks a lead byte.
constexpr uint16_t kClassLower = NLP_CONTENT_LOWER;
constexpr uint16_t kClassUpper = NLP_CONTENT_UPPER;
constexpr uint16_t kClassDigit = NLP_CONTENT_DIGIT;
constexpr uint16_t kClassOther = NLP_CONTENT_OTHER;
constexpr uint16_t kClassBlank = NLP_CLASS_BLANK;
constexpr uint16_t kClassLeadByte = 255;
constexpr uint16_t kClassNone = NLP_CLASS_NONE;  // ideographs and the like

// Whether byte `b` is a lead byte under a code page's class table (256
// entries).
constexpr bool IsLeadByteOf(const uint8_t* classTable, uint32_t b) { return classTable[b] == kClassLeadByte; }

// The class a symbol code from 256 up has in a derived class table.
uint8_t ChrSymbolClass(uint16_t symbol);

// The symbol code of a double-byte or UCS-2 character in `column`, or 256.
uint16_t ChrGetSymbolCode(uint32_t code, uint32_t column);

// The class of a character that the code page's class table does not give.
uint16_t ChrGetClass(const NlpSession& session, uint32_t code, uint32_t column);

// A class entry of ChrWideClasses that names a letter code (the low byte)
// whose class the session's language gives.
constexpr uint16_t kChrByLanguageClass = 0x8000;

// What ChrGetClass answers for the codes up to 0xFFFF in one column, for a
// loop that asks for many (the tokeniser's cut of UCS-2 text): the column's
// lookup table under the current code page's variant, and the session's
// classes of letter codes. Valid until the session's code page, language or
// delimiter table changes; `pages` is null for a column without one (then
// ChrGetClass answers).
struct ChrWideClasses {
    const uint16_t* const* pages = nullptr;    // 256 pages of 256 entries
    const uint8_t* languageClasses = nullptr;  // by letter code
};
ChrWideClasses ChrWideClassesOf(const NlpSession& session, uint32_t column);

inline uint16_t ChrWideClass(const ChrWideClasses& classes, uint16_t code) {
    const uint16_t entry = classes.pages[code >> 8][code & 0xFF];
    return (entry & kChrByLanguageClass) != 0 ? classes.languageClasses[entry & 0xFF] : entry;
}

// The same two answers read row by row from the built-in tables. The two
// above give them from lookup tables made from those tables at first use
// (UCS-2 symbol codes, classes per column); tests compare the two.
uint16_t ChrScanSymbolCode(uint32_t code, uint32_t column);
uint16_t ChrScanClass(const NlpSession& session, uint32_t code, uint32_t column);

// The class of a character of the session's current code page.
uint16_t ChrClassOf(const NlpSession& session, uint32_t code);

// Reads one character of a text file in the current code page: a byte, or a
// lead byte and its trail byte as one code (inside a shift-out section of a
// shift code page, every byte but 14 and 15 starts a pair). Answers
// NLP_RC_OK with the code and its class, NLP_RC_END at the end of the file,
// NLP_RC_IO_ERROR on a read error.
uint16_t ChrReadFileChar(const NlpSession& session, std::FILE* file, uint32_t* code, uint16_t* cls);

}  // namespace nlp

#endif  // NLP_TEXT_CHAR_CLASS_H
