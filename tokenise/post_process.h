// Token post-processing: what runs over each sentence of a token chain after
// tokenisation. Language selection installs one post-processor per session
// (NlpSession::postProcessor): TokPostProcess for every language but
// Chinese and Japanese, whose post-processors (segment/post_processors.h)
// segment runs of double-byte tokens. The tokenisation step calls it on each
// finished sentence of NLP_FN_TOKENIZE_FULL.
//
// TokPostProcess walks a sentence twice: first every text token goes to the
// language handler of the session's row (tokenise/language_handlers.h), which
// runs the recognisers and joiners of its language and may re-cut the chain;
// then every text token gets the properties that follow from its content
// class alone (TokSetClassProperties). The second walk is spared when the
// first changed neither the chain nor a content class: the tokens that take
// those properties are then the ones the first walk noted.
#ifndef NLP_TOKENISE_POST_PROCESS_H
#define NLP_TOKENISE_POST_PROCESS_H

#include <cstdint>

#include "tokens/token_store.h"

namespace nlp {

struct NlpSession;
struct DictSlot;

// What TokPostProcess hands to every language handler. The tables are those
// of the session's current code page and never null; the dictionary list is
// the request's. The dehyphenation result buffer is made on first use
// (TokEnsureResultBuffer) and freed when TokPostProcess ends.
struct TokHandlerContext {
    const uint8_t* classTable = nullptr;    // byte -> character class
    const uint16_t* symbolTable = nullptr;  // byte -> symbol code
    const uint8_t* toInternal = nullptr;    // byte -> internal letter code
    const uint8_t* fromInternal = nullptr;  // internal letter code -> byte
    uint16_t dictCount = 0;                 // at most kMaxDicts
    const uint8_t* dictIds = nullptr;       // dictCount dictionary handles
    DictSlot* dictSlots = nullptr;          // the session's dictionary slots
    uint8_t* resultBuffer = nullptr;        // dehyphenation results, or null
    uint16_t resultCapacity = 0;            // bytes at resultBuffer
    uint8_t verifySwitch = 0;               // verify switch of the verification operation: 1, verify
    NlpSession* session = nullptr;
};

// Sizes of the dehyphenation result buffer.
constexpr uint16_t kResultBufferInitial = 64;
constexpr uint16_t kResultBufferStep = 16;
constexpr uint16_t kResultBufferLimit = 256;

// Makes the context's result buffer of kResultBufferInitial bytes when it
// has none. NLP_RC_OK, or NLP_RC_NO_MEMORY (the context unchanged).
uint16_t TokEnsureResultBuffer(TokHandlerContext& context);

// Grows the result buffer by kResultBufferStep bytes (making it first when
// there is none), contents kept, as long as it then holds at most
// kResultBufferLimit bytes. NLP_RC_OK; NLP_RC_BUFFER_TOO_SMALL when it holds
// the limit already; NLP_RC_NO_MEMORY (the buffer unchanged).
uint16_t TokGrowResultBuffer(TokHandlerContext& context);

// The default post-processor: post-processes the sentence from *first (its
// head) to *last. `dictIds` lists `dictCount` dictionary handles (more than
// kMaxDicts count as kMaxDicts). Handlers that re-cut the chain keep *first
// and *last naming the sentence's ends. Answers:
//   NLP_RC_OK          handlers of the session's language did the work
//   NLP_RC_NO_HANDLER  the default handler served the sentence (the
//                      tokenisation step counts it as NLP_RC_OK)
//   the error of a handler or of TokSetClassProperties, which stops the walk
//   (NLP_RC_FULL when the token area has no room for a property)
//   NLP_RC_NO_FIRST_TOKEN / NLP_RC_NO_LAST_TOKEN  a slot is null or holds 0
//   NLP_RC_BAD_TOKEN   a token or link of the sentence names no node, or the
//                      chain never reaches *last or its end
//   NLP_RC_NOT_AVAILABLE  the session has no current code page
uint16_t TokPostProcess(NlpSession& session, TokenId* first, TokenId* last, uint16_t dictCount,
                        const uint8_t* dictIds);

// The properties that follow from a text token's content class alone, added
// as first properties:
//   2 (capital letters only)         NLP_TPROP_ALL_CAPITALS
//   3 (capital and lower-case)       NLP_TPROP_CAPITALISED when every character
//                                    after the first is a lower-case letter
//   4 (digits only)                  NLP_TPROP_NUMBER, NLP_TPROP_GROUPS 1, non-word
//   5-7, 13-15 (letters with digits) non-word when the first character is a
//                                    digit or other
//   8, 12 (punctuation, with digits) non-word
// Non-word is NLP_TPROP_NON_WORD with the token flag NLP_TOK_FLAG_NON_WORD. Characters
// are classed by `classTable` (null: the current code page's) and read as
// the token store reads them; a compound token's text is that of its text
// components. NLP_RC_OK when a property was added, NLP_RC_NO_MATCH when none
// applies, NLP_RC_FULL when the area has no room (the properties added
// before stay), NLP_RC_BAD_TOKEN, NLP_RC_NOT_AVAILABLE (no table given and
// no current code page).
uint16_t TokSetClassProperties(NlpSession& session, TokenId token, const uint8_t* classTable);

}  // namespace nlp

#endif  // NLP_TOKENISE_POST_PROCESS_H
