// The reader and the hyphenator of libhyphen pattern files
// (hyphen_patterns.h), for make_dictionary.
#include "tools/hyphen_patterns.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tools/text_encoding.h"

namespace nlp::tools {

namespace {

constexpr char32_t kBoundary = U'.';

std::string Trim(const std::string& line) {
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
    while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) --end;
    return line.substr(begin, end - begin);
}

bool Directive(const std::string& line, const char* name, uint32_t* value) {
    const std::string prefix = std::string(name) + " ";
    if (line.rfind(prefix, 0) != 0) return false;
    *value = static_cast<uint32_t>(std::strtoul(line.c_str() + prefix.size(), nullptr, 10));
    return true;
}

}  // namespace

bool HyphenPatterns::Load(const std::string& path, std::string* error) {
    *this = HyphenPatterns();
    std::string bytes;
    if (!ReadFileBytes(path, &bytes)) {
        *error = "cannot read " + path;
        return false;
    }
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
                if (!item.empty() && DecodeUtf8(item, &decoded)) noHyphen_.push_back(decoded);
            }
        } else if (line == "NEXTLEVEL") {
            level = 1;
            twoLevels = true;
        } else if (line.find('/') != std::string::npos) {
            ++skipped;  // a break with a spelling change: not a standard pattern
        } else {
            std::u32string decoded;
            if (!DecodeUtf8(line, &decoded)) {
                ++skipped;
                continue;
            }
            Add(levels_[level], decoded);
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
        for (const char32_t* boundary : {U"1-1", U"1'1", U"1\u20131", U"1\u20191"}) Add(levels_[0], boundary);
        if (noHyphen_.empty()) noHyphen_ = {U"'", U"\u2013", U"\u2019", U"-"};
        twoLevels = true;
    }
    if (compoundLeftMin == 0) compoundLeftMin = leftMin;
    if (compoundRightMin == 0) compoundRightMin = rightMin;
    return true;
}

void HyphenPatterns::Add(Level& level, const std::u32string& line) {
    Node* node = &level.root;
    std::vector<uint8_t> ratings(1, 0);
    for (char32_t c : line) {
        if (c >= U'0' && c <= U'9') {
            ratings.back() = static_cast<uint8_t>(c - U'0');
            continue;
        }
        std::unique_ptr<Node>& next = node->next[c];
        if (!next) next = std::make_unique<Node>();
        node = next.get();
        ratings.push_back(0);
    }
    // A pattern read twice keeps the higher rating at each place.
    if (node->ratings.size() == ratings.size()) {
        for (size_t i = 0; i < ratings.size(); ++i) node->ratings[i] = std::max(node->ratings[i], ratings[i]);
    } else {
        node->ratings = std::move(ratings);
    }
}

std::vector<uint8_t> HyphenPatterns::Rate(const Level& level, const std::u32string& word) const {
    std::u32string dotted;
    dotted.reserve(word.size() + 2);
    dotted.push_back(kBoundary);
    dotted += word;
    dotted.push_back(kBoundary);
    // Place p of the dotted word stands before its character p.
    std::vector<uint8_t> places(dotted.size() + 1, 0);
    for (size_t start = 0; start < dotted.size(); ++start) {
        const Node* node = &level.root;
        for (size_t i = start; i < dotted.size(); ++i) {
            auto it = node->next.find(dotted[i]);
            if (it == node->next.end()) break;
            node = it->second.get();
            for (size_t k = 0; k < node->ratings.size(); ++k) {
                places[start + k] = std::max(places[start + k], node->ratings[k]);
            }
        }
    }
    // The break after k characters of the word is place k + 1.
    std::vector<uint8_t> ratings(word.size() + 1, 0);
    for (size_t k = 0; k <= word.size(); ++k) ratings[k] = places[k + 1];
    return ratings;
}

std::vector<uint32_t> HyphenPatterns::Breaks(const Level& level, const std::u32string& word, uint32_t left,
                                             uint32_t right) const {
    const std::vector<uint8_t> ratings = Rate(level, word);
    std::vector<uint32_t> breaks;
    const size_t n = word.size();
    for (size_t k = std::max<uint32_t>(left, 1); k + std::max<uint32_t>(right, 1) <= n; ++k) {
        if (ratings[k] % 2 == 1) breaks.push_back(static_cast<uint32_t>(k));
    }
    return breaks;
}

std::vector<uint32_t> HyphenPatterns::Hyphenate(const std::u32string& word) const {
    // The parts between the compound boundaries of the first level, each
    // hyphenated by the second with the compound minimums at its ends inside
    // the word; then the word's own minimums and the NOHYPHEN strings.
    const size_t n = word.size();
    std::vector<uint32_t> bounds = Breaks(levels_[0], word, 1, 1);
    std::vector<uint32_t> all;
    uint32_t start = 0;
    bounds.push_back(static_cast<uint32_t>(n));
    for (uint32_t end : bounds) {
        const std::u32string part = word.substr(start, end - start);
        const uint32_t left = start == 0 ? 1 : compoundLeftMin;
        const uint32_t right = end == n ? 1 : compoundRightMin;
        for (uint32_t b : Breaks(levels_[1], part, left, right)) all.push_back(start + b);
        if (end != n) all.push_back(end);
        start = end;
    }
    std::vector<bool> allowed(n + 1, true);
    for (const std::u32string& s : noHyphen_) {
        for (size_t at = word.find(s); at != std::u32string::npos; at = word.find(s, at + 1)) {
            allowed[at] = false;
            allowed[at + s.size()] = false;
        }
    }
    std::vector<uint32_t> breaks;
    for (uint32_t b : all) {
        if (b >= leftMin && b + rightMin <= n && allowed[b]) breaks.push_back(b);
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    return breaks;
}

}  // namespace nlp::tools
