// The character cursor and the text source: walks over text segments with
// lead-byte pairs, shift-out sections, marker segments and records without
// text; save and restore; the reuse of the cursor; the installation of the
// call-backs at session open; the code-page flags; the source's layout.
//
// Every segment text is a heap block of exactly its length, so the sanitizer
// build reports any read past a segment.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/session.h"
#include "support/request_builder.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "text/text_source.h"

namespace nlp::test {
namespace {

// A segment as a test writes it. `noText` gives the record a null address.
struct Seg {
    uint8_t kind{};
    // The record's length comes from here even when noText is set, so a record can claim one byte
    // and still have no address.
    std::vector<uint8_t> bytes;
    bool noText = false;
};

Seg Text(const std::string& s) { return Seg{NLP_SEGMENT_TEXT, std::vector<uint8_t>(s.begin(), s.end())}; }
// Takes the bytes as a list because a string literal passed to Text would end at its first zero
// byte, and some cases contain 0x00.
Seg Bytes(std::vector<uint8_t> bytes) { return Seg{NLP_SEGMENT_TEXT, std::move(bytes)}; }

// The caller's records, each text in a block of its own exact length.
class Segments {
public:
    // Each record points into a block owned by texts_. Growing that vector moves the owning
    // pointers but not the blocks, so the addresses stay valid while this object lives; it must
    // outlast the cursor's use of them.
    explicit Segments(const std::vector<Seg>& segs) {
        for (const Seg& seg : segs) {
            // A length of 0 still yields a non-null block, so an empty marker has an address and
            // only noText produces a null one.
            texts_.push_back(std::make_unique<char[]>(seg.bytes.size()));
            // An empty vector may answer null from data(), which memcpy must not be given even for
            // zero bytes.
            if (!seg.bytes.empty()) std::memcpy(texts_.back().get(), seg.bytes.data(), seg.bytes.size());
            NlpWordRecord record{};
            record.text = seg.noText ? nullptr : texts_.back().get();
            record.length = static_cast<uint16_t>(seg.bytes.size());
            record.kind = seg.kind;
            records_.push_back(record);
        }
    }
    const NlpWordRecord* records() const { return records_.empty() ? nullptr : records_.data(); }
    uint32_t count() const { return static_cast<uint32_t>(records_.size()); }
    // Where the cursor must stand at `offset` of record `segment`.
    const char* PositionAt(uint32_t segment, uint32_t offset) const {
        // A segment number equal to the count is the end of the walk, where the cursor has no
        // position.
        if (segment >= count()) return nullptr;
        const NlpWordRecord& record = records_[segment];
        const char* text = record.text;
        // An empty text segment has no position, but an empty marker keeps its address because no
        // character is read from it.
        if (text == nullptr || (record.kind == NLP_SEGMENT_TEXT && record.length == 0)) return nullptr;
        return text + offset;
    }
    // Past the last record the answer is kSegmentNone, which the cursor's unit call must give at
    // the end too.
    uint8_t KindAt(uint32_t segment) const { return segment < count() ? records_[segment].kind : kSegmentNone; }

private:
    std::vector<std::unique_ptr<char[]>> texts_;
    std::vector<NlpWordRecord> records_;
};

// Class tables of the code pages the cases use.
enum class CodePage { kPlain, kLeadBytes, kShifts, kAllLead };

uint8_t g_plainClasses[256];
uint8_t g_leadClasses[256];     // lead bytes 0x81..0x9F and 0xE0..0xFC, as in a Japanese PC code page
uint8_t g_allLeadClasses[256];  // every byte a lead byte: two-byte units throughout

// The tables differ only in which bytes are lead bytes; all the others share one class value.
void FillClassTables() {
    for (int b = 0; b < 256; ++b) {
        g_plainClasses[b] = 8;
        g_leadClasses[b] = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? kClassLeadByte : 8;
        g_allLeadClasses[b] = kClassLeadByte;
    }
}

class CursorTest : public SessionTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it supplies the handle that the accessors below look
        // up.
        SessionTest::SetUp();
        FillClassTables();
    }
    // The lookup result is dereferenced unchecked, so these accessors may be used only while the
    // fixture's session is open.
    NlpSession& Session() { return *SesLookup(handle_); }
    TextSource& Source() { return *Session().textSource; }
    const CharCursorOps& Ops() { return Source().ops; }

