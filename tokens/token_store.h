// The token store: token chains laid out in the caller's buffers.
//
// Tokenisation and proof-reading leave their results as chains of token
// nodes, each with a chain of property nodes, inside a token area of the
// session: area A is the output buffer of the current request, area B the
// proof-reading buffer. The host walks them after the request with the token
// accessors. Callers: the tokeniser and the tokenisation driver, the
// recognisers and language handlers, the CJK post-processors, proof-reading
// and the token accessors (tokens/token_accessors.cpp).
//
// The layouts of a token area and its nodes are described in
// tokens/token_layout.h, and how an id is resolved in tokens/token_view.h.
//
// Invariants: a chain is circular through its sentinel. A compound token
// (flag NLP_TOK_FLAG_COMPOUND) begins its property chain with its component
// links, in text order; its other properties follow them. A component token
// is not in the main chain (its links are 0). A compound token's length runs
// from its first component's text to the end of its last component, the
// blanks between included. A property of code NLP_TPROP_OWNED_BLOCK owns the heap
// block its value points to.
#ifndef NLP_TOKENS_TOKEN_STORE_H
#define NLP_TOKENS_TOKEN_STORE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "base/session.h"
#include "nlp.h"
#include "tokens/token_layout.h"
#include "tokens/token_view.h"

namespace nlp {

// Token kinds (NLP_TOK_KIND_*), token flags (NLP_TOK_FLAG_*), kind filters
// (NLP_KIND_FILTER_*) and property codes (NLP_TPROP_*) are in include/nlp.h.

// The bytes that bracket the text of a shift-out section in TokCopyText.
constexpr uint8_t kShiftOutByte = 14;
constexpr uint8_t kShiftInByte = 15;

// Modes of TokAddProperty.
constexpr int kTokAddLast = 0;
constexpr int kTokAddFirst = 1;   // directly after the component links

// TokWalkToKind met the sentence head before a token of the kind.
constexpr uint16_t kTokWalkSentenceStart = 0x8006;

// ---- Pool ---------------------------------------------------------------

// Lays out an empty pool in the active area: counts 0, free lists empty, the
// sentinel alone in the chain; every node of earlier chains is gone, and the
// heap blocks owned by their properties are freed. Answers NLP_RC_OK,
// NLP_RC_NO_BUFFER when the area has no base, NLP_RC_BUFFER_TOO_SMALL when it
// is smaller than kTokMinAreaSize, NLP_RC_NO_MEMORY when the area's node tags
// cannot be made.
uint16_t TokInitPool(NlpSession& session);

// A token node (kPoolTokens) or property node (kPoolProperties) of the
// active area: the head of the kind's free list, else fresh bytes at the used
// offset. Answers 0 when the pool is full. The node's contents are not set.
TokenId TokAllocNode(NlpSession& session, int poolKind);

// Bytes of the active area's pool that nodes and text blocks can still
// take, and what an empty pool of the active area offers (its limit less
// the header).
uint32_t TokBytesLeft(const NlpSession& session);
uint32_t TokPoolCapacity(const NlpSession& session);

// A text block of `bytes` bytes in the active area; answers the address of
// its text, or null when the pool is full.
uint8_t* TokAllocText(NlpSession& session, uint32_t bytes);

// Makes a token with links 0 and no properties. Answers NLP_RC_OK or
// NLP_RC_FULL (*out 0).
uint16_t TokMakeNode(NlpSession& session, uint16_t kind, uint16_t trailingBlanks, uint16_t flags,
                     const uint8_t* text, uint16_t length, uint16_t contentClass, TokenId* out);

// A token node taken as TokMakeNode takes one (the head of the free list,
// else fresh bytes) from the pool at `base` of the active area `area` (with
// the pool's limit): its id, or 0 when the pool is full. Its contents are
// not set.
TokenId TokTakeTokenNode(NlpSession& session, uint8_t* base, uint32_t limit, TokenArea& area);

// Tokens made as TokMakeNode makes them and linked one after another at the
// end of the active area's chain, as TokAppendToken links them: the road of
// the tokeniser, which appends nearly every token it makes. The pool, the
// chain's sentinel and its last token are resolved once, when the appender
// is made; it serves while nothing but its own appends changes the chain,
// and is made again after anything else did; so does its reading of the
// pool's header, while nothing else takes from the pool. All in line, so
// that a loop of appends keeps what it resolved in registers.
class TokAppender {
public:
    [[gnu::always_inline]] explicit TokAppender(NlpSession& session) : session_(session) {
        TokenArea* area = session.activeArea;
        if (area == nullptr || area->base == nullptr) return;
        const uint32_t limit = std::min(area->size, kTokPoolLimit);
        if (limit < kTokMinAreaSize) return;
        sentinel_ = static_cast<TokenId>(kTokSentinelOffset | (area == &session.areaB ? 1 : 0));
        anchor_ = TokView::TokenOf(session, sentinel_);
        if (!anchor_) return;
        lastId_ = anchor_.prev();
        last_ = TokView::TokenOf(session, lastId_);
        if (!last_) return;
        base_ = area->base;
        limit_ = limit;
        area_ = area;
    }

