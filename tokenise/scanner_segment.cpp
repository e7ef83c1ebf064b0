// The cut of one token straight from the bytes of a text segment: the
// tokeniser's road for single-byte and UCS-2 text, tried by TokScanToken
// before the general scan (see scanner_internal.h).
//
// One pass reads the token's characters and the blanks after it from the
// segment's bytes, with one character of look-ahead, and asks the boundary
// rule exactly what the general scan asks it; the cursor is moved once, to
// where the general scan would leave it. Whatever the bytes of one segment
// cannot tell goes back to the general scan untouched: a token that runs
// into the next text segment (the look-ahead and the joining of pieces
// belong there) and a character of another width.
#include <cstring>

#include "base/session.h"
#include "text/char_class.h"
#include "text/delimiters.h"
#include "tokenise/scanner_internal.h"
#include "tokens/token_store.h"

namespace nlp {

namespace {

// Bytes from here up are read in a run of word characters without a second
// look: below lie the character 0, which joins nothing, and the shift bytes.
constexpr uint8_t kFirstPlainByte = 16;

// The characters of one text segment, `Width` bytes each, as the cursor
// reads them.
template <uint32_t Width>
class SegmentText {
public:
    SegmentText(const TokSegmentScan& scan, const SegmentCursor& cursor, const NlpWordRecord& record)
        : session_(*scan.session),
          bytes_(reinterpret_cast<const uint8_t*>(record.text)),
          length_(record.length),
          leadMarks_(cursor.classTable),
          classes_(scan.classTable),
          column_(scan.column) {}

    uint32_t Length() const { return length_; }
    const uint8_t* Bytes() const { return bytes_; }

    // Reads the character at byte `at` with its class (the class the general
    // scan gives it); false when the cursor would read one of another width
    // there (a lead byte of single-byte text, a single byte of UCS-2 text),
    // or when the cursor follows it as a shift byte (a single 14 or 15
    // switches its shift state wherever it stands).
    bool Read(uint32_t at, CursorChar* c, uint16_t* cls) const {
        const uint8_t byte = bytes_[at];
        if constexpr (Width == 1) {
            // The class table is the cursor's: it marks the lead bytes.
            *c = byte;
            *cls = classes_[byte];
            return *cls != kClassLeadByte && byte != kCursorShiftOutByte && byte != kCursorShiftInByte;
        } else {
            *c = static_cast<CursorChar>(byte << 8 | bytes_[at + 1]);
            *cls = AnyClassOf(*c);
            return IsLeadByteOf(leadMarks_, byte);
        }
    }

    // The end of the run of word characters (letters, digits and class 0,
    // none of them a control character or a lead byte) from byte `at`; when
    // the run is not empty, *last and *lastClass := its last character and
    // that one's class, and *mask |= the classes of the run.
    uint32_t SkipWordCharacters(uint32_t at, CursorChar* last, uint16_t* lastClass, uint16_t* mask) const {
        if constexpr (Width == 1) {
            uint16_t classes = *mask;
            uint32_t i = at;
            for (; i < length_; ++i) {
                const uint8_t byte = bytes_[i];
                const uint8_t cls = classes_[byte];
                if (cls >= kDelimDelimiter || byte < kFirstPlainByte) break;
                classes = static_cast<uint16_t>(classes | cls);
            }
            if (i != at) {
                *last = bytes_[i - 1];
                *lastClass = classes_[*last];
                *mask = classes;
            }
            return i;
        } else {
            return at;  // each character's class costs a look-up: the loop reads them one by one
        }
    }

    // The same without the class.
    bool Peek(uint32_t at, CursorChar* c) const {
        const uint8_t byte = bytes_[at];
        if constexpr (Width == 1) {
            *c = byte;
            return !IsLeadByteOf(leadMarks_, byte) && byte != kCursorShiftOutByte && byte != kCursorShiftInByte;
        } else {
            *c = static_cast<CursorChar>(byte << 8 | bytes_[at + 1]);
            return IsLeadByteOf(leadMarks_, byte);
        }
    }

