// The Hebrew speller's analysis results for the lookup services: the
// caller-visible 201-byte record, the packing of the nine feature
// characters into one u32, duplicate removal and the frequency filter
// (he_analysis.cpp). HeAnalyseWord, the speller's analyse front, converts
// the internal records of the analysing check into these and filters them.
//
// Analysis record (kHebrewRecordSize bytes; u32 values little-endian):
//
//     0   1  kind
//     1  64  first text: the prefix letters
//    65  64  second text: the lemma; for a root-and-pattern reading (kind 1)
//            asked for roots, the four root letters, the byte after them in
//            the internal record, then a zero
//   129   4  value: the lexicon class code, or for kind 1 the pattern code
//   133  64  third text: the written form when it differs from the word,
//            else empty
//   197   4  packed features
//
// Feature packing: each of F1 to F9 (F6 is not packed) gives the value of
// its character in its bit field, any other character 0:
//
//   F2 bits 0-1, F4 5-6, F1 15-16, F7 21-22: '0' 3, '1' 1, '2' 2
//   F3 bits 2-4: '0' 1, '1' 2, '2' 4, '3' 6
//   F5 bits 7-9: '0' 5, '1' 1, '2' 2, '3' 3, '4' 4
//   F9 bits 10-12: '0' 6, '1' 4, '2' 2, '3' 1
//   F8 bits 13-14: '0' 1, '1' 2, '2' 3
//
// and F5 '4' with F1 '9' sets bit 23 and leaves the fields of F1 to F4 0.
//
// Frequency table: kHeFrequencySlots {u32 key; u32 count} pairs in hash
// order, an empty slot's key kHeEmptySlot. A record's key, with k the
// 1-based place of its first text's last letter among mem, shin, he, vav,
// kaf, lamed, bet (0 for none): kind 1 ((value / 256 + 8k) << 25) + features
// + 0x200000; any other kind ((k * 128 + kind) << 21) + features, modulo
// 2^32. It is looked for from slot key mod kHeFrequencySlots upwards.
#ifndef NLP_MORPH_HE_ANALYSIS_H
#define NLP_MORPH_HE_ANALYSIS_H

#include <cstddef>
#include <cstdint>

#include "morph/he_engine.h"

namespace nlp {

// Fields of the analysis record.
constexpr size_t kHeAnaKind = 0;
constexpr size_t kHeAnaFirstText = 1;
constexpr size_t kHeAnaSecondText = 65;
constexpr size_t kHeAnaValue = 129;
constexpr size_t kHeAnaThirdText = 133;
constexpr size_t kHeAnaFeatures = 197;
constexpr size_t kHeAnaTextSize = 64;


// The packed value of the feature characters F1 to F9.
uint32_t HePackFeatures(const uint8_t features[kHeFeatureCount]);

// The frequency key of an analysis record.
uint32_t HeFrequencyKey(const uint8_t* record);

// The count of `key` in `table` (kHeFrequencySlots pairs of u32 {key,
// count}; null: none), 0 when the key is absent.
uint32_t HeFrequencyOf(const uint32_t* table, uint32_t key);

// Marks the records (count of them, kHebrewRecordSize bytes each, of the
// word `word`) that repeat an earlier reading: keep[i] becomes 1 for a kept
// record, 0 for a dropped one.
void HeDropDuplicates(const uint8_t* word, const uint8_t* records, uint32_t count, uint32_t* keep);

// What the analysis services ask for: no frequency threshold (duplicates
// only are dropped) and lemmas rather than roots in the second text.
constexpr uint32_t kHeAnalysisThreshold = 0;
constexpr int kHeAnalysisLemmas = 1;

// The analysis front: the readings of `word` (length CP862 letters) by
// command 3 in mode 0, converted to analysis records (with `flag` 0 a kind 1
// record carries its root in place of its lemma) and filtered by
// `threshold` over `table`, into `out` (kHeMaxRecords records) and *count.
// 73 done; 86 without a word or count; 37 for a length below 2 or above 19;
// 87 not found; another speller status (count 0 with all of them).
uint16_t HeAnalyseWord(HeContext& context, const uint8_t* word, size_t length, uint32_t threshold,
                       const uint32_t* table, uint32_t* count, int flag, uint8_t* out);

// Writes to `out` the records (at most kHeMaxRecords are looked at) that are no duplicates and whose share of
// the frequency of the kept readings reaches `threshold` percent (every
// kept one when no reading has a frequency), or the first record alone
// when none is kept; *outCount gets their number. `out` holds `count`
// records and does not overlap `records`.
void HeFilterByFrequency(const uint8_t* word, const uint8_t* records, uint32_t count, uint32_t threshold,
                         const uint32_t* table, uint8_t* out, uint32_t* outCount);

}  // namespace nlp

#endif  // NLP_MORPH_HE_ANALYSIS_H
