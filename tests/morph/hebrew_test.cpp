// The Hebrew speller: opening and refusing sections (the index, its
// sections and counts, the frequency table, the blocks), verification
// through HeVerifyWord, HeDispatch and NlpEntry in code page 862, the entry
// check's families and records, suggestion, and the lookup index (every
// answer the same without it, on lexicons of every class). The data is
// FIX-HE of tools/hebrew_writer, small additions to it and lexicons made
// from a seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict_fixture.h"
#include "hebrew_entry_fixture.h"
#include "morph/he_engine.h"
#include "morph/he_index.h"
#include "morph/he_letters.h"
#include "support/hebrew_root_writer.h"
#include "tools/hebrew_writer.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// Builds speller sections in memory, opens them and compares the answers with tables of expected
// ones. A test takes HebrewData, usually FixHe() with some entries added, writes it to bytes and
// passes them to Open, whose Speller keeps the bytes and the context together; Verify, Command and
// Suggest then ask the context. The last speller tests make large lexicons from a seed and hold
// the answers with the lookup index against those without it. The allocation failure and the form
// pre-check are switches outside the context, so a test that sets one must put it back before
// going on.
constexpr uint8_t kHebrewIndex = 17;

struct ContextDeleter {
    // Lets unique_ptr close the context; it does not call the deleter for a null pointer, which is
    // what a refused open may leave.
    void operator()(HeContext* c) const { HeClose(c); }
};
using Context = std::unique_ptr<HeContext, ContextDeleter>;

// An opened speller over its own copy of the section.
struct Speller {
    // Declared before the context and so destroyed after it: the context is closed while its
    // section's bytes still exist.
    std::vector<uint8_t> image;
    Context context;
    uint16_t status = 0;
    // Needs an opened context. Tests that may see a refused section look at status first.
    HeContext& operator*() { return *context; }
};

std::unique_ptr<Speller> Open(const std::vector<uint8_t>& section, uint32_t offset = 0) {
    auto s = std::make_unique<Speller>();
    // With an offset, the section does not begin at the start of the image. The filler bytes in
    // front make a position wrongly counted from the image's start read 0xEE.
    s->image.assign(offset, 0xEE);
    s->image.insert(s->image.end(), section.begin(), section.end());
    HeContext* c = nullptr;
    // HeOpen gets the whole image and the place where the section begins in it, not a pointer to
    // the section.
    s->status = HeOpen(s->image.data(), s->image.size(), offset, &c);
    s->context.reset(c);
    return s;
}

// The tests' Hebrew literals as one byte per letter, alef 0x80 to tav 0x9A: "דגר" becomes 83 82
// 98. Final letters have bytes of their own and are kept, so "שלם" ends in 0x8D and not in 0x8E.
std::vector<uint8_t> H(std::string_view utf8) { return HebrewCp862(utf8); }

// The first vector is taken by value and extended, so the caller's stays as it was: Cat({0x81},
// kWord) is 81 83 82 98.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Str(const uint8_t* t, size_t room) {
    // Stops at the zero or at the end of the field, so a text that fills its field entirely is
    // read without running past it.
    size_t n = 0;
    while (n < room && t[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(t), n);
}

std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Hexadecimal letters, for messages.
std::string Hex(const std::vector<uint8_t>& v) {
    std::string out;
    for (uint8_t b : v) {
        static const char kDigits[] = "0123456789ABCDEF";
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
        out += ' ';
    }
    return out;
}

// HeVerifyWord's answer and status.
struct Verdict {
    uint16_t answer{};
    uint16_t status{};
    // Lets EXPECT_EQ compare answer and status in one go.
    bool operator==(const Verdict&) const = default;
};

// Answer and status say different things. An unknown word gives kHeDone with the status
// kHeNotFound, a word of a refused length kHeBadLength with the same status, so a test for "found"
// has to look at the status.
Verdict Verify(HeContext& c, const std::vector<uint8_t>& word, char mode = 'a') {
    uint16_t status = 0;
    const uint16_t answer = HeVerifyWord(c, word.data(), word.size(), mode, &status);
    return {answer, status};
}

// Command 3 or 4 in `mode`; the request's word afterwards in *after.
uint16_t Command(HeContext& c, uint16_t command, const std::vector<uint8_t>& word, uint16_t mode,
                 HeResultArea* area = nullptr, std::vector<uint8_t>* after = nullptr) {
    HeRequest request{};
    // Copied without a check of the length; the longest word the tests pass has 64 letters. The
    // zeroed request ends shorter words.
    std::memcpy(request.word, word.data(), word.size());
    request.mode = mode;
    HeResult result{};
    // Stays null when the caller wants no records.
    result.analyses = area;
    const uint16_t status = HeDispatch(c, command, request, result);
    EXPECT_EQ(result.status, status);
    // The request is passed by reference and the speller may change its word while it works, so
    // this reads back what a caller would find there.
    if (after != nullptr) after->assign(request.word, request.word + word.size());
    return status;
}

std::vector<std::string> Suggest(HeContext& c, const std::vector<uint8_t>& word, uint16_t* status = nullptr) {
    uint8_t slots[kHeMaxSuggestions][kHeSuggestionSize];
    uint32_t count = 99;
    const uint16_t s = HeSuggest(c, word.data(), word.size(), &count, slots);
    if (status != nullptr) *status = s;
    std::vector<std::string> out;
    // The slots are taken in the order the speller filled them, because several tests check the
    // ranking.
    for (uint32_t i = 0; i < count; ++i) out.push_back(Str(slots[i], kHeSuggestionSize));
    return out;
}

HeEntryDesc Entry(std::string_view utf8, uint8_t cls, std::vector<std::string_view> forms = {}, uint8_t kind = 0) {
    HeEntryDesc e{H(utf8), cls, kind, {}, {}};
    // Each form gets the number 0. Entries whose forms need other numbers set forms themselves
    // afterwards.
    for (std::string_view f : forms) e.forms.push_back(HeFormDesc{H(f), 0});
    return e;
}

const std::vector<uint8_t> kWord = {0x83, 0x82, 0x98};  // FIX-HE's word

// ---- Open and close ---------------------------------------------------------

