// The index of a rule section's rules (rule_sections.h; its layout in
// rule_sections_internal.h): made once for a section, read-only after. The
// hyphenation rules of a dictionary get theirs on their first use
// (DicIndexedRuleSection) and keep it in the descriptor until the unload.
//
// Making it: every rule of every code, read as the interpreter reads them,
// gives its key; the keys are sorted, so that the trie grows by appending
// (a key's node at each depth is the last child made there, or a new
// one), and the nodes are then numbered breadth first, which puts the
// children of each node side by side.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <iterator>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "dict/dict_format.h"
#include "dict/rule_sections.h"
#include "dict/rule_sections_internal.h"

namespace nlp {
namespace {

constexpr uint32_t kMaxIndexedRules = (1u << 24) - 1;     // a place found packs the rule's index in 24 bits
constexpr size_t kMaxKeyCodes = size_t{64} << 20;        // the codes of all keys together
constexpr size_t kMaxIndexedSection = size_t{1} << 31;   // offsets are kept in 32 bits

struct Key {
    uint32_t start = 0;   // in the key pool
    uint32_t length = 0;
    uint32_t rule = 0;    // in the rules
};

struct Node {
    uint32_t lastChild = 0;
    uint32_t firstChild = 0;
    uint32_t next = 0;      // the next child of the same parent
    uint32_t keyFirst = 0;  // the keys that end here: sorted keys [keyFirst, keyFirst + keyCount)
    uint32_t keyCount = 0;
    uint32_t number = 0;    // breadth-first
    uint8_t code = 0;
};

// The key of rule `r` of `code` into `pool`, and what the index keeps of it.
// The marks a section's rules write beside their code (RuleIndex::marks):
// the first two met.
struct Marks {
    uint8_t code[2] = {};
    uint32_t count = 0;
    // The mark's number (0 or 1), taken on when there is room; -1 without.
    int NumberOf(uint8_t mark) {
        for (uint32_t k = 0; k < count; ++k) {
            if (code[k] == mark) return static_cast<int>(k);
        }
        if (count == 2) return -1;
        code[count] = mark;
        return static_cast<int>(count++);
    }
};

// What rule `r` of `code` writes, as a kRuleWrites* value.
uint8_t Writes(const Rule& r, uint8_t code, Marks* marks) {
    if (r.matchLength != 0) return kRuleWritesUnknown;
    if (r.replacementLength == 1 && r.replacement[0] == code) return kRuleWritesCode;
    if (r.replacementLength != 2 || (r.replacement[0] == code) == (r.replacement[1] == code)) return kRuleWritesUnknown;
    const bool codeFirst = r.replacement[0] == code;
    const int mark = marks->NumberOf(codeFirst ? r.replacement[1] : r.replacement[0]);
    if (mark < 0) return kRuleWritesUnknown;
    return static_cast<uint8_t>((codeFirst ? kRuleWritesCodeMark : kRuleWritesMarkCode) + mark);
}

void AddKey(const Rule& r, uint8_t code, uint32_t at, const uint8_t* limits, Marks* marks, std::vector<uint8_t>& pool,
            std::vector<Key>& keys, std::vector<IndexedRule>& rules) {
    uint32_t left = 0;
    while (left < r.leftLength && DicIsLiteralItem(r.left[left])) ++left;
    uint32_t right = 0;
    while (right < r.rightLength && DicIsLiteralItem(r.right[right])) ++right;
    const auto start = static_cast<uint32_t>(pool.size());
    for (uint32_t k = left; k-- > 0;) pool.push_back(r.left[k]);
    pool.push_back(code);
    pool.insert(pool.end(), r.match, r.match + r.matchLength);
    pool.insert(pool.end(), r.right, r.right + right);
    IndexedRule indexed;
    indexed.at = at;
    indexed.offset = static_cast<uint8_t>(left);
    const bool leftBoundary = left < r.leftLength && r.left[left] == kRuleBoundary;
    const bool rightBoundary = right < r.rightLength && r.right[right] == kRuleBoundary;
    const bool decides = left + (leftBoundary ? 1u : 0u) == r.leftLength &&
                         right + (rightBoundary ? 1u : 0u) == r.rightLength;
    indexed.shape = static_cast<uint8_t>((decides ? kRuleKeyDecides : 0) | (leftBoundary ? kRuleLeftBoundary : 0) |
                                         (rightBoundary ? kRuleRightBoundary : 0) |
                                         Writes(r, code, marks) << kRuleWritesShift);
    indexed.state = r.state;
    indexed.limits = *limits;
    keys.push_back(Key{start, static_cast<uint32_t>(pool.size()) - start, static_cast<uint32_t>(rules.size())});
    rules.push_back(indexed);
}

// Which boundaries a rule asks for at its key's ends: 0 none, 1 the left,
// 2 the right, 3 both; 4 a rule of a group, whatever it asks for.
uint32_t BoundaryGroup(const IndexedRule& r) {
    if ((r.shape & (kRuleCodeBefore | kRuleCodeAfter)) != 0) return 4;
    return ((r.shape & kRuleLeftBoundary) != 0 ? 1u : 0u) | ((r.shape & kRuleRightBoundary) != 0 ? 2u : 0u);
}

// The order of keys by their codes (a key before those it begins).
struct KeyOrder {
    const uint8_t* bytes = nullptr;
    bool operator()(const Key& a, const Key& b) const {
        const int order = std::memcmp(bytes + a.start, bytes + b.start, std::min(a.length, b.length));
        return order != 0 ? order < 0 : a.length < b.length;
    }
};

// Sorts keys by KeyOrder, most of them told apart by their first eight
// codes read as one number (a shorter key's missing codes as zeros, which
// orders it before any longer key it begins).
void SortKeys(const uint8_t* bytes, std::vector<Key>& keys) {
    struct Sorted {
        uint64_t head = 0;
        Key key;
    };
    std::vector<Sorted> sorted(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        uint64_t head = 0;
        for (uint32_t i = 0; i < 8; ++i) head = head << 8 | (i < keys[k].length ? bytes[keys[k].start + i] : 0u);
        sorted[k] = Sorted{head, keys[k]};
    }
    const KeyOrder order{bytes};
    std::sort(sorted.begin(), sorted.end(), [order](const Sorted& a, const Sorted& b) {
        return a.head != b.head ? a.head < b.head : order(a.key, b.key);
    });
    for (size_t k = 0; k < keys.size(); ++k) keys[k] = sorted[k].key;
}

// In a plain index, the rules whose keys are the same codes with one code
// before them (the key's first: no left literal) or after them (the key's
// last: the rule's code, no match or right literal), that are alike in
// shape, state and limits (the hyphenation rules of a place before a
// pattern's first letter or after its last are one for every letter),
// become one rule of a group whose key is those codes: its shape has
// kRuleCodeBefore or kRuleCodeAfter, its `at` is the group's number, and
// the group's row (letters + 1 offsets, by the letter number of the code
// before or after the key) gives each code's rule, the first by offset
// where a code has several (0: none). Families of fewer than kMinGroup
// rules, and those whose keys rules of other families have too (their
// key's node would be met beside theirs), stay as they are. `keys` come
// sorted by KeyOrder and leave so.
//
// The families are found by sorting the keys that may join one by a hash
// of what makes the family (its kind and the codes less the one before or
// after), the codes themselves settling equal hashes, and then by their
// place among the sorted keys, so that a family's keys of the same codes
// stand together and are counted against all keys of those codes.
//
// A row costs its cells however few of them the family fills, so the rows
// together take at most `budget` cells: a section of many small families
// over a wide alphabet keeps the rest of them as they are rather than
// making an index many times its own size.
constexpr size_t kMinGroup = 4;
void GroupRules(const std::vector<uint8_t>& pool, const uint8_t* letterOf, uint32_t letters, size_t budget,
                std::vector<Key>& keys, std::vector<IndexedRule>& rules, std::vector<uint32_t>* groups) {
    const uint8_t* bytes = pool.data();
    const auto count = static_cast<uint32_t>(keys.size());
    auto sameCodes = [bytes](const Key& a, const Key& b) {
        return a.length == b.length && std::memcmp(bytes + a.start, bytes + b.start, a.length) == 0;
    };
    // The keys of the same codes are runs of the sorted keys: key k's run
    // is [runOf[k], runEnd[runOf[k]]).
    std::vector<uint32_t> runOf(count, 0);
    std::vector<uint32_t> runEnd(count, 0);
    for (uint32_t k = 0; k < count; ++k) {
        runOf[k] = k > 0 && sameCodes(keys[k - 1], keys[k]) ? runOf[k - 1] : k;
        runEnd[runOf[k]] = k + 1;
    }

    // A family's kind: the side of its code, the shape, state and limits.
    struct Member {
        uint64_t hash = 0;
        uint32_t kind = 0;
        uint32_t key = 0;
        uint32_t start = 0;  // the family's codes in the key pool
        uint32_t length = 0;
    };
    auto familyCodes = [bytes](const Member& m) {
        return std::string_view(reinterpret_cast<const char*>(bytes) + m.start, m.length);
    };
    std::vector<Member> members;
    members.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        const Key& key = keys[k];
        const IndexedRule& r = rules[key.rule];
        if (key.length < 2 || (r.offset != 0 && r.offset + 1u != key.length)) continue;
        const bool before = r.offset == 0;
        Member m;
        const uint32_t shape = r.shape & ~kRuleWritesBits;  // what its members write may differ
        m.kind = (before ? 1u << 24 : 0u) | shape << 16 | uint32_t{r.state} << 8 | r.limits;
        m.key = k;
        m.start = key.start + (before ? 1 : 0);
        m.length = key.length - 1;
        m.hash = std::hash<std::string_view>{}(familyCodes(m)) * 31u + m.kind;
        members.push_back(m);
    }
    auto familyOrder = [&](const Member& a, const Member& b) {
        if (a.hash != b.hash) return a.hash < b.hash;
        if (a.kind != b.kind) return a.kind < b.kind;
        const int order = familyCodes(a).compare(familyCodes(b));
        return order != 0 ? order < 0 : a.key < b.key;
    };
    std::sort(members.begin(), members.end(), familyOrder);
    auto sameFamily = [&](const Member& a, const Member& b) {
        return a.hash == b.hash && a.kind == b.kind && familyCodes(a) == familyCodes(b);
    };

