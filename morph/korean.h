// The Korean analyser: Korean words (language id 11438) have no engine
// section; the lookup service of NLP_FN_LOOKUP (17) hands each word to
// KoAnalyseWord, which splits it into a stem and its endings or particles in
// every way the built-in rules allow (ko_split.cpp, over the tables of
// ko_tables.cpp), keeps each split whose stem the Korean dictionary knows
// with a fitting tag (ko_stems.cpp, through the word-information list of
// the lookup services) and writes one KoResult per analysis
// (ko_analyse.cpp). The analyser reads no file of its own.
//
// Words are in the internal Korean code, the double-byte codes of code page
// 933 without its shifts: Hangul syllables in the Johab combination code
// (a big-endian u16 with bit 15 set; bits 14-10 the initial consonant, 9-5
// the vowel, 4-0 the final consonant), 0x42xx for the full-width Latin
// letters and digits, leads 0x50-0x6C for Hanja. No conversion happens here.
#ifndef NLP_MORPH_KOREAN_H
#define NLP_MORPH_KOREAN_H

#include <cstddef>
#include <cstdint>

namespace nlp {

struct NlpSession;
struct DictSlot;

// Categories of a result's tag number that no dictionary entry gives.
constexpr uint16_t kKoTagRestored = 101;  // a stem found through a restoration, without its entry's tag
constexpr uint16_t kKoTagLatin = 102;     // a word of Latin letters or digits
constexpr uint16_t kKoTagAsIs = 104;      // a stem taken as it is (no entry)
constexpr uint16_t kKoTagCompound = 105;  // a compound or guessed split
constexpr uint16_t kKoTagGuessed = 106;   // a guessed noun with ending
constexpr uint16_t kKoTagHanja = 107;     // leading Hanja characters

constexpr size_t kKoFormSize = 70;
constexpr size_t kKoShortSize = 21;
constexpr size_t kKoEndingFieldSize = 25;
constexpr size_t kKoTagTextSize = 24;
constexpr uint8_t kKoNoPartOfSpeech = 255;

// One analysis. Every string is NUL-terminated Johab, cut to its field.
struct KoResult {
    uint8_t form[kKoFormSize] = {};             // the stem or base form
    uint16_t formLength = 0;                    // bytes of the form
    uint16_t tagNumber = 0;                     // the entry's tag number (1 to 45) or a category above
    uint16_t ruleSet = 0;                       // the entry's rule-set number (0 for the categories)
    uint8_t tagText[kKoTagTextSize] = {};       // the entry's 7-byte EBCDIC tag and NUL
    uint16_t kind = 0;                          // the rule that made the analysis
    uint8_t lead[kKoShortSize] = {};            // the Latin part, or the connective before an auxiliary
    uint8_t particle[kKoShortSize] = {};        // a particle or ending the rules proposed
    uint8_t ending[kKoEndingFieldSize] = {};    // the rest of the word after the stem
    uint8_t restoredEnding[kKoShortSize] = {};  // the ending as the rules restored it
    uint8_t preFinal[kKoShortSize] = {};        // pre-final endings in dictionary form (겠, 었, 시, 시었)
    uint8_t auxiliary[kKoFormSize] = {};        // the auxiliary verb split off the stem
    uint8_t partOfSpeech = 0;                   // the entry's part-of-speech code; 255 for the categories
};

constexpr size_t kKoMaxResults = 102;
constexpr size_t kKoWordCopySize = 72;

// One word-information item, copied out of the session's list.
struct KoItem {
    uint16_t tagNumber = 0;
    uint16_t ruleSet = 0;
    uint8_t tag[8] = {};
    uint8_t partOfSpeech = 0;
};
constexpr size_t kKoMaxItems = 100;
struct KoInfo {
    uint16_t count = 0;
    KoItem items[kKoMaxItems];
};

// The lookups of one word's analysis, kept because the rules ask for the
// same stems again (a lookup with more items than an entry holds, or of a
// form longer than an entry's word, is not kept). Emptied at each word.
struct KoLookupCache {
    static constexpr size_t kEntries = 16;
    static constexpr size_t kItems = 8;
    struct Entry {
        uint8_t wordLength = 0;
        uint8_t word[kKoWordCopySize] = {};
        uint16_t count = 0;
        KoItem items[kItems];
    };
    size_t used = 0, next = 0;
    Entry entries[kEntries];
};

// The word-information lists that the checks of an analysis borrow
// (ko_internal.h, KoScratchInfo); `lent` of them are in use.
struct KoInfoPool {
    static constexpr size_t kLists = 8;
    KoInfo lists[kLists];
    size_t lent = 0;
};

// The caller's state, kept between calls: the analysed word, its results,
// and the lookups and lists of its analysis. These last two are kept here,
// zeroed once when the state is made, rather than made anew for every word
// or lookup: an entry or a list is read only up to its count, which the
// lookup that fills it sets. Further analyses of a word beyond
// kKoMaxResults are dropped.
struct KoAnalysisState {
    uint16_t wordLength = 0;
    uint16_t count = 0;
    uint16_t handle = 0;                     // the dictionary that answered the whole-word lookup
    uint8_t word[kKoWordCopySize] = {};
    KoResult results[kKoMaxResults];
    KoLookupCache lookups;
    KoInfoPool infos;
};

// Modes of KoAnalyseWord.
constexpr uint8_t kKoModeRecords = 1;        // write the analyses
constexpr uint8_t kKoModeAny = 2;            // only answer whether there is one
// The level the lookup service analyses at; 5 adds the guessed noun.
constexpr uint8_t kKoLevelLookup = 3;
constexpr uint8_t kKoLevelGuess = 5;
// The answer for a word that begins with Hanja (one fixed record).
constexpr uint16_t kKoFixedForm = 75;

// Analyses `word` (length bytes of Johab) with the Korean dictionary of
// handle `handle`. NLP_RC_OK with analyses (in mode kKoModeAny without
// writing any, at the first one found, in an order of its own: the whole
// word first, negative prefixes last), NLP_RC_NOT_FOUND without, kKoFixedForm
// for a word that begins with Hanja, or NLP_RC_NO_MEMORY when the
// word-information list could not be made. Other failures of the
// dictionary lookups count as "not found".
uint16_t KoAnalyseWord(NlpSession& session, uint8_t handle, uint8_t mode, uint8_t level, const uint8_t* word,
                       uint32_t length, KoAnalysisState& state);

// ---- The CJK road of the lookup service (NLP_FN_LOOKUP 17) -------------------

// One analysis of the CJK road: the form (the word, in the caller's
// double-byte code), the tag number, the key (the tag's rule set or
// category), the tag text and the part-of-speech class.
struct AnaCjkResult {
    uint8_t form[270] = {};
    uint16_t length = 0;
    uint16_t tagNumber = 0;
    uint16_t key = 0;
    uint8_t tag[7] = {};
    uint8_t cls = 0;
};
constexpr size_t kAnaMaxCjkResults = 100;

// The session's CJK result array (NlpSession::koreanLookupArray): entry 0
// the count, entry 1 the answering place, entry 2 the block of result
// records, entry 3 the Korean analyser's state, then a null entry. The
// session close frees the blocks from entry 2 on.
constexpr size_t kCjkArrayEntries = 5;
constexpr size_t kCjkResultsEntry = 2;
constexpr size_t kKoreanStateEntry = 3;

// Analyses a Johab word of `length` bytes with the Korean dictionary of
// `slot` (handle `handle`), appending at most `capacity` results, keeping
// the analyser's state in the session's CJK result array (or, without the
// array, for this word only). NLP_RC_OK with analyses, NLP_RC_NOT_FOUND
// without, or a failure.
uint16_t KoServeCjkWord(NlpSession& session, DictSlot& slot, uint8_t handle, const uint8_t* word, uint32_t length,
                        AnaCjkResult* results, uint32_t capacity, uint32_t* count);

}  // namespace nlp

#endif  // NLP_MORPH_KOREAN_H
