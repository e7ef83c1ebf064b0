// How a tree operation reaches the file (addenda/add_working_set.cpp): a
// write that fails part way leaves the tree whole or marks it broken, never
// loses a stored word silently; releases touch only the pages they change;
// a root that collapses by two levels at once; the file names and header
// items the tree open and create refuse.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "add_tree_fixture.h"
#include "platform/platform.h"
#include "support/add_checker.h"

namespace nlp::test {
namespace {

// Caps the size of the files this process writes (as a full disk would)
// until destroyed; the signal a write beyond the cap raises is ignored.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved_;
        capped.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool ok_ = false;
};

// Makes page writes fail from the n-th on while it lives.
struct FailingWrites {
    explicit FailingWrites(int after) { AddFailPageWritesForTest(after); }
    ~FailingWrites() { AddFailPageWritesForTest(-1); }
};

class AddCommitTest : public AddTreeTest {
protected:
    // Every word of `words` is found with its data, and the tree is well formed.
    void ExpectStored(const std::set<std::string>& words, size_t length, const char* when) {
        AddTreeReport report;
        ASSERT_TRUE(CheckAddTree(Node(), &report)) << when;
        const std::set<std::string> keys(report.keys.begin(), report.keys.end());
        for (const std::string& word : words) {
            EXPECT_EQ(keys.count(word), 1u) << when << ": " << word;
            std::vector<uint8_t> data;
            EXPECT_EQ(AddGetWord(Node(), Key(word).data(), kAddSearchExact, &data), ADD_RC_OK) << when << ": " << word;
            EXPECT_EQ(data, DataFor(word, length)) << when << ": " << word;
        }
    }
};

// The file may not grow beyond its size: the inserts that need a new page
// answer 5 and change nothing; those that fit are kept. Once the file may
// grow again, every word reported as stored is there, before and after a
// reopen, and inserts succeed again.
TEST_F(AddCommitTest, AFileThatCannotGrowLosesNoStoredWord) {
    Create();
    std::set<std::string> stored;
    for (int i = 0; i < 200; i += 2) {
        ASSERT_EQ(Insert(Word(i), 300), ADD_RC_OK);
        stored.insert(Word(i));
    }
    ASSERT_EQ(Reopen(), ADD_RC_OK);
    int failures = 0;
    {
        FileSizeCap cap(static_cast<rlim_t>(FileBytes().size()));
        ASSERT_TRUE(cap.ok());
        for (int i = 1; i < 200; i += 2) {
            const uint16_t status = Insert(Word(i), 300);
            ASSERT_TRUE(status == ADD_RC_OK || status == ADD_RC_WRITE) << Word(i) << ": " << status;
            if (status == ADD_RC_OK) stored.insert(Word(i)); else ++failures;
        }
    }
    EXPECT_GT(failures, 0) << "the cap made some insert fail";
    EXPECT_GT(stored.size(), 100u) << "inserts into pages with room succeeded";
    ExpectStored(stored, 300, "after the cap");
    ASSERT_EQ(Reopen(), ADD_RC_OK);
    EXPECT_EQ(Walk(1, true), std::vector<std::string>(stored.begin(), stored.end()));
    ExpectStored(stored, 300, "reopened");
    EXPECT_EQ(Insert("again", 300), ADD_RC_OK);
}

// Each change is made with every page write from the n-th on failing, for
// every n until the change succeeds. A failed change either left the tree as
// it was (it then checks, keeps every word and takes the change afterwards)
// or marked it broken (no further change, and close answers 5 without
// flushing). A long record taken from a long free list needs more pages
// than the cache holds, so both outcomes occur.
TEST_F(AddCommitTest, AFailedWriteLeavesTheTreeWholeOrBroken) {
    enum class Op { kInsertSplit, kInsertLong, kDeleteLong };
    struct Case {
        const char* what{};
        Op op;
    } cases[] = {
        {"an insert that splits a leaf", Op::kInsertSplit},
        {"a long record on pages from the free list", Op::kInsertLong},
        {"a delete that releases a chain", Op::kDeleteLong},
    };
    for (const Case& c : cases) {
        int clean = 0;
        int broken = 0;
        for (int n = 0;; ++n) {
            ASSERT_LT(n, 100) << c.what << ": the change never succeeded";
            AddFreeFileList(list_);
            ASSERT_EQ(AddInitFileList(&list_), ADD_RC_OK);
            std::remove(path_.c_str());
            Create();
            std::set<std::string> stored;
            for (int i = 0; i < 12; ++i) {
                ASSERT_EQ(Insert(Word(i), 300), ADD_RC_OK);
                stored.insert(Word(i));
            }
            ASSERT_EQ(Insert("zlong", 12000), ADD_RC_OK);
            if (c.op == Op::kInsertLong) {
                ASSERT_EQ(Delete("zlong"), ADD_RC_OK);
            } else {
                stored.insert("zlong");
            }
            ASSERT_TRUE(CheckAddTree(Node()));  // flushed: the change starts from a clean cache

            uint16_t status = ADD_RC_OK;
            {
                FailingWrites failing(n);
                switch (c.op) {
                    case Op::kInsertSplit: status = Insert("w0003a", 500); break;
                    case Op::kInsertLong: status = Insert("ylong", 11000); break;
                    case Op::kDeleteLong: status = Delete("zlong"); break;
                }
            }
            if (status == ADD_RC_OK) {
                if (c.op == Op::kDeleteLong) {
                    stored.erase("zlong");
                    std::vector<uint8_t> data;
                    EXPECT_EQ(AddGetWord(Node(), Key("zlong").data(), kAddSearchExact, &data), ADD_RC_MISSING);
                }
                if (c.op == Op::kInsertSplit) ExpectStored({"w0003a"}, 500, c.what);
                if (c.op == Op::kInsertLong) ExpectStored({"ylong"}, 11000, c.what);
                break;
            }
            ASSERT_EQ(status, ADD_RC_WRITE) << c.what << ", write " << n;
            if (!Node().tree->broken) {
                ++clean;
                for (const std::string& word : stored) {
                    ExpectStored({word}, word == "zlong" ? 12000 : 300, c.what);
                }
                EXPECT_EQ(Insert("after", 10), ADD_RC_OK) << c.what << ", write " << n;
                EXPECT_TRUE(CheckAddTree(Node())) << c.what << ", write " << n;
                continue;
            }
            ++broken;
            EXPECT_EQ(Insert("after", 10), ADD_RC_WRITE) << c.what << ", write " << n;
            EXPECT_EQ(Delete(Word(1)), ADD_RC_WRITE) << c.what << ", write " << n;
            EXPECT_EQ(AddCloseFile(list_, id_), ADD_RC_WRITE) << c.what << ", write " << n;
            EXPECT_EQ(list_->first, nullptr) << c.what << ": the broken file left the list";
            // The pages written straight were free ones, relinked in their
            // order: the file as it was before the change still opens whole.
            ASSERT_EQ(AddOpen(list_, path_.c_str(), kAddModeWriteBack, 0, &id_, nullptr), ADD_RC_OK);
            for (const std::string& word : stored) ExpectStored({word}, 300, c.what);
        }
        if (c.op == Op::kInsertLong) {
            EXPECT_GT(broken, 0) << c.what << ": pages of the file written straight";
        } else {
            EXPECT_GT(clean, 0) << c.what;
            EXPECT_EQ(broken, 0) << c.what << ": the cache holds the whole change";
        }
    }
}

// Deleting records with overflow pages appends each chain to the end of the
// free list: a delete changes a few pages however long the list is, also
// after a reopen, which finds the list's end again.
TEST_F(AddCommitTest, DeletesChangeAFewPagesHoweverLongTheFreeListIs) {
    Create();
    constexpr int kWords = 2000;
    for (int i = 0; i < kWords; ++i) ASSERT_EQ(Insert(Word(i), 1500), ADD_RC_OK) << Word(i);
    const uint64_t before = Node().tree->pagesCommitted;
    for (int i = 0; i < kWords / 2; ++i) ASSERT_EQ(Delete(Word(i)), ADD_RC_OK) << Word(i);
    EXPECT_LT(Node().tree->pagesCommitted - before, 6u * kWords / 2) << "pages changed by the deletes";
    AddTreeReport report;
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    EXPECT_GE(report.freePages, static_cast<unsigned>(kWords / 2) * 2u) << "two overflow pages a record";

    ASSERT_EQ(Reopen(), ADD_RC_OK);
    const uint64_t reopened = Node().tree->pagesCommitted;
    for (int i = kWords / 2; i < kWords; ++i) ASSERT_EQ(Delete(Word(i)), ADD_RC_OK) << Word(i);
    EXPECT_LT(Node().tree->pagesCommitted - reopened, 6u * kWords / 2);
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    EXPECT_TRUE(report.keys.empty());
    EXPECT_GE(report.freePages, static_cast<unsigned>(kWords) * 2u);
    // The freed pages are taken again from the head of the list.
    const unsigned pages = report.pages;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Insert(Word(i), 1500), ADD_RC_OK);
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    EXPECT_EQ(report.pages, pages);
}

