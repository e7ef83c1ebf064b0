// A writer of compiled dictionaries for the tools, the tests and the fuzz corpus. It
// inverts the library's reader (the layout is described once, in
// dict/dict_format.h; the entry coding is read by dict/word_list.h) and
// shares its constants. It writes the header, the rights notice, the
// character table, the alphabet map, the first-letter alternates, the
// first-character index (one record per first code), the block keys, the
// word-list blocks with their entry coding (literal and ending-coded
// entries, ending lists, sync trailers of dated files), the ending records
// and lists and the short-word table.
// Further sections are appended as raw blocks by the tests that need them.
//
// Where the format describes only the reader's side, these are the
// readings this writer takes:
//  - entries are numbered from 1 (a block entry number of 0 would mean "no
//    sync information");
//  - the first entry of every block, and every sync entry, has keep 0;
//  - the entries of a block end with nibbles 0, 0; the block's last byte
//    (and in dated files the 9 trailer bytes before it) never holds entries;
//  - the index holds exactly one record per first code; only when asked
//    for does a closing record follow (counted in the header): code 0xFF,
//    the block one past the last word-list block, nibble offset 6 and the
//    next entry number, the form of files from other builders;
//  - the alphabet map is the identity, so words are ordered by their
//    case-folded codes (then by their own codes); a block key holds 0 past
//    the end of a short word, and bit 7 of its first byte is set when the
//    last word of the block before shares the first K + 1 codes;
//  - ending lists hold no form shorter than the entry's word, in the order
//    the recipe gives (the lookup ends a list at the first form longer than
//    the word, so recipes give forms in order of growing length); their
//    growth bounds are the least and greatest length added;
//  - the sync triples of a trailer are in block order (triple 0 first);
//  - the character table holds the 30 most frequent literal codes, the most
//    frequent first (unused entries 0);
//  - in version 23 the short-word table is followed by a byte 0xFF, so that
//    its last word ends at its zero byte;
//  - the date is given as 8 ASCII characters ("06/17/91") and written in
//    EBCDIC (digits F0-F9, '/' 61, blank 40);
//  - the case section (when asked for) follows the word list: one table
//    block, then data blocks of one class code per entry in file order;
//  - a secondary sub-dictionary is a complete kind-3 dictionary of the same
//    block size and version appended after everything else (header bytes
//    46-49 give its block and its block count); one of phrases carries the
//    phrase flag and its own section 4;
//  - header bytes 4-7 hold 1 (a compiled word list of kind 4 or 5 is then
//    exported as a text list); an embedded word list is a complete kind-5
//    list appended at a block of the main file's block size.
#ifndef NLP_TOOLS_DICT_BUILDER_H
#define NLP_TOOLS_DICT_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nlp::tools {

// The script whose letters take codes 81-125: Greek for every converter;
// a test dictionary may be written in Cyrillic instead.
enum class Script : uint8_t { kGreek, kCyrillic };

// The internal letter codes of a spelling: a-z 1-26, A-Z 129-154, ' 27,
// - 28, 0-9 64-73, the Latin letters of codes 29-61 (á 29 ... þ 61,
// capitals + 128) and the letters of `script` in UTF-8: the Greek letters
// of codes 81-111 and 120-124 (α 81 ... ώ 124, capitals + 128) or the
// Cyrillic letters of codes 81-111 and 120-125 (а 81 ... ю 111, я 120
// ... ґ 125, capitals + 128). Any other character is refused (an
// exception), so a Cyrillic word under the Greek script is.
std::vector<uint8_t> Codes(std::string_view ascii, Script script = Script::kGreek);

// The spelling of internal letter codes (the inverse of Codes under the
// same script; '?' for a code it does not know).
std::string Spelling(const uint8_t* codes, size_t length, Script script = Script::kGreek);

// One word of the word list and the forms its ending list generates (empty:
// no ending list). A form must begin like the word or be derivable from it
// by one ending: any ending is chosen for it.
struct WordEntry {
    std::string word;
    std::vector<std::string> forms;
    uint8_t caseClass = 0;  // written to the case section when the recipe asks for one
    uint8_t phraseValue = 0;  // written to the phrase-entry section when the recipe asks for one
    // The case classes of the forms, in the order of `forms` (empty, or a
    // missing one: the word's class); a form whose class is not its word's
    // goes into the case section's alternatives table.
    std::vector<uint8_t> formClasses = {};
};

