// The fixture of the converter tests (converter_fixture.h).
#include "converter_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

#include "support/zh_image_writer.h"

namespace nlp::test {

// Runs the converter tools as shell commands and asks the engine about the dictionaries built from
// their output. LeadSlice cuts a small word list, Run executes a tool on it, and OpenEngine packs
// the resulting section into a dictionary and opens it. The handle it returns goes to Verify,
// Suggest and Lookup, which build their requests through WordRequest on the fixture's session.
// Paths go into the command lines unquoted, so they must hold no spaces or shell characters.
bool HaveProgram(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that cannot be opened gives an empty string, just as an empty file does; WebWords counts
// both as failure.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> WordsOf(const std::vector<const char*>& sentences) {
    std::vector<std::string> out;
    for (const char* sentence : sentences) {
        std::istringstream words(sentence);
        for (std::string word; words >> word;) out.push_back(word);
    }
    return out;
}

std::string Utf8Prefix(const std::string& text, size_t letters) {
    size_t at = 0;
    for (size_t n = 0; at < text.size(); ++at) {
        // Continuation bytes (10xxxxxx) are skipped, so the loop stops on the first byte of the
        // letter after the last one wanted. For "في" and one letter it stops at byte 2. Text with
        // fewer letters comes back whole.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && n++ == letters) break;
    }
    return text.substr(0, at);
}

std::string LeadSlice(const std::string& path, const std::vector<std::string>& words, size_t letters) {
    std::set<std::string> leads;
    for (const std::string& w : words) leads.insert(Utf8Prefix(w, letters));
    std::istringstream in(ReadFileBytes(path));
    std::string line, lines;
    size_t count = 0;
    // The first line of a .dic file is its entry count; it is dropped here and a count of the kept
    // entries is written in its place.
    std::getline(in, line);
    while (std::getline(in, line)) {
        // The stem ends at the flags' slash or at white space. A word shorter than the prefix
        // selects only stems equal to it: with three letters, "في" keeps the entry "في" but not
        // longer ones.
        if (leads.count(Utf8Prefix(line.substr(0, line.find_first_of("/\t ")), letters)) != 0) {
            lines += line + "\n";
            ++count;
        }
    }
    return std::to_string(count) + "\n" + lines;
}

bool ConverterTest::Run(const std::string& command) {
    // Each call overwrites the same log, which is shown only when the command fails.
    const std::string log = PathOf("command.log");
    if (std::system((command + " >" + log + " 2>&1").c_str()) == 0) return true;
    std::cerr << "failed: " << command << "\n" << ReadFileBytes(log);
    return false;
}

std::string ConverterTest::Tool(const std::string& name) {
    const std::string emulator = NLP_TOOL_EMULATOR;
    return (emulator.empty() ? "" : emulator + " ") + NLP_TOOL_DIR "/" + name;
}

std::string ConverterTest::Script(const std::string& name) { return "python3 " NLP_SOURCE_DIR "/tools/" + name; }

std::string ConverterTest::WebWords(const char* model, const std::string& name) {
    const std::string path = PathOf(name);
    // In a subshell, so that Run's redirection to its log does not take the list's place.
    const bool made = Run("( " + Script("tesseract_words.py") + " " + model + " >" + path + " )");
    return made && !ReadFileBytes(path).empty() ? path : std::string();
}

std::string ConverterTest::Gunzip(const std::string& path) {
    const std::string out = PathOf("gunzipped");
    if (std::system(("gzip -dc " + path + " >" + out + " 2>/dev/null").c_str()) != 0) return "";
    return ReadFileBytes(out);
}

uint8_t ConverterTest::OpenEngine(const std::string& name, uint8_t languageIndex, const std::string& section) {
    // The list holds just a filler word, so the words the Arabic tests look for cannot come from
    // it.
    const std::string words = PutBytes(name + ".txt", "zz\n");
    if (!Run(Tool("make_dictionary") + " " + words + " " + PathOf(name) + " --language-index " +
             std::to_string(languageIndex) + " --engine-section " + section)) {
        return 0;
    }
    OpenRecord record{};
    // Zero stands for failure, whether in building or in opening, so callers must check for it
    // before using the handle.
    return Open(PathOf(name), &record) == NLP_RC_OK ? record.handle : 0;
}

namespace {

// The request refers to the caller's records and output buffer, so both must outlive Submit.
NlpRequest WordRequest(uint16_t session, uint16_t function, Words& words, uint8_t dict, uint16_t codePage,
                       uint16_t languageId, std::vector<uint8_t>& output) {
    return WordListRequest(function, session, words.records.data(), static_cast<uint16_t>(words.records.size()), {dict},
                           codePage, languageId, &output);
}

}  // namespace

std::vector<uint16_t> ConverterTest::Verify(const std::vector<std::string>& words, uint8_t dict, uint16_t codePage,
                                            uint16_t languageId) {
    Words records(words);
    std::vector<uint8_t> output(4096);
    NlpRequest r = WordRequest(handle_, NLP_FN_VERIFY, records, dict, codePage, languageId, output);
    r.verifySwitch = 1;
    Submit(r);
    std::vector<uint16_t> statuses;
    // The answers are read from the word records themselves, in the order of the words.
    for (const NlpWordRecord& w : records.records) statuses.push_back(w.status);
    return statuses;
}

void ConverterTest::ExpectWords(const std::vector<std::string>& words, const std::vector<std::string>& nonWords,
                                const char* charset, uint8_t dict, uint16_t codePage, uint16_t languageId) {
    std::vector<std::string> all = words;
    all.insert(all.end(), nonWords.begin(), nonWords.end());
    std::vector<std::string> texts;
    for (const std::string& w : all) texts.push_back(Encode(w, charset));
    const std::vector<uint16_t> statuses = Verify(texts, dict, codePage, languageId);
    for (size_t i = 0; i < all.size(); ++i) {
        // Words come first in the joined list: with two words and one non-word, indexes 0 and 1
        // must be found and 2 must not.
        EXPECT_EQ(statuses[i], i < words.size() ? NLP_RC_OK : NLP_RC_NOT_FOUND) << all[i];
    }
}

std::vector<std::string> ConverterTest::Suggest(const std::string& word, uint8_t dict, uint16_t codePage,
                                                uint16_t languageId) {
    constexpr size_t kGroupHeader = 5;  // a group's header; its candidate count is byte 4
    Words records({word});
    std::vector<uint8_t> output(4096);
    NlpRequest r = WordRequest(handle_, NLP_FN_SUGGEST, records, dict, codePage, languageId, output);
    std::vector<std::string> candidates;
    // Byte 0 is the length of a leading block, and the first group follows it. With output[0] = 3
    // the group starts at 4, its count is at 8 and the first candidate at 9, so at least 9 bytes
    // must be used.
    if (Submit(r) != NLP_RC_OK || r.outputUsed < 1u + output[0] + kGroupHeader) return candidates;
    size_t at = 1u + output[0];
    const uint8_t count = output[at + 4];
    at += kGroupHeader;
    // Each candidate is a length byte and its text; one that would run past the used output ends
    // the list.
    for (uint8_t k = 0; k < count && at < r.outputUsed && at + 1 + output[at] <= r.outputUsed; ++k) {
        candidates.emplace_back(reinterpret_cast<const char*>(output.data() + at + 1), output[at]);
        at += 1u + output[at];
    }
    return candidates;
}

uint16_t ConverterTest::Lookup(const std::string& word, uint8_t dict, uint16_t codePage, uint16_t languageId,
                               AnalysisResult* result) {
    Words records({word});
    std::vector<uint8_t> output(8192);
    NlpRequest r = WordRequest(handle_, NLP_FN_LOOKUP, records, dict, codePage, languageId, output);
    const uint16_t status = Submit(r);
    // The buffer is local, so its used bytes are copied to the fixture. A failed lookup empties
    // both this copy and the result, leaving nothing from an earlier call.
    lookupOutput_.assign(reinterpret_cast<const char*>(output.data()), status == NLP_RC_OK ? r.outputUsed : 0);
    *result = status == NLP_RC_OK ? ReadAnalysisResult(output.data(), r.outputUsed) : AnalysisResult{};
    return status;
}

}  // namespace nlp::test
