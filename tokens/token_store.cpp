// The token store, modules qomztm0a and qomzts0a: the pool in a token area,
// node ids, chain links, properties, components, freeing and the walks.
// Text, character classes, joins and splits are in token_store_edit.cpp. The
// layouts are described in token_store.h. Called by the tokeniser, the
// post-processors, proof-reading and the token accessors.
//
// Every node is read and written through TokLoad / TokStore and their
// property counterparts, which resolve an id only when it names the start of
// a live node of the kind asked for inside the used part of its area. What
// starts where is kept apart from the pool, in a tag per even offset on the
// heap, so neither a forged or stale id (a property's id taken for a token,
// an id into the middle of a node or a text block) nor a chain the host
// overwrote makes the store read a text address out of bytes that are no
// token. Walks along a chain are bounded by the number of nodes an area can
// hold, so a cycle ends them too.
#include "tokens/token_store.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/memory.h"
#include "base/session.h"
#include "nlp.h"
#include "tokens/token_store_internal.h"

namespace nlp {

// Heap blocks owned by NLP_TPROP_OWNED_BLOCK properties, with the area their node
// lies in. The pool lives in the caller's buffer, which may be gone when the
// pool is laid out again, so the blocks are recorded here, on the heap, and
// freed when their area's pool is initialised again or the session closes.
struct TokOwnedBlocks {
    struct Entry {
        void* block = nullptr;
        bool inAreaB = false;
    };
    Entry* entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

namespace {

constexpr ErrorSite kFreeChainBroken{916, "qomztm0a"};
constexpr ErrorSite kWalkBroken{1163, "qomzts0a"};

static_assert(sizeof(TokenNodeLayout) == NLP_TOKEN_NODE_SIZE && sizeof(PropertyNodeLayout) == NLP_PROPERTY_NODE_SIZE,
              "the node sizes nlp.h gives hosts");
constexpr uint32_t kHeaderSize = sizeof(TokenPoolHeader);
constexpr size_t kKindsAt = offsetof(TokenPoolHeader, kinds);
constexpr size_t kUsedAt = offsetof(TokenPoolHeader, used);
constexpr size_t kLeftAt = offsetof(TokenPoolHeader, bytesLeft);
constexpr size_t kHandleAt = offsetof(TokenPoolHeader, sessionHandle);

constexpr size_t kTnKind = offsetof(TokenNodeLayout, kind);
constexpr size_t kTnBlanks = offsetof(TokenNodeLayout, trailingBlanks);
constexpr size_t kTnPrev = offsetof(TokenNodeLayout, prev);
constexpr size_t kTnNext = offsetof(TokenNodeLayout, next);
constexpr size_t kTnText = offsetof(TokenNodeLayout, text);
constexpr size_t kTnLength = offsetof(TokenNodeLayout, length);
constexpr size_t kTnClass = offsetof(TokenNodeLayout, contentClass);
constexpr size_t kTnFlags = offsetof(TokenNodeLayout, flags);
constexpr size_t kTnFirstProperty = offsetof(TokenNodeLayout, firstProperty);

constexpr size_t kPnNext = offsetof(PropertyNodeLayout, next);
constexpr size_t kPnCode = offsetof(PropertyNodeLayout, code);
constexpr size_t kPnValue = offsetof(PropertyNodeLayout, value);

constexpr size_t kKrUnit = offsetof(TokKindRecord, unit);
constexpr size_t kKrCount = offsetof(TokKindRecord, count);
constexpr size_t kKrFreeHead = offsetof(TokKindRecord, freeHead);

constexpr uint32_t kUnits[3] = {sizeof(TokenNodeLayout), sizeof(PropertyNodeLayout), kTokTextUnit};

// The Japanese word-class values and the bits they stand for.
struct ClassFlagRow {
    uint32_t value = 0;
    uint32_t bits = 0;
};
constexpr ClassFlagRow kClassFlagTable[11] = {
    {13, 0x20}, {18, 0x10}, {19, 0x40}, {23, 0x40},  {24, 0x40},  {97, 0xFF},
    {102, 0x40}, {103, 0xFF}, {104, 0x40}, {106, 0x40}, {107, 0x40},
};

const TokenArea& AreaOfId(const NlpSession& session, TokenId id) {
    return (id & 1) != 0 ? session.areaB : session.areaA;
}

using tokstore::kTagFreeProperty;
using tokstore::kTagFreeToken;
using tokstore::kTagNone;
using tokstore::kTagProperty;
using tokstore::kTagToken;
using tokstore::TaggedNodeAt;
constexpr uint32_t kTagCount = kTokPoolLimit / 2 + 1;
// Behind the tags, a u32: how many tags from the start may be set (every
// node start lies below it), so that laying a pool out again clears only
// those, not the tags of a whole area, for every sentence proof-reading
// tokenises.
constexpr uint32_t kTagBlockSize = kTagCount + sizeof(uint32_t);

uint32_t TagsInUse(const TokenArea& area) {
    uint32_t n = 0;
    std::memcpy(&n, area.nodeTags + kTagCount, sizeof n);
    return n;
}

void SetTagsInUse(const TokenArea& area, uint32_t n) { std::memcpy(area.nodeTags + kTagCount, &n, sizeof n); }

uint8_t LiveTag(int poolKind) { return poolKind == kPoolTokens ? kTagToken : kTagProperty; }
uint8_t FreeTag(int poolKind) { return poolKind == kPoolTokens ? kTagFreeToken : kTagFreeProperty; }

void SetTag(const NlpSession& session, TokenId id, uint8_t tag) {
    const TokenArea& area = AreaOfId(session, id);
    if (area.nodeTags != nullptr) area.nodeTags[(id & ~1u) / 2] = tag;
}

bool IsAreaB(const NlpSession& session, const TokenArea* area) { return area == &session.areaB; }

uint32_t PoolLimit(const TokenArea& area) { return std::min(area.size, kTokPoolLimit); }

[[gnu::always_inline]] inline uint8_t* NodeAt(const NlpSession& session, TokenId id, size_t size, bool token) {
    return TaggedNodeAt(session, id, size, token ? kTagToken : kTagProperty);
}

uint8_t* KindRecord(uint8_t* base, int poolKind) { return base + kKindsAt + poolKind * sizeof(TokKindRecord); }

// The pool of the active area, or null when the area cannot hold one.
uint8_t* ActivePool(const NlpSession& session, uint32_t* limit) {
    const TokenArea* area = session.activeArea;
    if (area == nullptr || area->base == nullptr) return nullptr;
    *limit = PoolLimit(*area);
    if (*limit < kTokMinAreaSize) return nullptr;
    return area->base;
}

// Takes `bytes` fresh bytes at the used offset of the active pool; answers
// their offset, or 0 when fewer are left.
uint32_t TakeFreshBytesOf(uint8_t* base, uint32_t limit, uint32_t bytes) {
    uint32_t used = get32le(base + kUsedAt);
    if (used < kHeaderSize || used > limit || (used & 1) != 0) return 0;
    uint32_t left = std::min(get32le(base + kLeftAt), limit - used);
    if (bytes > left) return 0;
    put32le(base + kUsedAt, used + bytes);
    put32le(base + kLeftAt, limit - (used + bytes));
    return used;
}

uint32_t TakeFreshBytes(NlpSession& session, uint32_t bytes) {
    uint32_t limit = 0;
    uint8_t* base = ActivePool(session, &limit);
    return base == nullptr ? 0 : TakeFreshBytesOf(base, limit, bytes);
}

void AdjustCount(uint8_t* record, int delta) {
    uint32_t count = get32le(record + kKrCount);
    if (delta < 0 && count == 0) return;
    put32le(record + kKrCount, count + delta);
}

// Pushes a node onto the free list of its own area's pool.
void PushFree(NlpSession& session, TokenId id, int poolKind) {
    uint8_t* node = NodeAt(session, id, kUnits[poolKind], poolKind == kPoolTokens);
    if (node == nullptr || (id & ~1u) == kTokSentinelOffset) return;
    uint8_t* record = KindRecord(AreaOfId(session, id).base, poolKind);
    put16le(node, get16le(record + kKrFreeHead));
    put16le(record + kKrFreeHead, id);
    AdjustCount(record, -1);
    SetTag(session, id, FreeTag(poolKind));
}

// ---- Owned blocks --------------------------------------------------------

bool RecordOwnedBlock(NlpSession& session, void* block, bool inAreaB) {
    TokOwnedBlocks* owned = session.ownedBlocks;
    if (owned == nullptr) {
        owned = static_cast<TokOwnedBlocks*>(MemCalloc(1, sizeof(TokOwnedBlocks)));
        if (owned == nullptr) return false;
        session.ownedBlocks = owned;
    }
    for (uint32_t i = 0; i < owned->count; ++i) {
        if (owned->entries[i].block == block) return true;  // recorded once, freed once
    }
    if (owned->count == owned->capacity) {
        uint32_t capacity = owned->capacity == 0 ? 8 : owned->capacity * 2;
        auto* entries =
            static_cast<TokOwnedBlocks::Entry*>(MemRealloc(owned->entries, capacity * sizeof(TokOwnedBlocks::Entry)));
        if (entries == nullptr) return false;
        owned->entries = entries;
        owned->capacity = capacity;
    }
    owned->entries[owned->count++] = {block, inAreaB};
    return true;
}

void DropEmptyRecord(NlpSession& session) {
    TokOwnedBlocks* owned = session.ownedBlocks;
    if (owned == nullptr || owned->count != 0) return;
    MemFree(owned->entries);
    MemFree(owned);
    session.ownedBlocks = nullptr;
}

// Frees a recorded block. A block the record does not hold (its node
// outlived a re-initialised pool) is not freed again.
void FreeOwnedBlock(NlpSession& session, void* block) {
    TokOwnedBlocks* owned = session.ownedBlocks;
    if (owned == nullptr || block == nullptr) return;
    for (uint32_t i = 0; i < owned->count; ++i) {
        if (owned->entries[i].block != block) continue;
        MemFree(block);
        owned->entries[i] = owned->entries[--owned->count];
        DropEmptyRecord(session);
        return;
    }
}

void FreeOwnedBlocksOfArea(NlpSession& session, bool inAreaB) {
    TokOwnedBlocks* owned = session.ownedBlocks;
    if (owned == nullptr) return;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < owned->count; ++i) {
        if (owned->entries[i].inAreaB == inAreaB) {
            MemFree(owned->entries[i].block);
        } else {
            owned->entries[kept++] = owned->entries[i];
        }
    }
    owned->count = kept;
    DropEmptyRecord(session);
}

// ---- Links ---------------------------------------------------------------

bool IsLinked(const TokenNode& node) { return node.prev != 0 || node.next != 0; }

// True when the token's neighbours point back at it.
bool InChain(const NlpSession& session, TokenId id, const TokenNode& node) {
    if (!IsLinked(node)) return false;
    TokenNode prev, next;
    if (!TokLoad(session, node.prev, &prev) || !TokLoad(session, node.next, &next)) return false;
    return prev.next == id && next.prev == id;
}

// Links `id` between two neighbours (prevId may equal nextId: the sentinel
// of an empty chain).
// Only the link fields change, so they are written alone.
uint16_t LinkBetween(NlpSession& session, TokenId prevId, TokenId nextId, TokenId id) {
    uint8_t* node = NodeAt(session, id, sizeof(TokenNodeLayout), true);
    uint8_t* prev = NodeAt(session, prevId, sizeof(TokenNodeLayout), true);
    uint8_t* next = NodeAt(session, nextId, sizeof(TokenNodeLayout), true);
    if (node == nullptr || prev == nullptr || next == nullptr) return NLP_RC_BAD_TOKEN;
    put16le(node + kTnPrev, prevId);
    put16le(node + kTnNext, nextId);
    put16le(prev + kTnNext, id);
    put16le(next + kTnPrev, id);
    return NLP_RC_OK;
}

uint16_t Step(const NlpSession& session, TokenId token, TokenId* out, bool forward) {
    *out = 0;
    const uint8_t* node = NodeAt(session, token, sizeof(TokenNodeLayout), true);
    if (node == nullptr) return NLP_RC_BAD_TOKEN;
    const TokenId id = get16le(node + (forward ? kTnNext : kTnPrev));
    const uint8_t* neighbour = NodeAt(session, id, sizeof(TokenNodeLayout), true);
    if (neighbour == nullptr) return NLP_RC_BAD_TOKEN;
    if (get16le(neighbour + kTnKind) == NLP_TOK_KIND_END) return NLP_RC_END;
    *out = id;
    return NLP_RC_OK;
}

uint16_t MakeProperty(NlpSession& session, uint16_t code, uintptr_t value, TokenId* out) {
    *out = TokAllocNode(session, kPoolProperties);
    if (*out == 0) return NLP_RC_FULL;
    if (code == NLP_TPROP_OWNED_BLOCK && value != 0 &&
        !RecordOwnedBlock(session, reinterpret_cast<void*>(value), (*out & 1) != 0)) {
        PushFree(session, *out, kPoolProperties);
        *out = 0;
        return NLP_RC_NO_MEMORY;
    }
    TokStoreProperty(session, *out, PropertyNode{0, code, value});
    return NLP_RC_OK;
}

uint16_t FreeTokenAtDepth(NlpSession& session, TokenId token, int depth);
void StoreNodeAt(uint8_t* p, const TokenNode& node);

}  // namespace

// ---- Internal chain helpers (token_store_internal.h) ----------------------

namespace tokstore {

uint32_t MaxNodes() { return kTokPoolLimit / sizeof(PropertyNodeLayout) + 1; }

bool ReadChain(const NlpSession& session, TokenId token, Chain* chain) {
    chain->links.clear();
    chain->components.clear();
    chain->others.clear();
    TokenNode node{};
    if (!TokLoad(session, token, &node)) return false;
    bool compound = (node.flags & NLP_TOK_FLAG_COMPOUND) != 0;
    TokenId id = node.firstProperty;
    for (uint32_t steps = 0; id != 0; ++steps) {
        PropertyNode property{};
        if (steps > MaxNodes() || !TokLoadProperty(session, id, &property)) return false;
        if (compound && chain->others.empty() && property.code == NLP_TPROP_COMPONENT) {
            chain->links.push_back(id);
            chain->components.push_back(static_cast<TokenId>(property.value & 0xFFFF));
        } else {
            chain->others.push_back(id);
        }
        id = property.next;
    }
    return true;
}

bool WriteChain(NlpSession& session, TokenId token, const std::vector<TokenId>& ids) {
    TokenNode node{};
    if (!TokLoad(session, token, &node)) return false;
    node.firstProperty = ids.empty() ? 0 : ids.front();
    TokStore(session, token, node);
    for (size_t i = 0; i < ids.size(); ++i) {
        PropertyNode property{};
        if (!TokLoadProperty(session, ids[i], &property)) return false;
        property.next = i + 1 < ids.size() ? ids[i + 1] : 0;
        TokStoreProperty(session, ids[i], property);
    }
    return true;
}

std::vector<TokenId> Concat(std::initializer_list<const std::vector<TokenId>*> parts) {
    std::vector<TokenId> all;
    for (const std::vector<TokenId>* part : parts) all.insert(all.end(), part->begin(), part->end());
    return all;
}

uint16_t MakeLink(NlpSession& session, TokenId component, TokenId* out) {
    return MakeProperty(session, NLP_TPROP_COMPONENT, component, out);
}

void SetLink(NlpSession& session, TokenId link, TokenId component) {
    PropertyNode property{};
    if (!TokLoadProperty(session, link, &property)) return;
    property.value = component;
    TokStoreProperty(session, link, property);
}

void FreeNodeOnly(NlpSession& session, TokenId token) { PushFree(session, token, kPoolTokens); }

void FreeLinkOnly(NlpSession& session, TokenId link) { PushFree(session, link, kPoolProperties); }

void DetachFromChain(NlpSession& session, TokenId token) {
    TokenNode node{};
    if (!TokLoad(session, token, &node)) return;
    if (InChain(session, token, node)) TokUnlink(session, token);
    TokLoad(session, token, &node);
    node.prev = 0;
    node.next = 0;
    TokStore(session, token, node);
}

void TakePlace(NlpSession& session, TokenId old, TokenId token) {
    TokenNode node{};
    if (!TokLoad(session, old, &node) || !InChain(session, old, node)) return;
    TokenId prev = node.prev;
    TokenId next = node.next;
    TokUnlink(session, old);
    LinkBetween(session, prev, next, token);
    TokLoad(session, old, &node);
    node.prev = 0;
    node.next = 0;
    TokStore(session, old, node);
}

bool IsLinkedInChain(const NlpSession& session, TokenId token) {
    TokenNode node{};
    return TokLoad(session, token, &node) && InChain(session, token, node);
}

}  // namespace tokstore

// ---- Pool ------------------------------------------------------------------

uint16_t TokInitPool(NlpSession& session) {
    TokenArea* area = session.activeArea;
    if (area == nullptr || area->base == nullptr) return NLP_RC_NO_BUFFER;
    uint32_t limit = PoolLimit(*area);
    if (limit < kTokMinAreaSize) return NLP_RC_BUFFER_TOO_SMALL;
    if (area->nodeTags == nullptr) {
        area->nodeTags = static_cast<uint8_t*>(MemCalloc(1, kTagBlockSize));
        if (area->nodeTags == nullptr) return NLP_RC_NO_MEMORY;
    }
    std::fill(area->nodeTags, area->nodeTags + std::min(TagsInUse(*area), kTagCount), uint8_t{kTagNone});
    SetTagsInUse(*area, 0);

    FreeOwnedBlocksOfArea(session, IsAreaB(session, area));

    uint8_t* base = area->base;
    std::fill(base, base + kHeaderSize, uint8_t{0});
    put32le(base + kLeftAt, limit - kHeaderSize);
    put32le(base + kUsedAt, kHeaderSize);
    for (int kind = kPoolTokens; kind <= kPoolText; ++kind) put32le(KindRecord(base, kind) + kKrUnit, kUnits[kind]);
    TokenId sentinel = static_cast<TokenId>(kTokSentinelOffset | (IsAreaB(session, area) ? 1 : 0));
    uint8_t* node = base + kTokSentinelOffset;
    put16le(node + kTnKind, NLP_TOK_KIND_END);
    put16le(node + kTnPrev, sentinel);
    put16le(node + kTnNext, sentinel);
    put16le(base + kHandleAt, session.handle);
    area->hasPool = true;
    return NLP_RC_OK;
}

TokenId TokAllocNode(NlpSession& session, int poolKind) {
    if (poolKind != kPoolTokens && poolKind != kPoolProperties) return 0;
    uint32_t limit = 0;
    uint8_t* base = ActivePool(session, &limit);
    if (base == nullptr) return 0;
    const bool inB = IsAreaB(session, session.activeArea);
    uint8_t* record = KindRecord(base, poolKind);

    TokenId head = get16le(record + kKrFreeHead);
    if (head != 0) {
        uint8_t* node = TaggedNodeAt(session, head, kUnits[poolKind], FreeTag(poolKind));
        if (node != nullptr && ((head & 1) != 0) == inB) {
            put16le(record + kKrFreeHead, get16le(node));
            AdjustCount(record, 1);
            SetTag(session, head, LiveTag(poolKind));
            return head;
        }
        put16le(record + kKrFreeHead, 0);  // a list the host overwrote: forget it
    }
    uint32_t offset = TakeFreshBytesOf(base, limit, kUnits[poolKind]);
    if (offset == 0) return 0;
    AdjustCount(record, 1);
    const TokenId id = static_cast<TokenId>(offset | (inB ? 1 : 0));
    const TokenArea& area = *session.activeArea;
    if (area.nodeTags != nullptr && TagsInUse(area) <= offset / 2) SetTagsInUse(area, offset / 2 + 1);
    SetTag(session, id, LiveTag(poolKind));
    return id;
}

uint32_t TokBytesLeft(const NlpSession& session) {
    uint32_t limit = 0;
    const uint8_t* base = ActivePool(session, &limit);
    if (base == nullptr) return 0;
    const uint32_t used = get32le(base + kUsedAt);
    return used >= limit ? 0 : std::min(get32le(base + kLeftAt), limit - used);
}

uint32_t TokPoolCapacity(const NlpSession& session) {
    uint32_t limit = 0;
    return ActivePool(session, &limit) == nullptr ? 0 : limit - kHeaderSize;
}

uint8_t* TokAllocText(NlpSession& session, uint32_t bytes) {
    uint32_t units = (bytes + kTokTextUnit - 1) / kTokTextUnit + 1;
    if (units > 0xFFFF) return nullptr;
    uint32_t offset = TakeFreshBytes(session, units * kTokTextUnit);
    if (offset == 0) return nullptr;
    uint8_t* base = session.activeArea->base;
    put16le(base + offset, static_cast<uint16_t>(units));
    AdjustCount(KindRecord(base, kPoolText), static_cast<int>(units));
    return base + offset + kTokTextUnit;
}

uint16_t TokMakeNode(NlpSession& session, uint16_t kind, uint16_t trailingBlanks, uint16_t flags,
                     const uint8_t* text, uint16_t length, uint16_t contentClass, TokenId* out) {
    *out = TokAllocNode(session, kPoolTokens);
    if (*out == 0) return NLP_RC_FULL;
    // A node just taken from the active area: written where it lies.
    StoreNodeAt(session.activeArea->base + (*out & ~1u),
                TokenNode{kind, trailingBlanks, 0, 0, text, length, contentClass, flags, 0});
    return NLP_RC_OK;
}

uint16_t TokMakeProperty(NlpSession& session, uint16_t code, uintptr_t value, TokenId* out) {
    return MakeProperty(session, code, value, out);
}

TokenId TokFreePropertyNode(NlpSession& session, TokenId property) {
    PropertyNode node{};
    if (!TokLoadProperty(session, property, &node)) return 0;
    if (node.code == NLP_TPROP_OWNED_BLOCK) FreeOwnedBlock(session, reinterpret_cast<void*>(node.value));
    PushFree(session, property, kPoolProperties);
    return node.next;
}

uint16_t TokFreeProperties(NlpSession& session, TokenId token, uint16_t code, bool all) {
    tokstore::Chain chain;
    if (!tokstore::ReadChain(session, token, &chain)) return NLP_RC_BAD_TOKEN;
    std::vector<TokenId> kept;
    bool freeing = true;
    for (TokenId id : chain.others) {
        PropertyNode property{};
        TokLoadProperty(session, id, &property);
        if (freeing && property.code != NLP_TPROP_COMPONENT && (code == 0 || property.code == code)) {
            TokFreePropertyNode(session, id);
            freeing = all;
        } else {
            kept.push_back(id);
        }
    }
    tokstore::WriteChain(session, token, tokstore::Concat({&chain.links, &kept}));
    return NLP_RC_OK;
}

namespace {

uint16_t FreeTokenAtDepth(NlpSession& session, TokenId token, int depth) {
    constexpr int kMaxDepth = 32;
    tokstore::Chain chain;
    if (depth > kMaxDepth || !tokstore::ReadChain(session, token, &chain)) return NLP_RC_BAD_TOKEN;
    if ((token & ~1u) == kTokSentinelOffset) return NLP_RC_BAD_TOKEN;
    for (TokenId component : chain.components) {
        if (component != token) FreeTokenAtDepth(session, component, depth + 1);
    }
    for (TokenId id : tokstore::Concat({&chain.links, &chain.others})) TokFreePropertyNode(session, id);
    tokstore::DetachFromChain(session, token);
    PushFree(session, token, kPoolTokens);
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokFreeToken(NlpSession& session, TokenId token) { return FreeTokenAtDepth(session, token, 0); }

uint16_t TokFreeChain(NlpSession& session, TokenId token) {
    for (uint32_t steps = 0;; ++steps) {
        TokenId next = 0;
        uint16_t status = TokGetNext(session, token, &next);
        if (status == NLP_RC_END) return NLP_RC_OK;
        // A token whose links do not lead back to it cannot leave the chain:
        // freeing it would leave the chain pointing at a free node.
        if (status != NLP_RC_OK || steps > tokstore::MaxNodes() || !tokstore::IsLinkedInChain(session, next)) {
            return ErrInternal(session, kFreeChainBroken);
        }
        TokFreeToken(session, next);
    }
}

void TokReleaseOwnedBlocks(NlpSession& session) {
    FreeOwnedBlocksOfArea(session, false);
    FreeOwnedBlocksOfArea(session, true);
}

void TokReleaseNodeTags(NlpSession& session) {
    for (TokenArea* area : {&session.areaA, &session.areaB}) {
        MemFree(area->nodeTags);
        area->nodeTags = nullptr;
        area->hasPool = false;
    }
}

// ---- Nodes and ids -----------------------------------------------------------

bool TokStore(NlpSession& session, TokenId token, const TokenNode& node) {
    uint8_t* p = NodeAt(session, token, sizeof(TokenNodeLayout), true);
    if (p == nullptr) return false;
    StoreNodeAt(p, node);
    return true;
}

namespace {

void StoreNodeAt(uint8_t* p, const TokenNode& node) {
    put16le(p + kTnKind, node.kind);
    put16le(p + kTnBlanks, node.trailingBlanks);
    put16le(p + kTnPrev, node.prev);
    put16le(p + kTnNext, node.next);
    putPtr(p + kTnText, reinterpret_cast<uintptr_t>(node.text));
    put16le(p + kTnLength, node.length);
    put16le(p + kTnClass, node.contentClass);
    put16le(p + kTnFlags, node.flags);
    put16le(p + kTnFirstProperty, node.firstProperty);
}

}  // namespace

bool TokStoreProperty(NlpSession& session, TokenId property, const PropertyNode& node) {
    uint8_t* p = NodeAt(session, property, sizeof(PropertyNodeLayout), false);
    if (p == nullptr) return false;
    put16le(p + kPnNext, node.next);
    put16le(p + kPnCode, node.code);
    putPtr(p + kPnValue, node.value);
    return true;
}

TokenId TokIdFromPointer(const void* address, const NlpSession& session) {
    const auto* p = static_cast<const uint8_t*>(address);
    if (p == nullptr) return 0;
    const TokenArea& a = session.areaA;
    if (a.base != nullptr && p >= a.base && p <= a.base + a.size) {
        uintptr_t offset = static_cast<uintptr_t>(p - a.base);
        return offset < kTokPoolLimit ? static_cast<TokenId>(offset) : 0;
    }
    const TokenArea& b = session.areaB;
    if (b.base != nullptr && p >= b.base && p <= b.base + b.size) {
        uintptr_t offset = static_cast<uintptr_t>(p - b.base);
        return offset < kTokPoolLimit ? static_cast<TokenId>(offset | 1) : 0;
    }
    return 0;
}

const uint8_t* TokNodeAddress(const NlpSession& session, TokenId token) {
    return NodeAt(session, token, sizeof(TokenNodeLayout), true);
}

TokenId TokChainAnchor(const NlpSession& session) {
    return static_cast<TokenId>(kTokSentinelOffset | (IsAreaB(session, session.activeArea) ? 1 : 0));
}

uint16_t TokGetNext(const NlpSession& session, TokenId token, TokenId* out) { return Step(session, token, out, true); }

uint16_t TokGetPrev(const NlpSession& session, TokenId token, TokenId* out) {
    return Step(session, token, out, false);
}

uint16_t TokAppendToken(NlpSession& session, TokenId token) {
    // Three nodes are resolved, once each: the sentinel, the last token and
    // the new one.
    TokenId sentinel = static_cast<TokenId>(kTokSentinelOffset | (token & 1));
    uint8_t* anchor = NodeAt(session, sentinel, sizeof(TokenNodeLayout), true);
    if (anchor == nullptr) return NLP_RC_BAD_TOKEN;
    const TokenId lastId = get16le(anchor + kTnPrev);
    uint8_t* node = NodeAt(session, token, sizeof(TokenNodeLayout), true);
    uint8_t* last = NodeAt(session, lastId, sizeof(TokenNodeLayout), true);
    if (node == nullptr || last == nullptr) return NLP_RC_BAD_TOKEN;
    put16le(node + kTnPrev, lastId);
    put16le(node + kTnNext, sentinel);
    put16le(last + kTnNext, token);
    put16le(anchor + kTnPrev, token);
    return NLP_RC_OK;
}

uint16_t TokInsertAfter(NlpSession& session, TokenId token, TokenId newToken) {
    TokenNode node{};
    if (!TokLoad(session, token, &node)) return NLP_RC_BAD_TOKEN;
    return LinkBetween(session, token, node.next, newToken);
}

uint16_t TokUnlink(NlpSession& session, TokenId token) {
    TokenNode node{};
    if (!TokLoad(session, token, &node)) return NLP_RC_BAD_TOKEN;
    if (!InChain(session, token, node)) return NLP_RC_OK;
    TokenNode prev, next;
    TokLoad(session, node.prev, &prev);
    prev.next = node.next;
    TokStore(session, node.prev, prev);
    TokLoad(session, node.next, &next);
    next.prev = node.prev;
    TokStore(session, node.next, next);
    return NLP_RC_OK;
}

// ---- Properties ----------------------------------------------------------------

uint16_t TokAddProperty(NlpSession& session, TokenId token, uint16_t code, uintptr_t value, int mode) {
    // The new property goes after `after` (0: at the head): the last
    // component link for the first place, the last property for the last.
    TokenId after = 0;
    const bool walked = token != 0 && tokstore::WalkChain(session, token, [&](TokenId id, const PropertyNode&, bool link) {
        if (link || mode != kTokAddFirst) after = id;
    });
    if (!walked) return NLP_RC_BAD_TOKEN;
    TokenId id = 0;
    uint16_t status = MakeProperty(session, code, value, &id);
    if (status != NLP_RC_OK) return status;
    // Only the one link field in front of the new node changes: it is
    // written where it lies.
    uint8_t* holder = after == 0 ? NodeAt(session, token, sizeof(TokenNodeLayout), true)
                                 : NodeAt(session, after, sizeof(PropertyNodeLayout), false);
    uint8_t* added = NodeAt(session, id, sizeof(PropertyNodeLayout), false);
    if (holder == nullptr || added == nullptr) return NLP_RC_BAD_TOKEN;  // resolved by the walk, so never
    uint8_t* link = holder + (after == 0 ? kTnFirstProperty : kPnNext);
    put16le(added + kPnNext, get16le(link));
    put16le(link, id);
    return NLP_RC_OK;
}

uint16_t TokFindFirstProperty(const NlpSession& session, TokenId token, uint32_t code, TokenId* out) {
    *out = 0;
    TokenId found = 0;
    const bool walked = tokstore::WalkChain(session, token, [&](TokenId id, const PropertyNode& property, bool link) {
        if (found == 0 && !link && (code == 0 || property.code == code)) found = id;
    });
    if (!walked || found == 0) return NLP_RC_NO_PROPERTY;
    *out = found;
    return NLP_RC_OK;
}

uint16_t TokFindNextProperty(const NlpSession& session, TokenId property, uint32_t code, TokenId* out) {
    *out = 0;
    PropertyNode node{};
    if (!TokLoadProperty(session, property, &node)) return NLP_RC_NO_PROPERTY;
    TokenId id = node.next;
    for (uint32_t steps = 0; id != 0 && steps <= tokstore::MaxNodes(); ++steps) {
        if (!TokLoadProperty(session, id, &node)) return NLP_RC_NO_PROPERTY;
        if (code == 0 || node.code == code) {
            *out = id;
            return NLP_RC_OK;
        }
        id = node.next;
    }
    return NLP_RC_NO_PROPERTY;
}

uint16_t TokGetPropertyValue(const NlpSession& session, TokenId property, uint16_t* code, uintptr_t* value) {
    PropertyNode node{};
    if (!TokLoadProperty(session, property, &node)) {
        *code = 0;
        *value = 0;
        return NLP_RC_BAD_TOKEN;
    }
    *code = node.code;
    *value = node.value;
    return NLP_RC_OK;
}

uint16_t TokOrClassFlags(const NlpSession& session, TokenId token, uint32_t* flags) {
    *flags = 0;
    bool found = false;
    uint32_t bits = 0;
    const bool walked = tokstore::WalkChain(session, token, [&](TokenId, const PropertyNode& property, bool link) {
        if (link || property.code != NLP_TPROP_CLASS_FLAGS) return;
        found = true;
        for (const ClassFlagRow& row : kClassFlagTable) {
            if (row.value == property.value) bits |= row.bits;
        }
    });
    if (!walked) return NLP_RC_NO_PROPERTY;
    *flags = bits;
    return found ? NLP_RC_OK : NLP_RC_NO_PROPERTY;
}

// ---- Components --------------------------------------------------------------

uint32_t TokCountComponents(const NlpSession& session, TokenId token) {
    uint32_t count = 0;
    const bool walked = tokstore::WalkChain(session, token, [&](TokenId, const PropertyNode&, bool link) {
        if (link) ++count;
    });
    return walked ? count : 0;
}

TokenId TokGetComponent(const NlpSession& session, TokenId token, uint32_t n) {
    if (n == 0) n = 1;
    uint32_t seen = 0;
    TokenId component = token;
    const bool walked = tokstore::WalkChain(session, token, [&](TokenId, const PropertyNode& property, bool link) {
        if (link && ++seen == n) component = static_cast<TokenId>(property.value & 0xFFFF);
    });
    return walked ? component : token;
}

TokenId TokLastComponentLink(const NlpSession& session, TokenId token) {
    TokenId last = 0;
    const bool walked = tokstore::WalkChain(session, token, [&](TokenId id, const PropertyNode&, bool link) {
        if (link) last = id;
    });
    return walked ? last : 0;
}

TokenId TokFirstRealProperty(const NlpSession& session, TokenId token) {
    TokenId first = 0;
    const bool walked = tokstore::WalkChain(session, token, [&](TokenId id, const PropertyNode&, bool link) {
        if (!link && first == 0) first = id;
    });
    return walked ? first : 0;
}

bool TokFindComponentAt(const NlpSession& session, TokenId token, uint32_t offset, uint32_t kindFilter,
                        TokComponentAt* out) {
    tokstore::Chain chain;
    TokenNode node{};
    if (offset == 0 || !tokstore::ReadChain(session, token, &chain) || !TokLoad(session, token, &node)) return false;
    if (chain.components.empty()) {
        if (offset > static_cast<uint32_t>(node.length) + node.trailingBlanks) return false;
        *out = TokComponentAt{token, 0, offset, 1};
        return true;
    }
    tokstore::KindFilter filter(kindFilter);
    uint32_t start = 0;
    for (size_t i = 0; i < chain.components.size(); ++i) {
        TokenNode component{};
        if (!TokLoad(session, chain.components[i], &component)) return false;
        if (!filter.Takes(component.kind)) continue;
        uint32_t extent = static_cast<uint32_t>(component.length) + component.trailingBlanks;
        if (offset > start && offset <= start + extent) {
            *out = TokComponentAt{chain.components[i], chain.links[i], offset - start, static_cast<uint32_t>(i + 1)};
            return true;
        }
        start += extent;
    }
    return false;
}

uint16_t TokRecomputeFromComponents(NlpSession& session, TokenId token) {
    tokstore::Chain chain;
    TokenNode node{};
    if (!tokstore::ReadChain(session, token, &chain) || !TokLoad(session, token, &node)) return NLP_RC_BAD_TOKEN;
    if (chain.components.empty()) return NLP_RC_OK;
    uint16_t flags = NLP_TOK_FLAG_COMPOUND;
    uint16_t contentClass = 0;
    uint32_t length = 0;      // up to the end of the last non-empty component
    uint32_t running = 0;     // up to the end of the current component's blanks
    uint32_t blanks = 0;      // after the last non-empty component
    for (TokenId id : chain.components) {
        TokenNode component{};
        if (!TokLoad(session, id, &component)) return NLP_RC_BAD_TOKEN;
        flags |= component.flags;
        contentClass |= component.contentClass;
        if (component.length != 0) {
            length = running + component.length;
            blanks = 0;
        }
        running += static_cast<uint32_t>(component.length) + component.trailingBlanks;
        blanks += component.trailingBlanks;
    }
    node.flags = flags;
    node.contentClass = contentClass;
    node.length = static_cast<uint16_t>(std::min<uint32_t>(length, 0xFFFF));
    node.trailingBlanks = static_cast<uint16_t>(std::min<uint32_t>(blanks, 0xFFFF));
    TokStore(session, token, node);
    return NLP_RC_OK;
}

// ---- Walks ---------------------------------------------------------------------

uint16_t TokWalkToKind(NlpSession& session, TokenId from, uint16_t kind, TokenId* out, uint16_t* outKind) {
    *out = 0;
    *outKind = 0;
    TokenId token = from;
    for (uint32_t steps = 0; steps <= tokstore::MaxNodes(); ++steps) {
        TokenId prev = 0;
        uint16_t status = TokGetPrev(session, token, &prev);
        if (status == NLP_RC_END) return kTokWalkSentenceStart;
        if (status != NLP_RC_OK) return ErrInternal(session, kWalkBroken);
        TokenNode node{};
        TokLoad(session, prev, &node);
        if (node.kind == NLP_TOK_KIND_SENTENCE && kind != NLP_TOK_KIND_SENTENCE) {
            *out = prev;
            *outKind = node.kind;
            return kTokWalkSentenceStart;
        }
        if (kind == 0 || node.kind == kind) {
            *out = prev;
            *outKind = node.kind;
            return NLP_RC_OK;
        }
        token = prev;
    }
    return ErrInternal(session, kWalkBroken);
}

uint16_t TokWalkUntil(const NlpSession& session, TokenId end, TokStep step, TokenId from, uint16_t kind,
                      TokenId* out) {
    *out = 0;
    TokenId token = from;
    for (uint32_t steps = 0; steps <= tokstore::MaxNodes() && token != end; ++steps) {
        TokenId next = 0;
        if (step(session, token, &next) != NLP_RC_OK) return NLP_RC_NO_MATCH;
        TokenNode node{};
        TokLoad(session, next, &node);
        bool skipped = node.kind == NLP_TOK_KIND_MARKER_6 && kind != NLP_TOK_KIND_MARKER_6;
        if (!skipped && (kind == 0 || node.kind == kind)) {
            *out = next;
            return NLP_RC_OK;
        }
        token = next;
    }
    return NLP_RC_NO_MATCH;
}

}  // namespace nlp
