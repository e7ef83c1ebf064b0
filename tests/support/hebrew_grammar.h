// A Hebrew grammatical dictionary for the lookup services: words in the
// dictionary writer's spelling of the Hebrew letter codes, one class for
// the speller's root readings and a related-entries section. The Hebrew
// speller's sections are appended to it by the tests (FixHer()).
//
// FixHerGrammar() is FIX-HER-G: language index 17, the classes "verb"
// (class code 1, the class of the speller's root readings) and "noun" (2),
// the words אמר דבר כתב ספר without paradigms, and two related entries:
// דבר (verb) relates אמר and ספר with the annotation דיבור; כתב (noun)
// relates ספר.
#ifndef NLP_TESTS_SUPPORT_HEBREW_GRAMMAR_H
#define NLP_TESTS_SUPPORT_HEBREW_GRAMMAR_H

#include <string>
#include <string_view>

#include "tools/grammar_builder.h"

namespace nlp::test {

// The dictionary writer's spelling (tools/dict_builder.h) of a UTF-8 text
// of Hebrew letters: the letters' codes, which the writer spells as the
// Greek letters of the same codes.
std::string HebrewSpelling(std::string_view utf8);

tools::GrammarRecipe FixHerGrammar();

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_HEBREW_GRAMMAR_H
