// The lexicon segmentation of the Hungarian engine: segment_word cuts a
// word (canonical letter code) into one to three stems of prefix table 1,
// an optional inner morpheme of table 2 and an optional ending of table 3
// whose categories and features fit together, under the Hungarian rules
// (superlative leg/legesleg, the six-syllable limit of compounds, joints,
// repeated stems, numerals). The word analyser calls it for every variant
// of a word and reads the results and the rejection marks.
#ifndef NLP_HUNGARIAN_HU_SEGMENT_H
#define NLP_HUNGARIAN_HU_SEGMENT_H

#include <cstdint>

#include "hungarian/hu_lexicon.h"

namespace nlp::hu {

// Mode bits of a segmentation.
constexpr uint32_t kHuSegExcuseMark1 = 0x100;  // mark 1 does not block; no six-syllable rule
constexpr uint32_t kHuSegNoSingle = 0x200;     // compounds only
constexpr uint32_t kHuSegNoCompound = 0x400;
constexpr uint32_t kHuSegNumerals = 0x800;     // stems must be numerals

// Rejection marks, read by the analyser after a segmentation.
constexpr uint8_t kHuRejectMark1 = 1;
constexpr uint8_t kHuRejectMark2 = 2;
constexpr uint8_t kHuRejectMark4 = 4;

constexpr int kHuSegBadLength = -410;

// Feature-word tests.
inline bool hu_is_prefix_stem(uint16_t f) { return (f & 0x800F) == 0x8001; }
inline bool hu_is_bound_stem(uint16_t f) { return (f & 0x800E) == 0x800E; }
inline bool hu_is_bare(uint16_t f) { return (f & 0x800F) == 0x8000; }
inline bool hu_is_numeral(uint16_t f) { return (f & 0x800E) == 0x8006; }
inline bool hu_is_class3(uint16_t f) { return (f & 0x8003) == 0x8003; }

// Segments `word` (canonical code, `length` bytes) with `mode`; up to
// `max_results` records into `results`. Answers the number found, or a
// negative code (kHuSegBadLength for 0 or more than 64 bytes; lexicon
// codes, kHuLexReadError for a match naming a record the file lacks).
int segment_word(Lexicon& lexicon, const uint8_t* word, int length, uint32_t mode, SegmentRecord* results,
                 int max_results);
// The rejection marks of the last segmentation.
inline uint8_t segment_rejection(const Lexicon& lexicon) { return lexicon.seg.rejection; }

// Sets the five Hungarian predicates of a lexicon.
void segment_install_predicates(Lexicon& lexicon);

}  // namespace nlp::hu

#endif  // NLP_HUNGARIAN_HU_SEGMENT_H
