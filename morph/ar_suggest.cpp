// Suggestion of the Arabic engine (arabic.h): the word is normalised into
// letters and, when the matcher does not accept it, edited by a fixed
// series (confusable letters, transpositions, deletions, replacements and
// insertions from the letter lists of tables/arabic_tables.h, digit
// repairs), then by every other one-edit spelling; the first candidates the
// matcher accepts, in that order and each once, are the suggestions, kept
// in the context's candidate area. The edit state lives in the call.
#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "morph/arabic.h"
#include "tables/arabic_tables.h"

namespace nlp {

namespace {

constexpr int kNoMark = 15;
constexpr uint32_t kMaxKept = 20;

// Every letter of the engine, the most used first: the order in which the
// complete series inserts and substitutes them (counted over the words of
// the web text of Debian's tesseract-ocr-ara, the frequency source of the
// converter): ا ل ي و ت م ر ن ب ه د س ع ة ف ك ق ح ج ش أ ص ط خ ز ض غ ى إ ث
// ئ ذ ء ظ آ ؤ.
constexpr uint8_t kLettersByUse[] = {0x56, 0x6D, 0x7D, 0x7B, 0x59, 0x6E, 0x60, 0x6F, 0x57, 0x7A, 0x5E, 0x62,
                                     0x68, 0x58, 0x6A, 0x6C, 0x6B, 0x5C, 0x5B, 0x63, 0x53, 0x64, 0x66, 0x5D,
                                     0x61, 0x65, 0x69, 0x7C, 0x52, 0x5A, 0x55, 0x5F, 0x51, 0x67, 0x7E, 0x54};

uint32_t RowLength(const uint8_t* row, uint32_t size) {
    uint32_t n = 0;
    while (n < size && row[n] != 0) ++n;
    return n;
}

bool IsDigit(uint8_t letter) { return letter >= ar::kFirstDigit && letter <= ar::kLastDigit; }

// A candidate the matcher accepts is ranked by how plainly it is a word:
// first those spelt as the lexicon has them with a stem standing in them
// unchanged, the longer that stem the sooner (the more of the candidate
// the lexicon itself vouches for); then those spelt as the lexicon has
// them, but only with stems a pattern rebuilds; last those only a letter
// variant makes a word. Equal candidates keep the order the edits made
// them.
constexpr uint32_t kRebuilt = kArWordSize;      // the rank above every stem length
constexpr uint32_t kVariant = kArWordSize + 1;
constexpr uint32_t kNoRank = 0xFF;

// The candidate area and the edits that fill it. Each candidate is checked
// as it is made and kept, once, with its rank when the matcher accepts it;
// the kMaxKept best are the suggestions.
class Edits {
public:
    Edits(uint8_t* area, const uint8_t* word, uint32_t length, uint16_t mode, bool strict, const ArContext* context)
        : area_(area), w_(word), n_(static_cast<int>(length)), mode_(mode), strict_(strict), context_(context) {
        std::memset(area_, 0, kArCandidateSlots * kArCandidateSlotSize);
    }

    // Puts the kMaxKept best kept candidates at the front of the area, in
    // rank order; their number.
    uint32_t Ranked() {
        uint32_t order[kArCandidateSlots] = {};
        for (uint32_t k = 0; k < count_; ++k) order[k] = k;
        std::stable_sort(order, order + count_, [this](uint32_t a, uint32_t b) { return rank_[a] < rank_[b]; });
        const uint32_t n = count_ < kMaxKept ? count_ : kMaxKept;
        uint8_t best[kMaxKept][kArCandidateSlotSize] = {};
        for (uint32_t k = 0; k < n; ++k) std::memcpy(best[k], Slot(order[k]), kArCandidateSlotSize);
        std::memset(area_, 0, kArCandidateSlots * kArCandidateSlotSize);
        for (uint32_t k = 0; k < n; ++k) std::memcpy(Slot(k), best[k], kArCandidateSlotSize);
        return n;
    }

