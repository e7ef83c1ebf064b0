// The per-language token handler table: a language id and a handler per
// row, and the handlers: each looks at the content class of the token and
// runs the recognisers and joiners of its language (tokenise/recognisers.h) in
// a fixed order, stopping at the first that answers other than
// NLP_RC_NO_MATCH. Language selection keeps the session's row index
// (TokHandlerIndex); TokPostProcess calls the row's handler
// (TokLanguageHandlerAt) on every text token of a sentence.
#include "tokenise/language_handlers.h"

#include <array>

#include "base/error.h"
#include "base/session.h"
#include "base/test_hooks.h"
#include "nlp.h"
#include "text/codepage.h"
#include "tokenise/post_process.h"
#include "tokenise/recognisers.h"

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

constexpr uint16_t kGermanNoNumbers = 4839;
constexpr uint16_t kPortugueseDictionaryJoin = 16072;

// The groups of content classes the handlers dispatch on.
enum class Group { Capitals, LettersDigits, Punctuation, LettersOther, DigitsOther, Mixed, Other };

constexpr Group GroupOf(uint16_t contentClass) {
    switch (contentClass) {
        case 2: return Group::Capitals;
        case 5: case 6: case 7: return Group::LettersDigits;
        case 8: return Group::Punctuation;
        case 9: case 10: case 11: return Group::LettersOther;
        case 12: return Group::DigitsOther;
        case 13: case 14: case 15: return Group::Mixed;
        default: return Group::Other;
    }
}

// Every handler that dispatches on the class (Handle) runs nothing for the
// classes of Group::Other: those are the classes TokIsHandledClass leaves
// out.
constexpr bool HandledClassesAreTheGroups() {
    for (uint16_t c = 0; c < 32; ++c) {
        if (TokIsHandledClass(c) != (GroupOf(c) != Group::Other)) return false;
    }
    return true;
}
static_assert(HandledClassesAreTheGroups(), "kTokHandledClasses and GroupOf disagree");

// What a handler works with for one token. The neighbours (the text tokens
// before and after it in the sentence) are found for punctuation only.
struct Visit {
    TokHandlerCall call;
    TokenId previous = 0;
    TokenId next = 0;
    Group group = {};
    uint16_t language = 0;
    uint8_t joins = 0;  // of punctuation, the joins it may begin (PunctuationJoins)
    NlpSession& session() const { return *call.session; }
    TokenId token() const { return *call.current; }
};

// Runs the steps in order while each answers NLP_RC_NO_MATCH.
template <typename... Steps>
uint16_t FirstOf(Steps... steps) {
    uint16_t status = NLP_RC_NO_MATCH;
    ((status == NLP_RC_NO_MATCH ? (status = steps(), 0) : 0), ...);
    return status;
}

}  // namespace

// The joins of punctuation a token may begin, as TokPunctuationJoins
// answers them: one bit a joiner.
constexpr uint8_t kJoinsHyphen = 1;
constexpr uint8_t kJoinsCent = 2;
constexpr uint8_t kJoinsApostrophe = 4;
constexpr uint8_t kJoinsSlash = 8;
constexpr uint8_t kJoinsAny = kJoinsHyphen | kJoinsCent | kJoinsApostrophe | kJoinsSlash;

