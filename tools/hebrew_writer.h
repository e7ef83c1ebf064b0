// Writes Hebrew speller sections (the format in morph/he_engine.h) from a
// model: lexicon entries, which the writer files under the keys of
// morph/he_key.h and lays out in blocks with their headers, the key table,
// the alphabet and the first-letter bases; the in-memory blocks of
// section 16; the frequency table; and, for the root-and-pattern data,
// sections 0 to 12 and the root area as given (empty ones get the smallest
// valid content: nested tables of empty sub-lists, zero tables, no roots).
//
// The suffix reading that keys depend on (HeSuffixClass): kind 3 for the
// endings yod mem (subtype 0, person 8), vav tav (1) and tav (2); else kind
// 2 with the longest pronominal suffix that ends the word and leaves two
// letters (ties to the higher subtype, then person); else kind 1, person 11.
//
// FixHe() is FIX-HE: keys {83 82 98, 9A 9A 9A}, the first block
// 00 00 00 05 | 05 9B 02 82 98 (one plain entry of class 155), the second
// empty, no affix or root data. The tests, the fuzz seeds and
// tools/hspell_to_lexicon write their sections with it.
#ifndef NLP_TOOLS_HEBREW_WRITER_H
#define NLP_TOOLS_HEBREW_WRITER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nlp::tools {

// CP862 text of a UTF-8 text of Hebrew letters (U+05D0 to U+05EA), ASCII
// apostrophe and quotation mark; throws std::invalid_argument otherwise.
std::vector<uint8_t> HebrewCp862(std::string_view utf8);
std::string HebrewText(std::string_view utf8);  // the same as a string

using HeKey = std::array<uint8_t, 3>;

// An alternative written form (whole words, first letter included; the
// writer keeps them from their second letter). code is written for form
// kind 2 only.
struct HeFormDesc {
    std::vector<uint8_t> word;
    uint8_t code = 0;
};

struct HeEntryDesc {
    std::vector<uint8_t> word;   // the whole word, CP862
    uint8_t classCode = 155;
    uint8_t formKind = 0;        // 0 to 7
    std::vector<uint8_t> lemma;  // form kinds other than 0: the whole lemma (empty: the word)
    std::vector<HeFormDesc> forms;
};

// Where an entry goes besides its own key, and how soon a letter budget
// takes it.
struct HeEntryFiling {
    // Other words the entry's class makes of it (whole words, final forms
    // as written): the entry is also filed under their keys, and under the
    // keys of their prefixed forms, since the lookup looks each word up in
    // the block of its own key.
    std::vector<std::vector<uint8_t>> covers;
    uint32_t rank = 0;  // with HebrewData::byRank: the lower, the sooner the budget takes it
};

struct HeFrequency {
    uint32_t key = 0;
    uint32_t count = 0;
};

struct HebrewData {
    std::vector<HeEntryDesc> entries;
    std::vector<HeEntryFiling> filings;  // by entry; an entry without one: its own key, rank 0
    std::vector<HeKey> emptyKeys;        // keys with a block of no entries
    std::vector<HeKey> memoryKeys;       // at most two: their blocks go to sections 13 and 14
    std::vector<HeFrequency> frequencies;
    std::array<std::vector<uint8_t>, 13> rootSections;  // sections 0 to 12 as given (empty: defaults)
    std::vector<uint8_t> rootArea;
    uint32_t indexPadding = 0;           // zero bytes after the last section
    // Each entry is also filed in the blocks of the keys of its prefixed
    // forms where they differ from its own (a longer word can take a longer
    // suffix reading, and the suffix bounds the key).
    bool prefixedKeys = true;
    // 0: over 65535 bytes of blocks before a block of one first letter
    // throws; else the blocks that would start at `letterBudget` or later
    // are left out (their entries counted in HebrewWriteStats).
    uint32_t letterBudget = 0;
    // With a budget: each first letter's entries are taken by their rank
    // (then in order) while they fit, in place of whole blocks in key order.
    bool byRank = false;

    // The section. Throws std::invalid_argument for a model the format
    // cannot hold (an entry over 255 bytes, over 65535 bytes of blocks for
    // one first letter, over 25 first letters).
    std::vector<uint8_t> Write(struct HebrewWriteStats* stats = nullptr) const;
};

struct HebrewWriteStats {
    size_t keys = 0;            // blocks written
    size_t filed = 0;           // entries written (an entry counts once per block)
    size_t droppedKeys = 0;     // blocks left out for the letter budget
    size_t droppedEntries = 0;
    std::vector<size_t> droppedIndexes;  // the entries with a block of theirs left out
};

// Where the parts of a written section lie (offsets from its start).
struct HebrewLayout {
    uint32_t a = 0, b = 0, l = 0;
    size_t index = 12;
    size_t sectionTable = 0;
    size_t rootArea = 0;
    size_t lexicon = 0;
    size_t frequency = 0;
    std::array<size_t, 22> sections{};  // offsets of sections 0-21 in the section
};
HebrewLayout HebrewLayoutOf(const std::vector<uint8_t>& section);

// The key of a word, as the lookup takes it.
HeKey HebrewKeyOf(const std::vector<uint8_t>& word);

// The bytes of one lexicon entry of a block (its text from the word's
// second letter, regular last letter). Throws as Write does.
std::vector<uint8_t> HebrewEntryBytes(const HeEntryDesc& entry);

HebrewData FixHe();

}  // namespace nlp::tools

#endif  // NLP_TOOLS_HEBREW_WRITER_H
