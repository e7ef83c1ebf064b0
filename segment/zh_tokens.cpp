// The Chinese engine in tokenisation (zh_tokens.h). The engine segments at
// most 511 characters at a time, so longer texts and runs are segmented in
// pieces of kPieceBytes bytes, each of fewer characters than that.
#include "segment/zh_tokens.h"

#include <cstring>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "nlp.h"
#include "segment/chinese.h"
#include "segment/seg_lattice.h"
#include "text/codepage.h"

namespace nlp {

namespace {

constexpr uint32_t kPieceBytes = 510;
constexpr uint8_t kUnmappedA[2] = {0xC8, 0xFE};
constexpr uint8_t kUnmappedB[2] = {0xFE, 0xFE};
constexpr uint16_t kUcs2 = 13488;

bool ChineseCodePage(const NlpSession& session) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr) return false;
    switch (page->codePage) {
        case 935: case 937: case 948: case 950: case 1370: case 1371: case 1381: case 1386: case 1388: return true;
        case kUcs2: return page->variant == kVariantSimplifiedChinese || page->variant == kVariantTraditionalChinese;
        default: return false;
    }
}

// Calls visit(context, start, length) for each segment of bytes [from, to)
// of `text` (readable up to byte `to`), piece by piece; answers the first
// status that is not OK.
template <typename Visit>
uint16_t Segment(const uint8_t* text, uint32_t from, uint32_t to, Visit visit) {
    uint8_t piece[kPieceBytes + 1];
    for (uint32_t at = from; at < to;) {
        // A piece never ends inside a double-byte character (a rest that
        // fits is one piece).
        uint32_t n = to - at;
        if (n > kPieceBytes) {
            n = 0;
            while (at + n < to) {
                const uint32_t step = text[at + n] >= 0x80 && at + n + 1 < to ? 2 : 1;
                if (n + step > kPieceBytes) break;
                n += step;
            }
        }
        // The engine reads up to a NUL: a piece that ends the text where a
        // NUL follows is read where it lies.
        const uint8_t* segmented = text + at;
        if (at + n != to || text[to] != 0) {
            std::memcpy(piece, text + at, n);
            piece[n] = 0;
            segmented = piece;
        }
        ZhSegmentResult result{};  // the cuts alone: no caller reads the tags
        const uint16_t status = ZhMapResult(ZhGetSegments(segmented, 0, &result));
        if (status != NLP_RC_OK) return status;
        // A piece that does not reach the end gives up its last segment, which
        // the edge may have cut; the next piece starts there.
        const bool more = at + n < to;
        const uint32_t count = more && result.count > 1 ? result.count - 1 : result.count;
        uint32_t placed = 0;
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t start = result.starts[k];
            const uint32_t end = k + 1 < result.count ? result.starts[k + 1] : n;
            if (end <= start) continue;
            const uint16_t s = visit(at + start, end - start);
            if (s != NLP_RC_OK) return s;
            placed = end;
        }
        if (placed == 0 || (!more && placed < n)) {
            // What the engine did not segment (after a paragraph break) is one word.
            const uint16_t s = visit(at + placed, n - placed);
            if (s != NLP_RC_OK) return s;
            placed = n;
        }
        at += placed;
    }
    return NLP_RC_OK;
}

}  // namespace