namespace {

// The joins a token of character `symbol` may begin, besides the hyphen's.
uint8_t JoinsOfSymbol(uint16_t symbol) {
    if (symbol == kSymCent) return kJoinsCent;
    if (symbol == kSymApostrophe) return kJoinsApostrophe;
    return symbol == kSymSlash ? kJoinsSlash : 0;
}

// Which of the joins the handlers make of punctuation a punctuation token
// may begin. Each of them (the hyphen joiners, the cents, the apostrophe s
// and the slash compound) wants the token to be one character, a hyphen as
// TokCheckFinalMark tells it or a cent sign, apostrophe or slash, and
// answers NLP_RC_NO_MATCH, changing nothing, for any other; so any other
// punctuation token (most are commas and full stops) is answered without
// the joiners and their search for the neighbours, and a slash without the
// hyphen joiners. A simple token of one byte, or of one UCS-2 character, is
// told from its character as those checks tell it; any other token by the
// checks themselves.
uint8_t PunctuationJoins(const NlpSession& session, TokenRef node, TokenId token, TokenId last) {
    const CodePageSlot& page = *session.currentCodePage;  // TokPostProcess checked it and its tables
    if (!node.compound() && node.text() != nullptr && node.length() > 2) return 0;
    if (!node.compound() && node.text() != nullptr && node.length() == 1) {
        const uint8_t byte = node.text()[0];
        const bool wide = page.codePage == NLP_CCSID_UCS2 || (node.flags() & NLP_TOK_FLAG_TWO_BYTE) != 0;
        const uint8_t internal = page.toInternal[byte];
        if (!wide && (internal == kSymHyphenMinus || internal == kSymSoftHyphen)) return kJoinsAny;
        const uint8_t joins = JoinsOfSymbol(page.symbolTable[byte]);
        // A byte of two-byte text is offered to the hyphen joiners as well.
        return wide && joins != 0 ? static_cast<uint8_t>(joins | kJoinsHyphen) : joins;
    }
    if (!node.compound() && node.text() != nullptr && node.length() == 2 && page.codePage == NLP_CCSID_UCS2) {
        // One UCS-2 character: its internal code as the final-mark check
        // reads it, its symbol as the decoder does.
        const uint32_t code = static_cast<uint32_t>(node.text()[0]) << 8 | node.text()[1];
        const uint16_t marked = ChrGetSymbolCode(code, page.column);
        const uint16_t internal = marked < 256 ? marked : (marked == kSymbolApostrophe ? kInternalApostrophe : 0);
        if (internal == kSymHyphenMinus || internal == kSymSoftHyphen) return kJoinsAny;
        return JoinsOfSymbol(ChrGetSymbolCode(code, kUcs2Column));
    }
    uint8_t mark = 0;
    TokCheckFinalMark(session, token, last, nullptr, &mark);
    if (mark != 0) return kJoinsAny;
    if (!TokMayBeOneChar(session, token)) return 0;
    TokChar ch;
    bool one = false;
    if (!TokReadOneChar(session, token, &ch, &one)) return kJoinsAny;  // the joiners report it
    return one ? JoinsOfSymbol(ch.symbol) : 0;
}

}  // namespace

bool TokPunctuationMayJoin(const NlpSession& session, TokenRef node, TokenId token, TokenId last) {
    return PunctuationJoins(session, node, token, last) != 0;
}

