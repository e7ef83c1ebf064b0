// Loading compiled dictionaries: every check of the load and its status,
// the descriptor and slot flags it leaves, the engine frame, the rule set
// and rule cursor, the short-word buckets, the per-file lock, and that a
// failed load leaves nothing behind. Mostly through NlpEntry's open request.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/ana_sections.h"
#include "dict/dict_format.h"
#include "dict/dict_load.h"
#include "dict/engine_frame.h"
#include "dict/word_list.h"
#include "dict_fixture.h"
#include "platform/platform.h"
#include "support/child_lock.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

using DictLoadTest = DictTest;

// Counts the entries of /proc/self/fd, with ".", ".." and the descriptor that opendir itself holds
// among them. The surplus is the same in each call, so compare two calls and do not read one
// alone. It is -1 where the directory cannot be opened.
int OpenDescriptors() {
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (readdir(dir) != nullptr) ++n;
    closedir(dir);
    return n;
}

// Asks for the mutex under the name derived from the path and tries it once, since a wait of 0
// does not block. It is meant for the moment after a load has ended, failed or not.
bool LockIsFree(const std::string& path) {
    auto mutex = platform::NamedMutex::Create(DicLockName(path.c_str()));
    return mutex != nullptr && mutex->Wait(0) == platform::WaitResult::kObtained;
}

// Appends an engine section (and one block of engine data) and points the
// header at it.
void AddEngineSection(BuiltDictionary& built, uint16_t dataOffset, uint16_t present, uint16_t sizeWord,
                      uint16_t dataBlock) {
    // The words are big-endian. Two of them lead to the engine data: the one at 4 counts blocks
    // from the section itself, and the one at 22 is multiplied by the block size, 3 giving the
    // 1536 that the frame test expects.
    std::vector<uint8_t> section(32, 0);
    std::memcpy(section.data(), kEngineTag, sizeof kEngineTag);
    put16be(section.data() + 4, dataOffset);
    put16be(section.data() + 8, sizeWord);
    put16be(section.data() + 22, dataBlock);
    put16be(section.data() + 24, present);
    // The section has to be appended first: its block number goes into the header, and the three
    // data bytes land in the block behind it, where a data offset of 1 finds them.
    uint16_t block = built.AppendBlocks(section);
    built.AppendBlocks({0xE0, 0xE1, 0xE2});
    built.Set16(hdr::kEngineSection, block);
}

// 500 words cannot fit into one 128-byte block, so the walk has to carry on from block to block.
// Version 23 with a date after 16 June 1991 brings the sync trailers into it as well.
TEST_F(DictLoadTest, ALoadedDictionaryHoldsEveryWordOfItsList) {
    DictRecipe recipe;
    recipe.blockSize = 128;
    recipe.version = 23;
    recipe.date = "11/11/99";
    recipe.syncEvery = 5;
    recipe.words = GeneratedWords(500, 7);
    BuiltDictionary built = BuildDictionary(recipe);
    ASSERT_EQ(Open(Put("big.dic", built)), NLP_RC_OK);
    const DictDescriptor& d = *Slot(1).descriptor;
    EXPECT_EQ(d.header, Slot(1).image);
    EXPECT_EQ(d.extent, built.bytes.size());
    WordListView view;
    ASSERT_TRUE(DicMakeWordListView(d.header, d.extent, &view));
    std::vector<std::string> words;
    ASSERT_EQ(DicWalkWordList(view, false, [&](const WalkedEntry& e) {
                  words.push_back(Spelling(e.word->codes, e.word->length));
                  return true;
              }),
              NLP_RC_OK);
    // fileOrder is the order in which the builder wrote the words, so a lost, repeated or
    // misplaced word fails here.
    EXPECT_EQ(words, built.fileOrder);
}

struct FormatCase {
    const char* what{};
    uint8_t version{};
    size_t offset{};   // of a 16-bit field; 0 = none
    uint16_t value{};
    uint8_t ruleFlag{};
    uint16_t expected{};
};