    // Makes the session's current code page read like `cp`; answers the
    // cursor flags an open for it starts with.
    uint32_t UseCodePage(CodePage cp) {
        uint8_t* table = cp == CodePage::kLeadBytes ? g_leadClasses
                         : cp == CodePage::kAllLead ? g_allLeadClasses
                                                    : g_plainClasses;
        // Changes the code-page entry the session points to, so the next read by an open cursor is
        // affected as well.
        Session().currentCodePage->classTable = table;
        return cp == CodePage::kShifts ? kCursorShiftCodePage : 0;
    }

    // Opens the text source's cursor on `segments`, as the token stream does.
    SegmentCursor* Open(const Segments& segments, uint32_t flags) {
        // Passing the old cursor lets the open reuse it; it is null the first time. The result is
        // stored in the text source so that closing the session frees it.
        Source().cursor = Ops().open(Session(), Source().cursor, segments.records(), segments.count(), flags);
        return Source().cursor;
    }
};

// ---- Walking ----------------------------------------------------------

// One advance: what next answers and where the cursor then stands.
struct Step {
    // kOk where the width is kept, kChanged where it changes or a new text segment begins,
    // otherwise the end or the missing text.
    uint16_t status{};
    CursorChar character;
    // At the end this equals the number of records and the offset is 0.
    uint32_t segment{};
    uint32_t offset{};
    uint32_t flags{};   // the whole cursor flags word afterwards
};

// A case gives the segments and the expected course of the walk. The open already stands on the
// first character, so that one is listed apart and each step belongs to one call of next.
struct WalkCase {
    const char* name{};
    CodePage codePage;
    // Lets a case begin inside a shift-out section left open by earlier text.
    uint32_t carriedFlags{};   // given to the open besides the code page's
    std::vector<Seg> segments;
    CursorChar first;
    uint32_t firstFlags{};
    std::vector<Step> steps;
};

constexpr uint16_t kOk = NLP_RC_OK;
constexpr uint16_t kChanged = kCursorWidthChanged;
constexpr uint16_t kEnd = NLP_RC_END;
constexpr uint16_t kNoText = NLP_RC_NO_TEXT;
constexpr uint32_t kSo = kCursorInShiftOut;
constexpr uint32_t kSh = kCursorShiftCodePage;
constexpr uint32_t kPr = kCursorPair;

