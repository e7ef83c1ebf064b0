// Insert, replace and delete in a user-dictionary tree, with page splits,
// root growth, separator upkeep and root collapse (add_btree.h), and the
// by-handle forms of every tree operation. Called by the word operations and
// the tests.
//
// An update searches its key, changes the leaf's list of entries and carries
// the consequences up the path, level by level: a node that no longer fits
// its page splits (into two parts that fit, or three with the new entry
// alone) and hands its parent a separator for each new page; a node whose
// first key changed hands its parent the new key; a node left empty is
// released and its parent loses the entry that led to it. Every page goes
// through one working set (add_page.h), so an update that cannot be
// completed (the root of a 4-level tree would split, a damaged page, no page
// left) changes nothing.
#include <cstdint>
#include <cstring>

#include "addenda/add_btree.h"
#include "addenda/add_page.h"
#include "addenda/add_record.h"
#include "base/bytes.h"

namespace nlp {

namespace {

enum class Edit { kInsert, kReplace, kDelete };

// Start indexes of the pieces the entries are cut into so that each fits a
// page: one piece when they fit, else the most even cut into two, else the
// cut into three whose largest piece is smallest. Empty when none exists.
std::vector<size_t> Partition(const std::vector<AddBytes>& entries) {
    const size_t n = entries.size();
    std::vector<size_t> prefix(n + 1, 0);
    for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + entries[i].size();
    const size_t total = prefix[n];
    if (total <= kAddPageRoom) return {0};
    size_t best = 0;
    size_t bestScore = SIZE_MAX;
    for (size_t k = 1; k < n; ++k) {
        const size_t left = prefix[k];
        const size_t right = total - left;
        if (left > kAddPageRoom || right > kAddPageRoom) continue;
        const size_t score = left > right ? left - right : right - left;
        if (score < bestScore) {
            bestScore = score;
            best = k;
        }
    }
    if (bestScore != SIZE_MAX) return {0, best};
    size_t bi = 0;
    size_t bj = 0;
    bestScore = SIZE_MAX;
    for (size_t i = 1; i < n; ++i) {
        if (prefix[i] > kAddPageRoom) break;
        for (size_t j = i + 1; j < n; ++j) {
            const size_t middle = prefix[j] - prefix[i];
            const size_t right = total - prefix[j];
            if (middle > kAddPageRoom) break;
            if (right > kAddPageRoom) continue;
            size_t largest = prefix[i];
            if (middle > largest) largest = middle;
            if (right > largest) largest = right;
            if (largest < bestScore) {
                bestScore = largest;
                bi = i;
                bj = j;
            }
        }
    }
    if (bestScore != SIZE_MAX) return {0, bi, bj};
    return {};
}

AddBytes InnerEntry(uint32_t value, uint16_t child, const uint8_t* key) {
    AddBytes e(kAddInnerEntryFixed + key[0]);
    put32le(e.data(), value);
    put16le(e.data() + 4, child);
    std::memcpy(e.data() + 6, key, static_cast<size_t>(key[0]) + 1);
    return e;
}

// A copy of an inner entry with another key.
AddBytes WithKey(const AddBytes& entry, const uint8_t* key) {
    return InnerEntry(get32le(entry.data()), get16le(entry.data() + 4), key);
}

// The key a node's first entry gives its separator.
const uint8_t* FirstKey(const AddBytes& entry, bool leaf) { return AddEntryKey(entry.data(), leaf); }

// The path pages and entry indexes of one update, root first.
struct UpdatePath {
    uint16_t page[kAddMaxHeight] = {};
    size_t index[kAddMaxHeight] = {};
};

class Updater {
public:
    Updater(AddendaFileNode& node, AddWorkingSet& ws) : node_(node), tree_(*node.tree), ws_(ws) {
        for (int l = 0; l < tree_.height; ++l) {
            path_.page[l] = tree_.path[l].page;
            path_.index[l] = tree_.path[l].position - 1u;
        }
    }

