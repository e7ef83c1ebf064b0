// The session's dictionary slots and dictionary definitions, and what the
// rest of the engine calls to open and close dictionaries: the workers of
// NLP_FN_OPEN_DICT (9) and NLP_FN_CLOSE_DICT (10), the close that session
// close runs for every open slot, and the small file helpers that the
// dictionary and user-dictionary code share.
#ifndef NLP_DICT_DICTIONARY_H
#define NLP_DICT_DICTIONARY_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/session.h"
#include "nlp.h"

namespace nlp {

// Bits of DictSlot::open.
constexpr uint8_t kSlotOpen = 0x01;

// DictSlotFlags: the low byte is the marker (header byte 1 of a compiled
// file, or the identified marker of a user dictionary).
constexpr uint32_t kSlotMarkerMask = 0xFF;
constexpr uint32_t kSlotShortWords = 0x100;    // the file has a short-word table
constexpr uint32_t kSlotSecondary = 0x200;     // it has a secondary sub-dictionary
constexpr uint32_t kSlotHeaderBlocks = 0x400;  // header bytes 16-17 are not zero; always for user dictionaries
constexpr uint32_t kSlotDated = 0x2000;        // dated after 16 June 1991: blocks carry sync trailers

// Chinese-engine bits of the session.
constexpr uint8_t kChineseSimplifiedLoaded = 0x01;
constexpr uint8_t kChineseTraditionalLoaded = 0x02;


// The output record of the open request, at the request's output buffer:
//   0 u8 handle (slot index + 1); 1 u8 kind; 2 u8 marker; 3 u8 version;
//   4 u16 language id (little-endian); 6 the address of the slot's full
//   path, pointer-width (valid while the dictionary stays open).
// On a 32-bit target the record is 10 bytes (nlp.h names both sizes).
constexpr size_t kOpenRecordPath = NLP_OPEN_RECORD_PATH;
constexpr size_t kOpenRecordSize = NLP_OPEN_RECORD_SIZE;

// Sets the kinds and versions of the 11 rows to their defaults, with no
// extension buffers.
void DicResetDefRows(DictDefEntry rows[kDictDefRows]);

// Copies `text` into a session-owned string buffer of capacity `*capacity`,
// reallocating when it is too small. Answers NLP_RC_OK, or NLP_RC_NO_MEMORY
// leaving no string and capacity 0.
uint16_t DicSetDefString(char** buffer, uint16_t* capacity, const char* text);

// The worker of NLP_FN_OPEN_DICT: resolves and identifies the file named at
// `fileName`, takes the first free slot and opens the file into it (loads a
// compiled dictionary, hands user dictionaries to subsystem 3) and writes
// the open record. *used becomes kOpenRecordSize once the arguments pass,
// whatever the status. Answers NLP_RC_OK (NLP_RC_DUPLICATE or NLP_RC_PARTIAL
// from a user-dictionary open; NLP_RC_PARTIAL also when a compiled word
// list was opened through a text export that lacks some of its words),
// NLP_RC_NO_OUTPUT, NLP_RC_BUFFER_TOO_SMALL,
// NLP_RC_BAD_NAME, the statuses of DicLocateFile, NLP_RC_EXISTS (the path
// is open already), NLP_RC_NO_FREE_SLOT, NLP_RC_BAD_FORMAT (a kind that
// cannot be opened), the load's statuses, NLP_RC_NO_MEMORY.
uint16_t DicOpenDictionary(uint8_t* output, uint32_t outputSize, uint32_t* used, DictSlot slots[kMaxDicts],
                           const char* fileName, uint8_t ruleFlag, NlpSession& session);

// The worker of NLP_FN_CLOSE_DICT. Answers NLP_RC_OK, NLP_RC_BAD_DICT_COUNT
// (not exactly one handle), NLP_RC_BAD_DICT (a handle outside 1..20 or a
// closed slot), NLP_RC_IO_ERROR (the file did not close; the slot is emptied
// all the same), NLP_RC_INTERNAL, or a user-dictionary close's failure.
uint16_t DicCloseDictionary(uint16_t count, const uint8_t* handles, NlpSession& session);

// NlpEntry's workers of codes 9 and 10.
uint16_t DicServeOpenRequest(NlpSession& session, NlpRequest& request);
uint16_t DicServeCloseRequest(NlpSession& session, NlpRequest& request);

// Closes the open dictionary slot of `handle` (1 to 20) for session close,
// through the same routine as NLP_FN_CLOSE_DICT.
uint16_t DicCloseSlot(NlpSession& session, int handle);

// Unloads the companion of a compiled slot, then the slot, both with their
// files closed. Answers the slot's status (or the companion's when only it
// failed).
uint16_t DicCloseCompiled(DictSlot& slot, NlpSession& session);

// Opens the companion definition file (the main path with "def" as its
// extension) of an English main dictionary. Answers NLP_RC_OK (the
// companion is optional) or NLP_RC_NO_MEMORY.
uint16_t DicOpenCompanion(DictSlot& slot, NlpSession& session);

// Opens `name`: create 0 for reading ("rb" when binary) -> NLP_RC_OK or
// NLP_RC_CANNOT_OPEN; create 1 -> NLP_RC_EXISTS when anything of that name
// exists (a symbolic link included, never followed), else created
// exclusively for reading and writing -> NLP_RC_OK or NLP_RC_CANNOT_OPEN;
// any other create value opens for reading and leaves *status alone. Only a
// regular file opens for reading, and the open never waits (a FIFO or a
// device does not open); a symbolic link is followed unless `listed` says
// the name was found in a directory listing rather than given by a caller.
std::FILE* DicOpenFile(const char* name, int binary, uint16_t* status, int create, bool listed = false);

// The extension of `name`: scanning back from the end to the last '.' or
// '/', a '.' that is not the last character starts it; answers that dot,
// or null. A trailing '.' is removed from the name and counts as none.
char* DicFindExtension(char* name);

// Appends '.' and the extension of the first definition row of `kind` to a
// name without extension (just '.' when no row has that kind). Answers
// false, leaving the name unchanged, when the result would not fit in
// `capacity` bytes with its NUL.
bool DicAppendExtension(char* name, size_t capacity, uint16_t kind, const DictDefEntry rows[kDictDefRows]);

// The descriptor of a user-dictionary slot: a zeroed descriptor and a
// zeroed header image whose bytes 0..3 are kind, marker, version and
// language index, so that every reader of header bytes 0..3 treats user and
// compiled slots alike. Answers NLP_RC_OK or NLP_RC_NO_MEMORY.
uint16_t DicNewUserDescriptor(DictDescriptor** out, uint8_t kind, uint8_t marker, uint8_t version,
                              uint8_t languageIndex);
void DicFreeUserDescriptor(DictDescriptor* descriptor);

// The routes to the user-dictionary layer for user dictionaries in a slot:
// importing a text word list (kinds 4, 5, 10), opening a binary one (8, 9,
// 11) and closing either. That layer sits above this one and defines the
// table (addenda/add_binary.cpp); tests replace the routes.
struct DicUserDictRoutes {
    uint16_t (*importTextList)(NlpSession& session, const char* path, int slotIndex) = nullptr;
    uint16_t (*openBinary)(NlpSession& session, const char* path, int slotIndex) = nullptr;
    uint16_t (*closeSlot)(NlpSession& session, DictSlot& slot) = nullptr;
};
extern const DicUserDictRoutes kDicUserDictRoutes;
#ifdef NLP_TEST_HOOKS
DicUserDictRoutes& DicUserDictRoutesForTest();
void DicResetUserDictRoutesForTest();
#endif

}  // namespace nlp

#endif  // NLP_DICT_DICTIONARY_H
