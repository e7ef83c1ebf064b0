// The cut of tokens straight from the bytes of a text segment: the
// tokeniser's road for single-byte, double-byte and UCS-2 text. TokScanToken
// tries it for one token before the general scan (see scanner_internal.h); the token
// stream has the rest of a segment cut in one pass and makes the tokens as
// it reads them (TokCutAheadAtCursor, scanner.h).
//
// The pass reads each token's characters and the blanks after it from the
// segment's bytes, with one character of look-ahead, and asks the boundary
// rule exactly what the general scan asks it; the cursor is moved once per
// token, to where the general scan would leave it. Whatever the bytes of one
// segment cannot tell goes back to the general scan untouched: a token that
// runs into the next text segment (the look-ahead and the joining of pieces
// belong there), a character of another width (in double-byte text: one that
// the token's text would go on in), a shift byte.
#include <atomic>
#include <cstring>

#include "base/session.h"
#include "base/test_hooks.h"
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
// reads them; Width 0: text of a double-byte code page, a character of one
// byte or, from a lead byte, of two. `Planned` single-byte text is read through the scan's byte
// plan (TokBytePlan), which answers from one entry what the class table and
// the byte's value answer together.
template <uint32_t Width, bool Planned = false>
class SegmentText {
public:
    static constexpr uint32_t kWidth = Width;
    static constexpr bool kPlanned = Planned;

    SegmentText(const TokSegmentScan& scan, const SegmentCursor& cursor, const NlpWordRecord& record)
        : session_(*scan.session),
          bytes_(reinterpret_cast<const uint8_t*>(record.text)),
          length_(record.length),
          leadMarks_(cursor.classTable),
          classes_(scan.classTable),
          column_(scan.column) {
        if constexpr (Width != 1) wide_ = ChrWideClassesOf(session_, column_);
        if constexpr (Width == 2) {
            // The rule reads the class of the character after a delimiter as
            // the current code page gives it: as AnyClassOf does when the
            // scan reads that page's class table and column.
            const CodePageSlot* page = session_.currentCodePage;
            ruleClasses_ = page != nullptr && page->classTable == classes_ && page->column == column_ &&
                           wide_.pages != nullptr;
        }
        if constexpr (Planned) plan_ = scan.plan->entries;
    }

    uint32_t Length() const { return length_; }
    const uint8_t* Bytes() const { return bytes_; }

    // Reads the character at byte `at` with its class (the class the general
    // scan gives it) and width; false when the cursor would read one of
    // another width there (a lead byte of single-byte text, a single byte of
    // UCS-2 text, a lead byte that ends the segment of double-byte text), or
    // when the cursor follows it as a shift byte (a single 14 or 15 switches
    // its shift state wherever it stands).
    bool Read(uint32_t at, CursorChar* c, uint16_t* cls, uint32_t* width) const {
        const uint8_t byte = bytes_[at];
        if constexpr (Planned) {
            const uint16_t entry = plan_[byte];
            *c = byte;
            *cls = entry & kTokPlanClass;
            *width = 1;
            return (entry & kTokPlanForeign) == 0;
        } else if constexpr (Width == 1) {
            // The class table is the cursor's: it marks the lead bytes.
            *c = byte;
            *cls = classes_[byte];
            *width = 1;
            return *cls != kClassLeadByte && byte != kCursorShiftOutByte && byte != kCursorShiftInByte;
        } else if constexpr (Width == 2) {
            *c = static_cast<CursorChar>(byte << 8 | bytes_[at + 1]);
            *cls = AnyClassOf(*c);
            *width = 2;
            return IsLeadByteOf(leadMarks_, byte);
        } else {
            if (IsLeadByteOf(leadMarks_, byte)) {
                if (at + 1 >= length_) return false;
                *c = static_cast<CursorChar>(byte << 8 | bytes_[at + 1]);
                *cls = AnyClassOf(*c);
                *width = 2;
                return true;
            }
            *c = byte;
            *cls = classes_[byte];
            *width = 1;
            return byte != kCursorShiftOutByte && byte != kCursorShiftInByte;
        }
    }

