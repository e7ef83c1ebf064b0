// The token store, module qomzts0a: node ids, chain links, properties,
// components and the walks along a chain. The pool (laying it out, taking
// and freeing nodes) is in token_pool.cpp, texts and character classes in
// token_text.cpp, joins and splits in token_join.cpp. The layouts are
// described in tokens/token_layout.h. Called by the tokeniser, the
// post-processors, proof-reading and the token accessors.
//
// Every node is read and written in place through a view of the session's
// token areas (tokens/token_view.h), which resolves an id only when it names
// the start of a live node of the kind asked for, so neither a forged or
// stale id nor a chain the host overwrote makes the store read a text
// address out of bytes that are no token. Walks along a chain are bounded by
// the number of nodes an area can hold, so a cycle ends them too.
#include <algorithm>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/session.h"
#include "nlp.h"
#include "tokens/token_store.h"
#include "tokens/token_store_internal.h"

namespace nlp {

namespace {

// Reported by TokWalkToKind in two cases: a backward step that fails, and a walk that outlasts the
// step bound.
constexpr ErrorSite kWalkBroken{1163, "qomzts0a"};

// The Japanese word-class values and the bits they stand for.
struct ClassFlagRow {
    uint32_t value = 0;
    uint32_t bits = 0;
};
// TokOrClassFlags scans the rows from first to last, so their order carries no meaning. A value
// without a row adds no bits.
constexpr ClassFlagRow kClassFlagTable[11] = {
    {13, 0x20}, {18, 0x10}, {19, 0x40}, {23, 0x40},  {24, 0x40},  {97, 0xFF},
    {102, 0x40}, {103, 0xFF}, {104, 0x40}, {106, 0x40}, {107, 0x40},
};

// A token's kind, 0 for an id that names no token.
uint16_t KindOf(const NlpSession& session, TokenId id) {
    const TokenRef node = TokView::TokenOf(session, id);
    return node ? node.kind() : 0;
}

// Links `id` between two neighbours (prevId may equal nextId: the sentinel
// of an empty chain). Only the link fields change.
uint16_t LinkBetween(const TokView& view, TokenId prevId, TokenId nextId, TokenId id) {
    // All three ids are resolved before the first write, so a bad one leaves the chain as it was.
    // For an empty chain prev and next are the same sentinel S: the four writes give T.prev = S,
    // T.next = S, S.next = T and S.prev = T, with no write undoing another.
    const TokenRef node = view.Token(id);
    const TokenRef prev = view.Token(prevId);
    const TokenRef next = view.Token(nextId);
    if (!node || !prev || !next) return NLP_RC_BAD_TOKEN;
    node.setPrev(prevId);
    node.setNext(nextId);
    prev.setNext(id);
    next.setPrev(id);
    return NLP_RC_OK;
}

// A token node in an area already resolved when the id lies there.
TokenRef TokenNear(const NlpSession& session, const TokAreaView& area, TokenId near, TokenId id) {
    // The low bit of an id tells its area. 0x41 ^ 0x81 is 0xC0, low bit clear, so both lie in one
    // area and the resolved view serves again; with 0x40 and 0x81 the bits differ and the id is
    // resolved from the session.
    return ((id ^ near) & 1) == 0 ? TokenRef(area.Node(id, sizeof(TokenNodeLayout), tokstore::kTagToken))
                                  : TokView::TokenOf(session, id);
}

// One step along the chain, shared by TokGetNext and TokGetPrev. *out stays 0 unless the neighbour
// is a live token other than the chain's end.
uint16_t Step(const NlpSession& session, TokenId token, TokenId* out, bool forward) {
    *out = 0;
    const TokAreaView area = TokView::AreaOf(session, token);
    const TokenRef node(area.Node(token, sizeof(TokenNodeLayout), tokstore::kTagToken));
    if (!node) return NLP_RC_BAD_TOKEN;
    const TokenId id = forward ? node.next() : node.prev();
    const TokenRef neighbour = TokenNear(session, area, token, id);
    if (!neighbour) return NLP_RC_BAD_TOKEN;
    // The chain is a ring closed by its sentinel, so running off either end arrives at a node of
    // the end kind. That is reported as NLP_RC_END and the sentinel's id is not handed out.
    if (neighbour.kind() == NLP_TOK_KIND_END) return NLP_RC_END;
    *out = id;
    return NLP_RC_OK;
}

// Takes the token out by joining its neighbours; its own prev and next keep their old values. A
// token that is in no chain is a success with nothing done, so a second call does no harm. InChain
// has already resolved both neighbours, which is why they are used here without a test.
uint16_t Unlink(const TokView& view, TokenId token, TokenRef node) {
    if (!tokstore::InChain(view, token, node)) return NLP_RC_OK;
    const TokenId prev = node.prev();
    const TokenId next = node.next();
    view.Token(prev).setNext(next);
    view.Token(next).setPrev(prev);
    return NLP_RC_OK;
}

}  // namespace

// ---- Internal chain helpers (token_store_internal.h) ----------------------

namespace tokstore {

// False for an id that names no token, so one test covers both the token and its property chain
// before a walk with ForEachLink.
bool ChainEnds(const TokView& view, TokenId token) {
    const TokenRef node = view.Token(token);
    return node && ChainEnds(view, node);
}

// Both outputs are written whatever the result, so after false they must be ignored, as
// TokCountComponents and TokLastComponentLink do. `count` may be null.
bool LastLink(const TokView& view, TokenId token, TokenId* last, uint32_t* count) {
    *last = 0;
    uint32_t links = 0;
    const bool walked = WalkChain(view, token, [&](TokenId id, PropertyRef, bool link) {
        if (!link) return;
        *last = id;
        ++links;
    });
    if (count != nullptr) *count = links;
    return walked;
}

// links and components run in parallel: components[i] is the token that links[i] names, and the
// splits cut both lists at the same index. others keeps the remaining properties in chain order.
// Old contents of *chain are dropped first.
bool ReadChain(const NlpSession& session, TokenId token, Chain* chain) {
    chain->links.clear();
    chain->components.clear();
    chain->others.clear();
    return WalkChain(session, token, [&](TokenId id, PropertyRef property, bool link) {
        if (link) {
            chain->links.push_back(id);
            chain->components.push_back(property.component());
        } else {
            chain->others.push_back(id);
        }
    });
}

// Makes the token's property chain exactly `ids`, in that order, by rewriting next fields: {8, 20,
// 12} gives head 8, 8 to 20, 20 to 12, 12 to 0. No node is made or freed, so one left out of `ids`
// must be placed or freed by the caller. An id that names no property stops the work with the
// nodes before it already relinked.
bool WriteChain(NlpSession& session, TokenId token, const std::vector<TokenId>& ids) {
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (!node) return false;
    node.setFirstProperty(ids.empty() ? 0 : ids.front());
    for (size_t i = 0; i < ids.size(); ++i) {
        const PropertyRef property = view.Property(ids[i]);
        if (!property) return false;
        // The last node's next is set to 0 even if it led on before. CutMiddle depends on this:
        // the head keeps its first links and must no longer reach those given to the new token.
        property.setNext(i + 1 < ids.size() ? ids[i + 1] : 0);
    }
    return true;
}

// The order of the parts is the order of the chain. Callers put component links before other
// properties, because the first place for a new property is found right after the last link.
std::vector<TokenId> Concat(std::initializer_list<const std::vector<TokenId>*> parts) {
    std::vector<TokenId> all;
    for (const std::vector<TokenId>* part : parts) all.insert(all.end(), part->begin(), part->end());
    return all;
}

// A component link is a property node whose value is the component's token id. The new link points
// on to `next`, but nothing leads to it until the caller writes its id into a token or another
// property.
uint16_t MakeLink(NlpSession& session, TokenId component, TokenId* out, TokenId next) {
    return MakeProperty(session, NLP_TPROP_COMPONENT, component, next, out);
}

// Points an existing link at another component; its place in the chain stays. The component it
// named before is not freed, and a link id that does not resolve is ignored.
void SetLink(NlpSession& session, TokenId link, TokenId component) {
    const PropertyRef property = TokView::PropertyOf(session, link);
    if (property) property.setValue(component);
}

// The caller must first see that nothing still needed hangs on the node: SplitBetween moves the
// component's properties to the token and clears its firstProperty before coming here.
void FreeNodeOnly(NlpSession& session, TokenId token) { PushFree(session, token, kPoolTokens); }

void FreeLinkOnly(NlpSession& session, TokenId link) { PushFree(session, link, kPoolProperties); }

// A token counts as linked only when both neighbours point back at it, since its own fields may be
// left over from an earlier Unlink. After the single token T is taken out, T still names the
// sentinel S on both sides, but S.next is S again, so the answer is false.
bool InChain(const TokView& view, TokenId id, TokenRef node) {
    const TokenId prevId = node.prev();
    const TokenId nextId = node.next();
    if (prevId == 0 && nextId == 0) return false;
    const TokenRef prev = view.Token(prevId);
    const TokenRef next = view.Token(nextId);
    return prev && next && prev.next() == id && next.prev() == id;
}

// Unlike a plain Unlink, this also clears the token's own links. They are cleared last because
// Unlink finds the neighbours through them.
void DetachFromChain(const TokView& view, TokenId token) {
    const TokenRef node = view.Token(token);
    if (!node) return;
    Unlink(view, token, node);
    node.setPrev(0);
    node.setNext(0);
}

// Puts `token` where `old` stood and leaves `old` detached; nothing happens when `old` is in no
// chain. `token` must be a live token outside the chain, as `old` is already out when it is linked
// in and the result of LinkBetween is not looked at.
void TakePlace(const TokView& view, TokenId old, TokenId token) {
    const TokenRef node = view.Token(old);
    if (!node || !InChain(view, old, node)) return;
    const TokenId prev = node.prev();
    const TokenId next = node.next();
    Unlink(view, old, node);
    LinkBetween(view, prev, next, token);
    node.setPrev(0);
    node.setNext(0);
}

bool IsLinkedInChain(const NlpSession& session, TokenId token) {
    const TokView view(session);
    const TokenRef node = view.Token(token);
    return node && InChain(view, token, node);
}

}  // namespace tokstore

// ---- Nodes and ids -----------------------------------------------------------

bool TokStore(NlpSession& session, TokenId token, const TokenNode& node) {
    // The node is written whole, chain links and first property included. Start from a fresh
    // TokLoad copy, and store it before relinking: SplitSimple stores its token first and inserts
    // the second one afterwards, or the stale copy would put the old next back.
    const TokenRef ref = TokView::TokenOf(session, token);
    if (!ref) return false;
    ref.Encode(node);
    return true;
}

// Replaces next along with code and value, so the caller must pass the right successor or the rest
// of the chain is lost.
bool TokStoreProperty(NlpSession& session, TokenId property, const PropertyNode& node) {
    const PropertyRef ref = TokView::PropertyOf(session, property);
    if (!ref) return false;
    ref.Encode(node);
    return true;
}

// Turns an address inside a token area into an id: 0x40 bytes into area A gives 0x40, the same
// place in area B gives 0x41. An address in neither area, or at an offset of kTokPoolLimit or
// more, gives 0. Whether a live node starts there is not tested here; that happens when the id is
// resolved.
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
    return TokView::TokenOf(session, token).bytes();
}

