// The Dutch rejoin rules on the words of Debian's hunspell-nl: a Dutch
// dictionary that make_dictionary writes from a slice of nl.dic (with
// nl.aff whole) is opened through NlpEntry, and
//   - every word of nl.dic with a trema after a vowel, broken at the trema
//     as a line-end break writes it (zee-en for zeeën), dehyphenates (code
//     4) to the word itself with status 81, but for the few that the rules
//     leave (Samuël: u-e keeps actueel and duet as they are);
//   - words broken where they keep their spelling come back as they were,
//     and the old spelling's diminutives (oma-tje) get their double vowel;
//   - a word broken over two records at a line end verifies (code 1) in its
//     unbroken spelling.
// Skipped without the data (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "support/require_data.h"
#include "support/zh_image_writer.h"

namespace nlp::test {
namespace {

constexpr const char* kNlDic = "/usr/share/hunspell/nl.dic";
constexpr const char* kNlAff = "/usr/share/hunspell/nl.aff";
constexpr uint8_t kDutchIndex = 4;
constexpr uint16_t kDutchId = 14034;
constexpr uint16_t kCodePage = 850;
constexpr const char* kCharset = "CP850";
constexpr uint8_t kLineEndHyphen = 0xC0;  // the word goes on in the next record, after a hyphen

// The plain vowel of a UTF-8 trema letter (two bytes at `at`), 0 for any
// other character.
char PlainOfTrema(const std::string& word, size_t at) {
    if (at + 1 >= word.size() || static_cast<unsigned char>(word[at]) != 0xC3) return 0;
    switch (static_cast<unsigned char>(word[at + 1])) {
        case 0xA4: return 'a';
        case 0xAB: return 'e';
        case 0xAF: return 'i';
        case 0xB6: return 'o';
        case 0xBC: return 'u';
        default: return 0;
    }
}

bool IsVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y'; }

class DutchRejoinTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kNlDic) && std::filesystem::exists(kNlAff),
                                 "hunspell-nl is not installed");
        const std::string slice = PutBytes(
            "nl-slice.dic", LeadSlice(kNlDic, {"zeeën", "België", "ruïne", "coördinatie", "poëzie"}, 4));
        ASSERT_TRUE(Run(Tool("make_dictionary") + " " + slice + " " + PathOf("nl.dic") + " --affixes " + kNlAff +
                        " --language-index " + std::to_string(kDutchIndex)));
        OpenRecord record{};
        ASSERT_EQ(Open(PathOf("nl.dic"), &record), NLP_RC_OK);
        dict_ = record.handle;
    }

    // Code 4 on `pieces` (UTF-8), joined at line-end hyphens: the word it
    // answers (in the code page) and its status.
    std::string Dehyphenate(const std::vector<std::string>& pieces, uint16_t* status) {
        std::vector<std::string> texts;
        std::vector<uint8_t> flags;
        for (size_t i = 0; i < pieces.size(); ++i) {
            texts.push_back(Encode(pieces[i], kCharset));
            flags.push_back(i + 1 < pieces.size() ? kLineEndHyphen : 0);
        }
        Words words(texts, flags);
        std::vector<uint8_t> output(256);
        NlpRequest r = WordListRequest(NLP_FN_DEHYPHENATE, handle_, words.records.data(),
                                       static_cast<uint16_t>(words.records.size()), {dict_}, kCodePage, kDutchId,
                                       &output);
        *status = Submit(r);
        if (r.outputUsed < 2) return {};
        return std::string(reinterpret_cast<const char*>(output.data() + 2), output[1]);
    }

    uint8_t dict_ = 0;
};

