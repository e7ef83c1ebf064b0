// Reading of plain word lists (word_file.h) for make_dictionary and the
// verification benchmark.
#include "tools/word_file.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

#include "dict/dict_format.h"

namespace nlp::tools {

namespace {

// Sorts the lines of a word list into single words, phrases, blanks and rejects, keeping the first
// occurrence of each word or phrase in file order. ReadWordFile() tries IsListWord() on the whole
// line first and ListPhrase() only when that fails; ListPhrase() applies IsListWord() to each
// part.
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
    // At least one letter is required, so "--" is refused while "don't" passes.
    return letter;
}

std::string ListPhrase(std::string_view line) {
    std::string phrase;
    size_t words = 0;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        // The last word has no blank after it; min turns npos into the line's end.
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        const std::string_view word = line.substr(start, end - start);
        if (!IsListWord(word)) return "";
        if (!phrase.empty()) phrase += ' ';
        phrase += word;
        ++words;
        at = end;
    }
    // An empty result means "no phrase". A single word with blanks around it ends here too, and is
    // counted as skipped.
    return words >= 2 && phrase.size() <= kMaxWordCodes ? phrase : "";
}

bool ReadWordFile(const std::string& path, WordFile* out) {
    *out = WordFile{};
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> seenPhrases;
    std::string line;
    while (std::getline(in, line)) {
        ++out->lines;
        // getline removes only the line feed, so the carriage return of a CRLF file would
        // otherwise make the word fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            ++out->blank;
        } else if (IsListWord(line)) {
            // Comparison is by exact bytes: "Polish" and "polish" are both kept.
            if (seen.insert(line).second) {
                out->words.push_back(line);
            } else {
                ++out->duplicates;
            }
        } else if (std::string phrase = ListPhrase(line); !phrase.empty()) {
            // The phrase was rebuilt with single spaces, so lines differing only in their blanks
            // count as duplicates.
            if (seenPhrases.insert(phrase).second) {
                out->phrases.push_back(phrase);
            } else {
                ++out->duplicates;
            }
        } else {
            ++out->skipped;
            if (out->skippedExamples.size() < kSkippedExamples) out->skippedExamples.push_back(line);
        }
    }
    // Reaching the end of the file does not set bad(); only a read error makes this false, and out
    // then keeps what was read.
    return !in.bad();
}

}  // namespace nlp::tools