// The list is built at the first call and then shared. A pair puts its first byte in the high
// half: in "a", 0x81, 0x40, "b" the second character is 0x8140 at offset 1, and "b" follows at
// offset 3. The literals there are split because a hex escape would otherwise take the "b" as
// another digit. Each case ends with a step that answers kEnd, and the first repeats it to show
// that the cursor stays put.
const std::vector<WalkCase>& WalkCases() {
    static const std::vector<WalkCase> cases = {
        {"single bytes run on with 73; the next text segment starts with 0x8001; the end answers 45",
         CodePage::kPlain, 0, {Text("ab"), Text("cd")}, 'a', 0,
         {{kOk, 'b', 0, 1, 0}, {kChanged, 'c', 1, 0, 0}, {kOk, 'd', 1, 1, 0}, {kEnd, 0, 2, 0, 0},
          {kEnd, 0, 2, 0, 0}}},
        {"a pair after a single byte and a single byte after a pair change width",
         CodePage::kLeadBytes, 0, {Text("a\x81\x40" "b")}, 'a', 0,
         {{kChanged, 0x8140, 0, 1, kPr}, {kChanged, 'b', 0, 3, 0}, {kEnd, 0, 1, 0, 0}}},
        {"pairs in a row keep their width",
         CodePage::kLeadBytes, 0, {Text("\x81\x40\x9F\xFC")}, 0x8140, kPr,
         {{kOk, 0x9FFC, 0, 2, kPr}, {kEnd, 0, 1, 0, 0}}},
        {"a lead byte in a segment's last position is a single byte and ends the segment",
         CodePage::kLeadBytes, 0, {Text("a\x81"), Text("\xE0\x40")}, 'a', 0,
         {{kOk, 0x81, 0, 1, 0}, {kChanged, 0xE040, 1, 0, kPr}, {kEnd, 0, 2, 0, 0}}},
        {"a segment of one lead byte holds one single byte",
         CodePage::kLeadBytes, 0, {Text("\x81"), Text("z")}, 0x81, 0,
         {{kChanged, 'z', 1, 0, 0}, {kEnd, 0, 2, 0, 0}}},
        {"a pair followed by a lone lead byte at the end",
         CodePage::kLeadBytes, 0, {Text("\x81\x40\x82")}, 0x8140, kPr,
         {{kChanged, 0x82, 0, 2, 0}, {kEnd, 0, 1, 0, 0}}},
        {"every byte a lead byte: two-byte units, an odd last byte alone",
         CodePage::kAllLead, 0, {Bytes({0x00, 'A', 0x30, 0x42, 'z'})}, 0x0041, kPr,
         {{kOk, 0x3042, 0, 2, kPr}, {kChanged, 'z', 0, 4, 0}, {kEnd, 0, 1, 0, 0}}},
        {"shift-out first: 14, the pair with 0x8001, 15 with 0x8001, then the section is closed",
         CodePage::kShifts, 0, {Bytes({14, 0x42, 0x41, 15})}, 14, kSh | kSo,
         {{kChanged, 0x4241, 0, 1, kSh | kSo | kPr}, {kChanged, 15, 0, 3, kSh}, {kEnd, 0, 1, 0, kSh}}},
        {"a shift-out section inside a segment",
         CodePage::kShifts, 0, {Bytes({'a', 14, 0x42, 0x41, 0x43, 0x44, 15, 'b'})}, 'a', kSh,
         {{kOk, 14, 0, 1, kSh | kSo},
          {kChanged, 0x4241, 0, 2, kSh | kSo | kPr},
          {kOk, 0x4344, 0, 4, kSh | kSo | kPr},
          {kChanged, 15, 0, 6, kSh},
          {kOk, 'b', 0, 7, kSh},
          {kEnd, 0, 1, 0, kSh}}},
        {"a pair whose value is 15 does not close the section",
         CodePage::kShifts, 0, {Bytes({14, 0x00, 0x0F, 0x42, 0x41, 15})}, 14, kSh | kSo,
         {{kChanged, 0x000F, 0, 1, kSh | kSo | kPr},
          {kOk, 0x4241, 0, 3, kSh | kSo | kPr},
          {kChanged, 15, 0, 5, kSh},
          {kEnd, 0, 1, 0, kSh}}},
        {"a shift-in outside a section changes nothing",
         CodePage::kShifts, 0, {Bytes({'a', 15, 'b', 'c'})}, 'a', kSh,
         {{kOk, 15, 0, 1, kSh}, {kOk, 'b', 0, 2, kSh}, {kOk, 'c', 0, 3, kSh}, {kEnd, 0, 1, 0, kSh}}},
        {"a section carried into the request reads pairs from the start",
         CodePage::kShifts, kSo, {Bytes({0x42, 0x41, 15, 'a'})}, 0x4241, kSh | kSo | kPr,
         {{kChanged, 15, 0, 2, kSh}, {kOk, 'a', 0, 3, kSh}, {kEnd, 0, 1, 0, kSh}}},
        {"a shift-in at the very start closes a carried section",
         CodePage::kShifts, kSo, {Bytes({15, 'a', 'b'})}, 15, kSh,
         {{kOk, 'a', 0, 1, kSh}, {kOk, 'b', 0, 2, kSh}, {kEnd, 0, 1, 0, kSh}}},
        {"a shift-out section runs on into the next segment",
         CodePage::kShifts, 0, {Bytes({14, 0x42}), Bytes({0x43, 0x44, 15})}, 14, kSh | kSo,
         {{kOk, 0x42, 0, 1, kSh | kSo},
          {kChanged, 0x4344, 1, 0, kSh | kSo | kPr},
          {kChanged, 15, 1, 2, kSh},
          {kEnd, 0, 2, 0, kSh}}},
        {"shift bytes are ordinary bytes in a code page without shifts",
         CodePage::kPlain, 0, {Bytes({'a', 14, 'b', 'c'})}, 'a', 0,
         {{kOk, 14, 0, 1, kSo}, {kOk, 'b', 0, 2, kSo}, {kOk, 'c', 0, 3, kSo}, {kEnd, 0, 1, 0, kSo}}},
        {"a marker segment gives 0 with 73, the text after it 0x8001",
         CodePage::kPlain, 0, {Text("a"), Seg{2, {'\n'}}, Text("b")}, 'a', 0,
         {{kOk, 0, 1, 0, 0}, {kChanged, 'b', 2, 0, 0}, {kEnd, 0, 3, 0, 0}}},
        {"a marker segment as the last record, then the end",
         CodePage::kPlain, 0, {Text("a"), Seg{6, {}}}, 'a', 0,
         {{kOk, 0, 1, 0, 0}, {kEnd, 0, 2, 0, 0}}},
        {"a text record without an address answers 31; the walk goes on after it",
         CodePage::kPlain, 0, {Text("a"), Seg{NLP_SEGMENT_TEXT, {'x'}, true}, Text("b")}, 'a', 0,
         {{kNoText, 0, 1, 0, 0}, {kChanged, 'b', 2, 0, 0}, {kEnd, 0, 3, 0, 0}}},
        {"a text record of length 0 answers 31",
         CodePage::kPlain, 0, {Text("a"), Text(""), Text("b")}, 'a', 0,
         {{kNoText, 0, 1, 0, 0}, {kChanged, 'b', 2, 0, 0}, {kEnd, 0, 3, 0, 0}}},
        {"no records: the cursor stands at the end",
         CodePage::kPlain, 0, {}, 0, 0, {{kEnd, 0, 0, 0, 0}}},
    };
    return cases;
}

