// Session open and close: the table, the fields an open writes, "DICTPATH",
// the open mutex, failure paths and the order of the close.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "addenda/user_files.h"
#include "base/memory.h"
#include "core/session_internal.h"
#include "dict/dictionary.h"
#include "platform/platform.h"
#include "support/child_lock.h"
#include "support/request_builder.h"
#include "tables/dict_file_names.h"

namespace nlp::test {
namespace {

// Unlike the tests built on SessionTest, these start with no session open, because they check
// exact handle numbers and table sizes that an earlier session would shift.
class SessionLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        UsePrivateLockDirectory();
        MemFailAllocationForTest(0);
        SesResetHooksForTest();
        unsetenv("DICTPATH");
        // Closing the last session releases the table, so a size of 0 means that nothing was left
        // behind.
        ASSERT_EQ(SesTableSize(), 0) << "a previous test left sessions open";
    }
    void TearDown() override {
        MemFailAllocationForTest(0);
        SesResetHooksForTest();
        // Closes what a failed assertion left open. The size is read again on each pass because
        // closing the last session brings it to 0, which also ends the loop.
        for (uint16_t h = 1; h <= SesTableSize(); ++h) {
            if (SesLookup(h) != nullptr) CloseSession(h);
        }
    }
};

// True when no process or object holds the session-open mutex.
bool OpenMutexIsFree() {
    // A wait of 0 answers at once, so a mutex that is still held makes the check fail instead of
    // blocking the test.
    auto mutex = platform::NamedMutex::Create(kOpenMutexName);
    return mutex != nullptr && mutex->Wait(0) == platform::WaitResult::kObtained;
}

// Looks at the slots and not at the table size, because an open that fails after the table was
// made leaves an empty table of four slots.
bool NoSessionExists() {
    for (uint16_t h = 1; h <= SesTableSize(); ++h) {
        if (SesLookup(h) != nullptr) return false;
    }
    return true;
}