    // The end of the run of word characters (letters, digits and class 0,
    // none of them a character below 16 or of another width than `width`,
    // the width of the character before it) from byte `at`; when the run is
    // not empty, *last and *lastClass := its last character and that one's
    // class, and *mask |= the classes of the run.
    uint32_t SkipWordCharacters(uint32_t at, uint32_t width, CursorChar* last, uint16_t* lastClass,
                                uint16_t* mask) const {
        if constexpr (Width == 0) {
            if (width == 1) return SkipByteWordCharacters(at, last, lastClass, mask);
            return SkipPairWordCharacters(at, last, lastClass, mask);
        } else if constexpr (Width == 2) {
            return SkipPairWordCharacters(at, last, lastClass, mask);
        } else {
            return SkipByteWordCharacters(at, last, lastClass, mask);
        }
    }

    // The end of the run of two-byte characters without a class (ideographs
    // and the like) from byte `at`, after one of them (the boundary rule
    // joins each to the one before and leaves the state 0); *last := the
    // run's last character when it is not empty.
    uint32_t SkipUnclassedPairs(uint32_t at, CursorChar* last) const {
        uint32_t i = at;
        if constexpr (Width != 1) {
            for (; i + 1 < length_ && IsLeadByteOf(leadMarks_, bytes_[i]); i += 2) {
                const CursorChar c = static_cast<CursorChar>(bytes_[i] << 8 | bytes_[i + 1]);
                if (AnyClassOf(c) != kClassNone) break;
                *last = c;
            }
        }
        return i;
    }

    // The same without the class.
    bool Peek(uint32_t at, CursorChar* c) const {
        const uint8_t byte = bytes_[at];
        if constexpr (Planned) {
            *c = byte;
            return (plan_[byte] & kTokPlanForeign) == 0;
        } else if constexpr (Width == 1) {
            *c = byte;
            return !IsLeadByteOf(leadMarks_, byte) && byte != kCursorShiftOutByte && byte != kCursorShiftInByte;
        } else if constexpr (Width == 2) {
            *c = static_cast<CursorChar>(byte << 8 | bytes_[at + 1]);
            return IsLeadByteOf(leadMarks_, byte);
        } else {
            uint16_t cls = 0;
            uint32_t width = 0;
            return Read(at, c, &cls, &width);
        }
    }

    // Planned text: the end of the run of blanks (kTokPlanBlank) from byte
    // `at`.
    uint32_t SkipPlannedBlanks(uint32_t at) const {
        uint32_t i = at;
        if constexpr (Planned) {
            while (i < length_ && (plan_[bytes_[i]] & kTokPlanBlank) != 0) ++i;
        }
        return i;
    }

    // The class the general scan gives any character.
    uint16_t AnyClassOf(CursorChar c) const {
        if (c < 256 && classes_[c] < kClassLeadByte) return classes_[c];
        if (wide_.pages != nullptr) return ChrWideClass(wide_, c);
        return ChrGetClass(session_, c, column_);
    }

    const NlpSession& Session() const { return session_; }

    // The boundary rule before a delimiter c that is decided by the
    // character after it, `after` (kTokNoCharacter when none is read): the
    // plan knows the class of a byte after it, the class the rule would
    // look up in the code page's table, and so does AnyClassOf for UCS-2
    // text read with the page's own table and column (ChrWideClass answers
    // as ChrGetClass for every code up to 0xFFFF), so its delimiter case is
    // answered in line; elsewhere the rule is asked.
    int DecideBeforeNext(CursorChar prev, CursorChar c, uint32_t after, uint16_t classBefore, uint16_t cls,
                         uint32_t* state) const {
        if constexpr (Planned) {
            if (after < 256) {
                return DecideDelimiter(prev, c, after, classBefore, cls, plan_[after] & kTokPlanClass, state);
            }
        } else if constexpr (Width == 2) {
            if (after < kTokNoCharacter && ruleClasses_) {
                return DecideDelimiter(prev, c, after, classBefore, cls, AnyClassOf(after), state);
            }
        }
        return ChrDecideBoundaryInline(session_, prev, c, after, classBefore, cls, state, 0);
    }

private:
    // The rule's delimiter case with the class of the character after c
    // known: what ChrDecideBoundary answers for a delimiter other than the
    // blank and class 10.
    static int DecideDelimiter(CursorChar prev, CursorChar c, uint32_t after, uint16_t classBefore, uint16_t cls,
                               uint16_t classAfter, uint32_t* state) {
        const uint32_t incoming = *state;
        if (*state == 1) *state = 0;
        return ChrDecideDelimiter(prev, c, after, classBefore, cls, classAfter, incoming, state);
    }

