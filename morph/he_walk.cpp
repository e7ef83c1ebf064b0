// The Hebrew speller's entry walk: HeCheckEntries walks a sub-range's
// entries from the lookup's position (he_lookup.cpp) while their first
// text letter is the search letter, reads each entry (format in
// he_engine.h; every length within the entry, a distance of 0 ends the
// walk) and runs the checker of its class family (he_nouns.cpp,
// he_verbs.cpp, he_entries.cpp) when the prefix and the word's ending let
// the family run and one of the entry's forms can meet the rest of the
// word at all (the families' reach, he_forms.h). The walk's state after it
// ends (the entry state of the last entry it came to) is the same whether
// an entry was checked or passed over.
#include <array>
#include <atomic>
#include <cstring>

#include "morph/he_engine.h"
#include "morph/he_forms.h"
#include "morph/he_index.h"

namespace nlp {

namespace {

// Reads the entry at `position` into the entry state; false when it does
// not fit in the sub-range (the fields read up to there are kept).
bool ReadEntry(HeContext& c, uint32_t position, uint16_t variant) {
    const HeLookup& k = c.lookup;
    if (position + 3 > k.subrangeEnd) return false;
    const uint8_t* e = k.entries + position;
    const uint32_t distance = e[0];
    if (distance < 3 || position + distance > k.entriesSize) return false;
    HeEntryState& s = c.entry;
    s.position = position;
    s.variant = variant;
    s.classCode = e[1];
    s.formKind = static_cast<uint8_t>(e[2] >> 5);
    s.textLength = e[2] & 31u;
    s.text = e + 3;
    uint32_t at = 3 + s.textLength;
    if (at > distance) return false;
    if (s.formKind != 0) {
        if (at + 1 > distance) return false;
        s.baseLength = e[at];
        s.base = e + at + 1;
        at += 1 + s.baseLength;
        if (at > distance) return false;
    } else {
        s.base = s.text;
        s.baseLength = s.textLength;
    }
    s.forms = e + at;
    s.formsEnd = e + distance;
    return true;
}

// The condition under which each class's family runs, as one of these
// rules; a rule's bit in the mask FamilyRules makes for a split says it
// holds. E is the ending flag, K 0 after mem, bet or lamed and kaf, N6 a
// prefix outside P6, A the article flag.
enum FamilyRule : uint8_t {
    kNever,
    kNounNine,           // E = 1, or K = 1
    kNounTenEighty,      // E = 0
    kNounWithArticle,    // E = 0, K = 1 and A = 1
    kAfterPrefix,        // E = 0 and K = 1: nouns, verbs, 146, 171-175
    kPlainEnding,        // E = 1 and K = 1
    kInSixSets,          // E = 0 and N6 = 0
    kKafPrefix,          // E = 0 and the prefix kaf or vav kaf
    kAnyPrefix,          // E = 0
    kNoPrefix,           // E = 0 and no prefix
    kArticle,            // E = 0 and A = 1
    kNotAfterMem,        // E = 0 and a prefix not ending in mem
    kInFour,             // E = 0 and the prefix in P4
    kNoneOrVav,          // E = 0 and no prefix or vav
    kInTenNotBet,        // E = 0, the prefix in P10 and not ending in bet
    kInTen,              // E = 0 and the prefix in P10
};

constexpr std::array<uint8_t, 256> kRules = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned cls = 1; cls <= 105; ++cls) t[cls] = kAfterPrefix;
    t[9] = kNounNine;
    t[10] = t[80] = kNounTenEighty;
    t[12] = t[16] = t[17] = t[86] = t[87] = kNounWithArticle;
    for (unsigned cls = 111; cls <= 129; ++cls) t[cls] = kAfterPrefix;
    for (unsigned cls = 131; cls <= 135; ++cls) t[cls] = kInSixSets;
    t[136] = kKafPrefix;
    for (unsigned cls = 141; cls <= 145; ++cls) t[cls] = kAnyPrefix;
    t[146] = kAfterPrefix;
    t[151] = t[184] = t[191] = kNoPrefix;
    t[152] = t[162] = t[181] = t[194] = kInSixSets;
    t[153] = t[183] = kArticle;
    t[154] = kNotAfterMem;
    t[155] = kAnyPrefix;
    t[161] = t[201] = t[193] = kInFour;
    for (unsigned cls = 171; cls <= 175; ++cls) t[cls] = kAfterPrefix;
    for (unsigned cls = 176; cls <= 180; ++cls) t[cls] = kPlainEnding;
    t[182] = t[192] = kNoneOrVav;
    t[202] = kInTenNotBet;
    t[203] = kInTen;
    t[211] = t[212] = kInSixSets;
    return t;
}();

