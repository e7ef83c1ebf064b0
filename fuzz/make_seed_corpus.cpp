// Writes the seed corpus of the dictionary fuzz target (dict_load_fuzz.cpp):
// compiled dictionaries made by the test builder (tests/support/
// dict_builder.h) in the shapes the loader knows.
//
//   dict_seed_corpus DIRECTORY
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "fuzz/seed_files.h"
#include "tools/dict_builder.h"
#include "tools/hyphen_sections.h"
#include "tools/rule_builder.h"

using nlp::tools::BuildDictionary;
using nlp::tools::BuiltDictionary;
using nlp::tools::DictRecipe;
using nlp::tools::GeneratedWords;

namespace {

// Returns eight dictionaries in a fixed order. Recipes and built dictionaries are copied and then
// changed, so what a later one holds depends on the changes made before its copy was taken.
std::vector<BuiltDictionary> Seeds() {
    std::vector<BuiltDictionary> seeds;
    DictRecipe small;
    small.words = {{"apple", {"apples"}}, {"apply", {}}, {"Bank", {}}, {"can't", {}}, {"x-ray", {}}};
    seeds.push_back(BuildDictionary(small));

    DictRecipe blocks;
    blocks.blockSize = 64;
    blocks.words = GeneratedWords(120, 5);
    // Needs at least eight generated words. Both forms are built from the word itself, so they fit
    // whatever word stands at index 7.
    blocks.words[7].forms = {blocks.words[7].word + "s", blocks.words[7].word + "ed"};
    seeds.push_back(BuildDictionary(blocks));
    // The same recipe is built a second time, so this dictionary and the one before it differ in
    // this flag alone.
    blocks.endingEntries = true;
    seeds.push_back(BuildDictionary(blocks));

    // Copied after endingEntries was set, so the dated dictionary keeps the 64-byte blocks, the
    // forms of word 7 and the ending entries.
    DictRecipe dated = blocks;
    dated.version = 23;
    dated.date = "06/17/91";
    dated.syncEvery = 3;
    dated.shortWords = {"a", "an", "I"};
    seeds.push_back(BuildDictionary(dated));

    DictRecipe shortWords = small;
    shortWords.shortWords = {"a", "ab", "c"};
    seeds.push_back(BuildDictionary(shortWords));

    // From here the finished bytes are patched: a block is appended, and the value AppendBlocks
    // returns goes into the header field that leads to it.
    BuiltDictionary sections = BuildDictionary(small);
    // The secondary part starts with a header of its own, zero except for the two fields set
    // below.
    std::vector<uint8_t> secondary(nlp::kDictHeaderSize, 0);
    nlp::put16be(secondary.data() + nlp::hdr::kBlockSize, 512);
    nlp::put16be(secondary.data() + nlp::hdr::kSection6, 1);
    sections.Set16(nlp::hdr::kSecondaryBlock, sections.AppendBlocks(secondary, 2));
    sections.Set16(nlp::hdr::kSecondarySize, 1);
    sections.SetSection(nlp::hdr::kSection6, sections.AppendBlocks({1, 2, 3}), 1);
    std::vector<uint8_t> rules(64, 0);
    std::memcpy(rules.data(), nlp::kV10Tag, sizeof nlp::kV10Tag);
    rules[11] = 2;
    rules[17] = 4;
    rules[19] = 29;
    sections.Set16(nlp::hdr::kRuleSection, sections.AppendBlocks(rules));
    std::vector<uint8_t> engine(32, 0);
    std::memcpy(engine.data(), nlp::kEngineTag, sizeof nlp::kEngineTag);
    nlp::put16be(engine.data() + 4, 1);
    sections.Set16(nlp::hdr::kEngineSection, sections.AppendBlocks(engine));
    // The return value is dropped, so no header field is set to lead to this last block.
    sections.AppendBlocks({0xE0});
    seeds.push_back(sections);

    // Hyphenation sections over several data blocks, with break kinds, and
    // hyphenation rules with contexts of every kind.
    DictRecipe hyphenated;
    hyphenated.version = 23;
    hyphenated.words = {{"computer", {}}, {"hyphenation", {}}, {"table", {}}, {"wonderful", {}}, {"zebra", {}}};
    BuiltDictionary withBreaks = BuildDictionary(hyphenated);
    nlp::tools::HyphenationRecipe hyphens;
    // Without their marks these are the recipe's own words; "zebra" is left without a pattern.
    hyphens.patterns = {"com|pu|ter", "hy|phen1a|tion", "ta3ble", "won|der2ful"};
    hyphens.entriesPerBlock = 2;
    nlp::tools::AddHyphenation(withBreaks, hyphens);
    constexpr uint8_t kMark = 112, kAny = 63, kEdge = 117, kClass = 255;
    const std::vector<nlp::tools::ClassDef> classes = {{.flags = 1, .singles = {1, 5}, .strings = {{20, 9}}}};
    // Codes 1 to 26 are letters: the first rule is an e (5) between t (20) and r (18), the last a
    // t before i, o, n (9, 15, 14). Only the third rule sets a state.
    const std::vector<nlp::tools::RuleDesc> breakRules = {
        {.code = 5, .after = 2, .right = {18}, .left = {20}, .replacement = {5, kMark}},
        {.code = 1, .before = 1, .right = {kClass, 1, kAny}, .replacement = {kMark, 1}},
        {.code = 14, .state = 2, .next = 0, .match = {7}, .left = {kEdge}, .replacement = {14, 7, kMark}},
        {.code = 20, .right = {9, 15, 14}, .left = {1, kMark}, .replacement = {kMark, 20}},
    };
    withBreaks.Set16(nlp::hdr::kRuleSection,
                     withBreaks.AppendBlocks(nlp::tools::BuildRuleSection({0, 2, -1, -1}, classes, breakRules)));
    seeds.push_back(withBreaks);
    // Hyphenation rules as the patterns give them: literal contexts with a
    // boundary at their far ends, none that changes the state, and one
    // rule for every letter before the same codes (a group of the index).
    std::vector<nlp::tools::RuleDesc> patternRules = {
        {.code = 5, .after = 2, .right = {18, kMark}, .left = {20}, .replacement = {5, kMark}},
        {.code = 1, .before = 1, .right = {20}, .left = {kMark}, .replacement = {1}},
        {.code = 14, .right = {7, 9}, .left = {9}, .replacement = {14, kMark}},
    };
    // Gives each letter a rule before o, n (15, 14). Letters 1, 5 and 14 already have one above,
    // so they end up with two, and the section holds 29 rules.
    for (uint8_t code = 1; code <= 26; ++code) {
        patternRules.push_back({.code = code, .after = 1, .right = {15, 14}, .replacement = {code, kMark}});
    }
    // A copy, so the hyphenation sections stay. Only the header field is turned to the new rules;
    // the blocks of the earlier rule section remain in the bytes.
    BuiltDictionary withPatterns = withBreaks;
    withPatterns.Set16(nlp::hdr::kRuleSection,
                       withPatterns.AppendBlocks(nlp::tools::BuildRuleSection({0, -1, -1, -1}, {}, patternRules)));
    seeds.push_back(withPatterns);
    return seeds;
}

}  // namespace

// Seeds() is evaluated before the call, so all dictionaries are built even when the arguments turn
// out to be wrong.
int main(int argc, char** argv) { return nlp::fuzz::WriteSeedFiles(argc, argv, Seeds()); }
