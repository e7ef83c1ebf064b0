// The lazy token stream of tokenisation (module qomzts0a): reads a token
// from the text source only when a walk reaches the end of the chain, and
// remembers the cursor state after each token it reads. Called by the
// sentence splitter (core/sentence.cpp) and the tokenisation driver
// (core/tokenise.cpp).
#include "core/token_stream.h"

#include <algorithm>
#include <new>

#include "core/session.h"
#include "core/tokeniser.h"
#include "dict/word_engine.h"

namespace nlp {

namespace {

bool SameState(const CursorState& a, const CursorState& b) {
    return a.segment == b.segment && a.offset == b.offset && a.lastChar == b.lastChar && a.flags == b.flags;
}

uint16_t NoPhrase(NlpSession&, const NlpWordRecord&, TokenId, TokenId, uint16_t, const uint8_t*, TokStream&,
                  TokenId* phraseEnd) {
    *phraseEnd = 0;
    return NLP_RC_NOT_AVAILABLE;
}

constexpr TokAbbrevLookups kBuiltLookups{NoPhrase, WrdVerifyOneWord};
TokAbbrevLookups g_lookups = kBuiltLookups;

}  // namespace

void TokSetAbbrevLookupsForTest(const TokAbbrevLookups& lookups) { g_lookups = lookups; }
void TokResetAbbrevLookupsForTest() { g_lookups = kBuiltLookups; }
const TokAbbrevLookups& TokCurrentAbbrevLookups() { return g_lookups; }

namespace {

const TokReadMark* MarkOf(const TokStream& stream, TokenId token) {
    const size_t at = token >> 1;
    if (token == 0 || at >= stream.markOf.size() || stream.markOf[at] == 0) return nullptr;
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
            if (at < stream.markOf.size()) stream.markOf[at] = 0;
            return true;
        }
        // A pool never holds more nodes than a u16 can count, so the index
        // fits; marks of freed tokens stay behind until the pool is laid out
        // again.
        if (stream.marks.size() >= 0xFFFF) {
            stream.marks.clear();
            std::fill(stream.markOf.begin(), stream.markOf.end(), 0);
        }
        if (at >= stream.markOf.size()) stream.markOf.resize(std::max<size_t>(at + 1, stream.markOf.size() * 2), 0);
        stream.marks.push_back(*mark);
        stream.markOf[at] = static_cast<uint16_t>(stream.marks.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void TokForgetAll(TokStream& stream) {
    stream.marks.clear();
    std::fill(stream.markOf.begin(), stream.markOf.end(), 0);
}

uint16_t TokReadToken(TokStream& stream, TokenId* out) {
    *out = 0;
    NlpSession& session = *stream.session;
    TextSource& source = *stream.source;
    const CharCursorOps& ops = source.ops;
    if (source.cursor == nullptr) return NLP_RC_NO_TEXT;
    session.tokeniserFlag = 0;  // token mode
    for (;;) {
        SegmentCursor& cursor = *source.cursor;
        if (ops.atEnd(cursor)) return NLP_RC_END;
        CursorState before{};
        ops.save(cursor, &before);
        const uint8_t unit = ops.unit(cursor);
        TokPending pending{};
        pending.keepFree = stream.keepFree;
        uint16_t status;
        if (unit == kSegmentText) {
            status = TokScanToken(session, source, nullptr, TokNewToken, &pending);
        } else if (unit >= kSegmentMarkerFirst && unit <= kSegmentMarkerLast) {
            status = TokScanMarker(session, source, unit, nullptr, &pending);
        } else {
            return NLP_RC_BAD_SEGMENT;
        }
        if (status == NLP_RC_OK || status == kCursorWidthChanged) {
            CursorState after{};
            ops.save(cursor, &after);
            if (pending.token == 0) {
                // Nothing made (a piece that did not join): read on, unless the
                // cursor did not move.
                if (SameState(before, after)) return ErrInternal(session, kStreamNoProgress);
                continue;
            }
            if (TokAppendToken(session, pending.token) != NLP_RC_OK) {
                TokFreeToken(session, pending.token);
                ops.restore(cursor, before);
                return ErrInternal(session, kStreamLinkBroken);
            }
            const TokReadMark mark{after, before.segment};
            if (!TokRemember(stream, pending.token, &mark)) return NLP_RC_NO_MEMORY;
            *out = pending.token;
            return NLP_RC_OK;
        }
        ops.restore(cursor, before);
        if (pending.token != 0) TokFreeToken(session, pending.token);
        return status;
    }
}

uint16_t TokStreamNext(TokStream& stream, TokenId from, uint16_t kindFilter, TokenId* out) {
    *out = 0;
    NlpSession& session = *stream.session;
    TokenId current = from;
    for (;;) {
        TokenId next = 0;
        uint16_t status = TokGetNext(session, current, &next);
        if (status == NLP_RC_END) {
            // A read may append more than one token (the words of a Thai
            // span): go on with the first of them.
            TokenId read = 0;
            status = TokReadToken(stream, &read);
            if (status != NLP_RC_OK) return status;
            if (TokGetNext(session, current, &next) != NLP_RC_OK) return ErrInternal(session, kStreamLinkBroken);
        } else if (status != NLP_RC_OK) {
            return ErrInternal(session, kStreamLinkBroken);
        }
        TokenNode node{};
        if (!TokLoad(session, next, &node)) return ErrInternal(session, kStreamLinkBroken);
        current = next;
        if (node.kind == kTokKindShift) continue;
        if (kindFilter != 0 && node.kind != kindFilter) continue;
        *out = next;
        return NLP_RC_OK;
    }
}

}  // namespace nlp
