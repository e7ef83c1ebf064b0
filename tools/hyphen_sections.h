// A writer of the hyphenation sections of compiled dictionaries for the
// tests and make_dictionary: section 2 (the break points of each word-list entry) and, for
// version-23 files, section 11 (the kinds of the breaks). It inverts the
// library's reader; the layout is described beside it, in
// dict/hyphenate_breaks.cpp.
//
// Readings this writer takes where the reader's description leaves a
// choice:
//  - a break value counts codes from the first vowel at or after the
//    previous break (the word's start for the first break): the break
//    after that vowel has value 1, so a break must have a vowel between it
//    and the break before;
//  - section 11 steps from one record's entry number to the next as one
//    byte of four 2-bit codes; a step of 255 or more is written as the
//    escape 255 and the 24-bit entry number;
//  - each list is written as the shortest delta from the entry before
//    (same list, appended codes, dropped codes, or a new list), so that
//    every delta form of the reader is used; the first record of a data
//    block always starts a new list.
#ifndef NLP_TOOLS_HYPHEN_SECTIONS_H
#define NLP_TOOLS_HYPHEN_SECTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/dict_builder.h"

namespace nlp::tools {

// The hyphenation of one word of the word list, written as the word with a
// mark at each break: '|' a plain break, '1', '2' or '3' a break with a
// spelling change of that kind ("kaf|fee", "bak3ker"). The word must be an
// entry of the dictionary (BuiltDictionary::fileOrder).
struct HyphenationRecipe {
    std::vector<std::string> patterns;
    uint8_t languageIndex = 2;  // chooses the vowel table
    uint32_t entriesPerBlock = 0;  // non-zero: at most this many entries per data block of section 2
};

// Appends section 2 for every entry (entries without a pattern have no
// breaks) and, when a break has a kind, section 11 (the dictionary must
// then be of version 23). Throws std::invalid_argument for a pattern that
// cannot be coded.
void AddHyphenation(BuiltDictionary& dictionary, const HyphenationRecipe& recipe);

// The breaks of one entry: the codes before each break, ascending, and
// the kind of each (empty: all plain).
struct EntryBreaks {
    std::vector<uint32_t> breaks;
    std::vector<uint8_t> kinds;
};

// The same from the breaks of every entry in file order (one element per
// entry of BuiltDictionary::fileOrder). The index of a section takes as
// many blocks as its numbers need. With `wholeLists` a record is only ever
// the list of the entry before or a list of its own (never a change of
// it), which a reader skips faster.
void AddEntryBreaks(BuiltDictionary& dictionary, const std::vector<EntryBreaks>& entries, uint8_t languageIndex,
                    uint32_t entriesPerBlock = 0, bool wholeLists = false);

// Drops the breaks of `entry` that the section cannot code for `word`
// (a break with no vowel after the break before it); answers how many.
size_t DropUncodableBreaks(const std::vector<uint8_t>& word, uint8_t languageIndex, EntryBreaks* entry);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_HYPHEN_SECTIONS_H
