// FIX-HER-G (hebrew_grammar.h).
#include "support/hebrew_grammar.h"

#include <stdexcept>
#include <vector>

#include "morph/he_letters.h"
#include "tools/dict_builder.h"
#include "tools/hebrew_writer.h"

namespace nlp::test {

using namespace nlp::tools;

// Spells Hebrew UTF-8 text for the dictionary writer, by way of CP862 bytes and letter codes, and
// builds a small grammar recipe with it. The words, headwords and annotation of the recipe all
// take this path, so equal words get equal spellings.
std::string HebrewSpelling(std::string_view utf8) {
    const std::vector<uint8_t> text = HebrewCp862(utf8);
    std::vector<uint8_t> codes(text.size());
    if (!HeLetterCodes(text.data(), text.size(), codes.data())) {
        throw std::invalid_argument("not Hebrew letters: " + std::string(utf8));
    }
    return Spelling(codes.data(), codes.size());
}

GrammarRecipe FixHerGrammar() {
    GrammarRecipe recipe;
    recipe.layout.languageIndex = 17;
    recipe.layout.version = 23;
    recipe.classes = {GrammarClass{"verb", "VV", 1}, GrammarClass{"noun", "NN", 2}};
    for (const char* word : {"אמר", "דבר", "כתב", "ספר"}) recipe.words.push_back(GrammarWord{HebrewSpelling(word)});
    // Each entry names its class by the name given in classes above. Its headword and kWord items
    // are among the words listed above; the annotation is not.
    recipe.related = {GrammarRelated{HebrewSpelling("דבר"), "verb",
                                     {{{GrammarRelatedItem::kWord, HebrewSpelling("אמר")},
                                       {GrammarRelatedItem::kWord, HebrewSpelling("ספר")},
                                       {GrammarRelatedItem::kAnnotation, HebrewSpelling("דיבור")}}}},
                      GrammarRelated{HebrewSpelling("כתב"), "noun", {{{GrammarRelatedItem::kWord, HebrewSpelling("ספר")}}}}};
    return recipe;
}

}  // namespace nlp::test
