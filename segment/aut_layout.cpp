// The in-memory order of the automaton's arcs, chosen at the open
// (AutPackArcs, called by AutLoadData once the tables are checked). Every
// walk begins at START, so the lists of the states the walk reaches in its
// first arcs from START are read at nearly every input position: they stay
// breadth first at the front, in the order a walk meets them, as the
// tool-made files already lay them out. Below them the lists are laid out
// depth first, each state followed by its first arc's state and the states
// below it, so that the few states a word goes through after its first
// letters share cache lines instead of lying one to a line across the
// table. The dispatch rows follow in the order their arcs then come.
//
// Lists move whole: an arc is followed by the next one only inside its
// list (up to kAutArcEndsList), and a list reaches on to the end of the
// furthest list a dispatch row inside it leads to. Each arc's tables move
// with it and every target is renumbered, so a walk tries the same arcs in
// the same order; only the numbers it records differ, and every reader of
// those numbers reads the tables in memory.
#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "segment/automaton.h"

namespace nlp {

namespace {

// How many arcs from START the lists laid out breadth first lie (the list
// of START and those of the states up to that many arcs below it).
constexpr uint32_t kPackedDepth = 2;
constexpr uint8_t kPlaced = 1;

// The scratch tables of one packing, freed with it.
struct Scratch {
    uint32_t* listOf = nullptr;     // ARCS: the list an arc belongs to
    uint32_t* listStart = nullptr;  // LISTS + 1: each list's first arc, in the file's order
    uint32_t* order = nullptr;      // LISTS: the lists in their new order
    uint32_t* newStart = nullptr;   // LISTS: each list's first arc in the new order
    uint32_t* rowOrder = nullptr;   // ROWS: old row -> new row (UINT32_MAX: not reached yet)
    uint32_t* stack = nullptr;      // ARCS + 1: the depth-first search's
    uint8_t* seen = nullptr;        // LISTS: kPlaced once in the order
    uint8_t* moved = nullptr;       // ARCS x the widest arc table entry, or the rows
    uint32_t lists = 0;

