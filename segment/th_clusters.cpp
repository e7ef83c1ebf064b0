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
// enough to stay in the first-level cache beside the walk's tables: a
// letter costs one look-up of its column and one of the next state and
// what ends there. Code 0, which ends a text, has a column of its own.
constexpr uint32_t kColumns = kThClusterClassCount + 1;
constexpr uint32_t kCells = kThClusterStateCount * kColumns;
constexpr uint32_t kAcceptBits = 2;  // what ends at a state (kThClusterEnds...)
// tools/gen_th_clusters.py refuses an automaton beyond these.
static_assert(kColumns <= 255, "a column, the end column among them, fits a byte");
static_assert(kCells <= 1u << (16 - kAcceptBits), "a row's start fits beside what ends there");

struct ClassTables {
    // state x column -> the next state's row start (the high 14 bits; 0:
    // none) and what ends at that state (the low 2)
    uint16_t next[kCells] = {};
    uint8_t column[256] = {};  // letter code -> its class's column
    uint8_t flags[256] = {};   // letter code -> its class's flags

    ClassTables() {
        // The column of code 0 ends every match, and it has no flags: no
        // cluster goes on over it.
        for (uint32_t code = 1; code < 256; ++code) {
            column[code] = kThClusterClassOf[code];
            flags[code] = kThClusterClassFlags[column[code]];
        }
        column[0] = static_cast<uint8_t>(kThClusterClassCount);
        for (uint32_t state = 0; state < kThClusterStateCount; ++state) {
            for (uint32_t cls = 0; cls < kThClusterClassCount; ++cls) {
                const uint8_t to = kThClusterNext[state * kThClusterClassCount + cls];
                if (to == kThClusterNoState) continue;
                next[state * kColumns + cls] = static_cast<uint16_t>((to * kColumns) << kAcceptBits | kThClusterAccept[to]);
            }
        }
    }
};

[[gnu::always_inline]] inline const ClassTables& Tables() {
    static const ClassTables tables;
    return tables;
}

// The end of the cluster that begins at `start`: the longest match of the
// cluster automaton (a match that may end only before a syllable counts
// where a consonant, a leading vowel or the end of the run follows), at
// least one letter, and then every letter that never begins a cluster.
// With `kEnded`, letters[count] is 0, a code no state goes on from, so the
// match needs no other bound.
template <bool kEnded>
uint32_t ClusterEnd(const ClassTables& t, const uint8_t* letters, uint32_t count, uint32_t start) {
    uint32_t end = start + 1;
    uint32_t row = kThClusterStart * kColumns;
    for (uint32_t i = start; kEnded || i < count; ++i) {
        const uint32_t entry = t.next[row + t.column[letters[i]]];
        if (entry == 0) break;
        row = entry >> kAcceptBits;
        const uint32_t accept = entry & ((1u << kAcceptBits) - 1);
        if (accept == kThClusterEnds ||
            (accept == kThClusterEndsBeforeSyllable &&
             (i + 1 == count || (t.flags[letters[i + 1]] & kThClusterSyllableBegins) != 0))) {
            end = i + 1;
        }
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
