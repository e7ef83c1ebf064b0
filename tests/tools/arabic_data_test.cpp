// tools/hunspell_to_arabic on a slice of hunspell-ar: the whole of ar.aff
// and the entries of ar.dic whose stem begins with the first three letters
// of a common word, with the morphology of tools/ar-morphology.txt. The
// section it writes is opened through NlpEntry in an Arabic dictionary: in
// code page 1256 the words and their prefixed and
// suffixed forms verify, strings that are no words do not, and code 17
// takes a word apart into its stem. When the lexicon cannot hold every
// stem the converter keeps those that carry running text (the closed-class
// words of tools/ar-closed-class.txt, then the stems most words of the web
// text of tesseract-ocr-ara come from). Skipped without the data (failed
// under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "support/require_data.h"
#include "support/zh_image_writer.h"

namespace nlp::test {
namespace {

constexpr const char* kArabicAff = "/usr/share/hunspell/ar.aff";
constexpr const char* kArabicDic = "/usr/share/hunspell/ar.dic";
constexpr const char* kArabicModel = "/usr/share/tesseract-ocr/5/tessdata/ara.traineddata";
constexpr uint8_t kArabicIndex = 18;
constexpr uint16_t kArabicCodePage = 1256;

// Common words: in, from, on, to, this, said, went, boy, boys, woman,
// house, houses, school, schools, man, men, car, book, big, beautiful,
// city, water, day; and مرأة, the stem of the woman (المرأة).
const std::vector<std::string> kWords = {"في", "من", "على", "إلى", "هذا", "قال", "ذهب", "ولد", "أولاد", "امرأة", "بيت",
                                         "بيوت", "مدرسة", "مدارس", "رجل", "رجال", "سيارة", "كتاب", "كبير", "جميل",
                                         "مدينة", "ماء", "يوم", "مرأة"};

class ArabicDataTest : public ConverterTest {};

TEST_F(ArabicDataTest, ASectionFromASliceOfHunspellArVerifiesCommonWords) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kArabicAff) && std::filesystem::exists(kArabicDic),
                             kArabicDic << " is missing (Debian: hunspell-ar)");
    const std::string dic = PutBytes("ar.dic", LeadSlice(kArabicDic, kWords, 3));
    const std::string section = PathOf("ar.section");
    ASSERT_TRUE(Run(Tool("hunspell_to_arabic") + " " + kArabicAff + " " + dic + " " + section + " " +
                    PathOf("ar.forms") + " --morphology " NLP_SOURCE_DIR "/tools/ar-morphology.txt"));
    const uint8_t dict = OpenEngine("ar.dic", kArabicIndex, section);
    ASSERT_NE(dict, 0);

    // The words, then the book, and the book, his book, the house, the
    // school, the man, the woman, the boys, the city.
    std::vector<std::string> words = kWords;
    for (const char* w : {"الكتاب", "والكتاب", "كتابه", "البيت", "المدرسة", "الرجل", "المرأة", "الأولاد", "المدينة"}) {
        words.push_back(w);
    }
    ExpectWords(words, {"كتابكتاب", "سشيب", "ببببب", "مدرسةمدرسة"}, "CP1256", dict, kArabicCodePage, NLP_LANG_ARABIC);

    // Code 17 takes the conjunction and the article off: the stem is the
    // first record's form.
    const struct {
        const char* word;
        const char* stem;
    } cases[] = {{"والكتاب", "كتاب"}, {"المدرسة", "مدرسة"}};
    for (const auto& c : cases) {
        AnalysisResult result;
        ASSERT_EQ(Lookup(Encode(c.word, "CP1256"), dict, kArabicCodePage, NLP_LANG_ARABIC, &result), NLP_RC_OK)
            << c.word;
        ASSERT_FALSE(result.records.empty()) << c.word;
        EXPECT_EQ(result.records[0].forms, std::vector<std::string>{Encode(c.stem, "CP1256")}) << c.word;
    }
}

