// The save of user dictionaries (code 23) when things go wrong: every file
// operation of the save failed in turn, a full disk, a failed flush of the
// dictionary's own copy, and children killed at random moments while they
// add and save. The target is always the old file or the complete new one,
// and the new file a killed save left goes with the next save of the
// target, while the file of a save still running stays.
#include "user_dict_fixture.h"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/file_replace.h"
#include "platform/streams.h"

namespace nlp::test {
namespace {

class SaveTest : public UserDictTest {
protected:
    void TearDown() override {
        platform::FailFileOperationForTest(-1);
        platform::SetNamedNewFilesForTest(false);
        AddFailPageWritesForTest(-1);
        UserDictTest::TearDown();
    }

    // The new files a save left in `directory` (none may stay).
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
            const std::string name = entry.path().filename();
            if (name.find(".NLP") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    // A dictionary file `name` of `kind` holding words w0..w(n-1), open;
    // answers its handle.
    uint8_t Made(const std::string& name, bool text, int n) {
        const std::string path = PathOf(name);
        uint8_t h = 0;
        if (text) {
            WriteBytes(path, "QAV v1.0 t4-us english\n");
            EXPECT_EQ(Open(path, &h), NLP_RC_OK);
        } else {
            h = Create(path);
        }
        std::vector<std::string> words;
        for (int i = 0; i < n; ++i) words.push_back("w" + std::to_string(i));
        if (n > 0) {
            EXPECT_EQ(Add(h, words), NLP_RC_OK);
        }
        EXPECT_EQ(Save(h), NLP_RC_OK);
        return h;
    }
};

TEST_F(SaveTest, EveryFailingFileOperationLeavesTheOldFileOrTheNewOne) {
    for (const bool text : {false, true}) {
        const std::string name = text ? "ops.add" : "ops.adb";
        const std::string path = PathOf(name);
        const uint8_t h = Made(name, text, 40);
        const std::vector<uint8_t> old = ReadBytes(path);
        std::vector<std::string> more;
        for (int i = 0; i < 8000; ++i) more.push_back("more" + std::to_string(i));  // a file of several writes
        ASSERT_EQ(Add(h, more), NLP_RC_OK);
        ASSERT_EQ(Save(h, PathOf(text ? "reference.add" : "reference.adb")), NLP_RC_OK);
        const std::vector<uint8_t> fresh = ReadBytes(PathOf(text ? "reference.add" : "reference.adb"));
        ASSERT_NE(fresh, old);
        int k = 0;
        for (;; ++k) {
            WriteBytes(path, std::string(old.begin(), old.end()));
            platform::FailFileOperationForTest(k);
            const uint16_t status = Save(h);
            const int operations = platform::FileOperationsForTest();
            platform::FailFileOperationForTest(-1);
            EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << "operation " << k;
            if (status == NLP_RC_OK) {
                EXPECT_LE(operations, k) << "the save got past the failure";
                EXPECT_EQ(ReadBytes(path), fresh);
                break;
            }
            EXPECT_TRUE(status == NLP_RC_IO_ERROR || status == NLP_RC_CANNOT_OPEN) << status;
            const std::vector<uint8_t> now = ReadBytes(path);
            EXPECT_TRUE(now == old || now == fresh) << "operation " << k << " of " << (text ? "text" : "binary");
            ASSERT_EQ(Save(h), NLP_RC_OK) << "a retry, operation " << k;
            EXPECT_EQ(ReadBytes(path), fresh);
            ASSERT_LT(k, 100);
        }
        EXPECT_GE(k, 6) << "several writes, the sync, the close, the rename and the directory";
        ASSERT_EQ(Close(h), NLP_RC_OK);
    }
}

TEST_F(SaveTest, AFailedFlushOfTheCopyLeavesTheTargetAlone) {
    const std::string path = PathOf("flush.adb");
    const uint8_t h = Made("flush.adb", false, 5);
    const std::vector<uint8_t> old = ReadBytes(path);
    ASSERT_EQ(Add(h, {"later"}), NLP_RC_OK);
    AddFailPageWritesForTest(0);
    EXPECT_EQ(Save(h), NLP_RC_IO_ERROR);
    AddFailPageWritesForTest(-1);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Save(h), NLP_RC_OK);
    EXPECT_EQ(Verify({h}, "later"), NLP_RC_OK);
    ASSERT_EQ(Close(h), NLP_RC_OK);
    uint8_t again = 0;
    ASSERT_EQ(Open(path, &again), NLP_RC_OK);
    EXPECT_EQ(Verify({again}, "later"), NLP_RC_OK);
}

TEST_F(SaveTest, AFullDiskLeavesTheOldFile) {
    for (const bool text : {false, true}) {
        const std::string name = text ? "full.add" : "full.adb";
        const std::string path = PathOf(name);
        const uint8_t h = Made(name, text, 3);
        const std::vector<uint8_t> old = ReadBytes(path);
        std::vector<std::string> more;
        for (int i = 0; i < 5000; ++i) more.push_back("big" + std::to_string(i));  // past 16 KB either way
        ASSERT_EQ(Add(h, more), NLP_RC_OK);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Files may grow to 16 KB only: the new one needs more.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit{16384, 16384};
            setrlimit(RLIMIT_FSIZE, &limit);
            const uint16_t saved = Save(h);
            _exit(saved == NLP_RC_IO_ERROR ? 0 : saved < 255 ? saved : 255);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the save answered " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        EXPECT_EQ(ReadBytes(path), old);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        EXPECT_EQ(Save(h), NLP_RC_OK);
        ASSERT_EQ(Close(h), NLP_RC_OK);
    }
}

// The replaced file keeps the mode the target had; a new file gets the mode
// a file the program creates gets.
TEST_F(SaveTest, TheSavedFileKeepsTheTargetsMode) {
    namespace fs = std::filesystem;
    const fs::perms all = fs::perms::all;
    for (const bool text : {false, true}) {
        const std::string name = text ? "mode.add" : "mode.adb";
        const std::string path = PathOf(name);
        const uint8_t h = Made(name, text, 3);
        const fs::perms chosen = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::others_read | fs::perms::others_write;
        fs::permissions(path, chosen);
        ASSERT_EQ(Add(h, {"later"}), NLP_RC_OK);
        ASSERT_EQ(Save(h), NLP_RC_OK);
        EXPECT_EQ(fs::status(path).permissions() & all, chosen) << name;

        const mode_t mask = umask(0027);
        const std::string fresh = PathOf(text ? "fresh.add" : "fresh.adb");
        const uint16_t saved = Save(h, fresh, text ? 2 : 1);
        umask(mask);
        ASSERT_EQ(saved, NLP_RC_OK) << name;
        EXPECT_EQ(fs::status(fresh).permissions() & all, static_cast<fs::perms>(0666 & ~0027)) << name;
        ASSERT_EQ(Close(h), NLP_RC_OK);
    }
}

// The write end of the pipe on which a child reports that its save was
// stopped.
int g_stoppedPipe = -1;

// The child's handler of SIGXFSZ: reports and waits, inside the save, to be
// killed.
void StopInTheSave(int) {
    const char byte = 1;
    if (write(g_stoppedPipe, &byte, 1) != 1) _exit(1);
    for (;;) pause();
}

// A child that stops in the middle of a save holds its new file, which
// saves of the same target by others leave alone; killed, it leaves the
// file behind, and the next save of the target removes it. On both roads
// of a new file (made without a name, made under its own).
TEST_F(SaveTest, TheNewFileOfAKilledSaveGoesWithTheNextSave) {
    for (const int round : {0, 1, 2, 3}) {
        const bool text = round % 2 == 1;
        platform::SetNamedNewFilesForTest(round >= 2);
        const std::string name = std::string(round >= 2 ? "named" : "nameless") + (text ? ".add" : ".adb");
        const std::string path = PathOf(name);
        const uint8_t h = Made(name, text, 3);
        std::vector<std::string> more;
        for (int i = 0; i < 5000; ++i) more.push_back("big" + std::to_string(i));  // past 16 KB either way
        ASSERT_EQ(Add(h, more), NLP_RC_OK);
        int stopped[2];
        ASSERT_EQ(pipe(stopped), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A write past 16 KB stops the save.
            close(stopped[0]);
            g_stoppedPipe = stopped[1];
            signal(SIGXFSZ, StopInTheSave);
            struct rlimit limit{16384, 16384};
            setrlimit(RLIMIT_FSIZE, &limit);
            Save(h);
            _exit(2);
        }
        close(stopped[1]);
        char byte = 0;
        while (read(stopped[0], &byte, 1) < 0 && errno == EINTR) {
        }
        close(stopped[0]);
        const std::vector<std::string> live = Leftovers();
        if (byte != 1 || live.size() != 1) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            FAIL() << name << ": the child's save did not stop with its new file";
        }

        ASSERT_EQ(Save(h), NLP_RC_OK) << name;
        EXPECT_EQ(Leftovers(), live) << name << ": a live writer's file stays";
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(Leftovers(), live) << name;
        const std::vector<uint8_t> saved = ReadBytes(path);
        ASSERT_EQ(Save(h), NLP_RC_OK) << name;
        EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << name << ": the dead writer's file goes";
        EXPECT_EQ(ReadBytes(path), saved) << name;
        ASSERT_EQ(Close(h), NLP_RC_OK);
    }
    platform::SetNamedNewFilesForTest(false);
}

// What a save of "planted.adb" removes of the files beside it: the new
// files of its own target that no writer holds, and of those without
// permission bits (a writer killed right after making one) only the old
// ones. A link and the files of other targets stay.
TEST_F(SaveTest, ASaveRemovesOnlyTheStaleNewFilesOfItsTarget) {
    const uint8_t h = Made("planted.adb", false, 3);
    const std::string victim = PathOf("victim");
    WriteBytes(victim, "keep");
    struct Case {
        const char* name{};
        const char* kind{};   // "file", "modeless", "link"
        bool old{};
        bool removed{};
    } cases[] = {
        {".planted.adb.NLPa1b2c3", "file", false, true},
        {".planted.adb.NLPz9y8x7", "file", true, true},
        {".planted.adb.NLPmode00", "modeless", false, false},
        {".planted.adb.NLPmode01", "modeless", true, true},
        {".planted.adb.NLPlink00", "link", true, false},
        {".planted.adb.NLPtoolong", "file", true, false},
        {".planted.adb.NLPa-b+c_", "file", true, false},
        {".other.adb.NLPa1b2c3", "file", true, false},
        {"planted.adb.NLPa1b2c3", "file", true, false},
    };
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const Case& c : cases) {
        const std::string path = PathOf(c.name);
        const std::string kind = c.kind;
        if (kind == "link") {
            ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
        } else {
            WriteBytes(path, "stale");
            if (kind == "modeless") {
                ASSERT_EQ(chmod(path.c_str(), 0), 0);
            }
        }
        if (c.old) {
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), anHourAgo, AT_SYMLINK_NOFOLLOW), 0);
        }
    }
    ASSERT_EQ(Save(h), NLP_RC_OK);
    for (const Case& c : cases) {
        struct stat st;
        EXPECT_EQ(lstat(PathOf(c.name).c_str(), &st) != 0, c.removed) << c.name;
    }
    EXPECT_EQ(ReadText(victim), "keep");
    ASSERT_EQ(Close(h), NLP_RC_OK);
}

