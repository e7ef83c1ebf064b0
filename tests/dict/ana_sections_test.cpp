// The grammar-section decoders on in-memory images written by
// tools/grammar_sections: nibble numbers, hit lists with runs,
// senses and sorting, hit positions, rule sets with aliases, selectors,
// attributes and raw tails, class records and tag lists, and damage.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "dict/ana_sections.h"
#include "tools/dict_builder.h"
#include "tools/grammar_sections.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// Builds a small dictionary in memory, appends one or two encoded sections to it and checks what
// the decoders read back. A test starts from Base, calls an Append function, and reads through the
// image made by ImageOf. That image takes the address and size of the bytes at the time of the
// call, so sections are appended first and the built dictionary must outlive the image. Lookups
// take numbers for entry, sense or rule set, and the damage tests overwrite bytes in a copy before
// reading. The nibble tests go below this level and read a single raw block through a page window.
BuiltDictionary Base(uint16_t blockSize = 64) {
    DictRecipe recipe;
    recipe.blockSize = blockSize;
    recipe.marker = 0x20;
    for (const char* w : {"box", "cat", "city", "dog", "go", "mouse", "stop", "walk"}) recipe.words.push_back({w, {}});
    return BuildDictionary(recipe);
}

AnaImage ImageOf(const BuiltDictionary& built) {
    AnaImage image{built.bytes.data(), built.bytes.size(), built.blockSize, CharTableOf(built)};
    return image;
}

// The status must be NLP_RC_OK even where the result is empty or the section is damaged, because
// an empty list is reported through the count alone. The count starts at 99, so an empty vector
// proves that the decoder wrote the zero itself.
std::vector<AnaReference> Hits(const BuiltDictionary& built, uint32_t entry, uint16_t sense) {
    AnaReference refs[kMaxReferences];
    uint16_t count = 99;
    EXPECT_EQ(AnaReadHitList(ImageOf(built), entry, sense, refs, &count), NLP_RC_OK);
    return std::vector<AnaReference>(refs, refs + count);
}

// Keeps the order of the references, so comparing the result checks their order as well as which
// rule sets were found.
std::vector<uint16_t> RuleSets(const std::vector<AnaReference>& refs) {
    std::vector<uint16_t> out;
    for (const AnaReference& r : refs) out.push_back(r.ruleSet);
    return out;
}

// A window over raw bytes of one block.
struct RawWindow {
    std::vector<uint8_t> image;
    PageWindow window{};
    explicit RawWindow(std::vector<uint8_t> bytes) : image(std::move(bytes)) {
        // Pads with zeros, or cuts, to exactly one block of 64 bytes, so block 0 is the whole
        // image and the bytes after the given ones read as zero.
        image.resize(64, 0);
        AnaImage i{image.data(), image.size(), 64, nullptr};
        window.continuation = AnaContinue::kNone;
        EXPECT_EQ(AnaFetchPage(i, 0, kRuleSetModeAnalysis, window), NLP_RC_OK);
    }
};

TEST(AnaNibbles, NumbersAndAlignedBytes) {
    RawWindow raw({0xFF, 0x0F, 0xF0, 0x3A, 0xBC, 0xFF});
    PageWindow& w = raw.window;
    // A nibble of 15 adds 15 and carries on, and a smaller one ends the number. The bytes split
    // into F F 0, F F 0, 3, A B and C, and each read starts where the one before stopped, so the
    // order of these calls matters.
    EXPECT_EQ(AnaReadNibbleNumber(w), 30u);  // 15, 15, 0
    EXPECT_EQ(AnaReadNibbleNumber(w), 15u + 15u + 0u);  // 15, 15, 0 again (from 0x0F, 0xF0)
    EXPECT_EQ(AnaNextNibble(w), 3);
    EXPECT_EQ(AnaReadAlignedByte(w), 0xAB);  // low nibble of one byte, high of the next
    EXPECT_EQ(AnaNextNibble(w), 0xC);
    // Byte numbers follow the same rule with whole bytes: 255 carries on and a smaller byte ends
    // the number. A second window is used so that reading starts at byte 0 again.
    RawWindow number({0xFF, 0x03});
    EXPECT_EQ(AnaReadByteNumber(number.window), 258u);  // 255, 3
    EXPECT_FALSE(number.window.damaged);
}