    uint16_t Entries(int level, std::vector<AddBytes>* entries) {
        uint8_t* image = nullptr;
        uint16_t status = ws_.Load(path_.page[level], &image);
        if (status != ADD_RC_OK) return status;
        return AddSplitEntries(tree_, image, AddIsLeafLevel(tree_, level), entries) ? ADD_RC_OK : ADD_RC_FORMAT;
    }

    // Rewrites the node at `level` with `entries` and carries the change up.
    uint16_t Propagate(int level, std::vector<AddBytes> entries, bool firstChanged) {
        for (;;) {
            const bool leaf = AddIsLeafLevel(tree_, level);
            if (entries.empty() && level > 0) {
                std::vector<AddBytes> parent;
                uint16_t status = Entries(level - 1, &parent);
                if (status != ADD_RC_OK) return status;
                if (level == 1 && parent.size() == 1) {
                    // The root's only child stays, as the tree's one empty
                    // leaf, under a root like a new file's.
                    status = WriteNode(level, entries, 0, 0);
                    if (status != ADD_RC_OK) return status;
                    const uint8_t emptyKey[1] = {0};
                    status = WriteNode(0, {InnerEntry(1, path_.page[1], emptyKey)}, 0, 1);
                    if (status != ADD_RC_OK) return status;
                    tree_.height = kAddMinHeight;
                    return ADD_RC_OK;
                }
                status = ws_.Release(path_.page[level]);
                if (status != ADD_RC_OK) return status;
                const size_t at = path_.index[level - 1];
                if (at >= parent.size()) return ADD_RC_FORMAT;
                parent.erase(parent.begin() + static_cast<long>(at));
                entries = std::move(parent);
                firstChanged = at == 0;
                --level;
                continue;
            }
            if (entries.empty()) return ADD_RC_FORMAT;  // the root lost its last entry: not a tree any more
            std::vector<size_t> pieces = Partition(entries);
            if (pieces.empty()) return ADD_RC_FORMAT;
            if (pieces.size() == 1) {
                uint16_t status = WriteNode(level, entries, 0, entries.size());
                if (status != ADD_RC_OK || level == 0 || !firstChanged) return status;
                std::vector<AddBytes> parent;
                status = Entries(level - 1, &parent);
                if (status != ADD_RC_OK) return status;
                const size_t at = path_.index[level - 1];
                if (at >= parent.size()) return ADD_RC_FORMAT;
                const uint8_t* key = FirstKey(entries[0], leaf);
                if (parent[at][6] == 0 || key[0] == 0) return ADD_RC_OK;  // an empty separator stays empty
                parent[at] = WithKey(parent[at], key);
                entries = std::move(parent);
                firstChanged = at == 0;
                --level;
                continue;
            }
            if (level == 0) {
                if (tree_.height >= kAddMaxHeight) return ADD_RC_FORMAT;  // no fifth level
                uint16_t status = GrowRoot();
                if (status != ADD_RC_OK) return status;
                level = 1;
            }
            std::vector<AddBytes> separators;
            pieces.push_back(entries.size());
            for (size_t p = 0; p + 1 < pieces.size(); ++p) {
                uint16_t page = path_.page[level];
                uint8_t* image = nullptr;
                uint16_t status = p == 0 ? ws_.Load(page, &image) : ws_.Take(&page, &image);
                if (status != ADD_RC_OK) return status;
                AddWriteEntries(image, entries, pieces[p], pieces[p + 1]);
                if (p > 0) {
                    separators.push_back(
                        InnerEntry(AddLevelOrdinal(node_), page, FirstKey(entries[pieces[p]], leaf)));
                }
            }
            std::vector<AddBytes> parent;
            uint16_t status = Entries(level - 1, &parent);
            if (status != ADD_RC_OK) return status;
            const size_t at = path_.index[level - 1];
            if (at >= parent.size()) return ADD_RC_FORMAT;
            bool parentFirstChanged = false;
            const uint8_t* key = FirstKey(entries[0], leaf);
            if (firstChanged && parent[at][6] != 0 && key[0] != 0) {
                parent[at] = WithKey(parent[at], key);
                parentFirstChanged = at == 0;
            }
            parent.insert(parent.begin() + static_cast<long>(at) + 1, separators.begin(), separators.end());
            entries = std::move(parent);
            firstChanged = parentFirstChanged;
            --level;
        }
    }

