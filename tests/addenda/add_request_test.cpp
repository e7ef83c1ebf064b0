// User dictionaries through NlpEntry: creating one (code 11), opening a
// binary one through its temporary copy (code 9), closing it (code 10) and
// at session close; the temporary files; damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "addenda/add_btree.h"
#include "addenda/add_collate.h"
#include "addenda/add_slots.h"
#include "addenda/add_store.h"
#include "addenda/add_tree.h"
#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "platform/streams.h"
#include "support/add_checker.h"
#include "support/request_builder.h"

namespace nlp::test {
namespace {

std::atomic<int> g_directories{0};

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   static_cast<std::streamsize>(bytes.size()));
}

class UserDictRequestTest : public SessionTest {
protected:
    // The temporary directory of the library is changed only after the test
    // framework has taken its own from the environment.
    void SetUp() override {
        directory_ = ::testing::TempDir() + "nlp-addreq-" + std::to_string(getpid()) + "-" +
                     std::to_string(g_directories.fetch_add(1));
        SessionTest::SetUp();
        std::filesystem::remove_all(directory_);
        ASSERT_TRUE(std::filesystem::create_directories(directory_ + "/tmp"));
        temp_ = directory_ + "/tmp";
        for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value != nullptr ? value : "");
            unsetenv(name);
        }
        setenv("TMPDIR", temp_.c_str(), 1);
    }
    void TearDown() override {
        SessionTest::TearDown();
        for (const auto& [name, value] : saved_) {
            if (value.empty()) unsetenv(name.c_str()); else setenv(name.c_str(), value.c_str(), 1);
        }
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    uint16_t Create(const std::string& name, uint16_t languageId = 6011) {
        NlpRequest request = MakeRequest(NLP_FN_CREATE_USER_DICT, handle_);
        request.fileName = name.c_str();
        request.output = output_;
        request.outputSize = sizeof output_;
        request.languageId = languageId;
        uint16_t status = Submit(request);
        used_ = request.outputUsed;
        error_ = request.errorModule;
        return status;
    }
    uint16_t Open(const std::string& name) {
        NlpRequest request = MakeRequest(NLP_FN_OPEN_DICT, handle_);
        request.fileName = name.c_str();
        request.output = output_;
        request.outputSize = sizeof output_;
        uint16_t status = Submit(request);
        error_ = request.errorModule;
        return status;
    }
    uint16_t Close(uint8_t handle) {
        NlpRequest request = MakeRequest(NLP_FN_CLOSE_DICT, handle_);
        request.dictCount = 1;
        request.dicts[0] = handle;
        return Submit(request);
    }
    NlpSession& Session() { return *SesLookup(handle_); }
    DictSlot& Slot(uint8_t handle) { return Session().dicts[handle - 1]; }
    AddendaFileNode& TreeOf(uint8_t handle) {
        AddendaFileNode* node = AddFindFileNode(nullptr, Slot(handle).openFileId, Session().userFiles->first);
        EXPECT_NE(node, nullptr);
        return *node;
    }
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp_)) names.push_back(entry.path().filename());
        return names;
    }
    std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }
    // Forks a child that opens `path` (in its copy of the session) and waits
    // until it is killed; answers its pid once the open succeeded, else -1.
    pid_t OpenInChild(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) return -1;
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            const char byte = Open(path) == NLP_RC_OK ? 'y' : 'n';
            if (write(ready[1], &byte, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        char byte = 0;
        while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
        }
        close(ready[0]);
        if (child > 0 && byte != 'y') {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
        return child;
    }
    // Sets the times of `path` (a link itself, not what it names) an hour back.
    static void AnHourOld(const std::string& path) {
        const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), anHourAgo, AT_SYMLINK_NOFOLLOW), 0) << path;
    }
    // Adds a word to the tree of `handle` and finds it there.
    void AddAndFind(uint8_t handle, const std::vector<uint8_t>& word) {
        const uint16_t length = static_cast<uint16_t>(word.size());
        const uint32_t id = Slot(handle).openFileId;
        EXPECT_EQ(AddInsertWordByHandle(Session().userFiles, id, word.data(), length, nullptr, 0, nullptr), ADD_RC_OK);
        EXPECT_EQ(AddGetWordByHandle(Session().userFiles, id, word.data(), length, kAddSearchExact, nullptr),
                  ADD_RC_OK);
    }

    std::string directory_;
    std::string temp_;
    uint8_t output_[32] = {};
    uint32_t used_ = 0;
    std::string error_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(UserDictRequestTest, CreateWritesANewFileAndOpensIt) {
    const std::string path = PathOf("mine.adb");
    ASSERT_EQ(Create(path), NLP_RC_OK);
    EXPECT_EQ(used_, kOpenRecordSize);
    EXPECT_EQ(output_[0], 1) << "handle";
    EXPECT_EQ(output_[1], 8) << "kind";
    EXPECT_EQ(output_[3], 16) << "version";
    EXPECT_EQ(get16le(output_ + 4), 6011);
    EXPECT_STREQ(reinterpret_cast<const char*>(getPtr(output_ + kOpenRecordPath)), path.c_str());

    const std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), 3u * 1024) << "header, root, leaf";
    const uint8_t* h = file.data();
    const size_t sequence = AddLanguageCollation(6011).sequenceLength;
    EXPECT_EQ(get16le(h + 0), 24 + (3 + 256) + (3 + sequence) - 2);
    EXPECT_EQ(get16le(h + 2), 2) << "height";
    EXPECT_EQ(get16le(h + 4), 1024);
    EXPECT_EQ(get16le(h + 6), 2) << "root";
    EXPECT_EQ(get16le(h + 8), 4) << "next page";
    EXPECT_EQ(get16le(h + 10), 0) << "free list";
    EXPECT_EQ(get16le(h + 12), 999);
    EXPECT_EQ(get16le(h + 14), 6011);
    EXPECT_EQ(h[16], 16);
    EXPECT_EQ(h[17], 8);
    EXPECT_EQ(h[18], 0x01) << "ordinals valid";
    EXPECT_EQ(get16le(h + 24), 256);
    EXPECT_EQ(h[26], 1) << "weights first";
    EXPECT_EQ(h[27 + 256 + 2], 2) << "then the sequence";
    const uint8_t* root = h + 1024;
    EXPECT_EQ(get16le(root), 7);
    EXPECT_EQ(get32le(root + 2), 1u);
    EXPECT_EQ(get16le(root + 6), 3) << "the leaf";
    EXPECT_EQ(root[8], 0) << "an empty key";
    EXPECT_EQ(get16le(h + 2048), 0) << "an empty leaf";

    // The slot works on a copy in TMPDIR.
    const std::string tempName = Slot(1).temporaryName;
    EXPECT_EQ(tempName.rfind(temp_ + "/NLP", 0), 0u) << tempName;
    EXPECT_EQ(tempName.substr(tempName.size() - 4), ".tmp");
    EXPECT_TRUE(std::filesystem::exists(tempName));
    EXPECT_EQ(std::filesystem::status(tempName).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(CheckAddTree(TreeOf(1)));

    EXPECT_EQ(Create(path), NLP_RC_EXISTS) << "a file with content";
    ASSERT_EQ(Close(1), NLP_RC_OK);
    EXPECT_FALSE(std::filesystem::exists(tempName)) << "the copy goes with the close";
    EXPECT_EQ(ReadFile(path), file);
}

