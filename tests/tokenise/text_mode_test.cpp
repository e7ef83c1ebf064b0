// The text mode through NlpEntry (NLP_FN_TEXT_CONTINUE, and codes 1 and 26
// with running text where no dictionary is needed): the word records the
// collector writes for hyphens, soft hyphens, line ends, punctuation and
// words in two segments, in code page 850 and UCS-2; full buffers that
// never cut a word group; the keep-state flag; the statuses; and the
// following characters of the Chinese code pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/session.h"
#include "tokenise/text_mode.h"
#include "tokenise/scanner.h"
#include "nlp.h"
#include "support/request_builder.h"
#include "support/text_segments.h"

namespace nlp::test {
namespace {

// Request() starts each test in this language; the Portuguese test overwrites the field
// afterwards.
constexpr uint16_t kEnglish = 6011;
constexpr uint16_t kPortuguese = 16077;
// Where char is signed this value is negative, so rows that expect it as a following byte cast it
// to uint8_t first; otherwise brace initialisation of Rec would reject the narrowing.
constexpr char kSoftHyphen850 = '\xF0';

// A record as the host reads it: the segment and offset of its text.
struct Rec {
    // Index into the test's segment list, counting line-end and marker segments too: in foot-,
    // line end, ball, the word ball is in segment 2. Records() stores 0xFFFF here when the text
    // pointer lies in no segment.
    uint16_t segment{};
    // Counted in characters, not bytes, from the start of the segment; -1 when the text was not
    // found in any segment.
    long offset{};
    uint16_t length{};
    // As the rows below show, 0x80 ties a record to the next one, 0x20 comes with it when a hyphen
    // is part of the word, and 0x10 marks a word that has a hyphen or punctuation before it.
    uint8_t flags{};
    uint8_t following{};
    // Compares every field, so one EXPECT_EQ on two vectors checks the number, order and content
    // of the records.
    bool operator==(const Rec&) const = default;
};

// Lets a failed comparison show readable records. The uint8_t fields go through int because a
// stream would print them as characters, and std::dec undoes the sticky hex mode for the next
// record.
std::ostream& operator<<(std::ostream& out, const Rec& r) {
    return out << "{" << r.segment << ", " << r.offset << ", " << r.length << ", 0x" << std::hex << int(r.flags)
               << ", 0x" << int(r.following) << std::dec << "}";
}

class TextModeTest : public SessionTest {
protected:
    // Builds a fresh English request on the fixture's session. The request writes into output_, so
    // a second call overwrites what an earlier request left there; read the records first.
    NlpRequest Request(uint16_t function, SegmentList& segments, uint32_t outputSize = 4096) {
        NlpRequest request = TextRequest(function, handle_, kEnglish, segments, output_, outputSize);
        std::memset(output_.data(), 0xEE, output_.size());  // nothing the collector leaves unwritten is 0
        return request;
    }

    // The records of the last request, located in the caller's segments.
    std::vector<Rec> Records(const NlpRequest& request, SegmentList& segments, uint32_t width = 1) {
        // The buffer is plain bytes, so each record is copied out with memcpy rather than read
        // through a cast pointer, which would depend on alignment. The width argument is the
        // number of bytes per character: 1 for code page 850, 2 for UCS-2.
        std::vector<Rec> out;
        for (uint32_t i = 0; i < request.count; ++i) {
            NlpWordRecord record;
            std::memcpy(&record, output_.data() + i * sizeof record, sizeof record);
            // The record's length is in bytes: a four-letter UCS-2 word has 8, which becomes 4
            // here.
            Rec r{0xFFFF, -1, static_cast<uint16_t>(record.length / width), record.groupFlags, record.following};
            for (uint16_t s = 0; s < segments.count(); ++s) {
                // A record points into the caller's text, so its place is found by testing the
                // pointer against each segment in turn. The list passed in must therefore be the
                // one the request was given, and still be alive.
                const long offset = segments.OffsetIn(s, record.text);
                if (offset >= 0) {
                    r.segment = s;
                    // Byte offset to character offset: ball in the UCS-2 text foot-ball starts at
                    // byte 10, so 5.
                    r.offset = offset / static_cast<long>(width);
                    break;
                }
            }
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
            // function returns a vector.
            EXPECT_EQ(record.status, 0);
            EXPECT_EQ(record.data, nullptr);
            out.push_back(r);
        }
        return out;
    }

