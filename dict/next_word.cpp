// The next-word check and the Greek follower check of verification.
//
// The indefinite article agrees with the sound the next word begins with:
// "a" before a consonant sound (class 2), "an" before a vowel sound (class
// 3). The beginning class is read from the spelling: letters, single
// letters spoken by name, numbers spoken as words, and three built-in word
// lists for the spellings whose sound the first letters do not tell.
#include <cstring>

#include "base/error.h"

#include "dict/engine.h"
#include "dict/next_word.h"
#include "dict/operations.h"

namespace nlp {
namespace {

// Word lists in ASCII; compared after conversion with the folded word.
// List 1: words beginning with u, on, eu or ew that begin with a consonant
// sound. List 2: words either article fits. List 3: words beginning with
// h, x, n, r or y plus a consonant that begin with a vowel sound.
constexpr const char* kConsonantSoundWords[] = {
    "one",      "once",     "oneself",  "unanimous", "unicorn", "uniform",  "unilateral", "union",
    "unique",   "unison",   "unit",     "unite",     "united",  "unity",    "universal",  "universe",
    "university", "uranium", "urinal",  "usage",     "use",     "used",     "useful",     "useless",
    "user",     "usual",    "usually",  "usurer",    "utensil", "utility",  "utopia",     "eucalyptus",
    "eulogy",   "eunuch",   "euphemism", "euphoria", "euro",    "europe",   "european",   "euthanasia",
    "ewe",      "ewer",
};
constexpr const char* kEitherWords[] = {
    "herb", "herbal", "heroic", "historian", "historic", "historical", "hotel", "humble", "hypothesis",
};
constexpr const char* kVowelSoundWords[] = {
    "heir", "heiress", "heirloom", "honest", "honestly", "honesty", "honor", "honorable", "honorary",
    "honour", "honourable", "hour", "hourglass", "hourly", "hours", "nth", "rsvp", "xray", "ytterbium",
    "yttrium",
};

constexpr uint8_t kA = 1, kE = 5, kH = 8, kN = 14, kO = 15, kR = 18, kU = 21, kW = 23, kX = 24, kY = 25;

// The five vowels, the 21 consonants and the 12 letters whose names begin
// with a vowel sound (a, e, f, h, i, l, m, n, o, r, s, x).
bool InS5(uint8_t c) { return c == kA || c == kE || c == 9 || c == kO || c == kU; }
bool InS21(uint8_t c) { return c >= 1 && c <= 26 && !InS5(c); }
bool InS12(uint8_t c) {
    switch (c) {
        case 1: case 5: case 6: case 8: case 9: case 12: case 13: case 14: case 15: case 18: case 19: case 24:
            return true;
        default: return false;
    }
}

template <size_t N>
bool InList(const char* const (&list)[N], const uint8_t* word, uint32_t length) {
    for (const char* entry : list) {
        const size_t n = std::strlen(entry);
        if (n != length) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) same = word[i] == static_cast<uint8_t>(entry[i] - 'a' + 1);
        if (same) return true;
    }
    return false;
}

uint16_t NumberClass(const uint8_t* word, uint32_t length) {
    uint8_t digits[kWordBufferSize];
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t c = word[i];
        if (i > 0 && c == kCodeHyphenMarkB) continue;  // the comma of digit groups
        if (!WrdIsDigit(c)) break;
        digits[n++] = c;
    }
    if (n == 0) return kNextConsonant;
    if (digits[0] == kCodeDigitZero + 8) return kNextVowel;
    if (n >= 2 && digits[0] == kCodeDigitZero + 1 &&
        (digits[1] == kCodeDigitZero + 1 || digits[1] == kCodeDigitZero + 8)) {
        if (n == 4) return kNextEither;
        if (n % 3 == 2) return kNextVowel;
    }
    return kNextConsonant;
}

}  // namespace

uint16_t WrdWordBeginClass(const uint8_t* word, uint32_t length) {
    if (length == 0) return kNextNone;
    if ((word[0] & 0x7F) > kCodeDigitNine) return kNextEither;
    uint8_t cut[kWordBufferSize];
    uint32_t n = 0;
    for (; n < length && n < kMaxWordCodes; ++n) {
        const uint8_t c = kCaseFold[word[n]];
        if (c == kCodeFullStop || c == kCodeApostrophe || (c == kCodeSeparator && n > 0)) break;
        cut[n] = c;
    }
    if (n == 0) return kNextNone;
    const uint8_t f = cut[0];
    if (f < kCodeFullStop && n >= 2) {
        const uint8_t s = cut[1];
        if (f == kU || (f == kO && s == kN) || (f == kE && (s == kU || s == kW))) {
            if (InList(kConsonantSoundWords, cut, n)) return kNextConsonant;
            if (InList(kEitherWords, cut, n)) return kNextEither;
            return kNextVowel;
        }
        if (f == kH || f == kX || f == kN || f == kR || (f == kY && InS21(s))) {
            if (InList(kVowelSoundWords, cut, n)) return kNextVowel;
            if (InList(kEitherWords, cut, n)) return kNextEither;
            return kNextConsonant;
        }
        if (InS21(f)) return kNextConsonant;
        if (InS5(f)) return kNextVowel;
        return kNextEither;
    }
    if (!WrdIsDigit(f)) {
        if (n == 1 && (InS5(f) || InS21(f))) return InS12(f) ? kNextVowel : kNextConsonant;
        return kNextNone;
    }
    return NumberClass(word, length);
}

