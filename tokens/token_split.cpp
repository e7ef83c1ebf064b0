// Splitting tokens, module qomzx30a: a simple token cut in two, a compound
// token cut inside one of its components or between two of them. The
// recognisers split contractions and elisions off words with it. Joins are
// in token_store_edit.cpp.
//
// A split first takes every node it needs from the pool; when one is missing
// it gives the others back and answers NLP_RC_FULL with the chain unchanged.
#include <algorithm>
#include <vector>

#include "base/session.h"
#include "tokens/text_class.h"
#include "tokens/token_store.h"
#include "tokens/token_store_internal.h"

namespace nlp {

namespace {

using tokstore::Chain;

uint16_t Sum16(uint32_t value) { return static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF)); }

// A text address `n` bytes on; a missing text stays missing.
const uint8_t* Advance(const uint8_t* text, uint32_t n) { return text != nullptr ? text + n : nullptr; }

std::vector<TokenNode> LoadAll(const NlpSession& session, const std::vector<TokenId>& ids) {
    std::vector<TokenNode> nodes(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) TokLoad(session, ids[i], &nodes[i]);
    return nodes;
}

// Length of a compound token over these components: from the first one's
// text to the end of the last one, the blanks between included.
uint16_t SpanLength(const std::vector<TokenNode>& components) {
    uint32_t length = 0;
    for (size_t i = 0; i < components.size(); ++i) {
        length += components[i].length;
        if (i + 1 < components.size()) length += components[i].trailingBlanks;
    }
    return Sum16(length);
}

uint16_t OrClasses(const std::vector<TokenNode>& components) {
    uint16_t contentClass = 0;
    for (const TokenNode& component : components) contentClass |= component.contentClass;
    return contentClass;
}

void RecomputeClass(const NlpSession& session, TokenNode* node) {
    node->contentClass = TokTextClass(session, node->text, node->length, node->flags);
}

// Gives back nodes taken for an operation that cannot go on.
void GiveBack(NlpSession& session, std::initializer_list<TokenId> tokens, std::initializer_list<TokenId> links) {
    for (TokenId id : tokens) {
        if (id != 0) tokstore::FreeNodeOnly(session, id);
    }
    for (TokenId id : links) {
        if (id != 0) tokstore::FreeLinkOnly(session, id);
    }
}

void LinkAfterIfInChain(NlpSession& session, TokenId token, TokenId second) {
    if (tokstore::IsLinkedInChain(session, token)) TokInsertAfter(session, token, second);
}

// ---- Splits ----------------------------------------------------------------

uint16_t SplitSimple(NlpSession& session, TokenId token, TokenNode node, uint32_t offset, TokenId* out) {
    TokenId second = 0;
    if (TokMakeNode(session, node.kind, node.trailingBlanks, node.flags, Advance(node.text, offset),
                    static_cast<uint16_t>(node.length - offset), 0, &second) != NLP_RC_OK) {
        return NLP_RC_FULL;
    }
    TokenNode tail{};
    TokLoad(session, second, &tail);
    RecomputeClass(session, &tail);
    TokStore(session, second, tail);
    node.length = static_cast<uint16_t>(offset);
    node.trailingBlanks = 0;
    RecomputeClass(session, &node);
    TokStore(session, token, node);
    LinkAfterIfInChain(session, token, second);
    *out = second;
    return NLP_RC_OK;
}

