// The Tamil engine: the language engine of dictionaries with language index
// 36. It works on words in a Latin transliteration (the engine letters,
// alphabet "aAiIuUeEYoOWQknsTNtnpmyrlvzLRn2") and holds its knowledge in
// one lexicon of plain texts, read once at open (ta_lexicon.cpp): stems
// with their word class ("pe" noun, "vi" verb) and sub-class, and suffixes
// with an attribute each. A word is accepted when it passes a scan of its
// letters and splits into a stem and a suffix of the lexicon, the stem
// possibly changed at the joint by one of a fixed set of sound rules, with
// the stem's class fitting the suffix's attribute (ta_verify.cpp). Words
// given in Tamil script codes are converted to the transliteration first,
// and result forms back (ta_convert.cpp, over tables/tamil_tables.h).
// ta_engine.cpp is the engine frame's row.
//
// Lexicon section (the engine data of the dictionary; it ends with the
// image or after the 32752nd entry): entries back to back, each
//
//     u8 n     number of text bytes that follow
//     n bytes  the text, each byte XOR kTaScrambleMask (so that no byte of
//              a scrambled ASCII text is 0x00 or 0x0A)
//
// in five sections of fixed sizes and this order:
//
//     stems         9520  sorted in ascending byte order
//     classes       9520  of the stem at the same position: "pe", "vi", ...
//     sub-classes   9520  of the stem at the same position ("3/8"), or empty
//     suffixes      2096  reversed (last letter first), sorted in ascending
//                         byte order of the reversed text
//     attributes    2096  of the suffix at the same position: "pe" for a noun
//                         ending, otherwise one or two decimal digits first
//
// An entry the section does not supply is empty. A stem or suffix longer
// than 39 bytes, a class or sub-class longer than 5, an attribute longer
// than 6 (the widths of the work record's fields) loads as an empty text.
#ifndef NLP_MORPH_TAMIL_H
#define NLP_MORPH_TAMIL_H

#include <cstddef>
#include <cstdint>

