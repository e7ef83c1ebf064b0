// The operations on the B-tree of a user-dictionary file: search with its
// path, insert with splits and root growth, replace, delete with separator
// upkeep and root collapse, get, and the enumeration cursor in both
// directions; and their by-handle forms, which find the file by its
// open-file id. Answers are store codes (add_format.h). Used by the slot
// workers (add_binary.cpp) and the word operations.
#ifndef NLP_ADDENDA_ADD_BTREE_H
#define NLP_ADDENDA_ADD_BTREE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "addenda/add_store.h"

namespace nlp {

// Search modes.
constexpr int kAddSearchPrimary = 0;   // primary weights only
constexpr int kAddSearchExact = 1;     // ranks decide between equal weights
constexpr int kAddSearchPrefix = 2;    // the stored key cut to the search key's length, weights only

// Positions the path on `key` (length-prefixed) or where it would be
// inserted. Answers 1 found, 0 not found; *status a store code.
int AddSearch(AddendaFileNode& node, const uint8_t* key, int mode, uint16_t* status);

uint16_t AddInsertWord(AddendaFileNode& node, const uint8_t* key, const uint8_t* data, size_t length,
                       uint32_t* ordinal, AddWorkArea* work);
uint16_t AddReplaceWord(AddendaFileNode& node, const uint8_t* key, const uint8_t* data, size_t length,
                        uint32_t* ordinal, AddWorkArea* work);
uint16_t AddDeleteWord(AddendaFileNode& node, const uint8_t* key, AddWorkArea* work);
uint16_t AddGetWord(AddendaFileNode& node, const uint8_t* key, int mode, std::vector<uint8_t>* data);

// Steps the cursor one record forward (direction 1) or backward (any other)
// and answers its key (length-prefixed, 256 bytes), its data when asked and
// its ordinal. ADD_RC_END when no record is left in that direction (the
// cursor then stands nowhere, and the next step starts at the edge again).
uint16_t AddNextEntry(AddendaFileNode& node, int direction, uint8_t* key, std::vector<uint8_t>* data,
                      uint32_t* ordinal);

// The ordinal of the current entry's subtree (header flag 0x01), else 0.
uint32_t AddLevelOrdinal(const AddendaFileNode& node);

// By-handle forms: ADD_RC_NULL_HANDLE without list, ADD_RC_NO_MEMORY when
// the work area cannot be made, ADD_RC_NOT_FOUND for an unknown id,
// ADD_RC_FORMAT for a word longer than 255 bytes.
uint16_t AddInsertWordByHandle(AddendaFileList* list, uint32_t id, const uint8_t* word, size_t wordLength,
                               const uint8_t* data, size_t length, uint32_t* ordinal);
uint16_t AddReplaceWordByHandle(AddendaFileList* list, uint32_t id, const uint8_t* word, size_t wordLength,
                                const uint8_t* data, size_t length, uint32_t* ordinal);
uint16_t AddDeleteWordByHandle(AddendaFileList* list, uint32_t id, const uint8_t* word, size_t wordLength);
uint16_t AddGetWordByHandle(AddendaFileList* list, uint32_t id, const uint8_t* word, size_t wordLength, int mode,
                            std::vector<uint8_t>* data);
uint16_t AddNextEntryByHandle(AddendaFileList* list, uint32_t id, int direction, uint8_t* key,
                              std::vector<uint8_t>* data, uint32_t* ordinal);

// Reads the key (length-prefixed, 256 bytes), the ordinal and, when asked,
// the data of the record the cursor stands on: the record the last search
// found or the last step reached. ADD_RC_NO_POSITION when it stands on none
// (nothing found, the end of a walk, or a change since).
uint16_t AddFetchEntry(AddendaFileNode& node, uint8_t* key, uint32_t* ordinal, std::vector<uint8_t>* data);
uint16_t AddFetchEntryByHandle(AddendaFileList* list, uint32_t id, uint8_t* key, uint32_t* ordinal,
                               std::vector<uint8_t>* data);

// Compares two words with the file's key order (weights, with the ranks
// when `secondary` is 1, and its rules): *order 0 when the first sorts
// before the second, 1 when they are equal, 2 when it sorts after.
uint16_t AddCompareByHandle(AddendaFileList* list, uint32_t id, uint8_t secondary, const uint8_t* word1,
                            size_t length1, const uint8_t* word2, size_t length2, int* order);

// Steps a listing cursor (add_store.h) to the next record of its file: the
// first record when it has reached none, else the record after the key it
// reached (the record of that key itself when it asks for it again), whether
// or not that key is still in the file. The cursor then holds the record's
// key. ADD_RC_END after the last record.
uint16_t AddStepListing(AddendaFileNode& node, AddListingCursor& cursor, uint8_t* key, std::vector<uint8_t>* data);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_BTREE_H
