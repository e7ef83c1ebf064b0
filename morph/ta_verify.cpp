// The Tamil engine's verification and analysis (tamil.h): the letter scan,
// the splits of a word into a stem and a suffix of the lexicon with the
// sound rules at the joint, the compatibility of the stem's class with the
// suffix's attribute, and the result records of an accepted word. Called
// by the engine frame's row (ta_engine.cpp) for the word lookup and the
// lookup services. Everything works in the session's work record.
#include <cstring>

#include "morph/tamil.h"

namespace nlp {

namespace {

constexpr char kLetters[] = "aAiIuUeEYoOWQknsTNtnpmyrlvzLRn2";
constexpr char kVowels[] = "aAiIuUeEYoOW";
constexpr char kFirstLetters[] = "aAiIuUeEYoOWkstnpmvy";
constexpr char kLastLetters[] = "Nm2yrlvzLaAiIuUeEYoO";
constexpr char kJointConsonants[] = "knsTNtnpmyrlvzLRn2Q";
constexpr char kDoubling[] = "NmyrlzL";
constexpr char kShortVowels[] = "aiueo";
constexpr char kTakesU[] = "ksTtpR";
constexpr char kBeforeY[] = "iIEY";
constexpr char kBeforeV[] = "aAuUeEoOW";
constexpr char kInitialVowels[] = "aie";
constexpr char kNoun[] = "pe";
constexpr char kVerb[] = "vi";

// A letter set as a table by byte, for the scans of every word.
struct LetterSet {
    bool has[256] = {};
    constexpr explicit LetterSet(const char* letters) : has{} {
        for (; *letters != 0; ++letters) has[static_cast<unsigned char>(*letters)] = true;
    }
    constexpr bool operator()(char c) const { return has[static_cast<unsigned char>(c)]; }
};
constexpr LetterSet kIsLetter(kLetters);
constexpr LetterSet kIsVowel(kVowels);
constexpr LetterSet kIsFirst(kFirstLetters);
constexpr LetterSet kIsLast(kLastLetters);
constexpr LetterSet kIsJoint(kJointConsonants);
constexpr LetterSet kIsDoubling(kDoubling);
constexpr LetterSet kIsShortVowel(kShortVowels);
constexpr LetterSet kIsTakingU(kTakesU);
constexpr LetterSet kIsBeforeY(kBeforeY);
constexpr LetterSet kIsBeforeV(kBeforeV);
constexpr LetterSet kIsInitialVowel(kInitialVowels);
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A text of at most 79 letters.
struct Text {
    char s[kTaWordSize] = {};
    size_t n = 0;
    Text(const char* p, size_t length) {
        n = length < kTaWordSize - 1 ? length : kTaWordSize - 1;
        std::memcpy(s, p, n);
        s[n] = 0;
    }
};

// The first n letters of a text, not copied.
struct View {
    const char* s = nullptr;
    size_t n = 0;
    bool EndsWith(const char* tail) const {
        const size_t m = std::strlen(tail);
        return m <= n && std::memcmp(s + n - m, tail, m) == 0;
    }
};

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// hashes[i] := the hash of the first i letters of text, for i = 0..n.
void PrefixHashes(const char* text, size_t n, uint32_t* hashes) {
    hashes[0] = TaHashStart();
    for (size_t i = 0; i < n; ++i) hashes[i + 1] = TaHashByte(hashes[i], text[i]);
}

// Every lexicon lookup is exact and goes through the sections' indexes
// (TaExactPosition); the candidate stems of a split share the letters of
// its stem part, whose prefix hashes are made once per split.
class Matcher {
public:
    Matcher(const TaLexicon& lexicon, TaWorkRecord& record) : lexicon_(lexicon), record_(record) {}

    bool MatchWord(const char* letters, size_t length) {
        const Text w(letters, length);
        if (MatchSuffixes(w.s, w.n)) return true;
        if (w.n >= 1 && w.s[w.n - 1] == 'A') {
            const bool two = w.n >= 2 && (w.s[w.n - 2] == 'y' || w.s[w.n - 2] == 'v');
            const Text candidate(w.s, w.n - (two ? 2 : 1));
            if (MatchSuffixes(candidate.s, candidate.n)) return true;
        }
        if (w.n > 3 && kIsInitialVowel(w.s[0]) && w.s[1] == w.s[2]) {
            if (MatchSuffixes(w.s + 2, w.n - 2)) {
                record_.initial = static_cast<uint8_t>(w.s[0]);
                return true;
            }
            if (w.s[1] == 'v' && kIsVowel(w.s[3]) && MatchSuffixes(w.s + 3, w.n - 3)) {
                record_.initial = static_cast<uint8_t>(w.s[0]);
                return true;
            }
        }
        return false;
    }

private:
    const char* Entry(int32_t k) const { return lexicon_.entries[k]; }

