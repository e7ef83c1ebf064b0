// Proof-reading (NLP_FN_PROOF, NLP_FN_PROOF_EXTENDED) through NlpEntry and
// the token accessors, without dictionaries and with stand-ins for the
// lookup services: the request checks in their order, the results of the
// walk (pass-over rules, numbers, contractions, elisions, hyphenated words,
// slash compounds, sentence starts, marker runs), the records byte by byte
// in both sizes, normalised spelling, the analysis records through the
// services, continuation through small buffers, and the state left by a
// refused request.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "proof/proof.h"
#include "proof/proof_internal.h"
#include "proof/services.h"
#include "base/session.h"
#include "tokens/token_properties.h"
#include "tokens/token_store.h"
#include "nlp.h"
#include "support/proof_results.h"
#include "support/request_builder.h"
#include "support/test_code_page.h"
#include "support/text_segments.h"

namespace nlp::test {
namespace {

// Language ids as requests carry them in languageId. Request() fills in kEnglish, and a test that
// needs another language overwrites the field before it submits.
constexpr uint16_t kEnglish = 6011;
constexpr uint16_t kFrench = 7011;
constexpr uint16_t kGerman = 4841;
constexpr uint16_t kSwissGerman = 4839;
constexpr uint16_t kDanish = 4714;
constexpr uint16_t kSwedish = 18835;
constexpr uint16_t kGreek = 5942;
constexpr uint16_t kJapanese = 10564;

// Fixture for the tests that need a session. Requests are built on the inherited handle_ and write
// into the one output_ buffer, and the results are read back through the token accessors. Read a
// request's results before submitting the next one, because both are given the same output_.
class ProofTest : public SessionTest {
protected:
    // The lookup services are set outside the session, so they are reset here or the next test
    // would inherit the fakes. The made-up slot is emptied before the base TearDown runs, while
    // the handle can still be looked up, so that no later step finds a slot marked open with no
    // dictionary behind it.
    void TearDown() override {
        PrfResetLookupServicesForTest();
        if (fakeSlot_) {
            NlpSession* session = SesLookup(handle_);
            if (session != nullptr) session->dicts[0] = DictSlot{};
        }
        SessionTest::TearDown();
    }

    // outputSize is what a test varies to force continuation: the default holds the results of the
    // short texts here in one call, while ProofBufferFor(n) or a bare number makes the walk stop
    // early.
    NlpRequest Request(uint16_t function, SegmentList& segments, uint32_t outputSize = 16384) {
        return TextRequest(function, handle_, kEnglish, segments, output_, outputSize);
    }

    // Slot 1 as an open dictionary with these marker bits (analysis 0x20,
    // decomposition 0x10, related entries 0x04), for the stand-in services.
    void FakeAnalysisDictionary(uint8_t marker) {
        NlpSession* session = SesLookup(handle_);
        // A failed ASSERT returns from this helper only, not from the calling test. fakeSlot_ then
        // stays false, and TearDown leaves the slots alone.
        ASSERT_NE(session, nullptr);
        session->dicts[0].open = kSlotOpen;
        session->dicts[0].flags = marker;
        session->dicts[0].languageIndex = 2;
        fakeSlot_ = true;
    }

    // request.function tells which record size was written, so it must still hold the code that
    // was submitted when the results are read.
    std::vector<std::string> Results(const NlpRequest& request) {
        return DescribeResults(handle_, request.chainId, request.function == NLP_FN_PROOF_EXTENDED);
    }
    std::string Describe(uint16_t token, bool extended) { return DescribeResult(handle_, token, extended); }

    std::vector<uint8_t> output_;
    bool fakeSlot_ = false;
};

using ResultList = std::vector<std::string>;

// ---- Request checks ---------------------------------------------------------------

TEST_F(ProofTest, RequestChecksAnswerInTheirOrder) {
    SegmentList text({TextSegment("one")});
    // Starts as 0x301 because the 0xd6 switch is checked for that code only. A later row changes
    // the function to 0x300 to reach the 0xd2 check, which 0x301 passes by.
    NlpRequest request = Request(NLP_FN_PROOF_EXTENDED, text);
    // Everything wrong at once; each row mends one thing and the next check
    // answers.
    request.words = nullptr;
    request.wordCount = 0;
    request.output = nullptr;
    request.inputForm = 1;
    request.proofSwitchD6 = 2;
    request.proofSwitchD9 = 2;
    request.proofSwitchDA = 2;
    request.proofLevel = 5;
    request.normalisedSpelling = 2;
    request.proofSwitchD4 = 2;
    request.proofSwitchD8 = 2;
    request.proofSwitchD2 = 2;  // checked for 0x300 only
    struct Row {
        // The segments and the buffer are passed in because the lambdas capture nothing; a
        // capturing lambda would not convert to this plain function pointer.
        void (*mend)(NlpRequest&, SegmentList&, std::vector<uint8_t>&);
        uint16_t status{};
    } rows[] = {
        {[](NlpRequest&, SegmentList&, std::vector<uint8_t>&) {}, NLP_RC_NO_WORD_LIST},
        {[](NlpRequest& r, SegmentList& s, std::vector<uint8_t>&) { r.words = s.records(); }, NLP_RC_NO_WORDS},
        {[](NlpRequest& r, SegmentList& s, std::vector<uint8_t>&) { r.wordCount = s.count(); }, NLP_RC_NO_OUTPUT},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>& o) { r.output = o.data(); }, NLP_RC_BAD_INPUT_FORM},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>&) { r.inputForm = 0; }, NLP_RC_BAD_OPT_D6},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>&) { r.proofSwitchD6 = 1; }, NLP_RC_BAD_OPT_D9},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>&) { r.proofSwitchD9 = 1; }, NLP_RC_BAD_OPT_DA},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>&) { r.proofSwitchDA = 1; }, NLP_RC_BAD_PROOF_LEVEL},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>&) { r.proofLevel = 4; }, NLP_RC_BAD_OPT_130},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>&) { r.normalisedSpelling = 1; }, NLP_RC_BAD_OPT_D4},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>&) { r.proofSwitchD4 = 0; }, NLP_RC_BAD_OPT_D8},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>&) { r.proofSwitchD8 = 0; }, NLP_RC_OK},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>&) { r.function = NLP_FN_PROOF; }, NLP_RC_BAD_OPT_D2},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>&) { r.proofSwitchD2 = 1; }, NLP_RC_OK},
        {[](NlpRequest& r, SegmentList&, std::vector<uint8_t>&) { r.continuation = 2; }, NLP_RC_NO_CONTINUATION},
    };
    // The changes add up: row i is submitted with the mends of rows 0 to i in place, so reordering
    // the rows changes what each one proves. Row 1, for example, supplies the word list while
    // wordCount is still 0 and so gets NLP_RC_NO_WORDS. The last row asks for a continuation after
    // a request that finished with nothing left to come.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        rows[i].mend(request, text, output_);
        EXPECT_EQ(Submit(request), rows[i].status) << "row " << i;
        EXPECT_EQ(request.moreToCome, 0) << "row " << i;
    }
}

