// tools/hunspell_to_inflection on a slice of hunspell-cs: the whole of
// cs_CZ.aff and the entries of cs_CZ.dic that begin with the first three
// letters of a word of a few everyday sentences. make_dictionary makes
// the inflection-engine block it writes into a Czech dictionary (language
// index 33), opened through NlpEntry: in code page 912 (ISO 8859-2) the
// sentences' words verify, strings that are no words do not, and code 17
// gives a form its base form. When the tree is full the converter keeps
// the stems that carry running text (the closed-class words of
// tools/cs-closed-class.txt, then the stems with the most forms in the web
// text of tesseract-ocr-ces): a slice whose stems fill the tree many times
// over still verifies the commonest words of Czech text. Skipped without
// the data (failed under NLP_REQUIRE_DATA=1).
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

constexpr const char* kCzechAff = "/usr/share/hunspell/cs_CZ.aff";
constexpr const char* kCzechDic = "/usr/share/hunspell/cs_CZ.dic";
constexpr const char* kCzechModel = "/usr/share/tesseract-ocr/5/tessdata/ces.traineddata";
constexpr uint8_t kCzechIndex = 33;
constexpr uint16_t kLatin2CodePage = 912;

// That woman drinks water and reads a book. Our dog is big and good. In
// the city there is a new school. A man has to work every day.
const std::vector<const char*> kSentences = {"ta žena pije vodu a čte knihu", "náš pes je velký a dobrý",
                                             "ve městě je nová škola", "člověk musí každý den pracovat"};

class InflectionDataTest : public ConverterTest {};

TEST_F(InflectionDataTest, ABlockFromASliceOfHunspellCsVerifiesCommonWords) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kCzechAff) && std::filesystem::exists(kCzechDic),
                             kCzechDic << " is missing (Debian: hunspell-cs)");
    std::vector<const char*> texts = kSentences;
    texts.push_back("ten pít číst");  // the base forms of ta, pije and čte in hunspell-cs
    const std::string dic = PutBytes("cs_CZ.dic", LeadSlice(kCzechDic, WordsOf(texts), 3));
    const std::string block = PathOf("cs_CZ.inf");
    ASSERT_TRUE(Run(Tool("hunspell_to_inflection") + " " + kCzechAff + " " + dic + " " + block + " " +
                    PathOf("cs_CZ.forms")));
    const uint8_t dict = OpenEngine("cs.dic", kCzechIndex, block);
    ASSERT_NE(dict, 0);

    // Nor is an ending alone a word: the bare endings of the sentences'
    // paradigms are refused.
    ExpectWords(WordsOf(kSentences), {"ženaa", "vodux", "pess", "ou", "ými", "ovi", "ům"}, "ISO-8859-2", dict,
                kLatin2CodePage, NLP_LANG_CZECH);

    const struct {
        const char* form;
        const char* base;
    } cases[] = {{"vodu", "voda"}, {"knihu", "kniha"}, {"městě", "město"}, {"nová", "nový"}};
    for (const auto& c : cases) {
        AnalysisResult result;
        ASSERT_EQ(Lookup(Encode(c.form, "ISO-8859-2"), dict, kLatin2CodePage, NLP_LANG_CZECH, &result),
                  NLP_RC_OK)
            << c.form;
        ASSERT_FALSE(result.records.empty()) << c.form;
        EXPECT_EQ(result.records[0].forms, std::vector<std::string>{Encode(c.base, "ISO-8859-2")}) << c.form;
    }
}

TEST_F(InflectionDataTest, AFullTreeKeepsTheStemsOfRunningText) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kCzechAff) && std::filesystem::exists(kCzechDic) &&
                                 std::filesystem::exists(kCzechModel),
                             kCzechDic << " or " << kCzechModel << " is missing (Debian: hunspell-cs, tesseract-ocr-ces)");
    // is, on, oneself, for, or, is not, at, as, file, error, are, this, are
    // not (ne- before jsou); the slice holds every headword that begins with
    // their first two letters (24,106), a tree of 16,000 entries (12,400 of
    // them the classes' endings) some 1,500 stems. In the dictionary's
    // order the tree would hold the ch- and ja- words and one of these.
    const std::vector<std::string> common = {"je",     "na",    "se",   "pro",  "nebo",  "není", "při",
                                             "jako",   "soubor", "chyba", "jsou", "této", "nejsou"};
    const std::string dic = PutBytes("cs_CZ.dic", LeadSlice(kCzechDic, common, 2));
    const std::string frequent = WebWords(kCzechModel, "ces.words");
    ASSERT_FALSE(frequent.empty());
    const std::string block = PathOf("cs_CZ.inf");
    ASSERT_TRUE(Run(Tool("hunspell_to_inflection") + " " + kCzechAff + " " + dic + " " + block + " " +
                    PathOf("cs_CZ.forms") + " --entries 16000 --closed-class " NLP_SOURCE_DIR
                    "/tools/cs-closed-class.txt --frequent " + frequent));
    const uint8_t dict = OpenEngine("cs.dic", kCzechIndex, block);
    ASSERT_NE(dict, 0);
    ExpectWords(common, {"sepro", "nebopro"}, "ISO-8859-2", dict, kLatin2CodePage, NLP_LANG_CZECH);
}

TEST_F(InflectionDataTest, SuggestionMendsSwappedLettersAndOffersSmallLettersBeforeNames) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kCzechAff) && std::filesystem::exists(kCzechDic),
                             kCzechDic << " is missing (Debian: hunspell-cs)");
    // Two letters typed the wrong way round (to choose, letters, gaps),
    // and a small letter typed wrong at the start of "they will go in",
    // whose endings the surnames Bejda, Dejda and Hejda share.
    const struct {
        const char* misspelt;
        const char* meant;
        bool first;  // the meant word comes first
    } cases[] = {{"zvoilt", "zvolit", false}, {"psímena", "písmena", false}, {"mzeery", "mezery", false},
                 {"úejdou", "vejdou", true}};
    const std::string dic = PutBytes(
        "cs_CZ.dic", LeadSlice(kCzechDic, {"zvolit", "písmena", "mezery", "vejdou", "Bejda", "Dejda", "Hejda"}, 3));
    const std::string block = PathOf("cs_CZ.inf");
    ASSERT_TRUE(Run(Tool("hunspell_to_inflection") + " " + kCzechAff + " " + dic + " " + block + " " +
                    PathOf("cs_CZ.forms")));
    const uint8_t dict = OpenEngine("cs.dic", kCzechIndex, block);
    ASSERT_NE(dict, 0);
    for (const auto& c : cases) {
        const std::vector<std::string> offered =
            Suggest(Encode(c.misspelt, "ISO-8859-2"), dict, kLatin2CodePage, NLP_LANG_CZECH);
        const std::string meant = Encode(c.meant, "ISO-8859-2");
        const auto end = offered.begin() + static_cast<long>(std::min<size_t>(c.first ? 1 : 5, offered.size()));
        EXPECT_NE(std::find(offered.begin(), end, meant), end) << c.misspelt << ": " << offered.size() << " candidates";
    }
}

}  // namespace
}  // namespace nlp::test
