// The Hebrew speller's second chance: the root-and-pattern analysis of a
// word that the lexicon lookup did not find (he_lookup.cpp calls it from
// HeCheckWord, the suggestion for candidates not found).
#ifndef NLP_MORPH_HE_SECOND_CHANCE_H
#define NLP_MORPH_HE_SECOND_CHANCE_H

#include <cstddef>
#include <cstdint>

#include "morph/he_engine.h"

namespace nlp {

// Analyses `word` (length letters, its last letter regular) by roots and
// patterns under `command` (mode 3 already lowered to 2), recording readings
// in the context's current result under command 3. Answers 0, 72, 87 or a
// file error.
uint16_t HeSecondChance(HeContext& context, const HeCommand& command, uint8_t* word, size_t length);

}  // namespace nlp

#endif  // NLP_MORPH_HE_SECOND_CHANCE_H
