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
// ("as5szon2y/sz=,2,1": after '/' the spelling at the break, from the
// 1-based letter 2 of the pattern on, 1 letter written "sz" before the
// break) are kept where the spelling change is the one that the library
// makes at a break of a kind in the dictionary's language: in Hungarian
// (language index 32) a long consonant written as one letter and a
// digraph (ssz, nny, ddzs) broken as the digraph on both sides, a break of
// kind 3. The others are skipped and counted.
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
// strings (the compound minimums default to the word's). A place takes the
// kind of the pattern that rated it highest first (the patterns that
// begin further left, then the shorter ones, rate first).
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

// The internal letter codes of pattern letters (tools/dict_builder.h's
// Codes, and the Central European letters ą ć č ď ę ě ł ń ň ő ř ś š ť ů ű
// ź ż ž with the codes their code pages give them, 85-103); '.' is not a
// letter. False when a letter has no code.
bool PatternCodes(const std::u32string& letters, std::vector<uint8_t>* codes);

class HyphenPatterns {
public:
    // Reads `path`, keeping the non-standard patterns of the language of
    // `languageIndex`; false (with `error` set) when it cannot be read or
    // holds no pattern.
    bool Load(const std::string& path, std::string* error, uint8_t languageIndex = 2);

    // The break points of `word` (lower-case code points): the number of
    // characters before each break, ascending.
    std::vector<uint32_t> Hyphenate(const std::u32string& word) const;

    // The same with the kind of each break (0 plain; 3 the spelling change
    // of a kind-3 break).
    struct Breaks {
        std::vector<uint32_t> at;
        std::vector<uint8_t> kinds;
    };
    Breaks HyphenateWithKinds(const std::u32string& word) const;

    // One pattern of the breaks inside a part: its letters ('.' at the
    // word's ends), the rating of each place (letters + 1; place k stands
    // before letter k) and the kind of each place.
    struct Pattern {
        std::u32string letters;
        std::vector<uint8_t> ratings;
        std::vector<uint8_t> kinds;
    };
    // Every pattern of that level, in the order of the file.
    const std::vector<Pattern>& InnerPatterns() const { return inner_; }

    uint32_t leftMin = 2;
    uint32_t rightMin = 2;
    uint32_t compoundLeftMin = 0;   // 0: not given
    uint32_t compoundRightMin = 0;
    size_t patterns = 0;            // patterns read, both levels
    size_t skipped = 0;             // non-standard lines left out
    size_t changing = 0;            // non-standard lines kept as breaks of a kind
    bool twoLevels = false;

private:
    struct Node {
        std::map<char32_t, std::unique_ptr<Node>> next;
        std::vector<uint8_t> ratings;  // one per place of the pattern (letters + 1), empty: none ends here
        std::vector<uint8_t> kinds;    // the kind of each place (0 plain)
    };
    struct Level {
        Node root;
    };
    // Adds a pattern (`kinds`: one per place, or empty for all plain).
    void Add(int level, const std::u32string& line, const std::vector<uint8_t>& kinds = {});
    // A non-standard line: its pattern with the kind of the break it
    // changes; false when the change is not the language's.
    bool AddChanging(int level, const std::u32string& line, uint8_t languageIndex);
    // Ratings of the places of `word` (size word.size() + 1) by `level`,
    // and the kind of each.
    std::vector<uint8_t> Rate(const Level& level, const std::u32string& word, std::vector<uint8_t>* kinds) const;
    // The odd places of `word` under `level`, at least `left` and `right`
    // characters from its ends, with their kinds.
    Breaks Places(const Level& level, const std::u32string& word, uint32_t left, uint32_t right) const;

    Level levels_[2];
    std::vector<Pattern> patterns_[2];
    std::vector<Pattern> inner_;
    std::vector<std::u32string> noHyphen_;
};

}  // namespace nlp::tools

#endif  // NLP_TOOLS_HYPHEN_PATTERNS_H