TEST_F(CursorTest, WalksEachCaseCharacterByCharacter) {
    for (const WalkCase& c : WalkCases()) {
        SCOPED_TRACE(c.name);
        Segments segments(c.segments);
        // The code page is chosen while the arguments are evaluated, so the class table is in
        // place before the open reads its first character.
        SegmentCursor* cursor = Open(segments, UseCodePage(c.codePage) | c.carriedFlags);
        ASSERT_NE(cursor, nullptr);
        const CharCursorOps& ops = Ops();
        EXPECT_EQ(ops.current(*cursor), c.first);
        EXPECT_EQ(cursor->flags, c.firstFlags);
        // Nothing has been passed yet, so the previous character is 0.
        EXPECT_EQ(ops.previous(*cursor), 0);
        EXPECT_EQ(ops.position(*cursor), segments.PositionAt(0, 0));
        EXPECT_EQ(ops.unit(*cursor), segments.KindAt(0));

        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            // Taken before the advance, because next overwrites the current and the previous
            // character.
            bool wasAtEnd = ops.atEnd(*cursor);
            CursorChar before = ops.current(*cursor);
            CursorChar previousBefore = ops.previous(*cursor);
            // No case expects 0xFFFF, so the zeros expected at markers and at the end must really
            // have been written.
            CursorChar character = 0xFFFF;
            EXPECT_EQ(ops.next(*cursor, &character), step.status);
            EXPECT_EQ(character, step.character);
            CursorState state{};
            // Save both fills the state and returns the flags word, and the two must agree. Saving
            // does not move the cursor, so the checks below still see the same place.
            EXPECT_EQ(ops.save(*cursor, &state), step.flags);
            EXPECT_EQ(state.segment, step.segment);
            EXPECT_EQ(state.offset, step.offset);
            EXPECT_EQ(state.flags, step.flags);
            // The character just left becomes the previous one. A further next at the end passes
            // nothing and must keep the old value, or the last real character would be lost.
            EXPECT_EQ(ops.previous(*cursor), wasAtEnd ? previousBefore : before);
            EXPECT_EQ(state.lastChar, ops.previous(*cursor));
            EXPECT_EQ(ops.current(*cursor), step.character);
            EXPECT_EQ(ops.position(*cursor), segments.PositionAt(step.segment, step.offset));
            EXPECT_EQ(ops.unit(*cursor), segments.KindAt(step.segment));
            // Being at the end depends on the segment number alone; a current character of 0 also
            // occurs at markers and at records without text.
            EXPECT_EQ(ops.atEnd(*cursor), step.segment == segments.count());
        }
    }
}

