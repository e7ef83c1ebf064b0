// The lexicon segmentation (segment_word) with its passes, the attachment
// tests and the Hungarian predicates. Called by the word analyser
// (hungarian/hu_analyzer.cpp); reads the lexicon through table_lookup.
#include "hungarian/hu_segment.h"

#include <cstring>

#include "base/bytes.h"

namespace nlp::hu {

namespace {

// A lexicon failure inside the passes: leaves for segment_word.
struct SegmentFailure {
    // Set from a negative answer of table_lookup or to kHuLexReadError; segment_word hands it to
    // its caller unchanged.
    int code = 0;
};

// Column of matrix 0 asked when a Hungarian word ends in a part whose features lack 0x8000; the
// other cases ask column 97.
constexpr uint8_t kColumnMayEndHungarian = 100;
constexpr uint8_t kColumnMayEnd = 97;
constexpr uint8_t kCategoryBoundC = 'C';
constexpr uint8_t kCategoryDoubling = 'n';

SegmentState& S(Lexicon& lex) { return lex.seg; }

// Clears mark 1 in a copy. The stored position mark keeps its bit, so nothing is lost for a reader
// that does not go through this function.
uint8_t Excused(const Lexicon& lex, uint8_t mark) {
    return (lex.seg.mode & kHuSegExcuseMark1) != 0 ? static_cast<uint8_t>(mark & ~kHuRejectMark1) : mark;
}

// The search loops test this before each step. Mark 4 ends the search of the whole word, not just
// of the split being tried, because the rejection byte is reset only by the next segment_word.
bool Done(const Lexicon& lex) {
    return lex.seg.count >= lex.seg.max_results || (lex.seg.rejection & kHuRejectMark4) != 0;
}

// The record is a category byte followed by a little-endian 16-bit feature word. The index comes
// out of a lexicon match, so it is checked against the table's count before the bytes are read.
void LoadStemRecord(const Lexicon& lex, uint16_t index, uint8_t* category, uint16_t* features) {
    const MorphemeArray& a = lex.stem_records;
    if (index >= a.count) throw SegmentFailure{kHuLexReadError};
    const uint8_t* p = a.bytes.data() + static_cast<size_t>(index) * a.width;
    *category = p[0];
    *features = get16le(p + 1);
}

// What a right-hand part asks of the part before it: its own category for the matrix, and the
// feature bits of the left part that must have given values.
struct Attachment {
    uint8_t category = 0;
    uint16_t required = 0;
    uint16_t mask = 0;
};

Attachment LoadAttachRecord(const Lexicon& lex, uint16_t index) {
    const MorphemeArray& a = lex.attach_records;
    if (index >= a.count) throw SegmentFailure{kHuLexReadError};
    const uint8_t* p = a.bytes.data() + static_cast<size_t>(index) * a.width;
    return {p[0], get16le(p + 1), get16le(p + 3)};
}

// Bit 0x8000 of the left part picks the matrix; then the bits under `mask` must equal `required`.
// With required 0x8000 and mask 0x8001, a left part of 0x8002 passes, since the difference 0x0002
// lies outside the mask, while 0x8003 fails on bit 1.
bool Attaches(const Lexicon& lex, uint8_t leftCategory, uint16_t left, const Attachment& right) {
    const BitMatrix& m = lex.matrices[(left & 0x8000) != 0 ? 1 : 0];
    return matrix_test(m, leftCategory, right.category) != 0 && ((right.required ^ left) & right.mask) == 0;
}

// Whether the word may stop after a part with this category and these features. It is asked only
// where no ending follows, and also of the first stem of a compound.
bool MayEnd(const Lexicon& lex, uint8_t category, uint16_t features) {
    if ((features & 0x8000) == 0 && lex.hungarian) return matrix_test(lex.matrices[0], category, kColumnMayEndHungarian) != 0;
    return matrix_test(lex.matrices[(features & 0x8000) != 0 ? 1 : 0], category, kColumnMayEnd) != 0;
}

// Restricts one case only: a Hungarian ending of category 'n' after a part with bit 0x8000. There
// the letter before the joint must equal the first letter of the ending, so with `start` 4 the
// bytes word[3] and word[4] must match.
bool DoubledJoint(const Lexicon& lex, uint16_t left, uint8_t endingCategory, int start) {
    if (!lex.hungarian || endingCategory != kCategoryDoubling || (left & 0x8000) == 0) return true;
    return start >= 1 && lex.seg.word[start - 1] == lex.seg.word[start];
}

// Turns a negative lookup code into an exception, so that callers can loop over the count without
// testing for errors.
int Lookup(Lexicon& lex, int table, const uint8_t* word, uint8_t* results) {
    const int n = table_lookup(lex.tables[table], word, results);
    if (n < 0) throw SegmentFailure{n};
    return n;
}

// Table 1 matches at `start`, into the buffer of stem level `level`.
int StemMatches(Lexicon& lex, int level, int start) {
    return Lookup(lex, 0, lex.seg.word + start, lex.stem_results[level].data());
}
// Matches lie at a fixed stride: one byte of matched length, then the data bytes. That is why
// callers read the length at [0] and the record index at +1.
const uint8_t* StemMatch(const Lexicon& lex, int level, int i) {
    return lex.stem_results[level].data() + static_cast<size_t>(i) * (kHuStemDataWidth + 1);
}

// Whether a stem ending at `end` may be used; a stem that may not marks
// that position (bound stems in the single-stem passes, prefix stems in
// the compound pass).
bool StemUsable(Lexicon& lex, uint8_t category, uint16_t f, int end, bool compoundPass) {
    // The tests only ever take usability away, and the marking at the end depends on their
    // outcome. Marks stay for the rest of the segmentation, so the order in which stems are
    // visited affects which later ones are blocked.
    SegmentState& s = S(lex);
    bool usable = !hu_is_bound_stem(f);
    if (usable) {
        // A mark left at this position by an earlier stem blocks the new one too. The mark is
        // copied to the rejection byte, so the analyser learns why a word found no split.
        const uint8_t mark = Excused(lex, s.position_marks[end]);
        if (mark != 0) {
            s.rejection |= mark;
            usable = false;
        }
    }
    if (usable && lex.hungarian) {
        if (category == kCategoryBoundC && f == 0x8010) usable = false;
        if ((s.mode & kHuSegNumerals) != 0 && !hu_is_numeral(f)) usable = false;
    }
    // A bound stem is unusable from the start, so in the single-stem passes it marks its end each
    // time. In the compound pass a prefix stem marks only when one of the tests above refused it.
    if (!usable && (compoundPass ? hu_is_prefix_stem(f) : hu_is_bound_stem(f))) {
        s.position_marks[end] |= (lex.hungarian && (f & 1) != 0) ? kHuRejectMark1 : kHuRejectMark2;
    }
    return usable;
}

// Setting a level also cuts the stem count back to it, which drops deeper stems of an earlier try.
// The stored match points into that level's result buffer and is valid until the buffer is filled
// again.
void SetStem(Lexicon& lex, int level, const uint8_t* match, int start, uint8_t category, uint16_t f) {
    SegmentState& s = S(lex);
    s.stem_match[level] = match;
    s.stem_start[level] = start;
    s.stem_length[level] = match[0];
    s.stem_category[level] = category;
    s.stem_features[level] = f;
    s.stems = level + 1;
}

// Copies the matches out, because the buffers they point into are reused by later lookups. The
// inner and ending pointers must therefore describe the current split, or be null, at the moment
// of the call.
void Record(Lexicon& lex) {
    SegmentState& s = S(lex);
    if (s.count >= s.max_results) return;
    SegmentRecord& r = s.results[s.count++];
    r = SegmentRecord{};
    for (int i = 0; i < s.stems; ++i) {
        std::memcpy(r.stem[i], s.stem_match[i], sizeof r.stem[i]);
        r.stem_features[i] = s.stem_features[i];
    }
    const uint16_t last = s.stem_features[s.stems - 1];
    if (s.inner_match != nullptr) std::memcpy(r.inner, s.inner_match, sizeof r.inner);
    if (s.ending_match != nullptr) std::memcpy(r.ending, s.ending_match, sizeof r.ending);
    // The word takes its features from the inner morpheme when there is one, else from the last
    // stem. An ending does not change them.
    r.word_features = s.inner_match != nullptr ? s.inner_features : last;
    r.last_features = last;
}

const uint8_t* EndingMatch(const Lexicon& lex, int i) {
    return lex.ending_results.data() + static_cast<size_t>(i) * (kHuEndingDataWidth + 1);
}

// The lookup runs on the reversed word, so a prefix found there is a suffix of the word. The
// result does not depend on the stems, and one lookup serves the whole segmentation; the flag also
// remembers an empty result.
void CacheEndings(Lexicon& lex) {
    SegmentState& s = S(lex);
    if (s.endings_cached) return;
    s.ending_count = Lookup(lex, 2, s.reversed, lex.ending_results.data());
    s.endings_cached = true;
}

// Completes the stems set so far in four ways: nothing more, an ending, an inner morpheme, or an
// inner morpheme with an ending. SetStem must have run first, since the last stem's end, category
// and features are read from the state.
void SegmentSuffixes(Lexicon& lex, SegmentPredicate predicate) {
    SegmentState& s = S(lex);
    const int last = s.stems - 1;
    const int L = s.stem_start[last] + s.stem_length[last];
    const uint8_t category = s.stem_category[last];
    const uint16_t f = s.stem_features[last];
    s.inner_match = nullptr;
    s.ending_match = nullptr;
    // A mark at the word's end rules out every completion, because each of them stops there.
    uint8_t mark = Excused(lex, s.position_marks[s.length]);
    if (mark != 0) {
        s.rejection |= mark;
        return;
    }
    if (L == s.length) {
        if (MayEnd(lex, category, f) && predicate(lex)) Record(lex);
        return;
    }
    CacheEndings(lex);
    for (int i = 0; i < s.ending_count && !Done(lex); ++i) {
        const uint8_t* e = EndingMatch(lex, i);
        const int start = s.length - e[0];
        // Leaving here relies on endings coming in order of growing length: once one reaches back
        // into the stem, the longer ones do too.
        if (start < L) break;
        // The mark is tested before the fit, so a marked joint inside the rest also stops longer
        // endings. With length 10, a stem end of 6 and endings of 2 and 4 letters, a mark at 8
        // ends the loop before the fitting start 6 is reached.
        mark = Excused(lex, s.position_marks[start]);
        if (mark != 0) {
            s.rejection |= mark;
            break;
        }
        if (start != L) continue;
        const Attachment a = LoadAttachRecord(lex, get16le(e + 1));
        if (!Attaches(lex, category, f, a)) continue;
        s.ending_match = e;
        s.ending_length = e[0];
        // The match is stored before the predicate runs, because the predicates read it from the
        // state. The predicate goes first and may set mark 4 even when the joint test would then
        // refuse the ending.
        if (predicate(lex) && DoubledJoint(lex, f, a.category, start)) Record(lex);
        s.ending_match = nullptr;
    }
    if (!lex.hungarian || Done(lex)) return;

    // Inner matches depend only on where they start, so different stem divisions ending at the
    // same place share one lookup.
    if (s.inner_cached_at != L) {
        s.inner_count = Lookup(lex, 1, s.word + L, lex.inner_results.data());
        s.inner_cached_at = L;
    }
    const int innerCount = s.inner_count;
    for (int i = 0; i < innerCount && !Done(lex); ++i) {
        // An inner match holds two indexes after its length: at +1 the record of its own category
        // and features, at +3 the record of what it asks of the stem before it.
        const uint8_t* im = lex.inner_results.data() + static_cast<size_t>(i) * (kHuInnerDataWidth + 1);
        const int q = L + im[0];
        mark = Excused(lex, s.position_marks[q]);
        if (mark != 0) {
            s.rejection |= mark;
            break;
        }
        uint8_t innerCategory;
        uint16_t fi;
        LoadStemRecord(lex, get16le(im + 1), &innerCategory, &fi);
        const Attachment a = LoadAttachRecord(lex, get16le(im + 3));
        // The stem is the left part here. In the ending loop below the inner morpheme takes that
        // role, so its own category and features decide which endings may follow.
        if (!Attaches(lex, category, f, a)) continue;
        s.inner_match = im;
        s.inner_length = im[0];
        s.inner_category = innerCategory;
        s.inner_features = fi;
        if (q == s.length) {
            if (MayEnd(lex, innerCategory, fi) && predicate(lex)) Record(lex);
        } else {
            CacheEndings(lex);
            for (int k = 0; k < s.ending_count && !Done(lex); ++k) {
                const uint8_t* e = EndingMatch(lex, k);
                if (s.length - e[0] != q) continue;
                mark = Excused(lex, s.position_marks[q]);
                if (mark != 0) {
                    s.rejection |= mark;
                    break;
                }
                const Attachment ea = LoadAttachRecord(lex, get16le(e + 1));
                if (!Attaches(lex, innerCategory, fi, ea)) continue;
                s.ending_match = e;
                s.ending_length = e[0];
                if (predicate(lex) && DoubledJoint(lex, fi, ea.category, q)) Record(lex);
                s.ending_match = nullptr;
            }
        }
        // Reset so that a later predicate or record does not take this morpheme for part of its
        // split.
        s.inner_match = nullptr;
    }
}

// Compares the first letters of the word, not of the stem, so it holds only for a stem that starts
// at position 0. The features must be exactly 0x8000.
bool IsSuperlativeStem(const Lexicon& lex, uint16_t f, int length) {
    if (!lex.hungarian || f != 0x8000) return false;
    const uint8_t* w = lex.seg.word;
    if (length == 3) return std::memcmp(w, "leg", 3) == 0;
    if (length == 8) return std::memcmp(w, "legesleg", 8) == 0;
    return false;
}

// Second (and third) stems after `end`, each usable non-prefix one going to
// the suffixes with `two`, a prefix one taking third stems with `three`.
void FollowingStems(Lexicon& lex, int end, bool compoundPass, SegmentPredicate two, SegmentPredicate three) {
    // Fills the buffer of level 1 and, further down, that of level 2. Level 0 is left alone, which
    // lets the caller go on through its own matches after this returns.
    const int n2 = StemMatches(lex, 1, end);
    for (int j = n2 - 1; j >= 0 && !Done(lex); --j) {
        const uint8_t* m2 = StemMatch(lex, 1, j);
        uint8_t c2;
        uint16_t f2;
        LoadStemRecord(lex, get16le(m2 + 1), &c2, &f2);
        const int end2 = end + m2[0];
        if (!StemUsable(lex, c2, f2, end2, compoundPass)) continue;
        // Skips second stems with bits 0x8010 unless bits 0xE read 6: 0x8012 is skipped, 0x8016
        // goes on. The mode that excuses mark 1 lifts this too.
        if (compoundPass && (f2 & 0x8010) == 0x8010 && (f2 & 0xE) != 6 && (lex.seg.mode & kHuSegExcuseMark1) == 0) continue;
        SetStem(lex, 1, m2, end, c2, f2);
        // A stem that is no prefix stem is completed as the second of two. A prefix stem cannot
        // close the word here; it needs a third stem behind it.
        if (!hu_is_prefix_stem(f2)) {
            SegmentSuffixes(lex, two);
            continue;
        }
        const int n3 = StemMatches(lex, 2, end2);
        for (int k = n3 - 1; k >= 0 && !Done(lex); --k) {
            const uint8_t* m3 = StemMatch(lex, 2, k);
            uint8_t c3;
            uint16_t f3;
            LoadStemRecord(lex, get16le(m3 + 1), &c3, &f3);
            // StemUsable runs first so that its marks are made even for a stem that the second
            // test drops. Since a third stem may not be a prefix stem, a split has at most three
            // stems.
            if (!StemUsable(lex, c3, f3, end2 + m3[0], compoundPass) || hu_is_prefix_stem(f3)) continue;
            SetStem(lex, 1, m2, end, c2, f2);
            SetStem(lex, 2, m3, end2, c3, f3);
            SegmentSuffixes(lex, three);
        }
    }
}

// Goes through the table 1 matches at the start of the word, from the last to the first, and sorts
// them by the kind of the first stem: superlative, ordinary or prefix.
void SingleStemPass(Lexicon& lex, int n1) {
    SegmentState& s = S(lex);
    for (int i = n1 - 1; i >= 0 && !Done(lex); --i) {
        const uint8_t* m = StemMatch(lex, 0, i);
        uint8_t c;
        uint16_t f;
        LoadStemRecord(lex, get16le(m + 1), &c, &f);
        const int end = m[0];
        if (!StemUsable(lex, c, f, end, false)) continue;
        SetStem(lex, 0, m, 0, c, f);
        if (!hu_is_prefix_stem(f)) {
            // A superlative stem needs a further stem and does not go to the suffixes on its own.
            // This branch is taken even with kHuSegNoSingle set, as is the one for a prefix stem
            // with letters after it.
            if (IsSuperlativeStem(lex, f, end)) {
                FollowingStems(lex, end, false, lex.superlative, lex.superlative);
            } else if ((s.mode & kHuSegNoSingle) == 0) {
                // A lexicon without a predicate accepts each split that the matrices and feature
                // masks let through.
                SegmentSuffixes(lex, lex.single_stem != nullptr ? lex.single_stem : [](Lexicon&) { return true; });
            }
        } else if (end == s.length) {
            // A prefix stem that is the whole word is recorded directly, without MayEnd or a
            // predicate. SegmentSuffixes did not run, so the inner and ending pointers are cleared
            // here before Record reads them.
            if ((s.mode & kHuSegNoSingle) == 0 && lex.hungarian) {
                s.inner_match = nullptr;
                s.ending_match = nullptr;
                Record(lex);
            }
        } else if (lex.hungarian) {
            FollowingStems(lex, end, false, lex.prefix_stem, lex.prefix_stem);
        }
    }
}

// Must follow SingleStemPass: it rereads the same level 0 matches by their count, and the position
// marks made by bound stems in that pass still block joints here.
void CompoundPass(Lexicon& lex, int n1) {
    SegmentState& s = S(lex);
    for (int i = n1 - 1; i >= 0 && !Done(lex); --i) {
        const uint8_t* m = StemMatch(lex, 0, i);
        uint8_t c;
        uint16_t f;
        LoadStemRecord(lex, get16le(m + 1), &c, &f);
        const int end = m[0];
        if (end >= s.length) continue;
        // The first part must be able to end a word by itself. StemUsable stands first because it
        // also sets marks, which later stems at the same position depend on.
        if (!StemUsable(lex, c, f, end, true) || hu_is_prefix_stem(f) || !MayEnd(lex, c, f)) continue;
        if ((f & 0x8010) == 0x8010 && (f & 0xE) != 6 && (s.mode & kHuSegExcuseMark1) == 0) continue;
        SetStem(lex, 0, m, 0, c, f);
        FollowingStems(lex, end, true, lex.compound, lex.three_stems);
    }
}

// ---- The Hungarian predicates ------------------------------------------------------

bool IsVowel(uint8_t b) {
    // One vowel stands for one syllable, so this list decides the syllable count. It holds the
    // plain and accented vowels in the canonical code, in both cases; y is not among them.
    switch (b) {
        case 'a': case 'e': case 'i': case 'o': case 'u': case 'A': case 'E': case 'I': case 'O': case 'U':
        case 0xA0: case 0x82: case 0xA1: case 0xA2: case 0x94: case 0x93: case 0xA3: case 0x81: case 0x96:
        case 0x8F: case 0x90: case 0x8D: case 0x95: case 0x99: case 0xA7: case 0x97: case 0x9A: case 0x98:
            return true;
        default:
            return false;
    }
}

int Vowels(const uint8_t* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v += IsVowel(p[i]) ? 1 : 0;
    return v;
}

const uint8_t* StemText(const SegmentState& s, int i) { return s.word + s.stem_start[i]; }

// Counts the stems and the inner morpheme but not the ending. Stems with 3 and 2 vowels and an
// inner morpheme with 1 give 6, which is within the limit whatever the ending adds.
int CountedVowels(const SegmentState& s) {
    int v = 0;
    for (int i = 0; i < s.stems; ++i) v += Vowels(StemText(s, i), s.stem_length[i]);
    if (s.inner_match != nullptr) {
        const int at = s.stem_start[s.stems - 1] + s.stem_length[s.stems - 1];
        v += Vowels(s.word + at, s.inner_length);
    }
    return v;
}

// More than six syllables: sets rejection mark 4.
bool TooManySyllables(Lexicon& lex) {
    if (CountedVowels(lex.seg) <= 6) return false;
    // The mark makes Done true, so the search of the word stops here. Callers therefore put this
    // test last in their conditions, where it runs only if the limit applies.
    lex.seg.rejection |= kHuRejectMark4;
    return true;
}

// Stem 1 ends in two letters equal to the first letter of stem 2.
bool ThreeEqualLetters(const SegmentState& s) {
    // "sakk" before "kör" is refused, as kk would meet a third k. A first stem of one letter
    // cannot break the rule.
    const int n = s.stem_length[0];
    if (n < 2) return false;
    const uint8_t* a = StemText(s, 0);
    const uint8_t b = StemText(s, 1)[0];
    return a[n - 1] == b && a[n - 2] == b;
}

// Finds a long digraph meeting its short form: "rossz" before "szag" has ssz at the end of the
// first stem and sz at the start of the second. Both sides must be in the same case as the table
// entry, so mixed case does not match.
bool DoubledDigraph(const SegmentState& s) {
    static const char* const kDigraphs[] = {"gy", "ly", "ny", "ty", "dz", "sz", "cz", "cs", "zs",
                                            "GY", "LY", "NY", "TY", "DZ", "SZ", "CZ", "CS", "ZS"};
    const int n = s.stem_length[0];
    if (n < 3 || s.stem_length[1] < 2) return false;
    const uint8_t* a = StemText(s, 0) + n - 3;
    const uint8_t* b = StemText(s, 1);
    for (const char* d : kDigraphs) {
        const uint8_t x = static_cast<uint8_t>(d[0]), y = static_cast<uint8_t>(d[1]);
        if (a[0] == x && a[1] == x && a[2] == y && b[0] == x && b[1] == y) return true;
    }
    return false;
}

// Compares letters, not lexicon records: two different entries with the same spelling count as a
// repeated stem.
bool SameStem(const SegmentState& s, int i, int j) {
    return s.stem_length[i] == s.stem_length[j] && std::memcmp(StemText(s, i), StemText(s, j), s.stem_length[i]) == 0;
}

// Answers false when the text is longer than the `n` bytes available, so the comparison stays
// inside the part.
bool BeginsWith(const uint8_t* p, int n, const char* text) {
    const int k = static_cast<int>(std::strlen(text));
    return n >= k && std::memcmp(p, text, k) == 0;
}

// The inner morpheme starts where the last stem ends. The result means something only while
// inner_match is set.
const uint8_t* InnerText(const SegmentState& s) { return s.word + s.stem_start[s.stems - 1] + s.stem_length[s.stems - 1]; }

bool SingleStemRule(Lexicon& lex) {
    const SegmentState& s = lex.seg;
    const uint16_t f = s.stem_features[s.stems - 1];
    const bool i = s.inner_match != nullptr, e = s.ending_match != nullptr;
    // A lone stem is refused when 0x1000 is set without 0x8000: 0x1002 fails, 0x9002 passes. The
    // same test applies below to an inner morpheme that closes the word.
    if (!i && !e) return (f & 0x9000) != 0x1000;
    if (!i) return !hu_is_bare(f);
    if (!e) return !hu_is_bare(f) && (s.inner_features & 0x9000) != 0x1000;
    return !hu_is_bare(f) && !hu_is_bare(s.inner_features);
}

// Judges the last stem after a prefix stem, whether it is the second or the third. What follows
// that stem decides how much of bit 0x8000 is tolerated.
bool PrefixStemRule(Lexicon& lex) {
    const SegmentState& s = lex.seg;
    const uint16_t f = s.stem_features[s.stems - 1];
    const uint16_t fi = s.inner_features;
    const bool i = s.inner_match != nullptr, e = s.ending_match != nullptr;
    if (!i && !e) return (f & 0x9000) == 0;
    if (!i) return (f & 0x8000) == 0;
    if (!e) return !((f & 0x8000) != 0 && ((fi & 0x9000) != 0 || hu_is_bare(f)));
    if ((f & 0x8000) == 0 && !hu_is_bare(fi)) return true;
    // For a stem with bit 0x8000 the inner morpheme must lack it and the stem must not be bare:
    // 0x8002 with an inner 0x0002 passes, with an inner 0x8002 it fails.
    return !((fi & 0x8000) != 0 || hu_is_bare(f));
}

bool SuperlativeRule(Lexicon& lex) {
    const SegmentState& s = lex.seg;
    if (s.inner_match == nullptr) return false;
    if (s.ending_match != nullptr && hu_is_bare(s.inner_features)) return false;
    if (hu_is_bare(s.stem_features[s.stems - 1])) return false;
    // The comparative bb must come after the last stem, so a bb inside the stem does not count. In
    // "legnagyobb", with stems leg and nagy and the inner morpheme obb, the search starts at 7 and
    // finds it at 8.
    const int after = s.stem_start[s.stems - 1] + s.stem_length[s.stems - 1];
    for (int k = after; k + 1 < s.length; ++k) {
        if (s.word[k] == 'b' && s.word[k + 1] == 'b') return true;
    }
    return false;
}

bool NumeralRule(const SegmentState& s, uint16_t f1, uint16_t f2) {
    static const char* const kThousands[] = {"ezer", "egyezer", "ezr", "egyezr"};
    // The masks differ on purpose of the test: bit 0x10 is looked at in the first numeral but not
    // in the second. So 0x8006 before 0x8016 is accepted at once, while a first stem of 0x8016
    // fails here and is left to the last line.
    if ((f1 & 0x801E) == (f2 & 0x800E)) {
        if ((f2 & 0x801E) == 0x8016) return true;
        if ((f1 & 0x801E) == 0x8006 && (f2 & 0x801E) == 0x8006) {
            bool thousand = false;
            // Two numerals of 0x8006 may join unless the second begins with a form of thousand.
            // Such a pair still passes below if the word itself begins with "ezer" or "egyezer".
            for (const char* t : kThousands) thousand = thousand || BeginsWith(StemText(s, 1), s.stem_length[1], t);
            if (!thousand) return true;
        }
    }
    return BeginsWith(s.word, s.length, "ezer") || BeginsWith(s.word, s.length, "egyezer");
}

// Decides a two-stem compound in stages: length, the joint, then the feature pairs. The early
// refusals come first, so the accepting lines below can assume a clean joint and a second stem
// that is not bare where that matters.
bool CompoundRule(Lexicon& lex) {
    const SegmentState& s = lex.seg;
    const uint16_t f1 = s.stem_features[0], f2 = s.stem_features[1], fi = s.inner_features;
    const bool i = s.inner_match != nullptr, e = s.ending_match != nullptr;
    // The syllable limit concerns compounds with a class 3 stem that is no numeral.
    // TooManySyllables comes last because it ends the whole search when it fails.
    if ((s.mode & kHuSegExcuseMark1) == 0 &&
        ((hu_is_class3(f1) && !hu_is_numeral(f1)) || (hu_is_class3(f2) && !hu_is_numeral(f2))) &&
        TooManySyllables(lex)) {
        return false;
    }
    if (ThreeEqualLetters(s) || DoubledDigraph(s) || SameStem(s, 0, 1)) return false;
    if (!i) {
        if (e && hu_is_bare(f2)) return false;
        // The masks let 0x800A stand as first stem, since bit 8 is ignored there, but not as
        // second, where bit 8 must be clear.
        if ((f1 & 0x8006) == 0x8002 && (f2 & 0x800E) == 0x8002) return true;
        return hu_is_numeral(f1) && hu_is_numeral(f2) && NumeralRule(s, f1, f2);
    }
    if (e && hu_is_bare(fi)) return false;
    if (hu_is_bare(f2)) return false;
    if ((fi & 0x8010) == 0x8010 && (fi & 0xE) != 6) return false;
    // With an inner morpheme, either the second stem or the morpheme may have the fitting
    // features, so a derivation can make a second stem acceptable that would fail without it.
    if ((f1 & 0x8006) == 0x8002 && ((f2 & 0x800E) == 0x8002 || (fi & 0x8006) == 0x8002)) return true;
    if ((f1 & 0x800E) == 0x800A && ((f2 & 0x800E) == 0x8002 || (fi & 0x800E) == 0x8002)) return true;
    // A numeral before an ordinary stem is accepted if the inner morpheme begins with one of these
    // forms, as in "három" + "láb" + "ú". Only the beginning is compared, so a longer morpheme
    // starting with a listed form passes as well.
    if ((f1 & 0x800F) == 0x8006 && (f2 & 0x800F) == 0x8002) {
        static const char* const kDistributives[] = {"\xA3", "\x96", "j\xA3", "j\x96", "nyi", "s", "os", "es", "as",
                                                     "\x94s", "nk\x82nt", "onk\x82nt", "enk\x82nt", "ank\x82nt",
                                                     "\x94nk\x82nt"};
        const uint8_t* inner = InnerText(s);
        for (const char* d : kDistributives) {
            if (BeginsWith(inner, s.inner_length, d)) return true;
        }
        if (BeginsWith(inner, s.inner_length, "i")) {
            static const char* const kTimes[] = {"nap", "het", "hav", "\x82v"};
            for (const char* t : kTimes) {
                // Equal length plus equal beginning makes this an exact match: "nap" followed by i
                // passes, a longer stem that starts with "nap" does not.
                if (s.stem_length[1] == static_cast<int>(std::strlen(t)) && BeginsWith(StemText(s, 1), s.stem_length[1], t)) {
                    return true;
                }
            }
        }
    }
    return hu_is_numeral(f1) && hu_is_numeral(f2) && NumeralRule(s, f1, f2);
}

// A three-stem word needs an inner morpheme, and the last stem must lack bit 0x8000. The
// repeated-stem test compares the first and third stems, while the letter test looks at the first
// joint.
bool ThreeStemRule(Lexicon& lex) {
    const SegmentState& s = lex.seg;
    const uint16_t f1 = s.stem_features[0], f3 = s.stem_features[s.stems - 1], fi = s.inner_features;
    if ((s.mode & kHuSegExcuseMark1) == 0 &&
        (Vowels(StemText(s, 1), s.stem_length[1]) > 1 || hu_is_class3(f1) || hu_is_class3(f3)) && TooManySyllables(lex)) {
        return false;
    }
    if (ThreeEqualLetters(s) || SameStem(s, 0, 2)) return false;
    if (s.inner_match == nullptr) return false;
    if (s.ending_match != nullptr && hu_is_bare(fi)) return false;
    if (hu_is_bare(f3)) return false;
    if ((fi & 0x8010) == 0x8010 && (fi & 0xE) != 6) return false;
    return (f1 & 0x8006) == 0x8002 && (f3 & 0x8000) == 0 && (fi & 0x8006) == 0x8002;
}

}  // namespace

// Without this call the predicates stay as the lexicon set them; SingleStemPass treats a null
// single-stem predicate as one that accepts.
void segment_install_predicates(Lexicon& lexicon) {
    lexicon.single_stem = SingleStemRule;
    lexicon.prefix_stem = PrefixStemRule;
    lexicon.superlative = SuperlativeRule;
    lexicon.compound = CompoundRule;
    lexicon.three_stems = ThreeStemRule;
}

int segment_word(Lexicon& lex, const uint8_t* word, int length, uint32_t mode, SegmentRecord* results,
                 int max_results) {
    // Returns before the state is touched, so after this code the rejection marks are still those
    // of the previous segmentation.
    if (length <= 0 || length > kHuMaxWord) return kHuSegBadLength;
    SegmentState& s = lex.seg;
    std::memcpy(s.word, word, static_cast<size_t>(length));
    s.word[length] = 0;
    // Endings are found as prefixes of this reversed copy. Both copies are closed with a zero
    // byte, for which the state's buffers need room beyond the longest word.
    for (int i = 0; i < length; ++i) s.reversed[i] = s.word[length - 1 - i];
    s.reversed[length] = 0;
    s.length = length;
    s.mode = mode;
    std::memset(s.position_marks, 0, sizeof s.position_marks);
    s.rejection = 0;
    s.stems = 0;
    s.inner_match = nullptr;
    s.ending_match = nullptr;
    s.inner_features = 0;
    s.results = results;
    s.count = 0;
    s.max_results = max_results;
    s.endings_cached = false;
    s.ending_count = 0;
    // No stem ends at -1, so the first inner lookup cannot be mistaken for a cached one.
    s.inner_cached_at = -1;
    s.inner_count = 0;
    // Comes after the reset, so a call with no room for results leaves the rejection marks at 0.
    if (max_results <= 0) return 0;
    try {
        const int n1 = StemMatches(lex, 0, 0);
        SingleStemPass(lex, n1);
        // Single stems go first and their records come first in `results`. Compounds are tried
        // only if there is room left and mark 4 was not set.
        if (lex.hungarian && (mode & kHuSegNoCompound) == 0 && !Done(lex)) CompoundPass(lex, n1);
    } catch (const SegmentFailure& failure) {
        // Records may already have been written when a lookup fails; the caller gets the code
        // instead of their number.
        return failure.code;
    }
    return s.count;
}

}  // namespace nlp::hu
