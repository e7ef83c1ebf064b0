// Related entries (NLP_FN_RELATED, 5) through NlpEntry on the sample
// grammar: record order and payloads, case modes, the restriction option,
// statuses and a full output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ana_fixture.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

using AnaRelatedTest = AnaTest;

// Each kind becomes one digit, so a whole record order compares as one string: kinds 1, 2, 3 and 7
// read "1237". This holds only for kinds 0 to 9.
std::string Kinds(const std::vector<RelatedRecord>& records) {
    std::string kinds;
    for (const RelatedRecord& r : records) kinds += static_cast<char>('0' + r.kind);
    return kinds;
}

struct Related {
    uint16_t status{};
    std::vector<RelatedRecord> records;
    uint32_t count{};
    uint8_t answered{};
};

// The request is taken by value: Submit sets outputUsed, count and stopHandle on this copy, so a
// caller can send the same request again unchanged. The output argument has to be the buffer the
// request writes to. Records must parse as whole ones after an error status too, which the tests
// of a missing entry and of a full output rely on.
Related Ask(AnaTest& t, NlpRequest request, std::vector<uint8_t>& output) {
    Related r{};
    r.status = Submit(request);
    bool whole = false;
    r.records = ReadRelatedRecords(output.data(), request.outputUsed, &whole);
    EXPECT_TRUE(whole);
    r.count = request.count;
    r.answered = request.stopHandle;
    return r;
}

TEST_F(AnaRelatedTest, RecordsOfAnEntry) {
    Words big({"big"});
    Related r = Ask(*this, Request(NLP_FN_RELATED, big, {sample_}), output_);
    ASSERT_EQ(r.status, NLP_RC_OK);
    // A digit's place in the string is its index in records: records[3] below is the 7, records[4]
    // and records[5] are the two 6s.
    EXPECT_EQ(Kinds(r.records), "12376645");
    EXPECT_EQ(r.count, 8u) << "the record count at 0x48";
    EXPECT_EQ(r.answered, 1);
    EXPECT_EQ(r.records[0].payload, "big");
    // A kind 2 payload is one raw byte, here the value 3 and not the digit. The kind 6 payloads
    // below also start with a number byte, followed by their text.
    EXPECT_EQ(r.records[1].payload, std::string(1, '\x03'));
    EXPECT_EQ(r.records[3].payload, "large great");
    EXPECT_EQ(r.records[4].payload, "\x02Size");
    EXPECT_EQ(r.records[5].payload, "\x01Of considerable size");

    Words car({"car"});
    r = Ask(*this, Request(NLP_FN_RELATED, car, {sample_}), output_);
    ASSERT_EQ(r.status, NLP_RC_OK);
    // The second 3, at index 7, opens the second group, which puts that group's word list at index
    // 8.
    EXPECT_EQ(Kinds(r.records), "12376643745");
    EXPECT_EQ(r.records[3].payload, "automobile");
    EXPECT_EQ(r.records[8].payload, "auto") << "the second related group";

    Words bigger({"bigger"});
    r = Ask(*this, Request(NLP_FN_RELATED, bigger, {sample_}), output_);
    ASSERT_EQ(r.status, NLP_RC_OK) << "the entry of the base form";
    EXPECT_EQ(r.records[3].payload, "large great");
}

TEST_F(AnaRelatedTest, RelatedWordsFollowTheCaseOfTheWord) {
    // 0xE1 is the sharp s of code page 850. Its literal is split in two because a hex escape takes
    // in every hex digit that follows, and the letter e is one.
    struct Case {
        const char* word{};
        const char* list{};
    } cases[] = {{"big", "large great"},
                 {"Big", "Large great"},
                 {"BIG", "LARGE GREAT"},
                 {"Weg", "Stra\xE1" "e"},
                 {"WEG", "STRASSE"}};  // in capitals the sharp s is written as two letters
    for (const Case& c : cases) {
        Words w({c.word});
        const Related r = Ask(*this, Request(NLP_FN_RELATED, w, {sample_}), output_);
        ASSERT_EQ(r.status, NLP_RC_OK) << c.word;
        // Stops the test before records[3] is read from a list that is too short.
        ASSERT_GT(r.records.size(), 3u);
        EXPECT_EQ(r.records[3].payload, c.list) << c.word;
    }
    // UCS-2: two bytes a code, and the record's length counts them.
    const std::string big("\0B\0I\0G", 6);
    // Three codes of two bytes, high byte first, make 6 bytes. The length is given because the
    // string would otherwise end at its first zero byte.
    Words w({big});
    NlpRequest request = Request(NLP_FN_RELATED, w, {sample_});
    request.codePage = NLP_CCSID_UCS2;
    const Related r = Ask(*this, request, output_);
    ASSERT_EQ(r.status, NLP_RC_OK);
    ASSERT_GT(r.records.size(), 3u);
    EXPECT_EQ(r.records[0].payload, big);
    // "LARGE GREAT" has 11 characters, so 22 bytes.
    EXPECT_EQ(r.records[3].payload, std::string("\0L\0A\0R\0G\0E\0 \0G\0R\0E\0A\0T", 22));
}

