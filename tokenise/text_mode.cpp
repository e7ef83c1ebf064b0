// The text mode (see text_mode.h): the front end TokRunTextMode, the
// collector TokCollectWords, the walker TokWalkText and the word collector
// TokAppendWordRecord, which the tokeniser calls for every token it cuts
// while the text mode walks. Where a text segment's tokens can be cut ahead
// the walker hands each cut to the collector itself (CollectCuts).
//
// The collector's state (WordCollector in the session's text source) lives
// between requests: with the keep-state flag a new request goes on with the
// hyphen state and punctuation flag of the last one. Its record pointers are
// set at the start of every walk and cleared at its end, so they never name
// a record of an earlier call's output.
#include "tokenise/text_mode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "text/char_class.h"
#include "text/codepage.h"
#include "base/session.h"
#include "tokenise/scanner_internal.h"
#include "tokenise/stream.h"
#include "dict/word_engine.h"

namespace nlp {

namespace {

constexpr uint16_t kPortuguese = 16077;

// Group flags of the records.
constexpr uint8_t kGroupPunctuation = 0x10;
constexpr uint8_t kGroupContinues = 0x80;
constexpr uint8_t kGroupHyphen = 0xa0;
constexpr uint8_t kGroupSoftLineEnd = 0xc0;
constexpr uint8_t kGroupHyphenLineEnd = 0xe0;

// Hyphen states of the collector.
enum HyphenState : uint32_t {
    kNoHyphen = 0,
    kAfterHyphenChar = 1,   // the word was followed directly by a hyphen-minus or soft hyphen
    kSoftHyphen = 2,        // a soft-hyphen token directly after it
    kHyphen = 3,            // a hyphen-minus token directly after it
    kSoftHyphenLineEnd = 4,
    kHyphenLineEnd = 5,
    kRepeatedHyphen = 6,    // Portuguese: the hyphen repeated after the line end
};

// The most records one request gives the word operations (their count is
// a u16).
constexpr uint32_t kMaxRecords = 0xFFFF;

// The collector state at a word boundary: where the walk goes on from when
// the buffer fills.
struct Boundary {
    CursorState cursor;
    uint32_t count = 0;
    uint32_t hyphenState = 0;
    uint32_t punctuationSeen = 0;
    uint32_t lastBlankCount = 0;
    bool set = false;
};

// One walk of TokWalkText. The pending slot comes first: the collector finds
// its walk through the slot the tokeniser hands it.
struct TextWalk {
    TokPending pending;
    NlpSession* session = nullptr;
    TextSource* source = nullptr;
    NlpWordRecord* records = nullptr;  // the output buffer
    Boundary tokenStart;               // before the token being scanned
    Boundary groupStart;               // before the first word of the current group
    Boundary lastWord;                 // right after the last record
    bool cutsGroup = false;            // the word that found the buffer full continues the group
    // While a cut's token is with the collector (CollectCut), the cursor
    // already stands after it and does not move until the collector is
    // done: a record made then leaves lastWord's cursor to CollectCut.
    bool cutRoad = false;
    bool lastWordOpen = false;         // lastWord waits for its cursor
};
static_assert(offsetof(TextWalk, pending) == 0, "the collector reaches its walk through the pending slot");

// The collector's state with the cursor at `cursor`.
Boundary BoundaryAt(const TextSource& source, const CursorState& cursor) {
    const WordCollector& c = source.collector;
    Boundary b{};
    b.cursor = cursor;
    b.count = c.count;
    b.hyphenState = c.hyphenState;
    b.punctuationSeen = c.punctuationSeen;
    b.lastBlankCount = c.lastBlankCount;
    b.set = true;
    return b;
}

Boundary Snapshot(const TextSource& source) {
    CursorState cursor{};
    source.ops.save(*source.cursor, &cursor);
    return BoundaryAt(source, cursor);
}

void Restore(TextWalk& walk, const Boundary& b) {
    TextSource& source = *walk.source;
    WordCollector& c = source.collector;
    source.ops.restore(*source.cursor, b.cursor);
    c.count = b.count;
    c.nextRecord = walk.records + b.count;
    c.lastRecord = b.count != 0 ? walk.records + b.count - 1 : nullptr;
    c.hyphenState = b.hyphenState;
    c.punctuationSeen = b.punctuationSeen;
    c.lastBlankCount = b.lastBlankCount;
}

bool IsUcs2(const CodePageSlot* page) { return page != nullptr && page->codePage == NLP_CCSID_UCS2; }

// The symbol code of a character as the cursor hands it out.
[[gnu::always_inline]] inline uint16_t SymbolOf(const NlpSession& session, CursorChar c, bool pair) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr) return kSymbolNone;
    if (IsUcs2(page)) return ChrGetSymbolCode(c, kUcs2Column);
    if (pair || c > 0xFF) return ChrGetSymbolCode(c, page->column);
    return page->symbolTable[c];
}