    // out := entry k, white space trimmed (out has `size` bytes).
    void CopyEntry(char* out, size_t size, int32_t k) const {
        size_t n = lexicon_.lengths[k];
        if (n > size - 1) n = size - 1;
        std::memcpy(out, Entry(k), n);
        out[n] = 0;
        if (n > 0 && (IsSpace(out[0]) || IsSpace(out[n - 1]))) TaTrim(out);
    }

    // TaResetRecord with the word's length known.
    void Reset(const Text& w, bool keepSuffix) {
        std::memcpy(record_.word, w.s, w.n + 1);
        record_.initial = 0;
        ClearStem();
        if (!keepSuffix) {
            record_.suffix[0] = 0;
            record_.attribute[0] = 0;
        }
    }

    void ClearStem() {
        record_.stem[0] = 0;
        record_.cls[0] = 0;
        record_.subClass[0] = 0;
        record_.stemIndex = -1;
    }

    // Fills the stem fields from stem `index` and answers whether the
    // stem's class fits the record's suffix.
    bool SetStem(int32_t index) {
        record_.stemIndex = index;
        CopyEntry(record_.stem, sizeof record_.stem, kTaStems + index);
        CopyEntry(record_.cls, sizeof record_.cls, kTaClasses + index);
        CopyEntry(record_.subClass, sizeof record_.subClass, kTaSubClasses + index);
        if (record_.suffix[0] == 0) return true;
        if (TaContains(kNoun, record_.cls) && TaContains(kNoun, record_.attribute)) return true;
        for (size_t i = 0; i < 2 && record_.attribute[i] != 0; ++i) {
            if (!IsDigit(record_.attribute[i])) return false;
        }
        return TaContains(kVerb, record_.cls) && (record_.subClass[0] == 0 || IsDigit(record_.subClass[0]));
    }

    // Tries the first `keep` letters of the split's stem part followed by
    // `tail` as a stem: found and fitting the suffix; a stem that is found
    // but does not fit leaves no trace in the record.
    template <size_t N>
    bool Try(const View& s, size_t keep, const char (&tail)[N]) {
        constexpr size_t m = N - 1;
        if (keep > s.n || keep + m > kTaWordSize - 1) return false;
        uint32_t h = stemHashes_[keep];
        for (size_t i = 0; i < m; ++i) h = TaHashByte(h, tail[i]);
        const int32_t index = TaExactPosition(lexicon_, kTaStems, s.s, keep, tail, m, h);
        if (index < 0) return false;
        if (SetStem(index)) return true;
        ClearStem();
        return false;
    }

