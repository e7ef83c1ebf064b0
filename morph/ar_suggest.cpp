// Suggestion of the Arabic engine (arabic.h): the word is normalised into
// letters and, when the matcher does not accept it, edited by a fixed
// series (confusable letters, transpositions, deletions, replacements and
// insertions from the letter lists of tables/arabic_tables.h, digit
// repairs) into the context's candidate area; the candidates the matcher
// accepts are the suggestions. The edit state lives in the call.
#include <cstring>

#include "base/bytes.h"
#include "morph/arabic.h"
#include "tables/arabic_tables.h"

namespace nlp {

namespace {

constexpr int kNoMark = 15;
constexpr uint32_t kMaxKept = 20;

uint32_t RowLength(const uint8_t* row, uint32_t size) {
    uint32_t n = 0;
    while (n < size && row[n] != 0) ++n;
    return n;
}

bool IsDigit(uint8_t letter) { return letter >= ar::kFirstDigit && letter <= ar::kLastDigit; }

// The candidate area and the edits that fill it.
class Edits {
public:
    Edits(uint8_t* area, const uint8_t* word, uint32_t length, uint16_t mode)
        : area_(area), w_(word), n_(static_cast<int>(length)), mode_(mode) {
        std::memset(area_, 0, kArCandidateSlots * kArCandidateSlotSize);
    }

    uint32_t count = 0;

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
        }
    }

private:
    void Add(const uint8_t* word, int length) {
        if (count >= kArCandidateSlots || length <= 0 || length >= static_cast<int>(kArCandidateSlotSize)) return;
        uint8_t* slot = area_ + count * kArCandidateSlotSize;
        std::memcpy(slot, word, static_cast<size_t>(length));
        slot[length] = 0;
        ++count;
    }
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

    void FinalPair() {
        if (!flag_ || n_ < 1) return;  // never: ArSuggest edits words of a letter or more
        uint8_t t[kArCandidateSlotSize];
        std::memcpy(t, w_, static_cast<size_t>(n_));
        if (w_[n_ - 1] == ar::kYehHamza) {
            t[n_ - 1] = ar::kYeh;
            t[n_] = ar::kHamza;
            Add(t, n_ + 1);
        } else if (n_ >= 2 && w_[n_ - 2] == ar::kYeh && w_[n_ - 1] == ar::kHamza) {
            t[n_ - 2] = ar::kYehHamza;
            Add(t, n_ - 1);
        }
    }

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

    void Transpositions() {
        for (int i = 0; i + 1 < n_; ++i) {
            if (mark_ == n_ - 2 && i != n_ - 2) continue;
            uint8_t t[kArCandidateSlotSize];
            std::memcpy(t, w_, static_cast<size_t>(n_));
            t[i] = w_[i + 1];
            t[i + 1] = w_[i];
            Add(t, n_);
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

    uint8_t* area_ = nullptr;
    const uint8_t* w_ = nullptr;
    int n_ = 0;
    uint16_t mode_ = 0;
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

// Keeps the accepted candidates, in order, at the front of the area.
void FilterCandidates(uint8_t* area, uint32_t* count, bool strict, const ArContext* context) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < *count && kept < kMaxKept; ++i) {
        const uint8_t* slot = area + i * kArCandidateSlotSize;
        if (slot[0] == 0) break;
        if (ArCheckCandidate(slot, strict, context) != 0) continue;
        if (kept != i) std::memcpy(area + kept * kArCandidateSlotSize, slot, kArCandidateSlotSize);
        ++kept;
    }
    *count = kept;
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
    Edits edits(context->candidates, word, n, mode);
    if (digits > 0) {
        edits.DigitRepair();
    } else {
        edits.Series();
    }
    uint32_t kept = edits.count;
    FilterCandidates(context->candidates, &kept, strict, context);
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
