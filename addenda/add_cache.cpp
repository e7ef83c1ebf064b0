// Page I/O and the write-back page cache of an open tree file (add_store.h),
// and the file helpers the open, create and save share. Called by the tree
// operations and the tree open and create.
//
// The cache holds cacheSize + 5 pages. Pages on the current search path are
// pinned, so a full root-to-leaf path (at most 4 pages) stays while other
// pages come and go; the victim is the least recently used unpinned entry,
// or the least recently used pinned one when every entry is pinned. Changed
// pages are written when they are chosen as victims, when the cache is
// flushed and (write-through trees) after every change.
#include <atomic>
#include <cstring>

#include "addenda/add_store.h"
#include "base/bytes.h"
#include "base/memory.h"
#include "nlp.h"
#include "platform/streams.h"

namespace nlp {

namespace {

// Page writes left before the test hook makes them fail; negative = never.
#ifdef NLP_TEST_HOOKS
std::atomic<int> g_writesBeforeFailure{-1};

bool WriteAllowed() {
    int left = g_writesBeforeFailure.load();
    while (left > 0 && !g_writesBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}
#else
constexpr bool WriteAllowed() { return true; }
#endif

bool Seek(std::FILE* file, uint32_t page) {
    if (page == 0) return false;
    return platform::SeekFile(file, static_cast<uint64_t>(page - 1) * kAddPageSize);
}

bool OnPath(const AddendaTree& tree, uint16_t page) {
    for (uint16_t level = 0; level < tree.height && level < kAddMaxHeight; ++level) {
        if (tree.path[level].page == page) return true;
    }
    return false;
}

uint16_t WriteEntry(AddendaTree& tree, std::FILE* file, uint16_t i) {
    AddCacheEntry& entry = tree.index[i];
    if (!entry.dirty) return ADD_RC_OK;
    uint16_t status = AddWritePage(AddCacheBuffer(tree, i), file, entry.page, kAddPageSize);
    if (status != ADD_RC_OK) return status;
    entry.dirty = false;
    if (tree.dirtyEntries > 0) --tree.dirtyEntries;
    if (entry.page > tree.diskPages) tree.diskPages = entry.page;
    return ADD_RC_OK;
}

// The fixed header (page 1, bytes 0-23) from the control block.
uint16_t WriteHeader(const AddendaTree& tree, std::FILE* file) {
    uint8_t header[addhdr::kSize] = {};
    put16le(header + addhdr::kLengthOrContinuation, tree.headerWord0);
    put16le(header + addhdr::kHeight, tree.height);
    put16le(header + addhdr::kPageSize, static_cast<uint16_t>(kAddPageSize));
    put16le(header + addhdr::kRoot, tree.root);
    put16le(header + addhdr::kNextPage, tree.nextPage);
    put16le(header + addhdr::kFreeHead, tree.freeHead);
    put16le(header + addhdr::kCodePage, tree.codePage);
    put16le(header + addhdr::kLanguage, tree.languageId);
    header[addhdr::kFormatMark] = kAddFormatMark;
    header[addhdr::kKind] = tree.kind;
    header[addhdr::kFlags] = tree.flags;
    return AddWritePage(header, file, 1, sizeof header);
}


}  // namespace

// A tree file is opened, and created, without following a symbolic link:
// the name may lie in a shared temporary directory.
std::FILE* AddOpenStream(const char* name, bool create, bool readOnly) {
    if (create) return platform::CreateOrTruncateNoFollow(name);
    return platform::OpenFileNoFollow(name, readOnly);
}

uint16_t AddReadPage(uint8_t* buffer, std::FILE* file, uint32_t page, size_t n) {
    if (!Seek(file, page) || platform::ReadFile(file, buffer, n) != n) return ADD_RC_READ;
    return ADD_RC_OK;
}

// Each page is flushed on its own: a write that fails shows at its own page,
// never later at another page's seek, so an entry is marked clean only once
// its bytes reached the file.
uint16_t AddWritePage(const uint8_t* buffer, std::FILE* file, uint32_t page, size_t n) {
    if (!WriteAllowed()) return ADD_RC_WRITE;
    if (!Seek(file, page) || !platform::WriteAll(file, buffer, n) || !platform::FlushFile(file)) return ADD_RC_WRITE;
    return ADD_RC_OK;
}

#ifdef NLP_TEST_HOOKS
void AddFailPageWritesForTest(int after) { g_writesBeforeFailure.store(after < 0 ? -1 : after); }
#endif

uint8_t* AddCacheBuffer(AddendaTree& tree, uint16_t cacheIndex) { return tree.buffers[cacheIndex]; }

uint16_t AddFindCached(const AddendaTree& tree, uint16_t page) {
    if (page == 0) return tree.cacheEntries;
    if (tree.pageEntry != nullptr) {
        if (page >= tree.pageEntryCapacity || tree.pageEntry[page] == 0) return tree.cacheEntries;
        const uint16_t i = static_cast<uint16_t>(tree.pageEntry[page] - 1u);
        return i < tree.cacheEntries && tree.index[i].page == page ? i : tree.cacheEntries;
    }
    for (uint16_t i = 0; i < tree.cacheFilled && i < tree.cacheEntries; ++i) {
        if (tree.index[i].page == page) return i;
    }
    return tree.cacheEntries;
}

namespace {

constexpr uint32_t kPageMapPages = 0x10000;  // every u16 page number
constexpr uint32_t kPageMapStart = 256;

// Widens the page map to cover `page`; false when it cannot (the map is
// then dropped and pages are found by a scan).
bool CoverPage(AddendaTree& tree, uint16_t page) {
    if (page < tree.pageEntryCapacity) return true;
    uint32_t capacity = tree.pageEntryCapacity == 0 ? kPageMapStart : tree.pageEntryCapacity;
    while (capacity <= page) capacity *= 2;
    if (capacity > kPageMapPages) capacity = kPageMapPages;
    auto* map = static_cast<uint16_t*>(MemRealloc(tree.pageEntry, capacity * sizeof(uint16_t)));
    if (map == nullptr) {
        MemFree(tree.pageEntry);
        tree.pageEntry = nullptr;
        tree.pageEntryCapacity = 0;
        tree.cacheLimit = tree.cacheEntries;  // no more growth without the map
        return false;
    }
    std::memset(map + tree.pageEntryCapacity, 0, (capacity - tree.pageEntryCapacity) * sizeof(uint16_t));
    tree.pageEntry = map;
    tree.pageEntryCapacity = capacity;
    return true;
}

}  // namespace

void AddSetCachedPage(AddendaTree& tree, uint16_t cacheIndex, uint16_t page) {
    AddCacheEntry& entry = tree.index[cacheIndex];
    if (tree.pageEntry != nullptr) {
        if (entry.page != 0 && entry.page < tree.pageEntryCapacity && tree.pageEntry[entry.page] == cacheIndex + 1u) {
            tree.pageEntry[entry.page] = 0;
        }
        if (page != 0 && CoverPage(tree, page)) tree.pageEntry[page] = static_cast<uint16_t>(cacheIndex + 1u);
    }
    entry.page = page;
    entry.listedAs = 0;  // the buffer changes with it
    if (page != 0 && cacheIndex >= tree.cacheFilled) tree.cacheFilled = static_cast<uint16_t>(cacheIndex + 1u);
}

void AddAllowCacheGrowth(AddendaFileNode& node, uint16_t limit) {
    AddendaTree& tree = *node.tree;
    if (limit <= tree.cacheEntries) return;
    if (tree.pageEntry == nullptr) {
        tree.pageEntryCapacity = 0;
        if (!CoverPage(tree, tree.nextPage)) return;  // the cache keeps its size
        for (uint16_t i = 0; i < tree.cacheEntries; ++i) {
            const uint16_t page = tree.index[i].page;
            if (page != 0 && CoverPage(tree, page)) tree.pageEntry[page] = static_cast<uint16_t>(i + 1u);
        }
        if (tree.pageEntry == nullptr) return;
    }
    tree.cacheLimit = limit;
}

bool AddGrowCache(AddendaTree& tree) {
    if (tree.cacheEntries >= tree.cacheLimit || tree.pageEntry == nullptr) return false;
    const size_t wanted = static_cast<size_t>(tree.cacheEntries) * 2;
    const uint16_t entries = static_cast<uint16_t>(wanted < tree.cacheLimit ? wanted : tree.cacheLimit);
    auto* index = static_cast<AddCacheEntry*>(MemRealloc(tree.index, entries * sizeof(AddCacheEntry)));
    if (index == nullptr) return false;
    tree.index = index;
    auto* buffers = static_cast<uint8_t**>(MemRealloc(tree.buffers, entries * sizeof(uint8_t*)));
    if (buffers == nullptr) return false;
    tree.buffers = buffers;
    uint16_t made = tree.cacheEntries;
    while (made < entries) {
        buffers[made] = static_cast<uint8_t*>(MemCalloc(1, kAddPageSize));
        if (buffers[made] == nullptr) break;
        index[made] = AddCacheEntry{};
        ++made;
    }
    const bool grew = made > tree.cacheEntries;
    tree.cacheEntries = made;
    return grew;
}

namespace {

// The entry a page not in the cache goes to: one never used, else a new
// one while the cache may grow, else the oldest entry off the search path
// (the oldest of all when every entry is on it).
uint16_t Victim(AddendaTree& tree) {
    if (tree.cacheFilled < tree.cacheEntries) return tree.cacheFilled;
    if (AddGrowCache(tree)) return tree.cacheFilled;
    uint16_t chosen = 0;
    bool chosenPinned = true;
    for (uint16_t i = 0; i < tree.cacheEntries; ++i) {
        const AddCacheEntry& a = tree.index[i];
        const bool pinned = a.pinned && OnPath(tree, a.page);
        if (i == 0 || (pinned != chosenPinned ? !pinned : a.stamp < tree.index[chosen].stamp)) {
            chosen = i;
            chosenPinned = pinned;
        }
    }
    return chosen;
}

}  // namespace

uint16_t AddGetPage(AddendaFileNode& node, uint16_t page, bool pin, uint16_t* cacheIndex) {
    AddendaTree& tree = *node.tree;
    uint16_t chosen = AddFindCached(tree, page);
    if (chosen == tree.cacheEntries) {
        chosen = Victim(tree);
        uint16_t status = WriteEntry(tree, node.file, chosen);
        if (status != ADD_RC_OK) return status;
        AddCacheEntry& entry = tree.index[chosen];
        AddSetCachedPage(tree, chosen, 0);
        uint8_t* buffer = AddCacheBuffer(tree, chosen);
        if (page > tree.diskPages) {
            std::memset(buffer, 0, kAddPageSize);  // a page beyond the end of the file
        } else if (AddReadPage(buffer, node.file, page, kAddPageSize) != ADD_RC_OK) {
            return ADD_RC_READ;
        }
        AddSetCachedPage(tree, chosen, page);
        entry.dirty = false;
    }
    AddCacheEntry& entry = tree.index[chosen];
    entry.stamp = ++tree.stampCounter;
    entry.pinned = pin;
    *cacheIndex = chosen;
    return ADD_RC_OK;
}

uint16_t AddFlushCache(AddendaTree& tree, std::FILE* file) {
    if (tree.broken) return ADD_RC_WRITE;  // the cache holds half of a change
    if (tree.headerPending) {
        uint16_t status = WriteHeader(tree, file);
        if (status != ADD_RC_OK) return status;
        tree.headerPending = false;
    }
    for (uint16_t i = 0; i < tree.cacheEntries && tree.dirtyEntries > 0; ++i) {
        if (tree.index[i].page == 0) continue;
        uint16_t status = WriteEntry(tree, file, i);
        if (status != ADD_RC_OK) return status;
    }
    if (!platform::FlushFile(file)) return ADD_RC_WRITE;
    return ADD_RC_OK;
}

uint16_t AddWriteFixedHeader(AddendaFileNode& node) { return WriteHeader(*node.tree, node.file); }

uint16_t AddCopyFile(std::FILE* from, std::FILE* to) {
    auto* chunk = static_cast<uint8_t*>(MemAlloc(kAddPageSize));
    if (chunk == nullptr) return NLP_RC_NO_MEMORY;
    uint16_t status = NLP_RC_OK;
    for (;;) {
        bool failed = false;
        size_t n = platform::ReadFile(from, chunk, kAddPageSize, &failed);
        if (n > 0 && !platform::WriteAll(to, chunk, n)) {
            status = NLP_RC_IO_ERROR;
            break;
        }
        if (n < kAddPageSize) {
            if (failed) status = NLP_RC_IO_ERROR;
            break;
        }
    }
    if (!platform::FlushFile(to)) status = NLP_RC_IO_ERROR;
    MemFree(chunk);
    return status;
}

}  // namespace nlp
