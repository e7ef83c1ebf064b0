// Suggestion of the inflection engine (InfSuggest), called by the word
// lookup's candidate road for the engine's dictionaries: the word is edited
// in five fixed ways, in a fixed order (a run of three or more equal letters
// cut to two, then insertions, replacements, deletions and the rewrite
// rules), and every edited form the recogniser accepts joins a list of at
// most six, each candidate followed by the separator. All candidates weigh
// the same, so they stay in the order they were found.
#include <cstring>

#include "morph/inf_data.h"
#include "morph/inf_search.h"
#include "morph/inflection.h"

namespace nlp {

namespace {

constexpr uint16_t kMaxCandidates = 6;
constexpr size_t kMaxRewriteSide = 128;

enum class Added { kNo, kYes, kFull };  // kFull: the suggestion ends here

struct List {
    uint8_t* text = nullptr;
    size_t fill = 0;
    uint16_t count = 0;
    uint64_t visits = 0;  // entries tried by all the candidates' searches
};

// The work one suggestion may take: a candidate whose search runs out of
// entries, or all the searches together trying this many, end it with the
// candidates found so far. Real lexicons stay far below both; a control block
// whose lexicon loops would otherwise cost every candidate a whole search.
constexpr uint64_t kMaxSuggestVisits = 16 * uint64_t{kInfMaxVisits};

// True when `candidate` (n letters) is a whole word of the list.
bool InList(const List& list, const uint8_t* candidate, size_t n) {
    size_t start = 0;
    while (start < list.fill) {
        size_t end = start;
        while (end < list.fill && list.text[end] != kInfListSeparator) ++end;
        if (end - start == n && std::memcmp(list.text + start, candidate, n) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Recognises `candidate` (n engine letters); appends it with a separator
// once for its analyses when it is not yet in the list.
Added AddCandidate(const InfData& d, InfWorkArea& a, const uint8_t* candidate, size_t n, List& list) {
    if (n == 0 || n >= kInfWordSize) return Added::kNo;  // skipped: it cannot be searched
    uint8_t word[kInfWordSize];
    std::memcpy(word, candidate, n);
    word[n] = 0;
    if (InfMapWord(d, a, word) == 0) return Added::kNo;
    const uint16_t analyses = InfRecognise(d, a, 2);
    list.visits += a.visits;
    const bool spent = a.visits > kInfMaxVisits || list.visits > kMaxSuggestVisits;
    bool added = false;
    for (uint16_t k = 0; k < analyses; ++k) {
        if (InList(list, word, n)) continue;
        std::memcpy(list.text + list.fill, word, n);
        list.fill += n;
        list.text[list.fill++] = kInfListSeparator;
        list.text[list.fill] = 0;
        added = true;
        if (++list.count >= kMaxCandidates) return Added::kFull;
    }
    if (spent) return Added::kFull;
    return added ? Added::kYes : Added::kNo;
}

// The rewrite rule r: its left side and right side in the rewrite text.
// False when the rule's offset, its '=' or its end lie outside the text, or
// its left side is empty or longer than 128 letters.
bool RewriteRule(const InfData& d, uint32_t r, const uint8_t** left, size_t* leftLength, const uint8_t** right,
                 size_t* rightLength) {
    const uint32_t start = d.rewriteOffsets[r];
    const uint8_t* text = d.rewriteText;
    uint32_t i = start;
    while (i < d.rewriteSize && text[i] != '=' && text[i] != 0) ++i;
    if (i >= d.rewriteSize || text[i] != '=' || i == start || i - start > kMaxRewriteSide) return false;
    uint32_t j = i + 1;
    while (j < d.rewriteSize && text[j] != 0) ++j;
    if (j >= d.rewriteSize) return false;
    *left = text + start;
    *leftLength = i - start;
    *right = text + i + 1;
    *rightLength = j - i - 1;
    return true;
}

// The edits of step a to e over `w` (n letters); stops at the sixth
// candidate, or at the first repeated-letter repair that is accepted.
void Edit(const InfData& d, InfWorkArea& a, const uint8_t* w, size_t n, List& list) {
    uint8_t c[2 * kInfWordSize + kMaxRewriteSide];
    // Runs of three or more equal letters: the run cut to two letters.
    for (size_t i = 0; i + 2 < n; ++i) {
        if (w[i] != w[i + 1] || w[i] != w[i + 2]) continue;
        size_t end = i + 2;
        while (end < n && w[end] == w[i]) ++end;
        std::memcpy(c, w, i + 2);
        std::memcpy(c + i + 2, w + end, n - end);
        if (AddCandidate(d, a, c, i + 2 + n - end, list) != Added::kNo) return;
    }
    const uint32_t S = d.surfaceCount;
    for (size_t i = 0; i < n; ++i) {  // insertions, before each letter
        for (uint32_t k = 0; k < S; ++k) {
            std::memcpy(c, w, i);
            c[i] = d.surfaceAlphabet[k];
            std::memcpy(c + i + 1, w + i, n - i);
            if (AddCandidate(d, a, c, n + 1, list) == Added::kFull) return;
        }
    }
    for (size_t i = 0; i < n; ++i) {  // replacements, never by alphabet entries 0 and 1
        for (uint32_t k = 2; k < S; ++k) {
            std::memcpy(c, w, n);
            c[i] = d.surfaceAlphabet[k];
            if (AddCandidate(d, a, c, n, list) == Added::kFull) return;
        }
    }
    for (size_t i = 0; i < n; ++i) {  // deletions
        std::memcpy(c, w, i);
        std::memcpy(c + i, w + i + 1, n - i - 1);
        if (AddCandidate(d, a, c, n - 1, list) == Added::kFull) return;
    }
    for (size_t i = 0; i < n; ++i) {  // rewrites
        for (uint32_t r = 0; r < d.rewriteCount; ++r) {
            const uint8_t* left;
            const uint8_t* right;
            size_t leftLength = 0, rightLength = 0;
            if (!RewriteRule(d, r, &left, &leftLength, &right, &rightLength)) continue;
            if (i + leftLength > n || std::memcmp(w + i, left, leftLength) != 0) continue;
            const size_t length = i + rightLength + (n - i - leftLength);
            if (length >= kInfWordSize) continue;
            std::memcpy(c, w, i);
            std::memcpy(c + i, right, rightLength);
            std::memcpy(c + i + rightLength, w + i + leftLength, n - i - leftLength);
            if (AddCandidate(d, a, c, length, list) == Added::kFull) return;
        }
    }
}

}  // namespace

uint16_t InfSuggest(const InfData& d, InfWorkArea& a, const uint8_t* word, uint8_t* out, int mode) {
    out[0] = 0;
    if (!InfTakeWord(d, a, word, mode)) return 0;
    uint8_t w[kInfWordSize];
    const size_t n = InfWordLength(a.given, kInfWordSize);
    std::memcpy(w, a.given, n + 1);
    if (InfCheckWord(d, a, w, kInfEngineLetters) != 0) {
        std::memcpy(out, word, n);  // the word itself, as the caller gave it
        out[n] = 0;
        return 1;
    }
    List list{out};
    Edit(d, a, w, n, list);
    if (mode == kInfDictionaryLetters) InfMapOutput(d, out, list.fill);
    return list.count;
}

}  // namespace nlp
