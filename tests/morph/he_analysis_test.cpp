// The Hebrew speller's analysis records (morph/he_analysis.cpp): feature
// packing, frequency keys and slots, duplicate removal and the frequency
// filter, over records written here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "dict/ana_format.h"
#include "morph/he_analysis.h"

namespace nlp {
namespace {

// Each test describes analysis records as Reading values, which Records lays out as the packed
// bytes the speller's functions take. FrequencyTable builds the hashed counts those functions look
// up, taking its keys from HeFrequencyKey so that table and filter agree. Filter runs
// HeFilterByFrequency over both and turns the surviving records into short strings, so an
// expectation shows which readings stay and in what order. The feature and key tests call the
// packing and lookup functions directly.
struct Reading {
    uint8_t kind{};
    std::string first, second;
    uint32_t value{};
    std::string third;
    uint32_t features{};
};

// Lays the readings end to end, kHebrewRecordSize bytes apart. The buffer starts as zeros, and
// that is what ends a text shorter than its field. Lengths are not checked here, so a test's texts
// must fit their fields with room for the closing zero.
std::vector<uint8_t> Records(const std::vector<Reading>& readings) {
    std::vector<uint8_t> bytes(readings.size() * kHebrewRecordSize, 0);
    for (size_t i = 0; i < readings.size(); ++i) {
        uint8_t* r = bytes.data() + i * kHebrewRecordSize;
        const Reading& g = readings[i];
        r[kHeAnaKind] = g.kind;
        std::memcpy(r + kHeAnaFirstText, g.first.data(), g.first.size());
        std::memcpy(r + kHeAnaSecondText, g.second.data(), g.second.size());
        put32le(r + kHeAnaValue, g.value);
        std::memcpy(r + kHeAnaThirdText, g.third.data(), g.third.size());
        put32le(r + kHeAnaFeatures, g.features);
    }
    return bytes;
}

// An open-addressed table in the layout HeFrequencyOf reads: key and count side by side, the key's
// home slot being key % kHeFrequencySlots.
class FrequencyTable {
public:
    FrequencyTable() {
        for (size_t i = 0; i < kHeFrequencySlots; ++i) pairs_[2 * i] = kHeEmptySlot;
    }
    // Probes linearly from the home slot to the first empty one, wrapping at the end. It needs a
    // free slot, and it does not look for an equal key: a second Put of one key takes another slot
    // and leaves the first count in place.
    void Put(uint32_t key, uint32_t count) {
        size_t slot = key % kHeFrequencySlots;
        while (pairs_[2 * slot] != kHeEmptySlot) slot = (slot + 1) % kHeFrequencySlots;
        pairs_[2 * slot] = key;
        pairs_[2 * slot + 1] = count;
    }
    // Packs the reading as a single record to get its key, so readings that differ just in parts
    // outside the key share one count.
    void Put(const Reading& reading, uint32_t count) { Put(HeFrequencyKey(Records({reading}).data()), count); }
    const uint32_t* data() const { return pairs_.data(); }

private:
    std::vector<uint32_t> pairs_ = std::vector<uint32_t>(2 * kHeFrequencySlots, 0);
};

// The values (second texts) of the records the filter keeps.
std::vector<std::string> Filter(const std::string& word, const std::vector<Reading>& readings, uint32_t threshold,
                                const FrequencyTable* table = nullptr) {
    const std::vector<uint8_t> in = Records(readings);
    // The spare record gives the filter room to write even when there are no readings.
    std::vector<uint8_t> out(in.size() + kHebrewRecordSize, 0xEE);
    // A value the filter has to overwrite, also for an empty input, because the loop below runs to
    // whatever count holds.
    uint32_t count = 99;
    HeFilterByFrequency(reinterpret_cast<const uint8_t*>(word.c_str()), in.data(),
                        static_cast<uint32_t>(readings.size()), threshold, table != nullptr ? table->data() : nullptr,
                        out.data(), &count);
    std::vector<std::string> kept;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = out.data() + i * kHebrewRecordSize;
        kept.emplace_back(reinterpret_cast<const char*>(r + kHeAnaSecondText));
        // The kind is added as a decimal number, so lemma "a" of kind 4 reads "a/4" and readings
        // with equal lemmas stay distinguishable.
        kept.back() += "/" + std::to_string(r[kHeAnaKind]);
    }
    return kept;
}

// Neighbouring cases isolate single fields: changing F2 from '0' to '5' takes 0x0020FA5B to
// 0x0020FA58, so F2's '0' contributes 3. F1 '9' sets bit 23 just together with F5 '4'; with F5 '9'
// the result is 0.
TEST(HeFeatures, PackingFollowsTheFieldTable) {
    struct Case {
        const char* features{};   // F1 to F9
        uint32_t packed{};
    } cases[] = {
        {"10324x120", 0x0020FA5B},
        {"00000x000", 0x0061BAE7},  // every field at its '0' value
        {"22232x223", 0x00416512},
        {"910340120", 0x00A07A00},  // F5 '4' with F1 '9': bit 23, F1-F4 fields empty
        {"10324x12x", 0x0020E25B},  // a non-digit leaves its field 0
        {"15324x120", 0x0020FA58},  // so does a digit the field does not list
        {"abcdefghi", 0},
        {"99999x999", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HePackFeatures(reinterpret_cast<const uint8_t*>(c.features)), c.packed) << c.features;
    }
}

TEST(HeFeatures, FrequencyKeysAndProbing) {
    // Kind 1: pattern code 0x1003 (16 after / 256), prefix ending in shin (k 2).
    EXPECT_EQ(HeFrequencyKey(Records({{1, "\x85\x99", "r", 0x1003, "", 0x200}}).data()), 0x40200200u);
    // Other kinds: ((k * 128 + kind) << 21) + features; lamed is k 6, none 0.
    EXPECT_EQ(HeFrequencyKey(Records({{2, "\x8C", "r", 7, "", 0x11}}).data()), ((6u * 128 + 2) << 21) + 0x11);
    EXPECT_EQ(HeFrequencyKey(Records({{3, "", "r", 7, "", 0x11}}).data()), (3u << 21) + 0x11);
    // A prefix whose last letter has no k gives the same key part as an empty prefix. The value 7
    // does not enter the keys of these kinds.
    EXPECT_EQ(HeFrequencyKey(Records({{3, "\x80", "r", 7, "", 0}}).data()), 3u << 21);

    FrequencyTable table;
    table.Put(5, 50);
    table.Put(5 + kHeFrequencySlots, 70);  // same slot: the next one
    table.Put(kHeFrequencySlots - 1, 9);   // the last slot, then
    table.Put(2 * kHeFrequencySlots - 1, 11);  // wraps to slot 0
    EXPECT_EQ(HeFrequencyOf(table.data(), 5), 50u);
    EXPECT_EQ(HeFrequencyOf(table.data(), 5 + kHeFrequencySlots), 70u);
    EXPECT_EQ(HeFrequencyOf(table.data(), 2 * kHeFrequencySlots - 1), 11u);
    // The probe starts at slot 6, which the displaced key 5 + kHeFrequencySlots holds, and ends at
    // the empty slot after it.
    EXPECT_EQ(HeFrequencyOf(table.data(), 6 + kHeFrequencySlots), 0u);
    EXPECT_EQ(HeFrequencyOf(nullptr, 5), 0u);
    // Keys and counts are all 1, so no empty slot ends the search: the lookup has to stop after
    // one round and must not return a neighbour's count.
    std::vector<uint32_t> full(2 * kHeFrequencySlots, 1);
    EXPECT_EQ(HeFrequencyOf(full.data(), 2), 0u);  // every slot taken by another key
}

using Kept = std::vector<std::string>;

// Kind 1 compares the value's low byte: 0x1003 and 0x2003 both give 3 and merge, 0x2004 gives 4
// and stays. Between kinds 2 and 3 the kind 2 reading wins in either order; lemmas ending in 0x8D
// and 0x8E count as the same, and a difference of 0x20 or 0x40 in the features is ignored, while 1
// against 2 is not.
TEST(HeFilter, DuplicatesByKind) {
    // Has no lamed (0x8C), so the rule of the next test stays out of these cases.
    const std::string word = "\x81\x82\x83";
    struct Case {
        const char* name{};
        std::vector<Reading> readings;
        Kept kept;
    } cases[] = {
        {"single record with a third text", {{4, "", "a", 1, "x", 0}}, {"a/4"}},
        {"kind 1 same lemma and value mod 256",
         {{1, "", "a", 0x1003, "", 0}, {1, "", "a", 0x2003, "", 0}, {1, "", "a", 0x2004, "", 0}},
         {"a/1", "a/1"}},
        {"kind 1 other lemma", {{1, "", "a", 0x1003, "", 0}, {1, "", "b", 0x1003, "", 0}}, {"a/1", "b/1"}},
        {"kind 3 after a kind 2 of the same lemma", {{2, "", "\x81\x8D", 5, "", 0x2B}, {3, "", "\x81\x8E", 9, "", 0x0B}},
         {"\x81\x8D/2"}},
        {"kind 3 before it", {{3, "", "\x81\x8E", 9, "", 0x4B}, {2, "", "\x81\x8D", 5, "", 0x0B}}, {"\x81\x8D/2"}},
        {"kind 2 of value 1 drops nothing", {{2, "", "a", 1, "", 0}, {3, "", "a", 9, "", 0}}, {"a/2", "a/3"}},
        {"kind 2 other features", {{2, "", "a", 5, "", 1}, {3, "", "a", 9, "", 2}}, {"a/2", "a/3"}},
        {"kind 9 same lemma, any value",
         {{9, "", "a", 1, "", 0}, {9, "", "a", 2, "", 0}, {9, "", "a", 3, "", 0}, {9, "", "b", 3, "", 0}},
         {"a/9", "b/9"}},
        {"other kinds: same lemma and value",
         {{4, "", "a", 1, "", 0}, {4, "", "a", 1, "", 0}, {4, "", "a", 2, "", 0}, {5, "", "a", 1, "", 0}},
         {"a/4", "a/4", "a/5"}},
        {"third texts go when there are two records", {{4, "", "a", 1, "", 0}, {4, "", "b", 1, "x", 0}}, {"a/4"}},
        {"all dropped gives the first alone", {{4, "", "a", 1, "x", 0}, {4, "", "b", 1, "y", 0}}, {"a/4"}},
    };
    // Threshold 0 and no table: what goes here goes without regard to frequency.
    for (const Case& c : cases) EXPECT_EQ(Filter(word, c.readings, 0), c.kept) << c.name;
}

TEST(HeFilter, LamedReadingDropsNounsAndVerbs) {
    const uint32_t lamedFeatures = 0x800200;  // F5 '4' with F1 '9'
    const std::vector<Reading> readings = {
        {2, "", "n", 5, "", 0}, {1, "\x85\x8C", "r", 0x1003, "", lamedFeatures}, {3, "", "v", 5, "", 0},
        {4, "", "o", 5, "", 0},
    };
    EXPECT_EQ(Filter("\x85\x8C\x83\x84", readings, 0), (Kept{"r/1", "o/4"}));  // lamed ends the prefix
    EXPECT_EQ(Filter("\x8C\x83\x84", readings, 0), (Kept{"r/1", "o/4"}));      // the word begins with lamed
    // The record's prefix still ends in lamed here, so it is the word's own letters that decide.
    EXPECT_EQ(Filter("\x85\x81\x83\x84", readings, 0), (Kept{"n/2", "r/1", "v/3", "o/4"}));
    // A reading that goes for its third text takes no nouns or verbs with it.
    std::vector<Reading> withThird = readings;
    withThird[1].third = "w";
    EXPECT_EQ(Filter("\x8C\x83\x84", withThird, 0), (Kept{"n/2", "v/3", "o/4"}));
    std::vector<Reading> otherFeatures = readings;
    // Without bit 23 the reading no longer drops the others, though word and prefix are unchanged.
    otherFeatures[1].features = 0x200;
    EXPECT_EQ(Filter("\x8C\x83\x84", otherFeatures, 0), (Kept{"n/2", "r/1", "v/3", "o/4"}));
}

TEST(HeFilter, FrequencyShares) {
    const std::vector<Reading> readings = {{2, "", "a", 5, "", 1}, {2, "", "b", 5, "", 2}, {2, "", "c", 5, "", 3}};
    FrequencyTable none;
    EXPECT_EQ(Filter("w", readings, 50, &none), (Kept{"a/2", "b/2", "c/2"}));  // sum 0: only duplicates go
    EXPECT_EQ(Filter("w", {readings[1]}, 50, &none), (Kept{"b/2"}));          // one reading whatever it counts

    FrequencyTable table;
    // The counts add up to 100, so each is its own percentage. A share equal to the threshold
    // stays: 10 passes at 10, 5 does not.
    table.Put(readings[0], 10);
    table.Put(readings[1], 85);
    table.Put(readings[2], 5);
    EXPECT_EQ(Filter("w", readings, 10, &table), (Kept{"a/2", "b/2"}));
    EXPECT_EQ(Filter("w", readings, 5, &table), (Kept{"a/2", "b/2", "c/2"}));
    EXPECT_EQ(Filter("w", readings, 0, &table), (Kept{"a/2", "b/2", "c/2"}));
    // The fallback is the first reading, not the most frequent: "b" has 85 and still goes.
    EXPECT_EQ(Filter("w", readings, 90, &table), (Kept{"a/2"}));  // none reaches it: the first alone

    FrequencyTable rounding;  // 1 of 200 is 0.5%, rounded to 1
    rounding.Put(readings[0], 199);
    rounding.Put(readings[1], 1);
    EXPECT_EQ(Filter("w", {readings[0], readings[1]}, 1, &rounding), (Kept{"a/2", "b/2"}));
    EXPECT_EQ(Filter("w", {readings[0], readings[1]}, 2, &rounding), (Kept{"a/2"}));

    // Two keys of one word: a dropped duplicate's count is no share.
    const std::vector<Reading> twice = {{4, "", "a", 1, "", 7}, {4, "", "a", 1, "", 7}, {4, "", "b", 2, "", 8}};
    FrequencyTable two;
    // One Put serves both copies, as they have the same key. The sum is 60 + 40 = 100, so "b" has
    // 40 and stays at threshold 40; counting the duplicate would make it 40 of 160, or 25, and
    // drop it.
    two.Put(twice[0], 60);
    two.Put(twice[2], 40);
    EXPECT_EQ(Filter("w", twice, 45, &two), (Kept{"a/4"}));
    EXPECT_EQ(Filter("w", twice, 40, &two), (Kept{"a/4", "b/4"}));
    EXPECT_EQ(Filter("w", {}, 0, &two), Kept{});
}

}  // namespace
}  // namespace nlp
