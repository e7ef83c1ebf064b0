// Joining tokens, module qomzx30a: two adjacent tokens become one, a simple
// token when their texts run on in the input, else a compound token whose
// component links name the parts; a run of tokens is joined pairwise from
// the left (a run of pieces whose texts run on, as a word, a slash and a
// word do, merged in one pass with each chain read once). The tokeniser
// joins the pieces of a word that runs across input segments with it, the
// recognisers and language handlers the tokens of a date, an amount or a
// hyphenated word. Splits are in token_split.cpp.
//
// Every join edits the chains where they lie: the component links and
// properties of both tokens are spliced together by their next ids, never
// read into lists and written back, so joining a run costs no more than
// walking it. A join first takes every node it needs from the pool; when
// one is missing it gives the others back and answers NLP_RC_FULL with the
// chain unchanged.
#include <algorithm>

#include "base/session.h"
#include "tokens/token_store.h"
#include "tokens/token_store_internal.h"

namespace nlp {

namespace {

uint16_t Sum16(uint32_t value) { return static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF)); }

// A token's property chain in two runs: the component links, then the other
// properties. Each run is given by its first and last node (0 when empty).
struct Runs {
    TokenId firstLink = 0;
    TokenId lastLink = 0;
    TokenId firstOther = 0;
    TokenId lastOther = 0;
    bool compound() const { return firstLink != 0; }
};

// False when the chain cannot be read (see tokstore::ChainEnds).
bool ReadRuns(const TokView& view, TokenId token, Runs* runs) {
    *runs = Runs{};
    return tokstore::WalkChain(view, token, [&](TokenId id, PropertyRef, bool link) {
        if (link) {
            if (runs->firstLink == 0) runs->firstLink = id;
            runs->lastLink = id;
        } else {
            if (runs->firstOther == 0) runs->firstOther = id;
            runs->lastOther = id;
        }
    });
}

// Chains runs one after another, skipping empty ones, and makes the result
// the token's property chain: the last node of each run is linked to the
// first of the next, the last of all ends the chain.
void Splice(const TokView& view, TokenRef token, std::initializer_list<std::pair<TokenId, TokenId>> runs) {
    TokenId head = 0;
    PropertyRef tail;
    for (const auto& [first, last] : runs) {
        if (first == 0) continue;
        if (tail) {
            tail.setNext(first);
        } else {
            head = first;
        }
        tail = view.Property(last);
    }
    if (tail) tail.setNext(0);
    token.setFirstProperty(head);
}

// The text of `second` joins `first`'s: fields only, no links.
void MergeText(TokenRef first, TokenRef second) {
    first.setLength(Sum16(static_cast<uint32_t>(first.length()) + first.trailingBlanks() + second.length()));
    first.setTrailingBlanks(second.trailingBlanks());
    first.setContentClass(first.contentClass() | second.contentClass());
    first.setFlags(first.flags() | second.flags());
}

bool Contiguous(TokenRef first, TokenRef second) {
    const uint16_t a = first.flags();
    const uint16_t b = second.flags();
    return first.kind() == NLP_TOK_KIND_TEXT && second.kind() == NLP_TOK_KIND_TEXT && first.length() != 0 &&
           (a & NLP_TOK_FLAG_COMPOUND) == 0 && (b & NLP_TOK_FLAG_COMPOUND) == 0 &&
           (a & NLP_TOK_FLAG_TWO_BYTE) == (b & NLP_TOK_FLAG_TWO_BYTE) && first.text() != nullptr &&
           second.text() == first.text() + first.length() + first.trailingBlanks();
}

// The compound fields of a join result covering a then b, into *result
// (its links and first property are left as they are).
[[gnu::always_inline]] inline void JoinFields(TokenNode* result, const TokenNode& a, const TokenNode& b) {
    result->kind = a.kind;
    result->text = a.text;
    result->trailingBlanks = b.trailingBlanks;
    result->flags = static_cast<uint16_t>(a.flags | b.flags | NLP_TOK_FLAG_COMPOUND);
    result->length = Sum16(static_cast<uint32_t>(a.length) + a.trailingBlanks + b.length);
    result->contentClass = static_cast<uint16_t>(a.contentClass | b.contentClass);
}

