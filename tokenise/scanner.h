// The character-class tokeniser: cuts running text into tokens by character
// class, makes marker tokens of the non-text segments, and the character
// helpers the recognisers use.
//
// Callers: the token stream (TokScanToken with TokNewToken for a text
// segment, TokScanMarker for a marker segment), the text mode (TokScanToken
// with its word collector as the creation call-back), the recognisers, the
// joiners and the sentence splitter (the character helpers).
//
// One TokScanToken call reads one token from the text source's cursor,
// which must stand on the token's first character; afterwards it stands on
// the first character after the token's trailing blanks (or on what did not
// join, see below). The token's text, class mask, blank count and following
// character go to a creation call-back, which either makes a token node
// (TokNewToken, token mode) or a word record (text mode). A word that runs
// across input segments, or changes between single-byte and two-byte
// characters, is handed over in pieces: the first piece lands in the
// caller's pending slot and every later one is joined to it, so token mode
// gets one compound token.
//
// Text of a Chinese code page in text mode goes to the Chinese tokenisation
// path, and Thai text (in both modes) to the Thai splitter, through the
// seams of TokSegmenters. The Thai splitter is the session's Thai
// automaton (segment/thai_split.h), the Chinese path the Chinese engine
// (segment/zh_tokens.h); without them the seams decline and the text
// becomes tokens as in any other code page.
#ifndef NLP_TOKENISE_SCANNER_H
#define NLP_TOKENISE_SCANNER_H

#include <cstdint>

#include "nlp.h"
#include "text/text_source.h"
#include "tokens/token_store.h"

namespace nlp {

struct NlpSession;
struct CodePageSlot;

// What a creation call-back has made so far for the current span: the
// first piece (token mode) or word record (text mode) of a word that comes
// in pieces. Empty at the start of a span; the caller owns it, and after a
// TokScanToken that answers NLP_RC_OK or kCursorWidthChanged it holds the
// span's token (the token stream appends it to the chain).
struct TokPending {
    TokenId token = 0;                // token mode; 0 = none
    NlpWordRecord* record = nullptr;  // text mode; null = none
    // Token mode: a later piece is joined only while the token area keeps
    // more than this many bytes free (0: until it is full); see TokScanToken.
    uint32_t keepFree = 0;

