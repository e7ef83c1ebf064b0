// The Hebrew speller's internal analysis record and the result area that
// holds the readings of one word. The entry checks (he_entries.cpp,
// he_nouns.cpp, he_verbs.cpp) and the root-and-pattern readings write them;
// the analysis service converts them into the caller's records, and the
// suggestion takes its spellings from their third texts.
#ifndef NLP_MORPH_HE_RECORD_H
#define NLP_MORPH_HE_RECORD_H

#include <cstddef>
#include <cstdint>

namespace nlp {

constexpr size_t kHeTextSize = 64;  // each text: up to 63 letters and a zero
constexpr size_t kHeFeatureCount = 9;
constexpr size_t kHeMaxRecords = 13;

// Record kinds.
constexpr uint8_t kHeKindRoot = 1;     // root-and-pattern reading (also lexicon classes 211, 212)
constexpr uint8_t kHeKindNoun = 2;
constexpr uint8_t kHeKindVerb = 3;
constexpr uint8_t kHeKindObjectVerb = 5;
constexpr uint8_t kHeKindParticiple = 9;
constexpr uint8_t kHeKindNounArticle = 12;  // nouns of classes 16, 17, 86, 87

constexpr uint8_t kHeMarkerAlternative = 'H';  // the third text differs from the word

// One reading of a word. Texts are zero-terminated CP862 letters.
struct HeRecord {
    uint8_t word[kHeTextSize] = {};    // the word as analysed, final letter forms
    uint8_t kind = 0;
    uint8_t prefix[kHeTextSize] = {};  // first text: the prefix letters
    uint8_t lemma[kHeTextSize] = {};   // second text
    uint8_t features[kHeFeatureCount] = {};  // F1 to F9: digits; F6 of kind 1 holds a number
    uint8_t written[kHeTextSize] = {};  // third text: the written form
    uint8_t marker = 0;                 // 0, or 'H'
    uint8_t unused = 0;
    uint8_t root[4] = {};               // kind 1: the root letters, else 0
    uint8_t rootByte = 0;
    uint32_t value = 0;                 // the lexicon class, or for kind 1 the pattern code
};

// The readings of one word: a record added when the area is full replaces
// the last one.
struct HeResultArea {
    HeRecord records[kHeMaxRecords];
    uint16_t count = 0;
};

}  // namespace nlp

#endif  // NLP_MORPH_HE_RECORD_H
