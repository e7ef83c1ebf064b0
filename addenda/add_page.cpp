// Entry lists of inner and leaf pages (add_page.h). Every offset and length
// read from a page is checked here before use; a damaged page answers
// ADD_RC_FORMAT. The working set is in add_working_set.cpp.
#include "addenda/add_page.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/memory.h"

namespace nlp {

// Walks the entries from byte 2 and collects their offsets in page order. On failure `offsets` may
// already hold the entries before the damaged one, so it is meaningful only when the result is
// true.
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
                // A long record's length field depends on the key alone: a 10-byte key needs
                // 0x800F, and the entry takes 17 bytes.
                if ((length & ~kAddLongRecord) != keyLength + 5) return false;
                size = keyLength + 7;
            } else {
                // The lower bound keeps the key, and the original length of a packed record,
                // inside the entry. A 4-byte key with 10 packed bytes has length 4 + 1 + 2 + 10 =
                // 17 and takes 19 bytes.
                if (length >= kAddInPageLimit || length < keyLength + 1 + (packed ? 2 : 0)) return false;
                size = static_cast<size_t>(length) + 2;
            }
        } else {
            if (room < kAddInnerEntryFixed) return false;
            size = kAddInnerEntryFixed + e[6];
            if (!AddValidPage(tree, get16le(e + 4))) return false;
        }
        // No entry may run past the used bytes, so the last one ends exactly at `end`.
        if (size > room) return false;
        offsets->push_back(static_cast<uint16_t>(at));
        at += size;
    }
    return true;
}

bool AddListCachedEntries(AddendaTree& tree, uint16_t cacheIndex, bool leaf, std::vector<uint16_t>* offsets) {
    // At most one entry per 3 bytes of a page (a leaf record of an empty key
    // and no data).
    constexpr size_t kMostEntries = kAddPageRoom / 3 + 1;
    AddCacheEntry& entry = tree.index[cacheIndex];
    const uint8_t as = leaf ? 2 : 1;
    // A match returns the stored offsets without looking at the page, so `listedAs` must be reset
    // whenever the buffer's contents change.
    if (entry.listedAs == as) {
        offsets->assign(entry.listed, entry.listed + entry.listedCount);
        return true;
    }
    if (!AddListEntries(tree, AddCacheBuffer(tree, cacheIndex), leaf, offsets)) return false;
    // The array is kept for later listings. If it cannot be allocated, the caller still gets its
    // offsets and the page is parsed again next time.
    if (entry.listed == nullptr) entry.listed = static_cast<uint16_t*>(MemAlloc(kMostEntries * sizeof(uint16_t)));
    if (entry.listed != nullptr && offsets->size() <= kMostEntries) {
        std::copy(offsets->begin(), offsets->end(), entry.listed);
        entry.listedCount = static_cast<uint16_t>(offsets->size());
        entry.listedAs = as;
    }
    return true;
}

// Checks nothing itself: the entry must be one that AddListEntries accepts.
size_t AddEntrySize(const uint8_t* entry, bool leaf) {
    if (!leaf) return kAddInnerEntryFixed + entry[6];
    const uint16_t length = get16le(entry);
    return (length & kAddLongRecord) != 0 ? static_cast<size_t>(entry[2]) + 7 : static_cast<size_t>(length) + 2;
}

bool AddSplitEntries(const AddendaTree& tree, const uint8_t* page, bool leaf, std::vector<AddBytes>* entries) {
    std::vector<uint16_t> offsets;
    if (!AddListEntries(tree, page, leaf, &offsets)) return false;
    entries->clear();
    // Each entry is copied, so the list stays valid when the page is rewritten.
    for (uint16_t at : offsets) entries->emplace_back(page + at, page + at + AddEntrySize(page + at, leaf));
    return true;
}

// Writes entries `first` up to but not including `last`; their sizes must total at most 1022,
// which is not checked here. Entries of 19 and 17 bytes store a used count of 36, and an empty
// range gives an empty page.
void AddWriteEntries(uint8_t* image, const std::vector<AddBytes>& entries, size_t first, size_t last) {
    std::memset(image, 0, kAddPageSize);
    size_t at = 2;
    for (size_t i = first; i < last; ++i) {
        std::memcpy(image + at, entries[i].data(), entries[i].size());
        at += entries[i].size();
    }
    put16le(image, static_cast<uint16_t>(at - 2));
}

}  // namespace nlp
