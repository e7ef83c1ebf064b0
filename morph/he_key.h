// The Hebrew speller's letters and the reading of a word that selects its
// lexicon block: the suffix reading (HeSuffixClass), the prefix region and
// the three-letter key. The lookup (he_lookup.cpp) and every writer of
// lexicon blocks (tools/hebrew_writer, tools/hspell_to_lexicon) take
// keys from here, so that data and lookup agree. Self-contained: the
// writers include it without linking the library.
//
// Words are in code page 862: alef 0x80 to tav 0x9A, the five final forms
// each one below its regular form.
#ifndef NLP_MORPH_HE_KEY_H
#define NLP_MORPH_HE_KEY_H

#include <cstddef>
#include <cstdint>

namespace nlp {

constexpr uint8_t kHeAlef = 0x80;
constexpr uint8_t kHeBet = 0x81;
constexpr uint8_t kHeHe = 0x84;
constexpr uint8_t kHeVav = 0x85;
constexpr uint8_t kHeYod = 0x89;
constexpr uint8_t kHeFinalKaf = 0x8A;
constexpr uint8_t kHeKaf = 0x8B;
constexpr uint8_t kHeLamed = 0x8C;
constexpr uint8_t kHeFinalMem = 0x8D;
constexpr uint8_t kHeMem = 0x8E;
constexpr uint8_t kHeFinalNun = 0x8F;
constexpr uint8_t kHeNun = 0x90;
constexpr uint8_t kHeFinalPe = 0x93;
constexpr uint8_t kHeFinalTsadi = 0x95;
constexpr uint8_t kHeShin = 0x99;
constexpr uint8_t kHeTav = 0x9A;
constexpr uint8_t kHeApostrophe = 0x27;
constexpr uint8_t kHeGershayim = 0x22;
constexpr uint8_t kHeNoLetterKey = '0';  // the key of a rest without key letters

constexpr size_t kHeKeySize = 3;
constexpr size_t kHeMaxWord = 64;  // a word buffer: up to 63 characters and its zero

inline bool HeIsLetter(uint8_t c) { return c >= kHeAlef && c <= kHeTav; }

inline bool HeIsFinalForm(uint8_t c) {
    return c == kHeFinalKaf || c == kHeFinalMem || c == kHeFinalNun || c == kHeFinalPe || c == kHeFinalTsadi;
}

// A final form's regular form, and back; other characters stay.
inline uint8_t HeRegularForm(uint8_t c) { return HeIsFinalForm(c) ? static_cast<uint8_t>(c + 1) : c; }
inline uint8_t HeFinalForm(uint8_t c) { return HeIsFinalForm(static_cast<uint8_t>(c - 1)) ? static_cast<uint8_t>(c - 1) : c; }

// The letters a word may end in (a final form, or a letter without one).
inline bool HeMayEndWord(uint8_t c) {
    if (c == kHeApostrophe) return true;
    if (!HeIsLetter(c)) return false;
    return c <= kHeFinalKaf || c == kHeLamed || c == kHeFinalMem || c == kHeFinalNun || c == 0x91 || c == 0x92 ||
           c == kHeFinalPe || c == kHeFinalTsadi || c >= 0x97;
}

// The eight prefix letters in code order; bit 0x80 >> i of a block's masks
// stands for letter i.
constexpr uint8_t kHePrefixLetters[8] = {kHeBet, kHeHe, kHeVav, kHeYod, kHeKaf, kHeLamed, kHeMem, kHeShin};

constexpr int HePrefixLetterIndex(uint8_t c) {
    for (int i = 0; i < 8; ++i) {
        if (kHePrefixLetters[i] == c) return i;
    }
    return -1;
}

// The pronominal suffixes by subtype x 10 + person (up to 5 letters, zero
// padded).
constexpr uint8_t kHePronominalSuffixes[40][6] = {
    {0x89}, {0x8B}, {0x8B}, {0x85}, {0x84}, {0x90, 0x85}, {0x8B, 0x8E}, {0x8B, 0x90}, {0x8E}, {0x90},
    {0x9A, 0x89}, {0x9A, 0x8B}, {0x9A, 0x8B}, {0x9A, 0x85}, {0x9A, 0x84}, {0x9A, 0x90, 0x85}, {0x9A, 0x8B, 0x8E},
    {0x9A, 0x8B, 0x90}, {0x9A, 0x8E}, {0x9A, 0x90},
    {0x89, 0x89}, {0x89, 0x8B}, {0x89, 0x89, 0x8B}, {0x89, 0x85}, {0x89, 0x84}, {0x89, 0x90, 0x85},
    {0x89, 0x8B, 0x8E}, {0x89, 0x8B, 0x90}, {0x89, 0x84, 0x8E}, {0x89, 0x84, 0x90},
    {0x85, 0x9A, 0x89, 0x89}, {0x85, 0x9A, 0x89, 0x8B}, {0x85, 0x9A, 0x89, 0x89, 0x8B}, {0x85, 0x9A, 0x89, 0x85},
    {0x85, 0x9A, 0x89, 0x84}, {0x85, 0x9A, 0x89, 0x90, 0x85}, {0x85, 0x9A, 0x89, 0x8B, 0x8E},
    {0x85, 0x9A, 0x89, 0x8B, 0x90}, {0x85, 0x9A, 0x89, 0x84, 0x8E}, {0x85, 0x9A, 0x89, 0x84, 0x90},
};

constexpr size_t HeSuffixLength(const uint8_t* s) {
    size_t n = 0;
    while (n < 5 && s[n] != 0) ++n;
    return n;
}

// Suffix kinds of the suffix reading.
constexpr uint16_t kHeNoSuffix = 1;
constexpr uint16_t kHePronominal = 2;
constexpr uint16_t kHePluralEnding = 3;
constexpr uint16_t kHeNoPerson = 11;

// The suffix reading of a word.
struct HeSuffixInfo {
    uint16_t kind = 0;
    uint16_t variant = 0;  // 1 when the analysis is a variant written form
    uint16_t subtype = 0;
    uint16_t person = 0;
    uint16_t unused = 0;
    uint16_t article = 0;  // 1, cleared when the current prefix ends in he
};

// HeSuffixClass: the reading of the word's ending (its last letter in its
// regular form). Kind 3 for the endings yod mem (subtype 0, person 8), vav
// tav (subtype 1) and tav (subtype 2); otherwise kind 2 with the longest
// pronominal suffix that ends the word and leaves at least two letters,
// ties going to the higher subtype, then the higher person; otherwise kind
// 1 with person 11. *suffixLength gets the ending's length.
inline HeSuffixInfo HeSuffixClass(const uint8_t* word, size_t length, size_t* suffixLength) {
    HeSuffixInfo info{kHeNoSuffix, 0, 0, kHeNoPerson, 0, 1};
    *suffixLength = 0;
    auto ends = [&](const uint8_t* s, size_t n) {
        if (n == 0 || n > length) return false;
        for (size_t i = 0; i < n; ++i) {
            if (word[length - n + i] != s[i]) return false;
        }
        return true;
    };
    static constexpr uint8_t kYodMem[] = {kHeYod, kHeMem};
    static constexpr uint8_t kVavTav[] = {kHeVav, kHeTav};
    static constexpr uint8_t kTav[] = {kHeTav};
    if (ends(kYodMem, 2)) {
        info = {kHePluralEnding, 0, 0, 8, 0, 1};
        *suffixLength = 2;
        return info;
    }
    if (ends(kVavTav, 2)) {
        info = {kHePluralEnding, 0, 1, kHeNoPerson, 0, 1};
        *suffixLength = 2;
        return info;
    }
    if (ends(kTav, 1)) {
        info = {kHePluralEnding, 0, 2, kHeNoPerson, 0, 1};
        *suffixLength = 1;
        return info;
    }
    // Every pronominal suffix ends in one of these letters; the ones that
    // end in the word's last letter are tried longest first, and among
    // those of one length the higher subtype, then the higher person.
    const uint8_t last = length > 0 ? word[length - 1] : 0;
    const int row = last == kHeYod ? 0 : last == kHeKaf ? 1 : last == kHeVav ? 2 : last == kHeHe ? 3
                  : last == kHeMem ? 4 : last == kHeNun ? 5 : -1;
    if (row < 0) return info;
    static constexpr uint8_t kEndings[6] = {kHeYod, kHeKaf, kHeVav, kHeHe, kHeMem, kHeNun};
    static constexpr struct Candidates {
        uint8_t index[6][40] = {};
        uint8_t length[6][40] = {};
        uint8_t count[6] = {};
    } kCandidates = [] {
        Candidates t{};
        for (int r = 0; r < 6; ++r) {
            for (size_t n = 5; n > 0; --n) {
                for (int i = 39; i >= 0; --i) {
                    const uint8_t* s = kHePronominalSuffixes[i];
                    if (HeSuffixLength(s) != n || s[n - 1] != kEndings[r]) continue;
                    t.index[r][t.count[r]] = static_cast<uint8_t>(i);
                    t.length[r][t.count[r]++] = static_cast<uint8_t>(n);
                }
            }
        }
        return t;
    }();
    for (size_t c = 0; c < kCandidates.count[row]; ++c) {
        const int i = kCandidates.index[row][c];
        const uint8_t* s = kHePronominalSuffixes[i];
        const size_t n = kCandidates.length[row][c];
        if (n + 2 > length || !ends(s, n)) continue;
        info = {kHePronominal, 0, static_cast<uint16_t>(i / 10), static_cast<uint16_t>(i % 10), 0, 1};
        *suffixLength = n;
        return info;
    }
    return info;
}

// HeMarkPrefixRegion: where the key's letters begin: the first letter
// before the suffix start that cannot be a prefix letter (a vav counts as
// one only as the word's first letter); the suffix start when there is none.
inline size_t HeMarkPrefixRegion(const uint8_t* word, size_t suffixStart) {
    for (size_t i = 0; i < suffixStart; ++i) {
        const uint8_t c = word[i];
        const bool prefixLetter = c == kHeBet || c == kHeHe || c == kHeYod || c == kHeFinalKaf || c == kHeKaf ||
                                  c == kHeLamed || c == kHeMem || c == kHeShin || (c == kHeVav && i == 0);
        if (!prefixLetter) return i;
    }
    return suffixStart;
}

// The key of a word (final forms at its end already regular): the first
// three letters from the prefix region's end up to the suffix, vav and yod
// left out, zero padded; the single character '0' when there is none.
// HeKeyBefore takes the suffix start, HeWordKey finds it.
inline void HeKeyBefore(const uint8_t* word, size_t suffixStart, uint8_t key[kHeKeySize]) {
    size_t n = 0;
    key[0] = key[1] = key[2] = 0;
    for (size_t i = HeMarkPrefixRegion(word, suffixStart); i < suffixStart && n < kHeKeySize; ++i) {
        if (word[i] != kHeVav && word[i] != kHeYod) key[n++] = word[i];
    }
    if (n == 0) key[0] = kHeNoLetterKey;
}

inline void HeWordKey(const uint8_t* word, size_t length, uint8_t key[kHeKeySize]) {
    size_t suffixLength = 0;
    HeSuffixClass(word, length, &suffixLength);
    HeKeyBefore(word, length - suffixLength, key);
}

// The 50 valid prefix combinations, sorted as byte strings.
constexpr uint8_t kHePrefixCombinations[50][6] = {
    {}, {0x81}, {0x81, 0x8B}, {0x84}, {0x85}, {0x85, 0x81}, {0x85, 0x81, 0x8B}, {0x85, 0x84}, {0x85, 0x8B},
    {0x85, 0x8B, 0x99}, {0x85, 0x8B, 0x99, 0x81}, {0x85, 0x8B, 0x99, 0x84}, {0x85, 0x8B, 0x99, 0x8C}, {0x85, 0x8C},
    {0x85, 0x8C, 0x8B}, {0x85, 0x8C, 0x8B, 0x99}, {0x85, 0x8C, 0x8B, 0x99, 0x84}, {0x85, 0x8E}, {0x85, 0x8E, 0x84},
    {0x85, 0x8E, 0x8B}, {0x85, 0x99}, {0x85, 0x99, 0x81}, {0x85, 0x99, 0x84}, {0x85, 0x99, 0x8B}, {0x85, 0x99, 0x8C},
    {0x85, 0x99, 0x8E}, {0x85, 0x99, 0x8E, 0x84}, {0x8B}, {0x8B, 0x81}, {0x8B, 0x99}, {0x8B, 0x99, 0x81},
    {0x8B, 0x99, 0x84}, {0x8B, 0x99, 0x8C}, {0x8B, 0x99, 0x8E}, {0x8C}, {0x8C, 0x8B}, {0x8C, 0x8B, 0x99},
    {0x8C, 0x8B, 0x99, 0x81}, {0x8C, 0x8B, 0x99, 0x84}, {0x8E}, {0x8E, 0x84}, {0x8E, 0x8B}, {0x99}, {0x99, 0x81},
    {0x99, 0x84}, {0x99, 0x8B}, {0x99, 0x8B, 0x99}, {0x99, 0x8C}, {0x99, 0x8E}, {0x99, 0x8E, 0x84},
};

// A combination of up to 5 letters as one number, its letters big-endian
// and zero padded: the numbers keep the byte-string order of the table.
constexpr uint64_t HePackPrefix(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < 5; ++i) v = v << 8 | (i < n ? p[i] : 0u);
    return v;
}

