// Sound-alike suggestions on Debian's data: make_dictionary writes the
// wamerican list with the sound rules compiled from aspell-en's
// en_phonet.dat, and the dictionary opened through NlpEntry offers, for a
// misspelling written as the word sounds, that word first (code 2); the
// same list without the sound rules does not offer phonetic for fonetik
// among the first five.
// Skipped without the data (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "support/require_data.h"

namespace nlp::test {
namespace {

constexpr const char* kWords = "/usr/share/dict/american-english";
constexpr const char* kPhonet = "/usr/lib/aspell/en_phonet.dat";
constexpr uint16_t kCodePage = 850;
constexpr uint16_t kUsEnglish = 6011;

class SoundRulesTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kWords) && std::filesystem::exists(kPhonet),
                                 "wamerican or aspell-en is not installed");
        sound_ = Make("sound.dic", std::string(" --sound-rules ") + kPhonet);
        plain_ = Make("plain.dic", "");
    }

    uint8_t Make(const std::string& name, const std::string& options) {
        if (!Run(Tool("make_dictionary") + " " + kWords + " " + PathOf(name) + options)) return 0;
        OpenRecord record{};
        return Open(PathOf(name), &record) == NLP_RC_OK ? record.handle : 0;
    }

    uint8_t sound_ = 0;
    uint8_t plain_ = 0;
};

TEST_F(SoundRulesTest, AMisspellingWrittenAsTheWordSoundsOffersThatWordFirst) {
    ASSERT_NE(sound_, 0);
    ASSERT_NE(plain_, 0);
    const struct {
        const char* misspelling;
        const char* word;
    } cases[] = {
        {"fonetik", "phonetic"},   {"elefant", "elephant"},   {"peepul", "people"},   {"telefone", "telephone"},
        {"filosofer", "philosopher"}, {"rithm", "rhythm"},    {"cofee", "coffee"},    {"fotograf", "photograph"},
        {"nuclier", "nuclear"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> offered = Suggest(c.misspelling, sound_, kCodePage, kUsEnglish);
        ASSERT_FALSE(offered.empty()) << c.misspelling;
        EXPECT_EQ(offered[0], c.word) << c.misspelling;
    }
    // Without them the spelling is too far from the word's: five candidates
    // that look more like the misspelling come before it, if it comes at all.
    const std::vector<std::string> plain = Suggest("fonetik", plain_, kCodePage, kUsEnglish);
    const auto at = std::find(plain.begin(), plain.end(), "phonetic");
    EXPECT_GE(at - plain.begin(), 5) << "without sound rules the spelling is too far from the word's";
}

}  // namespace
}  // namespace nlp::test
