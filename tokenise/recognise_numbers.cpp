// The number, money-amount, ordinal and Roman-numeral recognisers, run by
// the language handlers (tokenise/language_handlers.cpp) on single tokens and,
// for an amount with a cent sign, on a number and the sign after it. See
// tokenise/recognisers.h for what they answer.
#include <array>
#include <vector>

#include "base/session.h"
#include "text/codepage.h"
#include "tokenise/post_process.h"
#include "tokenise/recognisers.h"
#include "tokens/token_properties.h"

namespace nlp {

namespace {

uintptr_t Value(uint32_t n) { return static_cast<uintptr_t>(n & 0xFFFF); }

// Date properties a number loses when it becomes an amount.
constexpr uint16_t kDateCodes[] = {NLP_TPROP_DATE,    NLP_TPROP_DATE_SPARE, NLP_TPROP_YEAR_LEN,  NLP_TPROP_YEAR_POS,
                                   NLP_TPROP_BAD_DAY, NLP_TPROP_DAY_LEN,    NLP_TPROP_DAY_POS,   NLP_TPROP_BAD_MONTH,
                                   NLP_TPROP_MONTH_LEN, NLP_TPROP_MONTH_POS};

// The properties of the number rule, in the order it adds them.
uint16_t ApplyNumber(const TokNumberScan& scan, uint32_t positionBase, TokPropertyLog& log) {
    uint16_t status = NLP_RC_OK;
    auto add = [&](uint16_t code, uintptr_t value) {
        if (status == NLP_RC_OK) status = log.AddIfAbsent(code, value);
    };
    if (scan.digitsOnly) {
        add(NLP_TPROP_NUMBER, kTPropFlag);
        add(NLP_TPROP_GROUPS, kTPropPlainDigitGroups);
        return status;
    }
    add(NLP_TPROP_NUMBER, kTPropFlag);
    if (scan.decimalPos != 0) add(NLP_TPROP_DECIMAL_POS, Value(scan.decimalPos + positionBase));
    add(NLP_TPROP_GROUPS, Value(scan.groups));
    if (scan.badGrouping) add(NLP_TPROP_BAD_GROUPING, kTPropFlag);
    if (scan.range) add(NLP_TPROP_RANGE, kTPropFlag);
    return status;
}

// One part of the number rule: characters [begin, end) read from the last
// to the first, up to a hyphen-minus. *hyphen := the hyphen's index, or `end`
// when the part runs to `begin`.
uint16_t ScanPart(const TokText& text, size_t begin, size_t end, uint16_t decimalMark, uint16_t groupMark,
                  TokNumberScan* scan, size_t* hyphen) {
    *scan = TokNumberScan{};
    *hyphen = end;
    if (begin >= end) return NLP_RC_NO_MATCH;
    const uint32_t startByte = text.chars[begin].offset;
    uint32_t run = 0;           // digits since the last mark
    uint32_t groupMarks = 0;    // group marks of the current part
    uint32_t parts = 1;
    bool groupSeen = false;
    bool decimalSeen = false;
    for (size_t i = end; i-- > begin;) {
        const TokChar& ch = text.chars[i];
        const bool firstChar = i == begin;
        const bool lastChar = i + 1 == end;
        if (ch.cls == kChLower || ch.cls == kChUpper) return NLP_RC_NO_MATCH;
        if (ch.cls == kChDigit) {
            ++run;
        } else if (ch.symbol == decimalMark) {
            if (decimalSeen || (groupMarks > 0 && run != 3)) scan->badGrouping = true;
            if (!decimalSeen) scan->decimalPos = ch.offset - startByte + 1;
            decimalSeen = true;
            parts = groupMarks + 1;
            groupMarks = 0;
            run = 0;
        } else if (ch.symbol == groupMark) {
            if (!firstChar) ++groupMarks;
            if (run != 3 || firstChar || lastChar) scan->badGrouping = true;
            groupSeen = true;
            run = 0;
        } else if (ch.symbol == kSymHyphenMinus) {
            scan->range = true;
            *hyphen = i;
            break;
        } else {
            return NLP_RC_NO_MATCH;
        }
    }
    const size_t count = end - begin;
    scan->digitsOnly = !scan->range && run == count;
    if (!scan->range && !scan->digitsOnly && groupSeen && run >= 4) scan->badGrouping = true;
    scan->groups = (scan->decimalPos > 1 ? 1 : 0) + parts + groupMarks;
    return NLP_RC_OK;
}

}  // namespace

uint16_t TokScanNumber(const TokText& text, size_t begin, size_t end, uint16_t decimalMark, uint16_t groupMark,
                       uint32_t positionBase, TokPropertyLog& log, TokNumberScan* scan) {
    // A range: the text left of a hyphen-minus is a number on its own, read
    // by the same rule, and gives the token its properties first (the
    // leftmost part first). The parts are read one after another from the
    // right, so that a long chain of ranges costs no depth.
    size_t hyphen = end;
    uint16_t status = ScanPart(text, begin, end, decimalMark, groupMark, scan, &hyphen);
    if (status != NLP_RC_OK) return status;
    std::vector<TokNumberScan> lefts;   // the parts left of the last one, rightmost first
    for (bool more = scan->range; more;) {
        TokNumberScan left;
        status = ScanPart(text, begin, hyphen, decimalMark, groupMark, &left, &hyphen);
        if (status != NLP_RC_OK) return status;
        lefts.push_back(left);
        more = left.range;
    }
    for (auto it = lefts.rbegin(); it != lefts.rend(); ++it) {
        status = ApplyNumber(*it, positionBase, log);
        if (status != NLP_RC_OK) return status;
    }
    return NLP_RC_OK;
}

uint16_t TokRecogniseNumber(NlpSession& session, TokenId token, const TokText& text, size_t begin, size_t end,
                            uint16_t decimalMark, uint16_t groupMark, TokPropertyLog& log, TokNumberScan* out) {
    if (end == 0) end = text.chars.size();
    const uint32_t positionBase = begin < text.chars.size() ? text.chars[begin].offset : 0;
    TokNumberScan scan;
    uint16_t status = TokScanNumber(text, begin, end, decimalMark, groupMark, positionBase, log, &scan);
    if (status == NLP_RC_OK) status = ApplyNumber(scan, positionBase, log);
    if (status != NLP_RC_OK) {
        log.Rollback();
        return status;
    }
    if (out != nullptr) *out = scan;
    return NLP_RC_OK;
}

uint16_t TokRecogniseNumberToken(NlpSession& session, TokenId token, uint16_t decimalMark, uint16_t groupMark) {
    TokText text;
    if (!TokReadChars(session, token, &text)) return NLP_RC_BAD_TOKEN;
    return TokRecogniseNumberTokenIn(session, token, text, decimalMark, groupMark);
}

uint16_t TokRecogniseNumberTokenIn(NlpSession& session, TokenId token, const TokText& text, uint16_t decimalMark,
                                   uint16_t groupMark) {
    TokPropertyLog log(session, token);
    return TokRecogniseNumber(session, token, text, 0, 0, decimalMark, groupMark, log);
}

uint16_t TokRecogniseDollars(NlpSession& session, TokenId token) {
    TokText text;
    if (!TokReadChars(session, token, &text)) return NLP_RC_BAD_TOKEN;
    return TokRecogniseDollarsIn(session, token, text);
}

uint16_t TokRecogniseDollarsIn(NlpSession& session, TokenId token, const TokText& text) {
    if (text.chars.size() < 2 || text.Symbol(0) != kSymDollar) return NLP_RC_NO_MATCH;
    TokPropertyLog log(session, token);
    TokNumberScan scan;
    uint16_t status = TokRecogniseNumber(session, token, text, 1, text.chars.size(), kSymFullStop, kSymComma, log,
                                         &scan);
    if (status != NLP_RC_OK) return status;
    auto fail = [&](uint16_t error) {
        log.Rollback();
        return error;
    };
    if (scan.decimalPos != 0) {
        // The decimal position counts from the dollar sign; the cents are
        // the characters after the mark.
        const uint32_t markByte = scan.decimalPos - 1 + text.chars[1].offset;
        size_t mark = 1;
        while (mark < text.chars.size() && text.chars[mark].offset != markByte) ++mark;
        const size_t after = text.chars.size() - mark - 1;
        if (mark == 1 || after != 2) {
            status = log.Add(NLP_TPROP_ODD_CENTS, kTPropFlag);
            if (status != NLP_RC_OK) return fail(status);
        }
    }
    status = log.Add(NLP_TPROP_DOLLARS, kTPropFlag);
    if (status == NLP_RC_OK) status = log.Add(NLP_TPROP_AMOUNT, kTPropFlag);
    return status == NLP_RC_OK ? NLP_RC_OK : fail(status);
}

uint16_t TokRecogniseCents(NlpSession& session, TokenId* current, TokenId previous, TokenId* last) {
    if (!TokMayBeOneChar(session, *current)) return NLP_RC_NO_MATCH;
    TokChar sign;
    bool one = false;
    if (!TokReadOneChar(session, *current, &sign, &one)) return NLP_RC_BAD_TOKEN;
    if (!one || sign.symbol != kSymCent) return NLP_RC_NO_MATCH;
    if (previous == 0 || TokChainPrev(session, *current) != previous) return NLP_RC_NO_MATCH;
    TokenNode number;
    if (!TokLoad(session, previous, &number)) return NLP_RC_BAD_TOKEN;
    const bool digits = number.contentClass == kChDigit;
    const bool marked = number.contentClass == (kChDigit | kChOther) && TokHasProperty(session, previous, NLP_TPROP_NUMBER);
    if (!digits && !marked) return NLP_RC_NO_MATCH;
    if (TokHasProperty(session, previous, NLP_TPROP_DATE)) {
        TokRemoveCodes(session, previous, kDateCodes, std::size(kDateCodes));
    }
    const bool spaced = number.trailingBlanks != 0;
    TokenId joined = 0;
    uint16_t status = TokJoinRange(session, previous, *current, &joined, last);
    if (status != NLP_RC_OK) return status;
    *current = joined;
    TokPropertyLog log(session, joined);
    status = log.Add(NLP_TPROP_AMOUNT, kTPropFlag);
    if (status == NLP_RC_OK) status = log.Add(NLP_TPROP_CENTS, kTPropFlag);
    if (status == NLP_RC_OK && spaced) status = log.Add(NLP_TPROP_SPACED_SIGN, kTPropFlag);
    return status;
}

uint16_t TokRecogniseOrdinal(NlpSession& session, TokenId token) {
    TokText text;
    if (!TokReadChars(session, token, &text)) return NLP_RC_BAD_TOKEN;
    const size_t n = text.chars.size();
    if (n < 2) return NLP_RC_NO_MATCH;

    // The suffix: d, h or t, after a digit (one letter) or after t, r, s, n.
    const uint16_t lastLetter = text.Lower(n - 1);
    if (!text.IsLetter(n - 1) ||
        (lastLetter != kLetterD && lastLetter != kLetterH && lastLetter != kLetterT)) {
        return NLP_RC_NO_MATCH;
    }
    const uint16_t before = text.Lower(n - 2);
    size_t suffix;
    if (text.IsDigit(n - 2)) {
        suffix = 1;
    } else if (text.IsLetter(n - 2) &&
               (before == kLetterT || before == kLetterR || before == kLetterS || before == kLetterN)) {
        suffix = 2;
    } else {
        return NLP_RC_NO_MATCH;
    }
    if (n <= suffix) return NLP_RC_NO_MATCH;
    const size_t numberEnd = n - suffix;

    TokPropertyLog log(session, token);
    TokNumberScan scan;
    uint16_t status = TokRecogniseNumber(session, token, text, 0, numberEnd, kSymFullStop, kSymComma, log, &scan);
    if (status != NLP_RC_OK) return status;
    bool wrong = scan.badGrouping;

    const size_t d = numberEnd - 1;
    if (!text.IsDigit(d)) {
        log.Rollback();
        return NLP_RC_NO_MATCH;
    }
    const uint32_t digit = text.Symbol(d) - kSymDigitZero;
    const uint32_t numberBytes = text.chars[numberEnd].offset;
    long tensAt = static_cast<long>(d) - 1;
    if (numberEnd >= 4 && d >= 1 && text.Symbol(d - 1) == kSymHyphenMinus) {
        if (d < 2 || !text.IsDigit(d - 2)) {
            log.Rollback();
            return NLP_RC_NO_MATCH;
        }
        if (static_cast<uint32_t>(text.Symbol(d - 2) - kSymDigitZero) >= digit) wrong = true;
        tensAt = static_cast<long>(d) - 3;
    }
    const bool tensOne = tensAt >= 0 && text.IsDigit(static_cast<size_t>(tensAt)) &&
                         text.Symbol(static_cast<size_t>(tensAt)) == kSymDigitZero + 1;

    const uint16_t first = suffix == 2 ? text.Lower(n - 2) : 0;
    if (suffix == 1 && lastLetter != kLetterD) {
        log.Rollback();
        return NLP_RC_NO_MATCH;
    }
    auto is = [&](uint16_t a, uint16_t b) { return suffix == 2 && first == a && lastLetter == b; };
    bool fits;
    if (tensOne) {
        fits = is(kLetterT, kLetterH);
    } else if (digit == 1) {
        fits = is(kLetterS, kLetterT);
    } else if (digit == 2) {
        fits = is(kLetterN, kLetterD) || suffix == 1;
    } else if (digit == 3) {
        fits = is(kLetterR, kLetterD) || suffix == 1;
    } else {
        fits = is(kLetterT, kLetterH);
    }
    if (!fits) wrong = true;

    status = log.Add(NLP_TPROP_ORDINAL, kTPropFlag);
    if (status == NLP_RC_OK) status = log.Add(NLP_TPROP_ORDINAL_DIGITS, Value(numberBytes));
    if (status == NLP_RC_OK && suffix == 1) status = log.Add(NLP_TPROP_SHORT_ORDINAL, kTPropFlag);
    if (status == NLP_RC_OK && wrong) status = log.Add(NLP_TPROP_BAD_ORDINAL, kTPropFlag);
    if (status != NLP_RC_OK) log.Rollback();
    return status;
}

namespace {

constexpr int kReject = -1;

// One move of the Roman-numeral machine (read from the last letter).
int RomanMove(uint16_t letter, int s) {
    switch (letter) {
        case 'I' - 'A' + 1:
            if (s == 0) return 1;
            if (s == 1) return 2;
            if (s == 2) return 3;
            if (s == 5 || s == 6) return 4;
            return kReject;
        case 'V' - 'A' + 1:
            if (s == 0) return 5;
            if (s >= 1 && s <= 3) return 4;
            return kReject;
        case 'X' - 'A' + 1:
            if (s == 0) return 6;
            if (s >= 1 && s <= 5) return 9;
            if (s == 6 || s == 9) return 8;
            if (s == 7 || s == 13) return 11;
            if (s == 8) return 10;
            return kReject;
        case 'L' - 'A' + 1:
            if (s < 6) return 7;
            if (s == 6 || s == 8 || s == 9 || s == 10) return 11;
            return kReject;
        case 'C' - 'A' + 1:
            if (s < 6) return 13;
            if (s >= 6 && s <= 11) return 12;
            if (s == 12 || s == 13) return 14;
            if (s == 14) return 15;
            if (s == 16 || s == 17) return 18;
            return kReject;
        case 'D' - 'A' + 1:
            if (s < 12) return 16;
            if (s <= 15) return 18;
            return kReject;
        case 'M' - 'A' + 1:
            return s < 12 ? 17 : 18;
        default:
            return kReject;
    }
}

// One symbol of a numeral read from its last letter: the next state, or
// kReject.
int RomanStep(uint16_t symbol, int state) {
    if (symbol <= kCapitalOffset || symbol > kCapitalOffset + 26) return kReject;
    return RomanMove(static_cast<uint16_t>(symbol - kCapitalOffset), state);
}

// Reads a simple token's characters from its last to its first where they
// lie, when each is one byte (single-byte text without a lead byte in it)
// or each two (UCS-2): visit(symbol) while it answers true, the symbols as
// TokReadChars decodes them. False, with nothing read, for text of another
// kind.
template <typename Visit>
bool ReadSymbolsBackwards(const NlpSession& session, TokenRef node, Visit visit) {
    const CodePageSlot* page = session.currentCodePage;
    if (page == nullptr || page->classTable == nullptr || page->symbolTable == nullptr) return false;
    const uint8_t* text = node.text();
    const uint32_t length = node.length();
    if (page->codePage == NLP_CCSID_UCS2) {
        if (length % 2 != 0) return false;
        for (uint32_t i = length; i > 0; i -= 2) {
            if (!visit(ChrGetSymbolCode(static_cast<uint32_t>(text[i - 2]) << 8 | text[i - 1], kUcs2Column))) break;
        }
        return true;
    }
    if ((node.flags() & NLP_TOK_FLAG_TWO_BYTE) != 0) return false;
    for (uint32_t i = 0; i < length; ++i) {
        if (IsLeadByteOf(page->classTable, text[i])) return false;
    }
    for (uint32_t i = length; i-- > 0;) {
        if (!visit(page->symbolTable[text[i]])) break;
    }
    return true;
}

}  // namespace

uint16_t TokRecogniseRoman(NlpSession& session, TokenId token) {
    // Most words of capitals are no numerals, which their last letter tells:
    // a simple token is read from its end where it lies.
    const TokenRef node = TokView::TokenOf(session, token);
    int state = 0;
    const bool inPlace = node && !node.compound() && node.text() != nullptr && node.length() != 0 &&
                         ReadSymbolsBackwards(session, node, [&](uint16_t symbol) {
                             state = RomanStep(symbol, state);
                             return state != kReject;
                         });
    if (!inPlace) {
        TokText text;
        if (!TokReadChars(session, token, &text)) return NLP_RC_BAD_TOKEN;
        if (text.chars.empty()) return NLP_RC_NO_MATCH;
        for (size_t i = text.chars.size(); i-- > 0 && state != kReject;) state = RomanStep(text.Symbol(i), state);
    }
    if (state == kReject) return NLP_RC_NO_MATCH;
    return TokAddProperty(session, token, NLP_TPROP_ROMAN, kTPropFlag, kTokAddFirst);
}

}  // namespace nlp