TEST_F(UserDictRequestTest, CreateNamesAndLanguages) {
    WriteFile(PathOf("empty.adb"), {});
    struct Case {
        const char* what{};
        std::string name;
        uint16_t languageId{};
        uint16_t expected{};
        std::string onDisk;
    } cases[] = {
        {"an existing empty file is written over", PathOf("empty.adb"), 6011, NLP_RC_OK, PathOf("empty.adb")},
        {"no extension: adb", PathOf("plain"), 6011, NLP_RC_OK, PathOf("plain.adb")},
        {"CJK: double-byte code page", PathOf("zh.adb"), 4029, NLP_RC_OK, PathOf("zh.adb")},
        {"empty name", "", 6011, NLP_RC_BAD_NAME, ""},
        {"name of 257 characters", std::string(257, 'n'), 6011, NLP_RC_BAD_NAME, ""},
        {"unknown language", PathOf("x.adb"), 4321, NLP_RC_NOT_SUPPORTED, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Create(c.name, c.languageId), c.expected) << c.what;
        if (c.expected != NLP_RC_OK) continue;
        const std::vector<uint8_t> file = ReadFile(c.onDisk);
        ASSERT_GE(file.size(), 1024u) << c.what;
        EXPECT_EQ(get16le(file.data() + 14), c.languageId) << c.what;
        EXPECT_STREQ(Slot(output_[0]).name, c.onDisk.c_str()) << c.what;
        if (c.languageId == 4029) {
            EXPECT_EQ(get16le(file.data() + 12), 1380) << c.what;
            EXPECT_EQ(file[27 + 'b'], 'b') << c.what << ": identity weights";
        }
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf("x.adb")));
}

