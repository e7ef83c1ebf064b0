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

inline bool Between(unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; }

// A range of lexicon class codes, both ends included.
struct HeClassRange {
    uint8_t first = 0;
    uint8_t last = 0;
};
inline bool InRange(unsigned cls, HeClassRange range) { return Between(cls, range.first, range.last); }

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

// The prefix letters of the current split.
struct Prefix {
    const uint8_t* letters = nullptr;
    size_t length = 0;
    bool Is(std::initializer_list<uint8_t> p) const {
        if (p.size() != length) return false;
        size_t i = 0;
        for (uint8_t l : p) {
            if (letters[i++] != l) return false;
        }
        return true;
    }
    bool EndsIn(uint8_t l) const { return length > 0 && letters[length - 1] == l; }
};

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
    if (std::memcmp(form + from, r, k) != 0) return false;
    return endingLength == 0 || std::memcmp(r + q, ending, endingLength) == 0;
}

}  // namespace nlp

#endif  // NLP_MORPH_HE_FORMS_H
