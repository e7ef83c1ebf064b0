// Thai character clusters: where, in a run of letter codes, a cluster
// begins. The Thai splitter cuts a run only there; the clusters are those
// of tables/th_cluster_tables.h (tools/gen_th_clusters.py gives the rules).
#include <cstdint>
#include <cstring>

#include "segment/thai_split.h"
#include "tables/th_cluster_tables.h"

namespace nlp {

namespace {

// The cluster automaton over letter codes rather than classes, built once:
// a letter then costs one look-up of the next state and what ends there.
struct LetterTables {
    // state x letter code -> the next state (high byte; 0: none) and what
    // ends at it (low byte)
    uint16_t next[256 * 256] = {};
    uint8_t flags[256] = {};  // letter code -> its class's flags

    LetterTables() {
        const uint32_t states = kThClusterStateCount < 256 ? kThClusterStateCount : 256;
        for (uint32_t letter = 0; letter < 256; ++letter) {
            const uint8_t cls = kThClusterClassOf[letter];
            flags[letter] = kThClusterClassFlags[cls];
            for (uint32_t state = 0; state < states; ++state) {
                const uint8_t to = kThClusterNext[state * kThClusterClassCount + cls];
                // Code 0, which ends a text, ends every match.
                if (to == kThClusterNoState || letter == 0) continue;
                next[state * 256 + letter] = static_cast<uint16_t>(to << 8 | kThClusterAccept[to]);
            }
        }
        flags[0] = 0;  // code 0, no Thai character, ends a text: no cluster goes on over it
    }
};

[[gnu::always_inline]] inline const LetterTables& Tables() {
    static const LetterTables tables;
    return tables;
}

// The end of the cluster that begins at `start`: the longest match of the
// cluster automaton (a match that may end only before a syllable counts
// where a consonant, a leading vowel or the end of the run follows), at
// least one letter, and then every letter that never begins a cluster.
// With `kEnded`, letters[count] is 0, a code no state goes on from, so the
// match needs no other bound.
template <bool kEnded>
uint32_t ClusterEnd(const LetterTables& t, const uint8_t* letters, uint32_t count, uint32_t start) {
    uint32_t end = start + 1;
    uint32_t entry = uint32_t{kThClusterStart} << 8;
    for (uint32_t i = start; kEnded || i < count; ++i) {
        entry = t.next[(entry & 0xff00) | letters[i]];
        if (entry == 0) break;
        const uint8_t accept = entry & 0xff;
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
    const LetterTables& t = Tables();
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
