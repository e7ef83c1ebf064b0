// The token store's text operations and chain surgery, module qomzx30a:
// token texts and their lengths, character classes under the current code
// page, the final-mark check, and the joins and splits that the tokeniser,
// the recognisers, the language handlers and the CJK post-processors use to
// re-cut a chain. Pool, links and properties are in token_store.cpp.
//
// A join or split first takes every node it needs from the pool; when one is
// missing it gives the others back and answers NLP_RC_FULL with the chain
// unchanged.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "base/session.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "tokens/token_store.h"
#include "tokens/token_store_internal.h"

namespace nlp {

namespace {

using tokstore::Chain;

// Raised in TokGetText, when the caller's mode is above kMaxTextMode.
constexpr ErrorSite kTextModeInvalid{648, "qomzx30a"};

constexpr uint32_t kCcsidUcs2 = NLP_CCSID_UCS2;
constexpr uint32_t kInternalHyphenMark = 112;
// The four marks that TokCheckFinalMark can answer: the first pair when no blanks follow the
// token, the second pair when blanks and then a line end follow.
constexpr uint8_t kMarkSeparator = '$';
constexpr uint8_t kMarkHyphen = '!';
constexpr uint8_t kMarkSeparatorAtLineEnd = 20;
constexpr uint8_t kMarkHyphenAtLineEnd = 17;
constexpr uint32_t kMaxTextMode = 3;

// Holds a sum at 65535 instead of letting it wrap: 70000 gives 65535, where a plain cast would
// give 4464.
uint16_t Sum16(uint32_t value) { return static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF)); }

// A text address `n` bytes on; a missing text stays missing.
const uint8_t* Advance(const uint8_t* text, uint32_t n) { return text != nullptr ? text + n : nullptr; }

// How the current code page spells characters.
struct CharModel {
    const CodePageSlot* page = nullptr;
    bool ucs2 = false;
    uint32_t column = 0;
};

// Without a current code page the model keeps its defaults, so a text is read byte by byte unless
// its own flags call it two-byte.
CharModel ModelOf(const NlpSession& session) {
    const CodePageSlot* page = session.currentCodePage;
    return CharModel{page, page != nullptr && page->codePage == kCcsidUcs2, page != nullptr ? page->column : 0};
}

// Calls visit(code, offset, width, wide) for each character of a text: two
// bytes (first byte high) in UCS-2, in two-byte text, or after a lead byte;
// one byte otherwise. Stops when visit answers false.
template <typename Visit>
void ForEachChar(const CharModel& model, const uint8_t* text, uint32_t length, uint16_t flags, Visit visit) {
    if (text == nullptr) return;
    const bool wideText = model.ucs2 || (flags & NLP_TOK_FLAG_TWO_BYTE) != 0;
    const uint8_t* classes = model.page != nullptr ? model.page->classTable : nullptr;
    for (uint32_t i = 0; i < length;) {
        uint32_t code = text[i];
        // A pair needs its second byte inside the text, so the loop does not read past `length`.
        // The three UCS-2 bytes 41 00 42 are visited as code 0x4100 at offset 0 and, for the odd
        // byte left over, code 0x42 at offset 2 with width 1.
        bool pair = i + 1 < length && (wideText || (classes != nullptr && IsLeadByteOf(classes, code)));
        if (pair) code = (code << 8) | text[i + 1];
        // `wide` stays true for an odd last byte of wide text, so InternalCodeOf does not look
        // that byte up in a single-byte map.
        if (!visit(code, i, pair ? 2u : 1u, pair || wideText)) return;
        i += pair ? 2 : 1;
    }
}

// The internal letter code of a character: single bytes through the byte
// map (or the code page's to-internal table), others by their symbol code.
uint32_t InternalCodeOf(const CharModel& model, uint32_t code, bool wide, const uint8_t* byteMap) {
    // A caller's byte map wins over the code page's table; with neither, the answer is 0.
    if (!wide && code < 256) {
        if (byteMap != nullptr) return byteMap[code];
        return model.page != nullptr && model.page->toInternal != nullptr ? model.page->toInternal[code] : 0;
    }
    uint32_t symbol = ChrGetSymbolCode(code, model.column);
    // Symbol codes below 256 serve as letter codes directly. Of the larger ones just the
    // apostrophe has a letter code here; the rest give 0.
    if (symbol < 256) return symbol;
    return symbol == kSymbolApostrophe ? kInternalApostrophe : 0;
}

// The results are single bits, so callers can OR them into a mask: 1, 2 and 4 pass unchanged, and
// another value such as 3 or 16 becomes 8.
uint16_t ReduceClass(uint32_t charClass) {
    return (charClass == 1 || charClass == 2 || charClass == 4) ? static_cast<uint16_t>(charClass) : 8;
}

}  // namespace

// A failure partway through the components leaves the pieces collected so far in the vector, so
// callers look at it after a true answer.
bool TokTextPieces(const NlpSession& session, TokenId token, uint32_t kindFilter, std::vector<TokenNode>* pieces) {
    pieces->clear();
    TokenNode node{};
    Chain chain;
    if (!TokLoad(session, token, &node) || !tokstore::ReadChain(session, token, &chain)) return false;
    // A simple token is its own single piece, whatever its kind: the filter is applied to
    // components alone.
    if (chain.components.empty()) {
        pieces->push_back(node);
        return true;
    }
    tokstore::KindFilter filter(kindFilter);
    for (TokenId id : chain.components) {
        TokenNode component{};
        if (!TokLoad(session, id, &component)) return false;
        if (filter.Takes(component.kind)) pieces->push_back(component);
    }
    return true;
}

