// What the rest of the engine calls for the words of user dictionaries: the
// workers of the user-dictionary requests (add and delete words, add pairs,
// list the words, save, fetch the stored data), the search of a user
// dictionary inside a word lookup, the stored-phrase lookup of the
// tokeniser's abbreviation check and the import of a text word list.
#ifndef NLP_ADDENDA_ADD_REQUESTS_H
#define NLP_ADDENDA_ADD_REQUESTS_H

#include <cstddef>
#include <cstdint>

#include "core/token_store.h"
#include "nlp.h"

namespace nlp {

struct NlpSession;
struct DictSlot;
struct EngineRequest;
struct TokStream;

// NlpEntry's workers. Each answers the request's status.
uint16_t AddServeAddWords(NlpSession& session, NlpRequest& request);      // NLP_FN_ADD_WORDS
uint16_t AddServeDeleteWords(NlpSession& session, NlpRequest& request);   // NLP_FN_DELETE_WORDS
uint16_t AddServeAddPairs(NlpSession& session, NlpRequest& request);      // NLP_FN_ADD_PAIRS
uint16_t AddServeListWords(NlpSession& session, NlpRequest& request);     // NLP_FN_LIST_USER_WORDS
uint16_t AddServeSave(NlpSession& session, NlpRequest& request);          // NLP_FN_SAVE_USER_DICT
uint16_t AddServeFetch(NlpSession& session, NlpRequest& request);         // NLP_FN_GET_STORED_DATA

// The search of a user-dictionary slot inside DicLookupWord and the
// spelling aid: by the engine's status and mode words an exact lookup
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

// The size of the answer the phrase lookup asks the fetch for.
constexpr size_t kAddPhraseAnswerSize = 64 + sizeof(AddendaEntryData);

// The stored-phrase lookup of the abbreviation check (TokAbbrevLookups'
// phrase): the word `word` (the text of token `wordToken`), its full stop
// `stop` and the text tokens that follow them are looked up as one phrase
// that grows by a token's text at a time, up to the longest word. NLP_RC_OK with *phraseEnd the token where the
// longest phrase found ends; 0x8007 likewise when that phrase's yes/no
// attribute says a sentence may end after it; anything else: no phrase.
uint16_t AddLookupStoredPhrase(NlpSession& session, const NlpWordRecord& word, TokenId wordToken, TokenId stop,
                               uint16_t dictCount, const uint8_t* dictIds, TokStream& stream, TokenId* phraseEnd);

// Imports the text word list `path` (kinds 4, 5, 10) into slot `slotIndex`
// through a temporary tree file. Answers NLP_RC_OK, NLP_RC_PARTIAL (some
// entry could not be built), NLP_RC_DUPLICATE (a word came twice), or the
// failure of the header, the temporary file or the tree.
uint16_t AddImportTextList(NlpSession& session, const char* path, int slotIndex);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_REQUESTS_H