TEST_F(CursorTest, EveryMarkerKindGivesCharacterZeroAndItsKind) {
    UseCodePage(CodePage::kPlain);
    for (uint8_t kind = NLP_SEGMENT_MARKER_FIRST; kind <= NLP_SEGMENT_MARKER_LAST; ++kind) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The marker carries two bytes to show that they are not read as characters: it counts as
        // one step with character 0, and the next step is already in the third record.
        Segments segments({Text("a"), Seg{kind, {'m', 'k'}}, Text("b")});
        SegmentCursor* cursor = Open(segments, 0);
        ASSERT_NE(cursor, nullptr);
        CursorChar character = 0xFFFF;
        EXPECT_EQ(Ops().next(*cursor, &character), NLP_RC_OK);
        EXPECT_EQ(character, 0);
        EXPECT_EQ(Ops().unit(*cursor), kind);
        EXPECT_EQ(Ops().current(*cursor), 0);
        // The position still gives the marker's own address, so a caller can reach its bytes
        // although the character is 0.
        EXPECT_EQ(Ops().position(*cursor), segments.records()[1].text);
        EXPECT_FALSE(Ops().atEnd(*cursor));
        // The text after a marker starts a new text segment, so the width counts as changed
        // although 'a' and 'b' are both single bytes.
        EXPECT_EQ(Ops().next(*cursor, &character), kCursorWidthChanged);
        EXPECT_EQ(character, 'b');
        EXPECT_EQ(Ops().previous(*cursor), 0);
    }
}

// ---- Save and restore -------------------------------------------------

TEST_F(CursorTest, RestoreAfterTwoNextsIsBackAtTheSavedCharacter) {
    UseCodePage(CodePage::kLeadBytes);
    // The offsets are 0 for "a", 1 for the pair, 3 for "b" and 4 for "c". The literal is split so
    // that "b" is not taken as a hex digit.
    Segments segments({Text("a\x81\x40" "bc"), Text("d")});
    SegmentCursor* cursor = Open(segments, 0);
    ASSERT_NE(cursor, nullptr);
    const CharCursorOps& ops = Ops();
    CursorChar character = 0;
    ASSERT_EQ(ops.next(*cursor, &character), kCursorWidthChanged);
    ASSERT_EQ(character, 0x8140);

    CursorState saved{};
    EXPECT_EQ(ops.save(*cursor, &saved), kCursorPair);
    EXPECT_EQ(saved.segment, 0u);
    // The saved offset is that of the pair's first byte, so reading from it again yields the whole
    // pair.
    EXPECT_EQ(saved.offset, 1u);
    EXPECT_EQ(saved.lastChar, static_cast<uint32_t>('a'));
    EXPECT_EQ(saved.flags, kCursorPair);

    // The two steps go to "b", where the width changes back, and to "c", where it stays. This
    // clears the pair flag, so the restore has something to bring back.
    ASSERT_EQ(ops.next(*cursor, &character), kCursorWidthChanged);
    ASSERT_EQ(ops.next(*cursor, &character), NLP_RC_OK);
    ASSERT_EQ(character, 'c');
    EXPECT_EQ(cursor->flags, 0u);

    ops.restore(*cursor, saved);
    EXPECT_EQ(ops.current(*cursor), 0x8140);
    EXPECT_EQ(ops.previous(*cursor), 'a');
    EXPECT_EQ(cursor->flags, kCursorPair);
    EXPECT_EQ(ops.position(*cursor), segments.records()[0].text + 1);
    // The same step gives the same status as the first time, which shows that the width was
    // restored together with the position.
    EXPECT_EQ(ops.next(*cursor, &character), kCursorWidthChanged);
    EXPECT_EQ(character, 'b');
    EXPECT_EQ(ops.previous(*cursor), 0x8140);
}

