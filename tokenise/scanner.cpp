// The character-class tokeniser: TokScanToken, its token-mode call-back
// TokNewToken, marker tokens (TokScanMarker), and the hand-over of Chinese
// and Thai spans to their engines. Called by the token stream and the text
// mode; see scanner.h. The character helpers are in scanner_chars.cpp.
//
// TokScanToken first offers the token to the cut inside its segment
// (scanner_segment.cpp), which reads single-byte and UCS-2 text straight
// from the segment's bytes; what that declines, and every other code page,
// the general scan here reads character by character through the text
// source's call-backs. Where a character is "nothing" (the end of the text,
// a marker segment, the character 0) it joins nothing: a token always ends
// in front of it, and as the character before or after another one it lets
// no delimiter join.
#include "tokenise/scanner.h"

#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "base/session.h"
#include "base/test_hooks.h"
#include "segment/thai_split.h"
#include "segment/zh_tokens.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "text/delimiters.h"
#include "tokenise/scanner_internal.h"
#include "tokenise/text_mode.h"

namespace nlp {

namespace {

constexpr uint16_t kFlagsShifted = NLP_TOK_FLAG_TWO_BYTE | NLP_TOK_FLAG_SHIFT_OUT;  // 66

// The class of a character: from the class table for a byte whose entry is
// no lead-byte mark, else through ChrGetClass in the code page's column.
uint16_t ClassOfChar(const NlpSession& session, const uint8_t* classTable, uint32_t column, uint32_t c) {
    if (c < 256 && classTable != nullptr && classTable[c] < kClassLeadByte) return classTable[c];
    return ChrGetClass(session, c, column);
}

const uint8_t* ClassTableOf(const NlpSession& session, const uint8_t* given) {
    if (given != nullptr) return given;
    return session.currentCodePage != nullptr ? session.currentCodePage->classTable : nullptr;
}

uint32_t ColumnOf(const NlpSession& session) {
    return session.currentCodePage != nullptr ? session.currentCodePage->column : 0;
}

// ---- Seams ------------------------------------------------------------------

// The Chinese path: one record per segment of the span (a marked stretch
// one record with status 87); every record but the last is a word of its
// own, the last stays pending with the span's blanks and following
// character.
struct ChineseRecords {
    NlpSession& session;
    const TokSpan& span;
    TokCreateFn create = nullptr;
    TokPending* pending = nullptr;
    bool any = false;
};

uint16_t AppendChineseRecord(void* context, uint32_t offset, uint32_t length, bool marked) {
    auto& c = *static_cast<ChineseRecords*>(context);
    if (c.any) c.pending->Clear();
    c.any = true;
    const bool last = offset + length >= c.span.length;
    const uint16_t status = c.create(c.session, NLP_TOK_KIND_TEXT, last ? c.span.trailingBlanks : 0, c.span.text + offset,
                                     c.span.classMask, static_cast<uint16_t>(length), last ? c.span.following : 0,
                                     c.span.flags, c.pending);
    if (status == NLP_RC_OK && marked && c.pending->record != nullptr) c.pending->record->status = NLP_RC_NOT_FOUND;
    return status;
}

void SetChineseFollowing(void* context, uint16_t character) {
    TokSetFollowingChar(static_cast<ChineseRecords*>(context)->session, character);
}

uint16_t ChineseSpanRecords(NlpSession& session, const TokSpan& span, TokCreateFn create, TokPending* pending) {
    ChineseRecords records{session, span, create, pending};
    return ZhTokenizeText(session, span.text, span.length, span.classMask,
                          ZhWordSink{AppendChineseRecord, SetChineseFollowing, &records});
}

constexpr TokSegmenters kBuiltSegmenters{ChineseSpanRecords, ThSplitSpan};
NLP_TEST_WRITABLE TokSegmenters g_segmenters = kBuiltSegmenters;
NLP_TEST_WRITABLE bool g_fastScan = true;

// ---- Code pages ---------------------------------------------------------------

bool IsUcs2(const CodePageSlot* page) { return TokIsUcs2Page(page); }
bool IsChineseCodePage(const CodePageSlot* page) { return TokIsChinesePage(page); }
bool IsThaiCodePage(const CodePageSlot* page) { return TokIsThaiPage(page); }

// ---- Thai splitting -------------------------------------------------------------

// The word lengths (in characters) of the alternative with the fewest
// words (the first of equals) in the splitter's output, read no further
// than `size` bytes, an end of alternative or a 0 byte (the end of what was
// written); empty words are left out. They are made to cover exactly
// `count` characters: words beyond the span are cut off, and the last word
// takes what the splitter left over. Read one at a time, a word ahead, so
// that the last is known as such.
class ChosenWords {
public:
    ChosenWords(const uint8_t* out, uint32_t size, uint32_t alternatives, uint32_t count)
        : out_(out), size_(size), count_(count) {
        uint32_t at = 0;
        uint32_t bestWords = 0;
        if (alternatives <= 1) {
            // One alternative: it is chosen when it has a letter at all.
            while (at < size && out[at] == kTokThaiWordSeparator) ++at;
            bestWords = at < size && out[at] != 0 && out[at] != kTokThaiAlternativeEnd ? 1 : 0;
            at_ = 0;
            alternatives = 0;  // nothing more to compare
        }
        for (uint32_t n = 0; n < alternatives && at < size && out[at] != 0; ++n) {
            const uint32_t start = at;
            uint32_t words = 0;
            uint32_t letters = 0;
            for (; at < size && out[at] != 0 && out[at] != kTokThaiAlternativeEnd; ++at) {
                if (out[at] == kTokThaiWordSeparator) {
                    words += letters != 0 ? 1 : 0;
                    letters = 0;
                } else {
                    ++letters;
                }
            }
            words += letters != 0 ? 1 : 0;
            if (at < size && out[at] == kTokThaiAlternativeEnd) ++at;
            if (words != 0 && (bestWords == 0 || words < bestWords)) {
                bestWords = words;
                at_ = start;
            }
        }
        ended_ = bestWords == 0;
        if (!Read(&ahead_)) {  // no word: the span is one
            ahead_ = count;
            placed_ = count;
        }
    }