TEST_F(SessionLifecycle, HandlesGrowTheTableAndReuseTheLowestSlot) {
    std::vector<uint16_t> handles;
    for (int i = 0; i < 5; ++i) handles.push_back(OpenSession());
    EXPECT_EQ(handles, (std::vector<uint16_t>{1, 2, 3, 4, 5}));
    // The first table has four slots, so the fifth open had to enlarge it.
    EXPECT_EQ(SesTableSize(), 8);

    EXPECT_EQ(CloseSession(1), NLP_RC_OK);
    EXPECT_EQ(CloseSession(3), NLP_RC_OK);
    EXPECT_EQ(OpenSession(), 1);
    EXPECT_EQ(OpenSession(), 3);
    // Slots 1 and 3 were filled again first, which leaves 6 as the lowest free one.
    EXPECT_EQ(OpenSession(), 6);

    for (uint16_t h : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(CloseSession(h), NLP_RC_OK);
    // The last close gives the table up, so the next open begins again with handle 1 and four
    // slots.
    EXPECT_EQ(SesTableSize(), 0);
    EXPECT_EQ(OpenSession(), 1);
    EXPECT_EQ(SesTableSize(), 4);
}

TEST_F(SessionLifecycle, OpenWritesHandleTableAndDefaults) {
    NlpRequest request;
    // Filling the request with 0x55 exposes any checked field the open forgets to write; after
    // zeroing, fields such as outputUsed and moreToCome would pass by accident.
    std::memset(&request, 0x55, sizeof request);
    request.function = NLP_FN_OPEN_SESSION;
    request.continuation = 0;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_EQ(request.handle, 1);
    const void* fileTable = request.fileTable;  // packed field: read it into an aligned local
    EXPECT_EQ(fileTable, static_cast<const void*>(kDictFileTable));
    EXPECT_EQ(request.fileTableRows, 158);
    EXPECT_EQ(request.fetchOption, 1);
    EXPECT_EQ(request.saveOption3, 0xFFFF);
    EXPECT_EQ(request.entryMark, 2);
    EXPECT_EQ(request.outputUsed, 0u);
    EXPECT_EQ(request.moreToCome, 0);

    NlpSession* session = SesLookup(1);
    ASSERT_NE(session, nullptr);
    // Six bytes are compared as raw memory, so the check does not depend on a terminator after the
    // guard text.
    EXPECT_EQ(std::memcmp(session->startGuard, "SA>>>>", 6), 0);
    EXPECT_EQ(std::memcmp(session->endGuard, "<<<<SA", 6), 0);
    EXPECT_EQ(session->handle, 1);
    ASSERT_NE(session->currentCodePage, nullptr);
    EXPECT_EQ(session->currentCodePage->codePage, 850u);
    // The active area is a pointer into the session block itself, so it is valid just as long as
    // the session.
    EXPECT_EQ(session->activeArea, &session->areaA);
    EXPECT_NE(session->textSource, nullptr);
    EXPECT_EQ(session->cursorMode, 2u);
    EXPECT_STREQ(session->dictDefs[5].extension, "adb");
    EXPECT_EQ(session->dictDefs[5].kind, 8);

    NlpRequest close = MakeRequest(NLP_FN_CLOSE_SESSION, 1);
    EXPECT_EQ(Submit(close), NLP_RC_OK);
    // The close clears the handle in the caller's request, so reusing that request does not name
    // the old slot.
    EXPECT_EQ(close.handle, 0);
    EXPECT_EQ(SesLookup(1), nullptr);
}

TEST_F(SessionLifecycle, DictPathIsUsedUpTo254Characters) {
    // The lengths lie on both sides of the limit: 254 is taken whole, while 255 is ignored
    // altogether and not cut to fit. In both cases the open itself succeeds.
    struct Case {
        size_t length{};
        bool used{};
    } cases[] = {{1, true}, {254, true}, {255, false}, {300, false}};
    for (const Case& c : cases) {
        std::string value(c.length, 'd');
        setenv("DICTPATH", value.c_str(), 1);
        uint16_t handle = OpenSession();
        ASSERT_NE(handle, 0);
        char* path = nullptr;
        ASSERT_EQ(NlpQrySearchPath(handle, &path), NLP_RC_OK);
        if (c.used) {
            ASSERT_NE(path, nullptr) << c.length;
            EXPECT_EQ(std::string(path), value);
        } else {
            EXPECT_EQ(path, nullptr) << c.length;
        }
        CloseSession(handle);
    }
    unsetenv("DICTPATH");
}

// One ordinary open and close is counted first; then the open is repeated with each of those
// allocations failing in turn, so a new allocation in the open is covered without a change to the
// loop.
TEST_F(SessionLifecycle, EveryFailedAllocationFailsTheOpenCleanly) {
    setenv("DICTPATH", "/a;/b", 1);
    uint16_t keeper = OpenSession();  // a second session must survive every failure
    ASSERT_EQ(keeper, 1);
    // The keeper has already caused the table to be made, with free slots in it, so the count
    // holds no table allocation and the session block is the first to fail in the loop.
    unsigned long before = MemAllocationCountForTest();
    CloseSession(OpenSession());
    unsigned long allocations = MemAllocationCountForTest() - before;

    int failures = 0;
    for (unsigned n = 1; n <= allocations; ++n) {
        MemFailAllocationForTest(n);
        NlpRequest request = MakeRequest(NLP_FN_OPEN_SESSION);
        uint16_t status = Submit(request);
        // Disarmed before the checks, so that a failure not yet used up cannot strike the calls
        // below.
        MemFailAllocationForTest(0);
        EXPECT_TRUE(OpenMutexIsFree()) << "allocation " << n;
        EXPECT_NE(SesLookup(keeper), nullptr);
        if (status == NLP_RC_OK) {
            // Only a dictionary definition may fail without failing the open.
            EXPECT_EQ(CloseSession(request.handle), NLP_RC_OK);
            continue;
        }
        ++failures;
        EXPECT_EQ(status, NLP_RC_NO_MEMORY) << "allocation " << n;
        EXPECT_EQ(request.handle, 0) << "allocation " << n;
        // Starts at 2 because slot 1 belongs to the keeper.
        for (uint16_t h = 2; h <= SesTableSize(); ++h) EXPECT_EQ(SesLookup(h), nullptr) << "allocation " << n;
    }
    EXPECT_EQ(failures, 8);  // session, search path, text source, code-page block, user-dictionary file list,
                             // the engine's three blocks
    unsetenv("DICTPATH");
}

TEST_F(SessionLifecycle, OpenFailsWith86WhenTheMutexCannotBeCreated) {
    // A plain file stands where the lock directory should be, so no lock can be created beneath
    // it. The process id keeps parallel runs apart.
    std::string notADirectory = testing::TempDir() + "nlp-lockdir-file-" + std::to_string(getpid());
    FILE* file = std::fopen(notADirectory.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    platform::SetLockDirectoryForTest(notADirectory.c_str());
    NlpRequest request = MakeRequest(NLP_FN_OPEN_SESSION);
    EXPECT_EQ(Submit(request), NLP_RC_INTERNAL);
    EXPECT_EQ(request.handle, 0);
    // The open gives up before it makes the table, so the size is still 0.
    EXPECT_EQ(SesTableSize(), 0);
    UsePrivateLockDirectory();
    std::remove(notADirectory.c_str());
}

// Without a private runtime directory the open mutex lives in the shared
// temporary directory, where anyone may take the lock directory's name first.
// The open is then refused clearly: 86 with an error location in the request
// (there is no session to hold one), and a private runtime directory serves.
TEST_F(SessionLifecycle, AHostileLockDirectoryIsRefusedWithAnErrorLocation) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char root[] = "/tmp/nlp-hostile-locks-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    const std::string shared = std::string(root) + "/shared";
    const std::string runtime = std::string(root) + "/run";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    // The name is built from the effective user id to match the one the platform layer looks for
    // in the shared directory.
    const std::string taken = shared + "/nlp-locks-" + std::to_string(geteuid());
    // The link leads to a usable directory with mode 0700, so the refusal must come from the name
    // being a link and not from a bad target.
    ASSERT_EQ(symlink(runtime.c_str(), taken.c_str()), 0);
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // Copied because changing the environment can invalidate the text getenv returned. The pointer
    // itself is used later just to tell unset from empty.
    const std::string savedXdg = xdg != nullptr ? xdg : "";
    unsetenv("XDG_RUNTIME_DIR");
    // Null drops the override set by the fixture, so the normal choice of lock directory runs,
    // with the shared directory replaced by the one made above.
    platform::SetLockDirectoryForTest(nullptr);
    platform::SetSharedTempDirectoryForTest(shared.c_str());

    NlpRequest refused = MakeRequest(NLP_FN_OPEN_SESSION);
    EXPECT_EQ(Submit(refused), NLP_RC_INTERNAL);
    EXPECT_EQ(refused.handle, 0);
    // The mutex comes before any session exists, so the location goes straight into the request.
    // Compare the component failures below, which leave errorLine at 0.
    EXPECT_EQ(refused.errorLine, 461u);
    EXPECT_STREQ(refused.errorModule, "qomzc00a");
    EXPECT_EQ(SesTableSize(), 0);

    // The link is still in place; with a runtime directory set, the open no longer depends on the
    // shared one.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    NlpRequest served = MakeRequest(NLP_FN_OPEN_SESSION);
    EXPECT_EQ(Submit(served), NLP_RC_OK);
    EXPECT_EQ(CloseSession(served.handle), NLP_RC_OK);

    if (xdg != nullptr) setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
    platform::SetSharedTempDirectoryForTest(nullptr);
    UsePrivateLockDirectory();
    // Removal runs from the inside out, because rmdir takes away empty directories alone. The lock
    // subdirectory was made by the open that succeeded.
    unlink(taken.c_str());
    rmdir((runtime + "/nlp-locks").c_str());
    rmdir(runtime.c_str());
    rmdir(shared.c_str());
    rmdir(root);
}

// The injected failure strikes once and is then spent, so the opens between the steps work without
// disarming it.
TEST_F(SessionLifecycle, TableAllocationFailuresKeepTheTableThatWas) {
    MemFailAllocationForTest(1);  // the first table
    NlpRequest request = MakeRequest(NLP_FN_OPEN_SESSION);
    EXPECT_EQ(Submit(request), NLP_RC_NO_MEMORY);
    EXPECT_EQ(SesTableSize(), 0);

    MemFailAllocationForTest(2);  // the session, after a new table was made
    EXPECT_EQ(Submit(request), NLP_RC_NO_MEMORY);
    // The new table outlives the failed open with four empty slots, and the next open uses it.
    EXPECT_EQ(SesTableSize(), 4);

    // All four slots are filled so that the next open has to grow the table.
    for (uint16_t expected = 1; expected <= 4; ++expected) ASSERT_EQ(OpenSession(), expected);
    MemFailAllocationForTest(1);  // growing the full table
    EXPECT_EQ(Submit(request), NLP_RC_NO_MEMORY);
    EXPECT_EQ(request.handle, 0);
    // The old table is given up only after the larger one exists, so a failed growth leaves
    // handles 1 to 4 usable.
    EXPECT_EQ(SesTableSize(), 4);
    for (uint16_t h = 1; h <= 4; ++h) EXPECT_NE(SesLookup(h), nullptr);
    EXPECT_EQ(OpenSession(), 5);
    EXPECT_TRUE(OpenMutexIsFree());
}

// One case gives the answers of the two replaced component calls and the status the open must turn
// them into. A file-list answer of 11 becomes the no-memory status, and 5 becomes the internal
// error.
struct ComponentFailure {
    const char* what{};
    int fileListAnswer{};
    uint16_t engineAnswer{};
    uint16_t expected{};
};

// The fakes are plain functions without state of their own, so each case passes its answers to
// them through these globals.
int g_fileListAnswer = 0;
uint16_t g_engineAnswer = NLP_RC_OK;
int FakeFileList(NlpSession&) { return g_fileListAnswer; }
uint16_t FakeEngine(NlpSession&) { return g_engineAnswer; }

TEST_F(SessionLifecycle, ComponentFailuresFailTheOpen) {
    const ComponentFailure cases[] = {
        {"file list out of memory", 11, NLP_RC_OK, NLP_RC_NO_MEMORY},
        {"file list other failure", 5, NLP_RC_OK, NLP_RC_INTERNAL},
        {"word engine out of memory", 0, NLP_RC_NO_MEMORY, NLP_RC_NO_MEMORY},
    };
    for (const ComponentFailure& c : cases) {
        g_fileListAnswer = c.fileListAnswer;
        g_engineAnswer = c.engineAnswer;
        SesHooksForTest().createUserFileList = FakeFileList;
        SesHooksForTest().createWordEngine = FakeEngine;
        NlpRequest request = MakeRequest(NLP_FN_OPEN_SESSION);
        EXPECT_EQ(Submit(request), c.expected) << c.what;
        EXPECT_EQ(request.handle, 0) << c.what;
        EXPECT_EQ(request.errorLine, 0u) << c.what << ": no session is left to report from";
        // The session was already in the table when its component failed, so this shows that its
        // slot was emptied again.
        EXPECT_TRUE(NoSessionExists()) << c.what;
        EXPECT_TRUE(OpenMutexIsFree()) << c.what;
    }
}

// The error location recorded when the session is torn down.
ErrorLocation g_seenAtTeardown;
// Copies the error record while the session still exists, then calls AddFreeFileList so that
// replacing the hook does not leak the list.
void NoteErrorAtTeardown(NlpSession& session) {
    g_seenAtTeardown = session.error;
    AddFreeFileList(session);
}

TEST_F(SessionLifecycle, FileListFailureRecordsItsLocation) {
    g_fileListAnswer = 5;
    // Cleared first, so that a location noted by another test cannot satisfy the checks.
    g_seenAtTeardown = ErrorLocation{};
    SesHooksForTest().createUserFileList = FakeFileList;
    SesHooksForTest().freeUserFileList = NoteErrorAtTeardown;
    NlpRequest request = MakeRequest(NLP_FN_OPEN_SESSION);
    EXPECT_EQ(Submit(request), NLP_RC_INTERNAL);
    // The session is gone when Submit returns, so the copy made by the teardown hook is the one
    // place left to read the location.
    EXPECT_EQ(g_seenAtTeardown.line, 795u);
    EXPECT_STREQ(g_seenAtTeardown.module, "qomzc00a");
}

// The dictionary handles passed to the fake close, in call order.
std::vector<int> g_closed;
// Stands in for the closing of one slot. Handles count from 1 and the array from 0, hence the
// minus one. For handle 3 it fails and leaves the slot marked open.
uint16_t CloseFailingOn3(NlpSession& session, int handle) {
    g_closed.push_back(handle);
    if (handle == 3) return NLP_RC_IO_ERROR;
    session.dicts[handle - 1] = DictSlot{};
    return NLP_RC_OK;
}

TEST_F(SessionLifecycle, CloseGoesOnPastASlotThatCannotBeClosed) {
    uint16_t handle = OpenSession();
    NlpSession* session = SesLookup(handle);
    // The slots are only marked open, with no dictionary behind them, so the fake close must be
    // installed before the session is closed.
    for (int h : {2, 3, 5}) session->dicts[h - 1].open = kSlotOpen;
    g_closed.clear();
    g_seenAtTeardown = ErrorLocation{};
    SesHooksForTest().closeDictSlot = CloseFailingOn3;
    SesHooksForTest().freeUserFileList = NoteErrorAtTeardown;

    NlpRequest close = MakeRequest(NLP_FN_CLOSE_SESSION, handle);
    EXPECT_EQ(Submit(close), NLP_RC_INTERNAL);
    // The 5 after the failing 3 shows that the loop goes on, and unopened slots such as 1 and 4
    // are not passed to the close.
    EXPECT_EQ(g_closed, (std::vector<int>{2, 3, 5}));
    // The failure is already recorded when the file list is freed, so the dictionaries are closed
    // before that list goes.
    EXPECT_EQ(g_seenAtTeardown.line, 327u);
    EXPECT_STREQ(g_seenAtTeardown.module, "qomzc10a");
    EXPECT_EQ(close.handle, 0);
    EXPECT_EQ(close.errorLine, 0u);  // the session that held the record is gone
    // The session is removed in spite of the error status, so a caller has nothing to close a
    // second time.
    EXPECT_EQ(SesLookup(handle), nullptr);
    EXPECT_EQ(SesTableSize(), 0);
}

TEST_F(SessionLifecycle, CloseOfAnInvalidHandleAnswers28) {
    // No table exists yet, so the lookup has to reject the handle without one.
    EXPECT_EQ(CloseSession(1), NLP_RC_BAD_SESSION);
    uint16_t handle = OpenSession();
    EXPECT_EQ(CloseSession(handle), NLP_RC_OK);
    // The first close emptied the slot and, being the last, released the table, so the old handle
    // is refused in the same way.
    EXPECT_EQ(CloseSession(handle), NLP_RC_BAD_SESSION);
}

TEST_F(SessionLifecycle, SessionBuffersAreCreatedOnceAndRetriedAfterFailure) {
    uint16_t handle = OpenSession();
    NlpSession& session = *SesLookup(handle);

    // The first allocation is the block and the second its buffer. When the second fails the block
    // is dropped too, and the null pointer lets the next call start afresh.
    MemFailAllocationForTest(2);  // the text buffer's buffer
    EXPECT_EQ(SesCreateTextBuffer(session), NLP_RC_NO_MEMORY);
    EXPECT_EQ(session.textBuffer, nullptr);
    ASSERT_EQ(SesCreateTextBuffer(session), NLP_RC_OK);
    SesTextBuffer* text = session.textBuffer;
    EXPECT_EQ(text->capacity, 128u);
    EXPECT_EQ(SesCreateTextBuffer(session), NLP_RC_OK);
    EXPECT_EQ(session.textBuffer, text);

    // Allocation 1 is the block and 2 the first buffer. Here the block stays after the failure,
    // with zero capacities and a null first buffer, so a retry must judge by those and not by the
    // block's presence.
    MemFailAllocationForTest(3);  // the second of the three segmentation buffers
    EXPECT_EQ(SesCreateSegBuffers(session), NLP_RC_NO_MEMORY);
    ASSERT_NE(session.segBuffers, nullptr);
    EXPECT_EQ(session.segBuffers->capacity, 0);
    EXPECT_EQ(session.segBuffers->recordCapacity, 0);
    EXPECT_EQ(session.segBuffers->first, nullptr);
    ASSERT_EQ(SesCreateSegBuffers(session), NLP_RC_OK);
    EXPECT_EQ(session.segBuffers->capacity, 80);
    EXPECT_EQ(session.segBuffers->recordCapacity, 160);
    uint8_t* first = session.segBuffers->first;
    EXPECT_EQ(SesCreateSegBuffers(session), NLP_RC_OK);
    // A call on complete buffers changes nothing, so pointers into them stay valid.
    EXPECT_EQ(session.segBuffers->first, first);
    // Closing frees both (the sanitizer build reports a leak otherwise).
}

TEST_F(SessionLifecycle, OpenWaitsOutAHeldMutexAndGoesOn) {
    // Parent and child must use the same lock directory, and this one is kept apart from those of
    // other tests.
    std::string dir = testing::TempDir() + "nlp-open-locks-" + std::to_string(getpid());
    platform::SetLockDirectoryForTest(dir.c_str());
    platform::SetWaitScaleForTest(2);  // 5000 ms -> 100 ms
    pid_t child = HoldNamedMutexInChild(kOpenMutexName);
    ASSERT_GT(child, 0);

    auto start = std::chrono::steady_clock::now();
    uint16_t first = OpenSession();
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(first, 1) << "a time-out goes on without the lock";
    // The scaled wait is 100 ms; the bound of 90 leaves room for timer rounding.
    EXPECT_GE(waited, std::chrono::milliseconds(90));

    // SIGKILL gives the child no chance to release the mutex itself. The waitpid makes sure it has
    // ended before the next open begins.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    platform::SetWaitScaleForTest(60);  // 5000 ms -> 3000 ms: far longer than an open
    start = std::chrono::steady_clock::now();
    uint16_t second = OpenSession();
    waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(second, 2);
    // Going on after a time-out would take about 3000 ms, so finishing within 1500 shows that the
    // mutex was obtained.
    EXPECT_LT(waited, std::chrono::milliseconds(1500)) << "a killed owner releases the mutex";

    // The scale is a percentage, so 100 restores the full waiting times for later tests.
    platform::SetWaitScaleForTest(100);
    UsePrivateLockDirectory();
    std::string cleanup = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

}  // namespace
}  // namespace nlp::test
