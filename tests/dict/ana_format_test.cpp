// The engine result formatters on hand-made analyses: Hebrew joining,
// inflection order, the Arabic value word, automaton values, the Tamil
// variant and the room each formatter checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ana_fixture.h"
#include "base/bytes.h"
#include "base/session.h"
#include "dict/ana_format.h"
#include "dict/engine.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

class AnaFormatTest : public DictTest {
protected:
    void SetUp() override {
        DictTest::SetUp();
        // The formatters take the engine request of the session. Its session and its table from
        // codes to bytes are set by hand here, so a test can call a formatter without a lookup
        // before it.
        EngineRequest& e = WrdSessionRequest(Session());
        e.session = &Session();
        e.codeToByte = Session().currentCodePage->fromInternal;
        engine_ = &e;
    }
    AnaOutput Out(size_t size) {
        // Assigning can move the buffer, so an AnaOutput made earlier must not be used after the
        // next Out().
        buffer_.assign(size, 0xEE);
        return AnaOutput{buffer_.data(), buffer_.data(), static_cast<uint32_t>(size)};
    }
    EngineRequest* engine_ = nullptr;
    std::vector<uint8_t> buffer_;
    // The tests pass its length as a literal 4 and expect it at the head of the result.
    const std::vector<uint8_t> word_ = Codes("word");
};

// Builds one record from the fields these tests need; the rest stays 0, which also ends the text.
// The text starts at 65 and the value at 129, so text of more than 64 codes would be overwritten
// by the value.
std::vector<uint8_t> Hebrew(uint8_t kind, const char* text, uint32_t value, uint32_t features) {
    std::vector<uint8_t> r(kHebrewRecordSize, 0);
    r[0] = kind;
    const std::vector<uint8_t> codes = Codes(text);
    std::memcpy(r.data() + 65, codes.data(), codes.size());
    put32le(r.data() + 129, value);
    put32le(r.data() + 197, features);
    return r;
}

TEST_F(AnaFormatTest, HebrewAnalysesOfOneAttributeWordAreJoined) {
    std::vector<uint8_t> records;
    // The first and third share the features 0x30001 and must become one record, though another
    // analysis lies between them.
    for (const auto& r : {Hebrew(1, "ab", 10, 0x30001), Hebrew(2, "cd", 20, 0x40002), Hebrew(9, "ef", 30, 0x30001)}) {
        records.insert(records.end(), r.begin(), r.end());
    }
    EngineAnalysis a{3, records.data(), static_cast<uint32_t>(records.size())};
    AnaOutput out = Out(512);
    ASSERT_EQ(AnaFormatHebrew(*engine_, a, word_.data(), 4, out, false), NLP_RC_OK);
    const AnalysisResult r = ReadAnalysisResult(buffer_.data(), out.Used());
    ASSERT_TRUE(r.whole);
    EXPECT_EQ(r.word, "word");
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0].forms, (std::vector<std::string>{"ef", "ab"})) << "the last analysis and the earlier one";
    EXPECT_EQ(r.records[0].cls, 3) << "Hebrew kind 9";
    // The low 16 bits of the features: 0x30001 gives 1.
    EXPECT_EQ(r.records[0].key, 0x0001);
    ASSERT_EQ(r.records[0].values.size(), 2u);
    // The values follow the order of the forms, so the second belongs to "ab", whose value was 10.
    EXPECT_EQ(get32le(reinterpret_cast<const uint8_t*>(r.records[0].values[1].data())), 10u);
    EXPECT_EQ(r.records[1].forms, std::vector<std::string>{"cd"});
    EXPECT_EQ(r.records[1].tag, "");
}