struct DictRecipe {
    uint8_t kind = 0;
    uint8_t marker = 0;
    uint8_t version = 21;
    uint8_t languageIndex = 2;  // UK English: no engine
    uint16_t blockSize = 512;
    uint16_t keyLength = 3;
    std::string date = "01/01/90";
    std::vector<WordEntry> words;
    bool endingEntries = false;  // code every entry after the first of a block through an ending record
    uint32_t syncEvery = 0;      // dated files: a sync point at every n-th entry of a block (at most 3)
    std::vector<std::string> shortWords;  // written in ascending order of their codes
    uint16_t shortWordWidth = 0;  // 0: the longest short word
    bool caseSection = false;     // write section 0 with each word's case class
    uint32_t caseMarkEvery = 0;   // a sub-index mark at every n-th entry of a case block (0: none)
    std::vector<WordEntry> secondaryWords;  // non-empty: append a secondary sub-dictionary of these
    bool phraseSection = false;   // write section 4 with each entry's phrase value
    // The secondary sub-dictionary holds phrase entries: its header carries
    // only the phrase flag, and its section 4 the values of its entries.
    bool secondaryPhrases = false;
    bool closingRecord = false;   // close the index with a record one past the word list
    // First-letter alternates (header bytes 24-27): each a letter followed by
    // up to three letters that may stand for it at the start of a word ("kc").
    std::vector<std::string> firstLetterAlternates;
    Script script = Script::kGreek;  // the script of the letters of codes 81-125 in every spelling above
};

struct BuiltDictionary {
    std::vector<uint8_t> bytes;
    uint16_t blockSize = 0;
    uint16_t headerBlocks = 0;
    uint32_t wordListBlocks = 0;
    std::vector<std::string> fileOrder;  // the words as entries, in file order (forms not included)

    // Appends `count` blocks holding `content` (zero-padded); answers the
    // first block's number.
    uint16_t AppendBlocks(const std::vector<uint8_t>& content, uint16_t count = 1);
    // Sets a section's block and count fields (field = its header offset).
    void SetSection(size_t field, uint16_t block, uint16_t count);
    void Set16(size_t offset, uint16_t value);
    // Appends the compiled kind-5 word list `list` (built on its own, with
    // its own sections: its block numbers count from its header) and points
    // header bytes 104-105 at its header. Throws std::invalid_argument for a
    // list of another kind.
    void EmbedWordList(const BuiltDictionary& list);
    // Appends an engine section whose engine data, `engineData`, follows it
    // in the next blocks (bytes 4-5: 1; 8-9: the data's block count; 22-23:
    // the data's block, from which an engine that reads the file itself
    // starts; 24-25: 1) and points header bytes 106-107 at it. Throws
    // std::invalid_argument when the blocks pass the 16-bit block numbers.
    void AppendEngineSection(const std::vector<uint8_t>& engineData);
    // Writes the bytes to `path`; answers false when it cannot.
    bool Write(const std::string& path) const;
};

BuiltDictionary BuildDictionary(const DictRecipe& recipe);

// The phrase value the tools give a multi-word entry of their sources (the
// multi-word lookup hands it to each record of the phrase).
constexpr uint8_t kPhraseEntryValue = 1;

// Appends the phrase-entry section 4 (its page index blocks, then its data
// pages) and points header bytes 62-65 at it. `values` holds the phrase
// value of entries 1, 2, ... in file order (0 to 16, but not 2: the reader
// answers 0 for the stored code of 2). An entry is one nibble, value - 1
// (value 0 as the code 1), but value 1, which is written in the long form
// {0; count 0; 0}. A data page holds as many entries as fit its block; the
// index holds the first entry number of each page.
void AppendPhraseSection(BuiltDictionary& dictionary, const std::vector<uint8_t>& values);

// A dictionary of `count` generated words ("aa", "ab", ...) for tests that
// need many blocks.
std::vector<WordEntry> GeneratedWords(size_t count, size_t length = 6);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_DICT_BUILDER_H
