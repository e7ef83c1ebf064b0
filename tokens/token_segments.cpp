// A piece's properties added in one call: the road of the Japanese
// post-processor (segment/ja_post.cpp), which gives every segment a number,
// a name and a mark as the front cutter (tokens/token_cut.h) cuts it off.
#include "tokens/token_cut.h"

#include <algorithm>

#include "tokens/token_blocks.h"
#include "tokens/token_store_internal.h"

namespace nlp {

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
        // An arena's block is owned without an entry in the record.
        const bool unrecorded = v.code != NLP_TPROP_OWNED_BLOCK || (fresh && TokIsArenaBlock(session_, block));
        if (inLine && unrecorded && get16le(record + offsetof(TokKindRecord, freeHead)) == 0) {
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
