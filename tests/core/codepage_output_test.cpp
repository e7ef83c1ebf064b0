// The caller's form of the word engine's words (CpAppendOutputWord) in each
// kind of code page, and its bound on the buffer it appends to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/session.h"
#include "support/request_builder.h"
#include "text/codepage.h"

namespace nlp::test {
namespace {

// Select puts the session into the code page and language of a case; the tests then call
// CpAppendOutputWord directly on that session.
class OutputWordTest : public SessionTest {
protected:
    NlpSession& Select(uint16_t codePage, uint16_t languageId) {
        NlpRequest request = MakeRequest(NLP_FN_LOOKUP, handle_);
        request.codePage = codePage;
        request.languageId = languageId;
        // The status is not looked at: the request is sent for its side effect of selecting the
        // code page and language, which the expectation below confirms.
        Submit(request);
        NlpSession& session = *SesLookup(handle_);
        EXPECT_EQ(session.currentCodePage->codePage, codePage);
        return session;
    }
};

// One conversion: the word goes in as the engine holds it, and `written` is the exact output,
// whose size is also the room it needs.
struct Case {
    const char* what;
    uint16_t codePage = 0;
    uint16_t languageId = 0;
    std::string word;     // as the word engine holds it
    std::string written;  // in the code page
};

// The sizes differ by page. For 930 the pairs 82A0 and 82A2 become 4481 and 4482 between 0E and
// 0F, so 4 bytes turn into 6; for UCS-2 the codes 17 and 01 (hex) become 'w' and 'a', so 2 bytes
// turn into 4. Forms that hold zero bytes are given with their length.
const Case kCases[] = {
    {"single-byte: the from-internal table", 850, 6011, "\x01\x02\x03", "abc"},
    {"pairs through the page's table, between shift bytes", 930, 10564, "\x82\xA0\x82\xA2",
     "\x0E\x44\x81\x44\x82\x0F"},
    {"pairs of a page without tables, as stored", 932, 10564, "\x82\xA0", "\x82\xA0"},
    {"pairs through the table of a lead-byte page", 949, 11438, "\x88\x61", "\xB0\xA1"},
    {"a pair cut short keeps its byte", 949, 11438, "\x88\x61\x88", "\xB0\xA1\x88"},
    {"UCS-2: a character a code", NLP_CCSID_UCS2, 6011, "\x17\x01", std::string("\0w\0a", 4)},
    {"UCS-2 of a Korean session: its pairs", NLP_CCSID_UCS2, 11438, "\x88\x61", std::string("\xAC\x00", 2)},
};

TEST_F(OutputWordTest, EachKindOfCodePageWritesItsFormAndOnlyWhenItFits) {
    for (const Case& c : kCases) {
        NlpSession& session = Select(c.codePage, c.languageId);
        const auto* word = reinterpret_cast<const uint8_t*>(c.word.data());
        const auto length = static_cast<uint32_t>(c.word.size());
        const auto need = static_cast<uint32_t>(c.written.size());
        constexpr uint32_t kStart = 3;
        // Three bytes in front and eight behind the room needed, filled with 0xEE, a value that
        // occurs in none of the expected forms, so a stray write shows.
        std::vector<uint8_t> buffer(kStart + need + 8, 0xEE);

        // One byte short: nothing is written and the offset stays.
        uint32_t offset = kStart;
        EXPECT_EQ(CpAppendOutputWord(session, word, length, buffer.data(), kStart + need - 1, &offset),
                  NLP_RC_BUFFER_TOO_SMALL) << c.what;
        EXPECT_EQ(offset, kStart) << c.what;
        // Looks from the refused limit onwards; the bytes below it are not checked, and the refill
        // that follows resets them.
        for (size_t i = kStart + need - 1; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << c.what << " at " << i;

        // Exactly the room it needs, behind what the buffer already holds.
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        EXPECT_EQ(CpAppendOutputWord(session, word, length, buffer.data(), kStart + need, &offset), NLP_RC_OK)
            << c.what;
        EXPECT_EQ(offset, kStart + need) << c.what;
        EXPECT_EQ(std::string(buffer.begin() + kStart, buffer.begin() + kStart + need), c.written) << c.what;
        EXPECT_EQ(buffer[0], 0xEE) << c.what;
        // The first byte behind the word, which would change if a terminator or an extra shift
        // byte were written.
        EXPECT_EQ(buffer[kStart + need], 0xEE) << c.what;
    }
}

TEST_F(OutputWordTest, AnOffsetPastTheBufferWritesNothing) {
    NlpSession& session = Select(930, 10564);
    uint8_t buffer[8] = {};
    const uint8_t word[] = {0x82, 0xA0};
    // One past the size of 8. Room worked out as size minus offset in unsigned arithmetic would
    // wrap to 4294967295 here and let the word through, so the offset has to be compared first.
    uint32_t offset = 9;
    EXPECT_EQ(CpAppendOutputWord(session, word, 2, buffer, 8, &offset), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(offset, 9u);
    offset = 8;
    EXPECT_EQ(CpAppendOutputWord(session, word, 0, buffer, 8, &offset), NLP_RC_BUFFER_TOO_SMALL)
        << "an empty word still takes its shift bytes";
    uint32_t none = 0;
    // Same session as above, now switched to a single-byte page. With no shift bytes to write, an
    // empty word needs no room and fits a buffer of size 0.
    NlpSession& single = Select(850, 6011);
    EXPECT_EQ(CpAppendOutputWord(single, word, 0, buffer, 0, &none), NLP_RC_OK);
    EXPECT_EQ(none, 0u);
}

}  // namespace
}  // namespace nlp::test
