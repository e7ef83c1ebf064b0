// Writes the seed corpus of the grammar-section fuzz target
// (ana_sections_fuzz.cpp): grammatical dictionaries made by the grammar
// writer (tools/grammar_builder.h) from the sample grammar and from
// recipes with every kind of section content (runs, sense groups, position
// records, aliases, selections, related entries with references and texts).
//
//   ana_seed_corpus DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "tools/grammar_builder.h"
#include "tools/grammar_sections.h"
#include "tools/grammar_text.h"

using namespace nlp::tools;

namespace {

std::vector<BuiltDictionary> Seeds() {
    std::vector<BuiltDictionary> seeds;
    GrammarRecipe sample;
    std::string error;
    if (nlp::tools::ReadGrammarFile(NLP_SAMPLE_GRAMMAR, &sample, &error)) {
        sample.layout.blockSize = 128;
        sample.layout.keyLength = 4;
        seeds.push_back(BuildGrammarDictionary(sample));
        sample.restricting = true;
        sample.layout.blockSize = 64;
        seeds.push_back(BuildGrammarDictionary(sample));
    }
    // Hand-made sections on a small word list: runs, sense groups of every
    // kind, position records, aliases and selections.
    DictRecipe recipe;
    recipe.blockSize = 64;
    recipe.marker = 0x24;
    for (const char* w : {"big", "bigger", "car", "cars", "go", "went", "walk", "walks"}) recipe.words.push_back({w, {}});
    BuiltDictionary built = BuildDictionary(recipe);
    AppendHitSection(built, 1,
                     {HitEntry{{{1}, {2, 1}}, {SenseGroup{2, GroupList::kMore, {{3}}}, SenseGroup{1, GroupList::kLast, {{1}}}}, 0},
                      HitEntry{{{2}}, {SenseGroup{1, GroupList::kNone, {}}}, 3}, HitEntry{{{20}}, {}, 0}});
    PositionEntry lists;
    lists.senses = {SensePositions{false, 3, {}}, SensePositions{true, 0, {{2}, {0, 1, 2}}}};
    AppendPositionSection(built, 1, {lists, PositionEntry{{}, 2, 4}});
    ParadigmSectionDesc desc;
    desc.classes = {ClassDesc{"NN", 2}, ClassDesc{"VV", 1}};
    RuleSetDesc set;
    set.endings = {{19}, {5, 4, 79}, {146, 1, 1, 2}, {0}};
    set.rules = {RuleDescCodes{{64}, 1, {{3, {2}}}, {4}}, RuleDescCodes{{}, 2, {}, {1, 2}}};
    RuleSetDesc alias;
    alias.kind = RuleSetDesc::kAlias;
    alias.aliasTarget = 1;
    alias.aliasClass = 2;
    desc.ruleSets = {set, set, alias};
    desc.tags = {TagListDesc{"NN", {}, {{1, {'S', 'G', ' ', ' '}}, {2, {'P', 'L', ' ', ' '}}}}};
    desc.globalRuleSet = 2;
    AppendParadigmSection(built, desc);
    RelatedEntry entry;
    RelatedGroup group;
    group.cls = 2;
    group.items = {RelatedItem{RelatedItem::kReference, {}, 2, 1}, RelatedItem{RelatedItem::kText, {3, 3, 1, 2}},
                   RelatedItem{RelatedItem::kClose}, RelatedItem{RelatedItem::kText, {25, 130, 134}}};
    entry.groups = {group, group};
    AppendRelatedSection(built, 1, {entry, RelatedEntry{}, entry}, 9, true);
    seeds.push_back(built);
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ana_seed_corpus DIRECTORY\n");
        return 2;
    }
    int n = 0;
    for (const BuiltDictionary& seed : Seeds()) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++) + ".dic";
        if (!seed.Write(path)) {
            std::fprintf(stderr, "ana_seed_corpus: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return n > 0 ? 0 : 1;
}
