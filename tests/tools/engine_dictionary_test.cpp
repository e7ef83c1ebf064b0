// Dictionaries that make_dictionary wraps around a language engine's
// section (--engine-section), as the README tells a user to build them,
// opened through NlpEntry: the lookup services analyse through the engine
// of every language whose engine analyses, and read no grammar the file
// does not carry. The sections come from the format writers (nlp_writers).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ana_fixture.h"
#include "dict_fixture.h"
#include "support/automaton_writer.h"
#include "support/hebrew_root_writer.h"
#include "support/zh_image_writer.h"
#include "tools/arabic_writer.h"
#include "tools/hebrew_writer.h"
#include "tools/inflection_writer.h"
#include "tools/tamil_writer.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

struct EngineCase {
    const char* name{};
    uint8_t languageIndex{};
    std::vector<uint8_t> section;
    uint16_t codePage{};
    uint16_t languageId{};
    std::string word;
    std::string form;      // a form of code 17's records
    uint16_t related{};       // code 5's answer: 62 when the dictionary relates nothing to the analysed word
    uint16_t information{};   // code 18's: 65 when no dictionary was consulted, 62 when the word has no grammar
};

class EngineDictionaryTest : public DictTest {
protected:
    // Runs make_dictionary over the word list `words` and `section` (none:
    // a dictionary of the list alone); answers the dictionary's path, empty
    // when the tool failed.
    std::string MakeDictionary(const std::string& name, uint8_t languageIndex, const std::vector<uint8_t>& section,
                               const std::string& words = "zz\n") {
        const std::string out = PathOf(name + ".dic");
        std::string command = std::string(NLP_EMULATOR) + " " NLP_MAKE_DICTIONARY " " + PutBytes(name + ".txt", words) +
                              " " + out + " --language-index " + std::to_string(languageIndex);
        if (!section.empty()) {
            command += " --engine-section " + PutBytes(name + ".sec", std::string(section.begin(), section.end()));
        }
        return std::system((command + " >/dev/null").c_str()) == 0 ? out : std::string();
    }
    // A request of `function` on the records of `words` with `dict`.
    uint16_t Ask(uint16_t function, Words& words, uint16_t codePage, uint16_t languageId, uint8_t dict) {
        request_ = WordListRequest(function, handle_, words.records.data(), static_cast<uint16_t>(words.records.size()),
                                   {dict}, codePage, languageId, &output);
        request_.verifySwitch = 1;
        const uint16_t status = Submit(request_);
        request_.words = nullptr;
        return status;
    }
    uint16_t Ask(uint16_t function, const EngineCase& c, uint8_t dict) {
        Words words({c.word});
        return Ask(function, words, c.codePage, c.languageId, dict);
    }
    NlpRequest request_{};
    std::vector<uint8_t> output = std::vector<uint8_t>(4096);
};

TEST_F(EngineDictionaryTest, CodesSeventeenAndFiveAnalyseThroughTheEngineTheToolWrappedTheSectionOf) {
    const EngineCase cases[] = {
        {"automaton", 1, AnalysisAutomaton().Write(), 850, 0, "ab", "ab", NLP_RC_NO_ENTRY, NLP_RC_NO_ENTRY},
        {"Thai automaton", 34, AnalysisAutomaton().Write(), 850, 0, "ab", "ab", NLP_RC_NO_ENTRY,
         NLP_RC_NOTHING_FOUND},
        {"inflection", 33, WriteInflectionBlock(InflectionFixture()), 850, 0, "talossa", "talo", NLP_RC_NO_ENTRY,
         NLP_RC_NOTHING_FOUND},
        {"Hebrew", 17, FixHer().Write(), 862, 0, HebrewText("הדבר"), HebrewText("דבר"), NLP_RC_NO_ENTRY,
         NLP_RC_NOTHING_FOUND},
        {"Arabic", 18, FixAr().Write(), 1256, 0, ArabicCp1256("كتب"), ArabicCp1256("كتب"), NLP_RC_NO_ENTRY,
         NLP_RC_NOTHING_FOUND},
        {"Tamil", 36, FixTa().Write(), 850, 0, "marankaL", "maram", NLP_RC_NO_ENTRY, NLP_RC_NOTHING_FOUND},
        // Code 18 is closed to double-byte callers (the code-page gate).
        {"Chinese", 28, FullerGb().Write(), 1381, NLP_LANG_CHINESE_SIMPLIFIED, Gb("中国"), Gb("中国"), NLP_RC_OK,
         NLP_RC_NOT_AVAILABLE},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeDictionary("engine" + std::to_string(c.languageIndex), c.languageIndex, c.section);
        ASSERT_FALSE(path.empty()) << "make_dictionary failed";
        OpenRecord record{};
        ASSERT_EQ(Open(path, &record), NLP_RC_OK);

        ASSERT_EQ(Ask(NLP_FN_LOOKUP, c, record.handle), NLP_RC_OK);
        const AnalysisResult result = ReadAnalysisResult(output.data(), request_.outputUsed);
        bool formFound = false;
        for (const Analysis& a : result.records) {
            for (const std::string& f : a.forms) formFound = formFound || f == c.form;
        }
        EXPECT_TRUE(formFound) << "code 17 gives the engine's base form";
        EXPECT_EQ(Ask(NLP_FN_RELATED, c, record.handle), c.related) << "code 5 analyses through the engine";
        EXPECT_EQ(Ask(NLP_FN_WORD_INFO, c, record.handle), c.information) << "code 18 reads no grammar the file lacks";
        EXPECT_EQ(Close(record.handle), NLP_RC_OK);
    }
}