uint16_t TokGetNext(const NlpSession& session, TokenId token, TokenId* out) { return Step(session, token, out, true); }

uint16_t TokGetPrev(const NlpSession& session, TokenId token, TokenId* out) {
    return Step(session, token, out, false);
}

// Appends to the chain of the area the token lies in. The token must not be linked already: its
// links are overwritten without mending its old neighbours.
uint16_t TokAppendToken(NlpSession& session, TokenId token) {
    const TokAreaView area = TokView::AreaOf(session, token);
    const TokenId sentinel = static_cast<TokenId>(kTokSentinelOffset | (token & 1));
    const TokenRef anchor(area.Node(sentinel, sizeof(TokenNodeLayout), tokstore::kTagToken));
    if (!anchor) return NLP_RC_BAD_TOKEN;
    // The sentinel's prev is the last token. In an empty chain it is the sentinel itself, so the
    // writes below set both of its links and no special case is needed.
    const TokenId lastId = anchor.prev();
    const TokenRef node(area.Node(token, sizeof(TokenNodeLayout), tokstore::kTagToken));
    const TokenRef last = TokenNear(session, area, token, lastId);
    if (!node || !last) return NLP_RC_BAD_TOKEN;
    node.setPrev(lastId);
    node.setNext(sentinel);
    last.setNext(token);
    anchor.setPrev(token);
    return NLP_RC_OK;
}

