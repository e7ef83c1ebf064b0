// The rule-section interpreter (rule_sections.h): the rule sets of a
// section run one after the other, each rewriting the output of the one
// before. Suggestion (sound rules), hyphenation (break rules) and the
// spelling-change rules of the analysis services call DicApplyRuleSection.
// A section with an index (rule_sections_index.cpp) asks each place of a
// word only about the rules whose keys the index finds there, in the
// code's order, and answers what the rule-by-rule search answers.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "dict/rule_sections.h"
#include "dict/rule_sections_internal.h"

namespace nlp {

namespace {

constexpr size_t kIndexCountAt = 11;
constexpr size_t kClassTableAt = 12;
constexpr size_t kIndexAt = 16;
constexpr size_t kIndexRecordBytes = 4;
constexpr uint8_t kAnyCode = kRuleAnyCode;
constexpr uint8_t kBoundary = kRuleBoundary;
constexpr uint8_t kWordEdge = kRuleWordEdge;
constexpr uint8_t kClassItem = kRuleClassItem;
constexpr uint8_t kClassMayBeEmpty = 0x01;

// The most places of rules that the index may offer one pass; a word that
// meets more is searched rule by rule.
constexpr uint32_t kMaxCandidates = 2048;

// The rules the index offers a pass over a word, by place and, at one
// place, in the order of the code's rules: those of place p are
// rule[firstAt[p]] .. rule[firstAt[p + 1] - 1], indexes into
// RuleIndex::rules.
struct Candidates {
    uint16_t firstAt[kRuleOutputCodes + 1] = {};
    uint32_t* rule = nullptr;  // kMaxCandidates entries
};

class Pass {
public:
    Pass(const RuleSection& section, const uint8_t* word, uint32_t length)
        : s_(section), w_(word), n_(length) {}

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
                if (!DicIsBoundaryCode(code)) return false;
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
        if (!RuleStateFits(r.state, state)) return false;
        if (pos < r.before || n_ - pos < r.after) return false;
        const uint32_t afterMatch = pos + 1 + r.matchLength;
        if (afterMatch > n_ || std::memcmp(w_ + pos + 1, r.match, r.matchLength) != 0) return false;
        return MatchContext(r.right, r.rightLength, afterMatch, false) && MatchContext(r.left, r.leftLength, pos, true);
    }

    // The first rule of the code at `pos` that applies, rule by rule.
    bool Search(uint32_t pos, uint8_t state, Rule* found) const {
        size_t at = 0;
        size_t end = 0;
        if (!DicRulesOf(s_, w_[pos], &at, &end)) return false;
        while (at < end) {
            if (!DicReadRule(s_, at, end, found)) return false;
            if (Applies(*found, pos, state)) return true;
            at = DicNextRule(s_, at);
        }
        return false;
    }

    // What applying the rule at `at` needs of it, for a rule the index was
    // made of (read whole by DicReadRule then).
    void ReadIndexedRule(uint32_t at, Rule* r) const {
        const uint8_t* p = s_.data + at;
        r->next = static_cast<int8_t>(p[2]);
        const uint8_t* q = p + 4;
        r->matchLength = q[0];
        q += 1u + q[0];
        q += 1u + q[0];  // the right context
        q += 1u + q[0];  // the left context
        r->replacementLength = q[0];
        r->replacement = q + 1;
    }

    // The same among the rules the index offers at `pos`, which are all the
    // rules that can apply there (their keys, limits and the boundaries at
    // their keys' ends checked), in the code's order.
    bool SearchOffered(const RuleIndex& index, const Candidates& c, uint32_t pos, uint8_t state,
                       Rule* found) const {
        const uint32_t end = c.firstAt[pos + 1];
        for (uint32_t k = c.firstAt[pos]; k < end; ++k) {
            const IndexedRule& offered = index.rules[c.rule[k]];
            if ((offered.shape & kRuleKeyDecides) != 0) {
                if (!RuleStateFits(offered.state, state)) continue;
                ReadIndexedRule(offered.at, found);
                return true;
            }
            if (DicReadRule(s_, offered.at, index.codeEnd[w_[pos]], found) && Applies(*found, pos, state)) {
                return true;
            }
        }
        return false;
    }