// The rules that hold for a split with prefix p.
constexpr uint32_t FamilyRules(int e, bool article, const Prefix& p) {
    const int k = p.length >= 2 && p.letters[p.length - 1] == kHeKaf &&
                          (p.letters[p.length - 2] == kHeMem || p.letters[p.length - 2] == kHeBet ||
                           p.letters[p.length - 2] == kHeLamed)
                      ? 0
                      : 1;
    const int n6 = p.length > 0 && !HeInP6(p) ? 1 : 0;
    uint32_t m = 0;
    auto set = [&](FamilyRule rule, bool holds) {
        if (holds) m |= 1u << rule;
    };
    set(kNounNine, e == 1 || k == 1);
    set(kPlainEnding, e == 1 && k == 1);
    if (e == 0) {
        set(kNounTenEighty, true);
        set(kNounWithArticle, k == 1 && article);
        set(kAfterPrefix, k == 1);
        set(kInSixSets, n6 == 0);
        set(kKafPrefix, p.Is({kHeKaf}) || p.Is({kHeVav, kHeKaf}));
        set(kAnyPrefix, true);
        set(kNoPrefix, p.length == 0);
        set(kArticle, article);
        set(kNotAfterMem, !p.EndsIn(kHeMem));
        set(kInFour, HeInP4(p));
        set(kNoneOrVav, p.length == 0 || p.Is({kHeVav}));
        const bool ten = HeInP10(p);
        set(kInTenNotBet, ten && !p.EndsIn(kHeBet));
        set(kInTen, ten);
    }
    return m;
}

// FamilyRules of every prefix combination (he_key.h), by ending flag and
// article flag.
constexpr struct SplitRules {
    uint32_t rules[50][2][2] = {};
} kSplitRules = [] {
    SplitRules t{};
    for (size_t s = 0; s < 50; ++s) {
        const Prefix p{kHePrefixCombinations[s], HeSuffixLength(kHePrefixCombinations[s])};
        for (int e = 0; e < 2; ++e) {
            for (int a = 0; a < 2; ++a) t.rules[s][e][a] = FamilyRules(e, a == 1, p);
        }
    }
    return t;
}();

constexpr std::array<HeFormReach, 256> kReach = [] {
    std::array<HeFormReach, 256> t{};
    for (unsigned cls = 0; cls < 256; ++cls) t[cls] = HeClassFormReach(cls);
    return t;
}();

