// The tokenisation driver (module qomztm0a): opens or resumes the text
// source, runs steps (a token, or a sentence with its post-processing)
// until the text, the step limit or the output buffer ends, keeps the
// checkpoint a continuation call resumes from, and never leaves a partly
// read step in the chain. Called by NlpEntry's Tokenise worker.
#include "tokenise/driver.h"

#include "base/session.h"
#include "text/codepage.h"
#include "tokenise/stage_clock.h"
#include "tokenise/stream.h"

namespace nlp {

namespace stageclock {

constinit thread_local TokStageTimes* t_times [[gnu::tls_model("initial-exec")]] = nullptr;

}  // namespace stageclock

void TokKeepStageTimes(TokStageTimes* times) { stageclock::t_times = times; }

namespace {

// Passed through a step unchanged; any other unexpected status is an
// internal failure.
bool PassesUnchanged(uint16_t status) {
    switch (status) {
        case 11: case 13: case 15: case 19: case 22: case 31: case 35: case 45: case 60: case 62: case 93:
        case 109: case 124: case 126:
            return true;
        default:
            return false;
    }
}

// The cursor state after the step's last token; when the stream did not
// read that token (a head made here), the state after the nearest token
// before it that it read, else `fallback`.
CursorState StepEndState(const TokStream& stream, TokenId last, const CursorState& fallback) {
    CursorState state{};
    TokenId token = last;
    for (uint32_t guard = 0; token != 0 && guard < 4; ++guard) {
        if (TokStateAfter(stream, token, &state)) return state;
        TokenId prev = 0;
        if (TokGetPrev(*stream.session, token, &prev) != NLP_RC_OK) break;
        token = prev;
    }
    return fallback;
}

// The pool of an area of kTokPoolLimit bytes or more: no buffer gives more.
constexpr uint32_t kLargestPool = kTokPoolLimit - sizeof(TokenPoolHeader);

// The first text record without text at or after the cursor's record: the
// one the cursor met when it answered NLP_RC_NO_TEXT, since it walks the
// records in order from there.
const NlpWordRecord* FirstRecordWithoutText(const SegmentCursor& cursor) {
    for (const NlpWordRecord* r = cursor.current; r != nullptr && r < cursor.end; ++r) {
        if (r->kind == NLP_SEGMENT_TEXT && (r->text == nullptr || r->length == 0)) return r;
    }
    return nullptr;
}

struct Driver {
    TokStream& stream;
    NlpRequest& request;
    CursorState checkpoint;
    TokenId anchor = 0;
    uint32_t counter = 0;

    void Restore() { stream.source->ops.restore(*stream.source->cursor, checkpoint); }

    // TokRunStep.
    uint16_t RunStep() {
        NlpSession& session = *stream.session;
        TokenId last = 0;
        uint16_t status;
        if (stream.function == NLP_FN_TOKENIZE) {
            status = TokReadToken(stream, &last);
        } else {
            TokenId head = 0;
            status = TokReadSentence(stream, anchor, &head, &last);
            CursorState end = StepEndState(stream, last, checkpoint);
            if (status == NLP_RC_OK && stream.function == NLP_FN_TOKENIZE_FULL) {
                if (session.postProcessor == nullptr) {
                    status = NLP_RC_NOT_SUPPORTED;
                } else {
                    const TokStageSpan span(&TokStageTimes::postProcess);
                    status = session.postProcessor(session, &head, &last, stream.dictCount, stream.dictIds);
                }
            }
            if (status == NLP_RC_NO_HANDLER) status = NLP_RC_OK;
            if (status == NLP_RC_OK || status == NLP_RC_NO_MATCH) {
                checkpoint = end;
                return Count(status, last);
            }
            if (status != NLP_RC_END) Restore();
            return Result(status);
        }
        if (status == NLP_RC_OK) {
            checkpoint = StepEndState(stream, last, checkpoint);
            return Count(status, last);
        }
        if (status != NLP_RC_END) Restore();
        return Result(status);
    }

    uint16_t Count(uint16_t status, TokenId last) {
        stream.keepFree = 0;  // only the first step of a call may be a forced one
        anchor = last;
        --counter;
        if (counter == 0 && status == NLP_RC_OK) status = NLP_RC_STEP_LIMIT;
        ++request.count;
        if (status == NLP_RC_STEP_LIMIT) stream.source->continuationPending = 1;
        return status;
    }