    void DigitRepair() {
        int p = -1;
        int digits = 0;
        for (int i = 0; i < n_ && digits < 2; ++i) {
            if (!IsDigit(w_[i])) continue;
            if (p < 0) p = i;
            ++digits;
        }
        if (p < 0) return;
        if (digits == 1) {
            const uint8_t* row = kArDigitRepairs[w_[p] - ar::kFirstDigit];
            for (uint32_t k = 0; k < RowLength(row, 3); ++k) Replace(p, row[k]);
        }
        if (n_ >= 3) Delete(p);
    }

    void Series() {
        // 1: the edit flag and the mark.
        flag_ = !(w_[0] == ar::kHamza || w_[0] == ar::kWawHamza || w_[0] == ar::kYehHamza);
        for (int i = 0; i < n_ && mark_ == kNoMark; ++i) {
            if (w_[i] == ar::kTehMarbuta || w_[i] == ar::kAlefMaksura) mark_ = i;
        }
        const bool markLate = mark_ >= n_ - 1;  // at the last letter, or none
        FinalPair();
        if (flag_ && markLate) Confusables();
        if (mark_ == kNoMark || mark_ >= n_ - 2) Transpositions();
        if (n_ >= 3) Deletions();
        Replacements(0);
        if (mark_ == kNoMark || mark_ == n_ - 1) Insertions(kArInsertions[0]);
        PairMerge();
        if (n_ >= 2 && flag_) SuffixArea();
        if (mode_ == 1) {
            if (mark_ == kNoMark || mark_ == n_ - 1) Insertions(kArInsertions[1]);
            Replacements(1);
            if (mark_ == kNoMark || mark_ == n_ - 1) Insertions(kArInsertions[2]);
            Complete();
        }
    }

private:
    uint8_t* Slot(uint32_t k) const { return area_ + k * kArCandidateSlotSize; }

    bool Holds(const uint8_t* word, int length) const {
        for (uint32_t k = 0; k < count_; ++k) {
            if (std::memcmp(Slot(k), word, static_cast<size_t>(length)) == 0 && Slot(k)[length] == 0) return true;
        }
        return false;
    }

    // The rank of a candidate the matcher accepts (lower is better), or
    // kNoRank when it refuses it.
    uint32_t RankOf(const uint8_t* candidate, uint32_t n) const {
        uint8_t results[kArMaxResults * kArResultSize] = {};
        uint32_t found = 0;
        if (ArMatchWord(candidate, n, strict_, kArMaxResults, &found, results, context_) != 1) return kNoRank;
        if (!strict_ && ArCheckCandidate(candidate, true, context_) != 0) return kVariant;
        uint32_t longest = 0;
        bool plain = false;
        for (uint32_t k = 0; k < found; ++k) {
            const uint8_t* stem = results + k * kArResultSize + kArResultStem;
            const uint32_t m = RowLength(stem, kArWordSize);
            for (uint32_t at = 0; at + m <= n && !(plain && m <= longest); ++at) {
                if (std::memcmp(candidate + at, stem, m) != 0) continue;
                plain = true;
                if (m > longest) longest = m;
            }
        }
        return plain ? kArMaxLetters - longest : kRebuilt;
    }

