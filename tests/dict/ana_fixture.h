// The fixture of the lookup-service tests: the sample grammar
// (examples/sample-grammar.txt) compiled by the grammar writer and opened,
// requests of the lookup services, and readers of their results.
#ifndef NLP_TESTS_DICT_ANA_FIXTURE_H
#define NLP_TESTS_DICT_ANA_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "dict_fixture.h"
#include "tools/grammar_builder.h"

namespace nlp::test {

// The sample grammar, as the tests read it.
tools::GrammarRecipe SampleGrammar();

// One analysis record read back (tags as ASCII, forms as code page 850
// bytes, values as 4-character strings).
struct Analysis {
    std::string tag;
    uint8_t cls = 0;
    uint16_t reserved = 0;
    uint16_t key = 0;
    std::vector<std::string> forms;
    std::vector<std::string> values;
};
struct AnalysisResult {
    std::string word;
    std::vector<Analysis> records;
    bool whole = false;  // the bytes held exactly what the counts say
};
AnalysisResult ReadAnalysisResult(const uint8_t* bytes, uint32_t used);

// One word-information record: class record, rule set and cells.
struct InfoCell {
    uint16_t cell = 0;
    std::vector<std::string> forms;
    std::vector<std::string> values;
};
struct InfoRecord {
    std::string tag;
    uint8_t cls = 0;
    uint16_t ruleSet = 0;
    std::vector<InfoCell> cells;
};
struct InfoResult {
    std::string word;
    std::vector<InfoRecord> records;
    bool whole = false;
};
InfoResult ReadInfoResult(const uint8_t* bytes, uint32_t used);

// Related-entry records: kind and payload.
struct RelatedRecord {
    uint8_t kind{};
    std::string payload;
};
std::vector<RelatedRecord> ReadRelatedRecords(const uint8_t* bytes, uint32_t used, bool* whole);

// ASCII of an EBCDIC tag (up to its first zero byte).
std::string TagText(const uint8_t* tag, size_t n = 7);

class AnaTest : public DictTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds `recipe` and opens it; answers its handle.
    uint8_t OpenGrammar(const std::string& name, const tools::GrammarRecipe& recipe);
    // A request of `function` for the words (one record each, code page
    // 850 unless `codePage`), with the listed handles and the output buffer.
    NlpRequest Request(uint16_t function, Words& words, std::vector<uint8_t> handles, uint32_t size = 4096);
    // Code 17 on one word with the sample dictionary.
    uint16_t Lookup(const std::string& word, AnalysisResult* result = nullptr, uint32_t size = 4096);

    uint8_t sample_ = 0;
    std::vector<uint8_t> output_;
};

}  // namespace nlp::test

#endif  // NLP_TESTS_DICT_ANA_FIXTURE_H
