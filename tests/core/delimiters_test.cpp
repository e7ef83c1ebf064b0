// The delimiter table and the boundary rule, through the delimiter exports.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/memory.h"
#include "base/session.h"
#include "support/request_builder.h"
#include "text/delimiters.h"

namespace nlp::test {
namespace {

using DelimiterTest = SessionTest;

// One row is one call of NlpIsDelimiter: c2 is the character being judged, c1 stands before it and
// c3 after it. The call reads and writes the state, so a row gives both the value going in and the
// value expected afterwards.
struct BoundaryCase {
    const char* what{};
    char c1{}, c2{}, c3{};
    uint32_t state{};
    uint16_t expected{};
    uint32_t stateAfter{};
};

// Under code page 850: letters, digits, blank, full stop (class 232),
// apostrophe (24), hyphen-minus (the separator, 168), slash (168) and the
// question mark (136).
TEST_F(DelimiterTest, IsDelimiterFollowsTheBoundaryRule) {
    // The state carries a run across calls. The middle of "1-2" answers NLP_RC_NOT_DELIMITER and
    // leaves state 1. With state 1 a letter after a blank or full stop is no delimiter either,
    // while the same characters with state 0 give NLP_RC_DELIMITER; that letter also sets the
    // state back to 0.
    const BoundaryCase cases[] = {
        {"apostrophe inside a word", 'n', '\'', 't', 0, NLP_RC_NOT_DELIMITER, 0},
        {"apostrophe before a blank", 'n', '\'', ' ', 0, NLP_RC_DELIMITER, 0},
        {"separator between letters", 'a', '-', 'b', 0, NLP_RC_INNER_SEPARATOR, 0},
        {"separator between digits", '1', '-', '2', 0, NLP_RC_NOT_DELIMITER, 1},
        {"separator between a letter and a digit", 'a', '-', '2', 0, NLP_RC_INNER_SEPARATOR, 0},
        {"separator after a blank", ' ', '-', '2', 0, NLP_RC_DELIMITER, 0},
        {"slash between digits", '1', '/', '2', 0, NLP_RC_NOT_DELIMITER, 1},
        {"slash between a letter and a digit", 'a', '/', '2', 0, NLP_RC_DELIMITER, 0},
        {"full stop between digits", '3', '.', '1', 0, NLP_RC_NOT_DELIMITER, 1},
        {"full stop between letters", 'e', '.', 'g', 0, NLP_RC_DELIMITER, 0},
        {"full stop before a blank", 'e', '.', ' ', 0, NLP_RC_DELIMITER, 0},
        {"full stop before a digit after a blank", ' ', '.', '5', 0, NLP_RC_NOT_DELIMITER, 1},
        {"full stop before a letter after a blank", ' ', '.', 'x', 0, NLP_RC_DELIMITER, 0},
        {"repeated question mark", '?', '?', 'x', 0, NLP_RC_NOT_DELIMITER, 0},
        {"question mark after a letter", 'x', '?', '?', 0, NLP_RC_DELIMITER, 0},
        {"blank", 'a', ' ', 'b', 0, NLP_RC_DELIMITER, 0},
        {"letter after a blank", ' ', 'b', 'c', 0, NLP_RC_DELIMITER, 0},
        {"letter after a blank inside a run", ' ', 'b', 'c', 1, NLP_RC_NOT_DELIMITER, 0},
        {"letter after a letter", 'a', 'b', 'c', 0, NLP_RC_NOT_DELIMITER, 0},
        {"letter after a full stop", '.', 'b', 'c', 0, NLP_RC_DELIMITER, 0},
        {"letter after a full stop inside a run", '.', 'b', 'c', 1, NLP_RC_NOT_DELIMITER, 0},
    };
    for (const BoundaryCase& c : cases) {
        // The rows are const and the call writes through the pointer, so each row works on its own
        // copy.
        uint32_t state = c.state;
        // Plain char may be signed, and the cast to uint8_t keeps a character code within 0 to 255
        // instead of letting it be sign-extended.
        EXPECT_EQ(NlpIsDelimiter(handle_, static_cast<uint8_t>(c.c1), static_cast<uint8_t>(c.c2),
                                 static_cast<uint8_t>(c.c3), 0, &state),
                  c.expected)
            << c.what;
        EXPECT_EQ(state, c.stateAfter) << c.what;
    }
}

TEST_F(DelimiterTest, Ucs2SeparatorBetweenLettersIsInner) {
    NlpRequest request = MakeRequest(NLP_FN_LOOKUP, handle_);
    request.codePage = NLP_CCSID_UCS2;
    request.languageId = 6011;
    // Submitting the request is what moves the session to the UCS-2 code page; its status is not
    // looked at, only the resulting code page.
    Submit(request);
    // Stops here if the switch did not happen, because the calls below would then be judged under
    // another code page.
    ASSERT_EQ(SesLookup(handle_)->currentCodePage->codePage, NLP_CCSID_UCS2);
    uint32_t state = 0;
    EXPECT_EQ(NlpIsDelimiter(handle_, 0x0061, 0x002D, 0x0062, 0, &state), NLP_RC_INNER_SEPARATOR);
    // The first call may have changed the state, so it is cleared to make the second call
    // independent.
    state = 0;
    EXPECT_EQ(NlpIsDelimiter(handle_, 0x0061, 0x0020, 0x0062, 0, &state), NLP_RC_DELIMITER);
}

TEST_F(DelimiterTest, IsDelimiterChecksItsArguments) {
    uint32_t state = 0;
    EXPECT_EQ(NlpIsDelimiter(0, 'a', 'b', 'c', 0, &state), NLP_RC_BAD_SESSION);
    EXPECT_EQ(NlpIsDelimiter(handle_, 'a', 'b', 'c', 0, nullptr), NLP_RC_NULL_ARG);
}

TEST_F(DelimiterTest, QueryCopiesAtMost256Bytes) {
    // The buffer is 44 bytes longer than the table, so a copy that ignored the 256-byte limit
    // would show in the tail.
    uint8_t buffer[300];
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_EQ(NlpQryDelimTable(handle_, buffer, sizeof buffer), NLP_RC_OK);
    EXPECT_EQ(std::memcmp(buffer, ChrDefaultDelimTable()->classOf, 256), 0);
    for (size_t i = 256; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xEE) << i;

    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_EQ(NlpQryDelimTable(handle_, buffer, 10), NLP_RC_OK);
    // A length of 10 fills indexes 0 to 9, which makes index 10 the first byte that must keep its
    // fill.
    EXPECT_EQ(buffer[10], 0xEE);
    EXPECT_EQ(NlpQryDelimTable(handle_, nullptr, 10), NLP_RC_NO_BUFFER);
    EXPECT_EQ(NlpQryDelimTable(handle_ + 1, buffer, 10), NLP_RC_BAD_SESSION);
}

TEST(DefaultDelimiterTable, RunsGiveTheirClasses) {
    const uint8_t* table = ChrDefaultDelimTable()->classOf;
    struct {
        int code{};
        uint8_t cls{};
    } cases[] = {{0, 0},    {1, 1},     {26, 1},    {27, 24},  {28, 168}, {61, 1},   {62, 24},  {63, 232},
                 {64, 4},   {73, 4},    {74, 8},    {79, 168}, {80, 8},   {111, 1},  {112, 8},  {113, 136},
                 {114, 72}, {115, 136}, {117, 136}, {119, 8},  {126, 1},  {128, 8},  {129, 2},  {155, 232},
                 {156, 8},  {184, 2},   {186, 8},   {189, 2},  {190, 168}, {191, 9}, {192, 4},  {201, 4},
                 {203, 0},  {206, 136}, {208, 8},   {242, 2},  {244, 0},  {245, 8},  {247, 0},  {253, 2},
                 {255, 1}};
    // Only the listed codes are compared, so a change to an entry between two of them goes
    // unnoticed here.
    for (const auto& c : cases) EXPECT_EQ(table[c.code], c.cls) << c.code;
}

TEST_F(DelimiterTest, OwnTableIsCopiedOnceAndDerivesEverySlot) {
    NlpSession& session = *SesLookup(handle_);
    uint8_t table[256];
    std::memcpy(table, ChrDefaultDelimTable()->classOf, sizeof table);
    table[63] = 1;  // the full stop becomes a letter
    ASSERT_EQ(NlpSetDelimTable(handle_, table, sizeof table), NLP_RC_OK);
    ASSERT_EQ(session.delimTableOwned, 1u);
    // Kept so that the second set can be shown to reuse the same block.
    const DelimTable* own = session.delimTable;
    // The two tables are indexed differently: the full stop is entry 63 of the delimiter table but
    // entry '.' (46) of the code page's class table. Finding class 1 here shows that setting the
    // table also derived the class table again.
    EXPECT_EQ(session.currentCodePage->classTable['.'], 1);

    // Two bytes replace entries 0 and 1 only; entry 63 keeps the 1 from the first set.
    const uint8_t shorter[2] = {7, 7};
    ASSERT_EQ(NlpSetDelimTable(handle_, shorter, sizeof shorter), NLP_RC_OK);
    EXPECT_EQ(session.delimTable, own) << "an owned table is overwritten in place";
    EXPECT_EQ(ChrDelimTableBytes(session)[1], 7);
    EXPECT_EQ(ChrDelimTableBytes(session)[63], 1) << "entries past the length stay";
    EXPECT_EQ(ChrDelimTableBytes(session)[2], 1);
}

TEST_F(DelimiterTest, SetTableFailuresLeaveTheSessionAsItWas) {
    NlpSession& session = *SesLookup(handle_);
    uint8_t table[256] = {};
    EXPECT_EQ(NlpSetDelimTable(handle_, nullptr, 256), NLP_RC_NO_BUFFER);
    // Makes an allocation fail, so the session cannot get its own copy and has to stay on the
    // shared default table.
    MemFailAllocationForTest(1);
    EXPECT_EQ(NlpSetDelimTable(handle_, table, sizeof table), NLP_RC_NO_MEMORY);
    EXPECT_EQ(session.delimTableOwned, 0u);
    EXPECT_EQ(session.delimTable, ChrDefaultDelimTable());
    EXPECT_EQ(NlpSetDelimTable(0, table, sizeof table), NLP_RC_BAD_SESSION);
}

TEST_F(DelimiterTest, TheRuleInLineAnswersAsTheRule) {
    // Every pair of classes a class table can give and the class of a
    // character without one, in and out of a run, in both modes, with the
    // character before the same as the current one or not.
    NlpSession& session = *SesLookup(handle_);
    std::vector<uint16_t> classes(256);
    // The counter is 16 bits wide because an 8-bit one would wrap to 0 and never reach 256.
    for (uint16_t c = 0; c < 256; ++c) classes[c] = c;
    classes.push_back(NLP_CLASS_NONE);
    for (uint16_t class1 : classes) {
        for (uint16_t class2 : classes) {
            for (uint32_t mode = 0; mode < 2; ++mode) {
                for (uint32_t incoming = 0; incoming < 2; ++incoming) {
                    // The current character is '-', so 'a' gives a different character before it
                    // and '-' gives a repeated one.
                    for (uint32_t c1 : {'a', '-'}) {
                        // Each version gets its own state with the same starting value, so the
                        // first call cannot influence the second.
                        uint32_t stateRule = incoming;
                        uint32_t stateInline = incoming;
                        const int rule = ChrDecideBoundary(session, c1, '-', '-', class1, class2, &stateRule, mode);
                        const int inLine =
                            ChrDecideBoundaryInline(session, c1, '-', '-', class1, class2, &stateInline, mode);
                        // The loops make 257 * 257 * 8 = 528392 comparisons; ASSERT ends the test
                        // at the first mismatch instead of reporting a flood of them.
                        ASSERT_EQ(inLine, rule) << class1 << " " << class2 << " mode " << mode << " state " << incoming;
                        ASSERT_EQ(stateInline, stateRule) << class1 << " " << class2;
                    }
                }
            }
        }
    }
}

TEST_F(DelimiterTest, MixedModeIsKeptInTheSession) {
    EXPECT_EQ(NlpMixedMode(handle_, 1), NLP_RC_OK);
    EXPECT_EQ(SesLookup(handle_)->mixedMode, 1u);
    EXPECT_EQ(NlpMixedMode(0, 1), NLP_RC_BAD_SESSION);
}

}  // namespace
}  // namespace nlp::test