bool SameLetters(const uint8_t* a, const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Whether the form of n letters at f can meet R (rn letters at r) as
// `reach` lets a checker lay it, R's length within `window` of the form's
// (`whole`: only as all of R).
bool Meets(const uint8_t* f, size_t n, const uint8_t* r, size_t rn, const HeFormReach& reach, bool whole,
           const HeFormWindow& window) {
    if (whole) return n == rn && SameLetters(f, r, n);
    if (rn + window.shorter < n || rn > n + window.longer) return false;
    const size_t k = HeNeededLetters(reach, f, n);
    if (k <= rn && SameLetters(f, r, k)) return true;
    if (reach.shifted && rn > n && r[0] == kHeYod && SameLetters(f, r + 1, n)) return true;
    if (reach.fromSecond) {
        const size_t k2 = n > 3 ? n - 3 : 0;
        if (k2 == 0 || (k2 <= rn && SameLetters(f + 1, r, k2))) return true;
    }
    return false;
}

// Whether a form of the entry of `distance` bytes at x (text of n letters,
// form kind `kind`, not 2) can meet R: its text, and under a vav or yod
// variant its alternative forms too (the forms HeNextForm gives).
bool MayMeet(const uint8_t* x, uint32_t n, uint32_t kind, uint32_t distance, uint16_t variant, const uint8_t* r,
             size_t rn, const HeFormReach& reach, bool whole, const HeFormWindow& window) {
    if (Meets(x + 3, n, r, rn, reach, whole, window)) return true;
    if (variant == kHeFound) return false;
    uint32_t at = 3 + n;
    if (kind != 0) at += 1 + x[at];
    while (at < distance) {
        const uint32_t m = x[at++];
        if (m > distance - at) break;
        if (Meets(x + at, m, r, rn, reach, whole, window)) return true;
        at += m;
    }
    return false;
}

uint16_t CheckFamily(HeContext& c, unsigned cls) {
    if (InRange(cls, kHeNounClasses)) return HeCheckNoun(c);
    if (InRange(cls, kHeVerbClasses)) return HeCheckVerbForms(c);
    if (InRange(cls, kHeObjectSuffixClasses)) return HeCheckObjectSuffixForms(c);
    if (InRange(cls, kHeParticipleClasses)) return HeCheckParticipleForms(c);
    if (InRange(cls, kHeFixedFormClasses)) return HeCheckFixedForm(c);
    return HeCheckPlainForms(c);
}

#ifdef NLP_TEST_HOOKS
std::atomic<bool> g_formPreCheck{true};
bool FormPreCheck() { return g_formPreCheck.load(std::memory_order_relaxed); }
#else
constexpr bool FormPreCheck() { return true; }
#endif

bool Recorded(const HeContext& c, uint32_t position) {
    for (uint16_t i = 0; i < c.recordedCount; ++i) {
        if (c.recorded[i] == position) return true;
    }
    return false;
}

// What every entry of one walk is tested against: the family rules that
// hold for the split, and R.
struct WalkSetup {
    uint16_t mode = 0;
    bool noSuffix = false;  // the word has no suffix reading
    uint8_t wholeFlags = 0;  // the HeWalkEntry flags that make an entry's forms all of R for the word
    const HeFormWindow* windows = nullptr;  // by family (the lookup's)
    uint32_t rules = 0;
    const uint8_t* r = nullptr;
    size_t rn = 0;
};

// What every walk of the word shares.
WalkSetup SetUpWord(const HeContext& c) {
    const HeLookup& k = c.lookup;
    WalkSetup w;
    w.mode = k.command->mode;
    w.noSuffix = k.suffix.kind == kHeNoSuffix;
    w.wholeFlags = static_cast<uint8_t>(kHeWalkExact | (w.noSuffix ? kHeWalkWholeWithoutSuffix : 0));
    w.windows = k.windows;
    w.r = RestAfterFirst(c);
    w.rn = RestAfterFirstLength(c);
    return w;
}

WalkSetup SetUp(const HeContext& c) {
    const HeLookup& k = c.lookup;
    WalkSetup w = SetUpWord(c);
    w.rules = FamilyRules(k.command->endingFlag, k.suffix.article == 1, PrefixOf(c));
    return w;
}

// The same for a split whose prefix is the lookup's prefix combination.
WalkSetup SetUpSplit(const HeContext& c) {
    const HeLookup& k = c.lookup;
    WalkSetup w = SetUpWord(c);
    w.rules = kSplitRules.rules[k.prefixState][k.command->endingFlag != 0][k.suffix.article == 1];
    return w;
}

// Whether the walk checks the entry of class `cls` and form kind `kind` at
// `at` before its forms are looked at: its family runs, and a variant
// neither reaches a coded entry nor one already recorded for the word
// (unless through a doubled vav read as one).
bool MayCheck(const HeContext& c, const WalkSetup& w, unsigned cls, uint32_t kind, uint32_t at, uint16_t variant) {
    if ((w.rules >> kRules[cls] & 1u) == 0) return false;
    if (variant != kHeReserved) return true;
    return kind != 2 && (c.lookup.split.doubledVav != 0 || !Recorded(c, at));
}

const HeFormWindow& WindowOf(const WalkSetup& w, unsigned cls) {
    return w.windows[static_cast<size_t>(kReach[cls].family)];
}

// Whether forms of class `cls` can only be all of R for this word.
bool Whole(const WalkSetup& w, unsigned cls) {
    return kReach[cls].exact || (w.noSuffix && kReach[cls].wholeWithoutSuffix);
}

// The letters of R from the start, four of them big-endian and zero
// padded, as the lookup index keeps the texts' beginnings.
uint32_t HeadOf(const uint8_t* r, size_t rn) {
    // R's letters where there are (r[0] is always readable: R, or the
    // word's end), without a branch for each.
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t in = i < rn ? 1u : 0u;
        v = v << 8 | (r[i * in] & (0u - in));
    }
    return v;
}


}  // namespace

uint16_t HeCheckEntries(HeContext& c, uint32_t position, uint16_t variant) {
    HeLookup& k = c.lookup;
    const HeWordSplit& s = k.split;
    const WalkSetup w = SetUp(c);
    uint16_t best = kHeNotFound;
    uint32_t at = position;
    // The last entry come to when it was passed over unread (the entry
    // state is left with it, as if it had been read).
    bool unread = false;
    uint32_t last = 0;
    while (!HeIsFinal(w.mode, best) && at < k.subrangeEnd) {
        // The bounds ReadEntry checks, without reading; an entry that
        // breaks them, or whose first letter is another, is read (as far
        // as it goes, over the last one come to) and ends the walk.
        const uint8_t* x = k.entries + at;
        bool fits = at + 3 <= k.subrangeEnd;
        const uint32_t distance = fits ? x[0] : 0;
        const uint32_t n = fits ? x[2] & 31u : 0;
        const uint32_t kind = fits ? x[2] >> 5u : 0;
        fits = fits && distance >= 3 && at + distance <= k.entriesSize && 3 + n <= distance;
        if (fits && kind != 0) fits = 4 + n <= distance && 4 + n + x[3 + n] <= distance;
        if (!fits || (n > 0 ? x[3] : 0) != s.searchLetter) {
            if (unread) ReadEntry(c, last, variant);
            ReadEntry(c, at, variant);
            unread = false;
            break;
        }
        const unsigned cls = x[1];
        bool check = MayCheck(c, w, cls, kind, at, variant);
        if (check && kind != 2 && FormPreCheck()) {
            check = MayMeet(x, n, kind, distance, variant, w.r, w.rn, kReach[cls], Whole(w, cls), WindowOf(w, cls));
        }
        if (check) {
            ReadEntry(c, at, variant);
            const uint16_t answer = CheckFamily(c, cls);
            if (answer < best) best = answer;
            unread = false;
        } else {
            unread = true;
            last = at;
        }
        at += distance;
    }
    if (unread) ReadEntry(c, last, variant);
    return best;
}