// A 4-level tree holding only its first and last records keeps two root
// entries, each over a chain of single-entry nodes. Deleting the last record
// empties one chain whole; the root and the level below it both give way.
TEST_F(AddCommitTest, ARootCollapsesByTwoLevelsAtOnce) {
    Create();
    const auto key = [](int i) { return std::string(249, 'k') + Word(i); };
    int n = 0;
    for (; Node().tree->height < 4 || n % 10 != 0; ++n) ASSERT_EQ(Insert(key(n), 0), ADD_RC_OK) << n;
    for (int i = 1; i + 1 < n; ++i) ASSERT_EQ(Delete(key(i)), ADD_RC_OK) << i;
    AddTreeReport report;
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    ASSERT_EQ(report.height, 4u) << "two root entries stay";
    ASSERT_EQ(Delete(key(n - 1)), ADD_RC_OK);
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    EXPECT_EQ(report.keys, std::vector<std::string>{key(0)});
    EXPECT_EQ(report.height, 2u);
    ASSERT_EQ(Reopen(), ADD_RC_OK);
    EXPECT_EQ(Walk(1, false), std::vector<std::string>{key(0)});
}

// A tree file is opened under its own name only, never through a symbolic
// link (its name may lie in a shared temporary directory).
TEST_F(AddCommitTest, ASymbolicLinkToATreeFileDoesNotOpen) {
    Create();
    ASSERT_EQ(Insert("word", 4), ADD_RC_OK);
    ASSERT_EQ(AddCloseFile(list_, id_), ADD_RC_OK);
    const std::string link = directory_ + "/link.adb";
    ASSERT_EQ(symlink(path_.c_str(), link.c_str()), 0);
    AddOpenInfo info{};
    EXPECT_EQ(AddOpen(list_, link.c_str(), kAddModeWriteBack, 0, &id_, &info), ADD_RC_OPEN);
    EXPECT_EQ(list_->first, nullptr);
    ASSERT_EQ(AddOpen(list_, path_.c_str(), kAddModeWriteBack, 0, &id_, &info), ADD_RC_OK);
    EXPECT_TRUE(CheckAddTree(Node()));
}

