// The fixture of the converter tests: each converter of tools/ runs on a
// slice of its Debian source, written into the test's directory, what it
// writes goes into a dictionary the way the README tells a user (an engine
// section through make_dictionary --engine-section), and that is opened
// through NlpEntry the way a host opens it. The converters and
// make_dictionary run as programs (the C++ ones under the emulator in the
// emulated build); each test checks a few common words of its language.
#ifndef NLP_TESTS_TOOLS_CONVERTER_FIXTURE_H
#define NLP_TESTS_TOOLS_CONVERTER_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "ana_fixture.h"
#include "dict_fixture.h"

namespace nlp::test {

// True when `program` is on PATH.
bool HaveProgram(const std::string& program);

// The bytes of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// The words of `sentences` (separated by blanks), in order.
std::vector<std::string> WordsOf(const std::vector<const char*>& sentences);

// The first `letters` characters of UTF-8 `text` (all of it when shorter).
std::string Utf8Prefix(const std::string& text, size_t letters);

// A slice of a word list of one entry a line after a count line (a
// Hunspell .dic file): a count line, then the lines whose entry (up to a
// '/', a tab or a blank) begins with the first `letters` characters of one
// of `words` (is that word, when it is shorter).
std::string LeadSlice(const std::string& path, const std::vector<std::string>& words, size_t letters);

class ConverterTest : public DictTest {
protected:
    // Runs `command` through the shell with its output in the test
    // directory's log; true when it exits 0 (else the log is printed).
    bool Run(const std::string& command);
    // The command that runs converter program `name` of tools/ (built with
    // the tests), or python3 over script `name` of tools/.
    static std::string Tool(const std::string& name);
    static std::string Script(const std::string& name);

    // The words of web text of a Tesseract model (`model`, a .traineddata
    // file of tesseract-ocr-LANG) written by tools/tesseract_words.py into
    // the test directory as `name`: its path, empty when the script fails.
    std::string WebWords(const char* model, const std::string& name);

    // The bytes of gzip file `path`, gunzipped (empty when that fails).
    std::string Gunzip(const std::string& path);

    // The dictionary `name` that make_dictionary writes, as the README
    // tells a user, from a one-word list (a filler word) and the file
    // `section` a converter wrote (--engine-section, --language-index
    // `languageIndex`), opened through NlpEntry; its handle (0 when the
    // tool or the open fails).
    uint8_t OpenEngine(const std::string& name, uint8_t languageIndex, const std::string& section);

    // Code 1 on `words` (a word list in `codePage`, session language
    // `languageId`) with dictionary `dict`: each word's status.
    std::vector<uint16_t> Verify(const std::vector<std::string>& words, uint8_t dict, uint16_t codePage,
                                 uint16_t languageId);
    // Code 1 with `dict` on `words` and `nonWords` (UTF-8, converted to
    // `charset` for code page `codePage`): every word verifies, and every
    // non-word answers 87.
    void ExpectWords(const std::vector<std::string>& words, const std::vector<std::string>& nonWords,
                     const char* charset, uint8_t dict, uint16_t codePage, uint16_t languageId);
    // Code 2 on one word: the candidates of the first group (none when the
    // request does not answer 73).
    std::vector<std::string> Suggest(const std::string& word, uint8_t dict, uint16_t codePage, uint16_t languageId);
    // Code 17 on one word: the status, and the records read back (the
    // answer's bytes stay in lookupOutput_).
    uint16_t Lookup(const std::string& word, uint8_t dict, uint16_t codePage, uint16_t languageId,
                    AnalysisResult* result);

    std::string lookupOutput_;
};

}  // namespace nlp::test

#endif  // NLP_TESTS_TOOLS_CONVERTER_FIXTURE_H
