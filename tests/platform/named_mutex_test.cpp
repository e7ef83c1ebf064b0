// Tests of the named mutexes in platform/named_mutex.cpp: exclusion between
// objects, threads and processes, the release of a dead owner's lock, the
// mapping of arbitrary names to files, and the checks on the lock directory.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64  // stat and readdir must not fail on 32-bit builds
#endif

#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace nlp::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char kName[] = "YUT_INIT_TERM";

// Names of the entries in `dir`, "." and ".." left out.
std::vector<std::string> ListDirectory(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    // A directory that can't be opened gives an empty list, just as an empty one does, so an empty
    // answer alone doesn't prove that the directory exists.
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return names;
}

// Callback for nftw: a nonzero answer stops the walk, so one entry that can't be removed leaves
// the rest in place.
int RemoveEntry(const char* path, const struct stat*, int, FTW*) {
    return remove(path);
}

// Each test gets a fresh root directory; the lock directory is root/locks.
class NamedMutexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the template has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/nlp-mutex-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        lockDir_ = root_ + "/locks";
        // The path is only announced here, not created; making the directory is left to
        // NamedMutex::Create, which MissingLockDirectoryIsMadePrivate depends on.
        SetLockDirectoryForTest(lockDir_.c_str());
    }
    void TearDown() override {
        // The scale is a percentage, so 100 leaves time-outs as given. These settings outlive the
        // fixture object and have to be put back here, or the next test would start with them.
        SetWaitScaleForTest(100);
        SetLockDirectoryForTest(nullptr);
        SetSharedTempDirectoryForTest(nullptr);
        // FTW_DEPTH visits the contents before their directory, which remove could not delete
        // otherwise. FTW_PHYS keeps the walk from following the symbolic links that some tests
        // plant.
        nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    std::string root_;
    std::string lockDir_;
};

// A child process that takes the mutex `name` and holds it until it is
// killed (or until the parent closes its end of the pipe).
class HoldingChild {
public:
    // Forks a child and returns once it has reported. The pipe `ready` carries one byte from child
    // to parent with the outcome; `hold` carries no data, and its closing is what lets the child
    // end by itself.
    explicit HoldingChild(const std::string& name) {
        int ready[2], hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            // The child has to drop its own copy of the write end, or its read below would not see
            // end of file when the parent closes the other copy.
            close(hold[1]);
            auto m = NamedMutex::Create(name);
            // The byte goes out only after the attempt to lock, so a parent that has read 'L'
            // knows the lock is already taken.
            char c = m && m->Wait(0) == WaitResult::kObtained ? 'L' : 'F';
            if (write(ready[1], &c, 1) != 1) _exit(1);
            while (read(hold[0], &c, 1) < 0 && errno == EINTR) {
            }
            // _exit skips destructors, exit handlers and the flushing of output buffers copied by
            // fork, so the child can't repeat the parent's test output.
            _exit(0);
        }
        // With this copy closed, a child that dies before writing makes the read below return 0
        // instead of blocking forever.
        close(ready[1]);
        close(hold[0]);
        holdFd_ = hold[1];
        char c = 0;
        ssize_t n;
        while ((n = read(ready[0], &c, 1)) < 0 && errno == EINTR) {
        }
        close(ready[0]);
        holding_ = pid_ > 0 && n == 1 && c == 'L';
    }
    ~HoldingChild() {
        // After an explicit Kill this call does nothing, because pid_ is then -1.
        Kill();
        if (holdFd_ >= 0) close(holdFd_);
    }
    bool holding() const { return holding_; }
    // Kills the child with SIGKILL and reaps it; answers true when it died of
    // that signal.
    bool Kill() {
        // The guard matters beyond a failed fork: kill with pid -1 signals every process the user
        // may signal, and pid 0 the caller's own process group.
        if (pid_ <= 0) return false;
        kill(pid_, SIGKILL);
        int status = 0;
        // Once waitpid has returned, the child is gone and its descriptors are closed, so a test
        // may expect its lock to be free without waiting.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t pid_ = -1;
    int holdFd_ = -1;
    bool holding_ = false;
};