TEST_F(CursorTest, RestoreBringsBackTheShiftState) {
    // Without the shift state, 0x42 after a restore would be read as a single byte; with it, 0x42
    // and 0x41 form the pair 0x4241.
    Segments segments({Bytes({14, 0x42, 0x41, 15, 0x43, 0x44})});
    SegmentCursor* cursor = Open(segments, UseCodePage(CodePage::kShifts));
    ASSERT_NE(cursor, nullptr);
    const CharCursorOps& ops = Ops();
    CursorChar character = 0;
    ASSERT_EQ(ops.next(*cursor, &character), kCursorWidthChanged);  // the pair
    CursorState saved{};
    ops.save(*cursor, &saved);
    ASSERT_EQ(ops.next(*cursor, &character), kCursorWidthChanged);  // 15 closes the section
    // The 15 has closed the section, so 0x43 and 0x44 are no longer joined and the shift flag is
    // clear when the restore begins.
    ASSERT_EQ(ops.next(*cursor, &character), NLP_RC_OK);
    ASSERT_EQ(character, 0x43);  // single bytes now
    ops.restore(*cursor, saved);
    EXPECT_EQ(cursor->flags, kCursorShiftCodePage | kCursorInShiftOut | kCursorPair);
    EXPECT_EQ(ops.current(*cursor), 0x4241);
    EXPECT_EQ(ops.next(*cursor, &character), kCursorWidthChanged);
    // The 15 is reached again and closes the section a second time, so a restored walk repeats the
    // changes of state as well.
    EXPECT_EQ(character, 15);
}

TEST_F(CursorTest, RestoreCrossesSegmentsAndTheEnd) {
    UseCodePage(CodePage::kPlain);
    // The marker in the middle is empty and has no character to go back to, so restoring to it
    // depends on the segment number.
    Segments segments({Text("ab"), Seg{3, {}}, Text("cd")});
    SegmentCursor* cursor = Open(segments, 0);
    ASSERT_NE(cursor, nullptr);
    const CharCursorOps& ops = Ops();
    CursorChar character = 0;
    CursorState atStart{};
    ops.save(*cursor, &atStart);
    ops.next(*cursor, &character);
    ops.next(*cursor, &character);  // the marker
    CursorState atMarker{};
    ops.save(*cursor, &atMarker);
    // The empty body is enough because next moves the cursor on at each call: here over 'c' and
    // 'd' to the end.
    while (ops.next(*cursor, &character) != NLP_RC_END) {
    }
    CursorState atEnd{};
    ops.save(*cursor, &atEnd);
    EXPECT_EQ(atEnd.segment, 3u);
    EXPECT_EQ(atEnd.offset, 0u);
    // The saved previous character at the end is the last one read, although the current one is 0.
    EXPECT_EQ(atEnd.lastChar, static_cast<uint32_t>('d'));

    // A restore may go backwards out of the end, which must also clear the end condition.
    ops.restore(*cursor, atMarker);
    EXPECT_FALSE(ops.atEnd(*cursor));
    EXPECT_EQ(ops.unit(*cursor), 3);
    EXPECT_EQ(ops.previous(*cursor), 'b');
    EXPECT_EQ(ops.next(*cursor, &character), kCursorWidthChanged);
    EXPECT_EQ(character, 'c');

    // It may equally jump forward, here from the third segment to the end, without walking the
    // text between.
    ops.restore(*cursor, atEnd);
    EXPECT_TRUE(ops.atEnd(*cursor));
    EXPECT_EQ(ops.position(*cursor), nullptr);
    EXPECT_EQ(ops.next(*cursor, &character), NLP_RC_END);

    ops.restore(*cursor, atStart);
    EXPECT_EQ(ops.current(*cursor), 'a');
    EXPECT_EQ(ops.position(*cursor), segments.records()[0].text);
}

TEST_F(CursorTest, RestoreOfAStateBeyondTheRecordsStaysInsideThem) {
    UseCodePage(CodePage::kPlain);
    Segments segments({Text("ab")});
    SegmentCursor* cursor = Open(segments, 0);
    ASSERT_NE(cursor, nullptr);
    CursorChar character = 0;
    // Offset 40 lies far outside the two-byte block. The cursor must give character 0 without
    // reading there, and the next step finds no further record.
    Ops().restore(*cursor, CursorState{0, 40, 0, 0});  // offset past the text
    EXPECT_EQ(Ops().current(*cursor), 0);
    EXPECT_EQ(Ops().next(*cursor, &character), NLP_RC_END);
    // Record 7 does not exist in a list of one, so the state is treated as the end instead of
    // being used as an index.
    Ops().restore(*cursor, CursorState{7, 0, 0, 0});  // record past the last
    EXPECT_TRUE(Ops().atEnd(*cursor));
    EXPECT_EQ(Ops().unit(*cursor), kSegmentNone);
}

