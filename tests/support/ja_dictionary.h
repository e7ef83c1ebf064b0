// Japanese dictionaries for tests: a grammar dictionary of language index 30
// whose words (Shift-JIS, each under its tag) are spelled by their nibble
// keys, with an engine section appended, and the section whose words chain
// through the lattice one segment each.
#ifndef NLP_TESTS_SUPPORT_JA_DICTIONARY_H
#define NLP_TESTS_SUPPORT_JA_DICTIONARY_H

#include <string>
#include <utility>
#include <vector>

#include "support/ja_section_writer.h"
#include "tools/dict_builder.h"

namespace nlp::test {

// Shift-JIS texts of the tests.
inline const std::string kJaNi = "\x93\xFA";   // 日
inline const std::string kJaHon = "\x96\x7B";  // 本
inline const std::string kJaGo = "\x8C\xEA";   // 語

// A section whose words of class 12 chain from state 1 to the final state
// 2 and on, each starting a segment named "N" with the number `number`.
JaSectionRecipe JaWordSection(const std::string& number = "5");

// A Japanese dictionary of `words` (word, tag; none: one word without
// grammar) carrying `section`.
tools::BuiltDictionary JaWordDictionary(const std::vector<std::pair<std::string, std::string>>& words,
                                 const std::vector<uint8_t>& section);

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_JA_DICTIONARY_H
