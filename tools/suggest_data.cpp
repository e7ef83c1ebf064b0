// The first-letter alternates of make_dictionary (suggest_data.h).
#include "tools/suggest_data.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "dict/engine.h"

namespace nlp::tools {

namespace {

constexpr size_t kAlternates = 3;
constexpr uint32_t kAnySlipShare = 25;   // a letter put for the first or before it is any of 25 others
constexpr uint32_t kSoundShare = 5;      // a sound-alike is five times as likely as any slip

// Groups of sound-alike first letters, in internal letter codes:
// a e i o u y; c k q s; f p v; g j; s z x; w v.
constexpr std::array<std::array<uint8_t, 6>, 6> kSoundGroups = {{
    {1, 5, 9, 15, 21, 25},
    {3, 11, 17, 19, 0, 0},
    {6, 16, 22, 0, 0, 0},
    {7, 10, 0, 0, 0, 0},
    {19, 26, 24, 0, 0, 0},
    {23, 22, 0, 0, 0, 0},
}};

bool SoundAlike(uint8_t a, uint8_t b) {
    for (const auto& group : kSoundGroups) {
        const bool hasA = std::find(group.begin(), group.end(), a) != group.end();
        const bool hasB = std::find(group.begin(), group.end(), b) != group.end();
        if (hasA && hasB) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> FirstLetterAlternates(const std::vector<WordEntry>& words) {
    std::array<uint64_t, 256> starts{};                          // words that begin with a letter
    std::vector<std::array<uint64_t, 256>> before(256);          // [second][first]: words beginning first, second
    auto count = [&](const std::string& spelling) {
        std::vector<uint8_t> codes;
        try {
            codes = Codes(spelling);
        } catch (const std::invalid_argument&) {
            return;
        }
        if (codes.empty() || !WrdIsLowerLetter(kCaseFold[codes[0]])) return;
        const uint8_t first = kCaseFold[codes[0]];
        ++starts[first];
        if (codes.size() >= 2 && WrdIsLowerLetter(kCaseFold[codes[1]])) ++before[kCaseFold[codes[1]]][first];
    };
    for (const WordEntry& w : words) {
        count(w.word);
        for (const std::string& form : w.forms) count(form);
    }
    std::vector<std::string> records;
    for (unsigned x = 1; x < 256; ++x) {
        if (starts[x] == 0) continue;
        std::vector<std::pair<uint64_t, uint8_t>> ranked;
        for (unsigned y = 1; y < 256; ++y) {
            if (y == x || starts[y] == 0) continue;
            uint64_t score = before[x][y] + 2 * starts[y] / kAnySlipShare;
            if (SoundAlike(static_cast<uint8_t>(x), static_cast<uint8_t>(y))) score += starts[y] / kSoundShare;
            ranked.emplace_back(score, static_cast<uint8_t>(y));
        }
        std::stable_sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
        std::vector<uint8_t> record = {static_cast<uint8_t>(x)};
        for (size_t k = 0; k < ranked.size() && k < kAlternates; ++k) record.push_back(ranked[k].second);
        if (record.size() > 1) records.push_back(Spelling(record.data(), record.size()));
    }
    return records;
}

}  // namespace nlp::tools