    // The class the general scan gives any character.
    uint16_t AnyClassOf(CursorChar c) const {
        if (c < 256 && classes_[c] < kClassLeadByte) return classes_[c];
        return ChrGetClass(session_, c, column_);
    }

    const NlpSession& Session() const { return session_; }

private:
    const NlpSession& session_;
    const uint8_t* bytes_ = nullptr;
    uint32_t length_ = 0;
    const uint8_t* leadMarks_ = nullptr;
    const uint8_t* classes_ = nullptr;
    uint32_t column_ = 0;
};

// One token cut from a segment.
struct Cut {
    uint32_t end = 0;           // byte offset after the token's blanks
    uint32_t length = 0;        // of the text, bytes
    uint32_t blanks = 0;        // bytes
    uint16_t mask = 0;          // OR of the classes, class 256 left out
    CursorChar following = 0;   // the character right after the text; 0 at the segment's end
    CursorChar last = 0;        // the character in front of `end`
    bool leaves = false;        // the text or its blanks run to the segment's end
};

// Whether the boundary rule decides a character of class `cls` by the
// character after it: a delimiter, but not the blank or class 10.
bool NeedsNext(uint16_t cls) {
    return (cls & kDelimDelimiter) != 0 && cls != kClassNone && cls != kClassBlank && cls != 10;
}

// Cuts the token whose first byte is at `start`, `before` being the
// character in front of it. `nextIsText`: the next record is a text record,
// so what lies past the segment's end is not known here. False to decline.
template <uint32_t Width>
bool CutToken(const SegmentText<Width>& text, uint32_t start, CursorChar before, bool blanksOnly, bool nextIsText,
              Cut* cut) {
    const uint32_t n = text.Length();
    CursorChar c = 0;
    uint16_t cls = 0;
    if (!text.Read(start, &c, &cls)) return false;
    CursorChar prev = before;
    uint32_t at = start;
    uint16_t mask = 0;

    // The text: every character that joins, or one that never does.
    bool ended = false;  // ended in front of c, at `at`
    if (blanksOnly) {
        if (c == 0 || cls != kClassBlank) return false;
        ended = true;
    } else {
        uint16_t classBefore = prev == 0 ? kClassNone : text.AnyClassOf(prev);
        uint32_t state = 1;
        bool closed = false;
        for (;;) {
            bool joins = false;
            if (!closed && c != 0) {
                uint32_t after = kTokNoCharacter;
                if (NeedsNext(cls)) {
                    CursorChar next = 0;
                    if (at + Width >= n) {
                        if (nextIsText) return false;  // decided by the next segment's first character
                    } else if (!text.Peek(at + Width, &next)) {
                        return false;
                    } else if (next != 0) {
                        after = next;
                    }
                }
                joins = ChrDecideBoundaryInline(text.Session(), prev, c, after, classBefore, cls, &state, 0) == 0;
            }
            if (!joins) {
                if (at != start || (c != 0 && cls == kClassBlank)) {
                    ended = true;
                    break;
                }
                closed = true;  // a character that never joins stands alone
            }
            if (cls != kClassNone) mask = static_cast<uint16_t>(mask | cls);
            classBefore = c == 0 ? kClassNone : cls;
            prev = c;
            at += Width;
            if (classBefore < kDelimDelimiter && !closed) {
                // Letters and digits after a letter or digit join without the
                // rule (which would leave the state 0, as it is here).
                at = text.SkipWordCharacters(at, &prev, &classBefore, &mask);
            }
            if (at >= n) break;
            if (!text.Read(at, &c, &cls)) return false;
        }
    }
    cut->length = at - start;
    cut->mask = mask;

    // The blanks after it.
    cut->blanks = 0;
    cut->following = 0;
    cut->leaves = !ended;
    if (ended) {
        cut->following = c;
        const uint32_t textEnd = at;
        while (c != 0 && cls == kClassBlank) {
            prev = c;
            at += Width;
            if (at >= n) {
                cut->leaves = true;
                break;
            }
            if (!text.Read(at, &c, &cls)) return false;
        }
        cut->blanks = at - textEnd;
    }
    if (cut->leaves && nextIsText) return false;
    cut->end = at;
    cut->last = prev;
    return true;
}

// Whether blanks cut here may join the pending token at once: its text and
// blanks stay within the 16-bit length, and a forced step keeps its room.
bool JoinsPending(const NlpSession& session, const TokPending& pending) {
    if (pending.keepFree != 0 && TokBytesLeft(session) <= pending.keepFree) return false;
    if (pending.token == 0) return true;
    TokenNode node{};
    return TokLoad(session, pending.token, &node) && static_cast<uint32_t>(node.length) + node.trailingBlanks <= kTokMaxLength;
}

// The offset of the cursor's position in its segment's text, or false when
// the segment's rest is no whole number of `Width`-byte characters.
template <uint32_t Width>
bool StartOf(const SegmentCursor& cursor, const SegmentText<Width>& text, uint32_t* start) {
    *start = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(cursor.position) - text.Bytes());
    return *start < text.Length() && (text.Length() - *start) % Width == 0;
}

bool NextIsText(const SegmentCursor& cursor) {
    return cursor.current + 1 < cursor.end && cursor.current[1].kind == NLP_SEGMENT_TEXT;
}

// Moves the cursor past a cut, as the general scan's advances leave it.
void MovePast(SegmentCursor& cursor, uint32_t start, uint32_t end, CursorChar last, bool leaves) {
    if (leaves) {
        CursorChar ignored = 0;
        ChrCursorLeaveSegment(cursor, last, &ignored);
    } else {
        ChrCursorSkipWithin(cursor, end - start, last);
    }
}

template <uint32_t Width>
uint16_t ScanIn(const TokSegmentScan& scan, SegmentCursor& cursor, TokCreateFn create, TokPending* pending) {
    const SegmentText<Width> text(scan, cursor, *cursor.current);
    uint32_t start = 0;
    if (!StartOf(cursor, text, &start)) return kTokScanDeclined;
    // A piece joins a pending token only within the limits the general scan
    // checks; it decides what happens beyond them.
    const bool blanksOnly = !pending->Empty();
    if (blanksOnly && !JoinsPending(*scan.session, *pending)) return kTokScanDeclined;

    Cut cut{};
    if (!CutToken(text, start, cursor.lastChar, blanksOnly, NextIsText(cursor), &cut)) return kTokScanDeclined;
    MovePast(cursor, start, cut.end, cut.last, cut.leaves);
    const uint16_t flags = Width == 2 ? NLP_TOK_FLAG_TWO_BYTE : 0;
    return create(*scan.session, NLP_TOK_KIND_TEXT, static_cast<uint16_t>(cut.blanks), text.Bytes() + start, cut.mask,
                  static_cast<uint16_t>(cut.length), cut.following, flags, pending);
}

// Cuts the tokens from the cursor on, up to `capacity` of them, as long as
// none is declined, and stops after the one that ends the segment.
template <uint32_t Width>
uint32_t CutAheadIn(const TokSegmentScan& scan, const SegmentCursor& cursor, TokCut* cuts, uint32_t capacity) {
    const SegmentText<Width> text(scan, cursor, *cursor.current);
    uint32_t start = 0;
    if (!StartOf(cursor, text, &start)) return 0;
    const bool nextIsText = NextIsText(cursor);
    CursorChar before = cursor.lastChar;
    uint32_t count = 0;
    while (count < capacity) {
        Cut cut{};
        if (!CutToken(text, start, before, false, nextIsText, &cut)) break;
        TokCut& out = cuts[count++];
        out.start = static_cast<uint16_t>(start);
        out.end = static_cast<uint16_t>(cut.end);
        out.length = static_cast<uint16_t>(cut.length);
        out.blanks = static_cast<uint16_t>(cut.blanks);
        out.mask = cut.mask;
        out.following = cut.following;
        out.before = before;
        out.last = cut.last;
        out.leaves = cut.leaves;
        if (cut.leaves) break;
        before = cut.last;
        start = cut.end;
    }
    return count;
}

}  // namespace