// ---- Open -------------------------------------------------------------

TEST_F(CursorTest, OpenAllocatesOnceAndReusesTheCursor) {
    UseCodePage(CodePage::kShifts);
    // This segment leaves a shift flag and a non-zero previous character behind, so the second
    // open has old state to clear.
    Segments first({Bytes({14, 0x42, 0x41})});
    Segments second({Text("xy")});
    ASSERT_EQ(Source().cursor, nullptr);

    // The cursor block is the single allocation of a first open; the records are used where the
    // caller has them.
    unsigned long before = MemAllocationCountForTest();
    SegmentCursor* cursor = Open(first, kCursorShiftCodePage);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(MemAllocationCountForTest() - before, 1u);
    CursorChar character = 0;
    // Moves from the 14 to the pair 0x4241, which makes 14 the previous character.
    Ops().next(*cursor, &character);
    ASSERT_NE(Ops().previous(*cursor), 0);
    ASSERT_NE(cursor->flags & kCursorInShiftOut, 0u);

    before = MemAllocationCountForTest();
    MemFailAllocationForTest(1);  // a reopen must not need memory
    EXPECT_EQ(Open(second, 0), cursor);
    MemFailAllocationForTest(0);
    // The unchanged count shows that the reopen did not even try to allocate.
    EXPECT_EQ(MemAllocationCountForTest(), before);
    EXPECT_EQ(Ops().previous(*cursor), 0);
    EXPECT_EQ(cursor->flags, 0u) << "the flags are the ones given, not the last walk's";
    EXPECT_EQ(Ops().position(*cursor), second.records()[0].text);
    EXPECT_EQ(Ops().current(*cursor), 'x');
    // The session's close frees the cursor (the sanitizer build reports a leak otherwise).
}

TEST_F(CursorTest, OpenWithoutMemoryGivesNoCursor) {
    Segments segments({Text("a")});
    MemFailAllocationForTest(1);
    // Calls the operation directly with a null cursor, so there is nothing to reuse and an
    // allocation is needed. The failure is reported as a null result, which callers have to check.
    SegmentCursor* cursor = Ops().open(Session(), nullptr, segments.records(), segments.count(), 0);
    MemFailAllocationForTest(0);
    EXPECT_EQ(cursor, nullptr);
}

TEST_F(CursorTest, OpenOnATextRecordWithoutTextHasNoPosition) {
    UseCodePage(CodePage::kPlain);
    // Covers both forms of missing text: a null address with length 1 and a valid address with
    // length 0.
    for (const Seg& empty : {Seg{NLP_SEGMENT_TEXT, {'x'}, true}, Text("")}) {
        Segments segments({empty, Text("b")});
        SegmentCursor* cursor = Open(segments, 0);
        // A first record without text does not make the open fail; the cursor simply stands there
        // with no position and character 0.
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(Ops().position(*cursor), nullptr);
        EXPECT_EQ(Ops().current(*cursor), 0);
        CursorChar character = 0;
        // The step leads into the next text segment and reports the changed width, just as it does
        // from a marker.
        EXPECT_EQ(Ops().next(*cursor, &character), kCursorWidthChanged);
        EXPECT_EQ(character, 'b');
    }
}

// ---- The text source --------------------------------------------------

TEST_F(CursorTest, SessionOpenInstallsTheSegmentListCallBacksAsMode2) {
    EXPECT_EQ(Session().cursorMode, kCursorModeSegmentList);
    const CharCursorOps& installed = Source().ops;
    const CharCursorOps& table = ChrSegmentCursorOps();
    EXPECT_EQ(installed.open, table.open);
    EXPECT_EQ(installed.save, table.save);
    EXPECT_EQ(installed.restore, table.restore);
    EXPECT_EQ(installed.next, table.next);
    EXPECT_EQ(installed.atEnd, table.atEnd);
    EXPECT_EQ(installed.previous, table.previous);
    EXPECT_EQ(installed.position, table.position);
    EXPECT_EQ(installed.unit, table.unit);
    EXPECT_EQ(installed.current, table.current);
    EXPECT_EQ(Source().cursor, nullptr) << "the cursor is made by the first open";
}

