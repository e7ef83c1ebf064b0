// The exact-mode index of a compiled word list: a hash table, made once per
// descriptor on its first exact lookup, from each case-folded spelling the
// word-list search can meet to the entries (and ending-list forms) of that
// spelling which the block decoder would offer to the case rules when
// searching for it, in the order it would offer them. An exact lookup that
// qualifies (lookup.cpp decides nothing itself: DicExactIndexAnswers
// checks the engine's modes) then asks the case rules (WrdMatchEntry) about
// those few entries instead of decoding blocks; every other lookup goes
// through the decoder as before. The index lives and dies with the
// descriptor (DicFreeExactIndex from the unload).
#ifndef NLP_DICT_LOOKUP_INDEX_H
#define NLP_DICT_LOOKUP_INDEX_H

#include <cstddef>
#include <cstdint>

#include "dict/engine.h"
#include "dict/word_list_view.h"

namespace nlp {

// Answers the exact lookup of the work word in the current descriptor
// (engine.descriptor, whose view is `view`) from its index, leaving the
// found bit, the match flags and, on a hit, the result word, base word,
// entry number and ending counter as the decoder would; answers false
// (nothing changed) when the lookup does not qualify or the descriptor has
// no index, and the caller then searches the blocks. `useSync` is the
// search's use of the sync trailers.
bool DicExactIndexAnswers(EngineRequest& request, const WordListView& view, uint8_t firstCode, bool useSync);

// For a caller that looks many words up in one descriptor's word list: the
// index DicExactIndexAnswers would ask for searches with `useSync` (made
// on the first call), or null; and the answer DicExactIndexAnswers gives
// with that index, which the caller has made sure is the descriptor's
// (engine.descriptor, view `view`). `foldHash`, when not 0, is the hash of
// the work word's folded form (DicExactIndexFetch's), which the caller
// knows, and says that form is the word's codes folded one by one (the
// plain road's, WrdTakeAhead), so that the lookup need not compare them.
struct ExactIndex;
const ExactIndex* DicExactIndexOf(DictDescriptor& descriptor, const WordListView& view, bool useSync);
bool DicExactIndexLookUp(EngineRequest& request, const WordListView& view, const ExactIndex& index,
                         uint8_t firstCode, uint64_t foldHash = 0);

// Fetches into the cache the buckets that a lookup of the folded form
// `folded` (`length` codes, 64 bytes readable) will read from `index`, and
// answers the form's hash (for WordEngine::foldHash). Changes nothing a
// lookup answers.
uint64_t DicExactIndexFetch(const ExactIndex& index, const uint8_t* folded, uint32_t length);

// The word-list search the index stands in for (lookup.cpp): from the
// longest-word check to the decoding of the ranges.
void DicSearchWordList(EngineRequest& request, const WordListView& view, uint8_t firstCode, bool useSync);

// Frees the descriptor's index (safe on a descriptor without one).
struct DictDescriptor;
void DicFreeExactIndex(DictDescriptor* descriptor);

#ifdef NLP_TEST_HOOKS
// Tests: false makes every lookup decode blocks (true, the default, lets
// indexes be made and used).
void DicEnableExactIndexForTest(bool enabled);

// Tests: the share of the image (percent) an index made from now on may
// take for anchors closer than the widest gap (150 unless set).
void DicSetIndexBudgetForTest(uint32_t percent);

// Tests: the bytes the descriptor's index takes, 0 without one.
size_t DicExactIndexBytesForTest(const DictDescriptor* descriptor);

// Tests: how the descriptor's index names the spellings it holds (all 0
// without one): in their slots, by lists of candidates, written out.
struct ExactIndexCountsForTest {
    uint32_t inSlots = 0;
    uint32_t listed = 0;
    uint32_t spelled = 0;
    uint32_t anchorsPerBlock = 0;  // a group's anchor units over its blocks
    uint32_t longAnchors = 0;      // anchors that take two units
    uint32_t anchorUnits = 0;      // the anchor units it holds
};
ExactIndexCountsForTest DicExactIndexCountsForTest(const DictDescriptor* descriptor);
#endif

}  // namespace nlp

#endif  // NLP_DICT_LOOKUP_INDEX_H
