// The request-level lookup services: analyses of a word (NLP_FN_LOOKUP 17),
// word information (NLP_FN_WORD_INFO 18), the two-step lookup of
// NLP_FN_LOOKUP_INFO (25) and related entries (NLP_FN_RELATED 5). They sit
// above the engines and the user dictionaries and call them directly: the
// Korean analyser (morph/korean.h), the Chinese segmenter and related words
// (segment/chinese.h), the stored data of user-dictionary words (through
// dict/ana_seams.h). NlpEntry calls the Serve...Request workers,
// proof-reading the workers with their options.
//
// Files: ana_lookup.cpp (17 and 25), ana_cjk.cpp (17 on double-byte code
// pages), ana_word_info.cpp (18), ana_related.cpp (5), components.cpp (the
// engines' calls, replaceable by the tests).
#ifndef NLP_SERVICES_LOOKUP_SERVICES_H
#define NLP_SERVICES_LOOKUP_SERVICES_H

#include <cstdint>

#include "dict/ana_format.h"
#include "dict/engine.h"
#include "morph/korean.h"
#include "nlp.h"
#include "segment/chinese.h"

namespace nlp {

struct NlpSession;
struct DictSlot;

// ---- NlpEntry's workers ---------------------------------------------------------

uint16_t AnaServeLookupRequest(NlpSession& session, NlpRequest& request);      // 17
uint16_t AnaServeWordInfoRequest(NlpSession& session, NlpRequest& request);    // 18
uint16_t AnaServeLookupInfoRequest(NlpSession& session, NlpRequest& request);  // 25
uint16_t AnaServeRelatedRequest(NlpSession& session, NlpRequest& request);     // 5

// The workers with their options: the analyse-alternatives flag of 17,
// the all-capitals option of 18, the proof flag and case flags of 5.
uint16_t AnaServeAnalysis(NlpRequest& request, NlpSession& session, uint8_t alternatives);
uint16_t AnaServeWordInfo(NlpRequest& request, NlpSession& session, uint8_t alternatives);
uint16_t AnaServeLookupInfo(NlpRequest& request, NlpSession& session);
uint16_t AnaServeThesaurus(NlpRequest& request, NlpSession& session, uint8_t proofFlag, uint8_t caseFlags);

// True for the language indexes whose engine answers the analyses of 17 and
// 5 when the dictionary's engine is open: the automaton (1, 34), the
// inflection engine (10, 26, 31 to 33), Hebrew (17), Arabic (18), Chinese
// (28, 29) and Tamil (36). make_dictionary marks such a dictionary for the
// lookup services when it writes an engine section.
bool AnaEngineAnalyses(uint8_t languageIndex);

// ---- Between the services ---------------------------------------------------------

// The CJK road of 17 (ana_cjk.cpp): the word group of the request's first
// record in the session's double-byte code page of language `languageId`.
uint16_t AnaServeCjkWord(NlpRequest& request, NlpSession& session, uint16_t languageId);

// The analyses of a dictionary's open language engine, written from the
// start of `out` (ana_lookup.cpp): NLP_RC_OK, NLP_RC_NOT_FOUND, the
// engine's failure, or kAnaPassedOver when the engine gives no analyses.
constexpr uint16_t kAnaPassedOver = 0;
bool AnaHasEngineRoad(const DictSlot& slot, uint8_t languageIndex);
uint16_t AnaEngineAnalysis(NlpRequest& request, NlpSession& session, EngineRequest& engine, DictSlot& slot,
                           uint8_t languageIndex, AnaOutput& out, bool raw);

// ---- The engines the services call (components.cpp) -------------------------------

using AnaKoreanAnalyser = uint16_t (*)(NlpSession& session, DictSlot& slot, uint8_t handle, const uint8_t* word,
                                       uint32_t length, AnaCjkResult* results, uint32_t capacity, uint32_t* count);
using AnaChineseSegmenter = uint16_t (*)(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                                         AnaZhSegments* out);
using AnaChineseRelated = uint16_t (*)(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                                       AnaZhWord* words, uint32_t capacity, uint32_t* count);
// As built: KoServeCjkWord, ZhServeSegments and ZhServeRelated.
struct AnaComponents {
    AnaKoreanAnalyser korean = nullptr;
    AnaChineseSegmenter segmenter = nullptr;
    AnaChineseRelated chineseRelated = nullptr;
};
const AnaComponents& AnaEngineCalls();
#ifdef NLP_TEST_HOOKS
// Each null argument restores the built call.
void AnaSetKoreanAnalyser(AnaKoreanAnalyser analyser);
void AnaSetChineseSegmenter(AnaChineseSegmenter segmenter);
void AnaSetChineseRelated(AnaChineseRelated related);
void AnaResetComponentsForTest();  // the built calls and no stored-data reader of a test
#endif

}  // namespace nlp

#endif  // NLP_SERVICES_LOOKUP_SERVICES_H