TEST_F(UserDictRequestTest, TheTemporaryDirectoryIsTheFirstVariableThatNamesOne) {
    const std::string other = directory_ + "/other";
    ASSERT_TRUE(std::filesystem::create_directories(other));
    setenv("TMPDIR", (directory_ + "/missing").c_str(), 1);
    setenv("TMP", (other + "///").c_str(), 1);
    ASSERT_EQ(Create(PathOf("a.adb")), NLP_RC_OK);
    EXPECT_EQ(std::string(Slot(1).temporaryName).rfind(other + "/NLPaaa.tmp", 0), 0u) << Slot(1).temporaryName;
}

// A file or link planted under the next name is never followed: the name
// after it is taken.
TEST_F(UserDictRequestTest, TemporaryFilesAreCreatedExclusively) {
    const std::string target = PathOf("target");
    WriteFile(target, {'k', 'e', 'e', 'p'});
    std::filesystem::create_symlink(target, temp_ + "/NLPaaa.tmp");
    WriteFile(temp_ + "/NLPbaa.tmp", {'x'});
    ASSERT_EQ(Create(PathOf("a.adb")), NLP_RC_OK);
    EXPECT_EQ(std::string(Slot(1).temporaryName), temp_ + "/NLPcaa.tmp");
    EXPECT_EQ(ReadFile(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(ReadFile(temp_ + "/NLPbaa.tmp"), std::vector<uint8_t>{'x'});
}

TEST_F(UserDictRequestTest, ChangesGoToTheCopyAndCloseLeavesTheFileAsItWas) {
    const std::string path = PathOf("words.adb");
    ASSERT_EQ(Create(path), NLP_RC_OK);
    const std::vector<uint8_t> before = ReadFile(path);
    AddAndFind(1, {23, 15, 18, 4});
    ASSERT_EQ(Close(1), NLP_RC_OK);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_EQ(Session().userFiles->first, nullptr) << "the tree file left the list";

    // Opened again through code 9, the file shows no word.
    ASSERT_EQ(Open(path), NLP_RC_OK);
    EXPECT_EQ(Slot(1).kind, 8u);
    EXPECT_EQ(Slot(1).version, 16);
    uint8_t key[256];
    EXPECT_EQ(AddNextEntry(TreeOf(1), 1, key, nullptr, nullptr), ADD_RC_END);
    EXPECT_EQ(TempFiles().size(), 1u);
}

TEST_F(UserDictRequestTest, SessionCloseDropsEveryCopy) {
    ASSERT_EQ(Create(PathOf("a.adb")), NLP_RC_OK);
    ASSERT_EQ(Create(PathOf("b.adb")), NLP_RC_OK);
    EXPECT_EQ(TempFiles().size(), 2u);
    EXPECT_EQ(CloseSession(handle_), NLP_RC_OK);
    handle_ = OpenSession();
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(UserDictRequestTest, ACreateWhoseOpenFailsRemovesItsFile) {
    for (int i = 0; i < kMaxDicts; ++i) ASSERT_EQ(Create(PathOf("d" + std::to_string(i))), NLP_RC_OK) << i;
    EXPECT_EQ(Create(PathOf("one-too-many.adb")), NLP_RC_NO_FREE_SLOT);
    EXPECT_FALSE(std::filesystem::exists(PathOf("one-too-many.adb")));
}

// Damaged binary dictionaries through code 9: an error, never a crash, and
// no slot, list entry or copy left behind.
TEST_F(UserDictRequestTest, DamagedDictionariesDoNotOpen) {
    const std::string path = PathOf("good.adb");
    ASSERT_EQ(Create(path), NLP_RC_OK);
    ASSERT_EQ(Close(1), NLP_RC_OK);
    const std::vector<uint8_t> good = ReadFile(path);
    struct Case {
        const char* what{};
        size_t offset{};
        std::vector<uint8_t> bytes;
        uint16_t expected{};
    } cases[] = {
        {"header without items", 0, {22, 0}, NLP_RC_INTERNAL},
        {"unknown item", 26, {9}, NLP_RC_INTERNAL},
        {"free list beyond the file: not a user dictionary", 10, {4, 0}, NLP_RC_BAD_FORMAT},
        {"root beyond the file", 6, {9, 0}, NLP_RC_INTERNAL},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + static_cast<long>(c.offset));
        WriteFile(path, file);
        EXPECT_EQ(Open(path), c.expected) << c.what;
        if (c.expected == NLP_RC_INTERNAL) {
            EXPECT_EQ(error_, "qomza20a") << c.what;
        }
        EXPECT_EQ(Slot(1).open & kSlotOpen, 0) << c.what;
        EXPECT_EQ(Session().userFiles->first, nullptr) << c.what;
        EXPECT_TRUE(TempFiles().empty()) << c.what;
    }
}

// A header whose items run past page 1 continues in chained pages; such a
// file opens like any other.
TEST_F(UserDictRequestTest, AContinuedHeaderOpens) {
    const std::vector<uint8_t> opaque(3000, 7);
    AddendaCreateParams params{};
    params.kind = 8;
    params.codePage = 999;
    params.languageId = 6011;
    params.opaque = opaque.data();
    params.opaqueLength = static_cast<uint16_t>(opaque.size());
    const std::string path = PathOf("long-header.adb");
    uint32_t id = 0;
    ASSERT_EQ(AddCreateFile(Session().userFiles, path.c_str(), 0, 0, params, &id), ADD_RC_OK);
    ASSERT_EQ(AddCloseFile(Session().userFiles, id), ADD_RC_OK);
    ASSERT_EQ(ReadFile(path)[18] & 0x02, 0x02);
    ASSERT_EQ(Open(path), NLP_RC_OK);
    const uint8_t word[] = {1, 2};
    EXPECT_EQ(AddInsertWordByHandle(Session().userFiles, Slot(1).openFileId, word, 2, nullptr, 0, nullptr), ADD_RC_OK);
    EXPECT_TRUE(CheckAddTree(TreeOf(1)));
}

// Closing a slot whose tree file cannot be written still drops the copy and
// the tree (the changes were never to reach the dictionary); a slot whose
// tree is not in the list is an internal fault that leaves the slot open.
TEST_F(UserDictRequestTest, CloseDropsTheCopyEvenWhenItsTreeCannotBeWritten) {
    const std::string path = PathOf("words.adb");
    ASSERT_EQ(Create(path), NLP_RC_OK);
    const uint8_t word[] = {23, 15, 18, 4};
    ASSERT_EQ(AddInsertWordByHandle(Session().userFiles, Slot(1).openFileId, word, sizeof word, nullptr, 0, nullptr),
              ADD_RC_OK);
    AddFailPageWritesForTest(0);
    const uint16_t status = Close(1);
    AddFailPageWritesForTest(-1);
    EXPECT_EQ(status, NLP_RC_OK);
    EXPECT_EQ(Slot(1).open & kSlotOpen, 0);
    EXPECT_EQ(Session().userFiles->first, nullptr);
    EXPECT_TRUE(TempFiles().empty());

    ASSERT_EQ(Open(path), NLP_RC_OK);
    const uint32_t id = Slot(1).openFileId;
    Slot(1).openFileId = id + 100;
    NlpRequest request = MakeRequest(NLP_FN_CLOSE_DICT, handle_);
    request.dictCount = 1;
    request.dicts[0] = 1;
    EXPECT_EQ(Submit(request), NLP_RC_INTERNAL);
    EXPECT_EQ(std::string(request.errorModule), "qomzde0a");
    EXPECT_NE(Slot(1).open & kSlotOpen, 0);
    Slot(1).openFileId = id;
    EXPECT_EQ(Close(1), NLP_RC_OK);
    EXPECT_TRUE(TempFiles().empty());
}

// An open that runs out of memory at any allocation answers 60 and leaves no
// slot, tree or copy behind.
TEST_F(UserDictRequestTest, AnOpenOutOfMemoryLeavesNothingBehind) {
    const std::string path = PathOf("words.adb");
    ASSERT_EQ(Create(path), NLP_RC_OK);
    ASSERT_EQ(Close(1), NLP_RC_OK);
    for (unsigned n = 1;; ++n) {
        ASSERT_LT(n, 200u) << "the open never succeeded";
        MemFailAllocationForTest(n);
        const uint16_t status = Open(path);
        MemFailAllocationForTest(0);
        if (status == NLP_RC_OK) break;
        EXPECT_EQ(status, NLP_RC_NO_MEMORY) << n;
        EXPECT_EQ(Slot(1).open & kSlotOpen, 0) << n;
        EXPECT_EQ(Session().userFiles->first, nullptr) << n;
        EXPECT_TRUE(TempFiles().empty()) << n;
    }
    EXPECT_EQ(TempFiles().size(), 1u);
}

// ---- Hostile and unlucky callers -------------------------------------------

// The status a forked child's create request answered (its exit code), or
// -1 when the child did not exit normally.
int ExitStatusOf(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Four processes create one name at once, 30 times, on both roads of a new
// file (made without a name, made under a hidden one): exactly one gets 73
// and a handle, the others 43, and the file is a whole tree.
TEST_F(UserDictRequestTest, OfConcurrentCreatorsExactlyOneGetsTheName) {
    const std::string path = PathOf("shared.adb");
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        platform::SetNamedNewFilesForTest(round % 2 == 1);
        std::filesystem::remove(path);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int c = 0; c < 4; ++c) {
            const pid_t child = fork();
            if (child == 0) {
                close(go[1]);
                const uint16_t session = OpenSession();
                char byte;
                while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
                }
                NlpRequest request = MakeRequest(NLP_FN_CREATE_USER_DICT, session);
                uint8_t output[32];
                request.fileName = path.c_str();
                request.output = output;
                request.outputSize = sizeof output;
                request.languageId = 6011;
                _exit(Submit(request) & 0xFF);
            }
            children.push_back(child);
        }
        close(go[0]);
        close(go[1]);  // lets all four go at once
        int created = 0, refused = 0;
        for (pid_t child : children) {
            const int status = ExitStatusOf(child);
            created += status == NLP_RC_OK;
            refused += status == NLP_RC_EXISTS;
            EXPECT_TRUE(status == NLP_RC_OK || status == NLP_RC_EXISTS) << status;
        }
        EXPECT_EQ(created, 1);
        EXPECT_EQ(refused, 3);
        ASSERT_EQ(Open(path), NLP_RC_OK);
        EXPECT_TRUE(CheckAddTree(TreeOf(1)));
        ASSERT_EQ(Close(1), NLP_RC_OK);
    }
    platform::SetNamedNewFilesForTest(false);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"shared.adb", "tmp"})) << "no half-made file stays";
}