namespace {

// Whether the walk of a group checks entry d (which its first test did not
// pass over): the rest of MayCheck and MayMeet, from what the index keeps
// of the entry and, for its alternative forms and the reaches beyond the
// text's beginning, the entry itself.
bool ChecksEntry(const HeContext& c, const WalkSetup& w, const HeWalkEntry& d, uint16_t variant) {
    const uint32_t at = d.position;
    const uint32_t kind = d.flags & kHeWalkKindMask;
    if (!MayCheck(c, w, d.classCode, kind, at, variant)) return false;
    if (kind == 2) return true;
    const uint8_t* x = c.lookup.entries + at;
    const unsigned cls = d.classCode;
    const bool whole = (d.flags & w.wholeFlags) != 0;
    const HeFormWindow& window = WindowOf(w, cls);
    if (((d.flags & kHeWalkSpecial) != 0 && !whole) || variant != kHeFound) {
        return MayMeet(x, d.textLength, kind, x[0], variant, w.r, w.rn, kReach[cls], whole, window);
    }
    // As written (the first test laid the text's first letters, up to
    // four, on R already).
    const size_t n = d.textLength;
    if (whole) return n == w.rn && SameLetters(x + 3, w.r, n);
    const size_t needed = d.needed;
    return needed <= w.rn && w.rn + window.shorter >= n && w.rn <= n + window.longer &&
           (needed <= 4 || SameLetters(x + 3 + 4, w.r + 4, needed - 4));
}

}  // namespace

uint16_t HeCheckGroup(HeContext& c, const HeWalkGroup& group, uint16_t variant) {
    const WalkSetup w = SetUpSplit(c);
    const uint32_t head = HeadOf(w.r, w.rn);
    // Under a variant R's first two letters (every entry has the bit of
    // any pair when it must be tested whatever they are).
    const uint16_t pair = static_cast<uint16_t>(kHeAnyPair | (w.rn >= 2 ? HeWalkPair(w.r[0], w.r[1]) : 0));
    const HeWalkEntry* const first = c.lookupIndex->entries + group.first;
    const HeWalkEntry* const end = first + group.count;
    const HeWalkEntry* checked = nullptr;  // the last entry checked
    uint16_t best = kHeNotFound;
    bool final = false;
    const HeWalkEntry* d = first;
    // Checks d; true when the walk ends there.
    auto check = [&] {
        ReadEntry(c, d->position, variant);
        const uint16_t answer = CheckFamily(c, d->classCode);
        if (answer < best) best = answer;
        checked = d++;
        final = HeIsFinal(w.mode, best);
        return final;
    };
    // First what passes over most entries: as written, the text's first
    // letters R must begin with; under a variant, the pairs of its forms.
    if (variant == kHeFound) {
        while (d < end) {
            if (((head & d->mask) ^ d->head) == 0 && ChecksEntry(c, w, *d, variant)) {
                if (check()) break;
            } else {
                ++d;
            }
        }
    } else {
        while (d < end) {
            if ((d->pairs & pair) != 0 && ChecksEntry(c, w, *d, variant)) {
                if (check()) break;
            } else {
                ++d;
            }
        }
    }
    // The entry state is left with the last entry come to: read unless it
    // was checked, and the entry that ends the walk over it.
    const HeWalkEntry* lastSeen = d > first ? d - 1 : nullptr;
    if (lastSeen != nullptr && lastSeen != checked) ReadEntry(c, lastSeen->position, variant);
    if (!final && group.end != kHeNoEntry) ReadEntry(c, group.end, variant);
    return best;
}

#ifdef NLP_TEST_HOOKS
void HeEnableFormPreCheckForTest(bool enabled) { g_formPreCheck.store(enabled, std::memory_order_relaxed); }
#endif

}  // namespace nlp
