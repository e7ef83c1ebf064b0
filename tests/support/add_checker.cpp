// The structural checker of user-dictionary tree files (add_checker.h).
#include "support/add_checker.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "addenda/add_collate.h"
#include "addenda/add_format.h"
#include "addenda/add_store.h"
#include "base/bytes.h"

namespace nlp::test {

namespace {

// Reads a user-dictionary tree file back from disk and proves its structure page by page. Run
// takes the limits from the header, then follows the header's continuation pages, the tree from
// its root with the overflow chains of long records, and the free list. Each page reached is
// claimed for one use, so a page with two owners, a loop of links and a page that nobody owns all
// show up. Keys are compared with the tree's own AddCompareKeys, and CheckAddTree flushes the
// cache first so that the file holds the current tree.
enum class Use : uint8_t { kNone, kHeader, kTree, kOverflow, kFree };

const char* UseName(Use use) {
    switch (use) {
        case Use::kNone: return "unused";
        case Use::kHeader: return "header";
        case Use::kTree: return "tree";
        case Use::kOverflow: return "overflow";
        case Use::kFree: return "free";
    }
    // Reached only for a value outside the enumerators; leaving out a default lets the compiler
    // warn when a new use has no name.
    return "?";
}

// Good for one Run per object: keys_ and lastKey_ are carried through the whole walk and are not
// reset, so a second Run would compare its first key with the last one of the first.
class Checker {
public:
    Checker(AddendaFileNode& node, std::vector<uint8_t> bytes) : node_(node), bytes_(std::move(bytes)) {}

    bool Run(AddTreeReport* report) {
        if (bytes_.size() < kAddPageSize) return Fail("the file holds no header page");
        const uint8_t* h = bytes_.data();
        if (h[addhdr::kFormatMark] != kAddFormatMark) return Fail("format mark");
        if (get16le(h + addhdr::kPageSize) != kAddPageSize) return Fail("page size");
        height_ = get16le(h + addhdr::kHeight);
        nextPage_ = get16le(h + addhdr::kNextPage);
        const uint16_t root = get16le(h + addhdr::kRoot);
        const uint16_t freeHead = get16le(h + addhdr::kFreeHead);
        flags_ = h[addhdr::kFlags];
        // The height decides which level holds the leaves and bounds the recursion of Node, so it
        // is checked before the walk.
        if (height_ < kAddMinHeight || height_ > kAddMaxHeight) return Fail("height " + std::to_string(height_));
        // Pages are numbered from 1 and nextPage_ is the first number not in use: with nextPage_ 5
        // the file must hold at least 4 pages.
        if (bytes_.size() < static_cast<size_t>(nextPage_ - 1) * kAddPageSize) return Fail("file shorter than next page");
        if (freeHead >= nextPage_) return Fail("free head not below the next page");
        use_.assign(nextPage_, Use::kNone);
        use_[1] = Use::kHeader;
        if ((flags_ & kAddFlagContinues) != 0) {
            // With this flag set, the header's first word links to a continuation page; otherwise
            // it is the header's length, tested in the other branch. The loop ends even on a
            // circular chain, because Claim refuses a page it has seen.
            uint16_t page = get16le(h);
            while (page != 0) {
                if (!Claim(page, Use::kHeader)) return false;
                const uint8_t* p = Page(page);
                if (get16le(p + 2) > kAddChunkRoom) return Fail("continuation page used bytes");
                page = get16le(p);
            }
        } else if (get16le(h) <= addhdr::kLengthBase || get16le(h) + 2u > kAddPageSize) {
            return Fail("header length");
        }
        if (!Node(root, 0, nullptr, nullptr)) return false;
        // The free list comes after the tree, so a page that is both in use and free is caught
        // here by Claim.
        uint16_t page = freeHead;
        uint16_t lastFree = 0;
        while (page != 0) {
            if (!Claim(page, Use::kFree)) return false;
            ++freePages_;
            lastFree = page;
            page = get16le(Page(page));
        }
        // The tail is kept in memory and compared with the last page found on disk; for an empty
        // list both must be 0.
        if (node_.tree->freeTail != lastFree) {
            return Fail("the free list ends at page " + std::to_string(lastFree) + ", the tree keeps tail " +
                        std::to_string(node_.tree->freeTail));
        }
        // Every link has been followed by now, so a page still unclaimed is lost to both the tree
        // and the free list.
        for (uint16_t p = 2; p < nextPage_; ++p) {
            if (use_[p] == Use::kNone) return Fail("page " + std::to_string(p) + " is neither used nor free");
        }
        // Filled only when all checks pass; the caller may pass null. The page count includes the
        // header page.
        if (report != nullptr) {
            report->keys = keys_;
            report->height = height_;
            report->freePages = freePages_;
            report->pages = nextPage_ - 1u;
        }
        return true;
    }

