// Related entries (NLP_FN_RELATED, 5; ana_related.cpp): the section that
// holds them, its decoding, and the records the service writes.
//
// RELATED-ENTRIES SECTION (section 3: header bytes 58-59 first block, 60-61
// number of index blocks; header byte 1 carries the mark 0x04). Numbers are
// big-endian. First block:
//   0  u16 P1, the data pages of the first page index (at most 7)
//   2  4 bytes: all zero: the walk shows every entry whatever the request's
//      restriction option (byte 0xD5)
//   8  u24 each: the first page index: the number of the first entry that
//      starts in data page i (0: no entry starts there), i = 0..P1-1
//   30 u16 P2, the data pages of the second page index, which continues the
//      first: pages P1..P1+P2-1
//   38 u24 each: the second page index, running on over the index blocks
// Data page i is block (first block + index blocks + i). Each begins with a
// u16 block head: 0xFFFF when no entry starts in it, else head >> 1 is the
// byte offset of the first entry that starts in it and head & 1 its nibble
// phase. The entries form one nibble stream (ana_sections.h) in entry-number
// order from the first entry of page 0, running on over the pages after
// their block heads.
// Entry: a nibble number G, then G item groups. Item group: a head nibble
//   (bit 3: the last group; bits 0-2 the group's class code, 7 adding the
//   next nibble), then items up to and including one of type 7, sub-kind 14.
// Item: a type nibble t (15: the type is the next nibble); bit 3 is the item
//   flag, t & 7 the type:
//   0-3  the variant (t & 3; with the item flag a nibble follows), two class
//        codes (two nibbles each), a nibble number, and with the item flag
//        two more nibble numbers
//   4    a flag nibble f, then as types 0-3 with the first number when f
//        has bit 3 and the second and third when it has bit 2
//   5    two class codes; a second of 128 or more is taken modulo 128 and a
//        nibble number follows
//   6    a text: a nibble number n and n characters
//   7    a sub-kind nibble k: 8 and 10 a text as type 6; 12 closes the
//        current related group; 14 ends the item group; any other value an
//        entry reference of six nibbles (24 bits) and two nibble numbers: the
//        number of the ending record applied to the referenced word (0: none)
//        and the class code of the related word (0: the group's)
//   Types 0 to 5 carry nothing the walk shows; they are read past.
// Entry reference: with s = (header bytes 66-67) - 8 when that is 1..3, the
//   first 16 - s bits are a block and the other 8 + s bits an index;
//   otherwise bytes 0-1 are the block and byte 2 the index. The block is the
//   word-list block holding the referenced entry (for an item with the flag
//   set, a block of the secondary sub-dictionary counted from its header,
//   where only the index's low seven bits count); the index counts the
//   entries that begin in that block, from 0.
// Texts: a first code 25 is a field code (the codes after it set flags);
//   a first code 3, 4 or 21 an annotation, its text from the third code on;
//   any other text a comment.
//
// THE WALK (which items the service shows): the item groups whose class
// code matches a class of the word group (ana_related.cpp: AnaClassMatches);
// in them every reference whose related word is neither the word nor
// listed already (its class code, when given, matching too), every
// annotation and comment. A related group with a field code (25, then B F,
// E M, I E M, I F, N I, or P N and three digits) is restricted: with the
// request's restriction option 1 and a section whose bytes 2-5 are not all
// zero it shows no references. Per related group: kind 3, kind 7
// with its words joined by the blank, kind 6 sub-kind 2 per annotation,
// kind 6 sub-kind 1 per comment, kind 4; a group that shows nothing is
// taken back. After the entry's last group: kind 5.
//
// RELATED-ENTRY RECORDS (the caller's output): u8 kind; u16 payload length
// (little-endian, the bytes actually written); the payload:
//   1 a word; 2 one byte, the class code (255 when the engine gives none);
//   3 a group begins; 4 it ends; 5 the entry ends; 6 a sub-kind byte (1
//   comment, 2 annotation) and a text; 7 words separated by the blank.
#ifndef NLP_SERVICES_ANA_RELATED_H
#define NLP_SERVICES_ANA_RELATED_H

#include <cstddef>
#include <cstdint>

#include "dict/ana_sections.h"

namespace nlp {

namespace rel {
constexpr size_t kFirstPages = 0;
constexpr size_t kRestriction = 2;
constexpr size_t kFirstIndex = 8;
constexpr size_t kFirstIndexMax = 7;
constexpr size_t kSecondPages = 30;
constexpr size_t kSecondIndex = 38;
constexpr uint16_t kNoEntryStarts = 0xFFFF;
constexpr uint8_t kLastGroup = 0x08;
constexpr uint8_t kItemFlag = 0x08;
constexpr uint8_t kTypeEscape = 15;
constexpr uint8_t kTypeText = 6;
constexpr uint8_t kTypeSpecial = 7;
constexpr uint8_t kSubTextA = 8;
constexpr uint8_t kSubTextB = 10;
constexpr uint8_t kSubCloseGroup = 12;
constexpr uint8_t kSubEndGroups = 14;
constexpr uint8_t kSubReference = 6;
constexpr uint8_t kCodeField = 25;
constexpr uint8_t kCodeAnnotationA = 3;
constexpr uint8_t kCodeAnnotationB = 4;
constexpr uint8_t kCodeAnnotationC = 21;
constexpr uint8_t kSecondaryIndexMask = 0x7F;
constexpr uint32_t kReferenceNibbles = 6;
}  // namespace rel

// Kinds of related-entry records.
constexpr uint8_t kRelWord = 1;
constexpr uint8_t kRelClass = 2;
constexpr uint8_t kRelGroupBegins = 3;
constexpr uint8_t kRelGroupEnds = 4;
constexpr uint8_t kRelEntryEnds = 5;
constexpr uint8_t kRelText = 6;
constexpr uint8_t kRelWords = 7;
constexpr uint8_t kRelComment = 1;
constexpr uint8_t kRelAnnotation = 2;

// The block and index of an entry reference for the header's bytes 66-67.
struct AnaEntryReference {
    uint16_t block = 0;
    uint16_t index = 0;
};
AnaEntryReference AnaSplitReference(uint32_t bits, uint16_t field66);

// An item group of the wanted class? (c the item's class code, w wanted).
bool AnaClassMatches(uint8_t c, uint8_t w);

}  // namespace nlp

#endif  // NLP_SERVICES_ANA_RELATED_H
