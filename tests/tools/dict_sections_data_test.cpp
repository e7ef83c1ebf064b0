// The sections make_dictionary writes from the words of its source, on
// Debian's data, each opened through NlpEntry the way a host opens it: the
// short-word table of wamerican's short lower-case words, the variant
// spellings en_US gives an en_GB dictionary in its secondary word list, and
// the case section of de_DE's compound classes with its alternatives.
// Skipped without the data (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "support/require_data.h"

namespace nlp::test {

namespace {

constexpr const char* kWamerican = "/usr/share/dict/american-english";
constexpr uint16_t kEnglish = 6011;

class DictSectionsDataTest : public ConverterTest {
protected:
    uint8_t OpenFile(const std::string& path) {
        OpenRecord record{};
        return Open(path, &record) == NLP_RC_OK ? record.handle : 0;
    }
};

bool LowerCaseLetters(const std::string& word) {
    for (char c : word) {
        if (!((c >= 'a' && c <= 'z') || c == '\'')) return false;
    }
    return !word.empty();
}

TEST_F(DictSectionsDataTest, TheShortLowerCaseWordsOfWamericanMakeItsShortWordTable) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kWamerican), "needs " << kWamerican << " (Debian: wamerican)");
    ASSERT_TRUE(Run(Tool("make_dictionary") + " " + kWamerican + " " + PathOf("en.dic")));
    const uint8_t dict = OpenFile(PathOf("en.dic"));
    ASSERT_NE(dict, 0);
    std::set<std::string> shorts;
    std::ifstream in(kWamerican);
    for (std::string line; std::getline(in, line);) {
        if (line.size() <= 3 && LowerCaseLetters(line)) shorts.insert(line);
    }
    ASSERT_GT(shorts.size(), 500u);
    const DictSlot& slot = Slot(dict);
    EXPECT_NE(slot.flags & kSlotShortWords, 0u);
    ASSERT_NE(slot.descriptor->shortWordBuckets, nullptr);
    EXPECT_EQ(slot.descriptor->shortWordBuckets[0], shorts.size()) << "one entry a short lower-case word";

    // Each short word verifies as written and capitalised; strings that are
    // no words do not.
    std::vector<std::string> words;
    for (const std::string& w : shorts) {
        words.push_back(w);
        words.push_back(std::string(1, static_cast<char>(w[0] - 'a' + 'A')) + w.substr(1));
    }
    for (size_t at = 0; at < words.size(); at += 200) {
        const std::vector<std::string> part(words.begin() + static_cast<long>(at),
                                            words.begin() + static_cast<long>(std::min(words.size(), at + 200)));
        const std::vector<uint16_t> statuses = Verify(part, dict, 850, kEnglish);
        for (size_t i = 0; i < part.size(); ++i) {
            if (part[i][0] != '\'') {
                EXPECT_EQ(statuses[i], NLP_RC_OK) << part[i];
            }
        }
    }
    EXPECT_EQ(Verify({"qzx", "xq", "tHe"}, dict, 850, kEnglish),
              (std::vector<uint16_t>{NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND}));
}

constexpr const char* kGbDic = "/usr/share/hunspell/en_GB.dic";
constexpr const char* kGbAff = "/usr/share/hunspell/en_GB.aff";
constexpr const char* kUsDic = "/usr/share/hunspell/en_US.dic";
constexpr const char* kUsAff = "/usr/share/hunspell/en_US.aff";