// A create killed at any write (the file-size limit kills it with SIGXFSZ
// at the byte given) leaves nothing under the name, and a later create of
// the name simply succeeds.
TEST_F(UserDictRequestTest, ACreateKilledWhileWritingLeavesNothingUnderTheName) {
    const std::string path = PathOf("killed.adb");
    for (bool named : {false, true}) {
        for (rlim_t limit : {rlim_t{0}, rlim_t{24}, rlim_t{1024}, rlim_t{2048}, rlim_t{3000}}) {
            SCOPED_TRACE(std::string(named ? "hidden name, " : "no name, ") + std::to_string(limit) + " bytes");
            platform::SetNamedNewFilesForTest(named);
            const pid_t child = fork();
            if (child == 0) {
                const rlimit noCore{0, 0};
                const rlimit size{limit, limit};
                setrlimit(RLIMIT_CORE, &noCore);
                signal(SIGXFSZ, SIG_DFL);
                setrlimit(RLIMIT_FSIZE, &size);
                _exit(Create(path) & 0xFF);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the child was not killed";
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
            platform::SetNamedNewFilesForTest(false);
            ASSERT_EQ(Create(path), NLP_RC_OK);
            ASSERT_EQ(Close(1), NLP_RC_OK);
            std::filesystem::remove(path);
        }
    }
}

// Links that others plant under the name are never followed: a dangling
// link creates nothing, a link to an empty file leaves that file empty.
TEST_F(UserDictRequestTest, CreateFollowsNoPlantedLink) {
    const std::string target = PathOf("target.adb");
    const std::string empty = PathOf("empty-target.adb");
    WriteFile(empty, {});
    std::filesystem::create_symlink(target, PathOf("dangling.adb"));
    std::filesystem::create_symlink(empty, PathOf("to-empty.adb"));
    EXPECT_EQ(Create(PathOf("dangling.adb")), NLP_RC_EXISTS);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(Create(PathOf("to-empty.adb")), NLP_RC_EXISTS);
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("to-empty.adb")));
}

