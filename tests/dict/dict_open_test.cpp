// Opening and closing dictionaries through NlpEntry (codes 9 and 10): the
// open record, resolving names, the 20 slots, the companion definition
// file, user dictionaries handed to subsystem 3, and the close.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dict_load.h"
#include "dict/dictionary.h"
#include "dict_fixture.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

using DictOpenTest = DictTest;

// The directory's own entries and descriptor are in this count, so it is good only for comparing
// two moments. The tests expect one more for each compiled file that stays open.
int OpenDescriptors() {
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (readdir(dir) != nullptr) ++n;
    closedir(dir);
    return n;
}

TEST_F(DictOpenTest, OpensByPathAndByBareNameWithTheOpenRecord) {
    const std::string path = Put("uk.dic", SmallDictionary(23, 2));
    // The first directory does not exist, so the search has to go on past it to the second.
    UseSearchPath(PathOf("missing") + ";" + directory_);
    struct Case {
        const char* what{};
        std::string name;
    } cases[] = {{"full path", path}, {"bare name along the search path", "uk.dic"}};
    for (const Case& c : cases) {
        OpenRecord record{};
        ASSERT_EQ(Open(c.name, &record), NLP_RC_OK) << c.what;
        EXPECT_EQ(lastOpen_.outputUsed, kOpenRecordSize) << c.what;
        EXPECT_EQ(record.handle, 1) << c.what;
        EXPECT_EQ(record.kind, 0) << c.what;
        EXPECT_EQ(record.marker, 0) << c.what;
        EXPECT_EQ(record.version, 23) << c.what;
        EXPECT_EQ(record.languageId, 5997) << c.what;
        // The record hands out a pointer into the slot and no copy, so it is good only until the
        // dictionary is closed and the slot is zeroed.
        EXPECT_EQ(record.path, Slot(1).name) << c.what << ": the address of the slot's path";
        EXPECT_STREQ(record.path, path.c_str()) << c.what;
        EXPECT_EQ(Slot(1).languageIndex, 2) << c.what;
        EXPECT_NE(Slot(1).image, nullptr) << c.what;
        EXPECT_EQ(Close(1), NLP_RC_OK) << c.what;
    }
}

// The check for a dictionary already open works on the path found and not on the name given, so
// the bare name and the full path meet.
TEST_F(DictOpenTest, TheSameResolvedPathOpensOnce) {
    const std::string path = Put("uk.dic", SmallDictionary());
    UseSearchPath(directory_);
    ASSERT_EQ(Open("uk.dic"), NLP_RC_OK);
    EXPECT_EQ(Open("uk.dic"), NLP_RC_EXISTS);
    EXPECT_EQ(Open(path), NLP_RC_EXISTS) << "the full path is the same dictionary";
    EXPECT_EQ(lastOpen_.outputUsed, kOpenRecordSize) << "the bytes used are set on failure too";
}

TEST_F(DictOpenTest, TheCallersNameIsNeverWrittenOver) {
    Put("uk.dic", SmallDictionary());
    UseSearchPath(directory_);
    for (const char* given : {"uk.dic", "uk.stw"}) {
        char name[32];
        // The filling makes a name that grew by even one character visible: the byte behind the
        // terminator must still be #. The status is not looked at, since there is no uk.stw file
        // and only the caller's buffer matters here.
        std::memset(name, '#', sizeof name);
        std::strcpy(name, given);
        NlpRequest request = MakeRequest(NLP_FN_OPEN_DICT, handle_);
        request.fileName = name;
        request.output = output_;
        request.outputSize = sizeof output_;
        Submit(request);
        EXPECT_STREQ(name, given);
        EXPECT_EQ(name[std::strlen(given) + 1], '#') << given;
    }
}