struct HePackedPrefixes {
    uint64_t values[50] = {};
};

constexpr HePackedPrefixes kHePackedPrefixes = [] {
    HePackedPrefixes t{};
    for (size_t i = 0; i < 50; ++i) t.values[i] = HePackPrefix(kHePrefixCombinations[i], 5);
    return t;
}();

static_assert([] {
    for (size_t i = 1; i < 50; ++i) {
        if (kHePackedPrefixes.values[i - 1] >= kHePackedPrefixes.values[i]) return false;
    }
    return true;
}());

// True when the n letters at p are one of the valid combinations.
inline bool HeIsPrefixCombination(const uint8_t* p, size_t n) {
    if (n > 5) return false;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == 0) return false;
    }
    const uint64_t v = HePackPrefix(p, n);
    size_t lo = 0;
    size_t hi = 50;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (kHePackedPrefixes.values[mid] < v) lo = mid + 1;
        else hi = mid;
    }
    return lo < 50 && kHePackedPrefixes.values[lo] == v;
}

// The combinations as a trie: the combination that one more prefix letter
// makes of combination s is kHePrefixSteps.next[s][HePrefixLetterIndex of
// the letter], or kHeNoCombination when that is none of them.
constexpr uint8_t kHeNoCombination = 0xFF;
struct HePrefixSteps {
    uint8_t next[50][8] = {};
};

