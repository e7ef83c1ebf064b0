// The suggestion operation's own state and steps, shared by its files:
// suggest.cpp (the operation, candidate generation per dictionary),
// suggest_score.cpp (alignment, scoring, the kept lists, the bounded edit
// distance, sorting) and suggest_rank.cpp (ranking, the case check and the
// output groups). The state lives in the storage the WordEngine keeps for
// it (WordEngine::suggestState); WrdSuggestState reaches it.
#ifndef NLP_DICT_SUGGEST_H
#define NLP_DICT_SUGGEST_H

#include <cstddef>
#include <cstdint>

#include "dict/engine.h"
#include "dict/rule_sections.h"

namespace nlp {

// One correction candidate.
struct WordCandidate {
    int16_t wordClass = 0;        // 0, or the sound distance (0..2) with a rule section; kDroppedClass when dropped
    int32_t weight = 0;           // high 16 bits the score, low 16 bits twice the aligned positions
    uint16_t letterDistance = 0;  // NLP_FN_SUGGEST_EX: distance of the sorted letter sets
    uint16_t tie = 0;             // among equal class and weight, the lower ranks first (WrdTieRank)
    uint32_t length = 0;
    uint8_t word[kWordBufferSize] = {};  // internal letter code, zero-terminated and zero-padded
};

constexpr int16_t kDroppedClass = 70;
constexpr uint32_t kListCapacity = 6;       // candidates kept per dictionary
constexpr uint32_t kListCapacityEx = 20;    // with NLP_FN_SUGGEST_EX (one dictionary only)
constexpr uint32_t kMaxCandidateLists = 21;
constexpr uint32_t kSplitListSize = 12;     // split suggestions kept; also the collected list
constexpr uint8_t kUnrankedLetter = 30;     // the rank of a letter outside the character table

// The candidates of one dictionary-list entry.
struct CandidateList {
    uint32_t count = 0;
    uint32_t elisionSplit = 0;  // leading codes stripped before generation
    uint32_t caseFlags = 0;     // the word's case pattern and the output-table bits below
    WordCandidate items[kListCapacityEx];
};

// Output-table bits of CandidateList::caseFlags (beside the case pattern).
constexpr uint32_t kOutMapCapitals = 0x80;
constexpr uint32_t kOutSecondTable = 0x100;
constexpr uint32_t kOutGreekTable = 0x200;

// Suggestion options (EngineRequest::options).
constexpr uint16_t kSuggestSplits = 0x01;     // German split suggestions
constexpr uint16_t kSuggestCaseMode = 0x02;   // parameter A's low byte is the case mode
constexpr uint16_t kSuggestRestrict = 0x04;   // parameter A's high byte names the language

// Engine status of a word the split suggestions found to be a known compound.
constexpr uint16_t kSuggestCompoundKnown = 1;

struct SuggestState {
    CandidateList lists[kMaxCandidateLists];
    int32_t bestWeight = 0;
    uint32_t bestIndex = 0;                // dictionary-list index of the best weight
    uint32_t budget = 0;                   // generation stops once bestWeight x 100 exceeds it
    uint32_t tolerance = 0;                // length tolerance of the word
    uint32_t maxDistance = 0;              // alignment mismatches allowed
    uint32_t listIndex = 0;                // the list being filled
    uint8_t languageIndex = 0;             // of the dictionary being searched
    uint8_t restrictLanguage = 0;
    uint8_t splitLanguage = 0;
    bool splitPending = false;
    bool splitMode = false;
    bool engineCandidates = false;         // the current dictionary answers through its language engine
    const uint8_t* alphabetMap = nullptr;  // of the current dictionary, or null (the fold table)
    // The current dictionary's letters by how often its words hold them
    // (the order of its character table, most frequent first); letters
    // outside the table rank kUnrankedLetter.
    uint8_t letterRank[256] = {};
    // The first letters the candidate mode reads for the word: its own and
    // the dictionary's alternates of it.
    uint8_t firstLetters[4] = {};
    uint32_t firstLetterCount = 0;
    uint8_t wordAlphabet[kWordBufferSize] = {};  // the word in the current dictionary's alphabet
    uint8_t wordFolded[kWordBufferSize] = {};    // the folded word for the distance measures
    uint32_t wordLength = 0;
    RuleSection sound;             // the current dictionary's sound rules (data null: none)
    uint8_t wordSound[kRuleOutputSize] = {};  // the word's form through them
    uint32_t wordSoundLength = 0;
    uint8_t following = 0;         // the code of the character after the word
    // The collected list: the candidates a sub-word pass of the split
    // suggestions accepted, or the prefix candidates of WrdAddCandidate
    // (whose count is kept in the current dictionary's list). One spare
    // record takes a newcomer before the list is cut back to 12.
    WordCandidate collected[kSplitListSize + 1];
    uint32_t collectedCount = 0;
    WordCandidate splits[kSplitListSize + 1];   // the split suggestions
    uint32_t splitCount = 0;
};

static_assert(sizeof(SuggestState) <= WordEngine::kSuggestStateBytes, "the engine's suggestion storage is too small");

inline SuggestState& WrdSuggestState(WordEngine& engine) {
    return *reinterpret_cast<SuggestState*>(engine.suggestState);
}
inline const SuggestState& WrdSuggestState(const WordEngine& engine) {
    return *reinterpret_cast<const SuggestState*>(engine.suggestState);
}

// The limits by work-word length: length tolerance and maximum distance.
struct SuggestLimits {
    uint32_t tolerance = 0;
    uint32_t maxDistance = 0;
};
SuggestLimits WrdSuggestLimits(uint32_t length);

// The alignment of a candidate (`candidate`, mapped through the alphabet
// map after folding) with the word's alphabet form. Answers the packed
// value score << 16 | aligned, the mismatches and whether the walk stopped
// at the mismatch limit (then it sets status-word 0x200, 0x400 as well when
// 4 or more candidate codes remained, and the keep threshold to the codes
// consumed).
struct Alignment {
    uint32_t packed = 0;
    uint32_t mismatches = 0;
    bool stopped = false;
};
Alignment WrdAlignCandidate(WordEngine& engine, const uint8_t* candidate, uint32_t length);

// The sink of the lookup's candidate mode: scores engine.entry against the
// word and hands it on to WrdKeepBest.
void WrdScoreCandidate(EngineRequest& request, void* context);

// The rank of a candidate among those of equal class and weight, lower
// first: fewer edits from the word (`distance`, as WrdBoundedDistance
// measures it); then a first letter that is the word's or one of the
// dictionary's alternates of it; then no capital where the word has none
// (`wordHasCapital`); then, one edit away, the edit writers make more often:
// two neighbours exchanged or a double letter written once or twice, then a
// letter too many, then a letter put for another or left out, by how
// frequent the letter meant is in the dictionary's words. `candidate` holds
// the candidate as written, `folded` folded, `n` codes each.
uint16_t WrdTieRank(const SuggestState& s, const uint8_t* candidate, const uint8_t* folded, uint32_t n,
                    uint32_t distance, bool wordHasCapital);

// Keeps the candidate in engine.entry with `weight` in the current list
// when it is close enough and better than the worst one kept.
void WrdKeepBest(EngineRequest& request, int32_t weight);

// Edit distance (insertion, deletion, substitution, exchange of
// neighbours) computed in a band around the diagonal; a distance above
// `bound` answers some value above it, a length difference above the bound
// the longer length.
uint32_t WrdBoundedDistance(const uint8_t* a, uint32_t la, const uint8_t* b, uint32_t lb, uint32_t bound);

// Marks records beyond `count` dropped, drops duplicates and sorts by
// class, then weight (order 0: descending, then the tie rank) or packed
// value (order 1: ascending), then word. Answers the number of valid records.
uint32_t WrdSortCandidates(WordCandidate* records, uint32_t count, uint32_t capacity, int order);

// Writes the echo and the dictionary groups (suggest_rank.cpp). In split
// mode nothing is written: the accepted candidates go to the collected list.
void WrdRankCandidates(EngineRequest& request);

// The case check of a candidate against the dictionary's case classes:
// answers whether it is accepted (suggest_rank.cpp).
bool WrdCheckCandidateCase(EngineRequest& request, const WordCandidate& candidate);

// Candidate generation over the whole dictionary list, then the ranking;
// answers false when the lookup refused the request's option, which ends
// the generation without ranking (suggest.cpp).
bool WrdGenerateCandidates(EngineRequest& request);

// Adds `candidate` to a list of kSplitListSize records (one spare): a list
// that then holds more than kSplitListSize - 1 is sorted in `order` and cut
// back to kSplitListSize.
void WrdCollectCandidate(WordCandidate* list, uint32_t* count, const WordCandidate& candidate, int order);

// The split suggestions of the work word: the known parts of a compound
// kept, the unknown part between them corrected; writes the split group
// (suggest_split.cpp).
void WrdSuggestSplits(EngineRequest& request);

// The stem mode's sink (CandidateSink::addStem): an entry that begins the
// work word goes to the aid list (mode bit 0x4000, compared folded) or to
// the collected list (compared as written; at most 12, each once). It
// leaves the found bit alone so that the lookup goes on to the longer
// prefixes; the collected count says whether any was found
// (suggest_split.cpp).
void WrdAddCandidate(EngineRequest& request, void* context);

// The prefix candidates WrdAddCandidate collected for the current
// dictionary: answers their number and points `records` at them.
uint32_t WrdCollectedCandidates(const WordEngine& engine, const WordCandidate** records);

}  // namespace nlp

#endif  // NLP_DICT_SUGGEST_H
