// tools/zh_lattice_grammar.py on a slice of python3-jieba's dict.txt: the
// lines whose words are spelt with the characters of a few everyday
// sentences (every word of the whole list that can match inside them). The
// grammar is compiled by make_dictionary --grammar, as the README tells a
// user, and opened through NlpEntry; in a simplified-Chinese session of code
// page 1381 without a Chinese engine dictionary, code 0x103 cuts the
// sentences into the list's words with the plain lattice, and the shorter
// words inside a chosen word are its segment properties. Skipped without
// the data or programs (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "jieba_slice.h"
#include "support/request_builder.h"
#include "support/require_data.h"
#include "support/zh_image_writer.h"

namespace nlp::test {
namespace {

constexpr const char* kJieba = kJiebaDict;
constexpr uint16_t kGbCodePage = 1381;

// A chosen word and its segment properties: {start, length} in characters.
struct Token {
    std::string text;
    std::vector<std::pair<uint32_t, uint32_t>> subWords;
};

class ZhLatticeDataTest : public ConverterTest {
protected:
    // The tokens of code 0x103 on `text` (GB2312) with dictionary `dict`,
    // read through the accessors.
    std::vector<Token> Tokens(const std::string& text, uint8_t dict) {
        uint16_t status = 0;
        std::vector<uint8_t> output(16384, 0);
        const uint16_t chain = TokenChain(handle_, text, kGbCodePage, NLP_LANG_CHINESE_SIMPLIFIED, dict, &output, &status);
        EXPECT_EQ(status, NLP_RC_END);
        std::vector<Token> tokens;
        for (uint16_t t = chain; t != 0;) {
            char buffer[256] = {};
            NlpGetString(handle_, t, buffer, sizeof buffer, 255);
            if (buffer[0] != 0) {
                Token token{buffer, {}};
                uint16_t property = 0;
                for (uint16_t s = NlpGetFirstProperty(handle_, t, NLP_TPROP_SEGMENT, &property); s == NLP_RC_OK;
                     s = NlpGetNextProperty(handle_, property, NLP_TPROP_SEGMENT, &property)) {
                    uint16_t code = 0;
                    uintptr_t value = 0;
                    EXPECT_EQ(NlpGetPval(handle_, property, &code, &value), NLP_RC_OK);
                    token.subWords.emplace_back(static_cast<uint32_t>(value & 0xFFFF) / 2,
                                                static_cast<uint32_t>(value >> 16) / 2);
                }
                tokens.push_back(token);
            }
            uint16_t next = 0;
            if (NlpGetNextToken(handle_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return tokens;
    }
};

TEST_F(ZhLatticeDataTest, AGrammarFromAJiebaSliceCutsEverydaySentencesThroughTheEntry) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kJieba) && HaveProgram("python3"),
                             "needs python3 and " << kJieba << " (Debian: python3-jieba)");
    // We study Chinese in the library today. The Chinese people like to
    // eat with friends. The teacher says the students' questions are
    // important. I went to Beijing University by plane. A word of three
    // characters or more is taken without a look-ahead: 图书馆学 (library
    // science) before 学习 (to study).
    const struct {
        const char* sentence;
        const char* words;   // the cut, words separated by '|'
    } cases[] = {
        {"我们今天在图书馆学习中文", "我们|今天|在|图书馆学|习|中文"},
        {"中国人民喜欢和朋友一起吃饭", "中国|人民|喜欢|和|朋友|一起|吃饭"},
        {"老师说学生的问题很重要", "老师|说|学生|的|问题|很|重要"},
        {"我坐飞机去北京大学", "我|坐飞机|去|北京大学"},
    };
    std::string all;
    for (const auto& c : cases) all += c.sentence;
    const std::string slice = PutBytes("dict.txt", JiebaSlice(all));
    const std::string grammarText = PathOf("zh-grammar.txt");
    ASSERT_TRUE(Run(Script("zh_lattice_grammar.py") + " " + grammarText + " --dict " + slice));
    ASSERT_TRUE(Run(Tool("make_dictionary") + " " + PathOf("zh.dic") + " --grammar " + grammarText));
    OpenRecord record{};
    ASSERT_EQ(Open(PathOf("zh.dic"), &record), NLP_RC_OK);

    for (const auto& c : cases) {
        std::string cut;
        for (const Token& t : Tokens(Encode(c.sentence), record.handle)) cut += (cut.empty() ? "" : "|") + t.text;
        EXPECT_EQ(cut, Encode(c.words)) << c.sentence;
    }
    // 图书馆 (library) holds the words 图 and 图书 (books) at 0, 书 and
    // 书馆 at 1, 馆 at 2: each added in first place, the last one first.
    const std::vector<Token> library = Tokens(Encode("图书馆"), record.handle);
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(library[0].text, Encode("图书馆"));
    EXPECT_EQ(library[0].subWords, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 1}, {1, 2}, {1, 1}, {0, 2}, {0, 1}}));
}

}  // namespace
}  // namespace nlp::test
