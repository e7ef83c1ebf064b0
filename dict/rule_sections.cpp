// The rule-section interpreter (rule_sections.h): the rule sets of a
// section run one after the other, each rewriting the output of the one
// before. Suggestion (sound rules), hyphenation (break rules) and the
// spelling-change rules of the analysis services call DicApplyRuleSection.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "dict/rule_sections.h"

namespace nlp {

namespace {

constexpr size_t kTagSize = 4;
constexpr size_t kPassStates = 6;
constexpr size_t kPasses = 4;
constexpr size_t kIndexCountAt = 11;
constexpr size_t kClassTableAt = 12;
constexpr size_t kIndexAt = 16;
constexpr size_t kHeaderSize = 18;
constexpr size_t kIndexRecordBytes = 4;
constexpr uint8_t kAnyCode = kRuleAnyCode;
constexpr uint8_t kBoundary = kRuleBoundary;
constexpr uint8_t kWordEdge = kRuleWordEdge;
constexpr uint8_t kClassItem = kRuleClassItem;
constexpr uint8_t kGlobalStateLimit = 50;
constexpr uint8_t kClassMayBeEmpty = 0x01;
constexpr uint8_t kBoundaryCodes[] = {27, 28, 63, 75, 112, 127, 191};

bool IsBoundaryCode(uint8_t code) {
    for (uint8_t b : kBoundaryCodes) {
        if (code == b) return true;
    }
    return false;
}

// One rule, its parts located and bounded inside the section.
struct Rule {
    uint8_t state = 0;
    int8_t next = 0;
    uint8_t before = 0;
    uint8_t after = 0;
    const uint8_t* match = nullptr;
    uint8_t matchLength = 0;
    const uint8_t* right = nullptr;
    uint8_t rightLength = 0;
    const uint8_t* left = nullptr;
    uint8_t leftLength = 0;
    const uint8_t* replacement = nullptr;
    uint8_t replacementLength = 0;
};

class Pass {
public:
    Pass(const RuleSection& section, const uint8_t* word, uint32_t length)
        : s_(section), w_(word), n_(length) {}

    bool ReadRule(size_t at, size_t end, Rule* r) const {
        // size, state, next, limits, n, ...; the fields lie within the
        // rule's size (the bytes after the last rule of the section, such
        // as a block's zero padding, are no rule).
        if (at >= end) return false;
        end = std::min(end, at + s_.data[at] + 1u);
        if (at + 5 > end) return false;
        const uint8_t* p = s_.data + at;
        r->state = p[1];
        r->next = static_cast<int8_t>(p[2]);
        r->before = p[3] >> 4;
        r->after = p[3] & 0x0F;
        size_t q = at + 4;
        auto part = [&](const uint8_t** out, uint8_t* count) {
            if (q >= end) return false;
            *count = s_.data[q++];
            if (*count > end - q) return false;
            *out = s_.data + q;
            q += *count;
            return true;
        };
        return part(&r->match, &r->matchLength) && part(&r->right, &r->rightLength) &&
               part(&r->left, &r->leftLength) && part(&r->replacement, &r->replacementLength);
    }

    // A class matched forward from `pos` (or backward before `pos`):
    // answers the codes consumed, or -1 when it does not match.
    int MatchClass(uint8_t number, uint32_t pos, bool backward) const {
        const size_t table = get16be(s_.data + kClassTableAt);
        if (number == 0) return -1;
        const size_t entry = table + 2u * (number - 1u);
        if (entry + 2 > s_.size) return -1;
        size_t q = get16be(s_.data + entry);
        if (q + 2 > s_.size) return -1;
        const uint8_t flags = s_.data[q++];
        const uint8_t singles = s_.data[q++];
        if (singles > s_.size - q) return -1;
        const uint8_t* single = s_.data + q;
        q += singles;
        const uint32_t room = backward ? pos : n_ - pos;
        if (q < s_.size) {
            const uint8_t strings = s_.data[q++];
            for (uint8_t k = 0; k < strings; ++k) {
                if (q >= s_.size) return -1;
                const uint8_t len = s_.data[q++];
                if (len > s_.size - q) return -1;
                if (len > 0 && len <= room) {
                    const uint8_t* at = backward ? w_ + pos - len : w_ + pos;
                    if (std::memcmp(at, s_.data + q, len) == 0) return len;
                }
                q += len;
            }
        }
        if (room > 0) {
            const uint8_t code = backward ? w_[pos - 1] : w_[pos];
            for (uint8_t k = 0; k < singles; ++k) {
                if (single[k] == code) return 1;
            }
        }
        return (flags & kClassMayBeEmpty) != 0 ? 0 : -1;
    }

