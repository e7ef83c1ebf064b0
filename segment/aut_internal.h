// What the automaton's walks share inside segment/: how a level reaches
// the arc it tries through dispatch rows, and how the labels whose kind
// the open found (literals, the word end, a word boundary) are matched.
// Used by AutWalk (aut_walk.cpp) and the fewest-words search
// (aut_fewest.cpp), so that both try an arc alike.
#ifndef NLP_SEGMENT_AUT_INTERNAL_H
#define NLP_SEGMENT_AUT_INTERNAL_H

#include <cstdint>
#include <cstring>

#include "segment/automaton.h"

namespace nlp {

// What a walk reports, cleared before it begins.
inline void AutClearWalk(AutWorkArea& w) {
    w.resultCount = 0;
    w.progress = 0;
    w.boundaryProgress = 0;
    w.steps = 0;
    w.stopped = false;
}

// The tables a walk reads as it tries arcs, copied once into a local: the
// walk's byte stores into the work area cannot change a local, so its
// fields stay where the compiler put them instead of being read again
// after every store.
struct AutTables {
    const AutArc* arcs = nullptr;
    const uint8_t* dispatch = nullptr;
    uint32_t rowWidth = 0;
    const uint8_t* pool = nullptr;
    const uint32_t* labels = nullptr;
    const uint8_t* input = nullptr;
    const uint8_t* stops = nullptr;
};

inline AutTables AutTablesOf(const AutData& d, const AutWorkArea& w) {
    return AutTables{d.arcTable, d.dispatch, d.rowWidth, d.pool, d.labels, w.input, w.stops};
}

// Follows the dispatch arcs from *arc by the input symbol at `position` to
// the arc that takes it; false when a dispatch row has no arc for the
// symbol (the level then fails as at a last arc).
inline bool AutReachArc(const AutTables& t, uint32_t position, uint32_t* arc) {
    const AutArc* a = &t.arcs[*arc];
    while ((a->flags & kAutArcDispatch) != 0) {
        const uint8_t distance = t.dispatch[size_t{a->target} * t.rowWidth + t.input[position]];
        if (distance == 0) return false;
        *arc += distance;
        a = &t.arcs[*arc];
    }
    return true;
}

inline bool AutReachArc(const AutData& d, const AutWorkArea& w, uint32_t position, uint32_t* arc) {
    return AutReachArc(AutTablesOf(d, w), position, arc);
}

// The matched part of arc `arc`'s label: [*begin, *end).
inline void AutMatchedPart(const AutData& d, uint32_t arc, const uint8_t** begin, const uint8_t** end) {
    const AutArc& a = d.arcTable[arc];
    if (a.length != kAutLabelInPool) {
        *begin = a.text;
        *end = a.text + a.length;
        return;
    }
    uint32_t length = 0;
    std::memcpy(&length, a.text, sizeof length);
    *begin = d.pool + d.labels[arc];
    *end = *begin + length;
}

// How a label of a kind the open found matches at a position.
enum class AutMatch : uint8_t {
    kFails,
    kMatches,
    kBoundary,  // a word boundary, passed at the position
};

// Matches the label [p, end) of kind `kind` (kAutKindLiterals,
// kAutKindWordEnd or kAutKindBoundary) at *position, which moves past the
// literals it matches. A word boundary is passed only where area.stops
// allows one.
inline AutMatch AutMatchKind(const AutWorkArea& w, uint8_t kind, const uint8_t* p, const uint8_t* end,
                             uint32_t* position) {
    if (kind == kAutKindLiterals) {
        // The input ends with symbol 0, which no literal equals.
        const uint8_t* in = w.input + *position;
        for (const uint8_t* q = p; q < end; ++q, ++in) {
            if (*in != *q) return AutMatch::kFails;
        }
        *position += static_cast<uint32_t>(end - p);
        return AutMatch::kMatches;
    }
    if (kind == kAutKindWordEnd) return w.input[*position] == kAutSymbolEndOfInput ? AutMatch::kMatches : AutMatch::kFails;
    return w.stops[*position] != 0 ? AutMatch::kBoundary : AutMatch::kFails;
}

// AutMatchKind for the label of arc `arc` (of a kind the open found), the
// literals kept in the arc itself compared there at once.
inline AutMatch AutMatchArc(const AutTables& t, uint32_t arc, uint32_t* position) {
    const AutArc& a = t.arcs[arc];
    const uint8_t kind = a.flags & kAutKindMask;
    const uint8_t* in = t.input + *position;
    if (kind == kAutKindLiterals) {
        // The input ends with symbol 0, which no literal equals.
        // A label of literals holds one at least.
        if (a.length != kAutLabelInPool) {
            if (in[0] != a.text[0]) return AutMatch::kFails;
            for (uint32_t k = 1; k < a.length; ++k) {
                if (in[k] != a.text[k]) return AutMatch::kFails;
            }
            *position += a.length;
            return AutMatch::kMatches;
        }
        uint32_t length = 0;
        std::memcpy(&length, a.text, sizeof length);
        const uint8_t* p = t.pool + t.labels[arc];
        for (uint32_t k = 0; k < length; ++k) {
            if (in[k] != p[k]) return AutMatch::kFails;
        }
        *position += length;
        return AutMatch::kMatches;
    }
    if (kind == kAutKindWordEnd) return in[0] == kAutSymbolEndOfInput ? AutMatch::kMatches : AutMatch::kFails;
    return t.stops[*position] != 0 ? AutMatch::kBoundary : AutMatch::kFails;
}

inline AutMatch AutMatchArc(const AutData& d, const AutWorkArea& w, uint32_t arc, uint32_t* position) {
    return AutMatchArc(AutTablesOf(d, w), arc, position);
}

// The word boundaries that a path taking arc `arc` passes there: those of
// its output part. Of a label that is one string (matched and read as
// output) the kind the open gave it tells without reading it: a boundary
// alone, or literals or the word end without one.
inline uint32_t AutArcWords(const AutData& d, uint32_t arc) {
    const uint8_t flags = d.arcTable[arc].flags;
    if (d.wordsInFlags) return (flags & kAutArcAddsWord) != 0 ? 1 : 0;
    const uint8_t kind = flags & kAutKindMask;
    if ((flags & kAutArcWholeLabel) != 0 && kind != kAutKindGeneral) return kind == kAutKindBoundary ? 1 : 0;
    uint32_t words = 0;
    for (const uint8_t* p = AutOutputPart(d, arc); *p != 0; ++p) words += *p == kAutSymbolBoundary;
    return words;
}

// Links `child`, the level after `cur` (at `level`) took arc `arc`,
// reaching `position`: `cur` goes on at its next arc, or, after its last,
// the child returns straight to cur's parent.
inline void AutLinkLevel(AutLevel& cur, AutLevel& child, uint32_t level, uint32_t arc, uint32_t position,
                         bool last) {
    child.position = static_cast<uint16_t>(position);
    if (!last) {
        cur.arc = arc + 1;
        child.parent = static_cast<uint16_t>(level);
    } else {
        child.parent = cur.parent;
    }
}

// AutLinkLevel for a child that begins at `target`, its first arc.
inline void AutPushLevel(AutLevel& cur, AutLevel& child, uint32_t level, uint32_t arc, uint32_t target,
                         uint32_t position, bool last) {
    child.arc = target;
    AutLinkLevel(cur, child, level, arc, position, last);
}

// Whether the arc ends its state's list of arcs.
inline bool AutLastArc(const AutData& d, uint32_t arc) {
    return (d.arcTable[arc].flags & kAutArcEndsList) != 0;
}

}  // namespace nlp

#endif  // NLP_SEGMENT_AUT_INTERNAL_H