TEST(AnaNibbles, ReadingPastTheBlockIsDamage) {
    // With 0xFF throughout, none of the 128 nibbles can end a number, so the read is bound to
    // reach the end of the block.
    std::vector<uint8_t> image(64, 0xFF);
    AnaImage i{image.data(), image.size(), 64, nullptr};
    PageWindow w{};
    w.continuation = AnaContinue::kNone;
    ASSERT_EQ(AnaFetchPage(i, 0, kRuleSetModeAnalysis, w), NLP_RC_OK);
    AnaReadNibbleNumber(w);  // all nibbles 15: runs off the block
    EXPECT_TRUE(w.damaged);
    // Block 1 would start at offset 64, which is already the size of the image.
    EXPECT_EQ(AnaFetchPage(i, 1, kRuleSetModeAnalysis, w), NLP_RC_NO_ENTRY);
}

TEST(AnaHitLists, DefaultListsRunsAndOrdinals) {
    BuiltDictionary built = Base();
    // Entries 2..: 2 {1, 5#1}; 3-5 share {3}; 6 {20}; 7 {2}.
    AppendHitSection(built, 2,
                     {HitEntry{{{1}, {5, 1}}, {}, 0}, HitEntry{{{3}}, {}, 2}, HitEntry{{{20}}, {}, 0},
                      HitEntry{{{2}}, {}, 0}});
    EXPECT_TRUE(Hits(built, 1, 0).empty());  // before the first entry of page 0
    const auto two = Hits(built, 2, 0);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].ruleSet, 5);
    EXPECT_EQ(two[1].ordinal, 1);
    EXPECT_EQ(two[1].isDefault, 1);
    for (uint32_t e : {3u, 4u, 5u}) EXPECT_EQ(RuleSets(Hits(built, e, 0)), std::vector<uint16_t>{3}) << e;
    EXPECT_EQ(RuleSets(Hits(built, 6, 0)), std::vector<uint16_t>{20});  // a = 3 + 15 + bytes
    EXPECT_EQ(RuleSets(Hits(built, 7, 0)), std::vector<uint16_t>{2});
}

