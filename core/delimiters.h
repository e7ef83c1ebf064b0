// The session's delimiter table: the character class of each symbol code
// below 256.
#ifndef NLP_CORE_DELIMITERS_H
#define NLP_CORE_DELIMITERS_H

#include <cstdint>

namespace nlp {

struct DelimTable {
    uint8_t classOf[256];
};

// The built-in default delimiter table, or null while the library has none.
const DelimTable* ChrDefaultDelimTable();

}  // namespace nlp

#endif  // NLP_CORE_DELIMITERS_H
