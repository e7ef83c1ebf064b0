// The word services under the request-level lookup services (services/):
// the search of one word in one dictionary, the word-information list of
// CJK and user dictionaries, and what the engines and proof-reading use:
// stems, lattice arcs, alternatives and spelling rules.
//
// Files: ana_search.cpp (the search service), ana_word_info.cpp (the
// word-information list), ana_stems.cpp (stems, alternatives, spelling
// rules), ana_format.cpp (the engine formatters).
#ifndef NLP_DICT_ANA_SERVICES_H
#define NLP_DICT_ANA_SERVICES_H

#include <cstddef>
#include <cstdint>

#include "dict/ana_seams.h"
#include "dict/engine.h"
#include "nlp.h"

namespace nlp {

struct NlpSession;
struct DictSlot;

// ---- The search service (ana_search.cpp) -----------------------------------------

// Found kinds of the search.
constexpr uint8_t kFoundNone = 0;
constexpr uint8_t kFoundPlain = 1;
constexpr uint8_t kFoundElided = 2;
constexpr uint8_t kFoundDutch = 3;
constexpr uint8_t kFoundSwiss = 4;
constexpr uint8_t kFoundPortuguese = 5;

struct AnaSearchResult {
    uint8_t foundKind = 0;
    uint8_t possessive = 0;   // 1: "s'" lost its apostrophe; 2: "'s" lost both codes
    uint16_t sense = 0;       // the ending counter of the hit
    uint32_t entry = 0;       // its entry number
};
// Looks the session's work word up in dictionary `listIndex` of the bound
// list (exact mode; English possessives stripped first, elided prefixes
// retried). The result word stays in the engine (entry, entryLength); with
// `alternatives` the case alternatives are kept (engine.alternatives). On a
// hit the work word keeps its possessive cut; otherwise it is restored.
// Answers NLP_RC_OK, NLP_RC_NOT_FOUND, or another interface status (86
// records line 432 of module ruxsrdct).
// `wordList` keeps the search on the compiled word list of a dictionary
// with a language engine.
uint16_t AnaSearchWord(EngineRequest& request, uint32_t listIndex, bool alternatives, AnaSearchResult* out,
                       bool wordList = false);

// The slot of dictionary `listIndex` of the bound list, or null.
DictSlot* AnaListedSlot(EngineRequest& request, uint32_t listIndex);

// File kinds of user dictionaries, of the replacement road and of the
// related lists.
bool AnaIsUserKind(uint32_t kind);
bool AnaHasReplacements(uint32_t kind);  // 4 and 8

// Builds the work word of `records` (count, the first record's group) for
// the services and binds the listed dictionaries. Answers the interface
// status.
uint16_t AnaPrepare(NlpSession& session, NlpRequest& request, NlpWordRecord* records, uint16_t count);

// A bound on the restarts of the walk through a replacement form: each
// listed dictionary may restart it once.
constexpr uint32_t kAnaRestartsPerDictionary = 1;

// ---- Word information of CJK and user dictionaries (ana_word_info.cpp) -----------

struct WordInfoItem {
    uint16_t tagNumber = 0;
    uint8_t tag[8] = {};       // EBCDIC, zero-terminated
    uint8_t reserved[16] = {};
    uint16_t ruleSet = 0;
    uint8_t partOfSpeech = 0;  // 255 when the tag gives none
};
constexpr size_t kWordInfoItems = 100;
constexpr uint8_t kNoPartOfSpeech = 255;
// The session's word-information list: its item count, the handle of the
// dictionary that answered (when one was asked), the items.
struct WordInfoView {
    uint16_t count = 0;
    uint16_t handle = 0;
    WordInfoItem* items[kWordInfoItems] = {};
};
// The list as the last call left it.
WordInfoView AnaWordInfoList(const NlpSession& session);

// Fills the word-information list of `word` (the caller's double-byte
// bytes, or letter codes for user dictionaries) from dictionary slot
// `slot`: NLP_RC_OK, 65 (no grammatical information), 87, 62 (no
// references), 60, 9 (a tag missing from its list). With *entry non-zero
// the lookup is skipped; *entry and *sense receive the hit.
uint16_t AnaGetWordInfo(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length, uint32_t* entry,
                        uint16_t* sense);
// Runs AnaGetWordInfo over the handles in order while they answer 65, 62
// or 87; a 73 without items is 87. *answered (when given) receives the
// 1-based place of the handle that answered.
uint16_t AnaGetWordInfoAll(NlpSession& session, const uint8_t* handles, uint16_t count, const uint8_t* word,
                           uint32_t length, uint16_t* answered = nullptr);
// The tag number of a 7-byte EBCDIC tag for a language: Korean and Chinese
// list positions (9 when missing), Japanese leading digits, 0 otherwise.
uint16_t AnaTagCodeNumber(const uint8_t* tag, uint16_t languageId, uint16_t* number);
// The part-of-speech code of a tag's last letter (255 when none).
uint8_t AnaPartOfSpeech(const uint8_t* tag);

// ---- Stems, arcs, alternatives and spelling rules (ana_stems.cpp) -----------------

struct AnaStem {
    uint32_t length = 0;      // in bytes of the caller's text
    uint8_t word[70] = {};
};
constexpr size_t kAnaMaxStems = 12;
// The dictionary entries that begin `text` (length bytes, the caller's
// code page) in dictionary `handle`: NLP_RC_OK with *count stems, or the
// mapped engine status (87 none; 86 records line 262 of module ruxstem).
uint16_t AnaGetStems(NlpSession& session, uint8_t handle, const uint8_t* text, uint32_t length, uint32_t* count,
                     AnaStem stems[kAnaMaxStems]);
// The tag numbers that make lattice nodes.
constexpr uint16_t kAnaFirstArcCategory = 1;
constexpr uint16_t kAnaLastArcCategory = 50;
// Adds a lattice node for every stem at byte `position` of `text` and every
// word-information item of tag number 1..50. NLP_RC_OK (also when nothing
// was found or a read failed with 58), or the failing status.
uint16_t AnaAddStemArcs(NlpSession& session, uint8_t handle, const uint8_t* text, uint32_t position,
                        uint32_t length, const AnaLattice& lattice);
// The dictionary spellings of a word and the alternatives the lookups kept,
// in letter codes, from every listed dictionary that knows it: at most 4
// strings of at most 70 codes, each once. Answers the status of the last
// search.
constexpr size_t kAnaMaxAlternatives = 4;
struct AnaStringList {
    uint32_t count = 0;
    uint8_t lengths[kAnaMaxAlternatives] = {};
    uint8_t texts[kAnaMaxAlternatives][70] = {};
};
uint16_t AnaCollectAlternatives(NlpSession& session, NlpRequest& request, const uint8_t* text, uint32_t length,
                                AnaStringList* list);
// Applies the spelling-change rules of the first listed dictionary with a
// "V1.0" rule section to `text` and, when they change it, attaches the
// changed spelling to `propertySlot` through `attach` (property 0x403D).
// NLP_RC_OK when no listed dictionary has such a section.
uint16_t AnaApplySpellingRules(NlpSession& session, NlpRequest& request, const uint8_t* text, uint32_t length,
                               AnaSpellingAttacher attach, void* propertySlot);

}  // namespace nlp

#endif  // NLP_DICT_ANA_SERVICES_H
