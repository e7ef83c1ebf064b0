// Delimiter tables and the boundary rule: where one token ends and the next
// begins. The session's delimiter table gives each symbol code below 256 a
// class byte; each code page's class table is derived from it.
#ifndef NLP_TEXT_DELIMITERS_H
#define NLP_TEXT_DELIMITERS_H

#include <cstdint>

#include "nlp.h"

namespace nlp {

struct NlpSession;

struct DelimTable {
    uint8_t classOf[256] = {};
};

// Class bits of the boundary rule (include/nlp.h).
constexpr uint16_t kDelimLetterLower = NLP_CONTENT_LOWER;
constexpr uint16_t kDelimLetterUpper = NLP_CONTENT_UPPER;
constexpr uint16_t kDelimDigit = NLP_CONTENT_DIGIT;
constexpr uint16_t kDelimDelimiter = NLP_CONTENT_OTHER;
constexpr uint16_t kDelimKeepsLetters = NLP_DELIM_KEEPS_LETTERS;
constexpr uint16_t kDelimKeepsDigits = NLP_DELIM_KEEPS_DIGITS;
constexpr uint16_t kDelimKeepsBeforeDigit = NLP_DELIM_KEEPS_BEFORE_DIGIT;
constexpr uint16_t kDelimRepeated = NLP_DELIM_REPEATED;

// The built-in default delimiter table.
const DelimTable* ChrDefaultDelimTable();

// The session's delimiter table (the default when it has none of its own).
const uint8_t* ChrDelimTableBytes(const NlpSession& session);

// Gives the session its own delimiter table (or overwrites it) with
// min(length, 256) bytes of `table` and derives the class table of every
// filled code-page slot again. Answers NLP_RC_OK, NLP_RC_NO_BUFFER for a null
// table, NLP_RC_NO_MEMORY (the previous table stays).
uint16_t ChrSetDelimTable(NlpSession& session, const uint8_t* table, uint32_t length);

// The boundary rule: 1 when a boundary lies before c2, else 0. c1, c2, c3
// are the previous, current and next characters, class1 and class2 the
// classes of c1 and c2; the class of c3 is looked up when needed. `state`
// carries the run information from one call to the next; mode 1 is the
// Chinese mode of the tokeniser.
int ChrDecideBoundary(const NlpSession& session, uint32_t c1, uint32_t c2, uint32_t c3, uint16_t class1,
                      uint16_t class2, uint32_t* state, uint32_t mode);

// ChrDecideBoundary's delimiter case, for a caller that knows the class of
// the next character: the rule's answer for c2, of a delimiter class (the
// blank and class 10 answer a boundary), with class3 the class of c3 and
// `incoming` the state before the call, *state having been left 0 from a
// run already.
inline int ChrDecideDelimiter(uint32_t c1, uint32_t c2, uint32_t c3, uint16_t class1, uint16_t class2,
                              uint16_t class3, uint32_t incoming, uint32_t* state) {
    constexpr uint32_t kInRun = 1;
    if (class2 == NLP_CLASS_BLANK || class2 == 10) return 1;
    const bool repeated = (class2 & kDelimRepeated) != 0;
    if (repeated && ((incoming == kInRun && c2 == c3) || (incoming == 0 && c2 == c1))) return 0;
    const bool keeps = ((class2 & kDelimKeepsLetters) != 0 && class1 < 4 && class3 < 4) ||
                       ((class2 & kDelimKeepsDigits) != 0 && class1 == kDelimDigit && class3 == kDelimDigit) ||
                       ((class2 & kDelimKeepsBeforeDigit) != 0 && (class1 & kDelimDelimiter) != 0 &&
                        class1 != NLP_CLASS_NONE && class3 == kDelimDigit);
    if (!keeps) return 1;
    if (repeated) *state = kInRun;
    return 0;
}

// The same rule with its most frequent cases answered in line: a letter,
// digit or character of class 0 (classes below 8), and the blank and class
// 10, which always begin a boundary. Every other delimiter goes to the rule.
inline int ChrDecideBoundaryInline(const NlpSession& session, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint16_t class1, uint16_t class2, uint32_t* state, uint32_t mode) {
    constexpr uint32_t kInRun = 1;
    if (class2 < kDelimDelimiter) {
        const uint32_t incoming = *state;
        if (*state == kInRun) *state = 0;
        if (class1 < kDelimDelimiter) return 0;
        const bool afterBlank = class1 == NLP_CLASS_BLANK || class1 == NLP_CLASS_NONE;
        if (!afterBlank && (class1 & kDelimRepeated) == 0) return 0;
        if (afterBlank && class2 == kDelimDigit && mode == 1) return 0;
        return incoming == 0 ? 1 : 0;
    }
    if (class2 == NLP_CLASS_BLANK || class2 == 10) {
        if (*state == kInRun) *state = 0;
        return 1;
    }
    return ChrDecideBoundary(session, c1, c2, c3, class1, class2, state, mode);
}

}  // namespace nlp

#endif  // NLP_TEXT_DELIMITERS_H
