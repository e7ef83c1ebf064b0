// The character-class tokeniser: the boundary rule at work on words,
// numbers and punctuation, trailing blanks, words across input segments
// (compound tokens in token mode, pieces in text mode), the end of a token
// at markers and at the end of the text, shift-out/shift-in text, lead-byte
// pairs, UCS-2 with the CJK cut, marker tokens, the creation call-back of
// token mode, the Chinese and Thai seams, and the character helpers.
//
// The code pages are registered from the tests' own symbol tables, so the
// cases do not depend on the built-in tables. Every segment text is a heap
// block of exactly its length, so the sanitizer build reports any read past
// a segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ios>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "support/request_builder.h"
#include "support/test_code_page.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "text/text_source.h"
#include "tokenise/scanner.h"
#include "tokens/token_store.h"

namespace nlp::test {
namespace {

// ---- Input --------------------------------------------------------------

struct Seg {
    // This is either NLP_SEGMENT_TEXT or the number of a marker kind. ScanAll chooses between
    // TokScanToken and TokScanMarker by it.
    uint8_t kind{};
    // The length is kept beside the bytes, so a text may contain a zero byte or be empty.
    std::string bytes;
};

Seg Text(const std::string& s) { return Seg{NLP_SEGMENT_TEXT, s}; }
Seg Marker(uint8_t kind, const std::string& s = "\n") { return Seg{kind, s}; }

// UCS-2 (big-endian) of a text of ASCII and the two ideographs written
// '{' (U+4E2D) and '}' (U+6587).
std::string Ucs2(const std::string& s) {
    // The high byte is written first: 'a' becomes 00 61 and '{' becomes 4E 2D. The cast through
    // uint8_t keeps a char above 0x7F from being sign-extended into the high byte.
    std::string out;
    for (char ch : s) {
        uint16_t unit = ch == '{' ? 0x4E2D : ch == '}' ? 0x6587 : static_cast<uint8_t>(ch);
        out.push_back(static_cast<char>(unit >> 8));
        out.push_back(static_cast<char>(unit & 0xFF));
    }
    return out;
}

// The caller's records. Each text is a heap block of its own exact length,
// unless `oneBuffer` puts all texts one after another into one block.
class Segments {
public:
    // The records point into blocks_, and simple tokens point straight at the caller's text, so a
    // Segments object must outlive the scan and any later look at the tokens' text.
    explicit Segments(const std::vector<Seg>& segs, bool oneBuffer = false) {
        size_t total = 0;
        for (const Seg& seg : segs) total += seg.bytes.size();
        if (oneBuffer) blocks_.push_back(std::make_unique<char[]>(total + 1));
        size_t at = 0;
        for (const Seg& seg : segs) {
            char* text;
            if (oneBuffer) {
                // The texts touch here. With "Hel" and "lo world" the second one starts at offset
                // 3, right behind the 'l' of the first, which is what lets a word run on without a
                // gap in memory.
                text = blocks_[0].get() + at;
                at += seg.bytes.size();
            } else {
                // For an empty text this is a zero-length array, whose address is still not null.
                // An empty segment is therefore recognisable by its length and not by a null
                // pointer.
                blocks_.push_back(std::make_unique<char[]>(seg.bytes.size()));
                text = blocks_.back().get();
            }
            if (!seg.bytes.empty()) std::memcpy(text, seg.bytes.data(), seg.bytes.size());
            NlpWordRecord record{};
            record.text = text;
            // The record's length has 16 bits, so a case must keep a segment's text at 65535 bytes
            // or less, or the length would wrap.
            record.length = static_cast<uint16_t>(seg.bytes.size());
            record.kind = seg.kind;
            records_.push_back(record);
        }
    }
    const NlpWordRecord* records() const { return records_.data(); }
    uint32_t count() const { return static_cast<uint32_t>(records_.size()); }
    const char* TextOf(size_t segment) const { return records_[segment].text; }

private:
    // Moving a unique_ptr when this vector grows leaves the block where it is, so the text
    // pointers already put into records stay valid.
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<NlpWordRecord> records_;
};

// ---- Results ------------------------------------------------------------

constexpr uint16_t kAnyClass = 0xFFFF;  // a class the cases do not pin (two-byte characters)

// A token as the cases write it: a compound token's text is its
// components' texts joined by '|'.
struct Tok {
    uint16_t kind{};
    // A component of length 0 still contributes its '|', so "ab|" means a piece "ab" followed by
    // an empty piece.
    std::string text;
    uint16_t blanks{};
    // This holds the low four bits of the class mask. In these cases 1 is a small letter, 2 a
    // capital, 4 a digit and 8 punctuation, ORed over the characters.
    uint16_t contentClass{};
    uint16_t flags{};
};

// kAnyClass on either side matches any class, while kind, text, blanks and flags must agree
// exactly. With the wildcard, two tokens that both equal a third need not equal each other.
bool operator==(const Tok& a, const Tok& b) {
    return a.kind == b.kind && a.text == b.text && a.blanks == b.blanks && a.flags == b.flags &&
           (a.contentClass == b.contentClass || a.contentClass == kAnyClass || b.contentClass == kAnyClass);
}

// Control bytes and bytes from 0x7F up are shown as \xNN, so two-byte text stays readable in a
// failure message. The loop variable is unsigned because a negative char would print as more than
// two hex digits and overrun the small buffer's intent.
std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char ch : s) {
        if (ch >= 0x20 && ch < 0x7F) {
            out.push_back(static_cast<char>(ch));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", ch);
            out += hex;
        }
    }
    return out;
}

// GoogleTest finds this overload by the argument's namespace and uses it to print a Tok when a
// comparison fails.
void PrintTo(const Tok& t, std::ostream* os) {
    *os << "{kind " << t.kind << ", \"" << Printable(t.text) << "\", blanks " << t.blanks << ", class "
        << t.contentClass << ", flags " << t.flags << "}";
}

// Text tokens of single-byte text (flags 0), and with flags.
Tok T(const std::string& text, uint16_t blanks, uint16_t cls) { return Tok{NLP_TOK_KIND_TEXT, text, blanks, cls, 0}; }
// Two-byte and compound tokens go through here, since T fixes the flags at 0 and operator==
// compares flags exactly.
Tok TF(const std::string& text, uint16_t blanks, uint16_t cls, uint16_t flags) {
    return Tok{NLP_TOK_KIND_TEXT, text, blanks, cls, flags};
}

// One call of the creation call-back as the recording call-back saw it.
struct Call {
    uint16_t kind{};
    std::string text;
    uint16_t blanks{};
    // This is the mask as the scanner passes it, before token mode cuts it to four bits: a comma
    // gives 232 here and 8 in a stored token.
    uint16_t mask{};
    // This is the character right behind the text, so it is a blank when blanks follow, and 0
    // before a marker or at the end of the text.
    CursorChar following;
    uint16_t flags{};
    bool pendingBefore{};   // the pending slot held something when it was called
};

bool operator==(const Call& a, const Call& b) {
    return a.kind == b.kind && a.text == b.text && a.blanks == b.blanks && a.mask == b.mask &&
           a.following == b.following && a.flags == b.flags && a.pendingBefore == b.pendingBefore;
}

void PrintTo(const Call& c, std::ostream* os) {
    *os << "{kind " << c.kind << ", \"" << Printable(c.text) << "\", blanks " << c.blanks << ", mask " << c.mask
        << ", following " << c.following << ", flags " << c.flags << ", pending " << c.pendingBefore << "}";
}

// The recording call-back, a stand-in for the text mode's word collector:
// it records each call and leaves a word record in the pending slot.
std::vector<Call> g_calls;
// A test can set this to make the call-back fail. SetUp puts it back to NLP_RC_OK, because globals
// live on from one test to the next.
uint16_t g_recordingAnswer = NLP_RC_OK;
// Its contents are of no interest. Its address fills the pending slot, so that the next piece of
// the same token finds the slot occupied.
NlpWordRecord g_pendingRecord;

uint16_t RecordingCreate(NlpSession&, uint16_t kind, uint16_t blanks, const uint8_t* text, uint16_t mask,
                         uint16_t length, CursorChar following, uint16_t flags, TokPending* pending) {
    // The call is recorded before the slot is filled below. In the other order pendingBefore would
    // be true for every call.
    g_calls.push_back(Call{kind, std::string(reinterpret_cast<const char*>(text), length), blanks, mask, following,
                           flags, !pending->Empty()});
    pending->record = &g_pendingRecord;
    return g_recordingAnswer;
}

// ---- Code pages ---------------------------------------------------------