// Every header offset, count and block number that would reach outside the
// image fails the load with 9; fields that do not exist in a version are
// not read.
TEST_F(DictLoadTest, HeaderFieldsThatReachOutsideTheFileFailWithBadFormat) {
    // The values are picked against a file of two 512-byte blocks. Three header blocks would need
    // 1536 bytes of the 1024; section 6 at block 2 would start at byte 1024, exactly the end of
    // the file, and block 9 at 4608. The cases that expect success with a bad block number show
    // that it does no harm while nothing reads it.
    const FormatCase cases[] = {
        {"as built", 21, 0, 0, 0, NLP_RC_OK},
        {"block size 0", 21, hdr::kBlockSize, 0, 0, NLP_RC_BAD_FORMAT},
        {"block size 513", 21, hdr::kBlockSize, 513, 0, NLP_RC_BAD_FORMAT},
        {"header blocks beyond the file", 21, hdr::kHeaderBlocks, 3, 0, NLP_RC_BAD_FORMAT},
        {"character table beyond", 21, hdr::kCharTable, 1000, 0, NLP_RC_BAD_FORMAT},
        {"alphabet map beyond", 21, hdr::kAlphabetMap, 900, 0, NLP_RC_BAD_FORMAT},
        {"index count beyond", 21, hdr::kIndexCount, 200, 0, NLP_RC_BAD_FORMAT},
        {"alternates beyond", 21, hdr::kAlternateCount, 300, 0, NLP_RC_BAD_FORMAT},
        {"block keys beyond", 21, hdr::kBlockKeys, 1023, 0, NLP_RC_BAD_FORMAT},
        {"key length 65", 21, hdr::kKeyLength, 65, 0, NLP_RC_BAD_FORMAT},
        {"ending table beyond", 21, hdr::kEndingTable, 2000, 0, NLP_RC_BAD_FORMAT},
        {"ending lists beyond", 21, hdr::kEndingLists, 2000, 0, NLP_RC_BAD_FORMAT},
        {"section 2 beyond", 21, hdr::kSection2, 9, 0, NLP_RC_BAD_FORMAT},
        {"section 6 beyond", 21, hdr::kSection6, 2, 0, NLP_RC_BAD_FORMAT},
        {"secondary header beyond", 21, hdr::kSecondaryBlock, 7, 0, NLP_RC_BAD_FORMAT},
        {"engine section beyond", 21, hdr::kEngineSection, 9, 0, NLP_RC_BAD_FORMAT},
        {"short words beyond", 21, hdr::kShortWords, 1020, 0, NLP_RC_BAD_FORMAT},
        {"V1.0 section beyond, version 23", 23, hdr::kV10Section, 9, 0, NLP_RC_BAD_FORMAT},
        {"V1.0 field of version 21 is not read", 21, hdr::kV10Section, 9, 0, NLP_RC_OK},
        {"section 11 of version 22 is not read", 22, hdr::kSection11, 9, 0, NLP_RC_OK},
        {"section 11 beyond, version 23", 23, hdr::kSection11, 9, 0, NLP_RC_BAD_FORMAT},
        {"rule section beyond, asked for", 21, hdr::kRuleSection, 9, 1, NLP_RC_BAD_FORMAT},
        {"rule section not asked for", 21, hdr::kRuleSection, 9, 0, NLP_RC_OK},
    };
    for (const FormatCase& c : cases) {
        BuiltDictionary built = SmallDictionary(c.version);
        // The cases rest on this size. In a larger file, values such as 1000 or block 2 could fall
        // inside and the cases would test nothing.
        ASSERT_EQ(built.bytes.size(), 1024u);
        if (c.offset != 0) built.Set16(c.offset, c.value);
        // Counts that make the block fields above name a section.
        for (size_t field : {hdr::kSection2, hdr::kSection6, hdr::kSection11}) {
            // The word behind the block number is the section's count. Version 22 gets it for
            // section 11 too, so its success means that the field is ignored and not that the
            // section is empty.
            if (c.offset == field) built.Set16(field + 2, 1);
        }
        if (c.offset == hdr::kSecondaryBlock) built.Set16(hdr::kSecondarySize, 1);
        // Three words of width 10 at 1020 would end at byte 1050, 26 bytes past the end of the
        // file.
        if (c.offset == hdr::kShortWords) {
            built.Set16(hdr::kShortWordCount, 3);
            built.Set16(hdr::kShortWordWidth, 10);
        }
        Put("case.dic", built);
        // Taken after the file is written and before the open, so the count at the end of the
        // round shows a descriptor that the load or the close kept.
        const int before = OpenDescriptors();
        EXPECT_EQ(Open(PathOf("case.dic"), nullptr, c.ruleFlag), c.expected) << c.what;
        if (c.expected == NLP_RC_OK) {
            EXPECT_EQ(Close(1), NLP_RC_OK) << c.what;
        } else {
            EXPECT_EQ(Slot(1).image, nullptr) << c.what;
            EXPECT_EQ(Slot(1).descriptor, nullptr) << c.what;
        }
        EXPECT_EQ(OpenDescriptors(), before) << c.what;
    }
}

// An index record names a block and a nibble offset in it, and both are checked. A 512-byte block
// has nibbles 0 to 1023, so 1024 is the first one outside. Offset 5 is refused from the other
// side, because it is too small.
TEST_F(DictLoadTest, IndexRecordsOutsideTheFileOrTheirBlockFailWithBadFormat) {
    struct Case {
        const char* what{};
        size_t field{};   // 1 block, 3 nibble offset
        uint16_t value{};
    } cases[] = {
        {"block beyond the closing position", 1, 3},
        {"nibble offset inside the entry number", 3, 5},
        {"nibble offset past the block", 3, 1024},
    };
    for (const Case& c : cases) {
        BuiltDictionary built = SmallDictionary();
        // The header word at kIndex holds the byte offset of the index, so adding 1 or 3 reaches a
        // field of its first record.
        built.Set16(get16be(built.bytes.data() + hdr::kIndex) + c.field, c.value);
        EXPECT_EQ(Open(Put("case.dic", built)), NLP_RC_BAD_FORMAT) << c.what;
    }
}