    std::string error;

private:
    bool Fail(const std::string& what) {
        error = what;
        return false;
    }

    const uint8_t* Page(uint16_t page) const { return bytes_.data() + static_cast<size_t>(page - 1) * kAddPageSize; }

    // Has to come before Page() for a link read from the file: it rejects 0, the header page and
    // numbers outside the file before use_ is indexed.
    bool Claim(uint16_t page, Use use) {
        if (page < 2 || page >= nextPage_) return Fail("link " + std::to_string(page) + " outside the file");
        if (use_[page] != Use::kNone) {
            return Fail("page " + std::to_string(page) + " is both " + UseName(use_[page]) + " and " + UseName(use));
        }
        use_[page] = use;
        return true;
    }

    // Both keys start with their length byte. The tree remembers a prepared search key, so the
    // flag is cleared before the call, to make it use b, and after it, so that later searches in
    // the tree do not pick up this key.
    int Compare(const uint8_t* a, const uint8_t* b) {
        AddSearchKey key{b, 1, 0};
        node_.tree->searchKeyCached = false;
        const int d = AddCompareKeys(a, key, *node_.tree);
        node_.tree->searchKeyCached = false;
        return d;
    }

    // Walks the subtree of `page` at `level`; its keys lie in [low, high).
    // *first receives the subtree's first key.
    bool Node(uint16_t page, unsigned level, const uint8_t* low, const uint8_t* high,
              std::vector<uint8_t>* first = nullptr) {
        if (!Claim(page, Use::kTree)) return false;
        const uint8_t* p = Page(page);
        const size_t used = get16le(p);
        if (used > kAddPageRoom) return Fail("page " + std::to_string(page) + " holds too many bytes");
        const bool leaf = level + 1 == height_;
        const bool packed = (node_.tree->options & kAddOptCompressed) != 0;
        std::vector<const uint8_t*> entries;
        // The count at the page's start leaves out its own two bytes, so entries run from offset 2
        // to used + 2. The first pass only measures and collects them; keys are read once all
        // sizes are known to fit.
        for (size_t at = 2; at < used + 2;) {
            const uint8_t* e = p + at;
            size_t size = 0;
            if (leaf) {
                const uint16_t length = get16le(e);
                // A long record holds a length word, the key with its length byte, a two-byte data
                // length and a two-byte page link. A 10-byte key makes 10 + 7 = 17 bytes, and its
                // length word says 15, not counting itself.
                size = (length & kAddLongRecord) != 0 ? e[2] + 7u : length + 2u;
                if ((length & kAddLongRecord) != 0 && (length & 0x7FFF) != e[2] + 5u) return Fail("long record length");
                if ((length & kAddLongRecord) == 0 &&
                    (length >= kAddInPageLimit || length < e[2] + 1u + (packed ? 2u : 0u))) {
                    return Fail("record length");
                }
            } else {
                size = kAddInnerEntryFixed + e[6];
            }
            if (at + size > used + 2) return Fail("entry beyond the page's bytes at page " + std::to_string(page));
            entries.push_back(e);
            at += size;
        }
        // Only a leaf directly below the root may be empty, as in a tree of height 2 without keys.
        if (entries.empty() && !(leaf && level == 1)) return Fail("empty node " + std::to_string(page));
        if (leaf) {
            for (const uint8_t* e : entries) {
                const uint8_t* key = e + 2;
                // lastKey_ carries over from leaf to leaf, and leaves are visited left to right,
                // so keys must rise strictly over the whole file and a duplicate fails too.
                if (!keys_.empty() && Compare(lastKey_.data(), key) >= 0) return Fail("keys out of order");
                if (low != nullptr && Compare(key, low) < 0) return Fail("key below its separator");
                if (high != nullptr && Compare(key, high) >= 0) return Fail("key at or above the next separator");
                lastKey_.assign(key, key + key[0] + 1);
                keys_.emplace_back(reinterpret_cast<const char*>(key + 1), key[0]);
                if (first != nullptr && first->empty()) first->assign(key, key + key[0] + 1);
                if ((get16le(e) & kAddLongRecord) != 0 && !Chain(e)) return false;
            }
            return true;
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            const uint8_t* sep = entries[i] + 6;
            if (i > 0 && sep[0] == 0) return Fail("an empty separator after the first entry");
            if (i > 0 && entries[i - 1][6] != 0 && Compare(entries[i - 1] + 6, sep) >= 0) {
                return Fail("separators out of order");
            }
            // An empty separator, allowed only in the first entry, takes the lower bound of the
            // parent. The upper bound is the next separator, or the parent's for the last entry.
            const uint8_t* childLow = sep[0] != 0 ? sep : low;
            const uint8_t* childHigh = i + 1 < entries.size() ? entries[i + 1] + 6 : high;
            std::vector<uint8_t> childFirst;
            if (!Node(get16le(entries[i] + 4), level + 1, childLow, childHigh, &childFirst)) return false;
            // A separator must equal the smallest key below it, not merely bound it. The test for
            // an empty result comes first, since there is no key to compare then.
            if (sep[0] != 0 && (childFirst.empty() || Compare(childFirst.data(), sep) != 0)) {
                return Fail("separator differs from the first key of its subtree at page " + std::to_string(page));
            }
            if (first != nullptr && first->empty()) *first = childFirst;
        }
        return true;
    }