TEST(HebrewOpen, FixHeOpensWithItsKeysAndFrequencySlotsOfEightAndSixteenBytes) {
    HebrewData data = FixHe();
    // 2506 is 2501 more than 5, so both keys belong in slot 5; the one added second moves on to
    // slot 6, while 9 goes straight to its own. Slot 7 and the last one checked, 2500, must stay
    // empty.
    data.frequencies = {{5, 70}, {2506, 71}, {9, 72}};  // 2506 probes on from slot 5
    auto s = Open(data.Write(), 100);
    ASSERT_EQ(s->status, kHeDone);
    const HeContext& c = **s;
    EXPECT_EQ(c.loaded, 1);
    EXPECT_EQ(c.keyCount, 2);
    EXPECT_EQ(c.alphabetLength, 2u);
    ASSERT_NE(c.frequency, nullptr);
    const struct {
        size_t slot;
        uint32_t key, count;
    } slots[] = {{5, 5, 70}, {6, 2506, 71}, {9, 9, 72}, {7, kHeEmptySlot, 0}, {2500, kHeEmptySlot, 0}};
    for (const auto& k : slots) {
        // The table is one flat array with the key and the count of a slot side by side: slot 6
        // has them at 12 and 13.
        EXPECT_EQ(c.frequency[2 * k.slot], k.key) << k.slot;
        EXPECT_EQ(c.frequency[2 * k.slot + 1], k.count) << k.slot;
    }
}

