// The built-in per-language tables of the word engine's spelling
// transformations and elision split (dict/transformations.cpp), and the
// lists of the Portuguese clitic forms. All data are in the internal letter
// code (tables/README.md); tables/language_forms.cpp holds them and the
// README says what each list is for.
#ifndef NLP_TABLES_LANGUAGE_FORMS_H
#define NLP_TABLES_LANGUAGE_FORMS_H

#include <cstddef>
#include <cstdint>

namespace nlp {

// One group of elided prefixes: the prefixes (each {u8 length; u8 reserved,
// 0; length codes}, the list ended by a length of 0) and the letters that
// may follow the apostrophe (zero-terminated; null or empty: none may).
struct ElisionGroup {
    const uint8_t* prefixes = nullptr;
    const uint8_t* letters = nullptr;
};

// The table of one language index.
//   codeMap    256 bytes: the second spelling of each (case-folded) code
//              for the table form, the final-letter form and the variant
//              rules of the exact lookup; null: none
//   groups     the elision groups, tried in order
//   exceptions words after which no elision is accepted: each {u8 length;
//              codes}, ended by a length of 0; null: none
struct LanguageTable {
    const uint8_t* codeMap = nullptr;
    const ElisionGroup* groups = nullptr;
    size_t groupCount = 0;
    const uint8_t* exceptions = nullptr;
};

constexpr size_t kLanguageTableCount = 40;

// Indexed by language index; indexes without data have an empty table.
extern const LanguageTable kLanguageTables[kLanguageTableCount];

// Lists of the Portuguese clitic forms; each is a sequence of words {u8
// length; codes} ended by a length of 0.
struct PortugueseLists {
    const uint8_t* tails = nullptr;               // endings re-appended after a mesoclitic pronoun (-lo-ei)
    const uint8_t* pronouns = nullptr;            // clitic pronouns, 1 to 4 codes
    const uint8_t* accentedExceptions = nullptr;  // verb parts ending in an accented vowel that lost a final z
    const uint8_t* plainExceptions = nullptr;     // verb parts ending in a plain vowel that lost a final z
};
extern const PortugueseLists kPortugueseLists;

// The capital maps of the suggestion output (256 bytes over the case-
// folded codes, like a code map): the second table (case flag 0x100, set
// for French words after an elision) and the Greek table (0x200). A word
// of a suggestion written in capitals has its capitals mapped through the
// table its candidate list chose.
extern const uint8_t* const kSecondOutputMap;
extern const uint8_t* const kGreekOutputMap;

// The Dutch rejoin rules of the work word (dict/rejoin.cpp): where a
// Dutch word was broken at a line end, the spelling it has unbroken.
//   rules       entries {u8 entry size; u8 pattern length; pattern; u8
//               replacement length; replacement}, ended by a zero byte. The
//               pattern holds the (case-folded) codes before the hyphen and,
//               after kDutchRejoinHyphen, those after it; the replacement
//               takes the place of all of them. The first entry that
//               matches applies.
//   exceptions  whole words {u8 length; codes}, ended by a length of 0,
//               whose first letter with a trema loses it after the rules
constexpr uint8_t kDutchRejoinHyphen = 112;  // the hyphen mark's code
extern const uint8_t* const kDutchRejoinRules;
extern const uint8_t* const kDutchRejoinExceptions;

}  // namespace nlp

#endif  // NLP_TABLES_LANGUAGE_FORMS_H