    // The rules the index offers at every place of the word; false when
    // there are more than kMaxCandidates.
    bool Offer(const RuleIndex& index, Candidates* c) const {
        static_assert(kRuleOutputCodes < 128 && kMaxCandidates <= (1u << 16));
        constexpr uint32_t kPlaceShift = 24;  // a place found: its position above the rule's index
        constexpr uint32_t kRuleBits = (1u << kPlaceShift) - 1u;
        uint32_t found[kMaxCandidates];
        uint32_t count = 0;
        uint16_t perPlace[kRuleOutputCodes + 1] = {};
        for (uint32_t s = 0; s < n_; ++s) {
            uint32_t node = index.rootChild[w_[s]];
            const bool boundaryBefore = s == 0 || DicIsBoundaryCode(w_[s - 1]);
            for (uint32_t i = s + 1; node != 0; ++i) {
                const uint32_t rulesEnd = index.nodes[node + 1].rules;
                // The key stands in the word at [s, i): its rules whose
                // limits and boundaries at the key's ends fit.
                const bool boundaryAfter = i >= n_ || DicIsBoundaryCode(w_[i]);
                for (uint32_t r = index.nodes[node].rules; r < rulesEnd; ++r) {
                    const IndexedRule& rule = index.rules[r];
                    const uint32_t pos = s + rule.offset;
                    if (pos < (rule.limits >> 4) || n_ - pos < (rule.limits & 0x0Fu) ||
                        ((rule.shape & kRuleLeftBoundary) != 0 && !boundaryBefore) ||
                        ((rule.shape & kRuleRightBoundary) != 0 && !boundaryAfter)) {
                        continue;
                    }
                    if (count == kMaxCandidates) return false;
                    found[count++] = pos << kPlaceShift | r;
                    ++perPlace[pos];
                }
                if (i >= n_) break;
                node = DicRuleChildOf(index, index.nodes, node, w_[i]);
            }
        }
        uint16_t fill[kRuleOutputCodes + 1];
        uint32_t next = 0;
        for (uint32_t p = 0; p <= n_; ++p) {
            c->firstAt[p] = static_cast<uint16_t>(next);
            fill[p] = static_cast<uint16_t>(next);
            if (p < n_) next += perPlace[p];
        }
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t pos = found[k] >> kPlaceShift;
            const uint32_t rule = found[k] & kRuleBits;
            const uint32_t offset = index.rules[rule].at;
            uint32_t at = fill[pos]++;
            while (at > c->firstAt[pos] && index.rules[c->rule[at - 1]].at > offset) {
                c->rule[at] = c->rule[at - 1];
                --at;
            }
            c->rule[at] = rule;
        }
        return true;
    }

    // Where a plain pass stands: its state, the word's place where its key
    // starts and the boundaries before that place and after code i, where
    // it ends, and the rule each place keeps (by its offset in the
    // section; kNone none yet) with what it writes (kRuleWrites*).
    static constexpr uint32_t kNone = UINT32_MAX;
    struct PlainKey {
        uint8_t state = 0;
        uint32_t s = 0;
        uint32_t i = 0;
        bool boundaryBefore = false;
        bool boundaryAfter = false;
        uint32_t* chosen = nullptr;
        uint8_t* writes = nullptr;
    };

    // Keeps the rule at `at` for place `pos` when it comes before the rule
    // kept there and its limits and state fit; the boundaries at its key's
    // ends are the caller's to check.
    void Keep(uint32_t at, uint32_t pos, uint8_t shape, uint8_t ruleState, uint8_t limits, const PlainKey& key) const {
        if (at < key.chosen[pos] && pos >= (limits >> 4u) && n_ - pos >= (limits & 0x0Fu) &&
            RuleStateFits(ruleState, key.state)) {
            key.chosen[pos] = at;
            key.writes[pos] = DicRuleWrites(shape);
        }
    }

