// The user-dictionary store through its internal interface: tree create and
// open (addenda/add_tree.cpp), the B-tree operations (add_search.cpp,
// add_update.cpp), records and overflow chains (add_record.cpp), the page
// cache and the free list. The structural checker runs after every phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "add_tree_fixture.h"
#include "addenda/add_btree.h"
#include "addenda/add_store.h"
#include "addenda/add_tree.h"
#include "base/bytes.h"
#include "nlp.h"
#include "support/add_checker.h"

namespace nlp::test {
namespace {

// Data of about 300 and 1000 bytes make pages that hold one or three
// records, so inserts land at every awkward place: between two 300s a
// 1000-byte record fits neither half and the page splits three ways.
TEST_F(AddTreeTest, InsertDeleteInsertKeepsExactlyTheExpectedWordsInOrder) {
    Create();
    // The length hangs on the word, not on the turn, so it can be worked out again when the data
    // is checked. The longest record is 1 + 5 + 1010 = 1016 bytes, under the 1020 that a page
    // still takes, so no overflow chain comes into this test.
    const size_t lengths[] = {300, 1000, 310, 990, 295, 5, 1010};
    std::vector<int> order(150);
    for (int i = 0; i < 150; ++i) order[i] = i;
    std::mt19937 random(7);
    std::shuffle(order.begin(), order.end(), random);
    for (int n = 0; n < 150; ++n) {
        const int i = order[n];
        ASSERT_EQ(Insert(Word(i), lengths[i % 7]), ADD_RC_OK) << Word(i);
        if (n % 10 == 9) {
            ASSERT_TRUE(CheckAddTree(Node())) << "after " << n + 1 << " inserts";
        }
    }
    AddTreeReport report;
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    EXPECT_EQ(report.keys.size(), 150u);
    EXPECT_GE(report.height, 3u);
    EXPECT_EQ(Insert(Word(17), 3), ADD_RC_DUPLICATE);

    // A new order, so pages empty in another sequence than they filled. The last word of it
    // survives the 149 deletes.
    std::shuffle(order.begin(), order.end(), random);
    const int kept = order[149];
    for (int n = 0; n < 149; ++n) {
        ASSERT_EQ(Delete(Word(order[n])), ADD_RC_OK) << Word(order[n]);
        if (n % 10 == 9) {
            ASSERT_TRUE(CheckAddTree(Node())) << "after " << n + 1 << " deletes";
        }
    }
    // The loop ends at n = 148 and last checked at n = 139, so nine deletes are still unchecked
    // here.
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    EXPECT_EQ(report.keys, std::vector<std::string>{Word(kept)});
    EXPECT_EQ(report.height, 2u) << "the roots collapsed";
    EXPECT_EQ(Delete(Word(order[0])), ADD_RC_MISSING);

    for (int n = 0; n < 150; ++n) {
        // Words w1000 to w1149 cannot meet the survivor, which lies below w0150, so each of these
        // inserts has to succeed.
        const int i = 1000 + order[n];
        ASSERT_EQ(Insert(Word(i), lengths[(i + 3) % 7]), ADD_RC_OK) << Word(i);
        if (n % 10 == 9) {
            ASSERT_TRUE(CheckAddTree(Node())) << "after " << n + 1 << " new inserts";
        }
    }
    // `report` still describes the tree after the deletes, and the next call overwrites it.
    const AddTreeReport before = report;
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    EXPECT_LT(report.pages, before.pages + 200u) << "released pages are used again";

    ASSERT_EQ(Reopen(), ADD_RC_OK);
    std::vector<std::string> expected;
    for (int i = 0; i < 150; ++i) expected.push_back(Word(1000 + i));
    expected.push_back(Word(kept));
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    EXPECT_EQ(report.keys, expected);
    EXPECT_EQ(Walk(1, true), expected);
    // The forward walk ran to the end, after which a step starts from the edge again, so the
    // backward walk begins at the last word.
    std::vector<std::string> backward = Walk(0, false);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected);
    std::vector<uint8_t> data;
    ASSERT_EQ(AddGetWord(Node(), Key(Word(1003)).data(), kAddSearchExact, &data), ADD_RC_OK);
    // (1003 + 3) % 7 is 5, so the record holds lengths[5], five bytes.
    EXPECT_EQ(data, DataFor(Word(1003), lengths[(1003 + 3) % 7]));
}

// With 250-byte keys a leaf holds three records and an inner page three
// entries; the insert that would need a fifth level is refused and changes
// nothing. A cache of 5 pages serves the 4-level tree.
TEST_F(AddTreeTest, TheInsertThatNeedsAFifthLevelIsRefusedWithoutAChange) {
    Create();
    int n = 0;
    uint16_t status = ADD_RC_OK;
    std::vector<uint8_t> image;
    // The bound of 2000 only ends the loop if no refusal comes; the status is then ADD_RC_OK and
    // the assertion below fails.
    for (; n < 2000; ++n) {
        ASSERT_TRUE(CheckAddTree(Node()));
        // Taken right before each insert, so after the loop it holds the file as it was before the
        // refused one.
        image = FileBytes();
        // 249 + 5 = 254 bytes, within the 255 of a length byte. With 2 bytes of record length and
        // 1 of key length a record takes 257; three make 771, four would make 1028 and pass the
        // page.
        status = Insert(std::string(249, 'k') + Word(n), 0);
        if (status != ADD_RC_OK) break;
    }
    ASSERT_EQ(status, ADD_RC_FORMAT) << "after " << n << " inserts";
    EXPECT_EQ(Node().tree->height, 4);
    AddTreeReport report;
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    // Words 0 to n - 1 went in and word n was refused, so the count is n.
    EXPECT_EQ(report.keys.size(), static_cast<size_t>(n));
    EXPECT_EQ(FileBytes(), image) << "the refused insert left the file as it was";
    std::vector<uint8_t> data;
    EXPECT_EQ(AddGetWord(Node(), Key(std::string(249, 'k') + Word(0)).data(), kAddSearchExact, &data), ADD_RC_OK);
    EXPECT_EQ(Delete(std::string(249, 'k') + Word(n / 2)), ADD_RC_OK);
    EXPECT_TRUE(CheckAddTree(Node()));
}

// Between two 300-byte records a 1000-byte one fits neither side of any
// two-way cut: the page splits three ways, the new record alone.
TEST_F(AddTreeTest, ASplitPutsEveryPartWithinAPage) {
    Create();
    for (const char* w : {"a", "c", "e"}) ASSERT_EQ(Insert(w, 300), ADD_RC_OK);
    // A 300-byte record takes 2 + 1 + 1 + 300 = 304 bytes and the new one 1004, with 1022 to a
    // page. Put with a or with c it makes 1308, so the leaves become a, then b, then c and e with
    // 608.
    ASSERT_EQ(Insert("b", 1000), ADD_RC_OK);
    AddTreeReport report;
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    EXPECT_EQ(report.keys, (std::vector<std::string>{"a", "b", "c", "e"}));
    EXPECT_EQ(report.pages, 1u + 1u + 3u) << "header, root and three leaves";
}

TEST_F(AddTreeTest, RecordsBeyondAPageGoToOverflowChainsThatDeleteFrees) {
    // 1018 is the last length that fits: 1 + 1 + 1018 = 1020, and 2 bytes of record length and 2
    // of used count fill the 1024. The page counts fit 1019 data bytes to an overflow page: 1020
    // needs a second, 2040 is 2 more than two hold, and 5000 lies under five times 1019, which is
    // 5095.
    struct Case {
        size_t length{};
        bool longRecord{};
        unsigned overflowPages{};
    } cases[] = {{1018, false, 0}, {1019, true, 1}, {1020, true, 2}, {2040, true, 3}, {5000, true, 5}};
    Create();
    for (const Case& c : cases) {
        const std::string word = "k";
        ASSERT_EQ(Insert(word, c.length), ADD_RC_OK) << c.length;
        // Taken while the chain is in use. Pages freed by an earlier case may be in the chain
        // again, so only the difference to this count says what the delete released.
        AddTreeReport before;
        ASSERT_TRUE(CheckAddTree(Node(), &before)) << c.length;
        const std::vector<uint8_t> file = FileBytes();
        // Pages count from 1, so page p starts at 1024 * (p - 1). Bytes 6 and 7 of the header name
        // the root, and bytes 6 and 7 of the root name its first leaf, where the only record
        // follows the two-byte used count.
        const uint16_t leaf = get16le(file.data() + 1024 * (get16le(file.data() + 6) - 1) + 6);
        const uint8_t* record = file.data() + 1024 * (leaf - 1) + 2;
        // The top bit of the record length marks a record whose data lies in a chain.
        EXPECT_EQ((get16le(record) & 0x8000) != 0, c.longRecord) << c.length;
        if (!c.longRecord) {
            EXPECT_EQ(get16le(record), 1 + 1 + c.length) << c.length;
        }
        std::vector<uint8_t> data;
        ASSERT_EQ(AddGetWord(Node(), Key(word).data(), kAddSearchExact, &data), ADD_RC_OK);
        EXPECT_EQ(data, DataFor(word, c.length)) << c.length;
        ASSERT_EQ(Delete(word), ADD_RC_OK);
        AddTreeReport after;
        ASSERT_TRUE(CheckAddTree(Node(), &after)) << c.length;
        EXPECT_EQ(after.freePages, before.freePages + c.overflowPages) << c.length;
    }
}

TEST_F(AddTreeTest, CompressedFilesStoreAndReturnTheData) {
    uint8_t table[30];
    // The table runs from 'a' to '~', 30 bytes. Of the small data a, b and z are in it and 0x01 is
    // not, so a byte outside the table is tried as well.
    for (int i = 0; i < 30; ++i) table[i] = static_cast<uint8_t>('a' + i);
    AddendaCreateParams params{};
    params.kind = 8;
    params.codePage = 999;
    params.compression = table;
    params.compressionLength = 30;
    Create(params);
    const std::string text(3000, 'e');
    const std::vector<uint8_t> small = {'a', 'b', 0x01, 'z'};
    const std::vector<uint8_t> big(text.begin(), text.end());
    ASSERT_EQ(AddInsertWord(Node(), Key("small").data(), small.data(), small.size(), nullptr, nullptr), ADD_RC_OK);
    ASSERT_EQ(AddInsertWord(Node(), Key("big").data(), big.data(), big.size(), nullptr, nullptr), ADD_RC_OK);
    // AddOpen is given no table, so the reopened file has to decode with what was stored in it.
    ASSERT_EQ(Reopen(), ADD_RC_OK);
    EXPECT_NE(Node().tree->options & kAddOptCompressed, 0);
    ASSERT_TRUE(CheckAddTree(Node()));
    std::vector<uint8_t> data;
    ASSERT_EQ(AddGetWord(Node(), Key("small").data(), kAddSearchExact, &data), ADD_RC_OK);
    EXPECT_EQ(data, small);
    ASSERT_EQ(AddGetWord(Node(), Key("big").data(), kAddSearchExact, &data), ADD_RC_OK);
    EXPECT_EQ(data, big);
    // Header, root, leaf and two overflow pages are five; unpacked, 3000 bytes take three overflow
    // pages and the size would not stay under six.
    EXPECT_LT(FileBytes().size(), 6u * 1024) << "3000 packed bytes take two nibble-coded pages at most";
}

TEST_F(AddTreeTest, ReplaceGetAndSearchPositionTheCursor) {
    Create();
    for (const char* w : {"b", "d", "f"}) ASSERT_EQ(Insert(w, 10), ADD_RC_OK);
    std::vector<uint8_t> two = {2, 2};
    // Replace does not insert: the cases below still count on "c" being missing.
    EXPECT_EQ(AddReplaceWord(Node(), Key("c").data(), two.data(), 2, nullptr, nullptr), ADD_RC_MISSING);
    ASSERT_EQ(AddReplaceWord(Node(), Key("d").data(), two.data(), 2, nullptr, nullptr), ADD_RC_OK);
    std::vector<uint8_t> data;
    ASSERT_EQ(AddGetWord(Node(), Key("d").data(), kAddSearchExact, &data), ADD_RC_OK);
    EXPECT_EQ(data, two);
    EXPECT_EQ(AddGetWord(Node(), Key("e").data(), kAddSearchExact, &data), ADD_RC_MISSING);

    // The search leaves the cursor on a key it finds, and the step goes on from there without
    // repeating it. A missing "c" puts it in the gap between b and d, so forward gives d and
    // backward b.
    struct Case {
        const char* what{};
        const char* key{};
        int direction{};
        const char* next{};
    } cases[] = {
        {"found, forward", "d", 1, "f"},
        {"found, backward", "d", 0, "b"},
        {"missing, forward reaches the next", "c", 1, "d"},
        {"missing, backward reaches the previous", "c", 0, "b"},
        {"empty key, forward reaches the first", "", 1, "b"},
    };
    for (const Case& c : cases) {
        uint16_t status = ADD_RC_OK;
        AddSearch(Node(), Key(c.key).data(), kAddSearchExact, &status);
        ASSERT_EQ(status, ADD_RC_OK) << c.what;
        uint8_t key[256];
        ASSERT_EQ(AddNextEntry(Node(), c.direction, key, nullptr, nullptr), ADD_RC_OK) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(key + 1), key[0]), c.next) << c.what;
    }
    // The end answers 6 and the next step starts again from the edge.
    uint16_t status = ADD_RC_OK;
    AddSearch(Node(), Key("f").data(), kAddSearchExact, &status);
    uint8_t key[256];
    EXPECT_EQ(AddNextEntry(Node(), 1, key, nullptr, nullptr), ADD_RC_END);
    ASSERT_EQ(AddNextEntry(Node(), 1, key, nullptr, nullptr), ADD_RC_OK);
    EXPECT_EQ(key[1], 'b');
    // An update leaves the cursor on its key.
    ASSERT_EQ(Insert("c", 1), ADD_RC_OK);
    ASSERT_EQ(AddNextEntry(Node(), 1, key, nullptr, nullptr), ADD_RC_OK);
    EXPECT_EQ(key[1], 'd');
    ASSERT_EQ(Delete("d"), ADD_RC_OK);
    // The tree holds b, c and f here. With c deleted under the cursor, the step back has to start
    // from the gap it leaves and reach b.
    ASSERT_EQ(AddSearch(Node(), Key("c").data(), kAddSearchExact, &status), 1);
    ASSERT_EQ(Delete("c"), ADD_RC_OK);
    ASSERT_EQ(AddNextEntry(Node(), 0, key, nullptr, nullptr), ADD_RC_OK);
    EXPECT_EQ(key[1], 'b');
    // A prefix search asks for a key that begins with the word; "f" is shorter than "ff" and does
    // not.
    EXPECT_EQ(AddSearch(Node(), Key("ff").data(), kAddSearchPrefix, &status), 0);
    EXPECT_EQ(AddSearch(Node(), Key("").data(), kAddSearchPrefix, &status), 1) << "every key has the empty prefix";
}