TEST_F(NamedMutexTest, WaitTimesOutAfterTheScaledTimeOutWhileAnotherProcessHolds) {
    auto m = NamedMutex::Create(kName);
    ASSERT_NE(m, nullptr);
    HoldingChild child(kName);
    ASSERT_TRUE(child.holding());

    SetWaitScaleForTest(2);  // 5000 ms become 100 ms
    Clock::time_point start = Clock::now();
    EXPECT_EQ(m->Wait(5000), WaitResult::kTimedOut);
    Clock::duration elapsed = Clock::now() - start;
    EXPECT_FALSE(m->held());
    // The lower bound catches a wait that gives up early: 5000 ms at 2 percent is 100 ms. The
    // upper bound leaves room for a busy machine, yet stays far below the 5000 ms of an unscaled
    // wait.
    EXPECT_GE(elapsed, milliseconds(100));
    EXPECT_LT(elapsed, milliseconds(1500));
}

TEST_F(NamedMutexTest, LockOfAProcessKilledWhileHoldingItIsObtainedAtOnce) {
    auto m = NamedMutex::Create(kName);
    ASSERT_NE(m, nullptr);
    HoldingChild child(kName);
    ASSERT_TRUE(child.holding());
    // Shows that the lock really was taken; without this, obtaining it after the kill would prove
    // nothing.
    ASSERT_EQ(m->Wait(0), WaitResult::kTimedOut);

    ASSERT_TRUE(child.Kill());
    EXPECT_EQ(m->Wait(0), WaitResult::kObtained);
    EXPECT_TRUE(m->held());
}

// Both objects live in one process and one thread, so the lock has to belong to the object. A lock
// owned by the whole process, like a classic fcntl record lock, would let the second object in.
TEST_F(NamedMutexTest, SecondObjectOfTheSameNameWaitsUntilTheFirstReleases) {
    auto first = NamedMutex::Create(kName);
    auto second = NamedMutex::Create(kName);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first->held());

    ASSERT_EQ(first->Wait(0), WaitResult::kObtained);
    EXPECT_EQ(second->Wait(0), WaitResult::kTimedOut);
    EXPECT_FALSE(second->held());

    EXPECT_TRUE(first->Release());
    EXPECT_FALSE(first->held());
    EXPECT_EQ(second->Wait(0), WaitResult::kObtained);
}

TEST_F(NamedMutexTest, ThreadsWithTheirOwnObjectsExcludeEachOther) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> failures{0};
    int counter = 0;  // ordered by `inside`, changed only under the lock
    auto worker = [&] {
        auto m = NamedMutex::Create(kName);
        if (m == nullptr) {
            failures++;
            return;
        }
        for (int round = 0; round < kRounds; round++) {
            // The long time-out turns a lock that is stuck into a counted failure instead of a
            // hung test. A round that times out leaves `counter` alone, so the final sum falls
            // short as well.
            if (m->Wait(10000) != WaitResult::kObtained) {
                failures++;
                continue;
            }
            // fetch_add answers the value before the addition, so anything but 0 means another
            // thread is between Wait and Release.
            if (inside.fetch_add(1) != 0) overlaps++;
            // Read, sleep and write are kept apart to widen the window for a lost update: two
            // threads inside together would both read, say, 7 and both write 8.
            int seen = counter;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            counter = seen + 1;
            // Has to come before Release; otherwise the next holder could still find `inside` at 1
            // and count an overlap that didn't happen.
            inside.fetch_sub(1);
            if (!m->Release()) failures++;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
    // 4 threads of 20 rounds make 80 when no update was lost.
    EXPECT_EQ(counter, kThreads * kRounds);
}

TEST_F(NamedMutexTest, ReleaseAnswersFalseUnlessHeld) {
    auto m = NamedMutex::Create(kName);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->Release());
    ASSERT_EQ(m->Wait(0), WaitResult::kObtained);
    EXPECT_TRUE(m->Release());
    EXPECT_FALSE(m->Release());
}

