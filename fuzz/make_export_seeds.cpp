// Writes the seed corpus of the text-export fuzz target
// (text_export_fuzz.cpp): compiled word lists made by the test builder
// (tools/dict_builder.h, tools/hyphen_sections.h) in the shapes the
// export knows: kinds 4 and 5, hyphenation sections with break kinds, a
// list embedded in a main dictionary, small blocks, a Greek list and an
// entry with an ending list.
//
//   export_seed_corpus DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "dict/dict_format.h"
#include "fuzz/seed_files.h"
#include "tools/dict_builder.h"
#include "tools/hyphen_sections.h"

using nlp::tools::BuildDictionary;
using nlp::tools::BuiltDictionary;
using nlp::tools::DictRecipe;
using nlp::tools::GeneratedWords;
using nlp::tools::HyphenationRecipe;

namespace {

std::vector<BuiltDictionary> Seeds() {
    std::vector<BuiltDictionary> seeds;
    DictRecipe list;
    list.kind = nlp::kKindAdd;
    list.words = {{"apple", {}}, {"Bank", {}}, {"can't", {}}, {"x-ray", {}}, {"cœur", {}}};
    seeds.push_back(BuildDictionary(list));

    DictRecipe hyphenated;
    hyphenated.kind = nlp::kKindStw;
    hyphenated.version = 23;
    hyphenated.words = {{"computer", {}}, {"hyphenation", {}}, {"table", {}}, {"wonderful", {}}};
    BuiltDictionary withBreaks = BuildDictionary(hyphenated);
    HyphenationRecipe hyphens;
    hyphens.patterns = {"com|pu|ter", "hy|phen1a|tion", "ta3ble", "won|der2ful"};
    hyphens.entriesPerBlock = 2;
    nlp::tools::AddHyphenation(withBreaks, hyphens);
    seeds.push_back(withBreaks);

    DictRecipe main;
    main.languageIndex = 3;
    main.words = {{"haus", {}}};
    BuiltDictionary embedding = BuildDictionary(main);
    embedding.EmbedWordList(withBreaks);
    seeds.push_back(embedding);

    DictRecipe small;
    small.kind = nlp::kKindAdd;
    small.blockSize = 64;
    small.words = GeneratedWords(150, 3);
    small.words[40].forms = {small.words[40].word + "s"};
    seeds.push_back(BuildDictionary(small));

    DictRecipe greek;
    greek.kind = nlp::kKindAdd;
    greek.languageIndex = 15;
    greek.words = {{"λόγος", {}}, {"Αθήνα", {}}};
    seeds.push_back(BuildDictionary(greek));
    return seeds;
}

}  // namespace

int main(int argc, char** argv) { return nlp::fuzz::WriteSeedFiles(argc, argv, Seeds()); }