TEST_F(AddTreeTest, OrdinalsStayValidUntilTheFirstChange) {
    Create();
    uint16_t status = ADD_RC_OK;
    // Has to come before the insert, which ends the upkeep of ordinals.
    AddSearch(Node(), Key("x").data(), kAddSearchExact, &status);
    EXPECT_EQ(Node().tree->ordinal, 1u) << "the place of the first record of an empty tree";
    ASSERT_EQ(Insert("x", 1), ADD_RC_OK);
    EXPECT_EQ(Node().tree->flags & 0x01, 0);
    // Byte 18 of the header holds the flags; these tests use 0x01 for valid ordinals, 0x02 for a
    // continued header and 0x04 for a read-only file.
    EXPECT_EQ(FileBytes()[18] & 0x01, 0) << "the header is rewritten";
    EXPECT_EQ(AddLevelOrdinal(Node()), 0u);
}

TEST_F(AddTreeTest, DeletingEveryRecordLeavesOneEmptyLeaf) {
    Create();
    // Each record takes 2 + 1 + 5 + 200 = 208 bytes, so four fit a leaf and the 60 need at least
    // 15. Deleting in ascending order empties them from the left.
    for (int i = 0; i < 60; ++i) ASSERT_EQ(Insert(Word(i), 200), ADD_RC_OK);
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(Delete(Word(i)), ADD_RC_OK);
        ASSERT_TRUE(CheckAddTree(Node())) << "after deleting " << Word(i);
    }
    AddTreeReport report;
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    EXPECT_TRUE(report.keys.empty());
    EXPECT_EQ(report.height, 2u);
    uint8_t key[256];
    EXPECT_EQ(AddNextEntry(Node(), 1, key, nullptr, nullptr), ADD_RC_END);
    ASSERT_EQ(Insert("again", 5), ADD_RC_OK);
    EXPECT_TRUE(CheckAddTree(Node()));
}