// The symbol code of a token of one character, or kSymbolNone.
uint16_t SingleCharSymbol(const NlpSession& session, const uint8_t* text, uint16_t length, uint16_t flags) {
    const bool twoByte = (flags & NLP_TOK_FLAG_TWO_BYTE) != 0;
    if (text == nullptr) return kSymbolNone;
    if (length == 1 && !twoByte) return SymbolOf(session, text[0], false);
    if (length == 2 && (twoByte || IsUcs2(session.currentCodePage))) {
        return SymbolOf(session, static_cast<CursorChar>(text[0] << 8 | text[1]), true);
    }
    return kSymbolNone;
}

// The group flags the last record gets when the next word arrives in
// `state`; `blanks` are the trailing blanks of the token seen last.
uint8_t GroupFlagOf(uint32_t state, uint32_t blanks) {
    switch (state) {
        case kSoftHyphen: return blanks == 0 ? kGroupContinues : 0;
        case kHyphen:
        case kRepeatedHyphen: return blanks == 0 ? kGroupHyphen : 0;
        case kSoftHyphenLineEnd: return kGroupSoftLineEnd;
        case kHyphenLineEnd: return kGroupHyphenLineEnd;
        default: return 0;
    }
}

// A token that is no word: its effect on the hyphen state.
uint16_t CollectNonWord(NlpSession& session, WordCollector& c, uint16_t kind, uint16_t trailingBlanks,
                        const uint8_t* text, uint16_t length, uint16_t flags) {
    if (kind == NLP_TOK_KIND_TEXT && length != 0) c.punctuationSeen = 1;
    const uint16_t symbol = SingleCharSymbol(session, text, length, flags);
    const bool directly = c.lastBlankCount == 0;
    if (symbol == kInternalSeparator) {
        if ((c.hyphenState == kAfterHyphenChar || c.hyphenState == kSoftHyphen) && directly) {
            c.hyphenState = kHyphen;
            c.lastBlankCount = trailingBlanks;
            return NLP_RC_OK;
        }
        if (c.hyphenState == kSoftHyphenLineEnd && session.languageId == kPortuguese) {
            c.hyphenState = kRepeatedHyphen;
            c.lastBlankCount = trailingBlanks;
            return NLP_RC_OK;
        }
    } else if (symbol == kSymbolSoftHyphen && c.hyphenState == kAfterHyphenChar && directly) {
        c.hyphenState = kSoftHyphen;
        c.lastBlankCount = trailingBlanks;
        return NLP_RC_OK;
    }
    // Other punctuation ends any hyphen group; shift characters and the
    // empty token of leading blanks leave it.
    if (kind == NLP_TOK_KIND_TEXT && length != 0) c.hyphenState = kNoHyphen;
    c.lastBlankCount = trailingBlanks;
    return NLP_RC_OK;
}

struct FullWidthRow {
    uint16_t code = 0;
    char ascii = 0;
};

