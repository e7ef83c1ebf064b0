// Hunspell dictionaries (.dic with its .aff, Debian's hunspell-* packages)
// as a word source for make_dictionary: an affix expander that turns each
// stem into the forms its prefixes and suffixes give, grouped into entries
// with ending lists for the dictionary writer.
//
// Read from the .aff: SET (the character set of both files, converted with
// iconv), FLAG (single characters, "long" pairs, "num" numbers or UTF-8
// characters), AF (flag aliases), PFX and SFX classes with their cross-
// product mark and rules {strip, add with continuation flags, condition},
// NEEDAFFIX, FORBIDDENWORD, ONLYINCOMPOUND, CIRCUMFIX and the places of
// compounds (COMPOUNDFLAG, COMPOUNDBEGIN, COMPOUNDMIDDLE, COMPOUNDEND),
// which give each form its compound class. Everything else (REP, MAP, TRY,
// KEY, ICONV, COMPOUNDRULE, ...) is left to the library: compounds are
// verified by the spelling aid of the compound languages, not expanded.
//
// Expansion of a stem (as Hunspell accepts words): the stem itself unless it
// carries NEEDAFFIX; each suffix whose strip and condition fit the stem's
// end, then each suffix that the first one's continuation flags allow
// (twofold suffixes); each prefix whose strip and condition fit the start,
// on the stem and, when both classes allow cross products, on its suffixed
// forms. A form whose affixes carry NEEDAFFIX alone, ONLYINCOMPOUND (unless
// the .aff names the places of compounds) or FORBIDDENWORD, or a circumfix
// without its partner, is not a word. Words
// of more than 64 characters, or with a character that has no letter code
// (digits included), are left out and counted.
//
// Entries: the forms of one stem that share a prefix (none, or one prefix)
// become one entry, its word the shortest form and the others its ending
// list, in order of length; a form that does not fit the entry's ending
// list (shorter than it) becomes an entry of its own.
#ifndef NLP_TOOLS_HUNSPELL_SOURCE_H
#define NLP_TOOLS_HUNSPELL_SOURCE_H

#include <cstddef>
#include <string>
#include <vector>

#include "tools/dict_builder.h"

namespace nlp::tools {

struct HunspellWords {
    std::vector<WordEntry> entries;
    size_t stems = 0;         // lines of the .dic read as stems
    size_t forms = 0;         // distinct words the stems give (entries and their forms)
    size_t leftOut = 0;       // words without letter codes or too long
    size_t notWords = 0;      // forms Hunspell accepts only inside compounds, forbidden or needing more affixes
    std::vector<std::string> leftOutExamples;
    std::string ignored;      // the .aff directives left to the library, named once
    // The .aff names the places of compounds (COMPOUNDFLAG, COMPOUNDBEGIN,
    // COMPOUNDMIDDLE, COMPOUNDEND): the forms that ONLYINCOMPOUND keeps
    // inside compounds are kept too, and every entry and form has the
    // compound class of where its spelling may stand (kClass* below).
    bool compoundClasses = false;
};

// The compound classes of the case section, as verification, suggestion and
// the spelling aid read them.
constexpr uint8_t kClassAlone = 1;          // a word alone, never a part
constexpr uint8_t kClassAnywhere = 3;       // alone and as any part
constexpr uint8_t kClassAloneOrBefore = 4;  // alone, or a part before others
constexpr uint8_t kClassLastOnly = 5;       // the last part of a compound only
constexpr uint8_t kClassPartOnly = 6;       // a part of a compound only

// Reads and expands `dic` with `aff`; false (with `error`) when either
// cannot be read.
bool ReadHunspell(const std::string& dic, const std::string& aff, HunspellWords* out, std::string* error);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_HUNSPELL_SOURCE_H
