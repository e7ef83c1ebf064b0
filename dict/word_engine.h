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

// Empties the candidate list whose values NlpEntry copies after a
// suggestion, so that a request that fails early reports none of an
// earlier request's.
void WrdClearCandidateValues(NlpSession& session);

// Copies the u16 value of each candidate of the engine's candidate list,
// in list order, into `out` (at most `capacity`); answers how many.
int WrdCandidateValues(const NlpSession& session, uint16_t* out, int capacity);

// Keeps the session's mixed single/double-byte mode flag in the engine.
void WrdSetMixedMode(NlpSession& session, uint32_t flag);

// The word operations, as NlpEntry (their dispatch rows), the tokeniser and
// the text mode call them: the request carries the dictionary list, the
// word records and, for dehyphenation, the output area. Each answers the
// interface status of the operation.
uint16_t WrdOpVerify(NlpSession& session, NlpRequest& request, int form);
uint16_t WrdOpDehyphenate(NlpSession& session, NlpRequest& request);
uint16_t WrdOpSuggest(NlpSession& session, NlpRequest& request);       // codes 2 and 0x400
uint16_t WrdOpHyphenate(NlpSession& session, NlpRequest& request);
uint16_t WrdOpDecompose(NlpSession& session, NlpRequest& request);
uint16_t WrdOpPhraseLookup(NlpSession& session, NlpRequest& request);  // code 26

// NlpEntry's worker of NLP_FN_VERIFY with input form 1 (the word list).
uint16_t WrdServeVerifyList(NlpSession& session, NlpRequest& request);

// Verifies one word (the tokeniser's abbreviation check) with the listed
// dictionaries: NLP_RC_OK known, NLP_RC_NOT_FOUND unknown, NLP_RC_PARTIAL
// a word that cannot be built, or the status that kept the lookup from
// answering.
uint16_t WrdVerifyOneWord(NlpSession& session, const NlpWordRecord& word, uint16_t dictCount, const uint8_t* dictIds);

// Frees the engine state, the engine request's side block and the request.
void WrdFreeEngine(NlpSession& session);

}  // namespace nlp

#endif  // NLP_DICT_WORD_ENGINE_H
