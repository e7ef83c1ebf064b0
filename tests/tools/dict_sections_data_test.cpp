// The sections make_dictionary writes from the words of its source, on
// Debian's data, each opened through NlpEntry the way a host opens it: the
// short-word table of wamerican's short lower-case words. Skipped without
// the data (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "support/require_data.h"

namespace nlp::test {

namespace {

constexpr const char* kWamerican = "/usr/share/dict/american-english";
constexpr uint16_t kEnglish = 6011;

class DictSectionsDataTest : public ConverterTest {
protected:
    uint8_t OpenFile(const std::string& path) {
        OpenRecord record{};
        return Open(path, &record) == NLP_RC_OK ? record.handle : 0;
    }
};

bool LowerCaseLetters(const std::string& word) {
    for (char c : word) {
        if (!((c >= 'a' && c <= 'z') || c == '\'')) return false;
    }
    return !word.empty();
}

TEST_F(DictSectionsDataTest, TheShortLowerCaseWordsOfWamericanMakeItsShortWordTable) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kWamerican), "needs " << kWamerican << " (Debian: wamerican)");
    ASSERT_TRUE(Run(Tool("make_dictionary") + " " + kWamerican + " " + PathOf("en.dic")));
    const uint8_t dict = OpenFile(PathOf("en.dic"));
    ASSERT_NE(dict, 0);
    std::set<std::string> shorts;
    std::ifstream in(kWamerican);
    for (std::string line; std::getline(in, line);) {
        if (line.size() <= 3 && LowerCaseLetters(line)) shorts.insert(line);
    }
    ASSERT_GT(shorts.size(), 500u);
    const DictSlot& slot = Slot(dict);
    EXPECT_NE(slot.flags & kSlotShortWords, 0u);
    ASSERT_NE(slot.descriptor->shortWordBuckets, nullptr);
    EXPECT_EQ(slot.descriptor->shortWordBuckets[0], shorts.size()) << "one entry a short lower-case word";

    // Each short word verifies as written and capitalised; strings that are
    // no words do not.
    std::vector<std::string> words;
    for (const std::string& w : shorts) {
        words.push_back(w);
        words.push_back(std::string(1, static_cast<char>(w[0] - 'a' + 'A')) + w.substr(1));
    }
    for (size_t at = 0; at < words.size(); at += 200) {
        const std::vector<std::string> part(words.begin() + static_cast<long>(at),
                                            words.begin() + static_cast<long>(std::min(words.size(), at + 200)));
        const std::vector<uint16_t> statuses = Verify(part, dict, 850, kEnglish);
        for (size_t i = 0; i < part.size(); ++i) {
            if (part[i][0] != '\'') {
                EXPECT_EQ(statuses[i], NLP_RC_OK) << part[i];
            }
        }
    }
    EXPECT_EQ(Verify({"qzx", "xq", "tHe"}, dict, 850, kEnglish),
              (std::vector<uint16_t>{NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND}));
}

}  // namespace
}  // namespace nlp::test