TEST_F(DutchRejoinTest, WordsWithATremaComeBackFromTheirLineEndBreak) {
    std::istringstream in(ReadFileBytes(kNlDic));
    std::string line;
    std::getline(in, line);
    size_t breaks = 0;
    std::vector<std::string> missed;
    while (std::getline(in, line)) {
        const std::string word = line.substr(0, line.find_first_of("/\t "));
        if (word.find('-') != std::string::npos) continue;  // dehyphenation takes out its own hyphens too
        for (size_t at = 1; at < word.size(); ++at) {
            const char plain = PlainOfTrema(word, at);
            if (plain == 0 || !IsVowel(word[at - 1])) continue;
            std::string expected;
            try {
                expected = Encode(word, kCharset);
            } catch (const std::invalid_argument&) {
                continue;  // a letter the code page lacks (the ligature ĳ)
            }
            ++breaks;
            uint16_t status = 0;
            const std::string back = Dehyphenate({word.substr(0, at), plain + word.substr(at + 2)}, &status);
            if (back != expected || status != NLP_RC_SPELLING_CHANGED) missed.push_back(word);
        }
    }
    EXPECT_GT(breaks, 2000u) << "nl.dic holds the trema words";
    EXPECT_LE(missed.size(), breaks / 200) << "at most one in 200 is missed, e.g. " << missed[0];
    for (const std::string& word : missed) {
        EXPECT_NE(word.find("u\xC3\xAB"), std::string::npos) << word << ": only u-e has no rule";
    }
}

TEST_F(DutchRejoinTest, BreaksThatKeepTheSpellingAndTheOldDiminutives) {
    struct Case {
        std::vector<std::string> pieces;
        const char* word;
    } cases[] = {
        {{"zee", "en"}, "zee\xC3\xABn"},                   // zeeën
        {{"ru", "ine"}, "ru\xC3\xAFne"},                   // ruïne
        {{"co", "ordinatie"}, "co\xC3\xB6rdinatie"},       // coördinatie
        {{"re", "unie"}, "re\xC3\xBCnie"},                 // reünie
        {{"Kana", "an"}, "Kana\xC3\xA4n"},                 // Kanaän
        {{"A", "ida"}, "A\xC3\xAF" "da"},                  // Aïda: the capital stays
        {{"ZEE", "EN"}, "ZEE\xC3\x8BN"},                   // ZEEËN
        {{"exequi", "en"}, "exequi\xC3\xAB" "n"},          // qu is no diphthong
        {{"ge", "uit"}, "geuit"},                          // an exception word
        {{"financi", "eel"}, "financieel"},
        {{"ambiti", "eus"}, "ambitieus"},
        {{"be", "ijveren"}, "beijveren"},
        {{"ei", "eren"}, "eieren"},
        {{"muse", "um"}, "museum"},
        {{"omaa", "tje"}, "omaatje"},
        {{"kou", "tje"}, "koutje"},
        {{"kade", "tje"}, "kadetje"},
        {{"oma", "tje"}, "omaatje"},                       // the old spelling
        {{"auto", "tje"}, "autootje"},
        {{"menu", "tje"}, "menuutje"},
    };
    for (const Case& c : cases) {
        uint16_t status = 0;
        EXPECT_EQ(Dehyphenate(c.pieces, &status), Encode(c.word, kCharset)) << c.pieces[0] << "-" << c.pieces[1];
        EXPECT_EQ(status, NLP_RC_SPELLING_CHANGED) << c.word << ": a rebuilt Dutch word counts as changed";
    }
}

TEST_F(DutchRejoinTest, AWordBrokenAtALineEndVerifiesInItsUnbrokenSpelling) {
    struct Case {
        std::vector<std::string> pieces;
        uint16_t status;
    } cases[] = {
        {{"zee", "en"}, NLP_RC_OK},
        {{"Belgi", "e"}, NLP_RC_OK},
        {{"po", "ezie"}, NLP_RC_OK},
        {{"zee", "an"}, NLP_RC_NOT_FOUND},
    };
    for (const Case& c : cases) {
        Words words({Encode(c.pieces[0], kCharset), Encode(c.pieces[1], kCharset)}, {kLineEndHyphen, 0});
        NlpRequest r = WordListRequest(NLP_FN_VERIFY, handle_, words.records.data(), 2, {dict_}, kCodePage, kDutchId);
        r.verifySwitch = 1;
        Submit(r);
        EXPECT_EQ(words.records[0].status, c.status) << c.pieces[0] << "-" << c.pieces[1];
    }
}

}  // namespace
}  // namespace nlp::test
