// The elision lists of the French, Italian and Catalan token handlers
// (generated into tables/elision_lists.cpp by tools/gen_elisions.py): the
// articles, pronouns and prepositions that the elision splitter separates
// from the word after their apostrophe. Each row is a prefix in the internal
// letter code; rows are sorted by code, a prefix before the longer ones that
// begin with it, for a binary search.
#ifndef NLP_TABLES_ELISION_LISTS_H
#define NLP_TABLES_ELISION_LISTS_H

#include <cstdint>

namespace nlp {

struct ElisionPrefix {
    const uint16_t* letters = nullptr;
    uint16_t length = 0;
};

constexpr uint16_t kFrenchElisionRows = 14;
constexpr uint16_t kFrenchElisionShortest = 1;
constexpr uint16_t kFrenchElisionLongest = 6;
constexpr uint16_t kItalianElisionRows = 53;
constexpr uint16_t kItalianElisionShortest = 1;
constexpr uint16_t kItalianElisionLongest = 7;
constexpr uint16_t kCatalanElisionRows = 6;
constexpr uint16_t kCatalanElisionShortest = 1;
constexpr uint16_t kCatalanElisionLongest = 1;

extern const ElisionPrefix kFrenchElisions[kFrenchElisionRows];
extern const ElisionPrefix kItalianElisions[kItalianElisionRows];
extern const ElisionPrefix kCatalanElisions[kCatalanElisionRows];

}  // namespace nlp

#endif  // NLP_TABLES_ELISION_LISTS_H