// A bare name is created in the current directory and that very file is
// opened: neither a missing search path nor a file of the same name on it
// changes which file the handle serves.
TEST_F(UserDictRequestTest, ABareNameOpensTheFileItCreated) {
    const std::string here = PathOf("here");
    const std::string onPath = PathOf("on-path");
    std::filesystem::create_directories(here);
    std::filesystem::create_directories(onPath);
    const std::vector<uint8_t> other = {'n', 'o', 't', ' ', 'm', 'i', 'n', 'e'};
    WriteFile(onPath + "/bare.adb", other);
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(here);

    EXPECT_EQ(NlpSetSearchPath(handle_, nullptr), NLP_RC_OK);
    EXPECT_EQ(Create("alone"), NLP_RC_OK) << "no search path";
    EXPECT_STREQ(Slot(output_[0]).name, "./alone.adb");
    EXPECT_TRUE(std::filesystem::exists(here + "/alone.adb"));

    EXPECT_EQ(NlpSetSearchPath(handle_, onPath.c_str()), NLP_RC_OK);
    EXPECT_EQ(Create("bare"), NLP_RC_OK) << "a file of the name on the path";
    const uint8_t handle = output_[0];
    EXPECT_STREQ(Slot(handle).name, "./bare.adb");
    EXPECT_TRUE(CheckAddTree(TreeOf(handle)));
    EXPECT_EQ(ReadFile(onPath + "/bare.adb"), other);
    EXPECT_GE(std::filesystem::file_size(here + "/bare.adb"), 3072u);
    std::filesystem::current_path(cwd);
}