TEST_F(NamedMutexTest, DestroyingTheHolderReleasesTheLock) {
    auto holder = NamedMutex::Create(kName);
    auto waiter = NamedMutex::Create(kName);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(waiter, nullptr);
    ASSERT_EQ(holder->Wait(0), WaitResult::kObtained);
    ASSERT_EQ(waiter->Wait(0), WaitResult::kTimedOut);
    // The holder is destroyed without a call to Release, so the destructor has to give up the
    // lock.
    holder.reset();
    EXPECT_EQ(waiter->Wait(0), WaitResult::kObtained);
}

// Every name below must be a lock of its own (all are held at once) that a
// second object of the same name finds taken, and each must be one regular
// file inside the lock directory and nothing anywhere else.
TEST_F(NamedMutexTest, AnyByteStringNamesItsOwnLockInsideTheLockDirectory) {
    // The explicit length 8 keeps the NUL inside the name (3 + 1 + 4 bytes); without it both
    // strings would end at "nul". The 301-byte names exceed the usual 255-byte limit on a file
    // name, so cutting them off would make the pair meet.
    const std::vector<std::string> names = {
        "YUT_INIT_TERM",
        "_SEM32__home_x_dicts_us_dic",
        "/home/x/dicts/us.dic",
        "../../escape",
        "..",
        ".",
        "",
        "C:\\dicts\\hu.dic",
        "a:b c.d",
        "a/b",
        "a%2Fb",  // the escaped form of "a/b" must not meet it
        "A",
        "%41",
        std::string("nul\0byte", 8),
        std::string("nul\0bytf", 8),
        std::string(300, 'x') + "1",  // long names differing only at the end
        std::string(300, 'x') + "2",
        std::string(600, '/'),
        std::string(400, '\xff'),
    };
    // Keeps the objects alive through both loops, since destroying one would release its lock. Two
    // names sharing a file would thus already time out in the first loop.
    std::vector<std::unique_ptr<NamedMutex>> holders;
    for (const std::string& name : names) {
        SCOPED_TRACE("name of " + std::to_string(name.size()) + " bytes: " + name.substr(0, 40));
        auto m = NamedMutex::Create(name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Wait(0), WaitResult::kObtained);
        holders.push_back(std::move(m));
    }
    for (const std::string& name : names) {
        SCOPED_TRACE("name of " + std::to_string(name.size()) + " bytes: " + name.substr(0, 40));
        auto again = NamedMutex::Create(name);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Wait(0), WaitResult::kTimedOut);
    }

    EXPECT_EQ(ListDirectory(root_), std::vector<std::string>{"locks"});
    std::vector<std::string> files = ListDirectory(lockDir_);
    // One file per name also catches a lock made outside: "../../escape" taken literally from
    // root/locks lands above root_, where the listing of root_ wouldn't show it.
    EXPECT_EQ(files.size(), names.size());
    for (const std::string& file : files) {
        struct stat st;
        // lstat reports a symbolic link as itself, where stat would describe its target and let
        // the link pass as a regular file.
        ASSERT_EQ(lstat((lockDir_ + "/" + file).c_str(), &st), 0) << file;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << file;
    }
}

TEST_F(NamedMutexTest, MissingLockDirectoryIsMadePrivate) {
    ASSERT_NE(NamedMutex::Create(kName), nullptr);
    struct stat st;
    ASSERT_EQ(lstat(lockDir_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    // 077 selects the permission bits of group and others: 0700 leaves 0, while 0750 would leave
    // 050.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(NamedMutexTest, LockDirectoryThatIsNotPrivateIsRefused) {
    struct Case {
        const char* what{};
        std::function<bool(const std::string& path)> make;
    };
    auto dirWithMode = [](mode_t mode) {
        return [mode](const std::string& path) {
            // mkdir reduces its mode by the umask (0770 becomes 0750 under 022), so chmod sets the
            // exact bits the case needs.
            return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), mode) == 0;
        };
    };
    const std::string real = root_ + "/real";
    const std::vector<Case> cases = {
        {"readable by group", dirWithMode(0750)},
        {"open to group", dirWithMode(0770)},
        {"searchable by others", dirWithMode(0701)},
        {"symbolic link to a private directory",
         [&](const std::string& path) {
             // The target alone would pass the checks, so a refusal has to come from the link
             // itself.
             return mkdir(real.c_str(), 0700) == 0 && symlink(real.c_str(), path.c_str()) == 0;
         }},
        {"regular file",
         [](const std::string& path) {
             int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
             return fd >= 0 && close(fd) == 0;
         }},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A path of its own for each case, bad0 to bad4, so nothing has to be cleared between
        // them.
        std::string path = root_ + "/bad" + std::to_string(i++);
        ASSERT_TRUE(c.make(path));
        SetLockDirectoryForTest(path.c_str());
        EXPECT_EQ(NamedMutex::Create(kName), nullptr);
    }
    // bad0 is the 0750 directory, and `real` is the link's target: the refusal has to come before
    // any lock file is made in either.
    EXPECT_TRUE(ListDirectory(root_ + "/bad0").empty());
    EXPECT_TRUE(ListDirectory(real).empty());
}

