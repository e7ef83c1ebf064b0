// Entry lists of inner and leaf pages and the working set of one tree
// operation (add_page.h). Every offset, length and link read from a page is
// checked here before use; a damaged page or chain answers ADD_RC_FORMAT.
#include "addenda/add_page.h"

#include <cstring>

#include "core/bytes.h"

namespace nlp {

bool AddListEntries(const AddendaTree& tree, const uint8_t* page, bool leaf, std::vector<uint16_t>* offsets) {
    offsets->clear();
    const size_t used = get16le(page);
    if (used > kAddPageRoom) return false;
    const size_t end = used + 2;
    const bool packed = (tree.options & kAddOptCompressed) != 0;
    size_t at = 2;
    while (at < end) {
        const uint8_t* e = page + at;
        const size_t room = end - at;
        size_t size = 0;
        if (leaf) {
            if (room < 3) return false;
            const uint16_t length = get16le(e);
            const size_t keyLength = e[2];
            if ((length & kAddLongRecord) != 0) {
                if ((length & ~kAddLongRecord) != keyLength + 5) return false;
                size = keyLength + 7;
            } else {
                if (length >= kAddInPageLimit || length < keyLength + 1 + (packed ? 2 : 0)) return false;
                size = static_cast<size_t>(length) + 2;
            }
        } else {
            if (room < kAddInnerEntryFixed) return false;
            size = kAddInnerEntryFixed + e[6];
            if (!AddValidPage(tree, get16le(e + 4))) return false;
        }
        if (size > room) return false;
        offsets->push_back(static_cast<uint16_t>(at));
        at += size;
    }
    return true;
}

size_t AddEntrySize(const uint8_t* entry, bool leaf) {
    if (!leaf) return kAddInnerEntryFixed + entry[6];
    const uint16_t length = get16le(entry);
    return (length & kAddLongRecord) != 0 ? static_cast<size_t>(entry[2]) + 7 : static_cast<size_t>(length) + 2;
}

bool AddSplitEntries(const AddendaTree& tree, const uint8_t* page, bool leaf, std::vector<AddBytes>* entries) {
    std::vector<uint16_t> offsets;
    if (!AddListEntries(tree, page, leaf, &offsets)) return false;
    entries->clear();
    for (uint16_t at : offsets) entries->emplace_back(page + at, page + at + AddEntrySize(page + at, leaf));
    return true;
}

void AddWriteEntries(uint8_t* image, const std::vector<AddBytes>& entries, size_t first, size_t last) {
    std::memset(image, 0, kAddPageSize);
    size_t at = 2;
    for (size_t i = first; i < last; ++i) {
        std::memcpy(image + at, entries[i].data(), entries[i].size());
        at += entries[i].size();
    }
    put16le(image, static_cast<uint16_t>(at - 2));
}

AddWorkingSet::AddWorkingSet(AddendaFileNode& node)
    : node_(node),
      height_(node.tree->height),
      root_(node.tree->root),
      nextPage_(node.tree->nextPage),
      freeHead_(node.tree->freeHead),
      flags_(node.tree->flags) {}

uint16_t AddWorkingSet::Load(uint16_t page, uint8_t** image) {
    auto found = pages_.find(page);
    if (found != pages_.end()) {
        *image = found->second.data();
        return ADD_RC_OK;
    }
    if (!AddValidPage(*node_.tree, page)) return ADD_RC_FORMAT;
    uint16_t cacheIndex = 0;
    uint16_t status = AddGetPage(node_, page, false, &cacheIndex);
    if (status != ADD_RC_OK) return status;
    const uint8_t* buffer = AddCacheBuffer(*node_.tree, cacheIndex);
    AddBytes& copy = pages_[page];
    copy.assign(buffer, buffer + kAddPageSize);
    *image = copy.data();
    return ADD_RC_OK;
}

uint16_t AddWorkingSet::Take(uint16_t* page, uint8_t** image) {
    AddendaTree& tree = *node_.tree;
    if (tree.freeHead == 0) {
        if (tree.nextPage == 0xFFFF) return ADD_RC_FORMAT;  // the file holds no more pages
        *page = tree.nextPage++;
        AddBytes& fresh = pages_[*page];
        fresh.assign(kAddPageSize, 0);
        *image = fresh.data();
        return ADD_RC_OK;
    }
    const uint16_t head = tree.freeHead;
    uint16_t status = Load(head, image);
    if (status != ADD_RC_OK) return status;
    const uint16_t next = get16le(*image);
    if (next != 0 && (!AddValidPage(tree, next) || next == head)) return ADD_RC_FORMAT;
    tree.freeHead = next;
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

uint16_t AddWorkingSet::Append(uint16_t first, uint16_t last) {
    AddendaTree& tree = *node_.tree;
    if (tree.freeHead == 0) {
        tree.freeHead = first;
        return ADD_RC_OK;
    }
    uint16_t tail = tree.freeHead;
    for (uint32_t steps = 0;; ++steps) {
        // A page that is already free, or a list longer than the file, is a
        // damaged list: appending would close a cycle.
        if (steps >= tree.nextPage || tail == first) return ADD_RC_FORMAT;
        uint8_t* image = nullptr;
        uint16_t status = Load(tail, &image);
        if (status != ADD_RC_OK) return status;
        const uint16_t next = get16le(image);
        if (next == 0) {
            put16le(image, first);
            return ADD_RC_OK;
        }
        if (!AddValidPage(tree, next)) return ADD_RC_FORMAT;
        tail = next;
    }
    (void)last;
}

uint16_t AddWorkingSet::Commit() {
    AddendaTree& tree = *node_.tree;
    for (auto& [page, image] : pages_) {
        uint16_t cacheIndex = 0;
        uint16_t status = AddGetPage(node_, page, false, &cacheIndex);
        if (status != ADD_RC_OK) return status;
        std::memcpy(AddCacheBuffer(tree, cacheIndex), image.data(), kAddPageSize);
        tree.index[cacheIndex].dirty = true;
    }
    pages_.clear();
    ++tree.generation;
    if (tree.height != height_ || tree.root != root_ || tree.nextPage != nextPage_ || tree.freeHead != freeHead_ ||
        tree.flags != flags_) {
        uint16_t status = AddWriteFixedHeader(node_);
        if (status != ADD_RC_OK) return status;
        height_ = tree.height;
        root_ = tree.root;
        nextPage_ = tree.nextPage;
        freeHead_ = tree.freeHead;
        flags_ = tree.flags;
    }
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
    tree.flags = flags_;
}

}  // namespace nlp