// One file more than there are slots. With 20 open the next is refused; once handle 5 is closed it
// is the only free one, so the new dictionary must get it.
TEST_F(DictOpenTest, TwentySlotsFillAndAFreedHandleIsReused) {
    for (int i = 1; i <= 21; ++i) Put("d" + std::to_string(i) + ".dic", SmallDictionary());
    for (int i = 1; i <= 20; ++i) {
        OpenRecord record{};
        ASSERT_EQ(Open(PathOf("d" + std::to_string(i) + ".dic"), &record), NLP_RC_OK) << i;
        EXPECT_EQ(record.handle, i);
    }
    EXPECT_EQ(Open(PathOf("d21.dic")), NLP_RC_NO_FREE_SLOT);
    ASSERT_EQ(Close(5), NLP_RC_OK);
    OpenRecord record{};
    ASSERT_EQ(Open(PathOf("d21.dic"), &record), NLP_RC_OK);
    EXPECT_EQ(record.handle, 5);
}

TEST_F(DictOpenTest, CloseChecksItsHandles) {
    Put("uk.dic", SmallDictionary());
    ASSERT_EQ(Open(PathOf("uk.dic")), NLP_RC_OK);
    // Both handles are valid, so the refusal is about the count alone: a close takes exactly one
    // handle.
    const uint8_t two[] = {1, 1};
    struct Case {
        const char* what{};
        uint16_t count{};
        uint8_t handle{};
        uint16_t expected{};
    } cases[] = {
        {"handle 0", 1, 0, NLP_RC_BAD_DICT},       {"handle 21", 1, 21, NLP_RC_BAD_DICT},
        {"unopened slot", 1, 2, NLP_RC_BAD_DICT},  {"no handle", 0, 1, NLP_RC_BAD_DICT_COUNT},
        {"count 21", 21, 1, NLP_RC_BAD_DICT_COUNT}, {"count 300", 300, 1, NLP_RC_BAD_DICT_COUNT},
    };
    for (const Case& c : cases) {
        // Twenty entries, fewer than the counts 21 and 300 claim, so those have to be refused
        // before the handles are read.
        std::vector<uint8_t> handles(20, c.handle);
        EXPECT_EQ(CloseHandles(c.count, handles.data()), c.expected) << c.what;
    }
    EXPECT_EQ(CloseHandles(2, two), NLP_RC_BAD_DICT_COUNT);
    EXPECT_EQ(Slot(1).open & kSlotOpen, kSlotOpen) << "refused closes leave the slot open";
    EXPECT_EQ(Close(1), NLP_RC_OK);
    EXPECT_EQ(Close(1), NLP_RC_BAD_DICT);
}

// The used column shows how far the open gets. A bad output or a missing or empty name stops it
// before outputUsed is set; an overlong name or one not found fails later, with the record size
// already stored. One byte below the record is refused, exactly the record is enough.
TEST_F(DictOpenTest, OpenChecksItsArgumentsFirst) {
    Put("uk.dic", SmallDictionary());
    UseSearchPath(directory_);
    struct Case {
        const char* what{};
        bool output{};
        uint32_t size{};
        std::string name;
        bool nullName{};
        uint16_t expected{};
        uint32_t used{};
    } cases[] = {
        {"no output", false, 64, "uk.dic", false, NLP_RC_NO_OUTPUT, 0},
        {"output below the record", true, kOpenRecordSize - 1, "uk.dic", false, NLP_RC_BUFFER_TOO_SMALL, 0},
        {"no name", true, 64, "", true, NLP_RC_BAD_NAME, 0},
        {"empty name", true, 64, "", false, NLP_RC_BAD_NAME, 0},
        {"name of 257 characters", true, 64, std::string(257, 'n'), false, NLP_RC_BAD_NAME, kOpenRecordSize},
        {"not on the path", true, 64, "none.dic", false, NLP_RC_NOT_ON_PATH, kOpenRecordSize},
        {"exactly the record", true, kOpenRecordSize, "uk.dic", false, NLP_RC_OK, kOpenRecordSize},
    };
    for (const Case& c : cases) {
        uint8_t output[64];
        NlpRequest request = MakeRequest(NLP_FN_OPEN_DICT, handle_);
        request.output = c.output ? output : nullptr;
        request.outputSize = c.size;
        request.fileName = c.nullName ? nullptr : c.name.c_str();
        EXPECT_EQ(Submit(request), c.expected) << c.what;
        EXPECT_EQ(request.outputUsed, c.used) << c.what;
    }
}

