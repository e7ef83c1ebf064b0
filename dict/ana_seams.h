// The places where the lookup services reach components that come with
// later subsystems: the stored data of user-dictionary words, the Korean
// analyser, the Chinese segmenter and its related words, the proof-reading
// result property of spelling-changed forms, and the Japanese lattice. Each
// is one function pointer with a default that answers as a component that
// has nothing to give; the components (and the tests) install theirs.
#ifndef NLP_DICT_ANA_SEAMS_H
#define NLP_DICT_ANA_SEAMS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nlp {

struct NlpSession;
struct DictSlot;

// ---- User dictionaries ------------------------------------------------------

// The data stored with a user-dictionary word, as the user-dictionary word
// operations parse it (copies of the fields of its parsed record; an empty
// field is absent). What the lookup services take from it:
//   paired word       the replacement form of lookups and word information
//                     (17, 18), internal letter code;
//   list field        the related list of function code 5, entries
//                     separated by code 155;
//   second list field the base form whose related lists code 5 also
//                     writes, and the word-information items of the CJK
//                     word information (decimal numbers in digit codes,
//                     separated by 155).
struct AnaStoredData {
    std::vector<uint8_t> pairedWord;
    std::vector<uint8_t> listField;
    std::vector<uint8_t> secondList;
};
// Reads the stored data of `word` (letter codes, the spelling the
// dictionary stores) in user-dictionary slot `slot`: NLP_RC_OK with *out,
// NLP_RC_NO_ENTRY when the word has none of these fields, NLP_RC_NOT_FOUND
// when the dictionary does not hold the word, or a failure. The user
// dictionaries install theirs whenever a session makes its list of
// user-dictionary files; until then (and after a reset) the answer is
// NLP_RC_NO_ENTRY.
using AnaStoredDataReader = uint16_t (*)(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                                         AnaStoredData* out);
void AnaSetStoredDataReader(AnaStoredDataReader reader);  // null: no stored data
uint16_t AnaReadStoredData(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                           AnaStoredData* out);

// ---- CJK components ------------------------------------------------------------

// One analysis of the CJK road of function code 17: the form (the word, in
// the caller's double-byte code), the tag number, the key (the tag's rule
// set or category), the tag text and the part-of-speech class.
struct AnaCjkResult {
    uint8_t form[270] = {};
    uint16_t length = 0;
    uint16_t tagNumber = 0;
    uint16_t key = 0;
    uint8_t tag[7] = {};
    uint8_t cls = 0;
};
constexpr size_t kAnaMaxCjkResults = 100;

// The Korean analyser: analyses a Johab word of `length` bytes with the
// Korean dictionary of `slot` (handle `handle`), appending at most
// `capacity` results. NLP_RC_OK with analyses, NLP_RC_NOT_FOUND without,
// or a failure. The default answers NLP_RC_NOT_AVAILABLE.
using AnaKoreanAnalyser = uint16_t (*)(NlpSession& session, DictSlot& slot, uint8_t handle, const uint8_t* word,
                                       uint32_t length, AnaCjkResult* results, uint32_t capacity, uint32_t* count);
void AnaSetKoreanAnalyser(AnaKoreanAnalyser analyser);  // null restores the built one
// The built analyser (morph/ko_analyse.cpp), installed from the start.
uint16_t KoServeCjkWord(NlpSession& session, DictSlot& slot, uint8_t handle, const uint8_t* word, uint32_t length,
                        AnaCjkResult* results, uint32_t capacity, uint32_t* count);
// Where the Korean analyser keeps its state between words: a block of the
// session's CJK result array, freed with it at session close. Null when
// the array does not exist (it does while code 17 runs).
void** AnaKoreanStateBlock(NlpSession& session);

// The Chinese segmenter's answer for one word: per segment its list of
// attribute values (ended by 0; values index the Chinese attribute table).
constexpr size_t kAnaMaxZhSegments = 64;
struct AnaZhSegments {
    uint32_t count = 0;
    const uint32_t* attributes[kAnaMaxZhSegments] = {};
};
// Segments `word` (the caller's double-byte bytes, at most 72) with the
// Chinese engine of `slot`. Interface statuses (the engine's mapped):
// NLP_RC_OK with segments, NLP_RC_NOT_FOUND, or a failure. The default
// answers NLP_RC_NOT_AVAILABLE.
using AnaChineseSegmenter = uint16_t (*)(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                                         AnaZhSegments* out);
void AnaSetChineseSegmenter(AnaChineseSegmenter segmenter);

// The Chinese engine's related words of `word`: at most `capacity` texts
// in the caller's code page. NLP_RC_OK with words, NLP_RC_NOT_FOUND without.
// The default answers NLP_RC_NOT_FOUND.
struct AnaZhWord {
    const uint8_t* text = nullptr;
    uint32_t length = 0;
};
using AnaChineseRelated = uint16_t (*)(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                                       AnaZhWord* words, uint32_t capacity, uint32_t* count);
void AnaSetChineseRelated(AnaChineseRelated related);

// ---- Proof-reading and the Japanese lattice ----------------------------------

// Attaches a spelling-changed form (the caller's code page) to the
// proof-reading result token behind `propertySlot` as property 0x403D.
// The default answers NLP_RC_NOT_AVAILABLE.
constexpr uint16_t kPropertySpellingChanged = 0x403D;
using AnaSpellingAttacher = uint16_t (*)(NlpSession& session, void* propertySlot, const uint8_t* text,
                                         uint32_t length);
void AnaSetSpellingAttacher(AnaSpellingAttacher attacher);

// The lattice the stem service adds arcs to: one node at a character
// position, with a length in characters and a category (a tag number).
struct AnaLattice {
    uint16_t (*addNode)(void* pool, uint32_t position, uint32_t length, uint32_t category,
                        NlpSession& session) = nullptr;
    void* pool = nullptr;
};

// The installed components (for the services), as they stand when asked.
struct AnaComponents {
    AnaKoreanAnalyser korean = nullptr;
    AnaChineseSegmenter segmenter = nullptr;
    AnaChineseRelated chineseRelated = nullptr;
    AnaSpellingAttacher spelling = nullptr;
};
AnaComponents AnaInstalledComponents();
#ifdef NLP_TEST_HOOKS
void AnaResetComponentsForTest();  // every seam back to its default
#endif

}  // namespace nlp

#endif  // NLP_DICT_ANA_SEAMS_H
