// The word engine's request and work state, shared by every word operation
// (verification, dehyphenation, and the operations that come after them),
// the word-list lookup and the search routines. One EngineRequest and one
// WordEngine belong to each session; word_engine.cpp creates them, runs the
// operations under the engine's guard and maps engine statuses to interface
// statuses.
//
// Words are processed as strings of one-byte internal letter codes (the
// letter-code design is in tables/README.md): 0 ends a word; capitals are
// their lower-case letter + 128; 27 apostrophe; 28 part separator; 64..73
// digits; 112 always a hyphen mark, 77, 155 and 206 hyphen marks while an
// operation records hyphen positions; 191 can never be part of a word.
//
// Every failure inside an operation leaves through WrdFail: the status goes
// into the request (and into the current word record), then an EngineExit
// unwinds to the guard of WrdRunOperation or of a binding.
#ifndef NLP_DICT_ENGINE_H
#define NLP_DICT_ENGINE_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/session.h"
#include "dict/dict_format.h"
#include "nlp.h"
#include "text/char_class.h"

namespace nlp {

struct NlpSession;
struct DictSlot;
struct CodePageSlot;

// Engine operations (EngineRequest::operation).
constexpr uint8_t WRD_OP_USER_LOOKUP = 0;   // user-dictionary operations build words without the driver
constexpr uint8_t WRD_OP_USER_UPDATE = 5;
constexpr uint8_t WRD_OP_USER_OTHER = 6;
constexpr uint8_t WRD_OP_VERIFY = 8;
constexpr uint8_t WRD_OP_SUGGEST = 9;
constexpr uint8_t WRD_OP_HYPHENATE = 10;
constexpr uint8_t WRD_OP_DEHYPHENATE = 11;
constexpr uint8_t WRD_OP_PHRASE = 14;
constexpr uint8_t WRD_OP_DECOMPOSE = 16;
// The driver checks the dictionary list of every operation from
// WRD_OP_FIRST_LISTED on except WRD_OP_UNLISTED; neither number is an
// operation of this build.
constexpr uint8_t WRD_OP_FIRST_LISTED = 4;
constexpr uint8_t WRD_OP_UNLISTED = 7;

// Engine statuses; WrdMapStatus turns them into interface statuses.
constexpr uint16_t WRD_ST_FOUND = 0;
constexpr uint16_t WRD_ST_FOUND_CHANGED = 3;
constexpr uint16_t WRD_ST_NOT_FOUND = 256;
constexpr uint16_t WRD_ST_NO_ANSWER = 257;
constexpr uint16_t WRD_ST_NONE = 258;
constexpr uint16_t WRD_ST_JOINED_NOT_FOUND = 259;
constexpr uint16_t WRD_ST_OPTION_REFUSED = 261;   // NLP_FN_SUGGEST_EX on a dictionary of another kind
constexpr uint16_t WRD_ST_NO_DECOMPOSITION = 266;
constexpr uint16_t WRD_ST_BAD_OP = 513;
constexpr uint16_t WRD_ST_BAD_DICT = 514;
constexpr uint16_t WRD_ST_WORD_TOO_LONG = 515;
constexpr uint16_t WRD_ST_OUTPUT_FULL = 518;
constexpr uint16_t WRD_ST_NO_DICT = 520;
constexpr uint16_t WRD_ST_NO_SWITCH = 522;
constexpr uint16_t WRD_ST_NO_OUTPUT = 69;

// Letter codes with a role of their own (the ones the engine core names too
// are the core's, text/char_class.h).
constexpr uint8_t kCodeEnd = 0;
constexpr uint8_t kCodeApostrophe = kInternalApostrophe;
constexpr uint8_t kCodeSeparator = kInternalSeparator;
constexpr uint8_t kCodeMiddleDot = 62;
constexpr uint8_t kCodeFullStop = static_cast<uint8_t>(kSymbolFullStop);
constexpr uint8_t kCodeDigitZero = static_cast<uint8_t>(kSymbolFirstDigit);
constexpr uint8_t kCodeDigitNine = static_cast<uint8_t>(kSymbolLastDigit);
constexpr uint8_t kCodeHyphenMark = static_cast<uint8_t>(kSymbolSoftHyphen);
constexpr uint8_t kCodeHyphenMarkA = 77;
constexpr uint8_t kCodeHyphenMarkB = 155;
constexpr uint8_t kCodeHyphenMarkC = 206;
constexpr uint8_t kCodeInvalid = kInternalBlank;  // the blank is never part of a word
constexpr uint8_t kCodeCapitalBit = 0x80;

constexpr uint32_t kMaxHyphens = 16;
constexpr size_t kWordBufferSize = 70;      // each form of the work word
constexpr size_t kWordFormsSize = 280;      // the save area of the forms
constexpr size_t kMaxAlternatives = 3;
constexpr size_t kMaxRanges = 7;
constexpr size_t kDecodedEntrySize = 68;

// Case pattern (WordEngine::casePattern).
constexpr uint32_t kCaseLower = 0x01;
constexpr uint32_t kCaseCapitalInside = 0x02;
constexpr uint32_t kCaseInitialCapital = 0x04;
constexpr uint32_t kCaseAnyCapital = 0x08;
constexpr uint32_t kCaseApostrophe = 0x10;
constexpr uint32_t kCaseDigit = 0x20;

// Status word (WordEngine::statusWord).
constexpr uint32_t kStFound = 0x8000;
constexpr uint32_t kStQuiet = 0x4000;          // quiet building; the lookup's exact mode
constexpr uint32_t kStCandidates = 0x2000;     // candidate mode of the lookup
constexpr uint32_t kStCompoundHyphenation = 0x1000;
constexpr uint32_t kStForceWordList = 0x0800;
constexpr uint32_t kStStopEndings = 0x0400;
constexpr uint32_t kStKeepThreshold = 0x0200;
constexpr uint32_t kStFilterRejected = 0x0600;
constexpr uint32_t kStMarkerSeen = 0x0100;
constexpr uint32_t kStMapCapitals = 0x0040;
constexpr uint32_t kStLanguageLookup = 0x0020;  // also the extended variant rules of the lookup
constexpr uint32_t kStItalianApostrophe = 0x0010;  // also the last-letter variant rule
constexpr uint32_t kStCollectAlternatives = 0x0008;
constexpr uint32_t kStCaseChecked = 0x0002;
constexpr uint32_t kStHasSeparator = 0x0001;

// Mode word (WordEngine::modeWord).
constexpr uint32_t kModeSeparatorFollows = 0x0001;
constexpr uint32_t kModeSwissMerged = 0x0002;
constexpr uint32_t kModeEnglishHyphenation = 0x0004;
constexpr uint32_t kModeGreek = 0x0008;
constexpr uint32_t kModeFinalLetter = 0x0010;   // also the Greek rules on the folded form
constexpr uint32_t kModeStem = 0x0020;
constexpr uint32_t kModeRussian = 0x0040;
constexpr uint32_t kModeAid = 0x4000;
constexpr uint32_t kModeAidCompounds = 0x8000;

// Transformation word (WordEngine::transformWord).
constexpr uint32_t kTrChanged = 0x8000;
constexpr uint32_t kTrRejoin = 0x1000;
constexpr uint32_t kTrElision = 0x0800;

// Compound flags, one per compound language of the dictionary list.
constexpr uint32_t kCompoundGerman = 0x8000;
constexpr uint32_t kCompoundNorwegian = 0x4000;
constexpr uint32_t kCompoundSwedish = 0x2000;
constexpr uint32_t kCompoundDanish = 0x1000;
constexpr uint32_t kCompoundDutch = 0x0800;
constexpr uint32_t kCompoundIcelandic = 0x0400;
constexpr uint32_t kCompoundAfrikaans = 0x0200;
constexpr uint32_t kCompoundSwissGerman = 0x0100;
constexpr uint32_t kCompoundGermanUser = 0x0080;

// The 16-byte side block of the request: the session's slots, the head of
// its user-dictionary list and the carried next-word class.
struct EngineSideBlock {
    DictSlot* slots = nullptr;
    void* userDicts = nullptr;
    uint8_t carriedClass = 0;
};

struct WordEngine;

// The current operation.
struct EngineRequest {
    uint8_t operation = 0;
    uint8_t dictCount = 0;
    uint16_t wordCount = 0;
    uint16_t options = 0;
    uint16_t outputSize = 0;
    uint16_t status = 0;
    uint16_t used = 0;
    uint16_t count = 0;
    uint8_t handleOut = 0;
    uint8_t bound = 0;
    NlpWordRecord* words = nullptr;
    uint8_t* output = nullptr;
    const uint8_t* dictList = nullptr;
    NlpSession* session = nullptr;
    uint16_t paramA = 0;
    uint16_t paramB = 0;
    uint16_t minimumStart = 0;
    uint16_t minimumEnd = 0;
    EngineSideBlock* side = nullptr;
    WordEngine* engine = nullptr;
    const uint8_t* byteToCode = nullptr;
    const uint8_t* codeToByte = nullptr;
    uint8_t verifySwitch = 0;
    uint8_t nextWordSwitch = 0;
    uint8_t nextWordOption = 0;
};

// The exact lookups of one slot's compiled word list made ready once an
// operation (dict/lookup.h: DicPrepareListLookup, DicLookupListed).
struct ListLookup {
    DictDescriptor* descriptor = nullptr;
    const WordListView* view = nullptr;
    bool dated = false;                        // the slot's blocks carry sync trailers
    const struct ExactIndex* index = nullptr;  // the index of the searches that use them as dated says
    bool indexAsked = false;
};

// A word built ahead of its turn (dict/work_word.h: WrdBuildAhead).
struct WordAhead {
    uint16_t recordIndex = 0;  // 1-based; 0: nothing built
    uint32_t length = 0;
    uint32_t casePattern = 0;
    bool separatorFollows = false;
    uint8_t word[kWordBufferSize] = {};
    uint8_t folded[kWordBufferSize] = {};
    uint64_t hash = 0;  // the caller's: WrdTakeAhead hands it on (FoldHash)
};

// A hit kept aside by the lookup under collect-alternatives.
struct LookupAlternative {
    uint32_t entryNumber = 0;
    uint32_t endingCounter = 0;
    uint32_t length = 0;
    uint8_t word[kWordBufferSize] = {};
    uint32_t baseLength = 0;
    uint8_t base[kWordBufferSize] = {};
};

// A block range of the word-list search.
struct SearchRange {
    uint32_t firstBlock = 0;
    uint32_t lastBlock = 0;
    uint32_t nibbleStart = 0;
    uint32_t entryNumber = 0;
    uint32_t length = 0;  // the work-word length the range was made for
};

// Receives the candidates of the lookup's candidate and stem modes (the
// suggestion and the base-form analysis install theirs). A null sink
// drops them.
struct CandidateSink {
    void (*score)(EngineRequest& request, void* context) = nullptr;    // the result word is a correction candidate
    void (*addStem)(EngineRequest& request, void* context) = nullptr;  // the result word is a stem candidate
    void* context = nullptr;
};

// The work state of the session's word operations.
struct WordEngine {
    // Dictionary position of the current lookup.
    uint32_t firstBlock = 0;
    uint32_t lastBlock = 0;
    uint32_t blockOffset = 0;   // nibble offset in the first block (6 = its first entry)
    uint32_t hitCaseClass = 0;
    uint8_t joinMode = 0;       // ' ' outside verification; 0 first attempt, 1 joined retry
    DictSlot* slots = nullptr;
    uint32_t listIndex = 0;     // index of the current entry in the dictionary list
    uint8_t entry[kDecodedEntrySize + 2] = {};
    uint32_t entryLength = 0;
    const uint8_t* byteToCode = nullptr;
    const uint8_t* codeToByte = nullptr;
    uint32_t filterCount = 0;
    uint8_t languageIndex = 0;  // of the first listed dictionary that has one
    uint32_t compoundFlags = 0;
    uint32_t statusWord = 0;
    uint32_t modeWord = 0;
    uint32_t transformWord = 0;