    // A root of three or more levels that holds only one entry gives way to
    // its child.
    uint16_t CollapseRoot() {
        while (tree_.height > kAddMinHeight) {
            // The root itself: the path may lead through a page released on
            // the way up.
            uint8_t* image = nullptr;
            uint16_t status = ws_.Load(tree_.root, &image);
            if (status != ADD_RC_OK) return status;
            std::vector<AddBytes> root;
            if (!AddSplitEntries(tree_, image, false, &root)) return ADD_RC_FORMAT;
            if (root.size() != 1) return ADD_RC_OK;
            const uint16_t child = get16le(root[0].data() + 4);
            status = ws_.Release(tree_.root);
            if (status != ADD_RC_OK) return status;
            tree_.root = child;
            --tree_.height;
        }
        return ADD_RC_OK;
    }

private:
    uint16_t WriteNode(int level, const std::vector<AddBytes>& entries, size_t first, size_t last) {
        uint8_t* image = nullptr;
        uint16_t status = ws_.Load(path_.page[level], &image);
        if (status != ADD_RC_OK) return status;
        AddWriteEntries(image, entries, first, last);
        return ADD_RC_OK;
    }

    // A new root with one entry leading to the old one; the path moves down.
    uint16_t GrowRoot() {
        uint16_t page = 0;
        uint8_t* image = nullptr;
        uint16_t status = ws_.Take(&page, &image);
        if (status != ADD_RC_OK) return status;
        const uint8_t emptyKey[1] = {0};
        AddWriteEntries(image, {InnerEntry(1, tree_.root, emptyKey)}, 0, 1);
        for (int l = kAddMaxHeight - 1; l > 0; --l) {
            path_.page[l] = path_.page[l - 1];
            path_.index[l] = path_.index[l - 1];
        }
        path_.page[0] = page;
        path_.index[0] = 0;
        tree_.root = page;
        ++tree_.height;
        return ADD_RC_OK;
    }

