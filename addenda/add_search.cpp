// Search, get and the enumeration cursor of a user-dictionary tree
// (add_btree.h). Called by the updates (which search first), by the slot
// workers and by the word operations.
//
// The path holds one level per tree level, root first: the page, the offset
// and 1-based position of the entry the search went through (inner levels)
// or of the record found or the place where it would go (the leaf). Pages on
// the path are pinned in the cache. The enumeration steps from that place,
// so a search followed by a step forward reaches the first record not
// before the key.
#include <cstring>

#include "addenda/add_btree.h"
#include "addenda/add_collate.h"
#include "addenda/add_page.h"
#include "addenda/add_record.h"
#include "base/bytes.h"

namespace nlp {

namespace {

uint16_t LoadPinned(AddendaFileNode& node, int level, uint16_t page, const uint8_t** image) {
    AddendaTree& tree = *node.tree;
    if (!AddValidPage(tree, page)) return ADD_RC_FORMAT;
    tree.path[level].page = page;
    uint16_t cacheIndex = 0;
    uint16_t status = AddGetPage(node, page, true, &cacheIndex);
    if (status != ADD_RC_OK) return status;
    tree.path[level].cacheIndex = cacheIndex;
    *image = AddCacheBuffer(tree, cacheIndex);
    return ADD_RC_OK;
}

void ClearDeeper(AddendaTree& tree, int level) {
    for (int l = level + 1; l < kAddMaxHeight; ++l) tree.path[l] = AddPathLevel{};
}

// The value of the entry the level above the current one went through (1 at
// the root level); 0 while the file keeps no ordinals.
uint32_t LevelOrdinal(const AddendaTree& tree) {
    if ((tree.flags & kAddFlagOrdinals) == 0) return 0;
    if (tree.level <= 0) return 1;
    const AddPathLevel& above = tree.path[tree.level - 1];
    if (above.cacheIndex >= tree.cacheEntries || tree.index[above.cacheIndex].page != above.page ||
        above.offset + 4u > kAddPageSize) {
        return 0;
    }
    return get32le(tree.buffers[above.cacheIndex] + above.offset);
}

// The ordinal of the record at the leaf position (0 without ordinals).
void ComputeOrdinal(AddendaTree& tree) {
    const uint32_t base = LevelOrdinal(tree);
    tree.ordinal = base == 0 ? 0 : base + tree.path[tree.height - 1].position - 1;
}

// One level of the search. Answers 1 found, 0 not found, or -1 with *status.
int SearchLevel(AddendaFileNode& node, const AddSearchKey& sk, int level, uint16_t page, uint16_t* status) {
    AddendaTree& tree = *node.tree;
    const bool leaf = AddIsLeafLevel(tree, level);
    const uint8_t* image = nullptr;
    ClearDeeper(tree, level);
    *status = LoadPinned(node, level, page, &image);
    if (*status != ADD_RC_OK) return -1;
    // One list per level, kept from search to search (a search runs one
    // level's list while the deeper levels use theirs).
    thread_local std::vector<uint16_t> levelOffsets[kAddMaxHeight];
    std::vector<uint16_t>& offsets = levelOffsets[level];
    if (!AddListCachedEntries(tree, tree.path[level].cacheIndex, leaf, &offsets) || (!leaf && offsets.empty())) {
        *status = ADD_RC_FORMAT;
        return -1;
    }
    // The first entry whose key is not smaller than the search key (the
    // keys of a page are in order).
    size_t low = 0;
    size_t high = offsets.size();
    int stopCompare = 1;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const int d = AddCompareKeys(AddEntryKey(image + offsets[middle], leaf), sk, tree);
        if (d >= 0) {
            high = middle;
            stopCompare = d;
        } else {
            low = middle + 1;
        }
    }
    const size_t stop = low;
    if (stop == offsets.size()) stopCompare = 1;
    AddPathLevel& here = tree.path[level];
    if (leaf) {
        tree.level = static_cast<int16_t>(level);
        here.offset = stop < offsets.size() ? offsets[stop] : static_cast<uint16_t>(get16le(image) + 2);
        here.position = static_cast<uint16_t>(stop + 1);
        const bool found = stop < offsets.size() && stopCompare == 0;
        if (found) {
            const uint8_t* key = AddEntryKey(image + offsets[stop], true);
            std::memcpy(tree.currentKey, key, static_cast<size_t>(key[0]) + 1);
        }
        return found ? 1 : 0;
    }
    // The child of the last smaller entry (the first entry when none is);
    // a key equal to the stop entry's separator lies in that one's subtree.
    const size_t chosen = stop == 0 ? 0 : stop - 1;
    here.offset = offsets[chosen];
    here.position = static_cast<uint16_t>(chosen + 1);
    int found = SearchLevel(node, sk, level + 1, get16le(image + offsets[chosen] + 4), status);
    if (found != 0 || stop >= offsets.size() || stopCompare != 0 || stop == chosen) return found;
    // The page may have left the cache while the deeper levels were read.
    *status = LoadPinned(node, level, page, &image);
    if (*status != ADD_RC_OK) return -1;
    here.offset = offsets[stop];
    here.position = static_cast<uint16_t>(stop + 1);
    int second = SearchLevel(node, sk, level + 1, get16le(image + offsets[stop] + 4), status);
    if (second == 1 || second < 0) return second;
    // Not there either: keep the path of the first descent, the place where
    // the key would go.
    *status = LoadPinned(node, level, page, &image);
    if (*status != ADD_RC_OK) return -1;
    here.offset = offsets[chosen];
    here.position = static_cast<uint16_t>(chosen + 1);
    return SearchLevel(node, sk, level + 1, get16le(image + offsets[chosen] + 4), status);
}

// The entries of the page at `level` of the path.
uint16_t PathEntries(AddendaFileNode& node, int level, const uint8_t** image, std::vector<uint16_t>* offsets) {
    AddendaTree& tree = *node.tree;
    uint16_t status = LoadPinned(node, level, tree.path[level].page, image);
    if (status != ADD_RC_OK) return status;
    if (!AddListEntries(tree, *image, AddIsLeafLevel(tree, level), offsets)) return ADD_RC_FORMAT;
    return ADD_RC_OK;
}

// Places the cursor on the first (forward) or last record of the subtree of
// `page` at `level`. ADD_RC_END when the subtree holds none.
uint16_t DescendEdge(AddendaFileNode& node, int level, uint16_t page, bool forward) {
    AddendaTree& tree = *node.tree;
    const uint8_t* image = nullptr;
    ClearDeeper(tree, level);
    uint16_t status = LoadPinned(node, level, page, &image);
    if (status != ADD_RC_OK) return status;
    const bool leaf = AddIsLeafLevel(tree, level);
    std::vector<uint16_t> offsets;
    if (!AddListEntries(tree, image, leaf, &offsets)) return ADD_RC_FORMAT;
    const size_t n = offsets.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = forward ? k : n - 1 - k;
        tree.path[level].offset = offsets[i];
        tree.path[level].position = static_cast<uint16_t>(i + 1);
        if (leaf) {
            tree.level = static_cast<int16_t>(level);
            return ADD_RC_OK;
        }
        status = DescendEdge(node, level + 1, get16le(image + offsets[i] + 4), forward);
        if (status != ADD_RC_END) return status;
        status = LoadPinned(node, level, page, &image);  // back to this level's page
        if (status != ADD_RC_OK) return status;
    }
    return ADD_RC_END;
}