// Calls the load directly, without the open request in front of it. Through Open a version 24 file
// ends with NLP_RC_BAD_FORMAT, here with NLP_RC_BAD_VERSION, so the load has to refuse it on its
// own.
TEST_F(DictLoadTest, VersionAndSizeAreCheckedByTheLoadItself) {
    BuiltDictionary built = SmallDictionary();
    built.bytes[hdr::kVersion] = 24;
    Put("v24.dic", built);
    PutBytes("empty.dic", "");
    struct Case {
        const char* what{};
        std::string path;
        uint16_t expected{};
    } cases[] = {
        {"version 24", PathOf("v24.dic"), NLP_RC_BAD_VERSION},
        {"empty file", PathOf("empty.dic"), NLP_RC_ZERO_SIZE},
        {"missing file", PathOf("none.dic"), NLP_RC_CANNOT_OPEN},
    };
    for (const Case& c : cases) {
        // The load takes the path from the slot's name, so a zeroed slot with only that set is
        // enough. Nothing closes this slot afterwards: a failed load has to give back file and
        // image itself.
        DictSlot slot{};
        std::strcpy(slot.name, c.path.c_str());
        EXPECT_EQ(DicLoadCompiled(slot, 0, Session()), c.expected) << c.what;
        EXPECT_EQ(slot.file, nullptr) << c.what;
        EXPECT_EQ(slot.image, nullptr) << c.what;
        EXPECT_TRUE(LockIsFree(c.path)) << c.what;
    }
}

// The marker byte of the header goes into the low bits unchanged, as 0x22 shows, and the load adds
// its own flags. The whole word is compared, so a flag too many fails as well as one missing.
TEST_F(DictLoadTest, SlotFlagsFollowTheHeader) {
    struct Case {
        const char* what{};
        uint8_t marker{};
        bool shortWords{};
        bool secondary{};
        uint8_t version{};
        const char* date{};
        uint32_t expected{};
    } cases[] = {
        {"marker bits", 0x22, false, false, 21, "01/01/90", 0x22 | kSlotHeaderBlocks},
        {"short words", 0, true, false, 21, "01/01/90", kSlotShortWords | kSlotHeaderBlocks},
        {"secondary", 0, false, true, 21, "01/01/90", kSlotSecondary | kSlotHeaderBlocks},
        {"dated version 23", 0, false, false, 23, "06/17/91", kSlotDated | kSlotHeaderBlocks},
        {"version 22 is never dated", 0, false, false, 22, "06/17/91", kSlotHeaderBlocks},
    };
    for (const Case& c : cases) {
        DictRecipe recipe;
        recipe.marker = c.marker;
        recipe.version = c.version;
        recipe.date = c.date;
        recipe.words = {{"one", {}}, {"two", {}}};
        if (c.shortWords) recipe.shortWords = {"a", "I"};
        BuiltDictionary built = BuildDictionary(recipe);
        if (c.secondary) {
            // A secondary header with nothing but its kind and a block size set. The size word
            // below must not stay 0, or the block number would name no header.
            std::vector<uint8_t> header(kDictHeaderSize, 0);
            header[hdr::kKind] = kKindSecondary;
            put16be(header.data() + hdr::kBlockSize, 64);
            uint16_t block = built.AppendBlocks(header);
            built.Set16(hdr::kSecondaryBlock, block);
            built.Set16(hdr::kSecondarySize, 1);
        }
        ASSERT_EQ(Open(Put("flags.dic", built)), NLP_RC_OK) << c.what;
        EXPECT_EQ(Slot(1).flags, c.expected) << c.what;
        EXPECT_EQ(Slot(1).descriptor->secondary != nullptr, c.secondary) << c.what;
        ASSERT_EQ(Close(1), NLP_RC_OK) << c.what;
    }
}

// Two date forms are read. The one with slashes ends in a two-digit year: 06/17/91 is the first
// dated day, 06/16/91 the last undated one. The other has a four-digit year in its last four
// places and may have a digit before it. In June 1991 that digit decides, 2 being dated and 1 not;
// in the other cases month and year are enough.
TEST_F(DictLoadTest, Version23FilesDatedAfter16June1991CarrySyncTrailers) {
    struct Case {
        const char* date{};
        bool dated{};
    } cases[] = {
        {"06/17/91", true},  {"06/16/91", false}, {"07/01/91", true},  {"05/30/91", false},
        {"01/01/92", true},  {"12/31/90", false}, {"05  1992", true},  {"06 21991", true},
        {"06 11991", false}, {"01  2024", true},
    };
    for (const Case& c : cases) {
        DictRecipe recipe;
        recipe.version = 23;
        recipe.date = c.date;
        recipe.words = {{"word", {}}};
        ASSERT_EQ(Open(Put("dated.dic", BuildDictionary(recipe))), NLP_RC_OK) << c.date;
        EXPECT_EQ((Slot(1).flags & kSlotDated) != 0, c.dated) << c.date;
        ASSERT_EQ(Close(1), NLP_RC_OK);
    }
}

// Both files keep the real block number in the word at kEmbeddedList and have 0xFFFF in the usual
// field. The 1993 file loads only if the first is taken; the 1994 file has to use the second,
// which points far outside the file, and fail.
TEST_F(DictLoadTest, JapaneseFilesBefore1994KeepTheirEngineSectionBlockAt104) {
    struct Case {
        const char* date{};
        uint16_t expected{};
    } cases[] = {{"01/01/93", NLP_RC_OK}, {"01/01/94", NLP_RC_BAD_FORMAT}};
    for (const Case& c : cases) {
        DictRecipe recipe;
        recipe.version = 23;
        recipe.languageIndex = lang::kJapanese;
        recipe.date = c.date;
        recipe.words = {{"kana", {}}};
        BuiltDictionary built = BuildDictionary(recipe);
        AddEngineSection(built, 0, 0, 0, 0);  // no engine data: nothing to open
        // The copy has to come before the next line overwrites the block number that
        // AddEngineSection stored.
        built.Set16(hdr::kEmbeddedList, get16be(built.bytes.data() + hdr::kEngineSection));
        built.Set16(hdr::kEngineSection, 0xFFFF);
        EXPECT_EQ(Open(Put("ruxjpn.dic", built)), c.expected) << c.date;
        if (c.expected == NLP_RC_OK) {
            EXPECT_NE(Slot(1).descriptor->engineSection, nullptr);
            ASSERT_EQ(Close(1), NLP_RC_OK);
        }
    }
}