uint16_t WrdCheckNextWord(NlpWordRecord* current, NlpWordRecord* previous, NlpWordRecord* last, const uint8_t* word,
                          uint32_t length, uint16_t carried) {
    bool agrees = true;
    if (carried != kNextNone) {
        const uint16_t cls = WrdWordBeginClass(word, length);
        agrees = cls == kNextEither || (cls != kNextNone && cls == carried);
    }
    // The current word's group, and the leading word's records before it.
    for (NlpWordRecord* r = current;; ++r) {
        r->reserved = agrees ? static_cast<uint8_t>(r->reserved & ~kMarkFollowerDisagrees)
                             : static_cast<uint8_t>(r->reserved | kMarkFollowerDisagrees);
        if ((r->groupFlags & 0x80) == 0 || r >= last) break;
    }
    if (previous != nullptr) {
        for (NlpWordRecord* r = previous; r < current; ++r) {
            r->reserved = agrees ? static_cast<uint8_t>(r->reserved & ~kMarkLeadingDisagrees)
                                 : static_cast<uint8_t>(r->reserved | kMarkLeadingDisagrees);
        }
    }
    if (length == 1 && (word[0] == kA || word[0] == (kA | kCodeCapitalBit))) return kNextConsonant;
    if (length == 2 && (word[0] == kA || word[0] == (kA | kCodeCapitalBit)) &&
        (word[1] == kN || (word[0] == (kA | kCodeCapitalBit) && word[1] == (kN | kCodeCapitalBit)))) {
        return kNextVowel;
    }
    return kNextNone;
}

namespace {

// Short Greek words after which a word ending in the final-letter form is
// written so: entries of 1 to 4 codes, grouped by length, sorted by first
// code (α 81, ε 85, η 87, θ 88, μ 92, ν 93, ο 95, σ 98, ς 99, τ 100, υ 101).
struct Follower {
    uint8_t length = 0;
    uint8_t codes[4] = {};
};
constexpr Follower kGreekFollowers[] = {
    {1, {87}},           {1, {95}},           {2, {81, 93}},       {2, {88, 81}},      {2, {92, 85}},
    {2, {93, 81}},       {2, {98, 85}},       {2, {100, 87}},      {2, {100, 95}},     {3, {100, 87, 93}},
    {3, {100, 87, 99}},  {3, {100, 95, 93}},  {3, {100, 95, 101}}, {4, {100, 95, 101, 99}},
};

bool IsFollower(const uint8_t* folded, uint32_t length) {
    for (const Follower& f : kGreekFollowers) {
        if (f.length == length && std::memcmp(f.codes, folded, length) == 0) return true;
    }
    return false;
}

}  // namespace

bool WrdCheckGreekFollower(EngineRequest& request) {
    WordEngine& e = *request.engine;
    if (e.recordIndex >= request.wordCount) return true;
    uint8_t forms[kWordFormsSize];
    std::memcpy(forms, e.forms, sizeof e.forms);
    const uint32_t length = e.length;
    const uint32_t statusWord = e.statusWord;
    const uint32_t casePattern = e.casePattern;
    const uint16_t index = e.recordIndex;
    NlpWordRecord* record = e.record;
    const uint8_t joinMode = e.joinMode;
    const uint8_t hyphenCount = e.hyphenCount;
    uint8_t hyphens[kMaxHyphens];
    std::memcpy(hyphens, e.hyphens, sizeof hyphens);
    const uint32_t modeWord = e.modeWord;
    const uint8_t groupFlags = e.groupFlags;
    const uint32_t entryNumber = e.entryNumber;
    const uint32_t listIndex = e.listIndex;
    DictDescriptor* const descriptor = e.descriptor;
    const uint8_t changed = e.changed;

    e.statusWord = kStQuiet;
    e.joinMode = ' ';
    e.recordIndex = static_cast<uint16_t>(index + 1);
    bool stands = false;
    try {
        WrdBuildWord(request);
        stands = (e.statusWord & kStFound) == 0 && e.length >= 1 && e.length <= 4 && IsFollower(e.folded, e.length);
    } catch (const EngineExit&) {
        stands = false;
    }
    std::memcpy(e.forms, forms, sizeof e.forms);
    e.length = length;
    e.statusWord = statusWord;
    e.casePattern = casePattern;
    e.recordIndex = index;
    e.record = record;
    e.joinMode = joinMode;
    e.hyphenCount = hyphenCount;
    std::memcpy(e.hyphens, hyphens, sizeof hyphens);
    e.modeWord = modeWord;
    e.groupFlags = groupFlags;
    e.entryNumber = entryNumber;
    e.listIndex = listIndex;
    e.descriptor = descriptor;
    e.changed = changed;
    return stands;
}

}  // namespace nlp
