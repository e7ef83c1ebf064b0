// The per-language token handler table: a language id and a handler per
// row. Language selection keeps the session's row index (TokHandlerIndex);
// TokPostProcess calls the row's handler (TokLanguageHandlerAt). Every row
// is served by the default handler until its language's handler is built.
#include "core/language_handlers.h"

#include <array>

#include "nlp.h"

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

uint16_t TokHandleNone(TokenId*, TokenId*, TokenId*, uint32_t, TokHandlerContext&, NlpSession&) {
    return NLP_RC_NO_HANDLER;
}

namespace {

// The handler of each row, in the order of kLanguageHandlerIds.
constexpr std::array<TokLanguageHandler, kLanguageHandlerRows> kRowHandlers = {
    TokHandleNone,  // 2168
    TokHandleNone,  // 2511
    TokHandleNone,  // 5991
    TokHandleNone,  // 14122
    TokHandleNone,  // 16072
    TokHandleNone,  // 7013
    TokHandleNone,  // 3820
    TokHandleNone,  // 4365
    TokHandleNone,  // 4714
    TokHandleNone,  // 14034
    TokHandleNone,  // 6754
    TokHandleNone,  // 4841
    TokHandleNone,  // 5942
    TokHandleNone,  // 8422
    TokHandleNone,  // 8914
    TokHandleNone,  // 9752
    TokHandleNone,  // 9771
    TokHandleNone,  // 7011
    TokHandleNone,  // 16077
    TokHandleNone,  // 14134
    TokHandleNone,  // 15840
    TokHandleNone,  // 17919
    TokHandleNone,  // 6156
    TokHandleNone,  // 18835
    TokHandleNone,  // 4839
    TokHandleNone,  // 19621
    TokHandleNone,  // 5997
    TokHandleNone,  // 6011
    TokHandleNone,  // 14032
    TokHandleNone,  // 7012
    TokHandleNone,  // 14138
    TokHandleNone,  // 7029
    TokHandleNone,  // 9789
    TokHandleNone,  // 6009
    TokHandleNone,  // 5992
    TokHandleNone,  // 6153
    TokHandleNone,  // 37, every other language
};

// The table in use: kRowHandlers, unless a test put another handler in.
std::array<TokLanguageHandler, kLanguageHandlerRows> gRowHandlers = kRowHandlers;

}  // namespace

TokLanguageHandler TokLanguageHandlerAt(uint32_t row) {
    return gRowHandlers[row < kLanguageHandlerRows ? row : kLanguageHandlerRows - 1];
}

TokLanguageHandler TokSetLanguageHandlerForTest(uint32_t row, TokLanguageHandler handler) {
    if (row >= kLanguageHandlerRows) return nullptr;
    TokLanguageHandler previous = gRowHandlers[row];
    gRowHandlers[row] = handler != nullptr ? handler : kRowHandlers[row];
    return previous;
}

void TokResetLanguageHandlersForTest() { gRowHandlers = kRowHandlers; }

}  // namespace nlp