// Full-width punctuation of code pages 1381 and 950 and the ASCII character
// the following-character byte holds for it.
constexpr FullWidthRow kFullWidth1381[] = {
    {0xA1A3, '.'}, {0xA1A4, '.'}, {0xA3AC, ','}, {0xA3BB, ';'}, {0xA3BA, ':'}, {0xA3BF, '?'},
    {0xA3A1, '!'}, {0xA1B0, '"'}, {0xA1B1, '"'}, {0xA3A2, '"'}, {0xA1AE, '\''}, {0xA1AF, '\''},
    {0xA1AC, '['}, {0xA1B8, '['}, {0xA1BA, '['}, {0xA1B9, ']'}, {0xA1BB, ']'}, {0xA1BD, ']'},
    {0xA1BF, ']'}, {0xA1A6, '<'}, {0xA1B2, '<'}, {0xA1B4, '<'}, {0xA1A7, '>'}, {0xA1B3, '>'},
    {0xA1B5, '>'},
};
constexpr FullWidthRow kFullWidth950[] = {
    {0xA143, '.'}, {0xA145, '.'}, {0xA141, ','}, {0xA146, ';'}, {0xA147, ':'}, {0xA153, '?'},
    {0xA154, '!'}, {0xA1A7, '"'}, {0xA1A8, '"'}, {0xA1A9, '"'}, {0xA1AA, '"'}, {0xA1A5, '\''},
    {0xA1A6, '\''}, {0xA1AB, '\''}, {0xA1AC, '\''}, {0xA15D, '('}, {0xA165, '('}, {0xA17D, '('},
    {0xA1A1, '('}, {0xA1A3, '('}, {0xA15E, ')'}, {0xA166, ')'}, {0xA17E, ')'}, {0xA1A2, ')'},
    {0xA1A4, ')'}, {0xA169, '['}, {0xA175, '['}, {0xA179, '['}, {0xA16A, ']'}, {0xA176, ']'},
    {0xA17A, ']'}, {0xA161, '{'}, {0xA162, '}'}, {0xA16D, '<'}, {0xA171, '<'}, {0xA16E, '>'},
    {0xA172, '>'},
};

template <size_t N>
bool FindFullWidth(const FullWidthRow (&rows)[N], uint16_t character, uint8_t* ascii) {
    for (const FullWidthRow& row : rows) {
        if (row.code == character) {
            *ascii = static_cast<uint8_t>(row.ascii);
            return true;
        }
    }
    return false;
}

// Restores the walk after the collector found the buffer full: to the start
// of the word group the failing word continues (unless the group began at
// the first record: it cannot fit in any continuation either), else to the
// last word boundary.
void RestoreAfterFull(TextWalk& walk) {
    if (walk.cutsGroup && walk.groupStart.set && walk.groupStart.count > 0) {
        Restore(walk, walk.groupStart);
    } else if (walk.lastWord.set) {
        Restore(walk, walk.lastWord);
    } else {
        Restore(walk, walk.tokenStart);
    }
}

// TokAppendWordRecord for the walk whose text source is the session's; in
// line in the cut road, which hands it every token.
[[gnu::always_inline]] inline uint16_t CollectToken(NlpSession& session, TextWalk& walk, uint16_t kind, uint16_t trailingBlanks,
                             const uint8_t* text, uint16_t classMask, uint16_t length, CursorChar following,
                             uint16_t flags) {
    TokPending* const pending = &walk.pending;
    WordCollector& c = walk.source->collector;

    const bool ideograph = classMask == 0 && session.chineseEngineBits != 0;
    if ((classMask & (kClassLower | kClassUpper | kClassDigit)) == 0 && !ideograph) {
        return CollectNonWord(session, c, kind, trailingBlanks, text, length, flags);
    }

    // A word. It continues the group of the last record when it is the
    // later piece of a word, or the hyphen state joins it to that record.
    const uint8_t joinFlag = c.lastRecord != nullptr ? GroupFlagOf(c.hyphenState, c.lastBlankCount) : 0;
    const bool joins = pending->record != nullptr || joinFlag != 0;
    if (c.nextRecord == nullptr || c.count >= c.capacity) {
        c.lastBlankCount = trailingBlanks;
        walk.cutsGroup = joins;
        return NLP_RC_FULL;
    }
    if (pending->record != nullptr) pending->record->groupFlags |= kGroupContinues;
    if (c.lastRecord != nullptr) c.lastRecord->groupFlags |= joinFlag;
    if (!joins) walk.groupStart = walk.tokenStart;

    const bool twoByte = (flags & NLP_TOK_FLAG_TWO_BYTE) != 0;
    NlpWordRecord record{};
    record.text = reinterpret_cast<const char*>(text);
    record.data = nullptr;
    record.length = length;
    record.status = 0;
    record.kind = 0;
    record.groupFlags = c.punctuationSeen != 0 ? kGroupPunctuation : 0;
    record.following = (twoByte && session.chineseEngineBits != 0) ? 0 : static_cast<uint8_t>(following & 0xFF);
    record.reserved = 0;
    NlpWordRecord* slot = c.nextRecord;
    std::memcpy(static_cast<void*>(slot), &record, sizeof record);

    const uint16_t symbol = following == 0 ? kSymbolNone : SymbolOf(session, following, following > 0xFF);
    c.hyphenState = (symbol == kInternalSeparator || symbol == kSymbolSoftHyphen) ? kAfterHyphenChar : kNoHyphen;
    c.lastRecord = slot;
    c.nextRecord = slot + 1;
    pending->record = slot;
    ++c.count;
    c.punctuationSeen = 0;
    c.lastBlankCount = trailingBlanks;
    if (walk.cutRoad) {
        walk.lastWord = BoundaryAt(*walk.source, CursorState{});
        walk.lastWordOpen = true;
    } else {
        walk.lastWord = Snapshot(*walk.source);
    }
    return NLP_RC_OK;
}

