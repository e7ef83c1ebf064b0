// The date, telephone-number and time-of-day recognisers that the United
// States English handler (tokenise/language_handlers.cpp) runs on tokens of
// digits with punctuation, before the number recogniser. Fields are marked
// by 1-based byte positions and byte lengths in the token's text, so a
// UCS-2 text is read like a single-byte one and reported in its own bytes.
#include <array>

#include "base/session.h"
#include "tokenise/recognisers.h"
#include "tokens/token_properties.h"

namespace nlp {

namespace {

// Positions and lengths are kept to their low 16 bits before they are stored as property values.
uintptr_t Value(uint32_t n) { return static_cast<uintptr_t>(n & 0xFFFF); }

// A field of characters [begin, end) of a text.
struct Field {
    // Both bounds are character indexes into text.chars. Byte offsets appear only when Position or
    // Length is asked for.
    size_t begin = 0;
    size_t end = 0;
    bool present = false;
    // In UCS-2 text, characters [3, 5) start at byte offset 6, so the position is 7 and the length
    // 4.
    uint32_t Position(const TokText& text) const { return text.chars[begin].offset + 1; }
    // Needs a field of at least one character, because it reads the character at end - 1. It
    // measures up to the end of that character, so the last one's width counts too.
    uint32_t Length(const TokText& text) const {
        const TokChar& last = text.chars[end - 1];
        return last.offset + last.width - text.chars[begin].offset;
    }
    size_t Count() const { return end - begin; }
};

// An empty range is not a number: it answers false, so a field without characters fails the
// caller's test.
bool AllDigits(const TokText& text, size_t begin, size_t end) {
    if (begin >= end) return false;
    for (size_t i = begin; i < end; ++i) {
        if (!text.IsDigit(i)) return false;
    }
    return true;
}

// Call it only on a range already known to hold digits. It has no overflow check; the callers here
// pass at most two digits.
uint32_t DigitValue(const TokText& text, const Field& field) {
    uint32_t value = 0;
    for (size_t i = field.begin; i < field.end; ++i) value = value * 10 + (text.Symbol(i) - kSymDigitZero);
    return value;
}

// Date layouts: by text length (in characters), the separator places tried
// in order, and whether the fields are month-day (with a year after a
// second separator).
struct Layout {
    // Length of the whole text in characters. The two places below are character indexes, so
    // `first` is also the number of month digits.
    uint8_t length = 0;
    uint8_t first = 0;
    uint8_t second = 0;  // 0: one separator
};
// The rows allow one or two digits for month and day, and two or four for a year after a second
// separator. {8, 2, 5} is 12/31/99 and {8, 1, 3} is 1/2/1999, so length alone does not choose the
// row.
constexpr Layout kDateLayouts[] = {
    {3, 1, 0}, {4, 1, 0}, {4, 2, 0}, {5, 2, 0}, {6, 1, 3}, {7, 1, 4}, {7, 2, 4},
    {8, 2, 5}, {8, 1, 3}, {9, 1, 4}, {9, 2, 4}, {10, 2, 5},
};

bool IsDateSeparator(uint16_t symbol) { return symbol == kSymSlash || symbol == kSymHyphenMinus; }

}  // namespace

uint16_t TokRecogniseDate(NlpSession& session, TokenId token) {
    TokText text;
    if (!TokReadChars(session, token, &text)) return NLP_RC_BAD_TOKEN;
    return TokRecogniseDateIn(session, token, text);
}

// Fits the separators to a layout first, then checks the digits, then records the fields.
// NLP_RC_NO_MATCH can also come back with date properties left on the token, as for 10-12.
uint16_t TokRecogniseDateIn(NlpSession& session, TokenId token, const TokText& text) {
    const size_t n = text.chars.size();
    // These are the shortest and longest lengths in kDateLayouts.
    if (n < 3 || n > 10) return NLP_RC_NO_MATCH;
    std::array<size_t, 3> separators{};
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!IsDateSeparator(text.Symbol(i))) continue;
        if (count == 2) return NLP_RC_NO_MATCH;
        separators[count++] = i;
    }
    // Two separators must be the same symbol: 1/2-99 is no date.
    if (count == 0 || (count == 2 && text.Symbol(separators[0]) != text.Symbol(separators[1]))) {
        return NLP_RC_NO_MATCH;
    }
    const Layout* layout = nullptr;
    for (const Layout& row : kDateLayouts) {
        if (row.length != n || row.first != separators[0]) continue;
        // The row must agree on the number of separators as well as their places, so 12/1999 does
        // not match the seven-character row {7, 2, 4}.
        if ((row.second == 0) != (count == 1) || (count == 2 && row.second != separators[1])) continue;
        layout = &row;
        break;
    }
    if (layout == nullptr) return NLP_RC_NO_MATCH;

    Field month{0, layout->first, true};
    // With one separator the second field runs to the end of the text. It is taken for a day until
    // its value is known.
    Field day{layout->first + 1u, count == 2 ? layout->second : n, true};
    Field year;
    if (count == 2) year = Field{layout->second + 1u, n, true};
    for (const Field* field : {&month, &day, &year}) {
        if (field->present && !AllDigits(text, field->begin, field->end)) return NLP_RC_NO_MATCH;
    }
    // The values are read only after the digit check above, as DigitValue subtracts the zero
    // digit's code from each symbol.
    const uint32_t monthValue = DigitValue(text, month);
    const uint32_t dayValue = DigitValue(text, day);
    // An impossible month does not reject the date; it is recorded with a flag.
    const bool badMonth = monthValue == 0 || monthValue > 12;
    bool badDay = false;
    // A second field outside 1 to 31 is a bad day if a year follows, as in 12/45/99. Otherwise it
    // becomes the year: 12/99 gives month 12, no day, and a year at position 4 with length 2.
    if (dayValue == 0 || dayValue > 31) {
        if (year.present) {
            badDay = true;
        } else {
            year = day;   // month and year
            day.present = false;
        }
    }

    TokPropertyLog log(session, token);
    uint16_t status = NLP_RC_OK;
    // After the first failure the later calls do nothing, so `status` keeps that first error for
    // the check below.
    auto add = [&](uint16_t code, uintptr_t value) {
        if (status == NLP_RC_OK) status = log.Add(code, value);
    };
    add(NLP_TPROP_MONTH_POS, Value(month.Position(text)));
    add(NLP_TPROP_MONTH_LEN, Value(month.Length(text)));
    if (badMonth) add(NLP_TPROP_BAD_MONTH, kTPropFlag);
    if (day.present) {
        add(NLP_TPROP_DAY_POS, Value(day.Position(text)));
        add(NLP_TPROP_DAY_LEN, Value(day.Length(text)));
        if (badDay) add(NLP_TPROP_BAD_DAY, kTPropFlag);
    }
    if (year.present) {
        add(NLP_TPROP_YEAR_POS, Value(year.Position(text)));
        add(NLP_TPROP_YEAR_LEN, Value(year.Length(text)));
    }
    add(NLP_TPROP_DATE, kTPropFlag);
    if (status != NLP_RC_OK) {
        log.Rollback();
        return status;
    }
    // A short hyphenated date is also a number range: the recognisers after
    // this one still see it.
    if (n <= 5 && text.Symbol(separators[0]) == kSymHyphenMinus) return NLP_RC_NO_MATCH;
    return NLP_RC_OK;
}

