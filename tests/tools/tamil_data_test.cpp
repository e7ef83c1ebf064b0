// tools/aspell_to_tamil on aspell-ta's word list: the whole of ta.cwl
// (13,940 headwords, 134 KB), since the lexicon keeps 9,520 stems, those
// that carry running text (the closed-class words of
// tools/ta-closed-class.txt, then the headwords most words of the web text
// of tesseract-ocr-tam begin with), and a shorter slice would hide which
// words that leaves out. The section is opened through NlpEntry in a Tamil
// dictionary: common words verify in Tamil script (UCS-2) and in the
// engine's transliteration, strings that are no words do not, nouns that
// end like verbs take noun endings and not verb endings, and code 17
// takes an inflected word back to its stem. Skipped without the data
// (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "support/require_data.h"
#include "support/zh_image_writer.h"

namespace nlp::test {
namespace {

constexpr const char* kTamilList = "/usr/share/aspell/ta.cwl.gz";
constexpr const char* kTamilModel = "/usr/share/tesseract-ocr/5/tessdata/tam.traineddata";
constexpr uint8_t kTamilIndex = 36;
constexpr uint16_t kLatinCodePage = 850;

class TamilDataTest : public ConverterTest {};

TEST_F(TamilDataTest, ALexiconFromAspellTaVerifiesCommonWords) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kTamilList) && std::filesystem::exists(kTamilModel),
                             kTamilList << " or " << kTamilModel << " is missing (Debian: aspell-ta, tesseract-ocr-tam)");
    const std::string list = PutBytes("ta.cwl", Gunzip(kTamilList));
    const std::string frequent = WebWords(kTamilModel, "tam.words");
    ASSERT_FALSE(frequent.empty());
    const std::string section = PathOf("ta.section");
    ASSERT_TRUE(Run(Tool("aspell_to_tamil") + " " + list + " " + section + " " + PathOf("ta-words.txt") +
                    " --closed-class " NLP_SOURCE_DIR "/tools/ta-closed-class.txt --frequent " + frequent));
    const uint8_t dict = OpenEngine("ta.dic", kTamilIndex, section);
    ASSERT_NE(dict, 0);

    // Tree, I, he, water, school, book, mother, father, day, man, town,
    // good, big, go, come, water, eye, Tamil, country, world, people,
    // money, she, you, we, this, that; trees, to school; house, work,
    // language, kind, north, on, must, one, not; and collection and button,
    // whose vowel signs ta.cwl writes in two parts.
    ExpectWords({"மரம்", "நான்", "அவன்", "தண்ணீர்", "பள்ளி", "புத்தகம்", "அம்மா", "அப்பா", "நாள்", "மனிதன்", "ஊர்",
                 "நல்ல", "பெரிய", "போ", "வா", "நீர்", "கண்", "தமிழ்", "நாடு", "உலகம்", "மக்கள்", "பணம்", "அவள்", "நீ",
                 "நாம்", "இது", "அது", "மரங்கள்", "பள்ளிக்கு", "வீடு", "வேலை", "மொழி", "வகை", "வடக்கு",
                 "மேல்", "வேண்டும்", "ஒரு", "இல்லை", "தொகுப்பு", "பொத்தான்"},
                {"மரமர", "நாந்"}, "UCS-2BE", dict, NLP_CCSID_UCS2, NLP_LANG_TAMIL);
    ExpectWords({"maram", "nAn2", "marankaL"}, {"maramara"}, "CP850", dict, kLatinCodePage, NLP_LANG_TAMIL);

    // Nouns that end like a verb's imperative (-u after k, p, T) take the
    // noun endings the web text shows them with, and not the verb endings:
    // collections, to the collection, houses, in the account, in the north;
    // not "(it) norths", "(it) accounts".
    ExpectWords({"தொகுப்புகள்", "தொகுப்புக்கு", "வீடுகள்", "கணக்கில்", "வடக்கில்", "செய்கிறது"},
                {"வடக்குகிறது", "கணக்குகிறது"}, "UCS-2BE", dict, NLP_CCSID_UCS2, NLP_LANG_TAMIL);

    // Code 17 in the transliteration: the stem is the record's first form
    // (behind its ordinal 1 and its length).
    const struct {
        const char* word;
        std::string stem;
    } cases[] = {{"marankaL", "maram"}, {"paLLikku", "paLLi"}};
    for (const auto& c : cases) {
        AnalysisResult ignored;
        ASSERT_EQ(Lookup(c.word, dict, kLatinCodePage, NLP_LANG_TAMIL, &ignored), NLP_RC_OK) << c.word;
        const std::string form = std::string(1, 1) + static_cast<char>(c.stem.size()) + c.stem;
        EXPECT_NE(lookupOutput_.find(form), std::string::npos) << c.word << " -> " << c.stem;
    }
}

}  // namespace
}  // namespace nlp::test
