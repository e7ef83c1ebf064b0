// The spelling aid: decides whether a word of a compound language can be
// split into dictionary entries of that language (with the linking letters
// of German, the Scandinavian languages, Afrikaans and Icelandic) and
// records how. Verification accepts such words through it, suggestion
// builds split suggestions from its partial results, hyphenation
// hyphenates the parts, and engine operation 16 writes the decompositions.
// spelling_aid.cpp holds the search; decompose.cpp operation 16;
// phrase_lookup.cpp operation 14 (multi-word lookup).
//
// State: WordEngine::aid (the analysed word and the part table of the best
// analysis), WordEngine::aidList (the entries that begin the rest of the
// word at one level, at most 12, longest first). While an analysis runs
// the engine it works on is also kept in one process-wide pointer, so the
// aid is not reentrant: one analysis at a time in the process.
#ifndef NLP_DICT_SPELLING_AID_H
#define NLP_DICT_SPELLING_AID_H

#include <cstdint>

#include "dict/engine.h"
#include "dict/rule_sections.h"

namespace nlp {

using AidCandidate = WordEngine::AidCandidate;
using AidPart = WordEngine::AidPart;
using AidState = WordEngine::AidState;

constexpr uint32_t kAidListSize = 12;
constexpr uint32_t kAidMaxParts = 10;
constexpr uint32_t kAidShortestWord = 5;   // shorter words are never analysed
constexpr uint32_t kAidMaxCovers = 5;      // decompositions written with parameter A 1

// Language classes of the aid.
constexpr uint8_t kAidClassGerman = 1;
constexpr uint8_t kAidClassScandinavian = 2;
constexpr uint8_t kAidClassAfrikaans = 3;
constexpr uint8_t kAidClassOther = 9;
uint8_t WrdAidLanguageClass(uint8_t languageIndex);

// Part kinds (a case class of the dictionary, or these).
constexpr uint8_t kPartRejected = 1;   // a short piece without entry number: only before a separator
constexpr uint8_t kPartInner = 2;      // may not end the word (linking letters are of this kind)
constexpr uint8_t kPartAny = 3;

// Limits of one analysis; a zero field takes the default.
struct AidLimits {
    uint8_t minimumPart = 0;   // fewest codes of a part (default 2; linking letters are exempt)
    uint8_t maxParts = 0;      // most parts of a cover (default 10)
    uint8_t partLimit = 0;     // the first level's widening limit (default 2; split suggestions 4)
};

// The analysis of the work word (words of 5 codes and more): the general
// pass, then the transformed passes of Dutch, Afrikaans and Swiss German.
// With `writeOutput` every complete cover is written as a decomposition
// (operation 16; the output cursor and room of the engine are used);
// otherwise the first complete cover ends the analysis. Sets the found bit
// of the status word and answers whether the word was covered. The work
// word is left as it was; engine.aid holds the best analysis.
bool WrdAnalyseCompound(EngineRequest& request, bool writeOutput, const AidLimits& limits = {});

// Hands the current entry of the lookup (engine.entry, entryLength,
// entryNumber, listIndex) to the aid list: kept ordered by length, longest
// first; a full list takes only an entry longer than its shortest. The
// suggestion's prefix collection calls it while mode bit 0x4000 is set.
void WrdAddAidCandidate(EngineRequest& request);

// Removes the codes marked by the last analysis (restored letters, dropped
// links) from the analysed word and copies it to the work word. Answers the
// number of codes removed.
uint32_t WrdDropRestored(EngineRequest& request);

// The compound analysis of the German "ck" rule (rejoin.cpp): answers
// whether it found the word, with *endPosition where the analysis ended.
bool WrdProbeCompound(EngineRequest& request, uint32_t* endPosition);

}  // namespace nlp

#endif  // NLP_DICT_SPELLING_AID_H
