// The work word's building blocks that the word operations and the lookup
// services share beyond dict/operations.h.
#ifndef NLP_DICT_WORK_WORD_H
#define NLP_DICT_WORK_WORD_H

#include <cstdint>

#include "dict/engine.h"
#include "nlp.h"

namespace nlp {

struct NlpSession;
struct DictSlot;

// The rejoin rules at hyphen positions: Catalan middle dot, the triple
// letters, the German "ck" and the Dutch rejoin table.
void WrdRejoinAtHyphens(EngineRequest& request);

// The Hungarian rejoin rules for doubled letters at a hyphen.
void WrdRejoinHungarian(EngineRequest& request);

// The byte -> letter-code table used when the session's code page has
// none: code page 850 as built in.
const uint8_t* WrdDefaultByteToCode();

// The work-word entry of a UCS-2 character (0x0000-0xFFFF): its internal
// code in the low byte (the apostrophe's code for the apostrophe symbol,
// the end code where the character has none), kUcs2EntryHyphen for the
// hyphen class and kUcs2EntrySeparatorFollows where the character, as the
// byte that follows a record, marks a following separator.
// WrdUcs2EntryByConversion converts the character through
// the code-page routines; WrdUcs2Entries gives the same entries for the
// session's current code page from a table made once per kind of session.
constexpr uint16_t kUcs2EntryHyphen = 0x100;
constexpr uint16_t kUcs2EntrySeparatorFollows = 0x200;
uint16_t WrdUcs2EntryByConversion(NlpSession& session, uint32_t character);
const uint16_t* WrdUcs2Entries(NlpSession& session);

// A word built ahead of its turn from one record, as WrdBuildWord would
// build it in the engine: WrdBuildAhead builds it when the record is one
// that WrdBuildWord builds on its plain road (a single-byte session whose
// code page converts through its own table; a record that does not go on
// to the next, whose characters are ordinary codes that fit), and
// WrdTakeAhead then makes it the work word, as WrdBuildWord would have
// (with `keepHash`, handing the word's hash to WordEngine::foldHash).
// (WordAhead is in engine.h, where the verification keeps its two.)
// WrdPlainRoad reads once an operation what the plain road asks of the
// session's code page (its tables do not change while the operation runs).
struct PlainRoad {
    bool open = false;      // the session's words can go the plain road
    bool lowerRun = false;  // its table gives the ASCII small letters their codes (LowerLettersRun)
};
PlainRoad WrdPlainRoad(const EngineRequest& request);
bool WrdBuildAhead(EngineRequest& request, const PlainRoad& road, uint16_t recordIndex, WordAhead* ahead);
void WrdTakeAhead(EngineRequest& request, const WordAhead& ahead, bool keepHash);

// Builds the work word of `records` with the session's engine for the
// lookup services (quiet building, join mode off) and copies the forms
// asked for (length + 1 bytes each). Answers the interface status; 86
// records its error location.
uint16_t WrdPrepareWord(uint32_t* length, uint8_t* word, uint8_t* folded, uint8_t* alphabet, DictSlot* slots,
                        NlpWordRecord* records, uint16_t wordCount, uint16_t dictCount, const uint8_t* dictList,
                        NlpSession& session);

}  // namespace nlp

#endif  // NLP_DICT_WORK_WORD_H