// Without TMPDIR, TMP or TEMP the copies go to the system's temporary
// directory, where ordinary users may create files.
TEST_F(UserDictRequestTest, WithoutTemporaryVariablesCopiesGoToTheSystemTemporaryDirectory) {
    unsetenv("TMPDIR");
    ASSERT_EQ(Create(PathOf("a.adb")), NLP_RC_OK);
    EXPECT_EQ(std::string(Slot(1).temporaryName).rfind(std::string(P_tmpdir) + "/NLP", 0), 0u)
        << Slot(1).temporaryName;
    EXPECT_EQ(Close(1), NLP_RC_OK);
}

// The copy of a process killed while it had a dictionary open is cleared by
// a later open once it has lain unchanged for a minute; the copy of a live
// process stays however old.
TEST_F(UserDictRequestTest, ACopyLeftByADeadProcessIsClearedByALaterOpen) {
    const std::string path = PathOf("words.adb");
    ASSERT_EQ(Create(path), NLP_RC_OK);
    ASSERT_EQ(Close(1), NLP_RC_OK);

    // Two children open the dictionary and wait: the first gets NLPaaa.tmp,
    // the second NLPbaa.tmp.
    const pid_t alive = OpenInChild(path);
    const pid_t dead = OpenInChild(path);
    ASSERT_GT(alive, 0);
    ASSERT_GT(dead, 0);
    kill(dead, SIGKILL);
    ExitStatusOf(dead);
    const std::vector<std::string> both = {"NLPaaa.tmp", "NLPbaa.tmp"};
    std::vector<std::string> files = TempFiles();
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files, both);
    for (const std::string& name : both) AnHourOld(temp_ + "/" + name);

    ASSERT_EQ(Open(path), NLP_RC_OK);
    EXPECT_EQ(std::string(Slot(1).temporaryName), temp_ + "/NLPbaa.tmp") << "the dead one's name is taken";
    files = TempFiles();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, both) << "the live one's copy stays";

    kill(alive, SIGKILL);
    ExitStatusOf(alive);
    EXPECT_EQ(Close(1), NLP_RC_OK);
    ASSERT_EQ(Open(path), NLP_RC_OK);
    EXPECT_EQ(std::string(Slot(1).temporaryName), temp_ + "/NLPaaa.tmp");
    EXPECT_EQ(TempFiles(), std::vector<std::string>{"NLPaaa.tmp"});
}