    std::vector<bool> grouped(count, false);
    std::vector<Key> added;
    for (size_t first = 0, end = 0; first < members.size(); first = end) {
        end = first + 1;
        while (end < members.size() && sameFamily(members[first], members[end])) ++end;
        if (end - first < kMinGroup) continue;
        // Alone: each run of its keys' codes is the family's own.
        bool alone = true;
        for (size_t m = first; m < end && alone;) {
            const uint32_t run = runOf[members[m].key];
            size_t next = m;
            while (next < end && runOf[members[next].key] == run) ++next;
            alone = next - m == runEnd[run] - run;
            m = next;
        }
        if (!alone) continue;
        if (groups->size() + letters + 1u > budget) break;
        const bool before = (members[first].kind >> 24) != 0;
        const auto g = static_cast<uint32_t>(groups->size() / (letters + 1u));
        groups->resize(groups->size() + letters + 1u, 0);
        uint32_t* row = groups->data() + size_t{g} * (letters + 1u);
        uint8_t writes = DicRuleWrites(rules[keys[members[first].key].rule].shape);
        for (size_t m = first; m < end; ++m) {
            const Key& key = keys[members[m].key];
            if (DicRuleWrites(rules[key.rule].shape) != writes) writes = kRuleWritesUnknown;
            const uint8_t code = bytes[before ? key.start : key.start + key.length - 1];
            uint32_t& slot = row[letterOf[code]];
            const uint32_t at = rules[key.rule].at;
            if (slot == 0 || at < slot) slot = at;
            grouped[members[m].key] = true;
        }
        const Key& model = keys[members[first].key];
        IndexedRule one = rules[model.rule];
        one.at = g;
        one.shape = static_cast<uint8_t>((one.shape & ~kRuleWritesBits) | writes << kRuleWritesShift |
                                         (before ? kRuleCodeBefore : kRuleCodeAfter));
        added.push_back(Key{before ? model.start + 1 : model.start, model.length - 1, static_cast<uint32_t>(rules.size())});
        rules.push_back(one);
    }
    if (added.empty()) return;
    std::vector<Key> kept;
    kept.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        if (!grouped[k]) kept.push_back(keys[k]);
    }
    std::sort(added.begin(), added.end(), KeyOrder{bytes});
    keys.clear();
    std::merge(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(keys), KeyOrder{bytes});
}

