// The walks of a token's property chain that the token accessors make in
// line (tokens/token_accessors.cpp): NlpGetString checks that a simple
// token's chain ends before it reads the token's text, NlpGetFirstProperty
// finds the first property after the component links once the whole chain
// is known to end. Each answers as tokstore::WalkChainResolving does over
// the nodes of the token's own area, for the token whose node the accessor
// has just resolved there: the area's checks stand (its pool and the
// header's handle, read for this call), and only each node's are made.
//
// A chain that reaches into the other area is left to the accessor's
// checked road, which walks the whole chain again from its start; as the
// walks write nothing, it finds what it would have found.
#ifndef NLP_TOKENS_TOKEN_ACCESSORS_CHAIN_H
#define NLP_TOKENS_TOKEN_ACCESSORS_CHAIN_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/session.h"
#include "nlp.h"
#include "tokens/token_layout.h"
#include "tokens/token_store.h"
#include "tokens/token_view.h"

namespace nlp::tokaccess {

// How a walk of a chain in its token's area ended.
enum class ChainEnd : uint8_t {
    kEnds,        // every node resolved and the chain ends
    kBroken,      // a node does not resolve or the chain does not end
    kLeavesArea,  // a node lies in the other area: the checked road decides
};

// The token's area as a walk reads it: its tags and base, and the last
// offset where a property node may start, read once for the walk (nothing is
// written while it runs). `kBit` is the low bit of the area's ids.
template <uint32_t kBit>
class AreaChain {
public:
    [[gnu::always_inline]] explicit AreaChain(const TokenArea& area)
        : tags_(area.nodeTags),
          base_(area.base),
          // tokstore::PastUsed's two tests as one bound: a node is no node
          // when it ends past the used offset and outside the header.
          lastStart_(std::max<uint32_t>(get32le(area.base + offsetof(TokenPoolHeader, used)),
                                        sizeof(TokenPoolHeader)) -
                     sizeof(PropertyNodeLayout)) {}

    // The property node `id` (not 0) names, or null: then ended() tells
    // why. A chain longer than a pool's nodes does not end: it is refused
    // before the node past the longest is read, as the refusal after it
    // answers the same.
    [[gnu::always_inline]] const uint8_t* Node(uint32_t id) {
        if (left_ == 0) return nullptr;
        --left_;
        if ((id & 1) != kBit) [[unlikely]] {
            leaves_ = true;
            return nullptr;
        }
        // The tag of an even offset lies at half of it.
        const uint32_t offset = id - kBit;
        if (tags_[id >> 1] != tokstore::kTagProperty || offset > lastStart_) return nullptr;
        return base_ + offset;
    }

    // How the walk ended when Node answered null.
    ChainEnd failed() const { return leaves_ ? ChainEnd::kLeavesArea : ChainEnd::kBroken; }

private:
    const uint8_t* tags_ = nullptr;
    const uint8_t* base_ = nullptr;
    uint32_t lastStart_ = 0;
    uint32_t left_ = kTokMaxNodes + 1;
    bool leaves_ = false;
};

[[gnu::always_inline]] inline uint32_t NextOf(const uint8_t* node) {
    return get16le(node + offsetof(PropertyNodeLayout, next));
}

[[gnu::always_inline]] inline uint32_t CodeOf(const uint8_t* node) {
    return get16le(node + offsetof(PropertyNodeLayout, code));
}

// Whether the chain from `first` ends.
template <uint32_t kBit>
[[gnu::always_inline]] inline ChainEnd ChainEndsInArea(AreaChain<kBit> chain, uint32_t first) {
    for (uint32_t id = first; id != 0;) {
        const uint8_t* node = chain.Node(id);
        if (node == nullptr) return chain.failed();
        id = NextOf(node);
    }
    return ChainEnd::kEnds;
}

// The first property of the chain from `first` (not 0) after the component
// links of a compound token, with the code `code` (any, for 0), into
// *found (left alone when there is none); kEnds once the whole chain is
// known to end.
template <uint32_t kBit>
[[gnu::always_inline]] inline ChainEnd FirstPropertyInArea(AreaChain<kBit> chain, bool compound, uint32_t first,
                                                           uint32_t code, uint16_t* found) {
    uint32_t id = first;
    const uint8_t* node = chain.Node(id);
    if (node == nullptr) return chain.failed();
    // The component links lead a compound token's chain.
    while (compound && CodeOf(node) == NLP_TPROP_COMPONENT) {
        id = NextOf(node);
        if (id == 0) return ChainEnd::kEnds;
        node = chain.Node(id);
        if (node == nullptr) return chain.failed();
    }
    while (code != 0 && CodeOf(node) != code) {
        id = NextOf(node);
        if (id == 0) return ChainEnd::kEnds;
        node = chain.Node(id);
        if (node == nullptr) return chain.failed();
    }
    const ChainEnd end = ChainEndsInArea(chain, NextOf(node));
    if (end == ChainEnd::kEnds) *found = static_cast<uint16_t>(id);
    return end;
}

}  // namespace nlp::tokaccess

#endif  // NLP_TOKENS_TOKEN_ACCESSORS_CHAIN_H
