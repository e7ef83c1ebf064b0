// The base-form analysis of compiled dictionaries without a language
// engine (ana_analyse.cpp, ana_classes.cpp): for each paradigm reference of
// a word's entry it finds the stem by matching the word against the
// paradigm's endings, generates the forms of the paradigm's cells from the
// stem, and writes the records of the lookup (function code 17) or of the
// word information (18) into the caller's output buffer. The word packer
// that writes words in the caller's code page lives here too. Called by the
// lookup services (services/).
//
// CLASS CODES inside endings (the ending's literal part is its codes up to
// the first class code; the variable letters stand inside it):
//   74 / 75  insert prefix 0 / 1 (tables/lookup_tables.h) at the first
//            position value; analysis: remove it there, or fail
//   118      as 74, then the global rule set's substitutions at the point
//            after the prefix (analysis: undone first)
//   76       generation only: the part from the first position value on
//            goes in front, a 0 code, then the part before it (a second 0
//            at the second position value when that is above 1)
//   79       double the code at the first position value; analysis: the
//            codes there and after must be equal, one is removed
//   117      followed by pairs (letter, part digit 65..73): the letter is
//            inserted before that part separator (28); analysis: removed
//   146      followed by a count and that many pairs {u8 rule; s8
//            position}: the global rule set's substitutions at those
//            positions (negative: the compared text ends that many codes
//            from the end, -1 at the last code)
//   152      followed by a signed position byte (129..255 count from the
//            end, 255 the last code): the vowel there through the
//            generation vowel map; analysis: the analysis map
//   114, 77, 78, 113, 115, 116   variable letters, slots 1 to 6 in that
//            order: in the literal part
//            they match any letter and capture it (a slot already set must
//            match); generation writes the captured letter
//   28 first the form is the single code 28 (skipped by the writers)
//   0 alone  the empty ending; a trailing 0 of a form is dropped, a 0
//            inside a form (split) is written as a blank
// Other codes after the literal part have no effect. Generation applies
// the class codes in order to stem + literal part; matching undoes them
// from the last to the first on the stem.
#ifndef NLP_DICT_ANA_ANALYSE_H
#define NLP_DICT_ANA_ANALYSE_H

#include <cstddef>
#include <cstdint>

#include "dict/ana_sections.h"
#include "dict/engine.h"

