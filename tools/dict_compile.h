// Compiling a dictionary from public data: the pipeline of make_dictionary,
// shared with the benchmarks so that they measure the files users build.
//
// The words come from a plain word list (one word a line, tools/word_file.h)
// or from a Hunspell dictionary (.dic with its .aff, tools/hunspell_source.h:
// each stem with the forms its affixes give, as an entry and its ending
// list). The dictionary writer (tools/dict_builder.h) lays them out in the first
// layout of tools/dict_layout.h that they fit (or the one given), with the
// suggestion data the words give (tools/suggest_data.h) and, from a
// libhyphen pattern file (tools/hyphen_patterns.h), the break points of
// every entry in its hyphenation sections and the patterns as its
// hyphenation rules (tools/hyphen_rules.h). The phrases of a plain list
// (lines of words separated by blanks) and of a grammar text make a
// secondary sub-dictionary of phrase entries, together with the variant
// spellings a second source gives (tools/spelling_variants.h); the short
// lower-case words make the short-word table. With a grammar text
// (tools/grammar_text.h) the grammar writer lays out its words and sections
// beside the list's words. A phonetic rule set becomes the sound rules of
// the suggestion (tools/sound_rules.h).
#ifndef NLP_TOOLS_DICT_COMPILE_H
#define NLP_TOOLS_DICT_COMPILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dict_builder.h"
#include "tools/dict_layout.h"
#include "tools/sound_rules.h"

namespace nlp::tools {

// The longest word of the short-word table by default, and at most.
constexpr uint32_t kShortWordLength = 3;
constexpr uint32_t kMaxShortWordLength = 8;

struct CompileOptions {
    std::string wordList;         // a plain list, or the .dic of a Hunspell dictionary
    std::string affixes;          // the Hunspell .aff: the word list is its .dic
    uint8_t languageIndex = 2;    // header byte 3: UK English, no engine
    bool languageGiven = false;   // else a grammar's own language index
    uint8_t kind = 0;             // header byte 0: a main dictionary, or 4, 5: a compiled word list
    bool layoutGiven = false;
    DictLayout layout = kDictLayouts[0];
    std::string hyphenation;      // a libhyphen pattern file, empty: no hyphenation section
    int leftMin = -1;             // fewest characters before a break; -1: the pattern file's
    int rightMin = -1;            // fewest after it
    uint32_t hyphenEntriesPerBlock = 32;  // entries of a hyphenation data block, at most
    bool suggestionData = true;   // the first-letter alternates (tools/suggest_data.h)
    std::string engineSection;    // a file appended as the dictionary's engine data, empty: none
    std::string grammar;          // a grammar text; the word list may then be empty (no list)
    uint32_t shortWordLength = kShortWordLength;  // the short-word table: words up to this length (0: none)
    std::string variants;         // a plain list, or a Hunspell .dic, whose variant spellings are kept
    std::string variantAffixes;   // the Hunspell .aff of `variants`
    std::string soundRules;       // a phonetic rule set (tools/sound_rules.h), empty: no sound rules
};

struct CompileReport {
    size_t words = 0;             // entries of the word list
    size_t forms = 0;             // forms of their ending lists
    size_t skipped = 0;           // source lines that are not words
    size_t duplicates = 0;
    size_t phrases = 0;           // entries of the phrase list (the secondary sub-dictionary)
    size_t leftOutPhrases = 0;    // phrases of the source that a compiled word list does not carry
    std::vector<std::string> skippedExamples;
    size_t hyphenatedEntries = 0;  // entries with at least one break
    size_t breaks = 0;
    size_t droppedBreaks = 0;      // breaks the section cannot code (no vowel since the break before)
    size_t changingPatterns = 0;   // non-standard patterns kept as breaks that change the spelling
    size_t skippedPatterns = 0;    // non-standard patterns left out (not a change the language makes)
    size_t hyphenationRules = 0;   // rules of the rule section, for the words the list does not hold
    size_t patternsLeftOut = 0;    // patterns with letters the internal code does not have
    uint32_t leftMin = 0;
    uint32_t rightMin = 0;
    size_t alternates = 0;         // first-letter alternate records
    size_t shortWords = 0;         // words of the short-word table
    size_t variants = 0;           // variant spellings (entries of the secondary sub-dictionary)
    bool compoundClasses = false;  // the source gives compound classes: the case section holds them
    DictLayout layout{};
    std::string sourceNote;        // what the source reader has to say (affix rules left out, ...)
    SoundRuleReport sound;         // the sound rules compiled
};

// Compiles the dictionary; false with `error` set when a source cannot be
// read or the words fit no layout.
bool CompileDictionary(const CompileOptions& options, BuiltDictionary* out, CompileReport* report,
                       std::string* error);

// The entry of a phrase of a source: its words (separated by single
// blanks) joined by the part separator, with the phrase value of the
// tools.
WordEntry PhraseEntry(const std::string& words);

// The lower-case spelling of an entry (the writer's file-order spelling),
// as code points.
std::u32string LowerCodePoints(const std::string& spelling);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_DICT_COMPILE_H
