// tools/hspell_to_lexicon on a slice of hspell's word list: the first
// 12,000 forms of hebrew.wgz (all beginning with alef, up to איגפו), with
// their prefix specifiers and stems (the same first entries of
// hebrew.wgz.prefixes and hebrew.wgz.stems). The section it writes is
// opened through NlpEntry in a Hebrew dictionary; in code page 862 common
// words verify, with the prefix letters and endings of their paradigms,
// strings that are no words do not, and code 17 gives a form its lemma.
// Skipped without the data (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// The same, with the count that follows the last form (the letters it
// keeps are only the start of the next form).
std::string FirstFormsWithCount(const std::string& words, size_t forms) {
    size_t at = FirstForms(words, forms).size();
    while (at < words.size() && words[at] >= '0' && words[at] <= '9') ++at;
    return words.substr(0, at);
}

class HspellDataTest : public ConverterTest {
protected:
    bool HaveData() const {
        return std::filesystem::exists(kHspell) && std::filesystem::exists(std::string(kHspell) + ".stems") &&
               std::filesystem::exists(std::string(kHspell) + ".prefixes");
    }
    // Converts the first `forms` forms (the word list's slice as `slice`
    // gives it); true when the converter succeeds.
    bool Convert(size_t forms, std::string (*slice)(const std::string&, size_t), const std::string& section) {
        const std::string words = Gunzip(kHspell);
        const std::string wordsSlice = PutBytes("he.words", slice(words, forms));
        const std::string prefixes = PutBytes("he.prefixes", Gunzip(std::string(kHspell) + ".prefixes").substr(0, forms));
        const std::string stems = PutBytes("he.stems", FirstLines(Gunzip(std::string(kHspell) + ".stems"), forms));
        return Run(Tool("hspell_to_lexicon") + " " + wordsSlice + " " + prefixes + " " + stems + " " + section + " " +
                   PathOf("he.forms"));
    }
};

TEST_F(HspellDataTest, ASectionFromTheAlefFormsOfHspellVerifiesCommonWords) {
    NLP_REQUIRE_DATA_OR_SKIP(HaveData(), kHspell << " is missing (Debian: hspell)");
    const std::string section = PathOf("he.section");
    ASSERT_TRUE(Convert(kSliceForms, FirstForms, section));
    // The paradigm entries stand for most of the forms (the speller's own
    // entry check, run by the converter on each entry, accepts them); the
    // rest stay plain entries.
    const std::string log = ReadFileBytes(PathOf("command.log"));
    unsigned long entries = 0, made = 0, plain = 0;
    const size_t counts = log.find(" paradigm entries make ");
    ASSERT_NE(counts, std::string::npos) << log;
    const size_t from = log.rfind(' ', log.rfind(' ', counts) - 1);
    ASSERT_EQ(std::sscanf(log.c_str() + from + 1, "%lu paradigm entries make %lu forms", &entries, &made), 2) << log;
    const size_t plainAt = log.find(" forms plain");
    ASSERT_NE(plainAt, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + log.rfind(' ', plainAt - 1) + 1, "%lu", &plain), 1) << log;
    EXPECT_GT(made, plain) << log;
    EXPECT_LT(entries, made) << log;
    const uint8_t dict = OpenEngine("he.dic", kHebrewIndex, section);
    ASSERT_NE(dict, 0);

    // Dad, but, man, or, love, father, stone, spring, lake, soil, red,
    // letter; food, light, then, one, other, brother, sister, air (which a
    // section of one plain entry a form left out: no more than 60 KB of
    // entries of one first letter fit); and forms the paradigm entries
    // make: his father, our fathers, the red ones, and the stone, in the
    // lake, like a man.
    ExpectWords({"אבא", "אבל", "אדם", "או", "אהבה", "אב", "אבן", "אביב", "אגם", "אדמה", "אדום", "אות", "אוכל", "אור",
                 "אז", "אחד", "אחר", "אח", "אחות", "אוויר", "אביו", "אבותינו", "האדומים", "והאבן", "באגם", "כאדם"},
                {"אבלב", "אדםם", "האביו", "אגםם"}, "CP862", dict, kHebrewCodePage, NLP_LANG_HEBREW);

    // Red (masculine plural) has hspell's lemma, red.
    AnalysisResult result;
    ASSERT_EQ(Lookup(Encode("אדומים", "CP862"), dict, kHebrewCodePage, NLP_LANG_HEBREW, &result), NLP_RC_OK);
    std::vector<std::string> lemmas;
    for (const Analysis& a : result.records) lemmas.insert(lemmas.end(), a.forms.begin(), a.forms.end());
    EXPECT_NE(std::find(lemmas.begin(), lemmas.end(), Encode("אדום", "CP862")), lemmas.end());
}

// hspell's list ends with a count after its last form; a slice cut after
// such a count used to give one form too many (the letters the count
// keeps), so that the prefix specifiers no longer matched the forms.
TEST_F(HspellDataTest, ACountAfterTheLastFormBeginsNoForm) {
    NLP_REQUIRE_DATA_OR_SKIP(HaveData(), kHspell << " is missing (Debian: hspell)");
    const std::string section = PathOf("he.section");
    ASSERT_TRUE(Convert(2000, FirstFormsWithCount, section));
    const uint8_t dict = OpenEngine("he.dic", kHebrewIndex, section);
    ASSERT_NE(dict, 0);
    // Lost, father, Abraham, and the 2,000th form, his limbs.
    ExpectWords({"אבד", "אב", "אברהם", "אברו"}, {"אברוו"}, "CP862", dict, kHebrewCodePage, NLP_LANG_HEBREW);
}

}  // namespace
}  // namespace nlp::test
