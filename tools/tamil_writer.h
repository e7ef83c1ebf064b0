// Writes Tamil lexicon sections (the format in morph/tamil.h) from a model
// of stems with their class and sub-class and suffixes with their
// attribute: the writer sorts both, reverses the suffixes, puts the empty
// entries that fill each section first (they sort before every text) and
// scrambles every text. FixTa() is the small lexicon of the tests: the
// stems "maram" (pe) and "paTi" (vi) and the suffix "kaL" (pe). The tests,
// the fuzz seeds and tools/aspell_to_tamil write their sections with it.
#ifndef NLP_TOOLS_TAMIL_WRITER_H
#define NLP_TOOLS_TAMIL_WRITER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nlp::tools {

struct TaStemDesc {
    std::string text;
    std::string cls;        // "pe", "vi", "pe vi"
    std::string subClass;   // "3/8" or empty
};

struct TaSuffixDesc {
    std::string text;       // in normal letter order
    std::string attribute;  // "pe" or a text beginning with digits
};

struct TamilLexicon {
    std::vector<TaStemDesc> stems;       // at most 9520, any order
    std::vector<TaSuffixDesc> suffixes;  // at most 2096, any order
    // All 32752 entries, then the section. Throw std::invalid_argument for
    // a model the format cannot hold.
    std::vector<std::string> Entries() const;
    std::vector<uint8_t> Write() const;
};

// The section of the given entries, in order (as many as given).
std::vector<uint8_t> TaSectionOf(const std::vector<std::string>& entries);

// FIX-TA and its variants.
TamilLexicon FixTa();
TamilLexicon FixTaWithSubClassVerb();  // adds "kuTi" (vi, "3/8")
TamilLexicon FixTaWithNounVerb();      // adds "aTi" (pe vi)
TamilLexicon FixTaWithOneLetterVerb(); // adds "m" (vi)

// Tamil script (UTF-8) in the internal letter codes of the UCS-2 page map,
// and back; throws std::invalid_argument for a character outside it.
std::vector<uint8_t> TamilCodes(std::string_view utf8);
std::string TamilUtf8(const std::vector<uint8_t>& codes);
// UTF-8 text as big-endian UCS-2 bytes (code page 13488).
std::string Ucs2Bytes(std::string_view utf8);

}  // namespace nlp::tools

#endif  // NLP_TOOLS_TAMIL_WRITER_H
