// The word lists of make_dictionary (tools/word_file.h) and the dictionaries
// it makes from them: which lines become words, and a list of more than
// 100,000 words compiled by the test builder and verified through NlpEntry,
// its last blocks included.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/request_builder.h"
#include "tools/dict_builder.h"
#include "tools/word_file.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "nlp-tools-" + std::to_string(getpid()) + "-" + name;
}

std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(WordFileTest, KeepsWordsAndPhrasesOnceAndCountsTheLinesItSkips) {
    const std::string path = WriteFile("list.txt",
                                       "cat\r\n"            // a carriage return ends the line
                                       "Cat\n"              // another word: case counts
                                       "cat\n"              // a duplicate
                                       "\n"                 // blank: not counted as skipped
                                       "o'clock\n"
                                       "well-known\n"
                                       "caf\xC3\xA9\n"      // not ASCII
                                       "r2d2\n"             // a digit
                                       "two words\n"       // a phrase
                                       " two \t words \n"  // the same phrase
                                       "New York City\n"
                                       "two w0rds\n"        // a phrase of a word that is none
                                       + std::string(32, 'p') + " " + std::string(32, 'q') + "\n"  // 65 characters
                                       "'-'\n"              // no letter
                                       + std::string(64, 'a') + "\n" + std::string(65, 'b') + "\n"
                                       "last");             // no line end
    tools::WordFile list;
    ASSERT_TRUE(tools::ReadWordFile(path, &list));
    const std::vector<std::string> expected = {"cat", "Cat", "o'clock", "well-known", std::string(64, 'a'), "last"};
    EXPECT_EQ(list.words, expected);
    EXPECT_EQ(list.phrases, (std::vector<std::string>{"two words", "New York City"}));
    EXPECT_EQ(list.duplicates, 2u);
    EXPECT_EQ(list.blank, 1u);
    EXPECT_EQ(list.skipped, 6u);
    EXPECT_EQ(list.lines, 17u);
    std::remove(path.c_str());
    EXPECT_FALSE(tools::ReadWordFile(TempPath("missing.txt"), &list));
}

// Distinct words of 2 to 14 letters from a-y (never z), some capitalised,
// some with "'s" appended, as in an English word list.
std::vector<std::string> ManyWords(size_t count) {
    std::mt19937 rng(7);
    std::unordered_set<std::string> seen;
    std::vector<std::string> words;
    while (words.size() < count) {
        std::string word(2 + rng() % 13, 'a');
        for (char& c : word) c = static_cast<char>('a' + rng() % 25);
        if (rng() % 10 == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        if (rng() % 20 == 0) word += "'s";
        if (seen.insert(word).second) words.push_back(word);
    }
    return words;
}

class LargeDictionaryTest : public SessionTest {};

TEST_F(LargeDictionaryTest, AListOfOverAHundredThousandWordsIsFoundToTheLastBlock) {
    std::string text;
    for (const std::string& word : ManyWords(110000)) text += word + "\n";
    const std::string listPath = WriteFile("many.txt", text);
    tools::WordFile list;
    ASSERT_TRUE(tools::ReadWordFile(listPath, &list));
    std::remove(listPath.c_str());
    ASSERT_EQ(list.words.size(), 110000u);

    DictRecipe recipe;
    for (const std::string& word : list.words) recipe.words.push_back(WordEntry{word, {}});
    const BuiltDictionary built = BuildDictionary(recipe);
    ASSERT_GT(built.headerBlocks, 1u) << "the tables take several header blocks";
    ASSERT_GT(built.wordListBlocks, 255u) << "block numbers need more than a byte";
    const std::string path = TempPath("many.dic");
    ASSERT_TRUE(built.Write(path));

    uint8_t record[64] = {};
    NlpRequest open = MakeRequest(NLP_FN_OPEN_DICT, handle_);
    open.fileName = path.c_str();
    open.output = record;
    open.outputSize = sizeof record;
    ASSERT_EQ(Submit(open), NLP_RC_OK);
    const uint8_t dict = record[0];

    // Every 7th word in file order and all of the last 600, each with a
    // neighbour that cannot be listed (a 'z' inserted).
    const std::vector<std::string>& order = built.fileOrder;
    std::vector<std::string> queries;
    std::vector<uint16_t> expected;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i % 7 != 0 && i + 600 < order.size()) continue;
        queries.push_back(order[i]);
        expected.push_back(NLP_RC_OK);
        queries.push_back(order[i].substr(0, 1) + "z" + order[i].substr(1));
        expected.push_back(NLP_RC_NOT_FOUND);
    }
    constexpr size_t kBatch = 500;
    size_t wrong = 0;
    for (size_t first = 0; first < queries.size(); first += kBatch) {
        const size_t count = std::min(kBatch, queries.size() - first);
        std::vector<NlpWordRecord> records(count);
        for (size_t i = 0; i < count; ++i) {
            records[i].text = queries[first + i].c_str();
            records[i].length = static_cast<uint16_t>(queries[first + i].size());
            records[i].following = ' ';
        }
        NlpRequest verify = MakeRequest(NLP_FN_VERIFY, handle_);
        verify.inputForm = NLP_FORM_WORD_LIST;
        verify.verifySwitch = 1;
        verify.dictCount = 1;
        verify.dicts[0] = dict;
        verify.words = records.data();
        verify.wordCount = static_cast<uint16_t>(count);
        Submit(verify);
        for (size_t i = 0; i < count; ++i) {
            if (records[i].status == expected[first + i]) continue;
            if (++wrong <= 10) {
                ADD_FAILURE() << queries[first + i] << ": status " << records[i].status << ", expected "
                              << expected[first + i];
            }
        }
    }
    EXPECT_EQ(wrong, 0u) << "of " << queries.size() << " words";
    std::remove(path.c_str());
}

}  // namespace
}  // namespace nlp::test
