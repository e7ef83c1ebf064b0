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
// Each is answered by one lookup of the node, and while the handle is the
// one the thread looked up last, without a call or a frame: the node is
// resolved in line (TokView::NodeOf, the pool's header compared with the
// handle itself, which is the session's) and the field read where it lies; the
// id 0 names no node there (the header's first bytes carry no tag), so it is
// refused as the checked road refuses it. Every other case (another handle,
// a missing output) takes the checked road out of line, which answers as the
// reads always have.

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

template <typename Out, uint16_t (*Answer)(const NlpSession&, TokenRef, Out*)>
[[gnu::always_inline]] inline uint16_t Read(uint16_t handle, uint16_t token, Out* out) {
    const NlpSession* session = nlp::SesLastLookup(handle);
    if (session == nullptr || out == nullptr) return ReadLookingUp<Out, Answer>(handle, token, out);
    const TokenRef node = TokView::TokenOfHandle(*session, handle, token);
    if (!node) {
        *out = 0;
        return NLP_RC_BAD_TOKEN;
    }
    return Answer(*session, node, out);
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

// NlpGetString's answer for a simple token: its own text, once its chain
// is known to end, as the token store checks it before it reads a token's
// text. One piece, never in a shift-out section of its own making: the
// brackets of TokCopyText stand only around shifted text.
[[gnu::always_inline]] inline uint16_t SimpleTextOf(const NlpSession& session, uint16_t token, TokenRef node,
                                                    uint8_t* out, uint32_t size, uint32_t kindFilter) {
    if (!WalkTokenChain(session, token, node, [](nlp::TokenId, nlp::PropertyRef, bool) {})) return NLP_RC_BAD_TOKEN;
    uint32_t at = 0;
    const bool shifted = kindFilter != NLP_KIND_FILTER_TEXT && (node.flags() & NLP_TOK_FLAG_SHIFT_OUT) != 0;
    if (shifted && at < size) out[at++] = nlp::kShiftOutByte;
    if (node.text() != nullptr) {
        const uint32_t n = std::min<uint32_t>(node.length(), size - at);
        if (n != 0) std::memcpy(out + at, node.text(), n);
        at += n;
    }
    if (shifted && at < size) out[at++] = nlp::kShiftInByte;
    if (at < size) out[at] = '\0';
    return NLP_RC_OK;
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

}  // namespace

extern "C" {

NLP_API uint16_t NlpGetNextToken(uint16_t handle, uint16_t token, uint16_t* next) {
    const NlpSession* session = nlp::SesLastLookup(handle);
    if (session == nullptr || next == nullptr) return NextLookingUp(handle, token, next);
    const TokenRef node = TokView::TokenOfHandle(*session, handle, token);
    if (!node) {
        *next = 0;
        return NLP_RC_BAD_TOKEN;
    }
    return NextOf(*session, token, node, next);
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
    const NlpSession* session = nlp::SesLastLookup(handle);
    if (session == nullptr || length == nullptr) return LengthLookingUp(handle, token, kindFilter, length);
    const TokenRef node = TokView::TokenOfHandle(*session, handle, token);
    if (!node) {
        *length = 0;
        return NLP_RC_BAD_TOKEN;
    }
    if (node.compound() && kindFilter != NLP_KIND_FILTER_ALL) return LengthLookingUp(handle, token, kindFilter, length);
    *length = node.length();
    return NLP_RC_OK;
}

NLP_API uint16_t NlpGetContent(uint16_t handle, uint16_t token, uint16_t* contentClass) {
    return Read<uint16_t, ContentOf>(handle, token, contentClass);
}

NLP_API uint16_t NlpGetString(uint16_t handle, uint16_t token, char* buffer, uint32_t size, uint32_t kindFilter) {
    auto* out = reinterpret_cast<uint8_t*>(buffer);
    // A simple token of the session looked up last is answered in line;
    // every other case takes the checked road.
    if (const NlpSession* session = nlp::SesLastLookup(handle); session != nullptr && buffer != nullptr) {
        if (size != 0) out[0] = '\0';
        const TokenRef node = TokView::TokenOfHandle(*session, handle, token);
        if (!node) return NLP_RC_BAD_TOKEN;
        if (!node.compound()) return SimpleTextOf(*session, token, node, out, size, kindFilter);
    }
    return StringLookingUp(handle, token, out, size, kindFilter);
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
    const NlpSession* session = nlp::SesLastLookup(handle);
    if (session == nullptr || property == nullptr) return FirstPropertyLookingUp(handle, token, code, property);
    *property = 0;
    const TokenRef node = TokView::TokenOfHandle(*session, handle, token);
    if (!node) return NLP_RC_BAD_TOKEN;
    return FirstPropertyOf(*session, token, node, code, property);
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
