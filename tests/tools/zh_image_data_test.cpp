// tools/zh_image.py on a slice of python3-jieba's dict.txt: the lines whose
// words are spelt with the characters of a few everyday sentences. The
// GB2312 image (language index 28) and the Big5 one (29, through opencc's
// s2t), each in a test of its own, are opened through NlpEntry: their words
// verify, strings of the same characters that are no words do not, code
// 17 gives a phrase one record per word with its part of speech, code 2
// corrects a character by one that sounds alike (Unihan's readings), code
// 5 gives a word's regional equivalent (opencc's phrase tables), and a
// frame that the list's idioms share makes one word of four characters.
// Skipped without the data or programs (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "jieba_slice.h"
#include "segment/chinese.h"
#include "support/request_builder.h"
#include "support/require_data.h"
#include "support/zh_image_writer.h"

namespace nlp::test {
namespace {

constexpr const char* kJieba = kJiebaDict;
constexpr const char* kUnihan = "/usr/share/unicode/Unihan_Readings.txt.bz2";
constexpr uint8_t kSimplifiedIndex = 28, kTraditionalIndex = 29;
constexpr uint16_t kGbCodePage = 1381, kBig5CodePage = 950;

// We study Chinese in the library today. The Chinese people like to eat
// with friends. The teacher says the students' questions are important.
// Please close the door. He neither cries nor fusses. They support and aid
// us.
const char* const kSentences =
    "我们今天在图书馆学习中文。中国人民喜欢和朋友一起吃饭。老师说学生的问题很重要。请关门。他不哭不闹。"
    "他们支持并支援我们。";

// The lines of dict.txt of the four-character words of the frame 不X不Y
// (neither X nor Y), idioms and set phrases: the pattern rows' source.
std::string FrameSlice() {
    std::istringstream in(ReadFileBytes(kJieba));
    std::string slice;
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 12 && line[12] == ' ' && line.compare(0, 3, "不") == 0 && line.compare(6, 3, "不") == 0 &&
            (line.compare(line.size() - 2, 2, " i") == 0 || line.compare(line.size() - 2, 2, " l") == 0)) {
            slice += line + "\n";
        }
    }
    return slice;
}

struct Variant {
    uint8_t languageIndex{};
    uint16_t codePage{};
    uint16_t languageId{};
    const char* option{};
    const char* charset{};
    std::vector<std::string> words;     // UTF-8, in the variant's script
    std::vector<std::string> nonWords;  // the same characters in an order no word has
    const char* phrase{};                  // 中国人民喜欢学习, for code 17
    const char* misspelt{};                // 我门, with a character that sounds like the right one
    const char* corrected{};               // 我们
    const char* frame{};                   // 不哭不闹, no word of the list
};

// 支持 (to support), as the mainland writes it, is linked to 支援, the word
// Taiwan uses for it (opencc's regional phrases), in both scripts.
const char* const kSupport = "支持";
const char* const kSupportInTaiwan = "支援";

// The records of code 17 on the phrase: 中国 (a place name), 人民 (a noun),
// 喜欢 and 学习 (verbs), from jieba's parts of speech ns, n, v and v.
const std::vector<std::string> kPhraseTags = {"NLN    ", "NN     ", "VV     ", "VV     "};

class ZhImageDataTest : public ConverterTest {
protected:
    void TearDown() override {
        ConverterTest::TearDown();
        ZhShutdown();
    }
    // Converts the slice into `v`'s image, opens it and checks its words.
    void Check(const Variant& v) {
        NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kJieba) && std::filesystem::exists(kUnihan) &&
                                     HaveProgram("python3") && HaveProgram("opencc"),
                                 "needs python3, " << kJieba << " (Debian: python3-jieba), " << kUnihan
                                                   << " (Debian: unicode-data) and opencc");
        const std::string slice = PutBytes("dict.txt", JiebaSlice(kSentences) + FrameSlice());
        const std::string image = PathOf("zh.img");
        ASSERT_TRUE(Run(Script("zh_image.py") + " " + image + v.option + " --dict " + slice + " --english /dev/null --unihan " + kUnihan));
        const uint8_t dict = OpenEngine("zh.dic", v.languageIndex, image);
        ASSERT_NE(dict, 0);

        ExpectWords(v.words, v.nonWords, v.charset, dict, v.codePage, v.languageId);

        AnalysisResult result;
        EXPECT_EQ(Lookup(Encode(v.phrase, v.charset), dict, v.codePage, v.languageId, &result), NLP_RC_OK);
        std::vector<std::string> tags;
        for (const Analysis& a : result.records) tags.push_back(a.tag);
        EXPECT_EQ(tags, kPhraseTags) << v.phrase << ": one record per word, tagged by its part of speech";

        const std::vector<std::string> candidates = Suggest(Encode(v.misspelt, v.charset), dict, v.codePage, v.languageId);
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), Encode(v.corrected, v.charset)), candidates.end())
            << v.misspelt << " -> " << v.corrected << ": the characters sound alike (Unihan's readings)";

        Words related({Encode(kSupport, v.charset)});
        std::vector<uint8_t> out(2048);
        NlpRequest q = WordListRequest(NLP_FN_RELATED, handle_, related.records.data(), 1, {dict}, v.codePage,
                                       v.languageId, &out);
        ASSERT_EQ(Submit(q), NLP_RC_OK);
        bool whole = false;
        std::vector<std::string> texts;
        for (const RelatedRecord& rec : ReadRelatedRecords(out.data(), q.outputUsed, &whole)) texts.push_back(rec.payload);
        EXPECT_NE(std::find(texts.begin(), texts.end(), Encode(kSupportInTaiwan, v.charset)), texts.end())
            << "code 5 on " << kSupport;

        uint16_t status = 0;
        EXPECT_EQ(TokenTexts(handle_, Encode(v.frame, v.charset), v.codePage, v.languageId, dict, &status),
                  std::vector<std::string>{Encode(v.frame, v.charset)})
            << v.frame << ": one word by the frame of the list's words";
    }
};

TEST_F(ZhImageDataTest, TheGb2312ImageOfAJiebaSliceVerifiesEverydayWords) {
    Check({kSimplifiedIndex, kGbCodePage, NLP_LANG_CHINESE_SIMPLIFIED, "", "GB2312",
           {"我们", "今天", "图书馆", "学习", "中文", "中国", "人民", "喜欢", "朋友", "一起", "吃饭", "老师", "学生",
            "问题", "重要"},
           {"们我", "馆书图", "习学"},
           "中国人民喜欢学习", "我门", "我们", "不哭不闹"});
}

// 吃飯 (to eat) is not among the words: opencc's s2t spells 吃饭 as 喫飯.
TEST_F(ZhImageDataTest, TheBig5ImageOfAJiebaSliceVerifiesEverydayWords) {
    Check({kTraditionalIndex, kBig5CodePage, NLP_LANG_CHINESE_TRADITIONAL, " --traditional", "BIG5",
           {"我們", "今天", "圖書館", "學習", "中文", "中國", "人民", "喜歡", "朋友", "一起", "老師", "學生",
            "問題", "重要"},
           {"們我", "館書圖", "習學"},
           "中國人民喜歡學習", "我門", "我們", "不哭不鬧"});
}

}  // namespace
}  // namespace nlp::test
