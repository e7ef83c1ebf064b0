// Nodes read and written where they lie: the token store's view of the
// session's token areas, resolved once for an operation, and references to
// single token and property nodes whose fields are read and written in
// place. The store's own operations and the hot walks above it (the
// tokeniser, post-processing, the token accessors) use them to check a node
// once and then read only the fields they need; TokLoad / TokStore
// (tokens/token_store.h) decode and encode whole nodes on top of them.
//
// What a view checks. An area is usable when a pool was laid out in its
// current buffer (TokenArea::hasPool), the pool's header names this session,
// and the area holds at least the header. A node id resolves when a live
// node of the kind asked for starts at its offset, as the node tags on the
// heap record (TokenArea::nodeTags: one tag per even offset, the sentinel's
// included), and the whole node lies below the used offset of the pool's
// header. The tags of a pool
// are cleared when it is laid out again, so an id of an earlier chain, an id
// into the middle of a node or a text block, a property's id taken for a
// token and the other way round all resolve to nothing.
#ifndef NLP_TOKENS_TOKEN_VIEW_H
#define NLP_TOKENS_TOKEN_VIEW_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/bytes.h"
#include "base/session.h"
#include "nlp.h"
#include "tokens/token_layout.h"

namespace nlp {

namespace tokstore {

// What starts at an even offset of a pool (TokenArea::nodeTags). Free nodes
// keep their kind, so that a free list can be followed without taking a live
// node for a free one.
constexpr uint8_t kTagNone = 0;  // nothing, or the inside of a node or a text block
constexpr uint8_t kTagToken = 1;
constexpr uint8_t kTagProperty = 2;
constexpr uint8_t kTagFreeToken = 3;
constexpr uint8_t kTagFreeProperty = 4;

// One tag per even offset that a pool can use.
constexpr uint32_t kTagCount = kTokPoolLimit / 2 + 1;

// ---- The pool's bookkeeping, read and written where it lies ----------------
//
// The header's used offset and bytes left, a kind's count, and how many tags
// from the start may be set: the u32 that lies behind the tags (every node
// start lies below it), so that laying a pool out again clears only those.

inline uint8_t* KindRecord(uint8_t* base, int poolKind) {
    return base + offsetof(TokenPoolHeader, kinds) + poolKind * sizeof(TokKindRecord);
}

inline uint32_t TagsInUse(const uint8_t* tags) {
    uint32_t n = 0;
    std::memcpy(&n, tags + kTagCount, sizeof n);
    return n;
}

inline void SetTagsInUse(uint8_t* tags, uint32_t n) { std::memcpy(tags + kTagCount, &n, sizeof n); }

// Writes the used offset `used` of a pool whose limit is `limit` into its
// header, with the bytes left above it.
[[gnu::always_inline]] inline void SetUsedOffset(uint8_t* base, uint32_t limit, uint32_t used) {
    put32le(base + offsetof(TokenPoolHeader, used), used);
    put32le(base + offsetof(TokenPoolHeader, bytesLeft), limit - used);
}

// Takes `bytes` fresh bytes at the used offset of a pool whose limit is
// `limit`; answers their offset, or 0 when fewer are left.
[[gnu::always_inline]] inline uint32_t TakeFreshBytesOf(uint8_t* base, uint32_t limit, uint32_t bytes) {
    const uint32_t used = get32le(base + offsetof(TokenPoolHeader, used));
    if (used < sizeof(TokenPoolHeader) || used > limit || (used & 1) != 0) return 0;
    const uint32_t left = std::min(get32le(base + offsetof(TokenPoolHeader, bytesLeft)), limit - used);
    if (bytes > left) return 0;
    SetUsedOffset(base, limit, used + bytes);
    return used;
}

inline void AdjustCount(uint8_t* record, int delta) {
    const uint32_t count = get32le(record + offsetof(TokKindRecord, count));
    if (delta < 0 && count == 0) return;
    put32le(record + offsetof(TokKindRecord, count), count + delta);
}

// Sets the tag at an even offset of the area's pool, counting the change
// in the area's generation (TokenArea::generation).
[[gnu::always_inline]] inline void SetTag(TokenArea& area, uint32_t offset, uint8_t tag) {
    ++area.generation;
    area.nodeTags[offset / 2] = tag;
}

// Tags a node taken from fresh bytes at `offset` of the area (an area
// without tags yet keeps none).
[[gnu::always_inline]] inline void TagFreshNode(TokenArea& area, uint32_t offset, uint8_t tag) {
    uint8_t* tags = area.nodeTags;
    if (tags == nullptr) return;
    ++area.generation;
    if (TagsInUse(tags) <= offset / 2) SetTagsInUse(tags, offset / 2 + 1);
    tags[offset / 2] = tag;
}

// The tags of an area without a usable pool.
inline constexpr uint8_t kNoNodeTags[kTagCount] = {};

// Whether a node ending at `end` lies past the used offset of the pool at
// `base`, outside the header (where only the sentinel lies): the node is
// then no node. The second test is made only on the rare road of the first;
// the empty statement between them keeps the compiler from folding the two
// into one maximum that every read would pay for.
[[gnu::always_inline]] inline bool PastUsed(const uint8_t* base, uint32_t end) {
    if (end > get32le(base + offsetof(TokenPoolHeader, used))) [[unlikely]] {
        asm("");
        return end > sizeof(TokenPoolHeader);
    }
    return false;
}

}  // namespace tokstore

// A token node in its area. Null when the id it came from named no node.
class TokenRef {
public:
    TokenRef() = default;
    explicit TokenRef(uint8_t* p) : p_(p) {}
    explicit operator bool() const { return p_ != nullptr; }
    uint8_t* bytes() const { return p_; }