TEST_F(AnaFormatTest, InflectionAnalysesOfDifferentKeysInReverseOrder) {
    // 191 separates the forms; the other arrays run in parallel, one entry for each form.
    const uint8_t forms[] = {1, 191, 2, 191, 3};  // a, b, c
    const uint32_t values[] = {1, 2, 3};
    const uint8_t categories[] = {1, 2, 70};
    // Three different keys, so nothing is joined and the records come out last analysis first.
    const uint16_t keys[] = {4, 5, 6};
    EngineAnalysis a{3, nullptr, 0, forms, sizeof forms, values, categories, keys};
    AnaOutput out = Out(512);
    ASSERT_EQ(AnaFormatInflection(*engine_, 26, a, word_.data(), 4, out, false), NLP_RC_OK);
    const AnalysisResult r = ReadAnalysisResult(buffer_.data(), out.Used());
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[0].forms, std::vector<std::string>{"c"});
    EXPECT_EQ(r.records[0].cls, 255) << "a category of 64 or more";
    EXPECT_EQ(r.records[1].cls, 4) << "Polish category 2";
    // This is form a, the first analysis, with category 1 and key 4.
    EXPECT_EQ(r.records[2].cls, 0);
    EXPECT_EQ(r.records[2].key, 4);
    // The same output is passed again and read from the start of the buffer. Were the second
    // result appended instead, the reader would still see class 0 from the first.
    ASSERT_EQ(AnaFormatInflection(*engine_, 2, a, word_.data(), 4, out, false), NLP_RC_OK);
    EXPECT_EQ(ReadAnalysisResult(buffer_.data(), out.Used()).records[2].cls, 255) << "a language without a table";
}

TEST_F(AnaFormatTest, ArabicValueWord) {
    uint8_t value[4];
    AnaArabicValue(1, 0, value);
    EXPECT_EQ(std::vector<uint8_t>(value, value + 4), (std::vector<uint8_t>{0x80, 0, 0, 0}));
    AnaArabicValue(1u << 17 | 1u << 29 | 1u << 24, 0x3F00, value);
    // The three single bits and the six bits of 0x3F00 come out as nine bits, 0x4000 + 0x2000 +
    // 0x100 + 0xFC = 0x61FC, with the high byte first.
    EXPECT_EQ(get32be(value), (1u << 14) | (1u << 13) | (1u << 8) | 0xF0 | 0x08 | 0x04);
    std::vector<uint8_t> records(2 * kArabicRecordSize, 0);
    for (int i = 0; i < 2; ++i) {
        uint8_t* r = records.data() + i * kArabicRecordSize;
        const std::vector<uint8_t> stem = Codes(i == 0 ? "ktb" : "drs");
        // The stem has the 13 bytes from 14 up to the key at 27; the 32-bit word follows at 29.
        std::memcpy(r + 14, stem.data(), stem.size());
        put16le(r + 27, static_cast<uint16_t>(100 + i));
        // The class is written from bit 18 upwards and bit 0 is the one value flag, so the second
        // record has class 2 and value 1.
        put32le(r + 29, (static_cast<uint32_t>(i + 1) << 18) | 1u);
    }
    EngineAnalysis a{2, records.data(), static_cast<uint32_t>(records.size())};
    AnaOutput out = Out(512);
    ASSERT_EQ(AnaFormatArabic(*engine_, a, word_.data(), 4, out, false), NLP_RC_OK);
    const AnalysisResult r = ReadAnalysisResult(buffer_.data(), out.Used());
    ASSERT_EQ(r.records.size(), 2u);
    // The second input record comes first, hence the key 101 and the class 2 below.
    EXPECT_EQ(r.records[0].forms, std::vector<std::string>{"drs"});
    EXPECT_EQ(r.records[0].cls, 2);
    EXPECT_EQ(r.records[0].key, 101);
    // Flag 1 alone gives 0x80 in the first byte, so the class bits do not reach the value. The
    // length is given because the string holds zero bytes.
    EXPECT_EQ(r.records[0].values, std::vector<std::string>{std::string("\x80\0\0\0", 4)});
}