// en_GB (hunspell-en-gb) with the variant spellings of en_US
// (hunspell-en-us), on slices of both: the stems that begin like a few
// words that the two spell differently.
TEST_F(DictSectionsDataTest, EnUsSpellingsAreVariantsOfAnEnGbDictionary) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kGbDic) && std::filesystem::exists(kUsDic),
                             "needs " << kGbDic << " and " << kUsDic << " (Debian: hunspell-en-gb, hunspell-en-us)");
    const std::vector<std::string> leads = {"colour", "centre", "analyse", "travel", "defence", "neighbour", "catalogue"};
    const std::string gb = PutBytes("en_GB.dic", LeadSlice(kGbDic, leads, 4));
    const std::string us = PutBytes("en_US.dic", LeadSlice(kUsDic, leads, 4));
    ASSERT_TRUE(Run(Tool("make_dictionary") + " " + gb + " " + PathOf("plain.dic") + " --affixes " + kGbAff));
    ASSERT_TRUE(Run(Tool("make_dictionary") + " " + gb + " " + PathOf("gb.dic") + " --affixes " + kGbAff +
                    " --variants " + us + " --variant-affixes " + kUsAff));
    const uint8_t plain = OpenFile(PathOf("plain.dic"));
    const uint8_t dict = OpenFile(PathOf("gb.dic"));
    ASSERT_NE(plain, 0);
    ASSERT_NE(dict, 0);
    EXPECT_NE(Slot(dict).flags & kSlotSecondary, 0u);

    const std::vector<std::string> british = {"colour", "centre", "analysed", "travelled", "defence", "neighbours",
                                              "catalogue"};
    const std::vector<std::string> american = {"color", "center", "analyzed", "traveled", "defense", "neighbors",
                                               "catalog"};
    const std::vector<uint16_t> known(british.size(), NLP_RC_OK);
    const std::vector<uint16_t> unknown(british.size(), NLP_RC_NOT_FOUND);
    EXPECT_EQ(Verify(british, plain, 850, kEnglish), known);
    EXPECT_EQ(Verify(american, plain, 850, kEnglish), unknown) << "en_GB alone";
    EXPECT_EQ(Verify(british, dict, 850, kEnglish), known);
    EXPECT_EQ(Verify(american, dict, 850, kEnglish), known) << "the variants";
    EXPECT_EQ(Verify({"Color", "COLOR", "colr"}, dict, 850, kEnglish),
              (std::vector<uint16_t>{NLP_RC_OK, NLP_RC_OK, NLP_RC_NOT_FOUND}));

    // Suggestion offers the dictionary's own spellings, never a variant.
    const std::vector<std::string> candidates = Suggest("colr", dict, 850, kEnglish);
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), "colour"), candidates.end());
    EXPECT_EQ(std::find(candidates.begin(), candidates.end(), "color"), candidates.end());
}

constexpr const char* kDeDic = "/usr/share/hunspell/de_DE.dic";
constexpr const char* kDeAff = "/usr/share/hunspell/de_DE.aff";
constexpr uint16_t kGerman = 4841;

// de_DE (hunspell-de-de) says where its words may stand in compounds: the
// case section of the German dictionary holds the class of each entry, and
// its alternatives table the forms whose class is not their entry's, on a
// slice of the stems that begin like a few words.
TEST_F(DictSectionsDataTest, TheCompoundClassesOfDeDeMakeTheCaseSectionAndItsAlternatives) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kDeDic), "needs " << kDeDic << " (Debian: hunspell-de-de)");
    const std::vector<std::string> leads = {"Haus", "haus", "Zimmer", "zimmer", "Arbeit", "arbeit", "Kinder",
                                            "kinder", "Abend", "abend", "Abschied", "abschied", "Anfang", "anfang"};
    const std::string slice = PutBytes("de_DE.dic", LeadSlice(kDeDic, leads, 4));
    ASSERT_TRUE(Run(Tool("make_dictionary") + " " + slice + " " + PathOf("de.dic") + " --affixes " + kDeAff +
                    " --language-index 3"));
    const uint8_t dict = OpenFile(PathOf("de.dic"));
    ASSERT_NE(dict, 0);

    const struct {
        const char* word;
        uint16_t status;
        const char* what;
    } cases[] = {
        {"Haus", NLP_RC_OK, "a word that also begins compounds"},
        {"HAUS", NLP_RC_OK, "in capitals"},
        {"haus", NLP_RC_NOT_FOUND, "a part of compounds only"},
        {"Arbeits", NLP_RC_NOT_FOUND, "the first part of compounds only"},
        {"Arbeitszimmer", NLP_RC_OK, "a compound of a first part and a last one"},
        {"Kinderzimmer", NLP_RC_OK, "of two words"},
        {"Hausarbeit", NLP_RC_OK, "a word before a last part"},
        {"Abschied", NLP_RC_OK, "a word"},
        {"abends", NLP_RC_OK, "a form of a part that is a word itself: its alternative"},
        {"anfangs", NLP_RC_OK, "likewise"},
        {"abschieds", NLP_RC_NOT_FOUND, "a form of a word that is a part only: its alternative"},
    };
    std::vector<std::string> words;
    for (const auto& c : cases) words.push_back(c.word);
    const std::vector<uint16_t> statuses = Verify(words, dict, 850, kGerman);
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(statuses[i], cases[i].status) << cases[i].word << ": " << cases[i].what;
}

}  // namespace
}  // namespace nlp::test
