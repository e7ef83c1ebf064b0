// The Hebrew speller's second chance (he_second_chance.h). The root-and-
// pattern data is not read yet, so no word is found by roots and patterns.
#include "morph/he_second_chance.h"

namespace nlp {

uint16_t HeSecondChance(HeContext&, const HeCommand&, uint8_t*, size_t) { return kHeNotFound; }

}  // namespace nlp