    bool Empty() const { return token == 0 && record == nullptr; }
    void Clear() {
        token = 0;
        record = nullptr;
    }
};

// The creation call-back: called with the token's kind, the blanks after
// its text (1 per single-byte blank, 2 per two-byte one), its text and
// length in bytes, the OR of its characters' classes (class 256 left out),
// the character right after its text (0 when nothing follows in a text
// segment), its flags (NLP_TOK_FLAG_TWO_BYTE, and NLP_TOK_FLAG_SHIFT_OUT as well inside
// a shift-out section) and the pending slot. Answers NLP_RC_OK to go on,
// NLP_RC_FULL when there is no room, anything else stops the walk.
using TokCreateFn = uint16_t (*)(NlpSession& session, uint16_t kind, uint16_t trailingBlanks, const uint8_t* text,
                                 uint16_t classMask, uint16_t length, CursorChar following, uint16_t flags,
                                 TokPending* pending);

// The value of session.tokeniserFlag while the text mode walks: with
// Chinese-engine bits in the session, TokScanToken then runs in Chinese
// mode. The text mode sets it for its walk; the token stream clears it.
constexpr uint8_t kTokTextModeWalk = 1;

// The longest token text, and the most blanks after one: the length fields
// are 16 bits.
constexpr uint32_t kTokMaxLength = 0xFFFF;

// Reads one token (see the top of this file). The pending slot must be
// empty, except that a marker token may stand in it when the blanks after a
// marker are scanned. `classTable` is the current code page's class table
// (null: the session's current one). Answers:
//   - the call-back's status when a token (or its last piece) was handed
//     over;
//   - NLP_RC_NO_TEXT when the cursor has no position or does not stand in a
//     text segment, and when the cursor meets a text record without text
//     (nothing of the current piece is handed over);
//   - the cursor's last status (NLP_RC_OK or kCursorWidthChanged) when the
//     token was handed over in pieces and nothing is left for a last one:
//     the token is in the pending slot;
//   - NLP_RC_OK with the token in the pending slot when a piece was not
//     joined to it: the token's text would grow past kTokMaxLength bytes,
//     or the token area would keep no more than the slot's keepFree bytes.
//     The cursor then stands where that piece begins, so the next token
//     starts there and every input byte still belongs to one token;
//   - NLP_RC_NO_MEMORY when the Thai splitter's work areas cannot be had.
uint16_t TokScanToken(NlpSession& session, TextSource& source, const uint8_t* classTable, TokCreateFn create,
                      TokPending* pending);

// The creation call-back of token mode: makes a token node with content
// class = class mask AND 15 and links 0. With an empty pending slot the node
// goes there; otherwise it is joined to the pending token (TokJoinTokens),
// which the slot then names. Answers NLP_RC_OK, NLP_RC_FULL when no node is
// left, or the join's failure (the new node is given back).
uint16_t TokNewToken(NlpSession& session, uint16_t kind, uint16_t trailingBlanks, const uint8_t* text,
                     uint16_t classMask, uint16_t length, CursorChar following, uint16_t flags,
                     TokPending* pending);

// Makes the marker token of the marker segment the cursor stands on: kind
// `kind` (2 to 6), the record's text and length, no blanks, content class 0,
// in the empty pending slot. For kinds 3 and 4 the cursor state at the
// marker is saved into source.checkpoint first, so that a step that ends at
// the marker can start the next one there. The cursor then advances; when
// the next character is a blank of a text segment, the blank run is scanned
// (TokScanToken, token mode) and joined into the marker token. Answers
// NLP_RC_OK (the token in the pending slot), NLP_RC_NO_TEXT when the cursor
// does not stand on a marker segment, NLP_RC_FULL, or the failure of the
// blank scan (the marker token is then freed and the slot emptied).
uint16_t TokScanMarker(NlpSession& session, TextSource& source, uint16_t kind, const uint8_t* classTable,
                       TokPending* pending);
// TokScanMarker in two halves, for a caller with a road of its own for the
// blanks: the marker token and the cursor's advance (*blanksFollow: a blank
// run of a text segment is next), then the blank run scanned and joined
// into it (a failure frees the marker token and empties the slot).
uint16_t TokScanMarkerAlone(NlpSession& session, TextSource& source, uint16_t kind, const uint8_t* classTable,
                            TokPending* pending, bool* blanksFollow);
uint16_t TokScanBlanksAfterMarker(NlpSession& session, TextSource& source, const uint8_t* classTable,
                                  TokPending* pending);
// The marker half of TokScanMarkerAlone but the token, for the token
// stream, whose cursor is the segment-list cursor and stands on a marker
// segment of kind `kind`: the checkpoint saved for kinds 3 and 4, the
// cursor moved onto the next record as the marker's advance moves it, and
// whether a blank run of a text segment is next (the class table the
// current code page's).
bool TokLeaveMarker(NlpSession& session, TextSource& source, uint16_t kind);
// Whether a piece may join the pending token within the limits the scan
// inside a segment checks before it joins blanks to one (else the general
// scan decides).
bool TokJoinsPending(const NlpSession& session, const TokPending& pending);

// ---- Cutting a text segment ahead (token mode) ---------------------------------

// What the cut of tokens straight from a text segment's bytes needs to know
// of the code page: the classes the general scan gives the characters, and
// their width. It serves text where no shift byte, Chinese mode or CJK cut
// takes part (each token of Thai text then going to the Thai splitter as
// the general scan's would), in a code page whose characters
// all have one width or of one or two bytes as its lead bytes say; the
// general scan decides such text exactly as the cut does (a token whose
// text goes on in another width is left to it).
// What a byte of single-byte text is to the cut, from one entry: its class
// (the low byte) and two marks, made from a class table once and kept by the
// session for the requests after it while the table reads the same.
constexpr uint16_t kTokPlanClass = 0xFF;
constexpr uint16_t kTokPlanNotWord = 0x100;  // ends a run of word characters: class 8 and up, or a byte below 16
constexpr uint16_t kTokPlanForeign = 0x200;  // a lead byte or a shift byte: the general scan reads it
constexpr uint16_t kTokPlanBlank = 0x400;    // a blank (class 9) but the byte 0 and shift bytes, read by the cut
struct TokBytePlan {
    uint16_t entries[256] = {};
    const uint8_t* classTable = nullptr;  // the table it was made from
    uint8_t classes[256] = {};            // and that table's bytes then
};

// Makes the plan of a class table (256 entries, lead bytes marked).
void TokMakeBytePlan(const uint8_t* classTable, TokBytePlan* plan);

// The plan of `classTable` in *plan, made again unless it was made from that
// table as it reads now (a table may be changed where it stands).
void TokUseBytePlan(const uint8_t* classTable, TokBytePlan* plan);

struct TokSegmentScan {
    NlpSession* session = nullptr;
    const uint8_t* classTable = nullptr;  // of bytes, as the general scan reads it
    uint32_t column = 0;                  // the code page's class column (two-byte characters)
    uint32_t width = 0;                   // 1 single-byte text, 2 UCS-2, 0 double-byte text
    const TokBytePlan* plan = nullptr;    // single-byte text: the class table's plan, when one was made
    bool thai = false;                    // a Thai page with the Thai splitter: text spans go to it
};

// A text token cut from its segment, not made yet: byte offsets in the
// segment's text, and the characters around it.
struct TokCut {
    uint16_t start = 0;        // the token's first byte
    uint16_t end = 0;          // after its blanks
    uint16_t length = 0;       // of the text
    uint16_t blanks = 0;
    uint16_t mask = 0;         // OR of the characters' classes, class 256 left out
    CursorChar following = 0;  // the character after the text (0 at the segment's end)
    CursorChar before = 0;     // the character in front of `start`, which the cut depends on
    CursorChar last = 0;       // the character in front of `end`
    bool leaves = false;       // the token ends the segment: the cursor goes on to the next record
    bool twoByte = false;      // the token's first character is of two bytes
    bool pairAfter = false;    // the character at `end` is of two bytes
};

// The token flags of a cut's text.
inline uint16_t TokCutFlags(const TokSegmentScan& scan, const TokCut& cut) {
    return scan.width == 2 || (scan.width == 0 && cut.twoByte) ? NLP_TOK_FLAG_TWO_BYTE : 0;
}

// The tokens of a text segment, cut in one pass ahead of the token stream
// and made one by one as the stream asks for them, so that the token area
// holds them in the order the stream reads them. Owned by the caller,
// zeroed before its first use or emptied (no record, no cuts, no plan
// checked) before a request, with a plan of its own to keep (or none);
// valid for the session and text source it is used with.
struct TokCutAhead {
    static constexpr uint32_t kCapacity = 64;
    TokSegmentScan scan;
    TokBytePlan* plan = nullptr;            // of scan.classTable, for single-byte text; the owner's
    const uint8_t* planChecked = nullptr;   // the class table the plan was checked against in this request
    const NlpWordRecord* record = nullptr;  // the segment the cuts lie in
    uint32_t segment = 0;                   // and its index among the cursor's records
    uint32_t next = 0;                      // the next cut to make
    uint32_t count = 0;
    TokCut cuts[kCapacity];
};

// Whether the next cut made ahead begins where the cursor stands: it does
// only when the cursor came there by the cuts before it (or was put back
// there), with the same character in front.
inline bool TokCutStands(const TokCutAhead& ahead, const SegmentCursor& cursor) {
    if (ahead.next >= ahead.count || ahead.record != cursor.current || cursor.position == nullptr) return false;
    const TokCut& cut = ahead.cuts[ahead.next];
    return cursor.position == cursor.current->text + cut.start && cut.before == cursor.lastChar;
}

// Makes the next cut stand at the cursor when it can: when none stands there
// and the cursor stands in a text segment of a code page the cut serves, the
// rest of the segment is cut from the cursor. True when a cut stands at the
// cursor; its token is then the one TokScanToken with TokNewToken would
// read there (same token, same cursor after it).
bool TokCutAheadAtCursor(NlpSession& session, const SegmentCursor& cursor, TokCutAhead& ahead);

// What the cursor's save writes once the cursor has moved past the cut
// (TokMoveCursorPast), the cut lying in the text segment of index `segment`
// and the cursor's flags then `flags`.
inline CursorState TokStateAfterCut(const TokCut& cut, uint32_t segment, uint32_t flags) {
    return cut.leaves ? CursorState{segment + 1, 0, cut.last, flags} : CursorState{segment, cut.end, cut.last, flags};
}

// Moves the cursor, standing at the cut's start, past the cut, as the
// general scan's advances leave it (in double-byte text marking the width of
// the character it then stands on).
inline void TokMoveCursorPast(SegmentCursor& cursor, const TokCut& cut, const TokSegmentScan& scan) {
    if (cut.leaves) {
        CursorChar ignored = 0;
        ChrCursorLeaveSegment(cursor, cut.last, &ignored);
    } else {
        ChrCursorSkipWithin(cursor, static_cast<uint32_t>(cut.end - cut.start), cut.last);
        if (scan.width == 0) cursor.flags = cut.pairAfter ? cursor.flags | kCursorPair : cursor.flags & ~kCursorPair;
    }
}

// Makes the token of the next cut, which stands at the cursor, as TokNewToken
// makes it into an empty pending slot, appends it to the chain (`appender`:
// *token, and *node as it stands in the chain) and moves the cursor past it,
// as the general scan's advances leave it; the cut is then the one before
// `ahead.next`. NLP_RC_OK, or the appender's failure with the cursor and the
// cuts as they were.
inline uint16_t TokAppendFromCut(TokAppender& appender, SegmentCursor& cursor, TokCutAhead& ahead, TokenId* token,
                                 TokenNode* node) {
    const TokCut& cut = ahead.cuts[ahead.next];
    TokenNode fields{};
    fields.kind = NLP_TOK_KIND_TEXT;
    fields.trailingBlanks = cut.blanks;
    fields.text = reinterpret_cast<const uint8_t*>(cursor.current->text) + cut.start;
    fields.length = cut.length;
    fields.contentClass = cut.mask & 15;
    fields.flags = TokCutFlags(ahead.scan, cut);
    const uint16_t status = appender.Append(fields, token, node);
    if (status != NLP_RC_OK) return status;
    ++ahead.next;
    TokMoveCursorPast(cursor, cut, ahead.scan);
    return NLP_RC_OK;
}

// ---- The engines the tokeniser hands spans to ---------------------------------

// A finished span of text as the tokeniser would otherwise hand it to the
// creation call-back as one kind-1 token.
struct TokSpan {
    const uint8_t* text = nullptr;
    uint16_t length = 0;      // bytes
    uint16_t trailingBlanks = 0;
    uint16_t classMask = 0;
    uint16_t flags = 0;
    CursorChar following = 0;
};

// The Thai splitter answers at most this many alternatives.
constexpr uint32_t kTokThaiMaxAlternatives = 16;
// In the splitter's output: the end of an alternative, and the separator of
// two words inside one.
constexpr uint8_t kTokThaiAlternativeEnd = 255;
constexpr uint8_t kTokThaiWordSeparator = 191;

struct TokSegmenters {
    // The Chinese tokenisation path of text mode, for spans of a Chinese
    // code page in Chinese mode: makes the span's word records through
    // `create` and `pending` and answers the status of the last one, or
    // NLP_RC_NOT_AVAILABLE to decline (the span then goes to `create` as one
    // token).
    uint16_t (*chineseSpan)(NlpSession& session, const TokSpan& span, TokCreateFn create,
                            TokPending* pending) = nullptr;