// Cheaper than TokTextPieces, since it builds no chain or vector and stops at the first component
// with text. For a simple token `piece` is filled even when the answer is false because the text
// is empty.
bool TokFirstTextPiece(const NlpSession& session, TokenId token, TokenNode* piece) {
    TokenNode node{};
    if (!TokLoad(session, token, &node)) return false;
    if ((node.flags & NLP_TOK_FLAG_COMPOUND) == 0) {
        *piece = node;
        return node.text != nullptr && node.length != 0;
    }
    // The component links come first in the property chain.
    TokenId id = node.firstProperty;
    // The step limit ends the walk even if the property links form a ring.
    for (uint32_t steps = 0; id != 0 && steps <= tokstore::MaxNodes(); ++steps) {
        PropertyNode property{};
        // Reaching a property of another code means that the components are used up, as their
        // links stand in front. WriteChain callers keep that order by passing links before others.
        if (!TokLoadProperty(session, id, &property) || property.code != NLP_TPROP_COMPONENT) return false;
        TokenNode component{};
        // The low 16 bits of a component property hold the component's token id. A component
        // without text is passed over and the next link is tried.
        if (TokLoad(session, static_cast<TokenId>(property.value & 0xFFFF), &component) &&
            component.text != nullptr && component.length != 0) {
            *piece = component;
            return true;
        }
        id = property.next;
    }
    return false;
}