// The automaton of a made index's nodes (index->automaton, nodeCount
// records, and the byte rows of its dense nodes, index->plainRows); false
// when a key, a node's rules or the children of a node without a row pass
// what a record holds. The nodes are numbered breadth first, so a node's
// parent and every node on its chain of fails come before it: the fails
// are set from each node to its children, then the outs in the nodes'
// order.
bool MakeAutomaton(RuleIndex* index) {
    RulePlainNode* a = index->automaton;
    const RuleIndexNode* nodes = index->nodes;
    for (uint32_t v = 0; v < index->nodeCount; ++v) {
        const uint32_t first = nodes[v].rules;
        const uint32_t end = nodes[v + 1].rules;
        const uint32_t children = nodes[v + 1].children - nodes[v].children;
        if (end - first > kRulePlainLimit || a[v].depth == kRulePlainLimit) return false;
        if (nodes[v].dense == 0 && children >= kRulePlainDense) return false;
        a[v].rules = first;
        a[v].ruleEnd = static_cast<uint8_t>(end - first);
        a[v].children = nodes[v].children;
        if (nodes[v].dense != 0) {
            const uint32_t row = nodes[v].dense - 1u;
            a[v].childCount = kRulePlainDense;
            std::memcpy(a[v].code, &row, sizeof row);
            uint8_t* cells = index->plainRows + size_t{row} * (index->letters + 1u);
            for (uint32_t u = nodes[v].children; u < nodes[v + 1].children; ++u) {
                cells[index->letterOf[index->codes[u]]] = static_cast<uint8_t>(u - nodes[v].children + 1u);
            }
        } else {
            a[v].childCount = static_cast<uint8_t>(children);
            if (children <= kRulePlainCodes) std::memcpy(a[v].code, index->codes + nodes[v].children, children);
        }
        uint32_t r = first;
        for (uint32_t group = 0; group < 4; ++group) {
            while (r < end && BoundaryGroup(index->rules[r]) <= group) ++r;
            a[v].runs[group] = static_cast<uint8_t>(r - first);
        }
        for (uint32_t u = nodes[v].children; u < nodes[v + 1].children; ++u) {
            a[u].depth = static_cast<uint8_t>(a[v].depth + 1);
            if (v == 0) continue;  // a child of the root fails to the root
            const uint8_t code = index->codes[u];
            for (uint32_t f = a[v].fail;; f = a[f].fail) {
                const uint32_t next = DicRuleChildOf(*index, nodes, f, code);
                if (next != 0 || f == 0) {
                    a[u].fail = next;
                    break;
                }
            }
        }
    }
    for (uint32_t u = 1; u < index->nodeCount; ++u) {
        const uint32_t f = a[u].fail;
        a[u].out = a[f].ruleEnd != 0 ? f : a[f].out;
    }
    return true;
}