constexpr uint32_t kTestCcsid = 2001;
// This page is registered with kCpShiftMode, and the flag makes Open pass kCursorShiftCodePage to
// the cursor.
constexpr uint32_t kShiftCcsid = 2002;
constexpr uint32_t kLeadByteCcsid = 2003;

// ASCII letters and digits, blank, and the punctuation the boundary rule is
// tried with: full stop 63, comma 155, apostrophe 27, hyphen-minus 28, slash
// 190, colon 79, ? 117, ! 207, " 127, ( 75, ) 156, $ 114, # 113, % 115.
std::vector<uint16_t> TestSymbols() {
    // The shared ASCII table is the base, and the loop below puts the punctuation on top. A symbol
    // number decides the character's class and how the boundary rule treats it, so changing one
    // changes the expected cuts.
    std::vector<uint16_t> symbols = AsciiTestSymbols();
    const struct {
        char byte;
        uint16_t symbol;
    } punctuation[] = {{',', 155}, {'\'', 27}, {'/', 190}, {':', 79},  {'?', 117}, {'!', 207}, {'"', 127},
                       {'(', 75},  {')', 156}, {'$', 114}, {'#', 113}, {'%', 115}};
    for (const auto& p : punctuation) symbols[static_cast<uint8_t>(p.byte)] = p.symbol;
    return symbols;
}

// The test symbols with lead bytes 0x81 to 0x9F (symbol 542, class 255).
std::vector<uint16_t> LeadByteSymbols() {
    std::vector<uint16_t> symbols = TestSymbols();
    // Both ends are included. Bytes below 0x81, such as 0x40, are no lead bytes but can still be
    // the second half of a pair.
    for (int b = 0x81; b <= 0x9F; ++b) symbols[b] = 542;
    return symbols;
}

class TokeniserTest : public SessionTest {
protected:
    // The session has to exist before it can be looked up, and the code page is registered before
    // the token area is set up. Derived fixtures call this first and then install their own
    // segmenters, since the reset in here would otherwise remove them.
    void SetUp() override {
        SessionTest::SetUp();
        session_ = SesLookup(handle_);
        TokResetSegmentersForTest();
        g_calls.clear();
        g_recordingAnswer = NLP_RC_OK;
        std::vector<uint16_t> symbols = TestSymbols();
        ASSERT_EQ(NlpRegisterCodePage(handle_, kTestCcsid, symbols.data()), NLP_RC_OK);
        UseArea(8192);
    }

    void TearDown() override {
        TokResetSegmentersForTest();
        // The null check covers a set-up that stopped before the session was looked up.
        if (session_ != nullptr) session_->autWorkArea = nullptr;  // a stand-in, not the session's to free
        SessionTest::TearDown();
    }

    // The pool is made anew in a zeroed area, so all earlier tokens and the chain are gone, and
    // token ids kept from before must not be used. Tests call it between scans because ScanAll
    // describes the whole chain, including tokens left by a previous scan.
    void UseArea(size_t size) {
        area_.assign(size, 0);
        // The address is handed over after assign, because assign may move the vector's storage
        // when the size grows.
        SesSetTokenArea(*session_, kTokenAreaA, area_.data(), static_cast<uint32_t>(size));
        session_->activeArea = &session_->areaA;
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
    }

    TextSource& Source() { return *session_->textSource; }
    const CharCursorOps& Ops() { return Source().ops; }
    // Call Open first: it sets the cursor and checks that it is not null, while this accessor
    // dereferences it unchecked.
    SegmentCursor& Cursor() { return *Source().cursor; }

    // Opens the text source's cursor on the segments, with the shift flag of
    // the current code page, as the token stream does.
    void Open(const Segments& segments) {
        const bool shifts = (session_->currentCodePage->flags & kCpShiftMode) != 0;
        // The old cursor is handed back to open and replaced by the answer, so the helpers go
        // through Source().cursor each time and do not hold on to a pointer across an Open.
        Source().cursor = Ops().open(*session_, Source().cursor, segments.records(), segments.count(),
                                     shifts ? kCursorShiftCodePage : 0);
        // A fatal assertion leaves this helper but not the test that called it, so the test would
        // go on with a null cursor after the failure is reported.
        ASSERT_NE(Source().cursor, nullptr);
    }

    // Reads the whole text in token mode as the token stream does: a text
    // segment through TokScanToken with TokNewToken, a marker segment
    // through TokScanMarker; each token is appended to the chain.
    std::vector<Tok> ScanAll(const Segments& segments) {
        Open(segments);
        for (int steps = 0; !Ops().atEnd(Cursor()); ++steps) {
            // The limit turns a scanner that stands still into a test failure instead of an
            // endless loop. A case that needs more than 201 steps would have to raise it.
            if (steps > 200) {
                ADD_FAILURE() << "the scan does not advance";
                break;
            }
            // A fresh slot for each step keeps tokens apart. If the old token stayed in it, the
            // next one would be taken as its continuation and joined into a compound token.
            TokPending pending{};
            const uint8_t unit = Ops().unit(Cursor());
            uint16_t status = unit == NLP_SEGMENT_TEXT ? TokScanToken(*session_, Source(), nullptr, TokNewToken, &pending)
                                                   : TokScanMarker(*session_, Source(), unit, nullptr, &pending);
            // kCursorWidthChanged is a good outcome as well: it accompanies a finished token, for
            // example when the scan has stepped into a new segment that does not continue the
            // word. Any other status ends the loop below.
            EXPECT_TRUE(status == NLP_RC_OK || status == kCursorWidthChanged) << status;
            if (pending.token != 0) {
                EXPECT_EQ(TokAppendToken(*session_, pending.token), NLP_RC_OK);
            }
            if (status != NLP_RC_OK && status != kCursorWidthChanged) break;
        }
        std::vector<Tok> tokens;
        // The tokens are read back from the chain and not collected in the loop, so this also
        // checks that appending them worked and kept their order.
        for (TokenId id : Chain()) tokens.push_back(Describe(id));
        return tokens;
    }

    // Reads the whole text through TokScanToken with the recording call-back
    // (text segments only, as the text mode does).
    std::vector<Call> RecordAll(const Segments& segments) {
        // Calls are added to g_calls and the whole list is returned. A test that records twice has
        // to clear the list in between, or the second answer still begins with the first scan's
        // calls.
        Open(segments);
        for (int steps = 0; !Ops().atEnd(Cursor()); ++steps) {
            if (steps > 200) {
                ADD_FAILURE() << "the scan does not advance";
                break;
            }
            if (Ops().unit(Cursor()) != NLP_SEGMENT_TEXT) {
                CursorChar c = 0;
                // One step of the cursor passes the marker segment. The character it yields is
                // dropped, as markers do not reach the call-back in this mode.
                Ops().next(Cursor(), &c);
                continue;
            }
            // The slot is new for each TokScanToken call, so pendingBefore can be true only when a
            // single call hands over a further piece of the same token.
            TokPending pending{};
            uint16_t status = TokScanToken(*session_, Source(), nullptr, RecordingCreate, &pending);
            EXPECT_TRUE(status == NLP_RC_OK || status == kCursorWidthChanged) << status;
            if (status != NLP_RC_OK && status != kCursorWidthChanged) break;
        }
        return g_calls;
    }

    std::vector<TokenId> Chain() {
        std::vector<TokenId> chain;
        // The walk starts at the chain's anchor, which is not itself put into the result. It ends
        // when TokGetNext stops answering NLP_RC_OK, and the limit of 500 ends it should the links
        // form a ring.
        TokenId token = TokChainAnchor(*session_);
        while (chain.size() < 500 && TokGetNext(*session_, token, &token) == NLP_RC_OK) chain.push_back(token);
        return chain;
    }

    TokenNode Load(TokenId token) {
        // A failed load is reported but not fatal. The node then stays zeroed, and OwnText turns
        // its null text into an empty string.
        TokenNode node{};
        EXPECT_TRUE(TokLoad(*session_, token, &node)) << token;
        return node;
    }

