// The Chinese engine in tokenisation: the text mode's spans of a Chinese
// code page become one word record per segment (ZhTokenizeText, through the
// tokeniser's Chinese seam), and the token post-processor's runs are cut
// along the engine's segments (ZhCutRun, from SegFlushRun while a Chinese
// engine dictionary is open).
#ifndef NLP_SEGMENT_ZH_TOKENS_H
#define NLP_SEGMENT_ZH_TOKENS_H

#include <cstdint>

#include "nlp.h"
#include "tokens/token_store.h"

namespace nlp {

struct NlpSession;

// Where ZhTokenizeText puts its words: `append` makes the record of the
// `length` bytes at `offset` of the text (marked: a stretch the check found
// wrong, whose record gets status 87) and answers its status; `following`
// makes `character` (a byte, or a double-byte code with the lead byte high)
// the following character of the last record.
struct ZhWordSink {
    uint16_t (*append)(void* context, uint32_t offset, uint32_t length, bool marked) = nullptr;
    void (*following)(void* context, uint16_t character) = nullptr;
    void* context = nullptr;
};

// The class masks of punctuation (NLP_CONTENT_OTHER with the boundary
// bits of a delimiter table): a plain delimiter, a repeated one, and one
// that keeps digits together besides (the full stop). A text of one such
// mark, shorter than kZhMarkBytes, is no word: it is the following
// character of the word before it.
constexpr uint16_t kZhMarkDelimiter = NLP_CONTENT_OTHER;
constexpr uint16_t kZhMarkRepeated = NLP_CONTENT_OTHER | NLP_DELIM_REPEATED;
constexpr uint16_t kZhMarkStop =
    NLP_CONTENT_OTHER | NLP_DELIM_KEEPS_DIGITS | NLP_DELIM_KEEPS_BEFORE_DIGIT | NLP_DELIM_REPEATED;
constexpr uint32_t kZhMarkBytes = 3;

// Checks and segments `length` bytes of `text` (a span of class mask
// `classMask`) and hands every segment and every marked stretch to the sink
// in text order; a punctuation text (above) only sets the following
// character of the last record, answering NLP_RC_OK. NLP_RC_NOT_AVAILABLE
// for a code page that is not Chinese (or no engine), NLP_RC_OK for an
// empty text, NLP_RC_NO_MEMORY when the copies cannot be had, else the
// status of the last record or the first failure.
uint16_t ZhTokenizeText(NlpSession& session, const uint8_t* text, uint32_t length, uint16_t classMask,
                        const ZhWordSink& sink);

// Cuts the run's tokens, *first to *last (the run text in the session's
// segmentation buffers), into one token per segment of the engine (a stretch
// of unmapped characters one token); *first and *last name the first and
// last pieces. The tokens are merged and cut only once the first pieces of
// the text are segmented, the cuts going to the token store a batch at a
// time; the segment records are not made. NLP_RC_OK, the engine's mapped
// failure (the tokens then untouched) or the token store's. The caller holds
// the engine's lock (ZhLockEngine; SegFlushRun takes or is handed it).
uint16_t ZhCutRun(NlpSession& session, TokenId* first, TokenId* last);

}  // namespace nlp

#endif  // NLP_SEGMENT_ZH_TOKENS_H
