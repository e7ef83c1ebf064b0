// Session open (NLP_FN_OPEN_SESSION), module qomzc00a. Called by NlpEntry.
//
// The open runs under the cross-process mutex "YUT_INIT_TERM": it finds a
// table slot, creates the session, sets its search path from "DICTPATH",
// its dictionary definitions, text set-up and code page 850, the
// user-dictionary file list and the word engine. Whatever fails on the way,
// the mutex is released once at the end and a half-built session is torn
// down again, so a failed open leaves nothing behind.
#include <cstring>
#include <memory>

#include "addenda/user_files.h"
#include "base/memory.h"
#include "base/test_hooks.h"
#include "core/session_internal.h"
#include "dict/dictionary.h"
#include "dict/word_engine.h"
#include "platform/platform.h"
#include "tables/dict_file_names.h"
#include "text/codepage.h"
#include "text/delimiters.h"
#include "text/text_source.h"

namespace nlp {

namespace {

constexpr ErrorSite kUserListFailed{795, "qomzc00a"};
// The open mutex cannot be made: its lock directory is held by something
// that is not a private directory of this user, or cannot be made at all.
constexpr ErrorSite kLockDirectoryUnsafe{461, "qomzc00a"};
constexpr ErrorSite kOpenMutexNotCreated{463, "qomzc00a"};

// The "DICTPATH" value is read into a buffer of this size; a longer value
// counts as none.
constexpr size_t kDictPathBuffer = 255;

// File-name extensions of the 11 default dictionary definitions.
const char* const kDefaultExtensions[kDictDefRows] = {
    "dic", "dic", "med", "leg", "cpt", "adb", "add", "stb", "stw", "abb", "abr",
};

constexpr SesHooks kBuiltHooks{AddCreateFileList, AddFreeFileList, WrdCreateEngine, WrdFreeEngine, DicCloseSlot};

NLP_TEST_WRITABLE SesHooks g_hooks = kBuiltHooks;

// Steps 3 to 10 of the open: everything between taking and releasing the
// mutex. Leaves the new session (if any) in *created.
uint16_t BuildSession(NlpRequest& request, NlpSession** created) {
    uint16_t status = SesPrepareSlot();
    if (status != NLP_RC_OK) return status;

    auto* session = static_cast<NlpSession*>(MemCalloc(1, sizeof(NlpSession)));
    if (session == nullptr) return NLP_RC_NO_MEMORY;
    std::memcpy(session->startGuard, "SA>>>>", 6);
    std::memcpy(session->endGuard, "<<<<SA", 6);
    session->continuationPending = 0;
    session->carriedWordClass = 0;
    request.moreToCome = 0;
    // The slot is taken and filled at once: an open that did not get the
    // named mutex in time still gets a slot of its own.
    int index = 0;
    status = SesTakeSlot(session, &index);
    if (status != NLP_RC_OK) {
        MemFree(session);
        return status;
    }
    session->handle = static_cast<uint16_t>(index + 1);
    request.handle = session->handle;
    *created = session;

    char dictPath[kDictPathBuffer];
    size_t length = platform::GetEnvironment("DICTPATH", dictPath, sizeof dictPath);
    const char* path = (length > 0 && length < sizeof dictPath) ? dictPath : nullptr;
    session->searchPath = nullptr;
    session->searchPathCapacity = 0;
    status = NlpSetSearchPath(session->handle, path);
    if (status != NLP_RC_OK) return status;

    NlpSetDictDef(session->handle, kDefaultExtensions);

    request.fileTable = kDictFileTable;
    request.fileTableRows = NLP_DICT_FILE_ROWS;

    session->delimTable = ChrDefaultDelimTable();
    session->delimTableOwned = 0;
    session->activeArea = &session->areaA;
    session->textSource = static_cast<TextSource*>(MemCalloc(1, sizeof(TextSource)));
    if (session->textSource == nullptr) return NLP_RC_NO_MEMORY;
    status = SesInstallCursorOps(session->handle, kCursorModeSegmentList);
    if (status != NLP_RC_OK) return status;
    status = CpSelect(*session, kDefaultCodePage);
    if (status != NLP_RC_OK) return status;
    std::memset(session->currentCodePage->conversionState, 0, sizeof session->currentCodePage->conversionState);

    session->userCursorPosition = 0;
    session->userCursorIndex = 0;
    session->userCursorFlag = 0;
    int listStatus = g_hooks.createUserFileList(*session);
    if (listStatus == 11) return NLP_RC_NO_MEMORY;
    if (listStatus != 0) return ErrInternal(*session, kUserListFailed);

    return g_hooks.createWordEngine(*session);
}

}  // namespace

#ifdef NLP_TEST_HOOKS
SesHooks& SesHooksForTest() { return g_hooks; }
void SesResetHooksForTest() { g_hooks = kBuiltHooks; }
#endif
const SesHooks& SesCurrentHooks() { return g_hooks; }

void SesOpen(NlpRequest& request) {
    request.status = NLP_RC_OK;

    bool unsafeDirectory = false;
    std::unique_ptr<platform::NamedMutex> mutex = platform::NamedMutex::Create(kOpenMutexName, &unsafeDirectory);
    if (mutex == nullptr) {
        // No session holds the location: the request gets it directly.
        ErrSiteToRequest(unsafeDirectory ? kLockDirectoryUnsafe : kOpenMutexNotCreated, request);
        request.status = NLP_RC_INTERNAL;
        request.handle = 0;
        return;
    }
    if (mutex->Wait(kOpenMutexWaitMs) == platform::WaitResult::kFailed) {
        request.status = NLP_RC_INTERNAL;
        request.handle = 0;
        return;  // the handle closes with the object
    }

    NlpSession* session = nullptr;
    uint16_t status = GuardCall([&]() -> uint16_t { return BuildSession(request, &session); });

    // Every exit of the open passes here: release the mutex if the wait
    // obtained it, and close it, exactly once.
    mutex->Release();
    mutex.reset();

    if (status != NLP_RC_OK) {
        if (session != nullptr) SesClose(request, session, false);
        request.status = status;
        request.handle = 0;
        return;
    }
    request.status = NLP_RC_OK;
}

}  // namespace nlp
