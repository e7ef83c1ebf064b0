// Rule sections: ordered, context-sensitive rewrite rules over the internal
// letter code that a compiled dictionary may carry. One interpreter serves
// the sound rules of suggestion, the hyphenation rules and the spelling-
// change rules of the analysis services: DicApplyRuleSection runs up to four
// rule sets of a section one after the other, each rewriting the output of
// the one before.
//
// SECTION LAYOUT (multi-byte numbers big-endian; offsets from the section's
// first byte):
//   0  4   tag "V1.0" in EBCDIC (E5 F1 4B F0, kV10Tag)
//   6  i8  starting state of pass 1 (-1: none, the pass starts in state 0)
//   7  i8  starting state of pass 2 (-1: no further pass)
//   8  i8  starting state of pass 3 (-1: no further pass)
//   9  i8  starting state of pass 4 (-1: no further pass)
//   11 u8  number of first-code index records
//   12 u16 offset of the class table: u16 offsets, one per class, numbered
//          from 1
//   16 u16 offset of the first-code index: records of 4 bytes {u8 code; u24
//          offset of the code's first rule}. A code's rules end where the
//          next record's rules begin (the last record's at the section end).
// Rule: u8 size (the next rule follows at offset + size + 1); u8 state (0:
//   every state below 50, else only that state); i8 next state (-1 keeps
//   the state); u8 limits (high nibble: fewest codes before the match, low
//   nibble: fewest codes from the match to the end); u8 n, n match codes
//   (that follow the rule's first code); u8 m, m right-context items; u8 l,
//   l left-context items (matched backwards); u8 r, r replacement codes
//   (written for the first code and the match).
// Context item: a code (equal); 63 any code; 112 a boundary (27, 28, 63,
//   75, 112, 127, 191 or the end / start of the word); 117 the end (right)
//   or start (left) of the word; 255 then a class number.
// Class: u8 flags (0x01 may match nothing); u8 c, c single codes; u8 s, s
//   strings of {u8 length; codes}. Strings are tried first (the string is
//   consumed), then the single codes (one consumed), then flag 0x01.
// Every number of a section is checked against its bounds: a rule, class or
// index that leaves the section is treated as absent.
//
// The interpreter tries a code's rules in their order at each place of a
// word; with an index of the section (DicMakeRuleIndex) it tries only those
// whose literal items stand in the word there, which gives the same
// answers.
#ifndef NLP_DICT_RULE_SECTIONS_H
#define NLP_DICT_RULE_SECTIONS_H

#include <cstddef>
#include <cstdint>

#include "dict/dict_format.h"

namespace nlp {

// The context items that are no codes.
constexpr uint8_t kRuleAnyCode = 63;     // any code (there must be one)
constexpr uint8_t kRuleBoundary = 112;   // a boundary code, or the word's edge
constexpr uint8_t kRuleWordEdge = 117;   // the end (right) or start (left) of the word
constexpr uint8_t kRuleClassItem = 255;  // followed by a class number

// The output of a rule pass holds at most this many codes (and a 0).
constexpr uint32_t kRuleOutputCodes = 98;
constexpr size_t kRuleOutputSize = kRuleOutputCodes + 2;

struct RuleIndex;

// A rule section in a dictionary image: its first byte and the bytes from
// there to the end of the image, and the index of its rules when one was
// made for it (an index made for other bytes is not used).
struct RuleSection {
    const uint8_t* data = nullptr;
    size_t size = 0;
    const RuleIndex* index = nullptr;
};

// The rule section whose block number stands in header field `field`
// (hdr::kV10Section or hdr::kRuleSection) of `d`; data is null when the
// field is 0 or the block lies outside the image. No index.
RuleSection DicRuleSectionAt(const DictDescriptor& d, size_t field);

// The same for the rule section of header field hdr::kRuleSection (the
// hyphenation rules, or the sound rules of suggestion), with the index of
// its rules: made on the first call for the descriptor, kept in it and
// read-only after (freed with the descriptor, DicFreeDescriptorRuleIndex).
// Without an index (it cannot be made, or another field is asked for) the
// section is searched rule by rule, with the same answers.
RuleSection DicIndexedRuleSection(DictDescriptor& d, size_t field);
void DicFreeDescriptorRuleIndex(DictDescriptor* d);

// The index of a section's rules (rule_sections_internal.h), so that a
// word is asked only about the rules that can apply at each of its
// places. Null when the section is absent or untagged, too large to index
// (more than 2^24 rules or offsets), or memory runs out. The index reads
// the section's bytes, which must stay in place while it is used.
RuleIndex* DicMakeRuleIndex(const RuleSection& section);
void DicFreeRuleIndex(RuleIndex* index);
size_t DicRuleIndexBytes(const RuleIndex* index);  // the memory it takes, 0 for none

// Rewrites `length` codes of `input` through the rule sets of `section`
// into `output` (kRuleOutputSize bytes, 0-terminated). Answers the number
// of codes written; 0 (an empty output) when the section is absent or does
// not start with the tag.
uint32_t DicApplyRuleSection(const RuleSection& section, const uint8_t* input, uint32_t length, uint8_t* output);

// The marks that one pass of a section sets between the codes of a word,
// when its rules keep the codes and write at most a mark beside each (the
// shape of hyphenation rules): mark k stands before code gap[k] of the
// word (0: before its first, length: after its last), in the order the
// output of DicApplyRuleSection holds them. That output is then the word's
// codes with these marks between them.
constexpr uint32_t kRuleMarkedCodes = kRuleOutputCodes / 2;  // the longest word marked so
struct RuleMarks {
    uint32_t count = 0;
    uint8_t gap[kRuleOutputCodes] = {};
    uint8_t code[kRuleOutputCodes] = {};
};

// The marks of `length` codes of `input` through `section`. False when the
// section is not of that shape (no plain index made for it, more than one
// rule set), the word is empty or longer than kRuleMarkedCodes or holds a
// code that the rules write as a mark, or a rule that applies rewrites
// codes: DicApplyRuleSection then answers.
bool DicRuleSectionMarks(const RuleSection& section, const uint8_t* input, uint32_t length, RuleMarks* marks);

}  // namespace nlp

#endif  // NLP_DICT_RULE_SECTIONS_H
