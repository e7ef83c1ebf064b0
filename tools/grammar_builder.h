// A writer of grammatical dictionaries: from classes, paradigms (cells of
// endings), words with their paradigm references and related entries it
// computes the word list (each word with the forms its paradigms give) and
// the sections 3, 6, 7 and 8 (grammar_sections.h). The tests, the example's
// dictionary-making tool (tools/make_dictionary --grammar) and the lookup
// benchmark build their dictionaries with it.
//
// How the words are laid out:
//  - a word is an entry; each form its paradigms give (other than the word)
//    goes into the word's ending list when only this word gives it and the
//    word-list search meets the word on its way to the form (the form is
//    not shorter and begins with the word's first K + 1 codes), else it is
//    an entry of its own with every reference that gives it (a form spelt
//    like another word joins that word's references); the built dictionary
//    is checked through the library's own lookup, and a listed form that the
//    search does not reach (it sorts past block boundaries after words
//    between it and its entry) becomes an entry too, until none is left;
//  - an entry's senses are its word (0) and its ending-list forms in list
//    order (1, 2, ...; forms in order of growing length); each sense has
//    the references whose paradigms give it, sorted by rule-set number;
//  - a paradigm's endings are stored longest literal part first, one with
//    class codes before one without, the empty ending last (the analysis
//    takes the first that matches);
//  - each sense's reference carries the form ordinal that makes the
//    analysis find the word's stem (an earlier ending may match the form
//    too); an ordinal given with a word's reference is kept for the word;
//  - an ending may not begin with the part separator '-' (that is the
//    form the analysis skips);
//  - the stem of a word is the word without the literal part of its
//    paradigm's first ending of cell 1 (which takes no class codes);
//  - rule set n is paradigm n (from 1), then the global rule set, then a
//    rule set without data that the words without references name (when
//    such words lie among the others); the data pages of section 6 begin
//    with the first word that has references;
//  - forms that hold class codes the writer does not generate (76, 117,
//    118, 146, variable letters) stay in the paradigm but not in the word
//    list.
#ifndef NLP_TOOLS_GRAMMAR_BUILDER_H
#define NLP_TOOLS_GRAMMAR_BUILDER_H

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/dict_builder.h"

namespace nlp::tools {

// The codes of one ending: literal letters, then class codes with their
// parameters; {0} is the empty ending.
using GrammarEnding = std::vector<uint8_t>;

struct GrammarClass {
    std::string name;
    std::string tag;                // ASCII, written in EBCDIC
    uint8_t cls = 0;
    std::vector<std::pair<uint16_t, std::array<uint8_t, 4>>> values = {};  // cell -> value
};
struct GrammarParadigm {
    std::string name;
    std::string cls;                // the name of its class
    std::vector<std::vector<GrammarEnding>> cells = {};  // each cell's forms, as endings
};
struct GrammarReference {
    std::string paradigm;
    std::vector<uint16_t> positions = {};
    uint16_t ordinal = 0;
};
struct GrammarWord {
    std::string word;
    std::vector<GrammarReference> references = {};  // none: a word without grammar
};
struct GrammarRelatedItem {
    enum Kind : uint8_t { kWord, kAnnotation, kComment, kField } kind = kWord;
    std::string text;               // the related word, or the text
};
struct GrammarRelated {
    std::string word;
    std::string cls;                // the class whose group this is
    std::vector<std::vector<GrammarRelatedItem>> groups = {};  // related groups
};
struct GrammarRecipe {
    DictRecipe layout;              // header and word-list layout; its own words are kept too
    std::vector<GrammarClass> classes = {};
    std::vector<GrammarParadigm> paradigms = {};
    std::vector<GrammarWord> words = {};
    std::vector<GrammarRelated> related = {};
    std::vector<std::pair<GrammarEnding, GrammarEnding>> globalRules = {};  // substitution pairs A, B
    bool restricting = false;       // section 3 bytes 2-5 not zero
    std::vector<uint8_t> spellingRules = {};  // a "V1.0" rule section for header bytes 92-93 (version 23)
};

BuiltDictionary BuildGrammarDictionary(const GrammarRecipe& recipe);

// The forms that paradigm reference `ref` gives `word`, per cell (the forms
// the writer generates; others are left out). The generator reads the
// recipe's paradigms once; GrammarForms makes one for a single question.
class GrammarFormGenerator {
public:
    explicit GrammarFormGenerator(const GrammarRecipe& recipe);
    ~GrammarFormGenerator();
    std::vector<std::vector<std::string>> Forms(const std::string& word, const GrammarReference& ref) const;

private:
    struct Impl;
    Impl* impl_ = nullptr;
};
std::vector<std::vector<std::string>> GrammarForms(const GrammarRecipe& recipe, const std::string& word,
                                                   const GrammarReference& ref);

// The entry number of a word (its place in file order, from 1) and the
// block and index of its entry in the word list; false when it is no entry.
bool GrammarEntryOf(const BuiltDictionary& built, const std::string& word, uint32_t* entry, uint16_t* block,
                    uint16_t* index);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_GRAMMAR_BUILDER_H