uint16_t TokRecognisePhone(NlpSession& session, TokenId* current, TokenId first, TokenId* last) {
    TokText text;
    if (!TokReadChars(session, *current, &text)) return NLP_RC_BAD_TOKEN;
    return TokRecognisePhoneIn(session, current, first, last, text);
}

// Takes 555-1234, 800-555-1234 or 800/555-1234. Only the eight-character form looks back for an
// area code in parentheses; if the tokens there do not fit, it is still a telephone number.
uint16_t TokRecognisePhoneIn(NlpSession& session, TokenId* current, TokenId first, TokenId* last, const TokText& text) {
    const size_t n = text.chars.size();
    bool areaCode = false;
    if (n == 8) {
        if (!AllDigits(text, 0, 3) || text.Symbol(3) != kSymHyphenMinus || !AllDigits(text, 4, 8)) {
            return NLP_RC_NO_MATCH;
        }
    } else if (n == 12) {
        const uint16_t middle = text.Symbol(3);
        if (!AllDigits(text, 0, 3) || (middle != kSymHyphenMinus && middle != kSymSlash) || !AllDigits(text, 4, 7) ||
            text.Symbol(7) != kSymHyphenMinus || !AllDigits(text, 8, 12)) {
            return NLP_RC_NO_MATCH;
        }
        areaCode = true;
    } else {
        return NLP_RC_NO_MATCH;
    }

    TokenId token = *current;
    if (n == 8) {
        // "(800) 555-1234": an opening parenthesis, three digits and a
        // closing parenthesis directly before the number join it.
        const TokenId close = TokChainPrev(session, token);
        // A zero passes down this chain, so testing `open` alone shows whether all three tokens
        // exist. None of the three may be `first`.
        const TokenId digits = close != 0 && close != first ? TokChainPrev(session, close) : 0;
        const TokenId open = digits != 0 && digits != first ? TokChainPrev(session, digits) : 0;
        TokenNode nClose{}, nDigits{}, nOpen{};
        TokText tClose, tDigits, tOpen;
        // The tests run from left to right: the ids are checked before the nodes are loaded, and
        // the nodes before their text is read. Blanks are refused after the opening parenthesis
        // and after the digits, but allowed after the closing one.
        if (open != 0 && open != first && TokLoad(session, close, &nClose) && TokLoad(session, digits, &nDigits) &&
            TokLoad(session, open, &nOpen) && nOpen.kind == NLP_TOK_KIND_TEXT && nDigits.kind == NLP_TOK_KIND_TEXT &&
            nClose.kind == NLP_TOK_KIND_TEXT && TokReadChars(session, close, &tClose) &&
            TokReadChars(session, digits, &tDigits) && TokReadChars(session, open, &tOpen) &&
            tOpen.chars.size() == 1 && tOpen.Symbol(0) == kSymOpeningParenthesis && tClose.chars.size() == 1 &&
            tClose.Symbol(0) == kSymClosingParenthesis && nDigits.contentClass == kChDigit &&
            tDigits.chars.size() == 3 && nOpen.trailingBlanks == 0 && nDigits.trailingBlanks == 0) {
            // On success `token` names the joined token, and *current must follow it so that the
            // caller goes on from there.
            uint16_t status = TokJoinRange(session, open, token, &token, last);
            if (status != NLP_RC_OK) return status;
            *current = token;
            areaCode = true;
        }
    }
    // The log is opened after the join so that the properties go to the joined token.
    TokPropertyLog log(session, token);
    uint16_t status = areaCode ? log.Add(NLP_TPROP_AREA_CODE, kTPropFlag) : NLP_RC_OK;
    if (status == NLP_RC_OK) status = log.Add(NLP_TPROP_PHONE, kTPropFlag);
    return status;
}

