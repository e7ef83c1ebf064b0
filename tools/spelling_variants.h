// Variant spellings of a language's words for make_dictionary: the words of
// a second source (Hunspell's en_US against an en_GB main list, say) that
// the main list lacks and that one respelling of the language's spelling
// pairs turns into a word of the main list (color: colour, center: centre,
// analyze: analyse, traveled: travelled). They become entries of the
// secondary sub-dictionary, which verification accepts and suggestion
// never offers.
#ifndef NLP_TOOLS_SPELLING_VARIANTS_H
#define NLP_TOOLS_SPELLING_VARIANTS_H

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace nlp::tools {

// Whether the language index has spelling pairs (the English ones: US,
// UK and Australian English).
bool HasSpellingPairs(uint8_t languageIndex);

// The words of `candidates` that begin with a lower-case letter, that
// `main` lacks and that one spelling pair, applied once in either direction
// at one place, turns into a word of `main`; in the order of `candidates`,
// once each.
std::vector<std::string> SpellingVariants(const std::unordered_set<std::string>& main,
                                          const std::vector<std::string>& candidates, uint8_t languageIndex);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_SPELLING_VARIANTS_H
