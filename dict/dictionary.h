// The session's dictionary slots and dictionary definitions, as the rest of
// the engine sees them.
#ifndef NLP_DICT_DICTIONARY_H
#define NLP_DICT_DICTIONARY_H

#include <cstdint>
#include <cstdio>

#include "nlp.h"

namespace nlp {

struct NlpSession;
struct DictDescriptor;
struct RuleSectionCursor;

constexpr int kMaxDicts = 20;  // handles 1 to 20 name the session's slots
constexpr int kDictDefRows = 11;

// Bits of DictSlot::open.
constexpr uint8_t kSlotOpen = 0x01;

// One dictionary slot of a session; zeroed at session open and by a
// successful close.
struct DictSlot {
    DictDescriptor* descriptor;
    uint8_t* image;
    uint32_t flags;
    char name[257];
    uint8_t open;
    std::FILE* file;
    uint32_t openFileId;
    char temporaryName[66];
    uint16_t languageId;
    uint8_t languageIndex;
    uint8_t version;
    uint32_t kind;
    DictSlot* companion;
    RuleSectionCursor* ruleCursor;
    uint8_t* analysisArea;
    uint16_t* analysisList;
    uint32_t analysisListCapacity;
};

// One dictionary-definition row: the file extension (owned by the session),
// its buffer's capacity, the file kind and the format version.
struct DictDefEntry {
    char* extension;
    uint16_t capacity;
    uint16_t kind;
    uint16_t version;
};

// Sets the kinds and versions of the 11 rows to their defaults, with no
// extension buffers.
void DicResetDefRows(DictDefEntry rows[kDictDefRows]);

// Copies `text` into a session-owned string buffer of capacity `*capacity`,
// reallocating when it is too small. Answers NLP_RC_OK, or NLP_RC_NO_MEMORY
// leaving no string and capacity 0.
uint16_t DicSetDefString(char** buffer, uint16_t* capacity, const char* text);

// Closes the open dictionary slot of `handle` (1 to 20). Answers NLP_RC_OK
// or the failure of the close.
uint16_t DicCloseSlot(NlpSession& session, int handle);

// The built-in dictionary file-name table handed out at session open.
extern const NlpDictFileEntry kDictFileTable[NLP_DICT_FILE_ROWS];

}  // namespace nlp

#endif  // NLP_DICT_DICTIONARY_H