    std::string OwnText(const TokenNode& node) {
        return node.text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(node.text), node.length);
    }

    Tok Describe(TokenId token) {
        TokenNode node = Load(token);
        std::string text;
        // Kind, blanks, class and flags come from the token itself in both cases. Only the text is
        // gathered from the components, which are numbered from 1.
        uint32_t components = TokCountComponents(*session_, token);
        if (components == 0) {
            text = OwnText(node);
        } else {
            for (uint32_t i = 1; i <= components; ++i) {
                if (i > 1) text += "|";
                text += OwnText(Load(TokGetComponent(*session_, token, i)));
            }
        }
        return Tok{node.kind, text, node.trailingBlanks, node.contentClass, node.flags};
    }

    uint32_t TokensInUse() {
        // The pool keeps one record per kind of entry in its header. The address is the start of
        // the area, plus the offset of the kinds, plus the token kind's index times the record
        // size, plus the offset of the count, read as 32 bits little-endian. It lets a test see
        // that a failed call left no node behind.
        return get32le(session_->activeArea->base + offsetof(TokenPoolHeader, kinds) +
                       kPoolTokens * sizeof(TokKindRecord) + offsetof(TokKindRecord, count));
    }

    // Registers `ccsid` from `symbols` with the slot flags and makes it current.
    void UseCodePage(uint32_t ccsid, const std::vector<uint16_t>& symbols, uint32_t flags) {
        // CpRegister is followed by an explicit CpSelect here, so that the scan reads the current
        // page with exactly these flags. An assertion that fails here leaves only the helper.
        ASSERT_EQ(CpRegister(*session_, ccsid, symbols.data(), nullptr, flags), NLP_RC_OK);
        ASSERT_EQ(CpSelect(*session_, ccsid), NLP_RC_OK);
    }

    // Selects UCS-2 for `language` through a request, as a UCS-2 caller
    // does, then gives the slot a single-byte part in which every byte is a
    // lead byte (what UCS-2 text needs), keeping the rest of the slot.
    void UseUcs2(uint16_t language, uint32_t variant) {
        NlpRequest request = MakeRequest(NLP_FN_LOOKUP, handle_);
        request.codePage = NLP_CCSID_UCS2;
        request.languageId = language;
        // The lookup's result is not used. The request is sent for its effect on the session,
        // which the two assertions below confirm: the current page is UCS-2 and has the variant
        // for this language.
        Submit(request);
        ASSERT_EQ(session_->currentCodePage->codePage, NLP_CCSID_UCS2);
        ASSERT_EQ(session_->currentCodePage->variant, variant);
        const std::vector<uint16_t> allLead(256, 542);
        // The template is a copy, because the registration is for the very CCSID whose slot is
        // current. Passing the slot itself would mean reading the template from what may be being
        // overwritten.
        const CodePageSlot templ = *session_->currentCodePage;
        ASSERT_EQ(CpRegister(*session_, NLP_CCSID_UCS2, allLead.data(), &templ, 0), NLP_RC_OK);
        // The new single-byte part must have taken effect and the variant must have survived.
        // Otherwise the cases that follow would test a page of another kind.
        ASSERT_EQ(session_->currentCodePage->classTable['a'], kClassLeadByte);
        ASSERT_EQ(session_->currentCodePage->variant, variant);
        UseArea(area_.size());  // the request bound its own (missing) output buffer
    }

    NlpSession* session_ = nullptr;
    // This is the memory behind the session's token area. It belongs to the fixture and must stay
    // allocated while the session uses the pool.
    std::vector<uint8_t> area_;
};

// ---- The boundary rule at work ----------------------------------------

struct ScanCase {
    const char* name{};
    const char* text{};
    std::vector<Tok> tokens;
};

const std::vector<ScanCase>& SingleSegmentCases() {
    // The expected classes follow from ORing the characters. "Hello" is 2 | 1 = 3, "don't" is 1 |
    // 8 = 9, "1,000" is 4 | 8 = 12 and "12ab" is 4 | 1 = 5. The list is static, so the returned
    // reference stays valid for the whole run.
    static const std::vector<ScanCase> cases = {
        {"words with trailing blanks; the content class is the OR of the letters' classes",
         "Hello  world x", {T("Hello", 2, 3), T("world", 1, 1), T("x", 0, 1)}},
        {"blanks at the start make a first token of length 0 that carries them",
         "   lead", {T("", 3, 0), T("lead", 0, 1)}},
        {"blanks at the end stay with the last token", "end   ", {T("end", 3, 1)}},
        {"an apostrophe between two letters stays inside the word", "don't go", {T("don't", 1, 9), T("go", 0, 1)}},
        {"digits joined by a comma, a colon, a slash or a hyphen stay one number",
         "1,000 10:30 1/2 3-4", {T("1,000", 1, 12), T("10:30", 1, 12), T("1/2", 1, 12), T("3-4", 0, 12)}},
        {"a dollar sign or a full stop between a blank and a digit joins the number",
         "x $5 .5", {T("x", 1, 1), T("$5", 1, 12), T(".5", 0, 12)}},
        {"at the very start nothing stands before the dollar sign: it stands alone",
         "$12", {T("$", 0, 8), T("12", 0, 4)}},
        {"a run of full stops stays one token", "wait... no", {T("wait", 0, 1), T("...", 1, 8), T("no", 0, 1)}},
        {"a word directly followed by a full stop gives two tokens",
         "end. Next", {T("end", 0, 1), T(".", 1, 8), T("Next", 0, 3)}},
        {"a full stop between digits stays inside; between letters it cuts", "3.14 a.b",
         {T("3.14", 1, 12), T("a", 0, 1), T(".", 0, 8), T("b", 0, 1)}},
        {"a hyphen between letters cuts; an apostrophe before a letter after a blank stands alone",
         "a-b 'x", {T("a", 0, 1), T("-", 0, 8), T("b", 1, 1), T("'", 0, 8), T("x", 0, 1)}},
        {"brackets and a repeated exclamation mark", "(yes)!! ok?",
         {T("(", 0, 8), T("yes", 0, 1), T(")", 0, 8), T("!!", 1, 8), T("ok", 0, 1), T("?", 0, 8)}},
        {"letters right after digits stay in the token; a hash before a digit stands alone", "12ab #1",
         {T("12ab", 1, 5), T("#", 0, 8), T("1", 0, 4)}},
    };
    return cases;
}

TEST_F(TokeniserTest, CutsSingleSegmentTextByCharacterClass) {
    for (const ScanCase& c : SingleSegmentCases()) {
        SCOPED_TRACE(c.name);
        // Without a new pool the chain would still hold the tokens of the case before, and ScanAll
        // would return them too.
        UseArea(8192);
        Segments segments({Text(c.text)});
        EXPECT_EQ(ScanAll(segments), c.tokens);
    }
}

TEST_F(TokeniserTest, TheCallBackGetsTheRawClassMaskTheFollowingCharacterAndTheBlanks) {
    Segments segments({Text("a'b, c  d")});
    // For "a'b" the raw mask is 1 | 24 = 25, whose low four bits give the class 9. The comma
    // counts one blank, and its following character is that blank and not the 'c' behind it. After
    // 'd' the text ends, which gives the character 0.
    const std::vector<Call> expected = {
        {NLP_TOK_KIND_TEXT, "a'b", 0, 1 | 24, ',', 0, false},
        {NLP_TOK_KIND_TEXT, ",", 1, 232, ' ', 0, false},
        {NLP_TOK_KIND_TEXT, "c", 2, 1, ' ', 0, false},
        {NLP_TOK_KIND_TEXT, "d", 0, 1, 0, 0, false},
    };
    EXPECT_EQ(RecordAll(segments), expected);
}

TEST_F(TokeniserTest, TheCallBacksStatusIsTheAnswer) {
    Segments segments({Text("ab cd")});
    Open(segments);
    TokPending pending{};
    g_recordingAnswer = NLP_RC_FULL;
    EXPECT_EQ(TokScanToken(*session_, Source(), nullptr, RecordingCreate, &pending), NLP_RC_FULL);
    // An arbitrary number shows that the scanner passes the status through unchanged and does not
    // map it to one of its own codes.
    g_recordingAnswer = 12345;
    pending.Clear();
    EXPECT_EQ(TokScanToken(*session_, Source(), nullptr, RecordingCreate, &pending), 12345);
    // Two calls mean that the second scan went on to "cd", although the first one had answered
    // NLP_RC_FULL.
    EXPECT_EQ(g_calls.size(), 2u);
}

// ---- Segments ---------------------------------------------------------

TEST_F(TokeniserTest, AWordAcrossTwoSegmentsBecomesOneCompoundToken) {
    // The two texts are separate heap blocks, so no single pointer and length can cover "Hello".
    // That is why two components are needed.
    Segments segments({Text("Hel"), Text("lo world")});
    std::vector<Tok> tokens = ScanAll(segments);
    EXPECT_EQ(tokens, (std::vector<Tok>{TF("Hel|lo", 1, 3, NLP_TOK_FLAG_COMPOUND), T("world", 0, 1)}));

    // The components are in text order and not in the main chain.
    std::vector<TokenId> chain = Chain();
    // This is fatal because chain[0] is read below, and the chain must hold just the compound and
    // "world".
    ASSERT_EQ(chain.size(), 2u);
    ASSERT_EQ(TokCountComponents(*session_, chain[0]), 2u);
    TokenNode first = Load(TokGetComponent(*session_, chain[0], 1));
    TokenNode second = Load(TokGetComponent(*session_, chain[0], 2));
    // Comparing addresses and not contents shows that a token refers to the caller's text without
    // copying it.
    EXPECT_EQ(reinterpret_cast<const char*>(first.text), segments.TextOf(0));
    EXPECT_EQ(reinterpret_cast<const char*>(second.text), segments.TextOf(1));
    // ORing the links checks them together: the result is 0 only if all four are 0.
    EXPECT_EQ(first.prev | first.next | second.prev | second.next, 0);
    EXPECT_EQ(first.trailingBlanks, 0);
    EXPECT_EQ(second.trailingBlanks, 1);
}

