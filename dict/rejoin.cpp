// The rejoin rules of the work word: where a word was hyphenated, some
// languages change its spelling at the break, and the word as the caller
// wrote it (hyphen taken out) is turned back into its unhyphenated
// spelling. Catalan writes l·l as l-l, old German spelling reduces triple
// consonants and writes ck as k-k, Hungarian doubles the first letter of a
// long digraph (sz-sz for ssz), Dutch has its own table.
#include <cstring>

#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/lookup.h"
#include "dict/spelling_aid.h"
#include "dict/work_word.h"

namespace nlp {

namespace {

constexpr uint8_t kCodeL = 12;
constexpr uint8_t kCodeK = 11;
constexpr uint8_t kCodeC = 3;
constexpr uint8_t kCodeS = 19;
constexpr uint8_t kCodeT = 20;
constexpr uint8_t kCodeH = 8;
constexpr uint8_t kCodeR = 18;
constexpr uint8_t kCodeE = 5;

// The Dutch rejoin table: entries {u8 entry size; u8 pattern length;
// pattern; u8 replacement length; replacement}, and the exception list
// {u8 length; codes}, both ended by a zero byte. No entries are built in:
// the rules that hyphenation changes in Dutch spelling are carried by the
// dictionaries' hyphenation sections.
constexpr uint8_t kDutchRejoinTable[] = {0};
constexpr uint8_t kDutchExceptions[] = {0};

uint8_t Fold(const WordEngine& e, uint32_t i) { return kCaseFold[e.word[i]]; }

void ShiftPositions(WordEngine& e, uint32_t from, int delta) {
    for (uint32_t k = from; k < e.hyphenCount; ++k) e.hyphens[k] = static_cast<uint8_t>(e.hyphens[k] + delta);
}

void RemoveAt(WordEngine& e, uint32_t at, uint32_t count) {
    std::memmove(e.word + at, e.word + at + count, e.length - at - count);
    e.length -= count;
}

bool InsertAt(EngineRequest& request, uint32_t at, uint8_t code) {
    WordEngine& e = *request.engine;
    if (e.length >= kMaxWordCodes) {
        WrdCannotBuild(request);
        return false;
    }
    std::memmove(e.word + at + 1, e.word + at, e.length - at);
    e.word[at] = code;
    ++e.length;
    return true;
}

void Changed(WordEngine& e) {
    WrdRefoldWord(0, e);
    e.changed = 1;
}

// Looks the word up as it stands in the German and Swiss-German
// dictionaries of the list.
bool FoundInGermanDictionaries(EngineRequest& request) {
    WordEngine& e = *request.engine;
    const uint32_t savedIndex = e.listIndex;
    const uint32_t savedStatus = e.statusWord;
    bool found = false;
    for (uint32_t i = 0; i < request.dictCount && !found; ++i) {
        const DictSlot& slot = request.side->slots[request.dictList[i] - 1];
        const uint8_t index = WrdSlotLanguageIndex(slot);
        if (index != lang::kGerman && index != lang::kSwissGerman) continue;
        if (slot.descriptor == nullptr) continue;
        e.listIndex = i;
        e.descriptor = slot.descriptor;
        e.statusWord = (savedStatus | kStQuiet) & ~kStFound;
        DicLookupWord(e.folded[0], request);
        found = (e.statusWord & kStFound) != 0;
    }
    e.listIndex = savedIndex;
    e.statusWord = savedStatus & ~kStFound;
    return found;
}

// "ck" written as k-k at a line end: restored unless the word is known
// with the k-k or the compound analysis finds a part boundary at the hyphen.
void RejoinGermanCk(EngineRequest& request, uint32_t p) {
    WordEngine& e = *request.engine;
    if (FoundInGermanDictionaries(request)) return;
    uint32_t end = 0;
    if (WrdProbeCompound(request, &end)) return;
    if (end >= p) return;
    e.word[p - 1] = WrdIsCapital(e.word[p - 1]) ? static_cast<uint8_t>(kCodeC | kCodeCapitalBit) : kCodeC;
    Changed(e);
}

bool DutchPatternMatches(const WordEngine& e, uint32_t p, const uint8_t* pattern, uint32_t n) {
    if (n == 0 || n > p) return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (Fold(e, p - n + i) != pattern[i]) return false;
    }
    return true;
}

// Applies the first Dutch table entry matching the codes before position
// `index`'s hyphen.
void RejoinDutchAt(EngineRequest& request, uint32_t index) {
    WordEngine& e = *request.engine;
    const uint32_t p = e.hyphens[index];
    const bool capitals = (e.casePattern & kCaseCapitalInside) != 0;
    for (const uint8_t* entry = kDutchRejoinTable; entry[0] != 0; entry += entry[0]) {
        const uint8_t n = entry[1];
        const uint8_t* pattern = entry + 2;
        const uint8_t m = entry[2 + n];
        const uint8_t* replacement = entry + 3 + n;
        if (!DutchPatternMatches(e, p, pattern, n)) continue;
        if (e.length - n + m > kMaxWordCodes) {
            WrdCannotBuild(request);
            return;
        }
        std::memmove(e.word + p - n + m, e.word + p, e.length - p);
        for (uint32_t i = 0; i < m; ++i) {
            e.word[p - n + i] = capitals ? kCaseInverse[replacement[i]] : replacement[i];
        }
        e.length = e.length - n + m;
        ShiftPositions(e, index, static_cast<int>(m) - static_cast<int>(n));
        return;
    }
}

void ApplyDutchExceptions(WordEngine& e) {
    for (const uint8_t* entry = kDutchExceptions; entry[0] != 0; entry += entry[0] + 1) {
        if (entry[0] != e.length) continue;
        bool same = true;
        for (uint32_t i = 0; i < e.length && same; ++i) same = Fold(e, i) == entry[1 + i];
        if (!same) continue;
        for (uint32_t i = 0; i < e.length; ++i) {
            if (Fold(e, i) == kCodeR) {
                e.word[i] = (e.casePattern & kCaseCapitalInside) != 0 ? kCaseInverse[kCodeE] : kCodeE;
                break;
            }
        }
        return;
    }
}

}  // namespace