constexpr HePrefixSteps kHePrefixSteps = [] {
    HePrefixSteps t{};
    for (auto& row : t.next) {
        for (uint8_t& v : row) v = kHeNoCombination;
    }
    for (size_t s = 0; s < 50; ++s) {
        const size_t n = HeSuffixLength(kHePrefixCombinations[s]);
        for (size_t u = 0; u < 50; ++u) {
            const uint8_t* longer = kHePrefixCombinations[u];
            if (HeSuffixLength(longer) != n + 1) continue;
            bool extends = true;
            for (size_t i = 0; i < n; ++i) extends = extends && longer[i] == kHePrefixCombinations[s][i];
            if (!extends) continue;
            for (int l = 0; l < 8; ++l) {
                if (kHePrefixLetters[l] == longer[n]) t.next[s][l] = static_cast<uint8_t>(u);
            }
        }
    }
    return t;
}();

// The combination that `letter` after combination s makes, or
// kHeNoCombination (HeIsPrefixCombination of the longer prefix, one step).
inline uint8_t HePrefixStep(uint8_t s, uint8_t letter) {
    const int l = HePrefixLetterIndex(letter);
    return s < 50 && l >= 0 ? kHePrefixSteps.next[s][l] : kHeNoCombination;
}

}  // namespace nlp

#endif  // NLP_MORPH_HE_KEY_H
