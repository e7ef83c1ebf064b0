// Numbers and symbols followed by a hyphen and a suffix ("5-öt", "20-szal",
// "%-os"): analyze_numeral reads them through the Hungarian word of the
// number or the symbol's name. Called by analyze_word
// (hungarian/hu_analyzer.cpp).
#ifndef NLP_HUNGARIAN_HU_NUMERALS_H
#define NLP_HUNGARIAN_HU_NUMERALS_H

#include <cstdint>

#include "hungarian/hu_analyzer.h"

namespace nlp::hu {

// `numeral`: the code-page bytes of the number or symbol, ending with the
// hyphen; `suffix`: the rest of the core in the canonical code. Answers 1
// when a numeral word joined to the suffix segments with numeral stems,
// else 0 (segmentation failures are thrown as the analyser's own).
int analyze_numeral(Analyzer& analyzer, const uint8_t* numeral, int numeral_length, const uint8_t* suffix,
                    int suffix_length, uint32_t mode);

// Whether `suffix` (canonical) may follow an ordinal written without a
// period: after an optional 'j', a, e or i before a vowel or at the end,
// á, é or i before a consonant.
bool ordinal_suffix_ok(const uint8_t* suffix, int length);

}  // namespace nlp::hu

#endif  // NLP_HUNGARIAN_HU_NUMERALS_H
