// The user-dictionary page store: the control block of an open tree file
// (AddendaTree) with its write-back page cache, the session's open-file list
// (AddendaFileList) with the shared work area, page I/O, taking and
// releasing pages, and the file helpers shared by open, create and save.
// Used by the tree operations (add_btree.h), the tree open and create
// (add_tree.h) and the slot workers (add_binary.cpp).
#ifndef NLP_ADDENDA_ADD_STORE_H
#define NLP_ADDENDA_ADD_STORE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "addenda/add_format.h"

namespace nlp {

// One cache entry: which page its buffer holds, its age and whether the
// buffer differs from the file.
struct AddCacheEntry {
    uint16_t page = 0;           // 0 = empty
    uint64_t stamp = 0;          // larger = used more recently
    bool pinned = false;         // on the current search path: chosen as victim only after every unpinned entry
    bool dirty = false;
    uint8_t listedAs = 0;        // the offsets below list the buffer's entries as 1 inner, 2 leaf entries;
                                 // 0 = not listed
    uint16_t listedCount = 0;
    uint16_t* listed = nullptr;  // owned; kept when the entry takes another page
};

// One level of the search path, root = level 0.
struct AddPathLevel {
    uint16_t page = 0;
    uint16_t cacheIndex = 0;
    uint16_t offset = 0;    // of the current entry (or the end of the page)
    uint16_t position = 0;  // 1-based position of that entry
};

// Options of an open tree.
constexpr uint8_t kAddOptCompressed = 0x04;
constexpr uint8_t kAddOptTable4 = 0x08;
constexpr uint8_t kAddOptCreatorBit = 0x10;
constexpr uint8_t kAddOptWriteThrough = 0x20;
constexpr uint8_t kAddOptSearchState = 0xC0;

// The control block of one open tree file.
struct AddendaTree {
    AddCacheEntry* index = nullptr;
    uint8_t** buffers = nullptr;     // one 1024-byte buffer per cache entry; a buffer never moves
    uint32_t ordinal = 0;            // of the record found by the last search (header flag 0x01)
    uint64_t stampCounter = 0;
    uint16_t cacheEntries = 0;       // the cache size asked for + 5, or more once it grew
    uint16_t cacheLimit = 0;         // the entries the cache may grow to (AddAllowCacheGrowth)
    uint16_t cacheFilled = 0;        // entries from here on have never held a page
    uint16_t* pageEntry = nullptr;   // when the cache may grow: page -> its entry + 1 (0 = not cached)
    uint32_t pageEntryCapacity = 0;  // pages pageEntry covers
    uint32_t dirtyEntries = 0;       // cache entries whose buffer differs from the file
    int16_t level = 0;               // current level of the path, -1 = none
    uint16_t height = 0;
    uint16_t root = 0;
    uint16_t nextPage = 0;
    uint16_t freeHead = 0;
    uint16_t freeTail = 0;           // last page of the free list (0 = empty), found at open and kept current
    uint16_t codePage = 0;
    uint16_t languageId = 0;
    uint8_t kind = 0;
    uint8_t flags = 0;
    uint16_t headerWord0 = 0;        // header bytes 0-1 as the file holds them
    uint8_t options = 0;
    AddPathLevel path[kAddMaxHeight];
    uint8_t weights[kAddWeightBytes] = {};
    uint8_t sequence[kAddSequenceMax + 1] = {};  // zero-terminated
    uint8_t ranks[256] = {};
    uint8_t rules[kAddRulesMax + 1] = {};        // zero-terminated
    uint8_t table4[kAddTableBytes] = {};
    uint8_t compression[kAddTableBytes] = {};
    uint8_t currentKey[kAddMaxKey + 1] = {};     // length-prefixed: the key found by the last search
    uint8_t searchKeyNorm[kAddMaxKey + 1] = {};  // the search key after the rules, length-prefixed
    bool searchKeyCached = false;                // searchKeyNorm is the normalised current search key
    bool searchKeyChanged = false;               // a rule changed the search key
    uint32_t diskPages = 0;                      // pages the file holds on disk
    uint32_t generation = 0;                     // counts changes, so an enumeration cursor sees them
    uint32_t cursorGeneration = 0;               // generation when the cursor was placed
    bool cursorOnEntry = false;                  // the leaf position is a record (else the place before one)
    bool broken = false;                         // a change was written in part: no update or flush any more
    bool headerPending = false;                  // a header write failed: the next flush writes the header again
    uint64_t pagesCommitted = 0;                 // pages the finished operations changed (a measure for tests)
};

// One open file of the session.
struct AddendaFileNode {
    AddendaTree* tree = nullptr;
    char* name = nullptr;
    AddendaFileNode* next = nullptr;
    std::FILE* file = nullptr;
    uint32_t id = 0;            // open-file id: a small counter, unique while the file is open
};

// The work area shared by the files of a session, reset before every
// operation.
struct AddWorkArea {
    uint16_t lastTaken = 0;     // page last taken
    uint16_t headerDirty = 0;   // the fixed header is rewritten when the operation ends
    uint16_t replace = 0;       // the entry at the insert position is removed first
    uint16_t entrySize = 0;
};

// A listing's place in a file: the key it reached, so that it goes on
// there whatever the file's own cursor did meanwhile.
struct AddListingCursor {
    uint32_t id = 0;            // the open-file id listed; 0 = none
    bool placed = false;        // key holds the key reached
    bool again = false;         // the record of that key is to be delivered again
    uint8_t key[kAddMaxKey + 1] = {};
};

struct AddendaFileList {
    AddendaFileNode* first = nullptr;
    AddWorkArea* work = nullptr;  // made on first use
    uint32_t lastId = 0;
    AddListingCursor listing;     // the session's word listing (NLP_FN_LIST_USER_WORDS)
};

// Open-file list (user_files.cpp).
uint16_t AddInitFileList(AddendaFileList** out);        // ADD_RC_OK or ADD_RC_NO_MEMORY
uint16_t AddFreeFileList(AddendaFileList* list);        // closes every file without flushing
uint16_t AddResetWorkArea(AddendaFileList* list);
AddendaFileNode* AddFindFileNode(const char* name, uint32_t id, AddendaFileNode* first);
// Makes a node for `name` with a zeroed control block and cache of
// cacheSize + 5 pages, opens the file (AddOpenStream: create, else read-only)
// and adds the node to the list. ADD_RC_NO_MEMORY or ADD_RC_OPEN leave
// nothing behind.
AddendaFileNode* AddNewTree(const char* name, AddendaFileList* list, bool create, uint16_t cacheSize,
                            uint16_t* status);
// The same on a stream the caller opened already, which the node takes over
// (closed again when the node cannot be made): the file keeps the name
// `name` in the list whatever name, if any, it has on disk.
AddendaFileNode* AddNewTreeOnStream(const char* name, AddendaFileList* list, std::FILE* file, uint16_t cacheSize,
                                    uint16_t* status);
// Unlinks `node` and frees it with its control block, closing its file
// without flushing. Answers ADD_RC_WRITE when the file did not close cleanly.
uint16_t AddRemoveNode(AddendaFileList* list, AddendaFileNode* node);
// Flushes the file of `id` and removes it from the list. A tree left broken
// by a change written in part leaves the list unflushed with ADD_RC_WRITE.
uint16_t AddCloseFile(AddendaFileList* list, uint32_t id);
void AddResetTree(AddendaTree& tree);

// Page I/O and the cache (add_cache.cpp). AddOpenStream opens (create:
// creates or truncates) a tree file for reading and writing, or read-only,
// never following a symbolic link of that name.
std::FILE* AddOpenStream(const char* name, bool create, bool readOnly);
uint16_t AddReadPage(uint8_t* buffer, std::FILE* file, uint32_t page, size_t n);
// Writes and flushes the first `n` bytes of `page`: ADD_RC_WRITE unless
// they reached the file.
uint16_t AddWritePage(const uint8_t* buffer, std::FILE* file, uint32_t page, size_t n);
uint16_t AddGetPage(AddendaFileNode& node, uint16_t page, bool pin, uint16_t* cacheIndex);
// The cache entry holding `page`, or tree.cacheEntries when none does.
uint16_t AddFindCached(const AddendaTree& tree, uint16_t page);
uint8_t* AddCacheBuffer(AddendaTree& tree, uint16_t cacheIndex);
// Writes the fixed header when a write of it failed, every changed cache
// entry, and flushes the file; ADD_RC_WRITE at once for a broken tree.
uint16_t AddFlushCache(AddendaTree& tree, std::FILE* file);
uint16_t AddWriteFixedHeader(AddendaFileNode& node);

// Lets the cache of `node` grow, as pages are asked for, up to `limit`
// entries instead of replacing its pages, so that the tree of a
// dictionary in use stays in memory. Only the speed changes.
constexpr uint16_t kAddGrownCacheLimit = 4096;
void AddAllowCacheGrowth(AddendaFileNode& node, uint16_t limit);
// Doubles the cache (up to its limit). False when it cannot grow.
bool AddGrowCache(AddendaTree& tree);

// Makes cache entry `cacheIndex` hold `page` (0: none).
void AddSetCachedPage(AddendaTree& tree, uint16_t cacheIndex, uint16_t page);

#ifdef NLP_TEST_HOOKS
// Makes every page write from the `after`-th next one on (0 = the very
// next) fail as a full disk would; a negative `after` disarms. For tests.
void AddFailPageWritesForTest(int after);
#endif

// Copies the rest of `from` into `to` in 1024-byte chunks and flushes `to`.
// Answers NLP_RC_OK, NLP_RC_NO_MEMORY, or NLP_RC_IO_ERROR when a read, a
// write or the flush failed.
uint16_t AddCopyFile(std::FILE* from, std::FILE* to);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_STORE_H