    // The same for a group's rule of the key: it stands at the code before
    // or after the key, the rule of that code, and its boundaries lie
    // beyond that code.
    void KeepGroup(const RuleIndex& index, const IndexedRule& rule, const PlainKey& key) const {
        const bool before = (rule.shape & kRuleCodeBefore) != 0;
        if (before ? key.s == 0 : key.i + 1 >= n_) return;
        const uint32_t pos = before ? key.s - 1 : key.i + 1;
        const uint32_t at = index.groups[size_t{rule.at} * (index.letters + 1u) + index.letterOf[w_[pos]]];
        if (at == 0 || at >= key.chosen[pos] || pos < (rule.limits >> 4) || n_ - pos < (rule.limits & 0x0Fu) ||
            !RuleStateFits(rule.state, key.state)) {
            return;
        }
        const bool left = before ? pos == 0 || DicIsBoundaryCode(w_[pos - 1]) : key.boundaryBefore;
        const bool right = before ? key.boundaryAfter : pos + 1 >= n_ || DicIsBoundaryCode(w_[pos + 1]);
        if (((rule.shape & kRuleLeftBoundary) == 0 || left) && ((rule.shape & kRuleRightBoundary) == 0 || right)) {
            key.chosen[pos] = at;
            key.writes[pos] = DicRuleWrites(rule.shape);
        }
    }

    // The rules of the keys that end at `here` (the node's one rule, or its
    // runs by the boundaries they ask for, then its groups' rules).
    void KeepRulesOf(const RuleIndex& index, const RulePlainNode& here, PlainKey& key) const {
        key.s = key.i + 1 - here.depth;
        key.boundaryBefore = key.s == 0 || DicIsBoundaryCode(w_[key.s - 1]);
        if (here.ruleEnd == 1) {
            const uint8_t shape = here.runs[1];
            if ((shape & (kRuleCodeBefore | kRuleCodeAfter)) != 0) {
                KeepGroup(index, DicPlainOnlyRule(here), key);
            } else if (((shape & kRuleLeftBoundary) == 0 || key.boundaryBefore) &&
                       ((shape & kRuleRightBoundary) == 0 || key.boundaryAfter)) {
                Keep(here.rules, key.s + here.runs[0], shape, here.runs[2], here.runs[3], key);
            }
            return;
        }
        const IndexedRule* rules = index.rules + here.rules;
        auto keepRun = [&](uint32_t from, uint32_t to) {
            for (uint32_t r = from; r < to; ++r) {
                const IndexedRule& rule = rules[r];
                Keep(rule.at, key.s + rule.offset, rule.shape, rule.state, rule.limits, key);
            }
        };
        keepRun(0, here.runs[0]);
        if (key.boundaryBefore) keepRun(here.runs[0], here.runs[1]);
        if (key.boundaryAfter) keepRun(here.runs[1], here.runs[2]);
        if (key.boundaryBefore && key.boundaryAfter) keepRun(here.runs[2], here.runs[3]);
        for (uint32_t r = here.runs[3]; r < here.ruleEnd; ++r) KeepGroup(index, rules[r], key);
    }

    // The walk of a plain index (RuleIndex::plain): one pass of the word
    // through the index's automaton meets every key that stands in it, and
    // keeps at each place the first rule found there (by its offset in the
    // section, the code's order) whose limits, boundaries and state fit,
    // in `chosen` (kNone for none) with what it writes in `writes`; the
    // state never changes.
    void ChoosePlain(const RuleIndex& index, uint8_t state, uint32_t* chosen, uint8_t* writes) const {
        for (uint32_t p = 0; p < n_; ++p) chosen[p] = kNone;
        PlainKey key;
        key.state = state;
        key.chosen = chosen;
        key.writes = writes;
        const RulePlainNode* nodes = index.automaton;
        uint32_t node = 0;
        for (uint32_t i = 0; i < n_; ++i) {
            const uint8_t code = w_[i];
            for (;;) {
                const uint32_t next = DicPlainChildOf(index, node, code);
                if (next != 0 || node == 0) {
                    node = next;
                    break;
                }
                node = nodes[node].fail;
            }
            // Every key that ends after code i: the node's, then those of
            // the outs on its chain of fails.
            uint32_t keys = nodes[node].ruleEnd != 0 ? node : nodes[node].out;
            if (keys == 0) continue;
            key.i = i;
            key.boundaryAfter = i + 1 >= n_ || DicIsBoundaryCode(w_[i + 1]);
            for (; keys != 0; keys = nodes[keys].out) KeepRulesOf(index, nodes[keys], key);
        }
    }