// The same written where the result lies (a and b taken before: it may be
// a itself).
void SetJoinedFields(TokenRef result, const TokenNode& a, const TokenNode& b) {
    TokenNode fields{};
    JoinFields(&fields, a, b);
    result.setKind(fields.kind);
    result.setText(fields.text);
    result.setTrailingBlanks(fields.trailingBlanks);
    result.setFlags(fields.flags);
    result.setLength(fields.length);
    result.setContentClass(fields.contentClass);
}

// `result` takes over the chain place of `other` too: when both are in the
// chain, `other` leaves it; when only `other` is, `result` takes its place.
// `other` ends with links 0.
void Absorb(const TokView& view, TokenId result, TokenId other) {
    const TokenRef node = view.Token(other);
    const TokenId prevId = node.prev();
    const TokenId nextId = node.next();
    if (tokstore::InChain(view, other, node)) {
        const TokenRef taker = view.Token(result);
        const bool takerInChain = taker && tokstore::InChain(view, result, taker);
        const TokenRef prev = view.Token(prevId);
        const TokenRef next = view.Token(nextId);
        prev.setNext(nextId);
        next.setPrev(prevId);
        if (taker && !takerInChain) {
            // Not in the chain itself: it takes the place `other` left.
            taker.setPrev(prevId);
            taker.setNext(nextId);
            prev.setNext(result);
            next.setPrev(result);
        }
    }
    node.setPrev(0);
    node.setNext(0);
}

// The second of two contiguous simple tokens, with their chains read and
// out of the chain: the first takes its text, then its properties after its
// own; the second is freed.
void TakeOver(NlpSession& session, const TokView& view, TokenRef a, const Runs& runsA, TokenId second, TokenRef b,
              const Runs& runsB) {
    MergeText(a, b);
    Splice(view, a, {{runsA.firstOther, runsA.lastOther}, {runsB.firstOther, runsB.lastOther}});
    b.setFirstProperty(0);
    tokstore::FreeNodeOnly(session, second);
}

// Two contiguous simple tokens, with their chains read: the second leaves
// the chain (Absorb) and the first takes it over.
void MergeInPlace(NlpSession& session, const TokView& view, TokenId first, const Runs& runsA, TokenId second,
                  const Runs& runsB) {
    const TokenRef a = view.Token(first);
    const TokenRef b = view.Token(second);
    Absorb(view, first, second);
    TakeOver(session, view, a, runsA, second, b, runsB);
}

// ---- Joins -----------------------------------------------------------------

// Neither is compound: a new token with links to both, then a's properties
// and b's, takes their place.
uint16_t JoinSimple(NlpSession& session, const TokView& view, TokenId a, const Runs& runsA, TokenId b,
                    const Runs& runsB, TokenId* out) {
    const TokenId joined = TokAllocNode(session, kPoolTokens);
    TokenId linkA = 0, linkB = 0;
    if (joined == 0 || tokstore::MakeLink(session, a, &linkA) != NLP_RC_OK ||
        tokstore::MakeLink(session, b, &linkB) != NLP_RC_OK) {
        if (joined != 0) tokstore::FreeNodeOnly(session, joined);
        if (linkA != 0) tokstore::FreeLinkOnly(session, linkA);
        return NLP_RC_FULL;
    }
    const TokenRef nodeA = view.Token(a);
    const TokenRef nodeB = view.Token(b);
    const TokenRef node = view.Token(joined);
    node.Encode(TokenNode{});
    SetJoinedFields(node, nodeA.Decode(), nodeB.Decode());
    Splice(view, node, {{linkA, linkA}, {linkB, linkB}, {runsA.firstOther, runsA.lastOther},
                        {runsB.firstOther, runsB.lastOther}});
    Absorb(view, joined, a);
    Absorb(view, joined, b);
    nodeA.setFirstProperty(0);
    nodeB.setFirstProperty(0);
    *out = joined;
    return NLP_RC_OK;
}

