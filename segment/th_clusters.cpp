// Thai character clusters: where, in a run of letter codes, a cluster
// begins. The Thai splitter cuts a run only there; the clusters are those
// of tables/th_cluster_tables.h (tools/gen_th_clusters.py gives the rules).
#include <cstdint>
#include <cstring>

#include "segment/thai_split.h"
#include "tables/th_cluster_tables.h"

namespace nlp {

namespace {

// The cluster automaton with its columns of classes, built once, small
// enough to stay in the first-level cache beside the walk's tables. A cell
// of a state and a column gives the next state and whether the letters
// matched so far, up to the state, end a cluster before a letter of that
// column: a letter costs one look-up of its column and one of its cell.
// Two columns follow the classes: that of code 0 inside a run, which ends
// every match and begins no syllable, and that of the end of the run,
// before which every match that may end ends.
constexpr uint32_t kZeroColumn = kThClusterClassCount;
constexpr uint32_t kRunEndColumn = kThClusterClassCount + 1;
constexpr uint32_t kColumns = kThClusterClassCount + 2;
constexpr uint32_t kCells = kThClusterStateCount * kColumns;
constexpr uint32_t kEndsBefore = 1;  // the low bit of a cell
// tools/gen_th_clusters.py refuses an automaton beyond these.
static_assert(kColumns <= 255, "a column, the two ends among them, fits a byte");
static_assert(kCells <= 1u << 15, "a row's start fits beside the low bit");

struct ClassTables {
    // state x column -> the next state's row start (the high 15 bits; 0:
    // none) and kEndsBefore
    uint16_t next[kCells] = {};
    uint8_t column[256] = {};       // letter code -> its class's column
    uint8_t columnEnded[256] = {};  // the same, code 0 the end of the run
    uint8_t flags[256] = {};        // letter code -> its class's flags

    ClassTables() {
        // Code 0 has no flags: no cluster goes on over it.
        for (uint32_t code = 1; code < 256; ++code) {
            column[code] = kThClusterClassOf[code];
            columnEnded[code] = column[code];
            flags[code] = kThClusterClassFlags[column[code]];
        }
        column[0] = static_cast<uint8_t>(kZeroColumn);
        columnEnded[0] = static_cast<uint8_t>(kRunEndColumn);
        for (uint32_t state = 1; state < kThClusterStateCount; ++state) {
            const uint8_t accept = kThClusterAccept[state];
            for (uint32_t col = 0; col < kColumns; ++col) {
                // A match that may end only before a syllable ends where a
                // consonant, a leading vowel or the end of the run follows.
                const bool syllable =
                    col == kRunEndColumn || (col < kThClusterClassCount &&
                                             (kThClusterClassFlags[col] & kThClusterSyllableBegins) != 0);
                const bool ends = accept == kThClusterEnds || (accept == kThClusterEndsBeforeSyllable && syllable);
                const uint8_t to = col < kThClusterClassCount ? kThClusterNext[state * kThClusterClassCount + col]
                                                              : kThClusterNoState;
                const uint32_t row = to == kThClusterNoState ? 0 : to * kColumns;
                next[state * kColumns + col] = static_cast<uint16_t>(row << 1 | (ends ? kEndsBefore : 0));
            }
        }
    }
};

[[gnu::always_inline]] inline const ClassTables& Tables() {
    static const ClassTables tables;
    return tables;
}

// The end of the cluster that begins at `start`: the longest match of the
// cluster automaton, at least one letter, and then every letter that never
// begins a cluster. With `kEnded`, letters[count] is 0, the end of the run,
// whose column no state goes on from, so the match needs no other bound.
template <bool kEnded>
uint32_t ClusterEnd(const ClassTables& t, const uint8_t* letters, uint32_t count, uint32_t start) {
    uint32_t end = start + 1;
    // The first letter's cell: what ends at the start state does not count.
    uint32_t row = t.next[kThClusterStart * kColumns + t.column[letters[start]]] >> 1;
    for (uint32_t i = start + 1; row != 0; ++i) {
        const uint32_t col = kEnded ? t.columnEnded[letters[i]] : i < count ? t.column[letters[i]] : kRunEndColumn;
        const uint32_t cell = t.next[row + col];
        if ((cell & kEndsBefore) != 0) end = i;
        row = cell >> 1;
    }
    // Ended, letters[count] (0) stops the run itself.
    while ((kEnded || end < count) && (t.flags[letters[end]] & kThClusterNeverBegins) != 0) ++end;
    return end;
}

template <bool kEnded>
void MarkStops(const uint8_t* letters, uint32_t count, uint8_t* stops) {
    const ClassTables& t = Tables();
    std::memset(stops, 0, size_t{count} + 1);
    for (uint32_t at = 0; at < count; at = ClusterEnd<kEnded>(t, letters, count, at)) stops[at] = 1;
    stops[count] = 1;
}

}  // namespace

void ThClusterStops(const uint8_t* letters, uint32_t count, uint8_t* stops) {
    MarkStops<false>(letters, count, stops);
}

void ThClusterStopsOfText(const uint8_t* text, uint32_t length, uint8_t* stops) {
    MarkStops<true>(text, length, stops);
}

}  // namespace nlp
