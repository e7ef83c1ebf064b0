// The suggester (hungarian/hu_suggest.h): the strategies of one pass in
// their fixed order, the two-edit passes and the last pass, and the
// candidate test by level.
#include "hungarian/hu_suggest.h"

#include <cstring>
#include <memory>
#include <new>

#include "hungarian/hu_ngram.h"

namespace nlp::hu {

namespace {

// The replacement tables in the canonical letter code (á A0, é 82, í A1,
// ó A2, ö 94, ő 93, ú A3, ü 81, ű 96; Í 8D, Ó 95, Ö 99, Ő A7, Ú 97, Ü 9A,
// Ű 98), each pair applied in both directions.
struct CanonicalPair {
    // Both sides are in the canonical code. suggester_create turns them into the code page before
    // they are compared with a word.
    const char* left = nullptr;
    const char* right = nullptr;
};

// 1: the keys that QWERTZ and QWERTY swap.
constexpr CanonicalPair kTable1[] = {{"y", "z"}, {"Y", "Z"}};
// 2: j and ly.
constexpr CanonicalPair kTable2[] = {{"j", "ly"}, {"J", "Ly"}, {"J", "LY"}, {"jj", "lly"}, {"JJ", "LLY"}};
// 3 and 4: vowel length.
constexpr CanonicalPair kTable3[] = {{"i", "\xA1"}, {"o", "\xA2"}, {"\x94", "\x93"}, {"u", "\xA3"},
                                     {"\x81", "\x96"}, {"I", "\x8D"}, {"O", "\x95"}, {"\x99", "\xA7"},
                                     {"U", "\x97"},   {"\x9A", "\x98"}};
constexpr CanonicalPair kTable4[] = {{"a", "\xA0"}, {"e", "\x82"}, {"A", "\x8F"}, {"E", "\x90"}};
// 5: spellings of the same sound.
constexpr CanonicalPair kTable5[] = {
    {"gy", "dj"},   {"ggy", "dj"},   {"ggy", "gyj"},   {"ny", "nj"},          {"nny", "nj"},     {"nny", "nyj"},
    {"jj", "lj"},   {"jj", "llj"},   {"ts", "cs"},     {"tt", "dt"},          {"ty", "tj"},      {"tty", "tj"},
    {"tty", "tyj"}, {"ggy", "gyj"},  {"ss", "szs"},    {"cc", "tc"},          {"m", "n"},        {"\x94ss", "\x93s"},
    {"\x94ll", "\x93l"}, {"\x9Att", "\x98t"}, {"ijj", "\xA1j"}, {"x", "ksz"}, {"x", "kssz"},     {"x", "xsz"},
    {"xx", "xsz"},  {"xx", "xksz"},  {"xx", "kssz"},
};
// 6: voiced and voiceless pairs.
constexpr CanonicalPair kTable6[] = {{"b", "p"}, {"c", "dz"}, {"d", "t"},  {"f", "v"},  {"g", "k"},
                                     {"s", "zs"}, {"z", "sz"}, {"cs", "dzs"}, {"gy", "ty"}};
// 7: foreign and old spellings.
constexpr CanonicalPair kTable7[] = {{"i", "y"},  {"j", "y"},  {"J", "Y"},   {"v", "w"},  {"V", "W"},
                                     {"c", "cz"}, {"cs", "ch"}, {"cs", "ts"}, {"ccs", "ts"}, {"t", "th"},
                                     {"t", "dt"}, {"g", "gh"}, {"s", "sh"},  {"sh", "sch"}, {"s", "sch"}};
// 8: neighbouring keys of the Hungarian keyboard.
constexpr CanonicalPair kTable8[] = {
    {"\x82", "\xA0"}, {"\x93", "\xA3"}, {"\x96", "\xA3"}, {"\x94", "\x81"}, {"\x81", "\xA2"}, {"\xA2", "\x96"},
    {"\xA0", "\x96"}, {"q", "w"},       {"w", "e"},       {"e", "r"},       {"r", "t"},       {"t", "y"},
    {"t", "z"},       {"y", "u"},       {"z", "u"},       {"u", "i"},       {"i", "o"},       {"o", "p"},
    {"p", "\x93"},    {"a", "s"},       {"s", "d"},       {"d", "f"},       {"f", "g"},       {"g", "h"},
    {"h", "j"},       {"j", "k"},       {"k", "l"},       {"l", "\x82"},    {"\xA1", "z"},    {"\xA1", "y"},
    {"z", "x"},       {"y", "x"},       {"x", "c"},       {"c", "v"},       {"v", "b"},       {"b", "n"},
    {"n", "m"},       {"-", "\x81"},    {"-", "\x9A"},    {"0", "\x94"},    {"0", "\x99"},
};
// 9: digits typed for letters.
constexpr CanonicalPair kTable9[] = {{"0", "O"}, {"0", "o"}, {"1", "l"}};

// Refers to one of the static arrays above without owning it, so that tables of different lengths
// can be reached by index.
struct TableRef {
    const CanonicalPair* pairs = nullptr;
    size_t count = 0;
};
// The index is one less than the table's number in the comments above: table 8 sits at 7. The step
// list below follows the same order and has to be kept in step with it.
constexpr TableRef kTables[kHuReplaceTables] = {
    {kTable1, std::size(kTable1)}, {kTable2, std::size(kTable2)}, {kTable3, std::size(kTable3)},
    {kTable4, std::size(kTable4)}, {kTable5, std::size(kTable5)}, {kTable6, std::size(kTable6)},
    {kTable7, std::size(kTable7)}, {kTable8, std::size(kTable8)}, {kTable9, std::size(kTable9)},
};

// One strategy of a pass: its mode bit, option bit and edit kind.
struct TableStep {
    uint32_t mode = 0;
    uint32_t option = 0;
};
// The mode bits jump from 0x400 to 0x1000. The gap, 0x800, is the bit of the letter-by-letter case
// change, which runs just before the table at index 7.
constexpr TableStep kTableSteps[kHuReplaceTables] = {
    {0x10, 0x40},   {0x20, 0x80},     {0x40, 0x100},    {0x80, 0x200},   {0x100, 0x400},
    {0x200, 0x800}, {0x400, 0x1000},  {0x1000, 0x2000}, {0x2000, 0x4000},
};
constexpr uint32_t kModeSpace = 0x1, kOptSpace = 0x8;
constexpr uint32_t kModeHyphen = 0x2, kOptHyphen = 0x10;
constexpr uint32_t kModeCaseWord = 0x4, kOptCase = 0x20;
constexpr uint32_t kModePeriod = 0x8, kOptPeriod = 0x40000;
constexpr uint32_t kModeCaseEach = 0x800;
// One mode bit turns on swapping, doubling and deleting together; the options can still switch
// them one by one.
constexpr uint32_t kModeEdits = 0x4000;
constexpr uint32_t kOptSwap = 0x2, kOptDouble = 0x4, kOptDelete = 0x1;
// The two-edit passes: table (0-based) or the case change, mode bit.
constexpr uint32_t kModeTwoTable1 = 0x20000, kModeTwoTable3 = 0x40000, kModeTwoTable4 = 0x80000,
                   kModeTwoTable9 = 0x100000, kModeTwoCase = 0x200000;
// The tables of a second edit, with their option bits.
constexpr size_t kSecondEditTables[] = {0, 2, 3, 8};

// Needed in the word flags before hyphens are inserted.
constexpr uint32_t kWordFlagMark4 = 128;

// A strategy runs if the pass asks for it, the options given at creation allow it and no earlier
// answer has stopped the search.
bool On(const Suggester& s, uint32_t mode, uint32_t option) {
    return (s.mode & mode) != 0 && (s.options & option) != 0 && s.go_on > 0;
}

bool IsLetter(const Suggester& s, uint8_t b) { return (s.tables->classes[b] & HU_CH_LETTER) != 0; }

bool IsSplitMark(uint8_t b) {
    return b == '.' || b == ',' || b == ';' || b == ':' || b == '!' || b == '?';
}

// Goes through an unsigned byte because char may be signed, and accented letters would then index
// the class tables with negative numbers.
uint8_t At(const std::string& w, size_t i) { return static_cast<uint8_t>(w[i]); }

// Declared ahead because try_candidate calls it for kHuLevelAgain, while the strategies themselves
// call try_candidate.
int Strategies(Suggester* s, const std::string& word, size_t start, uint32_t kinds);

int CandDelete(Suggester* s, const std::string& w, size_t start, uint32_t kinds) {
    // Starting from go_on means that a word offering no candidate leaves the search state as it
    // was. The other candidate makers do the same.
    int r = s->go_on;
    const size_t n = w.size();
    for (size_t i = start; i < n; ++i) {
        if (!IsLetter(*s, At(w, i))) continue;
        // A letter may go only if another letter stands beside it, so "a-b" loses none. The left
        // neighbour counts only if it lies past `start`, outside the part an earlier edit has
        // dealt with.
        const bool before = i > start && IsLetter(*s, At(w, i - 1));
        const bool after = i + 1 < n && IsLetter(*s, At(w, i + 1));
        if (!before && !after) continue;
        std::string c = w;
        c.erase(i, 1);
        // The following byte has moved down to `i`, so a further edit may begin right there.
        r = try_candidate(s, c, i, s->candidate_mode, kHuLevelCheck, kinds | kHuEditDelete);
        if (r <= 0) return r;
    }
    return r;
}

int CandSwap(Suggester* s, const std::string& w, size_t start, uint32_t kinds) {
    int r = s->go_on;
    for (size_t i = start; i + 1 < w.size(); ++i) {
        // Swapping equal letters would give the same word again.
        if (w[i] == w[i + 1] || !IsLetter(*s, At(w, i)) || !IsLetter(*s, At(w, i + 1))) continue;
        std::string c = w;
        std::swap(c[i], c[i + 1]);
        // A further edit starts beyond both letters, so it cannot swap them back.
        r = try_candidate(s, c, i + 2, s->candidate_mode, kHuLevelCheck, kinds | kHuEditSwap);
        if (r <= 0) return r;
    }
    return r;
}

bool IsHyphen(const Suggester& s, uint8_t b) {
    return (s.tables->classes[b] & (HU_CH_HYPHEN | HU_CH_WORD_HYPHEN)) != 0;
}

int CandDouble(Suggester* s, const std::string& w, size_t start, uint32_t kinds) {
    constexpr size_t kMaxDouble = 62;
    int r = s->go_on;
    const size_t n = w.size();
    // An inserted byte makes the candidate at most 63 bytes long.
    if (n > kMaxDouble) return r;
    for (size_t i = start; i < n; ++i) {
        const char ch = w[i];
        // A letter that already has its twin beside it is left alone, so no run of three arises.
        if ((i > 0 && w[i - 1] == ch) || (i + 1 < n && w[i + 1] == ch)) continue;
        const uint8_t b = At(w, i);
        if (IsLetter(*s, b)) {
            std::string c = w;
            c.insert(i, 1, ch);
            // In "alat" the l at 1 gives "allat", and a further edit would start at 3, after the
            // pair.
            r = try_candidate(s, c, i + 2, s->candidate_mode, kHuLevelCheck, kinds | kHuEditDouble);
            if (r <= 0) return r;
        } else if (IsHyphen(*s, b) && i > 0 &&
                   (s->tables->classes[At(w, i - 1)] & (HU_CH_SYMBOL | HU_CH_SYMBOL_SUFFIX)) != 0) {
            // A symbol's name ending in a consonant: "%-al" -> "%-kal".
            for (uint32_t k = 0; k < s->tables->symbol_count; ++k) {
                const HuSymbol& sym = s->tables->symbols[k];
                // More than one symbol entry can have this character, and each one is tried. An
                // entry without a name is skipped before its last letter is read.
                if (sym.character != At(w, i - 1) || sym.name_length == 0) continue;
                const auto last = static_cast<uint8_t>(sym.name[sym.name_length - 1]);
                if ((s->tables->classes[last] & HU_CH_CONSONANT) == 0) continue;
                std::string c = w;
                // The consonant goes in after the hyphen: for "%-al" the hyphen is at 1 and the
                // letter lands at 2.
                c.insert(i + 1, 1, static_cast<char>(last));
                r = try_candidate(s, c, i + 2, s->candidate_mode, kHuLevelCheck, kinds | kHuEditDouble);
                if (r <= 0) return r;
            }
        }
    }
    return r;
}

int CandPeriod(Suggester* s, const std::string& w, uint32_t kinds) {
    constexpr size_t kMaxPeriod = 62;
    if (w.size() > kMaxPeriod) return s->go_on;
    // One hyphen or dash anywhere in the word is enough to drop this strategy.
    for (char ch : w) {
        if ((s->tables->classes[static_cast<uint8_t>(ch)] & (HU_CH_HYPHEN | HU_CH_EN_DASH | HU_CH_EM_DASH)) != 0) {
            return s->go_on;
        }
    }
    // The start is set to the end of the candidate, which leaves no position for a further edit.
    return try_candidate(s, w + '.', w.size() + 1, s->candidate_mode, kHuLevelCheck, kinds | kHuEditPeriod);
}

// A space (level 2: both halves checked) or the code page's hyphen before
// each split point.
int CandInsert(Suggester* s, const std::string& w, bool space, uint32_t kinds) {
    constexpr size_t kMaxInsert = 63;
    int r = s->go_on;
    const size_t n = w.size();
    if (n >= kMaxInsert) return r;
    // A space keeps at least two bytes before it and three after it, a hyphen one and two. A word
    // of 5 bytes can thus take a space at 2 only, and a hyphen at 1, 2 or 3.
    const size_t first = space ? 2 : 1;
    const size_t margin = space ? 2 : 1;
    // The word is in the code page, so the hyphen has to be converted from the canonical code as
    // well.
    const char mark = space ? ' ' : static_cast<char>(s->tables->from_canonical[static_cast<uint8_t>('-')]);
    for (size_t p = first; p + margin < n; ++p) {
        std::string c = w;
        c.insert(p, 1, mark);
        r = try_candidate(s, c, p + 1, s->candidate_mode, space ? kHuLevelSplit : kHuLevelCheck,
                          kinds | (space ? kHuEditSpace : kHuEditHyphen));
        if (r <= 0) return r;
    }
    return r;
}

bool IsUpper(const Suggester& s, uint8_t b) { return (s.tables->classes[b] & HU_CH_UPPER) != 0; }
bool IsLower(const Suggester& s, uint8_t b) { return (s.tables->classes[b] & HU_CH_LOWER) != 0; }
// The case changes touch letters only.
char Upper(const Suggester& s, char ch) {
    const auto b = static_cast<uint8_t>(ch);
    return IsLower(s, b) ? static_cast<char>(s.tables->upper[b]) : ch;
}
char Lower(const Suggester& s, char ch) {
    const auto b = static_cast<uint8_t>(ch);
    return IsUpper(s, b) ? static_cast<char>(s.tables->lower[b]) : ch;
}

int CandCaseEach(Suggester* s, const std::string& w, size_t start, uint32_t kinds) {
    int r = s->go_on;
    // Case changes apply to the word as a whole and are skipped when an earlier edit has moved the
    // start.
    if (w.size() > kHuMaxSuggestLength || start != 0) return r;
    // Changes one letter per candidate and leaves the others, which catches a single wrong shift
    // in the middle of a word.
    for (size_t i = 0; i < w.size(); ++i) {
        const uint8_t b = At(w, i);
        std::string c = w;
        if (IsLower(*s, b)) {
            c[i] = Upper(*s, w[i]);
        } else if (IsUpper(*s, b)) {
            c[i] = Lower(*s, w[i]);
        } else {
            continue;
        }
        r = try_candidate(s, c, 0, s->candidate_mode, kHuLevelCheck, kinds | kHuEditCase);
        if (r <= 0) return r;
    }
    return r;
}

// The level is a parameter because suggest_run uses this with kHuLevelAgain, to run the strategies
// over each changed form instead of just checking it.
int CandCaseWord(Suggester* s, const std::string& w, size_t start, int level, uint32_t kinds) {
    int r = s->go_on;
    if (w.empty() || w.size() > kHuMaxSuggestLength || start != 0) return r;
    // Keeps the last answer in `r`, so that after a stop or an error the outer function returns
    // that very value.
    auto attempt = [&](const std::string& c) {
        r = try_candidate(s, c, 0, s->candidate_mode, level, kinds | kHuEditCase);
        return r > 0;
    };
    // For "BUDAPEST" the forms are BUDAPEST, bUDAPEST, budapest, Budapest and BUDAPEST again. A
    // form equal to the word itself is not filtered out.
    std::string c = w;
    c[0] = Upper(*s, w[0]);
    if (!attempt(c)) return r;
    c[0] = Lower(*s, w[0]);
    if (!attempt(c)) return r;
    // `found` also counts hits of earlier strategies of the run, so the all-lower form is left out
    // once something has been offered.
    if (s->found == 0) {
        c = w;
        for (char& ch : c) ch = Lower(*s, ch);
        if (!attempt(c)) return r;
    }
    c = w;
    c[0] = Upper(*s, w[0]);
    for (size_t i = 1; i < c.size(); ++i) c[i] = Lower(*s, c[i]);
    if (!attempt(c)) return r;
    // For a single letter this would repeat the first form.
    if (w.size() > 1) {
        c = w;
        for (char& ch : c) ch = Upper(*s, ch);
        if (!attempt(c)) return r;
    }
    return r;
}

int CandReplace(Suggester* s, size_t table, const std::string& w, size_t start, int level, uint32_t kinds) {
    constexpr size_t kMaxReplace = 56;
    int r = s->go_on;
    const size_t n = w.size();
    // The limit is lower than for the other edits, since a replacement can lengthen the word by
    // more than one byte.
    if (n >= kMaxReplace) return r;
    const std::vector<ReplacePair>& pairs = s->replace[table];
    for (size_t p = start; p < n; ++p) {
        // At each position the pairs are tried left to right first and then right to left, so the
        // order of a table is also the order of its suggestions.
        for (int direction = 0; direction < 2; ++direction) {
            for (const ReplacePair& pair : pairs) {
                const std::string& from = direction == 0 ? pair.left : pair.right;
                const std::string& to = direction == 0 ? pair.right : pair.left;
                // An empty side would match at each position and insert text, so it is skipped. A
                // pattern running past the end of the word compares unequal.
                if (from.empty() || w.compare(p, from.size(), from) != 0) continue;
                std::string c = w.substr(0, p) + to + w.substr(p + from.size());
                // In "haj" the pair j and ly gives "haly" with a start of 4. A further edit begins
                // after the inserted text and cannot turn it back.
                r = try_candidate(s, c, p + to.size(), s->candidate_mode, level, kinds | kHuEditReplace);
                if (r <= 0) return r;
            }
        }
    }
    return r;
}

bool HasSplitMark(const std::string& w, size_t start) {
    for (size_t i = start; i < w.size(); ++i) {
        if (IsSplitMark(At(w, i))) return true;
    }
    return false;
}

int Strategies(Suggester* s, const std::string& word, size_t start, uint32_t kinds) {
    if (word.size() > kHuMaxSuggestLength) return kHuSuggestTooLong;
    // Makes room in the low byte for the edit of this pass, while an earlier edit moves up. A
    // first pass starts with 0, so nothing moves.
    kinds <<= 8;
    const bool hungarian = chartables_is_hungarian(*s->tables);
    auto run = [&](int r) {
        // Only a negative answer ends the function at once. An answer of 0 is stored, and On then
        // refuses the strategies that remain.
        s->go_on = r;
        return r >= 0;
    };
    // Outside Hungarian a missing space is looked for only if the word holds a punctuation mark at
    // or after the start.
    if (On(*s, kModeSpace, kOptSpace) && (hungarian || HasSplitMark(word, start)) &&
        !run(CandInsert(s, word, true, kinds))) {
        return s->go_on;
    }
    if (On(*s, kModeHyphen, kOptHyphen) && hungarian && (s->word_flags & kWordFlagMark4) != 0 &&
        !run(CandInsert(s, word, false, kinds))) {
        return s->go_on;
    }
    if (On(*s, kModeCaseWord, kOptCase) && s->word_flags != 0 &&
        !run(CandCaseWord(s, word, start, kHuLevelCheck, kinds))) {
        return s->go_on;
    }
    if (On(*s, kModePeriod, kOptPeriod) && s->word_flags != 0 && !run(CandPeriod(s, word, kinds))) return s->go_on;
    for (size_t t = 0; t < kHuReplaceTables; ++t) {
        // Placed in the loop to keep its rank between the tables at index 6 and 7; the first
        // strategies give their suggestions first, and the emitter may stop the search.
        if (t == 7 && On(*s, kModeCaseEach, kOptCase) && s->word_flags != 0 &&
            !run(CandCaseEach(s, word, start, kinds))) {
            return s->go_on;
        }
        if (On(*s, kTableSteps[t].mode, kTableSteps[t].option) &&
            !run(CandReplace(s, t, word, start, kHuLevelCheck, kinds))) {
            return s->go_on;
        }
    }
    if (On(*s, kModeEdits, kOptSwap) && !run(CandSwap(s, word, start, kinds))) return s->go_on;
    if (On(*s, kModeEdits, kOptDouble) && !run(CandDouble(s, word, start, kinds))) return s->go_on;
    if (On(*s, kModeEdits, kOptDelete) && !run(CandDelete(s, word, start, kinds))) return s->go_on;
    if ((s->mode & kHuModeNgram) != 0 && s->go_on > 0) {
        // The answer of `run` is not tested because nothing follows; go_on already holds the
        // value, errors included.
        run(ngram_dispatch(s, word, start, kinds, chartables_language(*s->tables) + 0x400));
    }
    return s->go_on;
}

int TrySplit(Suggester* s, const std::string& c, uint32_t mode, uint32_t kinds) {
    const size_t space = c.find(' ');
    if (space == std::string::npos) return 1;
    size_t leftEnd = space;
    // A mark before the space is left out of the check but kept in the suggestion: for "alma, fa"
    // the words checked are "alma" and "fa", and the text offered has the comma.
    if (leftEnd > 0 && IsSplitMark(At(c, leftEnd - 1))) --leftEnd;
    const std::string left = c.substr(0, leftEnd);
    const std::string right = c.substr(space + 1);
    const int a = s->check(s->check_context, left.c_str(), mode);
    if (a < 0) return a;
    int b = 0;
    // The right half is checked only if the left one is good, which saves a check for most split
    // points of a bad word.
    if (a > 0) {
        b = s->check(s->check_context, right.c_str(), mode);
        if (b < 0) return b;
    }
    if (a > 0 && b > 0) {
        s->found = 1;
        return s->emit(s->emit_context, c.c_str(), kinds);
    }
    // A refused candidate is still reported, with a null text. The emitter can thus stop the
    // search even while nothing is found.
    return s->emit(s->emit_context, nullptr, kinds);
}

int TrySecondEdit(Suggester* s, const std::string& c, size_t start, uint32_t mode, uint32_t kinds) {
    if (c.size() > kHuMaxSuggestLength) return kHuSuggestTooLong;
    // The half-changed word is checked first but not reported. If it is a word by itself, changing
    // it further would only lead away from it.
    const int verdict = s->check(s->check_context, c.c_str(), mode);
    if (verdict < 0) return verdict;
    if (verdict > 0) return s->go_on;  // offered in the first pass already
    int r = s->go_on;
    for (size_t t : kSecondEditTables) {
        if (r <= 0) break;
        // Only the options are asked here; the pass that called has tested its own mode bit. The
        // edit kind moves up one byte to leave room for the second.
        if ((s->options & kTableSteps[t].option) == 0) continue;
        // Uses the start after the first replacement and plain checking, so the depth ends at two
        // edits.
        r = CandReplace(s, t, c, start, kHuLevelCheck, kinds << 8);
        if (r < 0) return r;
    }
    return r;
}

}  // namespace

int suggester_create(Suggester** out, CharTables* tables, uint32_t options) {
    *out = nullptr;
    try {
        auto s = std::make_unique<Suggester>();
        s->tables = tables;
        s->options = options;
        // For other languages the replacement lists stay empty and CandReplace finds nothing to
        // do, even if the options allow it.
        if (chartables_is_hungarian(*tables)) {
            auto toPage = [tables](const char* canonical) {
                std::string bytes;
                for (const char* p = canonical; *p != 0; ++p) {
                    bytes.push_back(static_cast<char>(tables->from_canonical[static_cast<uint8_t>(*p)]));
                }
                return bytes;
            };
            for (size_t t = 0; t < kHuReplaceTables; ++t) {
                for (size_t i = 0; i < kTables[t].count; ++i) {
                    // The conversion happens once, at creation, so the strategies compare page
                    // bytes directly.
                    s->replace[t].push_back({toPage(kTables[t].pairs[i].left), toPage(kTables[t].pairs[i].right)});
                }
            }
        }
        *out = s.release();
        return 0;
    } catch (const std::bad_alloc&) {
        return kHuSuggestNoMemory;
    }
}

// Accepts null, as delete does.
void suggester_free(Suggester* suggester) { delete suggester; }

int try_candidate(Suggester* s, const std::string& candidate, size_t start, uint32_t analysis_mode, int level,
                  uint32_t kinds) {
    // The answers share one convention: above 0 go on, 0 stop, below 0 an error. The split and the
    // plain level report to the emitter, while the other two produce new candidates that come back
    // here.
    switch (level) {
        case kHuLevelSplit:
            return TrySplit(s, candidate, analysis_mode, kinds);
        case kHuLevelAgain:
            return Strategies(s, candidate, start, kinds);
        case kHuLevelSecondEdit:
            return TrySecondEdit(s, candidate, start, analysis_mode, kinds);
        default: {
            const int verdict = s->check(s->check_context, candidate.c_str(), analysis_mode);
            if (verdict < 0) return verdict;
            if (verdict > 0) {
                // Set before the emitter is called, so the hit counts even when the emitter
                // answers that it wants no more.
                s->found = 1;
                return s->emit(s->emit_context, candidate.c_str(), kinds);
            }
            return s->emit(s->emit_context, nullptr, kinds);
        }
    }
}

int suggest_run(Suggester* s, void* check_context, void* emit_context, SuggestCheck check, SuggestEmit emit,
                const char* word, uint32_t word_flags, uint32_t mode) {
    // Looks one byte past the limit at most, which is enough to tell a word of full length from
    // one that is too long.
    const size_t n = bounded_length(word, kHuMaxSuggestLength + 1);
    if (n > kHuMaxSuggestLength) return kHuSuggestTooLong;
    s->mode = mode;
    // These two modes begin a new word. Other modes continue the last one with its flags, hits and
    // go_on, so a first call with one of them would work on old state.
    if (mode == kHuSuggestFresh || mode == kHuSuggestAll) {
        s->word_flags = word_flags;
        s->found = 0;
        s->go_on = 1;
    } else if (s->go_on == 0) {
        return static_cast<int>(s->found);
    }
    s->check_context = check_context;
    s->emit_context = emit_context;
    s->check = check;
    s->emit = emit;
    s->candidate_mode = kHuCandidateMode;
    const std::string w(word, n);
    const int first = Strategies(s, w, 0, 0);
    if (first < 0) return first;
    // The two-edit passes run if the options ask for them, but not after a hit when the option
    // limits them to words without one.
    if ((s->options & kHuOptTwoEdits) != 0 && !(s->found != 0 && (s->options & kHuOptTwoEditsOnlyIfNothing) != 0)) {
        // Strategies reads its bits from the state, so the mode is widened there. The parameter
        // `mode` keeps the caller's value, which the last pass below still needs.
        s->mode = kHuSuggestAll;
        struct TwoEdit {
            uint32_t mode = 0;
            size_t table = 0;
        };
        constexpr TwoEdit kTwoEdits[] = {
            {kModeTwoTable1, 0}, {kModeTwoTable3, 2}, {kModeTwoTable4, 3}, {kModeTwoTable9, 8}};
        for (const TwoEdit& e : kTwoEdits) {
            if (s->go_on <= 0) break;
            if ((s->mode & e.mode) == 0 || (s->options & kTableSteps[e.table].option) == 0) continue;
            // A table's own option bit also rules its use as first edit. The second edit is chosen
            // inside TrySecondEdit.
            s->go_on = CandReplace(s, e.table, w, 0, kHuLevelSecondEdit, 0);
            if (s->go_on < 0) return s->go_on;
        }
        // The widest search: for each case form the full set of strategies runs again. It is held
        // back until the cheaper passes have found nothing.
        if (s->go_on > 0 && (s->mode & kModeTwoCase) != 0 && (s->options & kOptCase) != 0 && s->found == 0) {
            s->go_on = CandCaseWord(s, w, 0, kHuLevelAgain, 0);
            if (s->go_on < 0) return s->go_on;
        }
    }
    if (chartables_is_hungarian(*s->tables) && s->found == 0 && (mode & kHuModeLastPass) != 0 && s->go_on > 0) {
        // The last pass repeats the single-edit strategies, but candidates are now checked with
        // analysis mode 0 instead of kHuCandidateMode. It needs an empty result and a search that
        // was not stopped.
        s->candidate_mode = 0;
        s->mode = kHuSuggestAll;
        const int last = Strategies(s, w, 0, 0);
        if (last < 0) return last;
    }
    return s->go_on;
}

}  // namespace nlp::hu
