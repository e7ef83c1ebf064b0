// The searches of the Chinese engine's trie of entry texts (ZhFindChild,
// ZhFindRootChild) against std::lower_bound, on nodes laid out by the trie's
// builder: roots of every child count around a line, a summary stride and
// the up-to-1,024 path, keys up to 0xFFFF, and nodes of up to 32 children at
// every offset in a line. Each slot that is no node's child nor summary is
// set to the searched key first: no search may take it for a child. Built
// with SSE2 this proves the line compares, without it the halving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "segment/chinese.h"
#include "segment/zh_internal.h"
#include "segment/zh_trie.h"
#include "segment/zh_trie_search.h"
#include "support/zh_image_writer.h"

namespace nlp::test {
namespace {

std::string Ideograph(uint32_t k) {
    return std::string{static_cast<char>(0xB0 + k / 94), static_cast<char>(0xA1 + k % 94)};
}
std::string Bytes(uint16_t key) { return std::string{static_cast<char>(key >> 8), static_cast<char>(key & 0xFF)}; }

// `count` keys, the last 0xFFFF, none next to another (so that a key's
// neighbours are searched as absent), neither byte zero.
std::vector<uint16_t> KeysOf(uint32_t count) {
    std::vector<uint16_t> keys{0xFFFF};
    for (uint32_t b0 = 0xFF; keys.size() < count; --b0) {
        for (uint32_t b1 = 0xFC; b1 >= 4 && keys.size() < count; b1 -= 4) keys.push_back(static_cast<uint16_t>(b0 << 8 | b1));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// An image loaded and its trie built, until the engine is shut down.
class Built {
public:
    explicit Built(std::vector<uint8_t> image) : image_(std::move(image)) {
        ok = ZhLoadImage(image_.data(), image_.size(), 0xFFFFFFFF) == ZH_RC_OK && ZhBuildTrie(trie);
    }
    ~Built() {
        ZhFreeTrie(trie);
        ZhShutdown();
    }
    ZhEntryTrie trie;
    bool ok = false;

private:
    std::vector<uint8_t> image_;
};

struct Node {
    uint32_t children = 0, count = 0;
    bool root = false;
};

TEST(ZhTrie, EverySearchAnswersAsLowerBoundOverTheLaidKeys) {
    // Per cell its root's child count; a few children go on with children
    // of their own: the 63-child root's k-th one with k % 32 + 1, so that
    // nodes of every count up to 32 are laid at many offsets in a line.
    const uint32_t rootCounts[] = {1, 31, 32, 33, 63, 64, 65, 1023, 1024, 1025, 2049};
    const auto grandchildren = [](uint32_t rootCount, uint32_t k) -> uint32_t {
        if (rootCount == 63) return k % 32 + 1;
        if (rootCount == 1) return 1025;
        if (rootCount == 31 && k < 3) return std::vector<uint32_t>{33, 64, 1024}[k];
        return 0;
    };
    ZhImageModel m;
    m.cellCount = 72 * 94;
    m.plain = true;
    for (uint32_t c = 0; c < std::size(rootCounts); ++c) {
        const std::vector<uint16_t> keys = KeysOf(rootCounts[c]);
        for (uint32_t k = 0; k < keys.size(); ++k) {
            const std::string two = Ideograph(c) + Bytes(keys[k]);
            m.Add(two, 5);
            for (uint16_t third : KeysOf(grandchildren(rootCounts[c], k))) m.Add(two + Bytes(third), 5);
        }
    }
    Built built(m.Write());
    ASSERT_TRUE(built.ok);
    ZhEntryTrie& t = built.trie;

    // Every node with children, from the laid roots down.
    std::vector<Node> nodes;
    uint32_t roots = 0;
    for (uint32_t c = 0; c < std::size(rootCounts); ++c) {
        const ZhCellRecord& r = t.cells[m.CellOf(Ideograph(c))];
        ASSERT_EQ(r.laid, 1) << c;
        ASSERT_EQ(r.childCount, rootCounts[c]);
        nodes.push_back(Node{r.children, r.childCount, true});
        ++roots;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (uint32_t k = 0; k < nodes[i].count; ++k) {
            const ZhTrieNode& n = t.nodes[nodes[i].children + k];
            if (n.childCount > 0) nodes.push_back(Node{n.children, n.childCount, false});
        }
    }
    ASSERT_GT(nodes.size(), roots + 60);
    std::vector<bool> owned(size_t{t.nodeCount} + 2 * kZhSummaryKeys, false);
    for (const Node& n : nodes) {
        const uint32_t summary = n.root && n.count > kZhSummaryKeys ? kZhSummaryKeys : 0;
        std::fill(owned.begin() + (n.children - summary), owned.begin() + (n.children + n.count), true);
        if (n.count <= kZhSummaryKeys) {
            EXPECT_EQ(n.children / kZhSummaryKeys, (n.children + n.count - 1) / kZhSummaryKeys) << "within a line";
        }
    }

    for (const Node& n : nodes) {
        const uint16_t* first = t.keys + n.children;
        const uint16_t* last = first + n.count;
        ASSERT_TRUE(std::is_sorted(first, last));
        std::vector<uint32_t> searched{0, 1, 0xFFFE, 0xFFFF};
        for (const uint16_t* k = first; k < last; ++k) {
            searched.insert(searched.end(), {uint32_t{*k} - 1, uint32_t{*k}, uint32_t{*k} + 1});
        }
        // The lines a search of the node reads: its summary's, its own.
        const uint32_t lo = (n.children - std::min(n.children, kZhSummaryKeys)) / kZhSummaryKeys * kZhSummaryKeys;
        const uint32_t hi = (n.children + n.count + kZhSummaryKeys) / kZhSummaryKeys * kZhSummaryKeys;
        for (uint32_t wide : searched) {
            const auto key = static_cast<uint16_t>(wide);
            for (uint32_t slot = lo; slot < std::min<size_t>(hi, owned.size()); ++slot) {
                if (!owned[slot]) t.keys[slot] = key;
            }
            const uint16_t* at = std::lower_bound(first, last, key);
            const uint32_t want = n.children + static_cast<uint32_t>(at != last && *at == key ? at - first : n.count);
            const uint32_t got = n.root ? ZhFindRootChild(t.keys, n.children, static_cast<uint16_t>(n.count), key)
                                        : ZhFindChild(t.keys, n.children, static_cast<uint16_t>(n.count), key);
            ASSERT_EQ(got, want) << (n.root ? "root of " : "node of ") << n.count << " children at " << n.children
                                 << ", key " << std::hex << key;
        }
    }
}

TEST(ZhTrie, EveryCellIsLaidWhenItsChildrenAreMovedToALine) {
    // Roots of 20 children, one character each, in the last cells (laid
    // last): most are moved to begin a line, past slots the texts'
    // characters do not count.
    ZhImageModel m;
    m.cellCount = 72 * 94;
    m.plain = true;
    constexpr uint32_t kCells = 200, kChildren = 20;
    for (uint32_t c = 0; c < kCells; ++c) {
        for (uint16_t key : KeysOf(kChildren)) m.Add(Ideograph(m.cellCount - 1 - c) + Bytes(key), 5);
    }
    Built built(m.Write());
    ASSERT_TRUE(built.ok);
    for (uint32_t c = 0; c < kCells; ++c) {
        const ZhCellRecord& r = built.trie.cells[m.CellOf(Ideograph(m.cellCount - 1 - c))];
        EXPECT_EQ(r.laid, 1) << c;
        EXPECT_EQ(r.childCount, kChildren) << c;
    }
}

}  // namespace
}  // namespace nlp::test
