// The lazy token stream of tokenisation (module qomzts0a): reads a token
// from the text source only when a walk reaches the end of the chain, and
// remembers the cursor state after each token it reads. Called by the
// sentence splitter (tokenise/sentence.cpp) and the tokenisation driver
// (tokenise/driver.cpp).
#include "tokenise/stream.h"

#include "base/session.h"
#include "tokenise/scanner.h"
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

bool TokStateAfter(const TokStream& stream, TokenId token, CursorState* state) {
    auto it = stream.stateAfter.find(token);
    if (it == stream.stateAfter.end()) return false;
    *state = it->second;
    return true;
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
            stream.stateAfter[pending.token] = after;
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
            status = TokReadToken(stream, &next);
            if (status != NLP_RC_OK) return status;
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
