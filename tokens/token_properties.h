// Token properties: the vocabulary in which the sentence step, the
// recognisers, the language handlers, the segmenters and proof-reading
// describe what they found. The codes (NLP_TPROP_*) and the forms of their
// values are public, in include/nlp.h; here are the form of each code and
// the text blocks.
//
// A property is a PropertyNode on a token's chain (tokens/token_store.h);
// hosts read it with NlpGetFirstProperty, NlpGetNextProperty and NlpGetPval.
// Text blocks and proof-reading result records are carved from the token
// area's text store (TokMakeTextBlock).
//
// Recognisers add their properties as first properties (kTokAddFirst, right
// after the component links): the number recogniser only when the token
// does not carry the code yet, the others unconditionally.
#ifndef NLP_TOKENS_TOKEN_PROPERTIES_H
#define NLP_TOKENS_TOKEN_PROPERTIES_H

#include <cstddef>
#include <cstdint>

#include "nlp.h"
#include "tokens/token_store.h"

namespace nlp {

// ---- Values -----------------------------------------------------------------

// The value of every flag, and the groups of plain digits.
constexpr uintptr_t kTPropFlag = 0;
constexpr uintptr_t kTPropPlainDigitGroups = 1;

// ---- Forms ------------------------------------------------------------------

enum class TPropForm : uint8_t {
    Unknown,     // not a code of the vocabulary
    Component,   // a token id
    Flag,
    Position,
    Length,
    Count,
    Number,      // a value the setter defines (abbreviation mark, word class, segment decision or byte)
    TextBlock,
    Address,
    Record,
    OwnedBlock,  // the address of a heap block the node owns
};

// The form of a code's value; Unknown for a code outside the vocabulary.
TPropForm TokPropertyForm(uint16_t code);

// A proof-reading result record: one of the NLP_TPROP_RESULT_* codes.
bool TokIsResultProperty(uint16_t code);

// ---- Text blocks -------------------------------------------------------------

// A text block: the text's address (pointer-width), then its u16 length.
constexpr uint32_t kTPropTextBlockSize = NLP_TEXT_BLOCK_SIZE;
// The longest text a block can name.
constexpr uint32_t kTokMaxBlockLength = 0xFFFF;

// Carves a text block naming `length` bytes at `text` from the active
// area's text store; *value := its address, the value of a NLP_TPROP_JOINED_TEXT
// or NLP_TPROP_LAST_PART property. NLP_RC_OK, or NLP_RC_FULL (*value 0) when the
// store has no room.
uint16_t TokMakeTextBlock(NlpSession& session, const uint8_t* text, uint16_t length, uintptr_t* value);

// Reads a text block value. False (outputs null and 0) when the value is not
// a whole block inside the used part of one of the session's token areas.
bool TokReadTextBlock(const NlpSession& session, uintptr_t value, const uint8_t** text, uint16_t* length);

}  // namespace nlp

#endif  // NLP_TOKENS_TOKEN_PROPERTIES_H
