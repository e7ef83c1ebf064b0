// The text source of a session and the character cursor behind it.
//
// The tokeniser and the text mode read the caller's running text one
// character at a time through the nine call-backs of CharCursorOps, which
// live in the session's TextSource; they never touch the segment records
// themselves. Session open allocates the TextSource and installs the
// call-backs (SesInstallCursorOps), code-page selection hands it the flags of
// the new current code page (ChrSetSourceCodePage), and session close frees
// it with its cursor (ChrFreeTextSource).
//
// The cursor walks a list of the caller's NlpWordRecords (input segments):
// text, length and kind of each. A character is a single byte, or the two
// bytes of a double-byte character as one value (first byte high), following
// the lead-byte or shift-out/shift-in rules of the code page that was current
// when the cursor was opened. The cursor never reads a byte outside the
// `length` bytes of a segment's text.
#ifndef NLP_TEXT_TEXT_SOURCE_H
#define NLP_TEXT_TEXT_SOURCE_H

#include <cstdint>

#include "nlp.h"

namespace nlp {

struct NlpSession;

// A character as the cursor hands it out: a byte value, or lead << 8 | trail.
using CursorChar = uint16_t;

// Status of next: the character has another width than the one before it
// (single byte to pair or back), or it is the first one of a new segment.
constexpr uint16_t kCursorWidthChanged = 0x8001;

// What unit answers at the end of the segment list; the segment kinds are
// NLP_SEGMENT_* (include/nlp.h).
constexpr uint8_t kSegmentNone = 0;

// Cursor flags.
constexpr uint32_t kCursorInShiftOut = 1;     // inside a shift-out section
constexpr uint32_t kCursorShiftCodePage = 2;  // the code page uses shift-out/shift-in
constexpr uint32_t kCursorPair = 0x80;        // the current character is a pair

// The bytes that open and close a shift-out section (a lead byte is marked
// in the class table by kClassLeadByte, text/char_class.h).
constexpr uint8_t kCursorShiftOutByte = 14;
constexpr uint8_t kCursorShiftInByte = 15;

// Cursor modes (NlpSession.cursorMode).
constexpr uint32_t kCursorModeSegmentList = 2;

// The segment-list cursor. `current == end` is the end of the text.
struct SegmentCursor {
    const uint8_t* classTable = nullptr;  // class table of the code page current at open; 255 = lead byte; may be null
    const NlpWordRecord* end = nullptr;   // after the last segment record
    const NlpWordRecord* first = nullptr;
    const NlpWordRecord* current = nullptr;
    const char* position = nullptr;       // first byte of the current character; null at the end and in a text
                                          // segment without text; a marker segment's text
    uint32_t flags = 0;                   // kCursorInShiftOut | kCursorShiftCodePage | kCursorPair
    CursorChar lastChar = 0;              // the current character before the latest advance
};

// A cursor state as save writes it and restore takes it (four words).
struct CursorState {
    uint32_t segment = 0;  // index of the current record from the first
    uint32_t offset = 0;   // byte offset of the position in that record's text; 0 at the end
    uint32_t lastChar = 0;
    uint32_t flags = 0;
};

// The nine call-backs, in slot order.
struct CharCursorOps {
    // Reuses `reuse` when given, else allocates a cursor; stands it on the
    // first record. `flags` are the cursor flags to start with (bit 0 the
    // shift state at the start of the request, bit 1 the shift code page).
    // Null only when no cursor could be allocated (the caller answers 60).
    SegmentCursor* (*open)(NlpSession& session, SegmentCursor* reuse, const NlpWordRecord* records,
                           uint32_t count, uint32_t flags) = nullptr;
    // Writes the cursor's state; answers its flags.
    uint32_t (*save)(const SegmentCursor& cursor, CursorState* state) = nullptr;
    // Puts the cursor back into a state written by save.
    void (*restore)(SegmentCursor& cursor, const CursorState& state) = nullptr;
    // Advances one character and writes it to *character: NLP_RC_OK,
    // kCursorWidthChanged, NLP_RC_NO_TEXT (a text segment without text, the
    // character 0) or NLP_RC_END (the character 0). A marker segment gives
    // the character 0 and NLP_RC_OK.
    uint16_t (*next)(SegmentCursor& cursor, CursorChar* character) = nullptr;
    bool (*atEnd)(const SegmentCursor& cursor) = nullptr;
    // The character before the latest advance.
    CursorChar (*previous)(const SegmentCursor& cursor) = nullptr;
    // Address of the current character's first byte (see SegmentCursor).
    const char* (*position)(const SegmentCursor& cursor) = nullptr;
    // Kind of the current segment; kSegmentNone at the end.
    uint8_t (*unit)(const SegmentCursor& cursor) = nullptr;
    // The current character (0 outside a text segment with text); sets or
    // clears kCursorPair.
    CursorChar (*current)(SegmentCursor& cursor) = nullptr;
};

// The word collector of the text mode.
struct WordCollector {
    NlpWordRecord* nextRecord = nullptr;  // next record to write
    NlpWordRecord* lastRecord = nullptr;  // last record written
    uint32_t capacity = 0;                // in records
    uint32_t count = 0;
    uint32_t lastBlankCount = 0;          // last position: the trailing blank count of the last token seen
    uint32_t hyphenState = 0;             // group state, 0 to 6
    uint32_t punctuationSeen = 0;         // pending flag: a punctuation token came after the last word
};

// One per session, zeroed at open. Field order is fixed; on a 32-bit build
// every field is one word and the whole source is kTextSourceSize bytes.
struct TextSource {
    CursorState checkpoint;            // saved by the token stream between steps and calls
    uint32_t continuationPending = 0;  // tokenisation left text for a continuation call
    uint32_t areaFull = 0;             // the token area filled during the last step
    uint32_t shiftMode = 0;            // 1 once a code page with shift-out/shift-in has been selected
    uint32_t codePageFlags = 0;        // flags of the current code page; bit 0 the shift state at a request's start
    SegmentCursor* cursor = nullptr;   // kept and reused by later opens; freed at close
    WordCollector collector;
    CharCursorOps ops;
};

// The call-backs of the segment-list cursor (cursor mode 2).
const CharCursorOps& ChrSegmentCursorOps();

// What the call-backs save and unit answer for the segment-list cursor, in
// line: the token stream reads both around every token it reads.
inline CursorState ChrCursorState(const SegmentCursor& cursor) {
    CursorState state{};
    state.segment = static_cast<uint32_t>(cursor.current - cursor.first);
    if (cursor.current != cursor.end && cursor.position != nullptr) {
        state.offset = static_cast<uint32_t>(cursor.position - cursor.current->text);
    }
    state.lastChar = cursor.lastChar;
    state.flags = cursor.flags;
    return state;
}

inline uint8_t ChrCursorUnit(const SegmentCursor& cursor) {
    return cursor.current == cursor.end ? kSegmentNone : cursor.current->kind;
}

// Moves the cursor `bytes` further inside its current text segment, onto a
// character of the same width as the current one that the caller has read
// from the segment itself, with `last` as the character before it: what as
// many nexts would do there. The tokeniser's fast path uses it; the caller
// guarantees that the place lies inside the segment and that no shift byte
// or width change lies on the way.
inline void ChrCursorSkipWithin(SegmentCursor& cursor, uint32_t bytes, CursorChar last) {
    cursor.position += bytes;
    cursor.lastChar = last;
}

// Moves the cursor off its current text segment onto the next record, with
// `last` (the segment's last character, which the caller has read from the
// segment itself) as the character before: what next does from that last
// character. Answers and writes what next would.
uint16_t ChrCursorLeaveSegment(SegmentCursor& cursor, CursorChar last, CursorChar* character);

// Installs the segment-list call-backs into the text source of session
// `handle` and records `mode` as the session's cursor mode. Answers
// NLP_RC_OK, or NLP_RC_BAD_SESSION when the handle names no session with a
// text source.
uint16_t SesInstallCursorOps(uint16_t handle, uint32_t mode);

// Called by code-page selection after a successful activation: keeps the
// slot's flags and sets the shift mode to 1 when the code page uses
// shift-out/shift-in (kCpShiftMode). The shift mode is never cleared.
void ChrSetSourceCodePage(TextSource& source, uint32_t slotFlags);

// Frees the text source and its cursor; null does nothing.
void ChrFreeTextSource(TextSource* source);

}  // namespace nlp

#endif  // NLP_TEXT_TEXT_SOURCE_H