TEST_F(ProofTest, OptionsOfTheOtherCodeAndLevelFiveForJapanese) {
    SegmentList text({TextSegment("one")});
    struct Row {
        uint16_t function{};
        uint16_t language{};
        uint8_t d6{};
        uint8_t level{};
        uint16_t status{};
    } rows[] = {
        {NLP_FN_PROOF, kEnglish, 7, 0, NLP_RC_OK},             // 0xd6 belongs to 0x301
        {NLP_FN_PROOF_EXTENDED, kEnglish, 7, 0, NLP_RC_BAD_OPT_D6},
        {NLP_FN_PROOF, kEnglish, 0, 5, NLP_RC_BAD_PROOF_LEVEL},
        {NLP_FN_PROOF, kJapanese, 0, 5, NLP_RC_NOT_AVAILABLE},  // accepted; no Japanese segmenter here
        {NLP_FN_PROOF, kJapanese, 0, 6, NLP_RC_BAD_PROOF_LEVEL},
    };
    // Unlike the table above, each row gets a fresh request, so the rows do not depend on each
    // other. Together they show that level 5 is accepted for Japanese and refused for English, and
    // that level 6 is refused for Japanese too.
    for (const Row& row : rows) {
        NlpRequest request = Request(row.function, text);
        request.languageId = row.language;
        request.proofSwitchD6 = row.d6;
        request.proofLevel = row.level;
        EXPECT_EQ(Submit(request), row.status) << row.function << " " << row.language << " " << int(row.level);
    }
}

TEST_F(ProofTest, AContinuationWithOtherOptionsIsRefused) {
    SegmentList text = SegmentList::Lines("one two three four five six seven eight nine ten");
    struct Row {
        void (*change)(NlpRequest&);
        uint16_t status{};
    } rows[] = {
        {[](NlpRequest&) {}, NLP_RC_OK},
        {[](NlpRequest& r) { r.proofSwitchDA = 1; }, NLP_RC_PROOF_OPTIONS_DIFFER},
        {[](NlpRequest& r) { r.analyseAlternatives = 1; }, NLP_RC_PROOF_OPTIONS_DIFFER},
        {[](NlpRequest& r) { r.proofSwitchD6 = 1; }, NLP_RC_OK},  // not an option of 0x300
        {[](NlpRequest& r) { r.inputForm = 1; }, NLP_RC_CONT_OTHER_FORM},
    };
    for (const Row& row : rows) {
        // Ten words do not fit a buffer for four results, so the first call must stop with
        // NLP_RC_FULL. Without that there would be no walk to continue and the row would test
        // nothing.
        NlpRequest request = Request(NLP_FN_PROOF, text, ProofBufferFor(4));
        ASSERT_EQ(Submit(request), NLP_RC_FULL);
        ASSERT_EQ(request.moreToCome, 1);
        request.continuation = 1;
        // The change comes after the first call has saved its options, so the continuation is
        // compared with values that differ from it. A changed input form has its own status and is
        // not reported as a differing option.
        row.change(request);
        const uint16_t status = Submit(request);
        // NLP_RC_FULL also means that the continuation was accepted and merely ran out of room
        // again, so it counts as OK. How much of the rest fits is not the point here.
        EXPECT_EQ(status == NLP_RC_FULL ? NLP_RC_OK : status, row.status);
    }
}