TEST_F(TokeniserTest, AWordAcrossSegmentsThatLieOneAfterTheOtherIsOneSimpleToken) {
    // With one buffer, "lo world" starts right behind "Hel", so address and length can describe
    // the whole word. T expects flags 0, which rules out a compound.
    Segments segments({Text("Hel"), Text("lo world")}, true);
    EXPECT_EQ(ScanAll(segments), (std::vector<Tok>{T("Hello", 1, 3), T("world", 0, 1)}));
}

TEST_F(TokeniserTest, InTextModeAWordAcrossSegmentsComesInTwoPiecesTheSecondWithThePendingFirst) {
    Segments segments({Text("ab"), Text("cd e")});
    // "ab" reports 'c' as the following character although that lies in the next segment and
    // belongs to the same word. "cd" finds the slot filled by "ab", which tells the collector to
    // join them, and "e" comes from a new call with an empty slot.
    const std::vector<Call> expected = {
        {NLP_TOK_KIND_TEXT, "ab", 0, 1, 'c', 0, false},
        {NLP_TOK_KIND_TEXT, "cd", 1, 1, ' ', 0, true},
        {NLP_TOK_KIND_TEXT, "e", 0, 1, 0, 0, false},
    };
    EXPECT_EQ(RecordAll(segments), expected);
}

TEST_F(TokeniserTest, ANewSegmentThatGoesOnWithWhatDoesNotJoinEndsTheToken) {
    Segments segments({Text("ab"), Text("(cd")});
    Open(segments);
    TokPending pending{};
    // The scanner has to move into the second segment to see that '(' does not join the 'b'. The
    // status reports that move, and the token is nevertheless complete.
    EXPECT_EQ(TokScanToken(*session_, Source(), nullptr, TokNewToken, &pending), kCursorWidthChanged);
    ASSERT_NE(pending.token, 0);
    EXPECT_EQ(Describe(pending.token), T("ab", 0, 1));
    EXPECT_EQ(Ops().position(Cursor()), segments.TextOf(1)) << "the bracket is left for the next token";
}

TEST_F(TokeniserTest, BlanksAcrossASegmentChangeAreCountedInEachPiece) {
    Segments segments({Text("ab "), Text("  cd")});
    std::vector<Tok> tokens = ScanAll(segments);
    ASSERT_EQ(tokens.size(), 2u);
    // The second piece has no text and exists to carry the two blanks that open the new segment.
    // The one blank behind "ab" stays with the first piece.
    EXPECT_EQ(tokens[0].text, "ab|");
    EXPECT_EQ(tokens[1], T("cd", 0, 1));
    TokenId compound = Chain()[0];
    EXPECT_EQ(Load(TokGetComponent(*session_, compound, 1)).trailingBlanks, 1);
    EXPECT_EQ(Load(TokGetComponent(*session_, compound, 2)).trailingBlanks, 2);
    EXPECT_EQ(Load(TokGetComponent(*session_, compound, 2)).length, 0);
}

TEST_F(TokeniserTest, AMarkerSegmentAndTheEndOfTheTextEndATokenWhateverClassCharacter0Has) {
    // Byte 0 is a letter here: the character 0 that a marker segment and the
    // end of the text give must still join nothing.
    std::vector<uint16_t> symbols = TestSymbols();
    // Symbol 5 gives character 0 a letter's class. If the scanner went by class alone, the final
    // apostrophe would seem to stand between two letters and "cd'" would stay one token.
    symbols[0] = 5;
    ASSERT_EQ(NlpRegisterCodePage(handle_, 2010, symbols.data()), NLP_RC_OK);

    // The apostrophe joins what has a letter on both sides.
    Segments marked({Text("ab"), Marker(2), Text("cd'")});
    EXPECT_EQ(ScanAll(marked),
              (std::vector<Tok>{T("ab", 0, 1), Tok{NLP_TOK_KIND_LINE_END, "\n", 0, 0, 0}, T("cd", 0, 1), T("'", 0, 8)}));

    // RecordAll steps over the marker, so three calls remain. "ab" has 0 as its following
    // character because of the marker, and the apostrophe has it because the text ends. The raw 24
    // corresponds to the stored class 8.
    const std::vector<Call> expected = {
        {NLP_TOK_KIND_TEXT, "ab", 0, 1, 0, 0, false},
        {NLP_TOK_KIND_TEXT, "cd", 0, 1, '\'', 0, false},
        {NLP_TOK_KIND_TEXT, "'", 0, 24, 0, 0, false},
    };
    EXPECT_EQ(RecordAll(marked), expected);

    // A byte 0 inside the text stands alone as well.
    UseArea(4096);
    // The length is given because a std::string built from the literal alone would stop at the
    // zero byte. The middle token has class 1, as the byte is a letter on this page, and is cut
    // from its neighbours all the same.
    Segments nul({Text(std::string("a\0b", 3))});
    EXPECT_EQ(ScanAll(nul), (std::vector<Tok>{T("a", 0, 1), T(std::string(1, '\0'), 0, 1), T("b", 0, 1)}));
}

TEST_F(TokeniserTest, ATextRecordWithoutTextAnswers31AndHandsNothingOver) {
    Segments segments({Text("ab"), Text(""), Text("cd")});
    Open(segments);
    TokPending pending{};
    // The scanner meets the empty record while looking for the rest of "ab". It gives up the whole
    // token, so not even the part already read reaches the call-back.
    EXPECT_EQ(TokScanToken(*session_, Source(), nullptr, RecordingCreate, &pending), NLP_RC_NO_TEXT);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(pending.Empty());

    // A cursor without a position, or on a marker, has no text to cut.
    Segments empty({Text(""), Text("x")});
    Open(empty);
    EXPECT_EQ(TokScanToken(*session_, Source(), nullptr, RecordingCreate, &pending), NLP_RC_NO_TEXT);
    Segments marker({Marker(5)});
    Open(marker);
    EXPECT_EQ(TokScanToken(*session_, Source(), nullptr, RecordingCreate, &pending), NLP_RC_NO_TEXT);
    EXPECT_TRUE(g_calls.empty());
}

// ---- Markers ------------------------------------------------------------

TEST_F(TokeniserTest, AMarkerTokenCarriesTheBlanksThatFollowIt) {
    // The two blanks before "cd" belong to the line-end token: its own text "\r\n" and an empty
    // piece with blanks 2 make the compound "\r\n|". Marker 6 is followed directly by 'e', so its
    // token stays simple.
    Segments segments({Text("ab"), Marker(2, "\r\n"), Text("  cd"), Marker(6, ""), Text("ef")});
    EXPECT_EQ(ScanAll(segments), (std::vector<Tok>{T("ab", 0, 1), Tok{NLP_TOK_KIND_LINE_END, "\r\n|", 2, 0, NLP_TOK_FLAG_COMPOUND},
                                                   T("cd", 0, 1), Tok{NLP_TOK_KIND_MARKER_6, "", 0, 0, 0}, T("ef", 0, 1)}));
}

TEST_F(TokeniserTest, EveryMarkerKindMakesATokenOfThatKindWithTheRecordsText) {
    for (uint8_t kind = NLP_SEGMENT_MARKER_FIRST; kind <= NLP_SEGMENT_MARKER_LAST; ++kind) {
        SCOPED_TRACE(static_cast<int>(kind));
        UseArea(4096);
        Segments segments({Marker(kind, "mk"), Text("x")});
        Open(segments);
        TokPending pending{};
        ASSERT_EQ(TokScanMarker(*session_, Source(), kind, nullptr, &pending), NLP_RC_OK);
        TokenNode node = Load(pending.token);
        EXPECT_EQ(node.kind, kind);
        // The text is the record's own memory and goes with any marker kind. The last check shows
        // that the cursor ends at the start of the segment after the marker.
        EXPECT_EQ(reinterpret_cast<const char*>(node.text), segments.TextOf(0));
        EXPECT_EQ(node.length, 2);
        EXPECT_EQ(node.contentClass, 0);
        EXPECT_EQ(node.trailingBlanks, 0);
        EXPECT_EQ(Ops().position(Cursor()), segments.TextOf(1));
    }
}