// Moves the path at `level` one entry on from `index` (-1 and n are the
// edges) and down to a record.
uint16_t StepFrom(AddendaFileNode& node, int level, long index, bool forward) {
    AddendaTree& tree = *node.tree;
    for (;;) {
        const uint8_t* image = nullptr;
        std::vector<uint16_t> offsets;
        uint16_t status = PathEntries(node, level, &image, &offsets);
        if (status != ADD_RC_OK) return status;
        const bool leaf = AddIsLeafLevel(tree, level);
        for (long i = forward ? index + 1 : index - 1; i >= 0 && i < static_cast<long>(offsets.size());
             i += forward ? 1 : -1) {
            tree.path[level].offset = offsets[i];
            tree.path[level].position = static_cast<uint16_t>(i + 1);
            if (leaf) {
                tree.level = static_cast<int16_t>(level);
                return ADD_RC_OK;
            }
            status = DescendEdge(node, level + 1, get16le(image + offsets[i] + 4), forward);
            if (status != ADD_RC_END) return status;
            status = PathEntries(node, level, &image, &offsets);
            if (status != ADD_RC_OK) return status;
        }
        if (level == 0) return ADD_RC_END;
        --level;
        // The index of the entry this level went through.
        status = PathEntries(node, level, &image, &offsets);
        if (status != ADD_RC_OK) return status;
        index = -1;
        for (size_t i = 0; i < offsets.size(); ++i) {
            if (offsets[i] == tree.path[level].offset) index = static_cast<long>(i);
        }
        if (index < 0) return ADD_RC_FORMAT;
    }
}