// A stand-in engine for the frame's tests.
struct FakeEngine {
    int opens = 0;
    int closes = 0;
    int workAreas = 0;
    uint16_t openAnswer = NLP_RC_OK;
    uint16_t closeAnswer = NLP_RC_OK;
    EngineLoad load{};
    void* closedContext = nullptr;
    // Only the address counts: FakeOpen gives it out as the engine's context, and the tests look
    // for it in the descriptor and in the close.
    int context = 0;
};
FakeEngine g_engine;

// Sets the context whatever it answers. A frame that went by the pointer and not by the status
// would then close an engine that never opened, and the failing case would count that close.
uint16_t FakeOpen(const EngineLoad& load, void** context) {
    ++g_engine.opens;
    g_engine.load = load;
    *context = &g_engine.context;
    return g_engine.openAnswer;
}
uint16_t FakeClose(NlpSession&, DictSlot&, void* context) {
    ++g_engine.closes;
    g_engine.closedContext = context;
    return g_engine.closeAnswer;
}
uint16_t FakeWorkArea(NlpSession&) {
    ++g_engine.workAreas;
    return NLP_RC_OK;
}

constexpr uint8_t kArabic = 18;

BuiltDictionary EngineDictionary(uint8_t languageIndex, uint16_t present, uint16_t sizeWord) {
    DictRecipe recipe;
    recipe.languageIndex = languageIndex;
    recipe.words = {{"word", {}}};
    BuiltDictionary built = BuildDictionary(recipe);
    AddEngineSection(built, 1, present, sizeWord, 3);
    return built;
}

// The error line tells the two failures apart: 532 when the language index has no engine at all,
// 549 when there is one and its open fails, which is also what the failing fake engine gives.
// These files have the present word set, so the load cannot go on without an engine.
TEST_F(DictLoadTest, DictionariesWithoutAnEngineForTheirDataFailWith86AndTheErrorLocation) {
    struct Case {
        const char* what{};
        uint8_t languageIndex{};
        uint32_t line{};
    } cases[] = {
        {"UK English has no engine", 2, 532},
        {"the Hebrew speller refuses data that is no section of its own", 17, 549},
        {"the Arabic engine refuses data that is no section of its own", kArabic, 549},
    };
    for (const Case& c : cases) {
        // The last two cases expect the same line and module, so a location left over from the one
        // before could let a missing report pass.
        SesLookup(handle_)->error = ErrorLocation{};
        Put("engine.dic", EngineDictionary(c.languageIndex, 1, 0));
        EXPECT_EQ(Open(PathOf("engine.dic")), NLP_RC_INTERNAL) << c.what;
        EXPECT_EQ(lastOpen_.errorLine, c.line) << c.what;
        EXPECT_STREQ(lastOpen_.errorModule, "qomzdi0a") << c.what;
        EXPECT_EQ(Slot(1).image, nullptr) << c.what;
    }
}

// Language index 2 has no engine, so the successful load shows that none is looked for when the
// present word is 0. A size word without an engine is refused as bad format, not as an internal
// error.
TEST_F(DictLoadTest, EngineSectionsWithoutEngineLoadUnlessTheirSizeWordIsSet) {
    struct Case {
        const char* what{};
        uint16_t present{};
        uint16_t sizeWord{};
        uint16_t expected{};
    } cases[] = {{"no engine, size 0", 0, 0, NLP_RC_OK}, {"no engine, size set", 0, 5, NLP_RC_BAD_FORMAT}};
    for (const Case& c : cases) {
        Put("engine.dic", EngineDictionary(2, c.present, c.sizeWord));
        EXPECT_EQ(Open(PathOf("engine.dic")), c.expected) << c.what;
        if (c.expected == NLP_RC_OK) {
            ASSERT_EQ(Close(1), NLP_RC_OK);
        }
    }
}

class EngineFrameTest : public DictTest {
protected:
    // The log is reset for each test, so counts such as opens == 1 do not depend on the test that
    // ran before.
    void SetUp() override {
        DictTest::SetUp();
        g_engine = FakeEngine{};
        DicSetEngineOpsForTest(kArabic, EngineOps{"fake", FakeOpen, FakeClose, FakeWorkArea, 0});
    }
};