bool TokPlanSegmentScan(NlpSession& session, const SegmentCursor& cursor, const uint8_t* classTable,
                        TokSegmentScan* scan) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || cursor.classTable == nullptr || (cursor.flags & kCursorShiftCodePage) != 0) return false;
    if (session.chineseEngineBits != 0 && session.tokeniserFlag == kTokTextModeWalk) return false;
    if (TokIsThaiPage(page) && session.autWorkArea != nullptr) return false;
    scan->session = &session;
    scan->classTable = classTable != nullptr ? classTable : page->classTable;
    scan->column = page->column;
    if (TokIsUcs2Page(page)) {
        if (CpIsCjkVariant(page->variant)) return false;
        scan->width = 2;
    } else {
        // A byte's class is read from the table that marks the lead bytes.
        if ((page->flags & kCpDoubleByte) != 0 || scan->classTable != cursor.classTable) return false;
        scan->width = 1;
    }
    return scan->classTable != nullptr;
}

uint16_t TokScanInSegment(const TokSegmentScan& scan, TextSource& source, TokCreateFn create, TokPending* pending) {
    SegmentCursor& cursor = *source.cursor;
    if (cursor.current == cursor.end || cursor.position == nullptr) return kTokScanDeclined;
    if (scan.width == 1) return ScanIn<1>(scan, cursor, create, pending);
    if (scan.width == 2) return ScanIn<2>(scan, cursor, create, pending);
    return kTokScanDeclined;
}

