// The Chinese and Japanese post-processors. The Chinese one collects the
// runs of double-byte word tokens and segments each with the lattice
// (seg_lattice.h); the Japanese one is in ja_post.cpp.
#include "segment/post_processors.h"

#include <cstring>

#include "base/memory.h"
#include "base/session.h"
#include "nlp.h"
#include "segment/chinese.h"
#include "segment/seg_lattice.h"
#include "tables/seg_tables.h"

namespace nlp {

namespace {

// The table set and pair conversion of the session's code page; other code
// pages keep the tables chosen before and convert.
void ChooseTables(NlpSession& session, SesSegBuffers& buffers) {
    const uint32_t page = session.currentCodePage != nullptr ? session.currentCodePage->codePage : 0;
    buffers.codePage = static_cast<uint16_t>(page);
    bool gb = false, big5 = false;
    switch (page) {
        case 1381: case 1386: case 1388: case 935: gb = true; break;
        case 950: case 937: case 948: case 1370: case 1371: big5 = true; break;
        default: break;
    }
    buffers.convertPairs = page == 1381 || page == 950 ? 0 : 1;
    if (gb) {
        buffers.pairClasses = kSegPairClassesGb;
        buffers.singleCharacters = kSegSingleCharactersGb;
    } else if (big5) {
        buffers.pairClasses = kSegPairClassesBig5;
        buffers.singleCharacters = kSegSingleCharactersBig5;
    }
}

// Makes room for a run of `length` bytes and its NUL in both text buffers
// and twice as many records: NLP_RC_OK or NLP_RC_NO_MEMORY.
uint16_t GrowRun(SesSegBuffers& buffers, uint32_t length) {
    const uint32_t bytes = length + 2;
    if (bytes <= buffers.capacity) return NLP_RC_OK;
    auto* first = static_cast<uint8_t*>(MemRealloc(buffers.first, bytes));
    if (first == nullptr) return NLP_RC_NO_MEMORY;
    buffers.first = first;
    auto* second = static_cast<uint8_t*>(MemRealloc(buffers.second, bytes));
    if (second == nullptr) return NLP_RC_NO_MEMORY;
    buffers.second = second;
    auto* records = static_cast<uint8_t*>(MemRealloc(buffers.records, size_t{bytes} * 2 * kSegRecordSize));
    if (records == nullptr) return NLP_RC_NO_MEMORY;
    buffers.records = records;
    buffers.capacity = static_cast<uint16_t>(bytes);
    buffers.recordCapacity = static_cast<uint16_t>(bytes * 2);
    return NLP_RC_OK;
}

struct RunWalk {
    NlpSession& session;
    SesSegBuffers& buffers;
    TokenId* callerFirst = nullptr;
    TokenId* callerLast = nullptr;
    uint16_t dictCount = 0;
    const uint8_t* dictIds = nullptr;
    TokenId runFirst = 0;
    TokenId runLast = 0;
    // The Chinese engine's lock, held over the whole walk when the session
    // has a Chinese engine dictionary: each run is segmented without taking it.
    std::unique_lock<std::mutex> engineLock;

    uint16_t Flush() {
        if (buffers.runLength == 0) return NLP_RC_OK;
        TokenId first = runFirst, last = runLast;
        const uint16_t status = SegFlushRun(session, &first, &last, dictCount, dictIds, &engineLock);
        if (status != NLP_RC_OK) return status;
        if (*callerFirst == runFirst) *callerFirst = first;
        if (*callerLast == runLast) *callerLast = last;
        runFirst = runLast = 0;
        return NLP_RC_OK;
    }

    // Appends the text of `token` (whose node the walk holds) to the run.
    uint16_t Append(TokenId token, const TokenNode& node) {
        // A simple token's text is its own: its length is the node's.
        uint16_t length = node.length;
        uint16_t status = (node.flags & NLP_TOK_FLAG_COMPOUND) == 0 ? NLP_RC_OK : TokGetLength(session, token, 1, &length);
        if (status != NLP_RC_OK) return status;
        // The run's offsets and capacities are 16-bit: a run that would grow
        // past its limit is segmented first.
        if (buffers.runLength + length > kSegMaxRunBytes) {
            status = Flush();
            if (status != NLP_RC_OK) return status;
        }
        status = GrowRun(buffers, buffers.runLength + length);
        if (status != NLP_RC_OK) return status;
        uint32_t written = 0;
        uint8_t* to = buffers.first + buffers.runLength;
        const uint32_t room = buffers.capacity - buffers.runLength;
        if ((node.flags & (NLP_TOK_FLAG_COMPOUND | NLP_TOK_FLAG_SHIFT_OUT)) == 0 && node.text != nullptr) {
            // The text of a simple token outside a shift-out section, copied
            // as TokCopyText copies it (which brackets a shifted one).
            written = length < room ? length : room;
            std::memcpy(to, node.text, written);
            if (written < room) to[written] = 0;
        } else {
            status = TokCopyText(session, token, to, room, 1, &written);
            if (status != NLP_RC_OK) return status;
        }
        if (buffers.runLength == 0) runFirst = token;
        runLast = token;
        buffers.runLength = static_cast<uint16_t>(buffers.runLength + written);
        return NLP_RC_OK;
    }
};

}  // namespace

uint16_t ZhPostProcessTokens(NlpSession& session, TokenId* first, TokenId* last, uint16_t dictCount,
                             const uint8_t* dictIds) {
    if (session.segBuffers == nullptr || session.segBuffers->capacity == 0) return NLP_RC_NO_MEMORY;
    SesSegBuffers& buffers = *session.segBuffers;
    ChooseTables(session, buffers);
    if (first == nullptr || *first == 0) return NLP_RC_NO_FIRST_TOKEN;
    if (last == nullptr || *last == 0) return NLP_RC_NO_LAST_TOKEN;
    buffers.runLength = 0;
    RunWalk walk{session, buffers, first, last, dictCount, dictIds, 0, 0,
                 session.chineseEngineBits != 0 ? ZhLockEngine() : std::unique_lock<std::mutex>{}};
    TokenId token = *first;
    TokenNode node{};
    if (!TokLoad(session, token, &node)) return NLP_RC_BAD_TOKEN;
    for (;;) {
        // The next token is read before this one is handled, as TokGetNext
        // reads it; flushing a run changes no field of it that the walk reads.
        const bool atLast = token == *last;
        TokenId next = 0;
        TokenNode nextNode{};
        if (!atLast) {
            next = node.next;
            if (!TokLoad(session, next, &nextNode)) return NLP_RC_BAD_TOKEN;
            if (nextNode.kind == NLP_TOK_KIND_END) return NLP_RC_END;
        }
        uint16_t status = NLP_RC_OK;
        if (node.kind == NLP_TOK_KIND_LINE_END || node.kind == NLP_TOK_KIND_SHIFT) {
            // passed over: the run goes on
        } else if (node.kind == NLP_TOK_KIND_TEXT && (node.flags & NLP_TOK_FLAG_TWO_BYTE) != 0 &&
                   (node.contentClass & 0x0F) == 0) {
            status = walk.Append(token, node);
            if (status == NLP_RC_OK && node.trailingBlanks != 0) status = walk.Flush();
        } else {
            status = walk.Flush();
        }
        if (status != NLP_RC_OK) return status;
        if (atLast) break;
        token = next;
        node = nextNode;
    }
    return walk.Flush();
}

}  // namespace nlp
