// The trie of the Chinese engine's entry texts: each cell's words laid out
// at load (ZhBuildTrie, zh_trie.cpp) so that the dictionary rule of
// zh_segment.cpp finds the words at a position by walking it, a character
// a step, instead of halving the image's entries.
#ifndef NLP_SEGMENT_ZH_TRIE_H
#define NLP_SEGMENT_ZH_TRIE_H

#include <bit>
#include <cstdint>

#include "segment/zh_internal.h"

namespace nlp {

// What the dictionary rule reads of a cell, in one place and 16 bytes (four
// to a cache line): its class word, its first entry and the root's children
// in the trie of entry texts (ZhEntryTrie), here so that the first step reads
// no node. A cell whose entries are not in the order the trie is built from,
// or whose counts do not fit a node, is not laid: its entries are searched
// whole.
constexpr uint32_t kNoNode = 0xFFFFFFFF;
struct ZhCellRecord {
    uint32_t cellClass = 0;  // ZhCellClass, beside what the rule reads of the cell next
    uint32_t first = 0;      // the cell's first entry
    uint32_t children = 0;   // the root's first child
    uint16_t childCount = 0;
    // The first entry's kind when it is the character as a word of its own
    // (empty text), else 0 (a kind that makes no candidate either way).
    uint8_t headKind = 0;
    uint8_t laid = 0;  // 1: the cell's words are in the trie
};
static_assert(sizeof(ZhCellRecord) == 16);

// Every node's children, when no more than kZhSummaryKeys (32), lie within
// one 64-byte line of the keys, so that a search compares that line. A
// root of more than 32 children has a summary line before them: the keys of
// every child that begins a stride (of 1 << ZhSummaryShift children), then
// 0xFFFF, in the 32 key slots that end where its children begin, on a line;
// a search reads the summary line and the stride's first line instead of
// halving over all of them. A search may read slots outside a node's range
// (the rest of its line, the slots after the last node) but never answers
// one of them as a child: the padding's value is never trusted.
constexpr uint32_t kZhSummaryKeys = 32;
constexpr uint16_t kZhSummaryPad = 0xFFFF;
// The stride of a summary of `count` children as a power of two: 32, or the
// least above that leaves no more than 32 strides.
inline uint32_t ZhSummaryShift(uint32_t count) {
    const uint32_t wide = count <= 1 ? 0 : static_cast<uint32_t>(std::bit_width(count - 1));
    return wide > 10 ? wide - 5 : 5;
}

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
// (lead byte high). Nodes and keys that no search reaches pad a summarised
// root's children to a line and hold its summary.
struct ZhEntryTrie {
    ZhCellRecord* cells = nullptr;  // cellCount of them
    ZhTrieNode* nodes = nullptr;
    uint16_t* keys = nullptr;       // 64-byte aligned within keyBlock, 32 more after the last node's
    void* keyBlock = nullptr;       // what was taken for the keys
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