    // Hyphen positions: the work-word length at which each hyphen stood.
    uint8_t hyphenCount = 0;
    uint8_t hyphens[kMaxHyphens] = {};

    // The work word in its three forms: as built, case-folded, and in the
    // current dictionary's alphabet. They share one block so that the save
    // area copies all three at once.
    uint32_t length = 0;
    uint8_t* word = nullptr;
    uint8_t* folded = nullptr;
    uint8_t* alphabet = nullptr;
    uint8_t forms[3 * kWordBufferSize] = {};
    uint8_t saveArea[kWordFormsSize] = {};
    uint32_t savedLength = 0;
    uint32_t savedStatusWord = 0;

    // Transformations.
    uint8_t selector = 0;
    const struct LanguageTable* languageTable = nullptr;
    // The capital map of a suggestion's output in capitals (the second or
    // the Greek table its candidate list chose), null: the language's map.
    const uint8_t* outputMap = nullptr;
    DictDescriptor* descriptor = nullptr;  // the dictionary being searched
    uint32_t alternativeCount = 0;
    LookupAlternative alternatives[kMaxAlternatives];
    LookupAlternative exactAlternative;
    bool hasExactAlternative = false;
    bool caseMatch = false;
    bool exactMatch = false;
    bool variantMatch = false;
    uint32_t allCapitalsCount = 0;
    // The variant map (256 bytes) of the searched dictionary's language
    // (Italian's last letter, Greek, Russian), or null.
    const uint8_t* variantMap = nullptr;
    uint32_t swissPositions[12] = {};
    uint32_t swissCount = 0;
    uint32_t shiftedPositions = 0;

