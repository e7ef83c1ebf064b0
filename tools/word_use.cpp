// The word lists the capped converters rank their stems by (word_use.h).
#include "tools/word_use.h"

#include <algorithm>
#include <fstream>
#include <numeric>

namespace nlp::tools {
namespace {

// Adds to the set without clearing it, so reading a second list merges it with the first and
// repeated words collapse.
bool ReadList(const std::string& path, const WordUse::Spelling& spelling, std::unordered_set<std::string>* into,
              std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line, spelt;
    while (std::getline(in, line)) {
        size_t at = line.find_first_not_of(" \t\r");
        // Only a '#' that is the line's first non-blank makes a comment; later in the line it is
        // part of a word.
        if (at == std::string::npos || line[at] == '#') continue;
        while (at != std::string::npos) {
            // The last word has no separator after it, so npos is clamped to the line's size; the
            // next search from there finds nothing and ends the loop.
            const size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
            if (spelling(line.substr(at, end - at), &spelt) && !spelt.empty()) into->insert(spelt);
            at = line.find_first_not_of(" \t\r", end);
        }
    }
    if (in.bad()) {
        *error = "cannot read " + path;
        return false;
    }
    return true;
}

}  // namespace

bool WordUse::ReadClosedClass(const std::string& path, const Spelling& spelling, std::string* error) {
    return ReadList(path, spelling, &closedClass_, error);
}

bool WordUse::ReadFrequent(const std::string& path, const Spelling& spelling, std::string* error) {
    if (!ReadList(path, spelling, &frequent_, error)) return false;
    // Rebuilt from the whole set because FrequentWithPrefix searches it by bisection.
    sortedFrequent_.assign(frequent_.begin(), frequent_.end());
    std::sort(sortedFrequent_.begin(), sortedFrequent_.end());
    return true;
}

size_t WordUse::FrequentWithPrefix(const std::string& stem, size_t rest) const {
    auto it = std::lower_bound(sortedFrequent_.begin(), sortedFrequent_.end(), stem);
    size_t n = 0;
    // Words sharing a prefix are adjacent when sorted. With "ab", "abc", "abcd", "abd", "b", stem
    // "ab" and rest 1 count 3: "abcd" is too long but must not end the scan, since "abd" follows.
    for (; it != sortedFrequent_.end() && it->compare(0, stem.size(), stem) == 0; ++it) {
        n += it->size() <= stem.size() + rest ? 1 : 0;
    }
    return n;
}

std::vector<size_t> RankByUse(const std::vector<StemUse>& uses) {
    std::vector<size_t> order(uses.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Stability keeps full ties in index order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const StemUse& x = uses[a];
        const StemUse& y = uses[b];
        if (x.closedClass != y.closedClass) return x.closedClass;
        if (x.attested != y.attested) return x.attested > y.attested;
        return x.length < y.length;
    });
    return order;
}

}  // namespace nlp::tools