// Hands the token of the cut standing at the cursor to the collector as
// TokScanToken's cut inside the segment hands it: the cursor moves past the
// cut first, and Thai text goes to the Thai splitter. *after := the cursor
// state after the token. Answers the collector's status.
uint16_t CollectCut(TextWalk& walk, TokCutAhead& ahead, CursorState* after) {
    NlpSession& session = *walk.session;
    SegmentCursor& cursor = *walk.source->cursor;
    const TokCut& cut = ahead.cuts[ahead.next++];
    const uint8_t* const text = reinterpret_cast<const uint8_t*>(cursor.position);
    TokMoveCursorPast(cursor, cut, ahead.scan);
    const uint16_t flags = TokCutFlags(ahead.scan, cut);
    walk.pending.Clear();
    walk.cutRoad = true;
    uint16_t status = NLP_RC_OK;
    if (ahead.scan.thai && cut.length != 0) {
        const TokSpan span{text, cut.length, cut.blanks, cut.mask, flags, cut.following};
        status = TokSplitThaiSpan(session, span, TokAppendWordRecord, &walk.pending);
    } else {
        status = CollectToken(session, walk, NLP_TOK_KIND_TEXT, cut.blanks, text, cut.mask, cut.length, cut.following,
                              flags);
    }
    walk.cutRoad = false;
    // What save answers after the cut (as the token stream remembers it).
    const uint32_t segment = ahead.segment;
    *after = TokStateAfterCut(cut, segment, cursor.flags);
    if (walk.lastWordOpen) {
        walk.lastWord.cursor = *after;
        walk.lastWordOpen = false;
    }
    return status;
}

// CollectCut for the cut standing at the cursor and the cuts after it in
// the same segment, while the collector answers NLP_RC_OK: a cut that does
// not end the segment leaves the cursor on the next one (each token goes
// on from the cursor its predecessor left). Answers the last status, with
// the walk's token start before the last token handed over.
uint16_t CollectCuts(TextWalk& walk, TokCutAhead& ahead, CursorState* after) {
    for (;;) {
        const bool leaves = ahead.cuts[ahead.next].leaves;
        const uint16_t status = CollectCut(walk, ahead, after);
        if (status != NLP_RC_OK || leaves || ahead.next >= ahead.count) return status;
        walk.tokenStart = BoundaryAt(*walk.source, *after);
    }
}

}  // namespace

uint8_t TokFollowingByte(uint32_t codePage, uint16_t character) {
    uint8_t ascii = 0;
    if (codePage == 1381 && FindFullWidth(kFullWidth1381, character, &ascii)) return ascii;
    if (codePage == 950 && FindFullWidth(kFullWidth950, character, &ascii)) return ascii;
    return static_cast<uint8_t>(character & 0xFF);
}

void TokSetFollowingChar(NlpSession& session, uint16_t character) {
    if (session.textSource == nullptr) return;
    WordCollector& c = session.textSource->collector;
    NlpWordRecord* record = c.lastRecord;
    if (record == nullptr && c.nextRecord != nullptr && c.count < c.capacity) record = c.nextRecord;
    if (record == nullptr) return;
    const uint32_t codePage = session.currentCodePage != nullptr ? session.currentCodePage->codePage : 0;
    record->following = TokFollowingByte(codePage, character);
}