    // The record's word (`length` letters) less its suffix (`suffixLength`)
    // as a stem, directly or through the sound rules at the joint.
    bool MatchStem(size_t length, size_t suffixLength) {
        const View x{record_.suffix, suffixLength};
        const char* z = record_.attribute;
        ClearStem();
        if (x.n > length) return false;
        size_t n = length - x.n;
        // A suffix alone is no word: without a stem part there is nothing
        // the lexicon vouches for (a detached ending such as kku or il).
        if (n == 0) return false;
        const bool vowelNext = x.n > 0 && kIsVowel(x.s[0]);
        if (vowelNext && n >= 2 && record_.word[n - 1] == 'y' && kIsBeforeY(record_.word[n - 2])) --n;
        if (vowelNext && n >= 2 && record_.word[n - 1] == 'v' && kIsBeforeV(record_.word[n - 2])) --n;
        const View s{record_.word, n};
        PrefixHashes(s.s, n, stemHashes_);
        const char last = s.s[n - 1];
        const char lower = Lower(last);
        if (Try(s, n, "")) return true;

        if (kIsTakingU(last) && Try(s, n, "u")) return true;
        if (kIsShortVowel(lower)) {
            const char tail[2] = {lower, 0};
            if (Try(s, n - 1, tail) || Try(s, n - 1, "u")) return true;
        }
        if (n > 2 && s.s[n - 3] == s.s[n - 2] && kIsDoubling(s.s[n - 2]) && last == 'u' && Try(s, n - 2, "")) {
            return true;
        }
        if (n > 3 && s.EndsWith("Aka") && Try(s, n - 3, "")) return true;
        if (n > 4 && s.EndsWith("An2a") && Try(s, n - 4, "")) return true;
        if (n > 6 && (s.EndsWith("vatAka") || s.EndsWith("patAka")) && Try(s, n - 6, "")) return true;
        if (n > 7 && s.EndsWith("ppatAka") && Try(s, n - 7, "")) return true;

        if (x.n == 0) {
            if (n <= 3) return false;
            if (s.EndsWith("RRu") && Try(s, n - 3, "Ru")) return true;
            if (s.EndsWith("ttu") && (Try(s, n - 3, "Ru") || Try(s, n - 3, "m"))) return true;
            if (s.EndsWith("TTu") && Try(s, n - 3, "Tu")) return true;
            return false;
        }
        // A one-letter stem part is a word only when the lexicon holds it,
        // which the tries above have asked; the joint rules below need two.
        if (n < 2) return false;

        if (kIsJoint(s.s[n - 2]) && kIsJoint(x.s[0]) && last == 'u' && Try(s, n - 1, "")) {
            return true;
        }
        // A stem in -m takes -n before the plural: maram + kaL = marankaL.
        if (last == 'n' && std::strcmp(x.s, "kaL") == 0 && Try(s, n - 1, "m")) return true;
        const char first = Lower(x.s[0]);
        if (!kIsShortVowel(lower) && kIsShortVowel(first)) {
            const char tail[2] = {first, 0};
            if (Try(s, n, tail)) return true;
        }
        if (last == s.s[n - 2] && kIsDoubling(last) && Try(s, n - 1, "")) return true;
        switch (z[0]) {
            case '1': if (TaContains("NT", x.s) && Try(s, n, "L")) return true; break;
            case '2': if (TaContains("n2R", x.s) && Try(s, n, "l")) return true; break;
            case '4': if (TaContains("in2", x.s) && Try(s, n, "u")) return true; break;
            case '5': if (TaContains("TT", x.s) && Try(s, n, "Tu")) return true; break;
            case '7': if (TaContains("R", x.s) && last == 'R' && Try(s, n - 1, "l")) return true; break;
            default: break;
        }
        if (n > 2) {
            if (s.EndsWith("RR") && Try(s, n - 2, "Ru")) return true;
            if (s.EndsWith("tt") && (Try(s, n - 2, "Ru") || Try(s, n - 2, "m"))) return true;
            if (s.EndsWith("TT") && Try(s, n - 2, "Tu")) return true;
        }
        return false;
    }

    // The whole word as a stem, then the suffixes that the word's ending
    // shares with its nearest suffix (the suffix whose reversed text is the
    // nearest at or below the reversed word), longest first.
    bool MatchSuffixes(const char* letters, size_t length) {
        const Text w(letters, length);
        Reset(w, false);
        if (MatchStem(w.n, 0)) return true;
        Reset(w, false);
        char reversed[kTaWordSize];
        for (size_t i = 0; i < w.n; ++i) reversed[i] = w.s[w.n - 1 - i];
        reversed[w.n] = 0;
        // The endings that are suffixes of the lexicon are those whose
        // reversed text (the first letters of the reversed word) is an
        // entry; each is tried, the longest first. Without the suffix
        // index, those of at most E letters, E the letters the reversed word
        // shares with its nearest entry; with it, every length that a
        // suffix beginning (reversed) with the word's last letter has: the
        // same endings, since a suffix entry that begins the reversed word
        // sorts between that text and the nearest entry, and so begins the
        // nearest entry too.
        uint64_t lengths = 0;
        if (lexicon_.suffixIndex.ready) {
            lengths = lexicon_.suffixIndex.lengthsByFirst[static_cast<uint8_t>(reversed[0])];
        } else {
            const int32_t nearest = TaNearestIndex(reversed, 0, kTaSuffixCount - 1, lexicon_.entries + kTaSuffixes);
            const char* entry = Entry(kTaSuffixes + nearest);
            const size_t entryLength = lexicon_.lengths[kTaSuffixes + nearest];
            size_t e = 0;
            while (e < entryLength && e < w.n && reversed[e] == entry[e]) ++e;
            lengths = e == 0 ? 0 : (e >= 63 ? ~uint64_t{0} : (uint64_t{2} << e) - 1);
        }
        if (w.n < 63) lengths &= (uint64_t{2} << w.n) - 1;
        lengths &= ~uint64_t{1};
        if (lengths == 0) return false;
        uint32_t hashes[kTaWordSize];
        PrefixHashes(reversed, w.n, hashes);
        for (size_t m = w.n; m > 0; --m) {
            if (m < 64 && ((lengths >> m) & 1) == 0) continue;
            const int32_t index = TaExactPosition(lexicon_, kTaSuffixes, reversed, m, "", 0, hashes[m]);
            if (index < 0) continue;
            std::memcpy(record_.suffix, w.s + w.n - m, m);
            record_.suffix[m] = 0;
            CopyEntry(record_.attribute, sizeof record_.attribute, kTaAttributes + index);
            if (MatchStem(w.n, m)) return true;
        }
        return false;
    }