    uint16_t kind() const { return Get(offsetof(TokenNodeLayout, kind)); }
    uint16_t trailingBlanks() const { return Get(offsetof(TokenNodeLayout, trailingBlanks)); }
    TokenId prev() const { return Get(offsetof(TokenNodeLayout, prev)); }
    TokenId next() const { return Get(offsetof(TokenNodeLayout, next)); }
    const uint8_t* text() const {
        return reinterpret_cast<const uint8_t*>(getPtr(p_ + offsetof(TokenNodeLayout, text)));
    }
    uint16_t length() const { return Get(offsetof(TokenNodeLayout, length)); }
    uint16_t contentClass() const { return Get(offsetof(TokenNodeLayout, contentClass)); }
    uint16_t flags() const { return Get(offsetof(TokenNodeLayout, flags)); }
    TokenId firstProperty() const { return Get(offsetof(TokenNodeLayout, firstProperty)); }
    bool compound() const { return (flags() & NLP_TOK_FLAG_COMPOUND) != 0; }

    void setKind(uint16_t v) const { Put(offsetof(TokenNodeLayout, kind), v); }
    void setTrailingBlanks(uint16_t v) const { Put(offsetof(TokenNodeLayout, trailingBlanks), v); }
    void setPrev(TokenId v) const { Put(offsetof(TokenNodeLayout, prev), v); }
    void setNext(TokenId v) const { Put(offsetof(TokenNodeLayout, next), v); }
    void setText(const uint8_t* v) const {
        putPtr(p_ + offsetof(TokenNodeLayout, text), reinterpret_cast<uintptr_t>(v));
    }
    void setLength(uint16_t v) const { Put(offsetof(TokenNodeLayout, length), v); }
    void setContentClass(uint16_t v) const { Put(offsetof(TokenNodeLayout, contentClass), v); }
    void setFlags(uint16_t v) const { Put(offsetof(TokenNodeLayout, flags), v); }
    void setFirstProperty(TokenId v) const { Put(offsetof(TokenNodeLayout, firstProperty), v); }

    // The whole node, and all of it at once.
    TokenNode Decode() const {
        return TokenNode{kind(), trailingBlanks(), prev(), next(), text(), length(), contentClass(), flags(),
                         firstProperty()};
    }
    [[gnu::always_inline]] void Encode(const TokenNode& node) const {
        setKind(node.kind);
        setTrailingBlanks(node.trailingBlanks);
        setPrev(node.prev);
        setNext(node.next);
        setText(node.text);
        setLength(node.length);
        setContentClass(node.contentClass);
        setFlags(node.flags);
        setFirstProperty(node.firstProperty);
    }

private:
    uint16_t Get(size_t at) const { return get16le(p_ + at); }
    void Put(size_t at, uint16_t v) const { put16le(p_ + at, v); }
    uint8_t* p_ = nullptr;
};

// A property node in its area.
class PropertyRef {
public:
    PropertyRef() = default;
    explicit PropertyRef(uint8_t* p) : p_(p) {}
    explicit operator bool() const { return p_ != nullptr; }
    uint8_t* bytes() const { return p_; }

    TokenId next() const { return get16le(p_ + offsetof(PropertyNodeLayout, next)); }
    uint16_t code() const { return get16le(p_ + offsetof(PropertyNodeLayout, code)); }
    uintptr_t value() const { return getPtr(p_ + offsetof(PropertyNodeLayout, value)); }
    // A component link's component.
    TokenId component() const { return static_cast<TokenId>(value() & 0xFFFF); }
    bool isLink() const { return code() == NLP_TPROP_COMPONENT; }

    void setNext(TokenId v) const { put16le(p_ + offsetof(PropertyNodeLayout, next), v); }
    void setCode(uint16_t v) const { put16le(p_ + offsetof(PropertyNodeLayout, code), v); }
    void setValue(uintptr_t v) const { putPtr(p_ + offsetof(PropertyNodeLayout, value), v); }

    PropertyNode Decode() const { return PropertyNode{next(), code(), value()}; }
    void Encode(const PropertyNode& node) const {
        setNext(node.next);
        setCode(node.code);
        setValue(node.value);
    }

private:
    uint8_t* p_ = nullptr;
};

// One token area as a view resolved it. An area without a usable pool
// reads the tags of kNoNodeTags: no id names a node in it.
struct TokAreaView {
    uint8_t* base = nullptr;
    const uint8_t* tags = tokstore::kNoNodeTags;