TEST_F(AddTreeTest, ReleasingIntoAnEmptyFreeListRewritesTheHeaderAtOnce) {
    Create();
    // Nothing has been freed before, so the free list is empty; the chain of this long record is
    // the first to go on it.
    ASSERT_EQ(Insert("k", 3000), ADD_RC_OK);
    ASSERT_EQ(Delete("k"), ADD_RC_OK);
    const std::vector<uint8_t> file = FileBytes();  // not flushed: the header alone was written
    EXPECT_NE(get16le(file.data() + 10), 0);
    EXPECT_EQ(get16le(file.data() + 10), Node().tree->freeHead);
}

TEST_F(AddTreeTest, AContinuedHeaderOpensAndReportsItsItems) {
    // Longer than the 1024 bytes of the header page, so the header has to go on in further pages.
    const std::vector<uint8_t> opaque(2500, 0x5A);
    AddendaCreateParams params{};
    params.kind = 9;
    params.codePage = 850;
    params.languageId = 5997;
    params.opaque = opaque.data();
    params.opaqueLength = static_cast<uint16_t>(opaque.size());
    params.text = "a description";
    Create(params);
    ASSERT_EQ(Insert("word", 10), ADD_RC_OK);
    char text[64] = {};
    AddOpenInfo info{};
    info.text = text;
    info.textCapacity = sizeof text;
    ASSERT_EQ(Reopen(&info), ADD_RC_OK);
    EXPECT_STREQ(text, "a description");
    EXPECT_EQ(info.opaqueLength, 2500);
    EXPECT_EQ(info.kind, 9);
    EXPECT_EQ(info.codePage, 850);
    EXPECT_EQ(info.languageId, 5997);
    EXPECT_FALSE(info.readOnly);
    const std::vector<uint8_t> file = FileBytes();
    EXPECT_NE(file[18] & 0x02, 0) << "continued";
    EXPECT_EQ(get16le(file.data()), 2) << "the first continuation page";
    AddTreeReport report;
    ASSERT_TRUE(CheckAddTree(Node(), &report));
    EXPECT_EQ(report.keys, std::vector<std::string>{"word"});
    EXPECT_EQ(Node().tree->weights['A'], Node().tree->weights['a']) << "the code page 850 table";
}

