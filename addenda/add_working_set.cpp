// The working set of one tree operation (add_page.h): private copies of the
// pages the operation reads and changes, the pages it takes from the free
// list or the end of the file and the pages it releases, written to the
// cache whole at the end or forgotten. Used by the updates (add_update.cpp)
// and the record builder (add_record.cpp).
//
// The commit places the changed pages in their own cache entries or in
// clean ones (growing the cache, or writing it out first when it holds too
// few), so that copying them in needs no further I/O; a failure up to then
// changes nothing. Changed pages the cache cannot hold go straight to the file, pages
// new to the file first (their place in the file holds nothing yet); only a
// failed write of a page that was part of the file leaves the change half
// made, and the tree is then marked broken. A failed write of the fixed
// header undoes the change and leaves the header to be written again by the
// next flush.
#include <algorithm>
#include <cstring>

#include "addenda/add_page.h"
#include "base/bytes.h"

namespace nlp {

AddWorkingSet::AddWorkingSet(AddendaFileNode& node)
    : node_(node),
      height_(node.tree->height),
      root_(node.tree->root),
      nextPage_(node.tree->nextPage),
      freeHead_(node.tree->freeHead),
      freeTail_(node.tree->freeTail),
      flags_(node.tree->flags) {}

uint16_t AddWorkingSet::Load(uint16_t page, uint8_t** image) {
    auto found = pages_.find(page);
    if (found != pages_.end()) {
        *image = found->second.image.data();
        return ADD_RC_OK;
    }
    if (!AddValidPage(*node_.tree, page)) return ADD_RC_FORMAT;
    uint16_t cacheIndex = 0;
    uint16_t status = AddGetPage(node_, page, false, &cacheIndex);
    if (status != ADD_RC_OK) return status;
    const uint8_t* buffer = AddCacheBuffer(*node_.tree, cacheIndex);
    Page& copy = pages_[page];
    copy.image.assign(buffer, buffer + kAddPageSize);
    copy.before = copy.image;
    *image = copy.image.data();
    return ADD_RC_OK;
}

uint16_t AddWorkingSet::Take(uint16_t* page, uint8_t** image) {
    AddendaTree& tree = *node_.tree;
    if (tree.freeHead == 0) {
        if (tree.nextPage == 0xFFFF) return ADD_RC_FORMAT;  // the file holds no more pages
        *page = tree.nextPage++;
        Page& fresh = pages_[*page];
        fresh.image.assign(kAddPageSize, 0);
        fresh.before.clear();
        *image = fresh.image.data();
        return ADD_RC_OK;
    }
    const uint16_t head = tree.freeHead;
    uint16_t status = Load(head, image);
    if (status != ADD_RC_OK) return status;
    const uint16_t next = get16le(*image);
    if (next != 0 && (!AddValidPage(tree, next) || next == head)) return ADD_RC_FORMAT;
    tree.freeHead = next;
    if (next == 0) tree.freeTail = 0;
    std::memset(*image, 0, kAddPageSize);
    *page = head;
    return ADD_RC_OK;
}

uint16_t AddWorkingSet::Release(uint16_t page) {
    uint8_t* image = nullptr;
    uint16_t status = Load(page, &image);
    if (status != ADD_RC_OK) return status;
    put16le(image, 0);  // a released page ends the chain until another is appended
    return Append(page, page);
}

uint16_t AddWorkingSet::ReleaseChain(uint16_t first) {
    const AddendaTree& tree = *node_.tree;
    uint16_t last = first;
    for (uint32_t steps = 0;; ++steps) {
        if (steps >= tree.nextPage) return ADD_RC_FORMAT;  // a cycle
        uint8_t* image = nullptr;
        uint16_t status = Load(last, &image);
        if (status != ADD_RC_OK) return status;
        const uint16_t next = get16le(image);
        if (next == 0) break;
        if (!AddValidPage(tree, next)) return ADD_RC_FORMAT;
        last = next;
    }
    return Append(first, last);
}

// The free list's tail is known, so an append touches that one page.
uint16_t AddWorkingSet::Append(uint16_t first, uint16_t last) {
    AddendaTree& tree = *node_.tree;
    if (tree.freeHead == 0) {
        tree.freeHead = first;
        tree.freeTail = last;
        return ADD_RC_OK;
    }
    // A page that is free already would close a cycle.
    if (!AddValidPage(tree, tree.freeTail) || tree.freeTail == first || tree.freeTail == last) return ADD_RC_FORMAT;
    uint8_t* image = nullptr;
    uint16_t status = Load(tree.freeTail, &image);
    if (status != ADD_RC_OK) return status;
    if (get16le(image) != 0) return ADD_RC_FORMAT;  // the tail does not end the list
    put16le(image, first);
    tree.freeTail = last;
    return ADD_RC_OK;
}

// Chooses an entry for every changed page: the entry that holds it, else the
// oldest entry holding none of them (empty ones first), pages that were part
// of the file first; the rest keep cacheEntries and are written to the file,
// new pages first. *wroteFilePages tells whether a page of the file was
// written.
uint16_t AddWorkingSet::Place(std::vector<Placed>& changed, bool* wroteFilePages) {
    AddendaTree& tree = *node_.tree;
    std::vector<bool> used(tree.cacheEntries, false);
    std::vector<Placed*> others;
    for (Placed& p : changed) {
        p.entry = AddFindCached(tree, p.page);
        if (p.entry < tree.cacheEntries) {
            used[p.entry] = true;
        } else {
            others.push_back(&p);
        }
    }
    std::stable_partition(others.begin(), others.end(), [&](const Placed* p) { return p->page < nextPage_; });
    // Each takes the best entry left: an empty one, else the oldest.
    for (Placed* p : others) {
        uint16_t best = tree.cacheEntries;
        for (uint16_t i = 0; i < tree.cacheEntries; ++i) {
            if (used[i] || tree.index[i].dirty) continue;
            const AddCacheEntry& x = tree.index[i];
            if (best == tree.cacheEntries) {
                best = i;
            } else {
                const AddCacheEntry& y = tree.index[best];
                if ((x.page == 0) != (y.page == 0) ? x.page == 0 : x.stamp < y.stamp) best = i;
            }
            if (x.page == 0) break;  // no entry is better than an empty one
        }
        if (best == tree.cacheEntries) break;
        used[best] = true;
        p->entry = best;
    }

    // Straight to the file: new pages, then pages of the file.
    std::vector<const Placed*> direct;
    for (const Placed* p : others) {
        if (p->entry == tree.cacheEntries) direct.push_back(p);
    }
    std::stable_partition(direct.begin(), direct.end(), [&](const Placed* p) { return p->page >= nextPage_; });
    for (const Placed* p : direct) {
        if (p->page < nextPage_) *wroteFilePages = true;
        uint16_t status = AddWritePage(p->image->data(), node_.file, p->page, kAddPageSize);
        if (status != ADD_RC_OK) return status;
        if (p->page > tree.diskPages) tree.diskPages = p->page;
    }
    return ADD_RC_OK;
}

uint16_t AddWorkingSet::Commit() {
    AddendaTree& tree = *node_.tree;
    std::vector<Placed> changed;
    for (const auto& [page, copy] : pages_) {
        if (copy.before.empty() || copy.before != copy.image) changed.push_back({page, &copy.image, 0});
    }
    const bool headerChanged = tree.height != height_ || tree.root != root_ || tree.nextPage != nextPage_ ||
                               tree.freeHead != freeHead_ || tree.flags != flags_;
    bool wroteFilePages = false;
    // The changed pages go into their own entries or into clean ones (a
    // changed entry is never given up before it reached the file); the
    // cache grows for them when it may, and is written out first when it
    // holds too few clean entries.
    size_t uncached = 0;
    size_t cleanOwn = 0;
    for (const Placed& p : changed) {
        const uint16_t at = AddFindCached(tree, p.page);
        if (at == tree.cacheEntries) {
            ++uncached;
        } else if (!tree.index[at].dirty) {
            ++cleanOwn;
        }
    }
    auto enough = [&] { return tree.cacheEntries - tree.dirtyEntries >= uncached + cleanOwn; };
    while (!enough() && AddGrowCache(tree)) {
    }
    uint16_t status = enough() ? ADD_RC_OK : AddFlushCache(tree, node_.file);
    if (status == ADD_RC_OK) status = Place(changed, &wroteFilePages);
    if (status == ADD_RC_OK && headerChanged) {
        status = AddWriteFixedHeader(node_);
        // The file's header may hold part of the new fields: the next flush
        // writes the old ones again.
        if (status != ADD_RC_OK) tree.headerPending = true;
    }
    if (status != ADD_RC_OK) {
        if (wroteFilePages) tree.broken = true;  // pages of the file hold part of the change
        Abort();
        return status;
    }
    for (const Placed& p : changed) {
        if (p.entry == tree.cacheEntries) continue;
        AddCacheEntry& entry = tree.index[p.entry];
        std::memcpy(AddCacheBuffer(tree, p.entry), p.image->data(), kAddPageSize);
        AddSetCachedPage(tree, p.entry, p.page);
        if (!entry.dirty) ++tree.dirtyEntries;
        entry.dirty = true;
        entry.pinned = false;
        entry.stamp = ++tree.stampCounter;
    }
    tree.pagesCommitted += changed.size();
    pages_.clear();
    ++tree.generation;
    height_ = tree.height;
    root_ = tree.root;
    nextPage_ = tree.nextPage;
    freeHead_ = tree.freeHead;
    freeTail_ = tree.freeTail;
    flags_ = tree.flags;
    // A write-through tree whose flush fails keeps the change in the cache;
    // the next flush writes it.
    if ((tree.options & kAddOptWriteThrough) != 0) return AddFlushCache(tree, node_.file);
    return ADD_RC_OK;
}

void AddWorkingSet::Abort() {
    AddendaTree& tree = *node_.tree;
    pages_.clear();
    tree.height = height_;
    tree.root = root_;
    tree.nextPage = nextPage_;
    tree.freeHead = freeHead_;
    tree.freeTail = freeTail_;
    tree.flags = flags_;
}

}  // namespace nlp