TEST_F(ProofTest, ARefusedRequestLeavesTheStateAlone) {
    SegmentList text = SegmentList::Lines("one two three four five six seven eight nine ten");
    NlpRequest request = Request(NLP_FN_PROOF, text, ProofBufferFor(4));
    ASSERT_EQ(Submit(request), NLP_RC_FULL);
    // The number of words already reported is also the index of the next word, which the last
    // check of this test relies on.
    const size_t reported = Results(request).size();
    NlpSession* session = SesLookup(handle_);
    ASSERT_NE(session->proof, nullptr);
    const TokenId current = session->proof->current;
    const PrfOptions saved = session->proof->options;

    // A copy, so that request keeps the fields the first call left in it and can still be
    // continued afterwards.
    NlpRequest refused = request;
    refused.proofSwitchD4 = 2;
    // This value and the next differ from the saved options, while only the 0xd4 switch is out of
    // range. If the options were stored before the checks had finished, the memcmp below would
    // show it.
    refused.proofSwitchDA = 1;
    refused.dictCount2 = 3;
    // Calls the check directly, not through Submit, so that what happens to the state is the work
    // of PrfCheckText alone.
    EXPECT_EQ(PrfCheckText(*session, refused), NLP_RC_BAD_OPT_D4);
    EXPECT_EQ(session->proof->current, current);
    EXPECT_EQ(std::memcmp(&session->proof->options, &saved, sizeof saved), 0);

    // The walk goes on where it stopped.
    const char* words[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
    // Guards the index into words: if the ten words had all been reported, words[reported] would
    // read past the array.
    ASSERT_LT(reported, 10u);
    request.continuation = 1;
    const uint16_t status = PrfCheckText(*session, request);
    EXPECT_TRUE(status == NLP_RC_OK || status == NLP_RC_FULL);
    const std::string word = words[reported];
    // If three words were reported before, the first result must be "four" with word number 3. The
    // numbers run on across the two calls because the text has no sentence end.
    EXPECT_EQ(Results(request).front(),
              "9:" + word + " W#" + std::to_string(reported) + " f00 c00 \"" + word + "\"");
}

TEST_F(ProofTest, AContinuationWithoutAStateAnswersBadSession) {
    SegmentList text({TextSegment("one")});
    NlpRequest request = Request(NLP_FN_PROOF, text);
    request.continuation = 1;
    NlpSession* session = SesLookup(handle_);
    // No request has been submitted in this session yet, so no proof state exists. Going round
    // Submit lets the continuation reach PrfCheckText, which must refuse it without creating a
    // state.
    ASSERT_EQ(session->proof, nullptr);
    EXPECT_EQ(PrfCheckText(*session, request), NLP_RC_BAD_SESSION);
    EXPECT_EQ(session->proof, nullptr);
}

// ---- The walk ----------------------------------------------------------------------

struct WalkCase {
    const char* name{};
    uint16_t function{};
    uint16_t language{};
    std::vector<Segment> segments;
    // One string per result, in the form DescribeResult gives: the token's kind and text, W# with
    // the word number in its sentence or Wp with the path of a part, f for the flags and c for the
    // class byte in hex, x for the extension byte in 0x301, then the spelling in quotes. B, I, S
    // and R introduce base forms, word information, changed spellings and related entries.
    ResultList results;
};

TEST_F(ProofTest, TheWalkReportsWordsAndPassesOverPunctuationContractionsAndElisions) {
    // With no dictionary named, ordinary words get class 00, while numbers and overlong words get
    // ff. The record's length is one byte, so the spelling of the 300-byte word stops at 255
    // although its token shows more. For the word split over two segments the token shows the
    // first 100 bytes and the record the joined 200. The joined base form is cut at 128 bytes: 50
    // + 1 + 50 + 1 leaves 26 for the z's.
    const WalkCase cases[] = {
        {"one word without dictionaries", NLP_FN_PROOF, kEnglish, {TextSegment("cat")},
         {"9:cat W#0 f00 c00 \"cat\""}},
        {"a number is unknown, a comma passed over", NLP_FN_PROOF, kEnglish, {TextSegment("Pay 12, then")},
         {"9:Pay W#0 f00 c00 \"Pay\"", "9:12 W#1 f00 cff \"12\"", "9:then W#2 f00 c00 \"then\""}},
        {"a contraction suffix", NLP_FN_PROOF, kEnglish, {TextSegment("It's done")},
         {"9:It W#0 f00 c00 \"It\"", "9:done W#1 f00 c00 \"done\""}},
        {"an elided article", NLP_FN_PROOF, kFrench, {TextSegment("l'homme part")},
         {"9:homme W#0 f00 c00 \"homme\"", "9:part W#1 f00 c00 \"part\""}},
        {"a hyphenated word and its parts", NLP_FN_PROOF, kEnglish, {TextSegment("a foot-ball")},
         {"9:a W#0 f00 c00 \"a\"",
          "9:foot-ball W#1 f10 c00 \"foot-ball\" B c00 \"foot-ball\"",
          "9:foot-ball Wp0.1.0.0 f40 c00 \"foot\"",
          "9:foot-ball Wp0.2.0.0 f40 c00 \"ball\""}},
        {"a slash compound in 0x301", NLP_FN_PROOF_EXTENDED, kEnglish, {TextSegment("and/or")},
         {"9:and/or W#0 f20 c00 x14 \"and/or\" B c00 \"and/or\"",
          "9:and/or Wp0.1.0.0 f40 c00 x0a \"and\"",
          "9:and/or Wp0.2.0.0 f40 c00 x0a \"or\""}},
        {"a word over 255 bytes is unknown whole", NLP_FN_PROOF, kEnglish,
         {TextSegment(std::string(300, 'x') + " y")},
         {"9:" + std::string(255, 'x') + "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx W#0 f00 cff \"" +
              std::string(255, 'x') + "\"",
          "9:y W#1 f00 c00 \"y\""}},
        {"a word across two segments is joined whole, longer than the joined-text buffer", NLP_FN_PROOF,
         kEnglish, {TextSegment(std::string(100, 'p')), TextSegment(std::string(100, 'q') + " r")},
         {"9:" + std::string(100, 'p') + " W#0 f00 cff \"" + std::string(100, 'p') + std::string(100, 'q') + "\"",
          "9:r W#1 f00 c00 \"r\""}},
        {"the joined base forms of a word's parts keep 128 bytes", NLP_FN_PROOF, kEnglish,
         {TextSegment(std::string(50, 'x') + "-" + std::string(50, 'y') + "-" + std::string(50, 'z'))},
         {"9:" + std::string(50, 'x') + "-" + std::string(50, 'y') + "-" + std::string(50, 'z') + " W#0 f10 cff \"" +
              std::string(50, 'x') + "-" + std::string(50, 'y') + "-" + std::string(50, 'z') + "\" B c00 \"" +
              std::string(50, 'x') + "-" + std::string(50, 'y') + "-" + std::string(26, 'z') + "\"",
          "9:" + std::string(50, 'x') + "-" + std::string(50, 'y') + "-" + std::string(50, 'z') + " Wp0.1.0.0 f40 c00 \"" +
              std::string(50, 'x') + "\"",
          "9:" + std::string(50, 'x') + "-" + std::string(50, 'y') + "-" + std::string(50, 'z') + " Wp0.2.0.0 f40 c00 \"" +
              std::string(50, 'y') + "\"",
          "9:" + std::string(50, 'x') + "-" + std::string(50, 'y') + "-" + std::string(50, 'z') + " Wp0.3.0.0 f40 c00 \"" +
              std::string(50, 'z') + "\""}},
    };
    // Each case submits a new request in the same session, so the cases also show that a finished
    // walk does not disturb the one after it.
    for (const WalkCase& c : cases) {
        SegmentList segments(c.segments);
        NlpRequest request = Request(c.function, segments);
        request.languageId = c.language;
        ASSERT_EQ(Submit(request), NLP_RC_OK) << c.name;
        EXPECT_EQ(Results(request), c.results) << c.name;
    }
}

TEST_F(ProofTest, SentenceStartsGetTheirNumbers) {
    // Three sentences, the last without a full stop and set off by two blanks. Each gets a result
    // of kind 3 with its number, counted from 0, ahead of its first word, and the word numbers
    // start again at 0 after it.
    SegmentList segments({TextSegment("One two. Three.  Four")});
    NlpRequest request = Request(NLP_FN_PROOF, segments);
    request.proofSwitchD2 = 1;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_EQ(Results(request), (ResultList{"3: N0", "9:One W#0 f00 c00 \"One\"", "9:two W#1 f00 c00 \"two\"",
                                         "3: N1", "9:Three W#0 f00 c00 \"Three\"", "3: N2",
                                         "9:Four W#0 f00 c00 \"Four\""}));
}

TEST_F(ProofTest, AWordBrokenByInlineMarkersIsOneRun) {
    // The marker of kind 5 does not end the word: "wo" is reported with the joined spelling
    // "word", the marker follows under the same number 0, and "rd" gets no result of its own. The
    // marker of kind 6 stands alone and takes number 2, directly after "next", because the comma
    // takes no number.
    SegmentList segments({TextSegment("wo"), Segment{5, "<b>"}, TextSegment("rd next, "), Segment{6, "<p>"}});
    NlpRequest request = Request(NLP_FN_PROOF_EXTENDED, segments);
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_EQ(Results(request), (ResultList{"9:wo W#0 f00 cff x14 \"word\"", "5:<b> W#0 f00 cff x14 \"<b>\"",
                                         "9:next W#1 f00 c00 x14 \"next\"", "5:<p> W#2 f00 cff x14 \"<p>\""}));
}

TEST_F(ProofTest, RecordsHoldTheNormalisedSpellingOnRequest) {
    // In code page 850 E1 is the sharp s, which becomes "ss" for German but stays as it is for
    // Swiss German; 81 becomes "ue", 8F "aa", 9B "oe" and 8E "ae". The full stop is not part of
    // the spelling. In the Greek rows a capital sigma at the end of a word becomes the final form
    // 03C2, at the start 03C3, and the accent on eta is dropped. The string literals are split so
    // that a following "e" is not read as part of the hex escape.
    struct Row {
        uint16_t language{};
        uint16_t codePage{};
        std::string text;
        std::string record;
    } rows[] = {
        {kGerman, 850, "Stra\xE1" "e.", "strasse"},
        {kGerman, 850, "Gr\x81\xE1" "e", "gruesse"},
        {kSwissGerman, 850, "Gr\x81\xE1" "e", "grue\xE1" "e"},
        {kDanish, 850, "\x8F" "rh\x9B", "aarhoe"},
        {kSwedish, 850, "\x8E" "rla", "aerla"},
        {kEnglish, 850, "Hello.", "hello"},
        {kGreek, NLP_CCSID_UCS2, "\x03\x9F\x03\x94\x03\x9F\x03\xA3", "\x03\xBF\x03\xB4\x03\xBF\x03\xC2"},
        {kGreek, NLP_CCSID_UCS2, "\x03\xA3\x03\xAE", "\x03\xC3\x03\xB7"},
    };
    for (const Row& row : rows) {
        SegmentList segments({TextSegment(row.text)});
        NlpRequest request = Request(NLP_FN_PROOF, segments);
        request.languageId = row.language;
        request.codePage = row.codePage;
        request.normalisedSpelling = 1;
        ASSERT_EQ(Submit(request), NLP_RC_OK) << row.record;
        const ResultList results = Results(request);
        ASSERT_FALSE(results.empty()) << row.record;
        const std::string& first = results.front();
        // Cuts out the text between the quotes: it starts after the first quote, and the 2 taken
        // off accounts for that quote and the closing one. This works only while the spelling is
        // the last thing in the description, so the request asks for no base forms.
        EXPECT_EQ(first.substr(first.find('"') + 1, first.size() - first.find('"') - 2), row.record) << row.record;
    }
}

TEST_F(ProofTest, ALongTextThroughASmallBufferGivesEveryWordOnceInOrder) {
    std::string text;
    std::vector<std::string> expected;
    for (int i = 0; i < 120; ++i) {
        const std::string word = "W" + std::to_string(i);
        // A full stop follows every ninth word, so the word number expected for W10 is 10 % 9 = 1,
        // written "W10#1". The last word, W119, has number 2 and ends the text inside an open
        // sentence.
        text += word + (i % 9 == 8 ? ".\n" : " ");
        expected.push_back(word + "#" + std::to_string(i % 9));
    }
    SegmentList segments = SegmentList::Lines(text);
    NlpRequest request = Request(NLP_FN_PROOF_EXTENDED, segments, ProofBufferFor(8));
    std::vector<std::string> seen;
    int calls = 0;
    // The limit of 200 calls only keeps a walk that makes no progress from looping for ever; the
    // loop normally ends when a call answers NLP_RC_OK.
    for (; calls < 200; ++calls) {
        const uint16_t status = Submit(request);
        ASSERT_TRUE(status == NLP_RC_OK || status == NLP_RC_FULL) << status;
        // The chain is read before the next Submit, because that call writes its results into the
        // same output buffer.
        for (uint16_t token = request.chainId; token != 0;) {
            uintptr_t address = 0;
            uint16_t length = 0;
            ASSERT_EQ(NlpGetStringAddr(handle_, token, &address), NLP_RC_OK);
            ASSERT_EQ(NlpGetTokenLen(handle_, token, 255, &length), NLP_RC_OK);
            bool inText = false;
            for (uint16_t s = 0; s < segments.count(); ++s) {
                // A result's address must point into one of the caller's segments and its whole
                // length must lie inside that segment. An address inside the output buffer would
                // mean that the text had been copied.
                const long offset = segments.OffsetIn(s, reinterpret_cast<const void*>(address));
                inText = inText || (offset >= 0 && offset + length <= segments.records()[s].length);
            }
            EXPECT_TRUE(inText);
            const std::string description = Describe(token, true);
            const size_t hash = description.find(" W#");
            // Pairs the word as it stands in the text with its number, taken from the description
            // between " W#" and the next blank. The result has the same "W10#1" form as the
            // expected list.
            seen.push_back(std::string(reinterpret_cast<const char*>(address), length) + "#" +
                           description.substr(hash + 3, description.find(' ', hash + 3) - hash - 3));
            uint16_t next = 0;
            // The end of the chain shows as a status other than NLP_RC_OK from NlpGetNextToken.
            if (NlpGetNextToken(handle_, token, &next) != NLP_RC_OK) break;
            token = next;
        }
        if (status == NLP_RC_OK) break;
        // The results stop in the caller's text.
        const NlpWordRecord* stop = request.contRecord;  // copied: the request's fields are packed
        const char* stopText = request.contText;
        ASSERT_NE(stop, nullptr);
        EXPECT_TRUE(stopText >= stop->text && stopText < stop->text + stop->length);
        // The same request goes in again with the fields the last call left in it; only the
        // continuation switch is set.
        request.continuation = 1;
    }
    // calls is the index of the last call, so more than 3 means at least five calls. This guards
    // against a buffer so large that the text is hardly broken up.
    EXPECT_GT(calls, 3);
    // Comparing the whole list catches words lost, repeated or wrongly numbered where one call
    // stops and the next goes on.
    EXPECT_EQ(seen, expected);
}

TEST_F(ProofTest, BuffersThatHoldNoResult) {
    SegmentList segments({TextSegment("one two")});
    // The two sizes separate two failures with the same status. With 40 bytes the walk never
    // starts, so nothing is to come. With the pool header and two nodes it starts but cannot store
    // a result, so moreToCome is 1 while the chain is empty, and a larger buffer could go on from
    // there.
    NlpRequest request = Request(NLP_FN_PROOF, segments, 40);  // no room for the pool
    EXPECT_EQ(Submit(request), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(request.moreToCome, 0);
    request = Request(NLP_FN_PROOF, segments, sizeof(TokenPoolHeader) + 2 * sizeof(TokenNodeLayout));
    EXPECT_EQ(Submit(request), NLP_RC_BUFFER_TOO_SMALL);  // the pool, but not one result
    EXPECT_EQ(request.moreToCome, 1);
    EXPECT_EQ(request.chainId, 0);
    EXPECT_EQ(request.chainHandle, 0u);
}

TEST_F(ProofTest, ANewRequestWithoutRoomForItsPoolEndsTheWalkBeforeIt) {
    SegmentList first = SegmentList::Lines("one two three four five six seven eight nine ten");
    NlpRequest request = Request(NLP_FN_PROOF, first, ProofBufferFor(4));
    ASSERT_EQ(Submit(request), NLP_RC_FULL);
    ASSERT_EQ(request.moreToCome, 1);

    SegmentList second({TextSegment("alpha beta")});
    // This is a new request, not a continuation, so it gives up the unfinished walk even though it
    // fails for lack of room itself.
    NlpRequest cramped = Request(NLP_FN_PROOF, second, 40);
    EXPECT_EQ(Submit(cramped), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(cramped.moreToCome, 0);
    // Nothing is left to continue: neither the earlier walk nor this one.
    request.continuation = 1;
    EXPECT_EQ(Submit(request), NLP_RC_NO_CONTINUATION);
}

// ---- Stand-ins for the lookup services --------------------------------------------------

// An analysis answer of code 17: the word, then per analysis {tag, class,
// u16 0, u16 key, forms, values}.
std::vector<uint8_t> Analyses(const std::string& word, const std::vector<std::pair<uint8_t, std::string>>& entries) {
    // Lengths and counts are single bytes, so words and base forms must stay under 256 bytes. For
    // "ran" with the one base "run" the answer has 27 bytes: 1 + 3 for the word, 1 for the number
    // of analyses, then 7 + 1 + 6 + 3 + 1 + 4 for the analysis.
    std::vector<uint8_t> out{static_cast<uint8_t>(word.size())};
    out.insert(out.end(), word.begin(), word.end());
    out.push_back(static_cast<uint8_t>(entries.size()));
    for (const auto& [cls, base] : entries) {
        out.insert(out.end(), 7, 0);
        out.push_back(cls);
        out.insert(out.end(), {0, 0, 1, 0, 1, static_cast<uint8_t>(base.size())});
        out.insert(out.end(), base.begin(), base.end());
        out.push_back(1);
        out.insert(out.end(), {1, 2, 3, 4});
    }
    return out;
}

uint16_t Answer(NlpRequest& request, const std::vector<uint8_t>& bytes) {
    // Answers as a service does when its buffer is too small: NLP_RC_FULL with nothing written, so
    // the caller can enlarge the buffer and ask again.
    if (bytes.size() > request.outputSize) return NLP_RC_FULL;
    std::memcpy(request.output, bytes.data(), bytes.size());
    request.outputUsed = static_cast<uint32_t>(bytes.size());
    return NLP_RC_OK;
}

// Looks at the first word record only and takes its length from there, since the text need not end
// in a zero byte.
std::string WordOf(const NlpRequest& request) { return std::string(request.words[0].text, request.words[0].length); }

// Class code 1 becomes class bit 0x20 and code 2 becomes 0x40, so "walks" with both ends up as
// 0x60. The comparison is exact, so "Colour" with a capital is not found, and neither is
// "walk-ran", whose parts "walk" and "ran" are.
uint16_t FakeAnalyse(NlpSession&, NlpRequest& request, uint8_t) {
    const std::string word = WordOf(request);
    if (word == "walks") return Answer(request, Analyses(word, {{1, "walk"}, {2, "walk"}}));
    if (word == "ran") return Answer(request, Analyses(word, {{1, "run"}}));
    if (word == "walk" || word == "run") return Answer(request, Analyses(word, {{1, word}}));
    if (word == "colour") return Answer(request, Analyses(word, {{2, "colour"}}));
    if (word == "walk-in") return Answer(request, Analyses(word, {{2, "walk-in"}}));
    return NLP_RC_NOT_FOUND;
}

uint16_t FakeWordInfo(NlpSession&, NlpRequest& request, uint8_t) {
    // One record, one cell with the forms "walk" and "walked".
    std::vector<uint8_t> out{5, 'w', 'a', 'l', 'k', 's', 1};
    out.insert(out.end(), 8, 0);
    // The 2 before the first form is the number of forms. Each form follows its own length byte, 4
    // for "walk" and 6 for "walked".
    out.insert(out.end(), {0, 0, 1, 0, 1, 1, 0, 2, 4, 'w', 'a', 'l', 'k', 6, 'w', 'a', 'l', 'k', 'e', 'd', 0});
    return WordOf(request) == "walks" ? Answer(request, out) : NLP_RC_NOT_FOUND;
}

uint16_t FakeRelated(NlpSession&, NlpRequest& request, uint8_t) {
    // One list holds both entries, separated by a blank and preceded by its length of 12. The
    // proof results must split it into "stroll" and "amble".
    const std::string list = "stroll amble";
    std::vector<uint8_t> out{1, 4, 0, 'w', 'a', 'l', 'k', 2, 1, 0, 1, 3, 0, 0, 7, static_cast<uint8_t>(list.size()), 0};
    out.insert(out.end(), list.begin(), list.end());
    out.insert(out.end(), {4, 0, 0});
    return WordOf(request) == "walks" ? Answer(request, out) : NLP_RC_NOT_FOUND;
}

// Works differently from the services above: it writes no answer into the request but hands the
// changed spelling to PrfAddChangedSpelling. A word without a change is therefore NLP_RC_OK with
// nothing added, not NLP_RC_NOT_FOUND.
uint16_t FakeSpelling(NlpSession& session, NlpRequest& request) {
    if (WordOf(request) != "colour") return NLP_RC_OK;
    const uint8_t changed[] = {'c', 'o', 'l', 'o', 'r'};
    return PrfAddChangedSpelling(session, changed, sizeof changed);
}

uint16_t FakeAlternatives(NlpSession&, NlpRequest& request, PrfStringList& list) {
    if (WordOf(request) != "Colour") return NLP_RC_NOT_FOUND;
    // Letter codes count from a = 1, so c is 3, o is 15, l is 12, u is 21 and r is 18. "colour" is
    // offered a second time at the end; the list must drop it, which is why the test expects two
    // results for the word and not three.
    const uint8_t colour[] = {3, 15, 12, 15, 21, 18};  // "colour" in letter codes
    const uint8_t color[] = {3, 15, 12, 15, 18};
    PrfAddUniqueString(list, colour, sizeof colour);
    PrfAddUniqueString(list, color, sizeof color);
    PrfAddUniqueString(list, colour, sizeof colour);
    return NLP_RC_OK;
}

// The order must follow the members of PrfLookupServices. The first three functions have the same
// signature, so two of them swapped would still compile and would only show in the results.
constexpr PrfLookupServices kFakeServices{FakeAnalyse, FakeWordInfo, FakeRelated, FakeAlternatives, FakeSpelling};

struct AnalysisCase {
    const char* name{};
    uint16_t function{};
    void (*options)(NlpRequest&);
    std::string text;
    ResultList results;
};

TEST_F(ProofTest, AnalysesGiveClassBitsBaseFormsWordInformationAndRelatedEntries) {
    // 0x24 is the analysis bit 0x20 together with the related-entries bit 0x04. Without the second
    // bit the slot would not count as one that has related entries.
    FakeAnalysisDictionary(0x24);
    PrfSetLookupServicesForTest(kFakeServices);
    // At level 1 only the bit 0x40 is kept, so "walks" drops from 60 to 40 and "ran", which has 20
    // alone, gives no result. The base form "walk-run" of the unknown "walk-ran" is put together
    // from the base forms of its parts. The flag bit 01 marks a word the dictionaries know;
    // "walk-in" has 11 because it is hyphenated and known as a whole.
    const AnalysisCase cases[] = {
        {"class bits of every analysis", NLP_FN_PROOF, [](NlpRequest&) {}, "walks ran xyz",
         {"9:walks W#0 f01 c60 \"walks\"", "9:ran W#1 f01 c20 \"ran\"", "9:xyz W#2 f00 cff \"xyz\""}},
        {"level 1 keeps the noun class only", NLP_FN_PROOF, [](NlpRequest& r) { r.proofLevel = 1; }, "walks ran",
         {"9:walks W#0 f01 c40 \"walks\""}},
        {"base forms", NLP_FN_PROOF, [](NlpRequest& r) { r.proofSwitchDA = 1; }, "walks",
         {"9:walks W#0 f01 c60 \"walks\" B c20 \"walk\" B c40 \"walk\""}},
        {"word information and related entries the dictionaries do not know", NLP_FN_PROOF_EXTENDED,
         [](NlpRequest& r) {
             r.proofSwitchD9 = 1;
             r.proofSwitchD6 = 1;
         },
         "walks",
         {"9:walks W#0 f01 c60 x14 \"walks\" I \"walk\" I \"walked\" R c20 \"stroll\" R c20 \"amble\""}},
        {"spelling rules", NLP_FN_PROOF_EXTENDED, [](NlpRequest& r) { r.spellChangeRules = 1; }, "colour",
         {"9:colour W#0 f01 c40 x14 \"colour\" S \"color\""}},
        {"a hyphenated word that the dictionaries know as a whole", NLP_FN_PROOF, [](NlpRequest&) {}, "walk-in",
         {"9:walk-in W#0 f11 c40 \"walk-in\""}},
        {"a hyphenated word that the dictionaries do not know", NLP_FN_PROOF,
         [](NlpRequest& r) { r.proofSwitchDA = 1; }, "walk-ran",
         {"9:walk-ran W#0 f10 cff \"walk-ran\" B c20 \"walk-run\"",
          "9:walk-ran Wp0.1.0.0 f41 c20 \"walk\" B c20 \"walk\"",
          "9:walk-ran Wp0.2.0.0 f41 c20 \"ran\" B c20 \"run\""}},
        {"the alternatives of a sentence's first word", NLP_FN_PROOF,
         [](NlpRequest& r) { r.analyseAlternatives = 1; }, "Colour walks",
         {"9:Colour W#0 f00 c00 \"colour\"", "9:Colour W#0 f00 c00 \"color\"", "9:walks W#1 f00 cff \"walks\""}},
    };
    for (const AnalysisCase& c : cases) {
        SegmentList segments({TextSegment(c.text)});
        NlpRequest request = Request(c.function, segments);
        // Slot numbers in a request count from 1, so the 1 in dicts[0] names the slot that
        // FakeAnalysisDictionary filled at index 0 of the session.
        request.dictCount = 1;
        request.dicts[0] = 1;
        // Runs last, so that a case can overrule what Request set.
        c.options(request);
        ASSERT_EQ(Submit(request), NLP_RC_OK) << c.name;
        EXPECT_EQ(Results(request), c.results) << c.name;
    }
}

TEST_F(ProofTest, WithoutTheServicesNoWordIsAnalysed) {
    // The slot is open and named in the request, so the missing analysis comes from the services
    // alone. The class is ff here and not 00 as in the walk cases, because a dictionary was asked
    // for and the word stayed unknown.
    FakeAnalysisDictionary(0x20);
    SegmentList segments({TextSegment("walks")});
    NlpRequest request = Request(NLP_FN_PROOF, segments);
    request.dictCount = 1;
    request.dicts[0] = 1;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_EQ(Results(request), (ResultList{"9:walks W#0 f00 cff \"walks\""}));
}

// A service that never has room enough.
uint16_t AlwaysFull(NlpSession&, NlpRequest&, uint8_t) { return NLP_RC_FULL; }

TEST_F(ProofTest, AServiceThatNeverFitsStopsAtTheBufferCapWithNoMemory) {
    FakeAnalysisDictionary(0x20);
    // Takes over the other fakes and replaces the analysis alone, so that the buffer growth seen
    // below can only come from that service.
    PrfLookupServices services = kFakeServices;
    services.analyse = AlwaysFull;
    PrfSetLookupServicesForTest(services);
    SegmentList segments({TextSegment("walks")});
    NlpRequest request = Request(NLP_FN_PROOF, segments);
    request.dictCount = 1;
    request.dicts[0] = 1;
    EXPECT_EQ(Submit(request), NLP_RC_NO_MEMORY);
    EXPECT_EQ(request.moreToCome, 0);
    const ProofState* state = SesLookup(handle_)->proof;
    // The state outlives the failed request, which is what lets the capacity be read here. The
    // analysis buffer must have grown to 1 MiB (1048576 bytes) and may pass it by less than 8192,
    // the room the last growth step can take.
    ASSERT_NE(state, nullptr);
    EXPECT_GE(state->buffers[kPrfAnalysis].capacity, 1u << 20);
    EXPECT_LT(state->buffers[kPrfAnalysis].capacity, (1u << 20) + 8192);
}

TEST_F(ProofTest, AnalysisDictionariesMustBeOpen) {
    SegmentList segments({TextSegment("walks")});
    NlpRequest request = Request(NLP_FN_PROOF, segments);
    request.dictCount = 1;
    // Slot 3 has not been opened in this session. It stays in the request for the second check, so
    // the count of 21 must be refused before the slots themselves are looked at.
    request.dicts[0] = 3;
    EXPECT_EQ(Submit(request), NLP_RC_BAD_DICT);
    request.dictCount = 21;
    EXPECT_EQ(Submit(request), NLP_RC_BAD_DICT_COUNT);
}

TEST_F(ProofTest, TheSentenceBufferGrowsNoFurtherThanTheTokenPool) {
    SegmentList segments({TextSegment("one")});
    NlpRequest request = Request(NLP_FN_PROOF, segments);
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    NlpSession* session = SesLookup(handle_);
    // The first request creates the state, so the reference can be taken only after it has
    // succeeded.
    ProofState& state = *session->proof;
    uint16_t status = NLP_RC_OK;
    // The limit of 100 rounds ends the test if growth never stops; the loop should leave earlier
    // with a status other than NLP_RC_OK.
    for (int i = 0; i < 100 && status == NLP_RC_OK; ++i) status = PrfGrowBuffer(*session, state, kPrfSentence);
    EXPECT_EQ(status, NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_LT(state.buffers[kPrfSentence].capacity, kTokPoolLimit + 2048);
    // Growing can move the buffer, and the session holds its own pointer to it in areaB. If that
    // pointer were not renewed, it would refer to the old memory.
    EXPECT_EQ(session->areaB.base, state.buffers[kPrfSentence].data);
    // 7 is not the index of a buffer, and it must be refused and not used to reach outside the
    // array.
    EXPECT_EQ(PrfGrowBuffer(*session, state, 7), NLP_RC_INTERNAL);
    ASSERT_EQ(Submit(request), NLP_RC_OK);  // the grown buffer serves the next request
    EXPECT_EQ(Results(request), (ResultList{"9:one W#0 f00 c00 \"one\""}));
}

// A stand-in for the Japanese post-processor: gives each text token the
// word classes its text names ("c13.18" has the classes 13 and 18).
uint16_t JapaneseClasses(NlpSession& session, TokenId* first, TokenId* last, uint16_t, const uint8_t*) {
    for (TokenId token = *first; token != 0;) {
        TokenNode node{};
        if (!TokLoad(session, token, &node)) return NLP_RC_BAD_TOKEN;
        // Tokens that are not text or do not begin with "c" get no class. What follows the "c"
        // must be digits and dots, because std::stoi throws on other text.
        if (node.kind == NLP_TOK_KIND_TEXT && node.length > 1 && node.text[0] == 'c') {
            const std::string text(reinterpret_cast<const char*>(node.text) + 1, node.length - 1);
            for (size_t at = 0; at < text.size();) {
                const size_t dot = text.find('.', at);
                // For "c13.18" the text is "13.18": the first round takes 2 characters and gives
                // 13, then at moves to 3 and the rest gives 18. When no dot is left, dot is npos
                // and substr stops at the end of the string.
                const uint16_t value = static_cast<uint16_t>(std::stoi(text.substr(at, dot - at)));
                // Added at the end, so a token's classes keep the order in which its text names
                // them.
                const uint16_t status = TokAddProperty(session, token, NLP_TPROP_CLASS_FLAGS, value, kTokAddLast);
                if (status != NLP_RC_OK) return status;
                at = dot == std::string::npos ? text.size() : dot + 1;
            }
        }
        // last belongs to the run, so it is handled before the loop stops; tokens after it are
        // left alone.
        if (token == *last) break;
        TokenId next = 0;
        if (TokGetNext(session, token, &next) != NLP_RC_OK) break;
        token = next;
    }
    return NLP_RC_OK;
}

TEST_F(ProofTest, JapaneseWordsTakeTheBitsOfTheirWordClassesByLevel) {
    SegmentList segments({TextSegment("c19 c13.18 c97 c50 c24.50 c13 c18")});
    NlpRequest request = Request(NLP_FN_PROOF, segments);
    request.languageId = kJapanese;
    request.proofLevel = 5;
    // The request is refused, but it still switches the session to Japanese and installs the
    // post-processor. That has to happen first, or the switch would overwrite the fake put in
    // below. The rows then use the same language, so the fake stays in place.
    ASSERT_EQ(Submit(request), NLP_RC_NOT_AVAILABLE);  // the session now has the Japanese post-processor
    NlpSession* session = SesLookup(handle_);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->languageId, kJapanese);
    const TokPostProcessor built = session->postProcessor;
    session->postProcessor = JapaneseClasses;
    // Class 19 gives 40, 13 gives 20 and 18 gives 10, so 13 and 18 together give 30; 97 gives ff.
    // "c50" is missing because it has no class bits, yet it uses up word number 3, so "c24.50" has
    // number 4.
    const std::string c19 = "9:c19 W#0 f00 c40 \"c19\"", c13x18 = "9:c13.18 W#1 f00 c30 \"c13.18\"",
                      c97 = "9:c97 W#2 f00 cff \"c97\"", c24x50 = "9:c24.50 W#4 f00 c40 \"c24.50\"",
                      c13 = "9:c13 W#5 f00 c20 \"c13\"", c18 = "9:c18 W#6 f00 c10 \"c18\"";
    // Level 2 drops "c13" (20) but keeps "c13.18" through its bit 10, and level 3 drops "c18" (10)
    // but keeps "c13.18" through its bit 20. In both cases the record still shows 30.
    struct Row {
        uint8_t level{};
        ResultList results;
    } rows[] = {
        // Classes not in the table give nothing; no class bits, no result.
        {5, {c19, c13x18, c97, c24x50, c13, c18}},
        // A class mask keeps the words whose bits meet it; the record
        // keeps all the word's bits, and 0xFF meets every mask.
        {0, {c19, c13x18, c97, c24x50, c13, c18}},
        {1, {c19, c97, c24x50}},
        {2, {c19, c13x18, c97, c24x50, c18}},
        {3, {c19, c13x18, c97, c24x50, c13}},
        {4, {c19, c13x18, c97, c24x50, c13, c18}},
    };
    for (const Row& row : rows) {
        request = Request(NLP_FN_PROOF, segments);
        request.languageId = kJapanese;
        request.proofLevel = row.level;
        // EXPECT and not ASSERT, since a fatal failure would leave the test before the
        // post-processor is put back.
        EXPECT_EQ(Submit(request), NLP_RC_OK) << int(row.level);
        EXPECT_EQ(Results(request), row.results) << int(row.level);
    }
    session->postProcessor = built;
}

TEST(ProofRecords, ClassBitsAndExtensionBytes) {
    // Indexed by class code. Entries 1 and 2 are the 0x20 and 0x40 that the fake analyses rely on.
    // Several codes share a bit, so the code cannot be recovered from a class byte. From 15 on the
    // answer is 0xFF, the value for an unknown word.
    const uint8_t bits[] = {0x04, 0x20, 0x40, 0x10, 0x08, 0x80, 0x01, 0x02, 0x40, 0x40, 0x20, 0x20, 0x20, 0x40, 0x40};
    for (uint8_t code = 0; code < 15; ++code) EXPECT_EQ(PrfClassBit(code), bits[code]) << int(code);
    EXPECT_EQ(PrfClassBit(15), 0xFF);
    EXPECT_EQ(PrfClassBit(255), 0xFF);
    // The byte depends on the flags and on the kind of record together: with flags 0xC3 a word
    // gives 0x06, a related entry 0x03 and a changed spelling 0x04. The last two combinations give
    // 0x00.
    struct Row {
        uint8_t flags{};
        uint16_t code{};
        uint8_t extension{};
    } rows[] = {
        {0x00, NLP_TPROP_RESULT_WORD, 0x14},   {0x30, NLP_TPROP_RESULT_RELATED, 0x06}, {0x21, NLP_TPROP_RESULT_BASE_FORM, 0x0F},
        {0x10, NLP_TPROP_RESULT_WORD_INFO, 0x0A}, {0x02, NLP_TPROP_RESULT_SPELLING, 0x0A}, {0x03, NLP_TPROP_RESULT_WORD, 0x0A},
        {0xC2, NLP_TPROP_RESULT_BASE_FORM, 0x06}, {0x91, NLP_TPROP_RESULT_RELATED, 0x05}, {0xC3, NLP_TPROP_RESULT_WORD, 0x06},
        {0xC3, NLP_TPROP_RESULT_RELATED, 0x03},   {0xC3, NLP_TPROP_RESULT_SPELLING, 0x04}, {0x50, NLP_TPROP_RESULT_WORD, 0x00},
        {0x04, NLP_TPROP_RESULT_WORD, 0x00},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PrfExtensionByte(row.flags, row.code), row.extension) << std::hex << int(row.flags) << " " << row.code;
    }
}

TEST(ProofRecords, TheUniqueStringListKeepsFourStringsOfSeventyBytes) {
    PrfStringList list{};
    const std::string long_(100, 'a');
    // A string that is too long is cut and still counts as added, so the return value does not
    // tell that bytes were lost.
    EXPECT_TRUE(PrfAddUniqueString(list, reinterpret_cast<const uint8_t*>(long_.data()), 100));
    EXPECT_EQ(list.lengths[0], kPrfListStringBytes);
    // Duplicates are compared after cutting: 80 bytes of "a" shorten to the same 70 that are
    // already stored. The result false can thus mean a duplicate or, as for "e" below, a full
    // list.
    EXPECT_FALSE(PrfAddUniqueString(list, reinterpret_cast<const uint8_t*>(long_.data()), 80));  // the same 70 bytes
    for (const char* s : {"b", "c", "d"}) EXPECT_TRUE(PrfAddUniqueString(list, reinterpret_cast<const uint8_t*>(s), 1));
    EXPECT_FALSE(PrfAddUniqueString(list, reinterpret_cast<const uint8_t*>("e"), 1));
    EXPECT_EQ(list.count, 4u);
}

TEST(ProofLayout, ThirtyTwoBitBuildMatchesTheDocumentedRecords) {
    const LayoutField fields[] = {
        {"word.position", offsetof(NlpProofWord, position), 4, 1},
        {"word.flags", offsetof(NlpProofWord, flags), 8, 1},
        {"word.class", offsetof(NlpProofWord, wordClass), 9, 1},
        {"word.length", offsetof(NlpProofWord, length), 10, 1},
        {"word.extension", offsetof(NlpProofWord, extension), 11, 1},
        {"base.class", offsetof(NlpProofBaseForm, wordClass), 4, 1},
        {"base.length", offsetof(NlpProofBaseForm, length), 5, 1},
        {"base.extension", offsetof(NlpProofBaseForm, extension), 6, 1},
        {"text.length", offsetof(NlpProofText, length), 4, 1},
        {"text.extension", offsetof(NlpProofText, extension), 5, 1},
    };
    ExpectLayout(fields);
    // The first number is the record's size with 4-byte addresses; kAddressWidening adds what
    // wider addresses take. 12, 7 and 6 are each one more than the offset of the last byte field,
    // so the records have no padding at the end. Since records are read byte by byte, padding
    // would shift what follows them.
    EXPECT_EQ(sizeof(NlpProofWord), 12 + kAddressWidening);
    EXPECT_EQ(sizeof(NlpProofBaseForm), 7 + kAddressWidening);
    EXPECT_EQ(sizeof(NlpProofText), 6 + kAddressWidening);
    // The size has no widening added, so it must be 4 bytes whatever the width of an address.
    EXPECT_EQ(sizeof(NlpProofSentence), 4u);
}

}  // namespace
}  // namespace nlp::test
