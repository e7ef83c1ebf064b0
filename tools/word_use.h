// How much running text a stem carries, for the converters whose engine
// format caps what they keep (hunspell_to_inflection, hunspell_to_arabic,
// aspell_to_tamil): they rank their stems with it and keep the first that
// fit, in place of the dictionary's order.
//
// Two word lists in UTF-8, words separated by blanks or lines (a line that
// begins with '#' is a comment):
//   - the closed-class words of the language (tools/LANG-closed-class.txt:
//     pronouns, prepositions, conjunctions, particles, the forms of the
//     auxiliaries), the words every text is made of, few enough to keep
//     them all: a stem with such a form comes before every other;
//   - the words of web text of the language (tools/tesseract_words.py
//     prints those of Debian's tesseract-ocr-LANG): a stem with more forms
//     among them comes first, since a stem people write shows many of its
//     forms there and a rare one few or none.
// Among stems alike in both, the shorter comes first (the commoner a word,
// the shorter it tends to be), then the dictionary's order.
#ifndef NLP_TOOLS_WORD_USE_H
#define NLP_TOOLS_WORD_USE_H

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace nlp::tools {

// What the lists say about one stem.
struct StemUse {
    bool closedClass = false;  // a form is a closed-class word
    size_t attested = 0;       // how many of its forms the web-text list holds
    size_t length = 0;         // letters of the headword
};

class WordUse {
public:
    // Converts a listed UTF-8 word into the converter's own spelling;
    // false leaves the word out (a letter the engine cannot write).
    using Spelling = std::function<bool(const std::string& utf8, std::string* out)>;

    // Reads a list into the closed-class words or the web-text words;
    // false with the reason in *error when the file cannot be read.
    bool ReadClosedClass(const std::string& path, const Spelling& spelling, std::string* error);
    bool ReadFrequent(const std::string& path, const Spelling& spelling, std::string* error);

    bool IsClosedClass(const std::string& word) const { return closedClass_.count(word) != 0; }
    bool IsFrequent(const std::string& word) const { return frequent_.count(word) != 0; }
    // How many words of the web-text list are `stem` followed by at most
    // `rest` bytes (the stem itself included): the forms of an
    // agglutinating language's stem.
    size_t FrequentWithPrefix(const std::string& stem, size_t rest) const;

    // The web-text list, sorted.
    const std::vector<std::string>& FrequentWords() const { return sortedFrequent_; }

    size_t ClosedClassCount() const { return closedClass_.size(); }
    size_t FrequentCount() const { return frequent_.size(); }

private:
    std::unordered_set<std::string> closedClass_;
    std::unordered_set<std::string> frequent_;
    std::vector<std::string> sortedFrequent_;
};

// The order to consider stems in: the indexes of `uses`, closed-class
// stems first, then by attested forms (most first), then the shorter, then
// by index.
std::vector<size_t> RankByUse(const std::vector<StemUse>& uses);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_WORD_USE_H