TEST_F(TokeniserTest, SentenceMarkersSaveTheCursorAtTheMarker) {
    for (uint8_t kind = NLP_SEGMENT_MARKER_FIRST; kind <= NLP_SEGMENT_MARKER_LAST; ++kind) {
        SCOPED_TRACE(static_cast<int>(kind));
        UseArea(4096);
        Segments segments({Text("ab "), Marker(kind), Text("cd")});
        Open(segments);
        TokPending pending{};
        // Scanning "ab " first brings the cursor to the marker and makes the blank the last
        // character read, which the saved state has to show.
        ASSERT_EQ(TokScanToken(*session_, Source(), nullptr, TokNewToken, &pending), NLP_RC_OK);
        // The value 99 cannot come from this short text, so any write to the checkpoint is
        // visible. It is set after the text token, so that only TokScanMarker's own write counts.
        const CursorState untouched{99, 99, 99, 99};
        Source().checkpoint = untouched;
        pending.Clear();
        ASSERT_EQ(TokScanMarker(*session_, Source(), kind, nullptr, &pending), NLP_RC_OK);
        const CursorState& saved = Source().checkpoint;
        // Kinds 3 and 4 save the state. Segment 1, offset 0 is the marker itself and not the text
        // after it, so going back to the checkpoint would read the marker again.
        if (kind == 3 || kind == 4) {
            EXPECT_EQ(saved.segment, 1u);
            EXPECT_EQ(saved.offset, 0u);
            EXPECT_EQ(saved.lastChar, static_cast<uint32_t>(' '));
        } else {
            EXPECT_EQ(saved.segment, untouched.segment);
            EXPECT_EQ(saved.offset, untouched.offset);
        }
    }
}

TEST_F(TokeniserTest, AMarkerWhoseBlanksCannotBeJoinedIsFreed) {
    // Room for the marker and the blanks' token, not for the compound.
    UseArea(kTokMinAreaSize);
    // The marker takes one node and the blank before 'x' the second, so the compound that should
    // join them finds none left.
    Segments segments({Marker(2), Text(" x")});
    Open(segments);
    TokPending pending{};
    EXPECT_EQ(TokScanMarker(*session_, Source(), 2, nullptr, &pending), NLP_RC_FULL);
    EXPECT_TRUE(pending.Empty());
    // Both nodes have to be given back. Any left over would be lost to the pool, as the caller
    // gets an empty slot and has no id to free them by.
    EXPECT_EQ(TokensInUse(), 0u);
}

// ---- Token mode's call-back --------------------------------------------

TEST_F(TokeniserTest, NewTokenStoresTheFieldsWithTheLowFourBitsOfTheMask) {
    const uint8_t text[] = "a.b";
    TokPending pending{};
    // The mask 1 | 232 is 233, and its low four bits are 9: the letter bit and the punctuation
    // bit.
    ASSERT_EQ(TokNewToken(*session_, NLP_TOK_KIND_TEXT, 3, text, 1 | 232, 3, 'x', NLP_TOK_FLAG_TWO_BYTE, &pending), NLP_RC_OK);
    TokenNode node = Load(pending.token);
    EXPECT_EQ(node.kind, NLP_TOK_KIND_TEXT);
    EXPECT_EQ(node.trailingBlanks, 3);
    EXPECT_EQ(node.text, text);
    EXPECT_EQ(node.length, 3);
    EXPECT_EQ(node.contentClass, 9);
    EXPECT_EQ(node.flags, NLP_TOK_FLAG_TWO_BYTE);
    EXPECT_EQ(node.prev | node.next | node.firstProperty, 0);
}

// Joining "cd" to "ab" needs a node for "cd" and another for the compound. With two nodes in the
// pool the first step succeeds and the second fails, so the new node must be returned and the slot
// must still hold "ab".
TEST_F(TokeniserTest, NewTokenAnswersFullAndGivesBackANodeItCannotJoin) {
    UseArea(kTokMinAreaSize);  // two token nodes
    const uint8_t one[] = "ab";
    const uint8_t other[] = "cd";
    TokPending pending{};
    ASSERT_EQ(TokNewToken(*session_, NLP_TOK_KIND_TEXT, 0, one, 1, 2, 0, 0, &pending), NLP_RC_OK);
    const TokenId first = pending.token;
    EXPECT_EQ(TokNewToken(*session_, NLP_TOK_KIND_TEXT, 0, other, 1, 2, 0, 0, &pending), NLP_RC_FULL);
    EXPECT_EQ(pending.token, first);
    EXPECT_EQ(TokensInUse(), 1u);
    TokenId extra = 0;
    // This takes the node that was given back, which also shows that it can be used again. The
    // next call then fails at its very first step.
    ASSERT_EQ(TokMakeNode(*session_, NLP_TOK_KIND_TEXT, 0, 0, one, 2, 1, &extra), NLP_RC_OK);
    EXPECT_EQ(TokNewToken(*session_, NLP_TOK_KIND_TEXT, 0, other, 1, 2, 0, 0, &pending), NLP_RC_FULL)
        << "no node left at all";
}

// ---- Double-byte text -----------------------------------------------------

TEST_F(TokeniserTest, ShiftOutAndShiftInBytesAreKind8TokensAndTheTextBetweenIsTwoByte) {
    UseCodePage(kShiftCcsid, TestSymbols(), kCpShiftMode | kCpDoubleByte);
    // The literal is split after \x0F because a hex escape would otherwise take in the 'c' and 'd'
    // that follow. The 15 bytes are 2 letters, a shifted run of 6, "cd " with 3 and a shifted run
    // of 4.
    Segments segments({Text(std::string("ab\x0E\x42\x41\x43\x44\x0F" "cd \x0E\x45\x46\x0F", 15))});
    const std::vector<Tok> expected = {
        T("ab", 0, 1),
        Tok{NLP_TOK_KIND_SHIFT, "\x0E", 0, 0, 0},
        TF("\x42\x41\x43\x44", 0, kAnyClass, NLP_TOK_FLAG_TWO_BYTE | NLP_TOK_FLAG_SHIFT_OUT),
        Tok{NLP_TOK_KIND_SHIFT, "\x0F", 0, 0, 0},
        T("cd", 1, 1),
        Tok{NLP_TOK_KIND_SHIFT, "\x0E", 0, 0, 0},
        TF("\x45\x46", 0, kAnyClass, NLP_TOK_FLAG_TWO_BYTE | NLP_TOK_FLAG_SHIFT_OUT),
        Tok{NLP_TOK_KIND_SHIFT, "\x0F", 0, 0, 0},
    };
    EXPECT_EQ(ScanAll(segments), expected);
}

TEST_F(TokeniserTest, WithoutShiftsInTheCursorTwoByteTextIsNotMarkedShiftedAndShiftBytesAreText) {
    // The text source keeps its shift mode once a shift code page has been
    // used; the cursor of a lead-byte code page decides.
    UseCodePage(kLeadByteCcsid, LeadByteSymbols(), kCpDoubleByte);
    Source().shiftMode = 1;
    Segments segments({Text("\x88\x9F \x0E")});
    std::vector<Tok> tokens = ScanAll(segments);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], TF("\x88\x9F", 1, kAnyClass, NLP_TOK_FLAG_TWO_BYTE));
    EXPECT_EQ(tokens[1].kind, NLP_TOK_KIND_TEXT);
    EXPECT_EQ(tokens[1].text, "\x0E");
}

TEST_F(TokeniserTest, LeadBytePairsAreTwoByteTokensCutFromSingleBytes) {
    UseCodePage(kLeadByteCcsid, LeadByteSymbols(), kCpDoubleByte);
    // The second byte of a pair is taken without regard to its own class: 0x9F would itself be a
    // lead byte, and 0x40 is none. Splitting the literal keeps "cd" out of the \x40 escape.
    Segments segments({Text("ab\x88\x9F\x89\x40" "cd \x8A\x40")});
    const std::vector<Tok> expected = {
        T("ab", 0, 1),
        TF("\x88\x9F\x89\x40", 0, kAnyClass, NLP_TOK_FLAG_TWO_BYTE),
        T("cd", 1, 1),
        TF("\x8A\x40", 0, kAnyClass, NLP_TOK_FLAG_TWO_BYTE),
    };
    EXPECT_EQ(ScanAll(segments), expected);
}