// The index of the leaf position among the leaf's entries (n at the end).
uint16_t LeafIndex(AddendaFileNode& node, long* index) {
    AddendaTree& tree = *node.tree;
    const uint8_t* image = nullptr;
    std::vector<uint16_t> offsets;
    uint16_t status = PathEntries(node, tree.height - 1, &image, &offsets);
    if (status != ADD_RC_OK) return status;
    *index = static_cast<long>(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] == tree.path[tree.height - 1].offset) *index = static_cast<long>(i);
    }
    return ADD_RC_OK;
}

uint16_t Step(AddendaFileNode& node, bool forward) {
    AddendaTree& tree = *node.tree;
    if (tree.level < 0) return DescendEdge(node, 0, tree.root, forward);
    if (tree.cursorGeneration != tree.generation) {
        // The tree changed under the cursor: find its key again.
        uint8_t key[kAddMaxKey + 1];
        std::memcpy(key, tree.currentKey, sizeof key);
        const bool wasOnEntry = tree.cursorOnEntry;
        uint16_t status = ADD_RC_OK;
        const int found = AddSearch(node, key, kAddSearchExact, &status);
        if (status != ADD_RC_OK) return status;
        tree.cursorOnEntry = found == 1 && wasOnEntry;
    }
    long index = 0;
    uint16_t status = LeafIndex(node, &index);
    if (status != ADD_RC_OK) return status;
    if (!tree.cursorOnEntry && forward) --index;  // the record at the place comes next
    return StepFrom(node, tree.height - 1, index, forward);
}

}  // namespace

uint32_t AddLevelOrdinal(const AddendaFileNode& node) { return LevelOrdinal(*node.tree); }

int AddSearch(AddendaFileNode& node, const uint8_t* key, int mode, uint16_t* status) {
    AddendaTree& tree = *node.tree;
    tree.options |= kAddOptSearchState;
    tree.searchKeyCached = false;
    tree.searchKeyChanged = false;
    tree.level = -1;
    for (AddPathLevel& level : tree.path) level = AddPathLevel{};
    const AddSearchKey sk{key, static_cast<uint8_t>(mode == kAddSearchPrefix ? 0 : mode),
                          static_cast<uint8_t>(mode == kAddSearchPrefix ? 2 : 0)};
    *status = ADD_RC_OK;
    int found = SearchLevel(node, sk, 0, tree.root, status);
    tree.searchKeyCached = false;
    if (found < 0) {
        tree.level = -1;
        return 0;
    }
    if (found == 0) {
        // The key of the place reached, so that a changed tree finds it again.
        std::memcpy(tree.currentKey, key, static_cast<size_t>(key[0]) + 1);
    }
    tree.cursorOnEntry = found == 1;
    tree.cursorGeneration = tree.generation;
    ComputeOrdinal(tree);
    return found;
}

uint16_t AddGetWord(AddendaFileNode& node, const uint8_t* key, int mode, std::vector<uint8_t>* data) {
    uint16_t status = ADD_RC_OK;
    if (AddSearch(node, key, mode, &status) != 1) return status != ADD_RC_OK ? status : ADD_RC_MISSING;
    AddendaTree& tree = *node.tree;
    const AddPathLevel& leaf = tree.path[tree.height - 1];
    const uint8_t* entry = AddCacheBuffer(tree, leaf.cacheIndex) + leaf.offset;
    if (data == nullptr) return ADD_RC_OK;
    AddBytes record(entry, entry + AddEntrySize(entry, true));
    return AddReadRecord(node, record.data(), data);
}

uint16_t AddNextEntry(AddendaFileNode& node, int direction, uint8_t* key, std::vector<uint8_t>* data,
                      uint32_t* ordinal) {
    AddendaTree& tree = *node.tree;
    const bool forward = direction == 1;
    uint16_t status = Step(node, forward);
    if (status != ADD_RC_OK) {
        tree.level = -1;
        for (AddPathLevel& level : tree.path) level = AddPathLevel{};
        return status;
    }
    tree.cursorOnEntry = true;
    tree.cursorGeneration = tree.generation;
    const AddPathLevel& leaf = tree.path[tree.height - 1];
    const uint8_t* entry = AddCacheBuffer(tree, leaf.cacheIndex) + leaf.offset;
    AddBytes record(entry, entry + AddEntrySize(entry, true));
    std::memcpy(tree.currentKey, record.data() + 2, static_cast<size_t>(record[2]) + 1);
    if (key != nullptr) std::memcpy(key, tree.currentKey, static_cast<size_t>(record[2]) + 1);
    ComputeOrdinal(tree);
    if (ordinal != nullptr) *ordinal = tree.ordinal;
    if (data != nullptr) return AddReadRecord(node, record.data(), data);
    return ADD_RC_OK;
}

}  // namespace nlp

