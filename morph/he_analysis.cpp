// The Hebrew speller's analysis records (layout in he_analysis.h): feature
// packing, frequency keys and the filter that drops repeated readings and
// the readings too rare to report. HeAnalyseWord calls the filter.
#include "morph/he_analysis.h"

#include <cstring>

#include "base/bytes.h"
#include "dict/ana_format.h"

namespace nlp {

namespace {

// The value of feature character c in a field: values[c - '0'] for the
// listed digits, else 0.
template <size_t N>
uint32_t FieldValue(uint8_t c, const uint8_t (&values)[N]) {
    // The lower bound is tested before the subtraction and N is taken from the table, so the index
    // stays inside it: '3' gives 6 with kF3 but 0 with the three-entry kBinary.
    return c >= '0' && c < '0' + N ? values[c - '0'] : 0;
}

// No entry here or in the next four tables is 0, so a packed 0 always means a character outside
// the listed digits, never the digit '0'.
constexpr uint8_t kBinary[] = {3, 1, 2};      // F1, F2, F4, F7
constexpr uint8_t kF3[] = {1, 2, 4, 6};
constexpr uint8_t kF5[] = {5, 1, 2, 3, 4};
constexpr uint8_t kF8[] = {1, 2, 3};
constexpr uint8_t kF9[] = {6, 4, 2, 1};

// The letters whose place k gives the frequency key.
constexpr uint8_t kKeyLetters[] = {kHeMem, kHeShin, kHeHe, kHeVav, kHeKaf, kHeLamed, kHeBet};

// Reads at most kHeAnaTextSize bytes, so a field filled to the end without a zero counts as 64
// letters.
size_t TextLength(const uint8_t* text) {
    size_t n = 0;
    while (n < kHeAnaTextSize && text[n] != 0) ++n;
    return n;
}

bool SameText(const uint8_t* a, const uint8_t* b) {
    const size_t n = TextLength(a);
    return n == TextLength(b) && std::memcmp(a, b, n) == 0;
}

// Equal after a final letter at the end of each is read as its regular form.
bool SameTextRegular(const uint8_t* a, const uint8_t* b) {
    const size_t n = TextLength(a);
    if (n != TextLength(b)) return false;
    // Two empty texts are equal; leaving here also keeps n - 1 below from wrapping around.
    if (n == 0) return true;
    return std::memcmp(a, b, n - 1) == 0 && HeRegularForm(a[n - 1]) == HeRegularForm(b[n - 1]);
}

const uint8_t* Record(const uint8_t* records, uint32_t i) { return records + size_t{i} * kHebrewRecordSize; }
uint8_t Kind(const uint8_t* r) { return r[kHeAnaKind]; }
uint32_t Value(const uint8_t* r) { return get32le(r + kHeAnaValue); }
uint32_t Features(const uint8_t* r) { return get32le(r + kHeAnaFeatures); }

}  // namespace

// For F1 '1', F2 '0', F3 '2', F4 '2', F5 '1' and no listed digit elsewhere the fields are 0x8000,
// 3, 0x10, 0x40 and 0x80, together 0x80D3.
uint32_t HePackFeatures(const uint8_t features[kHeFeatureCount]) {
    const uint8_t f1 = features[0], f2 = features[1], f3 = features[2], f4 = features[3], f5 = features[4];
    const uint8_t f7 = features[6], f8 = features[7], f9 = features[8];
    uint32_t packed = FieldValue(f5, kF5) << 7 | FieldValue(f9, kF9) << 10 | FieldValue(f8, kF8) << 13 |
                      FieldValue(f7, kBinary) << 21;
    // F5, F7, F8 and F9 are already in place here; F5 '4' is 0x200, so this case gives at least
    // 0x800200, the two marks HeDropDuplicates tests for in a kind 1 record.
    if (f5 == '4' && f1 == '9') return packed | 1u << 23;
    return packed | FieldValue(f2, kBinary) | FieldValue(f3, kF3) << 2 | FieldValue(f4, kBinary) << 5 |
           FieldValue(f1, kBinary) << 15;
}

uint32_t HeFrequencyKey(const uint8_t* record) {
    const uint8_t* first = record + kHeAnaFirstText;
    const size_t n = TextLength(first);
    uint32_t k = 0;
    for (size_t i = 0; n > 0 && i < sizeof kKeyLetters && k == 0; ++i) {
        if (first[n - 1] == kKeyLetters[i]) k = static_cast<uint32_t>(i + 1);
    }
    const uint32_t kind = Kind(record);
    // Both forms put k at bit 28 and the kind at bit 21 (0x200000 is kind 1); this one also adds
    // value / 256 from bit 25. With k = 1 and value 0x305 the first term is (3 + 8) << 25 =
    // 0x16000000. F7 and the bit 23 mark share bits with the kind, so the terms must be added: an
    // OR would lose the carry and give other keys.
    if (kind == 1) return ((Value(record) / 256 + 8 * k) << 25) + Features(record) + 0x200000;
    return ((k * 128 + kind) << 21) + Features(record);
}

uint32_t HeFrequencyOf(const uint32_t* table, uint32_t key) {
    if (table == nullptr) return 0;
    size_t slot = key % kHeFrequencySlots;
    // Linear probing that wraps at the end of the table; the probe limit ends the search when the
    // table has no empty slot. An empty slot means the key is absent, so clearing an entry would
    // hide those placed beyond it.
    for (size_t probe = 0; probe < kHeFrequencySlots; ++probe) {
        if (table[2 * slot] == key) return table[2 * slot + 1];
        if (table[2 * slot] == kHeEmptySlot) return 0;
        slot = (slot + 1) % kHeFrequencySlots;
    }
    return 0;
}

void HeDropDuplicates(const uint8_t* word, const uint8_t* records, uint32_t count, uint32_t* keep) {
    for (uint32_t i = 0; i < count; ++i) keep[i] = 1;
    const size_t wordLength = strnlen(reinterpret_cast<const char*>(word), kHeAnaTextSize);
    for (uint32_t i = 0; i < count; ++i) {
        // A record already dropped is not examined, so it cannot cause others to be dropped.
        if (keep[i] == 0) continue;
        const uint8_t* r = Record(records, i);
        const uint8_t* second = r + kHeAnaSecondText;
        switch (Kind(r)) {
            case 1: {
                // For kind 1 only this remainder counts, so values 0x005 and 0x105 with the same
                // second text are one reading. It is signed: 0xFFFFFFFF gives -1 and does not
                // match 0xFF.
                const int32_t remainder = static_cast<int32_t>(Value(r)) % 256;
                for (uint32_t j = i; j-- > 0 && keep[i] != 0;) {
                    const uint8_t* e = Record(records, j);
                    if (keep[j] != 0 && Kind(e) == 1 && SameText(e + kHeAnaSecondText, second) &&
                        static_cast<int32_t>(Value(e)) % 256 == remainder) {
                        keep[i] = 0;
                    }
                }
                if (keep[i] == 0) break;
                const uint32_t features = Features(r);
                // Past this point the record has F5 '4', the bit 23 mark and an empty third text;
                // only such a reading can displace those of other kinds.
                if ((features & 0x380) != 0x200 || (features & 1u << 23) == 0 || r[kHeAnaThirdText] != 0) break;
                const size_t prefix = TextLength(r + kHeAnaFirstText);
                // Lamed must be the word's first letter or the one where the prefix ends, word[1]
                // for a two-letter prefix. The length tests keep both reads inside the word.
                const bool lamed = (wordLength > 0 && word[0] == kHeLamed) ||
                                   (prefix > 0 && prefix <= wordLength && word[prefix - 1] == kHeLamed);
                if (!lamed) break;
                // Goes over the whole list, since readings of kinds 2 and 3 may stand before or
                // after this one.
                for (uint32_t j = 0; j < count; ++j) {
                    const uint8_t kind = Kind(Record(records, j));
                    if (j != i && (kind == 2 || kind == 3)) keep[j] = 0;
                }
                break;
            }
            case 3:
                // A kind 3 reading gives way to a kept kind 2 reading on either side of it, if
                // that has a value above 1, the same F2 and F3 fields (mask 0x1F) and the same
                // text apart from a final letter form.
                for (uint32_t j = 0; j < count && keep[i] != 0; ++j) {
                    const uint8_t* e = Record(records, j);
                    if (j != i && keep[j] != 0 && Kind(e) == 2 && Value(e) > 1 &&
                        SameTextRegular(e + kHeAnaSecondText, second) && (Features(e) & 0x1F) == (Features(r) & 0x1F)) {
                        keep[i] = 0;
                    }
                }
                break;
            case 9:
                for (uint32_t j = i; j-- > 0 && keep[i] != 0;) {
                    const uint8_t* e = Record(records, j);
                    // The value is ignored for kind 9. keep[j] needs no test: a dropped kind 9
                    // record itself repeats an earlier one, and the first of them stays.
                    if (Kind(e) == 9 && SameText(e + kHeAnaSecondText, second)) keep[i] = 0;
                }
                break;
            default:
                for (uint32_t j = i; j-- > 0 && keep[i] != 0;) {
                    const uint8_t* e = Record(records, j);
                    if (Kind(e) == Kind(r) && SameText(e + kHeAnaSecondText, second) && Value(e) == Value(r)) {
                        keep[i] = 0;
                    }
                }
                break;
        }
    }
    // A lone record stays even with a third text. With two or more, each record that has one goes,
    // which can leave none; HeFilterByFrequency then falls back on the first.
    if (count < 2) return;
    for (uint32_t i = 0; i < count; ++i) {
        if (Record(records, i)[kHeAnaThirdText] != 0) keep[i] = 0;
    }
}

uint16_t HeAnalyseWord(HeContext& context, const uint8_t* word, size_t length, uint32_t threshold,
                       const uint32_t* table, uint32_t* count, int flag, uint8_t* out) {
    if (word == nullptr || count == nullptr) return kHeInternal;
    *count = 0;
    // Must come before the copies below, which take `length` bytes into fixed buffers.
    if (length < 2 || length > kHeMaxLetters) return kHeBadLength;
    HeRequest request{};
    std::memcpy(request.word, word, length);
    request.mode = 0;
    HeResultArea area;
    area.count = 0;
    HeResult result{};
    result.analyses = &area;
    const uint16_t status = HeDispatch(context, kHeAnalyse, request, result);
    // Both statuses go on to conversion; any other is returned as it is, with *count still 0.
    if (status != kHeFound && status != kHeReserved) return status;
    uint8_t records[kHeMaxRecords * kHebrewRecordSize] = {};
    const uint32_t n = area.count < kHeMaxRecords ? area.count : static_cast<uint32_t>(kHeMaxRecords);
    for (uint32_t i = 0; i < n; ++i) {
        const HeRecord& in = area.records[i];
        uint8_t* r = records + size_t{i} * kHebrewRecordSize;
        r[kHeAnaKind] = in.kind;
        std::memcpy(r + kHeAnaFirstText, in.prefix, kHeAnaTextSize);
        if (in.kind == kHeKindRoot && flag == 0) {
            std::memcpy(r + kHeAnaSecondText, in.root, sizeof in.root);
            r[kHeAnaSecondText + sizeof in.root] = in.rootByte;
        } else {
            std::memcpy(r + kHeAnaSecondText, in.lemma, kHeAnaTextSize);
        }
        put32le(r + kHeAnaValue, in.value);
        // Without a marker the third text keeps the zeros of the buffer, which HeDropDuplicates
        // reads as no separate written form.
        if (in.marker != 0) std::memcpy(r + kHeAnaThirdText, in.written, kHeAnaTextSize);
        put32le(r + kHeAnaFeatures, HePackFeatures(in.features));
        // The copies take all 64 bytes of a field, so the last byte of each text is forced to zero
        // as its terminator.
        r[kHeAnaFirstText + kHeAnaTextSize - 1] = 0;
        r[kHeAnaSecondText + kHeAnaTextSize - 1] = 0;
        r[kHeAnaThirdText + kHeAnaTextSize - 1] = 0;
    }
    uint8_t text[kHeMaxWord] = {};
    std::memcpy(text, word, length);
    HeFilterByFrequency(text, records, n, threshold, table, out, count);
    return kHeDone;
}

void HeFilterByFrequency(const uint8_t* word, const uint8_t* records, uint32_t count, uint32_t threshold,
                         const uint32_t* table, uint8_t* out, uint32_t* outCount) {
    *outCount = 0;
    if (count == 0) return;
    // A single reading is passed through whatever its frequency, threshold or third text.
    if (count == 1) {
        std::memcpy(out, records, kHebrewRecordSize);
        *outCount = 1;
        return;
    }
    uint32_t keep[kHeMaxRecords] = {};
    uint32_t frequency[kHeMaxRecords] = {};
    // keep and frequency have kHeMaxRecords places, so the count is cut before HeDropDuplicates
    // writes to them.
    if (count > kHeMaxRecords) count = kHeMaxRecords;
    HeDropDuplicates(word, records, count, keep);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Dropped readings count as 0, so the shares are taken among the kept ones only.
        frequency[i] = keep[i] != 0 ? HeFrequencyOf(table, HeFrequencyKey(Record(records, i))) : 0;
        sum += frequency[i];
    }
    // A sum of 0, as with a null table, skips the threshold and so also avoids a division by zero.
    for (uint32_t i = 0; i < count && sum != 0; ++i) {
        // Adding half the divisor rounds to the nearest percent: 2 of 3 gives (400 + 3) / 6 = 67.
        // 64 bits are needed because a u32 count times 200 can overflow 32.
        const uint64_t share = (uint64_t{frequency[i]} * 200 + sum) / (2 * sum);  // rounded percentage
        if (keep[i] != 0 && share < threshold) keep[i] = 0;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (keep[i] != 0) std::memcpy(out + size_t{n++} * kHebrewRecordSize, Record(records, i), kHebrewRecordSize);
    }
    // Input with records never gives an empty result: the first one is returned even if it was
    // marked as dropped.
    if (n == 0) {
        std::memcpy(out, records, kHebrewRecordSize);
        n = 1;
    }
    *outCount = n;
}

}  // namespace nlp