// Offset inside the first component: the token keeps the first part as a
// simple token, a new token takes the rest with the whole property chain.
uint16_t CutFirst(NlpSession& session, TokenId token, TokenNode node, const Chain& chain, uint32_t cut,
                  TokenId* out) {
    TokenId componentId = chain.components.front();
    TokenNode component{};
    TokLoad(session, componentId, &component);
    const TokenNode original = component;
    TokenId second = 0;
    if (TokMakeNode(session, node.kind, node.trailingBlanks, node.flags, Advance(original.text, cut),
                    Sum16(node.length > cut ? node.length - cut : 0), 0, &second) != NLP_RC_OK) {
        return NLP_RC_FULL;
    }
    component.text = Advance(component.text, cut);
    component.length = static_cast<uint16_t>(component.length - cut);
    RecomputeClass(session, &component);
    TokStore(session, componentId, component);

    TokenNode tail{};
    TokLoad(session, second, &tail);
    tail.firstProperty = node.firstProperty;
    tail.contentClass = OrClasses(LoadAll(session, chain.components));
    TokStore(session, second, tail);

    node.text = original.text;
    node.length = static_cast<uint16_t>(cut);
    node.trailingBlanks = 0;
    node.firstProperty = 0;
    node.flags = original.flags;
    RecomputeClass(session, &node);
    TokStore(session, token, node);
    LinkAfterIfInChain(session, token, second);
    *out = second;
    return NLP_RC_OK;
}

// Offset inside the last component: a new simple token takes its rest.
uint16_t CutLast(NlpSession& session, TokenId token, TokenNode node, const Chain& chain, uint32_t cut,
                 TokenId* out) {
    TokenId componentId = chain.components.back();
    TokenNode component{};
    TokLoad(session, componentId, &component);
    TokenId second = 0;
    if (TokMakeNode(session, component.kind, component.trailingBlanks, component.flags, Advance(component.text, cut),
                    static_cast<uint16_t>(component.length - cut), 0, &second) != NLP_RC_OK) {
        return NLP_RC_FULL;
    }
    TokenNode tail{};
    TokLoad(session, second, &tail);
    RecomputeClass(session, &tail);
    TokStore(session, second, tail);

    component.length = static_cast<uint16_t>(cut);
    component.trailingBlanks = 0;
    RecomputeClass(session, &component);
    TokStore(session, componentId, component);

    std::vector<TokenNode> components = LoadAll(session, chain.components);
    node.length = SpanLength(components);
    node.trailingBlanks = 0;
    node.contentClass = OrClasses(components);
    TokStore(session, token, node);
    LinkAfterIfInChain(session, token, second);
    *out = second;
    return NLP_RC_OK;
}

// Offset inside a component between the first and the last: the token ends
// with the first part of that component; a new compound token begins with a
// new component for its rest and takes everything after it.
uint16_t CutMiddle(NlpSession& session, TokenId token, TokenNode node, const Chain& chain, size_t index,
                   uint32_t cut, TokenId* out) {
    TokenId componentId = chain.components[index];
    TokenNode component{};
    TokLoad(session, componentId, &component);
    TokenId second = TokAllocNode(session, kPoolTokens);
    TokenId rest = TokAllocNode(session, kPoolTokens);
    TokenId restLink = 0;
    if (second == 0 || rest == 0 || tokstore::MakeLink(session, rest, &restLink) != NLP_RC_OK) {
        GiveBack(session, {second, rest}, {restLink});
        return NLP_RC_FULL;
    }
    TokenNode restNode{component.kind, component.trailingBlanks, 0, 0, Advance(component.text, cut),
                       static_cast<uint16_t>(component.length - cut), 0, component.flags, 0};
    RecomputeClass(session, &restNode);
    TokStore(session, rest, restNode);

    component.length = static_cast<uint16_t>(cut);
    component.trailingBlanks = 0;
    RecomputeClass(session, &component);
    TokStore(session, componentId, component);

    std::vector<TokenId> headLinks(chain.links.begin(), chain.links.begin() + index + 1);
    std::vector<TokenId> tailLinks{restLink};
    tailLinks.insert(tailLinks.end(), chain.links.begin() + index + 1, chain.links.end());
    std::vector<TokenId> tailComponents{rest};
    tailComponents.insert(tailComponents.end(), chain.components.begin() + index + 1, chain.components.end());
    std::vector<TokenId> headComponents(chain.components.begin(), chain.components.begin() + index + 1);

    std::vector<TokenNode> tailNodes = LoadAll(session, tailComponents);
    TokenNode tail{component.kind, node.trailingBlanks, 0, 0, restNode.text, SpanLength(tailNodes),
                   OrClasses(tailNodes), node.flags, 0};
    TokStore(session, second, tail);
    tokstore::WriteChain(session, second, tokstore::Concat({&tailLinks, &chain.others}));

    std::vector<TokenNode> headNodes = LoadAll(session, headComponents);
    node.length = SpanLength(headNodes);
    node.trailingBlanks = 0;
    node.contentClass = OrClasses(headNodes);
    TokStore(session, token, node);
    tokstore::WriteChain(session, token, headLinks);
    LinkAfterIfInChain(session, token, second);
    *out = second;
    return NLP_RC_OK;
}

