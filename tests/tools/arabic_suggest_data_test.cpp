// Suggestions of the Arabic engine on a section tools/hunspell_to_arabic
// writes from a slice of hunspell-ar (the whole of ar.aff and the entries
// of ar.dic whose stem begins with the first four letters of a word
// below), asked through NlpEntry code 2 in code page 1256 as a host asks:
// common one-edit misspellings of real words give the word among the first
// five corrections. Skipped without the data (failed under
// NLP_REQUIRE_DATA=1).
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

constexpr const char* kArabicAff = "/usr/share/hunspell/ar.aff";
constexpr const char* kArabicDic = "/usr/share/hunspell/ar.dic";
constexpr uint8_t kArabicIndex = 18;
constexpr uint16_t kArabicCodePage = 1256;

class ArabicSuggestDataTest : public ConverterTest {};

TEST_F(ArabicSuggestDataTest, OneEditMisspellingsOfCommonWordsGiveTheWordAmongTheFirstFive) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kArabicAff) && std::filesystem::exists(kArabicDic),
                             kArabicDic << " is missing (Debian: hunspell-ar)");
    // Cut, use, school, book, history, car, network; and obeyed, rose,
    // coveted, printed, which are one letter from a misspelt cut.
    const std::vector<std::string> stems = {"قطع", "استخدام", "مدرسة", "كتاب", "تاريخ", "سيارة", "شبكة",
                                            "طاع", "طلع", "طمع", "طبع"};
    const std::string dic = PutBytes("ar.dic", LeadSlice(kArabicDic, stems, 4));
    const std::string section = PathOf("ar.section");
    ASSERT_TRUE(Run(Tool("hunspell_to_arabic") + " " + kArabicAff + " " + dic + " " + section + " " +
                    PathOf("ar.forms")));
    const uint8_t dict = OpenEngine("ar.dic", kArabicIndex, section);
    ASSERT_NE(dict, 0);

    const struct {
        const char* misspelt;
        const char* word;
    } cases[] = {
        {"طقع", "قطع"},             // the first two letters exchanged, among many one edit away
        {"باستخام", "باستخدام"},     // with use: a letter left out inside
        {"المدسة", "المدرسة"},       // the school: a letter left out
        {"مدرشة", "مدرسة"},          // school: the key next to it
        {"التاريح", "التاريخ"},      // the history: a letter for its look-alike
        {"الكتتاب", "الكتاب"},       // the book: a letter doubled
        {"سيلرة", "سيارة"},          // car: the key next to it
        {"والشكبة", "والشبكة"},      // and the network: two letters exchanged inside
        {"الدرسة", "المدرسة"},       // the school: a letter left out after the article
        {"اسخدام", "استخدام"},       // use: a letter left out inside
        {"الشبعة", "الشبكة"},        // the network: a letter for one far from it
        {"المدرسخ", "المدرسة"},      // the last letter for one far from it
    };
    std::vector<std::string> misspelt;
    for (const auto& c : cases) misspelt.push_back(Encode(c.misspelt, "CP1256"));
    const std::vector<uint16_t> statuses = Verify(misspelt, dict, kArabicCodePage, NLP_LANG_ARABIC);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(statuses[i], NLP_RC_NOT_FOUND) << cases[i].misspelt << " is no word";
        const std::vector<std::string> got = Suggest(misspelt[i], dict, kArabicCodePage, NLP_LANG_ARABIC);
        const auto first = got.begin() + static_cast<long>(std::min<size_t>(5, got.size()));
        EXPECT_NE(std::find(got.begin(), first, Encode(cases[i].word, "CP1256")), first)
            << cases[i].misspelt << ": " << cases[i].word << " among the first five of " << got.size();
    }
}

}  // namespace
}  // namespace nlp::test
