// Japanese dictionaries for tests (ja_dictionary.h).
#include "support/ja_dictionary.h"

#include "tools/grammar_builder.h"

namespace nlp::test {

using namespace nlp::tools;

namespace {

constexpr uint8_t kJapaneseIndex = 30;

}  // namespace

JaSectionRecipe JaWordSection(const std::string& number) {
    JaSectionRecipe r;
    // Each of the three classes has one transition from state 1 to 2 and one from 2 to itself. The
    // loop on 2 is what lets further words follow the first.
    r.transitions = {{1, 2, 12, 1, 0}, {2, 2, 12, 1, 0}, {1, 2, 26, 1, 0}, {2, 2, 26, 1, 0}, {1, 2, 51, 1, 0},
                     {2, 2, 51, 1, 0}};
    // Must be at least the highest class used above, or WriteJaSection throws.
    r.classes = 51;
    r.outputs = "1 N " + number + " .\n";
    return r;
}

BuiltDictionary JaWordDictionary(const std::vector<std::pair<std::string, std::string>>& words,
                                 const std::vector<uint8_t>& section) {
    GrammarRecipe r;
    r.layout.languageIndex = kJapaneseIndex;
    for (const auto& [word, tag] : words) {
        const std::string cls = "c" + tag;
        bool known = false;
        // Words with the same tag share one class and one paradigm, so these are added only when
        // the tag is first met.
        for (const GrammarClass& c : r.classes) known |= c.name == cls;
        if (!known) {
            r.classes.push_back(GrammarClass{cls, tag, 2});
            r.paradigms.push_back(GrammarParadigm{"p" + tag, cls, {{{0}}}});
        }
        r.words.push_back(GrammarWord{NibbleKey(word), {{"p" + tag}}});
    }
    // With no words the recipe still gets one entry, whose empty paradigm list leaves it without
    // grammar.
    if (words.empty()) {
        r.classes = {GrammarClass{"word", "12N", 2}};
        r.paradigms = {GrammarParadigm{"p", "word", {{{0}}}}};
        r.words.push_back(GrammarWord{"aaaa", {}});
    }
    BuiltDictionary built = BuildGrammarDictionary(r);
    built.AppendEngineSection(section);
    return built;
}

}  // namespace nlp::test
