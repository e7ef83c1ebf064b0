// What the rest of the engine calls to create, open and close user
// dictionaries: the worker of NLP_FN_CREATE_USER_DICT (11), the binary open
// that the open request (code 9) runs for kinds 8, 9 and 11, the import of
// the text word lists of kinds 4, 5 and 10, the close of a user-dictionary
// slot that the close request (code 10) and session close
// run, and the temporary files every user-dictionary file works on.
#ifndef NLP_ADDENDA_ADD_SLOTS_H
#define NLP_ADDENDA_ADD_SLOTS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "nlp.h"

namespace nlp {

struct NlpSession;
struct DictSlot;

// Capacity of a temporary name, its NUL included (the slot's field).
constexpr size_t kAddTempNameSize = 66;

// Makes a new temporary file in the temporary directory ("TMPDIR", "TMP",
// "TEMP", the first that names a directory; else the system's temporary
// directory, /tmp) named NLPxxx.tmp, created exclusively without following a
// link, and leaves it open for reading and writing and locked while it stays
// open. An unlocked file of this user of such a name that has not changed
// for a minute is one a dead process left: every one in the directory is
// removed first, and a name that one held is taken. Answers
// NLP_RC_OK, NLP_RC_EXISTS or NLP_RC_CREATE_FAILED (every attempt met a
// file), or NLP_RC_CANNOT_OPEN.
uint16_t AddMakeTempFile(char name[kAddTempNameSize], std::FILE** file);

// Keeps the temporary file of a slot locked while it is open (the import
// makes it anew after AddMakeTempFile); false when the lock is not had.
bool AddLockTempFile(std::FILE* file);

// The worker of code 11: creates the file, closes it and opens it through
// the open request's worker, whose status and record are the answer.
uint16_t AddCreate(NlpSession& session, const char* name, uint8_t* output, uint32_t* used, uint32_t outputSize,
                   uint16_t languageId);
uint16_t AddServeCreateRequest(NlpSession& session, NlpRequest& request);

// Opens the binary user dictionary `path` into slot `slotIndex` through a
// temporary copy. Answers NLP_RC_OK, NLP_RC_CANNOT_OPEN, NLP_RC_NO_MEMORY,
// NLP_RC_IO_ERROR (the copy failed), the temporary-file statuses, or
// NLP_RC_INTERNAL.
uint16_t AddOpenBinary(NlpSession& session, const char* path, int slotIndex);

// Imports the text word list `path` (kinds 4, 5, 10) into slot `slotIndex`
// through a temporary tree file. Answers NLP_RC_OK, NLP_RC_PARTIAL (some
// entry could not be built), NLP_RC_DUPLICATE (a word came twice), or the
// failure of the header, the temporary file or the tree.
uint16_t AddImportTextList(NlpSession& session, const char* path, int slotIndex);

// Closes a user-dictionary slot's tree file (flushed) and deletes its
// temporary copy. Answers NLP_RC_OK or NLP_RC_INTERNAL.
uint16_t AddCloseSlot(NlpSession& session, DictSlot& slot);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_SLOTS_H
