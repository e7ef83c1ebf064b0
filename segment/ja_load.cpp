// Loading the Japanese engine section (japanese.h) into a JaContext, and
// the engine frame's row of language index 30. Module qomzcj0a.
#include <cstring>

#include "base/bytes.h"
#include "base/error.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/ana_sections.h"
#include "dict/ana_services.h"
#include "dict/dictionary.h"
#include "nlp.h"
#include "segment/japanese.h"

namespace nlp {

namespace {

constexpr ErrorSite kWordTooLong{5721, "qomzcj0a"};
constexpr ErrorSite kStateNotNumber{6041, "qomzcj0a"};
constexpr ErrorSite kStateTooLarge{6047, "qomzcj0a"};
constexpr ErrorSite kLineTooLong{6135, "qomzcj0a"};
constexpr ErrorSite kOutputTooLarge{6158, "qomzcj0a"};

constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kBinaryFixed = 24;       // bytes 12..35 of the binary part
constexpr uint32_t kTransitionBytes = 16;
constexpr uint32_t kEmptyArcBytes = 12;

// A refusal without a line of its own: the loader records its own.
constexpr uint16_t kDamaged = NLP_RC_INTERNAL;

struct Reader {
    const uint8_t* base = nullptr;
    uint64_t size = 0;
    bool Has(uint64_t offset, uint64_t bytes) const { return offset <= size && bytes <= size - offset; }
    uint16_t U16(uint64_t offset) const { return get16be(base + offset); }
    uint32_t U32(uint64_t offset) const { return get32be(base + offset); }
};

bool ValidState(const JaContext& c, uint32_t state) { return state >= 1 && state <= c.stateCount; }

// The decimal number a field begins with (0 when it begins with no digit).
uint32_t LeadingNumber(const char* text, size_t length) {
    uint64_t value = 0;
    for (size_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        if (value > UINT32_MAX) value = UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

// Calls `line` for each line of a text list (LF or CR LF; a last line
// without its line end counts; empty lines are passed over). Stops at the
// first answer other than NLP_RC_OK.
template <typename F>
uint16_t ForEachLine(const uint8_t* text, uint32_t size, F line) {
    uint32_t start = 0;
    while (start < size) {
        uint32_t end = start;
        while (end < size && text[end] != '\n') ++end;
        uint32_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        if (stop > start) {
            const uint16_t status = line(reinterpret_cast<const char*>(text + start), stop - start);
            if (status != NLP_RC_OK) return status;
        }
        start = end + 1;
    }
    return NLP_RC_OK;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The transitions of every class chain end: each chain is followed until it
// ends or meets a transition already known to lead to an end; a chain that
// comes back to itself is damage.
uint16_t CheckChains(const JaContext& c) {
    enum : uint8_t { kUnseen, kOnPath, kEnds };
    uint8_t* mark = JaAllocate<uint8_t>(c.transitionCount);
    if (mark == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    bool ok = true;
    for (uint32_t w = 1; w <= c.classCount && ok; ++w) {
        uint32_t t = c.classFirst[w];
        while (t != kJaEnd && mark[t] == kUnseen) {
            mark[t] = kOnPath;
            t = c.transitions[t].next;
        }
        if (t != kJaEnd && mark[t] == kOnPath) ok = false;
        for (uint32_t u = c.classFirst[w]; u != kJaEnd && mark[u] == kOnPath; u = c.transitions[u].next) {
            mark[u] = kEnds;
        }
    }
    MemFree(mark);
    return ok ? NLP_RC_OK : kDamaged;
}

uint16_t LoadTables(const Reader& r, uint64_t binaryEnd, JaContext& c) {
    const uint64_t s1 = r.U32(20), s2 = r.U32(24);
    c.classCount = r.U16(32);
    if (s1 < 4 + 2 * uint64_t{c.classCount}) return kDamaged;
    const uint64_t transitionCount = (s1 - 4 - 2 * uint64_t{c.classCount}) / kTransitionBytes;
    if (s2 < 4 + 4 * uint64_t{c.stateCount}) return kDamaged;
    const uint64_t emptyCount = (s2 - 4 - 4 * uint64_t{c.stateCount}) / kEmptyArcBytes;
    if (!r.Has(32, s1) || 32 + s1 + s2 + 4 > binaryEnd) return kDamaged;
    if (c.stateCount == 0 || c.stateCount > UINT16_MAX) return kDamaged;
    if (!ValidState(c, c.initialState) || !ValidState(c, c.finalState)) return kDamaged;

    c.transitionCount = static_cast<uint32_t>(transitionCount);
    c.emptyArcCount = static_cast<uint32_t>(emptyCount);
    c.classFirst = JaAllocate<uint32_t>(uint64_t{c.classCount} + 1);
    c.transitions = JaAllocate<JaTransition>(transitionCount);
    c.states = JaAllocate<JaStateArcs>(uint64_t{c.stateCount} + 1);
    c.emptyArcs = JaAllocate<JaEmptyArc>(emptyCount);
    if (c.classFirst == nullptr || c.transitions == nullptr || c.states == nullptr || c.emptyArcs == nullptr) {
        return NLP_RC_LOAD_NO_MEMORY;
    }
    c.classFirst[0] = kJaEnd;
    for (uint32_t w = 1; w <= c.classCount; ++w) {
        const uint16_t first = r.U16(36 + 2 * uint64_t{w - 1});
        if (first != kJaNoTransition && first >= transitionCount) return kDamaged;
        c.classFirst[w] = first == kJaNoTransition ? kJaEnd : first;
    }
    const uint64_t transitionsAt = 36 + 2 * uint64_t{c.classCount};
    for (uint32_t t = 0; t < c.transitionCount; ++t) {
        const uint64_t at = transitionsAt + kTransitionBytes * uint64_t{t};
        JaTransition& x = c.transitions[t];
        x.from = r.U16(at);
        x.to = r.U16(at + 2);
        x.output = r.U32(at + 4);
        x.cost = r.U32(at + 8);
        const uint16_t next = r.U16(at + 12);
        if (!ValidState(c, x.from) || !ValidState(c, x.to)) return kDamaged;
        if (next != kJaNoTransition && next >= transitionCount) return kDamaged;
        x.next = next == kJaNoTransition ? kJaEnd : next;
    }
    const uint16_t chains = CheckChains(c);
    if (chains != NLP_RC_OK) return chains;

    const uint64_t statesAt = 36 + s1;
    for (uint32_t s = 1; s <= c.stateCount; ++s) {
        const uint64_t at = statesAt + 4 * uint64_t{s - 1};
        c.states[s].first = r.U16(at);
        c.states[s].count = r.U16(at + 2);
        if (uint64_t{c.states[s].first} + c.states[s].count > emptyCount) return kDamaged;
    }
    const uint8_t* empty = r.base + statesAt + 4 * uint64_t{c.stateCount};
    JaEmptyArc* const arcs = c.emptyArcs;
    const uint32_t states = c.stateCount;
    uint32_t invalid = 0;  // the arcs to state 0 or past N
    for (uint32_t e = 0; e < c.emptyArcCount; ++e, empty += kEmptyArcBytes) {
        arcs[e].to = get16be(empty);
        arcs[e].output = get32be(empty + 4);
        arcs[e].cost = get32be(empty + 8);
        invalid += arcs[e].to - 1u >= states ? 1 : 0;
    }
    return invalid == 0 ? NLP_RC_OK : kDamaged;
}

// Where the trie's nodes start: a node's size is a multiple of four, so one
// bit for each four bytes.
struct NodeStarts {
    uint64_t* bits = nullptr;
    uint32_t size = 0;  // bytes of the trie
    void Mark(uint32_t offset) { bits[offset >> 8] |= uint64_t{1} << (offset >> 2 & 63); }
    bool Has(uint32_t offset) const {
        return (offset & 3) == 0 && offset < size && (bits[offset >> 8] >> (offset >> 2 & 63) & 1) != 0;
    }
};

// How deep the trie's nodes lie, in the order they lie. Where no node is
// shallower than one before it (the converter lays the trie out breadth
// first), a node is at least as deep as another exactly when it lies at or
// after the first node of that depth: the second look asks that instead of
// reading the node a failure link leads to, which lies anywhere.
struct Depths {
    bool rising = true;
    uint32_t deepest = 0;
    uint32_t first[kJaColumns] = {};  // the first node at least this deep (the trie's size: none)
};

// The first look at the trie: every node fits with its arcs and children
// and has a depth below 40, and its arcs join valid states; where nodes
// start, how deep they lie, and the states the arcs lead to and leave. The
// two looks stay out of the loader, so that their loops keep their values
// in registers.
__attribute__((noinline)) bool CheckTrieNodes(const uint8_t* trie, const JaContext& c, NodeStarts& starts,
                                              Depths& depths, uint8_t* marks) {
    const uint32_t size = starts.size;
    for (uint32_t at = 0; at < size;) {
        if (size - at < kJaTrieNodeBytes) return false;
        const uint8_t* node = trie + at;
        const uint32_t bytes = JaTrieNodeSize(node), depth = JaTrieDepth(node);
        if (bytes > size - at || depth >= kJaColumns) return false;
        starts.Mark(at);
        if (depth > depths.deepest) {
            for (uint32_t d = depths.deepest + 1; d <= depth; ++d) depths.first[d] = at;
            depths.deepest = depth;
        } else if (depth < depths.deepest) {
            depths.rising = false;
        }
        const uint8_t* arc = JaTrieArcs(node);
        const uint8_t* end = arc + kJaTrieArcBytes * uint32_t{JaTrieArcCount(node)};
        for (; arc != end; arc += kJaTrieArcBytes) {
            const uint16_t from = get16be(arc), to = get16be(arc + 2);
            if (!ValidState(c, from) || !ValidState(c, to)) return false;
            marks[from] |= kJaPatternFrom;
            marks[to] |= kJaPatternTo;
        }
        at += bytes;
    }
    for (uint32_t d = depths.deepest + 1; d < kJaColumns; ++d) depths.first[d] = size;
    return true;
}

// The second look: every child link leads to the start of a node other
// than the root, every failure link to the start of a node, and (but the
// root's, which is never followed) to a shallower one or the root, so that
// following failure links ends at the root. *chainedLast: each node's arcs
// from chained states follow all its others.
__attribute__((noinline)) bool CheckTrieLinks(const uint8_t* trie, const JaContext& c, const NodeStarts& starts,
                                              const Depths& depths, bool* chainedLast) {
    *chainedLast = true;
    for (uint32_t at = 0; at < starts.size; at += JaTrieNodeSize(trie + at)) {
        const uint8_t* node = trie + at;
        const uint32_t failure = JaTrieFailure(node), depth = JaTrieDepth(node);
        if (!starts.Has(failure)) return false;
        if (at != 0 && failure != 0 &&
            (depths.rising ? failure >= depths.first[depth] : JaTrieDepth(trie + failure) >= depth)) {
            return false;
        }
        const uint8_t* child = JaTrieChildren(node);
        if (JaTrieArcCount(node) > 1 && *chainedLast) {
            bool seen = false;
            for (const uint8_t* arc = JaTrieArcs(node); arc != child; arc += kJaTrieArcBytes) {
                const bool chained = JaIsChained(c, get16be(arc));
                if (seen && !chained) *chainedLast = false;
                seen = seen || chained;
            }
        }
        const uint8_t* end = child + kJaTrieChildBytes * uint32_t{JaTrieChildCount(node)};
        for (; child != end; child += kJaTrieChildBytes) {
            const uint32_t offset = get32be(child + 4);
            if (offset == 0 || !starts.Has(offset)) return false;
        }
    }
    return true;
}

// The marks of the one look: for every 256 bytes of the trie a word of
// node starts and a word of offsets links name, side by side, a bit for
// each four bytes (a node's size is a multiple of four).
inline void MarkStart(uint64_t* marks, uint32_t offset) {
    marks[2 * (offset >> 8)] |= uint64_t{1} << (offset >> 2 & 63);
}
inline void MarkNamed(uint64_t* marks, uint32_t offset) {
    marks[2 * (offset >> 8) + 1] |= uint64_t{1} << (offset >> 2 & 63);
}

// What the one look leaves for the order of arcs, which needs every arc's
// states first: for each node of more than one arc, its arc count and the
// states its arcs leave, one after the other. A node of A arcs takes 12 +
// 12A bytes and 1 + A entries, so a trie of S bytes needs S / 12 of them.
struct ArcOrder {
    uint16_t* entries = nullptr;
    uint32_t count = 0;
};

// The one look at a trie whose nodes lie in the order of their depths (the
// converter lays it out breadth first): every node fits with its arcs and
// children and has a depth below 40, no node is shallower than one before
// it, and its arcs join valid states. As the depths rise, a node lies
// before the first node of its depth exactly when it is shallower, so a
// failure link (but the root's, which is never followed) must lead before
// the first node as deep as its own, held in a register. The offsets the
// child and failure links name are marked as they are met, and only at the
// end are they all asked to be node starts (NamedAreStarts): no read follows
// a link while the trie is walked once in order. Where the depths fall the
// answer is "not this layout" (false), and the two looks above decide. In
// `touched` each state has two bytes: left by an arc, reached by one; every
// node's arcs are written down in `order`.
__attribute__((noinline)) bool CheckRisingTrie(const uint8_t* trie, uint32_t size, uint32_t states, uint64_t* marks,
                                               uint8_t* touched, ArcOrder& order) {
    if (size < kJaTrieNodeBytes) return false;
    uint32_t deepest = JaTrieDepth(trie);
    uint32_t depthStart = 0;  // the first node as deep as `deepest`
    const uint32_t rootFailure = JaTrieFailure(trie);
    uint32_t offsets = rootFailure;  // every named offset, or'ed: their low bits must be clear
    uint16_t* const entries = order.entries;
    uint32_t count = 0;
    for (uint32_t at = 0; at < size;) {
        if (size - at < kJaTrieNodeBytes) return false;
        const uint8_t* node = trie + at;
        const uint32_t counts = get32be(node);  // the node's arc count and child count
        const uint32_t arcCount = counts >> 16, childCount = counts & 0xFFFF;
        const uint32_t depth = JaTrieDepth(node);
        const uint32_t bytes = kJaTrieNodeBytes + kJaTrieArcBytes * arcCount + kJaTrieChildBytes * childCount;
        if (bytes > size - at) return false;
        if (depth != deepest) {
            if (depth < deepest) return false;
            deepest = depth;
            depthStart = at;
        }
        MarkStart(marks, at);
        // The root's failure link was taken before the walk.
        const uint32_t failure = at != 0 ? JaTrieFailure(node) : 0;
        if (failure != 0 && failure >= depthStart) return false;
        MarkNamed(marks, failure);
        offsets |= failure;
        // Every node's arcs are written down; a node of one arc is written
        // over by the next.
        const uint8_t* arc = JaTrieArcs(node);
        entries[count] = static_cast<uint16_t>(arcCount);
        for (uint32_t k = 1; k <= arcCount; ++k, arc += kJaTrieArcBytes) {
            const uint32_t pair = get32be(arc);
            const uint32_t from = pair >> 16, to = pair & 0xFFFF;
            if (from - 1 >= states || to - 1 >= states) return false;
            touched[2 * from] = 1;
            touched[2 * to + 1] = 1;
            entries[count + k] = static_cast<uint16_t>(from);
        }
        if (arcCount > 1) count += 1 + arcCount;
        const uint8_t* end = arc + kJaTrieChildBytes * childCount;
        for (const uint8_t* child = arc; child != end; child += kJaTrieChildBytes) {
            const uint32_t link = get32be(child + 4);
            if (link - 1 >= size - 1) return false;  // the root, or past the trie
            MarkNamed(marks, link);
            offsets |= link;
        }
        at += bytes;
    }
    if (deepest >= kJaColumns || (offsets & 3) != 0 || rootFailure >= size) return false;
    MarkNamed(marks, rootFailure);
    order.count = count;
    return true;
}

// Whether every offset marked named is marked a node start too (`words`
// pairs of words).
bool NamedAreStarts(const uint64_t* marks, uint64_t words) {
    uint64_t stray = 0;
    for (uint64_t w = 0; w < words; ++w) stray |= marks[2 * w + 1] & ~marks[2 * w];
    return stray == 0;
}

// Whether each written node's arcs from chained states follow all its
// others.
bool ChainedArcsLast(const JaContext& c, const ArcOrder& order) {
    const uint8_t* const pattern = c.patternStates;
    const uint16_t* const entries = order.entries;
    for (uint32_t k = 0; k < order.count;) {
        const uint32_t arcCount = entries[k];
        bool seen = false;
        for (uint32_t i = 1; i <= arcCount; ++i) {
            const bool chained = pattern[entries[k + i]] == (kJaPatternTo | kJaPatternFrom);  // JaIsChained
            if (seen && !chained) return false;
            seen = seen || chained;
        }
        k += 1 + arcCount;
    }
    return true;
}

// Checks the pattern trie where it lies, so that the lattice may follow
// its links unchecked; the context reads it in place.
uint16_t LoadTrie(const Reader& r, uint64_t trieAt, uint64_t trieSize, JaContext& c) {
    if (trieSize == 0) return NLP_RC_OK;
    if (trieSize >= UINT32_MAX - kJaTrieNodeBytes) return kDamaged;
    const uint8_t* trie = r.base + trieAt;
    const uint32_t size = static_cast<uint32_t>(trieSize);
    const uint64_t words = trieSize / 256 + 1;
    const uint64_t n = uint64_t{c.stateCount} + 1;
    c.patternStates = JaAllocate<uint8_t>(n);
    if (c.patternStates == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    bool chainedLast = false;
    // The one look, with each state's marks side by side (left by an arc,
    // reached by one); without room for what it writes down the two looks
    // check the trie instead.
    uint64_t* marks = JaAllocate<uint64_t>(2 * words);
    uint8_t* touched = JaAllocate<uint8_t>(2 * n);
    ArcOrder order{JaAllocate<uint16_t>(trieSize / kJaTrieArcBytes + 1)};
    bool sound = marks != nullptr && touched != nullptr && order.entries != nullptr &&
                 CheckRisingTrie(trie, size, c.stateCount, marks, touched, order) && NamedAreStarts(marks, words);
    if (sound) {
        for (uint32_t s = 1; s < n; ++s) {
            c.patternStates[s] = static_cast<uint8_t>((touched[2 * s] != 0 ? kJaPatternFrom : 0) |
                                                      (touched[2 * s + 1] != 0 ? kJaPatternTo : 0));
        }
        chainedLast = ChainedArcsLast(c, order);
    }
    MemFree(marks);
    MemFree(touched);
    MemFree(order.entries);
    if (!sound) {
        // Another layout: both looks, from the start.
        NodeStarts starts{JaAllocate<uint64_t>(words), size};
        if (starts.bits == nullptr) return NLP_RC_LOAD_NO_MEMORY;
        Depths depths;
        sound = CheckTrieNodes(trie, c, starts, depths, c.patternStates) &&
                CheckTrieLinks(trie, c, starts, depths, &chainedLast);
        MemFree(starts.bits);
    }
    if (!sound) return kDamaged;
    c.trie = trie;
    c.trieSize = size;
    c.chainedArcsLast = chainedLast;
    return NLP_RC_OK;
}

uint16_t LoadFinalStates(const uint8_t* list, uint32_t size, JaContext& c, NlpSession* session) {
    c.finalFlags = JaAllocate<uint16_t>(uint64_t{c.stateCount} + 1);
    if (c.finalFlags == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    return ForEachLine(list, size, [&](const char* line, size_t length) -> uint16_t {
        size_t i = 0;
        while (i < length && IsBlank(line[i])) ++i;
        const uint32_t state = LeadingNumber(line + i, length - i);
        if (state == 0) return session != nullptr ? ErrInternal(*session, kStateNotNumber) : NLP_RC_INTERNAL;
        if (state > c.stateCount) return session != nullptr ? ErrInternal(*session, kStateTooLarge) : NLP_RC_INTERNAL;
        while (i < length && !IsBlank(line[i])) ++i;
        while (i < length && IsBlank(line[i])) ++i;
        size_t end = i;
        while (end < length && !IsBlank(line[end])) ++end;
        c.finalFlags[state] = end - i == 5 && std::memcmp(line + i, "FINAL", 5) == 0 ? 1 : 0;
        return NLP_RC_OK;
    });
}

// A heap copy of a name field, or null for a field that begins with '.'
// (or is empty). *failed on allocation failure.
char* NameCopy(const char* field, size_t length, bool* failed) {
    if (length == 0 || field[0] == '.') return nullptr;
    auto* copy = static_cast<char*>(MemAlloc(length + 1));
    if (copy == nullptr) {
        *failed = true;
        return nullptr;
    }
    std::memcpy(copy, field, length);
    copy[length] = '\0';
    return copy;
}

// The number a second name spells: its leading decimal digits, at most
// 65535.
uint16_t NameNumber(const char* text) {
    uint32_t value = 0;
    for (; text != nullptr && *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint32_t>(*text - '0');
        if (value > UINT16_MAX) value = UINT16_MAX;
    }
    return static_cast<uint16_t>(value);
}

// Each output code's JaOutput, from the names and classes the list gave it.
void MakeOutputs(JaContext& c) {
    for (uint32_t code = 0; code < kJaOutputCodes; ++code) {
        JaOutput& o = c.outputs[code];
        o.name = c.names1[code];
        o.nameLength = o.name != nullptr ? static_cast<uint32_t>(std::strlen(o.name)) : 0;
        o.number = NameNumber(c.names2[code]);
        o.marks = static_cast<uint8_t>((c.names2[code] != nullptr ? kJaOutputNumbered : 0) |
                                       (c.classChars[code] == '*' ? kJaOutputStarts : 0));
    }
}

uint16_t LoadOutputs(const uint8_t* list, uint32_t size, JaContext& c, NlpSession* session) {
    c.names1 = JaAllocate<char*>(kJaOutputCodes);
    c.names2 = JaAllocate<char*>(kJaOutputCodes);
    c.classChars = JaAllocate<uint8_t>(kJaOutputCodes);
    c.outputs = JaAllocate<JaOutput>(kJaOutputCodes);
    if (c.names1 == nullptr || c.names2 == nullptr || c.classChars == nullptr || c.outputs == nullptr) {
        return NLP_RC_LOAD_NO_MEMORY;
    }
    const uint16_t status = ForEachLine(list, size, [&](const char* line, size_t length) -> uint16_t {
        if (length > kJaMaxListLine) return session != nullptr ? ErrInternal(*session, kLineTooLong) : NLP_RC_INTERNAL;
        const uint32_t code = LeadingNumber(line, length);
        if (code >= kJaOutputCodes) {
            return session != nullptr ? ErrInternal(*session, kOutputTooLarge) : NLP_RC_INTERNAL;
        }
        // The fields between single blanks; a line with fewer than three
        // blanks leaves the missing fields empty.
        size_t blank[3];
        size_t found = 0;
        for (size_t i = 0; i < length && found < 3; ++i) {
            if (line[i] == ' ') blank[found++] = i;
        }
        const char* name1 = nullptr;
        const char* name2 = nullptr;
        size_t length1 = 0, length2 = 0;
        uint8_t cls = 0;
        if (found >= 1) {
            name1 = line + blank[0] + 1;
            length1 = (found >= 2 ? blank[1] : length) - blank[0] - 1;
        }
        if (found >= 2) {
            name2 = line + blank[1] + 1;
            length2 = (found >= 3 ? blank[2] : length) - blank[1] - 1;
        }
        if (found == 3 && blank[2] + 1 < length) cls = static_cast<uint8_t>(line[blank[2] + 1]);
        bool failed = false;
        char* copy1 = name1 != nullptr ? NameCopy(name1, length1, &failed) : nullptr;
        char* copy2 = name2 != nullptr ? NameCopy(name2, length2, &failed) : nullptr;
        if (failed) {
            MemFree(copy1);
            MemFree(copy2);
            return NLP_RC_LOAD_NO_MEMORY;
        }
        // A code listed again takes the new line's names.
        MemFree(c.names1[code]);
        MemFree(c.names2[code]);
        c.names1[code] = copy1;
        c.names2[code] = copy2;
        c.classChars[code] = cls;
        return NLP_RC_OK;
    });
    if (status == NLP_RC_OK) MakeOutputs(c);
    return status;
}

uint16_t LoadLattice(JaContext& c) {
    c.nodes = JaAllocate<JaLatticeNode>(kJaMaxNodes);
    c.columns = JaAllocate<JaColumnEntry>(uint64_t{kJaColumns} * (uint64_t{c.stateCount} + 1));
    c.pendingText = JaAllocate<char>(kJaMaxBytes + 1);
    c.cellCapacity = 1024;
    c.cells = JaAllocate<JaCell>(c.cellCapacity);
    if (c.nodes == nullptr || c.columns == nullptr || c.pendingText == nullptr || c.cells == nullptr) {
        return NLP_RC_LOAD_NO_MEMORY;
    }
    return NLP_RC_OK;
}

// Whether a dictionary's word list can give no word candidate: none of its
// classes has a tag number of 1 to 50, the word classes the lattice takes.
bool GivesNoWords(const DictDescriptor& d) {
    AnaImage image;
    if (!AnaImageOf(d, &image)) return true;
    for (uint32_t n = 1; n <= UINT16_MAX; ++n) {
        const uint8_t* record = AnaClassRecord(image, static_cast<uint16_t>(n));
        if (record == nullptr) return true;
        uint16_t number = 0;
        AnaTagCodeNumber(record, NLP_LANG_JAPANESE, &number);
        if (number >= kAnaFirstArcCategory && number <= kAnaLastArcCategory) return false;
    }
    return false;
}

uint16_t OpenJapanese(const EngineLoad& load, void** context) {
    auto* c = static_cast<JaContext*>(MemCalloc(1, sizeof(JaContext)));
    if (c == nullptr) return NLP_RC_LOAD_NO_MEMORY;
    const size_t size = load.imageEnd > load.engineData ? static_cast<size_t>(load.imageEnd - load.engineData) : 0;
    const uint16_t status = JaLoadData(load.engineData, size, c, load.session);
    if (status != NLP_RC_OK) {
        JaFreeContext(c);
        return status;
    }
    // Without memory for the index the engine works from the tables alone.
    JaBuildIndex(*c);
    if (load.slot != nullptr && load.slot->descriptor != nullptr) {
        c->ownDictionary = load.slot->descriptor;
        c->ownGivesNoWords = GivesNoWords(*load.slot->descriptor);
    }
    *context = c;
    return NLP_RC_OK;
}

uint16_t CloseJapanese(NlpSession& session, DictSlot&, void* context) {
    auto* c = static_cast<JaContext*>(context);
    if (session.textBuffer != nullptr && session.textBuffer->context == c) session.textBuffer->context = nullptr;
    JaFreeContext(c);
    return NLP_RC_OK;
}

}  // namespace

uint16_t JaLoadData(const uint8_t* section, size_t size, JaContext* context, NlpSession* session) {
    JaContext& c = *context;
    const Reader r{section, section != nullptr ? size : 0};
    if (!r.Has(0, kHeaderBytes)) return kDamaged;
    const uint64_t size0 = r.U32(0), size1 = r.U32(4), size2 = r.U32(8);
    if (!r.Has(kHeaderBytes, size0) || !r.Has(kHeaderBytes + size0, size1) ||
        !r.Has(kHeaderBytes + size0 + size1, size2) || size0 < kBinaryFixed) {
        return kDamaged;
    }
    const uint64_t binaryEnd = kHeaderBytes + size0;
    c.initialState = r.U16(12);
    c.finalState = r.U16(14);
    c.stateCount = r.U32(16);
    c.maxWordLength = r.U32(28);
    if (c.maxWordLength >= kJaColumns) {
        return session != nullptr ? ErrInternal(*session, kWordTooLong) : NLP_RC_INTERNAL;
    }
    uint16_t status = LoadTables(r, binaryEnd, c);
    if (status != NLP_RC_OK) return status;
    const uint64_t trieField = 32 + uint64_t{r.U32(20)} + r.U32(24);
    const uint64_t trieSize = r.U32(trieField);
    if (trieField + 4 + trieSize > binaryEnd) return kDamaged;
    status = LoadTrie(r, trieField + 4, trieSize, c);
    if (status != NLP_RC_OK) return status;
    status = LoadFinalStates(section + binaryEnd, static_cast<uint32_t>(size1), c, session);
    if (status != NLP_RC_OK) return status;
    status = LoadOutputs(section + binaryEnd + size1, static_cast<uint32_t>(size2), c, session);
    if (status != NLP_RC_OK) return status;
    return LoadLattice(c);
}

void JaFreeContext(JaContext* context) {
    if (context == nullptr) return;
    JaContext& c = *context;
    MemFree(c.classFirst);
    MemFree(c.transitions);
    MemFree(c.states);
    MemFree(c.emptyArcs);
    MemFree(c.finalFlags);
    MemFree(c.patternStates);
    for (uint32_t i = 0; i < kJaOutputCodes; ++i) {
        if (c.names1 != nullptr) MemFree(c.names1[i]);
        if (c.names2 != nullptr) MemFree(c.names2[i]);
    }
    MemFree(c.names1);
    MemFree(c.names2);
    MemFree(c.classChars);
    MemFree(c.outputs);
    MemFree(c.nodes);
    MemFree(c.columns);
    MemFree(c.cells);
    MemFree(c.path);
    MemFree(c.seeds);
    JaDropIndex(c);
    MemFree(c.pendingText);
    JaFreeSegments(c, c.head);
    while (c.spare != nullptr) {
        JaSegment* next = c.spare->next;
        MemFree(c.spare);
        c.spare = next;
    }
    MemFree(context);
}

extern const EngineOps kJapaneseEngine{"Japanese engine", OpenJapanese, CloseJapanese, nullptr, 0};

}  // namespace nlp