    // A context matched forward from `pos` (right) or backward before `pos`
    // (left).
    bool MatchContext(const uint8_t* items, uint8_t count, uint32_t pos, bool backward) const {
        int64_t p = pos;
        for (uint8_t k = 0; k < count; ++k) {
            const uint8_t item = items[k];
            const bool edge = backward ? p == 0 : p >= n_;
            const uint8_t code = edge ? 0 : (backward ? w_[p - 1] : w_[p]);
            const int64_t step = backward ? -1 : 1;
            if (item == kClassItem) {
                if (k + 1 >= count) return false;
                const int used = MatchClass(items[++k], static_cast<uint32_t>(p), backward);
                if (used < 0) return false;
                p += step * used;
            } else if (item == kWordEdge) {
                if (!edge) return false;
            } else if (item == kBoundary) {
                if (edge) continue;
                if (!IsBoundaryCode(code)) return false;
                p += step;
            } else if (item == kAnyCode) {
                if (edge) return false;
                p += step;
            } else {
                if (edge || code != item) return false;
                p += step;
            }
        }
        return true;
    }

    bool Applies(const Rule& r, uint32_t pos, uint8_t state) const {
        if (r.state == 0 ? state >= kGlobalStateLimit : r.state != state) return false;
        if (pos < r.before || n_ - pos < r.after) return false;
        const uint32_t afterMatch = pos + 1 + r.matchLength;
        if (afterMatch > n_ || std::memcmp(w_ + pos + 1, r.match, r.matchLength) != 0) return false;
        return MatchContext(r.right, r.rightLength, afterMatch, false) && MatchContext(r.left, r.leftLength, pos, true);
    }

    // The rules of `code`: [first, end) in the section; false without.
    bool RulesOf(uint8_t code, size_t* first, size_t* end) const {
        const uint8_t records = s_.data[kIndexCountAt];
        const size_t index = get16be(s_.data + kIndexAt);
        if (index > s_.size || records > (s_.size - index) / kIndexRecordBytes) return false;
        for (uint8_t k = 0; k < records; ++k) {
            const uint8_t* rec = s_.data + index + kIndexRecordBytes * k;
            if (rec[0] != code) continue;
            *first = get24be(rec + 1);
            *end = k + 1 < records ? get24be(rec + kIndexRecordBytes + 1) : s_.size;
            if (*end > s_.size) *end = s_.size;
            return *first < *end;
        }
        return false;
    }

    uint32_t Run(uint8_t state, uint8_t* out) const {
        uint32_t written = 0;
        uint32_t pos = 0;
        while (pos < n_ && written < kRuleOutputCodes) {
            size_t at = 0;
            size_t end = 0;
            bool applied = false;
            if (RulesOf(w_[pos], &at, &end)) {
                while (at < end) {
                    Rule r;
                    if (!ReadRule(at, end, &r)) break;
                    if (Applies(r, pos, state)) {
                        for (uint8_t k = 0; k < r.replacementLength && written < kRuleOutputCodes; ++k) {
                            out[written++] = r.replacement[k];
                        }
                        if (r.next != -1) state = static_cast<uint8_t>(r.next);
                        pos += 1u + r.matchLength;
                        applied = true;
                        break;
                    }
                    at += size_t{s_.data[at]} + 1u;
                }
            }
            if (!applied) out[written++] = w_[pos++];
        }
        out[written] = 0;
        return written;
    }

private:
    const RuleSection& s_;
    const uint8_t* w_ = nullptr;
    uint32_t n_ = 0;
};

}  // namespace

RuleSection DicRuleSectionAt(const DictDescriptor& d, size_t field) {
    RuleSection none{nullptr, 0};
    if (d.header == nullptr || d.extent < kDictHeaderSize || field + 2 > kDictHeaderSize) return none;
    const size_t block = get16be(d.header + field);
    const size_t offset = block * size_t{d.blockSize};
    if (block == 0 || d.blockSize == 0 || offset >= d.extent) return none;
    return RuleSection{d.header + offset, d.extent - offset};
}

uint32_t DicApplyRuleSection(const RuleSection& section, const uint8_t* input, uint32_t length, uint8_t* output) {
    output[0] = 0;
    if (section.data == nullptr || section.size < kHeaderSize ||
        std::memcmp(section.data, kV10Tag, kTagSize) != 0) {
        return 0;
    }
    // Pass 1 always runs; without a starting state it starts in state 0.
    const int8_t first = static_cast<int8_t>(section.data[kPassStates]);
    if (length > kRuleOutputCodes) length = kRuleOutputCodes;
    uint8_t current[kRuleOutputSize];
    std::memcpy(current, input, length);
    uint32_t n = Pass(section, current, length).Run(first == -1 ? 0 : static_cast<uint8_t>(first), output);
    for (size_t k = 1; k < kPasses; ++k) {
        const int8_t state = static_cast<int8_t>(section.data[kPassStates + k]);
        if (state == -1) break;
        std::memcpy(current, output, n + 1);
        n = Pass(section, current, n).Run(static_cast<uint8_t>(state), output);
    }
    return n;
}

}  // namespace nlp