    // A hash of a folded form the exact-lookup index may take instead of
    // hashing the work word's folded form (lookup_index.cpp), when the
    // form is that one: its length (16 codes at most) and codes. Set when
    // a word built ahead becomes the work word; 0 length: none.
    struct FoldHash {
        uint64_t hash = 0;
        uint32_t length = 0;
        uint8_t codes[16] = {};
    } foldHash;

    // The candidates the exact-lookup index decoded last (lookup_index.cpp),
    // by the index that named them (its serial) and their place, while a
    // verification of running text runs: running text asks for the same
    // few words again and again (a word list seldom does). A candidate's
    // decoding depends on nothing else, so a kept one answers as decoding
    // it again would.
    struct DecodedCandidate {
        uint64_t serial = 0;  // 0: none
        uint32_t place = 0;
        uint32_t entryNumber = 0;
        uint8_t entryLength = 0;
        uint8_t baseLength = 0;
        uint8_t entry[24] = {};
        uint8_t base[24] = {};
    };
    static constexpr size_t kDecodedCandidates = 128;
    DecodedCandidate decoded[kDecodedCandidates];
    bool keepCandidates = false;  // this operation keeps them: it verifies running text

    // The words the verification builds a record ahead (verify.cpp).
    WordAhead aheads[2];
    // The verdicts of the records a verification of running text has made
    // (verify_verdicts.h); null until the first that keeps them.
    struct WrdVerdicts* verdicts = nullptr;

