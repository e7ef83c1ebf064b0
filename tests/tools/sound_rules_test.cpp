// The sound-rule compiler of make_dictionary (tools/sound_rules.h) on
// aspell-en's en_phonet.dat: the library's rule interpreter gives the
// compiled section's words the sound forms Aspell gives them (`aspell
// --lang=en soundslike`), the follow-up check, the rewritten replacements
// and the word's edges included; a rule set without rules and a second rule
// section are refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "support/require_data.h"
#include "tools/dict_builder.h"
#include "tools/sound_rules.h"

namespace nlp::test {
namespace {

using namespace nlp::tools;

constexpr const char* kPhonet = "/usr/lib/aspell/en_phonet.dat";

TEST(SoundRulesCompilerTest, TheCompiledRulesGiveAspellsSoundForms) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kPhonet), "aspell-en is not installed");
    std::vector<uint8_t> section;
    SoundRuleReport report;
    std::string error;
    ASSERT_TRUE(CompileSoundRules(kPhonet, &section, &report, &error)) << error;
    EXPECT_EQ(report.rules, 105u);
    EXPECT_EQ(report.skipped, 0u);
    EXPECT_EQ(report.approximated, 0u);
    const struct {
        const char* word;
        const char* form;  // Aspell's
    } cases[] = {
        {"fonetik", "FNTK"}, {"phonetic", "FNTK"},
        {"badger", "BTK"},     // DG(EIY) passed over: E(HR) of its last letter matches further
        {"acceptt", "*KSPT"},  // CC< passed over: C(EIY)- matches further
        {"accord", "*KT"},     // CC< rewrites cc as c, which the rules of c then take
        {"knight", "NT"},      {"apple", "*PL"},  {"wright", "RT"},  // rules for the start of a word
        {"dumb", "TM"},        {"enough", "*NF"},                     // and for its end
        {"ceiling", "SLN"},    {"science", "SNS"}, {"thing", "@N"},   {"catch", "KX"},
        {"laugh", "LF"},       {"xylophone", "SLFN"}, {"whale", "WL"},
    };
    for (const auto& c : cases) EXPECT_EQ(SoundForm(section, c.word), c.form) << c.word;
}

TEST(SoundRulesCompilerTest, ARuleSetWithoutRulesAndASecondRuleSectionAreRefused) {
    const std::string path = ::testing::TempDir() + "nlp-sound-" + std::to_string(getpid()) + ".dat";
    std::ofstream(path) << "# no rules\nversion 1.0\n";
    std::vector<uint8_t> section;
    SoundRuleReport report;
    std::string error;
    EXPECT_FALSE(CompileSoundRules(path, &section, &report, &error));
    EXPECT_NE(error.find("no rule"), std::string::npos) << error;
    std::ofstream(path) << "PH F\nA^ *\n";
    ASSERT_TRUE(CompileSoundRules(path, &section, &report, &error)) << error;
    EXPECT_EQ(SoundForm(section, "phase"), "F") << "letters that no rule takes are dropped, not copied";
    EXPECT_EQ(SoundForm(section, "ape"), "*");
    std::filesystem::remove(path);

    DictRecipe recipe;
    recipe.words = {{"cat", {}}, {"dog", {}}};
    BuiltDictionary built = BuildDictionary(recipe);
    ASSERT_TRUE(AppendSoundRuleSection(built, section, &error)) << error;
    EXPECT_NE(get16be(built.bytes.data() + hdr::kRuleSection), 0);
    EXPECT_EQ(built.bytes[hdr::kMarker] & kDictMarkerSoundRules, kDictMarkerSoundRules);
    EXPECT_FALSE(AppendSoundRuleSection(built, section, &error));
    EXPECT_NE(error.find("rule section already"), std::string::npos) << error;
}

}  // namespace
}  // namespace nlp::test
