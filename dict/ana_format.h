// The records of the lookup services as the caller reads them, the
// formatters that turn the language engines' analyses into them, and the
// reader of an analysis result that the two-step lookup and the
// related-entries service use on their own output.
//
// ANALYSIS RESULT of one word (function code 17; the analysis step of 5),
// multi-byte numbers little-endian:
//   u8 word length, the word (caller's code page), u8 record count, then per
//   record: char tag[7] (EBCDIC, zero-padded; 7 zero bytes for engines
//   without tags); u8 class (255 unknown); u16 reserved (0; the tag number
//   on the CJK road); u16 key (the rule-set number, or the engine's grouping
//   key); u8 form count and the forms, each u8 length and bytes; u8 value
//   count and the 4-byte values.
// The Tamil variant: both u16 fields from the engine, no form count, each
// form preceded by its ordinal byte (1, 2, ...), a 0 byte after the forms,
// no values.
// WORD INFORMATION (18): u8 word length, the word, u8 record count, per
// record: the 8-byte class record, u16 0, u16 rule-set number, u8 cell
// count, per cell: u16 cell number, u8 form count, the forms, u8 value
// count, the values.
// Raw mode (the related-entries service's own analyses): every text is a u8
// length and letter codes, unconverted.
#ifndef NLP_DICT_ANA_FORMAT_H
#define NLP_DICT_ANA_FORMAT_H

#include <cstdint>

#include "dict/ana_analyse.h"
#include "dict/engine_frame.h"

namespace nlp {

// Engine record sizes and the engines' analysis layouts (little-endian
// numbers inside them).
constexpr uint32_t kTamilRecordSize = 84;    // 0 present; 1-7 tag; 8 class; 9-10, 11-12 u16; 13 forms; 14 length; 15 codes
constexpr uint32_t kTamilMaxRecords = 100;
constexpr uint32_t kHebrewRecordSize = 201;  // 0 kind; 65 second text (64); 129 u32 value; 197 u32 features
constexpr uint32_t kArabicRecordSize = 37;   // 14 stem (13); 27 u16 key; 29 u32 A; 33 u32 B

// Writes the analysis result of `word` (length codes, as typed) for the
// engine of `languageIndex` from the start of `out`. NLP_RC_OK, or
// NLP_RC_FULL when a record does not fit (the records before it stay).
uint16_t AnaFormatEngine(EngineRequest& request, uint8_t languageIndex, const EngineAnalysis& analysis,
                         const uint8_t* word, uint32_t length, AnaOutput& out, bool raw);
uint16_t AnaFormatTamil(EngineRequest& request, const EngineAnalysis& analysis, const uint8_t* word, uint32_t length,
                        AnaOutput& out, bool raw);
uint16_t AnaFormatHebrew(EngineRequest& request, const EngineAnalysis& analysis, const uint8_t* word, uint32_t length,
                         AnaOutput& out, bool raw);
uint16_t AnaFormatArabic(EngineRequest& request, const EngineAnalysis& analysis, const uint8_t* word, uint32_t length,
                         AnaOutput& out, bool raw);
uint16_t AnaFormatInflection(EngineRequest& request, uint8_t languageIndex, const EngineAnalysis& analysis,
                             const uint8_t* word, uint32_t length, AnaOutput& out, bool raw);
uint16_t AnaFormatAutomaton(EngineRequest& request, uint8_t languageIndex, const EngineAnalysis& analysis,
                            const uint8_t* word, uint32_t length, AnaOutput& out, bool raw);
// The 4-byte value of an Arabic analysis (A, B), most significant byte first.
void AnaArabicValue(uint32_t a, uint32_t b, uint8_t out[4]);

// One record of an analysis result, read back.
constexpr uint32_t kAnaParsedForms = 32;
constexpr uint32_t kAnaParsedValues = 64;
struct AnaParsedRecord {
    const uint8_t* tag = nullptr;
    uint8_t cls = 0;
    uint16_t reserved = 0;
    uint16_t key = 0;
    uint32_t formCount = 0;
    const uint8_t* forms[kAnaParsedForms] = {};  // each a u8 length and its bytes
    uint32_t valueCount = 0;
    const uint8_t* values[kAnaParsedValues] = {};
};
// Reads the analysis result in `bytes` (used of them): its word (a u8
// length and bytes) and records, handing each to `visit` (which answers
// false to stop). False when the result is cut short.
using AnaRecordVisitor = bool (*)(const AnaParsedRecord& record, void* context);
bool AnaReadAnalysis(const uint8_t* bytes, uint32_t used, const uint8_t** word, AnaRecordVisitor visit,
                     void* context);

}  // namespace nlp

#endif  // NLP_DICT_ANA_FORMAT_H