uint16_t TokScanTokenAhead(NlpSession& session, TextSource& source, TokCutAhead& ahead, TokPending* pending) {
    if (source.cursor == nullptr || !pending->Empty()) return TokScanToken(session, source, nullptr, TokNewToken, pending);
    SegmentCursor& cursor = *source.cursor;
    if (cursor.current == cursor.end || cursor.position == nullptr || cursor.current->kind != NLP_SEGMENT_TEXT) {
        return TokScanToken(session, source, nullptr, TokNewToken, pending);
    }
    const uint8_t* text = reinterpret_cast<const uint8_t*>(cursor.current->text);
    const uint32_t at = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(cursor.position) - text);

    // A cut made ahead stands where the cursor is only when the cursor came
    // there by the cuts before it (or was put back there); else the rest of
    // the segment is cut again from here.
    const bool stands = ahead.next < ahead.count && ahead.record == cursor.current &&
                        ahead.cuts[ahead.next].start == at && ahead.cuts[ahead.next].before == cursor.lastChar;
    if (!stands) {
        ahead.record = cursor.current;
        ahead.next = 0;
        ahead.count = 0;
        if (TokSegmentScanOn() && TokPlanSegmentScan(session, cursor, nullptr, &ahead.scan)) {
            if (ahead.scan.width == 1) ahead.count = CutAheadIn<1>(ahead.scan, cursor, ahead.cuts, TokCutAhead::kCapacity);
            if (ahead.scan.width == 2) ahead.count = CutAheadIn<2>(ahead.scan, cursor, ahead.cuts, TokCutAhead::kCapacity);
        }
        if (ahead.count == 0) return TokScanToken(session, source, nullptr, TokNewToken, pending);
    }
    const TokCut& cut = ahead.cuts[ahead.next++];
    MovePast(cursor, cut.start, cut.end, cut.last, cut.leaves);
    const uint16_t flags = ahead.scan.width == 2 ? NLP_TOK_FLAG_TWO_BYTE : 0;
    return TokNewToken(session, NLP_TOK_KIND_TEXT, cut.blanks, text + cut.start, cut.mask, cut.length, cut.following,
                       flags, pending);
}

}  // namespace nlp
