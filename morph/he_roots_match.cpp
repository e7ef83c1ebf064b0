// Matching one split of a Hebrew word against the root-and-pattern data
// (he_roots.h): every pair of prefix and suffix analyses whose kinds agree
// and whose affix codes merge tries the root records of the stem's
// skeleton; a root whose pattern turns the stem into it gives a reading,
// whose written form is rebuilt from the pattern and the affixes. The
// second-chance analysis (he_second_chance.cpp) calls HeMatchAffixes.
#include <algorithm>
#include <cstring>

#include "morph/he_roots.h"

namespace nlp {

namespace {

// Single-byte letter codes in the order of DOS code page 862. Kaf, mem, nun and tsadi are the
// regular forms, so a final form in the word equals none of them.
constexpr uint8_t kAlef = 0x80, kBet = 0x81, kDalet = 0x83, kHe = 0x84, kVav = 0x85, kZayin = 0x86;
constexpr uint8_t kTet = 0x88, kYod = 0x89, kKaf = 0x8B, kLamed = 0x8C, kMem = 0x8E, kNun = 0x90;
constexpr uint8_t kSamekh = 0x91, kTsadi = 0x96, kShin = 0x99, kTav = 0x9A, kSpace = ' ';
// A row of section 10 holds seven cells, indexed by stem length - 1, so stems of 1 to 6 letters
// stay within their row.
constexpr size_t kMaxStem = 6;
// Kind 6 with column 19 and stem length 6 gives cell (19 + 120) x 7 + 5 = 978, still inside the
// 980 cells. A larger kind would index past them.
constexpr uint8_t kMaxPrefixKind = 6;
constexpr uint8_t kAnyPrefixKind = 7;  // a suffix kind that agrees with every prefix kind

// With n = 0 the answer is false, so an empty prefix counts as having no bet and no lamed.
bool Has(const uint8_t* letters, size_t n, uint8_t letter) { return std::memchr(letters, letter, n) != nullptr; }
bool OneOf(uint8_t letter, std::initializer_list<uint8_t> set) {
    return std::find(set.begin(), set.end(), letter) != set.end();
}

// A root's last letter: its fourth, or its third before a space.
uint8_t RootLast(const uint8_t* root) { return root[3] == kSpace ? root[2] : root[3]; }

// The prefix lists of one HeMatchAffixes call, by prefix length.
struct PrefixCache {
    HeAffixList lists[kHeWorkSize + 1];
    // Tells a length already looked up without success from one not yet looked up, since both have
    // an empty list.
    bool known[kHeWorkSize + 1] = {};
};

// Length alone can serve as the key because every prefix starts at word[0] and the word does not
// change during one HeMatchAffixes call. The outer split and its copies therefore share one cache.
HeAffixList PrefixListOf(const HeRootData& data, const HeRootSplit& split, PrefixCache& cache, size_t length) {
    if (!cache.known[length]) {
        bool listed = false;
        // HeAffixListOf takes 1 to 9 letters, so the empty prefix has to come from sub-list 0.
        // Whether a prefix is listed is ignored: listed without an analysis list counts the same
        // as not listed.
        cache.lists[length] = length == 0 ? HeEmptyAffixList(data, kHePrefixes)
                                          : HeAffixListOf(data, kHePrefixes, split.word, length, &listed);
        cache.known[length] = true;
    }
    return cache.lists[length];
}

// Moves prefix letters into the stem until the shorter prefix has an
// analysis list; none when it runs out.
HeAffixList ShortenPrefix(const HeRootData& data, HeRootSplit& split, PrefixCache& cache) {
    // Prefix 3, stem 3 becomes 2 and 4, and then 1 and 5 if the two-letter prefix has no list. The
    // empty prefix is tried last; a split that already has none answers an empty list at once,
    // which ends the caller's loop.
    while (split.prefix > 0) {
        --split.prefix;
        // Prefix plus stem stays constant, so the suffix does not move.
        ++split.stem;
        const HeAffixList list = PrefixListOf(data, split, cache, split.prefix);
        if (list) return list;
    }
    return HeAffixList{};
}

// Moves suffix letters into the stem until the shorter suffix has an
// analysis list; none when it runs out.
HeAffixList ShortenSuffix(const HeRootData& data, HeRootSplit& split, int table) {
    // `table` is the matching's own number (0 short, 1 long), not a HeAffixTable value; passed on
    // unchanged, 0 would select the prefixes.
    const int affixes = table == 0 ? kHeShortSuffixes : kHeLongSuffixes;
    while (split.suffix > 0) {
        --split.suffix;
        // The growing stem moves suffixStart() one letter right, so what is left is the tail of
        // the old suffix: prefix 1, stem 3, suffix 2 starts its suffix at 4, then at 5 with one
        // letter.
        ++split.stem;
        bool listed = false;
        const HeAffixList list = split.suffix == 0
                                     ? HeEmptyAffixList(data, affixes)
                                     : HeAffixListOf(data, affixes, split.word + split.suffixStart(), split.suffix, &listed);
        if (list) return list;
    }
    return HeAffixList{};
}

// The he and nun rules of prefix kind 4: a prefix of two or more letters
// with `letter` second to last and c4 '0', or of three or more with it third
// to last, yod second to last and c4 '1'.
bool PrefixRule(const HeRootSplit& split, uint8_t letter, uint8_t c4) {
    const size_t k = split.prefix;
    const uint8_t* w = split.word;
    // The length tests must come first, as they keep k - 2 and k - 3 from wrapping below zero. He
    // tav with c4 '0' fits for he, and so does he yod tav with c4 '1'.
    return (k >= 2 && w[k - 2] == letter && c4 == '0') || (k >= 3 && w[k - 3] == letter && w[k - 2] == kYod && c4 == '1');
}

// 0 when root record r may take the request's affixes, 1 when not.
int RootAllowed(const uint8_t* r, const HeMatchRequest& request, const HeRootSplit& split, int table) {
    // The tests below only refuse, with one exception: the long-suffix mask test can also accept
    // at once. A root that passes them all is allowed. The order matters around that exception,
    // because the tests after it are then skipped.
    const uint32_t p = request.prefixKind, column = r[4];
    const uint8_t* m = request.merged.c;
    const uint8_t c0 = m[0], c4 = m[4];
    const uint8_t* stem = split.word + split.stemStart();
    const uint8_t* suffix = split.word + split.suffixStart();
    const bool bet = Has(split.word, split.prefix, kBet);
    // A stem of one letter is accepted for these four letters only.
    if (split.stem == 1 && !OneOf(stem[0], {kZayin, kKaf, kTet, kNun})) return 1;
    if ((p == 4 || p == 6) && OneOf(static_cast<uint8_t>(column), {7, 15, 17}) && std::memcmp(m, "10110", 5) == 0) return 1;
    if (split.stem == 2 && p != 6 && (column <= 2 || (column >= 9 && column <= 12))) return 1;
    // Column 19 joins this group only for roots whose third letter is he.
    if (OneOf(static_cast<uint8_t>(column), {7, 14, 15, 17}) || (column == 19 && r[2] == kHe)) {
        // Only four characters are compared, so the fifth may be anything.
        if (split.suffix == 1 && suffix[0] == kHe && std::memcmp(m, "0321", 4) == 0) return 1;
        const bool vavTav = split.suffix >= 2 && suffix[0] == kVav && suffix[1] == kTav;
        // In these columns a code beginning with '4' needs a suffix that starts with vav tav.
        if (!vavTav && c0 == '4') return 1;
    }
    if (p == 4) {
        const bool heRule = PrefixRule(split, kHe, c4), nunRule = PrefixRule(split, kNun, c4);
        if (c0 == '0' && column == 18 && heRule) return 1;
        if (c0 == '0' && !OneOf(static_cast<uint8_t>(column), {13, 16, 18, 19}) && nunRule) return 1;
        // Together with the column 18 test above, the he rule refuses columns 16 and 18 for both
        // c0 '0' and c0 '3'. The nun rule below refuses the same two columns for c0 '2'.
        if (((c0 == '0' && column == 16) || (c0 == '3' && (column == 16 || column == 18))) && heRule) return 1;
        if (c0 == '2' && (column == 16 || column == 18) && nunRule) return 1;
    }
    if ((column == 3 || column == 8) && split.prefix >= 2 && split.word[split.prefix - 2] == kNun &&
        split.word[split.prefix - 1] == kYod && c0 < '2') {
        return 1;
    }
    // This looks at the start of the whole word, not of the prefix, so it also holds when he or
    // yod has moved into the stem.
    if ((column == 3 || column == 6 || column == 8) && p == 5 && split.length >= 2 && split.word[0] == kHe &&
        split.word[1] == kYod) {
        return 1;
    }
    // A root whose long-suffix mask lacks this kind is still taken when the prefix contains bet,
    // and then skips the remaining tests.
    if (table == 1 && (r[6] & (1u << p)) == 0) return bet ? 0 : 1;
    // The test reads the input, not the work copy, where UndoMetathesis may have put the tav back
    // before the sibilant. Input he shin tav, rewritten to he tav shin with prefix 2, has shin at
    // input[1] and passes; input he tav shin is refused for a shin root. The length check is
    // needed because the work copy can be longer than the input.
    if (p == 4 && split.prefix > 0 && split.prefix <= split.inputLength && split.input[split.prefix - 1] == kTav &&
        OneOf(r[0], {kSamekh, kZayin, kTsadi, kShin})) {
        return 1;
    }
    // The three parts add up to the work copy's length, so this is true exactly when a rewrite has
    // inserted a letter.
    const bool shorter = split.inputLength < split.prefix + split.stem + split.suffix;
    if (split.stem > 0 && (stem[0] == kTav || stem[0] == kNun) && RootLast(r) == stem[0] && shorter) return 1;
    if (shorter && p != 4 && c0 == '1') return 1;
    return 0;
}

// Lengths are compared first, so memcmp never reads past the shorter string.
bool SameStrings(const HePatternInstance& in, size_t a, size_t b) {
    return in.lengths[a] == in.lengths[b] && std::memcmp(in.strings[a], in.strings[b], in.lengths[a]) == 0;
}

// True when the pattern is refused for the request before it is laid over
// the stem.
bool PatternRefused(const HePatternInstance& in, const HeMatchRequest& request, uint32_t column,
                    const HeRootData& data, const HeRootSplit& split, int table) {
    const uint32_t p = request.prefixKind;
    const uint8_t* m = request.merged.c;
    const uint8_t c0 = m[0], c4 = m[4];
    // Tells whether the form to be written has the same pattern as the stem; several rules below
    // depend on it.
    const bool same = SameStrings(in, 0, 1);
    const uint8_t* s0 = in.strings[0];
    const size_t n0 = in.lengths[0];
    const bool bet = Has(split.word, split.prefix, kBet);
    const bool lamed = Has(split.word, split.prefix, kLamed);
    if (table == 1) {
        if (same && n0 >= 2 && s0[n0 - 2] == kVav && p == 0 &&
            (((c0 == '2' || c0 == '3') && column == 0) || (c0 == '4' && column <= 2))) {
            return true;
        }
        if ((column == 7 || column == 15) && (m[1] == '0' || m[1] == '3') && m[3] == '1' && c0 != '4') return true;
    }
    if (p == 0 && c0 == '4' && column == 5 && bet &&
        ((!same && n0 >= 2 && s0[1] == kVav) || (same && n0 >= 1 && s0[0] == kYod))) {
        return true;
    }
    // With long suffixes, kinds 1 and 4 survive only with c0 '4' and a bet in the prefix.
    if (table == 1 && (p == 1 || p == 4) && !(c0 == '4' && bet)) return true;
    if (table == 1 && c0 == '4') {
        const uint8_t* feature = HeFeatureCodeAt(data, request.featureCode);
        // A feature index outside section 5 gives null, and the two feature rules are then not
        // applied.
        if (feature != nullptr) {
            if ((p == 0 || p == 2 || p == 5) && feature[0] == '1' && split.suffix == 1 && !bet) return true;
            if (feature[0] == '1' && feature[2] == '1' && split.suffix == 2 && !lamed) return true;
        }
    }
    if (table == 1 && c0 != '4' && split.prefix > 0 && (p == 0 || p == 2 || p == 5)) {
        // q is the number of prefix letters left after taking off those that the kind and code
        // account for; the last one left must be vav, shin or kaf. Kind 0 with c0 '2', c4 '0' and
        // two prefix letters leaves q = 1 and tests word[0]. With c4 '1' q is 0 and nothing is
        // tested. It is signed because one letter less two gives -1.
        long q = static_cast<long>(split.prefix);
        if (p == 0 && c0 != '0' && c0 != '1' && c0 != '3') q -= c4 != '0' ? 2 : 1;
        if (p == 2 && c0 != '0' && c0 != '3') q -= 1;
        if (p == 5) q -= 1;
        if (q > 0 && !OneOf(split.word[q - 1], {kVav, kShin, kKaf})) return true;
    }
    if (table == 0 && p == 0 && c0 == '4') {
        if (n0 == 3 && in.lengths[1] == 4 && s0[0] != kAlef) return true;
        if (n0 == 4 && s0[1] == kVav) return true;
    }
    return false;
}

// Finds the next root record from *cursor that a pattern turns the stem
// into: 0 (request and instance filled, *cursor after the record) or 1.
int MatchRootPattern(const HeRootData& data, HeMatchRequest& request, const HeRootSplit& split, const uint8_t** cursor,
                     const uint8_t* end, HePatternInstance* instance, int table, uint32_t& steps) {
    // Each call yields at most one match, with the first fitting pattern of a root, and leaves the
    // cursor after that root so that the caller can go on. The request is overwritten on success,
    // so the caller must pass a fresh copy each time.
    const uint32_t p = request.prefixKind;
    // Roots and patterns share one step count, which the sink carries across calls, so the limit
    // covers the whole search. An incomplete record at the end of the range is not read.
    for (const uint8_t* r = *cursor; r + kHeRootRecordSize <= end && ++steps <= kHeRootStepLimit;
         r += kHeRootRecordSize) {
        const uint32_t column = r[4];
        // The column check keeps damaged records out of the cell table, and keeps 20, the "any"
        // filter, from being taken for a real column.
        if ((r[5] & (1u << p)) == 0 || column >= kHeAnyColumn) continue;
        if (request.column != kHeAnyColumn && request.column != column) continue;
        if (RootAllowed(r, request, split, table) != 0) continue;
        uint32_t first = 0, last = 0;
        if (!HePatternRange(data, p, column, split.stem, &first, &last)) continue;
        for (uint32_t i = first; i <= last && ++steps <= kHeRootStepLimit; ++i) {
            // A new candidate for each pattern, because a failed match may leave it partly filled.
            HePatternInstance candidate;
            uint32_t codeIndex = 0;
            HeAffixCode ignored{};
            if (!HeResolvePattern(data, i, &candidate, &codeIndex)) continue;
            // The pattern's own code must also be compatible with the affixes, but this merge is
            // dropped: the request keeps the code merged from prefix and suffix alone.
            if (!HeMergeCodes(HeAffixCodeAt(data, codeIndex), request.merged.c, &ignored)) continue;
            if (PatternRefused(candidate, request, column, data, split, table)) continue;
            if (HeMatchPattern(&candidate, split.word + split.stemStart(), split.stem, r) != 0) continue;
            *instance = candidate;
            std::memcpy(request.root, r, 4);
            // Replaces the filter by the column found, which HeBuildRootForm reads.
            request.column = static_cast<uint16_t>(column);
            // Kind 4 with column 7 gives 4 x 4096 + 7 = 16391; the largest value, kind 6 with
            // column 19, is 24595 and fits 16 bits.
            request.patternCode = static_cast<uint16_t>(p * 4096 + column);
            *cursor = r + kHeRootRecordSize;
            return 0;
        }
    }
    *cursor = end;
    return 1;
}

// Fills the slots of pattern string k with the root letters in order (the
// last one repeated when the string has more slots than letters).
bool FillSlots(const HePatternInstance& in, size_t k, const uint8_t* letters, size_t count, uint8_t* out,
               size_t capacity, size_t* length) {
    // Checked before anything is written, so the output buffer cannot be overrun.
    if (in.lengths[k] > capacity) return false;
    size_t slot = 0;
    for (size_t i = 0; i < in.lengths[k]; ++i) {
        const uint8_t c = in.strings[k][i];
        if (c != kHeRootSlot) {
            out[i] = c;
            continue;
        }
        if (count == 0) return false;
        // With two letters a, b and a string of three slots the result is a, b, b. This is how a
        // stem showing two root letters can match a root whose last letter is doubled.
        out[i] = letters[std::min(slot++, count - 1)];
    }
    *length = in.lengths[k];
    return true;
}

// The reading a match records (kind 1): the prefix letters, the features,
// the lemma and the written form.
void FillReading(const HeMatchRequest& request, const HePatternInstance& instance, const HeRootSplit& split,
                 const HeRootData& data, int table, const uint8_t* written, size_t writtenLength, HeRootReading* out) {
    const uint8_t* m = request.merged.c;
    const uint8_t c0 = m[0];
    const uint32_t p = request.prefixKind;
    uint8_t* f = out->features;
    // Places 2 to 4 of the merged code go into the first three features in reverse order.
    f[0] = m[3];
    f[1] = m[2];
    f[2] = m[1];
    f[3] = '9';
    f[4] = m[0];
    // The kind is stored as a number, while the other features are characters.
    f[5] = static_cast<uint8_t>(p);
    const bool bet = Has(split.word, split.prefix, kBet);
    if (table == 1) {
        const uint8_t* feature = HeFeatureCodeAt(data, request.featureCode);
        const uint8_t fc[3] = {feature != nullptr ? feature[0] : uint8_t{'9'}, feature != nullptr ? feature[1] : uint8_t{'9'},
                               feature != nullptr ? feature[2] : uint8_t{'9'}};
        f[6] = fc[2];
        f[7] = fc[1];
        f[8] = fc[0];
        // With c0 '4' and a bet the feature code takes the first three places, reversed, and the
        // last three become '9'. Without a bet it stays in the last three and the first three
        // become '9'.
        if (f[4] == '4' && bet) {
            f[2] = fc[0];
            f[1] = fc[1];
            f[0] = fc[2];
            f[6] = f[7] = f[8] = '9';
        } else if (f[4] == '4') {
            f[0] = f[1] = f[2] = '9';
        }
    } else {
        f[6] = f[7] = f[8] = '9';
        if (f[4] == '4' && f[0] == '0' && f[1] == '0' && f[2] == '0') f[0] = f[1] = f[2] = '9';
    }

    size_t first = 0;
    for (size_t i = 0; i < split.prefix; ++i) {
        const uint8_t c = split.word[i];
        bool counts = c0 == '1' ? OneOf(c, {kVav, kHe, kShin, kBet, kLamed, kKaf}) : OneOf(c, {kVav, kShin});
        if (c == kMem && (f[5] == 0 || f[5] == 1 || (i + 1 < split.prefix && split.word[i + 1] == kMem))) counts = true;
        // Everything up to the last counting letter is recorded, including letters in between that
        // do not count: vav tav shin gives 3.
        if (counts) first = i + 1;
    }
    // A final vav after one of these letters is dropped along with that letter: vav mem vav goes
    // from 3 back to 1.
    if (first >= 2 && split.word[first - 1] == kVav && OneOf(split.word[first - 2], {kMem, kHe, kNun, kTav, kYod, kAlef})) {
        first -= 2;
    }
    std::memcpy(out->first, split.word, first);
    out->firstLength = first;
    out->word = split.input;
    out->wordLength = split.inputLength;
    // The reading only borrows its texts. Lemma and written form lie in locals of the
    // HeMatchAffixes loop, so a record callback must copy whatever it keeps.
    out->lemma = instance.formThree;
    out->lemmaLength = instance.formThreeLength;
    out->written = written;
    out->writtenLength = writtenLength;
    out->value = request.patternCode;
    std::memcpy(out->root, request.root, 4);
    out->marker = writtenLength == split.inputLength && std::memcmp(written, split.input, writtenLength) == 0
                      ? 0
                      : static_cast<uint8_t>(kHeReserved);
}

}  // namespace

// Fixed letters of string 0 must equal the stem's, and its slots collect the rest. These letters,
// put into string 2, must give the record's root; only then are strings 1 and 3 filled. After a
// failure the instance may be partly written.
int HeMatchPattern(HePatternInstance* instance, const uint8_t* stem, size_t stemLength, const uint8_t* r) {
    HePatternInstance& in = *instance;
    if (in.lengths[0] != stemLength) return 1;
    uint8_t letters[4] = {};
    size_t count = 0;
    for (size_t i = 0; i < stemLength; ++i) {
        if (in.strings[0][i] == kHeRootSlot) {
            // Guards letters[4] against a pattern with more than four slots.
            if (count == 4) return 1;
            letters[count++] = stem[i];
        } else if (in.strings[0][i] != stem[i]) {
            return 1;
        }
    }
    // The spaces let a template of three characters equal a three-letter root, which is stored
    // with a space at its end.
    uint8_t root[4] = {kSpace, kSpace, kSpace, kSpace};
    size_t rootLength = 0;
    if (!FillSlots(in, 2, letters, count, root, 4, &rootLength) || std::memcmp(root, r, 4) != 0) return 1;
    std::memcpy(in.root, root, 4);
    if (!FillSlots(in, 1, letters, count, in.formOne, kHeFormOneSize, &in.formOneLength)) return 1;
    // One byte less than the buffer, so the lemma keeps a closing zero.
    if (!FillSlots(in, 3, letters, count, in.formThree, kHeFormTextSize - 1, &in.formThreeLength)) return 1;
    return 0;
}

// Needs the root and column that a successful MatchRootPattern has put into the request. Prefix,
// form and suffix are changed in local copies, so the split stays as it was; only the lemma is
// changed in place.
size_t HeBuildRootForm(const HeMatchRequest& request, HePatternInstance& instance, const HeRootSplit& split,
                       uint8_t* out, int table) {
    const uint32_t p = request.prefixKind, column = request.column;
    const uint8_t c0 = request.merged.c[0], c4 = request.merged.c[4];
    const uint8_t* root = request.root;
    const bool dentalRoot = OneOf(root[0], {kTav, kDalet, kTet});

    // The prefix part, k letters (one more room for an appended yod).
    uint8_t prefix[kHeWorkSize + 1] = {};
    size_t k = split.prefix;
    std::memcpy(prefix, split.word, k);
    if (c4 == '1') {
        if (p == 1 && (c0 == '0' || c0 == '1')) {
            if (column != 4 && k > 0) --k;
        } else if (p == 1 && c0 >= '2' && c0 <= '4') {
            // A prefix ending in alef yod loses the yod; any other gets one added.
            if (k >= 2 && prefix[k - 2] == kAlef && prefix[k - 1] == kYod) --k;
            else prefix[k++] = kYod;
        } else if (p == 4 && k >= 2) {
            // He yod tav becomes he tav, or just he when the root begins with tav, dalet or tet.
            prefix[k - 2] = prefix[k - 1];
            k -= dentalRoot && k >= 2 ? 2 : 1;
        } else if (p == 5 && k > 0) {
            --k;
        }
    } else if (p == 4 && dentalRoot && k > 0) {
        --k;
    }

    // Output form 1, n letters; the pattern's string 1 follows its changes.
    uint8_t form[kHeFormOneSize + 1] = {};
    size_t n = instance.formOneLength;
    std::memcpy(form, instance.formOne, n);
    uint8_t one[kHeFormOneSize + 1] = {};
    size_t oneLength = std::min<size_t>(instance.lengths[1], kHeFormOneSize);
    std::memcpy(one, instance.strings[1], oneLength);
    // Captures by reference, so each call compares the current state of `one`.
    auto differs = [&] {
        return oneLength != instance.lengths[0] || std::memcmp(one, instance.strings[0], oneLength) != 0;
    };
    if (table == 1 && p == 0 && differs()) {
        if (c0 == '2' && column == 0 && n >= 2 && oneLength >= 2) {
            form[n - 2] = form[n - 1];
            --n;
            one[oneLength - 2] = one[oneLength - 1];
            --oneLength;
        }
        if (differs() && c0 == '4' && column <= 2 && n >= 3 && n < kHeFormOneSize) {
            // Moves the last three letters one place right and puts vav before them: a b c d
            // becomes a vav b c d. The bound on n keeps the longer form within the buffer.
            std::memmove(form + n - 2, form + n - 3, 3);
            form[n - 3] = kVav;
            ++n;
        }
    } else if (table == 0 && p == 0 && c0 == '4' && column == 19 && n != instance.lengths[0] && n >= 2 &&
               n < kHeFormOneSize) {
        // Puts vav before the last letter: a b c becomes a b vav c.
        form[n] = form[n - 1];
        form[n - 1] = kVav;
        ++n;
    }

    // The suffix part, less a first letter that the root shares with it.
    const uint8_t* suffix = split.word + split.suffixStart();
    size_t s = split.suffix;
    if (table == 0 && column != 19 && s > 0 && (suffix[0] == kNun || suffix[0] == kTav) && suffix[0] == RootLast(root)) {
        // k is the rebuilt prefix's length, so this step must follow the prefix part. When the
        // split is longer than the input, the shared letter is dropped unless c0 is '4';
        // otherwise, unless c0 is '1'.
        const bool shorter = split.inputLength < k + split.stem + split.suffix;
        if ((shorter && c0 != '4') || (!shorter && c0 != '1')) {
            ++suffix;
            --s;
        }
    }

    // Hitpael forms of roots that begin with a dental or a sibilant.
    if (p == 4) {
        uint8_t* three = instance.formThree;
        if (dentalRoot) {
            if (instance.formThreeLength >= 2 && three[1] == kTav) {
                // Closes the gap left by the tav. The old last letter remains behind the new end,
                // so the lemma must be read by its length.
                std::memmove(three + 1, three + 2, instance.formThreeLength - 2);
                --instance.formThreeLength;
            }
        } else {
            // The reverse of UndoMetathesis: prefix he tav with form shin mem resh is written he
            // shin, tav mem resh. After zayin the second letter is dalet and after tsadi tet, as
            // in the spelled word.
            uint8_t sibilant = 0, second = 0;
            if (root[0] == kZayin) sibilant = kZayin, second = kDalet;
            if (root[0] == kSamekh) sibilant = kSamekh, second = kTav;
            if (root[0] == kTsadi) sibilant = kTsadi, second = kTet;
            if (root[0] == kShin) sibilant = kShin, second = kTav;
            if (sibilant != 0) {
                if (k > 0) prefix[k - 1] = sibilant;
                if (n > 0) form[0] = second;
                if (instance.formThreeLength >= 2) three[0] = sibilant, three[1] = second;
            }
        }
    }

    size_t length = 0;
    auto append = [&](const uint8_t* text, size_t count) {
        // Text that does not fit is cut off, leaving room for the closing zero.
        count = std::min(count, kHeFormTextSize - 1 - length);
        std::memcpy(out + length, text, count);
        length += count;
    };
    append(prefix, k);
    append(form, n);
    append(suffix, s);
    out[length] = 0;
    return length;
}

// For each suffix entry the prefix is shortened step by step from its full length, and only then
// is the suffix shortened. The root range stays the one found for the first stem, even as the stem
// grows. The answer is the lowest status met, so an exact spelling wins over a differing one.
uint16_t HeMatchAffixes(const HeRootData& data, const HeCommand& command, const HeRootSplit& split,
                        HeAffixList prefixes, HeAffixList suffixes, int mode, int table, const HeRootRange& roots,
                        HeRootSink& sink) {
    uint16_t answer = kHeNotFound;
    PrefixCache cache;
    // The caller has already looked up this prefix, so its list goes into the cache.
    cache.lists[split.prefix] = prefixes;
    cache.known[split.prefix] = true;
    HeRootSplit outer = split;
    HeAffixList suffixList = suffixes;
    // Shortening only lengthens the stem, so once it passes the limit no later split can fit.
    while (suffixList && outer.stem <= kMaxStem) {
        for (uint32_t e = 0; e < suffixList.count; ++e) {
            const uint8_t* se = suffixList.entries + e * suffixList.width;
            const uint8_t suffixKind = se[0];
            const uint8_t* suffixCode = HeAffixCodeAt(data, se[1]);
            // A fresh copy gives each suffix entry the full prefix again.
            HeRootSplit copy = outer;
            HeAffixList prefixList = PrefixListOf(data, copy, cache, copy.prefix);
            while (prefixList && copy.stem <= kMaxStem) {
                for (uint32_t q = 0; q < prefixList.count; ++q) {
                    const uint8_t* pe = prefixList.entries + q * prefixList.width;
                    const uint8_t prefixKind = pe[0];
                    HeMatchRequest request;
                    if (prefixKind > kMaxPrefixKind || suffixKind > kAnyPrefixKind) continue;  // not data of ours
                    // An empty stem is only skipped here, since shortening an affix may still give
                    // it letters.
                    if (copy.stem == 0 || (prefixKind != suffixKind && suffixKind != kAnyPrefixKind)) continue;
                    if (table == 1 && (prefixKind == 3 || prefixKind == 6)) continue;
                    if (!HeMergeCodes(HeAffixCodeAt(data, pe[1]), suffixCode, &request.merged)) continue;
                    request.prefixKind = prefixKind;
                    request.column = se[2];
                    // Short entries have no fourth byte; reading it would run into the next entry.
                    request.featureCode = table == 1 ? se[3] : 0;
                    const uint8_t* cursor = roots.start;
                    while (cursor != nullptr && cursor < roots.end) {
                        // Keeps the column filter intact for the next root, as a match overwrites
                        // it.
                        HeMatchRequest match = request;
                        HePatternInstance instance;
                        if (MatchRootPattern(data, match, copy, &cursor, roots.end, &instance, table, sink.steps) != 0) break;
                        uint8_t written[kHeFormTextSize] = {};
                        // Must run before FillReading, which takes over the lemma's length after
                        // this call may have changed it.
                        const size_t writtenLength = HeBuildRootForm(match, instance, copy, written, table);
                        HeRootReading reading;
                        FillReading(match, instance, copy, data, table, written, writtenLength, &reading);
                        // Under other commands the matches only affect the status.
                        if (command.command == kHeAnalyse && sink.record != nullptr) sink.record(sink.target, reading);
                        const uint16_t status = reading.marker;
                        answer = std::min(answer, status);
                        if (command.mode == 1 || (command.mode == 2 && status == kHeFound)) return answer;
                    }
                }
                if (mode == 2 || mode == 3 || copy.prefix == 0) break;
                prefixList = ShortenPrefix(data, copy, cache);
            }
        }
        if (mode == 1 || mode == 3 || outer.suffix == 0) break;
        // A last suffix letter yod or vav is never moved into the stem, so the empty suffix is not
        // tried after it.
        if (outer.suffix == 1 && (outer.word[outer.suffixStart()] == kYod || outer.word[outer.suffixStart()] == kVav)) break;
        suffixList = ShortenSuffix(data, outer, table);
    }
    return answer;
}

}  // namespace nlp