TEST(HebrewOpen, DamagedSectionsAreRefused) {
    // The damaged cases start from this section, and its layout tells where their numbers lie.
    const std::vector<uint8_t> good = FixHe().Write();
    const HebrewLayout layout = HebrewLayoutOf(good);
    // The section comes in by value, so each case damages a copy and the others keep the good
    // bytes.
    auto put32 = [](std::vector<uint8_t> s, size_t at, uint32_t v) {
        put32be(s.data() + at, v);
        return s;
    };
    // Where the number to overwrite stands: records are 26 bytes long and it is at byte 20, so for
    // record 18 it lies 488 bytes into the table.
    auto record = [&](int r) { return layout.sectionTable + 26 * r + 20; };
    HebrewData wide = FixHe();
    // The index lies between the 12-byte header and the section table, so sectionTable - 12 is its
    // size without padding. An index of 1000 bytes would get 64536 more and come to exactly 65536,
    // the first size refused.
    wide.indexPadding = 65536 - static_cast<uint32_t>(layout.sectionTable - 12);
    HebrewData justBelow = FixHe();
    // One byte less, which must still open; the two cases together fix the limit.
    justBelow.indexPadding = wide.indexPadding - 1;
    std::vector<uint8_t> shortTable = good;
    // Cuts the section after 2500 slots of 8 bytes, one slot before the table is complete.
    shortTable.resize(layout.frequency + 8 * 2500);
    const struct {
        const char* what;
        std::vector<uint8_t> section;
        uint16_t status;
    } cases[] = {
        {"an index of exactly 65536 bytes", wide.Write(), kHeReadFailed},
        {"an index of 65535 bytes", justBelow.Write(), kHeDone},
        {"A below 676", put32(good, 0, 675), kHeReadFailed},
        {"A below 1352 with the table outside the image", put32(good, 0, 1000), kHeReadFailed},
        {"a header of 11 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 11), kHeReadFailed},
        {"a section beyond the index", put32(good, record(18), 0x10000), kHeReadFailed},
        {"a prefix table not at the start", put32(good, record(0), 2), kHeReadFailed},
        {"a key count beyond the index", put32(good, record(17), static_cast<uint32_t>(layout.sections[20] - 12)),
         kHeReadFailed},
        {"a frequency table cut short", shortTable, kHeReadFailed},
    };
    for (const auto& k : cases) {
        auto s = Open(k.section);
        EXPECT_EQ(s->status, k.status) << k.what;
    }
}

TEST(HebrewOpen, EachAllocationFailsInTurn) {
    const std::vector<uint8_t> section = FixHe().Write();
    // The failing allocation decides the status: the first, second and third each have one of
    // their own, in this order.
    const uint16_t expected[] = {kHeInternal, kHeNoMemory, kHeTableNoMemory};
    for (unsigned n = 1; n <= 3; ++n) {
        MemFailAllocationForTest(n);
        auto s = Open(section);
        // Switched off right after this call, so that the failure hits the opening and nothing
        // that follows.
        MemFailAllocationForTest(0);
        EXPECT_EQ(s->status, expected[n - 1]) << n;
    }
    // Then the lookup index's: without it the speller opens and answers
    // as it does with it.
    auto whole = Open(section);
    // Without an index in the undisturbed speller the loop below could never see one, and the
    // comparison would say nothing.
    ASSERT_GT(HeLookupIndexBytes(**whole), 0u);
    bool beyond = false;
    // Fails one allocation after another until an open gets through with its index, which means n
    // has passed the last allocation. 64 merely bounds the loop.
    for (unsigned n = 4; n < 64 && !beyond; ++n) {
        MemFailAllocationForTest(n);
        auto s = Open(section);
        MemFailAllocationForTest(0);
        ASSERT_EQ(s->status, kHeDone) << n;
        beyond = HeLookupIndexBytes(**s) > 0;
        // A word of the lexicon, the same word after a prefix letter, and one that FIX-HE does not
        // have, so that found and not found are both compared.
        for (const std::vector<uint8_t>& w : {kWord, Cat({0x85}, kWord), H("שלום")}) {
            EXPECT_EQ(Verify(**s, w), Verify(**whole, w)) << n;
        }
    }
    EXPECT_TRUE(beyond) << "every allocation of the index failed in turn";
}

TEST(HebrewOpen, BlocksAreReadWithinTheImageAndAMissingKeyIsNotRead) {
    auto s = Open(FixHe().Write());
    HeContext& c = **s;
    const uint8_t present[3] = {0x83, 0x82, 0x98};
    const uint8_t absent[3] = {0x83, 0x82, 0x97};
    // HeLocateKey leaves the block it found in c.block and c.blockSize, which the checks below
    // read.
    ASSERT_EQ(HeLocateKey(c, present), kHeFound);
    EXPECT_EQ(std::vector<uint8_t>(c.block, c.block + c.blockSize), (std::vector<uint8_t>{0, 0, 0, 5, 5, 0x9B, 2, 0x82, 0x98}));
    // Kept to be put back, as the test makes the image look shorter instead of building damaged
    // sections.
    const uint64_t size = c.imageSize;
    const uint32_t blockAt = static_cast<uint32_t>(c.block - c.image);
    // The block has nine bytes; three of them still lie inside, so it begins in the image but does
    // not end there.
    c.imageSize = blockAt + 3;
    EXPECT_EQ(HeLocateKey(c, present), kHeReadFailed) << "a block that runs past the image";
    // One byte before the block's start, which gives a different status from a block that is
    // merely cut short.
    c.imageSize = blockAt - 1;
    EXPECT_EQ(HeLocateKey(c, present), kHeSeekFailed) << "a block that starts past the image";
    // The image is still too short here. A lookup that read a block before it had found the key
    // would answer with a read or seek failure.
    EXPECT_EQ(HeLocateKey(c, absent), kHeNotFound) << "no read for a key that is not in the table";
    c.imageSize = size;
    // The last key has no key after it to mark its block's end.
    const uint8_t tav[3] = {0x9A, 0x9A, 0x9A};
    ASSERT_EQ(HeLocateKey(c, tav), kHeFound) << "the last key's block ends at the next base";
    EXPECT_EQ(c.blockSize, 4u);
}

TEST(HebrewOpen, InMemoryBlocksAreTheSectionsOfTheirKeys) {
    HebrewData data = FixHe();
    // Asks for this key's block to be kept in memory with the index, apart from the blocks read
    // from the image.
    data.memoryKeys = {HeKey{0x83, 0x82, 0x98}};
    auto s = Open(data.Write());
    ASSERT_EQ(s->status, kHeDone);
    HeContext& c = **s;
    const uint8_t key[3] = {0x83, 0x82, 0x98};
    ASSERT_EQ(HeLocateKey(c, key), kHeFound);
    // Compares pointers, not contents: the block has to be the one in memory, not an equal one
    // from the image.
    EXPECT_EQ(c.block, c.memoryBlocks[0]);
    EXPECT_EQ(c.blockSize, 9u);
    // An image of no bytes makes a block read fail, so the word can be found through the memory
    // block alone.
    c.imageSize = 0;  // no read happens
    EXPECT_EQ(Verify(c, kWord), (Verdict{kHeDone, kHeDone}));
}

TEST(HebrewDispatch, CommandsAndTheirStatuses) {
    auto s = Open(FixHe().Write());
    HeContext& c = **s;
    HeRequest request{};
    HeResult result{};
    // Open has loaded the index already, so loading it again is refused.
    EXPECT_EQ(HeDispatch(c, kHeLoadIndex, request, result), kHeAlreadyLoaded);
    // Numbers below, between and above the commands in use. 9 to 14 belong to the user word lists
    // and are not among them.
    for (uint16_t command : {0, 7, 8, 15, 200}) {
        EXPECT_EQ(HeDispatch(c, command, request, result), kHeBadCommand) << command;
        EXPECT_EQ(result.status, kHeBadCommand) << command;
    }
    // Far beyond what the speller looks up; the command calls it not found, where HeVerifyWord
    // would answer kHeBadLength.
    std::vector<uint8_t> long64(64, 0x83);
    EXPECT_EQ(Command(c, kHeVerify, long64, 0), kHeNotFound) << "64 characters";
    EXPECT_EQ(HeDispatch(c, kHeCloseIndex, request, result), kHeFound);
    // Closing twice is refused in the same way as asking a closed speller.
    for (uint16_t command : {kHeCloseIndex, kHeVerify, kHeSuggestWords}) {
        EXPECT_EQ(HeDispatch(c, command, request, result), kHeNotLoaded) << command;
        EXPECT_EQ(result.status, kHeNotLoaded) << command << ": the result says so too";
    }
    EXPECT_EQ(HeDispatch(c, kHeLoadIndex, request, result), kHeFound);
    // The index can be loaded again within the same context, and the lexicon answers as before.
    EXPECT_EQ(Verify(c, kWord), (Verdict{kHeDone, kHeDone}));
}

// ---- Verification -----------------------------------------------------------

TEST(HebrewVerify, PrefixesLengthsAndUnknownWords) {
    auto s = Open(FixHe().Write());
    HeContext& c = **s;
    // One to five prefix letters are accepted when they form an allowed sequence: 99 81 does, 81
    // 81 and 84 81 do not. One letter and 20 letters are refused for their length, while 19 are
    // still looked up and simply not found.
    const struct {
        std::vector<uint8_t> word;
        Verdict verdict;
    } cases[] = {
        {kWord, {kHeDone, kHeDone}},
        {Cat({0x81}, kWord), {kHeDone, kHeDone}},
        {Cat({0x99, 0x81}, kWord), {kHeDone, kHeDone}},
        {Cat({0x85}, kWord), {kHeDone, kHeDone}},
        {Cat({0x84}, kWord), {kHeDone, kHeDone}},
        {Cat({0x85, 0x8C, 0x8B, 0x99, 0x84}, kWord), {kHeDone, kHeDone}},
        {Cat({0x81, 0x81}, kWord), {kHeDone, kHeNotFound}},
        {Cat({0x84, 0x81}, kWord), {kHeDone, kHeNotFound}},
        {{0x83, 0x82, 0x97}, {kHeDone, kHeNotFound}},
        {{0x83}, {kHeBadLength, kHeNotFound}},
        {std::vector<uint8_t>(19, 0x83), {kHeDone, kHeNotFound}},
        {std::vector<uint8_t>(20, 0x83), {kHeBadLength, kHeNotFound}},
    };
    for (const auto& k : cases) EXPECT_EQ(Verify(c, k.word), k.verdict) << Hex(k.word);
}

// A lexicon with one entry of each family and alternative written forms.
HebrewData Families() {
    HebrewData d = FixHe();
    d.entries.push_back(Entry("שלום", 155, {"שלם"}));        // an alternative spelling
    d.entries.push_back(Entry("ספר", 1));                    // a noun with plural and suffix readings
    d.entries.push_back(Entry("כותבה", 111));                // a verb
    d.entries.push_back(Entry("אכלה", 115));
    d.entries.push_back(Entry("תלמיד", 131));
    d.entries.push_back(Entry("אוהב", 141));
    d.entries.push_back(Entry("שמן", 176));                  // ends in a regular nun in the lexicon
    d.entries.push_back(Entry("מתי", 211));
    // Of form kind 2, where each form has a number. Entry would set the numbers to 0, so the forms
    // are assigned afterwards, the second with 12.
    HeEntryDesc coded = Entry("ילד", 3, {}, 2);
    coded.forms = {HeFormDesc{H("ילדי"), 0}, HeFormDesc{H("ילדך"), 12}};
    d.entries.push_back(coded);
    return d;
}

TEST(HebrewVerify, ReadingsOfTheFamilies) {
    auto s = Open(Families().Write());
    ASSERT_EQ(s->status, kHeDone);
    HeContext& c = **s;
    std::vector<uint8_t> shamen = H("שמן");
    // The entry's regular nun has to be matched as it stands, so H's final nun is replaced here,
    // and the word with the final nun is expected not to be found.
    shamen.back() = 0x90;  // the regular nun: a letter that cannot end a word
    // Mode 'v' tells a word of the lexicon from an alternative spelling: "שלום" gives kHeDone,
    // "שלם" gives kHeReserved. Some words form pairs: "שמתי" and "במתי" differ in the prefix
    // letter, and class 211 takes shin but not bet; "ילדך" is found as it is but not after he.
    const struct {
        std::vector<uint8_t> word;
        uint16_t status;  // HeVerifyWord's with mode 'v'
    } cases[] = {
        {H("שלום"), kHeDone},         {H("ושלום"), kHeDone},        {H("שלם"), kHeReserved},
        {H("ספר"), kHeDone},          {H("ספרים"), kHeDone},        {H("ספרו"), kHeDone},
        {H("ספרנו"), kHeDone},        {H("ספרי"), kHeDone},         {H("הספרים"), kHeDone},
        {H("ספרק"), kHeNotFound},     {H("כותבה"), kHeDone},        {H("כותבים"), kHeDone},
        {H("אכלה"), kHeDone},         {H("תלמידי"), kHeDone},       {H("תלמידכם"), kHeDone},
        {H("תלמידה"), kHeDone},       {H("אוהב"), kHeDone},         {H("מאוהב"), kHeDone},
        {shamen, kHeDone},            {H("שמן"), kHeNotFound},      {H("מתי"), kHeDone},
        {H("שמתי"), kHeDone},         {H("במתי"), kHeNotFound},     {H("ילדי"), kHeDone},
        {H("ילדך"), kHeDone},         {H("הילדך"), kHeNotFound},    {H("ילד"), kHeNotFound},
    };
    for (const auto& k : cases) EXPECT_EQ(Verify(c, k.word, 'v').status, k.status) << Hex(k.word);
    for (const auto& k : cases) {
        const uint16_t mode0 = Command(c, kHeVerify, k.word, 0);
        const uint16_t mode1 = Command(c, kHeVerify, k.word, 1);
        // The statuses may differ between the modes, so the comparison is about found or not found
        // and not about the exact status.
        EXPECT_EQ(mode0 == kHeNotFound, mode1 == kHeNotFound) << Hex(k.word) << ": mode 1 finds what mode 0 finds";
    }
}

TEST(HebrewVerify, TheLastLetterIsGivenBackOnEveryExit) {
    auto s = Open(Families().Write());
    HeContext& c = **s;
    for (uint16_t mode : {0, 1, 2, 3}) {
        // All end in a final mem: an alternative spelling, an entry's own spelling and a word with
        // an added ending, so that the call returns from different places.
        for (const std::vector<uint8_t>& word : {H("שלם"), H("שלום"), H("דגרם")}) {
            std::vector<uint8_t> after;
            Command(c, kHeVerify, word, mode, nullptr, &after);
            EXPECT_EQ(after, word) << Hex(word) << " mode " << mode;
        }
    }
    std::vector<uint8_t> after;
    // Finding an alternative spelling ends mode 1 early, an exit that must put the letter back as
    // well.
    EXPECT_EQ(Command(c, kHeVerify, H("שלם"), 1, nullptr, &after), kHeReserved) << "mode 1's early return";
    // The final mem, not the regular 0x8E.
    EXPECT_EQ(after.back(), 0x8D);
}

// ---- Entry check ------------------------------------------------------------

// The conditions of the class families: one entry "דגר" of the class, the
// word with a prefix.
TEST(HebrewEntries, TheClassTableOfPrefixAndEndingConditions) {
    // Cases of one class belong together: 171 takes kaf but not mem and kaf, and 136 is found
    // after kaf but not bare, so it needs a prefix. The codes with an empty prefix at the end,
    // from 0 to 255, belong to no family and are refused without any prefix to blame.
    const struct {
        uint8_t cls;
        std::vector<uint8_t> prefix;
        bool found;
    } cases[] = {
        {155, {}, true},           {155, {0x8E, 0x8B}, true},  {171, {0x8B}, true},
        {171, {0x8E, 0x8B}, false}, {146, {0x81, 0x8B}, false}, {146, {0x8B}, true},
        {152, {0x85, 0x99}, true}, {152, {0x81}, false},       {152, {}, true},
        {153, {0x81}, true},       {153, {0x84}, false},       {153, {0x85, 0x84}, false},
        {151, {}, true},           {151, {0x85}, false},       {154, {0x8E}, false},
        {154, {0x8C}, true},       {161, {0x85, 0x99}, true},  {161, {0x81}, false},
        {202, {0x85, 0x8C}, true}, {202, {0x81}, false},       {203, {0x81}, true},
        {203, {0x8B}, false},      {182, {0x85}, true},        {182, {0x99}, false},
        {136, {0x8B}, true},       {136, {0x85, 0x8B}, true},  {136, {}, false},
        {131, {0x81}, false},      {131, {0x99}, true},        {211, {0x8B, 0x99}, true},
        {211, {0x81}, false},      {172, {0x84}, false},       {173, {0x81}, false},
        {174, {0x85}, true},       {175, {0x85}, false},       {0, {}, false},
        {106, {}, false},          {130, {}, false},           {137, {}, false},
        {150, {}, false},          {185, {}, false},           {213, {}, false},
        {255, {}, false},
    };
    for (const auto& k : cases) {
        HebrewData d = FixHe();
        // FIX-HE's first entry is the word itself, so changing its class is enough and the lexicon
        // needs no further entry.
        d.entries[0].classCode = k.cls;
        auto s = Open(d.Write());
        ASSERT_EQ(s->status, kHeDone);
        const Verdict v = Verify(**s, Cat(k.prefix, kWord), 'v');
        // Any status but kHeDone counts as refused here; the table does not tell the refusals
        // apart.
        EXPECT_EQ(v.status == kHeDone, k.found) << int{k.cls} << " prefix " << Hex(k.prefix);
    }
}

TEST(HebrewEntries, RecordsOfReadings) {
    auto s = Open(Families().Write());
    HeContext& c = **s;
    // One area serves all the commands of this test. A command starts its count afresh: the two
    // records of "אכלה" are followed by a single one for "מתי".
    HeResultArea area{};
    // An alternative spelling: status 72, marker 'H', the lexicon's spelling.
    ASSERT_EQ(Command(c, kHeAnalyse, H("ושלם"), 0, &area), kHeReserved);
    ASSERT_EQ(area.count, 1);
    // The record splits what was asked: word is the text as given, "ושלם", prefix its vav, lemma
    // the lexicon's "שלום", and written the prefix with the lexicon's spelling, "ושלום".
    const HeRecord& r = area.records[0];
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.marker, kHeMarkerAlternative);
    EXPECT_EQ(Str(r.prefix, kHeTextSize), Str(H("ו")));
    EXPECT_EQ(Str(r.lemma, kHeTextSize), Str(H("שלום")));
    EXPECT_EQ(Str(r.written, kHeTextSize), Str(H("ושלום")));
    EXPECT_EQ(Str(r.word, kHeTextSize), Str(H("ושלם")));
    // The value of this record is the entry's class code.
    EXPECT_EQ(r.value, 155u);
    EXPECT_EQ(std::string(r.features, r.features + 9), "999999999");
    // A noun with a pronominal suffix: kind 2, F7 to F9 of the person.
    ASSERT_EQ(Command(c, kHeAnalyse, H("ספרו"), 0, &area), kHeFound);
    // Further readings may follow, so the test asks for at least one and looks at the first.
    ASSERT_GE(area.count, 1);
    EXPECT_EQ(area.records[0].kind, kHeKindNoun);
    // F1 is the first character, so F7 to F9 are the closing "113"; the places that say nothing
    // hold '9'.
    EXPECT_EQ(std::string(area.records[0].features, area.records[0].features + 9), "119999113");
    EXPECT_EQ(Str(area.records[0].lemma, kHeTextSize), Str(H("ספר")));
    // The feminine third person of class 115 gives two records for one match.
    ASSERT_EQ(Command(c, kHeAnalyse, H("אכלה"), 0, &area), kHeFound);
    EXPECT_EQ(area.count, 2);
    EXPECT_EQ(area.records[0].kind, kHeKindVerb);
    // A fixed form: kind 1, F5 '4', F6 the number 0.
    ASSERT_EQ(Command(c, kHeAnalyse, H("מתי"), 0, &area), kHeFound);
    ASSERT_EQ(area.count, 1);
    EXPECT_EQ(area.records[0].kind, kHeKindRoot);
    EXPECT_EQ(area.records[0].features[4], '4');
    // The number itself, a zero byte, unlike F5 beside it, which is the character '4'.
    EXPECT_EQ(area.records[0].features[5], 0);
    // A coded form: the code's features.
    ASSERT_EQ(Command(c, kHeAnalyse, H("ילדך"), 0, &area), kHeFound);
    ASSERT_EQ(area.count, 1);
    // This form was given the number 12, and its features come from that number: F1 is '2' and F4
    // is '9'.
    EXPECT_EQ(area.records[0].features[0], '2');
    EXPECT_EQ(area.records[0].features[3], '9');
}