    // The next word's length into *letters, and whether it is the last;
    // false when every word was given.
    bool Next(uint32_t* letters, bool* last) {
        if (given_) return false;
        *letters = ahead_;
        if (!Read(&ahead_)) {
            *letters += count_ - placed_;
            given_ = true;
        }
        *last = given_;
        return true;
    }

private:
    // The next word of the chosen alternative that still lies in the span.
    bool Read(uint32_t* word) {
        uint32_t letters = 0;
        while (!ended_) {
            const bool end = at_ >= size_ || out_[at_] == 0 || out_[at_] == kTokThaiAlternativeEnd;
            if (end) ended_ = true;
            if (end || out_[at_++] == kTokThaiWordSeparator) {
                if (letters != 0 && placed_ < count_) {
                    *word = std::min(letters, count_ - placed_);
                    placed_ += *word;
                    return true;
                }
                letters = 0;
            } else {
                ++letters;
            }
        }
        return false;
    }

    const uint8_t* out_;
    uint32_t size_;
    uint32_t count_;
    uint32_t at_ = 0;
    uint32_t placed_ = 0;
    uint32_t ahead_ = 0;
    bool ended_ = false;
    bool given_ = false;
};

// The Thai splitter's letters and output of a span up to this size are
// kept on the stack (a span of about a hundred characters).
constexpr size_t kThaiLocalArea = 4096;

// A heap block given back when it goes out of scope (none for size 0).
struct HeapBlock {
    explicit HeapBlock(size_t size, bool zeroed)
        : data(size == 0 ? nullptr : static_cast<uint8_t*>(zeroed ? MemCalloc(1, size) : MemAlloc(size))) {}
    ~HeapBlock() { MemFree(data); }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    uint8_t* data = nullptr;
};

// ---- The scan -------------------------------------------------------------------

// The part of a token read since the last hand-over.
struct Piece {
    const uint8_t* text = nullptr;
    uint32_t length = 0;
    uint32_t blanks = 0;
    uint16_t mask = 0;
    uint16_t flags = 0;
    CursorChar following = 0;
    CursorState start;  // the cursor where it begins; start.segment is the input segment it lies in
};

// Emit's answer for a piece that is not joined to the pending token: the
// token ends in front of it.
constexpr uint16_t kPieceLeftOver = 0x8100;

class Scanner {
public:
    Scanner(NlpSession& session, TextSource& source, const uint8_t* classTable, TokCreateFn create,
            TokPending* pending)
        : session_(session),
          cursor_(*source.cursor),
          ops_(source.ops),
          page_(session.currentCodePage),
          classTable_(ClassTableOf(session, classTable)),
          column_(ColumnOf(session)),
          create_(create),
          pending_(pending) {
        shiftCodePage_ = (cursor_.flags & kCursorShiftCodePage) != 0;
        chineseMode_ = session.chineseEngineBits != 0 && session.tokeniserFlag == kTokTextModeWalk;
        cjkCut_ = IsUcs2(page_) && CpIsCjkVariant(page_->variant);
    }

