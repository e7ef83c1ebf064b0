// The automaton's walk: mapping a word into input symbols, the depth-first
// search over the arcs with its explicit stack in the session's work area,
// and the readers of an accepted path's output. Called by verification,
// analysis (aut_analyse.cpp) and the Thai splitter (th_split.cpp).
//
// The stack: level 1 starts at START at input position 0. A level whose
// arc's label matches pushes the next level at the arc's target; its parent
// is this level when the arc is not the last of its state (this level then
// goes on with the next arc later), else this level's parent, so the search
// never returns to an exhausted state. A failed arc goes on with the next
// arc of its state, or, when it was the last, returns to the parent. Level
// k's `taken` is the arc its label matched on, so the levels below an END
// level spell the accepted path.
#include <algorithm>
#include <cstring>

#include "segment/aut_internal.h"
#include "segment/automaton.h"

namespace nlp {

namespace {

// A register action of symbol `b` at `position`: the EPS column when it
// names an action (no input taken), else the input symbol's column (one
// input symbol taken; none at the end of the input). Every register then
// takes the value at its offset + its old value; a 0 fails.
bool Act(const AutData& d, const AutWorkArea& w, uint8_t* registers, uint8_t b, uint32_t* position) {
    const uint16_t* row = d.actions + size_t{b} * d.actColumns;
    uint16_t action = row[d.epsilonColumn];
    bool consume = false;
    if (action == 0) {
        const uint8_t s = w.input[*position];
        if (s == kAutSymbolEndOfInput || s >= d.actColumns) return false;
        action = row[s];
        if (action == 0) return false;
        consume = true;
    }
    const uint16_t* offsets = d.actionOffsets + size_t{action} * d.registers;
    for (uint32_t k = 0; k < d.registers; ++k) {
        const uint32_t at = uint32_t{offsets[k]} + registers[k];
        if (at >= d.valueCount || d.values[at] == 0) return false;
        registers[k] = d.values[at];
    }
    if (consume) ++*position;
    return true;
}

// A path ends with every register at a value its accepted string marks.
bool RegistersAccepted(const AutData& d, const uint8_t* registers) {
    for (uint32_t k = 0; k < d.registers; ++k) {
        const uint8_t v = registers[k];
        if (v >= d.acceptedLength[k] || d.accepted[d.acceptedStart[k] + v] == 0) return false;
    }
    return true;
}

// At a word boundary the class of the word just ended must be among the
// successors of the class state (any class when the state is 0); the
// successor's next class, or else the word's own class, becomes the state
// the following word is checked against. A word that took no arc with a
// class is not checked.
bool FollowsClasses(const AutData& d, AutLevel& level) {
    const uint16_t word = level.wordClass;
    if (word == 0) return true;
    uint16_t state = word;
    if (level.classState != 0) {
        const uint32_t start = d.successorStart[level.classState];
        const uint32_t count = d.successorCount[level.classState];
        uint32_t j = 0;
        while (j < count && d.successors[start + j] != word) ++j;
        if (j == count) return false;
        if (d.nextClasses[start + j] != 0) state = d.nextClasses[start + j];
    }
    level.classState = state;
    level.wordClass = 0;
    return true;
}

}  // namespace

bool AutMapInput(const AutData& d, AutWorkArea& w, const uint8_t* word, uint32_t length) {
    if (length > kAutMaxLevels) return false;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t symbol = AutSymbolOf(d, word[i]);
        if (symbol == 0) return false;
        w.input[i] = symbol;
    }
    w.input[length] = kAutSymbolEndOfInput;
    std::memset(w.stops, 1, length + 1);
    w.start = 0;
    return true;
}

void AutMapOutput(const AutData& d, uint8_t* text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) text[i] = d.outputMap[text[i]];
}

