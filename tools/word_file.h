// Plain word lists, one word a line, as make_dictionary and the
// verification benchmark read them: which lines are words, and the
// distinct words of a file in file order.
#ifndef NLP_TOOLS_WORD_FILE_H
#define NLP_TOOLS_WORD_FILE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nlp::tools {

// A line is a word when it holds 1 to 64 characters (the longest word the
// engine builds), each an ASCII letter, an apostrophe or a hyphen, and at
// least one of them a letter.
bool IsListWord(std::string_view line);

// The phrase of a line of two or more words separated by blanks or tabs:
// the words joined by single blanks, when every word is a list word and the
// words joined by one character each hold at most 64 characters; else "".
std::string ListPhrase(std::string_view line);

struct WordFile {
    std::vector<std::string> words;  // distinct words, in file order
    std::vector<std::string> phrases;  // distinct phrases (ListPhrase), in file order
    size_t lines = 0;                // lines read, blank ones included
    size_t blank = 0;                // empty lines (not counted as skipped)
    size_t skipped = 0;              // lines that are neither words nor phrases
    size_t duplicates = 0;           // repeated words or phrases (case counts: "Polish" is not "polish")
    std::vector<std::string> skippedExamples;  // the first few skipped lines
};

// Reads `path`; a line's trailing carriage return is not part of it.
// Answers false when the file cannot be read.
bool ReadWordFile(const std::string& path, WordFile* out);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_WORD_FILE_H
