// Lays out the trie of the Chinese engine's entry texts (ZhEntryTrie,
// segment/zh_trie.h) when the engine's work area is made (ZhAllocWork), and
// frees it with the work area.
#include "segment/zh_trie.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/memory.h"

namespace nlp {

namespace {

// A node waiting to be laid out: the entries lo .. hi of one cell, sorted,
// that share their first `bytes` bytes (after the cell's character).
struct ZhTrieTask {
    uint32_t node = 0, lo = 0, hi = 0, bytes = 0;
};

struct ZhTrieTasks {
    ZhTrieTask* items = nullptr;
    uint32_t count = 0, capacity = 0;
    bool Push(ZhTrieTask task) {
        if (count == capacity) {
            const size_t grown = capacity == 0 ? 1024 : 2 * size_t{capacity};
            if (grown > UINT32_MAX || grown > SIZE_MAX / sizeof(ZhTrieTask)) return false;  // 32-bit sizes
            auto* more = static_cast<ZhTrieTask*>(MemRealloc(items, sizeof(ZhTrieTask) * grown));
            if (more == nullptr) return false;
            items = more;
            capacity = static_cast<uint32_t>(grown);
        }
        items[count++] = task;
        return true;
    }
};

// Fills the summary line of a root's `count` children from `children` on
// (ZhSummaryShift).
void WriteSummary(ZhEntryTrie& t, uint32_t children, uint32_t count) {
    const uint32_t stride = 1u << ZhSummaryShift(count);
    uint16_t* summary = t.keys + children - kZhSummaryKeys;
    for (uint32_t j = 0; j < kZhSummaryKeys; ++j) {
        summary[j] = j * stride < count ? t.keys[children + j * stride] : kZhSummaryPad;
    }
}

// Moves the `count` children just laid from `from` on (their keys, and the
// tasks from `task` on that lay them) to where a search reads them from one
// line of keys, the root's after room for their summary (which it writes);
// false when that passes `capacity`. The slots passed over are padding: the
// vacated ones are cleared, but no search takes any padding for a child,
// whatever it holds.
bool LineUp(ZhEntryTrie& t, ZhTrieTasks& tasks, uint32_t task, uint32_t capacity, bool root, uint32_t from,
            uint32_t count, uint32_t& next) {
    constexpr uint32_t kLine = kZhSummaryKeys;
    uint64_t start = from;
    const bool summarised = root && count > kLine;
    if (summarised) {
        start = (start + 2 * kLine - 1) / kLine * kLine;
    } else if (count <= kLine && from % kLine + count > kLine) {
        start = (start + kLine - 1) / kLine * kLine;
    }
    if (start == from) return true;
    if (start + count > capacity) return false;
    const auto to = static_cast<uint32_t>(start);
    std::memmove(t.keys + to, t.keys + from, sizeof(uint16_t) * count);
    std::fill(t.keys + from, t.keys + std::min(to, from + count), uint16_t{0});
    for (uint32_t k = task; k < tasks.count; ++k) tasks.items[k].node += to - from;
    next = to + count;
    if (summarised) WriteSummary(t, to, count);
    return true;
}

// Lays out one cell's trie from `root` (node number next - 1), a level at a
// time: each node's entries of exactly its text come first in its range and
// are its own; the longer ones are grouped by their next two bytes into its
// children, numbered side by side from `next` and lined up (LineUp). An
// entry whose text ends one byte into a character is nobody's (no text
// equals it). Answers 1 when laid, 0 when a node's counts do not fit (the
// cell is then searched whole), -1 without memory for the tasks.
int LayCell(ZhEntryTrie& t, uint32_t capacity, uint32_t root, uint32_t lo, uint32_t hi, uint32_t& next,
            ZhTrieTasks& tasks) {
    tasks.count = 0;
    if (!tasks.Push(ZhTrieTask{root, lo, hi, 0})) return -1;
    for (uint32_t i = 0; i < tasks.count; ++i) {
        const ZhTrieTask task = tasks.items[i];
        const uint32_t bytes = task.bytes;
        uint32_t e = task.lo;
        while (e < task.hi && ZhEntryText(e)[bytes] == 0) ++e;
        if (e - task.lo > 0xFF) return 0;
        ZhTrieNode& n = t.nodes[task.node];
        n.entry = task.lo;
        n.entries = static_cast<uint8_t>(e - task.lo);
        n.kind = e > task.lo ? ZhEntryText(task.lo)[bytes + 1] : 0;  // after the text's NUL
        const uint32_t from = next;
        const uint32_t firstTask = tasks.count;
        uint32_t children = 0;
        while (e < task.hi) {
            // Below the exact entries every text goes on past byte `bytes`.
            const uint8_t* text = ZhEntryText(e);
            const uint8_t b0 = text[bytes], b1 = text[bytes + 1];
            uint32_t f = e + 1;
            for (; f < task.hi; ++f) {
                const uint8_t* other = ZhEntryText(f);
                if (other[bytes] != b0 || other[bytes + 1] != b1) break;
            }
            if (b1 != 0) {
                if (next >= capacity || children == 0xFFFF) return 0;
                t.keys[next] = static_cast<uint16_t>(b0 << 8 | b1);
                if (!tasks.Push(ZhTrieTask{next, e, f, bytes + 2})) return -1;
                ++next;
                ++children;
            }
            e = f;
        }
        if (children > 0 && !LineUp(t, tasks, firstTask, capacity, i == 0, from, children, next)) return 0;
        n.children = children > 0 ? tasks.items[firstTask].node : next;
        n.childCount = static_cast<uint16_t>(children);
    }
    return 1;
}

// The bytes two sorted texts share at their start.
uint32_t SharedBytes(const uint8_t* a, const uint8_t* b) {
    uint32_t n = 0;
    while (a[n] != 0 && a[n] == b[n]) ++n;
    return n;
}

// Whether the entries [first, end) are in the order the trie is built from,
// and if so in `slots` no fewer key slots than LayCell takes for them: the
// root, a node for each distinct text of whole characters (what each entry
// adds to the one before), and what LineUp passes over. That is fewer than
// a node's child count for a node of no more than 32 children (so no more
// than one for each child but its first), and fewer than two lines for a
// summarised root's.
bool CellSlots(uint32_t first, uint32_t end, uint64_t& slots) {
    uint64_t nodes = 0, rootChildren = 0, later = 0;
    // Of the nodes down the last entry's path from the root, the first
    // `parents` have children (the nodes it shares with the one before keep
    // theirs).
    uint32_t parents = 0;
    for (uint32_t e = first; e < end; ++e) {
        const uint8_t* text = ZhEntryText(e);
        const auto characters = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(text)) / 2);
        uint32_t shared = 0;  // whole characters shared with the entry before
        if (e > first) {
            const uint8_t* prior = ZhEntryText(e - 1);
            const uint32_t bytes = SharedBytes(prior, text);
            if (prior[bytes] > text[bytes]) return false;  // out of order
            shared = std::min(bytes / 2, characters);
        }
        if (characters > shared) {
            nodes += characters - shared;
            rootChildren += shared == 0 ? 1 : 0;
            // The first node it makes is a child of a node that has one.
            later += shared >= 1 && parents > shared ? 1 : 0;
        }
        parents = std::max(characters, std::min(shared + 1, parents));
    }
    const uint64_t rootMove =
        rootChildren > kZhSummaryKeys ? 2 * kZhSummaryKeys - 1 : rootChildren - (rootChildren != 0);
    slots = 1 + nodes + later + rootMove;
    return true;
}