TEST(HebrewEntries, CodedFormsAreNotReachedThroughVariantsAndDoubledVavSwapsStatuses) {
    // The same entry and the same form twice, filed under "סיס" and asked for as "סס". As an
    // ordinary form it is reached by trying the word with a yod added; as a coded form it must not
    // be.
    for (uint8_t kind : {0, 2}) {
        HebrewData d = FixHe();
        HeEntryDesc e = Entry("סיס", kind == 2 ? 3 : 155, {}, kind);
        e.forms = {HeFormDesc{H("סס"), 20}};
        d.entries.push_back(e);
        auto s = Open(d.Write());
        EXPECT_EQ(Verify(**s, H("סס"), 'v').status, kind == 2 ? kHeNotFound : kHeReserved)
            << "form kind " << int{kind} << " reached through an added yod";
    }
    HebrewData d = FixHe();
    // The lexicon's spelling has one vav and its alternative form two. The word asked for has two
    // after the prefix he, yet the status is kHeFound and not that of an alternative.
    d.entries.push_back(Entry("ורד", 155, {"וורד"}));
    auto s = Open(d.Write());
    HeResultArea area{};
    ASSERT_EQ(Command(**s, kHeAnalyse, H("הוורד"), 0, &area), kHeFound) << "the doubled vav read as one";
    ASSERT_EQ(area.count, 1);
    EXPECT_EQ(area.records[0].marker, 0) << "its record's 72 became 0";
    // The record keeps the doubled vav as it was asked for and does not show the entry's single
    // one.
    EXPECT_EQ(Str(area.records[0].written, kHeTextSize), Str(H("הוורד")));
}

