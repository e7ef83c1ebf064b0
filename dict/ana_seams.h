// What the word services under the lookup services read from the layers
// above them, and the callbacks they are handed: the search of a
// user-dictionary slot and the stored data of user-dictionary words (the
// user dictionaries define kUserWordOps),
// the lattice of the Japanese segmenter, and the attacher of a changed
// spelling that proof-reading passes in.
#ifndef NLP_DICT_ANA_SEAMS_H
#define NLP_DICT_ANA_SEAMS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nlp {

struct NlpSession;
struct DictSlot;
struct EngineRequest;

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
// when the dictionary does not hold the word, or a failure.
using AnaStoredDataReader = uint16_t (*)(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                                         AnaStoredData* out);
// The search of a user-dictionary slot (kinds 4, 5, 8, 9, 10 and 11) inside
// a word lookup (DicLookupWord): sets the found bit (and the result word)
// when the slot holds the work word, or hands its entries to the candidate
// modes.
using DicUserSearch = void (*)(EngineRequest& request, DictSlot& slot);
// The user dictionaries' operations that the word services call, defined
// by the user dictionaries (addenda/add_fetch.cpp).
struct UserWordOps {
    AnaStoredDataReader readStoredData = nullptr;
    DicUserSearch search = nullptr;
};
extern const UserWordOps kUserWordOps;
// Reads through kUserWordOps (or the reader a test set).
uint16_t AnaReadStoredData(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                           AnaStoredData* out);
#ifdef NLP_TEST_HOOKS
void AnaSetStoredDataReader(AnaStoredDataReader reader);  // null: the user dictionaries' reader
#endif

// ---- Callers' callbacks ----------------------------------------------------------

// Attaches a spelling-changed form (the caller's code page) to the
// proof-reading result token behind `propertySlot` as property 0x403D.
constexpr uint16_t kPropertySpellingChanged = 0x403D;
using AnaSpellingAttacher = uint16_t (*)(NlpSession& session, void* propertySlot, const uint8_t* text,
                                         uint32_t length);

// The lattice the stem service adds arcs to: one node at a character
// position, with a length in characters and a category (a tag number).
struct AnaLattice {
    uint16_t (*addNode)(void* pool, uint32_t position, uint32_t length, uint32_t category,
                        NlpSession& session) = nullptr;
    void* pool = nullptr;
};

}  // namespace nlp

#endif  // NLP_DICT_ANA_SEAMS_H
