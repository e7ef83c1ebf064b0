// The session's word engine: created at session open, freed at close.
#ifndef NLP_DICT_WORD_ENGINE_H
#define NLP_DICT_WORD_ENGINE_H

#include <cstdint>

#include "nlp.h"

namespace nlp {

struct NlpSession;

// Creates the word engine's request and state. Answers NLP_RC_OK or
// NLP_RC_NO_MEMORY.
uint16_t WrdCreateEngine(NlpSession& session);

// Copies the u16 value of each candidate of the engine's candidate list,
// in list order, into `out` (at most `capacity`); answers how many.
int WrdCandidateValues(const NlpSession& session, uint16_t* out, int capacity);

// Keeps the session's mixed single/double-byte mode flag in the engine.
void WrdSetMixedMode(NlpSession& session, uint32_t flag);

// Adapters of the word operations that the tokeniser and the text mode call
// as NlpEntry does: the request carries the dictionary list, the word
// records and, for dehyphenation, the output area. Each answers the
// interface status of the operation.
uint16_t WrdOpVerify(NlpSession& session, NlpRequest& request, int form);
uint16_t WrdOpDehyphenate(NlpSession& session, NlpRequest& request);

// Frees the engine state, the engine request's side block and the request.
void WrdFreeEngine(NlpSession& session);

}  // namespace nlp

#endif  // NLP_DICT_WORD_ENGINE_H
