// Sound rules for suggestion, compiled from a phonetic rule set in the
// format of Aspell's *_phonet.dat files (Debian's aspell-en has
// /usr/lib/aspell/en_phonet.dat) into the rule section that the suggestion
// operation reads (the layout is described beside the reader, in
// dict/rule_sections.h). make_dictionary --sound-rules writes it into the
// dictionary it compiles; the suggestion then ranks first the candidates
// whose sound form is closest to the misspelt word's (fonetik and phonetic
// are both FNTK).
//
// The rule set: a text in UTF-8 or ISO 8859-1 (taken as such when it is no
// UTF-8); lines beginning with '#' and blank lines are comments; the lines
// "version V", "followup 0|1" and "collapse_result 0|1" set the set's
// options (followup is on unless turned off); every other line is a rule,
// a pattern and its replacement ("_": nothing) separated by blanks. A
// pattern: the letters it matches (capitals), then optionally
//   (LETTERS)  one more letter, one of these;
//   -          one per letter at the end of the pattern that is only looked
//              at, not replaced (at least one letter is replaced);
//   <          the replacement goes back into the word and is rewritten
//              again by the rules of its letter;
//   0-9        the rule's priority (5 when not given), for the follow-up
//              check below;
//   ^          the match starts the word; $ it ends the word (after its
//              looked-at letters).
// A word is rewritten from its first letter on: the first rule of the
// letter at hand (in file order) that matches is applied and the letters
// it replaces are passed; a letter that no rule takes is dropped. With
// followup on, a rule that replaces more than one letter and looks at none
// is passed over when a rule of its last letter, one that starts no word
// and whose priority is not lower, matches a longer stretch from there.
//
// The rule section has no follow-up check and no rewriting of a
// replacement, and it copies a letter that no rule takes: the compiler
// writes the same behaviour into plain rules. The rules a follow-up check
// would pass over are preceded by the rules of the same letter that come
// after them, narrowed to the stretch where the check passes them over; a
// '<' rule with a replacement of one letter becomes the rules of that
// letter, narrowed to what follows the replaced letters; each letter that
// may stand in a word gets a last rule that drops it. Where the compiled
// rules cannot say the same (a '<' rule with a longer replacement, "^^",
// how a replacement's letters merge with the last letters written), the
// rule is applied as it stands, and the report counts it. Letters of the
// replacements are written as their lower-case letter codes, the signs
// * @ # $ % & + (Aspell's English rules write '*' for a vowel that starts
// the word, '@' for th) as the codes 74 to 80.
#ifndef NLP_TOOLS_SOUND_RULES_H
#define NLP_TOOLS_SOUND_RULES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dict_builder.h"

namespace nlp::tools {

struct SoundRuleReport {
    size_t rules = 0;          // rules of the set
    size_t sectionRules = 0;   // rules of the section written
    size_t approximated = 0;   // rules applied as they stand where the section cannot say the same
    size_t skipped = 0;        // rules with a letter that has no letter code
};

// Reads the rule set `path` and compiles it into a rule section; false
// with `error` set when the file cannot be read, holds no rule or gives a
// section larger than the format allows.
bool CompileSoundRules(const std::string& path, std::vector<uint8_t>* section, SoundRuleReport* report,
                       std::string* error);

// Appends `section` to `dictionary` as its rule section (header bytes
// 86-87) and marks it for the suggestion (header byte 1: 0x80); false with
// `error` set when the dictionary has a rule section already or the
// blocks pass the format's block numbers.
bool AppendSoundRuleSection(BuiltDictionary& dictionary, const std::vector<uint8_t>& section, std::string* error);

// The sound form of `word` (lower-case UTF-8) under `section`, as the
// library's interpreter gives it, spelt with one character per code
// (letters in capitals, the codes 74 to 80 as their signs), as Aspell
// spells its sound forms: for the tests and for comparing the compiled
// rules with Aspell's.
std::string SoundForm(const std::vector<uint8_t>& section, const std::string& word);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_SOUND_RULES_H
