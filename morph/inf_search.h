// The inflection engine's search and its small shared routines
// (inf_recognise.cpp), used by verification and the morpheme marks there and
// by suggestion (inf_suggest.cpp) and the base forms (inf_analyse.cpp).
#ifndef NLP_MORPH_INF_SEARCH_H
#define NLP_MORPH_INF_SEARCH_H

#include <cstddef>
#include <cstdint>

#include "morph/inf_data.h"

namespace nlp {

// Entries one search may try: a lexicon whose paths branch without end
// would otherwise make the backtracking exponential.
constexpr uint32_t kInfMaxVisits = 200000;

// Length of a zero-terminated word, at most `limit` (limit: no zero within it).
size_t InfWordLength(const uint8_t* word, size_t limit);

// Copies `word` into the work area's word as given; in mode 1 passes it
// through the input map. False when the word has 256 letters or more, or
// (mode 1) a letter maps to 0 (every letter is still replaced).
bool InfTakeWord(const InfData& data, InfWorkArea& area, const uint8_t* word, int mode);

// Maps the engine letters of `word` through the symbol map into the work
// area's word. Answers its length; 0 for the empty word, a word of 256
// letters or more, or a letter outside the alphabet (the work area's word
// is then empty).
size_t InfMapWord(const InfData& data, InfWorkArea& area, const uint8_t* word);

// The pair column of (lexical, surface); 0 when the pair is not allowed or
// lies outside the tables.
uint16_t InfColumn(const InfData& data, uint8_t lexical, uint8_t surface);

// Moves every rule from `from` on `column` into `to`; false when a rule
// forbids the step.
bool InfStepRules(const InfData& data, const uint8_t* from, uint16_t column, uint8_t* to);
bool InfAllFinal(const InfData& data, const uint8_t* states);

// Searches the work area's word (in surface symbols) against the lexicon,
// recording up to `wanted` analyses (at most 6) in the work area. Answers
// the number recorded.
uint16_t InfRecognise(const InfData& data, InfWorkArea& area, uint16_t wanted);

// Passes `length` engine letters through the output map in place.
void InfMapOutput(const InfData& data, uint8_t* text, size_t length);

}  // namespace nlp

#endif  // NLP_MORPH_INF_SEARCH_H