namespace nlp {

struct DictSlot;

// Class codes of endings.
namespace cc {
constexpr uint8_t kPrefix0 = 74;
constexpr uint8_t kPrefix1 = 75;
constexpr uint8_t kSplit = 76;
constexpr uint8_t kDouble = 79;
constexpr uint8_t kLinkLetters = 117;
constexpr uint8_t kPrefixRules = 118;
constexpr uint8_t kRuleList = 146;
constexpr uint8_t kVowel = 152;
constexpr uint8_t kVariables[6] = {114, 77, 78, 113, 115, 116};
constexpr uint8_t kFromEnd = 129;  // position bytes from here on count from the end (255 the last code)
}  // namespace cc

constexpr uint32_t kAnaWordSize = 64;        // codes of a word, a stem or a form
constexpr uint32_t kAnaMaxForms = 15;        // forms of one cell
constexpr uint32_t kAnaVariableSlots = 6;
constexpr uint32_t kAnaMaxPasses = 3;        // alternative passes after the first
constexpr size_t kAnaAreaSize = 25600;       // the slot's analysis buffer: the record, then a rule set

// The analysis record of one pass.
struct AnaRecord {
    uint32_t entry = 0;
    uint16_t sense = 0;
    uint8_t word[kAnaWordSize + 1] = {};
    uint16_t wordLength = 0;
    uint8_t alternative[kAnaWordSize + 1] = {};
    uint16_t alternativeLength = 0;  // 0: none
    uint16_t referenceCount = 0;
    AnaPositions positions[kMaxReferences];
    uint16_t endingCount = 0;
    uint16_t matched = 0;
    uint16_t classRecord = 0;
    uint8_t variables[kAnaVariableSlots] = {};
    uint8_t stem[kAnaWordSize + 1] = {};
    uint16_t stemLength = 0;
    int32_t ordinalCountdown = 0;
    uint16_t position1 = 0;
    uint16_t position2 = 0;
    uint16_t prefixSelector = 0;
    uint8_t forms[kAnaMaxForms][kAnaWordSize + 1] = {};
    uint16_t formLengths[kAnaMaxForms] = {};
    uint16_t formCount = 0;
    uint16_t variablesCaptured = 0;
    AnaReference references[kMaxReferences];
};

// The output cursor of a service: the start of the caller's buffer, the
// next byte and the bytes left.
struct AnaOutput {
    uint8_t* start = nullptr;
    uint8_t* cursor = nullptr;
    uint32_t room = 0;
    uint32_t Used() const { return static_cast<uint32_t>(cursor - start); }
};

// What one analysis call is about.
struct AnaWordArgs {
    DictSlot* slot = nullptr;
    uint32_t entry = 0;
    uint16_t sense = 0;
    const uint8_t* word = nullptr;   // the dictionary's spelling of the word (matched against the endings)
    uint32_t length = 0;
    const uint8_t* shown = nullptr;  // the word as written at the head of the result (null: `word`)
    uint32_t shownLength = 0;
    uint8_t foundKind = 0;           // of the search: 5 keeps verbs only
    uint8_t possessive = 0;          // 1: "s'" stripped, 2: "'s" stripped
    bool alternatives = false;       // analyse the alternatives the lookup kept too
    bool raw = false;                // forms as codes, unconverted (the related-entries service)
};
// The word-information filters of function code 18.
struct AnaInfoFilters {
    uint8_t cls = 0;                  // 0: any class
    const uint8_t* values = nullptr;  // 4-byte values ended by an all-zero entry, or null
    uint16_t ruleSet = 0;             // 0: all
    uint16_t cell = 0;                // 0: all cells
    const uint8_t* tag = nullptr;     // 7 bytes, all zero: any tag (null: any)
};

constexpr uint8_t kFoundVerbsOnly = 5;
constexpr uint8_t kPossessiveApostrophe = 1;  // "s'" lost its apostrophe
constexpr uint8_t kPossessiveS = 2;           // "'s" lost both codes
constexpr uint8_t kClassNoun = 2;
constexpr uint8_t kClassVerb = 1;

// The lookup records of one word (layout in ana_format.h): the packed
// word, a count byte, one record per reference kept. NLP_RC_OK, 62 (no
// references, or none left), 76 (the output is full), 93 (the word itself
// does not fit), 60.
uint16_t AnaAnalyseForLookup(EngineRequest& request, const AnaWordArgs& args, AnaOutput& out);

// The word-information records of one word: the packed word, a count
// byte, then per reference kept the
// class record, u16 0, u16 rule-set number, a cell count and the cells with
// their forms and values. NLP_RC_OK, 62, 106 (nothing left after the
// filters, or a cell filter above the paradigm's cells), 76, 60. *count
uint16_t AnaAnalyseForInfo(EngineRequest& request, const AnaWordArgs& args, const AnaInfoFilters& filters,
                           AnaOutput& out);

// ---- Matching and generation (ana_classes.cpp) ------------------------------

struct AnaContext {
    const AnaRuleSet* set = nullptr;     // the paradigm
    const AnaRuleSet* global = nullptr;  // the global rule set of the dictionary, or null
};

// Tries the endings of the rule set in order until one matches the record's
// word (the ordinal-th match counts, from 0); the stem is left in the
// record. NLP_RC_OK, or NLP_RC_NO_ENTRY (no match; also when an alternative
// form matched but the word does not).
uint16_t AnaMatchEndings(const AnaContext& c, AnaRecord& record);
// One ending against `word`: true with the stem in the record.
bool AnaMatchEnding(const AnaContext& c, AnaRecord& record, const uint8_t* ending, const uint8_t* word,
                    uint32_t length);
// The forms of cell `rule` (1..R) from the record's stem into its form
// slots. NLP_RC_OK, or NLP_RC_NO_ENTRY when a code names no ending.
uint16_t AnaBuildForms(const AnaContext& c, AnaRecord& record, uint16_t rule);

// The global rule set's substitution at `point` of text (length codes):
// generation (analysis false) or analysis. Answers true when it changed
// the text.
bool AnaApplyGlobalRules(const AnaRuleSet* global, uint8_t* text, uint32_t length, uint32_t point, bool analysis);
// The substitutions of a rule list {count; count pairs {rule; s8 position}}
// on text, whose length may change (at most kAnaWordSize). False when the
// list does not fit the text.
bool AnaApplyRuleList(const AnaRuleSet* global, const uint8_t* list, uint32_t listLength, uint8_t* text,
                      uint32_t* length, bool analysis);
// The vowel at a signed position byte through a vowel map.
bool AnaChangeVowel(uint8_t* text, uint32_t length, uint8_t position, bool analysis);

// ---- Packing -------------------------------------------------------------------

// Writes `length` codes as a u8 byte count and the word in the caller's
// code page (or UCS-2, two bytes a code, high first; double-byte words
// through the code page's pairs, shift code pages between 14 and 15): the
// first letter capitalised when `casePattern` has an initial capital, the
// others when it has no lower-case letter (a capitalised 58 then becomes
// two 147), a final 227 of a Greek dictionary 226, a 0 code a blank. The
// count byte counts the bytes written. NLP_RC_BUFFER_TOO_SMALL when the
// room is short (nothing written). `raw` writes the codes unconverted.
uint16_t AnaPackWord(EngineRequest& request, AnaOutput& out, const uint8_t* word, uint32_t length,
                     uint32_t casePattern, bool raw = false, bool greek = false);
// The bytes of a word in the caller's code page (as AnaPackWord, without
// the count byte) into `bytes` (room for `capacity`). Answers their
// number, or -1 when they do not fit.
int AnaWordBytes(EngineRequest& request, const uint8_t* word, uint32_t length, uint32_t casePattern, bool raw,
                 bool greek, uint8_t* bytes, uint32_t capacity);

// The slot's analysis area (the record, then room for one decoded rule set),
// made on first use; null when it cannot be allocated.
AnaRecord* AnaSlotRecord(DictSlot& slot, uint8_t** ruleSetBuffer, size_t* ruleSetSize);

}  // namespace nlp

#endif  // NLP_DICT_ANA_ANALYSE_H
