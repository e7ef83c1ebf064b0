// Scoring of correction candidates: the alignment of a candidate with the
// misspelt word, the packed weight, the kept list of each dictionary
// (WrdKeepBest), the banded edit distance and the sort of a list. The
// word-list lookup's candidate mode calls WrdScoreCandidate (through the
// engine's candidate sink) for every entry its filters pass; the
// suggestion operation (suggest.cpp) installs the sink and reads the lists.
#include <algorithm>
#include <cstring>

#include "base/languages.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/suggest.h"

namespace nlp {
namespace {

constexpr uint32_t kKeepDistance = 4;       // edit distance a candidate may have from the word
constexpr uint32_t kSoundBound = 2;         // the largest similarity class
constexpr int32_t kGermanCasePenalty = 5;
constexpr uint32_t kLetterCodes = 26;       // a-z: the letter sets of NLP_FN_SUGGEST_EX
constexpr uint32_t kMaxDistanceCodes = 70;

// Limits by work-word length 0..29; 30 and more use the last row.
constexpr uint8_t kTolerance[30] = {0, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3,
                                    3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr uint8_t kMaxDistance[30] = {2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4,
                                      5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
constexpr uint32_t kLongWordLimit = 5;

int Alpha(const SuggestState& s, uint8_t code) {
    const uint8_t folded = kCaseFold[code];
    return s.alphabetMap != nullptr ? s.alphabetMap[folded] : folded;
}

// Swedish, Danish and Norwegian: first letters that never stand for each
// other (the pairs of letters with and without their ring or stroke).
bool ExcludedFirstLetter(uint8_t language, uint8_t candidate, uint8_t word) {
    struct Pair {
        uint8_t candidate = 0;
        uint8_t word = 0;
    };
    static constexpr Pair kSwedish[] = {{1, 55}, {1, 45}, {15, 48}, {45, 55}, {45, 1}, {48, 15}, {55, 1}, {55, 45}};
    static constexpr Pair kNordic[] = {{1, 55}, {29, 55}, {15, 59}, {32, 59}, {55, 29}, {55, 1}, {59, 32}, {59, 15}};
    if (language == lang::kSwedish) {
        for (const Pair& p : kSwedish) {
            if (p.candidate == candidate && p.word == word) return true;
        }
    } else if (language == lang::kDanish || language == lang::kNorwegian || language == lang::kNorwegianNynorsk) {
        for (const Pair& p : kNordic) {
            if (p.candidate == candidate && p.word == word) return true;
        }
    }
    return false;
}

bool SameWord(const WordCandidate& c, const uint8_t* codes, uint32_t length) {
    return c.length == length && std::memcmp(c.word, codes, length) == 0;
}

// The sorted distinct letters a-z of `codes` (folded).
uint32_t LetterSet(const uint8_t* codes, uint32_t length, uint8_t* out) {
    bool seen[kLetterCodes + 1] = {};
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t c = kCaseFold[codes[i]];
        if (c >= 1 && c <= kLetterCodes) seen[c] = true;
    }
    uint32_t n = 0;
    for (uint32_t c = 1; c <= kLetterCodes; ++c) {
        if (seen[c]) out[n++] = static_cast<uint8_t>(c);
    }
    return n;
}

bool IsChineseSlot(const EngineRequest& request, uint32_t index) {
    const DictSlot& slot = request.side->slots[request.dictList[index] - 1];
    return LangIsChinese(slot.languageId);
}

// Order of the kept list: lower class, then higher weight, then the lower
// tie rank, then the lower word. Answers <0 when a is better than b, 0 when
// they rank equal.
int CompareKept(const WordCandidate& a, const WordCandidate& b) {
    if (a.wordClass != b.wordClass) return a.wordClass < b.wordClass ? -1 : 1;
    if (a.weight != b.weight) return a.weight > b.weight ? -1 : 1;
    if (a.tie != b.tie) return a.tie < b.tie ? -1 : 1;
    return std::memcmp(a.word, b.word, kWordBufferSize);
}

// The parts of a tie rank (WrdTieRank), most significant first.
constexpr uint32_t kTieEditsShift = 12;        // edits from the word, at most kKeepDistance + 1
constexpr uint32_t kTieFirstLetterShift = 11;  // set when the first letter is neither the word's nor an alternate
constexpr uint32_t kTieCaseShift = 10;         // set when the candidate has a capital and the word none
// The cost of the one edit between word and candidate, the low part.
constexpr uint32_t kTieCommonEdit = 0;  // neighbours exchanged, a double letter written once or twice
constexpr uint32_t kTieExtraLetter = 1;  // the word has a letter too many
constexpr uint32_t kTieLetterEdit = 2;   // a letter put for another or left out: plus the rank of the letter meant

// The cost of the one edit that makes the folded word `w` (m codes) the
// candidate `c` (n codes). An extra letter asks nothing of the letter the
// writer meant, so it comes before the edits whose letter has to be
// guessed; those go by how frequent the letter is in the dictionary.
uint32_t OneEditCost(const SuggestState& s, const uint8_t* w, uint32_t m, const uint8_t* c, uint32_t n) {
    uint32_t i = 0;
    while (i < m && i < n && w[i] == c[i]) ++i;
    if (n == m) {
        if (i + 1 < n && c[i] == w[i + 1] && c[i + 1] == w[i]) return kTieCommonEdit;
        return i < n ? kTieLetterEdit + s.letterRank[c[i]] : kTieCommonEdit;
    }
    if (n == m + 1) {  // the word lacks the candidate's letter c[i]
        const bool doubled = (i > 0 && c[i - 1] == c[i]) || (i + 1 < n && c[i + 1] == c[i]);
        return doubled ? kTieCommonEdit : kTieLetterEdit + s.letterRank[c[i]];
    }
    // The word has a letter too many, w[i].
    const bool doubled = i < m && ((i > 0 && w[i - 1] == w[i]) || (i + 1 < m && w[i + 1] == w[i]));
    return doubled ? kTieCommonEdit : kTieExtraLetter;
}

}  // namespace

uint16_t WrdTieRank(const SuggestState& s, const uint8_t* candidate, const uint8_t* folded, uint32_t n,
                    uint32_t distance, bool wordHasCapital) {
    if (n == 0 || s.wordLength == 0) return 0;
    const uint32_t edits = std::min(distance, kKeepDistance + 1);
    uint32_t rank = edits << kTieEditsShift;
    const uint8_t* const firsts = s.firstLetters;
    if (std::find(firsts, firsts + s.firstLetterCount, folded[0]) == firsts + s.firstLetterCount) {
        rank |= 1u << kTieFirstLetterShift;
    }
    if (!wordHasCapital && std::any_of(candidate, candidate + n, WrdIsCapital)) rank |= 1u << kTieCaseShift;
    if (edits == 1) rank += OneEditCost(s, s.wordFolded, s.wordLength, folded, n);
    return static_cast<uint16_t>(rank);
}

SuggestLimits WrdSuggestLimits(uint32_t length) {
    if (length >= 30) return SuggestLimits{kLongWordLimit, kLongWordLimit};
    return SuggestLimits{kTolerance[length], kMaxDistance[length]};
}

Alignment WrdAlignCandidate(WordEngine& e, const uint8_t* candidate, uint32_t n) {
    const SuggestState& s = WrdSuggestState(e);
    const uint8_t* w = s.wordAlphabet;
    const uint32_t m = s.wordLength;
    auto C = [&](uint32_t i) -> int { return i < n ? Alpha(s, candidate[i]) : -1; };
    auto W = [&](uint32_t j) -> int { return j < m ? w[j] : -2; };
    uint32_t i = 0;
    uint32_t j = 0;
    uint32_t score = 0;
    uint32_t aligned = 0;
    uint32_t mismatches = 0;
    bool transposed = false;
    bool doubleSkip = (n > m ? n - m : m - n) >= 2;
    bool stopped = false;
    while (i < n && j < m) {
        const int a = C(i), a1 = C(i + 1), a2 = C(i + 2);
        const int w0 = W(j), w1 = W(j + 1), w2 = W(j + 2);
        if (a == w0) {
            ++score;
            ++aligned;
        } else {
            if (++mismatches > s.maxDistance) {
                stopped = true;
                break;
            }
            if (m - j >= n - i) {
                if (a != w1) {
                    if (n - i < 2) break;
                    if (a1 == w0) {  // the candidate has a code more
                        ++score;
                        ++i;
                    } else if (a1 == w1) {  // a substitution
                        ++score;
                        ++aligned;
                        ++i;
                        ++j;
                    } else if (doubleSkip && m - j >= 3 && a == w2) {  // the word has two codes more
                        ++score;
                        doubleSkip = false;
                        j += 2;
                    }
                } else if (transposed || n - i == 1 || a1 != w0) {  // the word has a code more
                    ++score;
                    ++j;
                } else if (w2 == a1 && n != m) {  // a doubled code of the word
                    score += 2;
                    ++aligned;
                    ++i;
                    j += 2;
                } else {  // neighbours exchanged
                    score += 2;
                    ++aligned;
                    transposed = true;
                    ++i;
                    ++j;
                }
            } else if (a1 != w0) {
                if (a == w1) {
                    ++score;
                    ++j;
                } else if (a1 == w1) {
                    ++score;
                    ++aligned;
                    ++i;
                    ++j;
                } else if (doubleSkip && n - i > 2 && a2 == w0) {  // the candidate has two codes more
                    ++score;
                    doubleSkip = false;
                    i += 2;
                }
            } else if (transposed || a != w1) {
                ++score;
                ++i;
            } else if (n - i > 2 && a2 == w1) {  // the candidate's pair stands before the word's codes
                score += 2;
                ++aligned;
                i += 2;
                ++j;
            } else {
                score += 2;
                ++aligned;
                transposed = true;
                ++i;
                ++j;
            }
        }
        ++i;
        ++j;
    }
    if (stopped) {
        e.statusWord |= kStKeepThreshold;
        if (n - i >= 4) e.statusWord |= kStStopEndings;
        e.keepThreshold = i;
    }
    return Alignment{(score << 16) | (aligned & 0xFFFF), mismatches, stopped};
}

void WrdScoreCandidate(EngineRequest& request, void*) {
    WordEngine& e = *request.engine;
    SuggestState& s = WrdSuggestState(e);
    const uint8_t* candidate = e.entry;
    const uint32_t n = e.entryLength;
    if (n == 0 || n >= kWordBufferSize || s.wordLength == 0) return;
    if (s.engineCandidates) {
        // A language engine ranks its own candidates: the first scores
        // highest and each further one a step lower.
        WrdKeepBest(request, static_cast<int32_t>(e.engineRank << 16) + e.engineWeight);
        return;
    }
    const uint32_t L = s.wordLength;
    if (ExcludedFirstLetter(s.languageIndex, kCaseFold[candidate[0]], s.wordFolded[0])) {
        e.statusWord |= kStFilterRejected;
        e.keepThreshold = 0;
        return;
    }
    const bool ex = (e.optionBits & kOptionSuggestEx) != 0;
    const Alignment alignment = WrdAlignCandidate(e, candidate, n);
    if (alignment.stopped && !ex) return;
    int32_t weight = static_cast<int32_t>(alignment.packed) * 2;
    int32_t score = 0;
    if (kCaseFold[candidate[n - 1]] == s.wordFolded[L - 1]) score += 1;
    if (s.languageIndex == lang::kGerman) {
        const bool initial = (e.casePattern & kCaseInitialCapital) != 0;
        const bool lower = (e.casePattern & kCaseLower) != 0;
        if (!initial && WrdIsCapital(candidate[0])) score -= kGermanCasePenalty;
        if (initial && lower && !WrdIsCapital(candidate[0])) score -= kGermanCasePenalty;
    }
    const uint32_t difference = n > L ? n - L : L - n;
    score -= static_cast<int32_t>(difference * 3 / 2 + alignment.mismatches);
    weight += static_cast<int32_t>(static_cast<uint32_t>(score) << 16);
    if (!ex && weight < 1) return;
    WrdKeepBest(request, weight);
}

void WrdKeepBest(EngineRequest& request, int32_t weight) {
    WordEngine& e = *request.engine;
    SuggestState& s = WrdSuggestState(e);
    const uint32_t n = e.entryLength;
    if (n == 0 || n >= kWordBufferSize || s.listIndex >= kMaxCandidateLists) return;
    const bool ex = (e.optionBits & kOptionSuggestEx) != 0;
    uint8_t folded[kWordBufferSize] = {};
    for (uint32_t i = 0; i < n; ++i) folded[i] = kCaseFold[e.entry[i]];

    uint32_t distance = 0;  // the class measure: letter sets with NLP_FN_SUGGEST_EX, else edits
    uint16_t letterDistance = 0;
    const bool chinese = IsChineseSlot(request, s.listIndex);
    uint32_t edits = 0;
    if (!chinese) edits = WrdBoundedDistance(s.wordFolded, s.wordLength, folded, n, kKeepDistance);
    if (ex) {
        uint8_t wordSet[kLetterCodes];
        uint8_t candidateSet[kLetterCodes];
        const uint32_t a = LetterSet(s.wordFolded, s.wordLength, wordSet);
        const uint32_t b = LetterSet(folded, n, candidateSet);
        distance = WrdBoundedDistance(wordSet, a, candidateSet, b, e.suggestExOptions);
        if (distance > e.suggestExOptions) return;
        letterDistance = static_cast<uint16_t>(distance);
    } else if (!chinese) {
        distance = edits;
        if (distance > kKeepDistance) return;
    }

    int16_t wordClass = 0;
    if (s.sound.data != nullptr) {
        uint8_t sound[kRuleOutputSize];
        const uint32_t length = DicApplyRuleSection(s.sound, folded, n, sound);
        const uint32_t soundDistance = WrdBoundedDistance(s.wordSound, s.wordSoundLength, sound, length, kSoundBound);
        const uint32_t c = std::min(distance, soundDistance);
        if (c > kSoundBound) return;
        wordClass = static_cast<int16_t>(c);
    }

    CandidateList& list = s.lists[s.listIndex];
    WordCandidate fresh{};
    fresh.wordClass = wordClass;
    fresh.weight = weight;
    fresh.letterDistance = letterDistance;
    const bool wordHasCapital = (e.casePattern & kCaseAnyCapital) != 0;
    fresh.tie = chinese || s.engineCandidates ? 0 : WrdTieRank(s, e.entry, folded, n, edits, wordHasCapital);
    fresh.length = n;
    std::memcpy(fresh.word, e.entry, n);

    const uint32_t capacity = ex ? kListCapacityEx : kListCapacity;
    uint32_t at = list.count;  // where the list holds the word already
    for (uint32_t k = 0; k < list.count && at == list.count; ++k) {
        if (SameWord(list.items[k], e.entry, n)) at = k;
    }
    if (at < list.count) {
        // A word offered twice (the first two letters exchanged, then by a
        // language engine's own list) is kept once, as the better of the two.
        if (CompareKept(fresh, list.items[at]) >= 0) return;
        list.items[at] = fresh;
    } else if (list.count < capacity) {
        list.items[list.count++] = fresh;
    } else {
        uint32_t worst = 0;
        for (uint32_t k = 1; k < list.count; ++k) {
            if (CompareKept(list.items[k], list.items[worst]) > 0) worst = k;
        }
        if (CompareKept(fresh, list.items[worst]) >= 0) return;
        list.items[worst] = fresh;
    }
    if (weight > s.bestWeight) {
        s.bestWeight = weight;
        s.bestIndex = s.listIndex;
    }
}

uint32_t WrdBoundedDistance(const uint8_t* a, uint32_t la, const uint8_t* b, uint32_t lb, uint32_t bound) {
    la = std::min(la, kMaxDistanceCodes);
    lb = std::min(lb, kMaxDistanceCodes);
    const uint32_t difference = la > lb ? la - lb : lb - la;
    if (difference > bound) return std::max(la, lb);
    // Cells with j - i outside [low, high] cannot lie on a path of cost
    // up to the bound.
    const int64_t k = (int64_t{bound} - difference) / 2;
    const int64_t low = -k - (la > lb ? int64_t{difference} : 0);
    const int64_t high = k + (lb > la ? int64_t{difference} : 0);
    constexpr uint8_t kFar = 0xFF;
    uint8_t d[kMaxDistanceCodes + 1][kMaxDistanceCodes + 1];
    auto at = [&](int64_t i, int64_t j) -> uint32_t {
        if (i < 0 || j < 0 || j - i < low || j - i > high) return kFar;
        return d[i][j];
    };
    for (int64_t i = 0; i <= la; ++i) {
        const int64_t first = std::max<int64_t>(0, i + low);
        const int64_t last = std::min<int64_t>(lb, i + high);
        for (int64_t j = first; j <= last; ++j) {
            uint32_t v;
            if (i == 0) {
                v = static_cast<uint32_t>(j);
            } else if (j == 0) {
                v = static_cast<uint32_t>(i);
            } else {
                v = at(i - 1, j - 1) + (a[i - 1] != b[j - 1] ? 1u : 0u);
                v = std::min(v, at(i - 1, j) + 1);
                v = std::min(v, at(i, j - 1) + 1);
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, at(i - 2, j - 2) + 1);
            }
            d[i][j] = static_cast<uint8_t>(std::min<uint32_t>(v, kFar - 1));
        }
    }
    return at(la, lb);
}

uint32_t WrdSortCandidates(WordCandidate* records, uint32_t count, uint32_t capacity, int order) {
    for (uint32_t k = count; k < capacity; ++k) records[k].wordClass = kDroppedClass;
    // Duplicates: order 0 keeps the higher weight, order 1 the lower value.
    for (uint32_t x = 0; x < count; ++x) {
        if (records[x].wordClass == kDroppedClass) continue;
        for (uint32_t y = x + 1; y < count; ++y) {
            if (records[y].wordClass == kDroppedClass || !SameWord(records[x], records[y].word, records[y].length)) {
                continue;
            }
            const bool keepY = order == 0 ? records[y].weight > records[x].weight : records[y].weight < records[x].weight;
            if (keepY) std::swap(records[x], records[y]);
            records[y].wordClass = kDroppedClass;
        }
    }
    uint32_t valid = 0;
    for (uint32_t k = 0; k < count; ++k) {
        if (records[k].wordClass != kDroppedClass) records[valid++] = records[k];
    }
    for (uint32_t k = valid; k < count; ++k) records[k].wordClass = kDroppedClass;
    auto before = [order](const WordCandidate& a, const WordCandidate& b) {
        if (a.wordClass != b.wordClass) return order == 0 ? a.wordClass < b.wordClass : a.wordClass > b.wordClass;
        if (a.weight != b.weight) return order == 0 ? a.weight > b.weight : a.weight < b.weight;
        if (order == 0 && a.tie != b.tie) return a.tie < b.tie;
        return std::memcmp(a.word, b.word, kWordBufferSize) < 0;
    };
    for (uint32_t x = 0; x + 1 < valid; ++x) {
        for (uint32_t y = x + 1; y < valid; ++y) {
            if (before(records[y], records[x])) std::swap(records[x], records[y]);
        }
    }
    return valid;
}

}  // namespace nlp