TEST_F(EngineFrameTest, TheEngineOfTheLanguageIndexOpensAtLoadAndClosesAtUnload) {
    const std::string path = Put("arabic.dic", EngineDictionary(kArabic, 1, 0));
    g_engine.openAnswer = 113;  // counts as success
    ASSERT_EQ(Open(path), NLP_RC_OK);
    EXPECT_EQ(g_engine.opens, 1);
    EXPECT_EQ(g_engine.workAreas, 1);
    DictSlot& slot = Slot(1);
    EXPECT_EQ(g_engine.load.slot, &slot);
    // Slot indexes count from 0 and handles from 1, so handle 1 is index 0.
    EXPECT_EQ(g_engine.load.slotIndex, 0);
    EXPECT_EQ(g_engine.load.file, slot.file);
    EXPECT_STREQ(g_engine.load.path, path.c_str());
    EXPECT_EQ(g_engine.load.engineOffset, 3u * 512);
    const uint16_t sectionBlock = get16be(slot.image + hdr::kEngineSection);
    // The data is found inside the image already read: the section's block plus its data offset 1.
    // E0 is the first byte that AddEngineSection appended there.
    EXPECT_EQ(g_engine.load.engineData, slot.image + (size_t{sectionBlock} + 1) * 512);
    EXPECT_EQ(g_engine.load.engineData[0], 0xE0);
    // engineData means two things: in EngineLoad the bytes of the file, in the descriptor the
    // context that the engine's open returned.
    EXPECT_EQ(slot.descriptor->engineData, &g_engine.context);
    EXPECT_EQ(slot.languageIndex, kArabic);
    EXPECT_EQ(Close(1), NLP_RC_OK);
    EXPECT_EQ(g_engine.closes, 1);
    EXPECT_EQ(g_engine.closedContext, &g_engine.context);
}

// An image of 2 MB or more is read whole into a block that starts at a
// large page, so that the system can back it with large pages.
TEST_F(EngineFrameTest, LargeImagesAreReadWholeFromALargePage) {
    BuiltDictionary built = EngineDictionary(kArabic, 1, 0);
    std::vector<uint8_t> tail(size_t{3} << 20);
    // i * 7 alone repeats every 256 bytes and would make the 4096-byte pages alike. Adding i /
    // 4096 shifts the pattern from one page to the next, byte 0 being 0 and byte 4096 being 1, so
    // a neighbouring page in the wrong place shows.
    for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    const size_t at = size_t{built.AppendBlocks(tail)} * built.blockSize;
    ASSERT_EQ(Open(Put("large.dic", built)), NLP_RC_OK);
    const DictSlot& slot = Slot(1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slot.image) % (size_t{2} << 20), 0u);
    EXPECT_EQ(g_engine.load.engineData[0], 0xE0);
    EXPECT_EQ(std::memcmp(slot.image + at, tail.data(), tail.size()), 0);
    EXPECT_EQ(Close(1), NLP_RC_OK);
}

// FakeOpen sets a context even when it fails, so only the status can keep the frame from closing.
// The engine's own status, no memory, does not reach the caller, who gets NLP_RC_INTERNAL.
TEST_F(EngineFrameTest, AnEngineThatFailsToOpenIsNeverClosed) {
    g_engine.openAnswer = NLP_RC_NO_MEMORY;
    EXPECT_EQ(Open(Put("arabic.dic", EngineDictionary(kArabic, 1, 0))), NLP_RC_INTERNAL);
    EXPECT_EQ(lastOpen_.errorLine, 549u);
    EXPECT_EQ(g_engine.opens, 1);
    EXPECT_EQ(g_engine.closes, 0);
    EXPECT_EQ(Slot(1).image, nullptr);
}

TEST_F(EngineFrameTest, AnEngineThatFailsToCloseStillEmptiesTheSlot) {
    ASSERT_EQ(Open(Put("arabic.dic", EngineDictionary(kArabic, 1, 0))), NLP_RC_OK);
    // Changed only after the open, so the load is undisturbed. The engine's I/O error comes out as
    // NLP_RC_INTERNAL, and the slot is emptied all the same, so the handle is no use for a second
    // try.
    g_engine.closeAnswer = NLP_RC_IO_ERROR;
    EXPECT_EQ(Close(1), NLP_RC_INTERNAL);
    EXPECT_EQ(Slot(1).open & kSlotOpen, 0);
    EXPECT_EQ(Slot(1).file, nullptr);
}

TEST_F(EngineFrameTest, ChineseEnginesMarkTheSessionWhileTheirDictionaryIsLoaded) {
    struct Case {
        uint8_t languageIndex{};
        uint8_t bit{};
    } cases[] = {{28, kChineseSimplifiedLoaded}, {29, kChineseTraditionalLoaded}};
    for (const Case& c : cases) {
        // Takes the registered entry and swaps only open and close, so the session bit under test
        // is the one the table holds.
        EngineOps ops = DicEngineOps(c.languageIndex);
        EXPECT_EQ(ops.chineseBit, c.bit);
        ops.open = FakeOpen;
        ops.close = FakeClose;
        DicSetEngineOpsForTest(c.languageIndex, ops);
        ASSERT_EQ(Open(Put("zh.dic", EngineDictionary(c.languageIndex, 1, 0))), NLP_RC_OK);
        EXPECT_EQ(Session().chineseEngineBits, c.bit);
        ASSERT_EQ(Close(1), NLP_RC_OK);
        EXPECT_EQ(Session().chineseEngineBits, 0);
    }
    // zh.dic is still the file of the last case, index 29, and its fake functions are still in
    // place.
    g_engine.openAnswer = NLP_RC_NO_MEMORY;
    EXPECT_EQ(Open(PathOf("zh.dic")), NLP_RC_INTERNAL);
    EXPECT_EQ(Session().chineseEngineBits, 0) << "an engine that did not open sets no bit";
}