    // The Thai splitter over the session's Thai automaton: splits `count`
    // letter codes (`letters`, NUL-terminated) into at most `maxAlternatives`
    // alternatives, written to `out` (never more than `capacity` bytes):
    // each alternative its words' letter codes, words separated by
    // kTokThaiWordSeparator, the alternative ended by kTokThaiAlternativeEnd;
    // *alternatives := their number (0: the text could not be split and is
    // copied unchanged). Answers NLP_RC_OK, or NLP_RC_NOT_AVAILABLE when the
    // session has no Thai automaton (the span then goes to `create` whole).
    uint16_t (*thaiSplit)(NlpSession& session, const uint8_t* letters, uint32_t count, uint32_t maxAlternatives,
                          uint8_t* out, uint32_t capacity, uint32_t* alternatives) = nullptr;
};

#ifdef NLP_TEST_HOOKS
// Replaces the seams, for tests; TokResetSegmentersForTest puts the built
// ones back.
void TokSetSegmentersForTest(const TokSegmenters& segmenters);
void TokResetSegmentersForTest();

// Turns the scan's fast path (characters read straight from a segment's
// bytes) off or back on, so that tests can compare it with the character
// by character scan.
void TokUseFastScanForTest(bool on);

// How many byte plans were made, counted for tests.
uint32_t TokBytePlansMadeForTest();
#endif

// ---- Character helpers ----------------------------------------------------

// 1 when `symbol` closes what came before it: the apostrophe 27, the closing
// parenthesis 156, the right guillemet 258, the full-width and CJK closing
// brackets and quotes 517 to 529, and the double quote 127 when no blank
// stands before it, that is when `previous` (the token in front of the
// symbol's token; 0 for none) has no trailing blanks; else 0.
int TokIsClosingSymbol(const NlpSession& session, uint32_t symbol, TokenId previous);

// The symbol code of the token's first character under the current code
// page: a single byte through the byte -> symbol table, a two-byte character
// through ChrGetSymbolCode; 0 for a token without text. In UCS-2 text with
// the Turkish variant, U+015E, U+015F, U+0049, U+0069 and U+0131 give 212,
// 84, 210, 83 and 82, as the UCS-2 word converter makes them.
uint16_t TokFirstSymbol(const NlpSession& session, TokenId token);

// The same for a token whose node the caller has at hand (as TokLoad gives
// it): a simple token's text is read from the node itself.
uint16_t TokFirstSymbolOf(const NlpSession& session, TokenId token, const TokenNode& node);

// 1 when every character of the text after the first has class 1 (UCS-2
// text read two bytes at a time through ChrGetClass, other text byte by
// byte through the class table, null for the current code page's); 1 for a
// text of one character.
int TokRestIsLower(uint32_t length, const uint8_t* text, const uint8_t* classTable, const NlpSession& session);

// 1 when the `count` bytes from the 1-based byte position `start` of the
// text are all digits (class 4). A byte whose class-table entry marks a lead
// byte starts a two-byte character (every byte does in UCS-2 text), which is
// taken whole and classed through ChrGetClass; a pair reaching past the
// range is not a digit. A null class table is the current code page's. 0
// for start 0.
int TokAllDigits(const NlpSession& session, uint32_t start, uint32_t count, const uint8_t* text,
                 const uint8_t* classTable);

// The decimal value of the digit symbols (64 to 73) of the text, other bytes
// skipped, modulo 65536.
uint16_t TokDigitValue(const uint8_t* text, uint32_t length, const uint16_t* byteToSymbol);

// Copies the text to `out` (which may be the text itself), each byte whose
// code is a capital (129 to 154, 157 to 184, 187 to 189) replaced by the
// byte of its lower-case code (code - 128); a capital whose lower case has no
// byte in the code page stays. Answers NLP_RC_OK.
uint16_t TokLowerText(const uint8_t* text, uint32_t length, uint8_t* out, const uint8_t* byteToCode,
                      const uint8_t* codeToByte);

// Compares the bytes, each mapped through `table`, with a u16 string:
// negative, 0 or positive as in a string comparison, the shorter one first
// when one is a prefix of the other.
int TokCompareMapped(const uint8_t* bytes, uint16_t length, const uint16_t* table, const uint16_t* string,
                     uint16_t stringLength);

}  // namespace nlp

#endif  // NLP_TOKENISE_SCANNER_H
