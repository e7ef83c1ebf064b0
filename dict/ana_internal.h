// What the files of the lookup services share beyond ana_services.h: the
// checks every request begins with, the work word of the request (with the
// shown word of a second form), the replacement forms of user
// dictionaries, and the dictionary properties the walks test.
#ifndef NLP_DICT_ANA_INTERNAL_H
#define NLP_DICT_ANA_INTERNAL_H

#include <cstdint>

#include "dict/ana_analyse.h"
#include "dict/ana_services.h"
#include "dict/dictionary.h"

namespace nlp {

constexpr uint8_t kAnaMarkerGrammar = kDictMarkerGrammar;  // slot flag: the lookup services analyse with it
constexpr uint8_t kAnaMarkerRelated = kDictMarkerRelated;  // slot flag: the related-entries service consults it
constexpr uint16_t kAnaMaxHandles = 19;

// 14 (input form not 1), 12 (no handles or more than 19), 13 (no word
// records), 44 (a null record pointer), 69 (no output buffer), else OK.
uint16_t AnaCheckRequest(const NlpRequest& request);

// The word written at the head of a result when the request gives a second
// form: the first word as the caller wrote it.
struct AnaShownWord {
    uint8_t codes[kWordBufferSize] = {};
    uint32_t length = 0;
    bool given = false;
};
// Binds the listed dictionaries and builds the work word from the request's
// word records, or from its second form (the first word then becomes the
// shown word). Answers the interface status.
uint16_t AnaBuildRequestWord(NlpSession& session, NlpRequest& request, AnaShownWord* shown);

inline bool AnaGrammatical(const DictSlot& slot) { return (slot.flags & kAnaMarkerGrammar) != 0; }
inline bool AnaIsCompiledKind(uint32_t kind) { return kind <= kKindLeg; }

// The replacement form that a user dictionary of kinds 4 and 8 stores with
// the found word becomes the work word (refolded, with the caller's case).
// True when there is one; false with *status 62 when there is none (or the
// stored data cannot be read).
bool AnaTakeReplacement(NlpSession& session, EngineRequest& request, DictSlot& slot, uint16_t* status);

// The arguments of the base-form analysis for the word the search found in
// `slot` (the result word of the engine).
AnaWordArgs AnaArgsOfHit(EngineRequest& request, DictSlot& slot, const AnaSearchResult& hit,
                         const AnaShownWord& shown, bool alternatives);

}  // namespace nlp

#endif  // NLP_DICT_ANA_INTERNAL_H