// Section 7 with n records and "FF0" at 8 x n announces a preloaded rule set.
BuiltDictionary RuleSetDictionary(uint16_t records) {
    // With two records the mark stands at 16 and the page word at 8 x 1 + 12 = 20, four bytes
    // behind the start of the mark. With one record they stand at 8 and 12, so both files are laid
    // out alike and only the count differs.
    BuiltDictionary built = SmallDictionary();
    std::vector<uint8_t> section(64, 0);
    put16be(section.data() + 2, records);
    std::memcpy(section.data() + 8 * records, kRuleSetMark, sizeof kRuleSetMark);
    put16be(section.data() + 8 * (records - 1) + 12, 0x0123);
    uint16_t block = built.AppendBlocks(section);
    built.SetSection(hdr::kSection7, block, 1);
    return built;
}

uint16_t g_readerAnswer = NLP_RC_OK;
uint16_t g_readerPage = 0;
uint16_t FakeRuleSetReader(DictSlot&, uint16_t page, uint8_t* buffer, uint8_t* work, NlpSession&) {
    g_readerPage = page;
    buffer[0] = 0x5A;
    work[kRuleSetWorkSize - 1] = 1;  // the work record has its full size
    return g_readerAnswer;
}

// The section has the mark but no rule set behind it. The reader in place at the start finds
// nothing without failing the load, whereas an error status from the replacement does fail it.
TEST_F(DictLoadTest, APreloadedRuleSetIsReadThroughTheRuleSetReader) {
    ASSERT_EQ(Open(Put("rules.dic", RuleSetDictionary(2))), NLP_RC_OK)
        << "the built reader: a rule set the section does not hold leaves the dictionary without one";
    EXPECT_EQ(AnaGlobalRuleSet(*Slot(1).descriptor), nullptr);
    ASSERT_EQ(Close(1), NLP_RC_OK);
    DicSetRuleSetReader(FakeRuleSetReader);
    g_readerAnswer = NLP_RC_OK;
    ASSERT_EQ(Open(PathOf("rules.dic")), NLP_RC_OK);
    EXPECT_EQ(g_readerPage, 0x0123);
    ASSERT_NE(Slot(1).descriptor->ruleSet, nullptr);
    EXPECT_EQ(Slot(1).descriptor->ruleSet[0], 0x5A);
    EXPECT_NE(Slot(1).descriptor->afterSection7, nullptr);
    ASSERT_EQ(Close(1), NLP_RC_OK);
    g_readerAnswer = NLP_RC_NO_ENTRY;
    EXPECT_EQ(Open(PathOf("rules.dic")), NLP_RC_NO_ENTRY) << "the reader's status is the load's";
    // The reader still answers NLP_RC_NO_ENTRY here. A call would fail the open as well as change
    // the page, so both checks show that one record does not reach it.
    g_readerPage = 0;
    ASSERT_EQ(Open(Put("one.dic", RuleSetDictionary(1))), NLP_RC_OK) << "one record: no rule set";
    EXPECT_EQ(g_readerPage, 0);
    EXPECT_EQ(Slot(1).descriptor->ruleSet, nullptr);
}

TEST_F(DictLoadTest, TheRuleCursorIsMadeWhenTheOpenAsksForIt) {
    std::vector<uint8_t> section(128, 0);
    std::memcpy(section.data(), kV10Tag, sizeof kV10Tag);
    // This byte serves twice: as the low byte of V1, and in the index k = 4 x (0 + 2) + 4 = 12,
    // which makes s[12] the index byte.
    section[11] = 2;   // k = 4 x (64 x s[16] + s[11]) + s[17] = 12
    section[17] = 4;   // second index value at 256 x s[16] + s[17] + 1 = 5
    section[7] = 1;    // V2 = 1; V1 = s[9..11] = 2
    section[19] = 29;  // data start 30
    // Data start 30 plus 20, the byte that the cursor keeps as dataByte20.
    section[50] = 0x77;
    section[12] = 0x55;
    BuiltDictionary built = SmallDictionary();
    uint16_t block = built.AppendBlocks(section);
    built.Set16(hdr::kRuleSection, block);
    Put("cursor.dic", built);

    ASSERT_EQ(Open(PathOf("cursor.dic"), nullptr, 0), NLP_RC_OK);
    EXPECT_EQ(Slot(1).ruleCursor, nullptr);
    ASSERT_EQ(Close(1), NLP_RC_OK);

    ASSERT_EQ(Open(PathOf("cursor.dic"), nullptr, 1), NLP_RC_OK);
    const RuleSectionCursor* cursor = Slot(1).ruleCursor;
    ASSERT_NE(cursor, nullptr);
    const uint8_t* s = Slot(1).image + size_t{block} * 512;
    EXPECT_EQ(cursor->file, Slot(1).file);
    EXPECT_EQ(cursor->sectionOffset, block * 512u);
    EXPECT_EQ(cursor->section, s);
    // V1 is 2, and s[2] is the third byte of the tag, 0x4B or 75; 75 + 2 - 1 gives 76.
    EXPECT_EQ(cursor->position[0], 0x4B + 2 - 1);  // s[V1] + V1 - V2
    EXPECT_EQ(cursor->position[1], cursor->position[0]);
    EXPECT_EQ(cursor->dataStart, 30);
    for (const uint8_t* data : cursor->data) EXPECT_EQ(data, s + 30);
    EXPECT_EQ(cursor->dataByte20, 0x77);
    EXPECT_EQ(cursor->indexByte, 0x55);
    ASSERT_EQ(Close(1), NLP_RC_OK);

    // A section that does not start with the tag is no error: the open succeeds and makes a cursor
    // without a section. Code that uses a cursor has to check its section too.
    built.bytes[size_t{block} * 512] = 0;  // tag broken
    ASSERT_EQ(Open(Put("cursor.dic", built), nullptr, 1), NLP_RC_OK);
    ASSERT_NE(Slot(1).ruleCursor, nullptr);
    EXPECT_EQ(Slot(1).ruleCursor->section, nullptr);
    ASSERT_EQ(Close(1), NLP_RC_OK);

    // The tag is put back first, since a section without it gets no further than the tag. Then
    // s[16] = 255 makes k = 4 x (64 x 255 + 2) + 4 = 65292, far past the end of this small file.
    built.bytes[size_t{block} * 512] = kV10Tag[0];
    built.bytes[size_t{block} * 512 + 16] = 0xFF;  // the index points far beyond the file
    EXPECT_EQ(Open(Put("cursor.dic", built), nullptr, 1), NLP_RC_BAD_FORMAT);
}