TEST_F(NamedMutexTest, LockDirectoryOwnedByAnotherUserIsRefused) {
    // Root could create files in the directory whoever owns it, so only a check of the owner can
    // cause the refusal expected below.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
    ASSERT_EQ(mkdir(lockDir_.c_str(), 0700), 0);
    ASSERT_EQ(chown(lockDir_.c_str(), 65534, 65534), 0);
    EXPECT_EQ(NamedMutex::Create(kName), nullptr);
    EXPECT_TRUE(ListDirectory(lockDir_).empty());
}

// Sets or unsets an environment variable for the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        // Remembered apart from the text, so that a variable set to the empty string is restored
        // as empty and not unset.
        had_ = old != nullptr;
        // Copied, because the setenv or unsetenv below may invalidate the pointer that getenv
        // gave.
        if (had_) old_ = old;
        if (value != nullptr) setenv(name, value, 1); else unsetenv(name);
    }
    ~ScopedVariable() {
        if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
    }

private:
    const char* name_{};
    bool had_ = false;
    std::string old_;
};

// A lock file lives while its lock is held or waited for: names used once
// leave nothing behind, also when a waiter took over from the holder.
TEST_F(NamedMutexTest, LockFilesGoWithTheirLastHolder) {
    for (int i = 0; i < 200; ++i) {
        auto m = NamedMutex::Create("_SEM32__dicts_" + std::to_string(i) + "_dic");
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->Wait(0), WaitResult::kObtained);
        // Exactly one entry while the lock is held also shows that the files of the earlier rounds
        // are gone.
        EXPECT_EQ(ListDirectory(lockDir_).size(), 1u);
        EXPECT_TRUE(m->Release());
    }
    EXPECT_TRUE(ListDirectory(lockDir_).empty());

    auto first = NamedMutex::Create(kName);
    auto second = NamedMutex::Create(kName);  // opened while the first holds: the file it opened goes
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->Wait(0), WaitResult::kObtained);
    EXPECT_EQ(second->Wait(0), WaitResult::kTimedOut);
    // Made while the first still holds, used only after the second has taken over. A lock on a
    // file already removed from the directory excludes nobody who opens the name anew, so second
    // and third could both hold if either kept to a stale file.
    auto third = NamedMutex::Create(kName);
    EXPECT_TRUE(first->Release());
    ASSERT_EQ(second->Wait(0), WaitResult::kObtained) << "the waiter holds the name's new file";
    EXPECT_EQ(third->Wait(0), WaitResult::kTimedOut) << "one holder at a time";
    EXPECT_EQ(ListDirectory(lockDir_).size(), 1u);
    EXPECT_TRUE(second->Release());
    ASSERT_EQ(third->Wait(0), WaitResult::kObtained);
    // Destroyed while holding, so the destructor has to remove the file too, not just Release.
    third.reset();
    EXPECT_TRUE(ListDirectory(lockDir_).empty());
}