// Code 1 writes the status of every word it verifies: a record that comes
// in holding another status (a word of an earlier request, or garbage)
// gets the answer of its own word, on each road a word takes, and its
// last byte (the next-word marks) comes back cleared.
TEST_F(EngineDictionaryTest, CodeOneAnswersEachWordWhateverItsRecordHeldBefore) {
    struct Road {
        const char* name{};
        uint8_t languageIndex{};
        std::vector<uint8_t> section;  // none: a compiled word list
        uint16_t codePage{};
        uint16_t languageId{};
        std::string word;
        std::string nonWord;
    };
    const Road roads[] = {
        {"compiled list", 2, {}, 850, 0, "walk", "wlak"},
        {"automaton", 1, AnalysisAutomaton().Write(), 850, 0, "ab", "abx"},
        {"Thai automaton", 34, AnalysisAutomaton().Write(), 850, 0, "ab", "abx"},
        {"inflection", 33, WriteInflectionBlock(InflectionFixture()), 850, 0, "talossa", "talox"},
        {"Hebrew", 17, FixHer().Write(), 862, 0, HebrewText("הדבר"), HebrewText("שששש")},
        {"Arabic", 18, FixAr().Write(), 1256, 0, ArabicCp1256("كتب"), ArabicCp1256("ببببب")},
        {"Tamil", 36, FixTa().Write(), 850, 0, "marankaL", "qqqq"},
        {"Chinese", 28, FullerGb().Write(), 1381, NLP_LANG_CHINESE_SIMPLIFIED, Gb("中国"), Gb("国中")},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const std::string path =
            MakeDictionary("road" + std::to_string(road.languageIndex), road.languageIndex, road.section, "walk\nhouse\n");
        ASSERT_FALSE(path.empty()) << "make_dictionary failed";
        OpenRecord record{};
        ASSERT_EQ(Open(path, &record), NLP_RC_OK);
        for (const uint16_t before : {uint16_t{0xBEEF}, uint16_t{NLP_RC_OK}, uint16_t{NLP_RC_NOT_FOUND}, uint16_t{0}}) {
            Words words({road.word, road.nonWord});
            for (NlpWordRecord& r : words.records) {
                r.status = before;
                r.reserved = 0xA5;
            }
            Ask(NLP_FN_VERIFY, words, road.codePage, road.languageId, record.handle);
            EXPECT_EQ(words.records[0].status, NLP_RC_OK) << "the word, its record holding " << before;
            EXPECT_EQ(words.records[1].status, NLP_RC_NOT_FOUND) << "the non-word, its record holding " << before;
            EXPECT_EQ(words.records[0].reserved | words.records[1].reserved, 0);
        }
        EXPECT_EQ(Close(record.handle), NLP_RC_OK);
    }
}

// The inflection engine marks where a morpheme begins: code 3 on a
// dictionary the tool wrapped around its block breaks a compound there,
// whatever the case of its first letter, and leaves a word of one
// morpheme whole.
TEST_F(EngineDictionaryTest, CodeThreeBreaksTheInflectionEnginesWordsAtTheirMorphemes) {
    const std::string path = MakeDictionary("inflection", 33, WriteInflectionBlock(InflectionFixture()));
    ASSERT_FALSE(path.empty()) << "make_dictionary failed";
    OpenRecord record{};
    ASSERT_EQ(Open(path, &record), NLP_RC_OK);
    // Code page 850 writes a break as its hyphen mark, byte 0xF0.
    const struct {
        const char* word;
        const char* hyphenated;
    } cases[] = {{"kalatalo", "kala\xF0talo"},
                 {"Kalatalo", "Kala\xF0talo"},
                 {"kalakalatalossa", "kala\xF0kala\xF0talossa"},
                 {"talossa", "talossa"}};
    for (const auto& c : cases) {
        Words word({c.word});
        EXPECT_EQ(Ask(NLP_FN_HYPHENATE, word, 850, 0, record.handle), NLP_RC_SPELLING_CHANGED) << c.word;
        const uint32_t used = request_.outputUsed;  // a packed field: no reference binds to it
        ASSERT_GE(used, 2u) << c.word;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(output.data() + 2), output[1]), c.hyphenated) << c.word;
    }
}

}  // namespace
}  // namespace nlp::test