    // False when the chain's sentinel or last token names no node: nothing
    // can be appended.
    explicit operator bool() const { return base_ != nullptr; }

    // Makes a token of `fields` (its links and first property are not read:
    // links to the chain's end, no property) and appends it. NLP_RC_OK with
    // *out and *made (the node as it now stands); NLP_RC_FULL (*out 0,
    // nothing made) when no node is left; NLP_RC_BAD_TOKEN when the appender
    // resolved nothing. The node nearly every token takes, the fresh bytes at
    // the pool's used offset while no freed node waits, is taken here.
    [[gnu::always_inline]] uint16_t Append(const TokenNode& fields, TokenId* out, TokenNode* made) {
        const uint16_t status = Append(fields, out);
        if (status == NLP_RC_OK) {
            *made = fields;
            made->prev = previousId_;
            made->next = sentinel_;
            made->firstProperty = 0;
        }
        return status;
    }

    // The same without the node, which LastNode() reads.
    [[gnu::always_inline]] uint16_t Append(const TokenNode& fields, TokenId* out) {
        *out = 0;
        if (base_ == nullptr) return NLP_RC_BAD_TOKEN;
        uint8_t* tokens = tokstore::KindRecord(base_, kPoolTokens);
        TokenId id = 0;
        if (get16le(tokens + offsetof(TokKindRecord, freeHead)) == 0) {
            const uint32_t offset = TakeFreshBytes(sizeof(TokenNodeLayout));
            if (offset == 0) return NLP_RC_FULL;
            tokstore::AdjustCount(tokens, 1);
            tokstore::TagFreshNode(*area_, offset, tokstore::kTagToken);
            id = static_cast<TokenId>(offset | (sentinel_ & 1));
        } else {
            id = TokTakeTokenNode(session_, base_, limit_, *area_);
            used_ = 0;  // the pool's header is read again at the next take
            if (id == 0) return NLP_RC_FULL;
        }
        return PlaceAtEnd(id, fields, out);
    }

    // Append for a run of appends between which nothing but the appender
    // reads the pool: the bookkeeping of the fresh nodes a run takes (the
    // header's used offset and bytes left, the kind's count, the tags in
    // use, the area's generation, which moves once) is written by EndRun,
    // as the appends one by one would leave it. The first take of the
    // appender, and a node from the free list, end the run and go as
    // Append goes.
    [[gnu::always_inline]] uint16_t AppendInRun(const TokenNode& fields, TokenId* out) {
        *out = 0;
        if (base_ == nullptr) return NLP_RC_BAD_TOKEN;
        uint8_t* tokens = tokstore::KindRecord(base_, kPoolTokens);
        if (used_ == 0 || area_->nodeTags == nullptr || get16le(tokens + offsetof(TokKindRecord, freeHead)) != 0) {
            EndRun();
            return Append(fields, out);
        }
#if defined(NLP_TEST_HOOKS) || !defined(NDEBUG)
        CheckRunHeader();
#endif
        if (sizeof(TokenNodeLayout) > limit_ - used_) return NLP_RC_FULL;
        const uint32_t offset = used_;
        used_ += sizeof(TokenNodeLayout);
        ++runNodes_;
        area_->nodeTags[offset / 2] = tokstore::kTagToken;
        return PlaceAtEnd(static_cast<TokenId>(offset | (sentinel_ & 1)), fields, out);
    }

