// Slices of python3-jieba's dict.txt for the converter tests of the Chinese
// tools.
#ifndef NLP_TESTS_TOOLS_JIEBA_SLICE_H
#define NLP_TESTS_TOOLS_JIEBA_SLICE_H

#include <string>

namespace nlp::test {

constexpr const char* kJiebaDict = "/usr/lib/python3/dist-packages/jieba/dict.txt";

// The lines of dict.txt whose words use only the characters of `text`
// (UTF-8 of three bytes each): every word of the list that can match
// inside it.
std::string JiebaSlice(const std::string& text);

}  // namespace nlp::test

#endif  // NLP_TESTS_TOOLS_JIEBA_SLICE_H
