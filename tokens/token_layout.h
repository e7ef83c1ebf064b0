// The layout of a token area: the pool header and the token and property
// nodes that the token store (tokens/token_store.h) lays out in the caller's
// output buffer and the proof-reading buffer, and the decoded forms the code
// works with.
//
// Layout of a token area (all numbers little-endian; every field that holds
// a machine address is pointer-width, every other field has the width given
// here, so on a 32-bit build the offsets are those noted):
//
//   TokenPoolHeader, the first bytes of the area (64 on 32-bit):
//     0  u32  not used
//     4  u32  bytes left in the pool
//     8  u32  used: offset of the first free byte
//    12  3 x TokKindRecord {u32 unit, u32 count in use, u16 free-list head}
//            for token nodes (unit sizeof(TokenNode)), property nodes
//            (unit sizeof(PropertyNode)) and text (unit 2, count in units)
//    42  TokenNode: the chain's sentinel, kind 255, linked to itself when
//            the chain is empty
//    62  u16  session handle
//   then token nodes, property nodes and text blocks, in allocation order.
//
//   TokenNode (20 bytes on 32-bit): kind, trailing blanks, previous id, next
//   id, text address, length, content class, flags, first property id.
//   A free node holds the next free node's id in its first u16.
//
//   PropertyNode (8 bytes on 32-bit): next property id, code, value. A
//   component link (code 1) holds the component token's id in its value.
//
//   Text block: u16 count of 2-byte units (itself included), then the text.
//   Text blocks live until the pool is initialised again.
//
// A TokenId names a node: 0 none; an even id is the node's byte offset in
// area A; an odd id is the offset in area B with bit 0 set. The pool never
// reaches beyond the first kTokPoolLimit bytes of an area, so ids never wrap.
// Every operation resolves an id only when a live node of the kind it needs
// starts there (the store tags every node start apart from the pool) and the
// whole node lies inside the used part of its area; any other id is answered
// as no node (tokens/token_view.h).
#ifndef NLP_TOKENS_TOKEN_LAYOUT_H
#define NLP_TOKENS_TOKEN_LAYOUT_H

#include <cstddef>
#include <cstdint>

#include "base/session.h"

namespace nlp {

// The byte layouts in a token area. They give sizes and offsets only: nodes
// are read and written through the references of tokens/token_view.h (or
// TokLoad / TokStore), never through pointers to these structs (the caller's
// buffer has no alignment).
#pragma pack(push, 1)

struct TokenNodeLayout {
    uint16_t kind = 0;
    uint16_t trailingBlanks = 0;
    uint16_t prev = 0;
    uint16_t next = 0;
    const uint8_t* text = nullptr;
    uint16_t length = 0;
    uint16_t contentClass = 0;
    uint16_t flags = 0;
    uint16_t firstProperty = 0;
};

struct PropertyNodeLayout {
    uint16_t next = 0;
    uint16_t code = 0;
    uintptr_t value = 0;
};

struct TokKindRecord {
    uint32_t unit = 0;         // bytes per node (2 for text)
    uint32_t count = 0;        // nodes in use (text: units)
    uint16_t freeHead = 0;     // first free node, 0 = none
};

struct TokenPoolHeader {
    uint32_t unused = 0;
    uint32_t bytesLeft = 0;
    uint32_t used = 0;
    TokKindRecord kinds[3];
    TokenNodeLayout sentinel;
    uint16_t sessionHandle = 0;
};

#pragma pack(pop)

// A token node as the code sees it (decoded by TokLoad).
struct TokenNode {
    uint16_t kind = 0;              // NLP_TOK_KIND_*; in a free node: the next free id
    uint16_t trailingBlanks = 0;    // blanks that follow the text
    TokenId prev = 0;
    TokenId next = 0;
    const uint8_t* text = nullptr;  // in the caller's input or a text block of the pool
    uint16_t length = 0;            // of the text in bytes
    uint16_t contentClass = 0;      // OR of 1 lower case, 2 capital, 4 digit, 8 other
    uint16_t flags = 0;             // NLP_TOK_FLAG_*
    TokenId firstProperty = 0;      // 0 = none
};

// A property node as the code sees it (decoded by TokLoadProperty).
struct PropertyNode {
    TokenId next = 0;          // 0 = end of the chain
    uint16_t code = 0;         // NLP_TPROP_COMPONENT or a property code
    uintptr_t value = 0;       // a number, an address, or a component's id
};

// Kinds of pool allocation (rows of TokenPoolHeader::kinds).
constexpr int kPoolTokens = 0;
constexpr int kPoolProperties = 1;
constexpr int kPoolText = 2;
constexpr uint32_t kTokTextUnit = 2;

// The pool uses at most this many bytes of an area, so every offset and
// every odd id fits a TokenId and none is 0xFFFF.
constexpr uint32_t kTokPoolLimit = 65534;
// An area must hold the header (with the sentinel) and two token nodes.
constexpr uint32_t kTokMinAreaSize = sizeof(TokenPoolHeader) + 2 * sizeof(TokenNodeLayout);
constexpr uint32_t kTokSentinelOffset = offsetof(TokenPoolHeader, sentinel);

}  // namespace nlp

#endif  // NLP_TOKENS_TOKEN_LAYOUT_H