TEST_F(AddTreeTest, AReadOnlyFileOpensAndRefusesChanges) {
    Create();
    ASSERT_EQ(Insert("kept", 4), ADD_RC_OK);
    ASSERT_EQ(AddCloseFile(list_, id_), ADD_RC_OK);
    std::vector<uint8_t> file = FileBytes();
    // The mark is set after the close, so no later write of the header can undo it. The open asks
    // for the same mode as before, so the refusals come from the file alone.
    file[18] |= 0x04;
    // The stream is a temporary: it closes at the end of the statement, so the bytes are in the
    // file before it is opened.
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<char*>(file.data()), file.size());
    AddOpenInfo info{};
    ASSERT_EQ(AddOpen(list_, path_.c_str(), kAddModeWriteBack, 0, &id_, &info), ADD_RC_OK);
    EXPECT_TRUE(info.readOnly);
    EXPECT_EQ(Insert("new", 1), ADD_RC_READ_ONLY);
    EXPECT_EQ(Delete("kept"), ADD_RC_READ_ONLY);
    std::vector<uint8_t> data;
    EXPECT_EQ(AddGetWord(Node(), Key("kept").data(), kAddSearchExact, &data), ADD_RC_OK);
}

TEST_F(AddTreeTest, TheOpenFileListHandsOutSmallIdsAndFindsFilesByThem) {
    Create();
    const uint32_t first = id_;
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(AddCreateFile(list_, path_.c_str(), 0, 0, AddendaCreateParams{}, &id_), ADD_RC_EXISTS) << "open already";
    const std::string second = directory_ + "/second.adb";
    uint32_t other = 0;
    ASSERT_EQ(AddCreateFile(list_, second.c_str(), 0, 0, AddendaCreateParams{}, &other), ADD_RC_OK);
    EXPECT_EQ(other, 2u);
    const std::vector<uint8_t> w = {'w'};
    EXPECT_EQ(AddInsertWordByHandle(list_, other, w.data(), 1, nullptr, 0, nullptr), ADD_RC_OK);
    EXPECT_EQ(AddInsertWordByHandle(list_, 99, w.data(), 1, nullptr, 0, nullptr), ADD_RC_NOT_FOUND);
    EXPECT_EQ(AddInsertWordByHandle(nullptr, other, w.data(), 1, nullptr, 0, nullptr), ADD_RC_NULL_HANDLE);
    // One byte more than the length byte of a key can express.
    const std::string tooLong(256, 'x');
    EXPECT_EQ(AddInsertWordByHandle(list_, other, reinterpret_cast<const uint8_t*>(tooLong.data()), 256, nullptr, 0,
                                    nullptr),
              ADD_RC_FORMAT);
    EXPECT_EQ(AddCloseFile(list_, 99), ADD_RC_NOT_FOUND);
    EXPECT_EQ(AddCloseFile(list_, other), ADD_RC_OK);
    EXPECT_EQ(AddCloseFile(list_, other), ADD_RC_NOT_FOUND);
    EXPECT_EQ(AddCloseFile(nullptr, first), ADD_RC_NULL_HANDLE);
}