TEST(HebrewEntries, TheFourteenthRecordReplacesTheThirteenth) {
    HebrewData d = FixHe();
    // Thirteen classes that all accept the bare word. With FIX-HE's own entry that makes fourteen
    // readings, one more than kHeMaxRecords.
    for (uint8_t cls : {151, 152, 153, 154, 161, 162, 181, 182, 183, 184, 191, 192, 193}) {
        d.entries.push_back(HeEntryDesc{kWord, cls, 0, {}, {}});
    }
    auto s = Open(d.Write());
    HeContext& c = **s;
    HeResultArea area{};
    ASSERT_EQ(Command(c, kHeAnalyse, kWord, 0, &area), kHeFound);
    ASSERT_EQ(area.count, kHeMaxRecords);
    // FIX-HE's entry is record 0 and 151 is record 1, which puts 191 at 11. 192 and then 193 go to
    // 12, so the count stays at thirteen and the last reading wins.
    EXPECT_EQ(area.records[11].value, 191u);
    EXPECT_EQ(area.records[12].value, 193u) << "192 was written 13th, 193 took its place";
}

// ---- Suggestion -------------------------------------------------------------

TEST(HebrewSuggest, CorrectionsAlternativesSplitsCutsAndOrder) {
    HebrewData d = Families();
    // One letter longer than the word asked for below, and beginning with what could also be read
    // as four prefix letters.
    d.entries.push_back(Entry("ולכשדגקה", 155));
    auto s = Open(d.Write());
    HeContext& c = **s;
    auto has = [](const std::vector<std::string>& v, const std::vector<uint8_t>& w) {
        return std::find(v.begin(), v.end(), Str(w)) != v.end();
    };
    EXPECT_TRUE(has(Suggest(c, {0x83, 0x82, 0x97}), kWord)) << "a replacement";
    const std::vector<std::string> alternatives = Suggest(c, H("שלם"));
    ASSERT_FALSE(alternatives.empty());
    EXPECT_EQ(alternatives[0], Str(H("שלום"))) << "the alternative spelling first";
    // Adding a vav to "שלם" gives "שלום" as well, so the word is found in two ways and must still
    // be listed once.
    EXPECT_EQ(std::count(alternatives.begin(), alternatives.end(), Str(H("שלום"))), 1);
    const std::vector<std::string> split = Suggest(c, Cat(H("שלום"), kWord));
    // The two words come back in one text with a space between them, here at the place where a
    // final letter ends the first word.
    EXPECT_EQ(split, std::vector<std::string>{Str(Cat(Cat(H("שלום"), {0x20}), kWord))}) << "one split, after the final mem";
    // Penalty 8 for the found word, 35 for the prefixed one (four prefix letters): cut.
    const std::vector<std::string> cut = Suggest(c, H("ולכשדגק"));
    EXPECT_EQ(cut, std::vector<std::string>{Str(H("ולכשדגקה"))});
    // Without the long entry the prefixed word is the best one there is. It keeps its penalty of
    // 35 and is given all the same, so the cut depends on the best correction and not on a fixed
    // limit.
    HebrewData alone = FixHe();
    auto t = Open(alone.Write());
    EXPECT_EQ(Suggest(**t, H("ולכשדגק")), std::vector<std::string>{Str(H("ולכשדגר"))}) << "kept when first";
    uint16_t status = 0;
    // An empty list has two meanings, told apart by the status: a length that was refused, and a
    // word for which nothing was found.
    EXPECT_TRUE(Suggest(**t, std::vector<uint8_t>(20, 0x83), &status).empty());
    EXPECT_EQ(status, kHeBadLength);
    EXPECT_TRUE(Suggest(**t, H("אאאא"), &status).empty());
    EXPECT_EQ(status, kHeDone) << "no suggestion is not a failure";
}