    // SkipWordCharacters over characters of one byte.
    [[gnu::always_inline]] uint32_t SkipByteWordCharacters(uint32_t at, CursorChar* last, uint16_t* lastClass,
                                                           uint16_t* mask) const {
        if constexpr (Planned) {
            // Four bytes a round while four are left, each tested once (the
            // entry of a word character is its class alone), then the rest.
            uint16_t classes = *mask;
            uint32_t i = at;
            bool stopped = false;
            for (; i + 4 <= length_; i += 4) {
                const uint16_t e0 = plan_[bytes_[i]];
                if ((e0 & kTokPlanNotWord) != 0) {
                    stopped = true;
                    break;
                }
                const uint16_t e1 = plan_[bytes_[i + 1]];
                if ((e1 & kTokPlanNotWord) != 0) {
                    classes = static_cast<uint16_t>(classes | e0);
                    i += 1;
                    stopped = true;
                    break;
                }
                const uint16_t e2 = plan_[bytes_[i + 2]];
                if ((e2 & kTokPlanNotWord) != 0) {
                    classes = static_cast<uint16_t>(classes | e0 | e1);
                    i += 2;
                    stopped = true;
                    break;
                }
                const uint16_t e3 = plan_[bytes_[i + 3]];
                if ((e3 & kTokPlanNotWord) != 0) {
                    classes = static_cast<uint16_t>(classes | e0 | e1 | e2);
                    i += 3;
                    stopped = true;
                    break;
                }
                classes = static_cast<uint16_t>(classes | e0 | e1 | e2 | e3);
            }
            for (; !stopped && i < length_; ++i) {
                const uint16_t entry = plan_[bytes_[i]];
                if ((entry & kTokPlanNotWord) != 0) break;
                classes = static_cast<uint16_t>(classes | entry);
            }
            if (i != at) {
                *last = bytes_[i - 1];
                *lastClass = plan_[*last] & kTokPlanClass;
                *mask = classes;
            }
            return i;
        } else {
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
        }
    }

    // SkipWordCharacters over characters of two bytes (a lead byte and the
    // byte after it, inside the segment).
    uint32_t SkipPairWordCharacters(uint32_t at, CursorChar* last, uint16_t* lastClass, uint16_t* mask) const {
        uint16_t classes = *mask;
        uint32_t i = at;
        for (; i + 1 < length_; i += 2) {
            if (!IsLeadByteOf(leadMarks_, bytes_[i])) break;
            const CursorChar c = static_cast<CursorChar>(bytes_[i] << 8 | bytes_[i + 1]);
            if (c < kFirstPlainByte) break;
            const uint16_t cls = AnyClassOf(c);
            if (cls >= kDelimDelimiter) break;
            classes = static_cast<uint16_t>(classes | cls);
            *last = c;
            *lastClass = cls;
        }
        *mask = classes;
        return i;
    }

    const NlpSession& session_;
    const uint8_t* bytes_ = nullptr;
    uint32_t length_ = 0;
    const uint8_t* leadMarks_ = nullptr;
    const uint8_t* classes_ = nullptr;
    uint32_t column_ = 0;
    ChrWideClasses wide_;  // the classes of two-byte characters
    const uint16_t* plan_ = nullptr;
    bool ruleClasses_ = false;  // AnyClassOf answers as the rule's ChrClassOf (UCS-2 text)
    static_assert(!Planned || Width == 1, "only single-byte text is read through a byte plan");
};

// Whether the boundary rule decides a character of class `cls` by the
// character after it: a delimiter, but not the blank or class 10.
bool NeedsNext(uint16_t cls) {
    return (cls & kDelimDelimiter) != 0 && cls != kClassNone && cls != kClassBlank && cls != 10;
}