TEST_F(AddTreeTest, CopyFileReportsAFailedWrite) {
    std::FILE* from = std::tmpfile();
    ASSERT_NE(from, nullptr);
    std::vector<char> bytes(5000, 'x');
    std::fwrite(bytes.data(), 1, bytes.size(), from);
    std::rewind(from);
    // On Linux this device opens but refuses to store what is written. stdio may hold bytes back
    // in its buffer, so a copy that never flushes could miss the failure.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(AddCopyFile(from, full), NLP_RC_IO_ERROR);
    std::fclose(full);
    // The failed copy has moved the read position; without this the second would copy fewer bytes.
    std::rewind(from);
    std::FILE* to = std::tmpfile();
    EXPECT_EQ(AddCopyFile(from, to), NLP_RC_OK);
    EXPECT_EQ(std::ftell(to), 5000);
    std::fclose(to);
    std::fclose(from);
}

// Damaged files open with ADD_RC_FORMAT or read with it; never a crash or
// an endless walk.
TEST_F(AddTreeTest, DamagedFilesAnswerFormatErrors) {
    Create();
    // Records of 2 + 1 + 5 + 100 = 108 bytes, nine to a page at most, give the root several
    // leaves.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(Insert(Word(i), 100), ADD_RC_OK);
    ASSERT_EQ(Insert("long", 2500), ADD_RC_OK);
    ASSERT_EQ(Delete("long"), ADD_RC_OK);  // three free pages
    ASSERT_EQ(AddCloseFile(list_, id_), ADD_RC_OK);
    const std::vector<uint8_t> good = FileBytes();
    const uint16_t root = get16le(good.data() + 6);
    const uint16_t firstLeaf = get16le(good.data() + 1024 * (root - 1) + 6);
    const uint16_t freeHead = get16le(good.data() + 10);
    ASSERT_NE(freeHead, 0);

    struct Case {
        const char* what{};
        size_t offset{};
        std::vector<uint8_t> bytes;
        bool opens{};
    };
    const size_t rootAt = 1024u * (root - 1);
    const size_t leafAt = 1024u * (firstLeaf - 1);
    const size_t freeAt = 1024u * (freeHead - 1);
    // Damage in the header or the free list is found by the open itself; damage in a tree page
    // shows only when that page is read. The key length of 250 sits in a record of 1 + 5 + 100 =
    // 106 bytes.
    const Case cases[] = {
        {"child link beyond the file", rootAt + 6, {0xFF, 0x7F}, true},
        {"child link to the header page", rootAt + 6, {1, 0}, true},
        {"free list that links to itself", freeAt, {static_cast<uint8_t>(freeHead), static_cast<uint8_t>(freeHead >> 8)},
         false},
        {"key longer than its record", leafAt + 4, {250}, true},
        {"used bytes beyond the page", leafAt, {0xF0, 0x03}, true},
        {"height 5", 2, {5, 0}, false},
        {"free head beyond the next page", 10, {0xFF, 0xFF}, false},
        {"header without items", 0, {22, 0}, false},
        {"unknown header item", 26, {9}, false},
        {"header item running past the header", 24, {0xFF, 0x0F}, false},
        {"format mark", 16, {15}, false},
    };
    for (const Case& c : cases) {
        // Starts from the good bytes each time, so damage does not add up. The write below
        // truncates, since inserts of the case before may have made the file longer.
        std::vector<uint8_t> file = good;
        std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + static_cast<long>(c.offset));
        std::ofstream(path_, std::ios::binary | std::ios::trunc).write(reinterpret_cast<char*>(file.data()), file.size());
        AddOpenInfo info{};
        const uint16_t open = AddOpen(list_, path_.c_str(), kAddModeWriteBack, 0, &id_, &info);
        if (!c.opens) {
            EXPECT_NE(open, ADD_RC_OK) << c.what;
            EXPECT_EQ(list_->first, nullptr) << c.what << ": nothing stays in the list";
            continue;
        }
        ASSERT_EQ(open, ADD_RC_OK) << c.what;
        // Walk, search and change: some answer a format error, none crashes.
        bool failed = false;
        uint8_t key[256];
        std::vector<uint8_t> data;
        // Forty records need 41 steps at most; the bound of 100 ends a walk that damage has turned
        // into a circle.
        for (int n = 0; n < 100; ++n) {
            uint16_t status = AddNextEntry(Node(), 1, key, &data, nullptr);
            if (status == ADD_RC_END) break;
            if (status != ADD_RC_OK) {
                EXPECT_EQ(status, ADD_RC_FORMAT) << c.what;
                failed = true;
                break;
            }
        }
        // Looks up each old word and inserts one right beside it, which leads through the leaves
        // from left to right. A missing word is not counted as a failure here, as damage can hide
        // it without an error.
        for (int i = 0; i < 40; ++i) {
            uint16_t status = AddGetWord(Node(), Key(Word(i)).data(), kAddSearchExact, &data);
            if (status != ADD_RC_OK && status != ADD_RC_MISSING) failed = true;
            status = Insert(Word(i) + "x", 100);
            if (status != ADD_RC_OK) failed = true;
        }
        EXPECT_TRUE(failed) << c.what;
        // The close has to work on a damaged file too, and it empties the list for the next case.
        ASSERT_EQ(AddCloseFile(list_, id_), ADD_RC_OK) << c.what;
    }
}

}  // namespace
}  // namespace nlp::test
