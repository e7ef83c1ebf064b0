// Reading of plain word lists (word_file.h) for make_dictionary and the
// verification benchmark.
#include "tools/word_file.h"

#include <fstream>
#include <unordered_set>

#include "dict/dict_format.h"

namespace nlp::tools {

namespace {

constexpr size_t kSkippedExamples = 5;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool IsListWord(std::string_view line) {
    if (line.empty() || line.size() > kMaxWordCodes) return false;
    bool letter = false;
    for (char c : line) {
        if (IsAsciiLetter(c)) {
            letter = true;
        } else if (c != '\'' && c != '-') {
            return false;
        }
    }
    return letter;
}

bool ReadWordFile(const std::string& path, WordFile* out) {
    *out = WordFile{};
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::unordered_set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        ++out->lines;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            ++out->blank;
        } else if (!IsListWord(line)) {
            ++out->skipped;
            if (out->skippedExamples.size() < kSkippedExamples) out->skippedExamples.push_back(line);
        } else if (!seen.insert(line).second) {
            ++out->duplicates;
        } else {
            out->words.push_back(line);
        }
    }
    return !in.bad();
}

}  // namespace nlp::tools