// Takes keys for `count` nodes, zeroed, aligned to a line, and 32 more that
// a search reads past the last node; false without memory.
bool TakeKeys(ZhEntryTrie& t, size_t count) {
    constexpr size_t kLine = 2 * kZhSummaryKeys;
    void* block = MemCalloc(count + 2 * kZhSummaryKeys, sizeof(uint16_t));
    if (block == nullptr) return false;
    const size_t misalignment = reinterpret_cast<uintptr_t>(block) % kLine;
    t.keyBlock = block;
    t.keys = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(block) + (misalignment == 0 ? 0 : kLine - misalignment));
    return true;
}

}  // namespace

void ZhFreeTrie(ZhEntryTrie& t) {
    MemFree(t.cells);
    MemFree(t.nodes);
    MemFree(t.keyBlock);
    t = ZhEntryTrie{};
}

// Makes every cell's record and the trie of its words (ZhEntryTrie): the
// nodes are taken for what the sorted cells can need (CellSlots), laid out,
// and the rest given back. A cell whose entries are out of order, or whose
// counts do not fit a node, is not laid. False when the arrays cannot be had.
bool ZhBuildTrie(ZhEntryTrie& t) {
    const ZhState& s = ZhEngine();
    const uint32_t cells = s.cellCount;
    t.cells = static_cast<ZhCellRecord*>(MemCalloc(cells, sizeof(ZhCellRecord)));
    if (t.cells == nullptr) return false;
    uint64_t bound = 0;
    for (uint32_t c = 0; c < cells; ++c) {
        ZhCellRecord& r = t.cells[c];
        const uint32_t first = ZhU32(s.cellIndex, c), end = ZhU32(s.cellIndex, c + 1);
        r.first = first;
        r.cellClass = ZhCellClass(static_cast<int32_t>(c));
        if (first < end && ZhEntryText(first)[0] == 0) r.headKind = ZhEntryText(first)[1];
        // laid marks a cell to lay until it is.
        uint64_t slots = 0;
        r.laid = CellSlots(first, end, slots) ? 1 : 0;
        bound += slots;
    }
    const uint32_t capacity = static_cast<uint32_t>(std::min<uint64_t>(bound, kNoNode - 1));
    t.nodes = static_cast<ZhTrieNode*>(MemCalloc(size_t{capacity} + 1, sizeof(ZhTrieNode)));
    if (t.nodes == nullptr || !TakeKeys(t, size_t{capacity} + 1)) return false;
    ZhTrieTasks tasks;
    uint32_t next = 0;
    int laid = 1;
    for (uint32_t c = 0; c < cells && laid >= 0; ++c) {
        ZhCellRecord& r = t.cells[c];
        if (r.laid == 0) continue;
        r.laid = 0;
        if (next >= capacity) continue;
        const uint32_t root = next++;
        laid = LayCell(t, capacity, root, r.first, ZhU32(s.cellIndex, c + 1), next, tasks);
        if (laid <= 0) {
            next = root;  // the cell is searched whole
            continue;
        }
        r.laid = 1;
        r.children = t.nodes[root].children;
        r.childCount = t.nodes[root].childCount;
    }
    MemFree(tasks.items);
    if (laid < 0) return false;
    t.nodeCount = next;
    // What the texts' characters would have needed beyond the nodes made.
    if (auto* nodes = static_cast<ZhTrieNode*>(MemRealloc(t.nodes, sizeof(ZhTrieNode) * (size_t{next} + 1)))) {
        t.nodes = nodes;
    }
    ZhEntryTrie kept;
    if (TakeKeys(kept, size_t{next} + 1)) {
        std::memcpy(kept.keys, t.keys, sizeof(uint16_t) * (size_t{next} + 1));
        MemFree(t.keyBlock);
        t.keyBlock = kept.keyBlock;
        t.keys = kept.keys;
    }
    return true;
}
}  // namespace nlp