// A node of one rule takes it into its record; the rules of the others
// close up in the index's rules (each moves to the same place or an
// earlier one). Answers the rules left there.
uint32_t TakeOnlyRules(RuleIndex* index) {
    RulePlainNode* a = index->automaton;
    uint32_t kept = 0;
    for (uint32_t v = 0; v < index->nodeCount; ++v) {
        if (a[v].ruleEnd == 1) {
            const IndexedRule& one = index->rules[a[v].rules];
            a[v].rules = one.at;
            a[v].runs[0] = one.offset;
            a[v].runs[1] = one.shape;
            a[v].runs[2] = one.state;
            a[v].runs[3] = one.limits;
            continue;
        }
        const uint32_t first = a[v].rules;
        for (uint32_t r = 0; r < a[v].ruleEnd; ++r) index->rules[kept + r] = index->rules[first + r];
        a[v].rules = kept;
        kept += a[v].ruleEnd;
    }
    return kept;
}

// The steps of a plain index (RuleIndex::steps, RuleIndex::outs) for a
// pass in `state`: each node's rules and those of its chain of outs, less
// those that another rule of the run at the same place with the same
// limits, one that asks for no boundary, comes before. False when the
// keys hold more than kRuleMaskLetters codes, the section is too large
// for the rules' packed numbers, a rule's place lies outside its key, the
// chains hold more rules than kPlainChainRules a byte of the section or
// the runs would take more than kPlainOutBytes a byte of it (a crafted
// section whose nodes all share long chains), or memory runs out: the
// walk then follows the chains.
constexpr size_t kMaxPlainOuts = size_t{1} << 24;
constexpr size_t kPlainChainRules = 4;
constexpr size_t kPlainOutBytes = 2;
constexpr uint8_t kGroupShape = kRuleCodeBefore | kRuleCodeAfter;
bool Unconditional(const RulePlainOut& o) { return o.needs == 0; }

// The rules of node v's chain that fit `state`, plain ones into `run`,
// groups' into `grouped`; each rule of the chain takes one of `*work`.
// False when a rule's place lies outside its key or the work runs out.
bool ChainRules(const RuleIndex& index, uint32_t v, uint8_t state, size_t* work, std::vector<RulePlainOut>* run,
                std::vector<RulePlainOut>* grouped) {
    const RulePlainNode* a = index.automaton;
    for (uint32_t u = a[v].ruleEnd != 0 ? v : a[v].out; u != 0; u = a[u].out) {
        const RulePlainNode& here = a[u];
        if (here.ruleEnd > *work) return false;
        *work -= here.ruleEnd;
        for (uint32_t r = 0; r < here.ruleEnd; ++r) {
            const IndexedRule rule = here.ruleEnd == 1 ? DicPlainOnlyRule(here) : index.rules[here.rules + r];
            if (!RuleStateFits(rule.state, state) || here.depth == 0) continue;
            RulePlainOut o;
            o.keyBack = static_cast<uint8_t>(here.depth - 1u);
            o.limits = rule.limits;
            if ((rule.shape & kGroupShape) != 0) {
                o.rule = rule.at;
                o.needs = rule.shape;
                grouped->push_back(o);
                continue;
            }
            if (rule.offset > o.keyBack) return false;
            o.rule = rule.at * kRulePackedWrites + DicRuleWrites(rule.shape);
            o.back = static_cast<uint8_t>(o.keyBack - rule.offset);
            o.needs = rule.shape & (kRuleLeftBoundary | kRuleRightBoundary);
            run->push_back(o);
        }
    }
    return true;
}

// The rules of `run` onto `outs` in their order, less each one that a
// rule of the run at the same place with the same limits that asks for
// no boundary comes before (a lesser packed number, or the same one
// earlier in the run): the rules sorted by place, limits, number and
// order, each after the first such rule of its place and limits goes.
void PruneRun(const std::vector<RulePlainOut>& run, std::vector<uint32_t>* order, std::vector<uint8_t>* passed,
              std::vector<RulePlainOut>* outs) {
    auto placeOf = [&run](uint32_t k) { return uint32_t{run[k].back} << 8 | run[k].limits; };
    order->resize(run.size());
    for (uint32_t k = 0; k < run.size(); ++k) (*order)[k] = k;
    std::sort(order->begin(), order->end(), [&](uint32_t j, uint32_t k) {
        if (placeOf(j) != placeOf(k)) return placeOf(j) < placeOf(k);
        return run[j].rule != run[k].rule ? run[j].rule < run[k].rule : j < k;
    });
    passed->assign(run.size(), 0);
    for (size_t i = 0; i < order->size();) {
        size_t end = i + 1;
        while (end < order->size() && placeOf((*order)[end]) == placeOf((*order)[i])) ++end;
        size_t first = i;
        while (first < end && !Unconditional(run[(*order)[first]])) ++first;
        for (size_t j = first + 1; j < end; ++j) (*passed)[(*order)[j]] = 1;
        i = end;
    }
    for (uint32_t k = 0; k < run.size(); ++k) {
        if ((*passed)[k] == 0) outs->push_back(run[k]);
    }
}