TEST_F(TokeniserTest, Ucs2TextCutsLatinFromIdeographsAndCountsTwoBytesPerBlank) {
    UseUcs2(4029, 8);
    Segments segments({Text(Ucs2("abc{}def  12"))});
    // Lengths and blanks count bytes, so the two blanks behind "def" give 4. The ideographs have
    // class 0 and thus add nothing to the mask.
    const std::vector<Tok> expected = {
        TF(Ucs2("abc"), 0, 1, NLP_TOK_FLAG_TWO_BYTE),
        TF(Ucs2("{}"), 0, 0, NLP_TOK_FLAG_TWO_BYTE),
        TF(Ucs2("def"), 4, 1, NLP_TOK_FLAG_TWO_BYTE),
        TF(Ucs2("12"), 0, 4, NLP_TOK_FLAG_TWO_BYTE),
    };
    EXPECT_EQ(ScanAll(segments), expected);
}

// ---- The Chinese path ---------------------------------------------------

std::vector<Call> g_chineseSpans;
uint16_t g_chineseAnswer = NLP_RC_OK;

// The span is recorded in the same form as a call of the collector, so the two lists can be
// compared alike. Nothing is put into the pending slot, and with NLP_RC_OK the scanner takes the
// span as dealt with.
uint16_t FakeChineseSpan(NlpSession&, const TokSpan& span, TokCreateFn create, TokPending* pending) {
    g_chineseSpans.push_back(Call{NLP_TOK_KIND_TEXT, std::string(reinterpret_cast<const char*>(span.text), span.length),
                                  span.trailingBlanks, span.classMask, span.following, span.flags, !pending->Empty()});
    EXPECT_EQ(create, RecordingCreate) << "the collector goes through to the Chinese path";
    return g_chineseAnswer;
}

uint16_t NoThaiSplit(NlpSession&, const uint8_t*, uint32_t, uint32_t, uint8_t*, uint32_t, uint32_t*) {
    return NLP_RC_NOT_AVAILABLE;
}

class ChinesePathTest : public TokeniserTest {
protected:
    // The base set-up resets the segmenters, so the fake must be installed after it. The engine
    // bit and the text-mode flag are both needed, together with a Chinese code page such as 1381,
    // before the Chinese path is asked.
    void SetUp() override {
        TokeniserTest::SetUp();
        g_chineseSpans.clear();
        g_chineseAnswer = NLP_RC_OK;
        TokSetSegmentersForTest(TokSegmenters{FakeChineseSpan, NoThaiSplit});
        session_->chineseEngineBits = 1;
        session_->tokeniserFlag = kTokTextModeWalk;
    }
    // The session's fields are put back before the base class closes the session, in the reverse
    // order of the set-up.
    void TearDown() override {
        session_->tokeniserFlag = 0;
        session_->chineseEngineBits = 0;
        TokeniserTest::TearDown();
    }
};

TEST_F(ChinesePathTest, InTextModeChineseSpansGoToTheChinesePathInsteadOfTheCallBack) {
    UseCodePage(1381, LeadByteSymbols(), kCpDoubleByte);
    Segments segments({Text("ab \x88\x9F\x89\x40.")});
    RecordAll(segments);
    // The blank after "ab" is counted with that span, and the full stop ends the two-byte run
    // because it is a single byte. All three spans, the Latin one included, go to the Chinese
    // path.
    const std::vector<Call> expected = {
        {NLP_TOK_KIND_TEXT, "ab", 1, 1, ' ', 0, false},
        {NLP_TOK_KIND_TEXT, "\x88\x9F\x89\x40", 0, 0, '.', NLP_TOK_FLAG_TWO_BYTE, false},
        {NLP_TOK_KIND_TEXT, ".", 0, 232, 0, 0, false},
    };
    EXPECT_EQ(g_chineseSpans, expected);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ChinesePathTest, InChineseModeUcs2DigitsAndIdeographsAreCutApart) {
    // In Chinese mode the boundary rule joins digits and ideographs; the CJK
    // cut of UCS-2 keeps them apart.
    UseUcs2(4029, 8);
    Segments segments({Text(Ucs2("12{}3 ab"))});
    RecordAll(segments);
    std::vector<std::string> spans;
    for (const Call& span : g_chineseSpans) spans.push_back(span.text);
    // Without the cut, "12{}3" would be one span. Only the blank before "ab" would then separate
    // anything.
    EXPECT_EQ(spans, (std::vector<std::string>{Ucs2("12"), Ucs2("{}"), Ucs2("3"), Ucs2("ab")}));
}

TEST_F(ChinesePathTest, ATokenThatGoesOnInAnotherCharacterWidthComesInOnePiecePerWidth) {
    // In Chinese mode the boundary rule lets digits run on into ideographs
    // (two-byte characters without a class here): each width is a piece of
    // its own, the second joined to the first.
    UseCodePage(1381, LeadByteSymbols(), kCpDoubleByte);
    // Declining sends the pieces on to the recording call-back, where the state of the pending
    // slot can be seen.
    g_chineseAnswer = NLP_RC_NOT_AVAILABLE;
    Segments segments({Text("12\x88\x9F\x89\x40 x")});
    // The following character of "12" is the whole pair 0x88 0x9F read as 0x889F and not just its
    // lead byte. The second piece finds the slot filled, so it is to be joined to the digits, and
    // it alone carries the blank.
    const std::vector<Call> expected = {
        {NLP_TOK_KIND_TEXT, "12", 0, 4, 0x889F, 0, false},
        {NLP_TOK_KIND_TEXT, "\x88\x9F\x89\x40", 1, 0, ' ', NLP_TOK_FLAG_TWO_BYTE, true},
        {NLP_TOK_KIND_TEXT, "x", 0, 1, 0, 0, false},
    };
    EXPECT_EQ(RecordAll(segments), expected);
}