TEST_F(AnaFormatTest, AutomatonValuesAreTheAttributeBytes) {
    // A record is a category, a length, that many letter codes, a count and that many attribute
    // bytes. This gives 9, "ab" with 5 and 7, then 44, "c" with none.
    const std::vector<uint8_t> records = {9, 2, 1, 2, 2, 5, 7, 44, 1, 3, 0};
    EngineAnalysis a{2, records.data(), static_cast<uint32_t>(records.size())};
    AnaOutput out = Out(512);
    ASSERT_EQ(AnaFormatAutomaton(*engine_, 34, a, word_.data(), 4, out, false), NLP_RC_OK);
    AnalysisResult r = ReadAnalysisResult(buffer_.data(), out.Used());
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0].forms, std::vector<std::string>{"c"});
    EXPECT_EQ(r.records[0].cls, 1) << "Thai category 44";
    EXPECT_TRUE(r.records[0].values.empty());
    EXPECT_EQ(r.records[1].key, 1);
    // Each attribute byte widens to a 4-byte value, low byte first.
    EXPECT_EQ(r.records[1].values, (std::vector<std::string>{std::string("\x05\0\0\0", 4), std::string("\x07\0\0\0", 4)}));
    ASSERT_EQ(AnaFormatAutomaton(*engine_, 1, a, word_.data(), 4, out, false), NLP_RC_OK);
    r = ReadAnalysisResult(buffer_.data(), out.Used());
    EXPECT_EQ(r.records[1].cls, 255) << "US English gives no classes";
}

TEST_F(AnaFormatTest, TamilRecordsTakeTheVariantLayout) {
    // Room for three records, of which two are filled; the count of 2 passed below decides how
    // many are written.
    std::vector<uint8_t> records(3 * kTamilRecordSize, 0);
    for (int i = 0; i < 2; ++i) {
        uint8_t* r = records.data() + i * kTamilRecordSize;
        r[0] = 1;
        // The two records get class 2 and class 1, so the comparison also shows that, unlike in
        // the tests above, the input order is kept.
        r[8] = static_cast<uint8_t>(2 - i);
        put16le(r + 11, static_cast<uint16_t>(7 + i));
        r[13] = 1;
        r[14] = 2;
        r[15] = static_cast<uint8_t>(1 + i);
        r[16] = 2;
    }
    EngineAnalysis a{2, records.data(), static_cast<uint32_t>(records.size())};
    AnaOutput out = Out(512);
    ASSERT_EQ(AnaFormatTamil(*engine_, a, word_.data(), 4, out, false), NLP_RC_OK);
    // Compared as raw bytes, so that the place of each field is checked without going through the
    // reader.
    const std::string bytes(reinterpret_cast<const char*>(buffer_.data()), out.Used());
    // The letters stand in a literal of their own because a and b are hex digits and would
    // otherwise be taken into the \x02 escape. Parts with zero bytes need an explicit length.
    const std::string record0 = std::string(7, '\0') + "\x02" + std::string("\0\0\x07\0", 4) + "\x01\x02" + "ab" +
                                std::string(1, '\0');
    const std::string record1 = std::string(7, '\0') + "\x01" + std::string("\0\0\x08\0", 4) + "\x01\x02" + "bb" +
                                std::string(1, '\0');
    EXPECT_EQ(bytes, "\x04word\x02" + record0 + record1);
}

TEST_F(AnaFormatTest, EachFormatterChecksItsRoom) {
    const uint8_t forms[] = {1, 191, 2};
    const uint32_t values[] = {1, 2};
    const uint8_t categories[] = {1, 1};
    const uint16_t keys[] = {4, 5};
    EngineAnalysis a{2, nullptr, 0, forms, sizeof forms, values, categories, keys};
    // The head takes 6 bytes, a length, four letters and a count; the rest has room for one record
    // but not for two.
    AnaOutput out = Out(6 + 19 + 5);
    EXPECT_EQ(AnaFormatInflection(*engine_, 10, a, word_.data(), 4, out, false), NLP_RC_FULL);
    const AnalysisResult r = ReadAnalysisResult(buffer_.data(), out.Used());
    // Being whole means the record count was written as 1, the number that fitted, and not as 2.
    EXPECT_TRUE(r.whole);
    EXPECT_EQ(r.records.size(), 1u) << "the record that fits stays";
    // Three bytes cannot hold even the head, so nothing at all may be left in the output.
    out = Out(3);
    EXPECT_EQ(AnaFormatInflection(*engine_, 10, a, word_.data(), 4, out, false), NLP_RC_FULL);
    EXPECT_EQ(out.Used(), 0u);
}

}  // namespace
}  // namespace nlp::test
