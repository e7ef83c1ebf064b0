// The lookup services that proof-reading asks about a word: its analyses
// (the worker of NLP_FN_LOOKUP), word information (NLP_FN_WORD_INFO),
// related entries (NLP_FN_RELATED), the dictionary spellings and
// alternative matches, and the spelling-change rules of the analysis
// dictionaries. Each is called with a one-word request (input form 1, the
// word in its word records, the analysis dictionaries in its handle list,
// the proof-reading buffer of the answer as its output) and answers as the
// service does for a host.
//
// As built these are the lookup services' own workers (dict/ana_services.h);
// the test build may put stand-ins in their place.
#ifndef NLP_PROOF_SERVICES_H
#define NLP_PROOF_SERVICES_H

#include <cstdint>

#include "proof/proof.h"
#include "nlp.h"

namespace nlp {

struct NlpSession;

struct PrfLookupServices {
    // The analyses of the word (one analysis result, as code 17 writes it),
    // with the alternative matches when `alternatives` is 1. Writes the
    // bytes used (0x58); NLP_RC_FULL asks for a larger output.
    uint16_t (*analyse)(NlpSession& session, NlpRequest& request, uint8_t alternatives) = nullptr;
    // The word information of the word (as code 18 writes it).
    uint16_t (*wordInfo)(NlpSession& session, NlpRequest& request, uint8_t alternatives) = nullptr;
    // The related entries of the word (as code 5 writes them), in the
    // session's related-entries work area; `proofFlag` is 1.
    uint16_t (*related)(NlpSession& session, NlpRequest& request, uint8_t proofFlag) = nullptr;
    // Adds the dictionary spellings of the word and the alternative matches
    // the lookup keeps (in internal letter codes) to `list`. Answers the
    // status of the last search (NLP_RC_OK or NLP_RC_NOT_FOUND) or a failure.
    uint16_t (*alternatives)(NlpSession& session, NlpRequest& request, PrfStringList& list) = nullptr;
    // Applies the spelling-change rules of the first listed dictionary that
    // has them; a changed spelling is handed to PrfAddChangedSpelling.
    // NLP_RC_OK when no dictionary has rules.
    uint16_t (*spellingRules)(NlpSession& session, NlpRequest& request) = nullptr;
};

#ifdef NLP_TEST_HOOKS
// Puts stand-ins in place of the lookup services.
void PrfSetLookupServicesForTest(const PrfLookupServices& services);
// The services as built.
void PrfResetLookupServicesForTest();
#endif

}  // namespace nlp

#endif  // NLP_PROOF_SERVICES_H
