// The session's list of open user-dictionary files.
#ifndef NLP_ADDENDA_USER_FILES_H
#define NLP_ADDENDA_USER_FILES_H

namespace nlp {

struct NlpSession;

// Creates the session's (empty) open-file list. Answers 0, or 11 when it
// cannot be allocated.
int AddCreateFileList(NlpSession& session);

// Frees the list and every entry in it.
void AddFreeFileList(NlpSession& session);

}  // namespace nlp

#endif  // NLP_ADDENDA_USER_FILES_H