// Offset on the end of a component: each side keeps its own components; a
// side of one component becomes that component as a simple token.
uint16_t SplitBetween(NlpSession& session, TokenId token, TokenNode node, const Chain& chain, size_t keep,
                      TokenId* out) {
    std::vector<TokenId> leftLinks(chain.links.begin(), chain.links.begin() + keep);
    std::vector<TokenId> leftIds(chain.components.begin(), chain.components.begin() + keep);
    std::vector<TokenId> rightLinks(chain.links.begin() + keep, chain.links.end());
    std::vector<TokenId> rightIds(chain.components.begin() + keep, chain.components.end());
    std::vector<TokenNode> left = LoadAll(session, leftIds);
    std::vector<TokenNode> right = LoadAll(session, rightIds);

    TokenId second = 0;
    if (right.size() == 1) {
        second = rightIds.front();
        Chain own;
        tokstore::ReadChain(session, second, &own);
        tokstore::FreeLinkOnly(session, rightLinks.front());
        tokstore::WriteChain(session, second, tokstore::Concat({&own.links, &own.others, &chain.others}));
    } else {
        second = TokAllocNode(session, kPoolTokens);
        if (second == 0) return NLP_RC_FULL;
        TokStore(session, second, TokenNode{node.kind, node.trailingBlanks, 0, 0, right.front().text,
                                            SpanLength(right), OrClasses(right), node.flags, 0});
        tokstore::WriteChain(session, second, tokstore::Concat({&rightLinks, &chain.others}));
    }

    if (left.size() == 1) {
        TokenNode only = left.front();
        Chain own;
        tokstore::ReadChain(session, leftIds.front(), &own);
        TokenNode simple = only;
        simple.kind = node.kind;
        simple.prev = node.prev;
        simple.next = node.next;
        TokStore(session, token, simple);
        tokstore::WriteChain(session, token, tokstore::Concat({&own.links, &own.others}));
        tokstore::FreeLinkOnly(session, leftLinks.front());
        TokenNode emptied = only;
        emptied.firstProperty = 0;
        TokStore(session, leftIds.front(), emptied);
        tokstore::FreeNodeOnly(session, leftIds.front());
    } else {
        node.trailingBlanks = left.back().trailingBlanks;
        node.length = SpanLength(left);
        node.contentClass = OrClasses(left);
        TokStore(session, token, node);
        tokstore::WriteChain(session, token, leftLinks);
    }
    LinkAfterIfInChain(session, token, second);
    *out = second;
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokSplitIntoPieces(NlpSession& session, TokenId token, const uint16_t* lengths, uint32_t count,
                            uint32_t kindFilter, TokenId* outLast) {
    *outLast = token;
    const TokView view(session);
    TokenNode node{};
    bool components = false;
    if (!TokLoad(session, token, &node) || node.kind == NLP_TOK_KIND_END ||
        !tokstore::WalkChain(view, token, [&](TokenId, PropertyRef, bool link) { components = components || link; })) {
        return NLP_RC_BAD_TOKEN;
    }
    if (components) {
        for (uint32_t i = 0; i < count; ++i) {
            TokenId rest = 0;
            const uint16_t status = TokSplitToken(session, *outLast, lengths[i], kindFilter, &rest);
            if (status != NLP_RC_OK) return status;
            *outLast = rest;
        }
        return NLP_RC_OK;
    }
    // A simple token: each cut makes the next piece, which holds the rest of
    // the text until it is cut in its turn. Each node is written once, when
    // its piece is final (the rest when a cut fails), with the links the
    // single cuts leave: the pieces in a row between the token and the one
    // that followed it.
    const TokenRef self = view.Token(token);
    const bool linked = self && tokstore::InChain(view, token, self);
    const TokenId after = linked ? node.next : 0;
    TokenId current = token;
    TokenNode piece = node;
    bool made = false;  // `current` is a piece made here
    TokClassReader classes(session);
    const auto store = [&](TokenId id, const TokenNode& value) {
        if (const TokenRef ref = view.Token(id)) ref.Encode(value);
    };
    // The cuts that can be made come first (a cut of nothing or past the
    // rest fails); their nodes are then taken a batch at a time, in the
    // order single takes would take them, and only as many as are used.
    uint32_t valid = 0;
    for (uint32_t left = node.length; valid < count && lengths[valid] != 0 && lengths[valid] <= left; ++valid) {
        left -= lengths[valid];
    }
    constexpr uint32_t kBatch = 64;
    TokenId taken[kBatch];
    uint32_t had = 0, used = 0;
    bool poolShort = false;  // a batch got fewer nodes than it asked for
    uint16_t status = NLP_RC_OK;
    for (uint32_t i = 0; i < count; ++i) {
        if (i == valid) {
            status = NLP_RC_SPLIT_FAILED;
            break;
        }
        if (used == had) {
            const uint32_t wanted = std::min(valid - i, kBatch);
            had = poolShort ? 0 : tokstore::TakeTokenNodes(session, wanted, taken);
            used = 0;
            poolShort = had < wanted;
            if (had == 0) {
                status = NLP_RC_FULL;
                break;
            }
        }
        const uint32_t offset = lengths[i];
        const TokenId second = taken[used++];
        const TokenNode rest{node.kind, node.trailingBlanks, linked ? current : TokenId{0}, after,
                             Advance(piece.text, offset), static_cast<uint16_t>(piece.length - offset), 0, node.flags, 0};
        piece.length = static_cast<uint16_t>(offset);
        piece.trailingBlanks = 0;
        if (linked) piece.next = second;
        piece.contentClass = classes.TextClass(piece.text, piece.length, piece.flags);
        store(current, piece);
        current = second;
        piece = rest;
        made = true;
    }
    if (made) {
        piece.contentClass = classes.TextClass(piece.text, piece.length, piece.flags);
        store(current, piece);
        if (linked) view.Token(after).setPrev(current);
    }
    *outLast = current;
    return status;
}

uint16_t TokSplitToken(NlpSession& session, TokenId token, uint32_t offset, uint32_t kindFilter, TokenId* outSecond) {
    *outSecond = 0;
    TokenNode node{};
    Chain chain;
    if (!TokLoad(session, token, &node) || node.kind == NLP_TOK_KIND_END || !tokstore::ReadChain(session, token, &chain)) {
        return NLP_RC_BAD_TOKEN;
    }
    if (offset == 0 || offset > node.length) return NLP_RC_SPLIT_FAILED;
    if (chain.components.empty()) return SplitSimple(session, token, node, offset, outSecond);

    TokComponentAt at;
    if (!TokFindComponentAt(session, token, offset, kindFilter, &at)) return NLP_RC_SPLIT_FAILED;
    TokenNode component{};
    TokLoad(session, at.component, &component);
    const size_t count = chain.components.size();
    if (at.offset >= component.length && at.index < count) {
        return SplitBetween(session, token, node, chain, at.index, outSecond);
    }
    if (at.offset > component.length) return NLP_RC_SPLIT_FAILED;
    if (at.index == 1) return CutFirst(session, token, node, chain, at.offset, outSecond);
    if (at.index == count) return CutLast(session, token, node, chain, at.offset, outSecond);
    return CutMiddle(session, token, node, chain, at.index - 1, at.offset, outSecond);
}

}  // namespace nlp