namespace {

// The nodes are copies in the order of `ids`. A later store does not show in them, so the splits
// store a shortened component before loading the list they measure.
std::vector<TokenNode> LoadAll(const NlpSession& session, const std::vector<TokenId>& ids) {
    std::vector<TokenNode> nodes(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) TokLoad(session, ids[i], &nodes[i]);
    return nodes;
}

// Length of a compound token over these components: from the first one's
// text to the end of the last one, the blanks between included.
uint16_t SpanLength(const std::vector<TokenNode>& components) {
    // Components of 3 and 4 bytes with 1 and 2 trailing blanks give 3 + 1 + 4 = 8. The last 2
    // blanks are left out because they belong in the token's own trailingBlanks.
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

// A cut needs the class rebuilt from the text, because a bit ORed in by the removed half cannot be
// told apart from the others. The node is changed in memory only; the caller stores it.
void RecomputeClass(const NlpSession& session, TokenNode* node) {
    node->contentClass = TokTextClass(session, node->text, node->length, node->flags);
}

// Gives back nodes taken for an operation that cannot go on.
void GiveBack(NlpSession& session, std::initializer_list<TokenId> tokens, std::initializer_list<TokenId> links) {
    // Ids of 0 are skipped, so a caller can pass its whole set of variables without knowing which
    // allocation failed.
    for (TokenId id : tokens) {
        if (id != 0) tokstore::FreeNodeOnly(session, id);
    }
    for (TokenId id : links) {
        if (id != 0) tokstore::FreeLinkOnly(session, id);
    }
}

// `result` takes over the chain place of `other` too: when both are in the
// chain, `other` leaves it; when only `other` is, `result` takes its place.
// `other` ends with links 0.
void Absorb(NlpSession& session, TokenId result, TokenId other) {
    // Chain links may be rewritten in the stored nodes here. A caller that stores either token
    // afterwards must load it again first, or its old copy would put the former links back.
    if (tokstore::IsLinkedInChain(session, other)) {
        if (tokstore::IsLinkedInChain(session, result)) {
            tokstore::DetachFromChain(session, other);
        } else {
            tokstore::TakePlace(session, other, result);
        }
    }
    tokstore::DetachFromChain(session, other);
}

// The text of `second` joins `first`'s: fields only, no links.
void MergeText(TokenNode* first, const TokenNode& second) {
    // The blanks between the two become part of the text: 3 bytes, 1 blank and 4 bytes make 8. The
    // text pointer does not move, so the caller must have found the two Contiguous beforehand.
    first->length = Sum16(static_cast<uint32_t>(first->length) + first->trailingBlanks + second.length);
    first->trailingBlanks = second.trailingBlanks;
    first->contentClass |= second.contentClass;
    first->flags |= second.flags;
}

// True when one pointer and one length can cover both texts. With the first text at address 100, 3
// bytes and 1 blank long, the second must start at 104. The two-byte flags must agree because
// ForEachChar reads a whole piece under one set of flags.
bool Contiguous(const TokenNode& first, const TokenNode& second) {
    return first.kind == NLP_TOK_KIND_TEXT && second.kind == NLP_TOK_KIND_TEXT && first.length != 0 &&
           (first.flags & NLP_TOK_FLAG_COMPOUND) == 0 && (second.flags & NLP_TOK_FLAG_COMPOUND) == 0 &&
           (first.flags & NLP_TOK_FLAG_TWO_BYTE) == (second.flags & NLP_TOK_FLAG_TWO_BYTE) && first.text != nullptr &&
           second.text == first.text + first.length + first.trailingBlanks;
}

// The compound fields of a join result covering a then b.
void SetJoinedFields(TokenNode* result, const TokenNode& a, const TokenNode& b) {
    // Leaves firstProperty and the chain links as they are in `result`; the caller supplies those.
    // The lengths of `a` and `b` must be the ones from before any text merge.
    result->kind = a.kind;
    result->text = a.text;
    result->trailingBlanks = b.trailingBlanks;
    result->flags = static_cast<uint16_t>(a.flags | b.flags | NLP_TOK_FLAG_COMPOUND);
    result->length = Sum16(static_cast<uint32_t>(a.length) + a.trailingBlanks + b.length);
    result->contentClass = static_cast<uint16_t>(a.contentClass | b.contentClass);
}

// A token outside the chain is split outside it too: the second half is then handed back unlinked.
void LinkAfterIfInChain(NlpSession& session, TokenId token, TokenId second) {
    if (tokstore::IsLinkedInChain(session, token)) TokInsertAfter(session, token, second);
}

// ---- Joins -----------------------------------------------------------------

uint16_t JoinSimple(NlpSession& session, TokenId a, const TokenNode& nodeA, const Chain& chainA, TokenId b,
                    const TokenNode& nodeB, const Chain& chainB, TokenId* out) {
    // Neither token is compound here and their texts could not be merged, so a new token is made
    // above them and both live on as its components.
    TokenId joined = TokAllocNode(session, kPoolTokens);
    TokenId linkA = 0, linkB = 0;
    // The conditions run in order and stop at the first failure, which leaves the later ids at 0
    // for GiveBack. Nothing has been written to `a` or `b` yet.
    if (joined == 0 || tokstore::MakeLink(session, a, &linkA) != NLP_RC_OK ||
        tokstore::MakeLink(session, b, &linkB) != NLP_RC_OK) {
        GiveBack(session, {joined}, {linkA, linkB});
        return NLP_RC_FULL;
    }
    TokenNode node{};
    SetJoinedFields(&node, nodeA, nodeB);
    if (chainA.others.empty() && chainB.others.empty()) {
        // The two links alone: the chain is written in place.
        node.firstProperty = linkA;
        TokStore(session, joined, node);
        // Puts linkB behind linkA, which is the order of the text. linkB is used just as MakeLink
        // filled it.
        TokStoreProperty(session, linkA, PropertyNode{linkB, NLP_TPROP_COMPONENT, a});
    } else {
        TokStore(session, joined, node);
        std::vector<TokenId> links{linkA, linkB};
        // The properties of both tokens move up to the joined token, behind the two component
        // links.
        tokstore::WriteChain(session, joined, tokstore::Concat({&links, &chainA.others, &chainB.others}));
    }
    // The first call lets the joined token take the place of `a`, if that was in the chain; the
    // second then takes `b` out. If `b` alone was linked, the joined token gets that place
    // instead.
    Absorb(session, joined, a);
    Absorb(session, joined, b);
    // Both nodes are loaded afresh because Absorb changed their links. Their property heads are
    // cleared since the joined token now holds those properties, and a property must not hang on
    // two tokens.
    for (TokenId component : {a, b}) {
        TokenNode node{};
        TokLoad(session, component, &node);
        node.firstProperty = 0;
        TokStore(session, component, node);
    }
    *out = joined;
    return NLP_RC_OK;
}

// Needs no new node: `a` survives with the components of both, and the token `b` is given back
// while its components live on.
uint16_t JoinBothCompound(NlpSession& session, TokenId a, TokenNode nodeA, const Chain& chainA, TokenId b,
                          TokenNode nodeB, const Chain& chainB, TokenId* out) {
    Absorb(session, a, b);
    TokLoad(session, b, &nodeB);
    // The compound flag and the property head go before the node is freed, so that the freed node
    // no longer points at links that `a` takes over. The local copy nodeB still supplies the
    // length, blanks and class for the result.
    nodeB.flags &= static_cast<uint16_t>(~NLP_TOK_FLAG_COMPOUND);
    nodeB.firstProperty = 0;
    TokStore(session, b, nodeB);
    tokstore::FreeNodeOnly(session, b);

    // Loaded after Absorb so that the result carries the current chain links of `a`.
    TokLoad(session, a, &nodeA);
    TokenNode result = nodeA;
    SetJoinedFields(&result, nodeA, nodeB);
    TokStore(session, a, result);
    // Components of `a`, then those of `b`, then the other properties: text order for the readers
    // of pieces, and links in front as TokFirstTextPiece expects.
    tokstore::WriteChain(session, a, tokstore::Concat({&chainA.links, &chainB.links, &chainA.others, &chainB.others}));
    *out = a;
    return NLP_RC_OK;
}

uint16_t JoinCompoundSimple(NlpSession& session, TokenId a, const Chain& chainA, TokenId b, const Chain& chainB,
                            TokenId* out) {
    // The dispatcher in TokJoinTokens comes here only when `a` has components, so back() has an
    // element to give.
    TokenId lastComponent = chainA.components.back();
    TokenNode last, nodeB;
    TokLoad(session, lastComponent, &last);
    TokLoad(session, b, &nodeB);
    // When `b` directly follows the last component in memory, that component simply grows;
    // otherwise `b` becomes one more component.
    const bool merge = Contiguous(last, nodeB);
    TokenId newLink = 0;
    // A link is needed only if `b` stays as a component. Taking it before the first change keeps
    // both tokens intact when the pool is full.
    if (!merge && tokstore::MakeLink(session, b, &newLink) != NLP_RC_OK) return NLP_RC_FULL;

    Absorb(session, a, b);
    TokLoad(session, b, &nodeB);
    TokenNode nodeA;
    TokLoad(session, a, &nodeA);
    std::vector<TokenId> links = chainA.links;
    if (merge) {
        // The merge changes the component; the token's own length is worked out separately below
        // from the untouched nodeB.
        MergeText(&last, nodeB);
        TokStore(session, lastComponent, last);
        tokstore::FreeNodeOnly(session, b);
    } else {
        // The properties of `b` go to `a` through chainB.others, so `b` must let go of them before
        // it serves as a component.
        nodeB.firstProperty = 0;
        TokStore(session, b, nodeB);
        links.push_back(newLink);
    }
    TokenNode result = nodeA;
    SetJoinedFields(&result, nodeA, nodeB);
    TokStore(session, a, result);
    tokstore::WriteChain(session, a, tokstore::Concat({&links, &chainA.others, &chainB.others}));
    *out = a;
    return NLP_RC_OK;
}

// The mirror case: `b` is the compound token that survives, and `a` goes in at its front. The
// caller therefore gets back the id of the second token.
uint16_t JoinSimpleCompound(NlpSession& session, TokenId a, const Chain& chainA, TokenId b, const Chain& chainB,
                            TokenId* out) {
    TokenId firstComponent = chainB.components.front();
    TokenNode first, nodeA;
    TokLoad(session, firstComponent, &first);
    TokLoad(session, a, &nodeA);
    const bool merge = Contiguous(nodeA, first);
    TokenId newLink = 0;
    if (!merge && tokstore::MakeLink(session, a, &newLink) != NLP_RC_OK) return NLP_RC_FULL;

    Absorb(session, b, a);
    TokLoad(session, a, &nodeA);
    // Kept for SetJoinedFields, because a merge below lengthens nodeA by a component that nodeB
    // already counts. With 3 bytes and 1 blank before a 9-byte compound the result is 3 + 1 + 9 =
    // 13; the merged length would count the first component twice.
    const TokenNode originalA = nodeA;
    std::vector<TokenId> links = chainB.links;
    nodeA.firstProperty = 0;
    if (merge) {
        MergeText(&nodeA, first);
        // The merged text lives in `a`, so the existing first link is turned to `a` and the old
        // first component is given back. No new link is used on this path.
        tokstore::SetLink(session, links.front(), a);
        tokstore::FreeNodeOnly(session, firstComponent);
    } else {
        // Goes in front, since `a` comes before the existing components in the text.
        links.insert(links.begin(), newLink);
    }
    TokStore(session, a, nodeA);

    // Loaded after Absorb, which may have given `b` the chain place of `a`.
    TokenNode nodeB;
    TokLoad(session, b, &nodeB);
    TokenNode result = nodeB;
    SetJoinedFields(&result, originalA, nodeB);
    TokStore(session, b, result);
    tokstore::WriteChain(session, b, tokstore::Concat({&links, &chainA.others, &chainB.others}));
    *out = b;
    return NLP_RC_OK;
}

// ---- Splits ----------------------------------------------------------------

uint16_t SplitSimple(NlpSession& session, TokenId token, TokenNode node, uint32_t offset, TokenId* out) {
    // The token keeps its id, its properties and the first `offset` bytes; the new one starts
    // without properties. For 10 bytes cut at 4 the parts are 4 and 6 bytes. An offset equal to
    // the length gives an empty second token.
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
    // The blanks stood behind the whole text, so they went to the second token; nothing separates
    // the two halves.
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
    // `cut` is an offset within this component, which at the front is also the offset within the
    // token.
    TokenId componentId = chain.components.front();
    TokenNode component{};
    TokLoad(session, componentId, &component);
    const TokenNode original = component;
    TokenId second = 0;
    if (TokMakeNode(session, node.kind, node.trailingBlanks, node.flags, Advance(original.text, cut),
                    Sum16(node.length > cut ? node.length - cut : 0), 0, &second) != NLP_RC_OK) {
        return NLP_RC_FULL;
    }
    // The cut component stays in the chain but now begins later: it becomes the first component of
    // the new token.
    component.text = Advance(component.text, cut);
    component.length = static_cast<uint16_t>(component.length - cut);
    RecomputeClass(session, &component);
    TokStore(session, componentId, component);

    TokenNode tail{};
    TokLoad(session, second, &tail);
    // Handing over the head moves the component links and the other properties in one step, with
    // no link rewritten. The token's own head must be cleared below, or both would own the chain.
    tail.firstProperty = node.firstProperty;
    tail.contentClass = OrClasses(LoadAll(session, chain.components));
    TokStore(session, second, tail);

    node.text = original.text;
    node.length = static_cast<uint16_t>(cut);
    node.trailingBlanks = 0;
    node.firstProperty = 0;
    // With no components left, the token takes the flags of the component whose first part it now
    // is, in place of its own compound flags.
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
    // The token stays compound and keeps its property chain as it is; the new token gets the
    // cut-off text and no properties.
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

    // Loaded after the shortened component was stored, so the new length counts. Components of 3
    // bytes with 1 blank and 4 bytes, cut at 2 in the second, give 3 + 1 + 2 = 6.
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
    // `index` counts from 0 here, whereas the caller's component number counts from 1.
    TokenId componentId = chain.components[index];
    TokenNode component{};
    TokLoad(session, componentId, &component);
    // Three nodes are needed: the new compound token, the component for the cut-off text, and the
    // link between them. They are taken before the first store, so a failure has only these to
    // give back.
    TokenId second = TokAllocNode(session, kPoolTokens);
    TokenId rest = TokAllocNode(session, kPoolTokens);
    TokenId restLink = 0;
    if (second == 0 || rest == 0 || tokstore::MakeLink(session, rest, &restLink) != NLP_RC_OK) {
        GiveBack(session, {second, rest}, {restLink});
        return NLP_RC_FULL;
    }
    // The content class starts at 0 and is filled in by RecomputeClass on the next step.
    TokenNode restNode{component.kind, component.trailingBlanks, 0, 0, Advance(component.text, cut),
                       static_cast<uint16_t>(component.length - cut), 0, component.flags, 0};
    RecomputeClass(session, &restNode);
    TokStore(session, rest, restNode);

    component.length = static_cast<uint16_t>(cut);
    component.trailingBlanks = 0;
    RecomputeClass(session, &component);
    TokStore(session, componentId, component);

    // With links L0, L1, L2 and a cut in component 1, the token keeps L0 and L1, and the new token
    // gets restLink and then L2.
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
    // The other properties go with the second half, as they do in CutFirst and SplitBetween.
    tokstore::WriteChain(session, second, tokstore::Concat({&tailLinks, &chain.others}));

    std::vector<TokenNode> headNodes = LoadAll(session, headComponents);
    node.length = SpanLength(headNodes);
    node.trailingBlanks = 0;
    node.contentClass = OrClasses(headNodes);
    TokStore(session, token, node);
    // Ends the token's chain after the cut component. Until then the token's stored chain still
    // ran on into links that the new token has taken.
    tokstore::WriteChain(session, token, headLinks);
    LinkAfterIfInChain(session, token, second);
    *out = second;
    return NLP_RC_OK;
}

// Offset on the end of a component: each side keeps its own components; a
// side of one component becomes that component as a simple token.
uint16_t SplitBetween(NlpSession& session, TokenId token, TokenNode node, const Chain& chain, size_t keep,
                      TokenId* out) {
    // `keep` is the number of components that stay on the left. It is below the component count,
    // so the right side is not empty.
    std::vector<TokenId> leftLinks(chain.links.begin(), chain.links.begin() + keep);
    std::vector<TokenId> leftIds(chain.components.begin(), chain.components.begin() + keep);
    std::vector<TokenId> rightLinks(chain.links.begin() + keep, chain.links.end());
    std::vector<TokenId> rightIds(chain.components.begin() + keep, chain.components.end());
    std::vector<TokenNode> left = LoadAll(session, leftIds);
    std::vector<TokenNode> right = LoadAll(session, rightIds);

    TokenId second = 0;
    if (right.size() == 1) {
        second = rightIds.front();
        // The single component itself becomes the second token, so its link is given back and no
        // node is allocated. Properties it already had are read first and kept in front of those
        // coming from the split token.
        Chain own;
        tokstore::ReadChain(session, second, &own);
        tokstore::FreeLinkOnly(session, rightLinks.front());
        tokstore::WriteChain(session, second, tokstore::Concat({&own.links, &own.others, &chain.others}));
    } else {
        second = TokAllocNode(session, kPoolTokens);
        // The one step that can fail, and it comes before the first store on this path, so the
        // token is still whole when NLP_RC_FULL is answered.
        if (second == 0) return NLP_RC_FULL;
        TokStore(session, second, TokenNode{node.kind, node.trailingBlanks, 0, 0, right.front().text,
                                            SpanLength(right), OrClasses(right), node.flags, 0});
        tokstore::WriteChain(session, second, tokstore::Concat({&rightLinks, &chain.others}));
    }

    // The token's id must go on standing for the left part, so the component is copied into the
    // token and the component's node is given back, rather than the other way round.
    if (left.size() == 1) {
        TokenNode only = left.front();
        Chain own;
        tokstore::ReadChain(session, leftIds.front(), &own);
        TokenNode simple = only;
        simple.kind = node.kind;
        // The chain position belongs to the token; the component's own link fields must not
        // replace it.
        simple.prev = node.prev;
        simple.next = node.next;
        TokStore(session, token, simple);
        tokstore::WriteChain(session, token, tokstore::Concat({&own.links, &own.others}));
        tokstore::FreeLinkOnly(session, leftLinks.front());
        // The token has taken over the component's properties, so the head is cleared before the
        // node is freed.
        TokenNode emptied = only;
        emptied.firstProperty = 0;
        TokStore(session, leftIds.front(), emptied);
        tokstore::FreeNodeOnly(session, leftIds.front());
    } else {
        // The cut falls behind a whole component, so that component's blanks stay with the left
        // token. With 3, 4 and 5 bytes, 1 blank after each and two kept, the length is 3 + 1 + 4 =
        // 8 with 1 trailing blank.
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

// ---- Character classes and texts ---------------------------------------------

uint16_t TokTextClass(const NlpSession& session, const uint8_t* text, uint32_t length, uint16_t flags) {
    // The mask collects one bit per class that occurs: characters of classes 1, 1 and 4 give 5.
    // Characters without a class add nothing, and an empty or missing text gives 0.
    const CharModel model = ModelOf(session);
    uint16_t mask = 0;
    ForEachChar(model, text, length, flags, [&](uint32_t code, uint32_t, uint32_t, bool) {
        uint32_t charClass = ChrClassOf(session, code);
        if (charClass != kClassNone) mask |= ReduceClass(charClass);
        return true;
    });
    return mask;
}

// Unlike TokTextClass this answers a single class bit, from the first character alone. ReduceClass
// does not yield 0, so 0 means a token that is bad, not text, or empty.
uint32_t TokFirstCharClass(const NlpSession& session, TokenId token) {
    TokenNode node{};
    std::vector<TokenNode> pieces;
    if (!TokLoad(session, token, &node) || node.kind != NLP_TOK_KIND_TEXT ||
        !TokTextPieces(session, token, NLP_KIND_FILTER_TEXT, &pieces)) {
        return 0;
    }
    const CharModel model = ModelOf(session);
    for (const TokenNode& piece : pieces) {
        if (piece.length == 0 || piece.text == nullptr) continue;
        uint32_t result = 0;
        ForEachChar(model, piece.text, piece.length, piece.flags, [&](uint32_t code, uint32_t, uint32_t, bool) {
            result = ReduceClass(ChrClassOf(session, code));
            // Stops ForEachChar after the first character.
            return false;
        });
        return result;
    }
    return 0;
}

// Copies the pieces one behind the other without the blanks between them. Text that does not fit
// is cut at `size` and the answer is still NLP_RC_OK, so a caller has to compare `written` with
// the length it expects.
uint16_t TokCopyText(const NlpSession& session, TokenId token, uint8_t* buffer, uint32_t size, uint32_t kindFilter,
                     uint32_t* written) {
    uint32_t at = 0;
    if (written != nullptr) *written = 0;
    std::vector<TokenNode> pieces;
    if (!TokTextPieces(session, token, kindFilter, &pieces)) return NLP_RC_BAD_TOKEN;
    auto put = [&](uint8_t byte) {
        if (at < size) buffer[at++] = byte;
    };
    const bool bracket = kindFilter != NLP_KIND_FILTER_TEXT;
    bool inShift = false;
    for (const TokenNode& piece : pieces) {
        bool shifted = bracket && (piece.flags & NLP_TOK_FLAG_SHIFT_OUT) != 0;
        // A shift byte is written only where the state changes, so neighbouring shifted pieces
        // share one pair. A shifted piece of 4 bytes followed by a plain one of 3 takes 1 + 4 + 1
        // + 3 = 9 bytes.
        if (shifted != inShift) put(shifted ? kShiftOutByte : kShiftInByte);
        inShift = shifted;
        if (piece.text == nullptr) continue;
        // `at` does not pass `size`, so the subtraction cannot wrap.
        uint32_t n = std::min<uint32_t>(piece.length, size - at);
        if (n != 0) std::memcpy(buffer + at, piece.text, n);
        at += n;
    }
    if (inShift) put(kShiftInByte);
    if (written != nullptr) *written = at;
    // The ending zero is added only if there is room and is not counted in `written`: 8 bytes in a
    // buffer of 8 stay unterminated.
    if (at < size) buffer[at] = '\0';
    return NLP_RC_OK;
}

uint16_t TokGetLength(const NlpSession& session, TokenId token, uint32_t kindFilter, uint16_t* length) {
    *length = 0;
    TokenNode node{};
    if (!TokLoad(session, token, &node)) return NLP_RC_BAD_TOKEN;
    // The stored length of a compound token includes the blanks between components, while the sum
    // below leaves them out. Components of 3 and 4 bytes with 1 blank between give 8 here and 7
    // there. Shift bytes that TokCopyText may add are in neither.
    if ((node.flags & NLP_TOK_FLAG_COMPOUND) == 0 || kindFilter == NLP_KIND_FILTER_ALL) {
        *length = node.length;
        return NLP_RC_OK;
    }
    std::vector<TokenNode> pieces;
    if (!TokTextPieces(session, token, kindFilter, &pieces)) return NLP_RC_BAD_TOKEN;
    uint32_t total = 0;
    for (const TokenNode& piece : pieces) total += piece.length;
    *length = Sum16(total);
    return NLP_RC_OK;
}

// Counts two bytes per character, however wide it is in the current code page: two single-byte
// characters and one pair give 6. A bad token gives 0.
uint32_t TokGetUcs2Length(const NlpSession& session, TokenId token) {
    std::vector<TokenNode> pieces;
    if (!TokTextPieces(session, token, NLP_KIND_FILTER_TEXT, &pieces)) return 0;
    const CharModel model = ModelOf(session);
    uint32_t characters = 0;
    for (const TokenNode& piece : pieces) {
        ForEachChar(model, piece.text, piece.length, piece.flags, [&](uint32_t, uint32_t, uint32_t, bool) {
            ++characters;
            return true;
        });
    }
    return characters * 2;
}

uint16_t TokGetText(NlpSession& session, TokenId token, const uint8_t** address, uint32_t* length, uint32_t mode) {
    *address = nullptr;
    *length = 0;
    if (mode > kMaxTextMode) return ErrInternal(session, kTextModeInvalid);
    TokenNode node{};
    Chain chain;
    if (!TokLoad(session, token, &node) || !tokstore::ReadChain(session, token, &chain)) return NLP_RC_BAD_TOKEN;
    // The address of a simple token is its own text, not a copy. A compound token gets a new block
    // below, because its components need not lie next to each other in memory.
    if (chain.components.empty()) {
        *address = node.text;
        *length = node.length;
        return NLP_RC_OK;
    }
    std::vector<TokenNode> pieces;
    TokTextPieces(session, token, NLP_KIND_FILTER_TEXT, &pieces);
    // The blanks between components are not counted or copied, so this length can be smaller than
    // the token's stored length.
    uint32_t total = 0;
    for (const TokenNode& piece : pieces) total += piece.length;
    uint8_t* block = TokAllocText(session, total);
    if (block == nullptr) return NLP_RC_FULL;
    uint32_t at = 0;
    for (const TokenNode& piece : pieces) {
        if (piece.text != nullptr && piece.length != 0) std::memcpy(block + at, piece.text, piece.length);
        at += piece.length;
    }
    *address = block;
    *length = total;
    return NLP_RC_OK;
}

// The offset is counted back from the end of the text and includes the separator itself: in 10
// bytes with the last separator at offset 6 the answer is 4. A separator found gives at least 1,
// so 0 means none.
uint32_t TokLastSeparatorOffset(const NlpSession& session, TokenId token) {
    std::vector<TokenNode> pieces;
    if (!TokTextPieces(session, token, NLP_KIND_FILTER_TEXT, &pieces)) return 0;
    const CharModel model = ModelOf(session);
    uint32_t base = 0;
    uint32_t last = 0;
    bool found = false;
    for (const TokenNode& piece : pieces) {
        ForEachChar(model, piece.text, piece.length, piece.flags, [&](uint32_t code, uint32_t at, uint32_t, bool wide) {
            // No byte map is passed, so single bytes go through the code page's own table.
            if (InternalCodeOf(model, code, wide, nullptr) == kInternalSeparator) {
                last = base + at;
                found = true;
            }
            return true;
        });
        // Offsets from ForEachChar start again at 0 in each piece; `base` turns them into offsets
        // within the joined text.
        base += piece.length;
    }
    return found ? base - last : 0;
}

uint16_t TokCheckFinalMark(const NlpSession& session, TokenId token, TokenId endToken, const uint8_t* byteMap,
                           uint8_t* mark) {
    *mark = 0;
    TokenNode node{};
    std::vector<TokenNode> pieces;
    if (!TokLoad(session, token, &node) || !TokTextPieces(session, token, NLP_KIND_FILTER_TEXT, &pieces)) {
        return NLP_RC_BAD_TOKEN;
    }
    // Counted piece by piece: the text of a token joined across two input
    // segments does not lie in one piece of memory.
    const CharModel model = ModelOf(session);
    uint32_t characters = 0;
    uint32_t bytes = 0;
    uint32_t internal = 0;
    bool wideOne = false;
    for (const TokenNode& piece : pieces) {
        bytes += piece.length;
        ForEachChar(model, piece.text, piece.length, piece.flags, [&](uint32_t code, uint32_t, uint32_t, bool wide) {
            internal = InternalCodeOf(model, code, wide, byteMap);
            wideOne = model.ucs2 || (piece.flags & NLP_TOK_FLAG_TWO_BYTE) != 0;
            // Two characters are enough to rule a mark out, so the visit ends there and the break
            // below skips the remaining pieces.
            return ++characters < 2;
        });
        if (characters >= 2) break;
    }
    // The byte count must fit the width as well. A lone odd byte in UCS-2 is one character but 1
    // byte instead of 2, and a lead-byte pair in text not flagged two-byte is 2 bytes instead of
    // 1; neither counts as a mark.
    bool one = characters == 1 && bytes == (wideOne ? 2u : 1u);
    if (!one || (internal != kInternalSeparator && internal != kInternalHyphenMark)) return NLP_RC_OK;
    const bool separator = internal == kInternalSeparator;
    if (node.trailingBlanks == 0) {
        *mark = separator ? kMarkSeparator : kMarkHyphen;
        return NLP_RC_OK;
    }
    TokenId next = 0;
    TokenNode following{};
    // With blanks behind it the token is a mark only at the end of a line. The test against
    // endToken comes first so that the search does not look past the caller's range; otherwise
    // `mark` stays 0 with NLP_RC_OK.
    if (token != endToken && TokGetNext(session, token, &next) == NLP_RC_OK && TokLoad(session, next, &following) &&
        following.kind == NLP_TOK_KIND_LINE_END) {
        *mark = separator ? kMarkSeparatorAtLineEnd : kMarkHyphenAtLineEnd;
    }
    return NLP_RC_OK;
}

// ---- Joining and splitting --------------------------------------------------------

uint16_t TokMergeAdjacentText(NlpSession& session, TokenId first, TokenId second) {
    TokenNode a, b;
    Chain chainA, chainB;
    // Nothing has been changed when NLP_RC_NO_MATCH is answered, and TokJoinTokens relies on that
    // to go on with JoinSimple using the nodes it has loaded.
    if (first == second || !TokLoad(session, first, &a) || !TokLoad(session, second, &b) || !Contiguous(a, b) ||
        !tokstore::ReadChain(session, first, &chainA) || !tokstore::ReadChain(session, second, &chainB)) {
        return NLP_RC_NO_MATCH;
    }
    Absorb(session, first, second);
    // Absorb may have changed the links of both, so the copies from the check above are out of
    // date.
    TokLoad(session, first, &a);
    TokLoad(session, second, &b);
    MergeText(&a, b);
    TokStore(session, first, a);
    // Contiguous refused compound tokens, so the properties to carry over are the `others` of
    // both. This follows the store of `a`, which would otherwise write the old property head back.
    tokstore::WriteChain(session, first, tokstore::Concat({&chainA.others, &chainB.others}));
    b.firstProperty = 0;
    TokStore(session, second, b);
    tokstore::FreeNodeOnly(session, second);
    return NLP_RC_OK;
}

// The caller must go on with `out`, not with the ids it passed. It is `first` after a text merge
// or when the first token is compound, `second` when only the second is, and a new token when two
// simple ones could not be merged.
uint16_t TokJoinTokens(NlpSession& session, TokenId first, TokenId second, TokenId* out) {
    *out = 0;
    TokenNode a, b;
    Chain chainA, chainB;
    if (first == second || !TokLoad(session, first, &a) || !TokLoad(session, second, &b) ||
        a.kind == NLP_TOK_KIND_END || b.kind == NLP_TOK_KIND_END || !tokstore::ReadChain(session, first, &chainA) ||
        !tokstore::ReadChain(session, second, &chainB)) {
        return NLP_RC_BAD_TOKEN;
    }
    const bool compoundA = !chainA.components.empty();
    const bool compoundB = !chainB.components.empty();
    if (!compoundA && !compoundB && a.firstProperty == 0 && b.firstProperty == 0 && Contiguous(a, b)) {
        // Two simple tokens without properties, one text: merged in place,
        // with no chain to read or write.
        Absorb(session, first, second);
        TokLoad(session, first, &a);
        TokLoad(session, second, &b);
        MergeText(&a, b);
        TokStore(session, first, a);
        tokstore::FreeNodeOnly(session, second);
        *out = first;
        return NLP_RC_OK;
    }
    if (!compoundA && !compoundB) {
        // The two may still be one text but have properties, which this call combines. On no match
        // both are untouched and get a compound token above them.
        if (TokMergeAdjacentText(session, first, second) == NLP_RC_OK) {
            *out = first;
            return NLP_RC_OK;
        }
        return JoinSimple(session, first, a, chainA, second, b, chainB, out);
    }
    if (compoundA && compoundB) return JoinBothCompound(session, first, a, chainA, second, b, chainB, out);
    if (compoundA) return JoinCompoundSimple(session, first, chainA, second, chainB, out);
    return JoinSimpleCompound(session, first, chainA, second, chainB, out);
}

uint16_t TokMergeRun(NlpSession& session, TokenId first, TokenId last, TokenId* outFirst, TokenId* outLast) {
    *outFirst = first;
    *outLast = last;
    // Walks the whole run before joining anything, so a `last` that cannot be reached from `first`
    // is reported with the chain unchanged. The step limit ends the walk on a ring.
    TokenId token = first;
    for (uint32_t steps = 0; token != last; ++steps) {
        if (steps > tokstore::MaxNodes() || TokGetNext(session, token, &token) != NLP_RC_OK) {
            return NLP_RC_NO_LAST_TOKEN;
        }
    }
    TokenId current = first;
    while (current != last) {
        TokenId next = 0;
        if (TokGetNext(session, current, &next) != NLP_RC_OK) return NLP_RC_NO_LAST_TOKEN;
        // Must be settled before the join, which may free `next` or put it under a token with
        // another id; comparing with `last` afterwards could miss the end.
        const bool reachedLast = next == last;
        TokenId joined = 0;
        uint16_t status = TokJoinTokens(session, current, next, &joined);
        if (status != NLP_RC_OK) {
            *outFirst = current;
            return status;
        }
        // The join may answer another id than the one it was given, so the loop goes on from the
        // result.
        current = joined;
        if (reachedLast) break;
    }
    *outFirst = current;
    *outLast = current;
    return NLP_RC_OK;
}

uint16_t TokSplitToken(NlpSession& session, TokenId token, uint32_t offset, uint32_t kindFilter, TokenId* outSecond) {
    *outSecond = 0;
    TokenNode node{};
    Chain chain;
    if (!TokLoad(session, token, &node) || node.kind == NLP_TOK_KIND_END || !tokstore::ReadChain(session, token, &chain)) {
        return NLP_RC_BAD_TOKEN;
    }
    // An offset at the full length is let through, one beyond it is not; with 0 the first half
    // would be empty.
    if (offset == 0 || offset > node.length) return NLP_RC_SPLIT_FAILED;
    if (chain.components.empty()) return SplitSimple(session, token, node, offset, outSecond);

    TokComponentAt at;
    if (!TokFindComponentAt(session, token, offset, kindFilter, &at)) return NLP_RC_SPLIT_FAILED;
    TokenNode component{};
    TokLoad(session, at.component, &component);
    const size_t count = chain.components.size();
    // Component numbers start at 1, so at.index is also the number of components to keep on the
    // left. With components of 3, 4 and 5 bytes, index 2 and offset 4 keep two and move one. An
    // offset past the component's text counts as its end too.
    if (at.offset >= component.length && at.index < count) {
        return SplitBetween(session, token, node, chain, at.index, outSecond);
    }
    if (at.offset > component.length) return NLP_RC_SPLIT_FAILED;
    // This test comes before the one for the last component, so a token with a single component is
    // cut by CutFirst.
    if (at.index == 1) return CutFirst(session, token, node, chain, at.offset, outSecond);
    if (at.index == count) return CutLast(session, token, node, chain, at.offset, outSecond);
    return CutMiddle(session, token, node, chain, at.index - 1, at.offset, outSecond);
}

}  // namespace nlp
