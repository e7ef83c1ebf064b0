// The pieces of a rule section (layout in rule_sections.h) that its
// interpreter (rule_sections.cpp) and the builder of its index
// (rule_sections_index.cpp) both read: one rule's parts, a code's rules,
// and the index the builder makes.
#ifndef NLP_DICT_RULE_SECTIONS_INTERNAL_H
#define NLP_DICT_RULE_SECTIONS_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dict/rule_sections.h"

namespace nlp {

constexpr size_t kRuleTagSize = 4;
constexpr size_t kRulePassStates = 6;  // the starting states of the four passes
constexpr size_t kRulePasses = 4;
constexpr size_t kRuleHeaderSize = 18;
constexpr uint8_t kRuleGlobalStateLimit = 50;  // rules of state 0 apply below this state

// Whether a rule of `ruleState` applies in rule state `state`.
inline bool RuleStateFits(uint8_t ruleState, uint8_t state) {
    return ruleState == 0 ? state < kRuleGlobalStateLimit : ruleState == state;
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

// True when the section is there and starts with the tag.
bool DicIsRuleSection(const RuleSection& s);

// The rule at `at` of a code whose rules end at `end`: false when its
// fields do not lie within its size and `end` (the bytes after the last
// rule of a section, such as a block's zero padding, are no rule), which
// ends the code's rules.
bool DicReadRule(const RuleSection& s, size_t at, size_t end, Rule* r);

// The rules of `code`: [first, end) in the section, from the first index
// record of the code to the next record's rules (the last record's end at
// the section end); false without.
bool DicRulesOf(const RuleSection& s, uint8_t code, size_t* first, size_t* end);

// The offset of the rule after the one at `at`.
inline size_t DicNextRule(const RuleSection& s, size_t at) { return at + size_t{s.data[at]} + 1u; }

// True when a context item is matched by comparing one code: any item but
// 63 (any code), 112 (a boundary), 117 (the word's edge) and 255 (a class).
inline bool DicIsLiteralItem(uint8_t item) {
    return item != kRuleAnyCode && item != kRuleBoundary && item != kRuleWordEdge && item != kRuleClassItem;
}

// THE INDEX. Each rule of the section (each rule of a code, in the code's
// order, up to the first that cannot be read) has a key: the literal items
// of its left context nearest to its code (up to its first other item),
// in the word's order, then its code, its match codes and the literal items
// of its right context nearest to the match. A rule can apply at a place
// of a word only where its key stands in the word with the code at the
// place, so the rules worth asking about a word are those whose keys a
// walk of the trie of all keys meets from each place, as hyphenation
// patterns are found; which of them applies is left to the interpreter,
// in the order of the code's rules. The trie's nodes are numbered so that
// the children of each node follow one another: node k's children are
// nodes [nodes[k].children, nodes[k + 1].children), node j reached by the
// code codes[j] (ascending among siblings); the keys that end at node k
// are the rules [nodes[k].rules, nodes[k + 1].rules). Node 0 is the root;
// rootChild[c] is the node of the one-code key prefix c, 0 for none. A
// node of more than kRuleDenseChildren children also has a row of
// `letters` + 1 children (row dense - 1), one for each code by its letter
// number letterOf[code] (0 for a code no key holds: no child).
constexpr uint32_t kRuleDenseChildren = 8;
// The shape of an indexed rule: a boundary item (112) right after the
// literal items of its left or right context, which the walk checks at the
// key's ends; with kRuleKeyDecides nothing else stands in its contexts, so
// that a rule whose key stands in the word within its limits and between
// such boundaries applies in every state it has.
constexpr uint8_t kRuleKeyDecides = 0x01;
constexpr uint8_t kRuleLeftBoundary = 0x02;
constexpr uint8_t kRuleRightBoundary = 0x04;
// A rule of a group (plain indexes, GroupRules in rule_sections_index.cpp):
// its place is the code before its key, or the code after it.
constexpr uint8_t kRuleCodeBefore = 0x08;
constexpr uint8_t kRuleCodeAfter = 0x10;
// What a rule writes, when the walk of a plain index can tell without its
// bytes (the top three bits of its shape, kRuleWrites* values): its match
// is empty and it writes its code alone, or its code with one of the
// index's two marks (RuleIndex::marks) after or before it;
// kRuleWritesUnknown leaves it to the rule's replacement in the section. A
// group's rule tells what all its members write, or nothing.
constexpr uint8_t kRuleWritesShift = 5;
constexpr uint8_t kRuleWritesBits = 0xE0;
constexpr uint8_t kRuleWritesUnknown = 0;
constexpr uint8_t kRuleWritesCode = 1;
constexpr uint8_t kRuleWritesCodeMark = 2;  // and 3: the code, then mark 0 or 1
constexpr uint8_t kRuleWritesMarkCode = 4;  // and 5: mark 0 or 1, then the code
inline uint8_t DicRuleWrites(uint8_t shape) { return static_cast<uint8_t>(shape >> kRuleWritesShift); }

// The boundary codes of a context item 112 (besides the word's edges).
struct RuleBoundaryTable {
    bool is[256] = {};
};
inline constexpr RuleBoundaryTable kRuleBoundaryCodes = [] {
    RuleBoundaryTable table{};
    for (uint8_t code : {27, 28, 63, 75, 112, 127, 191}) table.is[code] = true;
    return table;
}();
inline bool DicIsBoundaryCode(uint8_t code) { return kRuleBoundaryCodes.is[code]; }
constexpr uint8_t kRuleCodeIsMark = 0x01;  // RuleIndex::codeBits: a code the rules write as a mark
struct RuleIndexNode {
    uint32_t children = 0;
    uint32_t rules = 0;
    uint32_t dense = 0;
};
struct IndexedRule {
    uint32_t at = 0;      // the rule's offset in the section
    uint8_t offset = 0;   // codes of its key before its code
    uint8_t shape = 0;    // kRule* bits: what the walk checks besides the key
    uint8_t state = 0;    // the rule's state and limits byte
    uint8_t limits = 0;
};
// For a plain index (below), the nodes as a matching automaton over the
// keys, one record of half a cache line each, which holds all that a
// step of the walk reads of a node: `fail` the node of the longest key
// prefix that is a proper suffix of the node's (0 the root), `out` the
// nearest node on that chain of fails whose keys end there (0 none),
// `depth` the node's codes. Its children are nodes children ..
// children + childCount - 1, reached by the codes code[0 ..] (ascending;
// past kRulePlainCodes of them, index.codes holds them); a node with a
// dense row has childCount kRulePlainDense and its row's number in
// code[0 .. 3] (DicPlainRowOf), whose byte for a code's letter number is
// the child's place among the children plus one (0 none). A node of one
// rule (ruleEnd 1) keeps that rule in its record: `rules` is its `at` and
// runs[] its offset, shape, state and limits (DicPlainOnlyRule). The rules
// of any other node are the index's rules [rules, rules + ruleEnd), in
// five runs by the boundaries they ask for at the key's ends: none up to
// runs[0], the left up to runs[1], the right up to runs[2], both up to
// runs[3]; then the rules of groups (kRuleCodeBefore, kRuleCodeAfter).
constexpr uint32_t kRulePlainCodes = 9;
constexpr uint8_t kRulePlainDense = UINT8_MAX;
struct alignas(32) RulePlainNode {
    uint32_t children = 0;
    uint32_t fail = 0;
    uint32_t out = 0;
    uint32_t rules = 0;
    uint8_t runs[4] = {};
    uint8_t childCount = 0;
    uint8_t depth = 0;
    uint8_t ruleEnd = 0;
    uint8_t code[kRulePlainCodes] = {};
};
static_assert(sizeof(RulePlainNode) == 32);
inline IndexedRule DicPlainOnlyRule(const RulePlainNode& node) {
    return IndexedRule{node.rules, node.runs[0], node.runs[1], node.runs[2], node.runs[3]};
}
inline uint32_t DicPlainRowOf(const RulePlainNode& node) {
    uint32_t row = 0;
    std::memcpy(&row, node.code, sizeof row);
    return row;
}
constexpr uint32_t kRulePlainLimit = UINT8_MAX;  // the most codes of a key and rules of a node a record holds
// For a plain index of one rule set whose keys hold at most
// kRuleMaskLetters codes, the steps of the walk: one record a node
// (RuleIndex::steps) with what a step reads of it. `mask` has bit
// maskLetter[code] for the code of each child (maskLetter numbers the
// codes of the keys by their order, from 1; 0 for a code no key holds);
// the child's place among the node's children, which follow one another
// from `children` in the order of their codes, is the number of bits below.
// `fail` is the automaton's. The first nodes (those nearest the root, by
// their numbers) also have a row of the steps from them (RuleIndex::
// stepRows): for each letter of the masks the node a step reaches, the
// fails followed, so that a walk that fails back to them takes one look
// instead of a chain of masks. The node's rules are those of the keys that
// end at it and at the nodes on its chain of outs together, those whose
// state fits the set's starting state (the only state of its pass):
// outs[runs .. groups), then its groups' rules up to the next record's
// `runs` (one record more closes the last node's), so that a step reads
// them at once instead of following the chain. A rule of a key of `depth`
// codes ending after code i starts its key at code i - keyBack (keyBack is
// depth - 1) and stands at place i - back; `rule` is its offset in the
// section times kRulePackedWrites plus what it writes (so that the first
// rule at a place is the least number), and `needs` the boundary bits of
// its shape. A group's rule stands beside its key: `rule` is the group's
// number, `needs` its whole shape. A rule at the same place with the same
// limits as one before it that asks for no boundary is left out.
constexpr uint32_t kRuleMaskLetters = 63;
constexpr uint32_t kRulePackedWrites = 8;
constexpr size_t kRulePackedSection = size_t{1} << 29;  // the sections whose offsets pack so
struct RuleStepNode {
    uint64_t mask = 0;
    uint32_t children = 0;
    uint32_t fail = 0;
    uint32_t runs = 0;
    uint32_t groups = 0;
};
static_assert(sizeof(RuleStepNode) == 24);
struct RulePlainOut {
    uint32_t rule = 0;
    uint8_t back = 0;
    uint8_t keyBack = 0;
    uint8_t needs = 0;
    uint8_t limits = 0;
};
static_assert(sizeof(RulePlainOut) == 8);
struct RuleIndex {
    const uint8_t* data = nullptr;  // the section it was made for
    size_t size = 0;
    uint32_t codeEnd[256] = {};     // where each code's rules end (for DicReadRule)
    uint32_t rootChild[256] = {};
    uint8_t letterOf[256] = {};
    uint32_t letters = 0;
    uint8_t marks[2] = {};          // the marks of kRuleWritesCodeMark and kRuleWritesMarkCode
    uint32_t* rows = nullptr;       // the dense rows, letters + 1 nodes each (none in a plain index)
    uint8_t* plainRows = nullptr;   // a plain index's dense rows, letters + 1 bytes each
    uint32_t nodeCount = 0;         // the nodes, and one more that closes the last one's ranges
    RuleIndexNode* nodes = nullptr;
    uint8_t* codes = nullptr;
    IndexedRule* rules = nullptr;
    uint32_t ruleCount = 0;
    // Every indexed rule is decided by its key (kRuleKeyDecides) and keeps
    // the state (next -1), as hyphenation rules are: a pass then keeps its
    // starting state, and the rule that applies at a place is the first of
    // those found there whose state fits. Its nodes are then the records
    // of `automaton` (nodes is null), which find every key in the word in
    // one pass of it.
    bool plain = false;
    RulePlainNode* automaton = nullptr;  // aligned to its records' size inside automatonBlock
    void* automatonBlock = nullptr;
    uint32_t* groups = nullptr;     // the rows of the rules of groups (GroupRules in rule_sections_index.cpp)
    uint32_t groupCount = 0;
    RuleStepNode* steps = nullptr;  // nodeCount + 1 records, or null
    RulePlainOut* outs = nullptr;   // the rules of the steps' runs
    uint8_t maskLetter[256] = {};
    // With the steps, the rows of the steps from nodes 0 .. stepRowNodes - 1
    // (at least the root), maskLetters + 1 cells each, by letter.
    uint32_t* stepRows = nullptr;
    uint32_t stepRowNodes = 0;
    uint32_t maskLetters = 0;
    // With the steps, what a step asks of a code: kRuleCodeIsMark for the
    // codes of `marks` (and code 0 with fewer than two), kRuleLeftBoundary
    // for a boundary code (DicIsBoundaryCode).
    uint8_t codeBits[256] = {};
    uint32_t outCount = 0;
    // With the steps: every rule of `outs` has the limits `outLimits` (as a
    // section of hyphenation patterns gives them), so that a place within
    // them admits every rule there and one outside them none.
    bool uniformLimits = false;
    uint8_t outLimits = 0;
    size_t bytes = 0;               // the memory it takes
    // The descriptor fields the section was found from (DicIndexedRuleSection):
    // while they hold, the section is the one the index was made for.
    const uint8_t* madeHeader = nullptr;
    size_t madeExtent = 0;
    uint16_t madeBlockSize = 0;
    uint16_t madeBlock = 0;
};

// The child of `node` by `code` in an index whose nodes are `nodes`, 0 for
// none.
inline uint32_t DicRuleChildOf(const RuleIndex& index, const RuleIndexNode* nodes, uint32_t node, uint8_t code) {
    if (node == 0) return index.rootChild[code];
    const RuleIndexNode& here = nodes[node];
    if (here.dense != 0) return index.rows[size_t{here.dense - 1u} * (index.letters + 1u) + index.letterOf[code]];
    const uint32_t last = nodes[node + 1].children;
    uint32_t j = here.children;
    while (j < last && index.codes[j] < code) ++j;
    return j < last && index.codes[j] == code ? j : 0;
}

// The set bits of `x`, counted in a few operations (the library is built
// for processors without a population-count instruction).
inline uint32_t DicCountBits(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<uint32_t>((x * 0x0101010101010101u) >> 56);
}

// What a step of the walk of a plain index's steps reads of the index,
// held apart from it so that the walk's stores leave it in registers.
struct RulePlainSteps {
    const RuleStepNode* steps = nullptr;
    const uint32_t* rows = nullptr;
    const uint8_t* letter = nullptr;
    uint32_t rowNodes = 0;
    uint32_t width = 0;
    explicit RulePlainSteps(const RuleIndex& index)
        : steps(index.steps), rows(index.stepRows), letter(index.maskLetter), rowNodes(index.stepRowNodes),
          width(index.maskLetters + 1u) {}

    // The node after `node` on `code` (the fails followed), by the masks
    // down to a node with a row.
    uint32_t Next(uint32_t node, uint8_t code) const {
        const uint32_t l = letter[code];
        while (node >= rowNodes) {
            const RuleStepNode& here = steps[node];
            if (((here.mask >> l) & 1u) != 0) return here.children + DicCountBits(here.mask & ((uint64_t{1} << l) - 1u));
            node = here.fail;
        }
        return rows[size_t{node} * width + l];
    }
};

// The same in a plain index's automaton.
inline uint32_t DicPlainChildOf(const RuleIndex& index, uint32_t node, uint8_t code) {
    if (node == 0) return index.rootChild[code];
    const RulePlainNode& here = index.automaton[node];
    const uint32_t count = here.childCount;
    if (count == kRulePlainDense) {
        const uint8_t k = index.plainRows[size_t{DicPlainRowOf(here)} * (index.letters + 1u) + index.letterOf[code]];
        return k != 0 ? here.children + k - 1u : 0;
    }
    const uint8_t* codes = count <= kRulePlainCodes ? here.code : index.codes + here.children;
    uint32_t k = 0;
    while (k < count && codes[k] < code) ++k;
    return k < count && codes[k] == code ? here.children + k : 0;
}

}  // namespace nlp

#endif  // NLP_DICT_RULE_SECTIONS_INTERNAL_H
