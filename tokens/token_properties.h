// Token property codes: the vocabulary in which the sentence step, the
// recognisers, the language handlers, the segmenters and proof-reading
// describe what they found, and the forms of their values.
//
// A property is a PropertyNode on a token's chain (tokens/token_store.h);
// hosts read it with NlpGetFirstProperty, NlpGetNextProperty and NlpGetPval.
// The value is pointer-width: a number, or an address. Values computed from
// 16-bit quantities have an upper half of 0. Forms:
//
//   flag        0; the presence of the code is the information
//   position    1-based byte offset inside the token's text
//   length      bytes
//   count       a small number
//   text block  the address of a block {address of a text; u16 length},
//               little-endian, carved from the token area's text store
//               (TokMakeTextBlock), naming a spelling built for the token
//   address     an address in the caller's input
//   record      the address of a proof-reading result record carved from
//               the token area's text store
//
// Recognisers add their properties as first properties (kTokAddFirst, right
// after the component links): the number recogniser only when the token
// does not carry the code yet, the others unconditionally.
#ifndef NLP_TOKENS_TOKEN_PROPERTIES_H
#define NLP_TOKENS_TOKEN_PROPERTIES_H

#include <cstddef>
#include <cstdint>

#include "tokens/token_store.h"

namespace nlp {

// ---- Codes ----------------------------------------------------------------

// Set by the token store: the token id of a component.
constexpr uint16_t TPROP_COMPONENT = kTPropComponent;

// Set by the sentence step.
constexpr uint16_t TPROP_ABBREVIATION = 0x2001;     // see the values below; 0 on the token after it
constexpr uint16_t TPROP_UNMARKED_END = 0x2031;     // flag, on the head: no end mark ended the sentence
constexpr uint16_t TPROP_SENTENCE_RECORD = 0x3012;  // address of the caller's record the sentence starts in

// Set by TokSetClassProperties.
constexpr uint16_t TPROP_ALL_CAPITALS = 0x3002;     // flag: capital letters only
constexpr uint16_t TPROP_CAPITALISED = 0x301A;      // flag: capital first letter, lower-case letters after it
constexpr uint16_t TPROP_NON_WORD = 0x3022;         // flag: no word to be checked; token flag kTokFlagNonWord
constexpr uint16_t TPROP_NUMBER = 0x3023;           // flag: a number
constexpr uint16_t TPROP_GROUPS = 0x3026;           // count of digit groups (1 for plain digits)

// Set by the number, amount, ordinal and Roman-numeral recognisers.
constexpr uint16_t TPROP_SPACED_SIGN = 0x3003;      // flag: a blank between an amount and its cent sign
constexpr uint16_t TPROP_ODD_CENTS = 0x3011;        // flag: a dollar amount without exactly two decimals
constexpr uint16_t TPROP_AMOUNT = 0x301E;           // flag: a money amount
constexpr uint16_t TPROP_DECIMAL_POS = 0x3024;      // position of the decimal mark
constexpr uint16_t TPROP_BAD_GROUPING = 0x3025;     // flag: misplaced group marks or a second decimal mark
constexpr uint16_t TPROP_RANGE = 0x3027;            // flag: two numbers joined by a hyphen-minus
constexpr uint16_t TPROP_ORDINAL = 0x3029;          // flag: an ordinal number with a letter suffix
constexpr uint16_t TPROP_SHORT_ORDINAL = 0x302A;    // flag: the one-letter suffix form
constexpr uint16_t TPROP_BAD_ORDINAL = 0x302B;      // flag: the suffix does not fit the number
constexpr uint16_t TPROP_ORDINAL_DIGITS = 0x302C;   // length of the number part
constexpr uint16_t TPROP_ROMAN = 0x3030;            // flag: a Roman numeral
constexpr uint16_t TPROP_CENTS = 0x3037;            // flag: an amount with a cent sign
constexpr uint16_t TPROP_DOLLARS = 0x3038;          // flag: an amount with a dollar sign

// Set by the date, time and telephone-number recognisers.
constexpr uint16_t TPROP_DATE = 0x300D;             // flag: a date
constexpr uint16_t TPROP_DAY_POS = 0x300E;          // position of the day field
constexpr uint16_t TPROP_BAD_DAY = 0x300F;          // flag: day 0 or above 31
constexpr uint16_t TPROP_DAY_LEN = 0x3010;          // length of the day field
constexpr uint16_t TPROP_FRACTION_POS = 0x3013;     // position of the fraction field of a time
constexpr uint16_t TPROP_FRACTION_LEN = 0x3015;     // length of that field
constexpr uint16_t TPROP_HOUR_POS = 0x3016;         // position of the hour field
constexpr uint16_t TPROP_HOUR_LEN = 0x3018;         // length of the hour field
constexpr uint16_t TPROP_MINUTE_POS = 0x301B;       // position of the minute field
constexpr uint16_t TPROP_BAD_MINUTE = 0x301C;       // flag: minutes above 59 or of 3 or more digits
constexpr uint16_t TPROP_MINUTE_LEN = 0x301D;       // length of the minute field
constexpr uint16_t TPROP_MONTH_POS = 0x301F;        // position of the month field (1)
constexpr uint16_t TPROP_BAD_MONTH = 0x3020;        // flag: month 0 or above 12
constexpr uint16_t TPROP_MONTH_LEN = 0x3021;        // length of the month field
constexpr uint16_t TPROP_PHONE = 0x302D;            // flag: a telephone number
constexpr uint16_t TPROP_AREA_CODE = 0x302E;        // flag: with an area code
constexpr uint16_t TPROP_SECOND_POS = 0x3032;       // position of the seconds field
constexpr uint16_t TPROP_BAD_SECOND = 0x3033;       // flag: seconds above 59 or of 3 or more digits
constexpr uint16_t TPROP_SECOND_LEN = 0x3034;       // length of the seconds field
constexpr uint16_t TPROP_TIME = 0x3036;             // flag: a time of day
constexpr uint16_t TPROP_YEAR_POS = 0x3039;         // position of the year field
constexpr uint16_t TPROP_DATE_SPARE = 0x303A;       // nothing sets it; taken off with the date properties
constexpr uint16_t TPROP_YEAR_LEN = 0x303B;         // length of the year field

// Set by the contraction, elision, slash-compound and hyphen joiners.
constexpr uint16_t TPROP_CONTRACTION = 0x3007;      // flag: a contraction suffix ('s, 'd, 'm, 'll, 're, 've)
constexpr uint16_t TPROP_NEGATION = 0x3008;         // flag: the word ends in n, apostrophe, t
constexpr uint16_t TPROP_LAST_PART = 0x3009;        // text block: the part after the last kept hyphen or slash
constexpr uint16_t TPROP_JOINED_TEXT = 0x300A;      // text block: the spelling of a word joined from tokens
constexpr uint16_t TPROP_HYPHEN_POS = 0x3019;       // position just after the last kept hyphen
constexpr uint16_t TPROP_ELISION = 0x302F;          // flag: an elided article or particle ending in an apostrophe
constexpr uint16_t TPROP_SLASH_POS = 0x3035;        // position just after the slash of a slash compound

// Set by the Japanese and lattice segmentation.
constexpr uint16_t TPROP_SEGMENT = 0x303E;          // segment decision of the lattice segmentation
constexpr uint16_t TPROP_CLASS_FLAGS = kTPropClassFlags;  // Japanese word class
constexpr uint16_t TPROP_OWNED_BLOCK = kTPropOwnedBlock;  // a heap block, freed with its node
constexpr uint16_t TPROP_SEGMENT_MARK = 0x3046;     // one byte of the Japanese segment record

// Set by proof-reading and analysis: result records.
constexpr uint16_t TPROP_RESULT_WORD_INFO = 0x4004;  // a word-information form the dictionaries do not know
constexpr uint16_t TPROP_RESULT_WORD = 0x4005;       // the word's result
constexpr uint16_t TPROP_RESULT_BASE_FORM = 0x4006;  // a base form
constexpr uint16_t TPROP_RESULT_SENTENCE = 0x400B;   // a sentence start
constexpr uint16_t TPROP_RESULT_RELATED = 0x400C;    // a related entry the dictionaries do not know
constexpr uint16_t TPROP_RESULT_SPELLING = 0x403D;   // a spelling-changed form

// ---- Values -----------------------------------------------------------------

// TPROP_ABBREVIATION on the joined word: an unknown word taken as an
// abbreviation, or a stored phrase or single-letter initial.
constexpr uintptr_t kTPropAbbreviationUnknown = 0x1100;
constexpr uintptr_t kTPropAbbreviationKnown = 0;
// The value of every flag, and the groups of plain digits.
constexpr uintptr_t kTPropFlag = 0;
constexpr uintptr_t kTPropPlainDigitGroups = 1;

// Token flags that go with properties.
constexpr uint16_t kTokFlagNonWord = 8;       // with TPROP_NON_WORD
constexpr uint16_t kTokFlagJoinedText = 16;   // with TPROP_JOINED_TEXT
constexpr uint16_t kTokFlagLastPart = 32;     // with TPROP_LAST_PART and TPROP_HYPHEN_POS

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

// A proof-reading result record: one of the TPROP_RESULT_* codes.
bool TokIsResultProperty(uint16_t code);

// ---- Text blocks -------------------------------------------------------------

// A text block: the text's address (pointer-width), then its u16 length.
constexpr uint32_t kTPropTextBlockSize = sizeof(uintptr_t) + 2;
// The longest text a block can name.
constexpr uint32_t kTokMaxBlockLength = 0xFFFF;

// Carves a text block naming `length` bytes at `text` from the active
// area's text store; *value := its address, the value of a TPROP_JOINED_TEXT
// or TPROP_LAST_PART property. NLP_RC_OK, or NLP_RC_FULL (*value 0) when the
// store has no room.
uint16_t TokMakeTextBlock(NlpSession& session, const uint8_t* text, uint16_t length, uintptr_t* value);

// Reads a text block value. False (outputs null and 0) when the value is not
// a whole block inside the used part of one of the session's token areas.
bool TokReadTextBlock(const NlpSession& session, uintptr_t value, const uint8_t** text, uint16_t* length);

}  // namespace nlp

#endif  // NLP_TOKENS_TOKEN_PROPERTIES_H