// A child adds word i and saves, then reports i, for ever; the parent kills
// it at a random moment. The file then holds the words of the last save
// reported or of the one after it, and the next save leaves no new file of
// the child's behind.
TEST_F(SaveTest, AKilledSaveLeavesTheWordsOfOneSave) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delay(0, 25000);
    for (const bool text : {false, true}) {
        const std::string name = text ? "killed.add" : "killed.adb";
        const std::string path = PathOf(name);
        for (int round = 0; round < 100; ++round) {
            std::filesystem::remove(path);
            const uint8_t made = Made(name, text, 0);
            ASSERT_EQ(Close(made), NLP_RC_OK);
            int pipeFds[2];
            ASSERT_EQ(pipe(pipeFds), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(pipeFds[0]);
                uint8_t h = 0;
                if (Open(path, &h) != NLP_RC_OK) _exit(2);
                for (uint32_t i = 1;; ++i) {
                    char word[16];
                    std::snprintf(word, sizeof word, "w%05u", i);
                    if (Add(h, {word}) != NLP_RC_OK || Save(h) != NLP_RC_OK) _exit(3);
                    if (write(pipeFds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
                }
            }
            close(pipeFds[1]);
            usleep(static_cast<useconds_t>(delay(random)));
            kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed with " << WEXITSTATUS(status);
            uint32_t reported = 0;
            for (uint32_t i = 0; read(pipeFds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i);) reported = i;
            close(pipeFds[0]);

            // A fresh session opens what the file holds.
            const uint16_t original = handle_;
            handle_ = OpenSession();
            ASSERT_NE(handle_, 0);
            uint8_t h = 0;
            ASSERT_EQ(Open(path, &h), NLP_RC_OK) << "round " << round;
            if (!text) {
                EXPECT_TRUE(CheckAddTree(*TreeOf(h)));
            }
            const std::vector<std::string> words = Words(h);
            EXPECT_TRUE(words.size() == reported || words.size() == reported + 1)
                << "round " << round << ": " << words.size() << " words, save " << reported << " reported";
            for (size_t i = 0; i < words.size(); ++i) {
                char word[24];
                std::snprintf(word, sizeof word, "w%05zu", i + 1);
                EXPECT_EQ(words[i], word);
            }
            // A save there removes the new file the killed child left.
            ASSERT_EQ(Save(h), NLP_RC_OK) << "round " << round;
            EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << "round " << round;
            EXPECT_EQ(CloseSession(handle_), NLP_RC_OK);
            handle_ = original;
            // The copies the killed child left are too young to be cleared.
            for (const auto& entry : std::filesystem::directory_iterator(temp_)) std::filesystem::remove(entry);
        }
    }
}

}  // namespace
}  // namespace nlp::test