    ~Scratch() {
        MemFree(listOf);
        MemFree(listStart);
        MemFree(order);
        MemFree(newStart);
        MemFree(rowOrder);
        MemFree(stack);
        MemFree(seen);
        MemFree(moved);
    }
};

// The lists of the arcs: from an arc a walk can begin a list at, up to
// the arc that ends its state's list, and on to the end of the list of the
// furthest arc a dispatch row inside leads to.
void FindLists(const AutData& d, Scratch& s) {
    uint32_t list = 0, reach = 0;
    s.listStart[0] = 0;
    for (uint32_t a = 0; a < d.arcs; ++a) {
        s.listOf[a] = list;
        const AutArc& arc = d.arcTable[a];
        if ((arc.flags & kAutArcDispatch) != 0) {
            const uint8_t* row = d.dispatch + size_t{arc.target} * d.rowWidth;
            reach = std::max<uint32_t>(reach, a + *std::max_element(row, row + d.rowWidth));
        }
        if ((arc.flags & kAutArcEndsList) != 0 && a >= reach) s.listStart[++list] = a + 1;
    }
    s.lists = list;
}

// Appends to the order the lists below `list` not met yet, depth first
// (each list followed by the lists of its first arc's target and below
// it, then its second arc's...).
uint32_t AppendDepthFirst(const AutData& d, Scratch& s, uint32_t list, uint32_t count) {
    uint32_t* const stack = s.stack;
    uint32_t pending = 0;
    stack[pending++] = list;
    while (pending != 0) {
        const uint32_t at = stack[--pending];
        if (s.seen[at] == kPlaced) continue;
        s.seen[at] = kPlaced;
        s.order[count++] = at;
        // Each list is taken once and pushes each of its arcs' targets
        // once: the pushes stay within ARCS.
        for (uint32_t a = s.listStart[at + 1]; a-- > s.listStart[at];) {
            const AutArc& arc = d.arcTable[a];
            if ((arc.flags & kAutArcDispatch) != 0 || arc.target >= d.arcs) continue;
            const uint32_t to = s.listOf[arc.target];
            if (s.seen[to] == 0) stack[pending++] = to;
        }
    }
    return count;
}

// The new order of the lists: breadth first from START's down to
// kPackedDepth arcs, then depth first below them, then the lists no walk
// reaches in the file's order.
void OrderLists(const AutData& d, Scratch& s) {
    uint32_t count = 0;
    s.order[count++] = s.listOf[d.start];
    s.seen[s.listOf[d.start]] = kPlaced;
    uint32_t next = 0;
    for (uint32_t depth = 0; depth < kPackedDepth; ++depth) {
        const uint32_t levelEnd = count;
        for (; next < levelEnd; ++next) {
            const uint32_t list = s.order[next];
            for (uint32_t a = s.listStart[list]; a < s.listStart[list + 1]; ++a) {
                const AutArc& arc = d.arcTable[a];
                if ((arc.flags & kAutArcDispatch) != 0 || arc.target >= d.arcs) continue;
                const uint32_t to = s.listOf[arc.target];
                if (s.seen[to] != 0) continue;
                s.seen[to] = kPlaced;
                s.order[count++] = to;
            }
        }
    }
    // The lists of the last level packed are placed; their children are
    // the roots of the depth-first search.
    const uint32_t packed = count;
    for (uint32_t k = next; k < packed; ++k) {
        const uint32_t list = s.order[k];
        for (uint32_t a = s.listStart[list]; a < s.listStart[list + 1]; ++a) {
            const AutArc& arc = d.arcTable[a];
            if ((arc.flags & kAutArcDispatch) != 0 || arc.target >= d.arcs) continue;
            const uint32_t to = s.listOf[arc.target];
            if (s.seen[to] == 0) count = AppendDepthFirst(d, s, to, count);
        }
    }
    for (uint32_t list = 0; list < s.lists; ++list) {
        if (s.seen[list] == 0) s.order[count++] = list;
    }
    uint32_t at = 0;
    for (uint32_t k = 0; k < s.lists; ++k) {
        const uint32_t list = s.order[k];
        s.newStart[list] = at;
        at += s.listStart[list + 1] - s.listStart[list];
    }
}

uint32_t NewArc(const Scratch& s, uint32_t arc) {
    const uint32_t list = s.listOf[arc];
    return s.newStart[list] + (arc - s.listStart[list]);
}

// Moves each entry of a per-arc table to its arc's new place.
template <typename T>
void MoveArcTable(const AutData& d, const Scratch& s, T* table) {
    T* moved = reinterpret_cast<T*>(s.moved);
    for (uint32_t a = 0; a < d.arcs; ++a) moved[NewArc(s, a)] = table[a];
    std::memcpy(table, moved, size_t{d.arcs} * sizeof(T));
}

// Renumbers the targets and START, and moves the rows to the order in
// which the arcs, in their new order, dispatch through them.
void Renumber(AutData& d, Scratch& s) {
    for (uint32_t a = 0; a < d.arcs; ++a) {
        AutArc& arc = d.arcTable[a];
        if ((arc.flags & kAutArcDispatch) == 0 && arc.target < d.arcs) {
            arc.target = static_cast<uint16_t>(NewArc(s, arc.target));
        }
    }
    d.start = NewArc(s, d.start);
    for (uint32_t r = 0; r < d.rows; ++r) s.rowOrder[r] = UINT32_MAX;
    uint32_t rows = 0;
    for (uint32_t a = 0; a < d.arcs; ++a) {
        const AutArc& arc = d.arcTable[a];
        if ((arc.flags & kAutArcDispatch) != 0 && s.rowOrder[arc.target] == UINT32_MAX) s.rowOrder[arc.target] = rows++;
    }
    for (uint32_t r = 0; r < d.rows; ++r) {
        if (s.rowOrder[r] == UINT32_MAX) s.rowOrder[r] = rows++;
    }
    for (uint32_t r = 0; r < d.rows; ++r) {
        std::memcpy(s.moved + size_t{s.rowOrder[r]} * d.rowWidth, d.dispatch + size_t{r} * d.rowWidth, d.rowWidth);
    }
    std::memcpy(d.dispatch, s.moved, size_t{d.rows} * d.rowWidth);
    for (uint32_t a = 0; a < d.arcs; ++a) {
        AutArc& arc = d.arcTable[a];
        if ((arc.flags & kAutArcDispatch) != 0) arc.target = static_cast<uint16_t>(s.rowOrder[arc.target]);
    }
}

}  // namespace

void AutPackArcs(AutData& d) {
    // Every arc number and row must fit a target, and END must be no arc.
    if (d.arcs == 0 || d.arcs > UINT16_MAX || d.rows > UINT16_MAX + 1u || d.end < d.arcs || d.start >= d.arcs) {
        return;
    }
    Scratch s;
    const size_t movedBytes = std::max(size_t{d.arcs} * sizeof(AutArc), size_t{d.rows} * d.rowWidth);
    s.listOf = static_cast<uint32_t*>(MemCalloc(d.arcs, sizeof(uint32_t)));
    s.listStart = static_cast<uint32_t*>(MemCalloc(size_t{d.arcs} + 1, sizeof(uint32_t)));
    s.order = static_cast<uint32_t*>(MemCalloc(d.arcs, sizeof(uint32_t)));
    s.newStart = static_cast<uint32_t*>(MemCalloc(d.arcs, sizeof(uint32_t)));
    s.rowOrder = static_cast<uint32_t*>(MemCalloc(std::max<size_t>(d.rows, 1), sizeof(uint32_t)));
    s.stack = static_cast<uint32_t*>(MemCalloc(size_t{d.arcs} + 1, sizeof(uint32_t)));
    s.seen = static_cast<uint8_t*>(MemCalloc(d.arcs, 1));
    s.moved = static_cast<uint8_t*>(MemCalloc(std::max<size_t>(movedBytes, 1), 1));
    if (s.listOf == nullptr || s.listStart == nullptr || s.order == nullptr || s.newStart == nullptr ||
        s.rowOrder == nullptr || s.stack == nullptr || s.seen == nullptr || s.moved == nullptr) {
        return;  // the file's order serves as well
    }
    FindLists(d, s);
    OrderLists(d, s);
    MoveArcTable(d, s, d.arcTable);
    MoveArcTable(d, s, d.labels);
    MoveArcTable(d, s, d.outputAt);
    MoveArcTable(d, s, d.splitBytes);
    if (d.arcClasses != nullptr) MoveArcTable(d, s, d.arcClasses);
    Renumber(d, s);
}

}  // namespace nlp
