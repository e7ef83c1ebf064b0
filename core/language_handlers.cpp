// The rows of the per-language token handler table. Language selection
// keeps the session's row index; the handlers themselves run during
// post-processing.
#include "core/language_handlers.h"

namespace nlp {

const uint16_t kLanguageHandlerIds[kLanguageHandlerRows] = {
    2168, 2511,  5991,  14122, 16072, 7013,  3820,  4365, 4714, 14034, 6754, 4841, 5942,
    8422, 8914,  9752,  9771,  7011,  16077, 14134, 15840, 17919, 6156, 18835, 4839, 19621,
    5997, 6011,  14032, 7012,  14138, 7029,  9789,  6009,  5992,  6153, kDefaultHandlerLanguage,
};

uint32_t TokHandlerIndex(uint16_t languageId) {
    uint32_t row = 0;
    while (kLanguageHandlerIds[row] != kDefaultHandlerLanguage && kLanguageHandlerIds[row] != languageId) ++row;
    return row;
}

}  // namespace nlp