namespace nlp {

struct NlpSession;

constexpr int32_t kTaStemCount = 9520;
constexpr int32_t kTaSuffixCount = 2096;
constexpr int32_t kTaEntryCount = 32752;
constexpr int32_t kTaStems = 0;
constexpr int32_t kTaClasses = kTaStems + kTaStemCount;
constexpr int32_t kTaSubClasses = kTaClasses + kTaStemCount;
constexpr int32_t kTaSuffixes = kTaSubClasses + kTaStemCount;
constexpr int32_t kTaAttributes = kTaSuffixes + kTaSuffixCount;
static_assert(kTaAttributes + kTaSuffixCount == kTaEntryCount, "five sections of 32752 entries");

constexpr uint8_t kTaScrambleMask = 0xB5;

// Field widths of the work record (with their zero).
constexpr size_t kTaWordSize = 80;
constexpr size_t kTaStemSize = 40;
constexpr size_t kTaClassSize = 6;
constexpr size_t kTaAttributeSize = 7;
// The longest word the engine examines: its letters, the end mark and the
// zero fit the word field.
constexpr size_t kTaMaxLetters = kTaWordSize - 2;

// Analysis result records (TaAnalyseWord): 100 of 84 bytes; a record whose
// byte 0 is 0 ends the list.
constexpr size_t kTaResultCount = 100;
constexpr size_t kTaResultSize = 84;
constexpr size_t kTaResultPresent = 0;
constexpr size_t kTaResultTag = 1;     // 7 zero bytes
constexpr size_t kTaResultClass = 8;   // 2 noun stem, 1 verb stem
constexpr size_t kTaResultForms = 13;  // 1
constexpr size_t kTaResultLength = 14;
constexpr size_t kTaResultForm = 15;
constexpr size_t kTaResultEnd = 79;
constexpr uint8_t kTaClassVerb = 1;
constexpr uint8_t kTaClassNoun = 2;

// Conversion results hold at most 63 codes and their zero.
constexpr size_t kTaConvertSize = 64;

// Engine answers.
constexpr uint16_t kTaFound = 73;
constexpr uint16_t kTaNotFound = 87;

// An exact-match index of one sorted section, made at load: open
// addressing over the hash of each non-empty text, a slot holding the
// entry's position + 1 (0: free) in its low 16 bits and the high 16 bits
// of the text's hash above them, so that most texts not there are told
// without reading an entry. It is made only when the section is in
// ascending byte order with its non-empty texts distinct, where it finds
// exactly what the binary search finds; otherwise `ready` stays false and
// the lookups search.
template <size_t Slots>
struct TaExactIndex {
    static_assert((Slots & (Slots - 1)) == 0, "a power of two");
    bool ready = false;
    // By first byte, bit n set when a non-empty text of n bytes begins
    // with it (texts of up to 63 bytes).
    uint64_t lengthsByFirst[256] = {};
    uint32_t slots[Slots] = {};
};
constexpr size_t kTaStemSlots = 16384;
constexpr size_t kTaSuffixSlots = 4096;
static_assert(3 * kTaStemSlots >= 5 * kTaStemCount && 3 * kTaSuffixSlots >= 5 * kTaSuffixCount,
              "at most 60% full");
static_assert(kTaStemCount < UINT16_MAX && kTaSuffixCount < UINT16_MAX, "positions + 1 fit a slot");

// The hash of the index: FNV-1a over the text's bytes, which a caller can
// extend byte by byte (TaHashStart, then TaHashByte per byte).
constexpr uint32_t TaHashStart() { return 2166136261u; }
constexpr uint32_t TaHashByte(uint32_t h, char c) { return (h ^ static_cast<uint8_t>(c)) * 16777619u; }

// The lexicon: 32752 texts in their sections. The texts live in one block;
// an entry the section does not supply points to an empty text. Beside
// them, the lengths of the texts and the exact-match indexes of the stem
// and suffix sections.
struct TaLexicon {
    const char* entries[kTaEntryCount] = {};
    char* pool = nullptr;
    uint8_t lengths[kTaEntryCount] = {};
    TaExactIndex<kTaStemSlots> stemIndex;
    TaExactIndex<kTaSuffixSlots> suffixIndex;
};

// The session's work record: the split under examination and, after a
// successful stem test, the stem's text, class, sub-class and index. One
// per session, shared by its Tamil dictionaries (users counts them); the
// result records of the last analysis live with it.
struct TaWorkRecord {
    char word[kTaWordSize] = {};
    uint8_t initial = 0;
    char stem[kTaStemSize] = {};
    char cls[kTaClassSize] = {};
    char subClass[kTaClassSize] = {};
    char suffix[kTaStemSize] = {};
    char attribute[kTaAttributeSize] = {};
    int32_t stemIndex = 0;
    uint32_t users = 0;
    uint8_t results[kTaResultCount * kTaResultSize] = {};
};

// ---- Lexicon and work record (ta_lexicon.cpp) --------------------------

// Loads the lexicon from `size` bytes of section data and stores it in
// *lexicon; creates the session's work record unless a Tamil dictionary of
// the session made it, and counts this dictionary as its user. Answers 73,
// or 47 (NLP_RC_LOAD_NO_MEMORY) with nothing made when memory runs out.
uint16_t TaOpen(NlpSession& session, const uint8_t* section, size_t size, TaLexicon** lexicon);
// Frees the lexicon; the work record goes with its last user.
void TaClose(NlpSession& session, TaLexicon* lexicon);
// Frees the session's work record whatever its users (session close).
void TaFreeWorkRecord(NlpSession& session);

// Reads the entries of the section into the lexicon (whose pool it
// allocates); answers the number of entries stored, or -1 without memory.
int32_t TaLoadLexicon(const uint8_t* section, size_t size, TaLexicon* lexicon);
void TaFreeLexicon(TaLexicon* lexicon);
// out = in with every byte XOR the mask, zero-terminated (n + 1 bytes).
void TaDescramble(char* out, const uint8_t* in, size_t n);

// The binary search over entries low..high of a sorted section (byte order
// of the zero-terminated texts): the position of the key when present,
// otherwise that of the greatest entry below it, 0 when the key sorts
// before every entry. Callers compare the entry themselves.
int32_t TaNearestIndex(const char* key, int32_t low, int32_t high, const char* const* section);

// The position of the text of `length` bytes made of `head` (headLength
// bytes) followed by `tail` in the section (the stems, first = kTaStems, or
// the suffixes, first = kTaSuffixes), as TaNearestIndex over the whole
// section and a comparison with the entry answer it; -1 when it is not
// there. `hash` is the text's hash (TaHashByte over all its bytes).
int32_t TaExactPosition(const TaLexicon& lexicon, int32_t first, const char* head, size_t headLength,
                        const char* tail, size_t tailLength, uint32_t hash);

// Copies `word` into the record and clears the initial letter, stem, class,
// sub-class and stem index (-1); unless keepSuffix, the suffix and its
// attribute too.
void TaResetRecord(const char* word, bool keepSuffix, TaWorkRecord& record);

// ---- Text routines (ta_lexicon.cpp) -------------------------------------
// On zero-terminated texts; `size` is the room of `out` with its zero
// (a longer result is cut to fit).

void TaTrim(char* text);
bool TaContains(const char* needle, const char* haystack);
bool TaCharInSet(char c, const char* set);
void TaAppendChar(char* text, size_t size, char c);
void TaReverse(char* out, size_t size, const char* text);
void TaSubstring(char* out, size_t size, const char* text, int32_t start, int32_t length);
void TaLowerCopy(char* out, size_t size, const char* text);

// ---- Conversions (ta_convert.cpp) ---------------------------------------

// A Tamil script code (the first code of a word given in script).
bool TaIsScriptCode(uint8_t code);
// Script codes -> transliteration in letter codes, and back; `in` is
// zero-terminated. `out` becomes the zero-filled result. False when the
// result would pass 63 codes (out is then empty).
bool TaScriptToTranslit(const uint8_t* in, uint8_t out[kTaConvertSize]);
bool TaTranslitToScript(const uint8_t* in, uint8_t out[kTaConvertSize]);
// The engine letters of a word in script codes (the codes up to the first
// 0 or `size`) in one pass: TaScriptToTranslit, then each letter code
// through kTaInverseTable. False when the conversion fails or a code has
// no letter.
bool TaScriptToLetters(const uint8_t* in, size_t size, char out[kTaConvertSize]);

// ---- Verification and analysis (ta_verify.cpp) --------------------------
// `word` is zero-terminated engine letters.

// 73 when the engine accepts the word, otherwise 87.
uint16_t TaCheckWord(const TaLexicon& lexicon, TaWorkRecord& record, const char* word);
// 87 when the word is not accepted or its stem gives no record; otherwise
// writes the result records into `area` (kTaResultCount records) and
// answers 73.
uint16_t TaAnalyseWord(uint8_t* area, const TaLexicon& lexicon, TaWorkRecord& record, const char* word);
// The letter scan of a word: white space at both ends removed, every
// character a letter of the alphabet, the first one of the possible first
// letters, no vowel after a vowel, the last one of the possible last
// letters, at most 78 letters. Answers the number of letters copied to
// `letters`, 0 when the word fails.
size_t TaScanLetters(const char* word, char letters[kTaWordSize]);
bool TaFinalLetterOk(const char* letters);
// 1 accepted, 0 not; the record describes the split that was accepted.
int TaVerifyCore(const TaLexicon& lexicon, TaWorkRecord& record, const char* word);

}  // namespace nlp

#endif  // NLP_MORPH_TAMIL_H
