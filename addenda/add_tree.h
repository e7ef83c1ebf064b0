// Creating and opening user-dictionary tree files: the description of a new
// file (AddendaCreateParams), the tree-level create and open, and the header
// items (add_header.cpp). Used by the slot workers (add_binary.cpp), the
// text-list import and save, and the tests.
#ifndef NLP_ADDENDA_ADD_TREE_H
#define NLP_ADDENDA_ADD_TREE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "addenda/add_store.h"

namespace nlp {

// What a new file holds. Absent items have a null pointer (or length 0).
struct AddendaCreateParams {
    uint16_t kind = 0;
    uint16_t codePage = 0;
    uint16_t languageId = 0;
    const uint8_t* weights = nullptr;      // item 1: 256 bytes, or null for the built-in tables
    uint16_t weightsLength = 0;
    const uint8_t* sequence = nullptr;     // item 2
    uint16_t sequenceLength = 0;
    const uint8_t* rules = nullptr;        // item 3
    uint16_t rulesLength = 0;
    uint16_t option = 0;                   // 1 sets the creator's option bit
    const uint8_t* table4 = nullptr;       // item 4: 30 bytes
    uint16_t table4Length = 0;
    const uint8_t* compression = nullptr;  // item 5: 30 bytes
    uint16_t compressionLength = 0;
    const uint8_t* opaque = nullptr;       // item 7
    uint16_t opaqueLength = 0;
    const char* text = nullptr;            // item 6, zero-terminated
};

// What opening a file reports.
struct AddOpenInfo {
    uint8_t kind = 0;
    uint16_t codePage = 0;
    uint16_t languageId = 0;
    char* text = nullptr;         // in: buffer for item 6 (or null); out: zero-terminated
    size_t textCapacity = 0;
    uint16_t opaqueLength = 0;    // length of item 7
    bool readOnly = false;
};

// The description of a new file of `kind` for language `languageId`: the
// language's collation in the single-byte key code (with the Spanish rules),
// or the double-byte code page of a CJK language and no tables.
AddendaCreateParams AddLanguageParams(uint16_t kind, uint16_t languageId);

// Tree modes.
constexpr uint8_t kAddModeWriteBack = 0;
constexpr uint8_t kAddModeWriteThrough = 1;

// ADD_RC_NULL_HANDLE without list; ADD_RC_EXISTS when `name` is open in the
// list, or when anything but an empty regular file holds the name (a link is
// never followed), also when a concurrent creator placed its file first;
// ADD_RC_OPEN when the file cannot be made, ADD_RC_WRITE when it cannot be
// written out. The tree (AddCreateTree) is written beside the name and
// linked under it whole and durable before this answers; *id names it.
uint16_t AddCreateFile(AddendaFileList* list, const char* name, uint16_t cacheSize, uint8_t mode,
                       const AddendaCreateParams& params, uint32_t* id);
// Writes a new tree into `file` (open for reading and writing, empty; the
// node takes it over) with its header, root and empty leaf, and lists it as
// `name`. On failure the node is removed and the file closed; ADD_RC_FORMAT
// for parameters the header cannot hold (a text longer than 65535 bytes,
// bad table lengths).
AddendaFileNode* AddCreateTree(AddendaFileList* list, const char* name, std::FILE* file, uint16_t cacheSize,
                               uint8_t mode, const AddendaCreateParams& params, uint16_t* status);
// Opens a tree file (read-only when its header says so, else for update).
uint16_t AddOpen(AddendaFileList* list, const char* name, uint8_t mode, uint16_t cacheSize, uint32_t* id,
                 AddOpenInfo* info);
// The same on a stream the caller holds open for reading and writing (a
// temporary copy, never looked up by its name again), which the node takes
// over; null opens `name` as AddOpen does. The stream is closed on failure.
uint16_t AddOpenOnStream(AddendaFileList* list, const char* name, std::FILE* file, uint8_t mode, uint16_t cacheSize,
                         uint32_t* id, AddOpenInfo* info);
AddendaFileNode* AddOpenTreeOnStream(AddendaFileList* list, const char* name, std::FILE* file, uint8_t mode,
                                     uint16_t cacheSize, AddOpenInfo* info, uint16_t* status);

// Header items (add_header.cpp): serialises the items of `params` in file
// order, and reads the items of an open file into its control block.
std::vector<uint8_t> AddSerialiseItems(const AddendaCreateParams& params, const uint8_t* weights,
                                       const uint8_t* sequence, size_t sequenceLength);
uint16_t AddReadHeaderItems(AddendaFileNode& node, const uint8_t* page1, AddOpenInfo* info);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_TREE_H
