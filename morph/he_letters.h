// The Hebrew code table: code page 862 bytes and the letter codes of the
// word engine, both ways. Alef to tav (0x80 to 0x9A, the final forms in
// their code-point places) are the letter codes 81 to 107, the apostrophe
// is 27 both ways and the gershayim mark 0x22 is letter code 127.
#ifndef NLP_MORPH_HE_LETTERS_H
#define NLP_MORPH_HE_LETTERS_H

#include <cstddef>
#include <cstdint>

namespace nlp {

// The letter code of a CP862 byte, 0 for a byte the speller does not read.
uint8_t HeLetterCodeOf(uint8_t cp862);
// The CP862 byte of a letter code, 0 for a code that is not Hebrew.
uint8_t HeCp862Of(uint8_t code);

// Spells n letter codes in CP862 into out (n + 1 bytes, zero-terminated);
// false when a code is not Hebrew.
bool HeSpell(const uint8_t* codes, size_t n, uint8_t* out);
// The letter codes of n CP862 bytes; false when a byte is not read.
bool HeLetterCodes(const uint8_t* text, size_t n, uint8_t* out);

}  // namespace nlp

#endif  // NLP_MORPH_HE_LETTERS_H
