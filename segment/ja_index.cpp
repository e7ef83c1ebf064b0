// The index of a loaded Japanese engine section (JaIndex in japanese.h):
// which states' cells are made when asked for, with the empty arc each
// takes from each state that reaches it, the empty arcs the walk still
// takes, the trie's root children and the states of unknown words in
// progress.
#include <cstring>

#include "base/memory.h"
#include "segment/japanese.h"

namespace nlp {

namespace {

constexpr uint32_t kRootCharacters = 65536;
// The rows x columns tables are left out (and the lazy states with them)
// past this many entries.
constexpr uint64_t kMostTableEntries = uint64_t{1} << 24;

void Fill(uint32_t* values, uint64_t count, uint32_t value) {
    for (uint64_t i = 0; i < count; ++i) values[i] = value;
}

// Also gives `sourceRow` (N + 1, the caller frees it): the row of each
// state with empty arcs into lazy states, or kJaEnd.
bool BuildLazyStates(const JaContext& c, JaIndex& x, uint32_t*& sourceRow) {
    const uint64_t n = uint64_t{c.stateCount} + 1;
    uint8_t* target = JaAllocate<uint8_t>(n);      // a transition or pattern arc leads to it
    uint8_t* fedEmpty = JaAllocate<uint8_t>(n);    // an empty arc leads to it
    x.lazy = JaAllocate<uint8_t>(n);
    sourceRow = JaAllocate<uint32_t>(n);
    x.lazyAt = JaAllocate<uint32_t>(n);
    x.eager = JaAllocate<JaStateArcs>(n);
    // States may share their empty arcs: each state's are listed apart.
    uint64_t listed = 0;
    for (uint32_t s = 1; s <= c.stateCount; ++s) listed += c.states[s].count;
    x.eagerArcs = listed <= UINT32_MAX ? JaAllocate<uint32_t>(listed) : nullptr;
    bool ok = target != nullptr && fedEmpty != nullptr && x.lazy != nullptr && sourceRow != nullptr &&
              x.lazyAt != nullptr && x.eager != nullptr && x.eagerArcs != nullptr;
    if (ok) {
        for (uint32_t t = 0; t < c.transitionCount; ++t) target[c.transitions[t].to] = 1;
        for (uint32_t s = 1; s <= c.stateCount && c.patternStates != nullptr; ++s) {
            if ((c.patternStates[s] & kJaPatternTo) != 0) target[s] = 1;
        }
        for (uint32_t s = 1; s <= c.stateCount; ++s) {
            const JaEmptyArc* arc = c.emptyArcs + c.states[s].first;
            const JaEmptyArc* const end = arc + c.states[s].count;
            for (; arc != end; ++arc) fedEmpty[arc->to] = 1;
        }
        for (uint32_t s = 1; s <= c.stateCount; ++s) {
            x.lazy[s] = target[s] == 0 && s != c.initialState && c.states[s].count == 0 ? 1 : 0;
        }
        // A lazy state's cells come only from cells no empty arc makes.
        for (uint32_t s = 1; s <= c.stateCount; ++s) {
            if (fedEmpty[s] == 0) continue;
            for (uint32_t e = 0; e < c.states[s].count; ++e) x.lazy[c.emptyArcs[c.states[s].first + e].to] = 0;
        }
        // Rows: the states with empty arcs into lazy states; columns: the
        // lazy states.
        uint32_t rows = 0;
        Fill(sourceRow, n, kJaEnd);
        Fill(x.lazyAt, n, kJaEnd);
        for (uint32_t s = 1; s <= c.stateCount; ++s) {
            if (x.lazy[s] != 0) x.lazyAt[s] = x.columns++;
            for (uint32_t e = 0; e < c.states[s].count && sourceRow[s] == kJaEnd; ++e) {
                if (x.lazy[c.emptyArcs[c.states[s].first + e].to] != 0) sourceRow[s] = rows++;
            }
        }
        const uint64_t entries = uint64_t{rows} * x.columns;
        if (entries > kMostTableEntries) {
            std::memset(x.lazy, 0, n);  // no lazy states: every arc walked
            Fill(sourceRow, n, kJaEnd);
            Fill(x.lazyAt, n, kJaEnd);
            rows = x.columns = 0;
        }
        const uint64_t tableEntries = uint64_t{rows} * x.columns;
        x.rows = rows;
        // Columns become offsets: offsets stay below 2^24.
        for (uint32_t s = 1; s <= c.stateCount; ++s) {
            if (x.lazyAt[s] != kJaEnd) x.lazyAt[s] *= rows;
        }
        x.arcCost = JaAllocate<uint32_t>(tableEntries);
        x.arcOutput = JaAllocate<uint32_t>(tableEntries);
        x.firstArc = JaAllocate<uint32_t>(tableEntries);
        ok = x.arcCost != nullptr && x.arcOutput != nullptr && x.firstArc != nullptr;
        if (ok) {
            Fill(x.arcCost, tableEntries, UINT32_MAX);
            Fill(x.firstArc, tableEntries, kJaEnd);
            uint32_t eagerCount = 0;
            for (uint32_t s = 1; s <= c.stateCount; ++s) {
                x.eager[s].first = eagerCount;
                for (uint32_t e = 0; e < c.states[s].count; ++e) {
                    const uint32_t arc = c.states[s].first + e;
                    const uint32_t to = c.emptyArcs[arc].to;
                    if (x.lazy[to] == 0) {
                        x.eagerArcs[eagerCount++] = arc;
                        continue;
                    }
                    const uint64_t at = uint64_t{x.lazyAt[to]} + sourceRow[s];
                    const bool first = x.firstArc[at] == kJaEnd;
                    if (first) x.firstArc[at] = arc;
                    if (first || c.emptyArcs[arc].cost < x.arcCost[at]) {
                        x.arcCost[at] = c.emptyArcs[arc].cost;
                        x.arcOutput[at] = c.emptyArcs[arc].output;
                    }
                    if (c.emptyArcs[arc].cost > x.dearestArc) x.dearestArc = c.emptyArcs[arc].cost;
                }
                x.eager[s].count = eagerCount - x.eager[s].first;
            }
            x.eagerArcCount = eagerCount;
        }
    }
    MemFree(target);
    MemFree(fedEmpty);
    return ok;
}

bool BuildTrieIndex(const JaContext& c, JaIndex& x) {
    x.chained = JaAllocate<uint8_t>(uint64_t{c.stateCount} + 1);
    if (x.chained == nullptr) return false;
    if (c.trie == nullptr) return true;
    x.rootChildren = JaAllocate<uint32_t>(kRootCharacters);
    if (x.rootChildren == nullptr) return false;
    // The child the binary search finds: when the root's children are in
    // strict order, each is the one of its character.
    Fill(x.rootChildren, kRootCharacters, kJaEnd);
    const uint8_t* child = JaTrieChildren(c.trie);
    bool ordered = true;
    for (uint32_t k = 0; k < JaTrieChildCount(c.trie); ++k, child += kJaTrieChildBytes) {
        if (k > 0 && get16be(child) <= get16be(child - kJaTrieChildBytes)) ordered = false;
        x.rootChildren[get16be(child)] = get32be(child + 4);
    }
    if (!ordered) {
        for (uint32_t ch = 0; ch < kRootCharacters; ++ch) x.rootChildren[ch] = JaFindChild(c, 0, static_cast<uint16_t>(ch));
    }
    // Chained states.
    for (uint32_t s = 1; s <= c.stateCount; ++s) {
        x.chained[s] = JaIsChained(c, s) ? 1 : 0;
    }
    return true;
}

// Each state's role word, once its row and whether it is chained are known
// (rows stay below 2^24, so a row fits beside the chained bit).
bool BuildCellRoles(const JaContext& c, JaIndex& x, const uint32_t* sourceRow) {
    x.cellRole = JaAllocate<uint32_t>(uint64_t{c.stateCount} + 1);
    if (x.cellRole == nullptr) return false;
    for (uint32_t s = 0; s <= c.stateCount; ++s) {
        const uint32_t row = sourceRow[s] == kJaEnd ? kJaNoRow : sourceRow[s];
        x.cellRole[s] = row | (x.chained[s] != 0 ? kJaChainedRole : 0);
    }
    return true;
}

}  // namespace

bool JaBuildIndex(JaContext& c) {
    JaDropIndex(c);
    auto* x = static_cast<JaIndex*>(MemCalloc(1, sizeof(JaIndex)));
    if (x == nullptr) return false;
    c.index = x;
    // The states' rows are wanted only until their roles are known.
    uint32_t* sourceRow = nullptr;
    const bool ok = BuildLazyStates(c, *x, sourceRow) && BuildTrieIndex(c, *x) && BuildCellRoles(c, *x, sourceRow);
    MemFree(sourceRow);
    if (!ok) JaDropIndex(c);
    return ok;
}

void JaDropIndex(JaContext& c) {
    JaIndex* x = c.index;
    if (x == nullptr) return;
    MemFree(x->lazy);
    MemFree(x->lazyAt);
    MemFree(x->arcCost);
    MemFree(x->arcOutput);
    MemFree(x->firstArc);
    MemFree(x->eager);
    MemFree(x->eagerArcs);
    MemFree(x->rootChildren);
    MemFree(x->chained);
    MemFree(x->cellRole);
    MemFree(x);
    c.index = nullptr;
}

}  // namespace nlp
