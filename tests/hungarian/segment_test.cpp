// The lexicon segmentation: stems, endings, inner morphemes, prefixes, the
// superlative, compounds and their rules, the modes and the rejection marks.
#include <gtest/gtest.h>

#include <string>

#include "hungarian/hu_chartables.h"
#include "hungarian/hu_segment.h"
#include "support/hu_lexicon_fixture.h"

namespace nlp::hu {
namespace {

// Runs the segmenter over one small lexicon that the whole suite shares, and checks the number of
// results, the parts written to a record and the marks left after a refusal. Segment() turns a
// UTF-8 word into the canonical bytes that segment_word reads and hands back its count, so a value
// above zero means the word was accepted. The rejection marks are read back through the lexicon
// and describe the latest segmentation, so a test has to read them before it segments another
// word.
constexpr uint32_t kOptions[6] = {0, 0, 0, 0, 1, 1};

class HuSegment : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(lexicon_open(&lex_, test::HuWriteFixtureLexicon("segment.lex").c_str(), kOptions, kHuLanguageHungarian), 0);
    }
    static void TearDownTestSuite() {
        lexicon_close(lex_);
        lex_ = nullptr;
    }
    // After a refusal out keeps whatever it held before, so callers assert the count before they
    // read the record.
    int Segment(const std::string& word, uint32_t mode = 0, SegmentRecord* out = nullptr) {
        const std::string c = test::HuCanonical(word);
        SegmentRecord results[8];
        const int n = segment_word(*lex_, reinterpret_cast<const uint8_t*>(c.data()), static_cast<int>(c.size()), mode,
                                   results, 8);
        if (out != nullptr && n > 0) *out = results[0];
        return n;
    }
    static Lexicon* lex_;
};
Lexicon* HuSegment::lex_ = nullptr;

TEST_F(HuSegment, WordsAndTheirParts) {
    struct Case {
        const char* word{};
        bool found{};
    };
    // Rows that differ in one part isolate a rule: nagyobb and legnagyobb pass but legnagy fails,
    // so leg in front needs the obb behind; almafa passes but házház, one stem joined to itself,
    // does not.
    const Case cases[] = {
        {"ház", true},         {"házra", true},        {"házak", true},      {"házakra", true},
        {"karóra", true},      {"nagyobb", true},      {"legnagyobb", true}, {"legnagy", false},
        {"meg", true},         {"megír", true},        {"tudja", true},      {"házfa", true},
        {"házfára", false},    {"almafa", true},       {"házház", false},    {"sakkkör", false},
        {"hosszszál", false},  {"kacagómesebeli", false}, {"házx", false},   {"ír", true},
        {"írra", false},       {"Budapest", true},     {"budapest", false},  {"tév", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Segment(c.word) > 0, c.found) << c.word;
}

TEST_F(HuSegment, RecordsTheMatchesAndFeatures) {
    SegmentRecord r{};
    ASSERT_EQ(Segment("házakra", 0, &r), 1);
    EXPECT_EQ(r.stem[0][0], 3);   // ház
    EXPECT_EQ(r.inner[0], 2);     // ak
    EXPECT_EQ(r.ending[0], 2);    // ra
    EXPECT_EQ(r.stem[1][0], 0);
    EXPECT_EQ(r.stem_features[0], 0x8002);
    EXPECT_EQ(r.word_features, 0x8002);
    // Here the prefix takes the first stem slot: leg, nagy and obb have 3, 4 and 3 letters, which
    // add up to the 10 of the word.
    ASSERT_EQ(Segment("legnagyobb", 0, &r), 1);
    EXPECT_EQ(r.stem[0][0], 3);
    EXPECT_EQ(r.stem[1][0], 4);
    EXPECT_EQ(r.inner[0], 3);
    EXPECT_EQ(r.word_features, 0x8003);
    EXPECT_EQ(r.last_features, 0x8003);
    ASSERT_EQ(Segment("Budapest", 0, &r), 1);
    EXPECT_EQ(r.word_features, 0x800A);
}

TEST_F(HuSegment, SevenSyllablesSetMarkFour) {
    EXPECT_EQ(Segment("kacagómesebeli"), 0);
    EXPECT_EQ(segment_rejection(*lex_) & kHuRejectMark4, kHuRejectMark4);
    EXPECT_EQ(Segment("kacagómesebeli", kHuSegExcuseMark1), 1) << "mode 0x100 lifts the limit";
}

TEST_F(HuSegment, BoundStemMarksItsEnd) {
    EXPECT_EQ(Segment("tév"), 0);
    EXPECT_EQ(segment_rejection(*lex_), kHuRejectMark2);
    // An accepted word must clear the mark that tév has just left in the shared lexicon.
    EXPECT_EQ(Segment("ház"), 1);
    EXPECT_EQ(segment_rejection(*lex_), 0);
}

TEST_F(HuSegment, Modes) {
    EXPECT_EQ(Segment("ház", kHuSegNoSingle), 0);
    EXPECT_EQ(Segment("házfa", kHuSegNoSingle), 1);
    EXPECT_EQ(Segment("házfa", kHuSegNoCompound), 0);
    EXPECT_EQ(Segment("ház", kHuSegNumerals), 0);
    EXPECT_EQ(Segment("ötöt", kHuSegNumerals), 1);
    EXPECT_EQ(Segment("hússzal", kHuSegNumerals), 1);
    EXPECT_EQ(Segment("húsval", kHuSegNumerals), 1);
    EXPECT_EQ(Segment("húsrel", kHuSegNumerals), 0) << "rel needs the doubled joint";
}

TEST_F(HuSegment, Lengths) {
    SegmentRecord r[1];
    // 65 bytes and 0 bytes are both refused with the same code.
    const std::string longWord(65, 'a');
    EXPECT_EQ(segment_word(*lex_, reinterpret_cast<const uint8_t*>(longWord.data()), 65, 0, r, 1), kHuSegBadLength);
    EXPECT_EQ(segment_word(*lex_, reinterpret_cast<const uint8_t*>(""), 0, 0, r, 1), kHuSegBadLength);
}

}  // namespace
}  // namespace nlp::hu
