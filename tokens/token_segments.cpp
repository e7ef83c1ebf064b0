// A piece's properties added in one call: the road of the Japanese
// post-processor (segment/ja_post.cpp), which gives every segment a number,
// a name and a mark as the front cutter (tokens/token_cut.h) cuts it off.
#include "tokens/token_cut.h"

#include <algorithm>

#include "tokens/token_store_internal.h"

namespace nlp {

bool TokFrontCutter::TakeAllFresh(const TokPropertyValue* values, size_t count, uint32_t kept, uint8_t* base,
                                  uint32_t limit, uint8_t* record, uint8_t* tags, TokenId areaBit) {
    if (count == 0 || count > 32 || get16le(record + offsetof(TokKindRecord, freeHead)) != 0) return false;
    for (size_t i = 0; i < count; ++i) {
        if (values[i].code == NLP_TPROP_OWNED_BLOCK && (kept >> i & 1) == 0) return false;
    }
    // The fresh bytes hold them all exactly when they hold each in turn.
    const uint32_t unit = sizeof(PropertyNodeLayout);
    const uint32_t first = tokstore::TakeFreshBytesOf(base, limit, static_cast<uint32_t>(count) * unit);
    if (first == 0) return false;
    tokstore::AdjustCount(record, static_cast<int>(count));
    const uint32_t last = first + static_cast<uint32_t>(count - 1) * unit;
    if (tags != nullptr) {
        for (uint32_t at = first; at <= last; at += unit) tags[at / 2] = tokstore::kTagProperty;
        if (tokstore::TagsInUse(tags) <= last / 2) tokstore::SetTagsInUse(tags, last / 2 + 1);
    }
    // Node after node, each linked behind the one before; the first, at the
    // head, points where the head pointed while it is the only one.
    const bool head = pieceLast_ == 0;
    const TokenId firstId = static_cast<TokenId>(first | areaBit);
    const TokenId lastId = static_cast<TokenId>(last | areaBit);
    uint8_t* at = base + first;
    for (TokenId id = firstId; id != lastId; id = static_cast<TokenId>(id + unit), at += unit, ++values) {
        PropertyRef(at).Encode(PropertyNode{static_cast<TokenId>(id + unit), values->code, values->value});
    }
    PropertyRef(at).Encode(
        PropertyNode{head && count == 1 ? pieceRef_.firstProperty() : TokenId{0}, values->code, values->value});
    if (head) {
        pieceRef_.setFirstProperty(firstId);
    } else {
        TokView::PropertyOf(session_, pieceLast_).setNext(firstId);
    }
    pieceLast_ = lastId;
    return true;
}

uint16_t TokFrontCutter::AddLastProperties(const TokPropertyValue* values, size_t count, uint32_t kept,
                                           size_t* added) {
    *added = 0;
    if (!pieceRef_) return NLP_RC_BAD_TOKEN;
    // What TakeFreshNodeInLine reads for every node, read once: a node is
    // taken here from the fresh bytes while no freed node waits; any other
    // (an owned block, a freed node first, a pool that refuses) is made by
    // TokMakeProperty, which answers for it as always, or (a kept block)
    // taken from TokAllocNode, as TokMakeProperty takes it.
    TokenArea* area = session_.activeArea;
    uint8_t* const base = area != nullptr ? area->base : nullptr;
    const uint32_t limit = base != nullptr ? std::min(area->size, kTokPoolLimit) : 0;
    const bool inLine = base != nullptr && limit >= kTokMinAreaSize;
    uint8_t* const record = inLine ? tokstore::KindRecord(base, kPoolProperties) : nullptr;
    const TokenId areaBit = area == &session_.areaB ? 1 : 0;
    if (inLine && TakeAllFresh(values, count, kept, base, limit, record, area->nodeTags, areaBit)) {
        *added = count;
        return NLP_RC_OK;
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
        const bool owns = v.code == NLP_TPROP_OWNED_BLOCK && (i >= 32 || (kept >> i & 1) == 0);
        if (inLine && !owns && get16le(record + offsetof(TokKindRecord, freeHead)) == 0) {
            const uint32_t offset = tokstore::TakeFreshBytesOf(base, limit, sizeof(PropertyNodeLayout));
            if (offset == 0) return NLP_RC_FULL;
            tokstore::AdjustCount(record, 1);
            tokstore::TagFreshNode(area->nodeTags, offset, tokstore::kTagProperty);
            id = static_cast<TokenId>(offset | areaBit);
            at = base + offset;
            PropertyRef(at).Encode(PropertyNode{next, v.code, v.value});
        } else if (owns) {
            const uint16_t status = TokMakeProperty(session_, v.code, v.value, next, &id);
            if (status != NLP_RC_OK) return status;
            // A node it makes is one of the active area's.
            if (base != nullptr) at = base + (id & ~1u);
        } else {
            // The node TokMakeProperty would take, without a block to record.
            id = TokAllocNode(session_, kPoolProperties);
            if (id == 0 || base == nullptr) return NLP_RC_FULL;
            at = base + (id & ~1u);
            PropertyRef(at).Encode(PropertyNode{next, v.code, v.value});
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