// Cuts tokens from byte `start` of the segment on, `before` being the
// character in front of it, into `cuts`: at most `capacity`, and none after
// one that ends the segment. `nextIsText`: the next record is a text
// record, so what lies past the segment's end is not known here, and a
// token that needs it is declined. `blanksOnly`: the first token may only
// be a run of blanks (to be joined to a pending token). Answers the number
// cut; the first token declined ends the pass.
template <typename Text>
uint32_t CutTokens(const Text& text, uint32_t start, CursorChar before, bool blanksOnly, bool nextIsText,
                   TokCut* cuts, uint32_t capacity) {
    const uint32_t n = text.Length();
    uint32_t at = start;
    CursorChar c = 0;    // the character at `at`
    uint16_t cls = 0;    // and its class
    uint32_t width = 0;  // and width
    if (!text.Read(at, &c, &cls, &width)) return 0;
    CursorChar prev = before;  // the character in front of `at`
    uint16_t classBefore = prev == 0 ? kClassNone : text.AnyClassOf(prev);
    uint32_t count = 0;
    while (count < capacity) {
        const uint32_t tokenStart = at;
        const CursorChar tokenBefore = prev;
        const bool twoByte = width == 2;
        uint16_t mask = 0;

        // The text: every character that joins, or one that never does.
        bool ended = false;  // it ended in front of c; else it runs to the segment's end
        if (blanksOnly) {
            if (c == 0 || cls != kClassBlank) return count;
            ended = true;
        } else {
            uint32_t state = 1;
            bool closed = false;
            uint32_t prevWidth = width;  // of the text's last character
            if (cls < kDelimDelimiter && c >= kFirstPlainByte) {
                // A word character always joins at a token's start (in a run
                // or not, the rule then leaves the state 0), and so does the
                // run of word characters after it.
                state = 0;
                mask = cls;
                classBefore = cls;
                prev = c;
                at = text.SkipWordCharacters(at + width, width, &prev, &classBefore, &mask);
                if (at < n && !text.Read(at, &c, &cls, &width)) return count;
                // The rule begins a boundary at every blank: the text ends
                // in front of one.
                ended = at < n && cls == kClassBlank && c != 0;
            }
            if (!ended) {
                while (at < n) {
                    bool joins = false;
                    if (!closed && c != 0) {
                        uint32_t after = kTokNoCharacter;
                        if (NeedsNext(cls)) {
                            CursorChar next = 0;
                            if (at + width >= n) {
                                if (nextIsText) return count;  // decided by the next segment's first character
                            } else if (!text.Peek(at + width, &next)) {
                                return count;
                            } else if (next != 0) {
                                after = next;
                            }
                            joins = text.DecideBeforeNext(prev, c, after, classBefore, cls, &state) == 0;
                        } else {
                            joins = ChrDecideBoundaryInline(text.Session(), prev, c, after, classBefore, cls, &state, 0) == 0;
                        }
                    }
                    // A text that goes on in another width is handed over in
                    // pieces, which the general scan joins.
                    if (joins && at != tokenStart && width != prevWidth) return count;
                    if (!joins) {
                        if (at != tokenStart || (c != 0 && cls == kClassBlank)) {
                            ended = true;
                            break;
                        }
                        closed = true;  // a character that never joins stands alone
                    }
                    if (cls != kClassNone) mask = static_cast<uint16_t>(mask | cls);
                    classBefore = c == 0 ? kClassNone : cls;
                    prev = c;
                    prevWidth = width;
                    at += width;
                    if (classBefore < kDelimDelimiter && !closed) {
                        // Letters and digits after a letter or digit join without
                        // the rule (which would leave the state 0, as it is here).
                        at = text.SkipWordCharacters(at, width, &prev, &classBefore, &mask);
                    } else if (classBefore == kClassNone && width == 2 && !closed) {
                        // So do characters without a class after one of them;
                        // the rule has left the state 0.
                        at = text.SkipUnclassedPairs(at, &prev);
                    }
                    if (at < n && !text.Read(at, &c, &cls, &width)) return count;
                }
            }
        }
        const uint32_t textEnd = at;

        // The blanks after it.
        bool leaves = !ended;
        const CursorChar following = ended ? c : 0;
        if constexpr (Text::kPlanned) {
            // The blanks of single-byte text in one run, each read as the
            // loop below reads it (of one byte, none foreign).
            if (ended && c != 0 && cls == kClassBlank) {
                at = text.SkipPlannedBlanks(at + 1);
                prev = text.Bytes()[at - 1];
                classBefore = kClassBlank;
                if (at >= n) {
                    leaves = true;
                } else if (!text.Read(at, &c, &cls, &width)) {
                    return count;
                }
            }
        } else if (ended) {
            while (c != 0 && cls == kClassBlank) {
                prev = c;
                classBefore = cls;
                at += width;
                if (at >= n) {
                    leaves = true;
                    break;
                }
                if (!text.Read(at, &c, &cls, &width)) return count;
            }
        }
        if (leaves && nextIsText) return count;

        TokCut& cut = cuts[count++];
        cut.start = static_cast<uint16_t>(tokenStart);
        cut.end = static_cast<uint16_t>(at);
        cut.length = static_cast<uint16_t>(textEnd - tokenStart);
        cut.blanks = static_cast<uint16_t>(at - textEnd);
        cut.mask = mask;
        cut.following = following;
        cut.before = tokenBefore;
        cut.last = prev;
        cut.leaves = leaves;
        cut.twoByte = twoByte;
        cut.pairAfter = !leaves && width == 2;
        if (leaves) break;
        blanksOnly = false;
    }
    return count;
}

