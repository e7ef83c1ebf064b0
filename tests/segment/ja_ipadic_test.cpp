// The Japanese engine on real data: tools/ja_from_ipadic.py converts a
// slice of mecab-ipadic (the first entries of each file and the words of a
// few sentences), the grammar writer compiles the word list with the
// section, and code 0x103 cuts the sentences (code page 943) into their
// words: words of more than nine characters, runs of katakana the
// dictionary lacks (char.def's groups), Latin words and numbers whole, in
// single-byte and full-width characters, no token across a blank; the
// same with the engine's index and without. Skipped when python3 or
// mecab-ipadic is missing (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <iconv.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/session.h"
#include "dict_fixture.h"
#include "segment/japanese.h"
#include "support/require_data.h"
#include "tools/grammar_builder.h"
#include "tools/grammar_text.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr const char* kIpadic = "/usr/share/mecab/dic/ipadic";

// The sentences (UTF-8) and their words.
struct Sentence {
    std::string text;
    std::vector<std::string> words;
};

const std::vector<Sentence> kSentences = {
    {"私は学生です。", {"私", "は", "学生", "です", "。"}},
    {"東京へ行きました。", {"東京", "へ", "行き", "まし", "た", "。"}},
    // A word of ten characters.
    {"入れ代わり立ち代わり人が来る。", {"入れ代わり立ち代わり", "人", "が", "来る", "。"}},
    // Katakana the dictionary lacks: one unknown word.
    {"ゾンベルタミンを飲む。", {"ゾンベルタミン", "を", "飲む", "。"}},
    // Latin words and numbers, single-byte and full-width, never cut.
    {"Debian GNU/Linux 2008年のHOWTOを読む。",
     {"Debian", "GNU", "/", "Linux", "2008", "年", "の", "HOWTO", "を", "読む", "。"}},
    {"ＨＯＷＴＯは２００８年に出た。", {"ＨＯＷＴＯ", "は", "２００８", "年", "に", "出", "た", "。"}},
    // No token across a blank.
    {"東京　大阪へ行く。", {"東京", "大阪", "へ", "行く", "。"}},
};

std::string Converted(const char* to, const char* from, const std::string& text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size(), outLeft = out.size();
    char* at = out.data();
    const size_t done = iconv(cd, &in, &inLeft, &at, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1)) return {};
    out.resize(out.size() - outLeft);
    return out;
}

class JaIpadicTest : public DictTest {
protected:
    // The text tokens code 0x103 makes of `utf8`, in UTF-8.
    uint16_t Tokenise(const std::string& utf8, uint8_t dict, std::vector<std::string>* tokens) {
        const std::string text = Converted("IBM-943", "UTF-8", utf8);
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
            if (kind == NLP_TOK_KIND_TEXT && buffer[0] != 0) tokens->push_back(Converted("UTF-8", "IBM-943", buffer));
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
        for (const Sentence& s : kSentences) text << s.text << "\n";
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
    JaContext* context = nullptr;
    ASSERT_EQ(JaFindContext(Session(), 1, &record.handle, &context), NLP_RC_OK);
    ASSERT_NE(context->index, nullptr);
    EXPECT_TRUE(context->ownGivesNoWords) << "the words are the section's: the word list is not asked";
    for (const bool indexed : {true, false}) {
        if (!indexed) JaDropIndex(*context);
        for (const Sentence& s : kSentences) {
            SCOPED_TRACE(s.text + (indexed ? " (with the index)" : " (from the tables)"));
            std::vector<std::string> tokens;
            EXPECT_EQ(Tokenise(s.text, record.handle, &tokens), NLP_RC_END);
            EXPECT_EQ(tokens, s.words);
        }
    }
}

}  // namespace
}  // namespace nlp::test