void WrdRejoinAtHyphens(EngineRequest& request) {
    WordEngine& e = *request.engine;
    const uint8_t index = e.languageIndex;
    const bool german = index == lang::kGerman;
    const bool swiss = index == lang::kSwissGerman;
    const bool dutch = index == lang::kDutch || index == lang::kDutchNew;
    for (uint32_t h = 0; h < e.hyphenCount; ++h) {
        const uint32_t p = e.hyphens[h];
        if (p == 0 || p >= e.length) continue;
        // Catalan: l-l is l·l.
        if (index == lang::kCatalan && Fold(e, p - 1) == kCodeL && Fold(e, p) == kCodeL) {
            if (!InsertAt(request, p, kCodeMiddleDot)) return;
            ShiftPositions(e, h + 1, 1);
            Changed(e);
            continue;
        }
        // Triple letters: one of three equal consonants was dropped.
        if (p >= 2 && Fold(e, p - 2) == Fold(e, p - 1) && Fold(e, p) == Fold(e, p - 1) &&
            kLetterClass[Fold(e, p - 1)] != kClassVowel) {
            const uint8_t c = Fold(e, p - 1);
            bool applies = true;
            if (german || (swiss && c == kCodeS)) {
                const bool vowelAfter = p + 1 < e.length && kLetterClass[Fold(e, p + 1)] == kClassVowel;
                const bool th = c == kCodeT && p + 1 < e.length && Fold(e, p + 1) == kCodeH;
                applies = vowelAfter || th;
            }
            if (applies) {
                RemoveAt(e, p, 1);
                ShiftPositions(e, h + 1, -1);
                Changed(e);
                continue;
            }
        }
        if ((german || swiss) && Fold(e, p - 1) == kCodeK && Fold(e, p) == kCodeK) {
            RejoinGermanCk(request, p);
            continue;
        }
        if (dutch) RejoinDutchAt(request, h);
    }
    if (dutch) {
        ApplyDutchExceptions(e);
        Changed(e);
    }
}

void WrdRejoinHungarian(EngineRequest& request) {
    WordEngine& e = *request.engine;
    e.transformWord |= kTrRejoin;
    constexpr uint8_t kD = 4, kZ = 26, kS = 19, kC = 3, kY = 25;
    for (uint32_t h = 0; h < e.hyphenCount; ++h) {
        const uint32_t p = e.hyphens[h];
        if (p < 2 || p + 1 >= e.length) continue;
        // dzs-dzs is ddzs.
        if (p >= 3 && p + 2 < e.length && Fold(e, p - 3) == kD && Fold(e, p - 2) == kZ && Fold(e, p - 1) == kS &&
            Fold(e, p) == kD && Fold(e, p + 1) == kZ && Fold(e, p + 2) == kS) {
            RemoveAt(e, p - 2, 2);
            ShiftPositions(e, h, -2);
            Changed(e);
            continue;
        }
        const uint8_t a = Fold(e, p - 2), b = Fold(e, p - 1);
        if (Fold(e, p) != a || Fold(e, p + 1) != b) continue;
        const bool digraph = (a == kC && b == kS) || (a == kZ && b == kS) || (a == kD && b == kZ) ||
                             (a == kS && b == kZ) || ((a == 7 || a == 12 || a == 14 || a == 20) && b == kY);
        if (!digraph) continue;
        RemoveAt(e, p - 1, 1);
        ShiftPositions(e, h, -1);
        Changed(e);
    }
}

}  // namespace nlp