TEST_F(DictOpenTest, KindsThatCannotBeOpenedAnswerBadFormat) {
    DictRecipe japanese;
    japanese.kind = kKindJapanese;
    japanese.words = {{"a", {}}};
    Put("ruxjpn.dic", BuildDictionary(japanese));
    EXPECT_EQ(Open(PathOf("ruxjpn.dic")), NLP_RC_BAD_FORMAT);
    EXPECT_EQ(Slot(1).open & kSlotOpen, 0);
    EXPECT_EQ(Slot(1).file, nullptr);
}

// Versions 20 and 24 lie just outside 21 to 23, which other tests load. The open request reports a
// wrong version as bad format, although the load called directly answers NLP_RC_BAD_VERSION for
// version 24.
TEST_F(DictOpenTest, FormatFailuresLeaveTheSlotClosedAndEmpty) {
    struct Case {
        const char* what{};
        size_t offset{};
        uint8_t value{};
        uint16_t expected{};
    } cases[] = {
        {"a changed notice byte", kDictNoticeOffset + 7, 0x00, NLP_RC_BAD_FORMAT},
        {"version 24", hdr::kVersion, 24, NLP_RC_BAD_FORMAT},
        {"version 20", hdr::kVersion, 20, NLP_RC_BAD_FORMAT},
    };
    for (const Case& c : cases) {
        BuiltDictionary built = SmallDictionary();
        built.bytes[c.offset] = c.value;
        Put("bad.dic", built);
        EXPECT_EQ(Open(PathOf("bad.dic")), c.expected) << c.what;
        EXPECT_EQ(Slot(1).open & kSlotOpen, 0) << c.what;
        EXPECT_EQ(Slot(1).image, nullptr) << c.what;
        EXPECT_EQ(Slot(1).descriptor, nullptr) << c.what;
        EXPECT_EQ(Slot(1).file, nullptr) << c.what;
    }
}

// A version-23 US English main dictionary whose section 3 leaves bytes 2..5
// zero, with its companion at the same base name and extension "def".
BuiltDictionary EnglishMain(const std::string& date) {
    DictRecipe recipe;
    recipe.version = 23;
    recipe.languageIndex = 1;
    recipe.date = date;
    recipe.words = {{"color", {}}, {"honor", {}}};
    BuiltDictionary built = BuildDictionary(recipe);
    // The bytes on both sides of 2 to 5 are not zero, so a check that looked one byte too early or
    // too late would miss the companion.
    uint16_t block = built.AppendBlocks({0xAA, 0xBB, 0, 0, 0, 0, 0xCC});
    built.SetSection(hdr::kSection3, block, 1);
    return built;
}

BuiltDictionary Companion(const std::string& date) {
    DictRecipe recipe;
    recipe.version = 23;
    recipe.languageIndex = 1;
    recipe.date = date;
    recipe.words = {{"colour", {}}};
    return BuildDictionary(recipe);
}

TEST_F(DictOpenTest, EnglishMainDictionariesTakeTheirCompanionWhenTheDatesAgree) {
    struct Case {
        const char* what{};
        bool writeCompanion{};
        std::string companionDate;
        bool breakCompanion{};
        bool attached{};
    } cases[] = {
        {"same date", true, "03/04/96", false, true},
        {"other date digits", true, "03/05/96", false, false},
        {"no companion file", false, "", false, false},
        {"companion that does not load", true, "03/04/96", true, false},
    };
    for (const Case& c : cases) {
        // A us.def from the round before would make the case without a companion find one.
        std::remove(PathOf("us.def").c_str());
        Put("us.dic", EnglishMain("03/04/96"));
        if (c.writeCompanion) {
            BuiltDictionary companion = Companion(c.companionDate);
            // One flipped bit in the notice makes the companion fail its own load, which must not
            // fail the main dictionary.
            if (c.breakCompanion) companion.bytes[kDictNoticeOffset] ^= 1;
            Put("us.def", companion);
        }
        const int before = OpenDescriptors();
        OpenRecord record{};
        ASSERT_EQ(Open(PathOf("us.dic"), &record), NLP_RC_OK) << c.what;
        DictSlot& slot = Slot(record.handle);
        EXPECT_EQ(slot.companion != nullptr, c.attached) << c.what;
        // One descriptor for the main file and one for an attached companion, so a companion that
        // was turned down must be closed before the open returns.
        EXPECT_EQ(OpenDescriptors(), before + (c.attached ? 2 : 1)) << c.what << ": a refused companion is closed";
        if (c.attached) {
            EXPECT_STREQ(slot.companion->name, PathOf("us.def").c_str());
            EXPECT_NE(slot.companion->image, nullptr);
        }
        ASSERT_EQ(Close(record.handle), NLP_RC_OK) << c.what;
        EXPECT_EQ(OpenDescriptors(), before) << c.what << ": both files closed";
    }
}

