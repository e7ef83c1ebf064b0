// analyze_word and its steps: the core, the shape machine, the canonical
// mapping, the case variants, the trailing hyphen and particle "-e", the
// halves of hyphenated words, Roman numerals and the frequent words. The
// numbers with a suffix are read in hungarian/hu_numerals.cpp.
#include "hungarian/hu_analyzer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "hungarian/hu_numerals.h"
#include "hungarian/hu_segment.h"

namespace nlp::hu {

namespace {

// The frequent function words, in the canonical code.
constexpr const char* kFrequentWords[] = {
    "a", "az", "azt", "csak", "de", "egy", "ez", "ezt", "ha", "hogy", "is", "m\x82g", "m\xA0r", "mert", "mint",
    "nem", "sem", "van", "volt", "\x82n", "\x82s", "\xA3gy",
};

// A tilde is collected with the core, but RunShape skips the transition for it, so it never
// changes the shape state.
constexpr uint8_t kTilde = '~';

// The shape of a core: the states of the shape machine.
struct Shape {
    // State 1 is the start. State 0 is a dead end, and Analyze rejects a core that finishes in
    // state 0 or 9.
    int state = 1;
    bool letter_seen = false;
    bool hyphen_seen = false;
    bool period_seen = false;
    bool numeral_saved = false;
    std::vector<int> positions;  // the core's collected bytes
    // Both lists hold indexes into the word, not bytes, so Analyze can still work out core_end
    // from them.
    std::vector<int> numeral;    // the numeral part, ending with its hyphen
};

// Takes one transition per byte of w[start, end). next begins as 0, so a class that the current
// state has no branch for ends in the dead state. The order of the tests inside a state matters,
// because one byte can carry several class bits.
void RunShape(const CharTables& t, const uint8_t* w, int start, int end, Shape& s) {
    const uint32_t minusClass = t.classes[t.from_canonical[static_cast<uint8_t>('-')]];
    const uint32_t periodClass = t.classes[t.from_canonical[static_cast<uint8_t>('.')]];
    for (int i = start; i < end; ++i) {
        const uint8_t b = w[i];
        const uint32_t c = t.classes[b];
        const bool letter = (c & HU_CH_LETTER) != 0;
        // Taken before letter_seen changes, because state 4 has to know whether a letter came
        // before the current one.
        const bool lettersBefore = s.letter_seen;
        if (letter) s.letter_seen = true;
        s.positions.push_back(i);
        if (b == kTilde) continue;
        const auto any = [c](uint32_t bits) { return (c & bits) != 0; };
        int next = 0;
        switch (s.state) {
            case 0:
                next = 0;
                break;
            case 1:
                if (letter) next = 2;
                else if (any(HU_CH_HYPHEN)) next = (minusClass & HU_CH_WORD_HYPHEN) != 0 ? 7 : 4;
                else if (any(HU_CH_WORD_HYPHEN | HU_CH_PLUS)) next = 8;
                else if (any(HU_CH_DIGIT)) next = 5;
                else if (any(HU_CH_APOSTROPHE)) next = 4;
                else if (any(HU_CH_SYMBOL | HU_CH_SYMBOL_SUFFIX)) next = 3;
                else if (any(HU_CH_DECIMAL)) next = 6;
                else if (any(HU_CH_EXTRA | HU_CH_SLASH)) next = 7;
                break;
            case 2:
                if (letter) next = 2;
                else if (any(HU_CH_DIGIT)) next = 5;
                else if (any(HU_CH_PERIOD)) next = 6;
                else if (any(HU_CH_ELLIPSIS)) next = 12;
                else if (any(HU_CH_PUNCT)) next = 11;
                else if (any(HU_CH_HYPHEN)) { next = 4; s.hyphen_seen = true; }
                else if (any(HU_CH_APOSTROPHE | HU_CH_NBSP | HU_CH_EN_DASH | HU_CH_SLASH)) next = 4;
                else if (any(HU_CH_QUOTE) && any(HU_CH_TRAILING)) next = 10;
                break;
            case 3:
                if (any(HU_CH_HYPHEN)) { next = 4; s.hyphen_seen = true; }
                else if (any(HU_CH_PUNCT)) next = 11;
                break;
            case 4:
                if (letter) {
                    next = 2;
                    // Splits a number from its suffix at the first letter after a hyphen. In
                    // "20-as" the letter 'a' is at index 3 with no letter before it, so numeral
                    // becomes {0, 1, 2} for "20-" and positions restarts as {3}. In "kis-as" a
                    // letter came earlier, so the core stays whole. The end() - 1 leaves out the
                    // current letter, which was already pushed.
                    if (s.hyphen_seen && !s.numeral_saved && !lettersBefore) {
                        s.numeral.assign(s.positions.begin(), s.positions.end() - 1);
                        s.positions.assign(1, i);
                        s.numeral_saved = true;
                    }
                } else if (any(HU_CH_PUNCT)) next = 11;
                else if (any(HU_CH_DIGIT)) next = 5;
                break;
            case 5:
                if (any(HU_CH_DIGIT)) next = 5;
                else if (any(HU_CH_HYPHEN)) { next = 4; s.hyphen_seen = true; }
                else if (any(HU_CH_PERIOD)) { next = 6; s.period_seen = true; }
                else if (any(HU_CH_DECIMAL | HU_CH_EXTRA | HU_CH_SLASH)) next = 7;
                else if (any(HU_CH_PUNCT)) next = 11;
                else if (any(HU_CH_SYMBOL_SUFFIX)) next = 3;
                else if (letter) next = 2;
                else if (any(HU_CH_APOSTROPHE)) next = 4;
                break;
            // After a period, a hyphen counts for the numeral split only if the period followed a
            // digit (period_seen). A digit may follow only while the period byte itself is classed
            // as decimal or extra, which depends on the options given to chartables_setup.
            case 6:
                if (any(HU_CH_PERIOD)) next = 9;
                else if (any(HU_CH_PUNCT)) next = 11;
                else if (any(HU_CH_HYPHEN)) { next = 4; if (s.period_seen) s.hyphen_seen = true; }
                else if (letter) next = 2;
                else if ((periodClass & (HU_CH_DECIMAL | HU_CH_EXTRA)) != 0) next = any(HU_CH_DIGIT) ? 5 : 0;
                break;
            case 7:
                if (any(HU_CH_DIGIT)) next = 5;
                else if (letter) next = 2;
                break;
            case 8:
                if (any(HU_CH_DIGIT)) next = 5;
                break;
            // Two periods are a rejected ending; a third one moves on to state 12, which is
            // accepted.
            case 9:
                if (any(HU_CH_PERIOD)) next = 12;
                break;
            case 10:
                // The hyphen was pushed before the switch, which is why the quote sits at end() -
                // 2.
                if (any(HU_CH_HYPHEN)) {
                    next = 4;
                    // the quote before the hyphen is not part of the core
                    if (s.positions.size() >= 2) s.positions.erase(s.positions.end() - 2);
                } else if (any(HU_CH_PUNCT)) next = 11;
                break;
            case 11:
                // After closing punctuation only more '!' or '?' may follow, so "mi!?" passes and
                // "mi!a" ends in state 0.
                next = (!letter && (b == '!' || b == '?')) ? 11 : 0;
                break;
            case 12:
                if (any(HU_CH_PUNCT) && !any(HU_CH_PERIOD)) next = 11;
                else if ((any(HU_CH_QUOTE) || any(HU_CH_APOSTROPHE)) && any(HU_CH_TRAILING)) next = 10;
                break;
            default:
                next = 0;
        }
        s.state = next;
    }
}

// Goes from canonical code to code page byte, lowers it there and maps it back, since the case
// table is indexed by code page bytes. A code with no page byte, or whose small form has no
// canonical code, comes back unchanged.
uint8_t LowerCanonical(const CharTables& t, uint8_t canonical) {
    const uint8_t lowered = t.to_canonical[t.lower[t.from_canonical[canonical]]];
    return lowered != 0 ? lowered : canonical;
}

// Tests canonical codes; IsHyphenByte below is the counterpart for code page bytes.
bool IsSeparator(uint8_t c) {
    return c == '-' || c == kHuCanonHyphen2 || c == kHuCanonHyphen3 || c == kHuCanonEnDash || c == '/';
}

// Segments `word` (canonical) with `mode`: the count, throwing a negative
// code on failure.
int Segment(Analyzer& an, const uint8_t* word, int length, uint32_t mode, SegmentRecord* results, int max) {
    if (length <= 0) return 0;
    const int n = segment_word(*an.lexicon, word, length, mode, results, max);
    // The throw skips the callers' loops and is turned back into a return code in analyze_word, so
    // callers here only see zero or a positive count.
    if (n < 0) throw AnalysisFailure{n};
    return n;
}

// Tries the whole core first, then each separator as a split into two halves, and last a split at
// every separator when there are two or three. A positive result only means accepted: a matching
// pair of halves returns 1, however many pairs match.
int AnalyzeHyphenated(Analyzer& an, const uint8_t* core, int length, uint32_t mode) {
    int n = Segment(an, core, length, mode, an.left, 1);
    if (n > 0) return n;
    if (!an.lexicon->hungarian) return 0;
    int separators = 0;
    int at[3];
    // The bounds keep at least one byte on each side of the separator.
    for (int i = 1; i + 1 < length; ++i) {
        if (!IsSeparator(core[i])) continue;
        // Only three positions are stored but counting goes on, so a core with more separators is
        // refused below instead of being split at the wrong places.
        if (separators < 3) at[separators] = i;
        ++separators;
        const int nl = Segment(an, core, i, mode | 0x2100, an.left, kHuSegmentResults);
        if (nl == 0) continue;
        // The right half is a copy because its first letter may be lowered for the retry, while
        // the core must stay intact for the next separator.
        uint8_t right[kHuMaxWord + 1];
        const int rightLength = length - i - 1;
        std::memcpy(right, core + i + 1, static_cast<size_t>(rightLength));
        int nr = Segment(an, right, rightLength, mode | 0x100, an.right, kHuSegmentResults);
        // After a slash the second word may start with a capital of its own, so it gets a second
        // try with that letter lowered.
        if (nr == 0 && core[i] == '/') {
            const uint8_t lowered = LowerCanonical(*an.tables, right[0]);
            if (lowered != right[0]) {
                right[0] = lowered;
                nr = Segment(an, right, rightLength, mode | 0x100, an.right, kHuSegmentResults);
            }
        }
        for (int a = 0; a < nl; ++a) {
            for (int b = 0; b < nr; ++b) {
                // The halves must agree on feature bit 0x8000: 0x8000 with 0x8001 matches, 0x8000
                // with 0x0001 does not.
                if (((an.left[a].word_features ^ an.right[b].word_features) & 0x8000) == 0) return 1;
            }
        }
    }
    if (separators < 2 || separators > 3) return 0;
    int last = 0;
    int from = 0;
    for (int k = 0; k <= separators; ++k) {
        // For "a-b-c" at is {1, 3} and length is 5, giving the pieces [0,1), [2,3) and [4,5). In
        // "a--b" the second piece would be [2,2), and an empty piece refuses the core.
        const int to = k < separators ? at[k] : length;
        if (to <= from) return 0;
        last = Segment(an, core + from, to - from, kHuSegNumerals, an.left, 1);
        if (last == 0) return 0;
        from = to + 1;
    }
    return last;
}

// Needs length of at least 1, since it reads the last byte. Endings are removed by shortening the
// length only: "kis-" is analysed as 3 bytes and "van-e" as 3 bytes. The core is not tried again
// with the ending put back.
int AnalyzeCore(Analyzer& an, const uint8_t* core, int length, uint32_t mode) {
    if (an.lexicon->hungarian) {
        const uint8_t lastByte = core[length - 1];
        if (length > 1 && (lastByte == '-' || lastByte == kHuCanonHyphen2 || lastByte == kHuCanonHyphen3)) {
            return AnalyzeHyphenated(an, core, length - 1, mode);
        }
        // The length test keeps a bare "-e" from being cut down to an empty core.
        const uint8_t before = length > 2 ? core[length - 2] : 0;
        if (length > 2 && lastByte == 'e' &&
            (before == '-' || before == kHuCanonHyphen2 || before == kHuCanonHyphen3 || before == kHuCanonEnDash)) {
            return AnalyzeHyphenated(an, core, length - 2, mode);
        }
    }
    return AnalyzeHyphenated(an, core, length, mode);
}

// The case variants of a core: the first try that finds something ends it.
int TryCaseVariants(Analyzer& an, std::vector<uint8_t> core, uint32_t mode, int upper, int lower, bool initialUpper,
                    bool initialFirst) {
    const CharTables& t = *an.tables;
    const int n = static_cast<int>(core.size());
    auto tryCore = [&](const std::vector<uint8_t>& c) { return AnalyzeCore(an, c.data(), n, mode); };
    std::vector<uint8_t> initialLowered = core;
    initialLowered[0] = LowerCanonical(t, core[0]);
    // The lowered form goes first here, so a capitalised ordinary word is found in small letters
    // before it is tried as written.
    if (initialFirst) {
        if (int k = tryCore(initialLowered); k > 0) return k;
        return tryCore(core);
    }
    // Without small letters, "BUDAPEST" is tried as written, then as "Budapest", then as
    // "budapest". The comparisons skip a variant that equals the one just tried.
    if (lower == 0) {
        if (int k = tryCore(core); k > 0) return k;
        std::vector<uint8_t> rest = core;
        for (int i = 1; i < n; ++i) rest[i] = LowerCanonical(t, core[i]);
        if (rest == core) return 0;
        if (int k = tryCore(rest); k > 0) return k;
        rest[0] = LowerCanonical(t, core[0]);
        if (rest[0] == core[0]) return 0;
        return tryCore(rest);
    }
    if (int k = tryCore(core); k > 0) return k;
    // Mixed case is kept as written apart from the first letter; inner capitals are never lowered
    // here.
    if (initialUpper && initialLowered != core) return tryCore(initialLowered);
    return 0;
}

bool IsHyphenByte(const CharTables& t, uint8_t b) {
    return b == '-' || (t.classes[b] & (HU_CH_HYPHEN | HU_CH_EN_DASH | HU_CH_EM_DASH)) != 0;
}

// Works on code page bytes. "II-IV" gives 1 with *exact false, because both sides of the hyphen
// are numerals. "I-II-III" gives 0, because either split leaves a hyphen in one half.
int RomanCount(const CharTables& t, const uint8_t* w, int start, int end, bool* exact) {
    std::string core(reinterpret_cast<const char*>(w + start), static_cast<size_t>(end - start));
    *exact = roman_numeral(core.c_str()) >= 0;
    if (*exact) return 1;
    int count = 0;
    for (int i = 1; i + 1 < static_cast<int>(core.size()); ++i) {
        if (!IsHyphenByte(t, static_cast<uint8_t>(core[i]))) continue;
        if (roman_numeral(core.substr(0, static_cast<size_t>(i)).c_str()) >= 0 &&
            roman_numeral(core.substr(static_cast<size_t>(i) + 1).c_str()) >= 0) {
            ++count;
        }
    }
    return count;
}

// Relies on analyze_word having checked the length, since the word is copied into a fixed buffer.
// The work goes from cheap to costly: trim, frequent words, shape, canonical mapping,
// segmentation, then Roman numerals.
int Analyze(Analyzer& an, AnalysisRecord& r) {
    const CharTables& t = *an.tables;
    uint8_t w[kHuMaxWord + 1];
    const int length = r.length;
    std::memcpy(w, r.word, static_cast<size_t>(length));
    w[length] = 0;
    // The counters below are incremented, so a reused record has to start from zero.
    r.flags = 0;
    r.unmapped = r.initial_upper = r.upper = r.lower = 0;

    int start = 0;
    while (start < length && (t.classes[w[start]] & HU_CH_LEADING) != 0) ++start;
    int end = length;
    // Cuts trailing characters, and also punctuation that stands right after one: in a word ending
    // in a quote and a period, the period goes first and then the quote. Punctuation directly
    // after a letter stays for the shape machine. At least one byte is kept.
    while (end - start > 1) {
        const uint32_t c = t.classes[w[end - 1]];
        if ((c & HU_CH_TRAILING) != 0 ||
            ((c & HU_CH_PUNCT) != 0 && end - 2 >= start && (t.classes[w[end - 2]] & HU_CH_TRAILING) != 0)) {
            --end;
        } else {
            break;
        }
    }
    r.core_start = start;
    r.core_end = std::max(start, end);
    const int coreEnd = r.core_end;
    // Compares the exact code page bytes, so a capitalised "Hogy" does not match here and takes
    // the full path.
    if ((r.mode & kHuAnaFrequentWords) != 0 && coreEnd > start &&
        frequent_words_find(an.frequent, std::string(reinterpret_cast<const char*>(w + start),
                                                     static_cast<size_t>(coreEnd - start))) != 0) {
        return 1;
    }
    if (coreEnd <= start) {
        r.flags = kHuFlagNotAWord;
        return 1;
    }
    Shape shape;
    RunShape(t, w, start, coreEnd, shape);
    if (!shape.letter_seen) {
        r.flags = kHuFlagNotAWord;
        return 1;
    }
    // The low eight bits are the analyser's own and are not passed on: 0x103 becomes 0x100.
    const uint32_t segMode = r.mode & ~0xFFu;
    int count = 0;
    // A bad shape does not return yet, because the Roman numeral test below can still accept the
    // word.
    if (shape.state == 0 || shape.state == 9) {
        r.flags = kHuFlagBadShape;
    } else {
        // Trailing punctuation leaves the collected core.
        int dropped = -1;
        // Afterwards dropped is the index of the first character of the punctuation tail, the one
        // next to the core, which may be put back below.
        while (shape.positions.size() > 1 && (t.classes[w[shape.positions.back()]] & HU_CH_PUNCT) != 0) {
            dropped = shape.positions.back();
            shape.positions.pop_back();
            r.core_end = shape.positions.back() + 1;
        }
        std::vector<uint8_t> core;
        core.reserve(shape.positions.size() + 1);
        for (size_t k = 0; k < shape.positions.size(); ++k) {
            const uint8_t b = w[shape.positions[k]];
            const uint32_t c = t.classes[b];
            uint8_t canonical = t.to_canonical[b];
            if (canonical == kHuCanonHyphen2 || canonical == kHuCanonHyphen3) canonical = '-';
            if ((c & HU_CH_UPPER) != 0) ++r.upper;
            if ((c & HU_CH_LOWER) != 0) ++r.lower;
            if (k == 0 && (c & HU_CH_UPPER) != 0) r.initial_upper = 1;
            if (canonical == 0) ++r.unmapped;
            core.push_back(canonical);
        }
        // The loop does not stop at the first unmapped byte, so the record gets the full count.
        // This return also skips the Roman numeral test.
        if (r.unmapped != 0) {
            r.flags = kHuFlagUnmapped;
            return 0;
        }
        if (!shape.numeral_saved) {
            const bool initialFirst = r.upper == 1 && r.initial_upper != 0;
            count = TryCaseVariants(an, core, segMode, r.upper, r.lower, r.initial_upper != 0, initialFirst);
            // A word that fails without its punctuation is tried once more with the first dropped
            // character restored, for entries that include it, such as an abbreviation with its
            // period.
            if (count == 0 && dropped >= 0 && t.to_canonical[w[dropped]] != 0 &&
                static_cast<int>(core.size()) < kHuMaxWord) {
                core.push_back(t.to_canonical[w[dropped]]);
                // core_end covers the restored character only if the retry succeeds; otherwise it
                // is moved back below.
                ++r.core_end;
                const bool lowerFirst = !(r.initial_upper == 0 || r.upper != 1 || r.lower == 0);
                // Passing 1 for lower keeps the all-capitals variants out of this retry: only the
                // form as written and the one with a lowered first letter are tried.
                count = TryCaseVariants(an, core, segMode, 1, 1, true, lowerFirst);
                core.pop_back();
                if (count == 0) --r.core_end;
            }
        } else if (an.lexicon->hungarian || !shape.numeral.empty()) {
            // The numeral is passed in code page bytes, unlike the suffix in core, which is
            // canonical.
            std::vector<uint8_t> numeral;
            for (int p : shape.numeral) numeral.push_back(w[p]);
            count = analyze_numeral(an, numeral.data(), static_cast<int>(numeral.size()), core.data(),
                                    static_cast<int>(core.size()), segMode);
        }
    }
    if ((r.mode & kHuAnaRomanNumerals) != 0) {
        bool exact = false;
        // Uses coreEnd from before the punctuation was dropped, so "IV." arrives with its period,
        // which roman_numeral accepts.
        const int roman = RomanCount(t, w, start, coreEnd, &exact);
        if (exact) {
            r.flags = kHuFlagNotAWord;
            return 1;
        }
        count += roman;
    }
    if (count > 0) return count;
    // A flag set earlier, such as kHuFlagBadShape, is kept. Otherwise the first mark in the order
    // 1, 2, 4 decides: marks 2 and 4 together give kHuFlagMark2.
    if (r.flags == 0) {
        const uint8_t marks = segment_rejection(*an.lexicon);
        r.flags = (marks & kHuRejectMark1) != 0   ? kHuFlagMark1
                  : (marks & kHuRejectMark2) != 0 ? kHuFlagMark2
                  : (marks & kHuRejectMark4) != 0 ? kHuFlagMark4
                                                  : kHuFlagNotFound;
    }
    return 0;
}

}  // namespace

// The binary search needs the list sorted by byte, as analyzer_create leaves it.
int frequent_words_find(const std::vector<std::string>& list, const std::string& word) {
    return std::binary_search(list.begin(), list.end(), word) ? 1 : 0;
}

// Reads thousands, hundreds, tens and ones from left to right. "MCMXCIV" takes M for 1000, CM for
// 900, XC for 90 and IV for 4, giving 1994. Only capital letters count.
int roman_numeral(const char* text) {
    const char* p = text;
    int value = 0;
    auto take = [&](char c, int worth, int most) {
        int n = 0;
        while (*p == c && n < most) {
            ++p;
            ++n;
            value += worth;
        }
        return n;
    };
    // Any number of M, up to the limit.
    while (*p == 'M') {
        ++p;
        value += 1000;
        // Ten M are the most allowed; the eleventh reaches 11000 and fails.
        if (value >= 11000) return -1;
    }
    struct Digit {
        char one = 0, five = 0, ten = 0;
        int worth = 0;
    };
    for (const Digit d : {Digit{'C', 'D', 'M', 100}, Digit{'X', 'L', 'C', 10}, Digit{'I', 'V', 'X', 1}}) {
        // The pairs are tested before the single letters, otherwise the C of "CM" would be taken
        // as 100 and the M left unread.
        if (p[0] == d.one && p[1] == d.ten) {
            p += 2;
            value += 9 * d.worth;
        } else if (p[0] == d.one && p[1] == d.five) {
            p += 2;
            value += 4 * d.worth;
        } else if (p[0] == d.five) {
            ++p;
            value += 5 * d.worth;
            take(d.one, d.worth, 3);
        } else {
            take(d.one, d.worth, 3);
        }
        if (value >= 11000) return -1;
    }
    // Nothing was read, so an empty string or a lone period is not a numeral.
    if (p == text) return -1;
    if (*p == '.') ++p;
    return *p == 0 ? value : -1;
}

// *out stays null unless everything succeeds. The analyser keeps the tables pointer without owning
// it, so the tables must be set up beforehand and outlive it.
int analyzer_create(Analyzer** out, CharTables* tables, const char* path, const uint32_t options[6]) {
    *out = nullptr;
    if (!chartables_is_hungarian(*tables)) return kHuAnaNotHungarian;
    Analyzer* an = new (std::nothrow) Analyzer;
    if (an == nullptr) return kHuAnaNoMemory;
    an->tables = tables;
    int rc = lexicon_open(&an->lexicon, path, options, chartables_language(*tables));
    if (rc != 0) {
        delete an;
        return rc;
    }
    try {
        for (const char* canonical : kFrequentWords) {
            std::string word;
            for (const char* c = canonical; *c != 0; ++c) {
                // The words are stored in code page bytes because Analyze looks them up before the
                // canonical mapping. Sorting has to wait until after this translation, which can
                // change the byte order of accented letters.
                word.push_back(static_cast<char>(tables->from_canonical[static_cast<uint8_t>(*c)]));
            }
            an->frequent.push_back(word);
        }
        std::sort(an->frequent.begin(), an->frequent.end());
    } catch (const std::bad_alloc&) {
        // The lexicon is already open at this point, so a plain delete would leak it.
        analyzer_free(an);
        return kHuAnaListNoMemory;
    }
    *out = an;
    return 0;
}

// Accepts null. Closes the lexicon but leaves the tables to the caller.
void analyzer_free(Analyzer* analyzer) {
    if (analyzer == nullptr) return;
    lexicon_close(analyzer->lexicon);
    delete analyzer;
}

int analyze_word(Analyzer* analyzer, AnalysisRecord* record) {
    // Keeps the copy in Analyze within its buffer; a length of zero passes and ends as an empty
    // core.
    if (record->length > kHuMaxWord || record->length < 0) return kHuAnaTooLong;
    try {
        return Analyze(*analyzer, *record);
    } catch (const AnalysisFailure& failure) {
        return failure.code;
    } catch (const std::bad_alloc&) {
        return kHuAnaNoMemory;
    }
}

}  // namespace nlp::hu