uint16_t TokRecogniseTime(NlpSession& session, TokenId token) {
    TokText text;
    if (!TokReadChars(session, token, &text)) return NLP_RC_BAD_TOKEN;
    return TokRecogniseTimeIn(session, token, text);
}

// Cuts the text into digit runs at colons and one full stop. Each mark closes the run before it,
// and the run after the last mark is placed once the loop ends.
uint16_t TokRecogniseTimeIn(NlpSession& session, TokenId token, const TokText& text) {
    const size_t n = text.chars.size();
    Field hour, minute, second, fraction;
    size_t runStart = 0;
    int colons = 0;
    bool fullStop = false;
    for (size_t i = 0; i < n; ++i) {
        if (text.IsDigit(i)) continue;
        const uint16_t symbol = text.Symbol(i);
        // A mark at the start of a run means an empty field, as in :30 or 10::30.
        if (i == runStart || (symbol != kSymColon && symbol != kSymFullStop)) return NLP_RC_NO_MATCH;
        const Field closed{runStart, i, true};
        if (symbol == kSymColon) {
            // No colon may follow the full stop, and a third colon is refused.
            if (second.present || colons == 2) return NLP_RC_NO_MATCH;
            if (colons == 0) {
                hour = closed;
            } else {
                minute = closed;
            }
            ++colons;
        } else {
            if (colons == 0 || fullStop) return NLP_RC_NO_MATCH;
            // With a single colon before the full stop, the first run is minutes, not hours:
            // 59:30.5 is minute 59, second 30, fraction 5.
            if (!minute.present) {
                minute = hour;
                hour = Field{};
            }
            second = closed;
            fullStop = true;
        }
        runStart = i + 1;
    }
    // Refuses empty text, a text ending in a mark, and plain digits such as 1230, which have
    // closed no field.
    if (runStart >= n || (!hour.present && !minute.present)) return NLP_RC_NO_MATCH;
    const Field lastRun{runStart, n, true};
    // The last run fills the first free place after the hour: 10:30 ends in a minute, 10:30:15 in
    // a second, 10:30:15.25 in a fraction.
    if (!minute.present) {
        minute = lastRun;
    } else if (!second.present) {
        second = lastRun;
    } else {
        fraction = lastRun;
    }
    // Three or more digits are bad whatever their value, and two digits are bad above 59; a single
    // digit passes. Thus 10:75 is still a time, with its minute flagged.
    auto bad = [&](const Field& field) {
        return field.present && (field.Count() >= 3 || (field.Count() == 2 && DigitValue(text, field) > 59));
    };

    TokPropertyLog log(session, token);
    uint16_t status = NLP_RC_OK;
    auto add = [&](uint16_t code, uintptr_t value) {
        if (status == NLP_RC_OK) status = log.Add(code, value);
    };
    // The rows refer to the local fields rather than copying them, and their order is the order in
    // which the properties are added.
    const struct {
        const Field& field;
        uint16_t pos = 0;
        uint16_t len = 0;
    } fields[] = {{hour, NLP_TPROP_HOUR_POS, NLP_TPROP_HOUR_LEN},
                  {minute, NLP_TPROP_MINUTE_POS, NLP_TPROP_MINUTE_LEN},
                  {second, NLP_TPROP_SECOND_POS, NLP_TPROP_SECOND_LEN},
                  {fraction, NLP_TPROP_FRACTION_POS, NLP_TPROP_FRACTION_LEN}};
    for (const auto& f : fields) {
        // An absent field must be skipped: its bounds are both 0, and Length would read before the
        // first character.
        if (!f.field.present) continue;
        add(f.pos, Value(f.field.Position(text)));
        add(f.len, Value(f.field.Length(text)));
    }
    if (bad(minute)) add(NLP_TPROP_BAD_MINUTE, kTPropFlag);
    if (bad(second)) add(NLP_TPROP_BAD_SECOND, kTPropFlag);
    add(NLP_TPROP_TIME, kTPropFlag);
    if (status != NLP_RC_OK) log.Rollback();
    return status;
}

}  // namespace nlp