// The lock directory lies in the user's runtime directory when that one is
// private; otherwise in the shared temporary directory, where anyone may
// have taken its name first: a file, a link, someone else's directory or an
// open one is refused, and the refusal says the directory is the cause.
TEST_F(NamedMutexTest, TheRuntimeDirectoryIsPreferredAndAHostileFallbackIsRefused) {
    const std::string shared = root_ + "/shared";
    const std::string runtime = root_ + "/run";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    // Clears the directory given by SetUp, so that the default choice between runtime and
    // temporary directory is what runs.
    SetLockDirectoryForTest(nullptr);
    SetSharedTempDirectoryForTest(shared.c_str());
    const std::string fallback = shared + "/nlp-locks-" + std::to_string(geteuid());

    {
        ScopedVariable xdg("XDG_RUNTIME_DIR", runtime.c_str());
        auto m = NamedMutex::Create(kName);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->Wait(0), WaitResult::kObtained);
        // Counted while m holds the lock, since the file goes with its last holder.
        EXPECT_EQ(ListDirectory(runtime + "/nlp-locks").size(), 1u);
        EXPECT_TRUE(ListDirectory(shared).empty());
    }
    {
        ASSERT_EQ(chmod(runtime.c_str(), 0755), 0);
        ScopedVariable xdg("XDG_RUNTIME_DIR", runtime.c_str());
        ASSERT_NE(NamedMutex::Create(kName), nullptr);
        EXPECT_EQ(ListDirectory(shared), std::vector<std::string>{"nlp-locks-" + std::to_string(geteuid())})
            << "a runtime directory open to others is not used";
        // rmdir succeeds only on an empty directory, so this also shows that no lock file stayed
        // behind. It frees the name for the cases below, and the next line makes the runtime
        // directory private again for its use in the loop.
        ASSERT_EQ(rmdir(fallback.c_str()), 0);
        ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
    }

    // Stays unset to the end of the test; the variable set inside the loop returns to unset after
    // each case.
    ScopedVariable noXdg("XDG_RUNTIME_DIR", nullptr);
    const std::string elsewhere = root_ + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    struct Case {
        const char* what{};
        std::function<bool()> plant;
    } cases[] = {
        {"a file", [&] { int fd = open(fallback.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600); return fd >= 0 && close(fd) == 0; }},
        {"a link to a private directory", [&] { return symlink(elsewhere.c_str(), fallback.c_str()) == 0; }},
        {"a directory open to everyone", [&] { return mkdir(fallback.c_str(), 0700) == 0 && chmod(fallback.c_str(), 0777) == 0; }},
        {"someone else's directory",
         [&] { return geteuid() == 0 && mkdir(fallback.c_str(), 0700) == 0 && chown(fallback.c_str(), 65534, 65534) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a directory away needs root, so a case that can't be planted is skipped for an
        // ordinary user but counts as a failure for root. The geteuid test comes first in that
        // case, so nothing is left at the path.
        if (!c.plant()) {
            EXPECT_NE(geteuid(), 0u) << "could not plant";
            continue;
        }
        bool unsafe = false;
        EXPECT_EQ(NamedMutex::Create(kName, &unsafe), nullptr);
        EXPECT_TRUE(unsafe);
        // A file here would mean that Create had followed the planted link.
        EXPECT_TRUE(ListDirectory(elsewhere).empty());
        {
            ScopedVariable xdg("XDG_RUNTIME_DIR", runtime.c_str());
            EXPECT_NE(NamedMutex::Create(kName), nullptr) << "the runtime directory still serves";
        }
        // Removes a planted link itself and not its target. The name has to be free again, as
        // mkdir, symlink and O_EXCL all fail on one that exists.
        std::filesystem::remove_all(fallback);
    }
    SetSharedTempDirectoryForTest(nullptr);
}

TEST_F(NamedMutexTest, DefaultLockDirectoryBelongsToThisUserAlone) {
    ScopedVariable noXdg("XDG_RUNTIME_DIR", nullptr);
    SetLockDirectoryForTest(nullptr);
    // Works in the real /tmp, where the directory may remain from an earlier run; the checks below
    // apply whether it was just made or found. The unusual name avoids meeting a lock in real use.
    ASSERT_NE(NamedMutex::Create("nlp platform test: default directory"), nullptr);
    std::string dir = "/tmp/nlp-locks-" + std::to_string(geteuid());
    struct stat st;
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
}  // namespace nlp::platform
