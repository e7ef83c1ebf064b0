// Suggestion data that make_dictionary derives from the words it compiles:
// the first-letter alternates. The suggestion operation searches the words
// that begin with the misspelt word's first letter and, after them, those
// that begin with each of up to three alternates of that letter, so the
// alternates decide which errors in a first letter can be repaired.
//
// Each letter that begins a word gets the three letters that most often
// stand for it, by these counts over the words:
//  - a first letter left out: the typed word begins with the word's second
//    letter, so the letters that most often come before it at the start of
//    a word ("pple" for "apple": a before p) count as many times as such
//    words are;
//  - a first letter written for another of its sound: letters of one group
//    of sound-alikes (the vowels a e i o u y; c k q s; f p v; g j; s z x;
//    w v) count the words that begin with them, twice over;
//  - a first letter replaced by any other, or any letter put before the
//    word: every letter counts the words that begin with it, once for each
//    of the two slips, shared among the 25 letters that could be typed.
#ifndef NLP_TOOLS_SUGGEST_DATA_H
#define NLP_TOOLS_SUGGEST_DATA_H

#include <string>
#include <vector>

#include "tools/dict_builder.h"

namespace nlp::tools {

// The first-letter alternate records for `words` (their entries and
// forms), each a letter followed by its three alternates, as the writer's
// recipe takes them.
std::vector<std::string> FirstLetterAlternates(const std::vector<WordEntry>& words);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_SUGGEST_DATA_H
