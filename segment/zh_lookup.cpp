// The Chinese engine's lookups over the loaded image: a word's entry,
// character pairs, the English word tables, full-width Latin letters, and
// the spelling candidates of ZhSuggestWord (the word lookup's suggestion
// road). Nothing here outlives a call.
#include <cstring>

#include "base/memory.h"
#include "segment/zh_internal.h"

namespace nlp {

namespace {

// Line ends inside the requested word; Prepare drops them.
constexpr uint8_t kCr = 0x0D, kLf = 0x0A;
constexpr uint32_t kClassIdeographs = 0;
constexpr uint32_t kClassLatin = 17;
constexpr uint32_t kClassOther = 30;
// The entry kind whose record carries a second text, the correction, after the kind byte.
constexpr uint8_t kCorrectionKind = 1;
// EnglishCandidates gives nothing for a longer word.
constexpr uint32_t kMaxEnglishLetters = 24;

uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }
bool IsAlpha(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Binary search among [first, end) for an entry whose text equals `rest`;
// -1 when none.
int64_t SearchCell(uint32_t first, uint32_t end, const uint8_t* rest) {
    return ZhBinarySearch(first, end, [&](uint32_t i) { return ZhCompareRest(rest, ZhEntryAt(i).text); });
}

// The English word i as text (without the letters its index left out).
void EnglishWord(uint32_t i, const uint8_t** text, uint32_t* length) {
    // The text has no NUL; its length is the distance to the next word's offset.
    const ZhState& s = ZhEngine();
    const uint32_t a = ZhU32(s.wordOffsets, i), b = ZhU32(s.wordOffsets, i + 1);
    *text = s.wordText + a;
    *length = b - a;
}

// Byte order, and at a tie the shorter first: "cat" comes before "cats". The words under one
// letter or prefix must be stored in this order for SearchEnglish to find them.
int CompareEnglish(const uint8_t* a, uint32_t an, const uint8_t* b, uint32_t bn) {
    const uint32_t n = an < bn ? an : bn;
    for (uint32_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return an == bn ? 0 : (an < bn ? -1 : 1);
}

bool SearchEnglish(uint32_t first, uint32_t end, const uint8_t* key, uint32_t length) {
    return ZhBinarySearch(first, end, [&](uint32_t i) {
               const uint8_t* text = nullptr;
               uint32_t n = 0;
               EnglishWord(i, &text, &n);
               return CompareEnglish(key, length, text, n);
           }) >= 0;
}

int ComparePair(uint8_t a, uint8_t b, const uint8_t* p) {
    return a != p[0] ? (a < p[0] ? -1 : 1) : (b != p[1] ? (b < p[1] ? -1 : 1) : 0);
}

// The index of a two-letter prefix, or -1.
int64_t PrefixIndex(uint8_t a, uint8_t b) {
    // Without a prefix table the count is 0, so the search ends at once and the null table is
    // never read.
    const ZhState& s = ZhEngine();
    return ZhBinarySearch(0, s.prefixCount, [&](uint32_t i) { return ComparePair(a, b, s.prefixes + 2 * size_t{i}); });
}

// ---- The candidate request -------------------------------------------------------

struct Request {
    uint8_t word[kZhMaxWordBytes + 2] = {};
    uint32_t length = 0;
    uint32_t cls = 0;
    // The kind of the last equal entry that CorrectionCandidates visited, or 0 when it found none;
    // HasKnownPart reads it.
    uint8_t lastKind = 0;
    const uint8_t* similar[kZhMaxWordBytes / 2] = {};  // per character, null: none
    ZhCandidate* list = nullptr;
    uint32_t* count = nullptr;
};

// An empty list also answers null, so callers have one case for "none". The result points into the
// image and is a run of byte pairs ended by a NUL.
const uint8_t* SimilarList(const uint8_t* ch) {
    const ZhState& s = ZhEngine();
    if (s.similarOffsets == nullptr) return nullptr;
    const int32_t cell = ZhCellOf(ch[0], ch[1]);
    if (cell < 0) return nullptr;
    const uint8_t* list = s.similarText + ZhU32(s.similarOffsets, static_cast<uint32_t>(cell));
    return list[0] != 0 ? list : nullptr;
}

// Compares exact bytes among the first `upTo` candidates, so "Cat" and "cat" count as different.
bool Listed(const Request& r, const uint8_t* word, uint32_t length, uint32_t upTo) {
    for (uint32_t i = 0; i < upTo; ++i) {
        if (std::strlen(r.list[i].text) == length && std::memcmp(r.list[i].text, word, length) == 0) return true;
    }
    return false;
}

bool Full(const Request& r) { return *r.count >= kZhMaxCandidates; }

// Appends a candidate unless the list is full or it is longer than a record.
bool Append(Request& r, const uint8_t* word, uint32_t length) {
    // Duplicates are not looked for here; callers that may produce them ask Listed first.
    if (Full(r) || length > kZhMaxWordBytes) return false;
    std::memcpy(r.list[*r.count].text, word, length);
    r.list[*r.count].text[length] = 0;
    ++*r.count;
    return true;
}

// Copies the word into the request and sorts it into one of three classes. A word of mixed kinds,
// of odd length or empty after the line ends are dropped stays kClassOther, which ZhSuggestWord
// refuses.
uint32_t Prepare(Request& r, const uint8_t* text, uint32_t start, uint32_t length) {
    const size_t textLength = std::strlen(reinterpret_cast<const char*>(text));
    // Added in 64 bits: a start of 0xFFFFFFFF and a length of 2 would wrap to 1 and pass.
    if (uint64_t{start} + length > textLength) return ZH_RC_RANGE;
    // Must come before the copy, as it keeps the word and its NUL inside the buffer.
    if (length > kZhMaxWordBytes) return ZH_RC_WORD_TOO_LONG;
    r.length = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const uint8_t c = text[start + i];
        if (c != kCr && c != kLf) r.word[r.length++] = c;
    }
    r.word[r.length] = 0;
    r.cls = kClassOther;
    bool ideographs = r.length > 0 && r.length % 2 == 0;
    for (uint32_t i = 0; ideographs && i < r.length; i += 2) ideographs = ZhIsDoubleByte(r.word[i], r.word[i + 1]);
    if (ideographs) {
        r.cls = kClassIdeographs;
        // Looked up once per character here, because SubstitutionCandidates and
        // SimilarSubstitutions both use the lists.
        for (uint32_t i = 0; i < r.length; i += 2) r.similar[i / 2] = SimilarList(r.word + i);
        return ZH_RC_OK;
    }
    bool latin = r.length > 0 && r.length % 2 == 0;
    for (uint32_t i = 0; latin && i < r.length; i += 2) latin = ZhIsFullWidthLetter(r.word + i);
    if (latin) r.cls = kClassLatin;
    return ZH_RC_OK;
}

// ---- English candidates ------------------------------------------------------------

uint32_t RequiredBigrams(uint32_t n) {
    if (n < 4) return 1;
    if (n == 4) return 2;
    if (n == 5) return 3;
    if (n <= 8) return 4;
    if (n <= 12) return 5;
    if (n <= 16) return 7;
    if (n <= 20) return 8;
    return 10;
}

// The word being matched and its limits, handed as the context through ZhUserListWords. `word`
// must already be lower case, since only the candidate is folded before the comparison.
struct English {
    Request& r;
    const uint8_t* word = nullptr;  // folded lower case
    uint32_t length = 0;
    uint32_t required = 0;
};

bool Contains(const uint8_t* word, uint32_t length, uint8_t c) {
    return std::memchr(word, c, length) != nullptr;
}

// Tries one candidate; false once the list is full.
bool TryEnglish(English& e, const uint8_t* candidate, uint32_t length) {
    // The return value only tells whether to go on, so a rejected candidate answers true as long
    // as there is room.
    if (length == 0 || length > kZhMaxWordBytes) return !Full(e.r);
    uint8_t lower[kZhMaxWordBytes];
    for (uint32_t i = 0; i < length; ++i) lower[i] = Lower(candidate[i]);
    if (Listed(e.r, candidate, length, *e.r.count)) return true;
    // Counts the candidate's letters that the word lacks, each occurrence by itself; more than one
    // rules the candidate out.
    uint32_t foreign = 0;
    for (uint32_t i = 0; i < length; ++i) foreign += Contains(e.word, e.length, lower[i]) ? 0 : 1;
    if (foreign > 1) return true;
    // One letter has no pairs to compare, so a single letter is matched only with another single
    // letter.
    if (length == 1 || e.length == 1) {
        if (length != e.length) return true;
    } else {
        // For the word "helo" (4 letters, 2 pairs required) the candidate "hello" has the pairs
        // he, el, ll, lo. Three of them occur in the word, so it is accepted.
        uint32_t shared = 0;
        for (uint32_t i = 0; i + 1 < length; ++i) {
            for (uint32_t j = 0; j + 1 < e.length; ++j) {
                if (lower[i] == e.word[j] && lower[i + 1] == e.word[j + 1]) {
                    ++shared;
                    // A pair of the candidate counts once, even if the word holds it twice.
                    break;
                }
            }
        }
        if (shared < e.required) return true;
    }
    Append(e.r, candidate, length);
    return !Full(e.r);
}

// Written with additions because the lengths are unsigned and a difference could wrap.
bool WithinOne(uint32_t a, uint32_t b) { return a + 1 >= b && b + 1 >= a; }

// Visitor for the user's own words, which may be ASCII or full-width; the latter are narrowed so
// that TryEnglish sees one form.
void UserListEnglish(void* context, const uint8_t* word, uint32_t length) {
    English& e = *static_cast<English*>(context);
    // A visitor cannot stop the walk, so once the list is full the remaining visits end here.
    if (Full(e.r) || length == 0) return;
    const ZhState& s = ZhEngine();
    // A quick refusal: no full-width letter of the three encodings has a first byte above 0xA3.
    const uint8_t limit = s.encoding <= kZhEncodingGbk ? 0xA3 : 0xC0;
    if (word[0] > limit) return;
    uint8_t folded[kZhMaxWordBytes];
    uint32_t n = 0;
    if (word[0] < 0x80) {
        if (length >= kZhMaxWordBytes + 1) return;
        std::memcpy(folded, word, length);
        n = length;
    } else {
        // Two bytes become one letter, so up to twice the buffer's size still fits after
        // narrowing.
        if (length < 2 || length > 2 * kZhMaxWordBytes || length % 2 != 0) return;
        for (uint32_t i = 0; i < length; i += 2) {
            if (!ZhIsFullWidthLetter(word + i)) return;
            folded[n++] = ZhFullWidthToAscii(word + i);
        }
    }
    if (WithinOne(n, e.length)) TryEnglish(e, folded, n);
}

// Collects candidates in order of preference: the user's words, the words under the same first
// letter, those under the same first two letters, then words that differ in one of the first two
// letters. `word` is in lower case. Each step stops when the list is full.
void EnglishCandidates(Request& r, const uint8_t* word, uint32_t length) {
    const ZhState& s = ZhEngine();
    if ((s.letterIndex == nullptr && s.prefixIndex == nullptr) || length == 0 || length > kMaxEnglishLetters) return;
    English e{r, word, length, RequiredBigrams(length)};
    if (!s.noUserLists) ZhUserListWords(UserListEnglish, &e);
    uint8_t candidate[kZhMaxWordBytes + 2];
    const int k = word[0] - 'a';
    if (s.letterIndex != nullptr && k >= 0 && k < 26 && static_cast<uint32_t>(k) < s.letterCount) {
        // The range of words filed under this letter. They are stored without it, so a text of n
        // bytes is a word of n + 1 letters, and the letter is put back before the comparison.
        for (uint32_t i = ZhU32(s.letterIndex, k); i < ZhU32(s.letterIndex, k + 1) && !Full(r); ++i) {
            const uint8_t* text = nullptr;
            uint32_t n = 0;
            EnglishWord(i, &text, &n);
            if (!WithinOne(n + 1, length) || n + 1 > kZhMaxWordBytes) continue;
            candidate[0] = word[0];
            std::memcpy(candidate + 1, text, n);
            if (!TryEnglish(e, candidate, n + 1)) return;
        }
    }
    if (length >= 2 && s.prefixIndex != nullptr) {
        // The same for words filed under two letters, both of which are left out of the stored
        // text.
        const int64_t p = PrefixIndex(word[0], word[1]);
        if (p >= 0) {
            for (uint32_t i = ZhU32(s.prefixIndex, p); i < ZhU32(s.prefixIndex, p + 1) && !Full(r); ++i) {
                const uint8_t* text = nullptr;
                uint32_t n = 0;
                EnglishWord(i, &text, &n);
                if (!WithinOne(n + 2, length) || n + 2 > kZhMaxWordBytes) continue;
                candidate[0] = word[0];
                candidate[1] = word[1];
                std::memcpy(candidate + 2, text, n);
                if (!TryEnglish(e, candidate, n + 2)) return;
            }
        }
    }
    if (length < 2) return;
    // The index steps above keep the first letter as typed, so an error there would never be
    // found. Here each of the first two letters is replaced by a to z and the result looked up
    // whole: "kat" leads to "cat" if that word is in the table.
    for (uint32_t position = 0; position < 2 && !Full(r); ++position) {
        for (uint8_t c = 'a'; c <= 'z' && !Full(r); ++c) {
            std::memcpy(candidate, word, length);
            const bool upper = position == 0 && word[0] >= 'A' && word[0] <= 'Z';
            candidate[position] = upper ? static_cast<uint8_t>(c - 32) : c;
            if (Listed(r, candidate, length, *r.count)) continue;
            if (ZhIsEnglishWord(candidate, length)) Append(r, candidate, length);
        }
    }
}

// ---- Ideograph candidates -----------------------------------------------------------

bool InList(const uint8_t* list, const uint8_t* ch) {
    for (; list != nullptr && list[0] != 0 && list[1] != 0; list += 2) {
        if (list[0] == ch[0] && list[1] == ch[1]) return true;
    }
    return false;
}

// The entries of kind 1 of the word: their corrections.
void CorrectionCandidates(Request& r) {
    const int32_t cell = ZhCellOf(r.word[0], r.word[1]);
    uint32_t first = 0, end = 0;
    ZhCellEntries(cell, &first, &end);
    // Finds one entry with this text; the step back below moves to the first of the equal ones, so
    // that all are visited in stored order.
    const int64_t hit = SearchCell(first, end, r.word + 2);
    if (hit < 0) return;
    int64_t lo = hit;
    while (lo > first && ZhCompareRest(r.word + 2, ZhEntryAt(static_cast<uint32_t>(lo - 1)).text) == 0) --lo;
    const ZhState& s = ZhEngine();
    for (int64_t i = lo; i < end && !Full(r); ++i) {
        const ZhEntry e = ZhEntryAt(static_cast<uint32_t>(i));
        if (ZhCompareRest(r.word + 2, e.text) != 0) break;
        // Noted for every equal entry, not only corrections, so the last one visited decides.
        r.lastKind = e.kind;
        if (e.kind != kCorrectionKind) continue;
        // Skips the NUL of the first text and the kind byte.
        const uint8_t* second = e.text + e.textLength + 2;
        // The load check does not look past the kind byte of these entries, so the scan for the
        // second text is held inside the record.
        const uint8_t* recordEnd = s.entryText + ZhU32(s.entryOffsets, static_cast<uint32_t>(i) + 1);
        uint32_t n = 0;
        while (second + n < recordEnd && second[n] != 0 && n < kZhMaxWordBytes) ++n;
        if (n > 0 && !Listed(r, second, n, *r.count)) Append(r, second, n);
    }
}

// Offers words that are the typed word with one more character. Only the cell of the first
// character is searched, so a character missing at the very front is not found here.
void InsertionCandidates(Request& r) {
    if (r.length + 2 >= kZhMaxWordBytes) return;
    const int32_t cell = ZhCellOf(r.word[0], r.word[1]);
    uint32_t first = 0, end = 0;
    ZhCellEntries(cell, &first, &end);
    const uint8_t* rest = r.word + 2;
    const uint32_t restLength = r.length - 2;
    uint8_t candidate[kZhMaxWordBytes + 2];
    for (uint32_t i = first; i < end && !Full(r); ++i) {
        const ZhEntry e = ZhEntryAt(i);
        if (e.kind < kZhWordKind || e.textLength != restLength + 2) continue;
        uint32_t a = 0, b = 0, mismatches = 0;
        // Walks both texts and lets the entry run ahead by one character. With letters for
        // characters, the rest BD against the entry BCD matches B, counts C as the one mismatch,
        // then matches D. A second mismatch ends the comparison.
        while (b < e.textLength && mismatches <= 1) {
            if (a < restLength && rest[a] == e.text[b] && rest[a + 1] == e.text[b + 1]) {
                a += 2;
            } else {
                ++mismatches;
            }
            b += 2;
        }
        if (mismatches != 1 || a != restLength) continue;
        candidate[0] = r.word[0];
        candidate[1] = r.word[1];
        std::memcpy(candidate + 2, e.text, e.textLength);
        if (!Listed(r, candidate, e.textLength + 2, *r.count)) Append(r, candidate, e.textLength + 2);
    }
}

// Offers words of the same length that differ in exactly one character after the first.
// Two-character words are left to SimilarSubstitutions.
void SubstitutionCandidates(Request& r) {
    if (r.length < 6) return;
    const int32_t cell = ZhCellOf(r.word[0], r.word[1]);
    uint32_t first = 0, end = 0;
    ZhCellEntries(cell, &first, &end);
    // Candidates before this point came from earlier steps and keep their places in the reordering
    // below.
    const uint32_t passStart = *r.count;
    bool marked[kZhMaxCandidates] = {};
    uint8_t candidate[kZhMaxWordBytes + 2];
    for (uint32_t i = first; i < end && !Full(r); ++i) {
        const ZhEntry e = ZhEntryAt(i);
        if (e.kind < kZhWordKind || e.textLength + 2 != r.length) continue;
        uint32_t differ = 0, at = 0;
        for (uint32_t k = 0; k < e.textLength; k += 2) {
            if (e.text[k] != r.word[2 + k] || e.text[k + 1] != r.word[3 + k]) {
                ++differ;
                at = k;
            }
        }
        if (differ != 1) continue;
        candidate[0] = r.word[0];
        candidate[1] = r.word[1];
        std::memcpy(candidate + 2, e.text, e.textLength);
        if (Listed(r, candidate, r.length, *r.count)) continue;
        // `at` counts bytes after the first character, so the character's number in the word is 1
        // + at / 2. If ABCD is typed and the entry's text is BXD, `at` is 2, and the list
        // consulted is that of character 2, the C.
        const bool similar = InList(r.similar[1 + at / 2], e.text + at);
        if (Append(r, candidate, r.length)) marked[*r.count - 1] = similar;
    }
    // The marked ones first, in their order.
    uint32_t next = passStart;
    // Each marked candidate moves up to the next front place and the unmarked ones between shift
    // down by one, so both groups keep their order: U1 M1 U2 M2 becomes M1 U1 U2 M2, then M1 M2 U1
    // U2. The marks move along with their candidates, or the later turns would read the wrong
    // ones.
    for (uint32_t i = passStart; i < *r.count; ++i) {
        if (!marked[i]) continue;
        if (i != next) {
            ZhCandidate t = r.list[i];
            for (uint32_t j = i; j > next; --j) r.list[j] = r.list[j - 1];
            r.list[next] = t;
            for (uint32_t j = i; j > next; --j) marked[j] = marked[j - 1];
            marked[next] = true;
        }
        ++next;
    }
}

// Whether the word without its first character, without its last, or without both is a known word:
// for ABCD it tries BCD, ABC and BC. The last is tried from four characters on, and not when the
// typed word's last equal entry was of kind 2. `length` must be above 2, or the subtractions leave
// no part.
bool HasKnownPart(const uint8_t* word, uint32_t length, uint8_t lastKind) {
    uint8_t part[kZhMaxWordBytes + 2];
    std::memcpy(part, word + 2, length - 2);
    part[length - 2] = 0;
    if (ZhFindWord(part) >= 0) return true;
    std::memcpy(part, word, length - 2);
    part[length - 2] = 0;
    if (ZhFindWord(part) >= 0) return true;
    if (length >= 8 && lastKind != 2) {
        std::memcpy(part, word + 2, length - 4);
        part[length - 4] = 0;
        if (ZhFindWord(part) >= 0) return true;
    }
    return false;
}

// Replaces one character at a time by those of its similar list. Forms confirmed by the word
// entries go straight into the answer; forms supported only by the pair table wait in `backs` and
// fill the places left at the end.
void SimilarSubstitutions(Request& r) {
    if (r.length < 4) return;
    // A doubled character is not varied.
    if (r.length == 4 && r.word[0] == r.word[2] && r.word[1] == r.word[3]) return;
    uint32_t front = *r.count;
    uint32_t back = kZhMaxCandidates;
    ZhCandidate backs[kZhMaxCandidates];
    uint8_t form[kZhMaxWordBytes + 2];
    const uint32_t characters = r.length / 2;
    for (uint32_t i = 0; i < characters && front < kZhMaxCandidates; ++i) {
        for (const uint8_t* s = r.similar[i]; s != nullptr && s[0] != 0 && s[1] != 0 && front < kZhMaxCandidates;
             s += 2) {
            std::memcpy(form, r.word, r.length);
            form[2 * i] = s[0];
            form[2 * i + 1] = s[1];
            form[r.length] = 0;
            if (Listed(r, form, r.length, front)) continue;
            // A two-character form must itself be a word; for a longer one a known part is enough.
            const bool known = characters == 2 ? ZhFindWord(form) >= 0 : HasKnownPart(form, r.length, r.lastKind);
            if (known) {
                *r.count = front;
                Append(r, form, r.length);
                front = *r.count;
            } else if (back > front && ((characters == 2 && ZhIsKnownPair(form)) ||
                                        (characters == 3 && i == 1 && ZhIsKnownTriple(form)))) {
                // The waiting forms are filled from the end of the array downwards, and only while
                // `back` is above the number already accepted.
                --back;
                std::memcpy(backs[back].text, form, r.length + 1);
            }
        }
    }
    *r.count = front;
    // Reading from the end gives the waiting forms in the order they were found. Accepted forms
    // may have used up the room since then, so the count is tested again and the latest ones drop
    // out.
    for (uint32_t k = kZhMaxCandidates; k > back && *r.count < kZhMaxCandidates; --k) {
        r.list[(*r.count)++] = backs[k - 1];
    }
}

}  // namespace

// ---- Full-width Latin letters ----------------------------------------------------------

uint8_t ZhFullWidthToAscii(const uint8_t* p) {
    switch (ZhEngine().encoding) {
        case kZhEncodingGb2312:
        case kZhEncodingGbk: return static_cast<uint8_t>(p[1] & 0x7F);
        case kZhEncodingBig5:
            // The Big5 letters are split over two rows: w to z are 0xA3 0x40 to 0x43 (0x40 + 55 =
            // 'w'), a to v are 0xA2 0xE9 to 0xFE (0xE9 - 136 = 'a'), and the capitals are 0xA2
            // 0xCF to 0xE8 (0xCF - 142 = 'A').
            if (p[1] >= 0x40 && p[1] <= 0x43) return static_cast<uint8_t>(p[1] + 55);
            if (p[1] >= 0xE9 && p[1] <= 0xFE) return static_cast<uint8_t>(p[1] - 136);
            return static_cast<uint8_t>(p[1] - 142);
        default: return 0;
    }
}

// The inverse of ZhFullWidthToAscii for ASCII letters, with the same Big5 split: 'w' - 55 = 0x40
// in row 0xA3, and 'a' + 136 = 0xE9 in row 0xA2.
void ZhAsciiToFullWidth(uint8_t c, uint8_t out[2]) {
    switch (ZhEngine().encoding) {
        case kZhEncodingGb2312:
        case kZhEncodingGbk:
            out[0] = 0xA3;
            out[1] = static_cast<uint8_t>(c | 0x80);
            return;
        case kZhEncodingBig5:
            if (c >= 'w' && c <= 'z') {
                out[0] = 0xA3;
                out[1] = static_cast<uint8_t>(c - 55);
            } else {
                out[0] = 0xA2;
                out[1] = static_cast<uint8_t>(c >= 'a' ? c + 136 : c + 142);
            }
            return;
        default: out[0] = out[1] = 0xC0;
    }
}

// ---- Lookups ----------------------------------------------------------------------------

int32_t ZhFindWord(const uint8_t* word) {
    if (!ZhLoaded() || word[0] == 0 || word[1] == 0) return -1;
    const int32_t cell = ZhCellOf(word[0], word[1]);
    uint32_t first = 0, end = 0;
    ZhCellEntries(cell, &first, &end);
    const uint8_t* rest = word + 2;
    const int64_t hit = SearchCell(first, end, rest);
    if (hit < 0) return -1;
    // Equal entries lie side by side, so the walk goes back from the hit and then forward until
    // the text changes. The index is signed 64-bit, so it can pass below entry 0 without wrapping.
    for (int64_t i = hit; i >= first; --i) {
        const ZhEntry e = ZhEntryAt(static_cast<uint32_t>(i));
        if (ZhCompareRest(rest, e.text) != 0) break;
        if (e.kind >= kZhWordKind) return static_cast<int32_t>(i);
    }
    for (int64_t i = hit + 1; i < end; ++i) {
        const ZhEntry e = ZhEntryAt(static_cast<uint32_t>(i));
        if (ZhCompareRest(rest, e.text) != 0) break;
        if (e.kind >= kZhWordKind) return static_cast<int32_t>(i);
    }
    return -1;
}

// Looks up the second character among those filed under the first one's cell. A record has 3
// bytes: that character and a value, and a value of 0 counts as not known.
bool ZhIsKnownPair(const uint8_t* word) {
    const ZhState& s = ZhEngine();
    if (s.pairs == nullptr) return false;
    const int32_t cell = ZhCellOf(word[0], word[1]);
    if (cell < 0) return false;
    const int64_t hit = ZhBinarySearch(ZhU32(s.pairIndex, static_cast<uint32_t>(cell)),
                                       ZhU32(s.pairIndex, static_cast<uint32_t>(cell) + 1),
                                       [&](uint32_t i) { return ComparePair(word[2], word[3], s.pairs + 3 * size_t{i}); });
    return hit >= 0 && s.pairs[3 * size_t(hit) + 2] != 0;
}

// Three characters ABC count as known when AB and BC both do.
bool ZhIsKnownTriple(const uint8_t* word) { return ZhIsKnownPair(word) && ZhIsKnownPair(word + 2); }

// Searches the words under the first letter for the rest: "Cat" looks among those of index 2 for
// "at". Case is folded, so the stored words must be lower case. Without a letter index the answer
// is false.
bool ZhIsEnglishWord(const uint8_t* word, uint32_t length) {
    const ZhState& s = ZhEngine();
    if (s.letterIndex == nullptr || length == 0 || !IsAlpha(word[0]) || length > kZhMaxWordBytes) return false;
    const uint32_t k = static_cast<uint32_t>(Lower(word[0]) - 'a');
    if (k >= s.letterCount) return false;
    uint8_t rest[kZhMaxWordBytes];
    for (uint32_t i = 1; i < length; ++i) rest[i - 1] = Lower(word[i]);
    return SearchEnglish(ZhU32(s.letterIndex, k), ZhU32(s.letterIndex, k + 1), rest, length - 1);
}

// The same search with two letters as the key: "The" looks under "th" for "e".
bool ZhIsEnglishByPrefix(const uint8_t* word, uint32_t length) {
    const ZhState& s = ZhEngine();
    if (s.prefixIndex == nullptr || length < 2 || !IsAlpha(word[0]) || !IsAlpha(word[1]) || length > kZhMaxWordBytes) {
        return false;
    }
    const int64_t p = PrefixIndex(Lower(word[0]), Lower(word[1]));
    if (p < 0) return false;
    uint8_t rest[kZhMaxWordBytes];
    for (uint32_t i = 2; i < length; ++i) rest[i - 2] = Lower(word[i]);
    return SearchEnglish(ZhU32(s.prefixIndex, static_cast<uint32_t>(p)), ZhU32(s.prefixIndex, static_cast<uint32_t>(p) + 1),
                         rest, length - 2);
}

bool ZhIsKnownLatinWord(const uint8_t* word) {
    const size_t length = std::strlen(reinterpret_cast<const char*>(word));
    if (length > kZhMaxWordBytes) return false;
    const ZhState& s = ZhEngine();
    if (!s.noUserLists) {
        int found = 0;
        // A user's entry settles the question either way; the image's tables are not asked after
        // it.
        if (ZhUserListLookup(word, static_cast<uint32_t>(length), &found)) return found == 1;
    }
    // With no letter index there is nothing to judge by, so the word passes as known.
    if (s.letterIndex == nullptr) return true;
    uint8_t folded[kZhMaxWordBytes];
    uint32_t n = 0;
    for (size_t i = 0; i + 1 < length; i += 2) folded[n++] = ZhFullWidthToAscii(word + i);
    return ZhIsEnglishWord(folded, n) || ZhIsEnglishByPrefix(folded, n);
}

// Offers candidates for `length` bytes of `text` from `start` on. `count` must not be null, as it
// is set to 0 before any check. Candidates go directly into `out`, and the status tells whether
// there are any.
uint32_t ZhSuggestWord(const uint8_t* text, uint32_t start, uint32_t length, ZhCandidate out[kZhMaxCandidates],
                       uint32_t* count) {
    *count = 0;
    if (!ZhLoaded()) return ZH_RC_STATE;
    if (text == nullptr || out == nullptr) return ZH_RC_NULL;
    Request r{};
    r.list = out;
    r.count = count;
    const uint32_t prepared = Prepare(r, text, start, length);
    if (prepared != ZH_RC_OK) return prepared;
    const ZhState& s = ZhEngine();
    if (r.cls == kClassOther) return r.length > 0 && ZhIsLeadByte(r.word[0]) ? ZH_RC_IDEOGRAPHS : ZH_RC_REFUSED;
    uint8_t correction[kZhMaxWordBytes + 1];
    if (r.cls == kClassLatin) {
        // The user's own correction comes first in the answer.
        if (!s.noUserLists && ZhUserListCorrection(r.word, r.length, correction)) {
            Append(r, correction, static_cast<uint32_t>(std::strlen(reinterpret_cast<char*>(correction))));
        }
        uint8_t folded[kZhMaxWordBytes];
        const uint32_t n = r.length / 2;
        for (uint32_t i = 0; i < n; ++i) folded[i] = Lower(ZhFullWidthToAscii(r.word + 2 * i));
        if (ZhIsEnglishWord(folded, n) || ZhIsEnglishByPrefix(folded, n)) {
            // A correctly spelled word is answered with itself, and no others are searched for.
            Append(r, r.word, r.length);
        } else {
            EnglishCandidates(r, folded, n);
        }
        // Widen the ASCII candidates; one that no longer fits a record is dropped.
        uint32_t kept = 0;
        // Works in place: `kept` never passes `i`, so a record moves only to a place already dealt
        // with. Candidates that do not begin with an ASCII letter stay as they are.
        for (uint32_t i = 0; i < *count; ++i) {
            ZhCandidate& c = out[i];
            const size_t cn = std::strlen(c.text);
            if (cn > 0 && IsAlpha(static_cast<uint8_t>(c.text[0]))) {
                // Every letter grows to two bytes, so the widened length is tested before the
                // copy.
                if (2 * cn > kZhMaxWordBytes) continue;
                uint8_t wide[kZhMaxWordBytes + 1];
                for (size_t k = 0; k < cn; ++k) ZhAsciiToFullWidth(static_cast<uint8_t>(c.text[k]), wide + 2 * k);
                std::memcpy(c.text, wide, 2 * cn);
                c.text[2 * cn] = 0;
            }
            if (kept != i) out[kept] = c;
            ++kept;
        }
        *count = kept;
    } else if (r.length == 2) {
        // A single character has no entry text to compare, so its similar characters are offered
        // in their stored order.
        for (const uint8_t* p = r.similar[0]; p != nullptr && p[0] != 0 && p[1] != 0 && !Full(r); p += 2) Append(r, p, 2);
    } else {
        if (!s.noUserLists && ZhUserListCorrection(r.word, r.length, correction)) {
            Append(r, correction, static_cast<uint32_t>(std::strlen(reinterpret_cast<char*>(correction))));
        }
        // Taken after the user's correction, so that one does not stop the search. Only a
        // correction added from the image makes the three looser steps needless.
        const uint32_t before = *count;
        CorrectionCandidates(r);
        if (*count == before) {
            InsertionCandidates(r);
            SubstitutionCandidates(r);
            SimilarSubstitutions(r);
        }
    }
    return *count > 0 ? ZH_RC_CANDIDATES : ZH_RC_NO_CANDIDATES;
}

}  // namespace nlp