// The offset of the cursor's position in its segment's text, or false when
// the segment's rest is no whole number of `Width`-byte characters.
template <typename Text>
bool StartOf(const SegmentCursor& cursor, const Text& text, uint32_t* start) {
    constexpr uint32_t Width = Text::kWidth;
    *start = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(cursor.position) - text.Bytes());
    if constexpr (Width == 0) {
        return *start < text.Length();
    } else {
        return *start < text.Length() && (text.Length() - *start) % Width == 0;
    }
}

bool NextIsText(const SegmentCursor& cursor) {
    return cursor.current + 1 < cursor.end && cursor.current[1].kind == NLP_SEGMENT_TEXT;
}

template <uint32_t Width>
uint16_t ScanIn(const TokSegmentScan& scan, SegmentCursor& cursor, TokCreateFn create, TokPending* pending) {
    const SegmentText<Width> text(scan, cursor, *cursor.current);
    uint32_t start = 0;
    if (!StartOf(cursor, text, &start)) return kTokScanDeclined;
    // A piece joins a pending token only within the limits the general scan
    // checks; it decides what happens beyond them.
    const bool blanksOnly = !pending->Empty();
    if (blanksOnly && !TokJoinsPending(*scan.session, *pending)) return kTokScanDeclined;

    TokCut cut{};
    if (CutTokens(text, start, cursor.lastChar, blanksOnly, NextIsText(cursor), &cut, 1) == 0) {
        return kTokScanDeclined;
    }
    TokMoveCursorPast(cursor, cut, scan);
    const uint16_t flags = TokCutFlags(scan, cut);
    if (scan.thai && cut.length != 0) {
        const TokSpan span{text.Bytes() + start, cut.length, cut.blanks, cut.mask, flags, cut.following};
        return TokSplitThaiSpan(*scan.session, span, create, pending);
    }
    return create(*scan.session, NLP_TOK_KIND_TEXT, cut.blanks, text.Bytes() + start, cut.mask, cut.length,
                  cut.following, flags, pending);
}

template <uint32_t Width, bool Planned = false>
uint32_t CutAheadIn(const TokSegmentScan& scan, const SegmentCursor& cursor, TokCut* cuts, uint32_t capacity) {
    const SegmentText<Width, Planned> text(scan, cursor, *cursor.current);
    uint32_t start = 0;
    if (!StartOf(cursor, text, &start)) return 0;
    return CutTokens(text, start, cursor.lastChar, false, NextIsText(cursor), cuts, capacity);
}

}  // namespace

#ifdef NLP_TEST_HOOKS
namespace {
std::atomic<uint32_t> g_plansMade{0};
}  // namespace

uint32_t TokBytePlansMadeForTest() { return g_plansMade.load(std::memory_order_relaxed); }
#endif

// Blanks cut here may join the pending token at once when its text and
// blanks stay within the 16-bit length and a forced step keeps its room.
bool TokJoinsPending(const NlpSession& session, const TokPending& pending) {
    if (pending.keepFree != 0 && TokBytesLeft(session) <= pending.keepFree) return false;
    if (pending.token == 0) return true;
    TokenNode node{};
    return TokLoad(session, pending.token, &node) && static_cast<uint32_t>(node.length) + node.trailingBlanks <= kTokMaxLength;
}