// Both compound: b's links follow a's, then a's properties and b's; b is
// freed.
uint16_t JoinBothCompound(NlpSession& session, const TokView& view, TokenId a, const Runs& runsA, TokenId b,
                          const Runs& runsB, TokenId* out) {
    const TokenRef nodeA = view.Token(a);
    const TokenRef nodeB = view.Token(b);
    Absorb(view, a, b);
    nodeB.setFlags(nodeB.flags() & static_cast<uint16_t>(~NLP_TOK_FLAG_COMPOUND));
    nodeB.setFirstProperty(0);
    const TokenNode second = nodeB.Decode();
    tokstore::FreeNodeOnly(session, b);
    SetJoinedFields(nodeA, nodeA.Decode(), second);
    Splice(view, nodeA, {{runsA.firstLink, runsA.lastLink}, {runsB.firstLink, runsB.lastLink},
                         {runsA.firstOther, runsA.lastOther}, {runsB.firstOther, runsB.lastOther}});
    *out = a;
    return NLP_RC_OK;
}

// a compound, b simple: b's text runs on from a's last component (which
// takes it), or b becomes a's last component.
uint16_t JoinCompoundSimple(NlpSession& session, const TokView& view, TokenId a, const Runs& runsA, TokenId b,
                            const Runs& runsB, TokenId* out) {
    const TokenId lastComponent = view.Property(runsA.lastLink).component();
    const TokenRef last = view.Token(lastComponent);
    const TokenRef nodeB = view.Token(b);
    const bool merge = last && Contiguous(last, nodeB);
    TokenId newLink = 0;
    if (!merge && tokstore::MakeLink(session, b, &newLink) != NLP_RC_OK) return NLP_RC_FULL;

    const TokenRef nodeA = view.Token(a);
    Absorb(view, a, b);
    const TokenNode second = nodeB.Decode();
    if (merge) {
        MergeText(last, nodeB);
        tokstore::FreeNodeOnly(session, b);
    } else {
        nodeB.setFirstProperty(0);
    }
    SetJoinedFields(nodeA, nodeA.Decode(), second);
    Splice(view, nodeA, {{runsA.firstLink, runsA.lastLink}, {newLink, newLink}, {runsA.firstOther, runsA.lastOther},
                         {runsB.firstOther, runsB.lastOther}});
    *out = a;
    return NLP_RC_OK;
}

