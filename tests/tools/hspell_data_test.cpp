// tools/hspell_to_lexicon on a slice of hspell's word list: the first
// 12,000 forms of hebrew.wgz (all beginning with alef, up to איגפו), with
// their prefix specifiers and stems (the same first entries of
// hebrew.wgz.prefixes and hebrew.wgz.stems). The section it writes is
// opened through NlpEntry in a Hebrew dictionary; in code page 862 common
// words verify, strings that are no words do not, and code 17 gives a form
// its lemma. Skipped without the data (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "support/require_data.h"
#include "support/zh_image_writer.h"

namespace nlp::test {
namespace {

constexpr const char* kHspell = "/usr/share/hspell/hebrew.wgz";
constexpr uint8_t kHebrewIndex = 17;
constexpr uint16_t kHebrewCodePage = 862;
constexpr size_t kSliceForms = 12000;

// The first `forms` forms of hspell's prefix-compressed list: each form is
// followed by the count of letters the next one drops, and the slice ends
// before the last form's count.
std::string FirstForms(const std::string& words, size_t forms) {
    size_t at = 0;
    for (size_t n = 0; n < forms && at < words.size(); ++n) {
        if (n > 0) {
            while (at < words.size() && words[at] >= '0' && words[at] <= '9') ++at;
        }
        while (at < words.size() && (words[at] < '0' || words[at] > '9')) ++at;
    }
    return words.substr(0, at);
}

// The first `lines` lines of a text.
std::string FirstLines(const std::string& text, size_t lines) {
    size_t at = 0;
    for (size_t n = 0; n < lines && at != std::string::npos; ++n) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? text : text.substr(0, at);
}

class HspellDataTest : public ConverterTest {};

TEST_F(HspellDataTest, ASectionFromTheAlefFormsOfHspellVerifiesCommonWords) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kHspell) && std::filesystem::exists(std::string(kHspell) + ".stems"),
                             kHspell << " is missing (Debian: hspell)");
    const std::string words = Gunzip(kHspell);
    const size_t forms = kSliceForms;
    const std::string wordsSlice = PutBytes("he.words", FirstForms(words, forms));
    const std::string prefixes = PutBytes("he.prefixes", Gunzip(std::string(kHspell) + ".prefixes").substr(0, forms));
    const std::string stems = PutBytes("he.stems", FirstLines(Gunzip(std::string(kHspell) + ".stems"), forms));
    const std::string section = PathOf("he.section");
    ASSERT_TRUE(Run(Tool("hspell_to_lexicon") + " " + wordsSlice + " " + prefixes + " " + stems + " " + section + " " +
                    PathOf("he.forms")));
    const uint8_t dict = OpenEngine("he.dic", kHebrewIndex, section);
    ASSERT_NE(dict, 0);

    // Dad, but, man, or, love, father, stone, spring, lake,
    // soil, red, letter. The converter files no more than 60 KB of
    // entries of one first letter (5,377 of the slice's 12,000 forms):
    // אוכל, אור, אז, אחד, אחר, אח, אחות, אוויר and the like are left out.
    ExpectWords({"אבא", "אבל", "אדם", "או", "אהבה", "אב", "אבן", "אביב", "אגם", "אדמה", "אדום", "אות"}, {"אבלב", "אדםם"},
                "CP862", dict, kHebrewCodePage, NLP_LANG_HEBREW);

    // Red (masculine plural) has hspell's lemma, red.
    AnalysisResult result;
    ASSERT_EQ(Lookup(Encode("אדומים", "CP862"), dict, kHebrewCodePage, NLP_LANG_HEBREW, &result), NLP_RC_OK);
    std::vector<std::string> lemmas;
    for (const Analysis& a : result.records) lemmas.insert(lemmas.end(), a.forms.begin(), a.forms.end());
    EXPECT_NE(std::find(lemmas.begin(), lemmas.end(), Encode("אדום", "CP862")), lemmas.end());
}

}  // namespace
}  // namespace nlp::test
