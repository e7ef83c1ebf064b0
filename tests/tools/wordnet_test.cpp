// The lookup services on real data: the grammar that tools/wordnet_grammar.py
// writes from Debian's WordNet (wordnet-base), compiled by the grammar
// writer and opened through NlpEntry. Known irregular and regular forms
// give their lemmas, car has automobile among its related entries, and
// every form of the dictionary is analysed: its lemma is a base form of
// code 17 and the form is among the forms of code 18. Skipped when the
// WordNet data or python3 are missing (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/request_builder.h"
#include "support/require_data.h"
#include "tools/grammar_builder.h"
#include "tools/grammar_text.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

class WordNetTest : public SessionTest {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::exists("/usr/share/wordnet/index.noun")) return;
        const std::string text = ::testing::TempDir() + "nlp-wordnet-" + std::to_string(getpid()) + ".txt";
        const std::string command = "python3 " NLP_SOURCE_DIR "/tools/wordnet_grammar.py " + text + " > /dev/null";
        if (std::system(command.c_str()) != 0) return;
        recipe_ = new GrammarRecipe();
        std::string error;
        const bool read = tools::ReadGrammarFile(text, recipe_, &error);
        std::filesystem::remove(text);
        if (!read) {
            ADD_FAILURE() << error;
            return;
        }
        path_ = new std::string(::testing::TempDir() + "nlp-wordnet-" + std::to_string(getpid()) + ".dic");
        ASSERT_TRUE(BuildGrammarDictionary(*recipe_).Write(*path_));
    }
    static void TearDownTestSuite() {
        if (path_ != nullptr) std::filesystem::remove(*path_);
        delete path_;
        delete recipe_;
        path_ = nullptr;
        recipe_ = nullptr;
    }
    void SetUp() override {
        SessionTest::SetUp();
        NLP_REQUIRE_DATA_OR_SKIP(path_ != nullptr, "no WordNet data (Debian: wordnet-base) or no python3");
        NlpRequest r = MakeRequest(NLP_FN_OPEN_DICT, handle_);
        r.fileName = path_->c_str();
        r.output = record_;
        r.outputSize = sizeof record_;
        ASSERT_EQ(Submit(r), NLP_RC_OK);
        dict_ = record_[0];
    }

    // Submits `function` for one word; the output stays in output_.
    uint16_t Ask(uint16_t function, const std::string& word) {
        NlpWordRecord w{};
        w.text = word.c_str();
        w.length = static_cast<uint16_t>(word.size());
        w.following = ' ';
        NlpRequest r = MakeRequest(function, handle_);
        r.codePage = 850;
        r.inputForm = NLP_FORM_WORD_LIST;
        r.dictCount = 1;
        r.dicts[0] = dict_;
        r.words = &w;
        r.wordCount = 1;
        r.output = output_;
        r.outputSize = sizeof output_;
        const uint16_t status = Submit(r);
        used_ = r.outputUsed;
        return status;
    }

    // The first forms of the records of a lookup result.
    std::vector<std::string> BaseForms() const {
        std::vector<std::string> out;
        size_t at = 1u + output_[0];
        const unsigned records = at < used_ ? output_[at++] : 0;
        for (unsigned r = 0; r < records && at + 13 <= used_; ++r) {
            const unsigned forms = output_[at + 12];
            at += 13;
            for (unsigned f = 0; f < forms && at < used_; ++f) {
                if (f == 0) out.emplace_back(reinterpret_cast<const char*>(output_ + at + 1), output_[at]);
                at += 1u + output_[at];
            }
            at += 1u + 4u * output_[at];
        }
        return out;
    }

    static GrammarRecipe* recipe_;
    static std::string* path_;
    uint8_t record_[64] = {};
    uint8_t dict_ = 0;
    uint8_t output_[16384] = {};
    uint32_t used_ = 0;
};

GrammarRecipe* WordNetTest::recipe_ = nullptr;
std::string* WordNetTest::path_ = nullptr;

bool Has(const std::vector<std::string>& list, const std::string& word) {
    for (const std::string& w : list) {
        if (w == word) return true;
    }
    return false;
}

// One test, so that the dictionary is made once: known forms give their
// lemmas, car is related to automobile, and every form is analysed.
TEST_F(WordNetTest, FormsGiveTheirLemmasAndCarIsRelatedToAutomobile) {
    const std::pair<const char*, const char*> cases[] = {
        {"went", "go"}, {"mice", "mouse"}, {"better", "good"}, {"stopped", "stop"}, {"cars", "car"},
        {"geese", "goose"}, {"running", "run"}, {"walked", "walk"}};
    for (const auto& [form, lemma] : cases) {
        ASSERT_EQ(Ask(NLP_FN_LOOKUP, form), NLP_RC_OK) << form;
        EXPECT_TRUE(Has(BaseForms(), lemma)) << form << " -> " << lemma;
    }
    ASSERT_EQ(Ask(NLP_FN_RELATED, "car"), NLP_RC_OK);
    const std::string records(reinterpret_cast<const char*>(output_), used_);
    EXPECT_NE(records.find("automobile"), std::string::npos);

    // Every form of every word: found by code 17 with the word among its
    // base forms, and among the forms of code 18. A word ending in "'s"
    // whose stripped form is a word too reads as that word's possessive
    // ("men's" -> man), so those are left to the possessive tests.
    size_t forms = 0;
    size_t failures = 0;
    const GrammarFormGenerator forms_(*recipe_);
    for (const GrammarWord& word : recipe_->words) {
        for (const GrammarReference& ref : word.references) {
            for (const std::vector<std::string>& cell : forms_.Forms(word.word, ref)) {
                for (const std::string& form : cell) {
                    if (form.find('\'') != std::string::npos) continue;
                    ++forms;
                    bool ok = Ask(NLP_FN_LOOKUP, form) == NLP_RC_OK && Has(BaseForms(), word.word);
                    ok = ok && Ask(NLP_FN_WORD_INFO, form) == NLP_RC_OK &&
                         std::string(reinterpret_cast<const char*>(output_), used_).find(form) != std::string::npos;
                    if (!ok && ++failures <= 10) ADD_FAILURE() << form << " of " << word.word;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0u) << "of " << forms << " forms";
    EXPECT_GT(forms, 140000u);
}

}  // namespace
}  // namespace nlp::test
