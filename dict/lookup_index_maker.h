// What the two parts of the exact-mode index's maker share: the census of
// the word list's walk (lookup_index_build.cpp) and the anchors chosen
// from it (lookup_index_anchors.cpp).
#ifndef NLP_DICT_LOOKUP_INDEX_MAKER_H
#define NLP_DICT_LOOKUP_INDEX_MAKER_H

#include <cstddef>
#include <cstdint>

#include "dict/lookup_index_table.h"
#include "dict/word_list_view.h"

namespace nlp {

constexpr uint32_t kHistogram = 257;  // places and forms 0..255, then more
constexpr uint32_t kNoPlace = UINT32_MAX;

// What the walks find: the spellings, and how the entries between a
// restart and an entry and the forms of the blocks' entries spread.
struct Census {
    uint64_t spellings = 0;
    uint32_t lastBlock = 0;
    uint32_t restarts = 1;  // the most restarts of a block
    uint32_t skips[kHistogram] = {};
    uint32_t forms[kHistogram] = {};
};

// The restarts of word-list block `block` (its bytes, or null) before its
// anchors, by number: its start and its sync points (the places of the
// entries they begin at; kNoPlace for a trailer's triple that is none), in
// `places` (kMaxRestarts). Answers x.firstAnchor.
uint32_t DicIndexFixedRestarts(const ExactIndex& x, const WordListView& view, const uint8_t* block,
                               uint32_t places[]);

// The anchors of every word-list block of `x` up to the census's last, in
// x.anchors and x.anchorSpans: as many units a group of blocks as the
// blocks need on the whole for no more than a gap of entries between two
// restarts, at the nearest gap whose anchors take no more than `budget`
// bytes, else what the budget holds (but no fewer than the widest gap's
// anchors of one unit need); a group's units go to its blocks where they
// bring the most, and each block's are placed where they bring its
// entries nearest a restart. Counts the entries from each entry's restart
// and the most restarts of a block in the census. A group holds no more
// units than its blocks can fill (DicIndexGroupUnits); false when memory
// lacks or a block's anchors would run past its group's units.
bool DicMakeIndexAnchors(ExactIndex& x, const WordListView& view, Census& census, size_t budget);

}  // namespace nlp

#endif  // NLP_DICT_LOOKUP_INDEX_MAKER_H