    bool Chain(const uint8_t* e) {
        const size_t keyLength = e[2];
        const size_t length = get16le(e + 3 + keyLength);
        uint16_t page = get16le(e + 5 + keyLength);
        size_t total = 0;
        for (;;) {
            if (!Claim(page, Use::kOverflow)) return false;
            const uint8_t* p = Page(page);
            const size_t used = get16le(p + 2);
            if (used > kAddChunkRoom) return Fail("overflow page used bytes");
            total += used;
            page = get16le(p);
            if (page == 0) {
                // A chain ends with a page that is not full. Data that exactly fills one page
                // therefore needs a second page, with no bytes in it.
                if (used == kAddChunkRoom) return Fail("a full overflow page ends its chain");
                break;
            }
            if (used != kAddChunkRoom) return Fail("a short overflow page inside a chain");
        }
        // For compressed trees the stored bytes are not compared with the record's length.
        if ((node_.tree->options & kAddOptCompressed) == 0 && total != length) return Fail("overflow length");
        return true;
    }

    AddendaFileNode& node_;
    std::vector<uint8_t> bytes_;
    std::vector<Use> use_;
    std::vector<std::string> keys_;
    std::vector<uint8_t> lastKey_;
    unsigned height_ = 0;
    unsigned nextPage_ = 0;
    unsigned freePages_ = 0;
    uint8_t flags_ = 0;
};

}  // namespace

::testing::AssertionResult CheckAddTree(AddendaFileNode& node, AddTreeReport* report) {
    if (AddFlushCache(*node.tree, node.file) != ADD_RC_OK) return ::testing::AssertionFailure() << "flush failed";
    std::ifstream in(node.name, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives no bytes and fails in Run for want of a header page.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Checker checker(node, std::move(bytes));
    if (!checker.Run(report)) return ::testing::AssertionFailure() << node.name << ": " << checker.error;
    return ::testing::AssertionSuccess();
}

}  // namespace nlp::test
