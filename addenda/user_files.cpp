// The session's list of open user-dictionary files, created at session open
// and freed at close. The list holds no files until user dictionaries can be
// opened.
#include "addenda/user_files.h"

#include "core/session.h"

namespace nlp {

int AddCreateFileList(NlpSession& session) {
    session.userFiles = nullptr;
    return 0;
}

void AddFreeFileList(NlpSession& session) { session.userFiles = nullptr; }

}  // namespace nlp
