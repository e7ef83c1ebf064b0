// The Chinese engine in tokenisation: the text mode's spans of a Chinese
// code page become one word record per segment (ZhTokenizeText, through the
// tokeniser's Chinese seam), and the token post-processor's runs are cut
// along the engine's segments (ZhBuildBoundaryList and ZhApplyBoundaries,
// from SegFlushRun while a Chinese engine dictionary is open).
#ifndef NLP_SEGMENT_ZH_TOKENS_H
#define NLP_SEGMENT_ZH_TOKENS_H

#include <cstdint>

#include "tokens/token_store.h"

namespace nlp {

struct NlpSession;

// Where ZhTokenizeText puts its words: `append` makes the record of the
// `length` bytes at `offset` of the text (marked: a stretch the check found
// wrong, whose record gets status 87) and answers its status.
struct ZhWordSink {
    uint16_t (*append)(void* context, uint32_t offset, uint32_t length, bool marked) = nullptr;
    void* context = nullptr;
};

// Checks and segments `length` bytes of `text` and hands every segment and
// every marked stretch to the sink in text order. NLP_RC_NOT_AVAILABLE for
// a code page that is not Chinese (or no engine), NLP_RC_OK for an empty
// text, NLP_RC_NO_MEMORY when the copies cannot be had, else the status of
// the last record or the first failure.
uint16_t ZhTokenizeText(NlpSession& session, const uint8_t* text, uint32_t length, const ZhWordSink& sink);

// Fills the run's boundary list (the session's segment records) with the
// engine's segments of the run text: NLP_RC_OK, NLP_RC_NO_MEMORY, or the
// engine's mapped failure.
uint16_t ZhBuildBoundaryList(NlpSession& session);
// Cuts the run's tokens, *first to *last, into one token per boundary
// entry; *first and *last name the first and last pieces.
uint16_t ZhApplyBoundaries(NlpSession& session, TokenId* first, TokenId* last);

}  // namespace nlp

#endif  // NLP_SEGMENT_ZH_TOKENS_H
