// The dictionary automaton on real data: tools/th_automaton.py over
// libthai-data's 25,110 Thai words and over wamerican, each section in a
// dictionary opened through NlpEntry. Thai text of code page 874 is cut at
// its words; every word of wamerican verifies through code 1 and its
// misspellings do not. Skipped when python3, trietool (libdatrie1-bin),
// libthai-data or wamerican are missing (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dict/dict_format.h"
#include "ana_fixture.h"
#include "dict_fixture.h"
#include "segment/thai_split.h"
#include "support/require_data.h"
#include "support/thai_text.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr const char* kThaiTrie = "/usr/share/libthai/thbrk";
constexpr const char* kWamerican = "/usr/share/dict/american-english";

// Runs the tool over `source` (--trie or --words); the section, or empty.
std::vector<uint8_t> BuildSection(const std::string& option, const std::string& source) {
    const std::string out = ::testing::TempDir() + "nlp-aut-" + std::to_string(getpid()) + ".sec";
    const std::string command =
        "python3 " NLP_SOURCE_DIR "/tools/th_automaton.py --quiet " + option + " " + source + " " + out;
    std::vector<uint8_t> bytes;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(out, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(out);
    return bytes;
}

class AutomatonDataTest : public DictTest {
protected:
    uint8_t OpenSection(const std::string& name, uint8_t languageIndex, const std::vector<uint8_t>& section) {
        DictRecipe recipe;
        recipe.languageIndex = languageIndex;
        recipe.words = {{"zz", {}}};
        BuiltDictionary built = BuildDictionary(recipe);
        built.AppendEngineSection(section);
        Put(name, built);
        OpenRecord record{};
        EXPECT_EQ(Open(PathOf(name), &record), NLP_RC_OK);
        return record.handle;
    }

    // The texts of the text tokens `function` (0x101 or 0x103) makes of
    // `text` (code page 874, Thai).
    std::vector<std::string> Tokens(const std::string& text, uint16_t function = NLP_FN_TOKENIZE) {
        std::vector<char> bytes(text.begin(), text.end());
        NlpWordRecord record{};
        record.text = bytes.data();
        record.length = static_cast<uint16_t>(bytes.size());
        record.kind = 1;
        std::vector<uint8_t> output(16384, 0);
        NlpRequest r = MakeRequest(function, handle_);
        r.codePage = 874;
        r.languageId = DicLanguageId(lang::kThai);
        r.inputForm = NLP_FORM_TEXT;
        r.words = &record;
        r.wordCount = 1;
        r.output = output.data();
        r.outputSize = static_cast<uint32_t>(output.size());
        EXPECT_EQ(Submit(r), NLP_RC_END);
        std::vector<std::string> tokens;
        for (uint16_t t = r.chainId; t != 0 && tokens.size() < 200;) {
            char buffer[512] = {};
            uint16_t kind = 0;
            NlpGetTokenType(handle_, t, &kind);
            NlpGetString(handle_, t, buffer, sizeof buffer, 255);
            if (kind == NLP_TOK_KIND_TEXT && buffer[0] != 0) tokens.emplace_back(buffer);
            uint16_t next = 0;
            if (NlpGetNextToken(handle_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return tokens;
    }
};

TEST_F(AutomatonDataTest, ThaiTextIsCutAtTheWordsOfLibthaiData) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(std::string(kThaiTrie) + ".tri"), "no libthai-data");
    const std::vector<uint8_t> section = BuildSection("--trie", kThaiTrie);
    NLP_REQUIRE_DATA_OR_SKIP(!section.empty(), "no python3 or trietool (libdatrie1-bin)");
    OpenSection("th.dic", lang::kThai, section);
    // TIS-620: sawatdi khrap, phasa thai, khon kin khao.
    const std::string sawatdi = "\xCA\xC7\xD1\xCA\xB4\xD5", khrap = "\xA4\xC3\xD1\xBA";
    const std::string phasa = "\xC0\xD2\xC9\xD2", thai = "\xE4\xB7\xC2";
    const std::string khon = "\xA4\xB9", kin = "\xA1\xD4\xB9", khao = "\xA2\xE9\xD2\xC7";
    EXPECT_EQ(Tokens(sawatdi + khrap + " " + phasa + thai + " " + khon + kin + khao),
              (std::vector<std::string>{sawatdi, khrap, phasa, thai, khon, kin, khao}));
}

// Thai text with words libthai-data lacks (loanwords, names): no token
// begins inside a character cluster, and the words after what the
// dictionary does not cover are still found.
TEST_F(AutomatonDataTest, ThaiTextIsCutOnlyBetweenClustersAndGoesOnAfterUnknownWords) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(std::string(kThaiTrie) + ".tri"), "no libthai-data");
    const std::vector<uint8_t> section = BuildSection("--trie", kThaiTrie);
    NLP_REQUIRE_DATA_OR_SKIP(!section.empty(), "no python3 or trietool (libdatrie1-bin)");
    OpenSection("th.dic", lang::kThai, section);
    const struct {
        const char* text;
        std::vector<const char*> tokens;  // none: only the cluster check
    } cases[] = {
        {"ปิดไทเมอร์ที่ไม่ใช้งาน", {"ปิด", "ไท", "เมอร์", "ที่", "ไม่", "ใช้งาน"}},
        {"โปรแกรมเมอร์เขียนซอฟต์แวร์ใหม่", {}},
        {"เลือกฟอนต์สำหรับข้อความในสไลด์", {}},
        {"ไฟล์เอกสารของลิเบรออฟฟิศเปิดไม่ได้", {}},
    };
    for (const auto& c : cases) {
        const std::string text = Tis620(c.text);
        const std::vector<std::string> tokens = Tokens(text, NLP_FN_TOKENIZE_FULL);
        std::string joined;
        for (const std::string& t : tokens) joined += t;
        EXPECT_EQ(joined, text) << c.text;
        const std::vector<uint8_t> codes = ThaiCodes(text);
        std::vector<uint8_t> stops(codes.size() + 1);
        ThClusterStops(codes.data(), static_cast<uint32_t>(codes.size()), stops.data());
        size_t at = 0;
        for (const std::string& t : tokens) {
            EXPECT_EQ(stops[at], 1) << c.text << ": a token begins inside a cluster at " << at;
            at += t.size();
        }
        if (c.tokens.empty()) continue;
        std::vector<std::string> expected;
        for (const char* t : c.tokens) expected.push_back(Tis620(t));
        EXPECT_EQ(tokens, expected) << c.text;
    }
}