namespace {

// Whether the punctuation token in the visit's slot (`node` its node) may
// begin one of the handlers' joins of punctuation (PunctuationJoins); when
// it may, the visit notes which, and its neighbours, the text tokens before
// and after it in the sentence, are found for the joiners. Only those
// joiners look at the neighbours: the other groups are spared the two walks.
bool FindNeighbours(TokenRef node, Visit* visit) {
    const TokHandlerCall& call = visit->call;
    const NlpSession& session = *call.session;
    visit->joins = PunctuationJoins(session, node, *call.current, *call.last);
    if (visit->joins == 0) return false;
    visit->previous = TokPrevTextToken(session, *call.current, *call.first);
    visit->next = TokNextTextToken(session, *call.current, *call.last);
    return true;
}

// Finds the neighbours and the class, then runs `body` under the guard that
// turns a heap failure into NLP_RC_NO_MEMORY.
template <typename Body>
uint16_t Handle(TokenId* current, TokenId* first, TokenId* last, uint32_t row, TokHandlerContext& context,
                NlpSession& session, Body body) {
    return GuardCall([&]() -> uint16_t {
        const TokenRef node = TokView::TokenOf(session, *current);
        if (!node) return NLP_RC_BAD_TOKEN;
        Visit visit{TokHandlerCall{current, first, last, row, &context, &session}, 0, 0, GroupOf(node.contentClass()),
                    TokLanguageIdAt(row)};
        if (visit.group == Group::Punctuation && !FindNeighbours(node, &visit)) return NLP_RC_NO_MATCH;
        return body(visit);
    });
}

uint16_t Roman(const Visit& v) { return TokRecogniseRoman(v.session(), v.token()); }
uint16_t Ordinal(const Visit& v) { return TokRecogniseOrdinal(v.session(), v.token()); }
uint16_t Hyphens(const Visit& v) { return TokJoinHyphenated(v.call, v.previous, v.next); }
uint16_t PlainHyphens(const Visit& v) { return TokJoinHyphenatedPlain(v.call, v.previous); }
uint16_t PointNumber(const Visit& v) { return TokRecogniseNumberToken(v.session(), v.token(), kSymFullStop, kSymComma); }
uint16_t CommaNumber(const Visit& v) { return TokRecogniseNumberToken(v.session(), v.token(), kSymComma, kSymFullStop); }

// The United States recognisers of digits with other characters, in turn
// while each answers NLP_RC_NO_MATCH, on the token's characters read once:
// none of them changes the text of a token it answers NLP_RC_NO_MATCH for.
// The time of day is also tried after a telephone number, on the token's
// text read again (the area code may have joined it).
uint16_t UsDigitsOther(const Visit& v) {
    NlpSession& session = v.session();
    const TokenId token = v.token();
    TokText text;
    if (!TokReadChars(session, token, &text)) return NLP_RC_BAD_TOKEN;
    return FirstOf([&] { return TokRecogniseDateIn(session, token, text); },
                   [&] {
                       const uint16_t phone = TokRecognisePhoneIn(session, v.call.current, *v.call.first, v.call.last, text);
                       if (phone != NLP_RC_OK && phone != NLP_RC_NO_MATCH) return phone;
                       const uint16_t time = phone == NLP_RC_NO_MATCH ? TokRecogniseTimeIn(session, token, text)
                                                                      : TokRecogniseTime(session, v.token());
                       return phone == NLP_RC_OK && time == NLP_RC_NO_MATCH ? phone : time;
                   },
                   [&] { return TokRecogniseNumberTokenIn(session, token, text, kSymFullStop, kSymComma); },
                   [&] { return TokRecogniseDollarsIn(session, token, text); });
}

// English's joins of punctuation, in turn while each answers
// NLP_RC_NO_MATCH; `made` carries a slash compound from the join of one of
// its slashes to the next.
uint16_t EnglishPunctuation(const Visit& v, bool unitedStates, TokSlashCompound* made) {
    constexpr uint16_t kNoMatch = NLP_RC_NO_MATCH;
    return FirstOf([&] { return (v.joins & kJoinsHyphen) != 0 ? Hyphens(v) : kNoMatch; },
                   [&] {
                       return unitedStates && (v.joins & kJoinsCent) != 0
                                  ? TokRecogniseCents(v.session(), v.call.current, v.previous, v.call.last)
                                  : kNoMatch;
                   },
                   [&] {
                       return (v.joins & kJoinsApostrophe) != 0 ? TokJoinApostropheS(v.call, v.previous, v.next)
                                                                : kNoMatch;
                   },
                   [&] {
                       return (v.joins & kJoinsSlash) != 0 ? TokJoinSlashCompound(v.call, v.previous, v.next, made)
                                                           : kNoMatch;
                   });
}

// English's joins of punctuation on the token and, when they made a slash
// compound, on each punctuation token that follows the compound directly,
// as the walk of TokPostProcess reaches it next: the same joins in the same
// order (a walk's visit of the next token), with the compound in hand for
// the join of its next slash. Only under the row's own handler, which is
// the one the walk calls; under one a test put in the walk reaches each
// token itself. Any other token after the compound is left to the walk.
uint16_t EnglishPunctuationRun(const Visit& v, bool unitedStates) {
    TokSlashCompound made;
    uint16_t status = EnglishPunctuation(v, unitedStates, &made);
    if (status != NLP_RC_OK || made.token == 0 || !TokHandlerDispatchesOnClass(v.call.row)) return status;
    const NlpSession& session = v.session();
    for (uint32_t steps = 0; steps < kTokMaxNodes; ++steps) {
        const TokenId compound = *v.call.current;
        if (compound != made.token || compound == *v.call.last) return NLP_RC_OK;
        TokenId token = TokChainNext(session, compound);
        const TokenRef node = TokView::TokenOf(session, token);
        if (token == 0 || !node || node.kind() != NLP_TOK_KIND_TEXT ||
            GroupOf(node.contentClass()) != Group::Punctuation) {
            return NLP_RC_OK;
        }
        Visit next{v};
        next.call.current = &token;
        if (!FindNeighbours(node, &next)) return NLP_RC_OK;
        status = EnglishPunctuation(next, unitedStates, &made);
        if (status == NLP_RC_NO_MATCH) return NLP_RC_OK;
        *v.call.current = token;
        if (status != NLP_RC_OK) return status;
    }
    return NLP_RC_OK;
}

// The English classes shared by the United States and British handlers.
uint16_t English(const Visit& v, bool unitedStates) {
    switch (v.group) {
        case Group::Capitals:
            return Roman(v);
        case Group::LettersDigits:
            return Ordinal(v);
        case Group::Punctuation:
            return EnglishPunctuationRun(v, unitedStates);
        case Group::LettersOther:
            return TokSplitContraction(v.call);
        case Group::DigitsOther:
            return unitedStates ? UsDigitsOther(v) : PointNumber(v);
        case Group::Mixed:
            return FirstOf([&] { return Ordinal(v); }, [&] { return TokSplitContraction(v.call); });
        default:
            return NLP_RC_NO_MATCH;
    }
}

// Roman numerals, a joiner for punctuation, and optionally numbers and
// elisions: the handlers of the other languages.
uint16_t Continental(const Visit& v, uint16_t (*join)(const Visit&), uint16_t (*number)(const Visit&),
                     uint16_t (*elision)(const TokHandlerCall&)) {
    switch (v.group) {
        case Group::Capitals:
            return Roman(v);
        case Group::Punctuation:
            return join(v);
        case Group::DigitsOther:
            return number != nullptr ? number(v) : static_cast<uint16_t>(NLP_RC_NO_MATCH);
        case Group::LettersOther:
        case Group::Mixed:
            return elision != nullptr ? elision(v.call) : static_cast<uint16_t>(NLP_RC_NO_MATCH);
        default:
            return NLP_RC_NO_MATCH;
    }
}

}  // namespace

