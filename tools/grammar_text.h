// The grammar text: a plain-text form of a grammatical dictionary that
// tools/make_dictionary --grammar compiles (with the grammar writer of
// tools/grammar_builder.h), that the tests' fixture and the lookup
// benchmark use, and that tools/wordnet_grammar.py writes from WordNet.
//
// One statement a line; '#' starts a comment; words are UTF-8 letters of
// the internal letter code (a-z, A-Z, the Latin letters, ', -, digits).
//
//   language N                 header byte 3, the language index (default 2)
//   version N                  header byte 2, 21 to 23 (default 21)
//   class NAME TAG CLASS       a class record: its EBCDIC tag (letters,
//                              digits, '_', at most 7) and class byte
//   values CLASS CELL VALUE... the grammatical values of a class's cells:
//                              each a cell number and a value of 4
//                              characters ('_' stands for a blank)
//   paradigm NAME CLASS CELL | CELL | ...
//                              a paradigm: its cells, each one or more
//                              forms separated by ','; a form is an
//                              ending: items joined by '+', letters (its
//                              literal part) or a class code:
//                                -          the empty ending
//                                ^double    79   ^prefix0  74 (German "ge")
//                                ^prefix1   75 (German "zu")
//                                ^rules     118  ^split    76
//                                ^umlaut:N  152, the vowel at position N
//                                           (negative: from the end)
//                                ^link:xN   117, letter x before part
//                                           separator N (repeatable: xNyM)
//                                ^list:R@P  146, global pair R at
//                                           position P (several: ,R@P)
//                                ^var1 .. ^var6   the variable letters
//                                ^skip      a form of code 28 alone
//   global A B                 a pair of the global rule set (two endings)
//   word WORD REF...           a word and its paradigm references, each
//                              PARADIGM[@P1[,P2...]][#ORDINAL]; a word
//                              without references has no grammar
//   related WORD CLASS : ITEM... [; ITEM...]
//                              the related entries of WORD for CLASS: its
//                              related groups, separated by ';'; an item is
//                              a related word, note:TEXT (an annotation),
//                              comment:TEXT or field:CODE ('_' stands for a
//                              blank in texts)
//   phrase WORD_WORD... [VALUE]
//                              a phrase: its words joined by '_' (at most
//                              64 characters), an entry of the phrase list
//                              (the secondary sub-dictionary) that the
//                              multi-word lookup finds; VALUE is its phrase
//                              value, 0, 1 or 3 to 16 (default 1)
//   restricting                section 3 keeps its restriction mark
//   spelling FROM TO           a spelling-change rule of the "V1.0" rule
//                              section (version 23): the word FROM is
//                              written TO
#ifndef NLP_TOOLS_GRAMMAR_TEXT_H
#define NLP_TOOLS_GRAMMAR_TEXT_H

#include <string>

#include "tools/grammar_builder.h"

namespace nlp::tools {

// Parses a grammar text into `recipe` (its layout fields are set only by
// the statements). Answers false with a message naming the line.
bool ParseGrammarText(const std::string& text, GrammarRecipe* recipe, std::string* error);
bool ReadGrammarFile(const std::string& path, GrammarRecipe* recipe, std::string* error);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_GRAMMAR_TEXT_H