TEST_F(AutomatonDataTest, EveryWordOfWamericanVerifiesThroughTheUsEnglishAutomaton) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kWamerican), "no wamerican");
    const std::vector<uint8_t> section = BuildSection("--words", kWamerican);
    NLP_REQUIRE_DATA_OR_SKIP(!section.empty(), "no python3");
    const uint8_t handle = OpenSection("en.dic", lang::kUsEnglish, section);

    // The words as Latin-1 bytes (code page 850 differs above 127, so the
    // words with accented letters are left to the engine tests).
    std::vector<std::string> words;
    std::ifstream in(kWamerican);
    for (std::string line; std::getline(in, line);) {
        bool ascii = !line.empty();
        for (unsigned char c : line) ascii = ascii && c < 128;
        if (ascii) words.push_back(line);
    }
    ASSERT_GT(words.size(), 100000u);
    size_t unknown = 0, known = 0;
    const size_t batch = 500;
    for (size_t start = 0; start < words.size(); start += batch) {
        std::vector<std::string> texts(words.begin() + static_cast<long>(start),
                                       words.begin() + static_cast<long>(std::min(words.size(), start + batch)));
        const size_t count = texts.size();
        for (size_t i = 0; i < count; ++i) texts.push_back(texts[i] + "qx");  // not words
        Words records(texts);
        NlpRequest r = WordListRequest(NLP_FN_VERIFY, handle_, records.records.data(),
                                       static_cast<uint16_t>(records.records.size()), {handle}, 850, 0);
        r.verifySwitch = 1;
        Submit(r);
        for (size_t i = 0; i < count; ++i) {
            if (records.records[i].status != NLP_RC_OK) {
                if (++unknown <= 5) ADD_FAILURE() << texts[i] << " status " << records.records[i].status;
            }
            if (records.records[count + i].status == NLP_RC_OK) {
                if (++known <= 5) ADD_FAILURE() << texts[count + i] << " verified";
            }
        }
    }
    EXPECT_EQ(unknown, 0u);
    EXPECT_EQ(known, 0u);
}

// The road the README gives: the tool's section wrapped by make_dictionary
// --engine-section. Code 17 analyses through the automaton, a word in
// capitals by the first of its folded forms that it knows whole (not by
// the start that it knows as written: CA, AB and WA are words of
// wamerican); code 5 analyses too (62: nothing is related).
TEST_F(AutomatonDataTest, MakeDictionaryGivesTheWamericanAutomatonToTheLookupServices) {
    if (!std::filesystem::exists(kWamerican)) GTEST_SKIP() << "no wamerican";
    const std::vector<uint8_t> section = BuildSection("--words", kWamerican);
    if (section.empty()) GTEST_SKIP() << "no python3";
    const std::string sectionPath = PutBytes("en.sec", std::string(section.begin(), section.end()));
    const std::string words = PutBytes("en.txt", "zz\n");
    const std::string command = std::string(NLP_MAKE_DICTIONARY " ") + words + " " + PathOf("en.dic") +
                                " --language-index 1 --engine-section " + sectionPath + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    OpenRecord record{};
    ASSERT_EQ(Open(PathOf("en.dic"), &record), NLP_RC_OK);
    const struct {
        const char* word;
        const char* form;
    } cases[] = {
        {"walking", "walking"}, {"cats", "cats"},         {"Cats", "cats"},         {"Walks", "walks"},
        {"CATS", "cats"},       {"WALKS", "walks"},       {"ABANDONMENT", "abandonment"},
        {"HOUSES", "houses"},   {"CA", "CA"},             {"House", "House"},
    };
    std::vector<uint8_t> output(4096);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        for (const uint16_t function : {NLP_FN_LOOKUP, NLP_FN_RELATED}) {
            Words w({c.word});
            NlpRequest r = MakeRequest(function, handle_);
            r.inputForm = NLP_FORM_WORD_LIST;
            r.codePage = 850;
            r.words = w.records.data();
            r.wordCount = 1;
            r.dictCount = 1;
            r.dicts[0] = record.handle;
            r.output = output.data();
            r.outputSize = static_cast<uint32_t>(output.size());
            if (function == NLP_FN_RELATED) {
                EXPECT_EQ(Submit(r), NLP_RC_NO_ENTRY) << "code 5";
                continue;
            }
            ASSERT_EQ(Submit(r), NLP_RC_OK);
            const AnalysisResult result = ReadAnalysisResult(output.data(), r.outputUsed);
            ASSERT_TRUE(result.whole);
            ASSERT_EQ(result.records.size(), 1u);
            EXPECT_EQ(result.records[0].forms, std::vector<std::string>{c.form});
        }
    }
}

}  // namespace
}  // namespace nlp::test
