// The Japanese token post-processor: each finished sentence's token texts
// are joined in their two-byte form, segmented by the engine of a listed
// Japanese dictionary, and the chain is re-cut so that every token is one
// segment, carrying the segment's number, name and flag.
#include <atomic>
#include <cstring>
#include <vector>

#include "base/memory.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/engine_frame.h"
#include "nlp.h"
#include "segment/japanese.h"
#include "segment/post_processors.h"
#include "text/codepage.h"
#include "tokens/token_blocks.h"
#include "tokens/token_cut.h"
#include "tokens/two_byte_text.h"

namespace nlp {

namespace {

constexpr uint16_t kNumberNotAWord = 100;
constexpr uint16_t kClassOther = 8;

bool IsJapaneseCodePage(const CodePageSlot* page) {
    if (page == nullptr) return false;
    switch (page->codePage) {
        case 930: case 932: case 939: case 942: case 943: case 1390: case 1399: return true;
        case NLP_CCSID_UCS2: return page->variant == kVariantJapanese;
        default: return false;
    }
}

#ifdef NLP_TEST_HOOKS
std::atomic<bool> g_frontCutter{true};
bool UseFrontCutter() { return g_frontCutter.load(std::memory_order_relaxed); }
#else
constexpr bool UseFrontCutter() { return true; }
#endif

bool IsSoundMark(uint16_t symbol) { return symbol == kSymbolVoicedMark || symbol == kSymbolSemiVoicedMark; }

// The pieces of the tokens the post-processor reads, kept from one token
// to the next.
struct Scratch {
    std::vector<TokenNode> pieces;
};

// The pieces of a text token's text, as TokTextPieces gives them; a token
// without properties (most are) is its own piece, read from `node`.
bool TextPieces(const NlpSession& session, TokenId token, const TokenNode& node, std::vector<TokenNode>* pieces) {
    if (node.firstProperty == 0 && (node.flags & NLP_TOK_FLAG_COMPOUND) == 0) {
        pieces->assign(1, node);
        return true;
    }
    return TokTextPieces(session, token, NLP_KIND_FILTER_TEXT, pieces);
}

// Bytes of one piece's two-byte form (TokTextToTwoByte's, counted: every
// character two bytes, a sound mark none), blanks after it left out.
uint32_t PieceTwoByteLength(const CodePageSlot& page, const TokenNode& piece) {
    if (piece.text == nullptr) return 0;
    uint32_t n = 0;
    if (page.codePage == NLP_CCSID_UCS2) {
        for (uint32_t i = 0; i + 1 < piece.length; i += 2) {
            const auto c = static_cast<uint16_t>(piece.text[i] << 8 | piece.text[i + 1]);
            if (c != kUcs2VoicedMark && c != kUcs2SemiVoicedMark) n += 2;
        }
    } else if ((piece.flags & NLP_TOK_FLAG_TWO_BYTE) != 0) {
        n += piece.length & ~1u;
    } else {
        for (uint32_t i = 0; i < piece.length; ++i) {
            if (page.symbolTable == nullptr || !IsSoundMark(page.symbolTable[piece.text[i]])) n += 2;
        }
    }
    return n;
}

// Bytes of a token's two-byte form (a blank between components two).
uint16_t TwoByteLength(const NlpSession& session, TokenId token, Scratch& scratch, uint32_t* length) {
    TokenNode node;
    if (!TokLoad(session, token, &node)) return NLP_RC_BAD_TOKEN;
    *length = 0;
    if (node.kind != NLP_TOK_KIND_TEXT) return NLP_RC_OK;
    const std::vector<TokenNode>& pieces = scratch.pieces;
    if (!TextPieces(session, token, node, &scratch.pieces)) return NLP_RC_BAD_TOKEN;
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr) return NLP_RC_OK;
    uint32_t n = 0;
    for (size_t p = 0; p < pieces.size(); ++p) {
        n += PieceTwoByteLength(*page, pieces[p]);
        if (pieces[p].text != nullptr && pieces.size() > 1 && p + 1 < pieces.size()) n += 2u * pieces[p].trailingBlanks;
    }
    *length = n;
    return NLP_RC_OK;
}

uint32_t SoundMarks(const NlpSession& session, const TokenNode& piece) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || page->symbolTable == nullptr) return 0;
    uint32_t marks = 0;
    for (uint32_t i = 0; i < piece.length; ++i) {
        if (IsSoundMark(page->symbolTable[piece.text[i]])) ++marks;
    }
    return marks;
}

