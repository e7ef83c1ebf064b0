// The word-list reader (dict/word_list.h) over dictionaries written by the
// builder, and over hand-made bytes for the codings a reader must get right
// on its own: entry heads, endings, sync trailers, block keys, the index,
// and the bounds that keep a broken file from being read outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/word_list.h"
#include "nlp.h"
#include "tools/dict_builder.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

struct Walked {
    std::string word;
    uint32_t entry{};
    uint32_t block{};
    uint32_t nibble{};
    uint32_t keep{};
    bool generated{};
};

WordListView ViewOf(const BuiltDictionary& built) {
    WordListView view{};
    EXPECT_TRUE(DicMakeWordListView(built.bytes.data(), built.bytes.size(), &view));
    return view;
}

std::vector<Walked> Walk(const BuiltDictionary& built, bool expand, uint16_t* status = nullptr) {
    std::vector<Walked> out;
    WordListView view = ViewOf(built);
    uint16_t result = DicWalkWordList(view, expand, [&](const WalkedEntry& e) {
        out.push_back({Spelling(e.word->codes, e.word->length), e.entryNumber, e.block, e.nibble, e.keep,
                       e.generated});
        return true;
    });
    if (status != nullptr) *status = result;
    return out;
}

std::vector<std::string> Entries(const std::vector<Walked>& walked) {
    std::vector<std::string> words;
    for (const Walked& w : walked) {
        if (!w.generated) words.push_back(w.word);
    }
    return words;
}

