// The Hebrew speller's command 5: the verification of a word of several
// parts separated by blanks, the form the suggestion's split candidates
// take (he_parts.cpp). HeDispatch runs it.
#ifndef NLP_MORPH_HE_PARTS_H
#define NLP_MORPH_HE_PARTS_H

#include <cstdint>

#include "morph/he_engine.h"

namespace nlp {

// The diagnostic line of a lexicon block too far beyond the block window.
constexpr char kHeWindowProblem[] = "\n  Velkor problem";
constexpr uint32_t kHeWindowReach = 65536;

// Checks each part of request.word (parts separated by blanks) in the order
// of their keys, their lexicon blocks read through a block window that
// starts empty, and gives the parts the lexicon does not know the second
// chance. Answers the largest of the parts' statuses (0, 72, 87, 3 for a
// block 65536 bytes or more beyond the window's start, 5 or 58), 87 for a
// word of no part or of 64 characters or more.
uint16_t HeVerifyParts(HeContext& context, HeRequest& request, HeResult& result);

}  // namespace nlp

#endif  // NLP_MORPH_HE_PARTS_H