    uint16_t Result(uint16_t status) {
        if (status == NLP_RC_FULL) {
            stream.source->areaFull = 1;
            stream.source->continuationPending = 1;
            return status;
        }
        if (PassesUnchanged(status)) return status;
        return ErrInternal(*stream.session, kStepUnexpected);
    }
};

uint16_t Drive(NlpSession& session, NlpRequest& request, TokStream& stream, uint8_t* more, uint16_t* firstToken) {
    TextSource& source = *session.textSource;
    const CharCursorOps& ops = source.ops;
    *more = 0;
    *firstToken = 0;
    request.count = 0;
    uint32_t counter = request.stepLimit != 0 ? request.stepLimit : 0xFFFFFFFFu;

    uint16_t status;
    if (request.continuation != 1) {
        if (request.words == nullptr || request.wordCount == 0) return NLP_RC_NO_WORDS;
        const uint32_t shift = request.words[0].groupFlags & 1u;
        source.codePageFlags = (source.codePageFlags & ~1u) | shift;
        source.continuationPending = 0;
        source.areaFull = 0;
        const bool shifts = session.currentCodePage != nullptr && (session.currentCodePage->flags & kCpShiftMode) != 0;
        SegmentCursor* cursor = ops.open(session, source.cursor, request.words, request.wordCount,
                                         shift | (shifts ? kCursorShiftCodePage : 0u));
        if (cursor == nullptr) return NLP_RC_NO_MEMORY;
        source.cursor = cursor;
        ops.save(*cursor, &source.checkpoint);
        status = TokInitPool(session);
    } else {
        if (source.continuationPending == 0 || source.cursor == nullptr) return NLP_RC_NO_CONTINUATION;
        source.continuationPending = 0;
        source.areaFull = 0;
        ops.restore(*source.cursor, source.checkpoint);
        status = TokInitPool(session);
    }

    Driver driver{stream, request, source.checkpoint, TokChainAnchor(session), counter};
    if (status == NLP_RC_OK) {
        while (status == NLP_RC_OK) status = driver.RunStep();
        if (TokFreeChain(session, driver.anchor) != NLP_RC_OK) status = NLP_RC_INTERNAL;
    }
    if (status == NLP_RC_FULL && request.count == 0 && TokPoolCapacity(session) == kLargestPool) {
        // Not even the first step fits in the largest pool (a word of
        // thousands of segments): a bigger buffer cannot help, so the step is
        // made again as a forced one that ends where half the pool is used,
        // and the rest of the text follows in continuation calls.
        TokForgetAll(stream);
        status = TokInitPool(session);
        driver.anchor = TokChainAnchor(session);
        stream.keepFree = TokPoolCapacity(session) / 2;
        while (status == NLP_RC_OK) status = driver.RunStep();
        stream.keepFree = 0;
        if (TokFreeChain(session, driver.anchor) != NLP_RC_OK) status = NLP_RC_INTERNAL;
    }
    if (status == NLP_RC_BUFFER_TOO_SMALL) source.continuationPending = 1;

    if (status != NLP_RC_INTERNAL) {
        if (request.count == 0) {
            if (status == NLP_RC_FULL) {
                status = NLP_RC_BUFFER_TOO_SMALL;
                source.continuationPending = 1;
            }
        } else {
            TokenId first = 0;
            const uint16_t link = TokGetNext(session, TokChainAnchor(session), &first);
            if (link != NLP_RC_OK) status = ErrInternal(session, kStreamLinkBroken);
            *firstToken = first;
        }
        driver.Restore();
    }
    source.checkpoint = driver.checkpoint;

    if (status == NLP_RC_STEP_LIMIT || status == NLP_RC_FULL || status == NLP_RC_BUFFER_TOO_SMALL) {
        *more = 1;
        source.continuationPending = 1;
        if (session.cursorMode == kCursorModeSegmentList && source.cursor != nullptr) {
            request.contRecord = const_cast<NlpWordRecord*>(source.cursor->current);
            request.contText = ops.position(*source.cursor);
        }
    } else {
        *more = 0;
        source.continuationPending = 0;
        if (status == NLP_RC_NO_TEXT && session.cursorMode == kCursorModeSegmentList && source.cursor != nullptr) {
            // Name the text record without text that stopped the request.
            const NlpWordRecord* empty = FirstRecordWithoutText(*source.cursor);
            if (empty != nullptr) {
                request.contRecord = const_cast<NlpWordRecord*>(empty);
                request.contText = empty->text;
            }
        }
    }
    return status;
}

}  // namespace

uint16_t TokRunDriver(NlpSession& session, NlpRequest& request, uint8_t* more, uint16_t* firstToken) {
    *more = 0;
    *firstToken = 0;
    if (session.textSource == nullptr) return NLP_RC_NO_TEXT;
    TokStream stream;
    stream.session = &session;
    stream.source = session.textSource;
    stream.function = request.function;
    stream.records = request.words;
    stream.recordCount = request.wordCount;
    stream.dictCount = request.dictCount > kMaxDicts ? static_cast<uint16_t>(kMaxDicts) : request.dictCount;
    stream.dictIds = request.dicts;
    stream.abbrevRecord = &request.abbrevRecord;
    stream.abbrevSwitch = request.abbrevCheck;
    TokUseSessionMarks(stream);
    uint16_t status;
    {
        const TokStageSpan span(&TokStageTimes::run);
        status = Drive(session, request, stream, more, firstToken);
    }
    // The record named the request's own copy of a word; it never outlives
    // the request.
    request.abbrevRecord.text = nullptr;
    request.abbrevRecord.length = 0;
    return status;
}

}  // namespace nlp