namespace {

// The walk, for sections with registers or constraints or neither.
template <bool registers, bool classes>
void Walk(const AutData& d, AutWorkArea& w) {
    AutClearWalk(w);
    const uint32_t maxResults = std::clamp<uint32_t>(w.maxResults, 1, kAutMaxResults);
    AutLevel* lv = w.levels;

    uint32_t level = 1;
    lv[1].arc = d.start;
    lv[1].parent = 0;
    lv[1].position = static_cast<uint16_t>(w.start);
    lv[1].classState = 0;
    lv[1].wordClass = 0;
    if constexpr (registers) std::memset(w.registers[1], 1, d.registers);

    while (level != 0) {
        if (level + 1 >= kAutMaxLevels || w.steps >= kAutMaxSteps) {
            w.stopped = true;
            return;
        }
        ++w.steps;
        AutLevel& cur = lv[level];

        if (cur.arc == d.end) {
            if (w.input[cur.position] == kAutSymbolEndOfInput && (!registers || RegistersAccepted(d, w.registers[level]))) {
                AutPath& path = w.results[w.resultCount];
                path.length = static_cast<uint16_t>(level - 1);
                for (uint32_t k = 1; k < level; ++k) {
                    path.arcs[k - 1] = lv[k].taken;
                    path.flags[k - 1] = lv[k].flags;
                }
                if (++w.resultCount >= maxResults) return;
            }
            level = cur.parent;  // END ends its state
            continue;
        }

        uint32_t arc = cur.arc;
        if (!AutReachArc(d, w, cur.position, &arc)) {  // no arc for the input symbol: the level fails as a last arc
            level = cur.parent;
            continue;
        }
        const AutArc* a = &d.arcTable[arc];
        const uint8_t flags = a->flags;

        AutLevel& child = lv[level + 1];
        if constexpr (registers) std::memcpy(w.registers[level + 1], w.registers[level], d.registers);
        if constexpr (classes) {
            child.classState = cur.classState;
            child.wordClass = d.arcClasses[arc] != 0 ? d.arcClasses[arc] : cur.wordClass;
        }
        uint32_t position = cur.position;
        bool matched = true;
        const uint8_t* p = nullptr;
        const uint8_t* end = nullptr;
        AutMatchedPart(d, arc, &p, &end);
        const uint8_t kind = registers || classes ? kAutKindGeneral : flags & kAutKindMask;
        if (kind != kAutKindGeneral) {
            const AutMatch match = AutMatchKind(w, kind, p, end, &position);
            matched = match != AutMatch::kFails;
            if (match == AutMatch::kBoundary) w.boundaryProgress = std::max(w.boundaryProgress, position);
            p = end;
        }
        for (; p < end; ++p) {
            const uint8_t b = *p;
            const uint8_t c = d.symbolClass[b];
            if ((c & kAutClassMatched) != 0) {
                if (b == kAutSymbolWordEnd) {
                    if (w.input[position] != kAutSymbolEndOfInput) {
                        matched = false;
                        break;
                    }
                } else if (registers) {
                    if (!Act(d, w, w.registers[level + 1], b, &position)) {
                        matched = false;
                        break;
                    }
                } else if ((c & kAutClassLiteral) != 0) {
                    if (w.input[position] != b) {
                        matched = false;
                        break;
                    }
                    ++position;
                }
            }
            if (b == kAutSymbolBoundary && w.stops[position] == 0) {
                matched = false;
                break;
            }
            if (b == kAutSymbolWordEnd || b == kAutSymbolBoundary) {
                if constexpr (classes) {
                    if (!FollowsClasses(d, child)) {
                        matched = false;
                        break;
                    }
                    w.progress = std::max(w.progress, position);
                }
                if (b == kAutSymbolBoundary) w.boundaryProgress = std::max(w.boundaryProgress, position);
            }
        }

        const bool last = AutLastArc(d, arc);
        if (matched) {
            cur.taken = arc;
            cur.flags = flags & kAutArcFileFlags;
            AutPushLevel(cur, child, level, arc, a->target, position, last);
            if constexpr (!classes) w.progress = std::max(w.progress, position);
            ++level;
        } else if (!last) {
            cur.arc = arc + 1;
        } else {
            level = cur.parent;
        }
    }
}

}  // namespace

uint32_t AutPathWords(const AutData& d, const AutPath& path) {
    uint32_t words = 1;
    for (uint32_t k = 0; k < path.length; ++k) words += AutArcWords(d, path.arcs[k]);
    return words;
}

void AutWalk(const AutData& d, AutWorkArea& w) {
    if (d.registers != 0) {
        d.classes != 0 ? Walk<true, true>(d, w) : Walk<true, false>(d, w);
    } else {
        d.classes != 0 ? Walk<false, true>(d, w) : Walk<false, false>(d, w);
    }
}

}  // namespace nlp
