// The phrase list on real data: tools/wordnet_grammar.py on a slice of
// Debian's WordNet (wordnet-base: the index lines of the lemmas that begin
// with a few words, with the whole data and exception files) writes the
// collocations as phrases, make_dictionary --grammar compiles them, as the
// README tells a user, into the phrase list of the dictionary, and code 26
// finds them over the records of their words, written with blanks, as a
// word list and in running text. A plain list's lines of words make the
// phrase list too. Skipped without the data or python3 (failed under
// NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "support/require_data.h"
#include "support/text_segments.h"
#include "tools/dict_builder.h"

namespace nlp::test {

namespace {

constexpr const char* kWordNet = "/usr/share/wordnet";
constexpr uint16_t kEnglish = 6011;
constexpr const char* kPos[] = {"noun", "verb", "adj", "adv"};
// The lemmas of the slice begin with these.
const std::vector<std::string> kLeads = {"new", "york", "city", "look", "de_facto"};

class PhraseDataTest : public ConverterTest {
protected:
    // A WordNet directory of the index lines whose lemma begins with one of
    // kLeads, beside links to the data and exception files.
    std::string WordNetSlice() {
        const std::string dir = PathOf("wordnet");
        std::filesystem::create_directory(dir);
        for (const char* pos : kPos) {
            std::ifstream in(std::string(kWordNet) + "/index." + pos);
            std::ofstream out(dir + "/index." + pos);
            for (std::string line; std::getline(in, line);) {
                for (const std::string& lead : kLeads) {
                    if (line.rfind(lead, 0) == 0) {
                        out << line << "\n";
                        break;
                    }
                }
            }
            for (const std::string& file : {std::string("data.") + pos, std::string(pos) + ".exc"}) {
                std::filesystem::create_symlink(std::string(kWordNet) + "/" + file, dir + "/" + file);
            }
        }
        return dir;
    }

    // Code 26 on the records of `words` (each followed by a blank): each
    // record's status and phrase value.
    std::vector<std::pair<uint16_t, uint8_t>> LookUp(const std::vector<std::string>& words, uint8_t dict) {
        Words records(words);
        std::vector<uint8_t> output(256);
        NlpRequest r = WordListRequest(NLP_FN_PHRASE_LOOKUP, handle_, records.records.data(),
                                       static_cast<uint16_t>(records.records.size()), {dict}, 850, kEnglish, &output);
        Submit(r);
        std::vector<std::pair<uint16_t, uint8_t>> out;
        for (const NlpWordRecord& w : records.records) out.emplace_back(w.status, w.reserved);
        return out;
    }

    uint8_t OpenFile(const std::string& path) {
        OpenRecord record{};
        return Open(path, &record) == NLP_RC_OK ? record.handle : 0;
    }
};

constexpr std::pair<uint16_t, uint8_t> kPhrase{NLP_RC_OK, tools::kPhraseEntryValue};
constexpr std::pair<uint16_t, uint8_t> kNone{NLP_RC_NOT_FOUND, 0};

TEST_F(PhraseDataTest, WordNetCollocationsAreFoundOverTheRecordsOfTheirWords) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(std::string(kWordNet) + "/index.noun") && HaveProgram("python3"),
                             "needs python3 and " << kWordNet << " (Debian: wordnet-base)");
    const std::string grammar = PathOf("wordnet.txt");
    ASSERT_TRUE(Run(Script("wordnet_grammar.py") + " --wordnet " + WordNetSlice() + " " + grammar));
    ASSERT_TRUE(Run(Tool("make_dictionary") + " " + PathOf("wordnet.dic") + " --grammar " + grammar));
    const uint8_t dict = OpenFile(PathOf("wordnet.dic"));
    ASSERT_NE(dict, 0);

    using Answers = std::vector<std::pair<uint16_t, uint8_t>>;
    const struct {
        std::vector<std::string> words;
        Answers answers;
        const char* what;
    } cases[] = {
        {{"New", "York"}, {kPhrase, kPhrase}, "new_york"},
        {{"new", "york", "city"}, {kPhrase, kPhrase, kPhrase}, "new_york, then new_york_city over it"},
        {{"I", "love", "New", "York"}, {kNone, kNone, kPhrase, kPhrase}, "the shorter group after the longest"},
        {{"look", "up"}, {kPhrase, kPhrase}, "a verb's collocation"},
        {{"de", "facto"}, {kPhrase, kPhrase}, "an adjective's"},
        {{"new-york"}, {kPhrase}, "the entry itself"},
        {{"York", "New"}, {kNone, kNone}, "the words in another order"},
        {{"new"}, {kNone}, "a word alone is no phrase"},
    };
    for (const auto& c : cases) EXPECT_EQ(LookUp(c.words, dict), c.answers) << c.what;

    // Code 1 knows the single words from the main list.
    EXPECT_EQ(Verify({"new", "york", "city"}, dict, 850, kEnglish),
              (std::vector<uint16_t>{NLP_RC_OK, NLP_RC_OK, NLP_RC_OK}));

    // Running text: the records of New York City take the phrase value.
    SegmentList segments({TextSegment("They flew to New York City today.")});
    std::vector<uint8_t> output;
    NlpRequest r = TextRequest(NLP_FN_PHRASE_LOOKUP, handle_, kEnglish, segments, output, 4096);
    r.dictCount = 1;
    r.dicts[0] = dict;
    Submit(r);
    std::vector<std::string> found;
    for (uint32_t i = 0; i < r.count; ++i) {
        NlpWordRecord record;
        std::memcpy(&record, output.data() + i * sizeof record, sizeof record);
        if (record.status == NLP_RC_OK && record.reserved == tools::kPhraseEntryValue) {
            found.emplace_back(record.text, record.length);
        }
    }
    EXPECT_EQ(found, (std::vector<std::string>{"New", "York", "City"}));
}

TEST_F(PhraseDataTest, APlainListsLinesOfWordsAreItsPhrases) {
    const std::string list = PutBytes("list.txt", "cat\nmat\nde facto\nice  cream\n");
    ASSERT_TRUE(Run(Tool("make_dictionary") + " " + list + " " + PathOf("list.dic")));
    const uint8_t dict = OpenFile(PathOf("list.dic"));
    ASSERT_NE(dict, 0);
    EXPECT_EQ(LookUp({"de", "facto", "ice", "cream", "cat"}, dict),
              (std::vector<std::pair<uint16_t, uint8_t>>{kPhrase, kPhrase, kPhrase, kPhrase, kNone}));
    EXPECT_EQ(Verify({"cat", "mat"}, dict, 850, kEnglish), (std::vector<uint16_t>{NLP_RC_OK, NLP_RC_OK}));
}

}  // namespace
}  // namespace nlp::test