    AddendaFileNode& node_;
    AddendaTree& tree_;
    AddWorkingSet& ws_;
    UpdatePath path_{};
};

// The common insert: a record that fits its leaf, not as the leaf's first
// entry (whose key the parent repeats), goes into the page as it stands.
// *done tells whether it did; otherwise nothing was changed.
uint16_t InsertInPlace(AddWorkingSet& ws, AddendaTree& tree, int leafLevel, size_t at, const uint8_t* key,
                       const uint8_t* data, size_t length, bool* done) {
    *done = false;
    const size_t packed = (tree.options & kAddOptCompressed) != 0 ? 2 : 0;
    const size_t size = 2 + 1 + key[0] + packed + length;
    if (at == 0 || packed != 0 || size - 2 >= kAddInPageLimit) return ADD_RC_OK;
    uint8_t* image = nullptr;
    const AddPathLevel& leaf = tree.path[leafLevel];
    uint16_t status = ws.Load(leaf.page, &image);
    if (status != ADD_RC_OK) return status;
    const size_t used = get16le(image);
    const size_t offset = leaf.offset;
    if (used > kAddPageRoom || offset < 2 || offset > used + 2 || used + size > kAddPageRoom) return ADD_RC_OK;
    std::memmove(image + offset + size, image + offset, used + 2 - offset);
    put16le(image + offset, static_cast<uint16_t>(size - 2));
    std::memcpy(image + offset + 2, key, static_cast<size_t>(key[0]) + 1);
    if (length > 0) std::memcpy(image + offset + 3 + key[0], data, length);
    put16le(image, static_cast<uint16_t>(used + size));
    *done = true;
    return ADD_RC_OK;
}

// The common course of insert, replace and delete.
uint16_t Update(AddendaFileNode& node, Edit edit, const uint8_t* key, const uint8_t* data, size_t length,
                uint32_t* ordinal) {
    AddendaTree& tree = *node.tree;
    if ((tree.flags & kAddFlagReadOnly) != 0) return ADD_RC_READ_ONLY;
    if (tree.broken) return ADD_RC_WRITE;  // an earlier change reached the file in part
    uint16_t status = ADD_RC_OK;
    const int found = AddSearch(node, key, kAddSearchExact, &status);
    if (status != ADD_RC_OK) return status;
    if (edit == Edit::kInsert && found == 1) return ADD_RC_DUPLICATE;
    if (edit != Edit::kInsert && found != 1) return ADD_RC_MISSING;

    AddWorkingSet ws(node);
    tree.flags &= static_cast<uint8_t>(~kAddFlagOrdinals);  // ordinals are no longer kept
    Updater updater(node, ws);
    const int leafLevel = tree.height - 1;
    const size_t at = tree.path[leafLevel].position - 1u;
    bool done = false;
    if (edit == Edit::kInsert) status = InsertInPlace(ws, tree, leafLevel, at, key, data, length, &done);
    std::vector<AddBytes> entries;
    if (status == ADD_RC_OK && !done) status = updater.Entries(leafLevel, &entries);
    if (status == ADD_RC_OK && !done && at > entries.size()) status = ADD_RC_FORMAT;
    if (status == ADD_RC_OK && edit != Edit::kInsert) {
        if (at >= entries.size()) {
            status = ADD_RC_FORMAT;
        } else if (const uint16_t chain = AddRecordOverflow(entries[at].data()); chain != 0) {
            status = ws.ReleaseChain(chain);
        }
    }
    AddBytes record;
    if (status == ADD_RC_OK && !done && edit != Edit::kDelete) {
        status = AddBuildRecord(ws, tree, key, data, length, &record);
    }
    if (status == ADD_RC_OK && !done) {
        switch (edit) {
            case Edit::kInsert: entries.insert(entries.begin() + static_cast<long>(at), std::move(record)); break;
            case Edit::kReplace: entries[at] = std::move(record); break;
            case Edit::kDelete: entries.erase(entries.begin() + static_cast<long>(at)); break;
        }
        const bool firstChanged = at == 0 && !entries.empty();
        status = updater.Propagate(leafLevel, std::move(entries), firstChanged);
    }
    if (status == ADD_RC_OK && !done && edit == Edit::kDelete) status = updater.CollapseRoot();
    if (status != ADD_RC_OK) {
        ws.Abort();
        tree.level = -1;
        for (AddPathLevel& level : tree.path) level = AddPathLevel{};
        return status;
    }
    status = ws.Commit();  // on failure it changed nothing, or the tree is broken
    tree.level = -1;
    for (AddPathLevel& level : tree.path) level = AddPathLevel{};
    if (status != ADD_RC_OK) return status;

    // The path and ordinal describe the key again.
    const int again = AddSearch(node, key, kAddSearchExact, &status);
    if (status != ADD_RC_OK) return status;
    if (edit == Edit::kDelete && again == 1) return ADD_RC_FORMAT;
    if (ordinal != nullptr) *ordinal = tree.ordinal;
    return ADD_RC_OK;
}

// Finds the file of `id` and builds the length-prefixed key of `word`.
uint16_t ByHandle(AddendaFileList* list, uint32_t id, const uint8_t* word, size_t wordLength,
                  AddendaFileNode** node, uint8_t* key) {
    if (list == nullptr) return ADD_RC_NULL_HANDLE;
    if (AddResetWorkArea(list) != ADD_RC_OK) return ADD_RC_NO_MEMORY;
    *node = AddFindFileNode(nullptr, id, list->first);
    if (*node == nullptr || id == 0) return ADD_RC_NOT_FOUND;
    if (wordLength > kAddMaxKey) return ADD_RC_FORMAT;
    key[0] = static_cast<uint8_t>(wordLength);
    if (wordLength > 0) std::memcpy(key + 1, word, wordLength);
    return ADD_RC_OK;
}

}  // namespace

uint16_t AddInsertWord(AddendaFileNode& node, const uint8_t* key, const uint8_t* data, size_t length,
                       uint32_t* ordinal, AddWorkArea* work) {
    if (work != nullptr) work->replace = 0;
    return Update(node, Edit::kInsert, key, data, length, ordinal);
}

uint16_t AddReplaceWord(AddendaFileNode& node, const uint8_t* key, const uint8_t* data, size_t length,
                        uint32_t* ordinal, AddWorkArea* work) {
    if (work != nullptr) work->replace = 1;
    return Update(node, Edit::kReplace, key, data, length, ordinal);
}

uint16_t AddDeleteWord(AddendaFileNode& node, const uint8_t* key, AddWorkArea* work) {
    (void)work;
    return Update(node, Edit::kDelete, key, nullptr, 0, nullptr);
}

uint16_t AddInsertWordByHandle(AddendaFileList* list, uint32_t id, const uint8_t* word, size_t wordLength,
                               const uint8_t* data, size_t length, uint32_t* ordinal) {
    AddendaFileNode* node = nullptr;
    uint8_t key[kAddMaxKey + 1];
    uint16_t status = ByHandle(list, id, word, wordLength, &node, key);
    return status != ADD_RC_OK ? status : AddInsertWord(*node, key, data, length, ordinal, list->work);
}

uint16_t AddReplaceWordByHandle(AddendaFileList* list, uint32_t id, const uint8_t* word, size_t wordLength,
                                const uint8_t* data, size_t length, uint32_t* ordinal) {
    AddendaFileNode* node = nullptr;
    uint8_t key[kAddMaxKey + 1];
    uint16_t status = ByHandle(list, id, word, wordLength, &node, key);
    return status != ADD_RC_OK ? status : AddReplaceWord(*node, key, data, length, ordinal, list->work);
}

uint16_t AddDeleteWordByHandle(AddendaFileList* list, uint32_t id, const uint8_t* word, size_t wordLength) {
    AddendaFileNode* node = nullptr;
    uint8_t key[kAddMaxKey + 1];
    uint16_t status = ByHandle(list, id, word, wordLength, &node, key);
    return status != ADD_RC_OK ? status : AddDeleteWord(*node, key, list->work);
}

uint16_t AddGetWordByHandle(AddendaFileList* list, uint32_t id, const uint8_t* word, size_t wordLength, int mode,
                            std::vector<uint8_t>* data) {
    AddendaFileNode* node = nullptr;
    uint8_t key[kAddMaxKey + 1];
    uint16_t status = ByHandle(list, id, word, wordLength, &node, key);
    return status != ADD_RC_OK ? status : AddGetWord(*node, key, mode, data);
}

uint16_t AddNextEntryByHandle(AddendaFileList* list, uint32_t id, int direction, uint8_t* key,
                              std::vector<uint8_t>* data, uint32_t* ordinal) {
    if (list == nullptr) return ADD_RC_NULL_HANDLE;
    if (AddResetWorkArea(list) != ADD_RC_OK) return ADD_RC_NO_MEMORY;
    AddendaFileNode* node = AddFindFileNode(nullptr, id, list->first);
    if (node == nullptr || id == 0) return ADD_RC_NOT_FOUND;
    return AddNextEntry(*node, direction, key, data, ordinal);
}

}  // namespace nlp
