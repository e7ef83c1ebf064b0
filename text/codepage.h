// Code-page slots of a session and the selection of the current code page.
//
// A session holds 20 CodePageSlots; a slot with code page 0 is empty. Each
// holding slot owns one 1280-byte table block: the byte -> symbol-code table
// (512 bytes), the class table, the from-internal and the to-internal tables
// (256 bytes each). Double-byte code pages add pointers to built-in tables.
#ifndef NLP_TEXT_CODEPAGE_H
#define NLP_TEXT_CODEPAGE_H

#include <cstddef>
#include <cstdint>

#include "base/session.h"

namespace nlp {

struct NlpSession;

// Flags of a CodePageSlot.
constexpr uint32_t kCpInShiftOut = 1;   // inside a shift-out section while a text word list is read
constexpr uint32_t kCpShiftMode = 2;    // shift-out/shift-in code page
constexpr uint32_t kCpDoubleByte = 4;   // double-byte code page
constexpr uint32_t kCpEbcdic = 8;
constexpr uint32_t kCpMacintosh = 16;
constexpr uint32_t kCpIso8859 = 32;
constexpr uint32_t kCpWindows = 64;

constexpr uint32_t kCpTableBlockSize = 1280;
constexpr uint16_t kDefaultCodePage = 850;

// The bytes that open and close a run of pairs in shift-out/shift-in code
// pages.
constexpr uint8_t kCpShiftOutByte = 14;
constexpr uint8_t kCpShiftInByte = 15;


// Index of the slot holding `ccsid`, else of the first empty slot, else 20.
int CpFindSlot(const NlpSession& session, uint32_t ccsid);

// Fills the slot of `ccsid` (the one holding it, or the first empty one)
// from a 256-entry byte -> symbol-code table: a copy of `templ` (or zeros)
// with `flags` ORed in, then the four tables. Registering a CCSID again
// refills its slot in place. Hebrew and Thai code pages change the session's
// delimiter table. Answers NLP_RC_OK, NLP_RC_NOT_AVAILABLE (no slot),
// NLP_RC_NO_MEMORY.
uint16_t CpRegister(NlpSession& session, uint32_t ccsid, const uint16_t* symbols, const CodePageSlot* templ,
                    uint32_t flags);

// Makes `ccsid` current, registering a built-in code page on first use.
// Answers NLP_RC_OK, NLP_RC_NOT_AVAILABLE (unknown, or no slot), or the
// registration's failure.
uint16_t CpActivate(NlpSession& session, uint32_t ccsid);

// Makes `ccsid` the session's current code page (NLP_RC_NOT_AVAILABLE for
// code page 0) and tells the text source its flags.
uint16_t CpSelect(NlpSession& session, uint32_t ccsid);

// Derives a slot's class table from its symbol table and the session's
// delimiter table.
void CpDeriveClasses(const NlpSession& session, CodePageSlot& slot);

// The internal code -> byte table of the built-in single-byte code page
// `ccsid`, as a slot registered with it holds it, and the page's family
// flags; false when no single-byte page of that number is built in.
bool CpBuiltInFromInternal(uint32_t ccsid, uint8_t table[256], uint32_t* flags);

// The script of the built-in single-byte code page `ccsid` (the
// SingleByteScript of tables/codepage_tables.h), 0 for any other page.
uint32_t CpBuiltInScript(uint32_t ccsid);

// The character-set variant of a language (0 for most).
uint32_t CpGetLanguageVariant(uint16_t languageId);

// Frees the table block of every slot that holds a code page.
void CpFreeSlots(NlpSession& session);

// UCS-2 conversions.
constexpr uint32_t kUcs2Column = 1;

// Character-set variants of a language (CpGetLanguageVariant): the Unicode
// letters a UCS-2 session reads as letter codes, and for the CJK variants
// the large tables a UCS-2 slot takes.
constexpr uint32_t kVariantTurkish = 2;
constexpr uint32_t kVariantThai = 5;
constexpr uint32_t kVariantSimplifiedChinese = 8;
constexpr uint32_t kVariantTraditionalChinese = 9;
constexpr uint32_t kVariantJapanese = 10;
constexpr uint32_t kVariantKorean = 11;
constexpr bool CpIsCjkVariant(uint32_t variant) {
    return variant >= kVariantSimplifiedChinese && variant <= kVariantKorean;
}

// The UCS-2 character of an internal code under the current code page's
// variant (0 when it has none); *length := 2. The character converter of
// UCS-2 slots.
uint16_t CpToUcs2Cached(NlpSession& session, uint16_t internal, uint32_t* length);

// The word converter of UCS-2 slots: converts a big-endian UCS-2 word in
// place into internal codes, NUL-terminated; *length halves. A character
// without an internal code stops it with NLP_RC_PARTIAL and an empty word.
uint16_t CpUcs2WordToInternal(NlpSession& session, uint8_t* word, uint32_t* length);

// Writes each internal code of `codes` as its UCS-2 character, high byte
// first, into `out` (room for 2 * length bytes); *length doubles.
void CpBytesToUcs2(NlpSession& session, uint8_t* out, const uint8_t* codes, uint32_t* length);

// Replaces each (lead, trail) pair of `data` through a two-level pair table.
uint16_t CpConvertDbcsPairs(uint8_t* data, const uint8_t* pairTable, uint32_t length);

// True when the word engine takes the words of `page` as two-byte codes:
// double-byte code pages, and UCS-2 without a word converter (a Korean
// session), whose characters go through the variant's pair tables.
bool CpWordsThroughPairs(const CodePageSlot* page);

// Converts a double-byte word for the word engine into `out` (room for 66
// bytes): NLP_RC_OK with *outLength bytes, or NLP_RC_PARTIAL when its
// two-byte form exceeds 64 bytes (66 with shifts), a pair is cut, or a UCS-2
// character has no internal code.
uint16_t CpConvertEngineWord(NlpSession& session, const uint8_t* text, uint32_t length, uint8_t* out,
                             uint32_t* outLength, bool* changed);

// Appends a word of the word engine (`length` internal codes; where words
// go through pairs, CpWordsThroughPairs, its internal two-byte codes) at
// *offset of `buffer` (`size` bytes) in the current code page: pairs
// through the page's internal -> pair table when it has one (as stored
// when it has none), between shift bytes in shift code pages; UCS-2
// through the character converter, two bytes a code, high byte first;
// single-byte pages through the from-internal table. *offset advances by
// the bytes written. NLP_RC_BUFFER_TOO_SMALL, *offset unchanged and no byte
// at or past `size` written, when the word's form does not fit.
uint16_t CpAppendOutputWord(NlpSession& session, const uint8_t* word, uint32_t length, uint8_t* buffer,
                            uint32_t size, uint32_t* offset);

// Copies `n` bytes of `source` through a 256-byte map into `buffer` at
// *offset; NLP_RC_BUFFER_TOO_SMALL when fewer than n bytes are left.
uint16_t CpCopyMapped(uint8_t* buffer, uint32_t size, uint32_t* offset, const uint8_t* map, const uint8_t* source,
                      uint32_t n);

// NLP_RC_OK when two characters have the same width class (for UCS-2
// sessions of a CJK variant: both or neither have an internal code),
// kCpWidthDiffers otherwise.
constexpr uint16_t kCpWidthDiffers = 32769;
uint16_t CpSameCharWidth(const NlpSession& session, uint32_t c1, uint32_t c2);

// Language names: with an empty `name`, copies the name of *languageId
// (after folding regional variants); with a name, sets *languageId from it
// (0 when no record holds it). Names are in the internal letter code.
void CpConvertLanguageName(uint16_t* languageId, uint8_t* name, size_t capacity);

}  // namespace nlp

#endif  // NLP_TEXT_CODEPAGE_H
