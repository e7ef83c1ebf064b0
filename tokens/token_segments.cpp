// A piece's properties added in one call: the road of the Japanese
// post-processor (segment/ja_post.cpp), which gives every segment a number,
// a name and a mark as the front cutter (tokens/token_cut.h) cuts it off.
#include "tokens/token_cut.h"

#include <algorithm>

#include "tokens/token_blocks.h"
#include "tokens/token_store_internal.h"

namespace nlp {

namespace {

constexpr uint32_t kPropertyUnit = sizeof(PropertyNodeLayout);

// Whether a value needs no entry in the record of owned blocks: all but an
// owned heap block (an arena's block is freed with its arena).
bool Unrecorded(const NlpSession& session, const TokPropertyValue& v, bool freshBlocks) {
    if (v.code != NLP_TPROP_OWNED_BLOCK) return true;
    return freshBlocks && v.value != 0 && TokIsArenaBlock(session, reinterpret_cast<const void*>(v.value));
}

// Takes `count` property nodes at once from the fresh bytes of a pool
// whose property free list is empty, the nodes that as many takes one
// after the other give, and writes the values into them linked in order,
// the first one's next being `next` when it is the only one. The first
// node's offset, or 0 with nothing taken when fewer bytes are left.
uint32_t TakeLinkedRun(TokenArea& area, uint8_t* base, uint32_t limit, uint8_t* record, const TokPropertyValue* values,
                       uint32_t count, TokenId next, TokenId areaBit) {
    const uint32_t offset = tokstore::TakeFreshBytesOf(base, limit, count * kPropertyUnit);
    if (offset == 0) return 0;
    tokstore::AdjustCount(record, static_cast<int>(count));
    const uint32_t last = offset + (count - 1) * kPropertyUnit;
    if (uint8_t* tags = area.nodeTags; tags != nullptr) {
        ++area.generation;
        for (uint32_t at = offset; at <= last; at += kPropertyUnit) tags[at / 2] = tokstore::kTagProperty;
        if (tokstore::TagsInUse(tags) <= last / 2) tokstore::SetTagsInUse(tags, last / 2 + 1);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = offset + i * kPropertyUnit;
        const TokenId following = at < last ? static_cast<TokenId>((at + kPropertyUnit) | areaBit) : i == 0 ? next : 0;
        PropertyRef(base + at).Encode(PropertyNode{following, values[i].code, values[i].value});
    }
    return offset;
}

}  // namespace

uint16_t TokFrontCutter::AddLastProperties(const TokPropertyValue* values, size_t count, size_t* added,
                                           bool freshBlocks) {
    *added = 0;
    if (!pieceRef_) return NLP_RC_BAD_TOKEN;
    // What TakeFreshNodeInLine reads for every node, read once: a node is
    // taken here from the fresh bytes while no freed node waits; any other
    // (an owned heap block, a freed node first, a pool that refuses) is
    // made by TokMakeProperty, which answers for it as always.
    TokenArea* area = session_.activeArea;
    uint8_t* const base = area != nullptr ? area->base : nullptr;
    const uint32_t limit = base != nullptr ? std::min(area->size, kTokPoolLimit) : 0;
    const bool inLine = base != nullptr && limit >= kTokMinAreaSize;
    uint8_t* const record = inLine ? tokstore::KindRecord(base, kPoolProperties) : nullptr;
    const TokenId areaBit = area == &session_.areaB ? 1 : 0;
    // All of them at once when each would be taken in line: the same nodes.
    if (inLine && count > 1 && count <= kTokPoolLimit / kPropertyUnit &&
        get16le(record + offsetof(TokKindRecord, freeHead)) == 0 &&
        std::all_of(values, values + count,
                    [&](const TokPropertyValue& v) { return Unrecorded(session_, v, freshBlocks); })) {
        const bool head = pieceLast_ == 0;
        const TokenId next = head ? pieceRef_.firstProperty() : TokenId{0};
        const auto n = static_cast<uint32_t>(count);
        if (const uint32_t offset = TakeLinkedRun(*area, base, limit, record, values, n, next, areaBit); offset != 0) {
            const auto first = static_cast<TokenId>(offset | areaBit);
            if (head) {
                pieceRef_.setFirstProperty(first);
            } else {
                TokView::PropertyOf(session_, pieceLast_).setNext(first);
            }
            pieceLast_ = static_cast<TokenId>((offset + (n - 1) * kPropertyUnit) | areaBit);
            *added = count;
            return NLP_RC_OK;
        }
    }
    // The last node of the chain when it is one of this call's.
    uint8_t* lastAt = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const TokPropertyValue& v = values[i];
        // A simple token has no component links: the first place is the head.
        const bool head = pieceLast_ == 0;
        const TokenId next = head ? pieceRef_.firstProperty() : TokenId{0};
        TokenId id = 0;
        uint8_t* at = nullptr;
        const bool fresh = freshBlocks && v.code == NLP_TPROP_OWNED_BLOCK && v.value != 0;
        auto* const block = reinterpret_cast<void*>(v.value);
        if (inLine && Unrecorded(session_, v, freshBlocks) && get16le(record + offsetof(TokKindRecord, freeHead)) == 0) {
            const uint32_t offset = tokstore::TakeFreshBytesOf(base, limit, sizeof(PropertyNodeLayout));
            if (offset == 0) return NLP_RC_FULL;
            tokstore::AdjustCount(record, 1);
            tokstore::TagFreshNode(*area, offset, tokstore::kTagProperty);
            id = static_cast<TokenId>(offset | areaBit);
            at = base + offset;
            PropertyRef(at).Encode(PropertyNode{next, v.code, v.value});
        } else {
            const uint16_t status = fresh ? tokstore::MakeFreshOwnedProperty(session_, block, next, &id)
                                          : TokMakeProperty(session_, v.code, v.value, next, &id);
            if (status != NLP_RC_OK) return status;
            // A node it makes is one of the active area's.
            if (base != nullptr) at = base + (id & ~1u);
        }
        if (head) {
            pieceRef_.setFirstProperty(id);
        } else if (lastAt != nullptr) {
            PropertyRef(lastAt).setNext(id);
        } else {
            TokView::PropertyOf(session_, pieceLast_).setNext(id);
        }
        pieceLast_ = id;
        lastAt = at;
        *added = i + 1;
    }
    return NLP_RC_OK;
}

}  // namespace nlp
