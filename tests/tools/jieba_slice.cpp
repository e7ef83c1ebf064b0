// The slices of jieba's list (jieba_slice.h).
#include "jieba_slice.h"

#include <set>
#include <sstream>

#include "converter_fixture.h"

namespace nlp::test {

std::string JiebaSlice(const std::string& text) {
    std::set<std::string> characters;
    // The cuts fall at fixed three-byte steps, so a single ASCII character in the text would
    // misalign those after it.
    for (size_t at = 0; at + 3 <= text.size(); at += 3) characters.insert(text.substr(at, 3));
    std::istringstream in(ReadFileBytes(kJiebaDict));
    std::string slice;
    for (std::string line; std::getline(in, line);) {
        const size_t end = line.find(' ');
        // A line without a blank, or whose word is, say, 4 bytes long, is dropped; the loop below
        // can then cut whole triples without running past the word.
        bool ours = end != std::string::npos && end > 0 && end % 3 == 0;
        for (size_t at = 0; ours && at < end; at += 3) ours = characters.count(line.substr(at, 3)) != 0;
        if (ours) slice += line + "\n";
    }
    return slice;
}

}  // namespace nlp::test
