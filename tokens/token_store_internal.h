// What the token store's files share: the free lists, new property nodes,
// a token's property chain read into lists (for the rare operations that
// rebuild a chain whole), the kind filter of the text operations, and the
// link helpers that joins and splits are made of. Not for use outside the
// token store.
#ifndef NLP_TOKENS_TOKEN_STORE_INTERNAL_H
#define NLP_TOKENS_TOKEN_STORE_INTERNAL_H

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tokens/token_store.h"

namespace nlp::tokstore {

// A bound on the nodes of one chain: more steps than nodes fit in a pool
// mean a cycle.
constexpr uint32_t MaxNodes() { return kTokMaxNodes; }

// Puts a live node back on its kind's free list (the sentinel never),
// leaving whatever it pointed to alone.
void PushFree(NlpSession& session, TokenId id, int poolKind);

// A new property node whose next id is `next`: NLP_RC_OK, NLP_RC_FULL, or
// NLP_RC_NO_MEMORY when an owned block cannot be recorded (TokMakeProperty).
uint16_t MakeProperty(NlpSession& session, uint16_t code, uintptr_t value, TokenId next, TokenId* out);

// MakeProperty for an NLP_TPROP_OWNED_BLOCK property whose block (not null)
// the caller has just allocated, so that the record cannot hold it yet: it
// is recorded without the search for an entry of it. A block recorded before
// goes through MakeProperty (the test build stops here at one).
uint16_t MakeFreshOwnedProperty(NlpSession& session, void* block, TokenId next, TokenId* out);

// True when the token and every node of its property chain resolve and the
// chain ends; the second form for a token already resolved.
bool ChainEnds(const TokView& view, TokenId token);
inline bool ChainEnds(const TokView& view, TokenRef node) {
    return WalkChain(view, node, [](TokenId, PropertyRef, bool) {});
}

// The last component link of a compound token's chain (0: none), with the
// number of links; false when the chain cannot be read.
bool LastLink(const TokView& view, TokenId token, TokenId* last, uint32_t* count = nullptr);

// A token's property chain: the component links with their components (only
// a compound token has any), then every other property.
struct Chain {
    std::vector<TokenId> links;
    std::vector<TokenId> components;
    std::vector<TokenId> others;
};

// False when the token or a node of its chain cannot be resolved, or the
// chain does not end.
bool ReadChain(const NlpSession& session, TokenId token, Chain* chain);

// Makes `ids` the token's property chain, in this order.
bool WriteChain(NlpSession& session, TokenId token, const std::vector<TokenId>& ids);

std::vector<TokenId> Concat(std::initializer_list<const std::vector<TokenId>*> parts);

// The nodes a join of two simple tokens makes, taken as TokAllocNode takes
// them one after another: the joined token node, then two property nodes
// (their contents are not set). NLP_RC_OK, or NLP_RC_FULL with all three 0
// when one cannot be had (those taken are given back to their free lists).
uint16_t TakeJoinNodes(NlpSession& session, TokenId* joined, TokenId* linkA, TokenId* linkB);

// Up to `count` token nodes, taken as TokAllocNode takes them one after
// another, into `ids`: how many were had (the first that cannot be had ends
// the taking, and nothing is given back). Nodes taken from fresh bytes at
// once move the area's generation once, not once a node: it is compared
// only for equality.
uint32_t TakeTokenNodes(NlpSession& session, uint32_t count, TokenId* ids);

// The nodes a new token and its join to a bare token take, from the fresh
// bytes at the used offset of the active area's pool in one, laid out,
// counted and tagged as TokMakeNode and then TakeJoinNodes would take them
// while no freed node waits: the new token, the joined token, its two links,
// one after another (the generation moves once). `at` and `second` the
// address and id of the first; each node's id and address lie its own
// distance after them. Nothing (at null, nothing changed) where a single
// take would not give fresh bytes (a freed token or property node waits,
// too few bytes are left) or the pool is not this session's.
struct FreshJoinRun {
    static constexpr uint32_t kJoined = sizeof(TokenNodeLayout);
    static constexpr uint32_t kLinkA = 2 * sizeof(TokenNodeLayout);
    static constexpr uint32_t kLinkB = kLinkA + sizeof(PropertyNodeLayout);
    static constexpr uint32_t kBytes = kLinkB + sizeof(PropertyNodeLayout);
    uint8_t* at = nullptr;
    TokenId second = 0;
    TokenId Id(uint32_t distance) const { return static_cast<TokenId>(second + distance); }
};
FreshJoinRun TakeFreshJoinRun(NlpSession& session);

// A new component link to `component` (whose next id is `next`): NLP_RC_OK
// or NLP_RC_FULL.
uint16_t MakeLink(NlpSession& session, TokenId component, TokenId* out, TokenId next = 0);
void SetLink(NlpSession& session, TokenId link, TokenId component);

// Put a node back on its free list, leaving whatever it pointed to alone.
void FreeNodeOnly(NlpSession& session, TokenId token);
void FreeLinkOnly(NlpSession& session, TokenId link);

// True when the token's neighbours point back at it.
bool InChain(const TokView& view, TokenId id, TokenRef node);
// Takes the token out of its chain (when it is in one) and clears its links.
void DetachFromChain(const TokView& view, TokenId token);
// `token` takes the chain place of `old` (when old is in a chain); old's
// links are cleared.
void TakePlace(const TokView& view, TokenId old, TokenId token);
bool IsLinkedInChain(const NlpSession& session, TokenId token);

// Which components a kind filter takes, in text order: 255 all, 254 text
// only, 1 text and the shift characters after a text component, any other
// value that kind.
class KindFilter {
public:
    explicit KindFilter(uint32_t filter) : filter_(filter) {}
    bool Takes(uint16_t kind) {
        bool take;
        if (filter_ == NLP_KIND_FILTER_ALL) {
            take = true;
        } else if (filter_ == NLP_KIND_FILTER_TEXT) {
            take = kind == NLP_TOK_KIND_TEXT;
        } else if (filter_ == NLP_TOK_KIND_TEXT) {
            take = kind == NLP_TOK_KIND_TEXT || (kind == NLP_TOK_KIND_SHIFT && seenText_);
        } else {
            take = kind == filter_;
        }
        if (kind == NLP_TOK_KIND_TEXT) seenText_ = true;
        return take;
    }

private:
    uint32_t filter_ = 0;
    bool seenText_ = false;
};

// Calls each(id, link) for the component links at the head of a compound
// token's chain, in text order, while each answers true; false when one
// answered false. The chain must have been checked (ChainEnds).
template <typename Each>
bool ForEachLink(const TokView& view, TokenRef node, Each each) {
    if (!node.compound()) return true;
    for (TokenId id = node.firstProperty(); id != 0;) {
        const PropertyRef link = view.Property(id);
        if (!link.isLink()) break;
        if (!each(id, link)) return false;
        id = link.next();
    }
    return true;
}

// Calls visit(piece) for each piece of the token's text (TokTextPieces)
// without collecting them: a simple token (or a compound one without links)
// itself, a compound token each of its components that the filter takes, in
// text order. False, with nothing visited, when the token, a node of its
// chain or a component names no node.
template <typename Visit>
bool ForEachPiece(const TokView& view, TokenId token, uint32_t kindFilter, Visit visit) {
    const TokenRef node = view.Token(token);
    if (!node || !ChainEnds(view, token)) return false;
    bool any = false;
    if (!ForEachLink(view, node, [&](TokenId, PropertyRef link) {
            any = true;
            return static_cast<bool>(view.Token(link.component()));
        })) {
        return false;
    }
    if (!any) {
        visit(node);
        return true;
    }
    KindFilter filter(kindFilter);
    ForEachLink(view, node, [&](TokenId, PropertyRef link) {
        const TokenRef component = view.Token(link.component());
        if (filter.Takes(component.kind())) visit(component);
        return true;
    });
    return true;
}

}  // namespace nlp::tokstore

#endif  // NLP_TOKENS_TOKEN_STORE_INTERNAL_H
