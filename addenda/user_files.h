// The session's list of open user-dictionary files, as session open and
// close see it: made at open, freed at close (addenda/add_store.h has the
// list itself).
#ifndef NLP_ADDENDA_USER_FILES_H
#define NLP_ADDENDA_USER_FILES_H

namespace nlp {

struct NlpSession;

// Creates the session's (empty) open-file list. Answers 0, or 11 when it
// cannot be allocated.
int AddCreateFileList(NlpSession& session);

// Frees the list and every file in it, closing the files without flushing
// (dictionary close flushes; session close closes the slots first).
void AddFreeFileList(NlpSession& session);

}  // namespace nlp

#endif  // NLP_ADDENDA_USER_FILES_H