TEST_F(DictOpenTest, AnOpenWhoseCompanionRecordCannotBeMadeFailsAndLeavesNoSlotOpen) {
    Put("us.dic", EnglishMain("03/04/96"));
    Put("us.def", Companion("03/04/96"));
    const int before = OpenDescriptors();
    // The number has to follow the load if that comes to take more or fewer allocations for this
    // file. A failure here gives NLP_RC_NO_MEMORY, unlike one inside the load, which gives
    // NLP_RC_LOAD_NO_MEMORY.
    MemFailAllocationForTest(4);  // image, descriptor, buckets, then the companion's record
    EXPECT_EQ(Open(PathOf("us.dic")), NLP_RC_NO_MEMORY);
    MemFailAllocationForTest(0);
    EXPECT_EQ(Slot(1).open & kSlotOpen, 0);
    EXPECT_EQ(Slot(1).image, nullptr);
    EXPECT_EQ(OpenDescriptors(), before);
    // A slot that still held the path would make this NLP_RC_EXISTS.
    EXPECT_EQ(Open(PathOf("us.dic")), NLP_RC_OK) << "the path is free again";
}

// Starts from a pair that would be joined and changes one property at a time, so a companion that
// is not attached has a single cause.
TEST_F(DictOpenTest, OnlyEnglishVersion23MainDictionariesLookForACompanion) {
    struct Case {
        const char* what{};
        uint8_t languageIndex{};
        uint8_t version{};
        uint8_t section3Byte3{};
    } cases[] = {
        {"UK English is English too", 2, 23, 0},
        {"German", 3, 23, 0},
        {"version 22", 1, 22, 0},
        {"section 3 names its data", 1, 23, 7},
    };
    for (const Case& c : cases) {
        BuiltDictionary main = EnglishMain("03/04/96");
        main.bytes[hdr::kLanguageIndex] = c.languageIndex;
        main.bytes[hdr::kVersion] = c.version;
        // Section 3's block number times the block size is its place in the file; byte 3 is one of
        // the four that have to be zero.
        main.bytes[size_t{get16be(main.bytes.data() + hdr::kSection3)} * main.blockSize + 3] = c.section3Byte3;
        Put("main.dic", main);
        BuiltDictionary companion = Companion("03/04/96");
        // The companion follows the language, so that German is turned down as a language and not
        // because the two files differ.
        companion.bytes[hdr::kLanguageIndex] = c.languageIndex;
        Put("main.def", companion);
        OpenRecord record{};
        ASSERT_EQ(Open(PathOf("main.dic"), &record), NLP_RC_OK) << c.what;
        const bool expected = c.languageIndex <= 2 && c.version == 23 && c.section3Byte3 == 0;
        EXPECT_EQ(Slot(record.handle).companion != nullptr, expected) << c.what;
        ASSERT_EQ(Close(record.handle), NLP_RC_OK) << c.what;
    }
}