// The letters of the masks (RuleIndex::maskLetter): the codes of the
// keys numbered in their order from 1. False when there are too many.
bool MaskLetters(const RuleIndex& index, uint8_t* letter) {
    uint32_t count = 0;
    for (uint32_t v = 1; v < index.nodeCount; ++v) letter[index.codes[v]] = 1;
    for (uint32_t code = 0; code < 256; ++code) {
        if (letter[code] != 0) letter[code] = static_cast<uint8_t>(++count);
    }
    return count <= kRuleMaskLetters;
}

// The mask of node v's children.
uint64_t ChildMask(const RuleIndex& index, uint32_t v, const uint8_t* letter) {
    const RulePlainNode& node = index.automaton[v];
    uint32_t children = node.childCount;
    if (children == kRulePlainDense) {
        const uint8_t* cells = index.plainRows + size_t{DicPlainRowOf(node)} * (index.letters + 1u);
        children = 0;
        for (uint32_t c = 0; c <= index.letters; ++c) children += cells[c] != 0 ? 1u : 0u;
    }
    uint64_t mask = 0;
    for (uint32_t u = node.children; u < node.children + children && u < index.nodeCount; ++u) {
        mask |= uint64_t{1} << letter[index.codes[u]];
    }
    return mask;
}

// The records of MakePlainSteps into `steps` and `outs`.
bool FillPlainSteps(const RuleIndex& index, uint8_t state, const uint8_t* letter, std::vector<RuleStepNode>& steps,
                    std::vector<RulePlainOut>& outs) {
    std::vector<RulePlainOut> run;
    std::vector<RulePlainOut> grouped;
    std::vector<uint32_t> order;
    std::vector<uint8_t> passed;
    size_t work = kPlainChainRules * index.size;
    const size_t mostOuts = std::min(kMaxPlainOuts, kPlainOutBytes * index.size / sizeof(RulePlainOut));
    steps.resize(size_t{index.nodeCount} + 1);
    for (uint32_t v = 0; v < index.nodeCount; ++v) {
        RuleStepNode& step = steps[v];
        step.mask = ChildMask(index, v, letter);
        step.children = index.automaton[v].children;
        step.fail = index.automaton[v].fail;
        step.runs = static_cast<uint32_t>(outs.size());
        run.clear();
        grouped.clear();
        if (!ChainRules(index, v, state, &work, &run, &grouped)) return false;
        PruneRun(run, &order, &passed, &outs);
        step.groups = static_cast<uint32_t>(outs.size());
        outs.insert(outs.end(), grouped.begin(), grouped.end());
        if (outs.size() > mostOuts) return false;
    }
    steps[index.nodeCount].runs = static_cast<uint32_t>(outs.size());
    return true;
}

// The rows of the steps from the first nodes (RuleIndex::stepRows), as
// many as kStepRowCells cells hold, and no more than kPlainOutBytes bytes
// a byte of the section (the root's at least), each cell the node that
// the masks and fails reach from its node on its letter.
constexpr size_t kStepRowCells = size_t{1} << 16;
bool MakeStepRows(RuleIndex* index, const uint8_t* letter) {
    uint8_t codeOf[kRuleMaskLetters + 1] = {};
    uint32_t letters = 0;
    for (uint32_t code = 0; code < 256; ++code) {
        if (letter[code] == 0) continue;
        codeOf[letter[code]] = static_cast<uint8_t>(code);
        letters = std::max<uint32_t>(letters, letter[code]);
    }
    const size_t width = size_t{letters} + 1u;
    const size_t cells = std::min(kStepRowCells, kPlainOutBytes * index->size / sizeof(uint32_t));
    const auto rowNodes = static_cast<uint32_t>(std::clamp<size_t>(cells / width, 1, index->nodeCount));
    index->stepRows = static_cast<uint32_t*>(MemCalloc(size_t{rowNodes} * width, sizeof(uint32_t)));
    if (index->stepRows == nullptr) return false;
    for (uint32_t v = 0; v < rowNodes; ++v) {
        uint32_t* row = index->stepRows + size_t{v} * width;
        for (uint32_t l = 1; l <= letters; ++l) {
            uint32_t node = v;
            while (node != 0 && ((index->steps[node].mask >> l) & 1u) == 0) node = index->steps[node].fail;
            const RuleStepNode& here = index->steps[node];
            row[l] = node == 0 ? index->rootChild[codeOf[l]]
                               : here.children + DicCountBits(here.mask & ((uint64_t{1} << l) - 1u));
        }
    }
    index->stepRowNodes = rowNodes;
    index->maskLetters = letters;
    return true;
}

