// Hyphenation patterns in the text format of libhyphen (the hyph_*.dic
// files of Debian's hyphen-* packages), read for make_dictionary, which
// writes each word's break points into the hyphenation section of the
// dictionary it compiles.
//
// The file: a first line naming the character set (UTF-8 or an ISO 8859
// set, converted with iconv); comment lines beginning with '%' or '#'; the
// directives LEFTHYPHENMIN n, RIGHTHYPHENMIN n, COMPOUNDLEFTHYPHENMIN n,
// COMPOUNDRIGHTHYPHENMIN n and NOHYPHEN (a comma-separated list of
// characters or strings next to which no break stands); then the patterns
// of Liang's algorithm, one a line: letters with a digit between them
// where the pattern rates a break ('.' marks the start or end of the word,
// "hy3ph" rates the break between y and p 3). The word's exceptions are
// patterns too: a whole word between dots with a digit at every place
// (odd: a break, even: none) outrates the general patterns. A line
// NEXTLEVEL ends the patterns of compound boundaries and begins those of
// the breaks inside each part. Lines with libhyphen's non-standard breaks
// (a '/' with the spelling change at the break) are skipped and counted.
//
// Hyphenate: the word (lower case) is first cut into parts at the odd
// places of the first level's patterns; each part between dots is rated at
// every place by every second-level pattern that matches there, each place
// taking its highest rating, and an odd rating is a break, except within
// the compound minimums of a part's ends inside the word. The part
// boundaries are breaks too; then no break stays within the first
// LEFTHYPHENMIN or the last RIGHTHYPHENMIN characters of the word or next
// to a NOHYPHEN string. A file of one level gets libhyphen's first level:
// hyphens, apostrophes and the en dash are part boundaries and NOHYPHEN
// strings (the compound minimums default to the word's).
#ifndef NLP_TOOLS_HYPHEN_PATTERNS_H
#define NLP_TOOLS_HYPHEN_PATTERNS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/text_encoding.h"

namespace nlp::tools {

class HyphenPatterns {
public:
    // Reads `path`; false (with `error` set) when it cannot be read or
    // holds no pattern.
    bool Load(const std::string& path, std::string* error);

    // The break points of `word` (lower-case code points): the number of
    // characters before each break, ascending.
    std::vector<uint32_t> Hyphenate(const std::u32string& word) const;

    uint32_t leftMin = 2;
    uint32_t rightMin = 2;
    uint32_t compoundLeftMin = 0;   // 0: not given
    uint32_t compoundRightMin = 0;
    size_t patterns = 0;            // patterns read, both levels
    size_t skipped = 0;             // non-standard lines left out
    bool twoLevels = false;

private:
    struct Node {
        std::map<char32_t, std::unique_ptr<Node>> next;
        std::vector<uint8_t> ratings;  // one per place of the pattern (letters + 1), empty: none ends here
    };
    struct Level {
        Node root;
    };
    void Add(Level& level, const std::u32string& line);
    // Ratings of the places of `word` (size word.size() + 1) by `level`.
    std::vector<uint8_t> Rate(const Level& level, const std::u32string& word) const;
    // The odd places of `word` under `level`, at least `left` and `right`
    // characters from its ends.
    std::vector<uint32_t> Breaks(const Level& level, const std::u32string& word, uint32_t left, uint32_t right) const;

    Level levels_[2];
    std::vector<std::u32string> noHyphen_;
};

}  // namespace nlp::tools

#endif  // NLP_TOOLS_HYPHEN_PATTERNS_H