    // A group's rule of a run (RulePlainOut) of a key ending after code i:
    // kept at the code before or after the key, as KeepGroup keeps it.
    // `edge` as ChooseByRuns has it; with `uniformLimits` the limits are
    // left out, as there.
    template <bool uniformLimits>
    void KeepGroupOut(const RuleIndex& index, const RulePlainOut& o, uint32_t i, const uint8_t* edge,
                      uint32_t* chosen) const {
        const uint8_t shape = o.needs;
        const bool before = (shape & kRuleCodeBefore) != 0;
        const uint32_t s = i - o.keyBack;
        if (before ? s == 0 : i + 1 >= n_) return;
        const uint32_t pos = before ? s - 1 : i + 1;
        const uint32_t at = index.groups[size_t{o.rule} * (index.letters + 1u) + index.letterOf[w_[pos]]];
        const uint32_t rule = at * kRulePackedWrites + DicRuleWrites(shape);
        if (at == 0 || rule >= chosen[pos]) return;
        if (!uniformLimits && (pos < (o.limits >> 4) || n_ - pos < (o.limits & 0x0Fu))) return;
        // The boundaries beyond the code before the key and after it.
        const uint8_t have = (before ? edge[pos] : edge[s]) | (before ? edge[i + 2] : edge[pos + 2]) << 1;
        if ((shape & (kRuleLeftBoundary | kRuleRightBoundary) & ~have) == 0) chosen[pos] = rule;
    }

    // What ChoosePlain keeps, through the index's steps (RuleIndex::steps,
    // made for the state of the pass): each step reads the runs of its
    // node, and a place keeps the least of the packed numbers of its rules
    // that fit (their offsets' order; kNone none).
    // False when the word holds a code that the rules write as a mark.
    // With `uniformLimits` (RuleIndex::uniformLimits) the rules' limits are
    // left out: the caller reads only the places within them.
    template <bool uniformLimits>
    bool ChooseByRuns(const RuleIndex& index, uint32_t* chosen) const {
        static_assert(kRuleRightBoundary == kRuleLeftBoundary << 1);
        // edge[j]: the left-boundary bit when a key may start at code j
        // (its start or a boundary code before it); so edge[j + 2] tells
        // whether a key may end at code j (the word's end or a boundary
        // code after it).
        uint8_t edge[kRuleMarkedCodes + 2];
        uint8_t bits = 0;
        uint8_t before = kRuleLeftBoundary;  // the word's start
        const uint8_t* codeBits = index.codeBits;
        for (uint32_t p = 0; p < n_; ++p) {
            chosen[p] = kNone;
            edge[p] = before;
            const uint8_t code = codeBits[w_[p]];
            before = code & kRuleLeftBoundary;
            bits |= code;
        }
        edge[n_] = before;
        edge[n_ + 1] = kRuleLeftBoundary;  // the word's end
        if ((bits & kRuleCodeIsMark) != 0) return false;
        const RulePlainSteps walk(index);
        const RuleStepNode* steps = index.steps;
        const RulePlainOut* outs = index.outs;
        uint32_t node = 0;
        for (uint32_t i = 0; i < n_; ++i) {
            node = walk.Next(node, w_[i]);
            const RulePlainOut* o = outs + steps[node].runs;
            const RulePlainOut* end = outs + steps[node + 1].runs;
            if (o == end) continue;
            const RulePlainOut* groups = outs + steps[node].groups;
            const uint8_t right = static_cast<uint8_t>(edge[i + 2] << 1);
            for (; o < groups; ++o) {
                if (o->keyBack > i) continue;  // not met by a made index's walk
                const uint32_t pos = i - o->back;
                const uint8_t have = edge[i - o->keyBack] | right;
                const bool fits = uniformLimits ? (o->needs & ~have) == 0
                                                : ((o->needs & ~have) == 0) & (pos >= (o->limits >> 4u)) &
                                                      (n_ - pos >= (o->limits & 0x0Fu));
                chosen[pos] = std::min(chosen[pos], fits ? o->rule : kNone);
            }
            for (; o < end; ++o) {
                if (o->keyBack <= i) KeepGroupOut<uniformLimits>(index, *o, i, edge, chosen);
            }
        }
        return true;
    }

