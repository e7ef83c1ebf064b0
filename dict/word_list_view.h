// The word-list view: where the word-list tables of one compiled header lie
// in its image, checked once against the image (DicMakeWordListView in
// word_list.h makes it), and the copy of it a descriptor keeps for its
// lookups (DictDescriptor::wordListView; DicDescriptorView in lookup.h
// fills it on the first lookup). Apart from dict_format.h so that the
// descriptor can hold a view without the reader's declarations.
#ifndef NLP_DICT_WORD_LIST_VIEW_H
#define NLP_DICT_WORD_LIST_VIEW_H

#include <cstddef>
#include <cstdint>

namespace nlp {

constexpr size_t kAlphabetCodes = 256;
constexpr size_t kMaxKeyDescents = 256;

// The word-list tables of one header, checked against the image.
struct WordListView {
    const uint8_t* base = nullptr;         // the header
    size_t extent = 0;                     // bytes readable from base
    uint16_t blockSize = 0;
    uint32_t blockCount = 0;               // whole blocks inside the extent
    uint16_t headerBlocks = 0;
    uint16_t keyLength = 0;
    const uint8_t* charTable = nullptr;    // 30 bytes
    const uint8_t* alphabetMap = nullptr;  // 256 bytes
    bool alphabetIsCode = false;           // the map gives every code itself
    size_t indexOffset = 0;
    uint16_t indexCount = 0;
    size_t blockKeys = 0;
    size_t endingTable = 0;                // 0 = none
    size_t endingLists = 0;                // 0 = none
    // The first index record of each first alphabet code (indexCount: the
    // index has none).
    uint16_t firstRecord[kAlphabetCodes] = {};
    // One past the last block of the word list: where the last index
    // record's words end (see DicMakeWordListView).
    uint32_t wordListEnd = 0;
    // The block keys of blocks orderedLow + 1 .. orderedHigh lie inside the
    // image and ascend but at the `descentCount` blocks of `descents`
    // (ascending), whose key sorts before the key of the block before: where
    // the words of one first code end and those of the next begin. A
    // narrowing over keys without a descent may halve its range. Set by
    // DicDescriptorView (0, 0: the keys are read one by one).
    uint32_t orderedLow = 0;
    uint32_t orderedHigh = 0;
    uint16_t descentCount = 0;
    uint32_t descents[kMaxKeyDescents] = {};
};

// A descriptor's view: made on its first word-list lookup, for the header
// and extent it then had; a descriptor whose header or extent differ makes
// it again. Zero bytes (a new descriptor) mean "not made".
struct WordListViewCache {
    const uint8_t* header = nullptr;
    size_t extent = 0;
    bool valid = false;  // the header's tables fit the image
    WordListView view;
};

}  // namespace nlp

#endif  // NLP_DICT_WORD_LIST_VIEW_H