    // The current word record.
    NlpWordRecord* record = nullptr;
    uint8_t groupFlags = 0;
    bool doubleByteJoin = false;      // a double-byte record of the word joins the next (group flag 0x01)
    uint16_t recordIndex = 0;         // 1-based
    uint8_t compoundIndexes[20] = {};
    uint8_t compoundIndexCount = 0;
    uint32_t elisionSplit = 0;
    uint32_t casePattern = 0;
    uint32_t elisionCounters[2] = {};

    // Output cursor.
    uint8_t* cursor = nullptr;
    uint8_t* end = nullptr;
    uint32_t room = 0;
    uint8_t* recordStart = nullptr;
    uint8_t suggestCaseMode = 0;
    uint32_t mixedMode = 0;           // the session's mixed-mode setting

    // The word-list search.
    uint32_t entryNumber = 0;            // of the last entry decoded
    uint32_t endingCounter = 0;
    uint8_t base[kWordBufferSize] = {};  // the entry before an ending was applied
    uint32_t baseLength = 0;
    uint32_t keyLength = 0;
    uint32_t allowedDifference = 0;      // candidate filters
    uint32_t keepThreshold = 0;
    uint32_t mismatchLimit = 0;
    uint32_t mismatchCount = 0;
    bool shortKeys = false;              // narrow with at most 2 key codes
    SearchRange ranges[kMaxRanges];
    uint32_t rangeCount = 0;
    uint8_t blockA[kMaxBlockSize] = {};
    uint8_t blockB[kMaxBlockSize] = {};
    uint32_t prefixLength = 0;           // of the last prefix retry that found the word
    CandidateSink sink;
    // When its score routine is set, the exact decoder hands it every entry
    // it would match instead of matching (the exact-mode index gathers the
    // entries a search meets this way; lookup_index.h).
    CandidateSink matchProbe;

    // Dehyphenation.
    uint8_t changed = 0;

    // The user-dictionary entry of the last exact hit (AddSearchSlot): its
    // stored flags and written form, which hyphenation reads.
    bool userHit = false;
    bool userHasData = false;
    uint16_t userFlags = 0;
    uint32_t userFormLength = 0;      // 0: none, or longer than the buffer
    uint8_t userForm[2 * kWordBufferSize] = {};