// a simple, b compound: a's text runs on into b's first component (a takes
// it and its place), or a becomes b's first component.
uint16_t JoinSimpleCompound(NlpSession& session, const TokView& view, TokenId a, const Runs& runsA, TokenId b,
                            const Runs& runsB, TokenId* out) {
    const PropertyRef firstLink = view.Property(runsB.firstLink);
    const TokenId firstComponent = firstLink.component();
    const TokenRef first = view.Token(firstComponent);
    const TokenRef nodeA = view.Token(a);
    const bool merge = first && Contiguous(nodeA, first);
    TokenId newLink = 0;
    if (!merge && tokstore::MakeLink(session, a, &newLink) != NLP_RC_OK) return NLP_RC_FULL;

    Absorb(view, b, a);
    const TokenNode originalA = nodeA.Decode();
    nodeA.setFirstProperty(0);
    if (merge) {
        MergeText(nodeA, first);
        firstLink.setValue(a);
        tokstore::FreeNodeOnly(session, firstComponent);
    }
    const TokenRef nodeB = view.Token(b);
    SetJoinedFields(nodeB, originalA, nodeB.Decode());
    Splice(view, nodeB, {{newLink, newLink}, {runsB.firstLink, runsB.lastLink}, {runsA.firstOther, runsA.lastOther},
                         {runsB.firstOther, runsB.lastOther}});
    *out = b;
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokMergeAdjacentText(NlpSession& session, TokenId first, TokenId second) {
    const TokView view(session);
    const TokenRef a = view.Token(first);
    const TokenRef b = view.Token(second);
    if (first == second || !a || !b || !Contiguous(a, b) || !tokstore::ChainEnds(view, first) ||
        !tokstore::ChainEnds(view, second)) {
        return NLP_RC_NO_MATCH;
    }
    Runs runsA, runsB;
    ReadRuns(view, first, &runsA);
    ReadRuns(view, second, &runsB);
    MergeInPlace(session, view, first, runsA, second, runsB);
    return NLP_RC_OK;
}

namespace {

// The nodes just taken for the join of two bare tokens: the joined token
// and its two component links.
struct BareJoinNodes {
    TokenRef node;
    TokenId linkA = 0;
    PropertyRef atA;
    TokenId linkB = 0;
    PropertyRef atB;
};

// Writes the join of the bare tokens a and b into its nodes: the links to a
// and b, and the joined token with no links, its chain the two links.
[[gnu::always_inline]] inline void FillBareJoin(const BareJoinNodes& join, TokenId a, const TokenNode& nodeA,
                                                TokenId b, const TokenNode& nodeB) {
    join.atA.Encode(PropertyNode{join.linkB, NLP_TPROP_COMPONENT, a});
    join.atB.Encode(PropertyNode{0, NLP_TPROP_COMPONENT, b});
    TokenNode joined{};
    JoinFields(&joined, nodeA, nodeB);
    joined.firstProperty = join.linkA;
    join.node.Encode(joined);
}

// JoinSimple for two simple tokens without properties that lie in no chain
// (the pieces the tokeniser joins before it appends them): the same nodes,
// taken in the same order, and the same result, without reading chains
// that are known to be empty.
uint16_t JoinBare(NlpSession& session, const TokView& view, TokenId a, TokenRef nodeA, TokenId b, TokenRef nodeB,
                  TokenId* out) {
    TokenId joined = 0, linkA = 0, linkB = 0;
    if (tokstore::TakeJoinNodes(session, &joined, &linkA, &linkB) != NLP_RC_OK) return NLP_RC_FULL;
    FillBareJoin({view.Token(joined), linkA, view.Property(linkA), linkB, view.Property(linkB)}, a, nodeA.Decode(), b,
                 nodeB.Decode());
    *out = joined;
    return NLP_RC_OK;
}

// A simple token without properties that lies in no chain.
[[gnu::always_inline]] inline bool Bare(TokenRef node) {
    return !node.compound() && node.firstProperty() == 0 && node.prev() == 0 && node.next() == 0;
}

}  // namespace

bool TokTextsRunOn(const NlpSession& session, TokenId first, TokenId second) {
    const TokView view(session);
    const TokenRef a = view.Token(first);
    const TokenRef b = view.Token(second);
    return first != second && a && b && Contiguous(a, b);
}

bool TokJoinFreshBlanks(NlpSession& session, TokenId first, const TokenNode& blanks, TokenId* out) {
    *out = 0;
    const TokenRef a = TokView::TokenOf(session, first);
    if (!a || a.kind() == NLP_TOK_KIND_TEXT || a.kind() == NLP_TOK_KIND_END || !Bare(a)) return false;
    if (blanks.kind == NLP_TOK_KIND_END || (blanks.flags & NLP_TOK_FLAG_COMPOUND) != 0) return false;
    using tokstore::FreshJoinRun;
    const FreshJoinRun run = tokstore::TakeFreshJoinRun(session);
    if (run.at == nullptr) return false;
    // Nodes just taken: written where they lie, the blanks' token as
    // TokMakeNode writes it, the join as JoinBare does.
    const TokenNode nodeB{blanks.kind,         blanks.trailingBlanks, 0, 0, blanks.text, blanks.length,
                          blanks.contentClass, blanks.flags,          0};
    TokenRef(run.at).Encode(nodeB);
    FillBareJoin({TokenRef(run.at + FreshJoinRun::kJoined), run.Id(FreshJoinRun::kLinkA),
                  PropertyRef(run.at + FreshJoinRun::kLinkA), run.Id(FreshJoinRun::kLinkB),
                  PropertyRef(run.at + FreshJoinRun::kLinkB)},
                 first, a.Decode(), run.second, nodeB);
    *out = run.Id(FreshJoinRun::kJoined);
    return true;
}

uint16_t TokJoinTokens(NlpSession& session, TokenId first, TokenId second, TokenId* out) {
    *out = 0;
    const TokView view(session);
    const TokenRef a = view.Token(first);
    const TokenRef b = view.Token(second);
    if (first != second && a && b && a.kind() != NLP_TOK_KIND_END && b.kind() != NLP_TOK_KIND_END && Bare(a) &&
        Bare(b) && !Contiguous(a, b)) {
        return JoinBare(session, view, first, a, second, b, out);
    }
    Runs runsA, runsB;
    if (first == second || !a || !b || a.kind() == NLP_TOK_KIND_END || b.kind() == NLP_TOK_KIND_END ||
        !ReadRuns(view, first, &runsA) || !ReadRuns(view, second, &runsB)) {
        return NLP_RC_BAD_TOKEN;
    }
    if (!runsA.compound() && !runsB.compound()) {
        // Contiguous simple tokens are merged in place.
        if (Contiguous(a, b)) {
            MergeInPlace(session, view, first, runsA, second, runsB);
            *out = first;
            return NLP_RC_OK;
        }
        return JoinSimple(session, view, first, runsA, second, runsB, out);
    }
    if (runsA.compound() && runsB.compound()) return JoinBothCompound(session, view, first, runsA, second, runsB, out);
    if (runsA.compound()) return JoinCompoundSimple(session, view, first, runsA, second, runsB, out);
    return JoinSimpleCompound(session, view, first, runsA, second, runsB, out);
}

namespace {

// One pair of a run TokMergeRun joins, `next` the chain neighbour of
// `current`: when both are simple text tokens whose texts run on, the join
// TokJoinTokens would make (MergeInPlace), made here with the chain of
// `current` known from the pair before (*runs, while *known), so that a run
// of such pieces (a word, a slash and a word; a word, a hyphen and a word)
// reads each chain once. False, with nothing changed, for any other pair:
// TokJoinTokens joins it.
bool MergeRunOn(NlpSession& session, const TokView& view, TokenId current, TokenRef a, TokenId next, TokenRef b,
                Runs* runs, bool* known) {
    if (current == next || !Contiguous(a, b)) return false;
    if (!*known && !ReadRuns(view, current, runs)) return false;
    *known = true;
    Runs runsB;
    if (runs->compound() || !ReadRuns(view, next, &runsB) || runsB.compound()) return false;
    // Both in the chain, next after current (what Absorb finds when it
    // checks): next leaves it where it lies. Else MergeInPlace's own checks.
    const TokenId after = b.next();
    const TokenRef before = view.Token(a.prev());
    const TokenRef following = view.Token(after);
    if (b.prev() == current && before && before.next() == current && following && following.prev() == next) {
        a.setNext(after);
        following.setPrev(current);
        b.setPrev(0);
        b.setNext(0);
        TakeOver(session, view, a, *runs, next, b, runsB);
    } else {
        MergeInPlace(session, view, current, *runs, next, runsB);
    }
    // The chain of `current` is now its properties, then those of `next`.
    if (runs->firstOther == 0) runs->firstOther = runsB.firstOther;
    if (runsB.lastOther != 0) runs->lastOther = runsB.lastOther;
    return true;
}

}  // namespace

uint16_t TokMergeRun(NlpSession& session, TokenId first, TokenId last, TokenId* outFirst, TokenId* outLast) {
    *outFirst = first;
    *outLast = last;
    // The areas are resolved once for the run; a step is TokGetNext's: the
    // token and its next neighbour must be nodes, and the run never reaches
    // the chain's end.
    const TokView view(session);
    auto step = [&](TokenId token, TokenRef* node, TokenId* next, TokenRef* neighbour) {
        *node = view.Token(token);
        if (!*node) return false;
        *next = node->next();
        *neighbour = view.Token(*next);
        return static_cast<bool>(*neighbour) && neighbour->kind() != NLP_TOK_KIND_END;
    };
    TokenId token = first;
    for (uint32_t steps = 0; token != last; ++steps) {
        TokenRef node, neighbour;
        if (steps > tokstore::MaxNodes() || !step(token, &node, &token, &neighbour)) return NLP_RC_NO_LAST_TOKEN;
    }
    TokenId current = first;
    Runs runs;
    bool known = false;  // runs holds the chain of current
    while (current != last) {
        TokenRef a, b;
        TokenId next = 0;
        if (!step(current, &a, &next, &b)) return NLP_RC_NO_LAST_TOKEN;
        const bool reachedLast = next == last;
        TokenId joined = current;
        uint16_t status = NLP_RC_OK;
        if (!MergeRunOn(session, view, current, a, next, b, &runs, &known)) {
            known = false;
            status = TokJoinTokens(session, current, next, &joined);
        }
        if (status != NLP_RC_OK) {
            *outFirst = current;
            return status;
        }
        current = joined;
        if (reachedLast) break;
    }
    *outFirst = current;
    *outLast = current;
    return NLP_RC_OK;
}

}  // namespace nlp
