// The text export on real data: Debian's wamerican word list, compiled as a
// kind-5 word list the way make_dictionary --kind 5 compiles it, opened
// through NlpEntry, and the text list the open writes compared line by line
// with the words. Prints the time of the open, which the export takes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dict/dict_format.h"
#include "tools/dict_builder.h"
#include "support/request_builder.h"
#include "support/require_data.h"
#include "tools/dict_layout.h"
#include "tools/word_file.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr const char* kWamerican = "/usr/share/dict/american-english";

class WordListExportTest : public SessionTest {};

TEST_F(WordListExportTest, WamericanCompiledAsAKind5ListIsExportedWordForWord) {
    tools::WordFile list;
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kWamerican), kWamerican << " is missing (Debian: wamerican)");
    ASSERT_TRUE(tools::ReadWordFile(kWamerican, &list));
    ASSERT_GT(list.words.size(), 90000u);

    DictRecipe recipe;
    recipe.kind = kKindStw;
    for (const std::string& word : list.words) recipe.words.push_back(WordEntry{word, {}});
    tools::ApplyLayout(tools::kDictLayouts[0], recipe);
    const BuiltDictionary built = BuildDictionary(recipe);
    const std::string directory =
        ::testing::TempDir() + "nlp-export-" + std::to_string(getpid());
    std::filesystem::remove_all(directory);
    ASSERT_TRUE(std::filesystem::create_directories(directory));
    const std::string compiled = directory + "/american.dic";
    ASSERT_TRUE(built.Write(compiled));

    uint8_t record[64] = {};
    NlpRequest open = MakeRequest(NLP_FN_OPEN_DICT, handle_);
    open.fileName = compiled.c_str();
    open.output = record;
    open.outputSize = sizeof record;
    const auto start = std::chrono::steady_clock::now();
    const uint16_t status = Submit(open);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("export of %zu words (%zu bytes compiled) through the open request: %.1f ms\n",
                built.fileOrder.size(), built.bytes.size(), ms);
    // The text list is imported once the import of text lists is built.
    EXPECT_TRUE(status == NLP_RC_OK || status == NLP_RC_NOT_AVAILABLE) << status;

    std::ifstream in(directory + "/american.stw", std::ios::binary);
    ASSERT_TRUE(in.good()) << "no text list was written";
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "QAV v1.0 t5-uk english");
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    EXPECT_EQ(lines.size(), built.fileOrder.size());
    EXPECT_TRUE(lines == built.fileOrder) << "the words in file order";
    std::vector<std::string> sorted = lines;
    std::vector<std::string> words = list.words;
    std::sort(sorted.begin(), sorted.end());
    std::sort(words.begin(), words.end());
    EXPECT_TRUE(sorted == words) << "every word of the list, once";
    if (status == NLP_RC_OK) {
        NlpRequest close = MakeRequest(NLP_FN_CLOSE_DICT, handle_);
        close.dictCount = 1;
        close.dicts[0] = record[0];
        EXPECT_EQ(Submit(close), NLP_RC_OK);
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace nlp::test
