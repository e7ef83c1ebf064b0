// tools/zh_image.py on a slice of python3-jieba's dict.txt: the lines whose
// words are spelt with the characters of a few everyday sentences. The
// GB2312 image (language index 28) and the Big5 one (29, through opencc's
// s2t), each in a test of its own, are opened through NlpEntry: their words
// verify, strings of the same characters that are no words do not, and
// code 17 gives a phrase one record per word with its part of speech.
// Skipped without the data or programs (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "jieba_slice.h"
#include "segment/chinese.h"
#include "support/require_data.h"
#include "support/zh_image_writer.h"

namespace nlp::test {
namespace {

constexpr const char* kJieba = kJiebaDict;
constexpr uint8_t kSimplifiedIndex = 28, kTraditionalIndex = 29;
constexpr uint16_t kGbCodePage = 1381, kBig5CodePage = 950;

// We study Chinese in the library today. The Chinese people like to eat
// with friends. The teacher says the students' questions are important.
const char* const kSentences = "我们今天在图书馆学习中文。中国人民喜欢和朋友一起吃饭。老师说学生的问题很重要。";

struct Variant {
    uint8_t languageIndex{};
    uint16_t codePage{};
    uint16_t languageId{};
    const char* option{};
    const char* charset{};
    std::vector<std::string> words;     // UTF-8, in the variant's script
    std::vector<std::string> nonWords;  // the same characters in an order no word has
    const char* phrase{};                  // 中国人民喜欢学习, for code 17
};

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
        NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kJieba) && HaveProgram("python3") && HaveProgram("opencc"),
                                 "needs python3, " << kJieba << " (Debian: python3-jieba) and opencc");
        const std::string slice = PutBytes("dict.txt", JiebaSlice(kSentences));
        const std::string image = PathOf("zh.img");
        ASSERT_TRUE(Run(Script("zh_image.py") + " " + image + v.option + " --dict " + slice + " --english /dev/null"));
        const uint8_t dict = OpenEngine("zh.dic", v.languageIndex, image);
        ASSERT_NE(dict, 0);

        ExpectWords(v.words, v.nonWords, v.charset, dict, v.codePage, v.languageId);

        AnalysisResult result;
        EXPECT_EQ(Lookup(Encode(v.phrase, v.charset), dict, v.codePage, v.languageId, &result), NLP_RC_OK);
        std::vector<std::string> tags;
        for (const Analysis& a : result.records) tags.push_back(a.tag);
        EXPECT_EQ(tags, kPhraseTags) << v.phrase << ": one record per word, tagged by its part of speech";
    }
};

TEST_F(ZhImageDataTest, TheGb2312ImageOfAJiebaSliceVerifiesEverydayWords) {
    Check({kSimplifiedIndex, kGbCodePage, NLP_LANG_CHINESE_SIMPLIFIED, "", "GB2312",
           {"我们", "今天", "图书馆", "学习", "中文", "中国", "人民", "喜欢", "朋友", "一起", "吃饭", "老师", "学生",
            "问题", "重要"},
           {"们我", "馆书图", "习学"},
           "中国人民喜欢学习"});
}

// 吃飯 (to eat) is not among the words: opencc's s2t spells 吃饭 as 喫飯.
TEST_F(ZhImageDataTest, TheBig5ImageOfAJiebaSliceVerifiesEverydayWords) {
    Check({kTraditionalIndex, kBig5CodePage, NLP_LANG_CHINESE_TRADITIONAL, " --traditional", "BIG5",
           {"我們", "今天", "圖書館", "學習", "中文", "中國", "人民", "喜歡", "朋友", "一起", "老師", "學生",
            "問題", "重要"},
           {"們我", "館書圖", "習學"},
           "中國人民喜歡學習"});
}

}  // namespace
}  // namespace nlp::test