    void Add(const uint8_t* word, int length) {
        if (count_ >= kArCandidateSlots || length <= 0 || length > static_cast<int>(kArMaxLetters)) return;
        if (Holds(word, length)) return;
        uint8_t* slot = Slot(count_);
        std::memcpy(slot, word, static_cast<size_t>(length));
        slot[length] = 0;
        const uint32_t rank = RankOf(slot, static_cast<uint32_t>(length));
        if (rank == kNoRank) {
            std::memset(slot, 0, kArCandidateSlotSize);
            return;
        }
        rank_[count_++] = static_cast<uint8_t>(rank);
    }
    bool Full() const { return count_ >= kArCandidateSlots; }
    void Replace(int i, uint8_t letter) {
        uint8_t t[kArCandidateSlotSize];
        std::memcpy(t, w_, static_cast<size_t>(n_));
        t[i] = letter;
        Add(t, n_);
    }
    void Delete(int i) {
        uint8_t t[kArCandidateSlotSize];
        std::memcpy(t, w_, static_cast<size_t>(i));
        std::memcpy(t + i, w_ + i + 1, static_cast<size_t>(n_ - i - 1));
        Add(t, n_ - 1);
    }
    void Insert(int at, uint8_t letter) {
        uint8_t t[kArCandidateSlotSize];
        std::memcpy(t, w_, static_cast<size_t>(at));
        t[at] = letter;
        std::memcpy(t + at + 1, w_ + at, static_cast<size_t>(n_ - at));
        Add(t, n_ + 1);
    }

// g++ 12 in the 32-bit build reports the word's copy below as overflowing
// and overlapping, for a length below one that its first line rules out.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    void FinalPair() {
        if (!flag_ || n_ < 1) return;  // never: ArSuggest edits words of a letter or more
        uint8_t t[kArCandidateSlotSize];
        std::memcpy(t, w_, static_cast<size_t>(n_));
        const auto last = static_cast<size_t>(n_ - 1);
        if (w_[last] == ar::kYehHamza && last + 1 < kArCandidateSlotSize) {
            t[last] = ar::kYeh;
            t[last + 1] = ar::kHamza;
            Add(t, n_ + 1);
        } else if (n_ >= 2 && w_[n_ - 2] == ar::kYeh && w_[n_ - 1] == ar::kHamza) {
            t[n_ - 2] = ar::kYehHamza;
            Add(t, n_ - 1);
        }
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    void Confusables() {
        for (int i = 0; i < n_; ++i) {
            switch (w_[i]) {
                case ar::kAlef: Replace(i, ar::kAlefHamza), Replace(i, ar::kAlefHamzaBelow); break;
                case ar::kAlefHamza: Replace(i, ar::kAlef), Replace(i, ar::kAlefHamzaBelow); break;
                case ar::kAlefHamzaBelow: Replace(i, ar::kAlef), Replace(i, ar::kAlefHamza); break;
                default: break;
            }
        }
        const uint8_t last = w_[n_ - 1];
        if (last == ar::kTehMarbuta) Replace(n_ - 1, ar::kHeh);
        if (last == ar::kHeh) Replace(n_ - 1, ar::kTehMarbuta);
        if (last == ar::kAlefMaksura) Replace(n_ - 1, ar::kYeh);
        if (last == ar::kYeh) Replace(n_ - 1, ar::kAlefMaksura);
    }

    void Transpose(int i) {
        uint8_t t[kArCandidateSlotSize];
        std::memcpy(t, w_, static_cast<size_t>(n_));
        t[i] = w_[i + 1];
        t[i + 1] = w_[i];
        Add(t, n_);
    }

    void Transpositions() {
        for (int i = 0; i + 1 < n_; ++i) {
            if (mark_ == n_ - 2 && i != n_ - 2) continue;
            Transpose(i);
            if (!flag_) break;
        }
    }

    void Deletions() {
        if (!flag_) {
            Delete(0);
            return;
        }
        for (int i = 0; i < n_; ++i) {
            if (mark_ == n_ - 2 && i < mark_) continue;
            if (mark_ < n_ - 2 && i != mark_) continue;
            if (i + 1 < n_ && w_[i] == w_[i + 1]) continue;
            Delete(i);
        }
    }

    void Replacements(int set) {
        const ArReplacementSet& rows = kArReplacements[set];
        for (int i = 0; i < n_; ++i) {
            if (mark_ < n_ - 1 && i != mark_) continue;
            if (i > 0 && !flag_) continue;
            const int r = ArReplacementRow(w_[i]);
            if (r < 0) continue;  // a letter without a row gets no replacements
            const uint8_t* row = i == 0 ? rows.first[r] : i == n_ - 1 ? rows.last[r] : rows.inner[r];
            for (uint32_t k = 0; k < RowLength(row, kArLetterRowSize); ++k) {
                if (row[k] != w_[i]) Replace(i, row[k]);
            }
        }
    }

