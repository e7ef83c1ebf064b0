// The lazy token stream of tokenisation (module qomzts0a): reads a token
// from the text source only when a walk reaches the end of the chain, and
// remembers the cursor state after each token it reads. Called by the
// sentence splitter (tokenise/sentence.cpp) and the tokenisation driver
// (tokenise/driver.cpp).
#include "tokenise/stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "base/session.h"
#include "base/test_hooks.h"
#include "dict/word_engine.h"
#include "tokenise/scanner.h"
#include "tokenise/scanner_internal.h"
#include "tokenise/stage_clock.h"

namespace nlp {

namespace {

bool SameState(const CursorState& a, const CursorState& b) {
    return a.segment == b.segment && a.offset == b.offset && a.lastChar == b.lastChar && a.flags == b.flags;
}

constexpr TokAbbrevLookups kBuiltLookups{TokLookupStoredPhrase, WrdVerifyOneWord};
NLP_TEST_WRITABLE TokAbbrevLookups g_lookups = kBuiltLookups;
#ifdef NLP_TEST_HOOKS
std::atomic<uint32_t> g_thaiCutsRead{0};  // Thai spans made from cuts, counted for tests
#endif

}  // namespace

#ifdef NLP_TEST_HOOKS
void TokSetAbbrevLookupsForTest(const TokAbbrevLookups& lookups) { g_lookups = lookups; }
uint32_t TokThaiCutsReadForTest() { return g_thaiCutsRead.load(std::memory_order_relaxed); }
void TokResetAbbrevLookupsForTest() { g_lookups = kBuiltLookups; }
#endif
const TokAbbrevLookups& TokCurrentAbbrevLookups() { return g_lookups; }

namespace {

const TokReadMark* MarkOf(const TokStream& stream, TokenId token) {
    const TokMarkTables& tables = *stream.marks;
    const size_t at = token >> 1;
    if (token == 0 || at >= tables.markOfSize) return nullptr;
    const uint32_t place = tables.markOf[at];
    if (place == 0 || place > stream.markCount) return nullptr;
    const TokReadMark& mark = tables.marks[place - 1];
    return mark.token == token ? &mark : nullptr;
}

}  // namespace

namespace {

// The session's mark tables with their byte plan, each made on first use;
// null when the tables cannot be made.
TokMarkTables* SessionTables(NlpSession& session) {
    if (session.markTables == nullptr) session.markTables = new (std::nothrow) TokMarkTables;
    TokMarkTables* tables = session.markTables;
    if (tables != nullptr && tables->plan == nullptr) tables->plan.reset(new (std::nothrow) TokBytePlan);
    return tables;
}

}  // namespace

void TokUseSessionMarks(TokStream& stream) {
    TokMarkTables* session = SessionTables(*stream.session);
    if (session != nullptr && !session->inUse) {
        stream.marks = session;
        stream.marks->inUse = true;
    }
    // The cut ahead starts empty; without a plan the cut reads the class
    // table itself.
    TokMarkTables& tables = *stream.marks;
    if (tables.ahead == nullptr) tables.ahead.reset(new (std::nothrow) TokCutAhead);
    if (tables.plan == nullptr) tables.plan.reset(new (std::nothrow) TokBytePlan);
    stream.ahead = tables.ahead.get();
    if (stream.ahead == nullptr) return;
    stream.ahead->record = nullptr;
    stream.ahead->next = 0;
    stream.ahead->count = 0;
    stream.ahead->plan = tables.plan.get();
    stream.ahead->planChecked = nullptr;
}

TokBytePlan* TokSessionBytePlan(NlpSession& session) {
    TokMarkTables* tables = SessionTables(session);
    return tables == nullptr || tables->inUse ? nullptr : tables->plan.get();
}

void TokFreeMarkTables(NlpSession& session) {
    delete session.markTables;
    session.markTables = nullptr;
}

bool TokStateAfter(const TokStream& stream, TokenId token, CursorState* state) {
    const TokReadMark* mark = MarkOf(stream, token);
    if (mark == nullptr) return false;
    *state = mark->after;
    return true;
}

bool TokStartSegment(const TokStream& stream, TokenId token, uint32_t* segment) {
    const TokReadMark* mark = MarkOf(stream, token);
    if (mark == nullptr) return false;
    *segment = mark->startSegment;
    return true;
}

bool TokRemember(TokStream& stream, TokenId token, const TokReadMark* mark) {
    if (token == 0) return true;
    TokMarkTables& tables = *stream.marks;
    const size_t at = token >> 1;
    try {
        if (mark == nullptr) {
            if (at < tables.markOfSize) tables.markOf[at] = 0;
            return true;
        }
        // A pool never holds more nodes than a u16 can count, so the index
        // fits; marks of freed tokens stay behind until the pool is laid out
        // again.
        if (stream.markCount >= TokMarkTables::kMostMarks) TokForgetAll(stream);
        if (at >= tables.markOfSize) {
            // Room for every id a pool can give (ids are its offsets).
            const size_t ids = std::max<size_t>(at + 1, tokstore::kTagCount);
            std::unique_ptr<uint16_t[]> table(new uint16_t[ids]());
            if (tables.markOfSize != 0) std::copy(tables.markOf.get(), tables.markOf.get() + tables.markOfSize, table.get());
            tables.markOf = std::move(table);
            tables.markOfSize = ids;
        }
        if (stream.markCount == tables.capacity) {
            const uint32_t capacity = std::min<uint32_t>(std::max<uint32_t>(2 * tables.capacity, 4096),
                                                         TokMarkTables::kMostMarks);
            std::unique_ptr<TokReadMark[]> marks(new TokReadMark[capacity]);
            std::copy(tables.marks.get(), tables.marks.get() + stream.markCount, marks.get());
            tables.marks = std::move(marks);
            tables.capacity = capacity;
        }
        TokReadMark& kept = tables.marks[stream.markCount++];
        kept = *mark;
        kept.token = token;
        tables.markOf[at] = static_cast<uint16_t>(stream.markCount);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The places by token id stay: none counts once the marks are gone.
void TokForgetAll(TokStream& stream) { stream.markCount = 0; }

namespace {

// ReadCut's answer when no cut stands at the cursor.
constexpr uint16_t kNoCut = 0x8102;

// TokRemember for a token just read, in line while the tables have room
// for it.
inline bool RememberRead(TokStream& stream, TokenId token, const TokReadMark& mark) {
    TokMarkTables& tables = *stream.marks;
    const size_t at = token >> 1;
    if (at < tables.markOfSize && stream.markCount < tables.capacity) {
        TokReadMark& kept = tables.marks[stream.markCount++];
        kept = mark;
        kept.token = token;
        tables.markOf[at] = static_cast<uint16_t>(stream.markCount);
        return true;
    }
    return TokRemember(stream, token, &mark);
}

// What the stream remembers of the token just made from a cut (the one
// before `ahead.next`): the cursor states around it, as the cursor's save
// writes them.
inline bool RememberCut(TokStream& stream, TokenId token, const SegmentCursor& cursor) {
    const TokCut& cut = stream.ahead->cuts[stream.ahead->next - 1];
    const uint32_t segment = stream.ahead->segment;
    const TokReadMark mark{TokStateAfterCut(cut, segment, cursor.flags), segment};
    return RememberRead(stream, token, mark);
}

// Whether the cut at the cursor is a span of Thai text, which the Thai
// splitter makes into words.
inline bool ThaiCutStands(const TokCutAhead& ahead) {
    return ahead.scan.thai && ahead.cuts[ahead.next].length != 0;
}

// The Thai span of the cut at the cursor made into its words and appended,
// as TokReadToken makes a Thai span the general scan reads there: the words
// before the last appended as the splitter makes them, the last one then as
// the token read, the only one the stream remembers (with the cursor state
// after the cut); the cursor then moves past the cut. NLP_RC_OK with *last
// and its node as it stands in the chain; otherwise TokReadToken's answer,
// the cursor and the cuts as they were (the words before the last stay in
// the chain, as they do there).
uint16_t ReadThaiCut(TokStream& stream, SegmentCursor& cursor, TokenId* last, TokenNode* node) {
    NlpSession& session = *stream.session;
    TokCutAhead& ahead = *stream.ahead;
    const TokCut& cut = ahead.cuts[ahead.next];
    const TokSpan span{reinterpret_cast<const uint8_t*>(cursor.current->text) + cut.start, cut.length, cut.blanks,
                       cut.mask, TokCutFlags(ahead.scan, cut), cut.following};
    TokPending pending{};
    pending.keepFree = stream.keepFree;
    const uint16_t status = TokAppendThaiSpan(session, span, &pending, last, node);
    if (*last == 0) {
        // The last word was made pending: appended here.
        if (status != NLP_RC_OK || pending.token == 0) {
            if (pending.token != 0) TokFreeToken(session, pending.token);
            return status != NLP_RC_OK ? status : ErrInternal(session, kStreamNoProgress);
        }
        if (TokAppendToken(session, pending.token) != NLP_RC_OK) {
            TokFreeToken(session, pending.token);
            return ErrInternal(session, kStreamLinkBroken);
        }
        *last = pending.token;
        if (!TokLoad(session, *last, node)) return ErrInternal(session, kStreamLinkBroken);
    } else if (status != NLP_RC_OK) {
        return status;
    }
    ++ahead.next;
    TokMoveCursorPast(cursor, cut, ahead.scan);
#ifdef NLP_TEST_HOOKS
    g_thaiCutsRead.fetch_add(1, std::memory_order_relaxed);
#endif
    return RememberCut(stream, *last, cursor) ? NLP_RC_OK : NLP_RC_NO_MEMORY;
}

// TokCutAheadAtCursor, its time counted as the scan's (tokenise/stage_clock.h).
[[gnu::always_inline]] inline bool CutAhead(NlpSession& session, const SegmentCursor& cursor, TokCutAhead& ahead) {
    const TokStageSpan span(&TokStageTimes::scan);
    return TokCutAheadAtCursor(session, cursor, ahead);
}

// TokReadToken's road for a token of a text segment that the cut serves:
// the token of the cut at the cursor (the rest of the segment is cut first
// when none stands there), made, appended to the chain and remembered.
// NLP_RC_OK with *read and its node as it stands in the chain; kNoCut when
// no cut can be made at the cursor; NLP_RC_FULL, NLP_RC_NO_MEMORY or
// NLP_RC_INTERNAL as TokReadToken answers.
uint16_t ReadCut(TokStream& stream, TokenId* read, TokenNode* node) {
    NlpSession& session = *stream.session;
    SegmentCursor* cursor = stream.source->cursor;
    if (cursor == nullptr || stream.ahead == nullptr) return kNoCut;
    TokCutAhead& ahead = *stream.ahead;
    if (!TokCutStands(ahead, *cursor) && !CutAhead(session, *cursor, ahead)) return kNoCut;
    session.tokeniserFlag = 0;  // token mode, as TokReadToken leaves it
    if (ThaiCutStands(ahead)) {
        const uint16_t status = ReadThaiCut(stream, *cursor, read, node);
        if (status != NLP_RC_OK) return status;
        stream.made = *read;
        stream.madeNode = *node;
        return NLP_RC_OK;
    }
    TokAppender appender(session);
    const uint16_t status = TokAppendFromCut(appender, *cursor, ahead, read, node);
    if (status == NLP_RC_BAD_TOKEN) return ErrInternal(session, kStreamLinkBroken);
    if (status != NLP_RC_OK) return status;
    if (!RememberCut(stream, *read, *cursor)) return NLP_RC_NO_MEMORY;
    stream.made = *read;
    stream.madeNode = *node;
    return NLP_RC_OK;
}

// ReadPlainCuts in a Thai segment: each cut's span made into its words
// (ReadThaiCut), appended at once and then counted one by one as the
// sentence reader walks them, the room checked before each but the first
// as before any token. A cut of blanks alone ends the run (kNoCut with what
// was counted), for ReadCut to make.
uint16_t ReadPlainThaiCuts(TokStream& stream, uint32_t limit, TokenId* token, TokenNode* node, uint32_t* count) {
    NlpSession& session = *stream.session;
    SegmentCursor& cursor = *stream.source->cursor;
    TokCutAhead& ahead = *stream.ahead;
    uint32_t counted = *count;
    uint16_t status = kNoCut;
    TokenId read = 0;
    TokenNode made{};
    while (ahead.next < ahead.count && ThaiCutStands(ahead)) {
        if (counted >= limit || (stream.keepFree != 0 && TokBytesLeft(session) <= stream.keepFree)) {
            status = kTokEndAtMarker;
            break;
        }
        const TokenId before = read != 0 ? read : *token;  // the chain's last token
        TokenId last = 0;
        TokenNode lastNode{};
        status = ReadThaiCut(stream, cursor, &last, &lastNode);
        if (status != NLP_RC_OK) break;
        TokenId word = 0;
        if (TokGetNext(session, before, &word) != NLP_RC_OK) {
            status = ErrInternal(session, kStreamLinkBroken);
            break;
        }
        status = kNoCut;
        for (;;) {
            TokenNode wordNode = lastNode;
            if (word != last && !TokLoad(session, word, &wordNode)) {
                status = ErrInternal(session, kStreamLinkBroken);
                break;
            }
            read = word;
            made = wordNode;
            ++counted;
            if (!TokOnlyCounted(session, word, wordNode)) {
                status = NLP_RC_OK;
                break;
            }
            if (word == last) break;
            if (counted >= limit || (stream.keepFree != 0 && TokBytesLeft(session) <= stream.keepFree)) {
                status = kTokEndAtMarker;
                break;
            }
            word = wordNode.next;
        }
        if (status != kNoCut) break;
    }
    if (counted != *count) {
        *token = read;
        *node = made;
        *count = counted;
    }
    return status;
}

// The cursor, standing in the text segment at `text` in front of the cuts
// read before `cut`, moved past `cut`, which stays in the segment, as their
// moves one by one leave it (TokMoveCursorPast).
inline void MoveCursorWithin(SegmentCursor& cursor, const uint8_t* text, const TokCut& cut, const TokSegmentScan& scan) {
    const uint8_t* position = reinterpret_cast<const uint8_t*>(cursor.position);
    ChrCursorSkipWithin(cursor, static_cast<uint32_t>(text + cut.end - position), cut.last);
    if (scan.width == 0) cursor.flags = cut.pairAfter ? cursor.flags | kCursorPair : cursor.flags & ~kCursorPair;
}

// TokOnlyCounted for the text token `token` just made from a cut (`node`,
// one piece), its first symbol read from `byteSymbols` when given (the
// page's symbols of single-byte text) as TokFirstSymbolOf reads it there.
inline bool OnlyCountedCut(const NlpSession& session, TokenId token, const TokenNode& node,
                           const uint16_t* byteSymbols) {
    if (node.contentClass != NLP_CONTENT_OTHER) return true;
    if (byteSymbols == nullptr || node.length == 0) return TokOnlyCounted(session, token, node);
    return !TokIsEndMarkSymbol(session, byteSymbols[node.text[0]]);
}

// TokStreamReadPlain's road through the cuts that stand at the cursor (the
// text segment it stands in is cut first when none does), with *token ending
// the chain: each cut's token is made, appended and
// remembered as ReadCut does, one after another, while the sentence has
// room (kTokEndAtMarker when it has none) and the tokens are only counted
// (NLP_RC_OK at the first that is not). kNoCut when the cuts run out with
// the last token read only counted; a failure as ReadCut answers it.
uint16_t ReadPlainCuts(TokStream& stream, uint32_t limit, TokenId* token, TokenNode* node, uint32_t* count) {
    NlpSession& session = *stream.session;
    SegmentCursor* cursor = stream.source->cursor;
    if (stream.ahead == nullptr) return kNoCut;
    TokCutAhead& ahead = *stream.ahead;
    // A text segment read on into is cut here, as TokReadToken would cut it.
    if (cursor == nullptr || (!TokCutStands(ahead, *cursor) && !CutAhead(session, *cursor, ahead))) {
        return kNoCut;
    }
    session.tokeniserFlag = 0;  // token mode, as TokReadToken leaves it
    if (ahead.scan.thai) return ReadPlainThaiCuts(stream, limit, token, node, count);
    TokAppender appender(session);
    const uint8_t* const text = reinterpret_cast<const uint8_t*>(cursor->current->text);
    const uint32_t segment = ahead.segment;
    TokMarkTables& marks = *stream.marks;
    TokenNode fields{};
    fields.kind = NLP_TOK_KIND_TEXT;
    // What stays the same for every cut of the segment, read once: the
    // appender writes the token area, which the compiler cannot tell from
    // the stream's and the cut's fields.
    const uint32_t keepFree = stream.keepFree;
    const TokSegmentScan scan = ahead.scan;
    const TokCut* const cuts = ahead.cuts;
    const uint32_t cutCount = ahead.count;
    // The cuts after the one standing at the cursor stand there in turn:
    // each begins where the one before ends, with its last character in
    // front, and none follows one that leaves the segment. The cursor is
    // moved past the cuts read within the segment once, when the run ends
    // (nothing the run calls reads it); the states remembered are the ones
    // each move would leave: the flags stay, but for the width mark of
    // double-byte text.
    const uint16_t twoByte = scan.width == 2 ? NLP_TOK_FLAG_TWO_BYTE : 0;
    const uint32_t flagsBefore = cursor->flags;
    const uint32_t pairless = scan.width == 0 ? flagsBefore & ~kCursorPair : flagsBefore;
    // The symbols of single-byte text, whose cuts hold no lead byte: a
    // token's first symbol is its first byte's.
    const CodePageSlot* page = session.currentCodePage;
    const uint16_t* const byteSymbols = scan.width == 1 && page != nullptr ? page->symbolTable : nullptr;
    const TokCut* within = nullptr;  // the last cut read that stays in the segment, the cursor not yet past it
    uint32_t counted = *count;
    uint16_t status = kNoCut;
    TokenId read = 0;
    for (uint32_t next = ahead.next; next < cutCount; ++next) {
        if (keepFree != 0) appender.EndRun();  // the pool's room is read
        if (counted >= limit || (keepFree != 0 && TokBytesLeft(session) <= keepFree)) {
            status = kTokEndAtMarker;
            break;
        }
        const TokCut& cut = cuts[next];
        fields.trailingBlanks = cut.blanks;
        fields.text = text + cut.start;
        fields.length = cut.length;
        fields.contentClass = cut.mask & 15;
        fields.flags = scan.width != 0 ? twoByte : TokCutFlags(scan, cut);
        TokenId taken = 0;
        status = appender.AppendInRun(fields, &taken);
        if (status == NLP_RC_BAD_TOKEN) status = ErrInternal(session, kStreamLinkBroken);
        if (status != NLP_RC_OK) break;
        read = taken;
        ahead.next = next + 1;
        CursorState after{segment, cut.end, cut.last, pairless};
        if (cut.leaves) {
            if (within != nullptr) MoveCursorWithin(*cursor, text, *within, scan);
            within = nullptr;
            TokMoveCursorPast(*cursor, cut, scan);
            after = TokStateAfterCut(cut, segment, cursor->flags);
        } else {
            within = &cut;
            if (scan.width == 0 && cut.pairAfter) after.flags |= kCursorPair;
        }
        // What the stream remembers of the token (RememberRead, in line).
        const size_t at = read >> 1;
        const uint32_t markCount = stream.markCount;
        if (at < marks.markOfSize && markCount < marks.capacity) {
            TokReadMark& kept = marks.marks[markCount];
            kept.after = after;
            kept.startSegment = segment;
            kept.token = read;
            stream.markCount = markCount + 1;
            marks.markOf[at] = static_cast<uint16_t>(markCount + 1);
        } else {
            const TokReadMark mark{after, segment};
            if (!TokRemember(stream, read, &mark)) {
                status = NLP_RC_NO_MEMORY;
                break;
            }
        }
        ++counted;
        status = kNoCut;
        // The node as it now stands but for its links, which a text token's
        // test does not read (the general test of another width may read
        // the pool).
        if (byteSymbols == nullptr) appender.EndRun();
        if (!OnlyCountedCut(session, read, fields, byteSymbols)) {
            status = NLP_RC_OK;
            break;
        }
    }
    appender.EndRun();
    if (within != nullptr) MoveCursorWithin(*cursor, text, *within, scan);
    if (counted != *count) {
        // The last token read is the appender's last, as it made it.
        *token = read;
        *node = appender.LastNode();
        *count = counted;
    }
    return status;
}

// The blank run after a marker (its token just made in *pending), where the
// text segment it begins is cut ahead: the segment's first cut is that run, as
// the scan inside the segment cuts it (a token of no text and the blanks), made
// and joined to the marker as that scan makes and joins it, and the cuts after
// it stand for the reads that follow, so the line is cut once. kNoCut, with
// nothing changed but the cuts, where the scan would not cut the run so (no cut
// ahead, Thai text, limits the scan checks first): the scan then reads it. Else
// TokScanBlanksAfterMarker's answer.
uint16_t JoinBlanksFromCut(TokStream& stream, TokPending* pending) {
    NlpSession& session = *stream.session;
    SegmentCursor* cursor = stream.source->cursor;
    if (cursor == nullptr || stream.ahead == nullptr) return kNoCut;
    // TokJoinsPending for the marker's token just made: its text is one
    // record's, within the length limit, and it has no blanks.
    if (pending->keepFree != 0 && TokBytesLeft(session) <= pending->keepFree) return kNoCut;
    TokCutAhead& ahead = *stream.ahead;
    if (!CutAhead(session, *cursor, ahead) || ahead.scan.thai) return kNoCut;
    const TokCut& cut = ahead.cuts[ahead.next];
    if (cut.length != 0) return kNoCut;
    const uint8_t* text = reinterpret_cast<const uint8_t*>(cursor->current->text);
    TokMoveCursorPast(*cursor, cut, ahead.scan);
    ++ahead.next;
    const uint16_t flags = TokCutFlags(ahead.scan, cut);
    // The blanks' token and the join taken from the pool in one, where it
    // can give them so.
    const TokenNode blanks{NLP_TOK_KIND_TEXT, cut.blanks, 0, 0, text + cut.start, cut.length,
                           static_cast<uint16_t>(cut.mask & 15), flags, 0};
    TokenId joined = 0;
    if (pending->token != 0 && TokJoinFreshBlanks(session, pending->token, blanks, &joined)) {
        pending->token = joined;
        return NLP_RC_OK;
    }
    const uint16_t status = TokNewToken(session, NLP_TOK_KIND_TEXT, cut.blanks, text + cut.start, cut.mask, cut.length,
                                        cut.following, flags, pending);
    if (status != NLP_RC_OK) {
        ahead.count = 0;
        TokFreeToken(session, pending->token);
        pending->Clear();
    }
    return status;
}

// TokReadToken's road for the marker segment of kind `kind` at the cursor,
// as TokScanMarkerAlone and the blank run's join read it: the cursor moved
// past the marker (TokLeaveMarker); with no blanks after it, the marker's
// token is made at the chain's end by an appender and remembered with the
// state `before` (*appended set; NLP_RC_OK with its node in
// stream.madeNode, or NLP_RC_NO_MEMORY, both TokReadToken's answer as it
// stands); else the token is made in *pending with the blanks joined to it
// (JoinBlanksFromCut, else the scan), answering as TokScanMarker does for
// TokReadToken to link it. NLP_RC_FULL with nothing made when no node is
// left.
uint16_t ReadMarker(TokStream& stream, uint16_t kind, const CursorState& before, TokPending* pending,
                    bool* appended) {
    NlpSession& session = *stream.session;
    TextSource& source = *stream.source;
    const NlpWordRecord& record = *source.cursor->current;
    const uint8_t* text = reinterpret_cast<const uint8_t*>(record.text);
    const uint16_t length = static_cast<uint16_t>(record.length);
    const bool blanksFollow = TokLeaveMarker(session, source, kind);
    if (!blanksFollow) {
        TokAppender appender(session);
        const TokenNode fields{kind, 0, 0, 0, text, length, 0, 0, 0};
        TokenId made = 0;
        const uint16_t status = appender.Append(fields, &made, &stream.madeNode);
        if (status == NLP_RC_OK) {
            *appended = true;
            const TokReadMark mark{ChrCursorState(*source.cursor), before.segment};
            if (!RememberRead(stream, made, mark)) return NLP_RC_NO_MEMORY;
            stream.made = made;
            return NLP_RC_OK;
        }
        if (status == NLP_RC_FULL) return status;
        // No appender: the token is made and linked as any other is.
    }
    if (TokMakeNodeInLine(session, kind, 0, 0, text, length, 0, &pending->token) != NLP_RC_OK) {
        pending->token = 0;
        return NLP_RC_FULL;
    }
    if (!blanksFollow) return NLP_RC_OK;
    const uint16_t status = JoinBlanksFromCut(stream, pending);
    return status != kNoCut ? status : TokScanBlanksAfterMarker(session, source, nullptr, pending);
}

}  // namespace

uint16_t TokReadToken(TokStream& stream, TokenId* out) {
    *out = 0;
    NlpSession& session = *stream.session;
    TextSource& source = *stream.source;
    if (source.cursor == nullptr) return NLP_RC_NO_TEXT;
    session.tokeniserFlag = 0;  // token mode
    stream.made = 0;            // set again when the token comes from a cut or a marker
    for (;;) {
        // The segment-list cursor, read in line (its call-backs answer the same).
        SegmentCursor& cursor = *source.cursor;
        if (cursor.current == cursor.end) return NLP_RC_END;
        const uint8_t unit = ChrCursorUnit(cursor);
        if (unit == NLP_SEGMENT_TEXT) {
            TokenNode node{};
            const uint16_t status = ReadCut(stream, out, &node);
            if (status != kNoCut) return status;
        }
        const CursorState before = ChrCursorState(cursor);
        TokPending pending{};
        pending.keepFree = stream.keepFree;
        uint16_t status;
        if (unit == NLP_SEGMENT_TEXT) {
            status = TokScanToken(session, source, nullptr, TokNewToken, &pending);
        } else if (unit >= NLP_SEGMENT_MARKER_FIRST && unit <= NLP_SEGMENT_MARKER_LAST) {
            bool appended = false;
            status = ReadMarker(stream, unit, before, &pending, &appended);
            if (appended) {
                *out = stream.made;
                return status;
            }
        } else {
            return NLP_RC_BAD_SEGMENT;
        }
        if (status == NLP_RC_OK || status == kCursorWidthChanged) {
            const CursorState after = ChrCursorState(cursor);
            if (pending.token == 0) {
                // Nothing made (a piece that did not join): read on, unless the
                // cursor did not move.
                if (SameState(before, after)) return ErrInternal(session, kStreamNoProgress);
                continue;
            }
            const TokReadMark mark{after, before.segment};
            if (unit != NLP_SEGMENT_TEXT) {
                // A marker's token, linked by an appender: its node is known.
                TokAppender appender(session);
                if (appender.Link(pending.token, &stream.madeNode) == NLP_RC_OK) {
                    if (!RememberRead(stream, pending.token, mark)) return NLP_RC_NO_MEMORY;
                    stream.made = pending.token;
                    *out = pending.token;
                    return NLP_RC_OK;
                }
            }
            if (TokAppendToken(session, pending.token) != NLP_RC_OK) {
                TokFreeToken(session, pending.token);
                source.ops.restore(cursor, before);
                return ErrInternal(session, kStreamLinkBroken);
            }
            if (!TokRemember(stream, pending.token, &mark)) return NLP_RC_NO_MEMORY;
            *out = pending.token;
            return NLP_RC_OK;
        }
        source.ops.restore(cursor, before);
        if (pending.token != 0) TokFreeToken(session, pending.token);
        return status;
    }
}

uint16_t TokStreamNext(TokStream& stream, TokenId from, uint16_t kindFilter, TokenId* out, TokenNode* node) {
    *out = 0;
    NlpSession& session = *stream.session;
    TokenId current = from;
    TokenNode loaded{};
    const TokenId anchor = TokChainAnchor(session);
    for (;;) {
        // The token after `current`, or the end of the chain (the anchor).
        TokenId next = 0;
        TokenNode here{};
        uint16_t status = NLP_RC_INTERNAL;
        if (TokLoad(session, current, &here)) {
            next = here.next;
            status = next == anchor ? NLP_RC_END : NLP_RC_OK;
        }
        if (status == NLP_RC_END) {
            TokenId read = 0;
            status = TokReadToken(stream, &read);
            if (status != NLP_RC_OK) return status;
            if (read == stream.made) {
                // Made from a cut and appended after `current`, the end of the
                // chain: its node is known.
                loaded = stream.madeNode;
            } else if (!TokLoad(session, read, &loaded)) {
                return ErrInternal(session, kStreamLinkBroken);
            }
            if (loaded.prev != current) {
                // The read appended more than one token (the words of a Thai
                // span): go on with the first of them.
                if (TokGetNext(session, current, &next) != NLP_RC_OK || !TokLoad(session, next, &loaded)) {
                    return ErrInternal(session, kStreamLinkBroken);
                }
            } else {
                next = read;
            }
        } else if (status != NLP_RC_OK) {
            return ErrInternal(session, kStreamLinkBroken);
        } else if (!TokLoad(session, next, &loaded)) {
            return ErrInternal(session, kStreamLinkBroken);
        }
        current = next;
        if (loaded.kind == NLP_TOK_KIND_SHIFT) continue;
        if (kindFilter != 0 && loaded.kind != kindFilter) continue;
        *out = next;
        if (node != nullptr) *node = loaded;
        return NLP_RC_OK;
    }
}

namespace {

// Whether the cursor stands on a marker segment, which TokReadToken reads
// without the cut.
inline bool MarkerAtCursor(const TokStream& stream) {
    const SegmentCursor* cursor = stream.source->cursor;
    if (cursor == nullptr) return false;
    const uint8_t unit = ChrCursorUnit(*cursor);
    return unit >= NLP_SEGMENT_MARKER_FIRST && unit <= NLP_SEGMENT_MARKER_LAST;
}

// TokStreamNext from `last`, which ends the chain, with the cursor on a
// marker segment: the token read there (TokReadToken), *next with its node,
// or the first of the tokens the read appended; a shift token is passed by
// as TokStreamNext passes it.
uint16_t ReadMarkerAtEnd(TokStream& stream, TokenId last, TokenId* next, TokenNode* loaded) {
    NlpSession& session = *stream.session;
    TokenId read = 0;
    const uint16_t status = TokReadToken(stream, &read);
    if (status != NLP_RC_OK) return status;
    if (read == stream.made) {
        *loaded = stream.madeNode;
    } else if (!TokLoad(session, read, loaded)) {
        return ErrInternal(session, kStreamLinkBroken);
    }
    *next = read;
    if (loaded->prev != last &&
        (TokGetNext(session, last, next) != NLP_RC_OK || !TokLoad(session, *next, loaded))) {
        return ErrInternal(session, kStreamLinkBroken);
    }
    if (loaded->kind == NLP_TOK_KIND_SHIFT) return TokStreamNext(stream, *next, 0, next, loaded);
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokStreamReadPlain(TokStream& stream, uint32_t limit, TokenId* token, TokenNode* node, uint32_t* count) {
    NlpSession& session = *stream.session;
    const TokenId anchor = TokChainAnchor(session);
    bool tail = node->next == anchor;  // *token ends the chain: what follows is read
    for (;;) {
        if (tail) {
            const uint16_t status = ReadPlainCuts(stream, limit, token, node, count);
            if (status != kNoCut) return status;
        }
        // A forced step (see TokStream) also ends where the pool runs low.
        if (*count >= limit || (stream.keepFree != 0 && TokBytesLeft(session) <= stream.keepFree)) {
            return kTokEndAtMarker;
        }
        TokenId next = 0;
        TokenNode loaded{};
        uint16_t status = kNoCut;
        if (tail && MarkerAtCursor(stream)) {
            status = ReadMarkerAtEnd(stream, *token, &next, &loaded);
        } else if (tail) {
            status = ReadCut(stream, &next, &loaded);
            if (status == NLP_RC_OK && stream.ahead->scan.thai && loaded.prev != *token) {
                // The read appended the words of a Thai span: the first of
                // them comes next.
                if (TokGetNext(session, *token, &next) != NLP_RC_OK || !TokLoad(session, next, &loaded)) {
                    return ErrInternal(session, kStreamLinkBroken);
                }
            }
        }
        if (status == kNoCut && !tail) {
            // The next token stands in the chain already (the words of a
            // span appended at once): it is loaded from the link in *node.
            next = node->next;
            status = TokLoad(session, next, &loaded) ? static_cast<uint16_t>(NLP_RC_OK)
                                                     : ErrInternal(session, kStreamLinkBroken);
            if (status == NLP_RC_OK && loaded.kind == NLP_TOK_KIND_SHIFT) {
                status = TokStreamNext(stream, next, 0, &next, &loaded);
            }
        } else if (status == kNoCut) {
            status = TokStreamNext(stream, *token, 0, &next, &loaded);
        }
        if (status == NLP_RC_END) return kTokEndAtMarker;
        if (status != NLP_RC_OK) return status;
        // A line end's test reads the token before it, which is the one
        // read before when it stands right behind it.
        const bool lineEndBehind = loaded.kind == NLP_TOK_KIND_LINE_END && loaded.prev == *token;
        const uint16_t kindBefore = node->kind;
        *token = next;
        *node = loaded;
        ++*count;
        if (lineEndBehind) {
            if (kindBefore == NLP_TOK_KIND_END || kindBefore == NLP_TOK_KIND_LINE_END) return NLP_RC_OK;
        } else if (!TokOnlyCounted(session, next, loaded)) {
            return NLP_RC_OK;
        }
        tail = loaded.next == anchor;
    }
}

}  // namespace nlp
