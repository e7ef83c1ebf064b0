// The text mode: running text verified, looked up as phrases or handed back
// as word records (NLP_FN_VERIFY and NLP_FN_PHRASE_LOOKUP with input form 0,
// NLP_FN_TEXT_CONTINUE). NlpEntry calls TokRunTextMode; the character-class
// tokeniser calls the word collector TokAppendWordRecord as its creation
// call-back while the text mode walks; the Chinese text path sets the
// following character of the records it makes (TokSetFollowingChar).
//
// The text mode walks the caller's segments with the tokeniser in text
// mode: every word becomes one NlpWordRecord in the caller's output buffer
// (a word written across two input segments becomes two records, the first
// with group flag 0x80), and punctuation, hyphens, soft hyphens and line
// ends only change the collector's state:
//
//   group flags (byte 13) of a record
//     0x10  a punctuation-only token came between the word before and this one
//     0x80  the next record continues this word (a word in two pieces, or
//           a soft hyphen directly between two words)
//     0xa0  a hyphen-minus directly between this word and the next
//     0xc0  a soft hyphen before a line end between this word and the next
//     0xe0  a hyphen-minus before a line end between this word and the next
//   following character (byte 14): the low byte of the character after the
//     word; 0 for a two-byte word of a session with a Chinese engine
//     dictionary, whose following character the Chinese path sets
//   the text address, the length and status 0; bytes 4-7 (the data
//   address), 12 and 15 are 0.
//
// Hyphen states of the collector: 0 none; 1 the last word was followed
// directly by a hyphen-minus or a soft hyphen; 2 a soft-hyphen token came
// after it without a blank; 3 a hyphen-minus token came after it (from 1 or
// 2) without a blank; 4 state 2 and then a line end; 5 state 3 and then a
// line end; 6 (Portuguese, 16077) a hyphen-minus after state 4.
//
// A full output buffer never cuts a word group (the records of a word
// written in pieces, or joined by hyphens and line-end hyphens): the
// records of the group are taken back and the cursor stands before its
// first word, so the continuation call delivers the whole group. Only a
// group larger than the whole buffer is cut, at its last word boundary.
#ifndef NLP_TOKENISE_TEXT_MODE_H
#define NLP_TOKENISE_TEXT_MODE_H

#include <cstdint>

#include "text/text_source.h"
#include "tokenise/scanner.h"
#include "nlp.h"

namespace nlp {

struct NlpSession;

// NlpEntry's worker of the text mode. Keeps the switches of a new request
// for its continuations (a continuation of code 1 or 26 with another 0xd3
// answers 83, with another 0xc2 answers 2), collects the words, and
// verifies them (code 1) or looks them up as phrases (code 26); code 0x100
// hands the records back alone. Writes the record count (0x48), the bytes
// used (0x58) and the more-to-come byte. Answers NLP_RC_OK,
// NLP_RC_NO_OUTPUT, NLP_RC_NO_WORDS, NLP_RC_BUFFER_TOO_SMALL,
// NLP_RC_BAD_SEGMENT, NLP_RC_OPTION_CHANGED, NLP_RC_SWITCH_CHANGED, or the
// status of the word operation.
uint16_t TokRunTextMode(NlpSession& session, NlpRequest& request);

// Collects the words of `records` into `output` (at most outputSize / the
// record size records, and never more than 65535). `continuation` goes on
// where the previous call stopped; `keepState` carries the hyphen state and
// the punctuation flag of the previous call. *recordsMade and *bytesUsed
// tell what was written; *more := 1 when text is left. Answers NLP_RC_OK
// (the end of the text, or a full buffer after at least one record),
// NLP_RC_NO_WORDS (no records), NLP_RC_BUFFER_TOO_SMALL (no record fits),
// or the walk's failure.
uint16_t TokCollectWords(NlpSession& session, bool continuation, bool keepState, const NlpWordRecord* records,
                         uint32_t recordCount, uint8_t* output, uint32_t outputSize, uint32_t* recordsMade,
                         uint32_t* bytesUsed, uint8_t* more);

// The walker of the text mode: opens the text source on the records (a new
// request) or puts the cursor back where the last call stopped, and walks
// segment by segment: text through TokScanToken with the word collector
// (the tokens a text segment's cut ahead gives, TokCutAheadAtCursor, handed
// to the collector from the cuts, as TokScanToken would cut and hand them),
// line ends into the hyphen state, markers stepped over. Answers NLP_RC_END
// at the end of the text, NLP_RC_FULL when the buffer is full (the cursor
// and the collector are back at the boundary the next call starts from),
// NLP_RC_BAD_SEGMENT for a segment of an unknown kind, NLP_RC_NO_MEMORY, or
// the tokeniser's failure.
uint16_t TokWalkText(NlpSession& session, bool continuation, const NlpWordRecord* records, uint32_t recordCount,
                     uint32_t outputSize, uint8_t* output, bool keepState, uint32_t* recordsMade);

// The creation call-back of the text mode (see TokCreateFn). Only the walk
// of TokWalkText may hand it its pending slot.
uint16_t TokAppendWordRecord(NlpSession& session, uint16_t kind, uint16_t trailingBlanks, const uint8_t* text,
                             uint16_t classMask, uint16_t length, CursorChar following, uint16_t flags,
                             TokPending* pending);

// Sets the following character of the last record the walk wrote (or of
// the next free one when it wrote none yet). In code pages 1381 and 950 the
// full-width punctuation is stored as its ASCII character; any other
// character as its low byte. Outside a walk it does nothing.
void TokSetFollowingChar(NlpSession& session, uint16_t character);

// The byte TokSetFollowingChar stores for `character` in `codePage`.
uint8_t TokFollowingByte(uint32_t codePage, uint16_t character);

}  // namespace nlp

#endif  // NLP_TOKENISE_TEXT_MODE_H