    void Insertions(const ArInsertionSet& set) {
        if (flag_) {
            for (uint32_t k = 0; k < RowLength(set.letters, kArLetterRowSize); ++k) {
                for (uint32_t o = 0; o < RowLength(set.offsets, kArLetterRowSize); ++o) {
                    if (set.offsets[o] < n_) Insert(n_ - set.offsets[o], set.letters[k]);
                }
            }
        }
        if (mark_ == kNoMark && flag_) {
            for (uint32_t k = 0; k < RowLength(set.append, kArLetterRowSize); ++k) Insert(n_, set.append[k]);
        }
        if (mark_ >= n_ - 1) {
            for (uint32_t k = 0; k < RowLength(set.front, kArLetterRowSize); ++k) Insert(0, set.front[k]);
        }
    }

    void PairMerge() {
        for (int i = 0; i + 1 < n_; ++i) {
            if (w_[i] != ar::kLam || w_[i + 1] != ar::kAlef) continue;
            uint8_t t[kArCandidateSlotSize];
            std::memcpy(t, w_, static_cast<size_t>(i));
            t[i] = ar::kReh;
            std::memcpy(t + i + 1, w_ + i + 2, static_cast<size_t>(n_ - i - 2));
            Add(t, n_ - 1);
            if (i + 2 == n_) {
                t[i] = ar::kAlefMaksura;
                Add(t, n_ - 1);
            }
        }
    }

    void SuffixArea() {
        if (mark_ >= n_ - 1) {
            for (uint32_t k = 0; k < RowLength(kArFinalLetters, kArLetterRowSize); ++k) {
                if (kArFinalLetters[k] != w_[n_ - 1]) Replace(n_ - 1, kArFinalLetters[k]);
            }
        }
        for (uint32_t o = 0; o < RowLength(kArSuffixAreaOffsets, kArLetterRowSize); ++o) {
            const int p = n_ - kArSuffixAreaOffsets[o] - 1;
            if (p < 1 || p > n_ - 2) continue;
            if (mark_ < n_ - 1 && p != mark_) continue;
            for (uint32_t k = 0; k < RowLength(kArSuffixAreaLetters, kArLetterRowSize); ++k) {
                if (kArSuffixAreaLetters[k] != w_[p]) Replace(p, kArSuffixAreaLetters[k]);
            }
        }
    }

    // Every other one-edit spelling, after the lists above: each deletion
    // and transposition, then each letter, the most used first, inserted at
    // each place and put in place of each letter. The places follow the
    // series' reading of the word: one that begins with hamza or a hamza
    // seat is wrong at its first letter; one with teh marbuta or alef
    // maksura before its last two letters is wrong at that letter, and one
    // with it just before its last letter is wrong there or after it;
    // neither of the last two takes an insertion.
    void Complete() {
        int from = 0;
        int to = n_ - 1;
        bool insert = n_ < static_cast<int>(kArMaxLetters);
        if (!flag_) {
            to = 0;
        } else if (mark_ <= n_ - 2) {
            from = mark_;
            if (mark_ < n_ - 2) to = mark_;
            insert = false;
        }
        for (int i = from; i <= to && !Full(); ++i) {
            if (i + 1 >= n_ || w_[i] != w_[i + 1]) Delete(i);
        }
        if (mark_ >= n_ - 2) {
            for (int i = from; i <= to && i + 1 < n_ && !Full(); ++i) Transpose(i);
        }
        const int lastInsert = flag_ ? n_ : 0;
        for (uint8_t letter : kLettersByUse) {
            for (int at = from; insert && at <= lastInsert && !Full(); ++at) {
                if (at == n_ || w_[at] != letter) Insert(at, letter);
            }
        }
        for (uint8_t letter : kLettersByUse) {
            for (int i = from; i <= to && !Full(); ++i) {
                if (w_[i] != letter) Replace(i, letter);
            }
        }
    }