TEST(HebrewSuggest, EqualPenaltiesComeInByteOrderAndSixteenAreKept) {
    // Not based on FIX-HE, so that the word asked for is itself missing from the lexicon.
    HebrewData d;
    // Listed with yod first although vav, 0x85, comes before yod, 0x89: the expected order cannot
    // come from the order of the entries.
    d.entries = {Entry("דגיר", 155), Entry("דגור", 155)};
    auto s = Open(d.Write());
    EXPECT_EQ(Suggest(**s, kWord), (std::vector<std::string>{Str(H("דגור")), Str(H("דגיר"))}));
    // Nineteen neighbours of one word (deletions, transpositions, vav and
    // yod insertions), all of penalty 8: the first 16 in byte order.
    const std::vector<uint8_t> w = H("דגרשת");
    std::vector<std::vector<uint8_t>> neighbours;
    // Five letters give five deletions and four exchanges of neighbours; the loop after this one
    // adds ten insertions, which makes nineteen.
    for (size_t i = 0; i < w.size(); ++i) {
        std::vector<uint8_t> x = w;
        x.erase(x.begin() + static_cast<long>(i));
        neighbours.push_back(x);
        if (i + 1 < w.size()) {
            x = w;
            std::swap(x[i], x[i + 1]);
            neighbours.push_back(x);
        }
    }
    // Starts at 1, so nothing is put before the first letter, and runs up to the size, which
    // appends.
    for (size_t at = 1; at <= w.size(); ++at) {
        for (uint8_t letter : {0x85, 0x89}) {
            std::vector<uint8_t> x = w;
            x.insert(x.begin() + static_cast<long>(at), letter);
            neighbours.push_back(x);
        }
    }
    HebrewData many;
    // Each neighbour becomes an entry of the same class, so that nothing but the byte order can
    // decide between them.
    for (const auto& x : neighbours) many.entries.push_back(HeEntryDesc{x, 155, 0, {}, {}});
    auto m = Open(many.Write());
    ASSERT_EQ(m->status, kHeDone);
    uint16_t status = 0;
    const std::vector<std::string> got = Suggest(**m, w, &status);
    EXPECT_EQ(status, kHeDone) << "more than 16 found: the 16 best, not a failure";
    EXPECT_EQ(got.size(), kHeMaxSuggestions);
    // std::string compares its characters as unsigned bytes, so this is byte order even for
    // letters from 0x80 up.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
}

// ---- Lookup index -----------------------------------------------------------

// Every answer of the speller's fronts for `word`, as bytes: HeVerifyWord
// in two modes, commands 3 and 4 in modes 0 to 3 with the word they give
// back and the records of command 3, and with `suggest` the corrections.
std::string Answers(HeContext& c, const std::vector<uint8_t>& word, bool suggest) {
    std::string out;
    // Appends raw bytes, so that two spellers agree exactly when the two strings are equal.
    auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    for (char mode : {'a', 'v'}) {
        const Verdict v = Verify(c, word, mode);
        put(&v.answer, 2);
        put(&v.status, 2);
    }
    for (uint16_t command : {uint16_t{kHeVerify}, uint16_t{kHeAnalyse}}) {
        for (uint16_t mode = 0; mode <= 3; ++mode) {
            HeResultArea area;
            std::vector<uint8_t> after;
            const uint16_t status = Command(c, command, word, mode, &area, &after);
            put(&status, 2);
            put(after.data(), after.size());
            // The area is not initialised, and command 3 is the one that fills it; after the other
            // command there is nothing to read.
            if (command != kHeAnalyse) continue;
            put(&area.count, 2);
            for (uint16_t i = 0; i < area.count && i < kHeMaxRecords; ++i) {
                // The fields are appended one at a time because a whole record could bring in
                // padding bytes, whose values mean nothing.
                const HeRecord& r = area.records[i];
                put(r.word, sizeof r.word);
                put(&r.kind, 1);
                put(r.prefix, sizeof r.prefix);
                put(r.lemma, sizeof r.lemma);
                put(r.features, sizeof r.features);
                put(r.written, sizeof r.written);
                put(&r.marker, 1);
                put(r.root, sizeof r.root);
                put(&r.value, sizeof r.value);
            }
        }
    }
    // Asks for corrections within the lengths the speller takes.
    if (suggest && word.size() >= 2 && word.size() <= kHeMaxLetters) {
        // The bar keeps the words apart, so that "ab" and "c" do not read the same as "a" and
        // "bc".
        for (const std::string& g : Suggest(c, word)) out += g + '|';
    }
    return out;
}

