// The tree-level create and open of user-dictionary files (add_tree.h).
// Called by the create request and the binary open (add_binary.cpp), and by
// the text-list import and the save.
#include <algorithm>
#include <cstring>

#include "addenda/add_collate.h"
#include "addenda/add_page.h"
#include "addenda/add_tree.h"
#include "base/bytes.h"
#include "platform/streams.h"

namespace nlp {

namespace {

// Removes a half-made node and closes its file.
void Discard(AddendaFileList* list, AddendaFileNode* node) { AddRemoveNode(list, node); }

// Puts level 0 of the path on the root's first entry: offset 2 lies just past the page's length
// word, and positions count from 1. Create and open both run it last, because it fetches the root
// page and so needs a root number that is settled and, on open, checked.
uint16_t PinRoot(AddendaFileNode& node) {
    AddendaTree& tree = *node.tree;
    tree.path[0].page = tree.root;
    tree.path[0].offset = 2;
    tree.path[0].position = 1;
    tree.level = 0;
    uint16_t cacheIndex = 0;
    uint16_t status = AddGetPage(node, tree.root, true, &cacheIndex);
    tree.path[0].cacheIndex = cacheIndex;
    tree.level = -1;  // no search has placed a cursor yet
    return status;
}

// Writes the header (page 1 and its continuation pages), the root and the
// empty leaf of a new file.
uint16_t WriteNewFile(AddendaFileNode& node, const std::vector<uint8_t>& items) {
    AddendaTree& tree = *node.tree;
    uint8_t page[kAddPageSize] = {};
    const size_t total = addhdr::kSize + items.size();
    uint16_t next = 2;
    std::vector<std::vector<uint8_t>> continuation;
    if (total <= kAddPageSize) {
        // A header that fits page 1 stores its length here, less the two bytes of this word
        // itself. A longer one stores the number of its first continuation page instead, and
        // kAddFlagContinues tells the two readings apart.
        tree.headerWord0 = static_cast<uint16_t>(total - 2);
    } else {
        tree.flags |= kAddFlagContinues;
        // Page 1 takes the first kAddPageSize - addhdr::kSize bytes of the items, so the cutting
        // starts there; the last piece may be short.
        for (size_t at = kAddPageSize - addhdr::kSize; at < items.size(); at += kAddChunkRoom) {
            continuation.emplace_back(items.begin() + static_cast<long>(at),
                                      items.begin() + static_cast<long>(std::min(items.size(), at + kAddChunkRoom)));
        }
        // nextPage ends up as the number of pieces plus 4 and must fit 16 bits. With 3 pieces, the
        // pieces take pages 2 to 4, the root 5 and the leaf 6, and nextPage is 7.
        if (continuation.size() + 4 > 0xFFFF) return ADD_RC_FORMAT;
        tree.headerWord0 = next;
        next = static_cast<uint16_t>(next + continuation.size());
    }
    // The first addhdr::kSize bytes stay zero in this write. The fixed fields follow near the end,
    // once the root, the leaf and nextPage are known.
    std::memcpy(page + addhdr::kSize, items.data(), std::min(items.size(), kAddPageSize - addhdr::kSize));
    uint16_t status = AddWritePage(page, node.file, 1, kAddPageSize);
    for (size_t i = 0; status == ADD_RC_OK && i < continuation.size(); ++i) {
        std::memset(page, 0, sizeof page);
        const uint16_t self = static_cast<uint16_t>(2 + i);
        // Pieces lie on consecutive pages, so the link is the page's own number plus one, and 0
        // ends the chain: three pieces link 2 to 3, 3 to 4 and 4 to 0.
        put16le(page, i + 1 < continuation.size() ? static_cast<uint16_t>(self + 1) : 0);
        put16le(page + 2, static_cast<uint16_t>(continuation[i].size()));
        std::memcpy(page + 4, continuation[i].data(), continuation[i].size());
        status = AddWritePage(page, node.file, self, kAddPageSize);
    }
    if (status != ADD_RC_OK) return status;

    tree.root = next;
    const uint16_t leaf = static_cast<uint16_t>(next + 1);
    tree.nextPage = static_cast<uint16_t>(next + 2);
    tree.height = kAddMinHeight;
    tree.freeHead = 0;
    tree.freeTail = 0;
    // In the root image the entry begins at offset 2: its value at 2, the child at 6 and the key's
    // length byte at 8. That last byte stays zero from this memset, which makes the key empty.
    std::memset(page, 0, sizeof page);
    put16le(page, static_cast<uint16_t>(kAddInnerEntryFixed));  // one entry: value 1, the leaf, an empty key
    put32le(page + 2, 1);
    put16le(page + 6, leaf);
    status = AddWritePage(page, node.file, tree.root, kAddPageSize);
    // A leaf image of zeros has a used length of 0, which is a leaf without entries.
    std::memset(page, 0, sizeof page);
    if (status == ADD_RC_OK) status = AddWritePage(page, node.file, leaf, kAddPageSize);
    if (status != ADD_RC_OK) return status;
    // The leaf has the highest page number written, and pages count from 1, so its number is also
    // the file's page count.
    tree.diskPages = leaf;
    status = AddWriteFixedHeader(node);
    if (status != ADD_RC_OK) return status;
    if (!platform::FlushFile(node.file)) return ADD_RC_WRITE;
    return PinRoot(node);
}

// Walks the free list once: every link within the file, no page twice; its
// last page becomes the tail that releases append to.
uint16_t CheckFreeList(AddendaFileNode& node) {
    AddendaTree& tree = *node.tree;
    // One mark for each page number below nextPage. The marks also bound the walk: a list that
    // runs 5, 8, 5 is refused at the second 5 instead of looping.
    std::vector<bool> seen(tree.nextPage, false);
    uint8_t link[2];
    tree.freeTail = 0;
    for (uint16_t page = tree.freeHead; page != 0;) {
        // The page number must be checked before it indexes `seen`, since it comes straight from
        // the file.
        if (!AddValidPage(tree, page) || seen[page]) return ADD_RC_FORMAT;
        seen[page] = true;
        uint16_t status = AddReadPage(link, node.file, page, sizeof link);
        if (status != ADD_RC_OK) return status;
        // Moves on with each page read, so it holds the last one when the link is 0; an empty list
        // leaves it 0.
        tree.freeTail = page;
        page = get16le(link);
    }
    return ADD_RC_OK;
}

}  // namespace

// Fills the control block from `params` first and writes the file from it afterwards. The node is
// in the list from the start, so each later failure has to go through Discard before returning
// null.
AddendaFileNode* AddCreateTree(AddendaFileList* list, const char* name, std::FILE* file, uint16_t cacheSize,
                               uint8_t mode, const AddendaCreateParams& params, uint16_t* status) {
    AddendaFileNode* node = AddNewTreeOnStream(name, list, file, cacheSize, status);
    if (node == nullptr) return nullptr;
    AddendaTree& tree = *node->tree;
    tree.codePage = params.codePage;
    tree.languageId = params.languageId;
    tree.kind = static_cast<uint8_t>(params.kind);
    // A new file starts with its ordinals valid; the first insert, replace or delete that gets
    // past its search clears this flag.
    tree.flags = kAddFlagOrdinals;
    if (mode == kAddModeWriteThrough) tree.options |= kAddOptWriteThrough;

    const uint8_t* sequence = nullptr;
    size_t sequenceLength = 0;
    // The caller's weights win over the built-in collation of the code page, and identity weights
    // are the last resort. A caller's sequence counts only together with weights; without them it
    // is ignored.
    if (params.weights != nullptr) {
        if (params.weightsLength != kAddWeightBytes || params.sequenceLength > kAddSequenceMax) {
            *status = ADD_RC_FORMAT;
            Discard(list, node);
            return nullptr;
        }
        std::memcpy(tree.weights, params.weights, kAddWeightBytes);
        sequence = params.sequence;
        sequenceLength = params.sequence != nullptr ? params.sequenceLength : 0;
    } else if (const AddCollation* builtIn = AddCodePageCollation(params.codePage); builtIn != nullptr) {
        std::memcpy(tree.weights, builtIn->weights, kAddWeightBytes);
        sequence = builtIn->sequence;
        sequenceLength = builtIn->sequenceLength;
    } else {
        AddIdentityWeights(tree.weights);
    }
    // The tree's copies, not those in `params`, are serialised below, so a built-in collation is
    // handed on for the file just as a caller's would be.
    if (sequenceLength > 0) std::memcpy(tree.sequence, sequence, sequenceLength);
    AddBuildRankTable(tree);
    if (params.rules != nullptr && params.rulesLength > 0) {
        if (params.rulesLength > kAddRulesMax) {
            *status = ADD_RC_FORMAT;
            Discard(list, node);
            return nullptr;
        }
        std::memcpy(tree.rules, params.rules, params.rulesLength);
    }
    if (params.table4 != nullptr) {
        std::memcpy(tree.table4, params.table4, kAddTableBytes);
        tree.options |= kAddOptTable4;
    }
    if (params.compression != nullptr) {
        std::memcpy(tree.compression, params.compression, kAddTableBytes);
        // With this bit set InsertInPlace declines, so every insert rebuilds the leaf from its
        // list of entries.
        tree.options |= kAddOptCompressed;
    }
    if (params.option == 1) tree.options |= kAddOptCreatorBit;
    // An item's length field holds 16 bits; of the items only the text has
    // no length of that width.
    if (params.text != nullptr && strnlen(params.text, kAddMaxItemLength + 1) > kAddMaxItemLength) {
        *status = ADD_RC_FORMAT;
        Discard(list, node);
        return nullptr;
    }

    *status = WriteNewFile(*node, AddSerialiseItems(params, tree.weights, tree.sequence, sequenceLength));
    if (*status != ADD_RC_OK) {
        Discard(list, node);
        return nullptr;
    }
    return node;
}

uint16_t AddCreateFile(AddendaFileList* list, const char* name, uint16_t cacheSize, uint8_t mode,
                       const AddendaCreateParams& params, uint32_t* id) {
    if (list == nullptr) return ADD_RC_NULL_HANDLE;
    // Looks among the open files of this list; names held on disk are left to Create and Place.
    if (AddFindFileNode(name, 0, list->first) != nullptr) return ADD_RC_EXISTS;
    // The file is written whole beside its name and linked under it only
    // then: of concurrent creators exactly one gets the name, a planted
    // link is never followed, and a creator that dies leaves nothing there.
    platform::NewFile created;
    switch (created.Create(name)) {
        case platform::CreateResult::kCreated: break;
        case platform::CreateResult::kExists: return ADD_RC_EXISTS;
        case platform::CreateResult::kFailed: return ADD_RC_OPEN;
    }
    uint16_t status = ADD_RC_OK;
    AddendaFileNode* node = AddCreateTree(list, name, created.stream(), cacheSize, mode, params, &status);
    // AddCreateTree has already removed the node and closed the stream here, so no Discard is due.
    if (node == nullptr) return status;
    switch (created.Place()) {
        case platform::CreateResult::kCreated:
            *id = node->id;
            return ADD_RC_OK;
        case platform::CreateResult::kExists:
            // The tree was complete but lost the name, so its node must leave the list again; *id
            // stays unset.
            Discard(list, node);
            return ADD_RC_EXISTS;
        case platform::CreateResult::kFailed:
            break;
    }
    Discard(list, node);
    return ADD_RC_WRITE;
}

AddendaFileNode* AddOpenTreeOnStream(AddendaFileList* list, const char* name, std::FILE* file, uint8_t mode,
                                     uint16_t cacheSize, AddOpenInfo* info, uint16_t* status) {
    AddendaFileNode* node = file != nullptr ? AddNewTreeOnStream(name, list, file, cacheSize, status)
                                            : AddNewTree(name, list, false, cacheSize, status);
    if (node == nullptr) return nullptr;
    AddendaTree& tree = *node->tree;
    uint8_t page1[kAddPageSize] = {};
    // The header is read whole when the file holds a whole page 1.
    *status = AddReadPage(page1, node->file, 1, addhdr::kSize);
    if (*status == ADD_RC_OK && page1[addhdr::kFormatMark] != kAddFormatMark) *status = ADD_RC_READ;
    if (*status != ADD_RC_OK) {
        Discard(list, node);
        return nullptr;
    }
    // Reads page 1 again from the start, this time whole, because the items after the fixed fields
    // are parsed from this buffer.
    if (platform::SeekFile(node->file, 0)) {
        (void)platform::ReadFile(node->file, page1, kAddPageSize);  // a short page 1 leaves zeros
    }
    tree.headerWord0 = get16le(page1 + addhdr::kLengthOrContinuation);
    tree.height = get16le(page1 + addhdr::kHeight);
    tree.root = get16le(page1 + addhdr::kRoot);
    tree.nextPage = get16le(page1 + addhdr::kNextPage);
    tree.freeHead = get16le(page1 + addhdr::kFreeHead);
    tree.codePage = get16le(page1 + addhdr::kCodePage);
    tree.languageId = get16le(page1 + addhdr::kLanguage);
    tree.kind = page1[addhdr::kKind];
    tree.flags = page1[addhdr::kFlags];
    // These bits describe this opening or come from elsewhere than the header fields above;
    // write-through is set again below if `mode` asks for it.
    tree.options &= static_cast<uint8_t>(~(kAddOptWriteThrough | kAddOptSearchState | kAddOptCreatorBit));

    const bool readOnly = (tree.flags & kAddFlagReadOnly) != 0;
    if (file == nullptr) {
        // Opened by name: again, for update unless the header says read-only.
        // A stream the caller gave is used as it is (its file is never
        // looked up by name again); the read-only flag alone refuses changes.
        platform::CloseStream(node->file);
        node->file = AddOpenStream(name, false, readOnly);
        if (node->file == nullptr) {
            *status = ADD_RC_OPEN;
            Discard(list, node);
            return nullptr;
        }
    }
    // Rounds up, so a partly filled last page counts: two pages and one byte give 3. If the size
    // cannot be had, diskPages keeps its earlier value.
    if (const long long size = platform::StreamSize(node->file); size >= 0) {
        tree.diskPages = size > 0 ? static_cast<uint32_t>((static_cast<unsigned long long>(size) + kAddPageSize - 1) /
                                                          kAddPageSize)
                                  : 0;
    }

    // The fields every walk of the file relies on.
    if (get16le(page1 + addhdr::kPageSize) != kAddPageSize || tree.height < kAddMinHeight ||
        tree.height > kAddMaxHeight || tree.freeHead >= tree.nextPage || !AddValidPage(tree, tree.root)) {
        *status = ADD_RC_FORMAT;
    } else {
        *status = AddReadHeaderItems(*node, page1, info);
    }
    // Must follow the range checks above, as it sizes its marks by nextPage and starts at
    // freeHead.
    if (*status == ADD_RC_OK) *status = CheckFreeList(*node);
    if (*status == ADD_RC_OK && mode == kAddModeWriteThrough) tree.options |= kAddOptWriteThrough;
    if (*status == ADD_RC_OK) *status = PinRoot(*node);
    if (*status != ADD_RC_OK) {
        Discard(list, node);
        return nullptr;
    }
    // These four fields are filled on success alone; `info` went to AddReadHeaderItems earlier, so
    // a failed open may still have touched the others.
    if (info != nullptr) {
        info->kind = tree.kind;
        info->codePage = tree.codePage;
        info->languageId = tree.languageId;
        info->readOnly = readOnly;
    }
    return node;
}

uint16_t AddOpen(AddendaFileList* list, const char* name, uint8_t mode, uint16_t cacheSize, uint32_t* id,
                 AddOpenInfo* info) {
    return AddOpenOnStream(list, name, nullptr, mode, cacheSize, id, info);
}

uint16_t AddOpenOnStream(AddendaFileList* list, const char* name, std::FILE* file, uint8_t mode, uint16_t cacheSize,
                         uint32_t* id, AddOpenInfo* info) {
    if (list == nullptr) {
        // The stream is the callee's from the call on, so it is closed even when there is no list
        // to put a node in.
        platform::CloseStream(file);
        return ADD_RC_NULL_HANDLE;
    }
    uint16_t status = ADD_RC_OK;
    AddendaFileNode* node = AddOpenTreeOnStream(list, name, file, mode, cacheSize, info, &status);
    // On failure *id keeps what the caller had in it, so the status has to be tested first.
    if (node != nullptr) *id = node->id;
    return status;
}

}  // namespace nlp
