// Leaf records of a user-dictionary tree (layout in add_format.h): building
// the entry of a key and its data (packed when the file is compressed, with
// an overflow chain when it does not fit a page) and reading a record's data
// back. Used by the tree operations (add_update.cpp, add_search.cpp).
#ifndef NLP_ADDENDA_ADD_RECORD_H
#define NLP_ADDENDA_ADD_RECORD_H

#include <cstddef>
#include <cstdint>

#include "addenda/add_page.h"

namespace nlp {

// Builds the leaf entry of `key` (length-prefixed) with `length` data bytes;
// a long record's overflow pages are taken and written in `ws`. Answers
// ADD_RC_OK, ADD_RC_FORMAT (data beyond 65535 bytes, packed or not) or a
// page-store code.
uint16_t AddBuildRecord(AddWorkingSet& ws, const AddendaTree& tree, const uint8_t* key, const uint8_t* data,
                        size_t length, AddBytes* entry);

// The first overflow page of a long record, 0 for an in-page one.
uint16_t AddRecordOverflow(const uint8_t* entry);

// The data length a record announces (before reading it).
size_t AddRecordDataLength(const AddendaTree& tree, const uint8_t* entry);

// Reads the data of a leaf entry (checked by AddListEntries), through the
// overflow chain and expanded when the file is compressed. ADD_RC_FORMAT
// when the chain or the packed data do not match the record.
uint16_t AddReadRecord(AddendaFileNode& node, const uint8_t* entry, AddBytes* data);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_RECORD_H
