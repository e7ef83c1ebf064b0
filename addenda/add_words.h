// What the files of the user-dictionary word operations share: the slot
// checks of the requests, the word engine set up for building words, the
// conversions between the caller's text and the internal letter code, the
// add of one word with its companions and the lookup of one word. Used by
// add_update.cpp's neighbours in addenda/ only.
#ifndef NLP_ADDENDA_ADD_WORDS_H
#define NLP_ADDENDA_ADD_WORDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "addenda/add_entry.h"
#include "base/error.h"
#include "dict/engine.h"
#include "nlp.h"

namespace nlp {

struct NlpSession;
struct DictSlot;

// The kinds of user dictionaries in a slot: text lists 4, 5 and 10, binary
// files 8, 9 and 11.
bool AddIsUserKind(uint32_t kind);

// The one user dictionary of a request: NLP_RC_BAD_DICT_COUNT unless exactly
// one handle is listed, NLP_RC_BAD_DICT for a handle outside 1..20 or a
// closed slot, NLP_RC_NOT_USER_DICT for a slot of another kind.
uint16_t AddRequestSlot(NlpSession& session, uint16_t handleCount, const uint8_t* handles, DictSlot** slot);

// Sets the session's engine request up for a user-dictionary operation
// (WRD_OP_USER_*): the handles, the records, the language of
// `languageIndex` with its compound flag, quiet building from record 1. The
// operation runs no driver: words are built with AddBuildWord.
EngineRequest& AddSetupEngine(NlpSession& session, uint8_t operation, const uint8_t* handles, uint16_t handleCount,
                              NlpWordRecord* records, uint16_t recordCount, uint8_t languageIndex);

// Builds the work word from the records from engine.recordIndex on (quiet
// building). False when it cannot be built. engine.recordIndex is then the
// last record the word took.
bool AddBuildWord(EngineRequest& request);

// Whether the session's code page is single-byte (neither double-byte nor
// UCS-2).
bool AddSingleByteSession(const NlpSession& session);

// How caller text becomes internal codes.
enum class AddTextRole {
    kText,        // through the code page
    kForm,        // the same, with every hyphen-class character as code 112
    kSecondList,  // through the code page under single-byte code pages, bytes as given under others
};

// Appends the internal codes of `length` bytes of caller text to `out`.
void AddTextToCodes(const NlpSession& session, const uint8_t* text, size_t length, AddTextRole role,
                    std::vector<uint8_t>* out);

// Appends the caller's-code-page bytes of `length` internal codes of a
// stored field (as AddTextToCodes made them) to `out`: through the
// from-internal table, with `hyphen` for code 112 when it is not 0; UCS-2
// two bytes a code.
void AddCodesToText(const NlpSession& session, const uint8_t* codes, size_t length, uint8_t hyphen,
                    std::vector<uint8_t>* out);

// Appends the caller's-code-page bytes of a stored word (a key, as the word
// engine built it: under double-byte code pages its internal pairs) to
// `out` (CpAppendOutputWord).
void AddWordToText(const NlpSession& session, const uint8_t* key, size_t length, std::vector<uint8_t>* out);

// Gives the session's current code page the character-set variant of the
// dictionary's language, the one its words were built under (UCS-2 pages
// read and write a Korean dictionary's words as pairs, another's as letter
// codes), before they are written back.
void AddUseWordsVariant(NlpSession& session, const DictSlot& slot);

// The byte of the session's code page that writes a hyphen: the
// hyphen-minus, else the first byte of the hyphen class.
uint8_t AddHyphenByte(const NlpSession& session);

// Converts the caller's fields (text of the session's code page) into
// internal codes in `buffer`, which `out` then points into.
void AddConvertCallerFields(const NlpSession& session, const AddEntryFields& caller, std::vector<uint8_t>* buffer,
                            AddEntryFields* out);

// Adds one built word with its stored data (internal codes) to the file of
// `id`: replace mode 0 keeps an existing entry (NLP_RC_DUPLICATE), 1
// replaces it, 2 merges the new data into it; an existing hidden companion
// always becomes a normal entry; a hidden add of an existing word changes
// nothing. Answers NLP_RC_OK, NLP_RC_DUPLICATE, NLP_RC_PARTIAL (data beyond
// what a record holds), NLP_RC_BAD_INPUT_FORM (the file is read-only),
// NLP_RC_IO_ERROR, NLP_RC_NO_MEMORY or NLP_RC_INTERNAL.
uint16_t AddAddWord(NlpSession& session, uint32_t id, const uint8_t* word, size_t length,
                    const AddEntryFields& fields, int replaceMode, bool hidden);

// The add of one built word with its hidden companions (the Italian form
// without the final apostrophe, the parts between full stops and slashes).
uint16_t AddAddWords(NlpSession& session, const uint8_t* word, size_t length, int replaceMode, uint16_t languageId,
                     uint32_t id, const AddEntryFields& fields);

// Adds the word just built (`length` codes at `word`) from `record` (and
// the records after it, unless `oneRecord`) to the slot's file with the
// caller's fields (text of the session's code page, converted in `work`):
// the record's own text becomes the written form of a single-record word
// whose built length differs from it (a hyphenated word) when the caller
// gave none. Answers as AddAddWords.
uint16_t AddStoreBuiltWord(NlpSession& session, const uint8_t* word, size_t length, const NlpWordRecord& record,
                           bool oneRecord, AddEntryFields caller, int replaceMode, const DictSlot& slot,
                           std::vector<uint8_t>* work);

// Looks `key` up in the file of `id` (search mode 1: the exact spelling;
// any other: primary weights), leaving the stored key in `key` (room for
// 256 bytes) and *keyLength. Found: *fields parsed from *record, which holds
// the data. Answers NLP_RC_OK, NLP_RC_NOT_FOUND (missing, or a hidden
// companion), NLP_RC_IO_ERROR, NLP_RC_NO_MEMORY or NLP_RC_INTERNAL.
uint16_t AddLookupWord(NlpSession& session, uint32_t id, size_t* keyLength, uint8_t* key, int searchMode,
                       AddEntryFields* fields, std::vector<uint8_t>* record);

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_WORDS_H