TEST_F(ChinesePathTest, TheChinesePathIsNotAskedOutsideChineseModeOrChineseCodePages) {
    // In every row two of the three conditions hold and one is missing, so each row shows that its
    // condition is needed by itself.
    struct Case {
        const char* name{};
        uint32_t ccsid{};
        uint8_t engineBits{};
        uint8_t walk{};
    } cases[] = {
        {"token mode", 1381, 1, 0},
        {"no Chinese engine", 1381, 0, kTokTextModeWalk},
        {"another code page", kLeadByteCcsid, 1, kTokTextModeWalk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RecordAll adds to g_calls, so both lists are emptied for each case. Otherwise the count
        // of 2 would hold for the first case only.
        g_calls.clear();
        g_chineseSpans.clear();
        UseCodePage(c.ccsid, LeadByteSymbols(), kCpDoubleByte);
        session_->chineseEngineBits = c.engineBits;
        session_->tokeniserFlag = c.walk;
        Segments segments({Text("ab \x88\x9F")});
        RecordAll(segments);
        EXPECT_TRUE(g_chineseSpans.empty());
        EXPECT_EQ(g_calls.size(), 2u);
    }
}

TEST_F(ChinesePathTest, ADecliningChinesePathLeavesTheSpanToTheCallBack) {
    UseCodePage(1381, LeadByteSymbols(), kCpDoubleByte);
    g_chineseAnswer = NLP_RC_NOT_AVAILABLE;
    Segments segments({Text("\x88\x9F x")});
    RecordAll(segments);
    // The path is asked again for "x" after it has declined the first span, so one refusal does
    // not switch it off for the rest of the text.
    EXPECT_EQ(g_chineseSpans.size(), 2u);
    const std::vector<Call> expected = {
        {NLP_TOK_KIND_TEXT, "\x88\x9F", 1, 0, ' ', NLP_TOK_FLAG_TWO_BYTE, false},
        {NLP_TOK_KIND_TEXT, "x", 0, 1, 0, 0, false},
    };
    EXPECT_EQ(g_calls, expected);

    TokResetSegmentersForTest();  // the built path declines until the Chinese engine is there
    // The same calls are expected from the built segmenters, and the list must be empty first
    // since RecordAll adds to it.
    g_calls.clear();
    RecordAll(segments);
    EXPECT_EQ(g_calls, expected);
}

// ---- Thai splitting -------------------------------------------------------

struct ThaiRequest {
    // One byte more than the span's count is copied, so that the test can check the terminator as
    // well.
    std::vector<uint8_t> letters;
    uint32_t maxAlternatives{};
    uint32_t capacity{};
};
std::vector<ThaiRequest> g_thaiRequests;
// Its address merely makes the session's automaton pointer non-null. No AutWorkArea lies behind
// it, so nothing may read through that pointer.
uint8_t g_automatonStandIn;

// Splits "abcdefghij" three ways (4, 3 and 3 words); any other text cannot
// be split (0 alternatives, copied unchanged).
uint16_t FakeThaiSplit(NlpSession&, const uint8_t* letters, uint32_t count, uint32_t maxAlternatives, uint8_t* out,
                       uint32_t capacity, uint32_t* alternatives) {
    g_thaiRequests.push_back(
        ThaiRequest{std::vector<uint8_t>(letters, letters + count + 1), maxAlternatives, capacity});
    std::vector<uint8_t> written;
    const std::vector<uint8_t> text(letters, letters + count);
    if (text == std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        // The word counts are chosen so that the first split is not the best one and the other two
        // tie at 3. The tests expect "abc de fghij", which means that the earlier of equally short
        // alternatives wins.
        const char* splits = "a bc def ghij\nabc de fghij\nab cdefg hij\n";
        for (const char* p = splits; *p != 0; ++p) {
            // Letters become the codes 1 for 'a' to 10 for 'j', the same numbering in which the
            // scanner passes the span.
            written.push_back(*p == ' ' ? kTokThaiWordSeparator
                              : *p == '\n' ? kTokThaiAlternativeEnd
                                           : static_cast<uint8_t>(*p - 'a' + 1));
        }
        *alternatives = 3;
    } else {
        // The copy includes the terminating 0 but no separators, and the answer of 0 alternatives
        // says that there was nothing to split.
        written.assign(letters, letters + count + 1);
        *alternatives = 0;
    }
    // A size that is too large is reported as a failure, and the copy below is still cut to the
    // capacity, so the fake does not write past the scanner's area.
    EXPECT_LE(written.size(), capacity);
    std::memcpy(out, written.data(), std::min<size_t>(written.size(), capacity));
    return NLP_RC_OK;
}

// Writes every byte it is allowed to: the tokeniser must have room for them
// and must not read beyond them.
uint16_t FillingThaiSplit(NlpSession&, const uint8_t*, uint32_t, uint32_t, uint8_t* out, uint32_t capacity,
                          uint32_t* alternatives) {
    // The area is full to its last byte and has no terminating 0, so a reader that looked only for
    // an end mark would run out of it.
    std::memset(out, 0x41, capacity);
    *alternatives = 16;
    return NLP_RC_OK;
}

uint16_t NoChineseSpan(NlpSession&, const TokSpan&, TokCreateFn, TokPending*) { return NLP_RC_NOT_AVAILABLE; }

class ThaiSplitTest : public TokeniserTest {
protected:
    // Thai splitting needs code page 874 or a Thai UCS-2 request, a segmenter that does not
    // decline and a non-null automaton pointer. All three are put in place here after the base
    // set-up, which would have reset the segmenters.
    void SetUp() override {
        TokeniserTest::SetUp();
        g_thaiRequests.clear();
        TokSetSegmentersForTest(TokSegmenters{NoChineseSpan, FakeThaiSplit});
        std::vector<uint16_t> symbols = TestSymbols();
        ASSERT_EQ(NlpRegisterCodePage(handle_, 874, symbols.data()), NLP_RC_OK);
        session_->autWorkArea = reinterpret_cast<AutWorkArea*>(&g_automatonStandIn);
    }
};

TEST_F(ThaiSplitTest, TheAlternativeWithTheFewestWordsBecomesSeparateTokens) {
    Segments segments({Text("abcdefghij  xy")});
    // The words of one span are separate tokens and not components, and only the last of them
    // carries the two blanks behind the span. "xy" is a span of its own that the fake leaves
    // whole, hence two requests.
    EXPECT_EQ(ScanAll(segments), (std::vector<Tok>{T("abc", 0, 1), T("de", 0, 1), T("fghij", 2, 1), T("xy", 0, 1)}));
    ASSERT_EQ(g_thaiRequests.size(), 2u);
    EXPECT_EQ(g_thaiRequests[0].letters, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}))
        << "the span's letter codes, NUL-terminated";
    EXPECT_EQ(g_thaiRequests[0].maxAlternatives, kTokThaiMaxAlternatives);
    // For ten letters an alternative takes at most 10 letters, 9 separators and an end mark, which
    // is 2 * 10 bytes. An unsplit rest adds 10 letters and the final 0.
    EXPECT_GE(g_thaiRequests[0].capacity, kTokThaiMaxAlternatives * 2 * 10 + 10 + 1)
        << "room for every alternative and an unsplit rest";
}

TEST_F(ThaiSplitTest, EachWordGoesToTheCallBackAloneWithTheCharacterAfterIt) {
    Segments segments({Text("abcdefghij x")});
    // The following character of "abc" is 'd', the first letter of the next word, although no
    // blank lies between them. The slot is empty for each word, so the collector will not join
    // them again.
    const std::vector<Call> expected = {
        {NLP_TOK_KIND_TEXT, "abc", 0, 1, 'd', 0, false},
        {NLP_TOK_KIND_TEXT, "de", 0, 1, 'f', 0, false},
        {NLP_TOK_KIND_TEXT, "fghij", 1, 1, ' ', 0, false},
        {NLP_TOK_KIND_TEXT, "x", 0, 1, 0, 0, false},
    };
    EXPECT_EQ(RecordAll(segments), expected);
}

TEST_F(ThaiSplitTest, Ucs2ThaiWordsAreTwoBytesPerLetter) {
    UseUcs2(19311, 5);
    Segments segments({Text(Ucs2("abcdefghij"))});
    // The splitter works on letters, while a token's length counts bytes: "abc" covers 6 bytes,
    // "de" 4 and "fghij" 10, each with the two-byte flag.
    EXPECT_EQ(ScanAll(segments), (std::vector<Tok>{TF(Ucs2("abc"), 0, 1, NLP_TOK_FLAG_TWO_BYTE),
                                                   TF(Ucs2("de"), 0, 1, NLP_TOK_FLAG_TWO_BYTE),
                                                   TF(Ucs2("fghij"), 0, 1, NLP_TOK_FLAG_TWO_BYTE)}));
}

TEST_F(ThaiSplitTest, ASplitterOutputThatFillsItsAreaIsReadNoFurther) {
    TokSetSegmentersForTest(TokSegmenters{NoChineseSpan, FillingThaiSplit});
    Segments segments({Text("abcdef")});
    // The output makes no usable split, and the span then has to come out whole with its own
    // length and class.
    EXPECT_EQ(ScanAll(segments), (std::vector<Tok>{T("abcdef", 0, 1)}));
}

TEST_F(ThaiSplitTest, WithoutASplitterOrAnAutomatonTheSpanIsOneToken) {
    TokResetSegmentersForTest();  // the built splitter declines until the automaton is there
    Segments segments({Text("abcdefghij")});
    EXPECT_EQ(ScanAll(segments), (std::vector<Tok>{T("abcdefghij", 0, 1)}));

    TokSetSegmentersForTest(TokSegmenters{NoChineseSpan, FakeThaiSplit});
    session_->autWorkArea = nullptr;
    // A fresh pool keeps the token of the first scan out of the second result. The empty request
    // list then proves that the fake splitter was not asked without an automaton.
    UseArea(4096);
    EXPECT_EQ(ScanAll(segments), (std::vector<Tok>{T("abcdefghij", 0, 1)}));
    EXPECT_TRUE(g_thaiRequests.empty());
}

// A span of a few words is split on the stack; a longer one takes its
// splitter's area from the heap.
TEST_F(ThaiSplitTest, NoMemoryForTheSplitAnswers60) {
    Segments segments({Text(std::string(200, 'a'))});
    Open(segments);
    TokPending pending{};
    // The failure is armed after Open, so that it strikes an allocation made during the scan. It
    // is switched off before the checks, so that the tear-down is not affected.
    MemFailAllocationForTest(1);
    EXPECT_EQ(TokScanToken(*session_, Source(), nullptr, TokNewToken, &pending), NLP_RC_NO_MEMORY);
    MemFailAllocationForTest(0);
    EXPECT_TRUE(pending.Empty());
}

// ---- Character helpers ----------------------------------------------------

TEST_F(TokeniserTest, ClosingSymbolsAndTheDoubleQuoteWithoutABlankBeforeIt) {
    const uint8_t text[] = "x";
    // The two tokens differ in their trailing blanks alone, 0 and 1. They stand for the token
    // before the symbol that is being judged.
    TokenId hugging = 0, spaced = 0;
    ASSERT_EQ(TokMakeNode(*session_, NLP_TOK_KIND_TEXT, 0, 0, text, 1, 1, &hugging), NLP_RC_OK);
    ASSERT_EQ(TokMakeNode(*session_, NLP_TOK_KIND_TEXT, 1, 0, text, 1, 1, &spaced), NLP_RC_OK);
    struct {
        uint32_t symbol{};
        int closing{};
    } cases[] = {{27, 1}, {156, 1}, {258, 1}, {517, 1}, {529, 1}, {516, 0}, {530, 0}, {63, 0}, {75, 0}, {28, 0}};
    // The answer for these symbols must not depend on the blanks, so each is tried after both
    // tokens. The double quote, 127, is the one that does depend on them and is checked separately
    // below.
    for (const auto& c : cases) {
        EXPECT_EQ(TokIsClosingSymbol(*session_, c.symbol, hugging), c.closing) << c.symbol;
        EXPECT_EQ(TokIsClosingSymbol(*session_, c.symbol, spaced), c.closing) << c.symbol;
    }
    EXPECT_EQ(TokIsClosingSymbol(*session_, 127, hugging), 1) << "a quote right after the text closes it";
    EXPECT_EQ(TokIsClosingSymbol(*session_, 127, spaced), 0) << "a quote after a blank opens what follows";
}

