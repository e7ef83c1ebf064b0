// The trie of the Chinese engine's entry texts: each cell's words laid out
// at load (ZhBuildTrie, zh_trie.cpp) so that the dictionary rule of
// zh_segment.cpp finds the words at a position by walking it, a character
// a step, instead of halving the image's entries.
#ifndef NLP_SEGMENT_ZH_TRIE_H
#define NLP_SEGMENT_ZH_TRIE_H

#include <cstdint>

#include "segment/zh_internal.h"

namespace nlp {

// What the dictionary rule reads of a cell, in one place: its entries, and
// the root of its words in the trie of entry texts (ZhEntryTrie), kNoNode
// for a cell whose entries are not in the order the trie is built from (it
// is searched whole).
constexpr uint32_t kNoNode = 0xFFFFFFFF;
struct ZhCellRecord {
    uint32_t first = 0, end = 0;
    uint32_t root = kNoNode;
    uint32_t cellClass = 0;  // ZhCellClass, beside what the rule reads of the cell next
    uint32_t children = 0;   // the root's children, here so that the first step reads no node
    uint16_t childCount = 0;
    uint8_t head = 0;      // 1: the first entry is the character as a word of its own (empty text)
    uint8_t headKind = 0;  // and its kind
};

// A node of the trie: the entries whose text (after the cell's character)
// is the node's path, and its children, the nodes from `children` on in the
// order of their keys.
struct ZhTrieNode {
    uint32_t children = 0;
    uint32_t entry = 0;       // the first entry of exactly this text
    uint16_t childCount = 0;
    uint8_t entries = 0;      // how many entries of exactly this text
    uint8_t kind = 0;         // the first one's kind
};

// Made at load from the sorted entries of each cell, so that the words at a
// position are found by one short search of two-byte keys a character
// instead of halving the image's entries: keys[i] is node i's character
// (lead byte high).
struct ZhEntryTrie {
    ZhCellRecord* cells = nullptr;  // cellCount of them
    ZhTrieNode* nodes = nullptr;
    uint16_t* keys = nullptr;
    uint32_t nodeCount = 0;
};

// The text of entry `entry` after its cell's character, ended by a NUL
// that the entry's kind follows.
inline const uint8_t* ZhEntryText(uint32_t entry) {
    const ZhState& s = ZhEngine();
    return s.entryText + ZhU32(s.entryOffsets, entry);
}

// Makes every cell's record and the trie of its words; false when the
// arrays cannot be had (what was taken is freed by ZhFreeTrie).
bool ZhBuildTrie(ZhEntryTrie& t);
void ZhFreeTrie(ZhEntryTrie& t);

}  // namespace nlp

#endif  // NLP_SEGMENT_ZH_TRIE_H
