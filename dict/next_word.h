// The next-word check of verification: whether a short leading word (the
// indefinite article "a" or "an") agrees with the way the word after it
// begins, and the Greek follower check.
#ifndef NLP_DICT_NEXT_WORD_H
#define NLP_DICT_NEXT_WORD_H

#include <cstdint>

#include "dict/engine.h"
#include "nlp.h"

namespace nlp {

// Classes of the next-word check.
constexpr uint16_t kNextNone = 0;
constexpr uint16_t kNextConsonant = 2;  // "a": the next word begins with a consonant sound
constexpr uint16_t kNextVowel = 3;      // "an": the next word begins with a vowel sound
constexpr uint16_t kNextEither = 4;

// Bits of a word record's last byte.
constexpr uint8_t kMarkLeadingDisagrees = 0x01;
constexpr uint8_t kMarkFollowerDisagrees = 0x02;

// The class of the way a word begins (0: no opinion).
uint16_t WrdWordBeginClass(const uint8_t* word, uint32_t length);

// Checks the current word against the carried class of the leading word
// before it, marks the records of both, and answers the current word's own
// class as a leading word.
uint16_t WrdCheckNextWord(NlpWordRecord* current, NlpWordRecord* previous, NlpWordRecord* last, const uint8_t* word,
                          uint32_t length, uint16_t carried);

// A Greek hit made through the final-letter substitution stands only when
// the next record is a short word of the follower table.
bool WrdCheckGreekFollower(EngineRequest& request);

}  // namespace nlp

#endif  // NLP_DICT_NEXT_WORD_H