// After the last token, next is the sentinel, so inserting there also appends. The splits first
// check that the token is linked, because a detached one has no successor to insert before.
uint16_t TokInsertAfter(NlpSession& session, TokenId token, TokenId newToken) {
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (!node) return NLP_RC_BAD_TOKEN;
    return LinkBetween(view, token, node.next(), newToken);
}

// The token keeps its old prev and next; tokstore::DetachFromChain is the one that clears them.
uint16_t TokUnlink(NlpSession& session, TokenId token) {
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (!node) return NLP_RC_BAD_TOKEN;
    return Unlink(view, token, node);
}

// ---- Properties ----------------------------------------------------------------

uint16_t TokAddProperty(NlpSession& session, TokenId token, uint16_t code, uintptr_t value, int mode) {
    if (token == 0) return NLP_RC_BAD_TOKEN;
    return TokAddPropertyAt(session, token, TokView::TokenOf(session, token), code, value, mode);
}

namespace {

// Makes a property and links it in after the property `after` of the
// token's chain (0: at its head). Only the one link field in front of the
// new node changes: it is written where it lies.
uint16_t InsertPropertyAfter(NlpSession& session, const TokView& view, TokenId token, TokenId after, uint16_t code,
                             uintptr_t value) {
    // Either the token or the property `after` holds the link to change, so just one of the two
    // references is set. `after` must come from a walk of this same token's chain.
    const TokenRef holder = after == 0 ? view.Token(token) : TokenRef();
    const PropertyRef before = after != 0 ? view.Property(after) : PropertyRef();
    TokenId id = 0;
    // The new node gets its successor when it is made, and the link in front is written
    // afterwards. A full pool therefore leaves the chain unchanged. Adding 32 after 8 in 8, 20
    // first gives 32 the next 20, then 8 the next 32.
    const uint16_t status =
        tokstore::MakeProperty(session, code, value, holder ? holder.firstProperty() : before.next(), &id);
    if (status != NLP_RC_OK) return status;
    if (holder) {
        holder.setFirstProperty(id);
    } else {
        before.setNext(id);
    }
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokAddPropertyByWalk(NlpSession& session, TokenId token, uint16_t code, uintptr_t value, int mode) {
    // The new property goes after `after` (0: at the head): the last
    // component link for the first place, the last property for the last.
    const TokView view(session);
    TokenId after = 0;
    const bool walked = token != 0 && tokstore::WalkChain(view, token, [&](TokenId id, PropertyRef, bool link) {
        // With links 8 and 20 followed by property 32, kTokAddFirst ends with `after` at 20, any
        // other mode at 32.
        if (link || mode != kTokAddFirst) after = id;
    });
    if (!walked) return NLP_RC_BAD_TOKEN;
    return InsertPropertyAfter(session, view, token, after, code, value);
}

// Each property goes in front of the ones added before it, so the chain holds them in reverse: A
// then B reads B, A. When a node cannot be made, the call stops and those already added stay.
uint16_t TokAddFirstProperties(NlpSession& session, TokenId token, const TokPropertyValue* properties, size_t count) {
    if (token == 0) return NLP_RC_BAD_TOKEN;
    // A token without properties yet (most a joiner has just made) holds no
    // component link: each goes to the head, taken in line.
    const TokenRef node = TokView::TokenOf(session, token);
    // An id that names no token also falls through to the walk below, which answers
    // NLP_RC_BAD_TOKEN.
    if (node && node.firstProperty() == 0) {
        for (size_t i = 0; i < count; ++i) {
            TokenId id = 0;
            const uint16_t status =
                TokMakePropertyInLine(session, properties[i].code, properties[i].value, &id, node.firstProperty());
            if (status != NLP_RC_OK) return status;
            node.setFirstProperty(id);
        }
        return NLP_RC_OK;
    }
    // Each goes after the last component link (0: at the head), which the
    // ones added before it do not move.
    const TokView view(session);
    TokenId after = 0;
    const bool walked = tokstore::WalkChain(view, token, [&](TokenId id, PropertyRef, bool link) {
        if (link) after = id;
    });
    if (!walked) return NLP_RC_BAD_TOKEN;
    for (size_t i = 0; i < count; ++i) {
        const uint16_t status = InsertPropertyAfter(session, view, token, after, properties[i].code, properties[i].value);
        if (status != NLP_RC_OK) return status;
    }
    return NLP_RC_OK;
}

// Code 0 matches any property except component links. A bad token and a failed walk also give
// NLP_RC_NO_PROPERTY, even if a match had been seen before the walk failed.
uint16_t TokFindFirstProperty(const NlpSession& session, TokenId token, uint32_t code, TokenId* out) {
    *out = 0;
    TokenId found = 0;
    const bool walked = tokstore::WalkChain(session, token, [&](TokenId id, PropertyRef property, bool link) {
        if (found == 0 && !link && (code == 0 || property.code() == code)) found = id;
    });
    if (!walked || found == 0) return NLP_RC_NO_PROPERTY;
    *out = found;
    return NLP_RC_OK;
}

// Starts behind `property`, so passing each result back in visits all matches. Component links are
// not filtered out here, but they precede the other properties, so a search begun at one
// TokFindFirstProperty found does not meet them.
uint16_t TokFindNextProperty(const NlpSession& session, TokenId property, uint32_t code, TokenId* out) {
    *out = 0;
    const TokView view(session);
    PropertyRef node = view.Property(property);
    if (!node) return NLP_RC_NO_PROPERTY;
    TokenId id = node.next();
    // The bound ends the search in a chain that runs in a circle without a match.
    for (uint32_t steps = 0; id != 0 && steps <= tokstore::MaxNodes(); ++steps) {
        node = view.Property(id);
        if (!node) return NLP_RC_NO_PROPERTY;
        if (code == 0 || node.code() == code) {
            *out = id;
            return NLP_RC_OK;
        }
        id = node.next();
    }
    return NLP_RC_NO_PROPERTY;
}

uint16_t TokGetPropertyValue(const NlpSession& session, TokenId property, uint16_t* code, uintptr_t* value) {
    // Component links can be read too: the code is then NLP_TPROP_COMPONENT and the value a token
    // id.
    const PropertyRef node = TokView::PropertyOf(session, property);
    if (!node) {
        *code = 0;
        *value = 0;
        return NLP_RC_BAD_TOKEN;
    }
    *code = node.code();
    *value = node.value();
    return NLP_RC_OK;
}

uint16_t TokOrClassFlags(const NlpSession& session, TokenId token, uint32_t* flags) {
    *flags = 0;
    // Kept apart from the bits because a class value without a table row gives NLP_RC_OK with
    // flags 0, while no class property at all gives NLP_RC_NO_PROPERTY. Values 13 and 18 on one
    // token give 0x20 | 0x10 = 0x30.
    bool found = false;
    uint32_t bits = 0;
    const bool walked = tokstore::WalkChain(session, token, [&](TokenId, PropertyRef property, bool link) {
        if (link || property.code() != NLP_TPROP_CLASS_FLAGS) return;
        found = true;
        for (const ClassFlagRow& row : kClassFlagTable) {
            if (row.value == property.value()) bits |= row.bits;
        }
    });
    if (!walked) return NLP_RC_NO_PROPERTY;
    *flags = bits;
    return found ? NLP_RC_OK : NLP_RC_NO_PROPERTY;
}

// ---- Components --------------------------------------------------------------

uint32_t TokCountComponents(const NlpSession& session, TokenId token) {
    // 0 means a simple token as well as a bad id or a failed walk.
    TokenId last = 0;
    uint32_t count = 0;
    return tokstore::LastLink(TokView(session), token, &last, &count) ? count : 0;
}

TokenId TokGetComponent(const NlpSession& session, TokenId token, uint32_t n) {
    // Components are numbered from 1, and 0 is taken as 1. With components 16 and 24, n = 2 gives
    // 24; n = 3, a simple token or a failed walk gives back the token itself.
    if (n == 0) n = 1;
    uint32_t seen = 0;
    TokenId component = token;
    const bool walked = tokstore::WalkChain(session, token, [&](TokenId, PropertyRef property, bool link) {
        if (link && ++seen == n) component = property.component();
    });
    return walked ? component : token;
}

TokenId TokLastComponentLink(const NlpSession& session, TokenId token) {
    TokenId last = 0;
    return tokstore::LastLink(TokView(session), token, &last) ? last : 0;
}

// The first property that is not a component link; 0 when there is none or the walk fails.
TokenId TokFirstRealProperty(const NlpSession& session, TokenId token) {
    TokenId first = 0;
    const bool walked = tokstore::WalkChain(session, token, [&](TokenId id, PropertyRef, bool link) {
        if (!link && first == 0) first = id;
    });
    return walked ? first : 0;
}

// Finds the component a split offset falls in. Each covers its text and trailing blanks, its end
// included and its start not. With lengths 2 and 3 and one blank between, offset 3 is component 1
// at 3, and offset 4 is component 2 at 1. TokSplitToken reads a position at or past a component's
// length as a cut between components.
bool TokFindComponentAt(const NlpSession& session, TokenId token, uint32_t offset, uint32_t kindFilter,
                        TokComponentAt* out) {
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (offset == 0 || !node || !tokstore::ChainEnds(view, token)) return false;
    tokstore::KindFilter filter(kindFilter);
    uint32_t start = 0;
    uint32_t index = 0;
    bool found = false;
    bool broken = false;
    tokstore::ForEachLink(view, node, [&](TokenId id, PropertyRef link) {
        // Counts the links the filter passes over as well, because TokSplitToken uses the index as
        // a position in the full component list. `start`, by contrast, grows only with components
        // the filter takes.
        ++index;
        const TokenRef component = view.Token(link.component());
        if (!component) {
            broken = true;
            return false;
        }
        if (!filter.Takes(component.kind())) return true;
        const uint32_t extent = static_cast<uint32_t>(component.length()) + component.trailingBlanks();
        if (offset > start && offset <= start + extent) {
            *out = TokComponentAt{link.component(), id, offset - start, index};
            found = true;
            return false;
        }
        start += extent;
        return true;
    });
    // The filter is not applied to a simple token, and no link is reported for it.
    if (index == 0) {
        // A simple token is its own only component.
        if (offset > static_cast<uint32_t>(node.length()) + node.trailingBlanks()) return false;
        *out = TokComponentAt{token, 0, offset, 1};
        return true;
    }
    return found && !broken;
}

// Rebuilds a compound token's flags, class, length and blanks from its components; the text
// address is left alone. Components of length and blanks (2,1), (3,0), (0,2) give length 6 and
// blanks 2: the blank between the first two counts as length, those after the last text do not.
uint16_t TokRecomputeFromComponents(NlpSession& session, TokenId token) {
    const TokView view(session);
    const TokenRef node = view.Token(token);
    if (!node || !tokstore::ChainEnds(view, token)) return NLP_RC_BAD_TOKEN;
    // The old flags are not carried over: the result is the compound flag plus whatever the
    // components have.
    uint16_t flags = NLP_TOK_FLAG_COMPOUND;
    uint16_t contentClass = 0;
    uint32_t length = 0;      // up to the end of the last non-empty component
    uint32_t running = 0;     // up to the end of the current component's blanks
    uint32_t blanks = 0;      // after the last non-empty component
    uint32_t count = 0;
    const bool whole = tokstore::ForEachLink(view, node, [&](TokenId, PropertyRef link) {
        const TokenRef component = view.Token(link.component());
        if (!component) return false;
        ++count;
        flags |= component.flags();
        contentClass |= component.contentClass();
        // An empty component does not extend the length, so its blanks join the trailing ones
        // until a later component with text takes them in.
        if (component.length() != 0) {
            length = running + component.length();
            blanks = 0;
        }
        running += static_cast<uint32_t>(component.length()) + component.trailingBlanks();
        blanks += component.trailingBlanks();
        return true;
    });
    // Nothing has been written yet, so a component that does not resolve leaves the token as it
    // was.
    if (!whole) return NLP_RC_BAD_TOKEN;
    // A simple token has nothing to rebuild from and keeps its values.
    if (count == 0) return NLP_RC_OK;
    node.setFlags(flags);
    node.setContentClass(contentClass);
    // The fields are 16 bits wide: a sum of 70000 is stored as 65535 instead of wrapping to 4464.
    node.setLength(static_cast<uint16_t>(std::min<uint32_t>(length, 0xFFFF)));
    node.setTrailingBlanks(static_cast<uint16_t>(std::min<uint32_t>(blanks, 0xFFFF)));
    return NLP_RC_OK;
}

// ---- Walks ---------------------------------------------------------------------

uint16_t TokWalkToKind(NlpSession& session, TokenId from, uint16_t kind, TokenId* out, uint16_t* outKind) {
    *out = 0;
    *outKind = 0;
    // The walk goes backwards and begins with the token before `from`, which is not tested itself.
    TokenId token = from;
    for (uint32_t steps = 0; steps <= tokstore::MaxNodes(); ++steps) {
        TokenId prev = 0;
        uint16_t status = TokGetPrev(session, token, &prev);
        // At the chain's start both outputs are 0. A sentence token gives the same status but is
        // named in *out, which is how a caller tells the two apart.
        if (status == NLP_RC_END) return kTokWalkSentenceStart;
        if (status != NLP_RC_OK) return ErrInternal(session, kWalkBroken);
        const uint16_t prevKind = KindOf(session, prev);
        // Tested before the match below, so kind 0 also answers kTokWalkSentenceStart at a
        // sentence token. A search for the sentence kind itself goes on to match it as an ordinary
        // hit.
        if (prevKind == NLP_TOK_KIND_SENTENCE && kind != NLP_TOK_KIND_SENTENCE) {
            *out = prev;
            *outKind = prevKind;
            return kTokWalkSentenceStart;
        }
        if (kind == 0 || prevKind == kind) {
            *out = prev;
            *outKind = prevKind;
            return NLP_RC_OK;
        }
        token = prev;
    }
    // More steps than an area has nodes means the prev links run in a circle, which is reported
    // like a broken link.
    return ErrInternal(session, kWalkBroken);
}

uint16_t TokWalkUntil(const NlpSession& session, TokenId end, TokStep step, TokenId from, uint16_t kind,
                      TokenId* out) {
    *out = 0;
    TokenId token = from;
    // `end` is compared before the step, so the walk may land on `end` and match it but does not
    // go past it. With `from` equal to `end` nothing is looked at.
    for (uint32_t steps = 0; steps <= tokstore::MaxNodes() && token != end; ++steps) {
        TokenId next = 0;
        if (step(session, token, &next) != NLP_RC_OK) return NLP_RC_NO_MATCH;
        const uint16_t nextKind = KindOf(session, next);
        // Tokens of this marker kind are passed over even when kind 0 asks for any token; asking
        // for the kind by name finds them.
        bool skipped = nextKind == NLP_TOK_KIND_MARKER_6 && kind != NLP_TOK_KIND_MARKER_6;
        if (!skipped && (kind == 0 || nextKind == kind)) {
            *out = next;
            return NLP_RC_OK;
        }
        token = next;
    }
    return NLP_RC_NO_MATCH;
}

}  // namespace nlp
