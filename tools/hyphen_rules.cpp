// The writer of hyphenation rules from libhyphen patterns (hyphen_rules.h).
#include "tools/hyphen_rules.h"

#include <algorithm>
#include <stdexcept>

#include "dict/hyphenate.h"
#include "tools/rule_builder.h"

namespace nlp::tools {
namespace {

constexpr uint8_t kBoundaryItem = 112;     // a context item: a word boundary
constexpr uint8_t kLimitMax = 15;          // a rule's limits are nibbles
constexpr uint32_t kMaxSection = 1u << 24;  // rule offsets are 24 bits
constexpr uint8_t kKindLongConsonant = 3;

struct Ranked {
    uint8_t rating = 0;
    size_t before = 0;  // letters of the pattern before the place
    size_t length = 0;
    RuleDesc rule;
};

}  // namespace

std::vector<uint8_t> HyphenRuleSection(const HyphenPatterns& patterns, HyphenRuleReport* report) {
    *report = HyphenRuleReport{};
    // The patterns as codes, a boundary as its context item; the letters
    // they use.
    std::vector<std::vector<uint8_t>> coded;
    std::vector<const HyphenPatterns::Pattern*> sources;
    std::vector<uint8_t> alphabet;
    size_t leading = 0;   // rated places before a pattern's first letter
    size_t trailing = 0;  // and after its last
    for (const HyphenPatterns::Pattern& p : patterns.InnerPatterns()) {
        std::vector<uint8_t> codes;
        bool codable = true;
        for (char32_t c : p.letters) {
            std::vector<uint8_t> one;
            if (c == U'.') {
                codes.push_back(kBoundaryItem);
            } else if (PatternCodes(std::u32string(1, c), &one)) {
                codes.push_back(one[0]);
                if (std::find(alphabet.begin(), alphabet.end(), one[0]) == alphabet.end()) alphabet.push_back(one[0]);
            } else {
                codable = false;
                break;
            }
        }
        if (!codable || codes.empty()) {
            ++report->patternsLeftOut;
            continue;
        }
        leading += p.ratings.front() != 0 && codes.front() != kBoundaryItem ? 1 : 0;
        trailing += p.ratings.back() != 0 && codes.back() != kBoundaryItem ? 1 : 0;
        coded.push_back(std::move(codes));
        sources.push_back(&p);
    }
    std::sort(alphabet.begin(), alphabet.end());
    // A rule belongs to a letter next to its place: the letter after it
    // when fewer places stand after a pattern's last letter than before its
    // first, else the letter before it. A place with no such letter in its
    // pattern gets a rule for every letter.
    const bool keyAfter = trailing < leading;
    const uint32_t left = patterns.leftMin;
    const uint32_t right = patterns.rightMin;
    const uint8_t before = static_cast<uint8_t>(std::min<uint32_t>(kLimitMax, keyAfter ? left : (left > 0 ? left - 1 : 0)));
    const uint8_t after = static_cast<uint8_t>(std::min<uint32_t>(kLimitMax, keyAfter ? right : right + 1));
    std::vector<Ranked> ranked;
    for (size_t i = 0; i < coded.size(); ++i) {
        const std::vector<uint8_t>& codes = coded[i];
        const HyphenPatterns::Pattern& p = *sources[i];
        for (size_t place = 0; place <= codes.size(); ++place) {
            const uint8_t rating = p.ratings[place];
            const bool first = place == 0;
            const bool last = place == codes.size();
            if (rating == 0 || (!first && codes[place - 1] == kBoundaryItem) ||
                (!last && codes[place] == kBoundaryItem)) {
                continue;
            }
            Ranked r;
            r.rating = rating;
            r.before = place;
            r.length = codes.size();
            r.rule.before = before;
            r.rule.after = after;
            const uint8_t mark = p.kinds[place] == kKindLongConsonant ? kHypChangeThree : kHypPlain;
            const bool keyed = keyAfter ? !last : !first;
            // The context: the pattern's letters on either side of the key.
            const size_t leftEnd = keyAfter || !keyed ? place : place - 1;  // letters before the key's
            const size_t rightStart = keyAfter && keyed ? place + 1 : place;
            r.rule.right.assign(codes.begin() + static_cast<std::ptrdiff_t>(rightStart), codes.end());
            for (size_t k = leftEnd; k-- > 0;) r.rule.left.push_back(codes[k]);
            const std::vector<uint8_t> keys =
                keyed ? std::vector<uint8_t>{codes[keyAfter ? place : place - 1]} : alphabet;
            for (uint8_t key : keys) {
                Ranked one = r;
                one.rule.code = key;
                if (keyAfter && rating % 2 == 1) one.rule.replacement.push_back(mark);
                one.rule.replacement.push_back(key);
                if (!keyAfter && rating % 2 == 1) one.rule.replacement.push_back(mark);
                ranked.push_back(std::move(one));
            }
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.rating != b.rating) return a.rating > b.rating;
        if (a.before != b.before) return a.before > b.before;
        return a.length < b.length;
    });
    std::vector<RuleDesc> rules;
    rules.reserve(ranked.size());
    for (Ranked& r : ranked) rules.push_back(std::move(r.rule));
    report->rules = rules.size();
    std::vector<uint8_t> section = BuildRuleSection({0, -1, -1, -1}, {}, rules);
    if (section.size() >= kMaxSection) throw std::invalid_argument("hyphenation rules pass 16 MB");
    return section;
}

}  // namespace nlp::tools