uint8_t NibbleAt(const std::vector<uint8_t>& bytes, size_t blockStart, uint32_t nibble) {
    uint8_t byte = bytes[blockStart + nibble / 2];
    return nibble % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

struct RoundTripCase {
    const char* what{};
    DictRecipe recipe;
};

TEST(WordListTest, EveryBuiltWordListReadsBackInFileOrderWithConsecutiveEntryNumbers) {
    DictRecipe multiBlock;
    multiBlock.blockSize = 64;
    multiBlock.words = GeneratedWords(300, 5);
    DictRecipe endingCoded = multiBlock;
    endingCoded.endingEntries = true;
    DictRecipe dated = multiBlock;
    dated.version = 23;
    dated.date = "06/17/91";
    dated.syncEvery = 3;
    DictRecipe mixed;
    mixed.keyLength = 0;
    mixed.words = {{"Zulu", {}}, {"zulu", {}}, {"o'clock", {}}, {"x-ray", {}}, {"1990s", {}}, {"a", {}}};
    DictRecipe tinyBlocks;
    tinyBlocks.blockSize = 16;
    tinyBlocks.keyLength = 5;
    tinyBlocks.words = GeneratedWords(40, 3);
    const RoundTripCase cases[] = {
        {"many blocks", multiBlock},   {"ending-coded entries", endingCoded}, {"dated, sync points", dated},
        {"mixed codes, no keys", mixed}, {"16-byte blocks", tinyBlocks},
    };
    for (const RoundTripCase& c : cases) {
        BuiltDictionary built = BuildDictionary(c.recipe);
        uint16_t status = 0;
        std::vector<Walked> walked = Walk(built, false, &status);
        EXPECT_EQ(status, NLP_RC_OK) << c.what;
        EXPECT_EQ(Entries(walked), built.fileOrder) << c.what;
        for (size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(walked[i].entry, i + 1) << c.what << " " << i;
    }
}

TEST(WordListTest, FileOrderIsByFoldedCodesThenOwnCodes) {
    DictRecipe recipe;
    recipe.words = {{"bz", {}}, {"Ba", {}}, {"ba", {}}, {"b", {}}, {"a", {}}};
    EXPECT_EQ(BuildDictionary(recipe).fileOrder, (std::vector<std::string>{"a", "b", "ba", "Ba", "bz"}));
}

TEST(WordListTest, EndingListsGenerateTheirFormsWithEachOperation) {
    DictRecipe recipe;
    recipe.words = {
        {"stop", {"stopped", "stops"}},  // repeat the last character, then append
        {"tablet", {"tablts"}},          // remove the character before the last (past the codes a list keeps)
        {"walked", {"walking", "walkers"}},  // remove two, append
    };
    BuiltDictionary built = BuildDictionary(recipe);
    std::vector<Walked> walked = Walk(built, true);
    std::vector<std::string> all;
    for (const Walked& w : walked) all.push_back(w.word);
    EXPECT_EQ(all, (std::vector<std::string>{"stop", "stopped", "stops", "tablet", "tablts", "walked", "walking",
                                             "walkers"}));
    for (const Walked& w : walked) {
        if (w.generated) {
            EXPECT_NE(w.entry, 0u);
        }
    }
    EXPECT_EQ(Entries(walked), (std::vector<std::string>{"stop", "tablet", "walked"}));
}

// Hand-made ending records: u8 n, u8 operation, n codes.
TEST(WordListTest, EndingOperationsChangeTheWordAsRecorded) {
    struct Case {
        const char* word{};
        uint8_t operation{};
        const char* added{};
        const char* expected{};   // null: the ending does not apply
    } cases[] = {
        {"stop", 0x10, "ed", "stopped"}, {"tab", 0x20, "s", "tbs"},  {"walked", 2, "ing", "walking"},
        {"go", 0, "es", "goes"},         {"a", 0x20, "", nullptr},   {"", 0x10, "x", nullptr},
        {"ab", 3, "", nullptr},          {"ab", 2, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image(kDictHeaderSize + 2 + 2 + 80, 0);
        const size_t table = kDictHeaderSize;
        const size_t record = table + 2;
        std::vector<uint8_t> added = Codes(c.added);
        put16be(image.data() + table, static_cast<uint16_t>(record));
        image[record] = static_cast<uint8_t>(added.size());
        image[record + 1] = c.operation;
        std::copy(added.begin(), added.end(), image.begin() + static_cast<long>(record) + 2);
        WordListView view{};
        view.base = image.data();
        view.extent = image.size();
        view.endingTable = table;
        DictWord word{};
        std::vector<uint8_t> codes = Codes(c.word);
        word.length = static_cast<uint32_t>(codes.size());
        std::copy(codes.begin(), codes.end(), word.codes);
        bool applied = DicApplyEnding(view, 0, &word);
        EXPECT_EQ(applied, c.expected != nullptr) << c.word << " op " << int(c.operation);
        if (applied) {
            EXPECT_EQ(Spelling(word.codes, word.length), c.expected) << c.word;
        } else {
            EXPECT_EQ(Spelling(word.codes, word.length), c.word) << "a refused ending changes nothing";
        }
    }
}

TEST(WordListTest, EndingsOutsideTheImageOrBeyondTheWordBufferAreRefused) {
    std::vector<uint8_t> image(kDictHeaderSize + 8, 0);
    WordListView view{};
    view.base = image.data();
    view.extent = image.size();
    DictWord word{};
    word.length = kMaxWordCodes;
    EXPECT_FALSE(DicApplyEnding(view, 0, &word)) << "no ending table";
    view.endingTable = kDictHeaderSize;
    put16be(image.data() + kDictHeaderSize, static_cast<uint16_t>(kDictHeaderSize + 4));
    image[kDictHeaderSize + 4] = 1;  // one code appended to a full word
    EXPECT_FALSE(DicApplyEnding(view, 0, &word));
    EXPECT_FALSE(DicApplyEnding(view, 4, &word)) << "slot 4 lies beyond the image";
    image[kDictHeaderSize + 4] = 9;  // nine codes, the image holds two more bytes
    word.length = 1;
    EXPECT_FALSE(DicApplyEnding(view, 0, &word));
    EndingList list;
    EXPECT_FALSE(DicEndingList(view, 0, &list)) << "no ending-list table";
}

struct HeadCase {
    const char* what{};
    std::vector<uint8_t> nibbles;
    EntryHeadRead read;
    uint32_t keep{};
    uint32_t count{};
    bool literal{};
    bool hasList{};
    uint32_t list{};
    uint32_t consumed{};
};

TEST(WordListTest, EntryHeadsReadKeepCountFlagsAndExtensions) {
    const HeadCase cases[] = {
        {"keep 9 is 7 then 2", {7, 2, 8 | 2}, EntryHeadRead::kEntry, 9, 2, true, false, 0, 3},
        {"keep 22 is 7, 15, 0", {7, 15, 0, 8 | 1}, EntryHeadRead::kEntry, 22, 1, true, false, 0, 4},
        {"count 7 extended", {1, 8 | 7, 3}, EntryHeadRead::kEntry, 1, 10, true, false, 0, 3},
        {"ending-coded", {3, 5}, EntryHeadRead::kEntry, 3, 5, false, false, 0, 2},
        {"ending list 16", {8 | 3, 8 | 2, 15, 1}, EntryHeadRead::kEntry, 3, 2, true, true, 16, 4},
        {"block end", {0, 0}, EntryHeadRead::kBlockEnd, 0, 0, false, false, 0, 2},
        {"marker entry", {0, 8}, EntryHeadRead::kMarker, 0, 0, true, false, 0, 2},
        {"runs off the block", {7, 15, 15}, EntryHeadRead::kMalformed, 0, 0, false, false, 0, 3},
        {"list number runs off", {8 | 1, 8 | 1, 15}, EntryHeadRead::kMalformed, 0, 0, false, false, 0, 3},
    };
    for (const HeadCase& c : cases) {
        std::vector<uint8_t> bytes((c.nibbles.size() + 1) / 2, 0);
        for (size_t i = 0; i < c.nibbles.size(); ++i) {
            bytes[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? c.nibbles[i] << 4 : c.nibbles[i]);
        }
        NibbleCursor cursor{bytes.data(), 0, static_cast<uint32_t>(c.nibbles.size())};
        EntryHead head;
        EXPECT_EQ(DicReadEntryHead(cursor, &head), c.read) << c.what;
        EXPECT_EQ(cursor.next, c.consumed) << c.what;
        if (c.read != EntryHeadRead::kEntry) continue;
        EXPECT_EQ(head.keep, c.keep) << c.what;
        EXPECT_EQ(head.count, c.count) << c.what;
        EXPECT_EQ(head.literal, c.literal) << c.what;
        EXPECT_EQ(head.hasList, c.hasList) << c.what;
        EXPECT_EQ(head.list, c.list) << c.what;
    }
}

TEST(WordListTest, BuilderCodesLongKeepsWithExtensionNibbles) {
    DictRecipe recipe;
    recipe.words = {{"abcdefghijklmnopqrstuva", {}}, {"abcdefghijklmnopqrstuvb", {}}, {"abcdefghiz", {}}};
    BuiltDictionary built = BuildDictionary(recipe);
    std::vector<Walked> walked = Walk(built, false);
    ASSERT_EQ(walked.size(), 3u);
    const size_t blockStart = size_t{walked[1].block} * built.blockSize;
    ASSERT_EQ(walked[1].keep, 22u);
    EXPECT_EQ(NibbleAt(built.bytes, blockStart, walked[1].nibble), 7);
    EXPECT_EQ(NibbleAt(built.bytes, blockStart, walked[1].nibble + 1), 15);
    EXPECT_EQ(NibbleAt(built.bytes, blockStart, walked[1].nibble + 2), 0);
    ASSERT_EQ(walked[2].keep, 9u);
    EXPECT_EQ(NibbleAt(built.bytes, blockStart, walked[2].nibble), 7);
    EXPECT_EQ(NibbleAt(built.bytes, blockStart, walked[2].nibble + 1), 2);
}

TEST(WordListTest, ACodeOutsideTheCharacterTableCostsFourNibbles) {
    DictRecipe recipe;
    // Thirty codes appear twice; '9' once, so the table has no room for it.
    for (const char* w : {"aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk", "ll", "mm", "nn",
                          "oo", "pp", "qq", "rr", "ss", "tt", "uu", "vv", "ww", "xx", "yy", "zz", "00", "11",
                          "22", "33", "9"}) {
        recipe.words.push_back({w, {}});
    }
    BuiltDictionary built = BuildDictionary(recipe);
    std::vector<Walked> walked = Walk(built, false);
    ASSERT_EQ(walked.back().word, "9");
    const size_t blockStart = size_t{walked.back().block} * built.blockSize;
    const uint32_t at = walked.back().nibble;
    const std::vector<uint8_t> expected = {0, 8 | 1, 15, 15, 73 >> 4, 73 & 15, 0, 0};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(NibbleAt(built.bytes, blockStart, at + static_cast<uint32_t>(i)), expected[i]) << i;
    }
}

TEST(WordListTest, SyncTrailersPointAtKeepZeroEntriesWithTheirEntryNumbers) {
    DictRecipe recipe;
    recipe.version = 23;
    recipe.date = "12/01/95";
    recipe.blockSize = 96;
    recipe.syncEvery = 4;
    recipe.words = GeneratedWords(200, 6);
    BuiltDictionary built = BuildDictionary(recipe);
    WordListView view = ViewOf(built);
    std::vector<Walked> walked = Walk(built, false);
    size_t points = 0;
    for (uint32_t b = built.headerBlocks; b < built.headerBlocks + built.wordListBlocks; ++b) {
        const uint8_t* block = DicBlock(view, b);
        ASSERT_NE(block, nullptr);
        SyncPoint sync[kSyncTriples];
        size_t n = DicReadSyncPoints(block, view.blockSize, sync);
        EXPECT_GE(n, 1u) << "block " << b;
        for (size_t i = 0; i < n; ++i) {
            ++points;
            bool found = false;
            for (const Walked& w : walked) {
                if (w.block != b || w.nibble != sync[i].nibble) continue;
                found = true;
                EXPECT_EQ(w.keep, 0u);
                EXPECT_EQ(w.entry, get24be(block) + sync[i].delta);
            }
            EXPECT_TRUE(found) << "block " << b << " point " << i;
            if (i > 0) {
                EXPECT_GT(sync[i].nibble, sync[i - 1].nibble) << "triples in block order";
            }
        }
    }
    EXPECT_GT(points, built.wordListBlocks);

    DictRecipe undated = recipe;
    undated.date = "06/16/91";
    BuiltDictionary plain = BuildDictionary(undated);
    WordListView plainView = ViewOf(plain);
    SyncPoint sync[kSyncTriples];
    EXPECT_EQ(DicReadSyncPoints(DicBlock(plainView, plain.headerBlocks), plainView.blockSize, sync), 0u);
}

TEST(WordListTest, BlockKeysHoldCodesTwoToKPlusOneOfEachBlocksFirstWord) {
    DictRecipe recipe;
    recipe.blockSize = 16;
    recipe.keyLength = 3;
    for (char c = 'a'; c <= 'p'; ++c) recipe.words.push_back({std::string("aaaa") + c, {}});
    for (const char* w : {"abcd", "abce", "bcd", "bcde", "bcdf", "bcdg", "bcdh", "bcdi", "c"}) {
        recipe.words.push_back({w, {}});
    }
    BuiltDictionary built = BuildDictionary(recipe);
    ASSERT_GT(built.wordListBlocks, 3u);
    WordListView view = ViewOf(built);
    std::vector<Walked> walked = Walk(built, false);
    std::string lastOfPrevious;
    int runs = 0;
    for (uint32_t b = built.headerBlocks; b < built.headerBlocks + built.wordListBlocks; ++b) {
        const Walked* first = nullptr;
        const Walked* last = nullptr;
        for (const Walked& w : walked) {
            if (w.block != b) continue;
            if (first == nullptr) first = &w;
            last = &w;
        }
        ASSERT_NE(first, nullptr);
        const uint8_t* key = DicBlockKey(view, b);
        ASSERT_NE(key, nullptr);
        std::vector<uint8_t> codes = Codes(first->word);
        codes.resize(4, 0);
        EXPECT_EQ(key[0] & 0x7F, codes[1]) << first->word;
        EXPECT_EQ(key[1], codes[2]) << first->word;
        EXPECT_EQ(key[2], codes[3]) << first->word;
        const bool run = !lastOfPrevious.empty() && lastOfPrevious.compare(0, 4, first->word, 0, 4) == 0 &&
                         lastOfPrevious.size() >= 4 && first->word.size() >= 4;
        EXPECT_EQ((key[0] & 0x80) != 0, run) << first->word << " after " << lastOfPrevious;
        runs += run ? 1 : 0;
        lastOfPrevious = last->word;
    }
    EXPECT_GT(runs, 0);
    EXPECT_LT(runs, static_cast<int>(built.wordListBlocks) - 1);
    EXPECT_EQ(DicBlockKey(view, built.headerBlocks - 1), nullptr) << "header blocks have no key";
}

TEST(WordListTest, TheIndexHasARecordPerFirstCodeAndAClosingRecordOnlyWhenAskedFor) {
    DictRecipe recipe;
    recipe.words = {{"apple", {}}, {"Apply", {}}, {"bee", {}}, {"cat", {}}, {"cow", {}}};
    EXPECT_EQ(ViewOf(BuildDictionary(recipe)).indexCount, 3) << "exactly the stated records";
    recipe.closingRecord = true;
    BuiltDictionary built = BuildDictionary(recipe);
    WordListView view = ViewOf(built);
    ASSERT_EQ(view.indexCount, 4);
    EXPECT_EQ(view.wordListEnd, built.headerBlocks + built.wordListBlocks);
    const uint8_t codes[] = {1, 2, 3, 0xFF};
    std::vector<Walked> walked = Walk(built, false);
    const size_t firsts[] = {0, 2, 3};
    for (uint16_t r = 0; r < 3; ++r) {
        IndexRecord record = DicIndexRecord(view, r);
        EXPECT_EQ(record.code, codes[r]);
        EXPECT_EQ(record.block, walked[firsts[r]].block);
        EXPECT_EQ(record.nibble, walked[firsts[r]].nibble);
        EXPECT_EQ(record.entry, walked[firsts[r]].entry);
    }
    IndexRecord closing = DicIndexRecord(view, 3);
    EXPECT_EQ(closing.code, 0xFF);
    EXPECT_EQ(closing.block, built.headerBlocks + built.wordListBlocks);
    EXPECT_EQ(closing.nibble, kFirstEntryNibble);
    EXPECT_EQ(closing.entry, 6u);
}

// Building an entry over the previous word in place: literals read whole
// where the block surely holds them and one by one near its end, and a
// block that runs out inside a literal leaves the previous word as it was.
TEST(WordListTest, EntriesBuiltInPlaceMatchTheCopyingBuildAndFailCleanly) {
    DictRecipe recipe;
    recipe.blockSize = 64;
    recipe.words = GeneratedWords(300, 6);
    const BuiltDictionary built = BuildDictionary(recipe);
    const WordListView view = ViewOf(built);
    for (uint32_t b = built.headerBlocks; b < built.headerBlocks + built.wordListBlocks; ++b) {
        const uint8_t* block = DicBlock(view, b);
        ASSERT_NE(block, nullptr);
        NibbleCursor copying{block, kFirstEntryNibble, 2u * (view.blockSize - 1u)};
        DictWord previous{};
        DictWord inPlace{};
        for (;;) {
            EntryHead head;
            NibbleCursor headCursor = copying;
            if (DicReadEntryHead(copying, &head) != EntryHeadRead::kEntry) break;
            DicReadEntryHead(headCursor, &head);
            DictWord copied;
            NibbleCursor inPlaceCursor = headCursor;
            ASSERT_TRUE(DicBuildEntryWord(view, copying, head, previous, &copied));
            ASSERT_TRUE(DicExtendEntryWord(view, inPlaceCursor, head, &inPlace));
            ASSERT_EQ(inPlaceCursor.next, copying.next);
            ASSERT_EQ(Spelling(inPlace.codes, inPlace.length), Spelling(copied.codes, copied.length));
            // The same entry with the block ending at each nibble of its literals.
            for (uint32_t end = headCursor.next; end < copying.next; ++end) {
                DictWord kept = previous;
                NibbleCursor cut{block, headCursor.next, end};
                EXPECT_FALSE(DicExtendEntryWord(view, cut, head, &kept));
                EXPECT_EQ(kept.length, previous.length);
                EXPECT_EQ(Spelling(kept.codes, kept.length), Spelling(previous.codes, previous.length));
            }
            previous = copied;
        }
    }
}

// Broken entries end the walk with NLP_RC_BAD_FORMAT, never outside the
// image: each case breaks one bound of a built dictionary.
TEST(WordListTest, BrokenEntriesAreRefusedInsideTheirBounds) {
    DictRecipe recipe;
    recipe.blockSize = 64;
    recipe.endingEntries = true;
    recipe.words = GeneratedWords(40, 5);
    recipe.words[3].forms = {recipe.words[3].word + "s"};
    const BuiltDictionary base = BuildDictionary(recipe);
    const std::vector<Walked> walked = Walk(base, false);
    const size_t firstBlock = size_t{base.headerBlocks} * base.blockSize;
    const uint32_t last = static_cast<uint32_t>(base.bytes.size());

    struct Case {
        const char* what{};
        void (*change)(BuiltDictionary&, size_t firstBlock, uint32_t end);
    } cases[] = {
        {"keep beyond the previous word",
         [](BuiltDictionary& b, size_t at, uint32_t) { b.bytes[at + 3] = 0x19; }},  // keep 1 on a block's first entry
        {"nibble numbers run to the end of the block",
         [](BuiltDictionary& b, size_t at, uint32_t) { std::memset(&b.bytes[at + 3], 0xFF, b.blockSize - 3); }},
        {"literal count beyond the word buffer",
         [](BuiltDictionary& b, size_t at, uint32_t) {
             const uint8_t run[] = {0x0F, 0xFF, 0xFF, 0xFF, 0xF1};  // keep 0, literal count 7 + 106
             std::memcpy(&b.bytes[at + 3], run, sizeof run);
         }},
        {"ending table at the end of the image",
         [](BuiltDictionary& b, size_t, uint32_t end) { b.Set16(hdr::kEndingTable, static_cast<uint16_t>(end - 1)); }},
        {"ending-list table at the end of the image",
         [](BuiltDictionary& b, size_t, uint32_t end) { b.Set16(hdr::kEndingLists, static_cast<uint16_t>(end - 1)); }},
        {"ending removes more than the word",
         [](BuiltDictionary& b, size_t, uint32_t) {
             size_t record = get16be(b.bytes.data() + get16be(b.bytes.data() + hdr::kEndingTable));
             b.bytes[record + 1] = 60;
         }},
    };
    ASSERT_LT(last, 0x10000u);
    for (const Case& c : cases) {
        BuiltDictionary broken = base;
        c.change(broken, firstBlock, last);
        uint16_t status = 0;
        Walk(broken, true, &status);
        EXPECT_EQ(status, NLP_RC_BAD_FORMAT) << c.what;
    }
    EXPECT_FALSE(walked.empty());
}

}  // namespace
}  // namespace nlp::test
