// The per-language token handlers: which handler serves the tokens of a
// session's language.
#ifndef NLP_CORE_LANGUAGE_HANDLERS_H
#define NLP_CORE_LANGUAGE_HANDLERS_H

#include <cstddef>
#include <cstdint>

namespace nlp {

constexpr size_t kLanguageHandlerRows = 37;
constexpr uint16_t kDefaultHandlerLanguage = 37;  // the last row serves every other language

// The language id of each row of the handler table, in table order.
extern const uint16_t kLanguageHandlerIds[kLanguageHandlerRows];

// Index of the first row whose language id is `languageId`; the default
// row's index when there is none.
uint32_t TokHandlerIndex(uint16_t languageId);

}  // namespace nlp

#endif  // NLP_CORE_LANGUAGE_HANDLERS_H