uint16_t ZhTokenizeText(NlpSession& session, const uint8_t* text, uint32_t length, uint16_t classMask,
                        const ZhWordSink& sink) {
    if (!ChineseCodePage(session)) return NLP_RC_NOT_AVAILABLE;
    const auto lock = ZhLockEngine();  // the marks of the check are read while the pieces are segmented
    if (!ZhLoaded()) return NLP_RC_NOT_AVAILABLE;
    if (length == 0) return NLP_RC_OK;
    const bool mark = classMask == kZhMarkDelimiter || classMask == kZhMarkRepeated || classMask == kZhMarkStop;
    if (mark && length < kZhMarkBytes) {
        const uint16_t character = length == 2 && text[0] >= 0x80 ? static_cast<uint16_t>(text[0] << 8 | text[1])
                                                                  : text[0];
        if (sink.following != nullptr) sink.following(sink.context, character);
        return NLP_RC_OK;
    }
    auto* copy = static_cast<uint8_t*>(MemCalloc(1, size_t{length} + 6));
    if (copy == nullptr) return NLP_RC_NO_MEMORY;
    std::memcpy(copy, text, length);
    const CodePageSlot* page = session.currentCodePage;
    if (page->pairToInternal != nullptr) CpConvertDbcsPairs(copy, page->pairToInternal, length);
    // A NUL inside the text ends what the engine sees; the rest is one word.
    const uint32_t seen = static_cast<uint32_t>(std::strlen(reinterpret_cast<char*>(copy)));
    const ZhMarkList* list = nullptr;
    const uint32_t checked = ZhCheckText(copy, kZhCheckOptions, &list);
    uint16_t last = NLP_RC_OK;
    auto plain = [&](uint32_t start, uint32_t n) {
        last = sink.append(sink.context, start, n, false);
        return last;
    };
    uint16_t status = NLP_RC_OK;
    uint32_t at = 0;
    if (checked == ZH_RC_MARKED && list != nullptr) {
        for (const ZhMarkNode* node = list->first; node != nullptr && status == NLP_RC_OK; node = node->next) {
            if (node->offset < at || node->offset + node->length > seen) continue;
            status = Segment(copy, at, node->offset, plain);
            if (status == NLP_RC_OK) status = last = sink.append(sink.context, node->offset, node->length, true);
            at = node->offset + node->length;
        }
    }
    if (status == NLP_RC_OK) status = Segment(copy, at, seen, plain);
    if (status == NLP_RC_OK && seen < length) status = last = sink.append(sink.context, seen, length - seen, false);
    MemFree(copy);
    return status != NLP_RC_OK ? status : last;
}

namespace {

// The cuts of a run on their way to the token store: the run's token, merged
// from its pieces before the first cut, and the lengths of the segments
// before the last, a batch at a time in the caller's `lengths` (kBatch of
// them; only the first `count` are read).
struct RunCuts {
    static constexpr uint32_t kBatch = 64;
    NlpSession& session;
    TokenId* first = nullptr;
    TokenId* last = nullptr;
    uint16_t* lengths = nullptr;
    TokenId token = 0;
    bool merged = false;
    uint32_t count = 0;

    uint16_t Merge() {
        merged = true;
        token = *first;
        if (*first != *last) {
            TokenId joinedLast = 0;
            const uint16_t status = TokMergeRun(session, *first, *last, &token, &joinedLast);
            if (status != NLP_RC_OK) return status;
        }
        *first = token;
        return NLP_RC_OK;
    }

    // Cuts the batch's lengths off the token.
    uint16_t Cut() {
        if (!merged) {
            const uint16_t status = Merge();
            if (status != NLP_RC_OK) return status;
        }
        if (count == 0) return NLP_RC_OK;
        TokenId rest = 0;
        const uint16_t status = TokSplitIntoPieces(session, token, lengths, count, 1, &rest);
        count = 0;
        if (status != NLP_RC_OK) return status;
        token = rest;
        return NLP_RC_OK;
    }

    uint16_t Add(uint16_t length) {
        lengths[count++] = length;
        return count == kBatch ? Cut() : NLP_RC_OK;
    }
};

}  // namespace

uint16_t ZhCutRun(NlpSession& session, TokenId* first, TokenId* last) {
    SesSegBuffers& buffers = *session.segBuffers;
    buffers.recordCount = 0;
    const uint8_t* text = buffers.first;
    const uint32_t length = buffers.runLength;
    auto unmapped = [&](uint32_t start) {
        // Both marks end in the same byte, which few characters end in.
        static_assert(kUnmappedA[1] == kUnmappedB[1]);
        return start + 1 < length && text[start + 1] == kUnmappedA[1] &&
               (text[start] == kUnmappedA[0] || text[start] == kUnmappedB[0]);
    };
    uint16_t lengths[RunCuts::kBatch];
    RunCuts cuts{session, first, last, lengths};
    // The segment before the one in hand is cut off once it is known not to
    // grow: a segment of unmapped characters takes in the next such one.
    bool lastUnmapped = false;
    bool pending = false;
    uint32_t pendingLength = 0;
    auto add = [&](uint32_t start, uint32_t n) -> uint16_t {
        const bool isUnmapped = unmapped(start);
        if (isUnmapped && lastUnmapped && pending) {
            pendingLength += n;
            return NLP_RC_OK;
        }
        lastUnmapped = isUnmapped;
        const uint16_t status = pending ? cuts.Add(static_cast<uint16_t>(pendingLength)) : NLP_RC_OK;
        pending = true;
        pendingLength = n;
        return status;
    };
    const uint16_t status = Segment(text, 0, length, add);
    if (status != NLP_RC_OK) return status;
    const uint16_t cut = cuts.Cut();
    if (cut != NLP_RC_OK) return cut;
    *last = cuts.token;
    return NLP_RC_OK;
}

}  // namespace nlp