// The first number of a group is how many senses it covers, and the numbers add up from sense 1:
// sizes 1 and 2 cover sense 1 and then senses 2 to 3. Sense 0 and a sense beyond the groups read
// the default list.
TEST(AnaHitLists, SenseGroupsChooseTheirLists) {
    BuiltDictionary built = Base();
    HitEntry entry{{{1}, {2}}, {}, 0};
    entry.groups = {SenseGroup{1, GroupList::kMore, {{1}}},        // sense 1: rule set 1 only
                    SenseGroup{2, GroupList::kMore, {{3}, {2}}}};  // senses 2-3
    HitEntry last{{{4}}, {SenseGroup{1, GroupList::kLast, {{5}}}}, 0};  // the last list keeps the default
    AppendHitSection(built, 1, {entry, last});
    EXPECT_EQ(RuleSets(Hits(built, 1, 0)), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(RuleSets(Hits(built, 1, 1)), (std::vector<uint16_t>{1}));
    const auto three = Hits(built, 1, 3);
    EXPECT_EQ(RuleSets(three), (std::vector<uint16_t>{3, 2}));
    // A reference from a group's own list is not marked as default, unlike those read for sense 0.
    EXPECT_EQ(three[0].isDefault, 0);
    EXPECT_EQ(RuleSets(Hits(built, 1, 4)), (std::vector<uint16_t>{1, 2}));  // past the groups: the default
    // With kLast the group's list comes first and the entry's default list follows it, which gives
    // 5 and then 4.
    EXPECT_EQ(RuleSets(Hits(built, 2, 1)), (std::vector<uint16_t>{5, 4}));
}

// The same hit list is read with and without a position section. Without one the stored order 4,
// 2, 3 is kept; once the section is present the references come back in ascending rule set order.
TEST(AnaHitLists, PositionSectionOrdersReferences) {
    for (bool positions : {false, true}) {
        BuiltDictionary built = Base();
        AppendHitSection(built, 1, {HitEntry{{{4}, {2}, {3}}, {}, 0}});
        if (positions) AppendPositionSection(built, 1, {PositionEntry{{}, 0, 1}});
        EXPECT_EQ(RuleSets(Hits(built, 1, 0)),
                  positions ? (std::vector<uint16_t>{2, 3, 4}) : (std::vector<uint16_t>{4, 2, 3}));
    }
}

TEST(AnaHitLists, ManyEntriesSpreadOverPagesAndIndexBlocks) {
    BuiltDictionary built = Base(32);
    std::vector<HitEntry> entries;
    // Rule sets cycle through 1 to 40, so the expected value follows from the entry number: entry
    // 200 gives 1 + 199 % 40 = 40, and entry 399 gives 1 + 398 % 40 = 39.
    for (uint16_t i = 0; i < 400; ++i) entries.push_back(HitEntry{{{static_cast<uint16_t>(1 + i % 40)}}, {}, 0});
    AppendHitSection(built, 1, entries);
    // Guards the purpose of the test: if the index fitted one block, the lookups below would not
    // cross from one index block to the next.
    EXPECT_GT(get16be(built.bytes.data() + hdr::kSection6 + 2), 1);  // the index runs on over blocks
    for (uint32_t e : {1u, 17u, 200u, 399u, 400u}) {
        EXPECT_EQ(RuleSets(Hits(built, e, 0)), std::vector<uint16_t>{static_cast<uint16_t>(1 + (e - 1) % 40)}) << e;
    }
}

// The marks of a descriptor let a read start near its entry; every entry
// and sense must read as from its page's start, on whole and damaged pages.
TEST(AnaHitLists, MarksReadAsTheWalkFromThePageStart) {
    BuiltDictionary built = Base(128);
    std::vector<HitEntry> entries;
    for (uint16_t i = 0; i < 300; ++i) {
        // Each fifth item is shared by i % 3 further entries. That adds 60 to the 300 items, so
        // the section covers entries 3 to 362, and entry numbers drift away from item numbers.
        HitEntry e{{{static_cast<uint16_t>(1 + i % 7)}}, {}, i % 5 == 0 ? static_cast<uint32_t>(i % 3) : 0u};
        // The groups cover sense 1 and senses 2 to 3, the second with the default list appended,
        // so reads for different senses of one entry have to stop at different places.
        if (i % 4 == 1) e.groups = {SenseGroup{1, GroupList::kMore, {{9}}}, SenseGroup{2, GroupList::kLast, {{8}, {7}}}};
        if (i % 6 == 2) e.defaults.push_back(HitItem{30, 2});
        entries.push_back(e);
    }
    AppendHitSection(built, 3, entries);
    // Start block plus block count of the index gives the first block after it.
    const uint16_t block = get16be(built.bytes.data() + hdr::kSection6) + get16be(built.bytes.data() + hdr::kSection6 + 2);
    BuiltDictionary damaged = built;
    // Overwrites the second half of the second page. Its first half stays readable, so a walk
    // meets the damage midway, and a marked read has to give the same result there as the walk.
    std::memset(damaged.bytes.data() + (size_t{block} + 1) * damaged.blockSize + damaged.blockSize / 2, 0xFF,
                damaged.blockSize / 2);
    for (BuiltDictionary* b : {&built, &damaged}) {
        // The descriptor borrows the bytes of the dictionary. The marks are prepared before
        // AnaImageOf is called, since the image it fills must carry them.
        DictDescriptor d{};
        d.header = b->bytes.data();
        d.extent = b->bytes.size();
        AnaPrepareHitMarks(d);
        // Without a good number of marks the comparison below would prove little, as both sides
        // would be taking the same walk.
        EXPECT_GT(AnaHitMarkCountForTest(d), 40u);
        AnaImage marked{};
        ASSERT_TRUE(AnaImageOf(d, &marked));
        ASSERT_NE(marked.hitMarks, nullptr);
        // Runs from before the first entry, 3, to well past the last, 362, and senses 0 to 4 reach
        // from the default list to beyond the last group.
        for (uint32_t entry = 0; entry < 700; ++entry) {
            for (uint16_t sense = 0; sense < 5; ++sense) {
                AnaReference a[kMaxReferences];
                AnaReference m[kMaxReferences];
                uint16_t na = 0;
                uint16_t nm = 0;
                // ImageOf sets no marks, so this read is the reference walk from the page start,
                // and the next one is the marked read under test.
                AnaReadHitList(ImageOf(*b), entry, sense, a, &na);
                AnaReadHitList(marked, entry, sense, m, &nm);
                ASSERT_EQ(na, nm) << entry << " " << sense;
                for (uint16_t k = 0; k < na; ++k) {
                    EXPECT_EQ(a[k].ruleSet, m[k].ruleSet);
                    EXPECT_EQ(a[k].ordinal, m[k].ordinal);
                    EXPECT_EQ(a[k].isDefault, m[k].isDefault);
                }
            }
        }
        // Freed after the last read through the marked image; the descriptor is passed by address
        // so that its pointer can be cleared.
        AnaFreeHitMarks(&d);
        EXPECT_EQ(d.hitMarks, nullptr);
    }
}

TEST(AnaHitLists, DamagedSectionsReadAsNoReferences) {
    BuiltDictionary built = Base();
    AppendHitSection(built, 1, {HitEntry{{{1}}, {}, 0}});
    const uint16_t block = get16be(built.bytes.data() + hdr::kSection6);
    // Each kind of damage gets its own copy, so one cannot hide the effect of the other.
    BuiltDictionary pages = built;
    put16be(pages.bytes.data() + size_t{block} * pages.blockSize, 60000);  // pages far past the image
    EXPECT_TRUE(Hits(pages, 1, 0).empty());
    BuiltDictionary garbage = built;
    // Fills the block after the first index block with 0xFF, where numbers made of nibbles find no
    // end.
    std::memset(garbage.bytes.data() + (size_t{block} + 1) * garbage.blockSize, 0xFF, garbage.blockSize);
    EXPECT_TRUE(Hits(garbage, 1, 0).empty());
}

TEST(AnaHitPositions, RunsSharedValuesAndLists) {
    BuiltDictionary built = Base();
    PositionEntry lists;
    lists.senses = {SensePositions{false, 4, {}}, SensePositions{true, 0, {{3}, {0}, {1, 2, 3, 4, 5, 6}}}};
    // The run length of a PositionEntry counts all its entries, unlike the one of a HitEntry: 2
    // means entries 1 and 2. The lists therefore belong to entry 3, the value 9 to entry 4, and
    // entry 5 has nothing.
    AppendPositionSection(built, 1, {PositionEntry{{}, 7, 2}, lists, PositionEntry{{SensePositions{false, 9, {}}}}});
    AnaPositions p[3];
    AnaImage image = ImageOf(built);
    AnaReadHitPositions(image, 2, 0, p, 2);
    // A single value applies to all the references asked for, so both of them get position 7.
    EXPECT_EQ(p[0].count, 1);
    EXPECT_EQ(p[1].values[0], 7);
    AnaReadHitPositions(image, 3, 0, p, 2);
    EXPECT_EQ(p[0].values[0], 4);
    // Sense 1 holds one list per reference, handed out in order: {3}, {0} and the list of six.
    AnaReadHitPositions(image, 3, 1, p, 3);
    EXPECT_EQ(p[0].values[0], 3);
    // A stored position 0 counts as a value, which differs from the count of 0 read for entry 5.
    EXPECT_EQ(p[1].count, 1);
    EXPECT_EQ(p[1].values[0], 0);
    EXPECT_EQ(p[2].count, 5);  // at most 5 kept
    EXPECT_EQ(p[2].values[4], 5);
    AnaReadHitPositions(image, 4, 0, p, 1);
    EXPECT_EQ(p[0].values[0], 9);
    AnaReadHitPositions(image, 5, 0, p, 1);
    EXPECT_EQ(p[0].count, 0);
}

// A paradigm table: class records, rule sets of every index kind, tags.
ParadigmSectionDesc Paradigms() {
    ParadigmSectionDesc desc;
    desc.classes = {ClassDesc{"NN", 2}, ClassDesc{"VV", 1}};
    RuleSetDesc noun;
    noun.classRecord = 1;
    noun.endings = {{19}, {5, 19}, {0}};  // s, es, empty
    noun.rules = {RuleDescCodes{{}, 1, {}, {3}}, RuleDescCodes{{64, 127}, 9, {}, {1, 2}}};
    RuleSetDesc verb;
    verb.classRecord = 2;
    verb.endings = {{5, 4, 79}, {146, 2, 1, 2, 3, 0xFE}, {0}};  // ed + doubling, 146 and raw bytes
    // A selector is matched against the number of the rule set being read. Reading number 4 picks
    // the codes {2}, while reading number 2 matches neither 4 nor 9 and falls back to {3}.
    verb.rules = {RuleDescCodes{{}, 1, {{4, {2}}, {9, {1}}}, {3}}, RuleDescCodes{{}, 1, {}, {1, 3}}};
    RuleSetDesc alias;
    alias.kind = RuleSetDesc::kAlias;
    alias.aliasTarget = 2;
    // Differs from the verb's class record 2, so the tests can tell which of the two a read
    // reports.
    alias.aliasClass = 1;
    RuleSetDesc none;
    none.kind = RuleSetDesc::kNone;
    // Rule sets are numbered from 1 in this order, so the alias becomes number 4 and its target 2
    // is the verb. Moving an item would break the selector 4 above.
    desc.ruleSets = {noun, verb, none, alias};
    desc.tags = {TagListDesc{"VV", {}, {{1, {'I', 'N', 'F', ' '}}, {2, {'P', 'A', 'S', 'T'}}, {2, {'P', 'P', 'R', 'T'}}}},
                 TagListDesc{"NX", {}, {}}};
    return desc;
}

// An ending is stored with its length in front: {5, 19} lies in memory as 2, 5, 19.
std::vector<uint8_t> EndingOf(const AnaRuleSet& set, uint16_t k) {
    const uint8_t* e = set.endings[k];
    return std::vector<uint8_t>(e + 1, e + 1 + e[0]);
}

// The codes of a rule end where those of the next begin. The set therefore keeps one pointer more
// than it has rules, and the last rule can be read in the same way.
std::vector<uint16_t> CodesOf(const AnaRuleSet& set, uint16_t rule) {
    return std::vector<uint16_t>(set.rules[rule], set.rules[rule + 1]);
}

TEST(AnaRuleSets, DecodesEndingsRulesAliasesAndSelectors) {
    for (uint16_t bs : {64, 512}) {
        BuiltDictionary built = Base(bs);
        AppendParadigmSection(built, Paradigms());
        const AnaImage image = ImageOf(built);
        // The set is built inside this buffer, so the next read overwrites it, and the checks on
        // one set come before the next call.
        std::vector<uint8_t> buffer(4096);
        const AnaRuleSet* set = nullptr;
        ASSERT_EQ(AnaReadRuleSet(image, 1, kRuleSetModeAnalysis, buffer.data(), buffer.size(), &set), NLP_RC_OK);
        EXPECT_EQ(set->ruleCount, 2);
        EXPECT_EQ(set->endingCount, 3);
        EXPECT_EQ(set->classRecord, 1);
        EXPECT_EQ(EndingOf(*set, 1), (std::vector<uint8_t>{5, 19}));
        EXPECT_EQ(EndingOf(*set, 2), (std::vector<uint8_t>{0}));
        EXPECT_EQ(CodesOf(*set, 1), (std::vector<uint16_t>{1, 2}));  // after the attributes
        ASSERT_EQ(AnaReadRuleSet(image, 2, kRuleSetModeLoad, buffer.data(), buffer.size(), &set), NLP_RC_OK);
        EXPECT_EQ(EndingOf(*set, 1), (std::vector<uint8_t>{146, 2, 1, 2, 3, 0xFE}));  // raw tail after 146
        EXPECT_EQ(CodesOf(*set, 0), std::vector<uint16_t>{3});  // no alias: the default codes
        ASSERT_EQ(AnaReadRuleSet(image, 4, kRuleSetModeAnalysis, buffer.data(), buffer.size(), &set), NLP_RC_OK);
        EXPECT_EQ(set->classRecord, 1);       // the alias's class record
        EXPECT_EQ(set->number, 4);
        EXPECT_EQ(CodesOf(*set, 0), std::vector<uint16_t>{2});  // selector 4
        EXPECT_EQ(CodesOf(*set, 1), (std::vector<uint16_t>{1, 3}));
        // A rule set of kind kNone and a number past the last one give the same status.
        EXPECT_EQ(AnaReadRuleSet(image, 3, kRuleSetModeAnalysis, buffer.data(), buffer.size(), &set), NLP_RC_NO_ENTRY);
        EXPECT_EQ(AnaReadRuleSet(image, 5, kRuleSetModeAnalysis, buffer.data(), buffer.size(), &set), NLP_RC_NO_ENTRY);
        // A buffer that holds the set's head but not its R + 1 + K pointers.
        const size_t tooSmall = sizeof(AnaRuleSet) + 2 * sizeof(void*);
        EXPECT_EQ(AnaReadRuleSet(image, 1, kRuleSetModeAnalysis, buffer.data(), tooSmall, &set), NLP_RC_NO_ENTRY);
        uint16_t cls = 0;
        EXPECT_EQ(AnaFindRuleSetClass(image, 2, &cls), NLP_RC_OK);
        EXPECT_EQ(cls, 2);
        EXPECT_EQ(AnaFindRuleSetClass(image, 4, &cls), NLP_RC_OK);
        EXPECT_EQ(cls, 1);
        EXPECT_EQ(AnaFindRuleSetClass(image, 3, &cls), NLP_RC_NO_ENTRY);
    }
}

TEST(AnaRuleSets, LongRuleListsRunOverBlocks) {
    BuiltDictionary built = Base(32);
    ParadigmSectionDesc desc;
    desc.classes = {ClassDesc{"NN", 2}};
    RuleSetDesc big;
    for (uint8_t k = 1; k <= 70; ++k) big.endings.push_back({static_cast<uint8_t>(1 + k % 26), k});
    // The codes r and 71 - r put large values in both places: the second code is 63 or more in
    // rules 1 to 8, the first in rules 63 to 70.
    for (uint16_t r = 1; r <= 70; ++r) big.rules.push_back(RuleDescCodes{{}, 1, {}, {r, static_cast<uint16_t>(71 - r)}});
    desc.ruleSets = {big};
    AppendParadigmSection(built, desc);
    std::vector<uint8_t> buffer(25600);
    const AnaRuleSet* set = nullptr;
    ASSERT_EQ(AnaReadRuleSet(ImageOf(built), 1, kRuleSetModeAnalysis, buffer.data(), buffer.size(), &set), NLP_RC_OK);
    EXPECT_EQ(CodesOf(*set, 69), (std::vector<uint16_t>{70, 1}));  // codes of 63 and more take an extension
    EXPECT_EQ(EndingOf(*set, 69), (std::vector<uint8_t>{1 + 70 % 26, 70}));
}

TEST(AnaTags, ClassRecordsTagListsAndValues) {
    BuiltDictionary built = Base();
    AppendParadigmSection(built, Paradigms());
    const AnaImage image = ImageOf(built);
    const uint8_t* verb = AnaClassRecord(image, 2);
    ASSERT_NE(verb, nullptr);
    // The class name is held in EBCDIC, while the tag values compared below are plain ASCII.
    EXPECT_EQ(verb[0], 0xE5);  // 'V'
    EXPECT_EQ(verb[7], 1);
    EXPECT_EQ(AnaClassRecord(image, 3), nullptr);
    const uint8_t* values = nullptr;
    const uint8_t* end = nullptr;
    // Sets the bounds of the values that AnaCollectTagValues then walks, so it has to succeed
    // first.
    ASSERT_EQ(AnaFindTagList(image, verb, &values, &end), NLP_RC_OK);
    uint8_t out[16] = {};
    uint8_t* cursor = out + 1;
    // Exactly enough for the two values of 4 bytes with number 2. The count goes to out[0] and the
    // values start at out + 1.
    uint32_t room = 8;
    EXPECT_EQ(AnaCollectTagValues(values, end, out, nullptr, 2, &cursor, &room), NLP_RC_OK);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(std::memcmp(out + 1, "PASTPPRT", 8), 0);
    uint8_t filter[8] = {'P', 'P', 'R', 'T', 0, 0, 0, 0};
    // The cursor and the room are passed by address and the count stays in out[0], so all three
    // are set back before the filtered run, which keeps just PPRT.
    cursor = out + 1;
    room = 8;
    out[0] = 0;
    EXPECT_EQ(AnaCollectTagValues(values, end, out, filter, 2, &cursor, &room), NLP_RC_OK);
    EXPECT_EQ(out[0], 1);
    cursor = out + 1;
    // One byte short of the single value "INF ".
    room = 3;
    EXPECT_EQ(AnaCollectTagValues(values, end, out, nullptr, 1, &cursor, &room), NLP_RC_FULL);
    EXPECT_EQ(AnaFindTagList(image, AnaClassRecord(image, 1), &values, &end), kNoTagKey);
    const uint8_t nx[8] = {0xD5, 0xE7, 0, 0, 0, 0, 0, 2};
    EXPECT_EQ(AnaFindTagList(image, nx, &values, &end), kNoTagKey);  // an empty list
    ParadigmSectionDesc untagged = Paradigms();
    untagged.tagList = false;
    BuiltDictionary plain = Base();
    AppendParadigmSection(plain, untagged);
    // A table without tag lists has its own status, distinct from a table that has them but none
    // for the class. The record from the other dictionary serves as the key.
    EXPECT_EQ(AnaFindTagList(ImageOf(plain), verb, &values, &end), kNoTagList);
    EXPECT_EQ(AnaAnyNonZero(nullptr, 4), 0);
    EXPECT_EQ(AnaAnyNonZero(filter + 4, 0), 0);
    // Covers the final 'T' of the filter and the zero after it; one nonzero byte is enough.
    EXPECT_EQ(AnaAnyNonZero(filter + 3, 2), 1);
}

}  // namespace
}  // namespace nlp::test
