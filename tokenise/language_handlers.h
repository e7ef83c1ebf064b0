// The per-language token handlers: which handler serves the tokens of a
// session's language, and the interface every handler has. Language
// selection keeps the session's row index (SesSetLanguage); the first pass
// of TokPostProcess calls the row's handler on every text token of a
// sentence.
#ifndef NLP_TOKENISE_LANGUAGE_HANDLERS_H
#define NLP_TOKENISE_LANGUAGE_HANDLERS_H

#include <cstddef>
#include <cstdint>

#include "tokens/token_store.h"

namespace nlp {

struct NlpSession;
struct TokHandlerContext;

constexpr size_t kLanguageHandlerRows = 37;
constexpr uint16_t kDefaultHandlerLanguage = 37;  // the last row serves every other language

// The language id of each row of the handler table, in table order.
extern const uint16_t kLanguageHandlerIds[kLanguageHandlerRows];

// Index of the first row whose language id is `languageId`; the default
// row's index when there is none.
uint32_t TokHandlerIndex(uint16_t languageId);

// A language handler, called on the text token in *current of the sentence
// from *first to *last, with the row index it was found by and the context
// TokPostProcess built (tokenise/post_process.h). It may re-cut the chain (joins
// and splits): it then leaves in *current the token that took the current
// token's place, and keeps *first and *last naming the sentence's ends.
// Answers NLP_RC_OK (done), NLP_RC_NO_MATCH (not applicable),
// NLP_RC_NO_HANDLER (nothing to do: the default handler), or an error,
// which stops the post-processing of the sentence.
using TokLanguageHandler = uint16_t (*)(TokenId* current, TokenId* first, TokenId* last, uint32_t row,
                                        TokHandlerContext& context, NlpSession& session);

// The default handler: answers NLP_RC_NO_HANDLER at once.
uint16_t TokHandleNone(TokenId* current, TokenId* first, TokenId* last, uint32_t row, TokHandlerContext& context,
                       NlpSession& session);

// The handlers of the language rows.
uint16_t TokHandleUsEnglish(TokenId* current, TokenId* first, TokenId* last, uint32_t row, TokHandlerContext& context,
                            NlpSession& session);
uint16_t TokHandleBritishEnglish(TokenId* current, TokenId* first, TokenId* last, uint32_t row,
                                 TokHandlerContext& context, NlpSession& session);
uint16_t TokHandleCommaDecimal(TokenId* current, TokenId* first, TokenId* last, uint32_t row,
                               TokHandlerContext& context, NlpSession& session);
uint16_t TokHandleGerman(TokenId* current, TokenId* first, TokenId* last, uint32_t row, TokHandlerContext& context,
                         NlpSession& session);
uint16_t TokHandleWordsOnly(TokenId* current, TokenId* first, TokenId* last, uint32_t row, TokHandlerContext& context,
                            NlpSession& session);
uint16_t TokHandlePortuguese(TokenId* current, TokenId* first, TokenId* last, uint32_t row,
                             TokHandlerContext& context, NlpSession& session);
uint16_t TokHandleFrench(TokenId* current, TokenId* first, TokenId* last, uint32_t row, TokHandlerContext& context,
                         NlpSession& session);
uint16_t TokHandleCatalan(TokenId* current, TokenId* first, TokenId* last, uint32_t row, TokHandlerContext& context,
                          NlpSession& session);
uint16_t TokHandleItalian(TokenId* current, TokenId* first, TokenId* last, uint32_t row, TokHandlerContext& context,
                          NlpSession& session);

// The handler of a row; the default row's for a row past the table.
TokLanguageHandler TokLanguageHandlerAt(uint32_t row);
// The language id of a row; a row past the table is the default row.
uint16_t TokLanguageIdAt(uint32_t row);

// The content classes for which the handlers of the table run a recogniser
// or joiner (capitals only, punctuation, letters or digits with other
// characters, letters with digits); for any other (most words: letters
// only, digits only) each answers NLP_RC_NO_MATCH and changes nothing.
constexpr uint32_t kTokHandledClasses = 0xFFE4;
constexpr bool TokIsHandledClass(uint16_t contentClass) {
    return contentClass < 16 && ((kTokHandledClasses >> contentClass) & 1) != 0;
}

// True when the row's handler is one of the table's that dispatch on the
// content class, so that TokPostProcess need not call it for a class that
// is not TokIsHandledClass; false for the default handler and for one a
// test put in, which see every text token.
bool TokHandlerDispatchesOnClass(uint32_t row);

// Whether a punctuation token (content class 8) may begin one of the joins
// the handlers of the table make of punctuation; each of them answers
// NLP_RC_NO_MATCH, changing nothing, for one that may not, so TokPostProcess
// need not call them for it. `node` is the token's node, `last` the
// sentence's last token.
bool TokPunctuationMayJoin(const NlpSession& session, TokenRef node, TokenId token, TokenId last);

#ifdef NLP_TEST_HOOKS
// Puts `handler` in a row (null: the row's own handler again) and answers
// the one it replaces; TokResetLanguageHandlersForTest gives every row its
// own again. For tests; nothing guards the table.
TokLanguageHandler TokSetLanguageHandlerForTest(uint32_t row, TokLanguageHandler handler);
void TokResetLanguageHandlersForTest();
#endif

}  // namespace nlp

#endif  // NLP_TOKENISE_LANGUAGE_HANDLERS_H
