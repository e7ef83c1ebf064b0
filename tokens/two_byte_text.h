// The two-byte form of token texts for the Japanese engine: every
// character as a Shift-JIS (code page 932) pair, the form the engine
// segments, and the join of a sentence's token texts into the session's
// text buffer.
#ifndef NLP_TOKENS_TWO_BYTE_TEXT_H
#define NLP_TOKENS_TWO_BYTE_TEXT_H

#include <cstdint>
#include <vector>

#include "base/session.h"

namespace nlp {

// Symbol codes of the half-width sound marks, and the marks in UCS-2.
constexpr uint16_t kSymbolVoicedMark = 780;
constexpr uint16_t kSymbolSemiVoicedMark = 781;
constexpr uint16_t kUcs2VoicedMark = 0xFF9E;
constexpr uint16_t kUcs2SemiVoicedMark = 0xFF9F;

// Half-width katakana U+FF60..U+FF9F -> full-width UCS-2 (0 for U+FF60).
extern const uint16_t kJaHalfToFullKana[64];

// Whether a Shift-JIS code is a voiced or semi-voiced kana (a kana that a
// half-width letter and its sound mark make together).
bool TokIsVoicedKana(uint16_t code);

// Appends the two-byte form of the token's text (a compound token: its
// components of the filter's kind, the blanks between them as two-byte
// blanks) to `out`: two-byte components through the code page's pair
// table to 932; single bytes through its byte-to-two-byte table, a
// half-width katakana with a following sound mark as one voiced or
// semi-voiced kana (every sound mark is taken into the letter before it);
// in UCS-2 sessions characters below 256 (but 215) through the byte table
// of 932, half-width katakana through kJaHalfToFullKana, then everything
// through the UCS-2 pair table. Characters without a two-byte form become
// the two-byte blank. NLP_RC_OK or NLP_RC_BAD_TOKEN.
uint16_t TokTextToTwoByte(const NlpSession& session, TokenId token, uint32_t kindFilter, std::vector<uint8_t>* out);

// Joins the two-byte forms of the text tokens from `first` to `last` into
// the session's text buffer (its `used` bytes, then zeros; room for two
// bytes more for each blank run and marker token). NLP_RC_OK (also when
// the chain ends before `last`), NLP_RC_NO_FIRST_TOKEN, NLP_RC_NO_LAST_TOKEN,
// NLP_RC_NO_MEMORY (also without a text buffer).
uint16_t TokJoinRangeText(NlpSession& session, TokenId first, TokenId last);

}  // namespace nlp

#endif  // NLP_TOKENS_TWO_BYTE_TEXT_H