// An open clears every copy that dead processes left once it has lain
// unchanged for a minute, not only the one whose name it takes. The copies
// of live processes (of a binary dictionary and of an imported text list)
// stay however old, and so do a fresh copy and a link of such a name.
TEST_F(UserDictRequestTest, AnOpenClearsEveryCopyThatDeadProcessesLeft) {
    const std::string binary = PathOf("words.adb");
    ASSERT_EQ(Create(binary), NLP_RC_OK);
    ASSERT_EQ(Close(1), NLP_RC_OK);
    const std::string text = PathOf("words.add");
    WriteFile(text, {'Q', 'A', 'V', ' ', 'v', '1', '.', '0', ' ', 't', '4', '-', 'u', 'k', ' ', 'e', 'n', 'g', 'l',
                     'i', 's', 'h', '\n', 'c', 'a', 't', '\n'});
    // The children take NLPaaa.tmp, NLPbaa.tmp, ... in turn.
    const std::vector<std::string> opened = {binary, text, binary, binary, binary, binary};
    std::vector<pid_t> children;
    for (const std::string& path : opened) {
        children.push_back(OpenInChild(path));
        ASSERT_GT(children.back(), 0) << path;
    }
    for (size_t i = 2; i < children.size(); ++i) {
        kill(children[i], SIGKILL);
        ExitStatusOf(children[i]);
    }
    const std::string victim = PathOf("victim");
    WriteFile(victim, {'v'});
    ASSERT_EQ(symlink(victim.c_str(), (temp_ + "/NLPgaa.tmp").c_str()), 0);
    for (const char* name : {"NLPaaa.tmp", "NLPbaa.tmp", "NLPcaa.tmp", "NLPdaa.tmp", "NLPeaa.tmp", "NLPgaa.tmp"}) {
        AnHourOld(temp_ + "/" + name);  // NLPfaa.tmp stays fresh
    }

    ASSERT_EQ(Open(binary), NLP_RC_OK);
    EXPECT_EQ(std::string(Slot(1).temporaryName), temp_ + "/NLPcaa.tmp");
    std::vector<std::string> files = TempFiles();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"NLPaaa.tmp", "NLPbaa.tmp", "NLPcaa.tmp", "NLPfaa.tmp", "NLPgaa.tmp"}));
    EXPECT_EQ(ReadFile(victim), std::vector<uint8_t>{'v'});
    for (size_t i = 0; i < 2; ++i) {
        kill(children[i], SIGKILL);
        ExitStatusOf(children[i]);
    }
    EXPECT_EQ(Close(1), NLP_RC_OK);
}

// The copy is used on the descriptor it was made with: a file that another
// process renames over the copy's name is neither used nor removed.
TEST_F(UserDictRequestTest, TheCopyIsNeverLookedUpByItsNameAgain) {
    const std::string path = PathOf("words.adb");
    ASSERT_EQ(Create(path), NLP_RC_OK);
    const std::vector<uint8_t> before = ReadFile(path);
    const std::string copy = Slot(1).temporaryName;
    const std::vector<uint8_t> decoy = {'d', 'e', 'c', 'o', 'y'};
    WriteFile(PathOf("decoy"), decoy);
    std::filesystem::rename(PathOf("decoy"), copy);
    AddAndFind(1, {23, 15, 18, 4});
    EXPECT_EQ(Close(1), NLP_RC_OK);
    EXPECT_EQ(ReadFile(copy), decoy);
    EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
}  // namespace nlp::test
