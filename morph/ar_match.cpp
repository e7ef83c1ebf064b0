// Verification and analysis of the Arabic engine (arabic.h): the input is
// mapped into letters, split into every known prefix and suffix, and each
// core is matched against the verb, noun-1 and noun-2 patterns whose bitmaps
// allow every one of its letters; each pattern's templates give candidate
// stems, looked up in the lexicon and checked for agreement of pattern,
// stem and affix features. Everything one match needs (the split, the
// lookups of a template, the results so far) lives in that call.
#include <cstring>

#include "base/bytes.h"
#include "morph/ar_internal.h"
#include "morph/arabic.h"
#include "tables/arabic_tables.h"

namespace nlp {

namespace {

// The most prefixes or suffixes tried for one word, the empty affix included.
constexpr uint32_t kMaxSplits = 32;
// Record numbers start at 0, so a negative number is free to mean no entry.
constexpr int64_t kNotFound = -1;

// A text that fills its field without a zero gives the field size.
uint32_t TextLength(const uint8_t* text, uint32_t size) {
    uint32_t n = 0;
    while (n < size && text[n] != 0) ++n;
    return n;
}

// Compares two zero-terminated words of at most kArWordSize letters.
int CompareWords(const uint8_t* a, const uint8_t* b) {
    for (uint32_t i = 0; i < kArWordSize; ++i) {
        // The order is that of the unsigned letter codes. The binary searches of LookupStem rely
        // on the lexicon being sorted the same way.
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}

bool IsPlaceholder(uint8_t code) {
    for (uint8_t p : ar::kPlaceholders) {
        if (p == code) return true;
    }
    return false;
}

// The index is also the slot of the letter in BuildStem; -1 marks an ordinary letter, which stands
// for itself.
int PlaceholderIndex(uint8_t code) {
    for (int i = 0; i < 4; ++i) {
        if (ar::kPlaceholders[i] == code) return i;
    }
    return -1;
}

// A pattern record of a template.
struct PatternRecord {
    // From the low end: 3 bits kind, 2 first, 4 second, 2 suffix condition, 5 selector. The value
    // 0x0A29 has 1 in each of the five fields.
    uint16_t bits = 0;
    uint8_t link = 0;
    const uint8_t* features = nullptr;
    const uint8_t* suffixKinds = nullptr;  // 2 bytes

    // The feature pointers lead into the pattern lists of the context, so a record is only a view
    // and must not outlive them.
    explicit PatternRecord(const uint8_t* r)
        : bits(get16le(r)), link(r[2]), features(r + 3), suffixKinds(r + 23) {}
    uint32_t Kind() const { return bits & 0x07u; }
    uint32_t First() const { return (bits >> 3) & 0x03u; }
    uint32_t Second() const { return (bits >> 5) & 0x0Fu; }
    uint32_t SuffixCondition() const { return (bits >> 9) & 0x03u; }
    uint32_t Selector() const { return (bits >> 11) & 0x1Fu; }
    bool RefusesSuffixKind(uint8_t kind) const {
        // Only the kinds 1 to 16 have a bit, so a suffix of another kind is never refused. Kind 9
        // is the top bit of the second byte.
        if (kind < 1 || kind > 16) return false;
        return (suffixKinds[(kind - 1) / 8] & (0x80 >> ((kind - 1) % 8))) != 0;
    }
};

// A lexicon entry.
struct Entry {
    const uint8_t* word = nullptr;
    uint16_t value = 0;
    uint8_t link = 0;
    uint32_t bits = 0;

    // The record is 13 bytes of word, a 16-bit value, the link byte and 32 flag bits. The word
    // pointer leads into the lexicon block.
    explicit Entry(const uint8_t* r) : word(r), value(get16le(r + 13)), link(r[15]), bits(get32le(r + 16)) {}
    uint32_t Kind() const { return bits & 0x07u; }
    uint32_t First() const { return (bits >> 3) & 0x03u; }
    uint32_t Second() const { return (bits >> 5) & 0x0Fu; }
    uint32_t StemKind() const { return (bits >> 9) & 0x0Fu; }
    // FeatureRow and ClassBits read the same place in the flags. The kind of the entry decides
    // which applies: StemFeatures uses the class bits for kind 1 and the row for kind 2.
    uint32_t FeatureRow() const { return (bits >> 16) & 0x3Fu; }
    uint32_t ClassBits() const { return (bits >> 16) & 0x1Fu; }
    uint32_t ExceptionRow() const { return (bits >> 22) & 0x1Fu; }
};

// One affix of a split.
struct Affix {
    // The pointers lead into the affix tables of the context; a split copies no text.
    const uint8_t* text = nullptr;      // 7 bytes
    const uint8_t* features = nullptr;  // 20 bytes
    uint8_t kind = 0;                   // suffixes only
    uint32_t length = 0;
};

bool Listed(uint32_t row, const Affix& prefix) {
    // A row may be shorter than its fixed length; the end mark stops it early.
    for (uint32_t i = 0; i < kArExceptionRowLength; ++i) {
        const uint8_t index = kArExceptionRows[row][i];
        if (index == kArExceptionEnd) break;
        if (index >= kArExceptionPrefixCount) continue;
        const uint8_t* text = kArExceptionPrefixes[index];
        const uint32_t n = TextLength(text, 5);
        // The whole prefix has to equal a listed one; sharing only the beginning is not enough.
        if (n == prefix.length && std::memcmp(text, prefix.text, n) == 0) return true;
    }
    return false;
}

// One object serves one ArMatchWord call. MatchWord sets the current split, the match methods
// below it read that split, and Record or MatchAffixes raise the count until the maximum is
// reached.
class Matcher {
public:
    Matcher(const ArContext& c, bool strict, uint32_t maximum, uint8_t* results)
        : c_(c), g_(*c.globals), strict_(strict), maximum_(maximum), results_(results) {}

    // The number of results so far and at the same time the place of the next record. It runs on
    // over several MatchWord calls.
    uint32_t count = 0;

    // The word needs at least one letter, because the splits read its first and last, and at most
    // kArMaxLetters. ArMatchWord ensures both. Every prefix is combined with every suffix that
    // still fits.
    void MatchWord(const uint8_t* word, uint32_t length) {
        Affix prefixes[kMaxSplits];
        Affix suffixes[kMaxSplits];
        const uint32_t np = PrefixSplits(word, length, prefixes);
        const uint32_t ns = SuffixSplits(word, length, suffixes);
        for (uint32_t p = 0; p < np && Room(); ++p) {
            const uint32_t restLength = length - prefixes[p].length;
            // Zeroed so that the letters behind the rest are 0.
            uint8_t rest[2][kArWordSize] = {};
            std::memcpy(rest[0], word + prefixes[p].length, restLength);
            std::memcpy(rest[1], rest[0], restLength);
            uint32_t variants = 1;
            if (!strict_ && restLength > 0) {
                // The two alef forms are exchanged only when the match is not strict, and only
                // after the prefix is removed, so the first letter behind each prefix is tried
                // both ways.
                if (rest[1][0] == ar::kAlef) {
                    rest[1][0] = ar::kAlefHamza;
                    variants = 2;
                } else if (rest[1][0] == ar::kAlefHamza) {
                    rest[1][0] = ar::kAlef;
                    variants = 2;
                }
            }
            for (uint32_t v = 0; v < variants && Room(); ++v) {
                for (uint32_t s = 0; s < ns && Room(); ++s) {
                    if (suffixes[s].length > restLength) continue;  // the affixes would overlap
                    const uint32_t coreLength = restLength - suffixes[s].length;
                    // These point into the arrays of this call and hold only while it runs.
                    prefix_ = &prefixes[p];
                    suffix_ = &suffixes[s];
                    if (coreLength > 0) {
                        MatchStem(rest[v], coreLength);
                    } else if (v == 0) {
                        // Prefix and suffix use up the whole word. This runs for the first variant
                        // only, or the same split would be counted again for the other alef form.
                        MatchAffixes();
                    }
                }
            }
        }
    }

private:
    // The loops test this at every level, so with a maximum of 1 the search ends at the first
    // match.
    bool Room() const { return count < maximum_; }

    Affix PrefixAt(uint32_t i) const {
        const uint8_t* r = c_.prefixes + i * kArPrefixRecordSize;
        return Affix{r, r + kArAffixTextSize, 0, r[27]};
    }
    // The kind stands before the length here, so the length is one byte further on than in a
    // prefix record.
    Affix SuffixAt(uint32_t i) const {
        const uint8_t* r = c_.suffixes + i * kArSuffixRecordSize;
        return Affix{r, r + kArAffixTextSize, r[27], r[28]};
    }

    // The first letter leads to the first record to try, and the scan goes on while the first
    // letter stays the same. Records with a common first letter therefore have to stand together
    // in the table.
    uint32_t PrefixSplits(const uint8_t* word, uint32_t length, Affix* out) const {
        uint32_t n = 0;
        // The load refuses an empty table, so this cannot wrap. The loop leaves the last record
        // out because it is the empty prefix.
        const uint32_t last = g_.prefixCount - 1u;
        const uint32_t start = g_.prefixFirst[word[0]];
        // Stops at 31 entries at most, which keeps one place for the empty prefix below.
        for (uint32_t i = start; start != kArNoIndex && i < last && n + 1 < kMaxSplits; ++i) {
            const Affix a = PrefixAt(i);
            if (a.text[0] != word[0]) break;
            if (a.length <= length && std::memcmp(a.text, word, a.length) == 0) out[n++] = a;
        }
        // The empty prefix comes after all others, so splits with a real prefix give their results
        // first.
        out[n++] = PrefixAt(last);
        return n;
    }

    // The mirror of PrefixSplits: the last letter selects the records, and the texts are compared
    // with the end of the word.
    uint32_t SuffixSplits(const uint8_t* word, uint32_t length, Affix* out) const {
        uint32_t n = 0;
        const uint32_t last = g_.suffixCount - 1u;
        const uint8_t end = word[length - 1];
        const uint32_t start = g_.suffixLast[end];
        for (uint32_t i = start; start != kArNoIndex && i < last && n + 1 < kMaxSplits; ++i) {
            const Affix a = SuffixAt(i);
            // The length is tested first, since an empty text has no last letter to read.
            if (a.length == 0 || a.text[a.length - 1] != end) break;
            // In a word of 6 letters a suffix of 2 is compared from position 4 on.
            if (a.length <= length && std::memcmp(a.text, word + length - a.length, a.length) == 0) out[n++] = a;
        }
        out[n++] = SuffixAt(last);
        return n;
    }

    // A word of affixes alone has no stem to look up, so both affixes must stand in the fixed
    // lists. An empty affix passes only if its list holds an empty text.
    void MatchAffixes() {
        bool prefixListed = false;
        for (const auto& text : kArFixedPrefixes) {
            const uint32_t n = TextLength(text, 4);
            if (n == prefix_->length && std::memcmp(text, prefix_->text, n) == 0) prefixListed = true;
        }
        bool suffixListed = false;
        for (const auto& text : kArFixedSuffixes) {
            const uint32_t n = TextLength(text, 4);
            if (n == suffix_->length && std::memcmp(text, suffix_->text, n) == 0) suffixListed = true;
        }
        if (!prefixListed || !suffixListed) return;
        uint8_t* r = Begin();
        // Kind 4, in the bits where Record puts the kind of a pattern. Stem and value stay zero.
        if (r != nullptr) put32le(r + kArResultFlagsA, 4u << 18);
        // Counted even when no record is written, since verification needs only the number.
        ++count;
    }

    // The bitmap AND of `letters` over a pattern set: the pattern numbers in
    // ascending order.
    uint32_t PatternCandidates(const uint8_t* letters, uint32_t n, const ArPatternSet& set, uint16_t* out) const {
        uint32_t found = 0;
        for (uint32_t j = 0; j < set.bitmapBytes; ++j) {
            // Column 0 of row n holds the patterns allowed for a word of n letters. Each letter
            // then removes those that do not allow its class at its position, found in the row of
            // the class and the column of the position.
            uint8_t d = set.bitmaps[set.index[n * kArIndexColumns] + j];
            for (uint32_t i = 1; i <= n && d != 0; ++i) {
                const uint32_t row = g_.letterClass[letters[i - 1]] & 0xFFu;
                // A class without a row fits no pattern. Nothing can have been found before,
                // because an earlier byte would have had to pass this same letter.
                if (row >= kArIndexRows) return found;
                d = static_cast<uint8_t>(d & set.bitmaps[set.index[row * kArIndexColumns + i] + j]);
            }
            for (uint32_t bit = 0; bit < 8; ++bit) {
                // The top bit is the lowest number: in byte 2 the value 0x41 gives the patterns 17
                // and 23.
                if ((d & (0x80 >> bit)) != 0) out[found++] = static_cast<uint16_t>(8 * j + bit);
            }
        }
        return found;
    }

    // Searches in two steps: the jump records select a group, and a binary search inside that
    // group finds the word. If several entries have the same word, any one of them may be
    // returned, which is why MatchHomographs looks to both sides.
    int64_t LookupStem(const uint8_t* word) const {
        if (g_.groupCount == 0) return kNotFound;
        uint32_t lo = 0;
        uint32_t hi = g_.jumpCount;
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            // The loop ends with lo as the number of jump words that are not greater than the
            // word, so the group wanted is lo - 1.
            if (CompareWords(c_.jumps + mid * kArLexiconRecordSize, word) <= 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        // A word before the first jump word still gets group 0, and the search there decides.
        uint32_t group = lo == 0 ? 0 : lo - 1;
        // The last jump record closes the last group and opens none. With 5 jump records a word
        // beyond the last one gives 4, which is brought back to group 3.
        if (group > g_.groupCount - 1u) group = g_.groupCount - 1u;
        lo = kArGroupStarts[group];
        hi = lo + g_.groupRecords[group];
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            const int order = CompareWords(c_.lexicon + mid * kArLexiconRecordSize, word);
            if (order == 0) return mid;
            if (order < 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return kNotFound;
    }

    // The entry at `found` and its homographs, backwards then forwards.
    void MatchHomographs(int64_t found, const uint8_t* candidate, const ArFeatures& G, const PatternRecord& rec) {
        // A failed lookup may be passed in directly; it gives no result.
        if (found < 0) return;
        const auto at = [&](int64_t i) { return c_.lexicon + i * kArLexiconRecordSize; };
        MatchEntry(Entry(at(found)), G, rec);
        // Equal words are neighbours in the sorted lexicon. The scans are bounded by the whole
        // lexicon and not by the group, so homographs across a group border are reached too.
        for (int64_t i = found - 1; i >= 0 && Room() && CompareWords(at(i), candidate) == 0; --i) {
            MatchEntry(Entry(at(i)), G, rec);
        }
        for (int64_t i = found + 1; i < c_.lexiconRecords && Room() && CompareWords(at(i), candidate) == 0; ++i) {
            MatchEntry(Entry(at(i)), G, rec);
        }
    }

    // Kind and link must be equal in every case. Kind 1 also compares both subfields and kind 2
    // only the first; for the other kinds the link is enough.
    static bool Agree(const Entry& e, const PatternRecord& rec) {
        if (e.Kind() != rec.Kind() || e.link != rec.link) return false;
        if (e.Kind() == 1) return e.First() == rec.First() && e.Second() == rec.Second();
        if (e.Kind() == 2) return e.First() == rec.First();
        return true;
    }

    // Tests the entry against G, the features left by the affixes and the pattern record. H starts
    // as G and is narrowed only for kind 1; r is the set of class bits that entry and record
    // share.
    bool StemFeatures(const Entry& e, const ArFeatures& G, const PatternRecord& rec, uint32_t* r,
                      ArFeatures* H) const {
        *r = 0;
        *H = G;
        const uint32_t kind = e.Kind();
        // The record names the suffix kinds it does not go with; this binds the kinds 1 to 5 only.
        if (kind >= 1 && kind <= 5 && rec.RefusesSuffixKind(suffix_->kind)) return false;
        switch (kind) {
            case 1:
                *r = rec.Selector() & e.ClassBits();
                *H = ArIntersect(G.bits, g_.classFeatures[*r]);
                // No common class bit means no match. Selector 6 and class bits 3, for example,
                // share r = 2, and row 2 of the class features then narrows G to H.
                return *r != 0 && !ArEmpty(*H);
            // One common feature with the row of the entry is enough here, and G is passed on
            // unchanged.
            case 2: return ArMeets(G.bits, g_.stemFeatures[e.FeatureRow()]);
            case 3:
            case 4:
            // The kinds 3 to 5 have no row of their own and are held against mask K instead.
            case 5: return ArMeets(G.bits, ArMaskBits(kArMaskK));
            default: return true;
        }
    }

    // Gives the two flags that Record stores for kind 1, and refuses entries that the suffix or
    // the class bits rule out.
    bool AffixFlags(const Entry& e, const ArFeatures& H, uint32_t r, bool* first, bool* second) const {
        *first = *second = false;
        const bool suffixKindOne = suffix_->kind == 1;
        // An entry of stem kind 1 occurs only with a suffix of kind 1, whatever the kind of the
        // entry.
        if (e.StemKind() == 1 && !suffixKindOne) return false;
        if (e.Kind() != 1) return true;
        uint32_t strong = 0;
        const bool m3 = ArMeets(H.bits, ArMaskBits(kArM3));
        // M1 is tested before M2, so it decides when H meets both. M1 reads the bits 1 and 8 of r,
        // M2 the bits 2 and 16.
        if (ArMeets(H.bits, ArMaskBits(kArM1))) {
            *first = (r & 1u) != 0;
            strong = r & 8u;
        } else if (ArMeets(H.bits, ArMaskBits(kArM2))) {
            *first = (r & 2u) != 0;
            strong = r & 16u;
        } else {
            // Without M1 and M2 only a feature of M3 lets the entry pass, and both flags stay
            // false.
            return m3;
        }
        // The strong bit counts only together with a suffix of kind 1; an entry of stem kind 1
        // must meet M6 as well.
        if (strong != 0) {
            *second = suffixKindOne && (e.StemKind() != 1 || ArMeets(H.bits, ArMaskBits(kArM6)));
        }
        // With M1 and without M3, r = 9 passes with any suffix through the first flag, while r = 8
        // passes only if the second flag was set.
        return m3 || *first || *second;
    }

    // The cheap tests on kind and prefix come first and the feature tests after them; Record runs
    // only when all have passed.
    void MatchEntry(const Entry& e, const ArFeatures& G, const PatternRecord& rec) {
        if (!Room()) return;
        const uint32_t kind = e.Kind();
        const bool noPrefix = prefix_->length == 0;
        const uint32_t row = e.ExceptionRow();
        // For kind 2 the row 0 means that any prefix will do; another row names the prefixes
        // allowed.
        if (kind == 2 && row != 0 && !noPrefix && !Listed(row, *prefix_)) return;
        // For the kinds other than 1 and 2 the row 0 has the opposite sense: no prefix at all.
        if (kind != 1 && kind != 2 && row == 0 && !noPrefix) return;
        if (!Agree(e, rec)) return;
        uint32_t r = 0;
        ArFeatures H{};
        if (!StemFeatures(e, G, rec, &r, &H)) return;
        bool first = false;
        bool second = false;
        if (!AffixFlags(e, H, r, &first, &second)) return;
        // What is left of those kinds with a prefix has a row other than 0, and the prefix must be
        // listed in it.
        if (kind != 1 && kind != 2 && !noPrefix && !Listed(row, *prefix_)) return;
        Record(e, G, H, rec, first, second);
    }

    // The next result record, zeroed and with the split's texts; null when
    // the call only counts.
    uint8_t* Begin() {
        // A maximum of 1 only counts, even when a results buffer is given.
        if (maximum_ == 1 || results_ == nullptr) return nullptr;
        // The place comes from the current count, so callers raise the count after this call and
        // not before it.
        uint8_t* r = results_ + count * kArResultSize;
        std::memset(r, 0, kArResultSize);
        std::memcpy(r + kArResultPrefix, prefix_->text, prefix_->length);
        // A suffix that is a lone teh marbuta is not written; its field stays zero.
        const bool tehMarbuta = suffix_->length == 1 && suffix_->text[0] == ar::kTehMarbuta;
        if (!tehMarbuta) std::memcpy(r + kArResultSuffix, suffix_->text, suffix_->length);
        return r;
    }

    void Record(const Entry& e, const ArFeatures& G, const ArFeatures& H, const PatternRecord& rec, bool first,
                bool second) {
        uint8_t* r = Begin();
        // The result counts even if there is no record to fill.
        ++count;
        if (r == nullptr) return;
        std::memcpy(r + kArResultStem, e.word, TextLength(e.word, kArMaxLetters));
        put16le(r + kArResultValue, e.value);
        uint32_t a = 0;
        uint32_t b = 0;
        // Marks a suffix of two letters or more.
        if (suffix_->length >= 2) a |= 1u << 16;
        const uint32_t kind = rec.Kind();
        a |= kind << 18;
        if (kind == 1) {
            uint32_t number = rec.Second();
            // The subtraction may go below zero in unsigned arithmetic, and the mask afterwards
            // keeps six bits: 5 - 24 is stored as 45.
            if (rec.link >= 90) number -= 24;
            a |= (number & 0x3Fu) << 24;
        } else if (kind == 2) {
            b |= e.Second();
            if (rec.First() == 1) a |= 1u << 17;
        } else if (kind == 3) {
            // Kind 3 puts the second subfield of the entry into bits 8 to 11, while kind 2 uses
            // bits 0 to 3.
            b |= e.Second() << 8;
        }
        if (e.Kind() == 1) {
            if (first) b |= 1u << 12;
            if (second) b |= 1u << 13;
        }
        struct Bit {
            ArMask mask = {};
            uint8_t bit = 0;
        };
        // The bit is not derived from the mask number, and the two tables differ: M9 sets bit 9
        // for a verb but bit 8 for a noun.
        static constexpr Bit kVerbBits[] = {{kArM1, 0},  {kArM2, 1},  {kArM3, 2},   {kArM4, 3},
                                            {kArM5, 4},  {kArM6, 5},  {kArM7, 6},   {kArM8, 7},
                                            {kArM9, 9},  {kArM12, 12}, {kArM13, 13}, {kArM14, 14}};
        static constexpr Bit kNounBits[] = {{kArM7, 6},   {kArM8, 7},   {kArM9, 8},   {kArM10, 10}, {kArM11, 11},
                                            {kArM12, 12}, {kArM13, 13}, {kArM14, 14}, {kArM15, 15}};
        // Verbs report from H, which the class bits have narrowed. For the other kinds
        // StemFeatures leaves H equal to G.
        if (kind == 1) {
            for (const Bit& m : kVerbBits) {
                if (ArMeets(H.bits, ArMaskBits(m.mask))) a |= 1u << m.bit;
            }
        } else {
            for (const Bit& m : kNounBits) {
                if (ArMeets(G.bits, ArMaskBits(m.mask))) a |= 1u << m.bit;
            }
        }
        put32le(r + kArResultFlagsA, a);
        put32le(r + kArResultFlagsB, b);
    }

    // The stem a verb or noun-2 pattern gives: the template with each
    // placeholder replaced by the core letter under it in the pattern text.
    static bool BuildStem(const ArPattern& pattern, const uint8_t* templateText, const uint8_t* core,
                          uint32_t coreLength, uint8_t* out) {
        // Collects the core letter under each placeholder. A pattern text of placeholder A, a
        // letter and placeholder B over the core 5, 9, 7 gives A = 5 and B = 7, and the template B
        // A then builds 7, 5.
        uint8_t values[4] = {};
        for (uint32_t i = 0; i < kArPatternTextSize && i < coreLength && pattern.text[i] != 0; ++i) {
            const int p = PlaceholderIndex(pattern.text[i]);
            // If a placeholder repeats, its last letter stays. Where the letters have to be equal,
            // RepeatsAgree has tested that before.
            if (p >= 0) values[p] = core[i];
        }
        std::memset(out, 0, kArWordSize);
        for (uint32_t i = 0; i < kArPatternTextSize && templateText[i] != 0; ++i) {
            const int p = PlaceholderIndex(templateText[i]);
            const uint8_t letter = p >= 0 ? values[p] : templateText[i];
            // A template placeholder that the pattern text did not fill has no letter. Writing the
            // 0 would end the stem too early, so the template is given up.
            if (letter == 0) return false;
            out[i] = letter;
        }
        return out[0] != 0;
    }

    // With the same placeholder at positions 0 and 2, the core letters 0 and 2 must be equal.
    // Ordinary letters are passed over, and a repeated placeholder beyond the end of the core
    // fails.
    static bool RepeatsAgree(const ArPattern& pattern, const uint8_t* core, uint32_t coreLength) {
        const uint32_t n = TextLength(pattern.text, kArPatternTextSize);
        for (uint32_t i = 0; i < n; ++i) {
            if (!IsPlaceholder(pattern.text[i])) continue;
            for (uint32_t j = i + 1; j < n; ++j) {
                if (pattern.text[j] != pattern.text[i]) continue;
                if (i >= coreLength || j >= coreLength || core[i] != core[j]) return false;
            }
        }
        return true;
    }

    // F holds what prefix and suffix share; G keeps what the record shares as well, and an empty G
    // ends the match.
    bool Survives(const PatternRecord& rec, const ArFeatures& F, ArFeatures* G) const {
        *G = ArIntersect(F.bits, rec.features);
        if (ArEmpty(*G)) return false;
        const uint32_t condition = rec.SuffixCondition();
        // Condition 1 wants no suffix and condition 2 wants one; the values 0 and 3 ask for
        // nothing.
        if (condition == 1 && suffix_->length != 0) return false;
        if (condition == 2 && suffix_->length == 0) return false;
        return true;
    }

    // Steps over the verb or noun-2 patterns of `set` for `core`.
    void MatchPatterns(const ArPatternSet& set, const uint8_t* core, uint32_t coreLength, const ArFeatures& F) {
        uint16_t numbers[kArVerbPatterns];
        const uint32_t n = PatternCandidates(core, coreLength, set, numbers);
        for (uint32_t k = 0; k < n && Room(); ++k) {
            ArPattern pattern{};
            if (!ArReadPattern(set, numbers[k], &pattern)) continue;
            if (pattern.flag == 1 && !RepeatsAgree(pattern, core, coreLength)) continue;
            const uint8_t* t = pattern.templates;
            for (uint32_t ti = 0; ti < pattern.templateCount && Room(); ++ti) {
                const uint8_t records = t[kArPatternTextSize];
                const uint8_t* rec0 = t + kArPatternTextSize + 1;
                uint8_t candidate[kArWordSize];
                // A template that gives no stem skips its records, but the walk still has to step
                // over them below.
                const bool built = BuildStem(pattern, t, core, coreLength, candidate);
                bool looked = false;
                int64_t found = kNotFound;
                for (uint32_t ri = 0; ri < records && Room() && built; ++ri) {
                    const PatternRecord rec(rec0 + ri * kArPatternRecordSize);
                    ArFeatures G{};
                    if (!Survives(rec, F, &G)) continue;
                    // The stem is the same for all records of a template, so it is looked up once,
                    // and only when a record has survived.
                    if (!looked) {
                        found = LookupStem(candidate);
                        looked = true;
                    }
                    // The remaining records would search for the same missing stem.
                    if (found < 0) break;
                    MatchHomographs(found, candidate, G, rec);
                }
                // Computed from the record count and not from the loop, which may have ended
                // early.
                t = rec0 + records * kArPatternRecordSize;
            }
        }
    }

    bool IsCoreText(const uint8_t* core, uint32_t coreLength) const {
        for (const auto& text : kArCoreTexts) {
            const uint32_t n = TextLength(text, 4);
            if (n == coreLength && std::memcmp(text, core, n) == 0) return true;
        }
        return false;
    }

    // These patterns judge only the last letter of the core. The stem is the core, with or without
    // that letter, followed by the text of the template.
    void MatchNouns1(const uint8_t* core, uint32_t coreLength, const ArFeatures& F) {
        uint16_t numbers[8 * kArNoun1BitmapBytes];
        // The last letter is passed as a word of one letter, so it is tested at position 1.
        const uint32_t n = PatternCandidates(core + coreLength - 1, 1, c_.nouns1, numbers);
        const bool coreText = IsCoreText(core, coreLength);
        for (uint32_t k = 0; k < n && Room(); ++k) {
            ArPattern pattern{};
            if (!ArReadPattern(c_.nouns1, numbers[k], &pattern)) continue;
            // The identity mark keeps the whole core; any other pattern text replaces the last
            // letter. A core of 4 letters then keeps 3, and a template of 2 letters makes a stem
            // of 5.
            const uint32_t kept = pattern.text[0] == ar::kIdentityMark ? coreLength : coreLength - 1;
            const uint8_t* t = pattern.templates;
            for (uint32_t ti = 0; ti < pattern.templateCount && Room(); ++ti) {
                const uint8_t records = t[kArPatternTextSize];
                const uint8_t* rec0 = t + kArPatternTextSize + 1;
                const uint32_t added = t[0] == ar::kIdentityMark ? 0 : TextLength(t, kArPatternTextSize);
                uint8_t candidate[kArWordSize] = {};
                // A core of one letter that is dropped with nothing added would leave an empty
                // stem. The upper limit is tested before the copies below.
                const bool fits = kept + added > 0 && kept + added <= kArMaxLetters;
                if (fits) {
                    std::memcpy(candidate, core, kept);
                    std::memcpy(candidate + kept, t, added);
                }
                // What the template's lookups found, once per template.
                bool looked = false;
                int64_t found = kNotFound;
                bool leadLooked = false;
                int64_t leadFound = kNotFound;
                for (uint32_t ri = 0; ri < records && Room() && fits; ++ri) {
                    const PatternRecord rec(rec0 + ri * kArPatternRecordSize);
                    ArFeatures G{};
                    if (!Survives(rec, F, &G)) continue;
                    if (!looked) {
                        found = LookupStem(candidate);
                        looked = true;
                    }
                    if (coreText && rec.Kind() == 2) {
                        // For a listed core text and a record of kind 2, a stem that already
                        // begins with lam is passed over.
                        if (candidate[0] == ar::kLam) continue;
                        if (!leadLooked) {
                            // Set before the length test, so a stem too long for the lead text is
                            // not tried again for the next record.
                            leadLooked = true;
                            const uint32_t lead = TextLength(kArLeadText, 2);
                            if (lead + kept + added <= kArMaxLetters) {
                                uint8_t led[kArWordSize] = {};
                                std::memcpy(led, kArLeadText, lead);
                                std::memcpy(led + lead, candidate, kept + added);
                                leadFound = LookupStem(led);
                                if (leadFound >= 0) {
                                    // Later records of the template reuse the lookup, but the
                                    // local word is gone by then, so it is kept in the object.
                                    std::memcpy(leadWord_, led, kArWordSize);
                                }
                            }
                        }
                        // The stem with the lead text gives its results before the plain stem.
                        // Either number may be kNotFound, which MatchHomographs accepts.
                        MatchHomographs(leadFound, leadWord_, G, rec);
                        if (Room()) MatchHomographs(found, candidate, G, rec);
                        continue;
                    }
                    if (found < 0) break;
                    MatchHomographs(found, candidate, G, rec);
                }
                t = rec0 + records * kArPatternRecordSize;
            }
        }
    }

    // Tries the sets in the order verbs, noun-1, noun-2, which is also the order of the results of
    // one split. Only features that prefix and suffix have in common can lead to a match.
    void MatchStem(const uint8_t* core, uint32_t coreLength) {
        const ArFeatures F = ArIntersect(prefix_->features, suffix_->features);
        // A set none of whose records shares a feature with F gives nothing.
        if (coreLength <= 6 && ArMeets(F.bits, g_.verbNounMask) && ArMeets(F.bits, c_.verbs.features)) {
            MatchPatterns(c_.verbs, core, coreLength, F);
        }
        if (Room() && ArMeets(F.bits, ArMaskBits(kArMaskN)) && ArMeets(F.bits, c_.nouns1.features)) {
            MatchNouns1(core, coreLength, F);
        }
        // Noun-2 patterns are tried for cores up to 7 letters and verbs up to 6. Noun-1 has no
        // such limit, because it tests only the last letter.
        if (Room() && coreLength <= 7 && ArMeets(F.bits, c_.nouns2.features)) {
            MatchPatterns(c_.nouns2, core, coreLength, F);
        }
    }

    const ArContext& c_;
    const ArGlobals& g_;
    bool strict_ = false;
    uint32_t maximum_ = 0;
    // Belongs to the caller and needs room for the maximum number of records, unless the call only
    // counts.
    uint8_t* results_ = nullptr;
    const Affix* prefix_ = nullptr;
    const Affix* suffix_ = nullptr;
    uint8_t leadWord_[kArWordSize] = {};
};

}  // namespace

// Letters beyond the buffer are counted but not stored, so the mapped count may exceed kArWordSize
// and callers have to limit the length themselves.
void ArMapInput(const uint8_t* input, uint32_t length, uint8_t letters[kArWordSize], uint32_t* mapped,
                bool* allDigits) {
    uint32_t n = 0;
    bool digits = true;
    uint8_t lastInput = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t b = input[i];
        const uint8_t previous = lastInput;
        // Remembered for skipped bytes too, so a byte between alef maksura and hamza keeps the two
        // from being joined.
        lastInput = b;
        if (kArSkipTable[b] != 0) continue;
        // Alef maksura followed by hamza becomes the single letter yeh hamza: the letter already
        // stored is replaced and the count stays.
        if (b == ar::kHamza && previous == ar::kAlefMaksura && n > 0) {
            if (n <= kArWordSize) letters[n - 1] = ar::kYehHamza;
            digits = false;
            continue;
        }
        if (b == ar::kTatweel || b == ar::kHarakat || b == ar::kShadda) continue;
        const uint8_t letter = kArLetterMap[b];
        // The digit table is indexed by the mapped letter, not by the input byte.
        if (kArDigitTable[letter] == 0) digits = false;
        if (n < kArWordSize) letters[n] = letter;
        ++n;
    }
    // The zero is written only if there is room; a full buffer has none.
    if (n < kArWordSize) letters[n] = 0;
    *mapped = n;
    *allDigits = n > 0 && digits;
}

uint16_t ArMatchWord(const uint8_t* letters, uint32_t length, bool strict, uint32_t maximum, uint32_t* count,
                     uint8_t* results, const ArContext* context) {
    *count = 0;
    // Tested before the copies below, which take the length as it is.
    if (length > kArMaxLetters) return kArTooLong;
    // Nothing to match gives 0 and a count of 0. MatchWord needs at least one letter.
    if (length == 0 || context == nullptr || maximum == 0) return 0;
    uint8_t variants[2][kArWordSize] = {};
    std::memcpy(variants[0], letters, length);
    std::memcpy(variants[1], letters, length);
    uint32_t n = 1;
    if (!strict) {
        uint8_t& last = variants[1][length - 1];
        // Unless strict, a final alef maksura is also tried as yeh, and a final heh as teh
        // marbuta. The opposite direction is not tried.
        if (last == ar::kAlefMaksura) {
            last = ar::kYeh;
            n = 2;
        } else if (last == ar::kHeh) {
            last = ar::kTehMarbuta;
            n = 2;
        }
    }
    // One Matcher takes both spellings, so the results of the second follow those of the first and
    // share its maximum.
    Matcher m(*context, strict, maximum, results);
    for (uint32_t v = 0; v < n && m.count < maximum; ++v) m.MatchWord(variants[v], length);
    *count = m.count;
    return m.count > 0 ? 1 : 0;
}

uint16_t ArCheckWord(const ArRequest& request, uint16_t* reject, const ArContext* context) {
    *reject = 1;
    if (context == nullptr) return kArNoContext;
    if (request.length == 0) return kArEmpty;
    // A single byte is accepted without a lookup.
    if (request.length == 1) {
        *reject = 0;
        return kArDone;
    }
    uint8_t letters[kArWordSize] = {};
    uint32_t mapped = 0;
    bool digits = false;
    ArMapInput(request.text, request.length, letters, &mapped, &digits);
    if (digits) {
        *reject = 0;
        return kArDone;
    }
    // The limit applies to the input bytes and not to the mapped letters. Mapping never adds
    // letters, so what passes here also fits the matcher.
    if (mapped == 0 || request.length > kArMaxLetters) return kArTooLong;
    uint32_t count = 0;
    // With a maximum of 1 and no results buffer the search ends at the first match and writes
    // nothing.
    const uint16_t found = ArMatchWord(letters, mapped, request.strict != 0, 1, &count, nullptr, context);
    if (found == kArTooLong) return kArTooLong;
    *reject = found == 1 ? 0 : 1;
    return kArDone;
}

// Unlike ArCheckWord, it sends a single letter through the whole match and reports a number by its
// own code. The results buffer must hold kArMaxResults records.
uint16_t ArAnalyseWord(const ArRequest& request, uint16_t* count, uint8_t* results, const ArContext* context) {
    *count = 0;
    if (context == nullptr) return kArNoContext;
    if (request.length == 0) return kArEmpty;
    uint8_t letters[kArWordSize] = {};
    uint32_t mapped = 0;
    bool digits = false;
    ArMapInput(request.text, request.length, letters, &mapped, &digits);
    if (digits) return kArAllDigits;
    if (mapped == 0 || request.length > kArMaxLetters) return kArTooLong;
    uint32_t n = 0;
    const uint16_t found = ArMatchWord(letters, mapped, request.strict != 0, kArMaxResults, &n, results, context);
    *count = static_cast<uint16_t>(n);
    if (found == 1) return kArDone;
    // A word without a match has its own code, so a caller can tell it from input that was too
    // long.
    return found == 0 ? kArNoAnalysis : found;
}

}  // namespace nlp