TEST_F(AnaRelatedTest, StatusesOfTheService) {
    Words walk({"walk"});
    Related r = Ask(*this, Request(NLP_FN_RELATED, walk, {sample_}), output_);
    EXPECT_EQ(r.status, NLP_RC_NO_ENTRY) << "analysed, but no related entries";
    EXPECT_TRUE(r.records.empty());
    Words unknown({"walkz"});
    EXPECT_EQ(Ask(*this, Request(NLP_FN_RELATED, unknown, {sample_}), output_).status, NLP_RC_NOT_FOUND);
    DictRecipe plain;
    plain.words = {{"big", {}}};
    const uint8_t words = OpenBuilt("plain.dic", plain);
    Words big({"big"});
    EXPECT_EQ(Ask(*this, Request(NLP_FN_RELATED, big, {words}), output_).status, NLP_RC_NOTHING_FOUND)
        << "no dictionary with related entries";
    // Each request from here on is built anew and spoilt in one field, so every refusal has a
    // single cause.
    NlpRequest request = Request(NLP_FN_RELATED, big, {sample_});
    request.inputForm = NLP_FORM_TEXT;
    EXPECT_EQ(Submit(request), NLP_RC_BAD_INPUT_FORM);
    request = Request(NLP_FN_RELATED, big, {sample_});
    request.output = nullptr;
    EXPECT_EQ(Submit(request), NLP_RC_NO_OUTPUT);
    request = Request(NLP_FN_RELATED, big, {sample_});
    request.dictCount = 0;
    EXPECT_EQ(Submit(request), NLP_RC_BAD_DICT_COUNT);
    EXPECT_EQ(request.stopHandle, 0) << "refused before the service begins";
}

TEST_F(AnaRelatedTest, AFullOutputKeepsTheRecordsBeforeIt) {
    Words car({"car"});
    // The last argument limits the output to 40 bytes, enough for the first two records. The third
    // is left out whole, not cut: Ask would fail on a partial record, and the count agrees with
    // what was written.
    const Related r = Ask(*this, Request(NLP_FN_RELATED, car, {sample_}, 40), output_);
    EXPECT_EQ(r.status, NLP_RC_FULL);
    EXPECT_EQ(Kinds(r.records), "12");
    EXPECT_EQ(r.count, 2u);
}

TEST_F(AnaRelatedTest, TheRestrictionOptionHidesRestrictedGroups) {
    GrammarRecipe recipe = SampleGrammar();
    recipe.restricting = true;
    recipe.layout.languageIndex = 3;  // German: restricted answers are 95
    const uint8_t german = OpenGrammar("restricted.dic", recipe);
    Words car({"car"});
    NlpRequest request = Request(NLP_FN_RELATED, car, {german});
    Related r = Ask(*this, request, output_);
    EXPECT_EQ(r.status, NLP_RC_OK);
    EXPECT_EQ(Kinds(r.records), "12376643745");
    request.restrictOption = 1;
    r = Ask(*this, request, output_);
    EXPECT_EQ(r.status, NLP_RC_RESTRICTED);
    // Compared with "12376643745" above, the second group's 3, 7 and 4 are gone, while the first
    // group and the closing 5 stay.
    EXPECT_EQ(Kinds(r.records), "12376645") << "the group after a field code shows no references";
    request = Request(NLP_FN_RELATED, car, {sample_});
    request.restrictOption = 1;
    EXPECT_EQ(Ask(*this, request, output_).status, NLP_RC_OK) << "an unmarked section keeps every entry";
}

}  // namespace
}  // namespace nlp::test