    // Writes what the run's appends left to write (AppendInRun); before
    // anything else reads the pool.
    [[gnu::always_inline]] void EndRun() {
        if (runNodes_ == 0) return;
#if defined(NLP_TEST_HOOKS) || !defined(NDEBUG)
        CheckRunHeader();
#endif
        tokstore::SetUsedOffset(base_, limit_, used_);
        uint8_t* tokens = tokstore::KindRecord(base_, kPoolTokens);
        put32le(tokens + offsetof(TokKindRecord, count), get32le(tokens + offsetof(TokKindRecord, count)) + runNodes_);
        uint8_t* tags = area_->nodeTags;
        const uint32_t lastTag = (used_ - sizeof(TokenNodeLayout)) / 2;
        if (tokstore::TagsInUse(tags) <= lastTag) tokstore::SetTagsInUse(tags, lastTag + 1);
        ++area_->generation;
        runNodes_ = 0;
    }

    // The node of the chain's last token as it stands: after an Append, the
    // token it made while nothing else has changed it.
    TokenNode LastNode() const { return last_.Decode(); }

    // Links the unattached token `id` that the caller made in the active
    // area at the chain's end, as TokAppendToken links it: NLP_RC_OK with
    // *linked the node as it now stands; NLP_RC_BAD_TOKEN, nothing changed,
    // when the appender resolved nothing or `id` names no token node of the
    // active area (TokAppendToken then answers for it).
    [[gnu::always_inline]] uint16_t Link(TokenId id, TokenNode* linked) {
        if (base_ == nullptr || ((id ^ sentinel_) & 1) != 0 || area_->nodeTags == nullptr) return NLP_RC_BAD_TOKEN;
        const uint32_t offset = id & ~1u;
        if (area_->nodeTags[offset >> 1] != tokstore::kTagToken ||
            tokstore::PastUsed(base_, offset + sizeof(TokenNodeLayout))) {
            return NLP_RC_BAD_TOKEN;
        }
        const TokenRef ref(base_ + offset);
        ref.setPrev(lastId_);
        ref.setNext(sentinel_);
        LinkAtEnd(id, ref);
        *linked = ref.Decode();
        return NLP_RC_OK;
    }

private:
    // Writes the taken node `id` with `fields` as the chain's last token and
    // links it there.
    [[gnu::always_inline]] uint16_t PlaceAtEnd(TokenId id, const TokenNode& fields, TokenId* out) {
        previousId_ = lastId_;
        const TokenRef ref(base_ + (id & ~1u));
        TokenNode node = fields;
        node.prev = lastId_;
        node.next = sentinel_;
        node.firstProperty = 0;
        ref.Encode(node);
        LinkAtEnd(id, ref);
        *out = id;
        return NLP_RC_OK;
    }

#if defined(NLP_TEST_HOOKS) || !defined(NDEBUG)
    // A run's takes are not in the header yet: it still says where the run
    // began, unless something other than this appender took from the pool.
    void CheckRunHeader() const {
        if (get32le(base_ + offsetof(TokenPoolHeader, used)) != used_ - runNodes_ * sizeof(TokenNodeLayout)) {
            __builtin_trap();
        }
    }
#endif

    // The token `id` at `ref`, its own links set, becomes the chain's last:
    // the token before it and the sentinel point at it.
    [[gnu::always_inline]] void LinkAtEnd(TokenId id, const TokenRef& ref) {
        lastId_ = id;
        last_.setNext(id);
        anchor_.setPrev(id);
        last_ = ref;
    }

    // tokstore::TakeFreshBytesOf, the pool's header read at the first take
    // only: the appender's own takes are the only ones until it is made
    // again, so the used offset it wrote stands, and what is left is the
    // rest below the limit. The tests' objects and the builds without
    // NDEBUG (the sanitize suite's) stop on a header that says otherwise.
    [[gnu::always_inline]] uint32_t TakeFreshBytes(uint32_t bytes) {
        if (used_ == 0) {
            const uint32_t offset = tokstore::TakeFreshBytesOf(base_, limit_, bytes);
            if (offset != 0) used_ = offset + bytes;
            return offset;
        }
#if defined(NLP_TEST_HOOKS) || !defined(NDEBUG)
        if (get32le(base_ + offsetof(TokenPoolHeader, used)) != used_) __builtin_trap();
#endif
        if (bytes > limit_ - used_) return 0;
        const uint32_t offset = used_;
        used_ += bytes;
        tokstore::SetUsedOffset(base_, limit_, used_);
        return offset;
    }

