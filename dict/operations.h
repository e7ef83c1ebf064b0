// The word operations and the steps they share, for the files of the word
// engine: request set-up and binding, the driver, the work word, result
// output, verification and dehyphenation.
#ifndef NLP_DICT_OPERATIONS_H
#define NLP_DICT_OPERATIONS_H

#include <cstdint>

#include "dict/engine.h"

namespace nlp {

struct NlpSession;
struct DictSlot;

// Fills the session's request for `operation`: the dictionary list, the
// output area, the slots and the tables of the active code page. Answers
// the request.
EngineRequest& WrdSetupRequest(uint8_t operation, uint8_t* output, uint32_t outputSize, DictSlot* slots,
                               uint16_t dictCount, const uint8_t* dictList, NlpSession& session);

// Binds the output area: 69 without one, 518 when it holds fewer than 16
// bytes (both through the error exit); the last 4 bytes are zeroed and kept
// out of the room.
void WrdInitOutput(EngineRequest& request);

// Checks the dictionary list (520 for an empty one unless verification
// runs with its verify switch off; 514 for a handle outside 1..20 or a
// closed slot) and, unless the request is bound, computes the compound
// flags and the engine's language index.
void WrdSetDictionarySet(EngineRequest& request);

// The compound flag of a language index (0 for a language that does not
// make compounds).
uint32_t WrdCompoundBits(uint8_t languageIndex);

// Binds a dictionary list for the lookup services that run no operation.
// Answers the interface status.
uint16_t WrdBindDictionaries(DictSlot* slots, const uint8_t* dictList, uint16_t count, EngineRequest& request);

// Runs the request's operation under the engine's guard; the engine status
// is left in request.status.
void WrdRunOperation(EngineRequest& request);

// Clears the state of the engine that must not outlive one operation (the
// double-byte join flag).
void WrdResetOperationState(WordEngine& engine);

// Builds the work word from the records from the current one on.
void WrdBuildWord(EngineRequest& request);

// Engine operation 11.
void WrdDehyphenateWord(EngineRequest& request);

// Engine operation 8. Its option kVerifyRunningText says that the records
// are words of running text the library cut itself (text mode,
// proof-reading), not a caller's word list.
constexpr uint16_t kVerifyRunningText = 0x01;
void WrdVerifyWords(EngineRequest& request);

// Engine operation 9: correction candidates of one word (suggest.cpp).
void WrdSuggestWords(EngineRequest& request);

// Engine operation 10: the hyphenation points of one word, and its compound
// variant when a compound language is listed (hyphenate.cpp).
void WrdHyphenateWords(EngineRequest& request);
void HypHyphenateCompound(EngineRequest& request);

// Engine operation 14: multi-word lookup; engine operation 16: compound
// decomposition (spelling_aid.cpp).
void WrdPhraseLookup(EngineRequest& request);
void WrdDecomposeCompound(EngineRequest& request);

// Writes `length` codes as a new result record, or appends them (with the
// separator) to the current one. Leaves with 518 when the room is short.
void WrdEmitWord(const uint8_t* codes, uint32_t length, bool append, EngineRequest& request);

// A new result record that its caller writes byte by byte, as WrdEmitWord
// writes a word of at most `most` codes (1 to 254) on its usual road: a
// single-byte code page with its table, no case rule but the first code's,
// the room there. WrdOpenPlainRecord opens it (its count byte written) and
// answers false, writing nothing, when the word must go through
// WrdEmitWord; the caller then puts each code's byte, table[code], from
// `bytes` on (the first code inverted in case first when `invertFirst`)
// and WrdClosePlainRecord counts the `length` bytes it put (1 to `most`).
struct PlainRecord {
    uint8_t* bytes = nullptr;
    const uint8_t* table = nullptr;
    bool invertFirst = false;
};
bool WrdOpenPlainRecord(EngineRequest& request, uint32_t most, PlainRecord* record);
void WrdClosePlainRecord(EngineRequest& request, uint32_t length);

}  // namespace nlp

#endif  // NLP_DICT_OPERATIONS_H
