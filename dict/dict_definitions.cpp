// The session's dictionary definitions (file extension, kind and format
// version of each of the 11 rows) and the string setter shared with the
// search path.
#include <cstring>

#include "base/memory.h"
#include "dict/dictionary.h"
#include "nlp.h"

namespace nlp {

namespace {

struct DefaultRow {
    uint16_t kind = 0;
    uint16_t version = 0;
};

// Kinds and versions of the rows; only the extensions can be changed.
constexpr DefaultRow kDefaultRows[kDictDefRows] = {
    {0, 21}, {0, 23}, {1, 23}, {2, 23}, {2, 23}, {8, 16}, {4, 16}, {9, 16}, {5, 16}, {11, 16}, {10, 16},
};

}  // namespace

void DicResetDefRows(DictDefEntry rows[kDictDefRows]) {
    for (int i = 0; i < kDictDefRows; ++i) {
        rows[i].kind = kDefaultRows[i].kind;
        rows[i].version = kDefaultRows[i].version;
        if (rows[i].extension == nullptr) rows[i].capacity = 0;
    }
}

uint16_t DicSetDefString(char** buffer, uint16_t* capacity, const char* text) {
    size_t needed = std::strlen(text) + 1;
    // A string whose size a u16 capacity cannot hold fails like an
    // allocation: no string, capacity 0.
    if (*capacity < needed || *buffer == nullptr || needed > UINT16_MAX) {
        MemFree(*buffer);
        *buffer = nullptr;
        *capacity = 0;
        if (needed > UINT16_MAX) return NLP_RC_NO_MEMORY;
        auto* fresh = static_cast<char*>(MemAlloc(needed));
        if (fresh == nullptr) return NLP_RC_NO_MEMORY;
        *buffer = fresh;
        *capacity = static_cast<uint16_t>(needed);
    }
    std::memmove(*buffer, text, needed);  // `text` may lie in the buffer itself (NlpQrySearchPath)
    return NLP_RC_OK;
}

}  // namespace nlp
