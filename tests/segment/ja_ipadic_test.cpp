// The Japanese engine on real data: tools/ja_from_ipadic.py converts a
// slice of mecab-ipadic (the first entries of each file and the words of a
// few sentences), the grammar writer compiles the word list with the
// section, and code 0x103 cuts the sentences (code page 943) into their
// words. Skipped when python3 or mecab-ipadic is missing (failed under
// NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dict_fixture.h"
#include "support/require_data.h"
#include "tools/grammar_builder.h"
#include "tools/grammar_text.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr const char* kIpadic = "/usr/share/mecab/dic/ipadic";

// The sentences in UTF-8 and in IBM-943, with their words.
struct Sentence {
    std::string ibm943;
    std::vector<std::string> words;
};

// 私は学生です。 / 東京へ行きました。 in IBM-943 (Shift-JIS for these).
const std::vector<Sentence> kSentences = {
    {"\x8E\x84\x82\xCD\x8A\x77\x90\xB6\x82\xC5\x82\xB7\x81\x42",
     {"\x8E\x84", "\x82\xCD", "\x8A\x77\x90\xB6", "\x82\xC5\x82\xB7", "\x81\x42"}},
    {"\x93\x8C\x8B\x9E\x82\xD6\x8D\x73\x82\xAB\x82\xDC\x82\xB5\x82\xBD\x81\x42",
     {"\x93\x8C\x8B\x9E", "\x82\xD6", "\x8D\x73\x82\xAB", "\x82\xDC\x82\xB5", "\x82\xBD", "\x81\x42"}},
};
const char* kSentencesUtf8 = "私は学生です。\n東京へ行きました。\n";

class JaIpadicTest : public DictTest {
protected:
    uint16_t Tokenise(const std::string& text, uint8_t dict, std::vector<std::string>* tokens) {
        std::vector<char> bytes(text.begin(), text.end());
        NlpWordRecord record{};
        record.text = bytes.data();
        record.length = static_cast<uint16_t>(bytes.size());
        record.kind = 1;
        std::vector<uint8_t> output(16384, 0);
        NlpRequest r = MakeRequest(NLP_FN_TOKENIZE_FULL, handle_);
        r.codePage = 943;
        r.languageId = NLP_LANG_JAPANESE;
        r.inputForm = NLP_FORM_TEXT;
        r.words = &record;
        r.wordCount = 1;
        r.output = output.data();
        r.outputSize = static_cast<uint32_t>(output.size());
        r.dictCount = 1;
        r.dicts[0] = dict;
        const uint16_t status = Submit(r);
        tokens->clear();
        for (uint16_t t = r.chainId; t != 0 && tokens->size() < 100;) {
            uint16_t kind = 0;
            NlpGetTokenType(handle_, t, &kind);
            char buffer[256] = {};
            NlpGetString(handle_, t, buffer, sizeof buffer, NLP_KIND_FILTER_ALL);
            if (kind == NLP_TOK_KIND_TEXT && buffer[0] != 0) tokens->emplace_back(buffer);
            uint16_t next = 0;
            if (NlpGetNextToken(handle_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return status;
    }
};

TEST_F(JaIpadicTest, ASliceOfIpadicCutsSentencesIntoTheirWords) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(std::string(kIpadic) + "/matrix.def") &&
                                 std::system("python3 -c '' 2>/dev/null") == 0,
                             "needs python3 and mecab-ipadic");
    const std::string base = ::testing::TempDir() + "nlp-ipadic-" + std::to_string(getpid());
    {
        std::ofstream text(base + ".txt");
        text << kSentencesUtf8;
    }
    const std::string command = "python3 " NLP_SOURCE_DIR "/tools/ja_from_ipadic.py " + base + ".grammar " + base +
                                ".sec --limit 300 --include " + base + ".txt 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    GrammarRecipe recipe;
    std::string error;
    ASSERT_TRUE(tools::ReadGrammarFile(base + ".grammar", &recipe, &error)) << error;
    std::ifstream in(base + ".sec", std::ios::binary);
    const std::vector<uint8_t> section{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    BuiltDictionary built = BuildGrammarDictionary(recipe);
    built.AppendEngineSection(section);
    for (const char* suffix : {".txt", ".grammar", ".sec"}) std::filesystem::remove(base + suffix);
    Put("ipadic.dic", built);
    OpenRecord record{};
    ASSERT_EQ(Open(PathOf("ipadic.dic"), &record), NLP_RC_OK);
    for (const Sentence& s : kSentences) {
        std::vector<std::string> tokens;
        EXPECT_EQ(Tokenise(s.ibm943, record.handle, &tokens), NLP_RC_END);
        EXPECT_EQ(tokens, s.words);
    }
}

}  // namespace
}  // namespace nlp::test