TEST_F(DictOpenTest, CloseReleasesTheFileAndSessionCloseClosesEverySlot) {
    Put("a.dic", SmallDictionary());
    Put("b.dic", SmallDictionary());
    const int before = OpenDescriptors();
    ASSERT_EQ(Open(PathOf("a.dic")), NLP_RC_OK);
    ASSERT_EQ(Open(PathOf("b.dic")), NLP_RC_OK);
    EXPECT_EQ(OpenDescriptors(), before + 2) << "compiled files stay open while loaded";
    ASSERT_EQ(Close(1), NLP_RC_OK);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    DictSlot empty{};
    EXPECT_EQ(std::memcmp(&Slot(1), &empty, sizeof empty), 0) << "a closed slot is zeroed";
    // Slot 1 is already empty and b.dic still open, so closing the session has to pass over the
    // one and release the other.
    ASSERT_EQ(CloseSession(handle_), NLP_RC_OK);
    handle_ = 0;
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(DictOpenTest, AFileThatFailsToCloseStillEmptiesItsSlot) {
    Put("a.dic", SmallDictionary());
    ASSERT_EQ(Open(PathOf("a.dic")), NLP_RC_OK);
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(std::fputc('x', full), 'x');  // buffered: the close must write it and fails
    // The real file is closed by hand because the slot is about to lose its pointer and the
    // descriptor would stay open. From the next line on the slot owns the other stream, and Close
    // is what closes it.
    std::fclose(Slot(1).file);
    Slot(1).file = full;
    EXPECT_EQ(Close(1), NLP_RC_IO_ERROR);
    EXPECT_EQ(Slot(1).open & kSlotOpen, 0);
    EXPECT_EQ(Slot(1).image, nullptr);
    EXPECT_EQ(Slot(1).file, nullptr);
    EXPECT_EQ(Close(1), NLP_RC_BAD_DICT) << "nothing is left to close twice";
}

// User dictionaries go to subsystem 3 through its routes.
struct RouteLog {
    std::string path;
    // -1 until a route is called. Routes are given an index from 0, one less than the handle.
    int slotIndex = -1;
    int calls = 0;
    uint16_t answer = NLP_RC_OK;
};
RouteLog g_import;
RouteLog g_binary;
RouteLog g_close;

uint16_t FakeImport(NlpSession&, const char* path, int slotIndex) {
    g_import.path = path;
    g_import.slotIndex = slotIndex;
    ++g_import.calls;
    return g_import.answer;
}
uint16_t FakeBinary(NlpSession&, const char* path, int slotIndex) {
    g_binary.path = path;
    g_binary.slotIndex = slotIndex;
    ++g_binary.calls;
    return g_binary.answer;
}
uint16_t FakeClose(NlpSession&, DictSlot& slot) {
    // Copied into a string, since the name in the slot does not outlast a successful close.
    g_close.path = slot.name;
    ++g_close.calls;
    return g_close.answer;
}

// A binary user-dictionary header that the probe accepts (little-endian).
std::string UserDictionaryHeader(uint8_t kind, uint16_t languageId) {
    // Little-endian, unlike the compiled dictionaries, whose fields are big-endian. The version at
    // 16 and the kind at 17 are found again in the slot, and the language id is turned into a
    // language index, 4841 into 35.
    std::string bytes(1024, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    put16le(p + 2, 2);  // tree height
    put16le(p + 4, 1024);
    put16le(p + 8, 3);  // next page
    put16le(p + 14, languageId);
    p[16] = 16;
    p[17] = kind;
    return bytes;
}

class UserDictOpenTest : public DictTest {
protected:
    void SetUp() override {
        DictTest::SetUp();
        g_import = g_binary = g_close = RouteLog{};
        // The accessor gives a reference, so this assignment swaps the three routes at once, and
        // user dictionaries end in the logs above.
        DicUserDictRoutesForTest() = DicUserDictRoutes{FakeImport, FakeBinary, FakeClose};
    }
};

TEST_F(UserDictOpenTest, UserDictionariesAreOpenedThroughSubsystem3) {
    struct Case {
        const char* what{};
        std::string file;
        std::string bytes;
        uint16_t answer{};
        uint16_t expected{};
        bool binary{};
        uint8_t kind{};
        uint8_t marker{};
        uint8_t languageIndex{};
    } cases[] = {
        {"binary, German", "de.adb", UserDictionaryHeader(8, 4841), NLP_RC_OK, NLP_RC_OK, true, 8, '%', 35},
        {"binary, duplicates", "de.stb", UserDictionaryHeader(9, 4841), NLP_RC_DUPLICATE, NLP_RC_DUPLICATE, true,
         9, 0, 35},
        {"binary, Chinese", "zh.adb", UserDictionaryHeader(8, 4029), NLP_RC_PARTIAL, NLP_RC_PARTIAL, true, 8, '$',
         28},
        {"text list without language", "de.add", "QAV v1.0 t4-\n", NLP_RC_OK, NLP_RC_OK, false, 4, '%', 0},
        {"text list, failure", "bad.add", "QAV v1.0 t4-\n", NLP_RC_IO_ERROR, NLP_RC_IO_ERROR, false, 4, '%', 0},
    };
    for (const Case& c : cases) {
        // Both routes get the answer, but only the log that the case names is checked. Each case
        // has a file name of its own, so a call that went to the other route leaves an old path
        // there and fails.
        g_import.answer = g_binary.answer = c.answer;
        const std::string path = PutBytes(c.file, c.bytes);
        OpenRecord record{};
        uint16_t status = Open(path, &record);
        EXPECT_EQ(status, c.expected) << c.what;
        const RouteLog& route = c.binary ? g_binary : g_import;
        EXPECT_EQ(route.path, path) << c.what;
        // Duplicate and partial are warnings: the caller gets the status, but the dictionary is
        // open and has to be closed like any other. Another failure leaves the slot closed, and
        // the case ends there.
        if (status != NLP_RC_OK && status != NLP_RC_DUPLICATE && status != NLP_RC_PARTIAL) {
            EXPECT_EQ(Slot(route.slotIndex + 1).open & kSlotOpen, 0) << c.what;
            continue;
        }
        DictSlot& slot = Slot(static_cast<uint8_t>(route.slotIndex + 1));
        EXPECT_EQ(slot.open & kSlotOpen, kSlotOpen) << c.what;
        EXPECT_EQ(slot.kind, c.kind) << c.what;
        EXPECT_EQ(slot.version, 16) << c.what;
        // The marker depends on kind and language: in these cases % for kinds 4 and 8, $ for kind
        // 8 in Chinese and 0 for kind 9.
        EXPECT_EQ(slot.flags, c.marker | kSlotHeaderBlocks) << c.what;
        EXPECT_EQ(slot.languageIndex, c.languageIndex) << c.what;
        // No stream stays in the slot, whereas compiled dictionaries keep theirs while loaded.
        EXPECT_EQ(slot.file, nullptr) << c.what;
        if (status == NLP_RC_OK) {
            EXPECT_EQ(record.marker, c.marker) << c.what;
            EXPECT_EQ(record.kind, c.kind) << c.what;
        }
        EXPECT_EQ(Close(static_cast<uint8_t>(route.slotIndex + 1)), NLP_RC_OK) << c.what;
        EXPECT_EQ(g_close.path, path) << c.what;
    }
}

// A failed close can be tried again here, since the slot stays open. A compiled dictionary whose
// file or engine fails to close is emptied instead.
TEST_F(UserDictOpenTest, AFailedUserCloseLeavesTheSlotOpen) {
    const std::string path = PutBytes("de.adb", UserDictionaryHeader(8, 4841));
    ASSERT_EQ(Open(path), NLP_RC_OK);
    g_close.answer = NLP_RC_INTERNAL;
    EXPECT_EQ(Close(1), NLP_RC_INTERNAL);
    EXPECT_EQ(Slot(1).open & kSlotOpen, kSlotOpen);
    g_close.answer = NLP_RC_OK;
    EXPECT_EQ(Close(1), NLP_RC_OK);
}

// The plain fixture does not install the fake routes, so the import here is the registered one.
// The text has its heading line and no words, which is enough for the open to succeed and give the
// slot an openFileId other than 0.
TEST_F(DictOpenTest, AnEmptyTextWordListOpensThroughItsImport) {
    const std::string path = PutBytes("de.add", "QAV v1.0 t4-\n");
    EXPECT_EQ(Open(path), NLP_RC_OK);
    EXPECT_NE(Slot(1).open & kSlotOpen, 0);
    EXPECT_NE(Slot(1).openFileId, 0u);
}

}  // namespace
}  // namespace nlp::test