// Where `s` bytes of two-byte form end in a piece of a token's text: true
// with the byte offset from the piece's start when they end inside it or
// on its end, else false with *s less the piece's two-byte bytes.
// `segmentText` is the segment's text, whose last `s` bytes fall in the
// piece.
bool OffsetInPiece(const NlpSession& session, const TokenNode& piece, bool ucs2, uint32_t* s,
                   const char* segmentText, size_t textLength, uint32_t* offset) {
    const uint32_t n = piece.length;
    if (ucs2 || (piece.flags & NLP_TOK_FLAG_TWO_BYTE) != 0) {
        if (*s <= n) {
            *offset = *s;
            return true;
        }
        *s -= n;
        return false;
    }
    const uint32_t twoByte = (n - SoundMarks(session, piece)) * 2;
    if (*s > twoByte) {
        *s -= twoByte;
        return false;
    }
    // Each voiced kana of the segment's share came from a letter and its
    // sound mark.
    uint32_t v = 0;
    const uint32_t from = *s <= textLength ? static_cast<uint32_t>(textLength - *s) : 0;
    for (uint32_t i = from; i + 1 < textLength; i += 2) {
        const auto code = static_cast<uint16_t>(static_cast<uint8_t>(segmentText[i]) << 8 |
                                                static_cast<uint8_t>(segmentText[i + 1]));
        if (TokIsVoicedKana(code)) ++v;
    }
    *offset = v + *s / 2;
    return true;
}

bool IsUcs2Session(const NlpSession& session) {
    return session.currentCodePage != nullptr && session.currentCodePage->codePage == NLP_CCSID_UCS2;
}

// Splits `token` after `s` bytes of its two-byte form; the last bytes of
// the segment's text fall in the token.
uint16_t JaSplitToken(NlpSession& session, TokenId token, uint32_t s, TokenId* second, const JaSegment& segment,
                     Scratch& scratch) {
    *second = 0;
    std::vector<TokenNode>& pieces = scratch.pieces;
    if (!TokTextPieces(session, token, NLP_KIND_FILTER_TEXT, &pieces)) return NLP_RC_BAD_TOKEN;
    const bool ucs2 = IsUcs2Session(session);
    const char* const segmentText = segment.text;
    const size_t textLength = segment.length;
    uint32_t o = 0;
    for (size_t p = 0; p < pieces.size(); ++p) {
        const TokenNode& piece = pieces[p];
        const uint32_t blanks = pieces.size() > 1 && p + 1 < pieces.size() ? piece.trailingBlanks : 0;
        uint32_t offset = 0;
        if (OffsetInPiece(session, piece, ucs2, &s, segmentText, textLength, &offset)) {
            return TokSplitToken(session, token, o + offset, 1, second);
        }
        o += piece.length;
        if (blanks != 0) {
            if (s <= 2 * blanks) return TokSplitToken(session, token, o + s / 2, 1, second);
            s -= 2 * blanks;
            o += blanks;
        }
    }
    return NLP_RC_OK;
}

// Where a segment's properties go: a token of the chain, through the token
// store's calls.
struct ChainToken {
    NlpSession& session;
    TokenId token = 0;
    uint16_t Add(uint16_t code, uintptr_t value, int mode) const {
        return TokAddProperty(session, token, code, value, mode);
    }
    uint16_t AddLast(const TokPropertyValue* values, size_t count, size_t* added) const {
        *added = 0;
        for (; *added < count; ++*added) {
            const uint16_t status = Add(values[*added].code, values[*added].value, kTokAddLast);
            if (status != NLP_RC_OK) return status;
        }
        return NLP_RC_OK;
    }
    bool ContentClass(uint16_t* contentClass) const {
        TokenNode node;
        if (!TokLoad(session, token, &node)) return false;
        *contentClass = node.contentClass;
        return true;
    }
    bool AddFlags(uint16_t flags) const {
        TokenNode node;
        if (!TokLoad(session, token, &node)) return false;
        node.flags |= flags;
        return TokStore(session, token, node);
    }
};

// The piece a front cutter cut off last (or the rest it took).
struct CutPiece {
    NlpSession& session;
    TokFrontCutter& cutter;

    uint16_t Add(uint16_t code, uintptr_t value, int mode) const { return cutter.AddProperty(code, value, mode); }
    uint16_t AddLast(const TokPropertyValue* values, size_t count, size_t* added) const {
        // The name is the only owned block, copied just before.
        return cutter.AddLastProperties(values, count, added, true);
    }
    bool ContentClass(uint16_t* contentClass) const {
        *contentClass = cutter.pieceClass();
        return true;
    }
    bool AddFlags(uint16_t flags) const {
        cutter.AddFlags(flags);
        return true;
    }
};

