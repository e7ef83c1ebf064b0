// The reader and the hyphenator of libhyphen pattern files
// (hyphen_patterns.h), for make_dictionary.
#include "tools/hyphen_patterns.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <sstream>

#include "dict/dict_format.h"
#include "dict/hyphenate.h"
#include "tools/dict_builder.h"
#include "tools/text_encoding.h"

namespace nlp::tools {

namespace {

// Stands at both ends of the word in Rate and at the ends of patterns in the file, so a pattern
// that starts or ends with it can match only at that end of the word.
constexpr char32_t kBoundary = U'.';
constexpr uint8_t kKindLongConsonant = 3;  // the kind of a Hungarian long consonant's break


// A carriage return is cut at the end only, which lets files with CRLF line ends read like the
// others. A line of nothing but blanks comes out empty.
std::string Trim(const std::string& line) {
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) --end;
    return line.substr(begin, end - begin);
}

// The name must stand at the very start of the line and be followed by a space, so "LEFTHYPHENMIN"
// does not match a line that begins with "COMPOUNDLEFTHYPHENMIN". A value without digits reads as
// 0.
bool Directive(const std::string& line, const char* name, uint32_t* value) {
    const std::string prefix = std::string(name) + " ";
    if (line.rfind(prefix, 0) != 0) return false;
    *value = static_cast<uint32_t>(std::strtoul(line.c_str() + prefix.size(), nullptr, 10));
    return true;
}

// The Central European letters of codes 85 to 103, in that order.
constexpr char32_t kCentralEuropean[] = {U'ą', U'ć', U'č', U'ď', U'ę', U'ě', U'ł', U'ń', U'ň', U'ő',
                                         U'ř', U'ś', U'š', U'ť', U'ů', U'ű', U'ź', U'ż', U'ž'};
// A letter's code is this plus its index in the table: ő has index 9 and gets 94, and ž, the last
// at index 18, gets 103. Reordering the table changes the codes.
constexpr uint8_t kFirstCentralEuropean = 85;

}  // namespace

