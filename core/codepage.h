// Code-page slots of a session and the selection of the current code page.
//
// A session holds 20 CodePageSlots; a slot with code page 0 is empty. Each
// holding slot owns one 1280-byte table block: the byte -> symbol-code table
// (512 bytes), the class table, the from-internal and the to-internal tables
// (256 bytes each). Double-byte code pages add pointers to built-in tables.
#ifndef NLP_CORE_CODEPAGE_H
#define NLP_CORE_CODEPAGE_H

#include <cstdint>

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

constexpr int kCodePageSlots = 20;
constexpr uint32_t kCpTableBlockSize = 1280;
constexpr uint16_t kDefaultCodePage = 850;

using CpWordConverter = uint16_t (*)(NlpSession&, const uint8_t* text, uint32_t length, uint8_t* out,
                                     uint32_t outSize, uint32_t* outLength);
using CpCharConverter = uint16_t (*)(NlpSession&, uint16_t internal, uint8_t out[2]);

struct CodePageSlot {
    uint32_t flags;
    uint16_t* symbolTable;         // u16[256], block bytes 0..511
    uint8_t* classTable;           // u8[256], block bytes 512..767
    uint8_t* fromInternal;         // u8[256], block bytes 768..1023
    uint8_t* toInternal;           // u8[256], block bytes 1024..1279
    uint32_t codePage;             // CCSID; 0 = empty slot
    const uint8_t* pairToInternal;
    const uint8_t* internalToPair;
    uint32_t column;
    uint32_t columnCopy;
    CpWordConverter wordConverter;
    const void* leadByteData[4];
    CpCharConverter charConverter;
    uint32_t variant;
    uint32_t conversionState[4];   // cleared when the slot becomes current at session open
    uint8_t* block;                // the slot's own 1280-byte table block, or null
};

// Makes `ccsid` the session's current code page, taking the slot that holds
// it or the first empty one. Answers NLP_RC_OK, NLP_RC_NOT_AVAILABLE for code
// page 0 or when no slot is free, NLP_RC_NO_MEMORY.
uint16_t CpSelect(NlpSession& session, uint32_t ccsid);

// Frees the table block of every slot that holds a code page.
void CpFreeSlots(NlpSession& session);

}  // namespace nlp

#endif  // NLP_CORE_CODEPAGE_H