// The segment's number, name and flag, in this order, and a non-word mark
// first for a segment of other characters or of the number that is no word.
template <typename Target>
uint16_t AddSegmentProperties(const Target& target, const JaSegment& segment) {
    TokPropertyValue values[] = {{NLP_TPROP_CLASS_FLAGS, segment.number},
                                 {NLP_TPROP_OWNED_BLOCK, 0},
                                 {NLP_TPROP_SEGMENT_MARK, segment.flag}};
    size_t added = 0;
    uint16_t status = NLP_RC_OK;
    // The name goes on the token as a copy in a block its property owns.
    const size_t nameLength = segment.nameLength;
    auto* name = static_cast<char*>(TokTakeBlock(target.session, nameLength + 1));
    if (name == nullptr) {
        // The number goes on the token all the same.
        status = target.AddLast(values, 1, &added);
        return status != NLP_RC_OK ? status : NLP_RC_NO_MEMORY;
    }
    std::memcpy(name, segment.name, nameLength + 1);
    values[1].value = reinterpret_cast<uintptr_t>(name);
    status = target.AddLast(values, 3, &added);
    if (status != NLP_RC_OK) {
        if (added < 2) TokGiveBackBlock(target.session, name);  // no node took the name over
        return status;
    }
    uint16_t contentClass = 0;
    if (!target.ContentClass(&contentClass)) return NLP_RC_BAD_TOKEN;
    if ((contentClass & 0x0F) == kClassOther || segment.number == kNumberNotAWord) {
        status = target.Add(NLP_TPROP_NON_WORD, 0, kTokAddFirst);
        if (status != NLP_RC_OK) return status;
        if (!target.AddFlags(NLP_TOK_FLAG_NON_WORD)) return NLP_RC_BAD_TOKEN;
    }
    return NLP_RC_OK;
}

// Where the segments walk stands: the segment to apply and the token it
// begins in, with that token's two-byte length.
struct SegmentWalk {
    const JaSegment* segment = nullptr;
    TokenId token = 0;
    uint32_t length = 0;
};

enum class CutEnd { kDone, kGoOn, kFallBack };

// Cuts a simple token without properties, in the chain, along the segments
// from walk->segment on that it holds, each piece taking its segment's
// properties as it is cut off: what JaSplitToken and AddSegmentProperties
// do a segment at a time, with the same nodes taken in the same order.
// kDone: the segments or the run are done (status tells how); kGoOn: the
// token's last piece took its segment and walk->token is the next token;
// kFallBack: walk->segment reaches past the rest, or the rest has no two-
// byte form left, and walk->token is the rest (its node final), for the
// segment-at-a-time road.
CutEnd CutAlongSegments(NlpSession& session, TokFrontCutter& cutter, SegmentWalk* walk, TokenId* last,
                        uint16_t* status) {
    *status = NLP_RC_OK;
    const bool ucs2 = IsUcs2Session(session);
    for (;;) {
        const JaSegment& segment = *walk->segment;
        const size_t textLength = segment.length;
        auto s = static_cast<uint32_t>(textLength);
        if (s == walk->length) {
            cutter.TakeRest();
            *status = AddSegmentProperties(CutPiece{session, cutter}, segment);
            if (*status != NLP_RC_OK || cutter.piece() == *last) return CutEnd::kDone;
            *status = TokGetNext(session, cutter.piece(), &walk->token);
            if (*status != NLP_RC_OK) {
                if (*status == NLP_RC_END) *status = NLP_RC_OK;
                return CutEnd::kDone;
            }
            walk->segment = segment.next;
            return walk->segment != nullptr ? CutEnd::kGoOn : CutEnd::kDone;
        }
        uint32_t offset = 0;
        if (s > walk->length || !OffsetInPiece(session, cutter.restNode(), ucs2, &s, segment.text, textLength, &offset)) {
            cutter.Finish();
            walk->token = cutter.rest();
            return CutEnd::kFallBack;
        }
        const TokenId rest = cutter.rest();
        *status = cutter.Cut(offset);
        if (*status != NLP_RC_OK) return CutEnd::kDone;
        if (rest == *last) *last = cutter.rest();
        *status = AddSegmentProperties(CutPiece{session, cutter}, segment);
        if (*status != NLP_RC_OK) return CutEnd::kDone;
        walk->segment = segment.next;
        if (walk->segment == nullptr) return CutEnd::kDone;
        walk->length = session.currentCodePage != nullptr
                           ? PieceTwoByteLength(*session.currentCodePage, cutter.restNode())
                           : 0;
        if (walk->length == 0) {
            cutter.Finish();
            walk->token = cutter.rest();
            return CutEnd::kFallBack;
        }
    }
}

