// The groups of languages that several layers treat alike, by language id
// (NLP_LANG_* in nlp.h): the two Chinese languages, and the CJK languages
// (Chinese, Japanese, Korean), whose words are runs of double-byte
// characters.
#ifndef NLP_BASE_LANGUAGES_H
#define NLP_BASE_LANGUAGES_H

#include <cstdint>

#include "nlp.h"

namespace nlp {

constexpr bool LangIsChinese(uint16_t languageId) {
    return languageId == NLP_LANG_CHINESE_SIMPLIFIED || languageId == NLP_LANG_CHINESE_TRADITIONAL;
}

constexpr bool LangIsCjk(uint16_t languageId) {
    return LangIsChinese(languageId) || languageId == NLP_LANG_JAPANESE || languageId == NLP_LANG_KOREAN;
}

constexpr bool LangIsEnglish(uint16_t languageId) {
    return languageId == NLP_LANG_US_ENGLISH || languageId == NLP_LANG_UK_ENGLISH ||
           languageId == NLP_LANG_AUSTRALIAN_ENGLISH;
}

}  // namespace nlp

#endif  // NLP_BASE_LANGUAGES_H