TEST_F(ArabicDataTest, AFullLexiconKeepsTheStemsOfRunningText) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kArabicAff) && std::filesystem::exists(kArabicDic) &&
                                 std::filesystem::exists(kArabicModel),
                             kArabicDic << " or " << kArabicModel << " is missing (Debian: hunspell-ar, tesseract-ocr-ara)");
    // From, this, at, other than (not), book, file, name, error, in, on;
    // the slice holds the entries of ar.dic that begin with their first
    // two letters (3,055 stems), of which 300 lexicon records keep a few
    // hundred (with the morphology, a verb of a measure stands for its
    // imperfects). Taken evenly across the slice, 300 stems would hold four
    // of them.
    const std::vector<std::string> common = {"من", "هذه", "عند", "غير", "كتاب", "ملف", "اسم", "خطأ", "في", "على"};
    const std::string dic = PutBytes("ar.dic", LeadSlice(kArabicDic, common, 2));
    const std::string frequent = WebWords(kArabicModel, "ara.words");
    ASSERT_FALSE(frequent.empty());
    const std::string section = PathOf("ar.section");
    ASSERT_TRUE(Run(Tool("hunspell_to_arabic") + " " + kArabicAff + " " + dic + " " + section + " " +
                    PathOf("ar.forms") + " --stems 300 --closed-class " NLP_SOURCE_DIR
                    "/tools/ar-closed-class.txt --frequent " + frequent + " --morphology " NLP_SOURCE_DIR
                    "/tools/ar-morphology.txt"));
    const uint8_t dict = OpenEngine("ar.dic", kArabicIndex, section);
    ASSERT_NE(dict, 0);
    ExpectWords(common, {"منمن", "هذههذه"}, "CP1256", dict, kArabicCodePage, NLP_LANG_ARABIC);
}

// With tools/ar-morphology.txt the converter writes the verb measures, the
// derived nouns and the broken plurals, and gives every affix what it
// marks. A slice of perfects and imperfects (wrote, he writes, used, he
// uses) and of nouns (house, school, boy, man): the forms the measures and
// plurals give verify though the slice does not hold them (they write, you
// (f.) write, we write, he will write, write! (pl.), they wrote, you (pl.)
// wrote, they use, we will use, we used, user, the users, use (noun), and
// the use, written, writer, houses, schools, boys, men). Refused: the
// article or a preposition on a verb, an imperfect with a perfect ending,
// the future particle on a perfect, the article with a possessor, endings
// that stack (بيتتت: بيتت, she spent the night, is a word), the
// accusative alif after the article, and the article alone written with a
// tatweel.
TEST_F(ArabicDataTest, TheMeasuresGiveTheirFormsAndTheAffixesMustAgree) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kArabicAff) && std::filesystem::exists(kArabicDic),
                             kArabicDic << " is missing (Debian: hunspell-ar)");
    const std::string dic = PutBytes(
        "ar.dic", LeadSlice(kArabicDic, {"كتب", "يكتب", "استخدم", "يستخدم", "بيت", "يبيت", "مدرسة", "ولد", "رجل", "كتاب"}, 3));
    const std::string section = PathOf("ar.section");
    ASSERT_TRUE(Run(Tool("hunspell_to_arabic") + " " + kArabicAff + " " + dic + " " + section + " " +
                    PathOf("ar.forms") + " --morphology " NLP_SOURCE_DIR "/tools/ar-morphology.txt"));
    const uint8_t dict = OpenEngine("ar.dic", kArabicIndex, section);
    ASSERT_NE(dict, 0);
    ExpectWords({"يكتبون", "تكتبين", "نكتب", "سيكتب", "اكتبوا", "كتبوا", "كتبتم", "يستخدمون", "سنستخدم", "استخدمنا",
                 "مستخدم", "المستخدمين", "استخدام", "والاستخدام", "مكتوب", "كاتب", "بيوت", "مدارس", "أولاد", "رجال"},
                {"الكتبوا", "يكتبت", "البيته", "بيكتب", "سكتب", "بيتتت", "الـ", "باستخدمنا", "الكتابا"}, "CP1256", dict,
                kArabicCodePage, NLP_LANG_ARABIC);
}

}  // namespace
}  // namespace nlp::test
