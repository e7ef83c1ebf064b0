// The Hebrew speller's second-chance analysis over the root-and-pattern
// data (he_roots.h): a word the lexicon lookup did not settle is split into
// prefix, stem and suffix with the short suffixes, then rewritten at its
// boundaries (a root letter shared with the suffix, a doubled tav, the
// hitpael metathesis and the assimilated tav) and split again, and last
// split with the long suffixes. HeSecondChance (he_second_chance.cpp) runs
// it for the analysing check and the suggestion's candidate check.
#include <algorithm>
#include <cstring>

#include "morph/he_roots.h"

namespace nlp {

namespace {

constexpr uint8_t kAlef = 0x80, kDalet = 0x83, kHe = 0x84, kVav = 0x85, kZayin = 0x86, kTet = 0x88;
constexpr uint8_t kYod = 0x89, kMem = 0x8E, kNun = 0x90, kSamekh = 0x91, kTsadi = 0x96, kShin = 0x99;
constexpr uint8_t kTav = 0x9A, kSpace = ' ';

// One split with its affix lists and root records.
struct State {
    HeRootSplit split;
    HeAffixList prefixes, suffixes;
    HeRootRange roots;
};

bool OneOf(uint8_t letter, std::initializer_list<uint8_t> set) {
    return std::find(set.begin(), set.end(), letter) != set.end();
}

// Inserts `letter` at `at` of the work copy; false when it is full.
bool Insert(HeRootSplit& split, size_t at, uint8_t letter) {
    if (split.length + 2 > kHeWorkSize) return false;
    std::memmove(split.word + at + 1, split.word + at, split.length - at + 1);
    split.word[at] = letter;
    ++split.length;
    return true;
}

// Splits the work copy with `table`'s suffixes and the longest prefix
// before them; answers HeFindRootRecords' status.
uint16_t SplitAffixes(const HeRootData& data, int table, State& s) {
    HeRootSplit& split = s.split;
    size_t start = 0, suffix = 0, prefix = 0;
    HeLongestSuffix(data, split.word, split.length, &start, &suffix, &s.suffixes, table);
    HeLongestPrefix(data, split.word, start, &prefix, &s.prefixes);
    split.prefix = prefix;
    split.stem = start - prefix;
    split.suffix = suffix;
    s.roots = HeRootRange{};
    return HeFindRootRecords(data, split, &s.roots);
}

// The prefix recomputed as the longest listed one before the suffix.
void RecomputePrefix(const HeRootData& data, State& s) {
    const size_t end = s.split.suffixStart();
    size_t prefix = 0;
    HeLongestPrefix(data, s.split.word, end, &prefix, &s.prefixes);
    s.split.prefix = prefix;
    s.split.stem = end - prefix;
}

uint16_t LongSuffix(const HeRootData& data, const HeCommand& command, State s, int mode, HeRootSink& sink) {
    const uint16_t found = SplitAffixes(data, kHeLongSuffixes, s);
    if (found == 1) return kHeNotFound;
    if (found != 0) return found;
    return HeMatchAffixes(data, command, s.split, s.prefixes, s.suffixes, mode, 1, s.roots, sink);
}

uint16_t Match(const HeRootData& data, const HeCommand& command, const State& s, int mode, int table,
               HeRootSink& sink) {
    return HeMatchAffixes(data, command, s.split, s.prefixes, s.suffixes, mode, table, s.roots, sink);
}

// A suffix tav, tav yod, tav mem, tav nun, nun vav or nun he whose first
// letter ends a root of the list: the letter is doubled, ending the stem and
// beginning the suffix.
bool ShareSuffixLetter(State& s) {
    HeRootSplit& split = s.split;
    const uint8_t* suffix = split.word + split.suffixStart();
    const bool listed = (split.suffix == 1 && suffix[0] == kTav) ||
                        (split.suffix == 2 && ((suffix[0] == kTav && OneOf(suffix[1], {kYod, kMem, kNun})) ||
                                               (suffix[0] == kNun && OneOf(suffix[1], {kVav, kHe}))));
    if (!listed) return false;
    bool shared = false;
    for (const uint8_t* r = s.roots.start; r != nullptr && r + kHeRootRecordSize <= s.roots.end && !shared;
         r += kHeRootRecordSize) {
        shared = (r[3] == kSpace ? r[2] : r[3]) == suffix[0];
    }
    if (!shared || !Insert(split, split.suffixStart(), suffix[0])) return false;
    ++split.stem;
    return true;
}

// A prefix of two letters or more ending in tav after nun, tav, yod, alef,
// he or mem: the stem gets a tav at its start.
bool DoubleTav(State& s) {
    HeRootSplit& split = s.split;
    const size_t k = split.prefix;
    if (k < 2 || split.word[k - 1] != kTav || !OneOf(split.word[k - 2], {kNun, kTav, kYod, kAlef, kHe, kMem})) return false;
    if (!Insert(split, k, kTav)) return false;
    ++split.stem;
    return true;
}

// The hitpael metathesis undone: a stem (after one leading yod) beginning
// with zayin dalet, samekh tav, tsadi tet or shin tav begins with tav and the
// sibilant again; a stem beginning with tav after a prefix ending in shin
// swaps the two.
bool UndoMetathesis(const HeRootData& data, State& s) {
    HeRootSplit& split = s.split;
    if (split.prefix == 0) return false;
    uint8_t* w = split.word;
    size_t at = split.stemStart();
    if (at < split.suffixStart() && w[at] == kYod) ++at;
    bool applied = false;
    if (at + 1 < split.suffixStart()) {
        const uint8_t a = w[at], b = w[at + 1];
        if ((a == kZayin && b == kDalet) || (a == kSamekh && b == kTav) || (a == kTsadi && b == kTet) ||
            (a == kShin && b == kTav)) {
            w[at] = kTav;
            w[at + 1] = a;
            applied = true;
        }
    }
    if (!applied && split.stem > 0 && w[split.stemStart()] == kTav && w[split.prefix - 1] == kShin) {
        std::swap(w[split.prefix - 1], w[split.prefix]);
        applied = true;
    }
    if (applied) RecomputePrefix(data, s);
    return applied;
}

// A stem beginning with dalet or tet (or yod and one of them) after a prefix
// ending in nun, tav, yod, alef, he or mem: the yod joins the prefix and a
// tav is put back after it.
bool RestoreAssimilatedTav(const HeRootData& data, State& s) {
    HeRootSplit& split = s.split;
    if (split.prefix == 0 || split.stem == 0) return false;
    const uint8_t* stem = split.word + split.stemStart();
    const bool yod = stem[0] == kYod && split.stem >= 2;
    const uint8_t first = yod ? stem[1] : stem[0];
    if (first != kDalet && first != kTet) return false;
    if (!OneOf(split.word[split.prefix - 1], {kNun, kTav, kYod, kAlef, kHe, kMem})) return false;
    const size_t at = split.prefix + (yod ? 1 : 0);
    if (!Insert(split, at, kTav)) return false;
    split.prefix = at;
    split.stem = split.stem - (yod ? 1 : 0) + 1;
    RecomputePrefix(data, s);
    return true;
}

}  // namespace

uint16_t HeRunSecondChance(const HeRootData& data, const HeCommand& command, const uint8_t* word, size_t length,
                           HeRootSink& sink) {
    if (word == nullptr || length == 0 || length + 3 > kHeWorkSize) return kHeNotFound;
    const uint16_t m = command.mode;
    State first;
    std::memcpy(first.split.word, word, length);
    first.split.word[length] = 0;
    first.split.length = length;
    first.split.input = word;
    first.split.inputLength = length;
    const uint16_t found = SplitAffixes(data, kHeShortSuffixes, first);
    if (found != 0 && found != 1) return found;

    uint16_t a = kHeNotFound;
    bool longTable = true;
    if (found == 0) {
        uint16_t s1 = Match(data, command, first, 0, 0, sink);
        if (HeIsFinal(m, s1)) return s1;

        State s = first;
        if (ShareSuffixLetter(s)) {
            const uint16_t status = Match(data, command, s, 1, 0, sink);
            s1 = std::min(s1, status);
            if (HeIsFinal(m, status)) return s1;
        }

        s = first;
        uint16_t s3 = kHeNotFound;
        bool rewritten = false;
        if (RestoreAssimilatedTav(data, s)) {
            s3 = Match(data, command, s, 2, 0, sink);
            rewritten = true;
        } else if (DoubleTav(s)) {
            s3 = Match(data, command, s, 3, 0, sink);
            rewritten = true;
        }
        if (rewritten && s3 != kHeNotFound) return std::min(s3, s1);

        const uint16_t s4 = LongSuffix(data, command, first, 0, sink);
        a = std::min(s4, s1);
        if (m == 1 && a != kHeNotFound) return a;
        if (m == 2 && a == kHeFound) return a;
        longTable = false;
    }

    State s = first;
    if (UndoMetathesis(data, s)) {
        const uint16_t rootsFound = HeFindRootRecords(data, s.split, &s.roots);
        if (rootsFound != 0 && rootsFound != 1) return rootsFound;
        uint16_t status = kHeNotFound;
        if (rootsFound == 1) {
            status = LongSuffix(data, command, s, 2, sink);
            if (status == kHeSeekFailed || status == kHeReadFailed) return status;
        } else {
            status = Match(data, command, s, 2, 0, sink);
            a = std::min(a, status);
            if (HeIsFinal(m, status)) return a;
            if (!ShareSuffixLetter(s)) {
                status = LongSuffix(data, command, s, 2, sink);
                if (status == kHeSeekFailed || status == kHeReadFailed) return status;
            } else {
                status = Match(data, command, s, 2, 0, sink);
            }
        }
        a = std::min(a, status);
    }

    if (longTable) {
        s = first;
        const uint16_t longFound = SplitAffixes(data, kHeLongSuffixes, s);
        if (longFound == 0) return std::min(a, Match(data, command, s, 0, 1, sink));
        if (longFound != 1) return longFound;
    }
    return a;
}

}  // namespace nlp