// Gives exactly one code per letter, in order, so that codes[i] belongs to letters[i]; AddChanging
// indexes both with the same offsets. After a false return the vector holds only the codes of the
// letters before the one that failed.
bool PatternCodes(const std::u32string& letters, std::vector<uint8_t>* codes) {
    codes->clear();
    for (char32_t c : letters) {
        const char32_t* ce = std::find(std::begin(kCentralEuropean), std::end(kCentralEuropean), c);
        if (ce != std::end(kCentralEuropean)) {
            codes->push_back(static_cast<uint8_t>(kFirstCentralEuropean + (ce - std::begin(kCentralEuropean))));
            continue;
        }
        // An exception while encoding means that the letter has no code, and is reported as false
        // like a letter that gives more or fewer than one code.
        try {
            const std::vector<uint8_t> one = Codes(EncodeUtf8(std::u32string(1, c)));
            if (one.size() != 1) return false;
            codes->push_back(one[0]);
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

// Starts from a fresh object, so one instance can load several files in turn without mixing them.
// When it fails for lack of patterns, the minimums and NOHYPHEN strings already read stay set.
bool HyphenPatterns::Load(const std::string& path, std::string* error, uint8_t languageIndex) {
    *this = HyphenPatterns();
    std::string bytes;
    if (!ReadFileBytes(path, &bytes)) {
        *error = "cannot read " + path;
        return false;
    }
    // A file without a line end is all character set name: the pattern text is then empty, and the
    // load ends with "no patterns" if the name is accepted.
    const size_t firstEnd = bytes.find('\n');
    const std::string charset = Trim(bytes.substr(0, firstEnd));
    std::string text;
    if (!ToUtf8(charset, firstEnd == std::string::npos ? std::string() : bytes.substr(firstEnd + 1), &text)) {
        *error = path + ": cannot read the character set \"" + charset + "\"";
        return false;
    }
    std::istringstream lines(text);
    std::string raw;
    int level = 0;
    while (std::getline(lines, raw)) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '%' || line[0] == '#') continue;
        uint32_t value = 0;
        // The directives are tested before the pattern branches, since their letters would
        // otherwise be added as a pattern.
        if (Directive(line, "LEFTHYPHENMIN", &value)) {
            leftMin = value;
        } else if (Directive(line, "RIGHTHYPHENMIN", &value)) {
            rightMin = value;
        } else if (Directive(line, "COMPOUNDLEFTHYPHENMIN", &value)) {
            compoundLeftMin = value;
        } else if (Directive(line, "COMPOUNDRIGHTHYPHENMIN", &value)) {
            compoundRightMin = value;
        } else if (line.rfind("NOHYPHEN", 0) == 0) {
            std::string list = Trim(line.substr(8));
            std::istringstream items(list);
            std::string item;
            while (std::getline(items, item, ',')) {
                std::u32string decoded;
                // Empty items, as from a doubled comma, must be dropped: an empty string is found
                // at every position of a word, and HyphenateWithKinds would then forbid every
                // break.
                if (!item.empty() && DecodeUtf8(item, &decoded)) noHyphen_.push_back(decoded);
            }
        } else if (line == "NEXTLEVEL") {
            level = 1;
            twoLevels = true;
        } else if (line.find('/') != std::string::npos) {
            // A break with a spelling change: kept when it is the language's.
            std::u32string decoded;
            // A refused line is dropped whole; its ratings are not added as a plain pattern
            // either.
            if (DecodeUtf8(line, &decoded) && AddChanging(level, decoded, languageIndex)) {
                ++patterns;
                ++changing;
            } else {
                ++skipped;
            }
        } else {
            std::u32string decoded;
            if (!DecodeUtf8(line, &decoded)) {
                ++skipped;
                continue;
            }
            Add(level, decoded);
            ++patterns;
        }
    }
    if (patterns == 0) {
        *error = path + ": no patterns";
        return false;
    }
    if (!twoLevels) {
        // A file of one level hyphenates inside the parts that hyphens and
        // apostrophes separate, as libhyphen does, and never next to them.
        std::swap(levels_[0], levels_[1]);
        // The patterns of a one-level file were read into level 0 and now move to level 1, list
        // and tree together. Level 0 is empty after that and takes the four patterns below, which
        // rate 1 on both sides of the separator and so make it a part of its own. They are not
        // counted in `patterns`.
        std::swap(patterns_[0], patterns_[1]);
        for (const char32_t* boundary : {U"1-1", U"1'1", U"1\u20131", U"1\u20191"}) Add(0, boundary);
        if (noHyphen_.empty()) noHyphen_ = {U"'", U"\u2013", U"\u2019", U"-"};
        twoLevels = true;
    }
    // Done after the whole file is read, so the directives may stand in any order. An explicit 0
    // is treated like a missing directive.
    if (compoundLeftMin == 0) compoundLeftMin = leftMin;
    if (compoundRightMin == 0) compoundRightMin = rightMin;
    // Only the lists move; hyphenation itself walks the trees in levels_ and does not need them.
    inner_ = std::move(patterns_[1]);
    patterns_[0].clear();
    return true;
}

// Walks the tree one letter at a time, adding nodes as needed, and stores the ratings at the last
// one. A digit sets the place before the next letter: "hy3ph" gives the letters "hyph" and the
// ratings 0 0 3 0 0. Of two digits in a row the second counts.
void HyphenPatterns::Add(int level, const std::u32string& line, const std::vector<uint8_t>& kinds) {
    Node* node = &levels_[level].root;
    Pattern pattern;
    pattern.ratings.assign(1, 0);
    for (char32_t c : line) {
        if (c >= U'0' && c <= U'9') {
            pattern.ratings.back() = static_cast<uint8_t>(c - U'0');
            continue;
        }
        std::unique_ptr<Node>& next = node->next[c];
        if (!next) next = std::make_unique<Node>();
        node = next.get();
        pattern.letters.push_back(c);
        pattern.ratings.push_back(0);
    }
    pattern.kinds = kinds;
    pattern.kinds.resize(pattern.ratings.size(), 0);
    // A pattern read twice keeps the higher rating at each place, with its kind.
    if (node->ratings.size() == pattern.ratings.size()) {
        for (size_t i = 0; i < pattern.ratings.size(); ++i) {
            if (pattern.ratings[i] > node->ratings[i]) {
                node->ratings[i] = pattern.ratings[i];
                node->kinds[i] = pattern.kinds[i];
            }
        }
    } else {
        node->ratings = pattern.ratings;
        node->kinds = pattern.kinds;
    }
    // The list keeps each line as it was read, so a repeated pattern appears twice here although
    // the tree has merged it.
    patterns_[level].push_back(std::move(pattern));
}

// Accepts a line only if the spelling change it asks for is the one the library would make. For
// "as5szon2y/sz=,2,1" the letters are "asszony", `from` is 1 and `cut` is 1, so the only place
// tried is 2, rated 5. With "z" inserted, the left side is "s" + "z" and the right side is empty,
// which equals "sz=".
bool HyphenPatterns::AddChanging(int level, const std::u32string& line, uint8_t languageIndex) {
    if (languageIndex != lang::kHungarian) return false;
    // pattern/replacement,start,cut: the replacement holds one '='.
    const size_t slash = line.find(U'/');
    const std::u32string rest = line.substr(slash + 1);
    const size_t comma = rest.find(U',');
    const size_t second = comma == std::u32string::npos ? comma : rest.find(U',', comma + 1);
    if (second == std::u32string::npos || rest.find(U',', second + 1) != std::u32string::npos) return false;
    const std::u32string replacement = rest.substr(0, comma);
    const size_t equals = replacement.find(U'=');
    if (equals == std::u32string::npos || replacement.find(U'=', equals + 1) != std::u32string::npos) return false;
    // At most three digits, so the value cannot overflow.
    auto number = [](const std::u32string& text, uint32_t* value) {
        if (text.empty() || text.size() > 3) return false;
        *value = 0;
        for (char32_t c : text) {
            if (c < U'0' || c > U'9') return false;
            *value = *value * 10 + static_cast<uint32_t>(c - U'0');
        }
        return true;
    };
    uint32_t start = 0;
    uint32_t cut = 0;
    // A start of 0 is refused because the letters are counted from 1, and `from` below would wrap
    // around.
    if (!number(rest.substr(comma + 1, second - comma - 1), &start) || !number(rest.substr(second + 1), &cut) ||
        start == 0) {
        return false;
    }
    // The letters and ratings of the pattern; the start counts letters
    // after a leading dot.
    std::u32string letters;
    std::vector<uint8_t> ratings(1, 0);
    for (char32_t c : line.substr(0, slash)) {
        if (c >= U'0' && c <= U'9') {
            ratings.back() = static_cast<uint8_t>(c - U'0');
        } else {
            letters.push_back(c);
            ratings.push_back(0);
        }
    }
    const size_t dot = !letters.empty() && letters[0] == kBoundary ? 1 : 0;
    const size_t end = letters.size() - (!letters.empty() && letters.back() == kBoundary ? 1 : 0);
    const size_t from = dot + start - 1;
    // The replaced letters must lie inside the pattern and may not take in a closing dot.
    if (from + cut > end || cut == 0) return false;
    std::vector<uint8_t> codes;
    // The dots are left out because they have no code, hence the `- dot` wherever codes are
    // indexed below.
    if (!PatternCodes(letters.substr(dot, end - dot), &codes)) return false;
    // Each odd place the replaced letters reach: its break spells the
    // letters as the library's kind does.
    std::vector<uint8_t> kinds(ratings.size(), 0);
    bool any = false;
    for (size_t place = from + 1; place <= from + cut; ++place) {
        // An even rating is no break, so there is no spelling to compare.
        if (ratings[place] % 2 == 0) continue;
        uint8_t insert[2] = {};
        const uint32_t n = HypHungarianLongConsonant(codes.data(), static_cast<uint32_t>(codes.size()),
                                                     static_cast<uint32_t>(place - dot), insert);
        if (n == 0) continue;
        // The inserted letters are among the codes of the pattern's own.
        std::u32string inserted;
        for (uint32_t k = 0; k < n; ++k) {
            for (size_t j = dot; j < end; ++j) {
                if (codes[j - dot] == insert[k]) {
                    inserted.push_back(letters[j]);
                    break;
                }
            }
        }
        const std::u32string left = letters.substr(from, place - from) + inserted;
        const std::u32string right = letters.substr(place, from + cut - place);
        if (left + U"=" + right != replacement) continue;
        kinds[place] = kKindLongConsonant;
        any = true;
    }
    // With no place that matches, the caller counts the line as skipped.
    if (!any) return false;
    Add(level, line.substr(0, slash), kinds);
    return true;
}

// Tries every start in the dotted word and follows the tree until a letter has no branch. For
// "hyphen" and "hy3ph" the match starts at index 1 of ".hyphen.", so its place 2 raises places[3]
// to 3, which returns as ratings[2]: a break after "hy".
std::vector<uint8_t> HyphenPatterns::Rate(const Level& level, const std::u32string& word,
                                          std::vector<uint8_t>* kinds) const {
    std::u32string dotted;
    dotted.reserve(word.size() + 2);
    dotted.push_back(kBoundary);
    dotted += word;
    dotted.push_back(kBoundary);
    // Place p of the dotted word stands before its character p.
    std::vector<uint8_t> places(dotted.size() + 1, 0);
    std::vector<uint8_t> placeKinds(dotted.size() + 1, 0);
    for (size_t start = 0; start < dotted.size(); ++start) {
        const Node* node = &level.root;
        for (size_t i = start; i < dotted.size(); ++i) {
            auto it = node->next.find(dotted[i]);
            if (it == node->next.end()) break;
            node = it->second.get();
            for (size_t k = 0; k < node->ratings.size(); ++k) {
                // Strictly greater, so at equal ratings the pattern met first keeps its kind.
                if (node->ratings[k] > places[start + k]) {
                    places[start + k] = node->ratings[k];
                    placeKinds[start + k] = node->kinds[k];
                }
            }
        }
    }
    // The break after k characters of the word is place k + 1.
    std::vector<uint8_t> ratings(word.size() + 1, 0);
    kinds->assign(word.size() + 1, 0);
    // Leaves out the places outside the two added dots, which belong to no position in the word.
    for (size_t k = 0; k <= word.size(); ++k) {
        ratings[k] = places[k + 1];
        (*kinds)[k] = placeKinds[k + 1];
    }
    return ratings;
}

HyphenPatterns::Breaks HyphenPatterns::Places(const Level& level, const std::u32string& word, uint32_t left,
                                              uint32_t right) const {
    std::vector<uint8_t> kinds;
    const std::vector<uint8_t> ratings = Rate(level, word, &kinds);
    Breaks breaks;
    const size_t n = word.size();
    // The minimums are raised to at least 1, so a break never falls at either end. Adding `right`
    // to k, rather than subtracting it from n, keeps words shorter than the minimum from wrapping
    // around. With n = 6, left = 2 and right = 3, k runs over 2 and 3.
    for (size_t k = std::max<uint32_t>(left, 1); k + std::max<uint32_t>(right, 1) <= n; ++k) {
        if (ratings[k] % 2 == 1) {
            breaks.at.push_back(static_cast<uint32_t>(k));
            breaks.kinds.push_back(kinds[k]);
        }
    }
    return breaks;
}

std::vector<uint32_t> HyphenPatterns::Hyphenate(const std::u32string& word) const {
    return HyphenateWithKinds(word).at;
}

HyphenPatterns::Breaks HyphenPatterns::HyphenateWithKinds(const std::u32string& word) const {
    // The parts between the compound boundaries of the first level, each
    // hyphenated by the second with the compound minimums at its ends inside
    // the word; then the word's own minimums and the NOHYPHEN strings.
    const size_t n = word.size();
    // Minimums of 1 keep 0 and n out of the bounds, so n occurs once, as the end of the last part
    // added below.
    std::vector<uint32_t> bounds = Places(levels_[0], word, 1, 1).at;
    std::vector<std::pair<uint32_t, uint8_t>> all;
    uint32_t start = 0;
    bounds.push_back(static_cast<uint32_t>(n));
    for (uint32_t end : bounds) {
        const std::u32string part = word.substr(start, end - start);
        // At the word's own ends only 1 is asked for here, since leftMin and rightMin are applied
        // to the whole word in the last loop.
        const uint32_t left = start == 0 ? 1 : compoundLeftMin;
        const uint32_t right = end == n ? 1 : compoundRightMin;
        const Breaks inner = Places(levels_[1], part, left, right);
        // Places counts from the start of the part, so `start` turns its result into a position in
        // the word.
        for (size_t i = 0; i < inner.at.size(); ++i) all.emplace_back(start + inner.at[i], inner.kinds[i]);
        if (end != n) all.emplace_back(end, 0);
        start = end;
    }
    // One entry for each position from 0 to n, as a NOHYPHEN string at the end of the word also
    // marks n.
    std::vector<bool> allowed(n + 1, true);
    for (const std::u32string& s : noHyphen_) {
        // Moving on by one character also finds overlapping occurrences. For "a-b" and "-",
        // positions 1 and 2 are closed, so the part boundaries there split the word but are not
        // returned as breaks.
        for (size_t at = word.find(s); at != std::u32string::npos; at = word.find(s, at + 1)) {
            allowed[at] = false;
            allowed[at + s.size()] = false;
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Breaks breaks;
    for (const auto& [b, kind] : all) {
        // With both minimums at 2, a word of six letters can break only after 2, 3 or 4 of them.
        if (b < leftMin || b + rightMin > n || !allowed[b]) continue;
        if (!breaks.at.empty() && breaks.at.back() == b) continue;
        breaks.at.push_back(b);
        breaks.kinds.push_back(kind);
    }
    return breaks;
}

}  // namespace nlp::tools