    NlpSession& session_;
    uint8_t* base_ = nullptr;  // the active area's pool; null when nothing resolved
    uint32_t used_ = 0;        // the used offset the appender's last take wrote; 0: none since it was made
    uint32_t runNodes_ = 0;    // fresh nodes AppendInRun took that EndRun has not written yet
    TokenId previousId_ = 0;   // the chain's last token before the last Append
    uint32_t limit_ = 0;
    TokenArea* area_ = nullptr;
    TokenId sentinel_ = 0;
    TokenRef anchor_;
    TokenId lastId_ = 0;
    TokenRef last_;
};
// Makes an unattached property node. A NLP_TPROP_OWNED_BLOCK node takes over the
// block its value points to. Answers NLP_RC_OK, NLP_RC_FULL, or
// NLP_RC_NO_MEMORY when an owned block cannot be recorded (the block then
// stays the caller's).
uint16_t TokMakeProperty(NlpSession& session, uint16_t code, uintptr_t value, TokenId* out);
// The same, its next property `next` (a chain's head taken in front of it).
uint16_t TokMakeProperty(NlpSession& session, uint16_t code, uintptr_t value, TokenId next, TokenId* out);

// Puts a property node back on its free list (freeing an owned block) and
// answers the id of the node that followed it.
TokenId TokFreePropertyNode(NlpSession& session, TokenId property);

// Frees the token's properties of `code` (0 = any code): the first match, or
// every match when `all` is set. Component links are kept.
uint16_t TokFreeProperties(NlpSession& session, TokenId token, uint16_t code, bool all);

// Takes the token out of its chain (when it is in one) and frees it with its
// properties and, recursively, its components and their links.
uint16_t TokFreeToken(NlpSession& session, TokenId token);

// Unlinks and frees every token after `token` up to the sentinel (from the
// sentinel: every token). NLP_RC_OK, or NLP_RC_INTERNAL on a broken chain.
uint16_t TokFreeChain(NlpSession& session, TokenId token);

// Frees every heap block owned by properties of the session's chains. For
// session close.
void TokReleaseOwnedBlocks(NlpSession& session);

// Frees the node tags of both token areas; their pools are gone with them.
// For session close.
void TokReleaseNodeTags(NlpSession& session);

// ---- Nodes and ids -----------------------------------------------------

// Decode and encode a node. False when the id names no node inside the used
// part of its area (the sentinel counts as a token node). The decoders are
// inline (below): every walk reads nodes, most callers only a field or two.
inline bool TokLoad(const NlpSession& session, TokenId token, TokenNode* node);
bool TokStore(NlpSession& session, TokenId token, const TokenNode& node);
inline bool TokLoadProperty(const NlpSession& session, TokenId property, PropertyNode* node);
bool TokStoreProperty(NlpSession& session, TokenId property, const PropertyNode& node);

// The id of a node address: its offset in area A when it lies there, else
// its offset in area B | 1; 0 for null or an address in neither area.
TokenId TokIdFromPointer(const void* address, const NlpSession& session);

// The address of a node in its area, or null (see TokLoad).
const uint8_t* TokNodeAddress(const NlpSession& session, TokenId token);

// The sentinel of the active area's chain.
inline TokenId TokChainAnchor(const NlpSession& session) {
    return static_cast<TokenId>(kTokSentinelOffset | (session.activeArea == &session.areaB ? 1 : 0));
}

// The next / previous token. NLP_RC_OK; NLP_RC_END (*out 0) when it is the
// sentinel; NLP_RC_BAD_TOKEN (*out 0) when the token or the link names no
// node.
uint16_t TokGetNext(const NlpSession& session, TokenId token, TokenId* out);
uint16_t TokGetPrev(const NlpSession& session, TokenId token, TokenId* out);

// Links the token in front of the sentinel of its area's chain.
uint16_t TokAppendToken(NlpSession& session, TokenId token);
// Links `newToken` directly after `token`.
uint16_t TokInsertAfter(NlpSession& session, TokenId token, TokenId newToken);
// Joins the token's neighbours to each other; the token keeps its own links.
// Nothing happens when the neighbours no longer point at the token.
uint16_t TokUnlink(NlpSession& session, TokenId token);

// ---- Properties --------------------------------------------------------

// Adds a property at the end of the chain, or (kTokAddFirst) directly after
// the component links. NLP_RC_OK, NLP_RC_FULL, NLP_RC_BAD_TOKEN, and
// NLP_RC_NO_MEMORY as for TokMakeProperty.
uint16_t TokAddProperty(NlpSession& session, TokenId token, uint16_t code, uintptr_t value, int mode);
// TokAddProperty for a token with properties: its chain is walked for the
// place.
uint16_t TokAddPropertyByWalk(NlpSession& session, TokenId token, uint16_t code, uintptr_t value, int mode);
namespace tokstore {

// What TakeFreshNodeInLine did.
enum class FreshNode { kTaken, kFull, kDeclined };

// The node of `poolKind` that nearly every node made is, taken in line: the
// fresh bytes at the used offset of the active area while no freed node of
// the kind waits (*id and *at the node). kFull when too few bytes are left,
// as the pool answers it; kDeclined, with nothing changed, where the pool
// takes the node another way (a freed node first) or refuses it.
[[gnu::always_inline]] inline FreshNode TakeFreshNodeInLine(NlpSession& session, int poolKind, TokenId* id,
                                                            uint8_t** at) {
    TokenArea* area = session.activeArea;
    if (area == nullptr || area->base == nullptr) return FreshNode::kDeclined;
    uint8_t* base = area->base;
    const uint32_t limit = std::min(area->size, kTokPoolLimit);
    uint8_t* record = KindRecord(base, poolKind);
    if (limit < kTokMinAreaSize || get16le(record + offsetof(TokKindRecord, freeHead)) != 0) {
        return FreshNode::kDeclined;
    }
    const bool token = poolKind == kPoolTokens;
    const uint32_t offset =
        TakeFreshBytesOf(base, limit, token ? sizeof(TokenNodeLayout) : sizeof(PropertyNodeLayout));
    if (offset == 0) return FreshNode::kFull;
    AdjustCount(record, 1);
    TagFreshNode(*area, offset, token ? kTagToken : kTagProperty);
    *id = static_cast<TokenId>(offset | (area == &session.areaB ? 1 : 0));
    *at = base + offset;
    return FreshNode::kTaken;
}

}  // namespace tokstore

// TokMakeNode and TokMakeProperty with the node taken in line where
// TakeFreshNodeInLine takes it (a property that owns a block excepted);
// every other goes to them, which answer for it as always.
[[gnu::always_inline]] inline uint16_t TokMakeNodeInLine(NlpSession& session, uint16_t kind, uint16_t trailingBlanks,
                                                         uint16_t flags, const uint8_t* text, uint16_t length,
                                                         uint16_t contentClass, TokenId* out) {
    uint8_t* at = nullptr;
    *out = 0;
    switch (tokstore::TakeFreshNodeInLine(session, kPoolTokens, out, &at)) {
        case tokstore::FreshNode::kTaken:
            TokenRef(at).Encode(TokenNode{kind, trailingBlanks, 0, 0, text, length, contentClass, flags, 0});
            return NLP_RC_OK;
        case tokstore::FreshNode::kFull:
            return NLP_RC_FULL;
        default:
            return TokMakeNode(session, kind, trailingBlanks, flags, text, length, contentClass, out);
    }
}

[[gnu::always_inline]] inline uint16_t TokMakePropertyInLine(NlpSession& session, uint16_t code, uintptr_t value,
                                                             TokenId* out, TokenId next = 0) {
    uint8_t* at = nullptr;
    *out = 0;
    const tokstore::FreshNode taken = code != NLP_TPROP_OWNED_BLOCK
                                          ? tokstore::TakeFreshNodeInLine(session, kPoolProperties, out, &at)
                                          : tokstore::FreshNode::kDeclined;
    switch (taken) {
        case tokstore::FreshNode::kTaken:
            PropertyRef(at).Encode(PropertyNode{next, code, value});
            return NLP_RC_OK;
        case tokstore::FreshNode::kFull:
            return NLP_RC_FULL;
        default:
            return TokMakeProperty(session, code, value, next, out);
    }
}

// TokAddProperty for a token whose node the caller has resolved (`node`,
// null when `token` names none), which is not resolved again. A token
// without properties (most are) takes the new one at the head, in either
// place, without a walk.
inline uint16_t TokAddPropertyAt(NlpSession& session, TokenId token, TokenRef node, uint16_t code, uintptr_t value,
                                 int mode) {
    if (node && node.firstProperty() == 0) {
        TokenId id = 0;
        const uint16_t status = TokMakePropertyInLine(session, code, value, &id);
        if (status == NLP_RC_OK) node.setFirstProperty(id);
        return status;
    }
    return TokAddPropertyByWalk(session, token, code, value, mode);
}

// A property to add: its code and value.
struct TokPropertyValue {
    uint16_t code = 0;
    uintptr_t value = 0;
};

// Adds `count` properties one after another as as many calls of
// TokAddProperty(kTokAddFirst) add them: the same nodes, taken in the same
// order, each directly after the component links (so the last of them ends
// up first), with the chain walked once instead of once a property. The
// first failure ends it, with the properties before it added.
uint16_t TokAddFirstProperties(NlpSession& session, TokenId token, const TokPropertyValue* properties, size_t count);

// The first property after the component links with `code` (0: of any
// code). NLP_RC_OK, or NLP_RC_NO_PROPERTY (*out 0).
uint16_t TokFindFirstProperty(const NlpSession& session, TokenId token, uint32_t code, TokenId* out);
// The next property after `property` with `code` (0: the next one).
uint16_t TokFindNextProperty(const NlpSession& session, TokenId property, uint32_t code, TokenId* out);
// NLP_RC_OK, or NLP_RC_BAD_TOKEN (both outputs 0).
uint16_t TokGetPropertyValue(const NlpSession& session, TokenId property, uint16_t* code, uintptr_t* value);

// The OR, over the token's NLP_TPROP_CLASS_FLAGS properties, of the bits the
// Japanese word-class table gives for their values. NLP_RC_OK, or
// NLP_RC_NO_PROPERTY when the token has none.
uint16_t TokOrClassFlags(const NlpSession& session, TokenId token, uint32_t* flags);

// ---- Components --------------------------------------------------------

// Number of component links (0 for a simple token).
uint32_t TokCountComponents(const NlpSession& session, TokenId token);
// The n-th component (1-based; 0 counts as 1); the token itself when it has
// no components or n is past them.
TokenId TokGetComponent(const NlpSession& session, TokenId token, uint32_t n);
// The last component link, and the first property that is not a link; 0
// when there is none.
TokenId TokLastComponentLink(const NlpSession& session, TokenId token);
TokenId TokFirstRealProperty(const NlpSession& session, TokenId token);

// Where a byte offset falls among the components of a kind filter.
struct TokComponentAt {
    TokenId component = 0;
    TokenId link = 0;      // 0 for a simple token, which is its own component
    uint32_t offset = 0;   // inside the component: 1 .. its length + blanks
    uint32_t index = 0;    // 1-based place among all components
};
// Counts each component of the filter's kind by its length plus its
// trailing blanks and finds the one that holds `offset` (offset > 0). False
// when none does.
bool TokFindComponentAt(const NlpSession& session, TokenId token, uint32_t offset, uint32_t kindFilter,
                        TokComponentAt* out);

// Sets a compound token's fields from its components: flags 4 | theirs,
// content class the OR of theirs, length from the first component's text to
// the end of the last non-empty one (blanks between included), trailing
// blanks those after the last non-empty component and any empty ones after it.
uint16_t TokRecomputeFromComponents(NlpSession& session, TokenId token);

// ---- Text and character classes -----------------------------------------

// The pieces of a token's text, each of which lies in one piece of memory: a
// simple token itself; a compound token its components of the filter's kind,
// in text order. A token joined across input segments has its text in
// several pieces, so every reader of a token's text reads it piece by piece
// (or through TokCopyText / TokGetText), never as the token's text address
// and length. False when the token or a component names no node.
bool TokTextPieces(const NlpSession& session, TokenId token, uint32_t kindFilter, std::vector<TokenNode>* pieces);

// The first piece of a token's text that holds any (of any kind of
// component), without building the list. False when there is none.
bool TokFirstTextPiece(const NlpSession& session, TokenId token, TokenNode* piece);

// Copies the token's text (a compound token: its components of the filter's
// kind), at most `size` bytes; text in a shift-out section is bracketed with
// the bytes 14 and 15 (filter NLP_KIND_FILTER_TEXT excepted); a NUL follows
// when room is left. Answers NLP_RC_OK and, when wanted, the bytes written
// without the NUL.
uint16_t TokCopyText(const NlpSession& session, TokenId token, uint8_t* buffer, uint32_t size, uint32_t kindFilter,
                     uint32_t* written = nullptr);

// A simple token's length; for a compound token the sum over its components
// of the filter's kind, or (NLP_KIND_FILTER_ALL) its own length.
uint16_t TokGetLength(const NlpSession& session, TokenId token, uint32_t kindFilter, uint16_t* length);

// Bytes the token's text (a compound token: its text components) takes as
// UCS-2: two per character.
uint32_t TokGetUcs2Length(const NlpSession& session, TokenId token);

// The token's text in one piece: a simple token's own text; for a compound
// token a text block with its text components copied together. Modes 0 to 3
// are served alike. NLP_RC_OK; NLP_RC_FULL when no text block is left;
// NLP_RC_INTERNAL for another mode.
uint16_t TokGetText(NlpSession& session, TokenId token, const uint8_t** address, uint32_t* length, uint32_t mode);

// Content class of a text under the current code page: 1, 2 and 4 kept,
// every other class but 256 (none) counted as 8. `flags` tells two-byte text.
uint16_t TokTextClass(const NlpSession& session, const uint8_t* text, uint32_t length, uint16_t flags);

// Class of the first character of a text token's first text component,
// reduced to 1, 2, 4 or 8; 0 for another kind or an empty text.
uint32_t TokFirstCharClass(const NlpSession& session, TokenId token);

// The bytes from the last separator (internal code 28) to the end of the
// token's text (a compound token: its text components joined); 0 when there
// is none.
uint32_t TokLastSeparatorOffset(const NlpSession& session, TokenId token);

// The final-mark check of the hyphen joiners. *mark := 0; a token of one
// character (two bytes in UCS-2 or two-byte text) that is the separator (28)
// or the hyphen mark (112) gives '$' or '!' without trailing blanks, and 20
// or 17 with trailing blanks before a line-end token (not looked for past
// `endToken`). `byteMap` gives single bytes their internal codes (null: the
// code page's own). NLP_RC_OK or NLP_RC_BAD_TOKEN.
uint16_t TokCheckFinalMark(const NlpSession& session, TokenId token, TokenId endToken, const uint8_t* byteMap,
                           uint8_t* mark);

// ---- Walks ---------------------------------------------------------------

// The most nodes a pool holds (of the smallest kind): a walk that takes more
// steps than this is going round a cycle.
constexpr uint32_t kTokMaxNodes = kTokPoolLimit / sizeof(PropertyNodeLayout) + 1;

using TokStep = uint16_t (*)(const NlpSession& session, TokenId token, TokenId* out);

// Follows previous links from `from` to the nearest token of `kind` (0: any).
// NLP_RC_OK; kTokWalkSentenceStart when a sentence head (kind 3) or the
// start of the chain comes first (*out the head, or 0); NLP_RC_INTERNAL on a
// broken link.
uint16_t TokWalkToKind(NlpSession& session, TokenId from, uint16_t kind, TokenId* out, uint16_t* outKind);

// Steps from `from` until a token of `kind` (0: any), skipping tokens of
// kind 6 (unless asked for), up to and including `end`. NLP_RC_OK, or
// NLP_RC_NO_MATCH (*out 0) when the end or the chain's end is reached first.
uint16_t TokWalkUntil(const NlpSession& session, TokenId end, TokStep step, TokenId from, uint16_t kind,
                      TokenId* out);

// ---- Joining and splitting -----------------------------------------------

// Merges contiguous `second` into `first` in place (lengths, blanks, the
// second's properties after the first's, classes and flags OR-ed); the
// second is freed. NLP_RC_OK, or NLP_RC_NO_MATCH when they are not contiguous.
uint16_t TokMergeAdjacentText(NlpSession& session, TokenId first, TokenId second);

// Joins two adjacent tokens (in the chain or unattached) into one; *out the
// result. NLP_RC_OK, NLP_RC_FULL (nothing changed), NLP_RC_BAD_TOKEN.
uint16_t TokJoinTokens(NlpSession& session, TokenId first, TokenId second, TokenId* out);

// Whether the texts of two simple text tokens run on in the input (the
// second's begins where the first's blanks end): TokJoinTokens and
// TokMergeRun then merge them in place, taking no node.
bool TokTextsRunOn(const NlpSession& session, TokenId first, TokenId second);

// The token `blanks` (links and first property not read) made as
// TokMakeNode makes it and joined to the bare token `first`, a marker (not
// text, no properties, in no chain), as TokJoinTokens joins the two: the
// nodes of both taken from the fresh bytes of the active area's pool in one,
// the blanks' token first. True with *out the joined token; false, with
// nothing changed, where the pool would take a node otherwise (a freed node
// waits, too few bytes are left) or the join would go another way: the
// caller then makes and joins the token itself.
bool TokJoinFreshBlanks(NlpSession& session, TokenId first, const TokenNode& blanks, TokenId* out);

// Joins the tokens from `first` to `last` pairwise from the left; both
// outputs the joined token. NLP_RC_NO_LAST_TOKEN when `last` does not follow
// `first` in the chain.
uint16_t TokMergeRun(NlpSession& session, TokenId first, TokenId last, TokenId* outFirst, TokenId* outLast);

// Splits the token after `offset` bytes (counted over the components of the
// filter's kind); the second part is linked directly after the token.
// NLP_RC_OK, NLP_RC_SPLIT_FAILED (nothing changed) for offset 0, an offset
// past the length or one no component holds, NLP_RC_FULL.
uint16_t TokSplitToken(NlpSession& session, TokenId token, uint32_t offset, uint32_t kindFilter, TokenId* outSecond);

// Cuts the token into count + 1 pieces: the first count of lengths[0..count)
// bytes, the last the rest, each linked after the one before; *outLast the
// last piece. The same as count calls of TokSplitToken, each on the rest the
// one before left (the same new tokens in the same order), but a simple
// token's pieces get their classes once instead of the rest's after every
// cut. A failure answers as TokSplitToken does, with the cuts before it
// made and *outLast the rest.
uint16_t TokSplitIntoPieces(NlpSession& session, TokenId token, const uint16_t* lengths, uint32_t count,
                            uint32_t kindFilter, TokenId* outLast);

// ---- The node decoders ----------------------------------------------------

// Inlined, so that a caller's loads of the fields it does not read fall
// away.
[[gnu::always_inline]] inline bool TokLoad(const NlpSession& session, TokenId token, TokenNode* node) {
    const TokenRef ref = TokView::TokenOf(session, token);
    if (!ref) return false;
    *node = ref.Decode();
    return true;
}

[[gnu::always_inline]] inline bool TokLoadProperty(const NlpSession& session, TokenId property,
                                                  PropertyNode* node) {
    const PropertyRef ref = TokView::PropertyOf(session, property);
    if (!ref) return false;
    *node = ref.Decode();
    return true;
}

namespace tokstore {

// Walks the token's property chain in place, each property node given by
// resolve(id) (a null reference for an id that names none): visit(id,
// property, isLink) for each node in chain order, isLink for the component
// links (the leading component properties of a compound token). False when
// a node cannot be resolved or the chain does not end. For a reader that
// resolves nodes its own way (the accessors, in the area of a token they
// have just checked).
template <typename Resolve, typename Visit>
[[gnu::always_inline]] inline bool WalkChainResolving(TokenRef node, Resolve resolve, Visit visit) {
    bool links = node.compound();
    TokenId id = node.firstProperty();
    for (uint32_t steps = 0; id != 0; ++steps) {
        const PropertyRef property = resolve(id);
        if (!property || steps > kTokMaxNodes) return false;
        links = links && property.isLink();
        visit(id, property, links);
        id = property.next();
    }
    return true;
}

// WalkChainResolving with the nodes of `view`.
template <typename Visit>
bool WalkChain(const TokView& view, TokenRef node, Visit visit) {
    return WalkChainResolving(node, [&](TokenId id) { return view.Property(id); }, visit);
}

template <typename Visit>
bool WalkChain(const TokView& view, TokenId token, Visit visit) {
    const TokenRef node = view.Token(token);
    return node && WalkChain(view, node, visit);
}

template <typename Visit>
bool WalkChain(const NlpSession& session, TokenId token, Visit visit) {
    return WalkChain(TokView(session), token, visit);
}

}  // namespace tokstore

}  // namespace nlp

#endif  // NLP_TOKENS_TOKEN_STORE_H
