// What the rest of the engine calls for the words of user dictionaries: the
// workers of the user-dictionary requests (add and delete words, add pairs,
// list the words, save, fetch the stored data), the search of a user
// dictionary inside a word lookup, the stored-phrase step of the
// tokeniser's abbreviation check.
#ifndef NLP_ADDENDA_ADD_REQUESTS_H
#define NLP_ADDENDA_ADD_REQUESTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dict/ana_seams.h"
#include "tokens/token_store.h"
#include "nlp.h"

namespace nlp {

struct NlpSession;
struct DictSlot;
struct EngineRequest;

// NlpEntry's workers. Each answers the request's status.
uint16_t AddServeAddWords(NlpSession& session, NlpRequest& request);      // NLP_FN_ADD_WORDS
uint16_t AddServeDeleteWords(NlpSession& session, NlpRequest& request);   // NLP_FN_DELETE_WORDS
uint16_t AddServeAddPairs(NlpSession& session, NlpRequest& request);      // NLP_FN_ADD_PAIRS
uint16_t AddServeListWords(NlpSession& session, NlpRequest& request);     // NLP_FN_LIST_USER_WORDS
uint16_t AddServeSave(NlpSession& session, NlpRequest& request);          // NLP_FN_SAVE_USER_DICT
uint16_t AddServeFetch(NlpSession& session, NlpRequest& request);         // NLP_FN_GET_STORED_DATA

// The search of a user-dictionary slot inside DicLookupWord and the
// spelling aid (kUserWordOps.search, dict/ana_seams.h): by the engine's status and mode words an exact lookup
// (found bit, with the stored written form kept for hyphenation), a walk
// of correction candidates, of stem candidates or of spelling-aid parts.
// Its outcome is the engine status in the request (0, 256, 1024, 1030,
// 1032) and the engine's found bit and candidate lists.
void AddSearchSlot(EngineRequest& request, DictSlot& slot);

// The fetch of the data stored with the word of the first word record
// (NLP_FN_GET_STORED_DATA; function code kAddFetchForPhrase from the
// phrase lookup). Walks the listed dictionaries until one knows the word;
// a user dictionary writes an AddendaEntryData and the fields behind it at
// `answer`. Answers the request's status.
constexpr uint16_t kAddFetchForPhrase = 512;
uint16_t AddFetchWordData(NlpSession& session, uint16_t function, uint8_t fetchOption, uint16_t handleCount,
                          const uint8_t* handles, NlpWordRecord* records, uint16_t recordCount, uint32_t answerSize,
                          uint8_t* answer, uint32_t* used, uint32_t* found, uint8_t* answeringHandle);

// The stored-data reader of the word services (kUserWordOps,
// dict/ana_seams.h): looks `word` up by its exact spelling in the user
// dictionary of `slot` and copies the paired word, the list and the second
// list of its data to *out. NLP_RC_OK; NLP_RC_NO_ENTRY when the word has none of the
// three; NLP_RC_NOT_FOUND when the dictionary does not hold the word (or
// holds it only as a hidden companion), or the slot holds no user
// dictionary; NLP_RC_IO_ERROR, NLP_RC_NO_MEMORY or NLP_RC_INTERNAL.
uint16_t AddReadStoredData(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                           AnaStoredData* out);
// The part of that answer that a stored record gives: the three fields of
// `record` (a word's data as the file holds it) copied to *out; NLP_RC_OK,
// or NLP_RC_NO_ENTRY when the record has none of them. The fields before a
// damaged one count.
uint16_t AddStoredDataOfRecord(const uint8_t* record, size_t length, AnaStoredData* out);

// The size of the answer the phrase lookup asks the fetch for.
constexpr size_t kAddPhraseAnswerSize = 64 + sizeof(AddendaEntryData);

// One step of the stored-phrase lookup of the tokeniser's abbreviation
// check: appends the text of token `current` to `phrase` (the caller's
// code page) and fetches it from the listed dictionaries (function code
// 512). NLP_RC_OK when a dictionary knows the phrase (*mayEnd: its yes/no
// attribute says a sentence may end after it); NLP_RC_NOT_FOUND when none
// does; NLP_RC_PARTIAL when the phrase grew longer than a word can be (the
// walk ends); anything else: the fetch's failure.
uint16_t AddAppendAndLookup(NlpSession& session, TokenId current, std::vector<uint8_t>* phrase, uint16_t dictCount,
                            const uint8_t* dictIds, bool* mayEnd);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_REQUESTS_H
