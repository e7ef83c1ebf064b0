// The lazy token stream of tokenisation (module qomzts0a): reads a token
// from the text source only when a walk reaches the end of the chain, and
// remembers the cursor state after each token it reads. Called by the
// sentence splitter (tokenise/sentence.cpp) and the tokenisation driver
// (tokenise/driver.cpp).
#include "tokenise/stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/session.h"
#include "base/test_hooks.h"
#include "dict/word_engine.h"
#include "tokenise/scanner.h"

namespace nlp {

namespace {

bool SameState(const CursorState& a, const CursorState& b) {
    return a.segment == b.segment && a.offset == b.offset && a.lastChar == b.lastChar && a.flags == b.flags;
}

constexpr TokAbbrevLookups kBuiltLookups{TokLookupStoredPhrase, WrdVerifyOneWord};
NLP_TEST_WRITABLE TokAbbrevLookups g_lookups = kBuiltLookups;

}  // namespace

#ifdef NLP_TEST_HOOKS
void TokSetAbbrevLookupsForTest(const TokAbbrevLookups& lookups) { g_lookups = lookups; }
void TokResetAbbrevLookupsForTest() { g_lookups = kBuiltLookups; }
#endif
const TokAbbrevLookups& TokCurrentAbbrevLookups() { return g_lookups; }

namespace {

const TokReadMark* MarkOf(const TokStream& stream, TokenId token) {
    const size_t at = token >> 1;
    if (token == 0 || at >= stream.markOfSize || stream.markOf[at] == 0) return nullptr;
    return &stream.marks[stream.markOf[at] - 1u];
}

}  // namespace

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
    const size_t at = token >> 1;
    try {
        if (mark == nullptr) {
            if (at < stream.markOfSize) stream.markOf[at] = 0;
            return true;
        }
        // A pool never holds more nodes than a u16 can count, so the index
        // fits; marks of freed tokens stay behind until the pool is laid out
        // again.
        if (stream.marks.size() >= 0xFFFF) TokForgetAll(stream);
        if (at >= stream.markOfSize) {
            // Ids are pool offsets and a request reads its tokens from the
            // front of the pool, so the table grows by doubling up to room
            // for every id of the pool: a short request clears a short table.
            const size_t poolIds = (TokPoolCapacity(*stream.session) + sizeof(TokenPoolHeader)) / 2 + 1;
            const size_t ids = std::max(at + 1, std::min(poolIds, std::max<size_t>(2 * stream.markOfSize, 1024)));
            std::unique_ptr<uint16_t[]> table(new uint16_t[ids]);
            std::memset(table.get(), 0, ids * sizeof(uint16_t));
            if (stream.markOfSize != 0) std::memcpy(table.get(), stream.markOf.get(), stream.markOfSize * sizeof(uint16_t));
            stream.markOf = std::move(table);
            stream.markOfSize = ids;
            if (stream.marks.capacity() < 1024) stream.marks.reserve(1024);
        }
        stream.marks.push_back(*mark);
        stream.markOf[at] = static_cast<uint16_t>(stream.marks.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void TokForgetAll(TokStream& stream) {
    stream.marks.clear();
    if (stream.markOfSize != 0) std::memset(stream.markOf.get(), 0, stream.markOfSize * sizeof(uint16_t));
}

uint16_t TokReadToken(TokStream& stream, TokenId* out) {
    *out = 0;
    NlpSession& session = *stream.session;
    TextSource& source = *stream.source;
    if (source.cursor == nullptr) return NLP_RC_NO_TEXT;
    session.tokeniserFlag = 0;  // token mode
    stream.ahead.made = 0;      // set again when the token comes from a cut
    for (;;) {
        // The segment-list cursor, read in line (its call-backs answer the same).
        SegmentCursor& cursor = *source.cursor;
        if (cursor.current == cursor.end) return NLP_RC_END;
        const CursorState before = ChrCursorState(cursor);
        const uint8_t unit = ChrCursorUnit(cursor);
        TokPending pending{};
        pending.keepFree = stream.keepFree;
        uint16_t status;
        if (unit == NLP_SEGMENT_TEXT) {
            status = TokScanTokenAhead(session, source, stream.ahead, &pending);
        } else if (unit >= NLP_SEGMENT_MARKER_FIRST && unit <= NLP_SEGMENT_MARKER_LAST) {
            status = TokScanMarker(session, source, unit, nullptr, &pending);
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
            if (TokAppendToken(session, pending.token) != NLP_RC_OK) {
                TokFreeToken(session, pending.token);
                source.ops.restore(cursor, before);
                return ErrInternal(session, kStreamLinkBroken);
            }
            const TokReadMark mark{after, before.segment};
            if (!TokRemember(stream, pending.token, &mark)) return NLP_RC_NO_MEMORY;
            *out = pending.token;
            return NLP_RC_OK;
        }
        source.ops.restore(cursor, before);
        if (pending.token != 0) TokFreeToken(session, pending.token);
        return status;
    }
}

namespace {

// ReadCutAfter's answer when no cut made ahead begins at the cursor.
constexpr uint16_t kNoCut = 0x8102;

// TokReadToken's road for a token cut ahead: when the next cut begins at the
// cursor, makes its token, appends it after `tail` (the chain's last token)
// and remembers it, as TokReadToken would. NLP_RC_OK with *read and its node
// as it stands in the chain; kNoCut when no cut begins at the cursor;
// NLP_RC_FULL, NLP_RC_NO_MEMORY or NLP_RC_INTERNAL as TokReadToken answers.
uint16_t ReadCutAfter(TokStream& stream, TokenId tail, TokenId anchor, TokenId* read, TokenNode* node) {
    NlpSession& session = *stream.session;
    SegmentCursor* cursor = stream.source->cursor;
    if (cursor == nullptr) return kNoCut;
    if (!TokCutStands(stream.ahead, *cursor)) return kNoCut;
    const uint32_t flags = cursor->flags;
    session.tokeniserFlag = 0;  // token mode, as TokReadToken leaves it
    const uint16_t status = TokMakeFromCut(session, *cursor, stream.ahead, read, node);
    if (status != NLP_RC_OK) return status;
    // The cursor states around the cut, as the cursor's save writes them.
    const TokCut& cut = stream.ahead.cuts[stream.ahead.next - 1];
    const uint32_t segment = stream.ahead.segment;
    if (TokAppendToken(session, *read) != NLP_RC_OK) {
        TokFreeToken(session, *read);
        stream.source->ops.restore(*cursor, CursorState{segment, cut.start, cut.before, flags});
        return ErrInternal(session, kStreamLinkBroken);
    }
    const CursorState after = cut.leaves ? CursorState{segment + 1, 0, cut.last, cursor->flags}
                                         : CursorState{segment, cut.end, cut.last, cursor->flags};
    const TokReadMark mark{after, segment};
    if (!TokRemember(stream, *read, &mark)) return NLP_RC_NO_MEMORY;
    node->prev = tail;
    node->next = anchor;
    return NLP_RC_OK;
}

}  // namespace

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
            status = ReadCutAfter(stream, current, anchor, &read, &loaded);
            if (status == NLP_RC_OK) {
                current = read;
                next = read;
                if (kindFilter != 0 && loaded.kind != kindFilter) continue;
                *out = next;
                if (node != nullptr) *node = loaded;
                return NLP_RC_OK;
            }
            if (status != kNoCut) return status;
            status = TokReadToken(stream, &read);
            if (status != NLP_RC_OK) return status;
            if (read == stream.ahead.made) {
                // Made from a cut and appended after `current`, the end of the
                // chain: its node is known.
                loaded = stream.ahead.madeNode;
                loaded.prev = current;
                loaded.next = anchor;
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

uint16_t TokStreamReadPlain(TokStream& stream, uint32_t limit, TokenId* token, TokenNode* node, uint32_t* count) {
    NlpSession& session = *stream.session;
    const TokenId anchor = TokChainAnchor(session);
    bool tail = node->next == anchor;  // *token ends the chain: what follows is read
    for (;;) {
        // A forced step (see TokStream) also ends where the pool runs low.
        if (*count >= limit || (stream.keepFree != 0 && TokBytesLeft(session) <= stream.keepFree)) {
            return kTokEndAtMarker;
        }
        TokenId next = 0;
        TokenNode loaded{};
        uint16_t status = tail ? ReadCutAfter(stream, *token, anchor, &next, &loaded) : kNoCut;
        if (status == kNoCut) status = TokStreamNext(stream, *token, 0, &next, &loaded);
        if (status == NLP_RC_END) return kTokEndAtMarker;
        if (status != NLP_RC_OK) return status;
        *token = next;
        *node = loaded;
        ++*count;
        if (!TokIsPlain(loaded)) return NLP_RC_OK;
        tail = loaded.next == anchor;
    }
}

}  // namespace nlp