    // The pass over a plain index: the rules ChoosePlain keeps, written.
    uint32_t RunPlain(const RuleIndex& index, uint8_t state, uint8_t* out) const {
        uint32_t chosen[kRuleOutputCodes];
        uint8_t writes[kRuleOutputCodes];
        ChoosePlain(index, state, chosen, writes);
        uint32_t written = 0;
        uint32_t pos = 0;
        while (pos < n_ && written < kRuleOutputCodes) {
            if (chosen[pos] == kNone) {
                out[written++] = w_[pos++];
                continue;
            }
            const uint8_t kind = writes[pos];
            if (kind == kRuleWritesUnknown) {
                Rule r;
                ReadIndexedRule(chosen[pos], &r);
                for (uint8_t k = 0; k < r.replacementLength && written < kRuleOutputCodes; ++k) {
                    out[written++] = r.replacement[k];
                }
                pos += 1u + r.matchLength;
                continue;
            }
            // The rule's code (the code of the place), and its mark.
            const uint8_t code = w_[pos++];
            if (kind >= kRuleWritesMarkCode) {
                out[written++] = index.marks[kind - kRuleWritesMarkCode];
                if (written < kRuleOutputCodes) out[written++] = code;
            } else {
                out[written++] = code;
                if (kind >= kRuleWritesCodeMark && written < kRuleOutputCodes) {
                    out[written++] = index.marks[kind - kRuleWritesCodeMark];
                }
            }
        }
        out[written] = 0;
        return written;
    }

    // The marks of the rules ChoosePlain keeps (DicRuleSectionMarks), for a
    // word of at most kRuleMarkedCodes codes; false when one of them
    // writes more than its code and a mark, or the word holds a code that
    // the rules write as a mark.
    bool MarkPlain(const RuleIndex& index, uint8_t state, RuleMarks* marks) const {
        // What each place writes (kRuleWrites*; kNone: its code, no rule).
        uint32_t chosen[kRuleMarkedCodes];
        // The places that may hold a rule: all, or those within the limits
        // every rule has (the others hold none).
        uint32_t first = 0;
        uint32_t end = n_;
        if (index.steps != nullptr && index.uniformLimits) {
            if (!ChooseByRuns<true>(index, chosen)) return false;
            const uint32_t before = index.outLimits >> 4u;
            const uint32_t after = index.outLimits & 0x0Fu;
            first = before;
            end = n_ < after ? 0 : std::min(n_, n_ - after + 1u);
        } else if (index.steps != nullptr) {
            if (!ChooseByRuns<false>(index, chosen)) return false;
        } else {
            for (uint32_t pos = 0; pos < n_; ++pos) {
                if (w_[pos] == index.marks[0] || w_[pos] == index.marks[1]) return false;
            }
            uint8_t writes[kRuleMarkedCodes];
            ChoosePlain(index, state, chosen, writes);
            for (uint32_t pos = 0; pos < n_; ++pos) {
                if (chosen[pos] != kNone) chosen[pos] = writes[pos];
            }
        }
        uint32_t count = 0;
        for (uint32_t pos = first; pos < end; ++pos) {
            if (chosen[pos] == kNone) continue;
            const uint32_t kind = chosen[pos] % kRulePackedWrites;
            if (kind == kRuleWritesCode) continue;
            if (kind == kRuleWritesUnknown) return false;
            const bool before = kind >= kRuleWritesMarkCode;
            marks->gap[count] = static_cast<uint8_t>(before ? pos : pos + 1);
            marks->code[count++] = index.marks[kind - (before ? kRuleWritesMarkCode : kRuleWritesCodeMark)];
        }
        marks->count = count;
        return true;
    }