    // The address of a node of `size` bytes tagged `tag` at the id's offset,
    // or null. A tag stands only where the pool put a node of its kind
    // (which lies inside the area's first kTokPoolLimit bytes); the node
    // must also end at or before the used offset the header gives (a pool
    // always lies below it; a host may have written over its buffer since
    // the request), unless it lies inside the header, where only the
    // sentinel carries a tag. The id 0 names the header's first bytes,
    // which carry none.
    [[gnu::always_inline]] uint8_t* Node(TokenId id, uint32_t size, uint8_t tag) const {
        const uint32_t offset = id & ~1u;
        if (tags[offset >> 1] != tag) return nullptr;
        if (tokstore::PastUsed(base, offset + size)) return nullptr;
        return base + offset;
    }
};

// The session's two token areas, each resolved once.
class TokView {
public:
    explicit TokView(const NlpSession& session)
        : areas_{Resolve(session, session.areaA), Resolve(session, session.areaB)} {}

    TokenRef Token(TokenId id) const {
        return TokenRef(areas_[id & 1].Node(id, sizeof(TokenNodeLayout), tokstore::kTagToken));
    }
    PropertyRef Property(TokenId id) const {
        return PropertyRef(areas_[id & 1].Node(id, sizeof(PropertyNodeLayout), tokstore::kTagProperty));
    }
    const TokAreaView& Area(TokenId id) const { return areas_[id & 1]; }

    // The area an id names, resolved alone: for operations on one node.
    [[gnu::always_inline]] static TokAreaView AreaOf(const NlpSession& session, TokenId id) {
        return Resolve(session, (id & 1) != 0 ? session.areaB : session.areaA);
    }
    static TokenRef TokenOf(const NlpSession& session, TokenId id) {
        return TokenRef(NodeOf(session, session.handle, id, sizeof(TokenNodeLayout), tokstore::kTagToken));
    }
    // The same for the session that the lookup of `handle` found, whose
    // handle it is: the pool's header is compared with the handle the
    // caller holds.
    static TokenRef TokenOfHandle(const NlpSession& session, uint16_t handle, TokenId id) {
        return TokenRef(NodeOf(session, handle, id, sizeof(TokenNodeLayout), tokstore::kTagToken));
    }
    static PropertyRef PropertyOfHandle(const NlpSession& session, uint16_t handle, TokenId id) {
        return PropertyRef(NodeOf(session, handle, id, sizeof(PropertyNodeLayout), tokstore::kTagProperty));
    }
    static PropertyRef PropertyOf(const NlpSession& session, TokenId id) {
        return PropertyRef(NodeOf(session, session.handle, id, sizeof(PropertyNodeLayout), tokstore::kTagProperty));
    }

    // The token node `id` names, for a neighbour of the token `from` that was
    // just resolved: in the same area the area's own checks stand, and only
    // the node's are made.
    [[gnu::always_inline]] static TokenRef NeighbourOf(const NlpSession& session, TokenId from, TokenId id) {
        if (((from ^ id) & 1) != 0) return TokenOf(session, id);
        // The area of `from`, named as its resolution named it, so that what
        // that resolution read (the tags, the base, the used offset) is
        // read once.
        const TokenArea& area = (from & 1) != 0 ? session.areaB : session.areaA;
        const uint32_t offset = id & ~1u;
        if (area.nodeTags[offset >> 1] != tokstore::kTagToken) return TokenRef();
        if (tokstore::PastUsed(area.base, offset + sizeof(TokenNodeLayout))) return TokenRef();
        return TokenRef(area.base + offset);
    }

    // The node of one id, resolved as AreaOf(session, id).Node(...) resolves
    // it, each check answered as soon as it fails: the road of the reads a
    // host makes of every token. `handle` is the session's.
    [[gnu::always_inline]] static uint8_t* NodeOf(const NlpSession& session, uint16_t handle, TokenId id, uint32_t size,
                                                  uint8_t tag) {
        const TokenArea& area = (id & 1) != 0 ? session.areaB : session.areaA;
        if (!area.hasPool) return nullptr;
        uint8_t* base = area.base;
        if (get16le(base + offsetof(TokenPoolHeader, sessionHandle)) != handle) return nullptr;
        const uint32_t offset = id & ~1u;
        if (area.nodeTags[offset >> 1] != tag) return nullptr;
        if (tokstore::PastUsed(base, offset + size)) return nullptr;
        return base + offset;
    }

private:
    // An area holds a pool only after TokInitPool laid one out in its
    // buffer (with the buffer's base, the node tags and room for the header
    // and two nodes) and until the buffer is bound anew or the tags freed,
    // each of which clears hasPool: the flag stands for all of them.
    [[gnu::always_inline]] static TokAreaView Resolve(const NlpSession& session, const TokenArea& area) {
        if (!area.hasPool) return {};
        if (get16le(area.base + offsetof(TokenPoolHeader, sessionHandle)) != session.handle) return {};
        return TokAreaView{area.base, area.nodeTags};
    }

    TokAreaView areas_[2];
};

}  // namespace nlp

#endif  // NLP_TOKENS_TOKEN_VIEW_H