uint16_t TokAppendWordRecord(NlpSession& session, uint16_t kind, uint16_t trailingBlanks, const uint8_t* text,
                             uint16_t classMask, uint16_t length, CursorChar following, uint16_t flags,
                             TokPending* pending) {
    if (session.textSource == nullptr || pending == nullptr) return NLP_RC_NO_TEXT;
    return CollectToken(session, *reinterpret_cast<TextWalk*>(pending), kind, trailingBlanks, text, classMask, length,
                        following, flags);
}

uint16_t TokWalkText(NlpSession& session, bool continuation, const NlpWordRecord* records, uint32_t recordCount,
                     uint32_t outputSize, uint8_t* output, bool keepState, uint32_t* recordsMade) {
    *recordsMade = 0;
    if (session.textSource == nullptr) return NLP_RC_NO_TEXT;
    TextSource& source = *session.textSource;
    const CharCursorOps& ops = source.ops;

    // The cursor: opened on this call's records; a continuation goes on at
    // the checkpoint the last call left (a segment index and an offset, so
    // the records are this call's own).
    const uint32_t shift = recordCount != 0 ? (records[0].groupFlags & 1u) : 0;
    const bool shifts = session.currentCodePage != nullptr && (session.currentCodePage->flags & kCpShiftMode) != 0;
    SegmentCursor* cursor = ops.open(session, source.cursor, records, recordCount,
                                     shift | (shifts ? kCursorShiftCodePage : 0u));
    if (cursor == nullptr) return NLP_RC_NO_MEMORY;
    source.cursor = cursor;
    if (continuation) ops.restore(*cursor, source.checkpoint);

    WordCollector& c = source.collector;
    c.nextRecord = reinterpret_cast<NlpWordRecord*>(output);
    c.lastRecord = nullptr;
    c.capacity = std::min<uint32_t>(outputSize / sizeof(NlpWordRecord), kMaxRecords);
    c.count = 0;
    if (!keepState) {
        c.hyphenState = kNoHyphen;
        c.punctuationSeen = 0;
        c.lastBlankCount = 0;
    }

    TextWalk walk{};
    walk.session = &session;
    walk.source = &source;
    walk.records = reinterpret_cast<NlpWordRecord*>(output);
    walk.tokenStart = Snapshot(source);
    walk.groupStart = walk.tokenStart;

    session.tokeniserFlag = kTokTextModeWalk;
    // The tokens of a text segment are cut ahead in one pass where the cut
    // serves the code page (TokScanToken would cut each of them so), through
    // the session's byte plan of the class table when it has one to spare.
    TokCutAhead ahead{};
    ahead.plan = TokSessionBytePlan(session);
    uint16_t status = NLP_RC_OK;
    // The cursor where the last token's scan left it, when nothing has
    // moved it since: the next token's start.
    CursorState after{};
    bool afterValid = false;
    for (;;) {
        if (ops.atEnd(*cursor)) {
            status = NLP_RC_END;
            break;
        }
        const uint8_t unit = ops.unit(*cursor);
        if (unit == NLP_SEGMENT_TEXT) {
            if (afterValid) {
                walk.tokenStart = BoundaryAt(source, after);
            } else {
                walk.tokenStart = Snapshot(source);
            }
            if (TokCutStands(ahead, *cursor) || TokCutAheadAtCursor(session, *cursor, ahead)) {
                // Each cut moves the cursor on.
                status = CollectCuts(walk, ahead, &after);
                if (status == NLP_RC_FULL) {
                    RestoreAfterFull(walk);
                    break;
                }
                if (status != NLP_RC_OK) break;
                afterValid = true;
                continue;
            }
            walk.pending.Clear();
            status = TokScanToken(session, source, nullptr, TokAppendWordRecord, &walk.pending);
            if (status == NLP_RC_FULL) {
                RestoreAfterFull(walk);
                break;
            }
            if (status == NLP_RC_END) break;
            if (status != NLP_RC_OK && status != kCursorWidthChanged) break;
            ops.save(*cursor, &after);
            afterValid = true;
            const CursorState& before = walk.tokenStart.cursor;
            if (after.segment == before.segment && after.offset == before.offset && !ops.atEnd(*cursor)) {
                status = ErrInternal(session, kStreamNoProgress);
                break;
            }
            continue;
        }
        afterValid = false;
        if (unit == NLP_TOK_KIND_LINE_END) {
            if (c.hyphenState == kSoftHyphen) {
                c.hyphenState = kSoftHyphenLineEnd;
            } else if (c.hyphenState == kHyphen) {
                c.hyphenState = kHyphenLineEnd;
            } else {
                c.hyphenState = kNoHyphen;
            }
        } else if (unit < NLP_SEGMENT_MARKER_FIRST || unit > NLP_SEGMENT_MARKER_LAST) {
            status = NLP_RC_BAD_SEGMENT;
            break;
        }
        CursorChar ignored = 0;
        ops.next(*cursor, &ignored);
    }
    session.tokeniserFlag = 0;
    ops.save(*cursor, &source.checkpoint);
    *recordsMade = c.count;
    c.nextRecord = nullptr;
    c.lastRecord = nullptr;
    return status;
}

