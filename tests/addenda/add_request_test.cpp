// User dictionaries through NlpEntry: creating one (code 11), opening a
// binary one through its temporary copy (code 9), closing it (code 10) and
// at session close; the temporary files; damaged files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
        const char* what;
        std::string name;
        uint16_t languageId;
        uint16_t expected;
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
    const uint8_t word[] = {23, 15, 18, 4};
    EXPECT_EQ(AddInsertWordByHandle(Session().userFiles, Slot(1).openFileId, word, sizeof word, nullptr, 0, nullptr),
              ADD_RC_OK);
    EXPECT_EQ(AddGetWordByHandle(Session().userFiles, Slot(1).openFileId, word, sizeof word, kAddSearchExact,
                                 nullptr),
              ADD_RC_OK);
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
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        uint16_t expected;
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

}  // namespace
}  // namespace nlp::test