namespace nlp {

namespace {

// The node of `id`, with the work area reset.
uint16_t NodeOf(AddendaFileList* list, uint32_t id, AddendaFileNode** node) {
    if (list == nullptr) return ADD_RC_NULL_HANDLE;
    if (AddResetWorkArea(list) != ADD_RC_OK) return ADD_RC_NO_MEMORY;
    *node = id != 0 ? AddFindFileNode(nullptr, id, list->first) : nullptr;
    return *node != nullptr ? ADD_RC_OK : ADD_RC_NOT_FOUND;
}

bool MakeKey(const uint8_t* word, size_t length, uint8_t* key) {
    if (length > kAddMaxKey) return false;
    key[0] = static_cast<uint8_t>(length);
    if (length > 0) std::memcpy(key + 1, word, length);
    return true;
}

}  // namespace

uint16_t AddFetchEntry(AddendaFileNode& node, uint8_t* key, uint32_t* ordinal, std::vector<uint8_t>* data) {
    AddendaTree& tree = *node.tree;
    if (tree.level < 0 || !tree.cursorOnEntry || tree.cursorGeneration != tree.generation) {
        return ADD_RC_NO_POSITION;
    }
    const int leafLevel = tree.height - 1;
    AddPathLevel& leaf = tree.path[leafLevel];
    const uint8_t* image = nullptr;
    uint16_t status = LoadPinned(node, leafLevel, leaf.page, &image);
    if (status != ADD_RC_OK) return status;
    // The offset is one the search or step listed on this page, and no
    // change came since (the generation says so).
    if (leaf.offset < 2 || leaf.offset >= get16le(image) + 2u || leaf.offset + 3u > kAddPageSize) {
        return ADD_RC_NO_POSITION;
    }
    const uint8_t* entry = image + leaf.offset;
    if (key != nullptr) std::memcpy(key, entry + 2, static_cast<size_t>(entry[2]) + 1);
    if (ordinal != nullptr) *ordinal = tree.ordinal;
    if (data == nullptr) return ADD_RC_OK;
    if (AddRecordOverflow(entry) == 0) return AddReadRecord(node, entry, data);
    // Reading an overflow chain brings other pages in: its head is read
    // from a copy.
    AddBytes record(entry, entry + AddEntrySize(entry, true));
    return AddReadRecord(node, record.data(), data);
}

uint16_t AddFetchEntryByHandle(AddendaFileList* list, uint32_t id, uint8_t* key, uint32_t* ordinal,
                               std::vector<uint8_t>* data) {
    AddendaFileNode* node = nullptr;
    uint16_t status = NodeOf(list, id, &node);
    return status != ADD_RC_OK ? status : AddFetchEntry(*node, key, ordinal, data);
}

uint16_t AddCompareByHandle(AddendaFileList* list, uint32_t id, uint8_t secondary, const uint8_t* word1,
                            size_t length1, const uint8_t* word2, size_t length2, int* order) {
    AddendaFileNode* node = nullptr;
    uint16_t status = NodeOf(list, id, &node);
    if (status != ADD_RC_OK) return status;
    uint8_t first[kAddMaxKey + 1];
    uint8_t second[kAddMaxKey + 1];
    if (!MakeKey(word1, length1, first) || !MakeKey(word2, length2, second)) return ADD_RC_FORMAT;
    AddendaTree& tree = *node->tree;
    // The comparison's own search key: the one a search may have cached is
    // not this one.
    tree.searchKeyCached = false;
    const int d = AddCompareKeys(first, AddSearchKey{second, secondary, 0}, tree);
    tree.searchKeyCached = false;
    *order = d < 0 ? 0 : d == 0 ? 1 : 2;
    return ADD_RC_OK;
}

uint16_t AddStepListing(AddendaFileNode& node, AddListingCursor& cursor, uint8_t* key, std::vector<uint8_t>* data) {
    AddendaTree& tree = *node.tree;
    uint16_t status = ADD_RC_OK;
    if (!cursor.placed) {
        tree.level = -1;
        status = AddNextEntry(node, 1, key, data, nullptr);
    } else {
        const int found = AddSearch(node, cursor.key, kAddSearchExact, &status);
        if (status != ADD_RC_OK) return status;
        status = found == 1 && cursor.again ? AddFetchEntry(node, key, nullptr, data)
                                            : AddNextEntry(node, 1, key, data, nullptr);
    }
    if (status != ADD_RC_OK) return status;
    std::memcpy(cursor.key, key, static_cast<size_t>(key[0]) + 1);
    cursor.placed = true;
    cursor.again = false;
    return ADD_RC_OK;
}

}  // namespace nlp
