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
std::atomic<int> g_writesBeforeFailure{-1};

bool WriteAllowed() {
    int left = g_writesBeforeFailure.load();
    while (left > 0 && !g_writesBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}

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

void AddFailPageWritesForTest(int after) { g_writesBeforeFailure.store(after < 0 ? -1 : after); }

uint8_t* AddCacheBuffer(AddendaTree& tree, uint16_t cacheIndex) {
    return tree.buffers + static_cast<size_t>(cacheIndex) * kAddPageSize;
}

uint16_t AddFindCached(const AddendaTree& tree, uint16_t page) {
    for (uint16_t i = 0; page != 0 && i < tree.cacheEntries; ++i) {
        if (tree.index[i].page == page) return i;
    }
    return tree.cacheEntries;
}

uint16_t AddGetPage(AddendaFileNode& node, uint16_t page, bool pin, uint16_t* cacheIndex) {
    AddendaTree& tree = *node.tree;
    for (uint16_t i = 0; i < tree.cacheEntries; ++i) {
        if (tree.index[i].pinned && !OnPath(tree, tree.index[i].page)) tree.index[i].pinned = false;
    }
    uint16_t chosen = AddFindCached(tree, page);
    if (chosen == tree.cacheEntries) {
        // The victim: the oldest unpinned entry, else the oldest pinned one.
        chosen = 0;
        for (uint16_t i = 1; i < tree.cacheEntries; ++i) {
            const AddCacheEntry& a = tree.index[i];
            const AddCacheEntry& b = tree.index[chosen];
            if (a.pinned != b.pinned ? !a.pinned : a.stamp < b.stamp) chosen = i;
        }
        uint16_t status = WriteEntry(tree, node.file, chosen);
        if (status != ADD_RC_OK) return status;
        AddCacheEntry& entry = tree.index[chosen];
        entry.page = 0;
        uint8_t* buffer = AddCacheBuffer(tree, chosen);
        if (page > tree.diskPages) {
            std::memset(buffer, 0, kAddPageSize);  // a page beyond the end of the file
        } else if (AddReadPage(buffer, node.file, page, kAddPageSize) != ADD_RC_OK) {
            return ADD_RC_READ;
        }
        entry.page = page;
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
    for (uint16_t i = 0; i < tree.cacheEntries; ++i) {
        if (tree.index[i].page == 0) continue;
        uint16_t status = WriteEntry(tree, file, i);
        if (status != ADD_RC_OK) return status;
    }
    if (!platform::FlushFile(file)) return ADD_RC_WRITE;
    return ADD_RC_OK;
}

void AddDropCache(AddendaTree& tree) {
    for (uint16_t i = 0; i < tree.cacheEntries; ++i) tree.index[i] = AddCacheEntry{};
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