#define NLP_HANDLER(name, body)                                                                                \
    uint16_t name(TokenId* current, TokenId* first, TokenId* last, uint32_t row, TokHandlerContext& context, \
                  NlpSession& session) {                                                                       \
        return Handle(current, first, last, row, context, session, [&](const Visit& v) { return body; });     \
    }

NLP_HANDLER(TokHandleUsEnglish, English(v, true))
NLP_HANDLER(TokHandleBritishEnglish, English(v, false))
NLP_HANDLER(TokHandleCommaDecimal, Continental(v, Hyphens, CommaNumber, nullptr))
NLP_HANDLER(TokHandleGerman,
            Continental(v, Hyphens, v.language == kGermanNoNumbers ? nullptr : CommaNumber, nullptr))
NLP_HANDLER(TokHandleWordsOnly, Continental(v, Hyphens, nullptr, nullptr))
NLP_HANDLER(TokHandlePortuguese,
            Continental(v, v.language == kPortugueseDictionaryJoin ? Hyphens : PlainHyphens, CommaNumber, nullptr))
NLP_HANDLER(TokHandleFrench, Continental(v, Hyphens, nullptr, TokSplitElisionFrench))
NLP_HANDLER(TokHandleCatalan, Continental(v, Hyphens, CommaNumber, TokSplitElisionCatalan))
NLP_HANDLER(TokHandleItalian, Continental(v, PlainHyphens, CommaNumber, TokSplitElisionItalian))

#undef NLP_HANDLER

namespace {

// The handler of each row, in the order of kLanguageHandlerIds.
constexpr std::array<TokLanguageHandler, kLanguageHandlerRows> kRowHandlers = {
    TokHandleWordsOnly,  // 2168
    TokHandleNone,  // 2511
    TokHandleBritishEnglish,  // 5991
    TokHandleCommaDecimal,  // 14122
    TokHandlePortuguese,  // 16072
    TokHandleFrench,  // 7013
    TokHandleCatalan,  // 3820
    TokHandleNone,  // 4365
    TokHandleCommaDecimal,  // 4714
    TokHandleCommaDecimal,  // 14034
    TokHandleWordsOnly,  // 6754
    TokHandleGerman,  // 4841
    TokHandleNone,  // 5942
    TokHandleNone,  // 8422
    TokHandleNone,  // 8914
    TokHandleCommaDecimal,  // 9752
    TokHandleItalian,  // 9771
    TokHandleFrench,  // 7011
    TokHandlePortuguese,  // 16077
    TokHandleCommaDecimal,  // 14134
    TokHandleNone,  // 15840
    TokHandleNone,  // 17919
    TokHandleCommaDecimal,  // 6156
    TokHandleWordsOnly,  // 18835
    TokHandleGerman,  // 4839
    TokHandleNone,  // 19621
    TokHandleBritishEnglish,  // 5997
    TokHandleUsEnglish,  // 6011
    TokHandleCommaDecimal,  // 14032
    TokHandleFrench,  // 7012
    TokHandleCommaDecimal,  // 14138
    TokHandleFrench,  // 7029
    TokHandleItalian,  // 9789
    TokHandleBritishEnglish,  // 6009
    TokHandleBritishEnglish,  // 5992
    TokHandleCommaDecimal,  // 6153
    TokHandleNone,  // 37, every other language
};

// The table in use: kRowHandlers, unless a test put another handler in.
NLP_TEST_WRITABLE std::array<TokLanguageHandler, kLanguageHandlerRows> gRowHandlers = kRowHandlers;

}  // namespace

TokLanguageHandler TokLanguageHandlerAt(uint32_t row) {
    return gRowHandlers[row < kLanguageHandlerRows ? row : kLanguageHandlerRows - 1];
}

uint16_t TokLanguageIdAt(uint32_t row) {
    return kLanguageHandlerIds[row < kLanguageHandlerRows ? row : kLanguageHandlerRows - 1];
}

bool TokHandlerDispatchesOnClass(uint32_t row) {
    const size_t at = row < kLanguageHandlerRows ? row : kLanguageHandlerRows - 1;
    return gRowHandlers[at] == kRowHandlers[at] && kRowHandlers[at] != TokHandleNone;
}

#ifdef NLP_TEST_HOOKS
TokLanguageHandler TokSetLanguageHandlerForTest(uint32_t row, TokLanguageHandler handler) {
    if (row >= kLanguageHandlerRows) return nullptr;
    TokLanguageHandler previous = gRowHandlers[row];
    gRowHandlers[row] = handler != nullptr ? handler : kRowHandlers[row];
    return previous;
}

void TokResetLanguageHandlersForTest() { gRowHandlers = kRowHandlers; }
#endif

}  // namespace nlp