    // Options of NLP_FN_SUGGEST_EX.
    uint16_t suggestExOptions = 0;
    uint32_t optionBits = 0;
    uint16_t letterDistance = 0;

    // Lookup state.
    const uint8_t* cursorBytes = nullptr;  // the nibble cursor: its block buffer, next nibble, end nibble
    uint32_t cursorNext = 0;
    uint32_t cursorEnd = 0;
    uint8_t phraseValue = 0;               // the value DicSeekPhraseEntry found
    uint32_t elisionCase = 0;              // case pattern of the remainder after an elided prefix
    int32_t engineWeight = 0;              // engine candidates: 0 for the first, 100 less for each further one
    uint32_t engineRank = 0;               // engine candidates: the rank value handed to the scorer
    uint32_t entriesDecoded = 0;           // entries decoded by word-list searches (a test probe)
    uint32_t stopBlock = 0;                // where the words of the next first code begin (the range's end)
    uint32_t stopNibble = 0;

    // Spelling-aid state (dict/spelling_aid.h describes the fields).
    struct AidCandidate {
        uint8_t length = 0;       // codes of the entry (1 for a linking letter added by rule)
        uint8_t listIndex = 0;    // index of the dictionary in the request's list
        uint32_t entryNumber = 0;
        uint16_t field1 = 0;      // the entry's case class
        uint16_t field2 = 0;      // the form of the entry (its ending counter)
        uint32_t userData = 0;    // stored data of a user-dictionary entry, or 0
        uint8_t result[kDecodedEntrySize] = {};
        uint8_t capital = 0;      // 1 when the entry's first code is a capital
    };
    struct AidPart {
        uint8_t start = 0;        // in the analysed word
        uint8_t end = 0;
        uint8_t entryLength = 0;
        uint8_t listIndex = 0;
        uint32_t entryNumber = 0;
        uint16_t field1 = 0;
        uint16_t field2 = 0;
        uint32_t userData = 0;
        uint8_t kind = 0;
        uint8_t restored = 0;     // codes restored at the part's start (0 or 1)
        uint8_t text[kDecodedEntrySize] = {};
    };
    struct AidState {
        uint8_t language = 0;     // the aid language index and its class
        uint8_t languageClass = 0;
        uint16_t length = 0;      // the word being analysed
        uint8_t word[kWordBufferSize] = {};
        uint8_t forms[3 * kWordBufferSize] = {};  // the work-word forms of the aid's lookups
        uint8_t partCount = 0;     // the best analysis: its parts and covered length
        uint8_t covered = 0;
        AidPart parts[10];
        uint16_t decompositions = 0;
        uint16_t status = 0;       // 518 when the output is full
        uint8_t markCount = 0;     // boundaries where a code was restored or a link dropped
        uint8_t marks[10] = {};
        uint8_t minimumPart = 0;   // callers' limits of one analysis (0: the defaults)
        uint8_t maxParts = 0;
        uint8_t partLimit = 0;
        uint8_t writtenCount = 0;  // the covers written by decomposition, kept to skip equal ones
        uint8_t written[5][2 * 10 + 1] = {};
    };
    AidState aid;
    uint8_t aidCount = 0;
    AidCandidate aidList[12];

    // Verification: what the checks of every word read of each listed
    // dictionary, read when the operation starts (verify.cpp), with the
    // lookup of its main word list made ready (ready: DicPrepareListLookup
    // took the slot).
    struct ListedDict {
        const DictSlot* slot = nullptr;
        uint32_t flags = 0;
        uint8_t languageIndex = 0;  // WrdSlotLanguageIndex
        uint8_t kind = 0;           // of the compiled header: byte 0, low half; 0 without a header
        bool caseClasses = false;   // a hit's case class may reject it
        bool ready = false;
        ListLookup lookup;
    };
    ListedDict listed[kMaxDicts];

    // Hyphenation state: the breaks of the word and the hyphen buffer of
    // operation 10, laid out by dict/hyphenate.h (HypScratch) in this
    // storage, so that no word makes them anew.
    static constexpr size_t kHyphenStateBytes = 1536;
    alignas(8) uint8_t hyphenState[kHyphenStateBytes] = {};