uint16_t TokCollectWords(NlpSession& session, bool continuation, bool keepState, const NlpWordRecord* records,
                         uint32_t recordCount, uint8_t* output, uint32_t outputSize, uint32_t* recordsMade,
                         uint32_t* bytesUsed, uint8_t* more) {
    *recordsMade = 0;
    *bytesUsed = 0;
    *more = 0;
    if (records == nullptr || recordCount == 0) return NLP_RC_NO_WORDS;
    uint16_t status = TokWalkText(session, continuation, records, recordCount, outputSize, output, keepState,
                                  recordsMade);
    *bytesUsed = *recordsMade * static_cast<uint32_t>(sizeof(NlpWordRecord));
    if (status == NLP_RC_END) return NLP_RC_OK;
    if (status == NLP_RC_FULL) {
        *more = 1;
        return *recordsMade != 0 ? NLP_RC_OK : NLP_RC_BUFFER_TOO_SMALL;
    }
    return status;
}

uint16_t TokRunTextMode(NlpSession& session, NlpRequest& request) {
    request.outputUsed = 0;
    request.count = 0;
    const bool continuation = request.continuation == 1;
    if (!continuation) {
        session.savedInputForm = request.inputForm;
        session.savedVerifySwitch = request.verifySwitch;
        session.savedNextWordClassSwitch = request.nextWordClassSwitch;
    }
    if (request.output == nullptr) return NLP_RC_NO_OUTPUT;
    if (continuation && request.function != NLP_FN_TEXT_CONTINUE) {
        if (request.nextWordClassSwitch != session.savedNextWordClassSwitch) return NLP_RC_SWITCH_CHANGED;
        if (request.verifySwitch != session.savedVerifySwitch) return NLP_RC_OPTION_CHANGED;
    }
    const bool keepState = continuation || request.nextWordOption != 0;

    uint32_t made = 0;
    uint32_t used = 0;
    uint8_t more = 0;
    uint16_t status = TokCollectWords(session, continuation, keepState, request.words, request.wordCount,
                                      request.output, request.outputSize, &made, &used, &more);
    request.outputUsed = used;
    request.count = made;
    request.moreToCome = more;
    if (made == 0 || status != NLP_RC_OK || request.function == NLP_FN_TEXT_CONTINUE) return status;

    // The word operation runs on the records in the output buffer.
    NlpRequest words = request;
    words.words = reinterpret_cast<NlpWordRecord*>(request.output);
    words.wordCount = static_cast<uint16_t>(made);
    words.nextWordOption = keepState ? 1 : 0;
    words.inputForm = NLP_FORM_WORD_LIST;
    if (request.function == NLP_FN_VERIFY) {
        status = WrdOpVerify(session, words, NLP_FORM_TEXT);
        request.stopHandle = words.stopHandle;
    } else {
        status = WrdOpPhraseLookup(session, words);
    }
    // A word operation that fails leaves nothing to continue.
    if (status != NLP_RC_OK && status != NLP_RC_NOT_FOUND && status != NLP_RC_PARTIAL) request.moreToCome = 0;
    return status;
}

}  // namespace nlp