    uint8_t* area_ = nullptr;
    const uint8_t* w_ = nullptr;
    int n_ = 0;
    uint16_t mode_ = 0;
    bool strict_ = false;
    const ArContext* context_ = nullptr;
    uint32_t count_ = 0;                      // candidates kept
    uint8_t rank_[kArCandidateSlots] = {};    // the rank of each
    bool flag_ = true;
    int mark_ = kNoMark;
};

// Normalises the input into letters: kArDone, or kArMarkedLetter for a
// letter the skip table marks.
uint16_t NormaliseWord(const uint8_t* input, uint32_t length, uint8_t* out, uint32_t* n) {
    uint8_t bytes[kArWordSize] = {};
    std::memcpy(bytes, input, length);
    uint32_t end = length;
    if (end >= 2 && bytes[end - 1] == ar::kHamza && (bytes[end - 2] == ar::kAlefMaksura || bytes[end - 2] == 0xF5)) {
        bytes[end - 2] = ar::kYehHamza;
        --end;
    }
    *n = 0;
    for (uint32_t i = 0; i < end; ++i) {
        if (bytes[i] == ar::kTatweel) continue;
        const uint8_t letter = kArLetterMap[bytes[i]];
        if (kArSkipTable[letter] != 0) return kArMarkedLetter;
        out[(*n)++] = letter;
    }
    out[*n] = 0;
    return kArDone;
}

}  // namespace

uint16_t ArCheckCandidate(const uint8_t* word, bool strict, const ArContext* context) {
    const uint32_t n = RowLength(word, kArCandidateSlotSize);
    if (n > kArMaxLetters) return 1;
    uint32_t count = 0;
    return ArMatchWord(word, n, strict, 1, &count, nullptr, context) == 1 ? 0 : 1;
}

uint16_t ArSuggest(const ArRequest& request, uint16_t* count, uint8_t* output, uint16_t mode, ArContext* context) {
    *count = 0;
    if (context == nullptr) return kArNoContext;
    if (request.length == 0) return kArEmpty;
    if (request.length > kArMaxLetters) return kArTooLong;
    uint8_t word[kArWordSize] = {};
    uint32_t n = 0;
    const uint16_t status = NormaliseWord(request.text, request.length, word, &n);
    if (status != kArDone) return status;
    const bool strict = request.strict != 0;
    if (n > 0 && ArCheckCandidate(word, strict, context) == 0) {
        std::memset(output + kArOutputText, 0, 14);
        std::memcpy(output + kArOutputText, request.text, request.length);
        put32le(output + kArOutputLength, request.length);
        *count = 1;
        return kArDone;
    }
    if (n == 0) return kArDone;
    uint32_t digits = 0;
    for (uint32_t i = 0; i < n; ++i) digits += IsDigit(word[i]) ? 1 : 0;
    if (digits == n) return kArAllDigitsSuggest;
    Edits edits(context->candidates, word, n, mode, strict, context);
    if (digits > 0) {
        edits.DigitRepair();
    } else {
        edits.Series();
    }
    uint32_t kept = edits.Ranked();
    if (kept > kArMaxOutput) kept = kArMaxOutput;
    for (uint32_t i = 0; i < kept; ++i) {
        const uint8_t* slot = context->candidates + i * kArCandidateSlotSize;
        uint8_t* r = output + i * kArOutputSize;
        const uint32_t length = RowLength(slot, kArCandidateSlotSize);
        std::memset(r + kArOutputText, 0, 14);
        std::memcpy(r + kArOutputText, slot, length);
        put32le(r + kArOutputLength, length);
    }
    *count = static_cast<uint16_t>(kept);
    return kArDone;
}

}  // namespace nlp
