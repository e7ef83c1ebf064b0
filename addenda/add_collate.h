// Key order, normalisation rules and record compression of user
// dictionaries: the key comparison every tree operation uses, the rank table
// built from a file's collation sequence, the rule language of header item 3,
// the choice among the built-in tables (tables/collation_tables.h) and the
// nibble packing of records.
#ifndef NLP_ADDENDA_ADD_COLLATE_H
#define NLP_ADDENDA_ADD_COLLATE_H

#include <cstddef>
#include <cstdint>

#include "tables/collation_tables.h"

namespace nlp {

struct AddendaTree;

// A search key: a length-prefixed key and its two mode bytes.
struct AddSearchKey {
    const uint8_t* key = nullptr;  // key[0] = length
    uint8_t secondary = 0;         // 1: ranks decide between equal primary weights
    uint8_t truncation = 0;        // 0 none; 1 cut the search key to the stored key's length; 2 the reverse
};

// Negative, 0 or positive as the stored key (length-prefixed) sorts before,
// equal to or after the search key, under the tree's weights, ranks and rules.
int AddCompareKeys(const uint8_t* stored, const AddSearchKey& search, AddendaTree& tree);

// rank[c] = position of byte c in the tree's sequence (its last occurrence),
// 255 for bytes not in it.
void AddBuildRankTable(AddendaTree& tree);

// Runs the length-prefixed key (capacity 256 bytes) through the rule text
// (zero-terminated). Answers 1 when a rule changed the key, else 0. A
// replacement that would make the key longer than 255 bytes is not made;
// a rule with nothing to replace is passed over.
int AddStripRules(const uint8_t* rules, uint8_t* key);

// Packs `length` bytes into `out` (capacity *outLength); *outLength becomes
// the packed length. Answers 0, or 1 when the capacity is too small.
int AddPackData(const uint8_t* data, size_t length, uint8_t* out, size_t* outLength, const uint8_t* table);
// The packed length `length` bytes will need.
size_t AddPackedLength(const uint8_t* data, size_t length, const uint8_t* table);
// Expands `packedLength` bytes into `out` (null: only counts) until
// *expected bytes are made; *expected becomes the number made. Answers 0 when
// the packed data were used up exactly (but for one zero padding nibble),
// else 1.
int AddExpandData(const uint8_t* packed, size_t packedLength, uint8_t* out, size_t* expected, const uint8_t* table);

// The table of a file created without tables of its own: code pages 850 and
// 500 have one, every other code page none (identity weights, no sequence).
const AddCollation* AddCodePageCollation(uint16_t codePage);
// The table the create request gives a single-byte language.
const AddCollation& AddLanguageCollation(uint16_t languageId);
void AddIdentityWeights(uint8_t weights[256]);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_COLLATE_H