// Entry 0 is the number of words. Entry c tells where the words of class c begin and entry c + 1
// where they end; the words' own entries start at 32. For classes 1, 1, 3, class 1 runs from 32 to
// 34, class 2 is empty at 34, class 3 runs from 34 to 35, and the entries after that stay at the
// end, 35.
TEST_F(DictLoadTest, ShortWordBucketsIndexTheTableByFirstCodeClass) {
    struct Case {
        const char* what{};
        uint8_t version{};
        std::vector<std::string> words;
        uint16_t width{};
        std::vector<uint16_t> head;  // entries 0..4
        uint16_t rest{};                // entries 5..31
        uint16_t longest{};
    } cases[] = {
        {"classes 1, 1, 3", 21, {"a", "ab", "c"}, 0, {3, 32, 34, 34, 35}, 35, 2},
        {"version 23 ends words at a zero byte", 23, {"a", "ab", "c"}, 9, {3, 32, 34, 34, 35}, 35, 2},
        {"no table", 21, {}, 0, {0, 32, 32, 32, 32}, 32, 0},
    };
    for (const Case& c : cases) {
        DictRecipe recipe;
        recipe.version = c.version;
        recipe.date = "01/01/90";
        recipe.words = {{"word", {}}};
        recipe.shortWords = c.words;
        recipe.shortWordWidth = c.width;
        ASSERT_EQ(Open(Put("short.dic", BuildDictionary(recipe))), NLP_RC_OK) << c.what;
        const DictDescriptor& d = *Slot(1).descriptor;
        const uint16_t* buckets = d.shortWordBuckets;
        ASSERT_NE(buckets, nullptr) << c.what;
        for (size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(buckets[i], c.head[i]) << c.what << " entry " << i;
        for (size_t i = c.head.size(); i < 32; ++i) EXPECT_EQ(buckets[i], c.rest) << c.what << " entry " << i;
        for (size_t i = 0; i < c.words.size(); ++i) {
            std::vector<uint8_t> codes = Codes(c.words[i]);
            // Entries from 32 on are byte offsets from the header, one for each word.
            EXPECT_EQ(std::memcmp(d.header + buckets[32 + i], codes.data(), codes.size()), 0) << c.what << " " << i;
        }
        // 2 is the length of "ab". It stands in the loaded image in place of the stored width, 9
        // in the version 23 case, so after a load this field no longer gives the distance between
        // words.
        EXPECT_EQ(get16be(d.header + hdr::kShortWordWidth), c.longest) << c.what << ": the longest replaces W";
        ASSERT_EQ(Close(1), NLP_RC_OK);
    }
}

TEST_F(DictLoadTest, SectionSixBringsTheAnalysisList) {
    BuiltDictionary built = SmallDictionary();
    built.SetSection(hdr::kSection6, built.AppendBlocks({1, 2, 3}), 1);
    ASSERT_EQ(Open(Put("hits.dic", built)), NLP_RC_OK);
    EXPECT_NE(Slot(1).analysisList, nullptr);
    EXPECT_EQ(Slot(1).analysisListCapacity, 64u);
    EXPECT_NE(Slot(1).descriptor->section6, nullptr);
    ASSERT_EQ(Close(1), NLP_RC_OK);
    ASSERT_EQ(Open(Put("plain.dic", SmallDictionary())), NLP_RC_OK);
    EXPECT_EQ(Slot(1).analysisList, nullptr);
}

// A dictionary that makes the load take every allocation it has: image,
// descriptor, secondary descriptor, rule cursor, buckets, analysis list.
BuiltDictionary EveryAllocation() {
    // The secondary header, section 6 and the rule section each add one allocation. The cursor's
    // is made only when the open passes the rule flag as well.
    DictRecipe recipe;
    recipe.words = {{"word", {}}};
    recipe.shortWords = {"a"};
    BuiltDictionary built = BuildDictionary(recipe);
    std::vector<uint8_t> header(kDictHeaderSize, 0);
    put16be(header.data() + hdr::kBlockSize, 512);
    built.Set16(hdr::kSecondaryBlock, built.AppendBlocks(header));
    built.Set16(hdr::kSecondarySize, 1);
    built.SetSection(hdr::kSection6, built.AppendBlocks({1}), 1);
    std::vector<uint8_t> rules(64, 0);
    std::memcpy(rules.data(), kV10Tag, sizeof kV10Tag);
    rules[11] = 2;  // an index that stays inside the section (see TheRuleCursorIsMadeWhenTheOpenAsksForIt)
    rules[17] = 4;
    rules[19] = 29;
    built.Set16(hdr::kRuleSection, built.AppendBlocks(rules));
    return built;
}

// A good load is counted first, then the open is repeated with each of its allocations failing in
// turn. The later the failure, the more has to be given back: at n = 6 five pieces are already
// there.
TEST_F(DictLoadTest, EveryFailedAllocationFailsTheLoadAndLeavesNothingBehind) {
    const std::string path = Put("all.dic", EveryAllocation());
    unsigned long before = MemAllocationCountForTest();
    ASSERT_EQ(Open(path, nullptr, 1), NLP_RC_OK);
    const unsigned long allocations = MemAllocationCountForTest() - before;
    ASSERT_EQ(Close(1), NLP_RC_OK);
    // Six matches the list above EveryAllocation. A load that takes one more has to change both,
    // and the dictionary has to contain whatever causes it.
    EXPECT_EQ(allocations, 6u);
    const int descriptors = OpenDescriptors();
    for (unsigned n = 1; n <= allocations; ++n) {
        MemFailAllocationForTest(n);
        EXPECT_EQ(Open(path, nullptr, 1), NLP_RC_LOAD_NO_MEMORY) << "allocation " << n;
        // Switched off before the checks, so the failure cannot strike an allocation outside the
        // open.
        MemFailAllocationForTest(0);
        EXPECT_EQ(Slot(1).open & kSlotOpen, 0) << "allocation " << n;
        EXPECT_EQ(Slot(1).image, nullptr) << "allocation " << n;
        EXPECT_EQ(Slot(1).descriptor, nullptr) << "allocation " << n;
        EXPECT_EQ(Slot(1).ruleCursor, nullptr) << "allocation " << n;
        EXPECT_EQ(Slot(1).analysisList, nullptr) << "allocation " << n;
        EXPECT_EQ(OpenDescriptors(), descriptors) << "allocation " << n;
        EXPECT_TRUE(LockIsFree(path)) << "allocation " << n;
    }
}

// Each colon and backslash becomes an underscore of its own, while forward slashes stay. The
// directories are part of the name, not just the file's own name.
TEST(DictLockName, ReplacesColonsBackslashesAndDotsOfTheWholeName) {
    EXPECT_EQ(DicLockName("C:\\dict\\us.dic"), "_SEM32_C__dict_us_dic");
    EXPECT_EQ(DicLockName("/usr/share/dict/us.dic"), "_SEM32_/usr/share/dict/us_dic");
}

// Each load takes the lock of its own file; the lock files go with their
// holders, so loading many dictionaries leaves none behind.
TEST_F(DictLoadTest, LoadsLeaveNoLockFilesBehind) {
    const std::string locks = PathOf("locks");
    platform::SetLockDirectoryForTest(locks.c_str());
    for (int i = 0; i < 30; ++i) {
        const std::string name = "many" + std::to_string(i) + ".dic";
        Put(name, SmallDictionary());
        // 30 loads are more than the 20 slots, so each dictionary is closed before the next one
        // opens.
        OpenRecord record{};
        ASSERT_EQ(Open(PathOf(name), &record), NLP_RC_OK) << name;
        ASSERT_EQ(Close(record.handle), NLP_RC_OK) << name;
    }
    UsePrivateLockDirectory();
    DIR* dir = opendir(locks.c_str());
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> left;
    while (const dirent* entry = readdir(dir)) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") left.push_back(entry->d_name);
    }
    closedir(dir);
    // The text after the condition is built only when the check fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(left.empty()) << left.size() << " lock files, the first " << left.front();
}