// A lexicon of `perClass` entries of every class code from 1 to 212 (the
// ones no family takes among them) over a few letters, so that blocks and
// sub-ranges hold many entries of one first letter: texts of two to six
// letters, lemmas and alternative forms with a vav or yod more or less,
// coded forms; and words made of them: as written, after prefix letters,
// with endings, spelt with a vav or yod more or less, with a last letter
// that cannot end a word.
struct Generated {
    HebrewData data;
    // What to ask, in a fixed order: the caller picks the words that also get suggestions by their
    // position.
    std::vector<std::vector<uint8_t>> words;
};

Generated Generate(HebrewData base, unsigned seed, int perClass) {
    // Vav, yod and tav are listed twice among the sixteen and so come up twice as often as the
    // others, in 1 of 8 draws each.
    static const uint8_t kLetters[] = {0x80, 0x81, 0x83, 0x84, 0x85, 0x85, 0x89, 0x89, 0x8B,
                                       0x8C, 0x8E, 0x90, 0x97, 0x99, 0x9A, 0x9A};
    // Written with regular letters; the final form is put in once the ending is attached, so 89 8E
    // ends a word as 89 8D.
    static const std::vector<std::vector<uint8_t>> kEndings = {
        {0x89, 0x8E}, {0x85, 0x9A}, {0x9A}, {0x89}, {0x85}, {0x84}, {0x8B}, {0x89, 0x89}, {0x90, 0x85},
        {0x8B, 0x8E}, {0x9A, 0x89}, {0x89, 0x84, 0x8E}, {0x85, 0x9A, 0x89, 0x89}, {0x89, 0x89, 0x8B}, {0x8E}};
    static const std::vector<std::vector<uint8_t>> kPrefixes = {
        {0x84}, {0x85}, {0x81}, {0x8C}, {0x8E}, {0x99}, {0x85, 0x84}, {0x8B, 0x99}, {0x85, 0x8B, 0x99}, {0x8E, 0x84}};
    // The standard fixes this generator's sequence, and taking remainders avoids the library's
    // distributions, which may differ between implementations.
    std::mt19937 rng(seed);
    auto below = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    auto letters = [&](size_t n) {
        std::vector<uint8_t> w;
        for (size_t i = 0; i < n; ++i) w.push_back(kLetters[below(sizeof kLetters)]);
        return w;
    };
    // Gives a word one letter shorter or longer. The first letter is never touched, so the variant
    // stays with entries of the same first letter.
    auto vavOrYod = [&](std::vector<uint8_t> w) {
        // Takes out whichever letter stands at a random place from 1 on; a word of two letters
        // always grows instead, so two letters remain at least. Insertion may also happen at the
        // end, since its place runs from 1 to the size.
        if (w.size() > 2 && below(2) == 0) w.erase(w.begin() + 1 + static_cast<long>(below(w.size() - 1)));
        else w.insert(w.begin() + 1 + static_cast<long>(below(w.size())), below(2) == 0 ? 0x85 : 0x89);
        return w;
    };
    auto finalForm = [](std::vector<uint8_t> w) {
        // back() must not be called on an empty word.
        if (!w.empty()) w.back() = HeFinalForm(w.back());
        return w;
    };
    Generated g;
    g.data = std::move(base);
    for (unsigned cls = 1; cls <= 212; ++cls) {
        for (int k = 0; k < perClass; ++k) {
            HeEntryDesc e;
            // Two to six letters.
            e.word = letters(2 + below(5));
            e.classCode = static_cast<uint8_t>(cls);
            const size_t kind = below(8);
            // Of eight draws one gives coded forms, one an entry with a lemma of its own, and six
            // ordinary entries.
            e.formKind = kind == 0 ? 2 : kind == 1 ? 1 : 0;
            if (e.formKind == 1) e.lemma = vavOrYod(e.word);
            // Adds no form, one or two; the numbers run from 0 to 23 and are set whatever the
            // kind.
            for (size_t f = below(3); f > 0; --f) {
                HeFormDesc form{vavOrYod(e.word), static_cast<uint8_t>(below(24))};
                // Half of the coded forms get a yod at the end, so that some of them look like
                // words with an ending.
                if (e.formKind == 2 && below(2) == 0) form.word.push_back(0x89);
                e.forms.push_back(form);
            }
            g.data.entries.push_back(e);
        }
    }
    // The words of each new entry, filed under their keys as the entries
    // of a real lexicon are under the keys of the words they make.
    g.data.filings.resize(g.data.entries.size());
    // Starts after the base's entries: the last 212 * perClass are the new ones.
    for (size_t i = g.data.entries.size() - 212 * static_cast<size_t>(perClass); i < g.data.entries.size(); ++i) {
        const HeEntryDesc& e = g.data.entries[i];
        std::vector<std::vector<uint8_t>>& covers = g.data.filings[i].covers;
        // Two stems with five words each, so an entry gives ten words to ask for, and with three
        // entries to a class there are 6360.
        const std::vector<uint8_t> stems[] = {e.word, vavOrYod(e.word)};
        for (const std::vector<uint8_t>& stem : stems) {
            const std::vector<uint8_t> ending = Cat(stem, kEndings[below(kEndings.size())]);
            // The stem as it is written, the stem with its last letter left as drawn, which may be
            // one that cannot end a word, and the stem with an ending. These are asked for and
            // also filed under the entry.
            for (const std::vector<uint8_t>& w : {finalForm(stem), stem, finalForm(ending)}) {
                g.words.push_back(w);
                covers.push_back(w);
            }
            // Words with prefix letters are asked for but not filed.
            g.words.push_back(finalForm(Cat(kPrefixes[below(kPrefixes.size())], ending)));
            g.words.push_back(finalForm(Cat(kPrefixes[below(kPrefixes.size())], stem)));
        }
    }
    return g;
}