    uint16_t Run();

private:
    uint16_t ClassOf(uint32_t c) const { return ClassOfChar(session_, classTable_, column_, c); }
    bool IsShiftByte() const {
        return shiftCodePage_ && !pair_ && (c_ == kCursorShiftOutByte || c_ == kCursorShiftInByte);
    }
    bool IsBlank() const { return inText_ && c_ != 0 && !IsShiftByte() && ClassOf(c_) == kClassBlank; }
    uint32_t Width() const { return pair_ ? 2 : 1; }

    uint32_t SegmentIndex() const {
        CursorState state{};
        ops_.save(cursor_, &state);
        return state.segment;
    }

    CursorState Here() const {
        CursorState state{};
        ops_.save(cursor_, &state);
        return state;
    }

    // Reads the current character into c_, pair_ and inText_.
    void ReadCurrent() {
        c_ = ops_.current(cursor_);
        pair_ = (cursor_.flags & kCursorPair) != 0;
        inText_ = ops_.unit(cursor_) == NLP_SEGMENT_TEXT && ops_.position(cursor_) != nullptr;
    }

    // Advances one character; answers the cursor's status.
    uint16_t Advance() {
        CursorChar c = 0;
        status_ = ops_.next(cursor_, &c);
        c_ = c;
        pair_ = (cursor_.flags & kCursorPair) != 0;
        inText_ = (status_ == NLP_RC_OK || status_ == kCursorWidthChanged) && ops_.unit(cursor_) == NLP_SEGMENT_TEXT &&
                  ops_.position(cursor_) != nullptr;
        return status_;
    }

    // The character after the current one, without moving: kTokNoCharacter
    // when nothing follows in a text segment.
    uint32_t PeekNext() {
        CursorState saved{};
        ops_.save(cursor_, &saved);
        CursorChar c = 0;
        uint16_t status = ops_.next(cursor_, &c);
        bool text = (status == NLP_RC_OK || status == kCursorWidthChanged) && ops_.unit(cursor_) == NLP_SEGMENT_TEXT &&
                    ops_.position(cursor_) != nullptr;
        ops_.restore(cursor_, saved);
        return text && c != 0 ? c : kTokNoCharacter;
    }

    Piece NewPiece() const {
        return Piece{reinterpret_cast<const uint8_t*>(ops_.position(cursor_)),
                     0,
                     0,
                     0,
                     static_cast<uint16_t>(pair_ ? (shiftCodePage_ ? kFlagsShifted : NLP_TOK_FLAG_TWO_BYTE) : 0),
                     0,
                     Here()};
    }

    // The pending token's text and blanks in bytes, as far as this scan
    // knows them.
    uint32_t PendingBytes() const {
        if (pending_->token == 0) return 0;
        TokenNode node{};
        if (!TokLoad(session_, pending_->token, &node)) return 0;
        return static_cast<uint32_t>(node.length) + node.trailingBlanks;
    }

    bool Joins(bool pieceStart);
    void Take();
    uint16_t Emit(const Piece& piece);
    uint16_t Create(uint16_t kind, uint32_t blanks, const uint8_t* text, uint16_t mask, uint32_t length,
                    CursorChar following, uint16_t flags) {
        return create_(session_, kind, static_cast<uint16_t>(blanks), text, mask, static_cast<uint16_t>(length),
                       following, flags, pending_);
    }

    NlpSession& session_;
    SegmentCursor& cursor_;
    const CharCursorOps& ops_;
    const CodePageSlot* page_ = nullptr;
    const uint8_t* classTable_ = nullptr;
    uint32_t column_ = 0;
    TokCreateFn create_ = nullptr;
    TokPending* pending_ = nullptr;
    bool shiftCodePage_ = false;
    bool chineseMode_ = false;
    bool cjkCut_ = false;