    std::vector<uint8_t> output_;
};

struct Case {
    const char* name{};
    std::vector<Segment> segments;
    std::vector<Rec> records;
};

// Each row is a complete text with its expected records. In foot-ball the hyphen gives foot 0xa0
// and ball 0x10; a blank on either side of it takes the 0xa0 away but leaves the 0x10 on ball. A
// word split over two segments gets 0x80 with the next segment's first letter as following
// character, and its second piece has no 0x10.
TEST_F(TextModeTest, RecordsTellHyphensLineEndsAndPunctuation) {
    const Case cases[] = {
        {"hyphen-minus between two words", {TextSegment("foot-ball")}, {{0, 0, 4, 0xa0, '-'}, {0, 5, 4, 0x10, 0}}},
        {"blank after the hyphen", {TextSegment("foot- ball")}, {{0, 0, 4, 0x00, '-'}, {0, 6, 4, 0x10, 0}}},
        {"blank before the hyphen", {TextSegment("foot -ball")}, {{0, 0, 4, 0x00, ' '}, {0, 6, 4, 0x10, 0}}},
        {"punctuation between two words", {TextSegment("a, b")}, {{0, 0, 1, 0x00, ','}, {0, 3, 1, 0x10, 0}}},
        {"hyphen before a line end", {TextSegment("foot-"), LineEndSegment(), TextSegment("ball")},
         {{0, 0, 4, 0xe0, '-'}, {2, 0, 4, 0x10, 0}}},
        {"soft hyphen before a line end", {TextSegment(std::string("foot") + kSoftHyphen850), LineEndSegment(),
                                           TextSegment("ball")},
         {{0, 0, 4, 0xc0, static_cast<uint8_t>(kSoftHyphen850)}, {2, 0, 4, 0x10, 0}}},
        {"soft hyphen inside a line", {TextSegment(std::string("foot") + kSoftHyphen850 + "ball")},
         {{0, 0, 4, 0x80, static_cast<uint8_t>(kSoftHyphen850)}, {0, 5, 4, 0x10, 0}}},
        {"hyphen, blank, line end", {TextSegment("foot- "), LineEndSegment(), TextSegment("ball")},
         {{0, 0, 4, 0xe0, '-'}, {2, 0, 4, 0x10, 0}}},
        {"a line end alone joins nothing", {TextSegment("foot"), LineEndSegment(), TextSegment("ball")},
         {{0, 0, 4, 0x00, 0}, {2, 0, 4, 0x00, 0}}},
        {"a word over two segments", {TextSegment("foo"), TextSegment("tball x")},
         {{0, 0, 3, 0x80, 't'}, {1, 0, 5, 0x00, ' '}, {1, 6, 1, 0x00, 0}}},
        {"markers are stepped over", {TextSegment("one "), Segment{5, "<b>"}, TextSegment("two")},
         {{0, 0, 3, 0x00, ' '}, {2, 0, 3, 0x00, 0}}},
    };
    for (const Case& c : cases) {
        SegmentList segments(c.segments);
        NlpRequest request = Request(NLP_FN_TEXT_CONTINUE, segments);
        ASSERT_EQ(Submit(request), NLP_RC_OK) << c.name;
        EXPECT_EQ(request.moreToCome, 0) << c.name;
        // The used size covers whole records only, with no header or padding counted.
        EXPECT_EQ(request.outputUsed, request.count * sizeof(NlpWordRecord)) << c.name;
        EXPECT_EQ(Records(request, segments), c.records) << c.name;
    }
}

TEST_F(TextModeTest, PortugueseRepeatsTheHyphenAfterALineEnd) {
    // This code page 850 list only serves to build the request; its words are replaced below. The
    // record count set from it stays in force, so both lists need the same three segments.
    SegmentList segments({TextSegment(std::string("guarda") + kSoftHyphen850), LineEndSegment(),
                          TextSegment("-chuva")});
    NlpRequest request = Request(NLP_FN_TEXT_CONTINUE, segments);
    request.languageId = kPortuguese;
    request.codePage = NLP_CCSID_UCS2;  // a UCS-2 caller selects the language
    // UCS-2 text here has the high byte first. The soft hyphen is built with an explicit length of
    // 2, since its first byte is 0 and would end an ordinary C string.
    SegmentList ucs2({TextSegment(Ucs2("guarda") + std::string("\0\xAD", 2)), LineEndSegment(),
                      TextSegment(Ucs2("-chuva"))});
    request.words = ucs2.records();
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    // The hyphen repeated at the start of the line is skipped, so chuva begins at character 1. Its
    // presence turns the soft hyphen into a real one: guarda gets 0xa0, where an English soft
    // hyphen at a line end gives 0xc0.
    EXPECT_EQ(Records(request, ucs2, 2), (std::vector<Rec>{{0, 0, 6, 0xa0, 0xAD}, {2, 1, 5, 0x10, 0}}));
}

TEST_F(TextModeTest, Ucs2GivesTheSameRecordsInBytes) {
    SegmentList segments({TextSegment(Ucs2("foot-ball, a")), LineEndSegment(), TextSegment(Ucs2("b"))});
    NlpRequest request = Request(NLP_FN_TEXT_CONTINUE, segments);
    request.codePage = NLP_CCSID_UCS2;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_EQ(Records(request, segments, 2), (std::vector<Rec>{{0, 0, 4, 0xa0, '-'},
                                                               {0, 5, 4, 0x10, ','},
                                                               {0, 11, 1, 0x10, 0},
                                                               {2, 0, 1, 0x00, 0}}));
}

// The buffer that holds two records (40 bytes on a 32-bit host).
constexpr uint32_t kTwoRecords = 2 * sizeof(NlpWordRecord) + 8;

// The 8 spare bytes are less than a record, so exactly two fit. The second call reuses the same
// request with continuation set and resumes at three, character 8.
TEST_F(TextModeTest, AFullBufferContinuesWithTheNextWord) {
    SegmentList segments({TextSegment("one two three")});
    NlpRequest request = Request(NLP_FN_TEXT_CONTINUE, segments, kTwoRecords);
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_EQ(request.moreToCome, 1);
    // Must be read before the next Submit, which writes its records into the same buffer.
    EXPECT_EQ(Records(request, segments), (std::vector<Rec>{{0, 0, 3, 0, ' '}, {0, 4, 3, 0, ' '}}));
    request.continuation = 1;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_EQ(request.moreToCome, 0);
    EXPECT_EQ(Records(request, segments), (std::vector<Rec>{{0, 8, 5, 0, 0}}));
}

// When a group does not fit in the remaining room, all of it waits for the next call: one
// foot-ball needs three records, so the first call returns only one and leaves a slot empty. A
// group with more records than the buffer holds, such as a-b-c, has to be split; the last record
// before the split then carries no 0xa0, yet c still has its 0x10.
TEST_F(TextModeTest, AFullBufferNeverCutsAWordGroup) {
    struct Row {
        const char* name{};
        std::vector<Segment> segments;
        std::vector<Rec> first;
        std::vector<Rec> second;
    } rows[] = {
        {"a hyphenated word moves whole", {TextSegment("one foot-ball")},
         {{0, 0, 3, 0, ' '}},
         {{0, 4, 4, 0xa0, '-'}, {0, 9, 4, 0x10, 0}}},
        {"a line-end hyphen moves whole", {TextSegment("one foot-"), LineEndSegment(), TextSegment("ball")},
         {{0, 0, 3, 0, ' '}},
         {{0, 4, 4, 0xe0, '-'}, {2, 0, 4, 0x10, 0}}},
        {"a word in two pieces moves whole", {TextSegment("one foo"), TextSegment("tball")},
         {{0, 0, 3, 0, ' '}},
         {{0, 4, 3, 0x80, 't'}, {1, 0, 5, 0, 0}}},
        {"a group larger than the buffer is cut", {TextSegment("a-b-c")},
         {{0, 0, 1, 0xa0, '-'}, {0, 2, 1, 0x10, '-'}},
         {{0, 4, 1, 0x10, 0}}},
    };
    for (const Row& row : rows) {
        SegmentList segments(row.segments);
        NlpRequest request = Request(NLP_FN_TEXT_CONTINUE, segments, kTwoRecords);
        ASSERT_EQ(Submit(request), NLP_RC_OK) << row.name;
        EXPECT_EQ(request.moreToCome, 1) << row.name;
        EXPECT_EQ(Records(request, segments), row.first) << row.name;
        request.continuation = 1;
        ASSERT_EQ(Submit(request), NLP_RC_OK) << row.name;
        EXPECT_EQ(request.moreToCome, 0) << row.name;
        EXPECT_EQ(Records(request, segments), row.second) << row.name;
    }
}

TEST_F(TextModeTest, ALongTextThroughASmallBufferGivesEveryWordOnceInOrder) {
    std::string text;
    std::vector<std::string> words;
    for (int i = 0; i < 300; ++i) {
        // The two periods, 7 and 5, overlap, so hyphenated words occur both inside and at the end
        // of lines: word 3 is w3-x, word 4 ends a line, and w24-x does both.
        words.push_back("w" + std::to_string(i) + (i % 7 == 3 ? "-x" : ""));
        text += words.back() + (i % 5 == 4 ? ".\n" : " ");
    }
    SegmentList segments = SegmentList::Lines(text);
    NlpRequest request = Request(NLP_FN_TEXT_CONTINUE, segments, 5 * sizeof(NlpWordRecord));
    std::vector<std::string> seen;
    // The bound stops a collector that never reports the end from hanging the test; the comparison
    // at the end then fails instead.
    for (int call = 0; call < 1000; ++call) {
        ASSERT_EQ(Submit(request), NLP_RC_OK);
        for (uint32_t i = 0; i < request.count; ++i) {
            NlpWordRecord record;
            std::memcpy(&record, output_.data() + i * sizeof record, sizeof record);
            // The hyphen itself is in no record, so it is put back when both bits of 0xa0 are set;
            // 0x80 alone means a join without a hyphen.
            seen.push_back(std::string(record.text, record.length) + ((record.groupFlags & 0xa0) == 0xa0 ? "-" : ""));
        }
        if (request.moreToCome == 0) break;
        request.continuation = 1;
    }
    std::vector<std::string> joined;
    for (size_t i = 0; i < seen.size(); ++i) {
        // No word of the text ends in a hyphen, so a trailing one can only mean that the next
        // piece belongs to it: w3- and x become w3-x. This works across calls as well, since seen
        // runs over all of them.
        if (!joined.empty() && joined.back().back() == '-') {
            joined.back() += seen[i];
        } else {
            joined.push_back(seen[i]);
        }
    }
    EXPECT_EQ(joined, words);
}

// The comma ends the first request, and only the session can carry it to the second. With the flag
// on, two gets 0x10 as if it followed the comma in one text; with it off, the state starts anew.
// The first request is repeated in each pass so that both start alike.
TEST_F(TextModeTest, TheKeepStateFlagCarriesThePunctuationOfTheLastRequest) {
    SegmentList first({TextSegment("one,")});
    SegmentList second({TextSegment("two")});
    for (uint8_t keep : {0, 1}) {
        NlpRequest request = Request(NLP_FN_TEXT_CONTINUE, first);
        ASSERT_EQ(Submit(request), NLP_RC_OK);
        request = Request(NLP_FN_TEXT_CONTINUE, second);
        request.nextWordOption = keep;
        ASSERT_EQ(Submit(request), NLP_RC_OK);
        EXPECT_EQ(Records(request, second), (std::vector<Rec>{{0, 0, 3, static_cast<uint8_t>(keep != 0 ? 0x10 : 0x00), 0}})) << int(keep);
    }
}

TEST_F(TextModeTest, StatusesOfTheTextMode) {
    SegmentList text({TextSegment("one two")});
    struct Row {
        const char* name{};
        uint16_t function{};
        // Each row spoils one field of a request that is otherwise valid, so the status can come
        // from that field alone. The lambdas capture nothing, which lets them convert to this
        // plain function pointer.
        void (*change)(NlpRequest&);
        uint16_t status{};
    } rows[] = {
        {"no output buffer", NLP_FN_TEXT_CONTINUE, [](NlpRequest& r) { r.output = nullptr; }, NLP_RC_NO_OUTPUT},
        {"no records", NLP_FN_TEXT_CONTINUE, [](NlpRequest& r) { r.words = nullptr; }, NLP_RC_NO_WORDS},
        {"record count 0", NLP_FN_TEXT_CONTINUE, [](NlpRequest& r) { r.wordCount = 0; }, NLP_RC_NO_WORDS},
        {"a buffer below one record", NLP_FN_TEXT_CONTINUE,
         [](NlpRequest& r) { r.outputSize = sizeof(NlpWordRecord) - 1; }, NLP_RC_BUFFER_TOO_SMALL},
        {"a word list form for 0x100", NLP_FN_TEXT_CONTINUE, [](NlpRequest& r) { r.inputForm = 1; },
         NLP_RC_BAD_INPUT_FORM},
    };
    for (const Row& row : rows) {
        NlpRequest request = Request(row.function, text);
        row.change(request);
        EXPECT_EQ(Submit(request), row.status) << row.name;
    }

    // Unlike the marker value 5, which is stepped over, the value 7 fails the whole request, even
    // though a good word comes before it.
    SegmentList bad({TextSegment("one "), Segment{7, "?"}, TextSegment("two")});
    NlpRequest request = Request(NLP_FN_TEXT_CONTINUE, bad);
    EXPECT_EQ(Submit(request), NLP_RC_BAD_SEGMENT);
}

// The first call runs with verifySwitch 0 and nextWordClassSwitch 1, and each row gives the values
// for the continuation. When both differ, the status for nextWordClassSwitch wins, as the row 1, 0
// shows.
TEST_F(TextModeTest, AContinuationWithChangedSwitchesIsRefused) {
    // Without dictionaries, verification with only the next-word switch on
    // accepts every word.
    SegmentList segments({TextSegment("one two three four")});
    struct Row {
        uint8_t verifySwitch{};
        uint8_t nextWordClassSwitch{};
        uint16_t status{};
    } rows[] = {{1, 1, NLP_RC_OPTION_CHANGED}, {0, 0, NLP_RC_SWITCH_CHANGED}, {1, 0, NLP_RC_SWITCH_CHANGED},
                {0, 1, NLP_RC_OK}};
    for (const Row& row : rows) {
        NlpRequest request = Request(NLP_FN_VERIFY, segments, kTwoRecords);
        request.verifySwitch = 0;
        request.nextWordClassSwitch = 1;
        ASSERT_EQ(Submit(request), NLP_RC_OK);
        // Two of the four words are still to come; without them the second call would not be a
        // real continuation.
        ASSERT_EQ(request.moreToCome, 1);
        request.continuation = 1;
        request.verifySwitch = row.verifySwitch;
        request.nextWordClassSwitch = row.nextWordClassSwitch;
        EXPECT_EQ(Submit(request), row.status) << int(row.verifySwitch) << int(row.nextWordClassSwitch);
        // Holds for both outcomes: a refusal clears the 1 left by the first call, and an accepted
        // continuation fits the last two words into the two-record buffer.
        EXPECT_EQ(request.moreToCome, 0);
    }
}

// A stand-in for the Chinese text path: one record per span, then the
// following character it found.
uint16_t ChineseSpan(NlpSession& session, const TokSpan& span, TokCreateFn create, TokPending* pending) {
    const uint16_t status = create(session, 1, span.trailingBlanks, span.text, span.classMask, span.length,
                                   span.following, span.flags, pending);
    // Comes after create, as it changes records that are already written, and is left out when
    // none was created. The status goes back to the caller unchanged.
    if (status == NLP_RC_OK) TokSetFollowingChar(session, 0xA141);
    return status;
}

TEST_F(TextModeTest, TheChinesePathSetsTheFollowingCharacterOfItsRecords) {
    NlpSession* session = SesLookup(handle_);
    session->chineseEngineBits = 2;
    TokSegmenters segmenters{ChineseSpan, nullptr};
    // The segmenters and the engine bits outlive this request, so both are put back before the
    // status is asserted: a failed ASSERT leaves the test at once and would skip the clean-up.
    TokSetSegmentersForTest(segmenters);
    SegmentList segments({TextSegment("ab \xA4\xA4")});
    NlpRequest request = Request(NLP_FN_TEXT_CONTINUE, segments);
    request.codePage = 950;
    const uint16_t status = Submit(request);
    TokResetSegmentersForTest();
    session->chineseEngineBits = 0;
    ASSERT_EQ(status, NLP_RC_OK);
    // Both records show the comma that 0xA141 maps to in code page 950, although a blank follows
    // ab in the text: the value set by the path replaces the one the walk found.
    EXPECT_EQ(Records(request, segments), (std::vector<Rec>{{0, 0, 2, 0, ','}, {0, 3, 2, 0, ','}}));

    // Outside a walk the records of the last request are not touched.
    const std::vector<uint8_t> before = output_;
    // 0xA143 would be stored as a full stop, which differs from the commas now in the buffer, so a
    // stray write would show up in the comparison.
    TokSetFollowingChar(*session, 0xA143);
    EXPECT_EQ(output_, before);
}

// The mapping depends on the code page: 0xA1AC becomes an apostrophe in 950 but an opening bracket
// in 1381. A character without an entry keeps its low byte, so 0xA15D gives 0x5D in 1381, and
// 0xA141 gives 0x41 in 936.
TEST(TextModeFollowing, FullWidthPunctuationOfTheChineseCodePagesIsStoredAsAscii) {
    struct Row {
        uint32_t codePage{};
        uint16_t character{};
        uint8_t stored{};
    } rows[] = {
        {950, 0xA141, ','},  {950, 0xA143, '.'},  {950, 0xA15D, '('}, {950, 0xA1A4, ')'}, {950, 0xA161, '{'},
        {950, 0xA1AC, '\''}, {1381, 0xA1A3, '.'}, {1381, 0xA3AC, ','}, {1381, 0xA1AC, '['},
        {1381, 0xA1BF, ']'}, {1381, 0xA1B5, '>'}, {1381, 0xA15D, 0x5D}, {936, 0xA141, 0x41},
        {850, 'x', 'x'},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TokFollowingByte(row.codePage, row.character), row.stored)
            << row.codePage << " " << std::hex << row.character;
    }
}

}  // namespace
}  // namespace nlp::test