// Spellers over one section: as opened (with its lookup index), without
// the index, and without the index and the weighing of entries' forms (as
// if every entry its family rules let in were checked: the lookup's own
// steps), each answering as the last does.
void ExpectIndexKeepsEveryAnswer(const Generated& g, size_t suggestEvery) {
    const std::vector<uint8_t> section = g.data.Write();
    // Two contexts over the same bytes, so a difference in the answers can come from nothing but
    // the index.
    auto indexed = Open(section);
    auto plain = Open(section);
    ASSERT_EQ(indexed->status, kHeDone);
    ASSERT_EQ(plain->status, kHeDone);
    ASSERT_GT(HeLookupIndexBytes(**indexed), 0u);
    HeFreeLookupIndex(**plain);
    // Makes sure that the comparison below really runs without an index on one side.
    ASSERT_EQ(HeLookupIndexBytes(**plain), 0u);
    size_t found = 0;
    for (size_t i = 0; i < g.words.size(); ++i) {
        const std::vector<uint8_t>& w = g.words[i];
        // Corrections are compared for a sample: with 25 these are the words 0, 25, 50 and so on.
        const bool suggest = i % suggestEvery == 0;
        // The switch is not part of a context, so it acts on both spellers. It is off just for the
        // answer the others are measured against.
        HeEnableFormPreCheckForTest(false);
        const std::string expected = Answers(**plain, w, suggest);
        // Back on before the first assertion, because a failing ASSERT leaves the function and
        // would otherwise leave the pre-check off for later tests.
        HeEnableFormPreCheckForTest(true);
        ASSERT_EQ(Answers(**plain, w, suggest), expected) << Hex(w) << " without the index";
        ASSERT_EQ(Answers(**indexed, w, suggest), expected) << Hex(w) << " with the index";
        found += Verify(**plain, w).status == kHeDone ? 1 : 0;
    }
    // Guards the comparison itself: spellers that found nothing, or everything, could agree
    // without using much of the code. For 6360 words, found has to lie between 637 and 5723.
    EXPECT_GT(found, g.words.size() / 10) << "the words must reach the checkers";
    EXPECT_LT(found, g.words.size() - g.words.size() / 10) << "and the lookups that find nothing";
}

TEST(HebrewIndex, EveryClassAnswersWithTheIndexWhatItAnswersWithout) {
    // Two seeds give two different lexicons; the trace names the one that failed.
    for (unsigned seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        ExpectIndexKeepsEveryAnswer(Generate(FixHe(), seed, 3), 25);
    }
}

TEST(HebrewIndex, TheSecondChanceOverRootsAnswersWithTheIndexWhatItAnswersWithout) {
    // One entry to a class is enough here, as the words added below are what this test is about.
    Generated g = Generate(FixHer(), 3, 1);
    for (std::string_view w : {"מדבר", "ובמדבר", "הלכתי", "שהלכנו", "התלבש", "מתלבשת", "הצטלם", "יכתבו"}) {
        // Added at the end, so the first of them is at 2120 and, with suggestions for every tenth
        // word, gets its corrections compared too.
        g.words.push_back(H(w));
    }
    ExpectIndexKeepsEveryAnswer(g, 10);
}

// ---- Through NlpEntry -------------------------------------------------------

TEST_F(HebrewEntryTest, VerificationAndSuggestionInCodePage862) {
    const uint8_t he = OpenHebrew("he.dic", Families().Write());
    ASSERT_NE(he, 0);
    // The open must also have attached the speller's data to the dictionary, not just read its
    // word list.
    EXPECT_NE(Slot(he).descriptor->engineData, nullptr);
    // At this level an alternative spelling counts as correct: "שלם" gives NLP_RC_OK, where the
    // speller itself answers kHeReserved.
    const struct {
        std::vector<uint8_t> word;
        uint16_t status;
    } cases[] = {
        {kWord, NLP_RC_OK},          {Cat({0x99, 0x81}, kWord), NLP_RC_OK}, {{0x83, 0x82, 0x97}, NLP_RC_NOT_FOUND},
        {H("שלם"), NLP_RC_OK},       {H("כותבים"), NLP_RC_OK},             {H("ספרק"), NLP_RC_NOT_FOUND},
    };
    std::vector<std::string> texts;
    for (const auto& k : cases) texts.push_back(Str(k.word));
    Words words(texts);
    uint8_t output[512];
    NlpRequest r = WordRequest(NLP_FN_VERIFY, words, he, output, sizeof output);
    r.verifySwitch = 1;
    Submit(r);
    // One request asks about all the words, and each record carries its own status, so found and
    // unknown words can stand side by side.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(words.records[i].status, cases[i].status) << texts[i];

    Words wrong({Str({0x83, 0x82, 0x97})});
    uint8_t suggestions[1024];
    NlpRequest s = WordRequest(NLP_FN_SUGGEST, wrong, he, suggestions, sizeof suggestions);
    ASSERT_EQ(Submit(s), NLP_RC_OK);
    // A word in the output is a length byte followed by its letters, here 3 and then 83 82 98.
    const std::string record = std::string(1, 3) + Str(kWord);
    // Cut to the bytes the request reports as used, so that nothing left over in the buffer can
    // match.
    const std::string used(reinterpret_cast<const char*>(suggestions), s.outputUsed);
    EXPECT_NE(used.find(record), std::string::npos) << "דגר is among the corrections";
    EXPECT_EQ(Close(he), NLP_RC_OK);
    std::vector<uint8_t> damaged = Families().Write();
    // Puts 600 in the section's first number, where anything below 676 is refused, and the whole
    // dictionary then fails to open.
    put32be(damaged.data(), 600);
    EXPECT_EQ(OpenHebrew("bad.dic", damaged), 0);
}

TEST(HebrewLetters, TheCodeTableAndItsInverse) {
    for (unsigned b = 0; b < 256; ++b) {
        const uint8_t code = HeLetterCodeOf(static_cast<uint8_t>(b));
        // Code 0 stands for a byte without a code and has no way back. For the rest the inverse
        // must return the same byte, so no two bytes can share a code.
        if (code != 0) {
            EXPECT_EQ(HeCp862Of(code), b) << b;
        }
    }
    // The two ends of the alphabet: 0x80 to 0x9A and 81 to 107 both span 27 values.
    EXPECT_EQ(HeLetterCodeOf(0x80), 81);
    EXPECT_EQ(HeLetterCodeOf(0x9A), 107);
    // The apostrophe and the quotation mark have codes outside the letters' range, while a Latin
    // letter has none.
    EXPECT_EQ(HeLetterCodeOf(0x27), 27);
    EXPECT_EQ(HeLetterCodeOf(0x22), 127);
    EXPECT_EQ(HeLetterCodeOf(0x41), 0);
    EXPECT_EQ(HeCp862Of(1), 0);
}

}  // namespace
}  // namespace nlp::test
