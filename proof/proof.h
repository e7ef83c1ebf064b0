// Proof-reading of running text (NLP_FN_PROOF and NLP_FN_PROOF_EXTENDED):
// what NlpEntry, session close and the lookup services call.
//
// A request tokenises the caller's text one sentence at a time into token
// area B (the proof-reading buffer, odd token ids), walks each sentence and
// answers with a chain of result tokens in the caller's output buffer
// (token area A): one per word that it reports (kind 9), per marker of a
// marker run (kind 5) and, on request, per sentence start (kind 3). A result
// token's text address and length are the analysed word's span in the
// caller's text; its records (properties 0x4004 to 0x403D, layouts
// NlpProofWord and the others in nlp.h) carry the findings.
//
// Results carry no corrections. With verification first (byte 0xd4) and no
// analysis dictionaries every word result token is a word that the
// verification dictionaries do not know (class byte 0) or a non-word that
// is not punctuation, such as a number (class byte 255): each one is a
// problem for the host to show.
//
// When the output buffer fills, more-to-come is 1 and the request names the
// caller's record and the text address after which its results stop
// (0x20, 0x34); the continuation call (the same request with 0x8a = 1)
// resumes at the word whose results did not fit.
#ifndef NLP_PROOF_PROOF_H
#define NLP_PROOF_PROOF_H

#include <cstdint>

#include "nlp.h"

namespace nlp {

struct NlpSession;
struct ProofState;

// NlpEntry's worker of NLP_FN_PROOF and NLP_FN_PROOF_EXTENDED. Writes the
// first result token's id (0x52), more-to-come and the continuation point.
// Answers NLP_RC_OK (the whole text is done), NLP_RC_FULL (more to come),
// NLP_RC_BUFFER_TOO_SMALL (the buffer holds no result at all, or a
// sentence cannot be tokenised in the largest proof-reading buffer), the
// request checks' statuses (13, 14, 26-38, 41, 44, 69), NLP_RC_BAD_DICT,
// NLP_RC_BAD_DICT_COUNT, NLP_RC_NO_MEMORY, NLP_RC_INTERNAL, or a status of
// the tokeniser or the word services.
uint16_t PrfCheckText(NlpSession& session, NlpRequest& request);

// Frees a session's proof-reading state with its buffers; null does
// nothing. For session close.
void PrfFreeState(ProofState* state);

// A list of at most four strings of at most 70 bytes, each kept once.
constexpr uint32_t kPrfListStrings = 4;
constexpr uint32_t kPrfListStringBytes = 70;
struct PrfStringList {
    uint32_t count = 0;
    uint8_t lengths[kPrfListStrings] = {};
    uint8_t texts[kPrfListStrings][kPrfListStringBytes] = {};
};

// Adds the string (cut to 70 bytes) unless an equal one is there or the
// list is full. Answers whether it was added.
bool PrfAddUniqueString(PrfStringList& list, const uint8_t* text, uint32_t length);

// Adds a spelling-changed form (property 0x403D) of the word being checked
// to its result token. For the spelling rules of the analysis dictionaries
// while proof-reading runs. Answers NLP_RC_OK, NLP_RC_FULL, or
// NLP_RC_NOT_FOUND when no proof-reading word has a result token.
uint16_t PrfAddChangedSpelling(NlpSession& session, const uint8_t* text, uint32_t length);

}  // namespace nlp

#endif  // NLP_PROOF_PROOF_H