uint16_t JaApplySegments(NlpSession& session, const JaSegment* chain, TokenId* first, TokenId* last,
                         Scratch& scratch) {
    SegmentWalk walk{chain, *first, 0};
    bool lengthKnown = false;
    while (walk.segment != nullptr) {
        const JaSegment* segment = walk.segment;
        TokenId& t = walk.token;
        uint32_t& l = walk.length;
        uint16_t status = NLP_RC_OK;
        if (!lengthKnown) status = TwoByteLength(session, t, scratch, &l);
        lengthKnown = false;
        while (status == NLP_RC_OK && l == 0) {
            if (t == *last) return NLP_RC_OK;
            status = TokGetNext(session, t, &t);
            if (status == NLP_RC_OK) status = TwoByteLength(session, t, scratch, &l);
        }
        if (status != NLP_RC_OK) return status;
        const uint32_t s = segment->length;
        if (s <= l && UseFrontCutter()) {
            TokFrontCutter cutter(session, t);
            if (cutter && cutter.linked()) {
                switch (CutAlongSegments(session, cutter, &walk, last, &status)) {
                    case CutEnd::kDone: return status;
                    case CutEnd::kGoOn: continue;
                    case CutEnd::kFallBack: break;
                }
                if (walk.segment != segment) {
                    // The rest begins the segment; its length is known
                    // unless it has none.
                    lengthKnown = l != 0;
                    continue;
                }
            }
        }
        if (s < l) {
            TokenId second = 0;
            status = JaSplitToken(session, t, s, &second, *segment, scratch);
            if (status != NLP_RC_OK) return status;
            if (t == *last && second != 0) *last = second;
        }
        while (s > l && t != *last) {
            TokenId next = 0;
            status = TokGetNext(session, t, &next);
            if (status != NLP_RC_OK) return status;
            uint32_t ln = 0;
            status = TwoByteLength(session, next, scratch, &ln);
            if (status != NLP_RC_OK) return status;
            if (l + ln > s) {
                TokenId second = 0;
                status = JaSplitToken(session, next, s - l, &second, *segment, scratch);
                if (status != NLP_RC_OK) return status;
                if (next == *last && second != 0) *last = second;
            }
            const bool nextWasLast = next == *last;
            const bool wasFirst = t == *first;
            TokenId joined = 0;
            status = TokJoinTokens(session, t, next, &joined);
            if (status != NLP_RC_OK) return status;
            if (wasFirst) *first = joined;
            if (nextWasLast) *last = joined;
            t = joined;
            status = TwoByteLength(session, t, scratch, &l);
            if (status != NLP_RC_OK) return status;
        }
        status = AddSegmentProperties(ChainToken{session, t}, *segment);
        if (status != NLP_RC_OK) return status;
        if (t == *last) break;
        status = TokGetNext(session, t, &t);
        if (status != NLP_RC_OK) return status == NLP_RC_END ? NLP_RC_OK : status;
        walk.segment = segment->next;
    }
    return NLP_RC_OK;
}

}  // namespace

uint16_t JaFindContext(NlpSession& session, uint16_t dictCount, const uint8_t* dictIds, JaContext** context) {
    *context = nullptr;
    for (uint16_t i = 0; i < dictCount; ++i) {
        const uint8_t handle = dictIds[i];
        if (handle == 0 || handle > kMaxDicts) return NLP_RC_BAD_DICT;
        const DictSlot& slot = session.dicts[handle - 1];
        if ((slot.open & kSlotOpen) == 0) return NLP_RC_BAD_DICT;
        const DictDescriptor* d = slot.descriptor;
        if (slot.kind == NLP_DICT_KIND_DIC && slot.languageId == NLP_LANG_JAPANESE && d != nullptr && d->engineOpen &&
            &DicEngineOps(DicLanguageIndexOf(*d)) == &kJapaneseEngine) {
            *context = static_cast<JaContext*>(d->engineData);
        }
    }
    return *context != nullptr ? NLP_RC_OK : NLP_RC_NO_ENTRY;
}

