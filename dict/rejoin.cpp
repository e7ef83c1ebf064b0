// The rejoin rules of the work word: where a word was hyphenated, some
// languages change its spelling at the break, and the word as the caller
// wrote it (hyphen taken out) is turned back into its unhyphenated
// spelling. Catalan writes l·l as l-l, old German spelling reduces triple
// consonants and writes ck as k-k, Hungarian doubles the first letter of a
// long digraph (sz-sz for ssz), Dutch drops the trema at the break and,
// in its old spelling, the doubled vowel of a diminutive (zee-en zeeën,
// oma-tje omaatje: the rules of tables/language_forms.cpp).
#include <cstring>

#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/lookup.h"
#include "dict/spelling_aid.h"
#include "dict/work_word.h"
#include "tables/language_forms.h"

namespace nlp {

namespace {

constexpr uint8_t kCodeL = 12;
constexpr uint8_t kCodeK = 11;
constexpr uint8_t kCodeC = 3;
constexpr uint8_t kCodeS = 19;
constexpr uint8_t kCodeT = 20;
constexpr uint8_t kCodeH = 8;

// The Dutch rejoin rules and exception words (tables/language_forms.h);
// a rule's pattern may reach past the hyphen, at its hyphen mark.
static_assert(kDutchRejoinHyphen == kCodeHyphenMark);

// The letters with a trema and their plain vowels.
constexpr uint8_t kTrema[] = {45, 46, 47, 48, 49};   // ä ë ï ö ü
constexpr uint8_t kPlain[] = {1, 5, 9, 15, 21};      // a e i o u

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

// The span of a Dutch rule's pattern around the hyphen at `p`: the codes
// before the pattern's hyphen mark end at p, those after it start there.
struct DutchSpan {
    uint32_t before = 0;
    uint32_t after = 0;
};

bool DutchPatternMatches(const WordEngine& e, uint32_t p, const uint8_t* pattern, uint32_t n, DutchSpan* span) {
    uint32_t before = 0;
    while (before < n && pattern[before] != kDutchRejoinHyphen) ++before;
    const uint32_t after = before < n ? n - before - 1 : 0;
    if (before == 0 || before > p || after > e.length - p) return false;
    for (uint32_t i = 0; i < before; ++i) {
        if (Fold(e, p - before + i) != pattern[i]) return false;
    }
    for (uint32_t i = 0; i < after; ++i) {
        if (Fold(e, p + i) != pattern[before + 1 + i]) return false;
    }
    span->before = before;
    span->after = after;
    return true;
}

// Applies the first Dutch rule matching the codes around position
// `index`'s hyphen. The replacement is written in capitals when the word
// has a capital inside; a code of it that stands where a capital stood
// stays a capital (A-ida, Aïda).
void RejoinDutchAt(EngineRequest& request, uint32_t index) {
    WordEngine& e = *request.engine;
    const uint32_t p = e.hyphens[index];
    const bool capitals = (e.casePattern & kCaseCapitalInside) != 0;
    for (const uint8_t* entry = kDutchRejoinRules; entry[0] != 0; entry += entry[0]) {
        const uint8_t n = entry[1];
        const uint8_t* pattern = entry + 2;
        const uint8_t m = entry[2 + n];
        const uint8_t* replacement = entry + 3 + n;
        DutchSpan span;
        if (!DutchPatternMatches(e, p, pattern, n, &span)) continue;
        const uint32_t start = p - span.before;
        const uint32_t replaced = span.before + span.after;
        if (e.length - replaced + m > kMaxWordCodes) {
            WrdCannotBuild(request);
            return;
        }
        bool capital[kMaxWordCodes] = {};
        for (uint32_t i = 0; i < replaced; ++i) capital[i] = WrdIsCapital(e.word[start + i]);
        std::memmove(e.word + start + m, e.word + start + replaced, e.length - start - replaced);
        for (uint32_t i = 0; i < m; ++i) {
            const bool upper = capitals || (i < replaced && capital[i]);
            e.word[start + i] = upper ? kCaseInverse[replacement[i]] : replacement[i];
        }
        e.length = e.length - replaced + m;
        ShiftPositions(e, index, static_cast<int>(m) - static_cast<int>(replaced));
        return;
    }
}

// A word the rules gave a trema it is written without loses its first one.
void ApplyDutchExceptions(WordEngine& e) {
    for (const uint8_t* entry = kDutchRejoinExceptions; entry[0] != 0; entry += entry[0] + 1) {
        if (entry[0] != e.length) continue;
        bool same = true;
        for (uint32_t i = 0; i < e.length && same; ++i) same = Fold(e, i) == entry[1 + i];
        if (!same) continue;
        for (uint32_t i = 0; i < e.length; ++i) {
            for (size_t t = 0; t < sizeof kTrema; ++t) {
                if (Fold(e, i) != kTrema[t]) continue;
                e.word[i] = WrdIsCapital(e.word[i]) ? kCaseInverse[kPlain[t]] : kPlain[t];
                return;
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