    const TaLexicon& lexicon_;
    TaWorkRecord& record_;
    uint32_t stemHashes_[kTaWordSize] = {};
};

void WriteRecord(uint8_t* r, uint8_t cls, const char* stem) {
    std::memset(r, 0, kTaResultSize);
    const size_t n = std::strlen(stem);
    r[kTaResultPresent] = 1;
    r[kTaResultClass] = cls;
    r[kTaResultForms] = 1;
    r[kTaResultLength] = static_cast<uint8_t>(n);
    std::memcpy(r + kTaResultForm, stem, n);
    r[kTaResultEnd] = 0;
}

}  // namespace

size_t TaScanLetters(const char* word, char letters[kTaWordSize]) {
    size_t start = 0;
    size_t end = std::strlen(word);
    while (start < end && IsSpace(word[start])) ++start;
    while (end > start && IsSpace(word[end - 1])) --end;
    if (end - start > kTaMaxLetters) return 0;
    const size_t n = end - start;
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = word[start + i];
        // A character outside the alphabet makes the word unknown: callers
        // hand over transliterations, and a cut word would be a false accept.
        if (!kIsLetter(c)) return 0;
        if (count == 0 && !kIsFirst(c)) return 0;
        if (count > 0 && kIsVowel(c) && kIsVowel(letters[count - 1])) return 0;
        letters[count++] = c;
    }
    letters[count] = 0;
    if (count == 0 || !kIsLast(letters[count - 1])) return 0;
    return count;
}

bool TaFinalLetterOk(const char* letters) {
    const size_t n = std::strlen(letters);
    return n > 0 && kIsLast(letters[n - 1]);
}

int TaVerifyCore(const TaLexicon& lexicon, TaWorkRecord& record, const char* word) {
    char letters[kTaWordSize];
    const size_t n = TaScanLetters(word, letters);
    if (n == 0) return 0;
    return Matcher(lexicon, record).MatchWord(letters, n) ? 1 : 0;
}

uint16_t TaCheckWord(const TaLexicon& lexicon, TaWorkRecord& record, const char* word) {
    return TaVerifyCore(lexicon, record, word) == 1 ? kTaFound : kTaNotFound;
}

uint16_t TaAnalyseWord(uint8_t* area, const TaLexicon& lexicon, TaWorkRecord& record, const char* word) {
    if (TaVerifyCore(lexicon, record, word) != 1) return kTaNotFound;
    for (size_t i = 0; i < kTaResultCount; ++i) std::memset(area + i * kTaResultSize, 0, kTaResultClass + 1);
    if (IsDigit(record.subClass[0])) {
        WriteRecord(area, kTaClassVerb, record.stem);
        return kTaFound;
    }
    size_t next = 0;
    if (TaContains(kNoun, record.cls)) WriteRecord(area + kTaResultSize * next++, kTaClassNoun, record.stem);
    if (TaContains(kVerb, record.cls)) WriteRecord(area + kTaResultSize * next, kTaClassVerb, record.stem);
    return area[kTaResultClass] == 0 ? kTaNotFound : kTaFound;
}

}  // namespace nlp