void TokMakeBytePlan(const uint8_t* classTable, TokBytePlan* plan) {
#ifdef NLP_TEST_HOOKS
    g_plansMade.fetch_add(1, std::memory_order_relaxed);
#endif
    for (uint32_t byte = 0; byte < 256; ++byte) {
        const uint8_t cls = classTable[byte];
        uint16_t entry = cls;
        if (cls >= kDelimDelimiter || byte < kFirstPlainByte) entry |= kTokPlanNotWord;
        if (cls == kClassLeadByte || byte == kCursorShiftOutByte || byte == kCursorShiftInByte) {
            entry |= kTokPlanForeign;
        } else if (cls == kClassBlank && byte != 0) {
            entry |= kTokPlanBlank;
        }
        plan->entries[byte] = entry;
    }
    plan->classTable = classTable;
    std::memcpy(plan->classes, classTable, sizeof plan->classes);
}

void TokUseBytePlan(const uint8_t* classTable, TokBytePlan* plan) {
    if (plan->classTable != classTable || std::memcmp(plan->classes, classTable, sizeof plan->classes) != 0) {
        TokMakeBytePlan(classTable, plan);
    }
}

bool TokPlanSegmentScan(NlpSession& session, const SegmentCursor& cursor, const uint8_t* classTable,
                        TokSegmentScan* scan) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || cursor.classTable == nullptr || (cursor.flags & kCursorShiftCodePage) != 0) return false;
    if (session.chineseEngineBits != 0 && session.tokeniserFlag == kTokTextModeWalk) return false;
    scan->session = &session;
    scan->thai = TokIsThaiPage(page) && session.autWorkArea != nullptr;
    scan->classTable = classTable != nullptr ? classTable : page->classTable;
    scan->column = page->column;
    if (TokIsUcs2Page(page)) {
        if (CpIsCjkVariant(page->variant)) return false;
        scan->width = 2;
    } else {
        // A byte's class is read from the table that marks the lead bytes.
        if (scan->classTable != cursor.classTable) return false;
        scan->width = (page->flags & kCpDoubleByte) != 0 ? 0 : 1;
    }
    return scan->classTable != nullptr;
}

uint16_t TokScanInSegment(const TokSegmentScan& scan, TextSource& source, TokCreateFn create, TokPending* pending) {
    SegmentCursor& cursor = *source.cursor;
    if (cursor.current == cursor.end || cursor.position == nullptr) return kTokScanDeclined;
    if (scan.width == 1) return ScanIn<1>(scan, cursor, create, pending);
    if (scan.width == 2) return ScanIn<2>(scan, cursor, create, pending);
    return ScanIn<0>(scan, cursor, create, pending);
}

bool TokCutAheadAtCursor(NlpSession& session, const SegmentCursor& cursor, TokCutAhead& ahead) {
    if (TokCutStands(ahead, cursor)) return true;
    if (cursor.current == cursor.end || cursor.position == nullptr || cursor.current->kind != NLP_SEGMENT_TEXT) {
        return false;
    }
    // Cut the rest of the segment from here.
    ahead.record = cursor.current;
    ahead.segment = static_cast<uint32_t>(cursor.current - cursor.first);
    ahead.next = 0;
    ahead.count = 0;
    // Thai spans are cut as any text is; the stream hands each to the Thai
    // splitter (scan.thai).
    if (TokSegmentScanOn() && TokPlanSegmentScan(session, cursor, nullptr, &ahead.scan)) {
        if (ahead.scan.width == 1 && ahead.plan != nullptr) {
            // Through the plan of the class table, which the session keeps;
            // a table does not change during a request.
            if (ahead.planChecked != ahead.scan.classTable) {
                TokUseBytePlan(ahead.scan.classTable, ahead.plan);
                ahead.planChecked = ahead.scan.classTable;
            }
            ahead.scan.plan = ahead.plan;
            ahead.count = CutAheadIn<1, true>(ahead.scan, cursor, ahead.cuts, TokCutAhead::kCapacity);
        } else if (ahead.scan.width == 1) {
            // No plan to keep: the class table is read as the one-token cut
            // reads it.
            ahead.count = CutAheadIn<1>(ahead.scan, cursor, ahead.cuts, TokCutAhead::kCapacity);
        }
        if (ahead.scan.width == 2) ahead.count = CutAheadIn<2>(ahead.scan, cursor, ahead.cuts, TokCutAhead::kCapacity);
        if (ahead.scan.width == 0) ahead.count = CutAheadIn<0>(ahead.scan, cursor, ahead.cuts, TokCutAhead::kCapacity);
    }
    return ahead.count != 0;
}

}  // namespace nlp