TEST_F(TokeniserTest, FirstSymbolOfSingleByteAndEmptyTokens) {
    const uint8_t text[] = "$5";
    TokenId dollar = 0, empty = 0;
    ASSERT_EQ(TokMakeNode(*session_, NLP_TOK_KIND_TEXT, 0, 0, text, 2, 12, &dollar), NLP_RC_OK);
    // The empty token still points at "$5", so an answer of 0 shows that the length is tested
    // before the text is read. Token 0 stands for no token and gives 0 as well.
    ASSERT_EQ(TokMakeNode(*session_, NLP_TOK_KIND_TEXT, 3, 0, text, 0, 0, &empty), NLP_RC_OK);
    EXPECT_EQ(TokFirstSymbol(*session_, dollar), 114);
    EXPECT_EQ(TokFirstSymbol(*session_, empty), 0);
    EXPECT_EQ(TokFirstSymbol(*session_, 0), 0);
}

TEST_F(TokeniserTest, FirstSymbolOfTurkishUcs2KeepsDottedAndDotlessI) {
    UseUcs2(19621, kVariantTurkish);
    struct {
        uint16_t character{};
        uint16_t symbol{};
    } cases[] = {{0x015E, 212}, {0x015F, 84}, {0x0049, 210}, {0x0069, 83}, {0x0131, 82}, {0x0061, 1}};
    for (const auto& c : cases) {
        const uint8_t text[] = {static_cast<uint8_t>(c.character >> 8), static_cast<uint8_t>(c.character), 0, 'a'};
        TokenId token = 0;
        ASSERT_EQ(TokMakeNode(*session_, NLP_TOK_KIND_TEXT, 0, NLP_TOK_FLAG_TWO_BYTE, text, 4, 1, &token), NLP_RC_OK);
        EXPECT_EQ(TokFirstSymbol(*session_, token), c.symbol) << std::hex << c.character;
    }
}

TEST_F(TokeniserTest, RestIsLowerLooksAtEveryCharacterButTheFirst) {
    const uint8_t* classes = session_->currentCodePage->classTable;
    struct {
        const char* text{};
        int lower{};
    } cases[] = {{"Hello", 1}, {"hello", 1}, {"HeLlo", 0}, {"H", 1}, {"Ab1", 0}, {"ab.", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TokRestIsLower(static_cast<uint32_t>(std::strlen(c.text)), reinterpret_cast<const uint8_t*>(c.text),
                                 classes, *session_),
                  c.lower)
            << c.text;
    }
    UseUcs2(6011, 0);
    // The class table belongs to the current code page, so the pointer has to be fetched again
    // after the switch. The length passed below is in bytes: "Hello" gives 10.
    classes = session_->currentCodePage->classTable;
    for (const auto& c : cases) {
        std::string wide = Ucs2(c.text);
        EXPECT_EQ(TokRestIsLower(static_cast<uint32_t>(wide.size()), reinterpret_cast<const uint8_t*>(wide.data()),
                                 classes, *session_),
                  c.lower)
            << "UCS-2 " << c.text;
    }
}

TEST_F(TokeniserTest, AllDigitsTestsTheBytesOfAOneBasedRange) {
    const uint8_t* classes = session_->currentCodePage->classTable;
    const auto* text = reinterpret_cast<const uint8_t*>("a123b");
    struct {
        uint32_t start{}, count{};
        // In "a123b" start 2 and count 3 cover "123", start 1 takes in the 'a' and start 3 the
        // 'b'. An empty range counts as digits, while a start of 0 lies outside the numbering and
        // answers 0.
        int digits{};
    } cases[] = {{2, 3, 1}, {1, 3, 0}, {3, 3, 0}, {4, 1, 1}, {2, 0, 1}, {0, 2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TokAllDigits(*session_, c.start, c.count, text, classes), c.digits) << c.start << "+" << c.count;
    }
}

TEST_F(TokeniserTest, AllDigitsReadsUcs2TextACharacterAtATime) {
    UseUcs2(6011, 0);
    const uint8_t* classes = session_->currentCodePage->classTable;
    const std::string wide = Ucs2("12a3");
    const auto* text = reinterpret_cast<const uint8_t*>(wide.data());
    // Start and count are in bytes in UCS-2 too: 1 and 4 cover "12", 1 and 6 reach the 'a', and 7
    // and 2 cover the final '3'.
    EXPECT_EQ(TokAllDigits(*session_, 1, 4, text, classes), 1);
    EXPECT_EQ(TokAllDigits(*session_, 1, 6, text, classes), 0);
    EXPECT_EQ(TokAllDigits(*session_, 7, 2, text, classes), 1);
    EXPECT_EQ(TokAllDigits(*session_, 1, 3, text, classes), 0) << "half a character is no digit";
}

TEST_F(TokeniserTest, DigitValueSkipsOtherBytesAndWrapsAt65536) {
    const uint16_t* symbols = session_->currentCodePage->symbolTable;
    struct {
        const char* text{};
        // The value is built in 16 bits, so 70000 comes out as 70000 - 65536 = 4464. A text
        // without a digit gives 0, the same as a text of zeros.
        uint16_t value{};
    } cases[] = {{"1a2b3", 123}, {"007", 7}, {"70000", 4464}, {"abc", 0}, {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TokDigitValue(reinterpret_cast<const uint8_t*>(c.text), static_cast<uint32_t>(std::strlen(c.text)),
                                symbols),
                  c.value)
            << c.text;
    }
}

TEST_F(TokeniserTest, LowerTextReplacesCapitalsByTheirLowerCaseBytes) {
    std::vector<uint16_t> symbols = TestSymbols();
    // Small letters lie 128 below their capitals: 160 leads to 32 and 187 to 59. No byte of this
    // page has symbol 32, so 0xC0 must be left as it is, while 0xC1 becomes 0xC2.
    symbols[0xC0] = 160;  // a capital whose lower case (32) no byte has
    symbols[0xC1] = 187;  // a capital of the last range...
    symbols[0xC2] = 59;   // ...and its lower case
    ASSERT_EQ(NlpRegisterCodePage(handle_, 2011, symbols.data()), NLP_RC_OK);
    const CodePageSlot& page = *session_->currentCodePage;
    const std::string text = "HeLLo, World 9\xC0\xC1";
    // The filler makes any position that is not written show up as '?'.
    std::string out(text.size(), '?');
    EXPECT_EQ(TokLowerText(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                           reinterpret_cast<uint8_t*>(out.data()), page.toInternal, page.fromInternal),
              NLP_RC_OK);
    EXPECT_EQ(out, "hello, world 9\xC0\xC2");

    std::string inPlace = "ABC";
    auto* bytes = reinterpret_cast<uint8_t*>(inPlace.data());
    // Source and target are the same buffer here, so a byte must be read before its place is
    // written.
    TokLowerText(bytes, 3, bytes, page.toInternal, page.fromInternal);
    EXPECT_EQ(inPlace, "abc");
}

TEST_F(TokeniserTest, CompareMappedOrdersLikeAStringComparison) {
    const uint16_t* table = session_->currentCodePage->symbolTable;
    const uint16_t abc[] = {1, 2, 3};
    const uint16_t abd[] = {1, 2, 4};
    const uint16_t ab[] = {1, 2};
    struct {
        const char* bytes{};
        const uint16_t* string{};
        uint16_t stringLength{};
        // Only the sign is compared, as the size of the result is not promised. The first
        // differing symbol decides before the lengths do, so "b" is greater than {1, 2}. With an
        // equal beginning the shorter one is less, but an empty byte text answers 0.
        int sign{};
    } cases[] = {{"abc", abc, 3, 0}, {"abc", abd, 3, -1}, {"abd", abc, 3, 1}, {"abc", ab, 2, 1},
                 {"ab", abc, 3, -1}, {"", ab, 0, 0},      {"b", ab, 2, 1},    {"A", abc, 3, 1}};
    for (const auto& c : cases) {
        int result = TokCompareMapped(reinterpret_cast<const uint8_t*>(c.bytes),
                                      static_cast<uint16_t>(std::strlen(c.bytes)), table, c.string, c.stringLength);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.bytes << " / " << c.stringLength;
    }
}

}  // namespace
}  // namespace nlp::test
