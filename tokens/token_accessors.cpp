// The token accessors: the fifteen exports with which a host walks the token
// chains that a tokenisation or proof-reading request left in its output
// buffer (token area A) and the proof-reading buffer (token area B). Each
// takes the session handle and a token or property id, reads one thing
// through the token store (tokens/token_store.h) and changes nothing.
//
// Every accessor answers NLP_RC_BAD_SESSION for an invalid handle,
// NLP_RC_NULL_ARG for a missing output, and NLP_RC_BAD_TOKEN, with its
// outputs 0, for the id 0 and for an id whose node does not lie inside the
// used part of its area (an id of an earlier request, or a forged one), so
// no id makes an accessor read outside the session's token areas.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/bytes.h"
#include "base/error.h"
#include "base/session.h"
#include "tokens/token_accessors_chain.h"
#include "tokens/token_store.h"
#include "tokens/token_store_internal.h"

using nlp::NlpSession;
using nlp::TokenRef;
using nlp::TokView;

namespace {

// The property node `id` names in the chain of `token`, whose node was just
// resolved: in the token's own area the area's checks stand (its pool and
// the header's handle, read for this call), and only the node's are made;
// in the other area, the area's as well.
[[gnu::always_inline]] inline nlp::PropertyRef ChainProperty(const NlpSession& session, uint16_t token,
                                                             nlp::TokenId id) {
    if (((token ^ id) & 1) != 0) return TokView::PropertyOf(session, id);
    const nlp::TokenArea& area = (token & 1) != 0 ? session.areaB : session.areaA;
    const uint32_t offset = id & ~1u;
    if (area.nodeTags[offset >> 1] != nlp::tokstore::kTagProperty) return nlp::PropertyRef();
    if (nlp::tokstore::PastUsed(area.base, offset + sizeof(nlp::PropertyNodeLayout))) return nlp::PropertyRef();
    return nlp::PropertyRef(area.base + offset);
}

// tokstore::WalkChain over the chain of `token`, whose node is `node`.
template <typename Visit>
[[gnu::always_inline]] inline bool WalkTokenChain(const NlpSession& session, uint16_t token, TokenRef node,
                                                  Visit visit) {
    return nlp::tokstore::WalkChainResolving(
        node, [&](nlp::TokenId id) { return ChainProperty(session, token, id); }, visit);
}

// TokFindFirstProperty for the node the accessor resolved (*out already 0):
// the first property after the component links with the code (any, for 0),
// once the whole chain is known to end.
uint16_t FindFirstProperty(const NlpSession& session, uint16_t token, const TokenRef& node, uint32_t code,
                           uint16_t* out) {
    nlp::TokenId found = 0;
    const auto visit = [&](nlp::TokenId id, nlp::PropertyRef property, bool link) {
        if (found == 0 && !link && (code == 0 || property.code() == code)) found = id;
    };
    const bool walked = WalkTokenChain(session, token, node, visit);
    if (!walked || found == 0) return NLP_RC_NO_PROPERTY;
    *out = found;
    return NLP_RC_OK;
}

// Runs `body` with the session and the token's node once the
// handle, the output and the id have been checked: each is looked up once.
// `clear` sets the outputs to 0.
template <typename Clear, typename Body>
uint16_t WithToken(uint16_t handle, uint16_t token, bool haveOutput, Clear clear, Body body) {
    return nlp::GuardCall([&]() -> uint16_t {
        NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        if (!haveOutput) return NLP_RC_NULL_ARG;
        clear();
        if (token == 0) return NLP_RC_BAD_TOKEN;
        const TokenRef node = TokView::TokenOf(*session, token);
        if (!node) return NLP_RC_BAD_TOKEN;
        return body(*session, node);
    });
}

// ---- The reads a host makes of every token ---------------------------------
//
// A host walking a chain asks each token for its kind, length, blanks,
// flags, content class, text address and next token: seven calls a token.
// While the handle is the one the thread looked up last, each is answered
// without a call or a frame, from the token node the thread resolved last
// (sestable::LastLookup) when it is the one asked for and its area's
// generation has not moved: only what a host may have written over its
// buffer since, the pool header's handle and used offset, is read again.
// Any other token is resolved out of line (TokView::NodeOf, the pool's header
// compared with the handle itself, which is the session's) and remembered;
// the id 0 names no node there (the header's first bytes carry no tag), so
// it is refused as the checked road refuses it. NlpGetNextToken remembers
// the neighbour it resolves, which a walk reads next. NlpGetString (of a
// simple token) and NlpGetFirstProperty are answered the same way, with the
// token's property chain walked in line while it keeps to the token's area
// (tokens/token_accessors_chain.h). Every other case (another handle, a
// missing output) takes the checked road out of line, which answers as the
// reads always have.

using nlp::sestable::LastLookup;

// Remembers `node`, which `token` names in the session of `last`.
[[gnu::always_inline]] inline void Remember(LastLookup& last, const nlp::TokenArea& area, uint16_t token,
                                            TokenRef node) {
    last.token = token;
    last.tokenArea = &area;
    last.tokenGeneration = area.generation;
    last.tokenNode = node.bytes();
    last.tokenEnd = (token & ~1u) + sizeof(nlp::TokenNodeLayout);
}

// TokView::TokenOfHandle for a token the thread did not resolve last; the
// node found is remembered.
[[gnu::noinline]] TokenRef ResolveAndRemember(LastLookup& last, uint16_t handle, uint16_t token) {
    const NlpSession& session = *last.session;
    const TokenRef node = TokView::TokenOfHandle(session, handle, token);
    if (node) Remember(last, (token & 1) != 0 ? session.areaB : session.areaA, token, node);
    return node;
}

// Whether `token` is the token remembered in `last` and its area's
// generation has not moved since: the pool flag, the base and the tags are
// the ones it was resolved with.
[[gnu::always_inline]] inline bool StandsForLast(const LastLookup& last, uint16_t token) {
    return token == last.token && last.tokenArea->generation == last.tokenGeneration;
}

// The remembered node of `last` (StandsForLast), with what a host may
// write over its buffer read for this call: the pool header's handle
// (`handle` is the session's) and used offset.
[[gnu::always_inline]] inline TokenRef LastNodeChecked(const LastLookup& last, uint16_t handle) {
    const uint8_t* base = last.tokenArea->base;
    if (nlp::get16le(base + offsetof(nlp::TokenPoolHeader, sessionHandle)) != handle) return TokenRef();
    if (nlp::tokstore::PastUsed(base, last.tokenEnd)) return TokenRef();
    // Only a resolved node is remembered, under a generation the record of
    // no resolution never matches.
    if (last.tokenNode == nullptr) __builtin_unreachable();
    return TokenRef(last.tokenNode);
}

// The answer of a read for the session it found: `Answer(session, node,
// out)` answers from the node where it lies, and writes *out whatever it
// answers (0 when it fails).
template <typename Out, uint16_t (*Answer)(const NlpSession&, TokenRef, Out*)>
[[gnu::always_inline]] inline uint16_t ReadOf(const NlpSession* session, uint16_t token, Out* out) {
    if (session == nullptr) return NLP_RC_BAD_SESSION;
    if (out == nullptr) return NLP_RC_NULL_ARG;
    *out = 0;
    if (token == 0) return NLP_RC_BAD_TOKEN;
    const TokenRef node = TokView::TokenOf(*session, token);
    if (!node) return NLP_RC_BAD_TOKEN;
    return Answer(*session, node, out);
}

// A read that the road in line does not serve: out of line, under the guard.
// It takes the accessor's own arguments, so that the road in line hands over
// with a jump and keeps no registers of its own.
template <typename Out, uint16_t (*Answer)(const NlpSession&, TokenRef, Out*)>
[[gnu::noinline]] uint16_t ReadLookingUp(uint32_t handle, uint32_t token, Out* out) {
    return nlp::GuardCall([&]() -> uint16_t { return ReadOf<Out, Answer>(nlp::SesLookup(handle), token, out); });
}

// The answer of a read from the node `token` names in the session of
// `last` (null: refused).
template <typename Out, uint16_t (*Answer)(const NlpSession&, TokenRef, Out*)>
[[gnu::always_inline]] inline uint16_t ReadFrom(const LastLookup& last, TokenRef node, Out* out) {
    if (!node) {
        *out = 0;
        return NLP_RC_BAD_TOKEN;
    }
    return Answer(*last.session, node, out);
}

// A read of a token the thread did not resolve last, in the session it
// looked up last.
template <typename Out, uint16_t (*Answer)(const NlpSession&, TokenRef, Out*)>
[[gnu::noinline]] uint16_t ReadResolving(uint16_t handle, uint16_t token, Out* out) {
    // Looked up again: another thread may have closed a session since.
    LastLookup* last = nlp::SesLastLookupRecord(handle);
    if (last == nullptr) return ReadLookingUp<Out, Answer>(handle, token, out);
    return ReadFrom<Out, Answer>(*last, ResolveAndRemember(*last, handle, token), out);
}

template <typename Out, uint16_t (*Answer)(const NlpSession&, TokenRef, Out*)>
[[gnu::always_inline]] inline uint16_t Read(uint16_t handle, uint16_t token, Out* out) {
    LastLookup* last = nlp::SesLastLookupRecord(handle);
    if (last == nullptr || out == nullptr) return ReadLookingUp<Out, Answer>(handle, token, out);
    if (!StandsForLast(*last, token)) [[unlikely]] return ReadResolving<Out, Answer>(handle, token, out);
    return ReadFrom<Out, Answer>(*last, LastNodeChecked(*last, handle), out);
}

// The answers of the reads.
// NlpGetNextToken's answer for `token`, whose node is `node`.
[[gnu::always_inline]] inline uint16_t NextOf(const NlpSession& session, uint16_t token, TokenRef node, uint16_t* out) {
    // The neighbour is resolved once: NLP_RC_END at the sentinel.
    const uint16_t id = node.next();
    const TokenRef neighbour = TokView::NeighbourOf(session, token, id);
    // Each answer on a road of its own: the next token's is the one walks
    // take at every token but the last.
    if (!neighbour) [[unlikely]] {
        *out = 0;
        return NLP_RC_BAD_TOKEN;
    }
    if (neighbour.kind() == NLP_TOK_KIND_END) [[unlikely]] {
        *out = 0;
        return NLP_RC_END;
    }
    *out = id;
    return NLP_RC_OK;
}

uint16_t KindOf(const NlpSession&, TokenRef node, uint16_t* out) {
    *out = node.kind();
    return NLP_RC_OK;
}

uint16_t ContentOf(const NlpSession&, TokenRef node, uint16_t* out) {
    *out = node.contentClass();
    return NLP_RC_OK;
}

uint16_t AddressOf(const NlpSession&, TokenRef node, uintptr_t* out) {
    *out = reinterpret_cast<uintptr_t>(node.text());
    return NLP_RC_OK;
}

uint16_t FlagsOf(const NlpSession&, TokenRef node, uint16_t* out) {
    *out = node.flags();
    return NLP_RC_OK;
}

uint16_t BlanksOf(const NlpSession&, TokenRef node, uint16_t* out) {
    *out = node.trailingBlanks();
    return NLP_RC_OK;
}

// The next token as the checked road reads it.
[[gnu::noinline]] uint16_t NextLookingUp(uint32_t handle, uint32_t token, uint16_t* next) {
    return nlp::GuardCall([&]() -> uint16_t {
        const NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        if (next == nullptr) return NLP_RC_NULL_ARG;
        *next = 0;
        if (token == 0) return NLP_RC_BAD_TOKEN;
        const TokenRef node = TokView::TokenOf(*session, token);
        if (!node) return NLP_RC_BAD_TOKEN;
        return NextOf(*session, token, node, next);
    });
}

// The length as the checked road reads it: a compound token's for a kind
// filter from its components.
[[gnu::noinline]] uint16_t LengthLookingUp(uint32_t handle, uint32_t token, uint32_t kindFilter, uint16_t* length) {
    return nlp::GuardCall([&]() -> uint16_t {
        const NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        if (length == nullptr) return NLP_RC_NULL_ARG;
        *length = 0;
        if (token == 0) return NLP_RC_BAD_TOKEN;
        const TokenRef node = TokView::TokenOf(*session, token);
        if (!node) return NLP_RC_BAD_TOKEN;
        if (!node.compound() || kindFilter == NLP_KIND_FILTER_ALL) {
            *length = node.length();
            return NLP_RC_OK;
        }
        return nlp::TokGetLength(*session, token, kindFilter, length);
    });
}

// The same for a property id; `zeroStatus` is the answer for the id 0.
template <typename Clear, typename Body>
uint16_t WithProperty(uint16_t handle, uint16_t property, bool haveOutput, uint16_t zeroStatus, Clear clear,
                      Body body) {
    return nlp::GuardCall([&]() -> uint16_t {
        NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        if (!haveOutput) return NLP_RC_NULL_ARG;
        clear();
        if (property == 0) return zeroStatus;
        const nlp::PropertyRef node = TokView::PropertyOf(*session, property);
        if (!node) return NLP_RC_BAD_TOKEN;
        return body(*session, node);
    });
}

// Copies `n` bytes (1 to kShortCopy) in line: the first and the last bytes
// of each size that fits, loaded before any is stored, as a short memcpy
// does.
constexpr uint32_t kShortCopy = 16;

[[gnu::always_inline]] inline void CopyShort(uint8_t* to, const uint8_t* from, uint32_t n) {
    if (n >= 8) {
        uint64_t head = 0, tail = 0;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head = 0, tail = 0;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else {
        const uint8_t first = from[0], middle = from[n / 2], last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
    }
}

// The end of NlpGetString's answer, `at` bytes into `out`: the shift-in
// byte of a shifted token and the terminating zero, where they fit.
[[gnu::always_inline]] inline uint16_t EndText(uint8_t* out, uint32_t size, uint32_t at, bool shifted) {
    if (shifted && at < size) out[at++] = nlp::kShiftInByte;
    if (at < size) out[at] = '\0';
    return NLP_RC_OK;
}

// The rest of NlpGetString's answer for a text longer than CopyShort
// takes: out of line, so that the road in line makes no call.
[[gnu::noinline]] uint16_t EndLongText(uint8_t* out, uint32_t size, uint32_t at, bool shifted, const uint8_t* text,
                                       uint32_t n) {
    std::memcpy(out + at, text, n);
    return EndText(out, size, at + n, shifted);
}

// A simple token's text into `out`, as NlpGetString answers it once the
// token's chain is known to end. One piece, never in a shift-out section of
// its own making: the brackets of TokCopyText stand only around shifted
// text.
[[gnu::always_inline]] inline uint16_t CopySimpleText(TokenRef node, uint8_t* out, uint32_t size,
                                                      uint32_t kindFilter) {
    uint32_t at = 0;
    const bool shifted = kindFilter != NLP_KIND_FILTER_TEXT && (node.flags() & NLP_TOK_FLAG_SHIFT_OUT) != 0;
    if (shifted && at < size) out[at++] = nlp::kShiftOutByte;
    const uint8_t* text = node.text();
    if (text != nullptr) {
        const uint32_t n = std::min<uint32_t>(node.length(), size - at);
        if (n > kShortCopy) return EndLongText(out, size, at, shifted, text, n);
        if (n != 0) CopyShort(out + at, text, n);
        at += n;
    }
    return EndText(out, size, at, shifted);
}

// NlpGetString's answer for a simple token: its own text, once its chain
// is known to end, as the token store checks it before it reads a token's
// text.
[[gnu::always_inline]] inline uint16_t SimpleTextOf(const NlpSession& session, uint16_t token, TokenRef node,
                                                    uint8_t* out, uint32_t size, uint32_t kindFilter) {
    if (!WalkTokenChain(session, token, node, [](nlp::TokenId, nlp::PropertyRef, bool) {})) return NLP_RC_BAD_TOKEN;
    return CopySimpleText(node, out, size, kindFilter);
}

// NlpGetString as the checked road answers it.
[[gnu::noinline]] uint16_t StringLookingUp(uint16_t handle, uint16_t token, uint8_t* out, uint32_t size,
                                           uint32_t kindFilter) {
    return WithToken(
        handle, token, out != nullptr || size == 0, [&] {
            if (size != 0) out[0] = '\0';
        },
        [&](NlpSession& session, const TokenRef& node) -> uint16_t {
            if (node.compound()) return nlp::TokCopyText(session, token, out, size, kindFilter);
            return SimpleTextOf(session, token, node, out, size, kindFilter);
        });
}

// NlpGetFirstProperty's answer for a token's node.
[[gnu::always_inline]] inline uint16_t FirstPropertyOf(const NlpSession& session, uint16_t token, const TokenRef& node,
                                                       uint32_t code, uint16_t* property) {
    if (node.firstProperty() == 0) return NLP_RC_NO_PROPERTY;
    return FindFirstProperty(session, token, node, code, property);
}

[[gnu::noinline]] uint16_t FirstPropertyLookingUp(uint16_t handle, uint16_t token, uint32_t code,
                                                  uint16_t* property) {
    return WithToken(
        handle, token, property != nullptr, [&] { *property = 0; },
        [&](NlpSession& session, const TokenRef& node) { return FirstPropertyOf(session, token, node, code, property); });
}

// NlpGetPval as the checked road answers it.
[[gnu::noinline]] uint16_t PvalLookingUp(uint16_t handle, uint16_t property, uint16_t* code, uintptr_t* value) {
    return WithProperty(
        handle, property, code != nullptr && value != nullptr, NLP_RC_BAD_TOKEN,
        [&] {
            *code = 0;
            *value = 0;
        },
        [&](NlpSession&, const nlp::PropertyRef& node) -> uint16_t {
            *code = node.code();
            *value = node.value();
            return NLP_RC_OK;
        });
}

// NextLookingUp for the token the thread resolved last, in the session it
// looked up last (the handle and the token read as StringLookingUpLast
// reads them).
[[gnu::noinline]] uint16_t NextLookingUpLast(uint16_t* next) {
    const LastLookup& last = nlp::sestable::t_lastLookup;
    return NextLookingUp(last.handle, last.token, next);
}

// NlpGetNextToken's answer for `token`, the token remembered in `last`
// whose node is `node` (null: refused): the neighbour in its area is
// resolved with the area's checks standing and the node's made, and
// remembered for the reads that follow; one in the other area is left to
// the checked road.
[[gnu::always_inline]] inline uint16_t NextOfLast(LastLookup& last, uint16_t handle, uint16_t token, TokenRef node,
                                                  uint16_t* next) {
    if (!node) {
        *next = 0;
        return NLP_RC_BAD_TOKEN;
    }
    const uint16_t id = node.next();
    if (((token ^ id) & 1) != 0) [[unlikely]] return NextLookingUpLast(next);
    const nlp::TokenArea& area = *last.tokenArea;
    const uint32_t offset = id & ~1u;
    if (area.nodeTags[offset >> 1] != nlp::tokstore::kTagToken ||
        nlp::tokstore::PastUsed(area.base, offset + sizeof(nlp::TokenNodeLayout))) [[unlikely]] {
        *next = 0;
        return NLP_RC_BAD_TOKEN;
    }
    const TokenRef neighbour(area.base + offset);
    if (neighbour.kind() == NLP_TOK_KIND_END) [[unlikely]] {
        *next = 0;
        return NLP_RC_END;
    }
    // Remembered in the same area, under the same generation.
    last.token = id;
    last.tokenNode = neighbour.bytes();
    last.tokenEnd = offset + sizeof(nlp::TokenNodeLayout);
    *next = id;
    return NLP_RC_OK;
}

// NlpGetNextToken for a token the thread did not resolve last, in the
// session it looked up last.
[[gnu::noinline]] uint16_t NextResolving(uint16_t handle, uint16_t token, uint16_t* next) {
    LastLookup* last = nlp::SesLastLookupRecord(handle);
    if (last == nullptr) return NextLookingUp(handle, token, next);
    return NextOfLast(*last, handle, token, ResolveAndRemember(*last, handle, token), next);
}

// NlpGetTokenLen's answer for `token`, whose node is `node` (null:
// refused): a compound token's for a kind filter from its components, on
// the checked road.
[[gnu::always_inline]] inline uint16_t LengthOf(uint16_t handle, uint16_t token, TokenRef node, uint32_t kindFilter,
                                                uint16_t* length) {
    if (!node) {
        *length = 0;
        return NLP_RC_BAD_TOKEN;
    }
    if (node.compound() && kindFilter != NLP_KIND_FILTER_ALL) return LengthLookingUp(handle, token, kindFilter, length);
    *length = node.length();
    return NLP_RC_OK;
}

// NlpGetTokenLen for a token the thread did not resolve last, in the
// session it looked up last.
[[gnu::noinline]] uint16_t LengthResolving(uint16_t handle, uint16_t token, uint32_t kindFilter, uint16_t* length) {
    LastLookup* last = nlp::SesLastLookupRecord(handle);
    if (last == nullptr) return LengthLookingUp(handle, token, kindFilter, length);
    return LengthOf(handle, token, ResolveAndRemember(*last, handle, token), kindFilter, length);
}

// NlpGetString for a token the thread did not resolve last, in the session
// it looked up last (out[0] already cleared).
[[gnu::noinline]] uint16_t StringResolving(LastLookup& last, uint16_t handle, uint16_t token, uint8_t* out,
                                           uint32_t size, uint32_t kindFilter) {
    const TokenRef node = ResolveAndRemember(last, handle, token);
    if (!node) return NLP_RC_BAD_TOKEN;
    if (!node.compound()) return SimpleTextOf(*last.session, token, node, out, size, kindFilter);
    return StringLookingUp(handle, token, out, size, kindFilter);
}

// StringLookingUp for the token the thread resolved last, in the session
// it looked up last: the road of a chain that leaves its token's area. The
// handle and the token, the ones asked for, are read from the record, so
// that the road in line keeps neither across its walk.
[[gnu::noinline]] uint16_t StringLookingUpLast(uint8_t* out, uint32_t size, uint32_t kindFilter) {
    const LastLookup& last = nlp::sestable::t_lastLookup;
    return StringLookingUp(last.handle, last.token, out, size, kindFilter);
}

// Whether the chain of `token`, whose node `node` lies in `area`, ends
// (tokaccess::ChainEndsInArea).
[[gnu::always_inline]] inline nlp::tokaccess::ChainEnd ChainEnds(const nlp::TokenArea& area, uint16_t token,
                                                                 TokenRef node) {
    using nlp::tokaccess::AreaChain;
    if ((token & 1) != 0) return nlp::tokaccess::ChainEndsInArea(AreaChain<1>(area), node.firstProperty());
    return nlp::tokaccess::ChainEndsInArea(AreaChain<0>(area), node.firstProperty());
}

// NlpGetFirstProperty for a token the thread did not resolve last, in the
// session it looked up last (*property already 0).
[[gnu::noinline]] uint16_t FirstPropertyResolving(LastLookup& last, uint16_t handle, uint16_t token, uint32_t code,
                                                  uint16_t* property) {
    const TokenRef node = ResolveAndRemember(last, handle, token);
    if (!node) return NLP_RC_BAD_TOKEN;
    return FirstPropertyOf(*last.session, token, node, code, property);
}

// FirstPropertyLookingUp for the token the thread resolved last, in the
// session it looked up last: the road of a chain that leaves its token's
// area (the handle and the token read as StringLookingUpLast reads them).
[[gnu::noinline]] uint16_t FirstPropertyLookingUpLast(uint32_t code, uint16_t* property) {
    const LastLookup& last = nlp::sestable::t_lastLookup;
    return FirstPropertyLookingUp(last.handle, last.token, code, property);
}

// The first property of the chain of `token`, whose node `node` (with a
// first property) lies in `area` (tokaccess::FirstPropertyInArea).
[[gnu::always_inline]] inline nlp::tokaccess::ChainEnd FirstPropertyIn(const nlp::TokenArea& area, uint16_t token,
                                                                       TokenRef node, uint32_t code,
                                                                       uint16_t* found) {
    using nlp::tokaccess::AreaChain;
    if ((token & 1) != 0) {
        return nlp::tokaccess::FirstPropertyInArea(AreaChain<1>(area), node.compound(), node.firstProperty(), code,
                                                   found);
    }
    return nlp::tokaccess::FirstPropertyInArea(AreaChain<0>(area), node.compound(), node.firstProperty(), code,
                                               found);
}

}  // namespace

extern "C" {

NLP_API uint16_t NlpGetNextToken(uint16_t handle, uint16_t token, uint16_t* next) {
    LastLookup* last = nlp::SesLastLookupRecord(handle);
    if (last == nullptr || next == nullptr) return NextLookingUp(handle, token, next);
    if (!StandsForLast(*last, token)) [[unlikely]] return NextResolving(handle, token, next);
    return NextOfLast(*last, handle, token, LastNodeChecked(*last, handle), next);
}

NLP_API uint16_t NlpGetPrevToken(uint16_t handle, uint16_t token, uint16_t* prev) {
    return WithToken(
        handle, token, prev != nullptr, [&] { *prev = 0; },
        [&](NlpSession& session, const TokenRef&) { return nlp::TokGetPrev(session, token, prev); });
}

NLP_API uint16_t NlpGetTokenType(uint16_t handle, uint16_t token, uint16_t* kind) {
    return Read<uint16_t, KindOf>(handle, token, kind);
}

NLP_API uint16_t NlpGetTokenLen(uint16_t handle, uint16_t token, uint32_t kindFilter, uint16_t* length) {
    LastLookup* last = nlp::SesLastLookupRecord(handle);
    if (last == nullptr || length == nullptr) return LengthLookingUp(handle, token, kindFilter, length);
    if (!StandsForLast(*last, token)) [[unlikely]] return LengthResolving(handle, token, kindFilter, length);
    return LengthOf(handle, token, LastNodeChecked(*last, handle), kindFilter, length);
}

NLP_API uint16_t NlpGetContent(uint16_t handle, uint16_t token, uint16_t* contentClass) {
    return Read<uint16_t, ContentOf>(handle, token, contentClass);
}

NLP_API uint16_t NlpGetString(uint16_t handle, uint16_t token, char* buffer, uint32_t size, uint32_t kindFilter) {
    auto* out = reinterpret_cast<uint8_t*>(buffer);
    // A simple token of the session looked up last is answered here (in
    // line when it is the token resolved last and its chain keeps to its
    // area); every other case takes the checked road.
    LastLookup* last = nlp::SesLastLookupRecord(handle);
    if (last == nullptr || buffer == nullptr) return StringLookingUp(handle, token, out, size, kindFilter);
    if (size != 0) out[0] = '\0';
    if (!StandsForLast(*last, token)) [[unlikely]] return StringResolving(*last, handle, token, out, size, kindFilter);
    const TokenRef node = LastNodeChecked(*last, handle);
    if (!node) return NLP_RC_BAD_TOKEN;
    if (node.compound()) return StringLookingUp(handle, token, out, size, kindFilter);
    const nlp::tokaccess::ChainEnd end = ChainEnds(*last->tokenArea, token, node);
    if (end != nlp::tokaccess::ChainEnd::kEnds) [[unlikely]] {
        if (end == nlp::tokaccess::ChainEnd::kBroken) return NLP_RC_BAD_TOKEN;
        return StringLookingUpLast(out, size, kindFilter);
    }
    return CopySimpleText(node, out, size, kindFilter);
}

NLP_API uint16_t NlpGetStringAddr(uint16_t handle, uint16_t token, uintptr_t* address) {
    return Read<uintptr_t, AddressOf>(handle, token, address);
}

NLP_API uint16_t NlpGetStringFlag(uint16_t handle, uint16_t token, uint16_t* flags) {
    return Read<uint16_t, FlagsOf>(handle, token, flags);
}

NLP_API uint16_t NlpGetNumTrail(uint16_t handle, uint16_t token, uint16_t* count) {
    return Read<uint16_t, BlanksOf>(handle, token, count);
}

NLP_API uint16_t NlpGetBeginType(uint16_t handle, uint16_t token, uint32_t* charClass) {
    return WithToken(
        handle, token, charClass != nullptr, [&] { *charClass = 0; },
        [&](NlpSession& session, const TokenRef&) -> uint16_t {
            *charClass = nlp::TokFirstCharClass(session, token);
            return NLP_RC_OK;
        });
}

NLP_API uint16_t NlpGetComponent(uint16_t handle, uint16_t token, uint32_t index, uint16_t* component) {
    return WithToken(
        handle, token, component != nullptr, [&] { *component = 0; },
        [&](NlpSession& session, const TokenRef& node) -> uint16_t {
            // A simple token is its own only component.
            *component = (node.flags() & NLP_TOK_FLAG_COMPOUND) == 0 ? token : nlp::TokGetComponent(session, token, index);
            return NLP_RC_OK;
        });
}

NLP_API uint16_t NlpGetNumComponent(uint16_t handle, uint16_t token, uint32_t* count) {
    return WithToken(
        handle, token, count != nullptr, [&] { *count = 0; },
        [&](NlpSession& session, const TokenRef& node) -> uint16_t {
            *count = (node.flags() & NLP_TOK_FLAG_COMPOUND) == 0 ? 0 : nlp::TokCountComponents(session, token);
            return NLP_RC_OK;
        });
}

NLP_API uint16_t NlpGetFirstProperty(uint16_t handle, uint16_t token, uint32_t code, uint16_t* property) {
    LastLookup* last = nlp::SesLastLookupRecord(handle);
    if (last == nullptr || property == nullptr) return FirstPropertyLookingUp(handle, token, code, property);
    *property = 0;
    if (!StandsForLast(*last, token)) [[unlikely]] return FirstPropertyResolving(*last, handle, token, code, property);
    const TokenRef node = LastNodeChecked(*last, handle);
    if (!node) return NLP_RC_BAD_TOKEN;
    if (node.firstProperty() == 0) return NLP_RC_NO_PROPERTY;
    uint16_t found = 0;
    const nlp::tokaccess::ChainEnd end = FirstPropertyIn(*last->tokenArea, token, node, code, &found);
    if (end == nlp::tokaccess::ChainEnd::kLeavesArea) [[unlikely]] return FirstPropertyLookingUpLast(code, property);
    if (found == 0) return NLP_RC_NO_PROPERTY;
    *property = found;
    return NLP_RC_OK;
}

NLP_API uint16_t NlpGetNextProperty(uint16_t handle, uint16_t property, uint32_t code, uint16_t* next) {
    return WithProperty(
        handle, property, next != nullptr, NLP_RC_NULL_PROPERTY, [&] { *next = 0; },
        [&](NlpSession& session, const nlp::PropertyRef&) {
            return nlp::TokFindNextProperty(session, property, code, next);
        });
}

NLP_API uint16_t NlpGetPval(uint16_t handle, uint16_t property, uint16_t* code, uintptr_t* value) {
    const NlpSession* session = nlp::SesLastLookup(handle);
    if (session == nullptr || code == nullptr || value == nullptr) return PvalLookingUp(handle, property, code, value);
    *code = 0;
    *value = 0;
    // The id 0 names the header's first bytes, which carry no tag: refused
    // as the checked road refuses it.
    const nlp::PropertyRef node = TokView::PropertyOfHandle(*session, handle, property);
    if (!node) return NLP_RC_BAD_TOKEN;
    *code = node.code();
    *value = node.value();
    return NLP_RC_OK;
}

}  // extern "C"
