// Key order, normalisation rules and packing of user dictionaries
// (addenda/add_collate.cpp) and the built-in tables they use
// (tables/collation_tables.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "addenda/add_collate.h"
#include "addenda/add_store.h"

namespace nlp::test {
namespace {

// Builds a key in the stored form: one length byte, then the bytes. The length has 8 bits, so
// `bytes` may hold at most 255; an empty string gives the single byte 0.
std::vector<uint8_t> Key(const std::string& bytes) {
    std::vector<uint8_t> key(bytes.size() + 1);
    key[0] = static_cast<uint8_t>(bytes.size());
    if (!bytes.empty()) std::memcpy(key.data() + 1, bytes.data(), bytes.size());
    return key;
}

// Holds one in-memory tree without a file. Use must run before Compare or any look at weights and
// ranks, since it is what fills them.
class CollateTest : public ::testing::Test {
protected:
    // Starts from a fresh tree so that nothing of the table used before remains. The sequence is
    // copied only to its own length, and the rank table is built last, when weights, sequence and
    // rules are in place.
    void Use(const AddCollation* collation, const std::vector<uint8_t>& rules = {}) {
        tree_ = AddendaTree{};
        if (collation == nullptr) {
            AddIdentityWeights(tree_.weights);
        } else {
            std::memcpy(tree_.weights, collation->weights, 256);
            std::memcpy(tree_.sequence, collation->sequence, collation->sequenceLength);
        }
        if (!rules.empty()) std::memcpy(tree_.rules, rules.data(), rules.size());
        AddBuildRankTable(tree_);
    }
    int Compare(const std::string& stored, const std::string& search, uint8_t secondary, uint8_t truncation = 0) {
        std::vector<uint8_t> a = Key(stored);
        std::vector<uint8_t> b = Key(search);
        // Each call brings a new search key, so the comparison must not rely on anything kept from
        // the one before.
        tree_.searchKeyCached = false;
        int d = AddCompareKeys(a.data(), AddSearchKey{b.data(), secondary, truncation}, tree_);
        // Only the sign of the difference is tested; reducing it to -1, 0 or 1 lets the cases
        // state it exactly.
        return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    AddendaTree tree_{};
};

// With `secondary` 0 a tie on weights is final; with 1 the ranks decide it, so Paris and paris
// give 0 and then 1. Truncation 1 lets a longer search key match a shorter stored one, truncation
// 2 the reverse; abd against abc still differs because the third byte lies within both keys.
TEST_F(CollateTest, KeysCompareByWeightsLengthsThenRanks) {
    struct Case {
        const char* what{};
        const AddCollation* collation{};
        std::string stored, search;
        uint8_t secondary{}, truncation{};
        int expected{};
    };
    const AddCollation* cp850 = AddCodePageCollation(850);
    const Case cases[] = {
        {"identity: unsigned bytes", nullptr, "\x80", "\x7F", 1, 0, 1},
        {"identity: shorter before longer", nullptr, "ab", "abc", 1, 0, -1},
        {"identity: equal", nullptr, "abc", "abc", 1, 0, 0},
        {"850: case alone is equal without ranks", cp850, "Paris", "paris", 0, 0, 0},
        {"850: with ranks lower case first", cp850, "Paris", "paris", 1, 0, 1},
        {"850: an accent is a form of its letter", cp850, "\x84", "a", 0, 0, 0},
        {"850: n-tilde between n and o", cp850, "\xA4", "o", 0, 0, -1},
        {"850: n-tilde after n", cp850, "\xA5", "n", 0, 0, 1},
        {"truncation 1 cuts the search key", nullptr, "ab", "abc", 0, 1, 0},
        {"truncation 2 cuts the stored key", nullptr, "abc", "ab", 0, 2, 0},
        {"truncation 2 still orders", nullptr, "abd", "abc", 0, 2, 1},
    };
    for (const Case& c : cases) {
        Use(c.collation);
        EXPECT_EQ(Compare(c.stored, c.search, c.secondary, c.truncation), c.expected) << c.what;
    }
}

// All forms of a letter share one weight. The two n-tilde codes take 0x6F, the plain byte value of
// o, which moves o up to 0x70 and keeps n-tilde between n and o.
TEST_F(CollateTest, CodePage850TableHasTheLettersWeightsTheFormatNames) {
    const AddCollation* cp850 = AddCodePageCollation(850);
    ASSERT_NE(cp850, nullptr);
    EXPECT_EQ(cp850->weights['a'], 0x61);
    EXPECT_EQ(cp850->weights['A'], 0x61);
    EXPECT_EQ(cp850->weights[0x84], 0x61);
    EXPECT_EQ(cp850->weights[0xA4], 0x6F);
    EXPECT_EQ(cp850->weights[0xA5], 0x6F);
    EXPECT_EQ(cp850->weights['o'], 0x70);
    EXPECT_EQ(cp850->weights['1'], '1') << "a byte no letter displaced keeps its value";
    EXPECT_EQ(cp850->sequenceLength, 113);
    EXPECT_EQ(AddCodePageCollation(437), nullptr) << "other code pages get identity weights";
}

// Every pair of distinct key bytes orders distinctly once ranks are
// compared, in every table the create request gives a language.
TEST_F(CollateTest, EveryLanguageTableOrdersEveryPairOfBytesDistinctly) {
    for (int row = kAddCollationGeneral; row < kAddCollationCount; ++row) {
        Use(&kAddCollations[row]);
        int equal = 0;
        for (int a = 0; a < 256; ++a) {
            for (int b = a + 1; b < 256; ++b) {
                // Only a tie on both weight and rank counts. The ties are added up over the 32640
                // pairs so that a bad table gives one message, not one for each pair.
                if (tree_.weights[a] == tree_.weights[b] && tree_.ranks[a] == tree_.ranks[b]) ++equal;
            }
        }
        EXPECT_EQ(equal, 0) << "table row " << row;
        // A letter and its capital tie on weight and part on rank.
        EXPECT_EQ(tree_.weights[1], tree_.weights[129]) << "table row " << row;
        // A capital's code is its letter's plus 128, so 129 belongs to 1; the lower rank puts the
        // small letter first.
        EXPECT_LT(tree_.ranks[1], tree_.ranks[129]) << "table row " << row;
    }
    // The addresses are compared: both languages must get the very same table row, not just equal
    // contents.
    EXPECT_EQ(&AddLanguageCollation(18835), &AddLanguageCollation(6754)) << "Finnish and Swedish share";
    EXPECT_EQ(&AddLanguageCollation(6011), &kAddCollations[kAddCollationGeneral]);
}

// Code 55 is a-ring, 26 is z and 2 is b. Being below b in the general table is what places a-ring
// among the forms of a.
TEST_F(CollateTest, NordicLettersFollowZ) {
    Use(&AddLanguageCollation(18835));
    EXPECT_GT(tree_.weights[55], tree_.weights[26]) << "a-ring after z";
    Use(&AddLanguageCollation(6011));
    EXPECT_LT(tree_.weights[55], tree_.weights[2]) << "a-ring among the a forms in general";
}

// A rule is delimiter, from, delimiter, to, delimiter and an optional count digit; 0xFF at the
// start or end of the from part ties it to that end of the key. Rules run in order, each on the
// last one's result: aab becomes bbb by the first, then bb to c leaves cb. Replaced text is not
// scanned again, or a to aa would never end.
TEST_F(CollateTest, RulesRewriteKeysAsTheirTextSays) {
    const uint8_t D = '/';
    struct Case {
        const char* what{};
        std::vector<uint8_t> rules;
        std::string key, expected;
        int changed{};
    };
    const Case cases[] = {
        {"count 2 replaces the first two", {D, 'a', D, 'x', D, '2'}, "banana", "bxnxna", 1},
        {"no count replaces all", {D, 'a', D, 'x', D}, "banana", "bxnxnx", 1},
        {"scanning goes on behind a replacement", {D, 'a', D, 'a', 'a', D}, "aa", "aaaa", 1},
        {"start anchor", {D, 0xFF, 'b', D, 'B', D}, "bob", "Bob", 1},
        {"end anchor", {D, 'b', 0xFF, D, 'B', D}, "bob", "boB", 1},
        {"start anchor that does not match", {D, 0xFF, 'o', D, 'O', D}, "bob", "bob", 0},
        {"two rules, the second on the first's result", {D, 'a', D, 'b', D, D, 'b', 'b', D, 'c', D}, "aab",
         "cb", 1},
        {"an empty from is passed over", {D, D, 'x', D}, "abc", "abc", 0},
        {"a rule without its end stops the text", {D, 'a', D, 'x'}, "abc", "abc", 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rules = c.rules;
        rules.push_back(0);
        // Keys are rewritten in place and may grow, so the buffer has room for the length byte and
        // the full 255 bytes.
        uint8_t key[256] = {};
        key[0] = static_cast<uint8_t>(c.key.size());
        std::memcpy(key + 1, c.key.data(), c.key.size());
        // The result is a flag, not a count: banana has three replacements in the second case and
        // still answers 1.
        EXPECT_EQ(AddStripRules(rules.data(), key), c.changed) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(key + 1), key[0]), c.expected) << c.what;
    }
}

// Tripling 200 letters would take 600 bytes, more than the length byte can count. A length that
// wrapped would read 600 - 512 = 88, which the check for more than 200 catches.
TEST_F(CollateTest, ARuleNeverGrowsAKeyBeyond255Bytes) {
    const uint8_t rules[] = {'/', 'a', '/', 'a', 'a', 'a', '/', 0};
    uint8_t key[256] = {};
    key[0] = 200;
    std::memset(key + 1, 'a', 200);
    AddStripRules(rules, key);
    EXPECT_LE(key[0], 255);
    EXPECT_GT(key[0], 200);
}

// By letter codes alone ch {3, 8} would sort before cz {3, 26}. Under the Spanish table and rules
// it sorts after it, yet still before d {4}.
TEST_F(CollateTest, SpanishRulesMakeChAndLlLettersOfTheirOwn) {
    Use(&AddLanguageCollation(6156), std::vector<uint8_t>(kAddSpanishRules, kAddSpanishRules + kAddSpanishRulesLength));
    // The braces list character codes, not a count and a fill character. 131, the capital of 3,
    // needs the cast because it does not fit a signed char.
    const std::string ca = {3, 1}, cz = {3, 26}, ch = {3, 8}, d = {4}, Ch = {static_cast<char>(131), 8};
    EXPECT_LT(Compare(cz, ch, 1), 0) << "c-z before ch";
    EXPECT_LT(Compare(ch, d, 1), 0) << "ch before d";
    EXPECT_LT(Compare(ca, cz, 1), 0);
    EXPECT_EQ(Compare(Ch, ch, 0), 0) << "case alone is equal by weights";
    EXPECT_GT(Compare(Ch, ch, 1), 0) << "and told apart by ranks";
}

// Table entries 1 to 15 pack as their own number in one nibble, the next 15 as a 0 and then 1 to
// 15, and other bytes as two 0 nibbles and the byte itself. The total is rounded up to whole
// bytes: abc takes three nibbles, so two bytes.
TEST_F(CollateTest, PackingUsesShortCodesForTableBytes) {
    uint8_t table[30];
    for (int i = 0; i < 30; ++i) table[i] = static_cast<uint8_t>('a' + i);
    struct Case {
        const char* what{};
        std::string data;
        size_t packed{};
    };
    const Case cases[] = {
        {"first 15 entries: one nibble", "ab", 1},
        {"16th entry: two nibbles", std::string(1, static_cast<char>('a' + 15)), 1},
        {"16th entry twice", std::string(2, static_cast<char>('a' + 15)), 2},
        {"other bytes: four nibbles", "\x01", 2},
        {"odd nibble count is padded", "abc", 2},
    };
    for (const Case& c : cases) {
        const auto* data = reinterpret_cast<const uint8_t*>(c.data.data());
        uint8_t out[16] = {};
        // The length goes in as the room in the buffer and comes out as the bytes used.
        size_t length = sizeof out;
        ASSERT_EQ(AddPackData(data, c.data.size(), out, &length, table), 0) << c.what;
        EXPECT_EQ(length, c.packed) << c.what;
        EXPECT_EQ(AddPackedLength(data, c.data.size(), table), c.packed) << c.what;
        uint8_t back[16] = {};
        // Expanding needs the original size beforehand, as the packed form does not record it.
        size_t made = c.data.size();
        EXPECT_EQ(AddExpandData(out, length, back, &made, table), 0) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), made), c.data) << c.what;
    }
    uint8_t pair[1] = {0x01};
    const uint8_t sixteenth[1] = {static_cast<uint8_t>('a' + 15)};
    size_t length = 1;
    AddPackData(sixteenth, 1, pair, &length, table);
    EXPECT_EQ(pair[0], 0x01) << "nibbles 0, 1";
    // Two bytes outside the table need eight nibbles, four bytes, so a buffer of one is refused
    // with 1.
    size_t tooSmall = 1;
    EXPECT_EQ(AddPackData(reinterpret_cast<const uint8_t*>("\x01\x02"), 2, pair, &tooSmall, table), 1);
}

// The caller's count decides where the data end, which tells the padding nibble from the start of
// another code. The packed bytes hold exactly three characters, so 2 and 5 are both refused. A
// null output makes these calls check without storing.
TEST_F(CollateTest, ExpandRefusesPackedDataThatDoNotMatch) {
    uint8_t table[30] = {};
    for (int i = 0; i < 30; ++i) table[i] = static_cast<uint8_t>('a' + i);
    const uint8_t packed[] = {0x12, 0x30};  // a, b, c and one zero padding nibble
    size_t made = 3;
    EXPECT_EQ(AddExpandData(packed, sizeof packed, nullptr, &made, table), 0);
    made = 2;
    EXPECT_NE(AddExpandData(packed, sizeof packed, nullptr, &made, table), 0) << "bytes left over";
    made = 5;
    EXPECT_NE(AddExpandData(packed, sizeof packed, nullptr, &made, table), 0) << "too few bytes";
    const uint8_t cut[] = {0x00};  // an escape without its byte
    made = 1;
    EXPECT_NE(AddExpandData(cut, sizeof cut, nullptr, &made, table), 0);
}

}  // namespace
}  // namespace nlp::test
