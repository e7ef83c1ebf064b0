// tools/ko_from_hunspell.py on a slice of hunspell-ko's ko.dic: the entries
// whose first syllable, final aside, is that of a word of a few everyday
// sentences. The grammar it writes is compiled by make_dictionary
// --grammar, as the README tells a user, and opened through NlpEntry; in a
// session of code page 949 code 17 takes the sentences' words apart into
// their stems (the converter asks the hunspell program which stems are
// irregular) and refuses strings that are no words. Skipped without the
// data or programs (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "support/require_data.h"
#include "support/zh_image_writer.h"
#include "tools/arabic_writer.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr const char* kKoDic = "/usr/share/hunspell/ko.dic";
constexpr uint16_t kEucKr = 949;
// The Hangul syllables are composed in the order initial, vowel, final.
constexpr char32_t kFirstSyllable = 0xAC00, kFirstInitial = 0x1100, kFirstVowel = 0x1161;
constexpr uint32_t kVowels = 21, kFinals = 28;

// I read a book with a friend at school. We ate rice at home today and
// drank water. Koreans have little time. He helped a person in trouble.
const std::vector<const char*> kSentences = {"나는 학교에서 친구와 함께 책을 읽었다",
                                             "우리는 오늘 집에서 밥을 먹고 물을 마셨다", "한국 사람들은 시간이 많지 않다",
                                             "그는 어려운 사람을 도왔다"};

// The conjoining jamo (ko.dic spells its words in them) of the first
// syllable of each word of the sentences, without its final.
std::vector<std::string> LeadJamo() {
    std::vector<std::string> leads;
    for (const std::string& word : WordsOf(kSentences)) {
        const uint32_t syllable = DecodeUtf8(word)[0] - kFirstSyllable;
        leads.push_back(EncodeUtf8({static_cast<char32_t>(kFirstInitial + syllable / (kVowels * kFinals)),
                                    static_cast<char32_t>(kFirstVowel + syllable / kFinals % kVowels)}));
    }
    return leads;
}

class KoDataTest : public ConverterTest {};

// Code 1 answers 109 on a Korean dictionary (the Korean analyser serves
// code 17 only): the words are checked by their analyses.
TEST_F(KoDataTest, AGrammarFromAKoDicSliceAnalysesTheWordsOfEverydaySentences) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kKoDic) && HaveProgram("python3") && HaveProgram("hunspell"),
                             "needs python3, " << kKoDic << " (Debian: hunspell-ko) and hunspell");
    const std::string slice = PutBytes("ko.dic", LeadSlice(kKoDic, LeadJamo(), 2));
    const std::string grammarText = PathOf("ko-grammar.txt");
    ASSERT_TRUE(Run(Script("ko_from_hunspell.py") + " " + grammarText + " --dic " + slice));
    ASSERT_TRUE(Run(Tool("make_dictionary") + " " + PathOf("ko.dic") + " --grammar " + grammarText));
    OpenRecord record{};
    ASSERT_EQ(Open(PathOf("ko.dic"), &record), NLP_RC_OK);

    // The first record's stem, and its tag where the dictionary's entry
    // gives it (a stem the analyser restored from its ending has none).
    const struct {
        const char* word;
        const char* stem;
        const char* tag;
    } cases[] = {
        {"나는", "나", "PP"},       {"학교에서", "학교", "NN"}, {"친구와", "친구", "NN"},   {"함께", "함께", "AVA"},
        {"책을", "책", "NN"},       {"읽었다", "읽", ""},       {"우리는", "우리", "NN"},   {"오늘", "오늘", "AVA"},
        {"집에서", "집", "NN"},     {"밥을", "밥", "NN"},       {"먹고", "먹", ""},         {"물을", "물", "NN"},
        {"마셨다", "마시", ""},     {"한국", "한국", "NN"},     {"시간이", "시간", "NN"},   {"많지", "많", ""},
        {"않다", "않", ""},         {"사람을", "사람", "NN"},   {"어려운", "어렵", "AJ_RBJ"},  // irregular ㅂ
        {"도왔다", "돕", "VT_RBV"},  // irregular ㅂ, which the hunspell program told the converter
    };
    for (const auto& c : cases) {
        AnalysisResult result;
        ASSERT_EQ(Lookup(Encode(c.word, "EUC-KR"), record.handle, kEucKr, NLP_LANG_KOREAN, &result), NLP_RC_OK)
            << c.word;
        ASSERT_FALSE(result.records.empty()) << c.word;
        ASSERT_FALSE(result.records[0].forms.empty()) << c.word;
        EXPECT_EQ(result.records[0].forms[0], Encode(c.stem, "EUC-KR")) << c.word << " -> " << c.stem;
        EXPECT_EQ(result.records[0].tag, c.tag) << c.word;
    }
    for (const char* nonWord : {"교학에서", "책책책"}) {
        AnalysisResult result;
        EXPECT_EQ(Lookup(Encode(nonWord, "EUC-KR"), record.handle, kEucKr, NLP_LANG_KOREAN, &result),
                  NLP_RC_NOT_FOUND)
            << nonWord;
    }
}

}  // namespace
}  // namespace nlp::test
