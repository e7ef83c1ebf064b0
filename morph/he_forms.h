// Helpers of the Hebrew speller's entry checkers (he_entries.cpp,
// he_nouns.cpp, he_verbs.cpp): the current prefix, the rest of the word
// after its first letter (R) and comparisons of letter strings.
#ifndef NLP_MORPH_HE_FORMS_H
#define NLP_MORPH_HE_FORMS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "morph/he_engine.h"

namespace nlp {

constexpr bool Between(unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; }

// A range of lexicon class codes, both ends included.
struct HeClassRange {
    uint8_t first = 0;
    uint8_t last = 0;
};
constexpr bool InRange(unsigned cls, HeClassRange range) { return Between(cls, range.first, range.last); }

// The families of lexicon classes, each with its checker (he_entries.cpp).
// The classes from 151 to 203 outside these are plain forms.
constexpr HeClassRange kHeNounClasses{1, 105};
constexpr HeClassRange kHeVerbClasses{111, 129};
constexpr HeClassRange kHeObjectSuffixClasses{131, 136};  // 131-134 take the object suffixes
constexpr HeClassRange kHeSuffixTableClasses{131, 134};
constexpr HeClassRange kHeParticipleClasses{141, 146};
constexpr HeClassRange kHeFixedFormClasses{211, 212};
// Plain forms that run unless the prefix ends in mem, bet or lamed and kaf,
// and plain forms of words whose last letter is not a final form (they run
// only for such words and their last letters stay as written).
constexpr HeClassRange kHePlainAfterPrefixClasses{171, 175};
constexpr HeClassRange kHePlainEndingClasses{176, 180};

// Noun classes by what their analyses carry: F1 '2' for the two ranges of
// wide nouns (whose written form also drops the suffix's letters), F2 '2'
// from class 69 up.
constexpr HeClassRange kHeWideNounClasses{61, 68};
constexpr HeClassRange kHeWideNounClassesUpper{101, 105};
constexpr HeClassRange kHeNounClassesWithF2Two{69, 105};
inline bool HeIsWideNoun(unsigned cls) {
    return InRange(cls, kHeWideNounClasses) || InRange(cls, kHeWideNounClassesUpper);
}

// How a family's checker lays an entry's forms on the rest of the word
// after its first letter (R): every comparison it makes needs the first k
// letters of a form (the entry text, or under a vav or yod variant one of
// the alternative forms) to be R's first k, k at least the form's length
// less the letters it drops (`dropped`, or for a form ending in he or tav
// `afterHe` or `afterTav`), and R's length to lie in the family's window
// around the form's (HeFormWindow). `exact`: the form must be all of R;
// `wholeWithoutSuffix`: so too for a word without a suffix reading;
// `shifted` also lays a form on R from R's second letter when R begins
// with yod; `fromSecond` also lays the form from its own second letter on
// R, k its length less 3. Checkers of coded forms (form kind 2) are not
// summed up. The entry walk (he_walk.cpp) passes over an entry none of
// whose forms can meet R so: its checker would answer 87 and record
// nothing. The lookup index (he_index.h) keeps what of each entry this
// test reads.
enum class HeFamily : uint8_t { kNoun, kVerb, kObjectSuffix, kWhole };

struct HeFormReach {
    HeFamily family = HeFamily::kWhole;
    uint8_t dropped = 0;
    uint8_t afterHe = 0;
    uint8_t afterTav = 0;
    bool exact = false;
    bool wholeWithoutSuffix = false;
    bool shifted = false;
    bool fromSecond = false;
};

// The noun checks (he_nouns.cpp) drop letters of a form whatever it ends
// in for a few classes: one for classes 41 and 47, two for 61, 62, 66 to
// 68, 101 and 102 and for 64 (whose plurals and suffixes of persons 6 to 9
// also read the form from its second letter), three for 63 and 103. The
// other drops take a final he (one letter, two for the classes of plurals
// in vav tav and their suffixes: 2, 52, 72, 74, 76 to 78, 80, 92) or a
// final tav (one letter, for the classes whose feminine forms end in it:
// 71 to 74, 76 to 78, 80, 92). The defective forms of classes 31-34, 37,
// 91-94 and 97 lie on R after a yod. A word without a suffix reading is
// only ever the form itself.
constexpr HeFormReach HeNounFormReach(unsigned cls) {
    HeFormReach reach{HeFamily::kNoun, 0, 1, 0, false, true, false, false};
    switch (cls) {
        case 41: case 47:
            reach.dropped = 1;
            break;
        case 61: case 62: case 66: case 67: case 68: case 101: case 102:
            reach.dropped = 2;
            break;
        case 64:
            reach.dropped = 2;
            reach.fromSecond = true;
            break;
        case 63: case 103:
            reach.dropped = 3;
            break;
        default:
            break;
    }
    switch (cls) {
        case 2: case 52: case 72: case 74: case 76: case 77: case 78: case 80: case 92:
            reach.afterHe = 2;
            break;
        default:
            break;
    }
    switch (cls) {
        case 71: case 72: case 73: case 74: case 76: case 77: case 78: case 80: case 92:
            reach.afterTav = 1;
            break;
        default:
            break;
    }
    if (reach.afterHe < reach.dropped) reach.afterHe = reach.dropped;
    if (reach.afterTav < reach.dropped) reach.afterTav = reach.dropped;
    reach.shifted = Between(cls, 31, 34) || cls == 37 || Between(cls, 91, 94) || cls == 97;
    return reach;
}

// The verb checks (he_verbs.cpp): the cases' drops (a drop of 3 takes 1
// or 2 letters) leave a form of classes 115, 116, 118, 119, 125, 126 and
// 129 its length less 2 at the least; no case drops a letter of class 114
// or 124; every other class can lose one (the second try with yod he). A
// word without a suffix reading is only ever a form itself (the fallback).
constexpr HeFormReach HeVerbFormReach(unsigned cls) {
    HeFormReach reach{HeFamily::kVerb, 1, 0, 0, false, true, false, false};
    switch (cls) {
        case 115: case 116: case 118: case 119: case 125: case 126: case 129:
            reach.dropped = 2;
            break;
        case 114: case 124:
            reach.dropped = 0;
            break;
        default:
            break;
    }
    reach.afterHe = reach.afterTav = reach.dropped;
    return reach;
}

// The object-suffix forms take up to three letters of suffix after a
// whole form; participles, plain and fixed forms are all of R.
constexpr HeFormReach kHeObjectSuffixFormReach{HeFamily::kObjectSuffix, 0, 0, 0, false, false, false, false};
constexpr HeFormReach kHeWholeFormReach{HeFamily::kWhole, 0, 0, 0, true, false, false, false};

// The reach of a class's family.
constexpr HeFormReach HeClassFormReach(unsigned cls) {
    if (InRange(cls, kHeNounClasses)) return HeNounFormReach(cls);
    if (InRange(cls, kHeVerbClasses)) return HeVerbFormReach(cls);
    if (InRange(cls, kHeObjectSuffixClasses)) return kHeObjectSuffixFormReach;
    return kHeWholeFormReach;
}

// How much longer or shorter than a form R may be for the family's
// checker, by the word's suffix reading: R is the form's letters (less
// those dropped) and an ending. Nouns: a pronominal suffix of up to five
// letters after a vav (or after a yod, the form and itself), a plural
// (yod mem, yod yod mem, vav yod mem, mem; vav tav, yod vav tav) at most
// three letters longer than the form, tav only in place of the form's last
// letter. Verbs: endings of up to four letters after a drop of up to two,
// and under a suffix reading, the first try of no ending after a drop (R
// a form less its last letters).
static_assert(static_cast<size_t>(HeFamily::kWhole) + 1 == kHeFamilies);

constexpr HeFormWindow HeFormWindowOf(HeFamily family, const HeSuffixInfo& x) {
    switch (family) {
        case HeFamily::kNoun:
            if (x.kind == kHePluralEnding) return x.subtype == 2 ? HeFormWindow{0, 0} : HeFormWindow{0, 3};
            return HeFormWindow{3, 6};
        case HeFamily::kVerb:
            if (x.kind == kHePluralEnding) return x.subtype == 0 ? HeFormWindow{0, 2} : x.subtype == 1 ? HeFormWindow{0, 4} : HeFormWindow{1, 2};
            return HeFormWindow{2, 3};
        case HeFamily::kObjectSuffix:
            return HeFormWindow{0, 3};
        case HeFamily::kWhole:
            break;
    }
    return HeFormWindow{0, 0};
}

// The letters of a form of n letters at f that a comparison needs at the
// least (the whole form when `exact`).
constexpr size_t HeNeededLetters(const HeFormReach& reach, const uint8_t* f, size_t n) {
    if (reach.exact) return n;
    const uint8_t last = n > 0 ? f[n - 1] : 0;
    const size_t dropped = last == kHeHe ? reach.afterHe : last == kHeTav ? reach.afterTav : reach.dropped;
    return n > dropped ? n - dropped : 0;
}

// The prefix letters of the current split.
struct Prefix {
    const uint8_t* letters = nullptr;
    size_t length = 0;
    constexpr bool Is(std::initializer_list<uint8_t> p) const {
        if (p.size() != length) return false;
        size_t i = 0;
        for (uint8_t l : p) {
            if (letters[i++] != l) return false;
        }
        return true;
    }
    constexpr bool EndsIn(uint8_t l) const { return length > 0 && letters[length - 1] == l; }
};

// The prefix sets of the family conditions; each holds the empty prefix.
constexpr bool HeInP4(const Prefix& p) {
    return p.length == 0 || p.Is({kHeVav}) || p.Is({kHeVav, kHeShin}) || p.Is({kHeShin});
}

constexpr bool HeInP6(const Prefix& p) {
    return HeInP4(p) || p.Is({kHeVav, kHeKaf, kHeShin}) || p.Is({kHeKaf, kHeShin});
}

constexpr bool HeInP10(const Prefix& p) {
    return p.length == 0 || p.Is({kHeBet}) || p.Is({kHeVav}) || p.Is({kHeVav, kHeBet}) ||
           p.Is({kHeVav, kHeLamed}) || p.Is({kHeVav, kHeMem}) || p.Is({kHeVav, kHeShin}) || p.Is({kHeLamed}) ||
           p.Is({kHeMem}) || p.Is({kHeShin});
}

inline Prefix PrefixOf(const HeContext& c) { return Prefix{c.lookup.split.word, c.lookup.split.stem}; }

// R: the rest from its second letter to the word's end.
inline const uint8_t* RestAfterFirst(const HeContext& c) { return c.lookup.split.word + c.lookup.split.stem + 1; }
inline size_t RestAfterFirstLength(const HeContext& c) {
    const HeWordSplit& s = c.lookup.split;
    return s.length > s.stem ? s.length - s.stem - 1 : 0;
}
// The rest's length before the suffix.
inline size_t RestBeforeSuffix(const HeContext& c) {
    const HeWordSplit& s = c.lookup.split;
    return s.suffix > s.stem ? s.suffix - s.stem : 0;
}
// The rest's last letter before the suffix (0 when it has none).
inline uint8_t LetterBeforeSuffix(const HeContext& c, size_t back = 1) {
    const HeWordSplit& s = c.lookup.split;
    return s.suffix >= s.stem + back ? s.word[s.suffix - back] : 0;
}

// Whether the n letters at a and b are the same (words are short: a loop,
// not a call).
inline bool HeSameLetters(const uint8_t* a, const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

inline bool Command3(const HeContext& c) { return c.lookup.command->command == kHeAnalyse; }

inline bool EndsWith(const uint8_t* t, size_t n, std::initializer_list<uint8_t> tail) {
    if (tail.size() > n) return false;
    size_t i = n - tail.size();
    for (uint8_t l : tail) {
        if (t[i++] != l) return false;
    }
    return true;
}

inline bool BeginsWith(const uint8_t* t, size_t n, std::initializer_list<uint8_t> head) {
    if (head.size() > n) return false;
    size_t i = 0;
    for (uint8_t l : head) {
        if (t[i++] != l) return false;
    }
    return true;
}

// True when the k letters of form from `from` equal R's first k and R from
// q on is exactly the ending.
inline bool MatchesWithEnding(const HeContext& c, const uint8_t* form, size_t formLength, size_t from, size_t k,
                              size_t q, const uint8_t* ending, size_t endingLength) {
    const uint8_t* r = RestAfterFirst(c);
    const size_t rn = RestAfterFirstLength(c);
    if (from + k > formLength || k > rn || q + endingLength != rn) return false;
    return HeSameLetters(form + from, r, k) && HeSameLetters(r + q, ending, endingLength);
}

}  // namespace nlp

#endif  // NLP_MORPH_HE_FORMS_H