// A header item's length has 16 bits: a longer text is refused at create.
TEST_F(AddCommitTest, ATextItemLongerThanItsLengthFieldIsRefused) {
    struct Case {
        size_t length{};
        uint16_t expected{};
    } cases[] = {{65535, ADD_RC_OK}, {65536, ADD_RC_FORMAT}, {100000, ADD_RC_FORMAT}};
    for (const Case& c : cases) {
        const std::string text(c.length, 't');
        AddendaCreateParams params{};
        params.kind = 8;
        params.codePage = 999;
        params.text = text.c_str();
        uint32_t id = 0;
        EXPECT_EQ(AddCreateFile(list_, path_.c_str(), 0, kAddModeWriteBack, params, &id), c.expected) << c.length;
        if (c.expected != ADD_RC_OK) {
            EXPECT_EQ(platform::FileSize(path_.c_str()), -1) << c.length << ": no file is left";
            EXPECT_EQ(list_->first, nullptr) << c.length;
            continue;
        }
        id_ = id;
        std::vector<char> back(c.length + 1);
        AddOpenInfo info{};
        info.text = back.data();
        info.textCapacity = back.size();
        ASSERT_EQ(Reopen(&info), ADD_RC_OK) << c.length;
        EXPECT_EQ(std::string(back.data()), text) << c.length;
        ASSERT_EQ(AddCloseFile(list_, id_), ADD_RC_OK);
        std::remove(path_.c_str());
    }
}

}  // namespace
}  // namespace nlp::test