bool MakePlainSteps(RuleIndex* index, uint8_t state) {
    uint8_t letter[256] = {};
    if (index->size >= kRulePackedSection || !MaskLetters(*index, letter)) return false;
    std::vector<RuleStepNode> steps;
    std::vector<RulePlainOut> outs;
    // The steps are a speed-up: without room for them the walk follows
    // the chains, and the rest of the index stays.
    try {
        if (!FillPlainSteps(*index, state, letter, steps, outs)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    index->steps = static_cast<RuleStepNode*>(MemAlloc(steps.size() * sizeof(RuleStepNode)));
    index->outs = static_cast<RulePlainOut*>(MemAlloc((outs.size() + 1) * sizeof(RulePlainOut)));
    if (index->steps != nullptr) std::memcpy(index->steps, steps.data(), steps.size() * sizeof(RuleStepNode));
    if (index->steps == nullptr || index->outs == nullptr || !MakeStepRows(index, letter)) {
        MemFree(index->steps);
        MemFree(index->outs);
        MemFree(index->stepRows);
        index->steps = nullptr;
        index->outs = nullptr;
        index->stepRows = nullptr;
        index->stepRowNodes = 0;
        return false;
    }
    if (!outs.empty()) std::memcpy(index->outs, outs.data(), outs.size() * sizeof(RulePlainOut));
    std::memcpy(index->maskLetter, letter, sizeof letter);
    for (uint32_t c = 0; c < 256; ++c) {
        index->codeBits[c] = DicIsBoundaryCode(static_cast<uint8_t>(c)) ? kRuleLeftBoundary : 0;
    }
    index->codeBits[index->marks[0]] |= kRuleCodeIsMark;
    index->codeBits[index->marks[1]] |= kRuleCodeIsMark;
    index->outCount = static_cast<uint32_t>(outs.size());
    index->uniformLimits = true;
    index->outLimits = outs.empty() ? 0 : outs[0].limits;
    for (const RulePlainOut& o : outs) index->uniformLimits = index->uniformLimits && o.limits == index->outLimits;
    return true;
}

// Room for the automaton's records, aligned to their size so that none
// straddles a cache line, and for the byte rows of `rowCells` cells.
bool AllocateAutomaton(RuleIndex* index, size_t rowCells) {
    constexpr size_t kAlign = alignof(RulePlainNode);
    index->plainRows = static_cast<uint8_t*>(MemCalloc(rowCells + 1, 1));
    index->automatonBlock = MemCalloc(size_t{index->nodeCount} + 1, sizeof(RulePlainNode));
    if (index->automatonBlock == nullptr || index->plainRows == nullptr) return false;
    const auto at = reinterpret_cast<uintptr_t>(index->automatonBlock);
    const uintptr_t aligned = (at + kAlign - 1) & ~uintptr_t{kAlign - 1};
    index->automaton = reinterpret_cast<RulePlainNode*>(static_cast<uint8_t*>(index->automatonBlock) + (aligned - at));
    for (uint32_t v = 0; v < index->nodeCount; ++v) new (index->automaton + v) RulePlainNode{};
    return true;
}

// `group`: whether families of rules may become groups (a plain index).
RuleIndex* Build(const RuleSection& section, bool group) {
    uint32_t codeEnd[256] = {};
    std::vector<uint8_t> pool;
    std::vector<Key> keys;
    std::vector<IndexedRule> rules;
    Marks marks;
    for (uint32_t code = 0; code < 256; ++code) {
        size_t at = 0;
        size_t end = 0;
        if (!DicRulesOf(section, static_cast<uint8_t>(code), &at, &end)) continue;
        codeEnd[code] = static_cast<uint32_t>(end);
        while (at < end) {
            Rule r;
            if (!DicReadRule(section, at, end, &r)) break;
            if (rules.size() == kMaxIndexedRules) return nullptr;
            AddKey(r, static_cast<uint8_t>(code), static_cast<uint32_t>(at), section.data + at + 3, &marks, pool, keys,
                   rules);
            if (pool.size() > kMaxKeyCodes) return nullptr;
            at = DicNextRule(section, at);
        }
    }
    // The letters the keys hold.
    uint8_t letterOf[256] = {};
    uint32_t letters = 0;
    for (uint8_t code : pool) {
        if (letterOf[code] == 0) letterOf[code] = static_cast<uint8_t>(++letters);
        if (letters == 255) break;
    }
    const bool rowsFit = letters < 255;
    const bool plain = std::all_of(rules.begin(), rules.end(), [&section](const IndexedRule& r) {
        return (r.shape & kRuleKeyDecides) != 0 && static_cast<int8_t>(section.data[r.at + 2]) == -1;
    });
    const uint8_t* bytes = pool.data();
    SortKeys(bytes, keys);
    std::vector<uint32_t> groups;
    if (group && plain && rowsFit) {
        GroupRules(pool, letterOf, letters, section.size / sizeof(uint32_t), keys, rules, &groups);
    }

    std::vector<Node> trie(1);
    for (uint32_t k = 0; k < keys.size(); ++k) {
        uint32_t node = 0;
        for (uint32_t i = 0; i < keys[k].length; ++i) {
            const uint8_t code = bytes[keys[k].start + i];
            const uint32_t last = trie[node].lastChild;
            if (last != 0 && trie[last].code == code) {
                node = last;
                continue;
            }
            const auto fresh = static_cast<uint32_t>(trie.size());
            Node child;
            child.code = code;
            trie.push_back(child);
            if (last != 0) {
                trie[last].next = fresh;
            } else {
                trie[node].firstChild = fresh;
            }
            trie[node].lastChild = fresh;
            node = fresh;
        }
        if (trie[node].keyCount++ == 0) trie[node].keyFirst = k;
    }

    // Breadth first: each node's children take the next numbers.
    std::vector<uint32_t> order;
    order.reserve(trie.size());
    order.push_back(0);
    for (size_t i = 0; i < order.size(); ++i) {
        trie[order[i]].number = static_cast<uint32_t>(i);
        for (uint32_t c = trie[order[i]].firstChild; c != 0; c = trie[c].next) order.push_back(c);
    }

    // The nodes whose children get a row.
    uint32_t rowCount = 0;
    for (const Node& n : trie) {
        uint32_t count = 0;
        for (uint32_t c = n.firstChild; c != 0 && count <= kRuleDenseChildren; c = trie[c].next) ++count;
        rowCount += rowsFit && count > kRuleDenseChildren ? 1 : 0;
    }

    const auto nodeCount = static_cast<uint32_t>(trie.size());
    const size_t rowCells = size_t{rowCount} * (letters + 1u);
    auto* index = static_cast<RuleIndex*>(MemCalloc(1, sizeof(RuleIndex)));
    if (index == nullptr) return nullptr;
    *index = RuleIndex{};
    index->nodes = static_cast<RuleIndexNode*>(MemAlloc((size_t{nodeCount} + 1) * sizeof(RuleIndexNode)));
    index->codes = static_cast<uint8_t*>(MemAlloc(nodeCount));
    index->rules = static_cast<IndexedRule*>(MemAlloc((keys.size() + 1) * sizeof(IndexedRule)));
    index->rows = static_cast<uint32_t*>(MemCalloc(rowCells + 1, sizeof(uint32_t)));
    index->groups = static_cast<uint32_t*>(MemAlloc((groups.size() + 1) * sizeof(uint32_t)));
    if (index->nodes == nullptr || index->codes == nullptr || index->rules == nullptr || index->rows == nullptr ||
        index->groups == nullptr) {
        DicFreeRuleIndex(index);
        return nullptr;
    }
    index->data = section.data;
    index->size = section.size;
    std::memcpy(index->codeEnd, codeEnd, sizeof codeEnd);
    if (rowsFit) std::memcpy(index->letterOf, letterOf, sizeof letterOf);
    index->letters = letters;
    std::memcpy(index->marks, marks.code, sizeof marks.code);
    index->nodeCount = nodeCount;
    index->ruleCount = static_cast<uint32_t>(keys.size());
    if (!groups.empty()) std::memcpy(index->groups, groups.data(), groups.size() * sizeof(uint32_t));
    index->groupCount = static_cast<uint32_t>(groups.size() / (letters + 1u));
    uint32_t children = 1;
    uint32_t kept = 0;
    uint32_t rows = 0;
    for (uint32_t i = 0; i < nodeCount; ++i) {
        const Node& n = trie[order[i]];
        index->codes[i] = n.code;
        index->nodes[i] = RuleIndexNode{children, kept, 0};
        uint32_t count = 0;
        for (uint32_t c = n.firstChild; c != 0; c = trie[c].next) {
            ++children;
            ++count;
            if (i == 0) index->rootChild[trie[c].code] = trie[c].number;
        }
        if (rowsFit && count > kRuleDenseChildren) {
            uint32_t* row = index->rows + size_t{rows} * (letters + 1u);
            index->nodes[i].dense = ++rows;
            for (uint32_t c = n.firstChild; c != 0; c = trie[c].next) row[letterOf[trie[c].code]] = trie[c].number;
        }
        // A node's rules by the boundaries they ask for at the key's ends
        // (none, left, right, both), so that a walk passes over those
        // whose boundaries are not there at once; their order among the
        // rules of a place is their offset's, not their order here.
        IndexedRule* first = index->rules + kept;
        for (uint32_t k = 0; k < n.keyCount; ++k) index->rules[kept++] = rules[keys[n.keyFirst + k].rule];
        std::stable_sort(first, index->rules + kept, [](const IndexedRule& a, const IndexedRule& b) {
            return BoundaryGroup(a) < BoundaryGroup(b);
        });
    }
    index->nodes[nodeCount] = RuleIndexNode{children, kept, 0};
    // A plain index keeps its nodes only as the automaton's records, its
    // rows as bytes and in its rules those of nodes of several.
    size_t nodeBytes = (size_t{nodeCount} + 1) * sizeof(RuleIndexNode);
    size_t rowBytes = (rowCells + 1) * sizeof(uint32_t);
    if (plain) {
        if (!AllocateAutomaton(index, rowCells)) {
            DicFreeRuleIndex(index);
            return nullptr;
        }
        index->plain = MakeAutomaton(index);
        if (index->plain) {
            MemFree(index->nodes);
            index->nodes = nullptr;
            MemFree(index->rows);
            index->rows = nullptr;
            nodeBytes = (size_t{nodeCount} + 1) * sizeof(RulePlainNode);
            rowBytes = rowCells + 1;
            index->ruleCount = TakeOnlyRules(index);
            // A smaller block that cannot be had leaves the rules where they are.
            void* rules = MemRealloc(index->rules, (size_t{index->ruleCount} + 1) * sizeof(IndexedRule));
            if (rules != nullptr) index->rules = static_cast<IndexedRule*>(rules);
            // One rule set: its pass keeps its starting state throughout.
            const auto second = static_cast<int8_t>(section.data[kRulePassStates + 1]);
            const auto start = static_cast<int8_t>(section.data[kRulePassStates]);
            if (second == -1) MakePlainSteps(index, start == -1 ? 0 : static_cast<uint8_t>(start));
        } else if (!groups.empty()) {
            // The groups' rules are no rules of the walk from each place:
            // the index is made again without them.
            DicFreeRuleIndex(index);
            return Build(section, false);
        } else {
            MemFree(index->automatonBlock);
            index->automatonBlock = nullptr;
            index->automaton = nullptr;
            MemFree(index->plainRows);
            index->plainRows = nullptr;
        }
    }
    index->bytes = sizeof(RuleIndex) + nodeBytes + nodeCount + (size_t{index->ruleCount} + 1) * sizeof(IndexedRule) +
                   rowBytes + (groups.size() + 1) * sizeof(uint32_t);
    if (index->steps != nullptr) {
        index->bytes += (size_t{nodeCount} + 1) * sizeof(RuleStepNode) +
                        (size_t{index->outCount} + 1) * sizeof(RulePlainOut) +
                        size_t{index->stepRowNodes} * (index->maskLetters + 1u) * sizeof(uint32_t);
    }
    return index;
}

}  // namespace

RuleIndex* DicMakeRuleIndex(const RuleSection& section) {
    if (!DicIsRuleSection(section) || section.size >= kMaxIndexedSection) return nullptr;
    try {
        return Build(section, true);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {  // a vector past what the build can address
        return nullptr;
    }
}

void DicFreeRuleIndex(RuleIndex* index) {
    if (index == nullptr) return;
    MemFree(index->nodes);
    MemFree(index->codes);
    MemFree(index->rules);
    MemFree(index->rows);
    MemFree(index->plainRows);
    MemFree(index->automatonBlock);
    MemFree(index->groups);
    MemFree(index->steps);
    MemFree(index->outs);
    MemFree(index->stepRows);
    MemFree(index);
}

size_t DicRuleIndexBytes(const RuleIndex* index) { return index != nullptr ? index->bytes : 0; }

RuleSection DicIndexedRuleSection(DictDescriptor& d, size_t field) {
    // The section of an index made for the descriptor, while the fields it
    // was found from are those it was made from; else the section is found
    // from the header again.
    RuleIndex* made = d.ruleIndex;
    if (field == hdr::kRuleSection && made != nullptr && made->madeHeader == d.header && made->madeExtent == d.extent &&
        made->madeBlockSize == d.blockSize && d.header != nullptr && get16be(d.header + field) == made->madeBlock) {
        return RuleSection{made->data, made->size, made};
    }
    RuleSection section = DicRuleSectionAt(d, field);
    if (field != hdr::kRuleSection || section.data == nullptr) return section;
    if (!d.ruleIndexTried) {
        d.ruleIndexTried = true;
        d.ruleIndex = DicMakeRuleIndex(section);
        if (d.ruleIndex != nullptr) {
            d.ruleIndex->madeHeader = d.header;
            d.ruleIndex->madeExtent = d.extent;
            d.ruleIndex->madeBlockSize = d.blockSize;
            d.ruleIndex->madeBlock = get16be(d.header + field);
        }
    }
    const RuleIndex* index = d.ruleIndex;
    if (index != nullptr && index->data == section.data && index->size == section.size) section.index = index;
    return section;
}

void DicFreeDescriptorRuleIndex(DictDescriptor* d) {
    if (d == nullptr) return;
    DicFreeRuleIndex(d->ruleIndex);
    d->ruleIndex = nullptr;
    d->ruleIndexTried = false;
}

}  // namespace nlp