    CursorChar c_ = 0;             // the current character
    bool pair_ = false;            // it is a two-byte character
    bool inText_ = false;          // it is a character of a text segment
    uint16_t status_ = NLP_RC_OK;  // the cursor's last status
    uint32_t state_ = 1;           // the boundary state: 1 at the token's start
    bool continuing_ = false;      // a piece of this token was handed over (or stood in the pending slot)
    uint32_t carried_ = 0;         // bytes of text and blanks of the pending token
    Piece piece_{};
};

// Whether the current character joins the token: the boundary rule finds no
// boundary in front of it, and no cut is forced there.
bool Scanner::Joins(bool pieceStart) {
    if (c_ == 0 || IsShiftByte()) return false;
    const uint16_t cls = ClassOf(c_);
    const CursorChar before = ops_.previous(cursor_);
    const uint16_t classBefore = before == 0 ? kClassNone : ClassOf(before);
    const bool needsNext = (cls & kDelimDelimiter) != 0 && cls != kClassNone && cls != 9 && cls != 10;
    const uint32_t after = needsNext ? PeekNext() : kTokNoCharacter;
    if (ChrDecideBoundary(session_, before, c_, after, classBefore, cls, &state_, chineseMode_ ? 1 : 0) != 0) {
        return false;
    }
    // UCS-2 of a CJK variant: CJK and single-width characters never share a
    // token (not checked in front of a token's first character).
    if (cjkCut_ && before != 0 && (!pieceStart || continuing_) &&
        CpSameCharWidth(session_, before, c_) != NLP_RC_OK) {
        return false;
    }
    return true;
}

// Adds the current character to the piece.
void Scanner::Take() {
    const uint16_t cls = ClassOf(c_);
    if (cls != kClassNone) piece_.mask = static_cast<uint16_t>(piece_.mask | cls);
    piece_.length += Width();
}

uint16_t Scanner::Run() {
    ReadCurrent();
    continuing_ = !pending_->Empty();
    carried_ = PendingBytes();
    piece_ = NewPiece();

    // The token's text.
    bool closed = false;        // a character that never joins stands alone
    bool widthChanged = false;  // the current character is wider or narrower than the one before
    for (;;) {
        if (!inText_) break;
        const bool pieceStart = piece_.length == 0;
        if (!closed && Joins(pieceStart)) {
            if (widthChanged) {
                // The token goes on in another character width: what was
                // read so far is handed over, the rest is joined to it.
                piece_.following = c_;
                uint16_t status = Emit(piece_);
                if (status == kPieceLeftOver) return NLP_RC_OK;
                if (status != NLP_RC_OK) return status;
                continuing_ = true;
                piece_ = NewPiece();
            }
            Take();
        } else if (!pieceStart || IsBlank()) {
            break;
        } else if (continuing_) {
            // The next segment goes on with something that does not join:
            // it is left for the next token.
            return status_ == NLP_RC_END ? NLP_RC_OK : status_;
        } else if (IsShiftByte()) {
            const uint8_t* text = piece_.text;
            if (Advance() == NLP_RC_NO_TEXT) return NLP_RC_NO_TEXT;
            return Create(NLP_TOK_KIND_SHIFT, 0, text, 0, 1, inText_ ? c_ : 0, 0);
        } else {
            Take();
            closed = true;
        }
        if (Advance() == NLP_RC_NO_TEXT) return NLP_RC_NO_TEXT;
        widthChanged = false;
        if (status_ != kCursorWidthChanged || !inText_) continue;
        if (SegmentIndex() == piece_.start.segment) {
            widthChanged = true;
            continue;
        }
        // Another input segment: what was read so far is handed over at
        // once; what the new segment goes on with is joined to it.
        piece_.following = c_;
        uint16_t status = Emit(piece_);
        if (status == kPieceLeftOver) return NLP_RC_OK;
        if (status != NLP_RC_OK) return status;
        continuing_ = true;
        piece_ = NewPiece();
    }

    // The blanks after it.
    piece_.following = inText_ ? c_ : 0;
    while (IsBlank()) {
        piece_.blanks += Width();
        if (Advance() == NLP_RC_NO_TEXT) return NLP_RC_NO_TEXT;
        if (status_ == kCursorWidthChanged && inText_ && SegmentIndex() != piece_.start.segment) {
            uint16_t status = Emit(piece_);
            if (status == kPieceLeftOver) return NLP_RC_OK;
            if (status != NLP_RC_OK) return status;
            continuing_ = true;
            piece_ = NewPiece();
            piece_.following = c_;
        }
    }

    if (piece_.length == 0 && piece_.blanks == 0) return status_;
    const uint16_t status = Emit(piece_);
    return status == kPieceLeftOver ? static_cast<uint16_t>(NLP_RC_OK) : status;
}

// Hands a piece over: to the Chinese path, to the Thai splitter, or to the
// creation call-back as one kind-1 token.
uint16_t Scanner::Emit(const Piece& piece) {
    // A piece joined to the pending token must leave its length within the
    // 16-bit field (blanks between pieces count into it) and, in a forced
    // step, room in the area; otherwise the token ends in front of it.
    if (!pending_->Empty() &&
        (carried_ + piece.length > kTokMaxLength ||
         (pending_->keepFree != 0 && TokBytesLeft(session_) <= pending_->keepFree))) {
        ops_.restore(cursor_, piece.start);
        ReadCurrent();
        status_ = NLP_RC_OK;
        return kPieceLeftOver;
    }
    if (chineseMode_ && IsChineseCodePage(page_)) {
        const TokSpan span{piece.text, static_cast<uint16_t>(piece.length), static_cast<uint16_t>(piece.blanks),
                           piece.mask, piece.flags, piece.following};
        uint16_t status = g_segmenters.chineseSpan(session_, span, create_, pending_);
        if (status != NLP_RC_NOT_AVAILABLE) {
            carried_ = PendingBytes();
            return status;
        }
    }
    if (IsThaiCodePage(page_) && session_.autWorkArea != nullptr && piece.length != 0) {
        const TokSpan span{piece.text, static_cast<uint16_t>(piece.length), static_cast<uint16_t>(piece.blanks),
                           piece.mask, piece.flags, piece.following};
        const uint16_t status = TokSplitThaiSpan(session_, span, create_, pending_);
        carried_ = PendingBytes();  // the words before the last one are tokens of their own
        return status;
    }
    carried_ += piece.length + piece.blanks;
    return Create(NLP_TOK_KIND_TEXT, piece.blanks, piece.text, piece.mask, piece.length, piece.following, piece.flags);
}

}  // namespace

namespace {

// Thai splitting of one span: the span's letter codes go to the splitter,
// and the words of its alternative with the fewest words become tokens of
// their own. With `last`, in token mode with nothing pending, the last word
// is appended too (*last and *node).
uint16_t SplitThaiSpan(NlpSession& session, const TokSpan& span, TokCreateFn create, TokPending* pending,
                       TokenId* last, TokenNode* lastNode) {
    const CodePageSlot* page = session.currentCodePage;
    auto whole = [&]() {
        return create(session, NLP_TOK_KIND_TEXT, span.trailingBlanks, span.text, span.classMask, span.length,
                      span.following, span.flags, pending);
    };
    const bool ucs2 = IsUcs2(page);
    const uint32_t unit = ucs2 ? 2 : 1;
    const uint32_t count = span.length / unit;
    if (count == 0) return whole();

    // The letters, then room for every alternative the splitter may give
    // (each at most twice the letters, with its separators and its end) and
    // an unsplit rest; a span of a few words fits on the stack. The
    // splitter ends what it writes with a 0 byte where room is left, and
    // the words are read no further, so only the start is zeroed here.
    const uint32_t capacity = kTokThaiMaxAlternatives * (2 * count + 1) + count + 2;
    const size_t size = size_t{span.length} + 2 + capacity;
    uint8_t local[kThaiLocalArea];
    HeapBlock heap(size > sizeof local ? size : 0, true);
    if (size > sizeof local && heap.data == nullptr) return NLP_RC_NO_MEMORY;
    uint8_t* const letters = size > sizeof local ? heap.data : local;
    uint8_t* const out = letters + span.length + 2;
    out[0] = 0;
    if (ucs2) {
        std::memcpy(letters, span.text, span.length);
        uint32_t length = count * unit;
        if (page->wordConverter == nullptr || page->wordConverter(session, letters, &length) != NLP_RC_OK) {
            return whole();  // characters without letter codes cannot be split
        }
    } else {
        // The map and the text through locals, which the byte stores cannot change.
        const uint8_t* const map = page->toInternal;
        const uint8_t* const text = span.text;
        for (uint32_t i = 0; i < count; ++i) letters[i] = map[text[i]];
    }
    letters[count] = 0;

    uint32_t alternatives = 0;
    if (g_segmenters.thaiSplit(session, letters, count, kTokThaiMaxAlternatives, out, capacity, &alternatives) !=
        NLP_RC_OK) {
        return whole();
    }
    ChosenWords words(out, capacity, alternatives, count);

    uint32_t offset = 0;
    uint32_t word = 0;
    bool isLast = false;
    // Token mode with no token pending: each word before the last is made
    // and appended in one, as TokNewToken and TokAppendToken make it.
    TokAppender appender(session);
    const bool append = create == TokNewToken && pending->Empty() && appender;
    TokenNode fields{};
    fields.kind = NLP_TOK_KIND_TEXT;
    fields.contentClass = span.classMask & 15;
    fields.flags = span.flags;
    while (words.Next(&word, &isLast)) {
        const uint32_t bytes = word * unit;
        CursorChar following = span.following;
        if (isLast && last != nullptr && append) {
            fields.text = span.text + offset;
            fields.length = static_cast<uint16_t>(span.length - offset);
            fields.trailingBlanks = span.trailingBlanks;
            return appender.Append(fields, last, lastNode);
        }
        if (!isLast) {
            const uint8_t* next = span.text + offset + bytes;
            following = ucs2 ? static_cast<CursorChar>(next[0] << 8 | next[1]) : next[0];
            if (append) {
                fields.text = span.text + offset;
                fields.length = static_cast<uint16_t>(bytes);
                TokenId token = 0;
                TokenNode made{};
                const uint16_t status = appender.Append(fields, &token, &made);
                if (status != NLP_RC_OK) return status;
                offset += bytes;
                continue;
            }
        }
        // The last word ends the span: it takes any odd byte of UCS-2 text.
        const uint32_t length = isLast ? span.length - offset : bytes;
        uint16_t status = create(session, NLP_TOK_KIND_TEXT, isLast ? span.trailingBlanks : 0, span.text + offset,
                                 span.classMask, static_cast<uint16_t>(length), following, span.flags, pending);
        if (status != NLP_RC_OK) return status;
        if (!isLast) {
            if (pending->token != 0) {
                status = TokAppendToken(session, pending->token);
                if (status != NLP_RC_OK) return status;
            }
            pending->Clear();
        }
        offset += bytes;
    }
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokSplitThaiSpan(NlpSession& session, const TokSpan& span, TokCreateFn create, TokPending* pending) {
    return SplitThaiSpan(session, span, create, pending, nullptr, nullptr);
}

uint16_t TokAppendThaiSpan(NlpSession& session, const TokSpan& span, TokPending* pending, TokenId* last,
                           TokenNode* node) {
    *last = 0;
    return SplitThaiSpan(session, span, TokNewToken, pending, last, node);
}

bool TokSegmentScanOn() { return g_fastScan; }

#ifdef NLP_TEST_HOOKS
void TokSetSegmentersForTest(const TokSegmenters& segmenters) { g_segmenters = segmenters; }

void TokResetSegmentersForTest() { g_segmenters = kBuiltSegmenters; }

void TokUseFastScanForTest(bool on) { g_fastScan = on; }
#endif

uint16_t TokScanToken(NlpSession& session, TextSource& source, const uint8_t* classTable, TokCreateFn create,
                      TokPending* pending) {
    if (source.cursor == nullptr || pending == nullptr || create == nullptr) return NLP_RC_NO_TEXT;
    const CharCursorOps& ops = source.ops;
    if (ops.position(*source.cursor) == nullptr || ops.unit(*source.cursor) != NLP_SEGMENT_TEXT) return NLP_RC_NO_TEXT;
    TokSegmentScan scan{};
    if (g_fastScan && TokPlanSegmentScan(session, *source.cursor, classTable, &scan)) {
        const uint16_t status = TokScanInSegment(scan, source, create, pending);
        if (status != kTokScanDeclined) return status;
    }
    Scanner scanner(session, source, classTable, create, pending);
    return scanner.Run();
}

uint16_t TokNewToken(NlpSession& session, uint16_t kind, uint16_t trailingBlanks, const uint8_t* text,
                     uint16_t classMask, uint16_t length, CursorChar, uint16_t flags, TokPending* pending) {
    TokenId token = 0;
    if (TokMakeNodeInLine(session, kind, trailingBlanks, flags, text, length, classMask & 15, &token) != NLP_RC_OK) {
        return NLP_RC_FULL;
    }
    if (pending->token == 0) {
        pending->token = token;
        return NLP_RC_OK;
    }
    TokenId joined = 0;
    uint16_t status = TokJoinTokens(session, pending->token, token, &joined);
    if (status != NLP_RC_OK) {
        TokFreeToken(session, token);
        return status;
    }
    pending->token = joined;
    return NLP_RC_OK;
}

namespace {

// Whether `c`, the character of a text segment the cursor stepped onto from
// a marker, is a blank that begins a run to join to the marker's token (a
// shift byte is none).
bool BlankAfterMarker(NlpSession& session, const SegmentCursor& cursor, const uint8_t* classTable, CursorChar c) {
    if (c == 0) return false;
    const uint16_t cls = ClassOfChar(session, ClassTableOf(session, classTable), ColumnOf(session), c);
    const bool shiftByte = (cursor.flags & kCursorShiftCodePage) != 0 && (cursor.flags & kCursorPair) == 0 &&
                           (c == kCursorShiftOutByte || c == kCursorShiftInByte);
    return cls == kClassBlank && !shiftByte;
}

}  // namespace

uint16_t TokScanMarkerAlone(NlpSession& session, TextSource& source, uint16_t kind, const uint8_t* classTable,
                            TokPending* pending, bool* blanksFollow) {
    *blanksFollow = false;
    if (source.cursor == nullptr || pending == nullptr) return NLP_RC_NO_TEXT;
    SegmentCursor& cursor = *source.cursor;
    const CharCursorOps& ops = source.ops;
    const uint8_t unit = ops.unit(cursor);
    if (unit < NLP_SEGMENT_MARKER_FIRST || unit > NLP_SEGMENT_MARKER_LAST) return NLP_RC_NO_TEXT;

    const NlpWordRecord& record = *cursor.current;
    if (kind == NLP_TOK_KIND_SENTENCE || kind == NLP_TOK_KIND_BREAK) ops.save(cursor, &source.checkpoint);
    const uint8_t* text = reinterpret_cast<const uint8_t*>(record.text);
    uint16_t status = NLP_RC_OK;
    if (pending->token == 0) {
        // An empty slot takes the marker's node as TokNewToken makes it.
        if (TokMakeNodeInLine(session, kind, 0, 0, text, record.length, 0, &pending->token) != NLP_RC_OK) {
            pending->token = 0;
            return NLP_RC_FULL;
        }
    } else {
        status = TokNewToken(session, kind, 0, text, 0, record.length, 0, 0, pending);
        if (status != NLP_RC_OK) return status;
    }

    CursorChar c = 0;
    status = ops.next(cursor, &c);
    const bool inText = (status == NLP_RC_OK || status == kCursorWidthChanged) && ops.unit(cursor) == NLP_SEGMENT_TEXT &&
                        ops.position(cursor) != nullptr;
    *blanksFollow = inText && BlankAfterMarker(session, cursor, classTable, c);
    return NLP_RC_OK;
}

bool TokLeaveMarker(NlpSession& session, TextSource& source, uint16_t kind) {
    SegmentCursor& cursor = *source.cursor;
    if (kind == NLP_TOK_KIND_SENTENCE || kind == NLP_TOK_KIND_BREAK) source.checkpoint = ChrCursorState(cursor);
    // A marker segment holds no character: the step leaves it as next
    // leaves it, the character before being 0. A text record with text
    // answers the width change, its first character read.
    CursorChar c = 0;
    if (ChrCursorLeaveSegment(cursor, 0, &c) != kCursorWidthChanged) return false;
    return BlankAfterMarker(session, cursor, nullptr, c);
}

uint16_t TokScanBlanksAfterMarker(NlpSession& session, TextSource& source, const uint8_t* classTable,
                                  TokPending* pending) {
    const uint16_t status = TokScanToken(session, source, classTable, TokNewToken, pending);
    if (status != NLP_RC_OK && status != kCursorWidthChanged) {
        TokFreeToken(session, pending->token);
        pending->Clear();
        return status;
    }
    return NLP_RC_OK;
}

uint16_t TokScanMarker(NlpSession& session, TextSource& source, uint16_t kind, const uint8_t* classTable,
                       TokPending* pending) {
    bool blanksFollow = false;
    const uint16_t status = TokScanMarkerAlone(session, source, kind, classTable, pending, &blanksFollow);
    if (status != NLP_RC_OK || !blanksFollow) return status;
    return TokScanBlanksAfterMarker(session, source, classTable, pending);
}

}  // namespace nlp
