// The hyphenation rules of a dictionary (its rule section, header bytes
// 86-87, marked by kDictMarkerHyphenationRules), written from the patterns
// of a libhyphen file (hyphen_patterns.h) so that code 3 hyphenates the
// words the word list does not hold as libhyphen does.
//
// Every place a pattern rates (the patterns of the breaks inside a part)
// becomes one rule of the letter before the place: the pattern's letters
// before that letter are its left context, the letters after the place its
// right context ('.' a word boundary: the word's ends, an apostrophe or a
// part separator), and the rule writes the letter, followed by a break mark
// when the rating is odd (112, or 155 for a break of kind 3). The rules of
// a letter stand in the order of their ratings, highest first (at equal
// ratings those of patterns that begin further left, then the shorter
// ones), so that the first rule that applies is the place's highest
// rating, as libhyphen takes it. Each rule also keeps LEFTHYPHENMIN and
// RIGHTHYPHENMIN letters on either side of its break. Places next to a '.'
// are no breaks, and the first level of two-level files (the compound
// boundaries) is not written.
#ifndef NLP_TOOLS_HYPHEN_RULES_H
#define NLP_TOOLS_HYPHEN_RULES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/hyphen_patterns.h"

namespace nlp::tools {

struct HyphenRuleReport {
    size_t rules = 0;
    size_t patternsLeftOut = 0;  // patterns with a letter the internal code does not have
};

// The rule section; throws std::invalid_argument when it passes the
// section's 24-bit offsets.
std::vector<uint8_t> HyphenRuleSection(const HyphenPatterns& patterns, HyphenRuleReport* report);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_HYPHEN_RULES_H