namespace {

// Whether a text token is a word of single-byte Latin characters, digits
// or punctuation (no double-byte character, no half-width katakana): the
// lattice does not cut it or join it to its neighbours.
bool IsSingleByteWord(const NlpSession& session, TokenId token, const TokenNode& node,
                      std::vector<TokenNode>* pieces) {
    if (node.kind != NLP_TOK_KIND_TEXT || !TextPieces(session, token, node, pieces)) return false;
    const bool ucs2 = session.currentCodePage != nullptr && session.currentCodePage->codePage == NLP_CCSID_UCS2;
    bool any = false;
    for (const TokenNode& piece : *pieces) {
        if (piece.text == nullptr) continue;
        if (ucs2) {
            for (uint32_t i = 0; i + 1 < piece.length; i += 2) {
                if (piece.text[i] != 0) return false;
                any = true;
            }
        } else {
            if ((piece.flags & NLP_TOK_FLAG_TWO_BYTE) != 0) return false;
            for (uint32_t i = 0; i < piece.length; ++i) {
                if (piece.text[i] >= 0x80) return false;
                any = true;
            }
        }
    }
    return any;
}

// Segments the text tokens from `first` to `last` as one text and re-cuts
// them along the segments; `whole` keeps the range one token (a single-byte
// word), which takes the first segment's properties.
uint16_t SegmentRange(NlpSession& session, JaContext& context, TokenId* first, TokenId* last, bool whole,
                      uint16_t dictCount, const uint8_t* dictIds, Scratch& scratch) {
    uint16_t status = TokJoinRangeText(session, *first, *last);
    if (status != NLP_RC_OK) return status;
    SesTextBuffer& text = *session.textBuffer;
    JaFoldFullWidth(text.buffer, text.used);
    JaSegment* chain = JaSegmentText(text.buffer, text.used, dictCount, dictIds, context, session, &status);
    if (status == NLP_RC_OK && chain != nullptr) {
        if (!whole) {
            status = JaApplySegments(session, chain, first, last, scratch);
        } else if (TokFrontCutter cutter(session, *first); cutter && UseFrontCutter()) {
            cutter.TakeRest();
            status = AddSegmentProperties(CutPiece{session, cutter}, *chain);
        } else {
            status = AddSegmentProperties(ChainToken{session, *first}, *chain);
        }
    }
    JaFreeSegments(context, chain);
    return status;
}

}  // namespace

uint16_t JaPostProcessTokens(NlpSession& session, TokenId* first, TokenId* last, uint16_t dictCount,
                             const uint8_t* dictIds) {
    if (!IsJapaneseCodePage(session.currentCodePage)) return NLP_RC_NOT_AVAILABLE;
    JaContext* context = nullptr;
    uint16_t status = JaFindContext(session, dictCount, dictIds, &context);
    if (status != NLP_RC_OK) return status;
    if (session.textBuffer == nullptr) return NLP_RC_NO_MEMORY;
    session.textBuffer->context = context;
    if (first == nullptr || *first == 0) return NLP_RC_NO_FIRST_TOKEN;
    if (last == nullptr || *last == 0) return NLP_RC_NO_LAST_TOKEN;
    // The sentence is segmented in runs: the text tokens between blanks and
    // tokens of other kinds, each single-byte word a run by itself, so that
    // no segment crosses a blank or cuts such a word.
    Scratch scratch;
    std::vector<TokenNode>& pieces = scratch.pieces;
    TokenId t = *first;
    for (;;) {
        TokenNode node;
        if (!TokLoad(session, t, &node)) return NLP_RC_BAD_TOKEN;
        TokenId runFirst = t, runLast = t;
        bool whole = false;
        if (node.kind == NLP_TOK_KIND_TEXT) {
            whole = IsSingleByteWord(session, t, node, &pieces);
            // A run goes on over the text tokens that follow without a blank.
            while (!whole && runLast != *last && node.trailingBlanks == 0) {
                TokenId next = 0;
                TokenNode nextNode;
                if (TokGetNext(session, runLast, &next) != NLP_RC_OK || !TokLoad(session, next, &nextNode)) break;
                if (nextNode.kind != NLP_TOK_KIND_TEXT || IsSingleByteWord(session, next, nextNode, &pieces)) break;
                runLast = next;
                node = nextNode;
            }
            const bool wasFirst = runFirst == *first, wasLast = runLast == *last;
            status = SegmentRange(session, *context, &runFirst, &runLast, whole, dictCount, dictIds, scratch);
            if (status != NLP_RC_OK) return status;
            if (wasFirst) *first = runFirst;
            if (wasLast) *last = runLast;
        }
        if (runLast == *last) return NLP_RC_OK;
        if (TokGetNext(session, runLast, &t) != NLP_RC_OK) return NLP_RC_OK;
    }
}

#ifdef NLP_TEST_HOOKS
void JaEnableFrontCutterForTest(bool enabled) { g_frontCutter.store(enabled, std::memory_order_relaxed); }
#endif

}  // namespace nlp