    // Suggestion state: the candidate lists and the budget of operation 9,
    // laid out by dict/suggest.h (SuggestState) in this storage.
    static constexpr size_t kSuggestStateBytes = 40960;
    alignas(8) uint8_t suggestState[kSuggestStateBytes] = {};
};

constexpr uint32_t kOptionSuggestEx = 0x02;  // WordEngine::optionBits: the request is NLP_FN_SUGGEST_EX

// The engine's error exit: stores `status` in the request and, unless it is
// 513, 514 or 520, in the current word record, then unwinds to the guard.
[[noreturn]] void WrdFail(EngineRequest& request, uint16_t status);

// ---- Case tables (built-in data of the letter code) --------------------

using LetterTable = std::array<uint8_t, 256>;
extern const LetterTable kCaseFold;     // capital -> lower-case code; others unchanged
extern const LetterTable kCaseInverse;  // lower-case code with a capital -> capital; others unchanged
extern const LetterTable kLetterClass;  // 4 (vowels), 1 (consonants), 8 (everything else)
extern const LetterTable kPlainForm;    // accented letter -> its plain letter; others unchanged
inline bool WrdIsCapital(uint8_t code) { return kCaseFold[code] != code; }
inline bool WrdIsDigit(uint8_t code) { return code >= kCodeDigitZero && code <= kCodeDigitNine; }
// A lower-case letter of the letter ranges 1-26, 29-61, 81-111, 120-125.
inline bool WrdIsLowerLetter(uint8_t c) {
    return (c >= 1 && c <= 26) || (c >= 29 && c <= 61) || (c >= 81 && c <= 111) || (c >= 120 && c <= 125);
}

constexpr uint8_t kClassConsonant = 1;
constexpr uint8_t kClassVowel = 4;
constexpr uint8_t kClassNonLetter = 8;

// ---- Shared routines ----------------------------------------------------

// Appends one code to the work word: hyphen marks record a position (at
// most 16) instead; code 0, 191 or a 65th code cannot be built (515, or the
// found bit under quiet building).
void WrdAppendChar(uint8_t code, EngineRequest& request, bool recordHyphens);

// The word cannot be built: under quiet building sets the found bit (and
// writes 515 into the request and record on a first attempt); otherwise
// leaves with 515.
void WrdCannotBuild(EngineRequest& request);

// Terminates the three forms at the word length, refolds from `position`
// and cuts the alphabet form there.
void WrdRefoldWord(uint32_t position, WordEngine& engine);

struct WordClass {
    bool initialCapital = false;
    bool capitalInside = false;
    bool lowerCase = false;
};
WordClass WrdClassifyWord(const uint8_t* codes, uint32_t length);

// The nibble key of double-byte dictionaries: every byte of the work word
// becomes two codes 1..16 (high half first), at most 64 codes, the first two
// exchanged; the key replaces the work word and its folded form. Answers
// NLP_RC_NOT_FOUND for a key of 37 codes or more, else NLP_RC_OK.
constexpr uint32_t kNibbleKeyLimit = 37;
uint16_t WrdToNibbleKey(WordEngine& engine);
// The inverse: the bytes of a nibble key (a zero byte ends them). Answers
// their count.
uint32_t WrdFromNibbleKey(const uint8_t* codes, uint32_t length, uint8_t* out);

// The bytes of one code in the session's active code page: the code page's
// character converter when it has one (two bytes, high first, unless it
// answers width 1), else the code-to-byte table. *width := 1 or 2.
void WrdCodeToOutput(const EngineRequest& request, uint8_t out[2], uint8_t code, uint32_t* width);

// The engine's language index of a slot: from the dictionary header when the
// slot has header blocks (flag 0x400), else the slot's own field.
uint8_t WrdSlotLanguageIndex(const DictSlot& slot);

// The interface status of an engine status (86 for any status not listed):
// found and not found, nearly every word's, here, the others by
// WrdMapOtherStatus.
uint16_t WrdMapOtherStatus(uint16_t engineStatus);
inline uint16_t WrdMapStatus(uint16_t engineStatus) {
    if (engineStatus == WRD_ST_FOUND) return NLP_RC_OK;
    if (engineStatus == WRD_ST_NOT_FOUND) return NLP_RC_NOT_FOUND;
    return WrdMapOtherStatus(engineStatus);
}

// The session's request and engine (both exist from session open on).
EngineRequest& WrdSessionRequest(NlpSession& session);

}  // namespace nlp

#endif  // NLP_DICT_ENGINE_H