TEST_F(CursorTest, InstallSetsTheCallBacksAndRecordsTheMode) {
    // Emptied first, so that the pointers checked afterwards must come from the install and not
    // from the session's open.
    Source().ops = CharCursorOps{};
    // Mode 1 receives the same call-backs as the segment-list mode; the difference visible here is
    // the recorded mode.
    EXPECT_EQ(SesInstallCursorOps(handle_, 1), NLP_RC_OK);
    EXPECT_EQ(Session().cursorMode, 1u);
    EXPECT_EQ(Source().ops.next, ChrSegmentCursorOps().next);
    EXPECT_EQ(Source().ops.current, ChrSegmentCursorOps().current);
    EXPECT_EQ(SesInstallCursorOps(handle_, kCursorModeSegmentList), NLP_RC_OK);
    EXPECT_EQ(Session().cursorMode, kCursorModeSegmentList);

    EXPECT_EQ(SesInstallCursorOps(0, kCursorModeSegmentList), NLP_RC_BAD_SESSION);
    // The number after the open handle stands for a session that does not exist, and 0 for no
    // handle at all. Both are refused.
    EXPECT_EQ(SesInstallCursorOps(static_cast<uint16_t>(handle_ + 1), kCursorModeSegmentList), NLP_RC_BAD_SESSION);
}

// The rows run in order on one source. The first leaves the shift mode at 0, the second sets it,
// and the later ones show that it stays at 1 even when the flags are 0. Moving the second row to
// the front would break the first row's expectation.
TEST(TextSource, CodePageFlagsAreKeptAndTheShiftModeIsNeverCleared) {
    struct Selection {
        uint32_t slotFlags{};
        uint32_t shiftMode{};   // afterwards
    } selections[] = {
        {kCpIso8859, 0},
        {kCpEbcdic | kCpDoubleByte | kCpShiftMode, 1},
        {kCpWindows, 1},
        {kCpDoubleByte, 1},
        {0, 1},
    };
    // Declared outside the loop on purpose: a fresh source for each row would lose the shift mode
    // that has to carry over.
    TextSource source{};
    for (const Selection& s : selections) {
        ChrSetSourceCodePage(source, s.slotFlags);
        // The flags, unlike the shift mode, are replaced at each call and do not accumulate.
        EXPECT_EQ(source.codePageFlags, s.slotFlags);
        EXPECT_EQ(source.shiftMode, s.shiftMode) << s.slotFlags;
    }
}

// Field order of the text source: every field is one word on a 32-bit build
// (100 bytes in all); pointer fields widen on a 64-bit one.
TEST(TextSource, FieldsKeepTheirOrder) {
    constexpr size_t P = sizeof(void*);
    // Rounds up to a multiple of the pointer size. With 8-byte pointers 16 + 20 = 36 becomes 40;
    // with 4-byte pointers 8 + 20 = 28 stays as it is.
    constexpr size_t kCollector = (2 * P + 5 * 4 + P - 1) / P * P;  // two pointers, five words, padded
    struct Row {
        const char* name{};
        size_t offset{};
        size_t expected{};
    } rows[] = {
        {"checkpoint", offsetof(TextSource, checkpoint), 0},
        {"continuationPending", offsetof(TextSource, continuationPending), 16},
        {"areaFull", offsetof(TextSource, areaFull), 20},
        {"shiftMode", offsetof(TextSource, shiftMode), 24},
        {"codePageFlags", offsetof(TextSource, codePageFlags), 28},
        {"cursor", offsetof(TextSource, cursor), 32},
        {"collector", offsetof(TextSource, collector), 32 + P},
        {"ops", offsetof(TextSource, ops), 32 + P + kCollector},
    };
    for (const Row& row : rows) EXPECT_EQ(row.offset, row.expected) << row.name;
    // The nine pointers at the end are the call-backs. With 4-byte pointers the sum is 32 + 4 + 28
    // + 36 = 100, with 8-byte ones 32 + 8 + 40 + 72 = 152. A new field must be added to these sums
    // as well.
    EXPECT_EQ(sizeof(TextSource), 32 + P + kCollector + 9 * P);
    // The fixed size constant describes the 32-bit layout, so it is compared on such a build
    // alone.
    if (P == 4) {
        EXPECT_EQ(sizeof(TextSource), kTextSourceSize);
    }
}

}  // namespace
}  // namespace nlp::test
