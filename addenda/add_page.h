// Inner and leaf pages of a user-dictionary tree as the tree operations see
// them (layout in add_format.h): checked lists of entries, and the working
// set through which one tree operation changes pages, takes pages from the
// free list and releases them, so that an operation is written to the cache
// whole or not at all. Used by add_search.cpp, add_update.cpp and
// add_record.cpp.
#ifndef NLP_ADDENDA_ADD_PAGE_H
#define NLP_ADDENDA_ADD_PAGE_H

#include <cstdint>
#include <map>
#include <vector>

#include "addenda/add_store.h"

namespace nlp {

using AddBytes = std::vector<uint8_t>;

inline bool AddIsLeafLevel(const AddendaTree& tree, int level) { return level == tree.height - 1; }

// The key (length-prefixed) of an entry.
inline const uint8_t* AddEntryKey(const uint8_t* entry, bool leaf) { return leaf ? entry + 2 : entry + 6; }

// Lists the offsets of the entries of `page`, checking that the page and
// every entry lie within 1024 bytes, that leaf records are well formed and
// that inner entries lead to pages of the file. False for a damaged page.
bool AddListEntries(const AddendaTree& tree, const uint8_t* page, bool leaf, std::vector<uint16_t>* offsets);

// AddListEntries of the page in cache entry `cacheIndex`, kept with the
// entry until its buffer changes, so that a page is listed once for all the
// searches that pass it.
bool AddListCachedEntries(AddendaTree& tree, uint16_t cacheIndex, bool leaf, std::vector<uint16_t>* offsets);

// The size of the entry at `entry` (already checked by AddListEntries).
size_t AddEntrySize(const uint8_t* entry, bool leaf);

// The entries of a page as separate byte strings.
bool AddSplitEntries(const AddendaTree& tree, const uint8_t* page, bool leaf, std::vector<AddBytes>* entries);

// True when `page` may be a page of the tree (not the header, below the next
// page to allocate).
inline bool AddValidPage(const AddendaTree& tree, uint32_t page) { return page >= 2 && page < tree.nextPage; }

class AddWorkingSet {
public:
    explicit AddWorkingSet(AddendaFileNode& node);

    // The image of `page`, from the cache or the file on first use.
    uint16_t Load(uint16_t page, uint8_t** image);
    // A page for new content: the free-list head, or the next page of the
    // file when the list is empty. Its image is zeroed.
    uint16_t Take(uint16_t* page, uint8_t** image);
    // Appends one page to the free list, its link cleared.
    uint16_t Release(uint16_t page);
    // Appends an overflow chain to the free list whole (its links kept).
    uint16_t ReleaseChain(uint16_t first);
    // Writes the pages whose images changed into the cache (those the cache
    // cannot hold straight to the file), and the fixed header when its fields
    // changed; flushes write-through trees. On failure either nothing changed
    // (the working set is aborted) or, when part of the change had reached
    // the file already, the tree is marked broken.
    uint16_t Commit();
    // Forgets every change and restores the header fields.
    void Abort();

private:
    struct Page {
        AddBytes image;
        AddBytes before;  // the image as loaded; empty for a page new to the file
    };
    struct Placed {
        uint16_t page = 0;
        const AddBytes* image = nullptr;
        uint16_t entry = 0;  // cache entry, or cacheEntries: written to the file
    };
    uint16_t Append(uint16_t first, uint16_t last);
    uint16_t Place(std::vector<Placed>& changed, bool* wroteFilePages);
    AddendaFileNode& node_;
    std::map<uint16_t, Page> pages_;
    uint16_t height_ = 0, root_ = 0, nextPage_ = 0, freeHead_ = 0, freeTail_ = 0;
    uint8_t flags_ = 0;
};

// Writes `entries` into a page image (u16 bytes used, then the entries; the
// rest zeroed).
void AddWriteEntries(uint8_t* image, const std::vector<AddBytes>& entries, size_t first, size_t last);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_PAGE_H