TEST_F(DictLoadTest, ALoadWaitsForTheFilesLockAndFailsWith86AfterTenWaits) {
    const std::string path = Put("locked.dic", SmallDictionary());
    platform::SetWaitScaleForTest(1);  // 5000 ms -> 50 ms per wait
    pid_t child = HoldNamedMutexInChild(DicLockName(path.c_str()));
    ASSERT_GT(child, 0);
    const int descriptors = OpenDescriptors();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Open(path), NLP_RC_INTERNAL);
    auto waited = std::chrono::steady_clock::now() - start;
    // Ten waits of 50 ms are 500 ms; 20 ms are taken off for coarse timers. The lower limit shows
    // that the load did not give up early.
    EXPECT_GE(waited, std::chrono::milliseconds(kLockWaits * 50 - 20)) << "ten waits";
    EXPECT_EQ(lastOpen_.errorLine, 238u);
    EXPECT_STREQ(lastOpen_.errorModule, "qomzdi0a");
    EXPECT_EQ(Slot(1).open & kSlotOpen, 0);
    EXPECT_EQ(OpenDescriptors(), descriptors) << "the file and the lock handle are closed";

    // SIGKILL leaves the child no chance to release the lock, and waitpid makes sure that it is
    // gone before the next open tries.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    platform::SetWaitScaleForTest(60);  // 3000 ms per wait: far longer than a load
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Open(path), NLP_RC_OK) << "a killed owner releases the lock";
    // The limit is half of one wait, so the open cannot have sat out a whole wait before it got
    // the lock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_TRUE(LockIsFree(path)) << "the lock is held only while loading";
}

}  // namespace
}  // namespace nlp::test
