// The segment-list character cursor, its call-back table and the text
// source's set-up. Session open installs the call-backs, code-page selection
// calls ChrSetSourceCodePage, session close calls ChrFreeTextSource; the
// tokeniser and the text mode walk the text through the call-backs.
//
// A character is read only from the bytes a segment record gives: a lead
// byte (or, inside a shift-out section, any byte but 14 and 15) in a
// segment's last position has no trail byte there and counts as a single
// byte, and the cursor leaves a segment when offset + width reaches its
// length.
#include "text/text_source.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "base/memory.h"
#include "base/session.h"
#include "text/char_class.h"
#include "text/codepage.h"

namespace nlp {

// Both are freed with MemFree, without a destructor; the text source is
// allocated zeroed with MemCalloc, which gives every field its default.
static_assert(std::is_trivially_copyable_v<TextSource> && std::is_trivially_destructible_v<TextSource> &&
                  std::is_standard_layout_v<TextSource>,
              "the text source is allocated zeroed with MemCalloc and freed with MemFree");
static_assert(std::is_trivially_destructible_v<SegmentCursor>, "the cursor is freed with MemFree");
static_assert(sizeof(CursorState) == 16, "the checkpoint is four words");
static_assert(sizeof(void*) != 4 || sizeof(TextSource) == kTextSourceSize,
              "on a 32-bit build every field of the text source is one word");

namespace {

// A character read at a position; width 0 = no character there.
struct CharAt {
    CursorChar value = 0;
    uint32_t width = 0;
};

bool IsShiftByte(uint8_t byte) { return byte == kCursorShiftOutByte || byte == kCursorShiftInByte; }

// A text record holds text when it has an address and at least one byte.
bool HasText(const NlpWordRecord& record) { return record.text != nullptr && record.length > 0; }

// The character whose first byte lies at `offset` of the record's text.
CharAt ReadChar(const SegmentCursor& cursor, const NlpWordRecord& record, uint32_t offset) {
    const char* text = record.text;
    uint32_t length = record.length;
    if (record.kind != NLP_SEGMENT_TEXT || text == nullptr || offset >= length) return CharAt{0, 0};
    uint8_t byte = static_cast<uint8_t>(text[offset]);
    bool startsPair;
    if ((cursor.flags & kCursorShiftCodePage) != 0) {
        startsPair = (cursor.flags & kCursorInShiftOut) != 0 && !IsShiftByte(byte);
    } else {
        startsPair = cursor.classTable != nullptr && IsLeadByteOf(cursor.classTable, byte);
    }
    if (startsPair && offset + 1 < length) {
        uint8_t trail = static_cast<uint8_t>(text[offset + 1]);
        return CharAt{static_cast<CursorChar>((byte << 8) | trail), 2};
    }
    return CharAt{byte, 1};
}

// Byte offset of the position in the current record's text.
uint32_t PositionOffset(const SegmentCursor& cursor) {
    if (cursor.current == cursor.end || cursor.position == nullptr) return 0;
    const char* text = cursor.current->text;
    return static_cast<uint32_t>(cursor.position - text);
}

CharAt CurrentChar(const SegmentCursor& cursor) {
    if (cursor.current == cursor.end || cursor.position == nullptr) return CharAt{0, 0};
    return ReadChar(cursor, *cursor.current, PositionOffset(cursor));
}

// Stands the position at `offset` of the current record: null at the end
// and in a text record without text, the record's text (clamped to its
// length) otherwise.
void PlacePosition(SegmentCursor& cursor, uint32_t offset) {
    if (cursor.current == cursor.end) {
        cursor.position = nullptr;
        return;
    }
    const NlpWordRecord& record = *cursor.current;
    const char* text = record.text;
    if (text == nullptr || (record.kind == NLP_SEGMENT_TEXT && !HasText(record))) {
        cursor.position = nullptr;
    } else {
        cursor.position = text + std::min<uint32_t>(offset, record.length);
    }
}

void MarkWidth(SegmentCursor& cursor, const CharAt& c) {
    if (c.width == 2) {
        cursor.flags |= kCursorPair;
    } else {
        cursor.flags &= ~kCursorPair;
    }
}

// A single-byte 14 that is handed out opens a shift-out section and a 15
// closes it, wherever it stands (a shift-in outside a section changes
// nothing). A pair never changes the shift state.
void FollowShift(SegmentCursor& cursor, const CharAt& c) {
    if (c.width != 1) return;
    if (c.value == kCursorShiftOutByte) cursor.flags |= kCursorInShiftOut;
    if (c.value == kCursorShiftInByte) cursor.flags &= ~kCursorInShiftOut;
}

// ---- The nine call-backs ----------------------------------------------

SegmentCursor* CursorOpen(NlpSession& session, SegmentCursor* reuse, const NlpWordRecord* records,
                          uint32_t count, uint32_t flags) {
    SegmentCursor* cursor = reuse;
    if (cursor == nullptr) {
        void* memory = MemAlloc(sizeof(SegmentCursor));
        if (memory == nullptr) return nullptr;
        cursor = new (memory) SegmentCursor{};
    }
    if (records == nullptr) count = 0;
    cursor->classTable = session.currentCodePage != nullptr ? session.currentCodePage->classTable : nullptr;
    cursor->first = records;
    cursor->end = records + count;
    cursor->current = records;
    cursor->lastChar = 0;
    cursor->flags = flags;
    PlacePosition(*cursor, 0);
    CharAt first = CurrentChar(*cursor);
    FollowShift(*cursor, first);
    MarkWidth(*cursor, first);
    return cursor;
}

uint32_t CursorSave(const SegmentCursor& cursor, CursorState* state) {
    *state = ChrCursorState(cursor);
    return cursor.flags;
}

void CursorRestore(SegmentCursor& cursor, const CursorState& state) {
    uint32_t count = static_cast<uint32_t>(cursor.end - cursor.first);
    cursor.current = cursor.first + std::min(state.segment, count);
    cursor.lastChar = static_cast<CursorChar>(state.lastChar);
    cursor.flags = state.flags;
    PlacePosition(cursor, state.offset);
    MarkWidth(cursor, CurrentChar(cursor));
}

// Steps from the current record to the next one, as next does from a
// record's last character (lastChar already set).
uint16_t EnterNextRecord(SegmentCursor& cursor, CursorChar* character) {
    ++cursor.current;
    PlacePosition(cursor, 0);
    cursor.flags &= ~kCursorPair;
    if (cursor.current == cursor.end) return NLP_RC_END;
    const NlpWordRecord& record = *cursor.current;
    if (record.kind != NLP_SEGMENT_TEXT) return NLP_RC_OK;
    if (!HasText(record)) return NLP_RC_NO_TEXT;
    CharAt first = ReadChar(cursor, record, 0);
    MarkWidth(cursor, first);
    FollowShift(cursor, first);
    *character = first.value;
    return kCursorWidthChanged;
}

uint16_t CursorNext(SegmentCursor& cursor, CursorChar* character) {
    *character = 0;
    if (cursor.current == cursor.end) return NLP_RC_END;

    CharAt now = CurrentChar(cursor);
    cursor.lastChar = now.value;
    if (now.width != 0) {
        uint32_t offset = PositionOffset(cursor);
        if (offset + now.width < cursor.current->length) {
            cursor.position += now.width;
            CharAt next = ReadChar(cursor, *cursor.current, offset + now.width);
            MarkWidth(cursor, next);
            FollowShift(cursor, next);
            *character = next.value;
            return next.width == now.width ? NLP_RC_OK : kCursorWidthChanged;
        }
    }
    return EnterNextRecord(cursor, character);
}

bool CursorAtEnd(const SegmentCursor& cursor) { return cursor.current == cursor.end; }

CursorChar CursorPrevious(const SegmentCursor& cursor) { return cursor.lastChar; }

const char* CursorPosition(const SegmentCursor& cursor) { return cursor.position; }

uint8_t CursorUnit(const SegmentCursor& cursor) { return ChrCursorUnit(cursor); }

CursorChar CursorCurrent(SegmentCursor& cursor) {
    CharAt c = CurrentChar(cursor);
    MarkWidth(cursor, c);
    return c.value;
}

constexpr CharCursorOps kSegmentCursorOps{
    CursorOpen,     CursorSave,     CursorRestore, CursorNext,    CursorAtEnd,
    CursorPrevious, CursorPosition, CursorUnit,    CursorCurrent,
};

}  // namespace

const CharCursorOps& ChrSegmentCursorOps() { return kSegmentCursorOps; }

uint16_t ChrCursorLeaveSegment(SegmentCursor& cursor, CursorChar last, CursorChar* character) {
    *character = 0;
    if (cursor.current == cursor.end) return NLP_RC_END;
    cursor.lastChar = last;
    return EnterNextRecord(cursor, character);
}

uint16_t SesInstallCursorOps(uint16_t handle, uint32_t mode) {
    NlpSession* session = SesLookup(handle);
    if (session == nullptr || session->textSource == nullptr) return NLP_RC_BAD_SESSION;
    session->textSource->ops = kSegmentCursorOps;
    session->cursorMode = mode;
    return NLP_RC_OK;
}

void ChrSetSourceCodePage(TextSource& source, uint32_t slotFlags) {
    source.codePageFlags = slotFlags;
    if ((slotFlags & kCpShiftMode) != 0) source.shiftMode = 1;
}

void ChrFreeTextSource(TextSource* source) {
    if (source == nullptr) return;
    MemFree(source->cursor);
    MemFree(source);
}

}  // namespace nlp
