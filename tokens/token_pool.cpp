// The token store's pool, module qomztm0a: laying a pool out in a token
// area, taking token nodes, property nodes and text blocks from it, giving
// nodes back to their free lists, and freeing tokens and chains with their
// properties and the heap blocks those own. The layout is described in
// tokens/token_layout.h; links, properties and walks are in token_store.cpp.
//
// What starts where is kept apart from the pool, in a tag per even offset on
// the heap (TokenArea::nodeTags), so that no forged or stale id makes the
// store read a node where there is none (tokens/token_view.h). Behind the
// tags lies a u32: how many tags from the start may be set (every node start
// lies below it), so that laying a pool out again clears only those, not the
// tags of a whole area, for every sentence proof-reading tokenises.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/error.h"
#include "base/memory.h"
#include "base/session.h"
#include "nlp.h"
#include "tokens/token_blocks.h"
#include "tokens/token_store.h"
#include "tokens/token_store_internal.h"

namespace nlp {

// Heap blocks owned by NLP_TPROP_OWNED_BLOCK properties, with the area their node
// lies in. The pool lives in the caller's buffer, which may be gone when the
// pool is laid out again, so the blocks are recorded here, on the heap, and
// freed when their area's pool is initialised again or the session closes.
// Beside them, each area's arena of blocks (tokens/token_blocks.h), which
// no entry records: emptied whole at the same moments.
struct TokOwnedBlocks {
    struct Entry {
        void* block = nullptr;
        bool inAreaB = false;
    };
    struct Arena {
        uint8_t* base = nullptr;  // null until a block is taken
        uint32_t used = 0;
        uint32_t capacity = 0;
        bool overflowed = false;  // a block went to the heap since the last emptying
    };
    Entry* entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    Arena arenas[2] = {};  // area A's, area B's
};

namespace {

using tokstore::kTagFreeProperty;
using tokstore::kTagFreeToken;
using tokstore::kTagNone;
using tokstore::kTagProperty;
using tokstore::kTagToken;

constexpr ErrorSite kFreeChainBroken{916, "qomztm0a"};

static_assert(sizeof(TokenNodeLayout) == NLP_TOKEN_NODE_SIZE && sizeof(PropertyNodeLayout) == NLP_PROPERTY_NODE_SIZE,
              "the node sizes nlp.h gives hosts");
constexpr uint32_t kHeaderSize = sizeof(TokenPoolHeader);
constexpr size_t kUsedAt = offsetof(TokenPoolHeader, used);
constexpr size_t kLeftAt = offsetof(TokenPoolHeader, bytesLeft);
constexpr size_t kHandleAt = offsetof(TokenPoolHeader, sessionHandle);
constexpr size_t kKrUnit = offsetof(TokKindRecord, unit);
constexpr size_t kKrFreeHead = offsetof(TokKindRecord, freeHead);

constexpr uint32_t kUnits[3] = {sizeof(TokenNodeLayout), sizeof(PropertyNodeLayout), kTokTextUnit};

using tokstore::AdjustCount;
using tokstore::KindRecord;
using tokstore::kTagCount;
using tokstore::SetTagsInUse;
using tokstore::TagsInUse;
using tokstore::TakeFreshBytesOf;
constexpr uint32_t kTagBlockSize = kTagCount + sizeof(uint32_t);

uint8_t LiveTag(int poolKind) { return poolKind == kPoolTokens ? kTagToken : kTagProperty; }
uint8_t FreeTag(int poolKind) { return poolKind == kPoolTokens ? kTagFreeToken : kTagFreeProperty; }

bool IsAreaB(const NlpSession& session, const TokenArea* area) { return area == &session.areaB; }

uint32_t PoolLimit(const TokenArea& area) { return std::min(area.size, kTokPoolLimit); }

// The pool of the active area, or null when the area cannot hold one.
uint8_t* ActivePool(const NlpSession& session, uint32_t* limit) {
    const TokenArea* area = session.activeArea;
    if (area == nullptr || area->base == nullptr) return nullptr;
    *limit = PoolLimit(*area);
    if (*limit < kTokMinAreaSize) return nullptr;
    return area->base;
}

// ---- Owned blocks --------------------------------------------------------

// Room for the blocks of a sentence's segments before the record grows.
constexpr uint32_t kFirstOwnedCapacity = 64;

// Adds an entry for `block`; false when the record cannot grow.
[[gnu::always_inline]] inline bool AppendOwnedBlock(NlpSession& session, void* block, bool inAreaB) {
    TokOwnedBlocks* owned = session.ownedBlocks;
    if (owned == nullptr) {
        owned = static_cast<TokOwnedBlocks*>(MemCalloc(1, sizeof(TokOwnedBlocks)));
        if (owned == nullptr) return false;
        session.ownedBlocks = owned;
    }
    if (owned->count == owned->capacity) {
        uint32_t capacity = owned->capacity == 0 ? kFirstOwnedCapacity : owned->capacity * 2;
        auto* entries =
            static_cast<TokOwnedBlocks::Entry*>(MemRealloc(owned->entries, capacity * sizeof(TokOwnedBlocks::Entry)));
        if (entries == nullptr) return false;
        owned->entries = entries;
        owned->capacity = capacity;
    }
    owned->entries[owned->count++] = {block, inAreaB};
    return true;
}

bool InArena(const TokOwnedBlocks::Arena& arena, const void* block) {
    const auto at = reinterpret_cast<uintptr_t>(block);
    const auto base = reinterpret_cast<uintptr_t>(arena.base);
    return arena.base != nullptr && at >= base && at - base < arena.capacity;
}

// Whether `block` is one of an arena's, which the arena frees.
bool InAnArena(const TokOwnedBlocks* owned, const void* block) {
    return owned != nullptr && (InArena(owned->arenas[0], block) || InArena(owned->arenas[1], block));
}

bool IsRecorded(const NlpSession& session, const void* block) {
    const TokOwnedBlocks* owned = session.ownedBlocks;
    if (owned == nullptr) return false;
    for (uint32_t i = 0; i < owned->count; ++i) {
        if (owned->entries[i].block == block) return true;
    }
    return false;
}

bool RecordOwnedBlock(NlpSession& session, void* block, bool inAreaB) {
    if (InAnArena(session.ownedBlocks, block)) return true;
    if (IsRecorded(session, block)) return true;  // recorded once, freed once
    return AppendOwnedBlock(session, block, inAreaB);
}

// A block its caller has just allocated, which no entry can hold yet, is
// recorded without the search; the test build searches all the same and
// stops at a block recorded before.
bool RecordFreshOwnedBlock(NlpSession& session, void* block, bool inAreaB) {
    if (InAnArena(session.ownedBlocks, block)) return true;
#if defined(NLP_TEST_HOOKS) || !defined(NDEBUG)
    if (IsRecorded(session, block)) __builtin_trap();
#endif
    return AppendOwnedBlock(session, block, inAreaB);
}

void DropEmptyRecord(NlpSession& session) {
    TokOwnedBlocks* owned = session.ownedBlocks;
    if (owned == nullptr || owned->count != 0) return;
    if (owned->arenas[0].base != nullptr || owned->arenas[1].base != nullptr) return;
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

// An arena's first size, and the most it grows to: twice as large after a
// pool whose blocks it could not all hold.
constexpr uint32_t kFirstArenaBytes = 1024;
constexpr uint32_t kMostArenaBytes = 32768;

// Its blocks are free again; one that overflowed is made larger, or stays
// as it is when there is no memory for that.
void EmptyArena(TokOwnedBlocks::Arena& arena) {
    arena.used = 0;
    if (!arena.overflowed) return;
    arena.overflowed = false;
    if (arena.capacity >= kMostArenaBytes) return;
    const uint32_t capacity = std::min(arena.capacity * 2, kMostArenaBytes);
    auto* const larger = static_cast<uint8_t*>(MemAlloc(capacity));
    if (larger == nullptr) return;
    MemFree(arena.base);
    arena.base = larger;
    arena.capacity = capacity;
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
    EmptyArena(owned->arenas[inAreaB ? 1 : 0]);
    DropEmptyRecord(session);
}

uint16_t FreeTokenAtDepth(NlpSession& session, const TokView& view, TokenId token, int depth);

// The active area's pool as a node is taken from it.
struct ActivePoolView {
    uint8_t* base = nullptr;   // null: the area cannot hold a pool
    uint32_t limit = 0;
    TokenArea* area = nullptr;
    bool inB = false;
};

[[gnu::always_inline]] inline ActivePoolView ResolveActivePool(NlpSession& session) {
    ActivePoolView pool{};
    pool.base = ActivePool(session, &pool.limit);
    if (pool.base == nullptr) return pool;
    pool.area = session.activeArea;
    pool.inB = IsAreaB(session, pool.area);
    return pool;
}

// TokAllocNode in a pool already resolved, inlined into the makers of nodes.
[[gnu::always_inline]] inline TokenId AllocNodeIn(NlpSession& session, const ActivePoolView& pool, int poolKind) {
    if (poolKind != kPoolTokens && poolKind != kPoolProperties) return 0;
    uint8_t* const base = pool.base;
    if (base == nullptr) return 0;
    TokenArea& area = *pool.area;
    const bool inB = pool.inB;
    uint8_t* record = KindRecord(base, poolKind);

    const TokenId head = get16le(record + kKrFreeHead);
    if (head != 0) {
        const uint8_t* node = TokView::AreaOf(session, head).Node(head, kUnits[poolKind], FreeTag(poolKind));
        if (node != nullptr && ((head & 1) != 0) == inB) {
            put16le(record + kKrFreeHead, get16le(node));
            AdjustCount(record, 1);
            tokstore::SetTag(area, head & ~1u, LiveTag(poolKind));
            return head;
        }
        put16le(record + kKrFreeHead, 0);  // a list the host overwrote: forget it
    }
    const uint32_t offset = TakeFreshBytesOf(base, pool.limit, kUnits[poolKind]);
    if (offset == 0) return 0;
    AdjustCount(record, 1);
    tokstore::TagFreshNode(area, offset, LiveTag(poolKind));
    return static_cast<TokenId>(offset | (inB ? 1 : 0));
}

// TokAllocNode, inlined into the makers of nodes.
[[gnu::always_inline]] inline TokenId AllocNode(NlpSession& session, int poolKind) {
    return AllocNodeIn(session, ResolveActivePool(session), poolKind);
}

// What a batch of nodes taken from fresh bytes at once, their tags set,
// changes beside them: the tags in use reach the batch's last node at
// `last`, and the area's generation moves once for the batch (a reader
// compares it only for equality, so one change counts for any number).
[[gnu::always_inline]] inline void TaggedFreshRun(TokenArea& area, uint32_t last) {
    ++area.generation;
    uint8_t* tags = area.nodeTags;
    if (tags != nullptr && TagsInUse(tags) <= last / 2) SetTagsInUse(tags, last / 2 + 1);
}

}  // namespace

// ---- Free lists (token_store_internal.h) ------------------------------------

namespace tokstore {

void PushFree(NlpSession& session, TokenId id, int poolKind) {
    const TokAreaView area = TokView::AreaOf(session, id);
    uint8_t* node = area.Node(id, kUnits[poolKind], LiveTag(poolKind));
    if (node == nullptr || (id & ~1u) == kTokSentinelOffset) return;
    uint8_t* record = KindRecord(area.base, poolKind);
    put16le(node, get16le(record + kKrFreeHead));
    put16le(record + kKrFreeHead, id);
    AdjustCount(record, -1);
    SetTag((id & 1) != 0 ? session.areaB : session.areaA, id & ~1u, FreeTag(poolKind));
}

uint16_t TakeJoinNodes(NlpSession& session, TokenId* joined, TokenId* linkA, TokenId* linkB) {
    const ActivePoolView pool = ResolveActivePool(session);
    *joined = AllocNodeIn(session, pool, kPoolTokens);
    *linkA = *joined != 0 ? AllocNodeIn(session, pool, kPoolProperties) : 0;
    *linkB = *linkA != 0 ? AllocNodeIn(session, pool, kPoolProperties) : 0;
    if (*linkB != 0) return NLP_RC_OK;
    if (*joined != 0) PushFree(session, *joined, kPoolTokens);
    if (*linkA != 0) PushFree(session, *linkA, kPoolProperties);
    *joined = 0;
    *linkA = 0;
    return NLP_RC_FULL;
}

uint32_t TakeTokenNodes(NlpSession& session, uint32_t count, TokenId* ids) {
    const ActivePoolView pool = ResolveActivePool(session);
    // While no freed node waits, single takes give the fresh bytes at the
    // used offset one node after another: when all of them fit they are
    // taken at once, with the same header, count and tags, the generation
    // moved once for them all (TaggedFreshRun).
    if (pool.base != nullptr && count > 1 && count <= pool.limit / kUnits[kPoolTokens]) {
        uint8_t* record = KindRecord(pool.base, kPoolTokens);
        constexpr uint32_t unit = kUnits[kPoolTokens];
        const uint32_t offset =
            get16le(record + kKrFreeHead) == 0 ? TakeFreshBytesOf(pool.base, pool.limit, count * unit) : 0;
        if (offset != 0) {
            AdjustCount(record, static_cast<int>(count));
            uint8_t* tags = pool.area->nodeTags;
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t at = offset + i * unit;
                if (tags != nullptr) tags[at / 2] = kTagToken;
                ids[i] = static_cast<TokenId>(at | (pool.inB ? 1 : 0));
            }
            TaggedFreshRun(*pool.area, offset + (count - 1) * unit);
            return count;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        ids[i] = AllocNodeIn(session, pool, kPoolTokens);
        if (ids[i] == 0) return i;
    }
    return count;
}

FreshJoinRun TakeFreshJoinRun(NlpSession& session) {
    const ActivePoolView pool = ResolveActivePool(session);
    uint8_t* const base = pool.base;
    if (base == nullptr || !pool.area->hasPool || pool.area->nodeTags == nullptr ||
        get16le(base + kHandleAt) != session.handle) {
        return {};
    }
    uint8_t* const tokens = KindRecord(base, kPoolTokens);
    uint8_t* const properties = KindRecord(base, kPoolProperties);
    if (get16le(tokens + kKrFreeHead) != 0 || get16le(properties + kKrFreeHead) != 0) return {};
    const uint32_t offset = TakeFreshBytesOf(base, pool.limit, FreshJoinRun::kBytes);
    if (offset == 0) return {};
    AdjustCount(tokens, 2);
    AdjustCount(properties, 2);
    uint8_t* const tags = pool.area->nodeTags;
    tags[offset / 2] = kTagToken;
    tags[(offset + FreshJoinRun::kJoined) / 2] = kTagToken;
    tags[(offset + FreshJoinRun::kLinkA) / 2] = kTagProperty;
    tags[(offset + FreshJoinRun::kLinkB) / 2] = kTagProperty;
    TaggedFreshRun(*pool.area, offset + FreshJoinRun::kLinkB);
    return {base + offset, static_cast<TokenId>(offset | (pool.inB ? 1 : 0))};
}

namespace {

uint16_t MakePropertyRecording(NlpSession& session, uint16_t code, uintptr_t value, TokenId next, TokenId* out,
                               bool freshBlock) {
    *out = AllocNode(session, kPoolProperties);
    if (*out == 0) return NLP_RC_FULL;
    auto* const block = reinterpret_cast<void*>(value);
    const bool inAreaB = (*out & 1) != 0;
    if (code == NLP_TPROP_OWNED_BLOCK && value != 0 &&
        !(freshBlock ? RecordFreshOwnedBlock(session, block, inAreaB) : RecordOwnedBlock(session, block, inAreaB))) {
        PushFree(session, *out, kPoolProperties);
        *out = 0;
        return NLP_RC_NO_MEMORY;
    }
    // A node just taken from the active area: written where it lies.
    PropertyRef(session.activeArea->base + (*out & ~1u)).Encode(PropertyNode{next, code, value});
    return NLP_RC_OK;
}

}  // namespace

uint16_t MakeProperty(NlpSession& session, uint16_t code, uintptr_t value, TokenId next, TokenId* out) {
    return MakePropertyRecording(session, code, value, next, out, false);
}

uint16_t MakeFreshOwnedProperty(NlpSession& session, void* block, TokenId next, TokenId* out) {
    return MakePropertyRecording(session, NLP_TPROP_OWNED_BLOCK, reinterpret_cast<uintptr_t>(block), next, out, true);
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
    std::fill(area->nodeTags, area->nodeTags + std::min(TagsInUse(area->nodeTags), kTagCount), uint8_t{kTagNone});
    // The sentinel is a live token node of the header.
    ++area->generation;
    area->nodeTags[kTokSentinelOffset / 2] = kTagToken;
    SetTagsInUse(area->nodeTags, kTokSentinelOffset / 2 + 1);

    FreeOwnedBlocksOfArea(session, IsAreaB(session, area));

    uint8_t* base = area->base;
    std::fill(base, base + kHeaderSize, uint8_t{0});
    put32le(base + kLeftAt, limit - kHeaderSize);
    put32le(base + kUsedAt, kHeaderSize);
    for (int kind = kPoolTokens; kind <= kPoolText; ++kind) put32le(KindRecord(base, kind) + kKrUnit, kUnits[kind]);
    TokenId sentinel = static_cast<TokenId>(kTokSentinelOffset | (IsAreaB(session, area) ? 1 : 0));
    const TokenRef node(base + kTokSentinelOffset);
    node.setKind(NLP_TOK_KIND_END);
    node.setPrev(sentinel);
    node.setNext(sentinel);
    put16le(base + kHandleAt, session.handle);
    area->hasPool = true;
    return NLP_RC_OK;
}

TokenId TokAllocNode(NlpSession& session, int poolKind) { return AllocNode(session, poolKind); }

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
    const uint32_t units = (bytes + kTokTextUnit - 1) / kTokTextUnit + 1;
    if (units > 0xFFFF) return nullptr;
    uint32_t limit = 0;
    uint8_t* base = ActivePool(session, &limit);
    const uint32_t offset = base == nullptr ? 0 : TakeFreshBytesOf(base, limit, units * kTokTextUnit);
    if (offset == 0) return nullptr;
    put16le(base + offset, static_cast<uint16_t>(units));
    AdjustCount(KindRecord(base, kPoolText), static_cast<int>(units));
    return base + offset + kTokTextUnit;
}

uint16_t TokMakeNode(NlpSession& session, uint16_t kind, uint16_t trailingBlanks, uint16_t flags,
                     const uint8_t* text, uint16_t length, uint16_t contentClass, TokenId* out) {
    *out = AllocNode(session, kPoolTokens);
    if (*out == 0) return NLP_RC_FULL;
    // A node just taken from the active area: written where it lies.
    TokenRef(session.activeArea->base + (*out & ~1u))
        .Encode(TokenNode{kind, trailingBlanks, 0, 0, text, length, contentClass, flags, 0});
    return NLP_RC_OK;
}

TokenId TokTakeTokenNode(NlpSession& session, uint8_t* base, uint32_t limit, TokenArea& area) {
    return AllocNodeIn(session, ActivePoolView{base, limit, &area, IsAreaB(session, &area)}, kPoolTokens);
}

uint16_t TokMakeProperty(NlpSession& session, uint16_t code, uintptr_t value, TokenId* out) {
    return tokstore::MakeProperty(session, code, value, 0, out);
}

uint16_t TokMakeProperty(NlpSession& session, uint16_t code, uintptr_t value, TokenId next, TokenId* out) {
    return tokstore::MakeProperty(session, code, value, next, out);
}

// ---- Freeing ----------------------------------------------------------------

TokenId TokFreePropertyNode(NlpSession& session, TokenId property) {
    const PropertyRef node = TokView::PropertyOf(session, property);
    if (!node) return 0;
    const TokenId next = node.next();
    if (node.code() == NLP_TPROP_OWNED_BLOCK) FreeOwnedBlock(session, reinterpret_cast<void*>(node.value()));
    tokstore::PushFree(session, property, kPoolProperties);
    return next;
}

uint16_t TokFreeProperties(NlpSession& session, TokenId token, uint16_t code, bool all) {
    // The chain is edited in place: each freed node is cut out behind the
    // last one kept (or the last component link, or the token).
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (!node || !tokstore::ChainEnds(view, token)) return NLP_RC_BAD_TOKEN;
    bool links = node.compound();
    PropertyRef kept;  // the last node kept; none: the token holds the link
    bool freeing = true;
    TokenId id = node.firstProperty();
    while (id != 0) {
        const PropertyRef property = view.Property(id);
        const TokenId next = property.next();
        links = links && property.isLink();
        const bool match = !links && freeing && !property.isLink() && (code == 0 || property.code() == code);
        if (match) {
            TokFreePropertyNode(session, id);
            if (kept) {
                kept.setNext(next);
            } else {
                node.setFirstProperty(next);
            }
            freeing = all;
        } else {
            kept = property;
        }
        id = next;
    }
    return NLP_RC_OK;
}

namespace {

uint16_t FreeTokenAtDepth(NlpSession& session, const TokView& view, TokenId token, int depth) {
    constexpr int kMaxDepth = 32;
    if (depth > kMaxDepth || !view.Token(token) || !tokstore::ChainEnds(view, token)) return NLP_RC_BAD_TOKEN;
    if ((token & ~1u) == kTokSentinelOffset) return NLP_RC_BAD_TOKEN;
    // Components first (in text order), then every property node.
    bool links = view.Token(token).compound();
    for (TokenId id = view.Token(token).firstProperty(); id != 0 && links;) {
        const PropertyRef property = view.Property(id);
        links = property.isLink();
        if (links && property.component() != token) FreeTokenAtDepth(session, view, property.component(), depth + 1);
        id = property.next();
    }
    for (TokenId id = view.Token(token).firstProperty(); id != 0;) id = TokFreePropertyNode(session, id);
    tokstore::DetachFromChain(view, token);
    tokstore::PushFree(session, token, kPoolTokens);
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokFreeToken(NlpSession& session, TokenId token) {
    return FreeTokenAtDepth(session, TokView(session), token, 0);
}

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
    if (session.ownedBlocks == nullptr) return;
    for (TokOwnedBlocks::Arena& arena : session.ownedBlocks->arenas) {
        MemFree(arena.base);
        arena = {};
    }
    DropEmptyRecord(session);
}

void* TokTakeBlock(NlpSession& session, size_t bytes) {
    if (session.activeArea == nullptr) return MemAlloc(bytes);
    TokOwnedBlocks* owned = session.ownedBlocks;
    if (owned == nullptr) {
        owned = static_cast<TokOwnedBlocks*>(MemCalloc(1, sizeof(TokOwnedBlocks)));
        if (owned == nullptr) return MemAlloc(bytes);
        session.ownedBlocks = owned;
    }
    TokOwnedBlocks::Arena& arena = owned->arenas[IsAreaB(session, session.activeArea) ? 1 : 0];
    if (arena.base == nullptr) {
        arena.base = static_cast<uint8_t*>(MemAlloc(kFirstArenaBytes));
        if (arena.base == nullptr) {
            DropEmptyRecord(session);
            return MemAlloc(bytes);
        }
        arena.capacity = kFirstArenaBytes;
    }
    if (bytes > arena.capacity - arena.used) {
        arena.overflowed = true;
        return MemAlloc(bytes);
    }
    uint8_t* const block = arena.base + arena.used;
    arena.used += static_cast<uint32_t>(bytes);
    return block;
}

bool TokIsArenaBlock(const NlpSession& session, const void* block) { return InAnArena(session.ownedBlocks, block); }

void TokGiveBackBlock(NlpSession& session, void* block) {
    // An arena's block is free again when the arena is emptied.
    if (!InAnArena(session.ownedBlocks, block)) MemFree(block);
}

void TokReleaseNodeTags(NlpSession& session) {
    for (TokenArea* area : {&session.areaA, &session.areaB}) {
        MemFree(area->nodeTags);
        area->nodeTags = nullptr;
        area->hasPool = false;
        ++area->generation;
    }
}

}  // namespace nlp