    uint32_t Run(uint8_t state, uint8_t* out) const {
        const RuleIndex* index = s_.index;
        if (index != nullptr && index->plain) return RunPlain(*index, state, out);
        uint32_t rules[kMaxCandidates];
        Candidates offered;
        offered.rule = rules;
        if (index != nullptr && !Offer(*index, &offered)) index = nullptr;
        uint32_t written = 0;
        uint32_t pos = 0;
        while (pos < n_ && written < kRuleOutputCodes) {
            Rule r;
            const bool applies = index != nullptr ? SearchOffered(*index, offered, pos, state, &r) : Search(pos, state, &r);
            if (!applies) {
                out[written++] = w_[pos++];
                continue;
            }
            for (uint8_t k = 0; k < r.replacementLength && written < kRuleOutputCodes; ++k) {
                out[written++] = r.replacement[k];
            }
            if (r.next != -1) state = static_cast<uint8_t>(r.next);
            pos += 1u + r.matchLength;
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

bool DicReadRule(const RuleSection& s, size_t at, size_t end, Rule* r) {
    // size, state, next, limits, n, ...
    if (at >= end) return false;
    end = std::min(end, at + s.data[at] + 1u);
    if (at + 5 > end) return false;
    const uint8_t* p = s.data + at;
    r->state = p[1];
    r->next = static_cast<int8_t>(p[2]);
    r->before = p[3] >> 4;
    r->after = p[3] & 0x0F;
    size_t q = at + 4;
    auto part = [&](const uint8_t** out, uint8_t* count) {
        if (q >= end) return false;
        *count = s.data[q++];
        if (*count > end - q) return false;
        *out = s.data + q;
        q += *count;
        return true;
    };
    return part(&r->match, &r->matchLength) && part(&r->right, &r->rightLength) && part(&r->left, &r->leftLength) &&
           part(&r->replacement, &r->replacementLength);
}

bool DicRulesOf(const RuleSection& s, uint8_t code, size_t* first, size_t* end) {
    const uint8_t records = s.data[kIndexCountAt];
    const size_t index = get16be(s.data + kIndexAt);
    if (index > s.size || records > (s.size - index) / kIndexRecordBytes) return false;
    for (uint8_t k = 0; k < records; ++k) {
        const uint8_t* rec = s.data + index + kIndexRecordBytes * k;
        if (rec[0] != code) continue;
        *first = get24be(rec + 1);
        *end = k + 1 < records ? get24be(rec + kIndexRecordBytes + 1) : s.size;
        if (*end > s.size) *end = s.size;
        return *first < *end;
    }
    return false;
}

RuleSection DicRuleSectionAt(const DictDescriptor& d, size_t field) {
    RuleSection none{nullptr, 0};
    if (d.header == nullptr || d.extent < kDictHeaderSize || field + 2 > kDictHeaderSize) return none;
    const size_t block = get16be(d.header + field);
    const size_t offset = block * size_t{d.blockSize};
    if (block == 0 || d.blockSize == 0 || offset >= d.extent) return none;
    return RuleSection{d.header + offset, d.extent - offset};
}

bool DicIsRuleSection(const RuleSection& section) {
    return section.data != nullptr && section.size >= kRuleHeaderSize &&
           std::memcmp(section.data, kV10Tag, kRuleTagSize) == 0;
}

uint32_t DicApplyRuleSection(const RuleSection& given, const uint8_t* input, uint32_t length, uint8_t* output) {
    output[0] = 0;
    if (!DicIsRuleSection(given)) return 0;
    RuleSection section = given;
    if (section.index != nullptr && (section.index->data != section.data || section.index->size != section.size)) {
        section.index = nullptr;  // made for another section
    }
    // Pass 1 always runs; without a starting state it starts in state 0.
    const int8_t first = static_cast<int8_t>(section.data[kRulePassStates]);
    if (length > kRuleOutputCodes) length = kRuleOutputCodes;
    uint8_t current[kRuleOutputSize];
    if (length != 0) std::memcpy(current, input, length);  // an empty word may come without codes
    uint32_t n = Pass(section, current, length).Run(first == -1 ? 0 : static_cast<uint8_t>(first), output);
    for (size_t k = 1; k < kRulePasses; ++k) {
        const int8_t state = static_cast<int8_t>(section.data[kRulePassStates + k]);
        if (state == -1) break;
        std::memcpy(current, output, n + 1);
        n = Pass(section, current, n).Run(static_cast<uint8_t>(state), output);
    }
    return n;
}

bool DicRuleSectionMarks(const RuleSection& section, const uint8_t* input, uint32_t length, RuleMarks* marks) {
    marks->count = 0;
    if (!DicIsRuleSection(section) || length == 0 || length > kRuleMarkedCodes) return false;
    const RuleIndex* index = section.index;
    if (index == nullptr || !index->plain || index->data != section.data || index->size != section.size) return false;
    if (static_cast<int8_t>(section.data[kRulePassStates + 1]) != -1) return false;  // a second rule set follows
    const int8_t first = static_cast<int8_t>(section.data[kRulePassStates]);
    return Pass(section, input, length).MarkPlain(*index, first == -1 ? 0 : static_cast<uint8_t>(first), marks);
}

}  // namespace nlp
