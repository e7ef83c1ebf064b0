// The file helpers the dictionary and user-dictionary code share: opening
// and creating files, finding and appending extensions, and the descriptor
// of user-dictionary slots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "base/memory.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict_fixture.h"

namespace nlp::test {
namespace {

using DictFilesTest = DictTest;

// Checks the helpers mostly through tables of cases, where a row holds the input and the expected
// outcome and the loop names the row that fails. The first test works on real files in the
// fixture's directory, while the others need nothing but memory: name buffers edited in place,
// definition rows and a descriptor. Starting values such as a preset status or filler bytes show
// whether a helper wrote something or left it alone. The forced allocation failures are a global
// setting and must be switched off again after use.
TEST_F(DictFilesTest, OpenFileReadsCreatesOrRefusesAsAsked) {
    const std::string existing = PutBytes("there.txt", "x");
    const std::string fresh = PathOf("fresh.txt");
    // The target does not exist, so an open that followed the link would create it. The last check
    // of the test looks for exactly that file.
    std::filesystem::create_symlink(PathOf("target.txt"), PathOf("dangling.txt"));
    // No writer ever opens this FIFO, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(mkfifo(PathOf("fifo.txt").c_str(), 0600), 0);
    struct Case {
        const char* what{};
        std::string path;
        int create{};
        bool opens{};
        uint16_t status{};
    } cases[] = {
        {"read an existing file", existing, 0, true, NLP_RC_OK},
        {"read a missing file", PathOf("none.txt"), 0, false, NLP_RC_CANNOT_OPEN},
        {"create over an existing file", existing, 1, false, NLP_RC_EXISTS},
        {"create a new file", fresh, 1, true, NLP_RC_OK},
        {"create in a missing directory", PathOf("none/x.txt"), 1, false, NLP_RC_CANNOT_OPEN},
        {"other create values leave the status", PathOf("none.txt"), 2, false, 1234},
        {"create over a dangling link", PathOf("dangling.txt"), 1, false, NLP_RC_EXISTS},
        {"read a FIFO (never waits)", PathOf("fifo.txt"), 0, false, NLP_RC_CANNOT_OPEN},
        {"read a directory", directory_, 0, false, NLP_RC_CANNOT_OPEN},
    };
    for (const Case& c : cases) {
        // Set to a value that none of the other rows expect, so the row with create value 2 can
        // show that the status was not touched.
        uint16_t status = 1234;
        std::FILE* file = DicOpenFile(c.path.c_str(), 1, &status, c.create);
        EXPECT_EQ(file != nullptr, c.opens) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        if (file != nullptr) std::fclose(file);
    }
    // Opened again after the loop, since truncating the file would go unnoticed by the status
    // checks.
    std::FILE* check = std::fopen(existing.c_str(), "rb");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(std::fgetc(check), 'x') << "refusing to create keeps the file";
    std::fclose(check);
    EXPECT_FALSE(std::filesystem::exists(PathOf("target.txt"))) << "the link was not followed";
}

// A dot in a directory name does not count, while a leading dot in the file name does. A dot at
// the very end is no extension and is cut off, so "us." becomes "us" and the name must be
// writable.
TEST(DictExtension, TheExtensionStartsAtTheLastDotOfTheFileName) {
    struct Case {
        const char* name{};
        const char* extension{};   // null: none
        const char* after{};       // the name afterwards
    } cases[] = {
        {"us.dic", ".dic", "us.dic"},          {"/d/us.dic", ".dic", "/d/us.dic"},
        {"a.b.stw", ".stw", "a.b.stw"},         {"us", nullptr, "us"},
        {"us.", nullptr, "us"},                 {"/d.x/us", nullptr, "/d.x/us"},
        {"/d/.hidden", ".hidden", "/d/.hidden"}, {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        // A fresh writable copy for each row, because the search may shorten the name.
        char name[64];
        std::strcpy(name, c.name);
        char* dot = DicFindExtension(name);
        if (c.extension == nullptr) {
            EXPECT_EQ(dot, nullptr) << c.name;
        } else {
            ASSERT_NE(dot, nullptr) << c.name;
            EXPECT_STREQ(dot, c.extension) << c.name;
        }
        EXPECT_STREQ(name, c.after) << c.name;
    }
}

TEST(DictExtension, AppendingTakesTheFirstRowOfTheKindAndStaysInsideTheBuffer) {
    DictDefEntry rows[kDictDefRows] = {};
    DicResetDefRows(rows);
    char dic[] = "dic", dic2[] = "dc2", stw[] = "stw";
    // Rows 0 and 1 both serve kind 0, so getting "us.dic" and not "us.dc2" proves that the first
    // one wins. Row 8 serves kind 5.
    rows[0].extension = dic;
    rows[1].extension = dic2;
    rows[8].extension = stw;
    struct Case {
        const char* name{};
        uint16_t kind{};
        size_t capacity{};
        bool appended{};
        const char* after{};
    } cases[] = {
        {"us", 0, 64, true, "us.dic"},
        {"us", 5, 64, true, "us.stw"},
        {"us", 77, 64, true, "us."},       // no row of that kind: the bare dot
        {"us.med", 0, 64, true, "us.med"},  // it has an extension already
        {"us.", 0, 64, true, "us.dic"},
        {"us", 0, 7, true, "us.dic"},
        {"us", 0, 6, false, "us"},          // "us.dic" and its NUL need 7 bytes
    };
    for (const Case& c : cases) {
        char name[80];
        // The filler makes any write past the capacity visible. The buffer is larger than the
        // largest capacity, 64, so name[capacity] can be read in all rows.
        std::memset(name, '#', sizeof name);
        std::strcpy(name, c.name);
        // The capacity includes the closing NUL: "us.dic" fits in 7 bytes, and with 6 the call is
        // refused and the name stays "us".
        EXPECT_EQ(DicAppendExtension(name, c.capacity, c.kind, rows), c.appended) << c.name << " " << c.capacity;
        EXPECT_STREQ(name, c.after) << c.name << " " << c.capacity;
        EXPECT_EQ(name[c.capacity], '#') << "nothing written beyond the capacity";
    }
}

TEST(DictUserDescriptor, CarriesHeaderBytesZeroToThree) {
    DictDescriptor* descriptor = nullptr;
    ASSERT_EQ(DicNewUserDescriptor(&descriptor, 8, '%', 16, 35), NLP_RC_OK);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(DicKind(*descriptor), 8);
    EXPECT_EQ(descriptor->header[hdr::kMarker], '%');
    EXPECT_EQ(descriptor->header[hdr::kVersion], 16);
    EXPECT_EQ(DicLanguageIndexOf(*descriptor), 35);
    // Header bytes other than the four given ones must be zero.
    for (size_t i = 4; i < kDictHeaderSize; ++i) EXPECT_EQ(descriptor->header[i], 0) << i;
    DicFreeUserDescriptor(descriptor);
    // Fails the first and then the second allocation. Either way the caller gets NLP_RC_NO_MEMORY
    // and a null pointer; in the first round the pointer still holds the freed address, so the
    // null must come from the call.
    for (unsigned n : {1u, 2u}) {
        MemFailAllocationForTest(n);
        EXPECT_EQ(DicNewUserDescriptor(&descriptor, 8, 0, 16, 3), NLP_RC_NO_MEMORY) << n;
        // Switched off at once, so that later allocations succeed.
        MemFailAllocationForTest(0);
        EXPECT_EQ(descriptor, nullptr);
    }
}

// The two directions are not inverses. Index 35 gives 4841, but 4841 gives back 3, and both 14034
// and 14032 lead to index 4. An unknown id gives 37, an index which itself maps to id 0.
TEST(DictLanguageTable, IndexesAndIdsMapBothWays) {
    struct Case {
        uint8_t index{};
        uint16_t id{};
    } cases[] = {{0, 0}, {1, 6011}, {3, 4841}, {22, 14034}, {30, 10564}, {35, 4841}, {36, 19124}, {37, 0}, {255, 0}};
    for (const Case& c : cases) EXPECT_EQ(DicLanguageId(c.index), c.id) << int(c.index);
    struct Back {
        uint16_t id{};
        uint8_t index{};
    } back[] = {{6011, 1},  {14034, 4}, {4841, 3},  {14032, 4}, {7012, 5},  {7029, 5},   {14138, 12},
                {9789, 7},  {5992, 2},  {6009, 2},  {6153, 8},  {19124, 36}, {12345, 37}, {0, 0}};
    for (const Back& b : back) EXPECT_EQ(DicLanguageIndex(b.id), b.index) << b.id;
}

}  // namespace
}  // namespace nlp::test
