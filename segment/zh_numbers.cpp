// Numbers and dates of the Chinese segmenter: numbers of numeral
// ideographs (their succession by numeral class), numbers of full-width
// digits, the unit character after a number, and with date analysis the
// year, month and day parts and their validity. The numeral classes and
// unit classes come from the image's cell classes; numeral ideographs have
// no values (the engine keeps no value table), so a date written with them
// never passes the value checks.
#include "segment/zh_internal.h"

namespace nlp {

namespace {

// allowed[previous][next]: may a character of numeral class `next` follow
// one of class `previous`.
constexpr uint8_t kAllowed[18][18] = {
    {0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1}, {1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0},
    {1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1},
    {1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1},
    {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0},
    {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0},
    {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0},
    {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The classes that may come first, as the header's mask gives them.
constexpr bool StartsMatchTheTable() {
    for (uint32_t cls = 0; cls < 18; ++cls) {
        if ((cls != 0 && kAllowed[0][cls] != 0) != (((kZhNumeralStarts >> cls) & 1) != 0)) return false;
    }
    return true;
}
// Row 0 of the table stands for "nothing taken yet", so its nonzero columns (1 to 7, 11, 12, 15
// and 17) must be the bits set in kZhNumeralStarts. A change to one without the other stops the
// build here.
static_assert(StartsMatchTheTable());

constexpr uint32_t kTagNumber = 14;
constexpr uint32_t kTagPlainNumber = 15;
constexpr uint32_t kTagUnit = 16;
// The order matters: NumeralNumber reaches these by adding 15 to the unit class (2 gives 17, the
// year), and ZhNumberOrDate takes year, month and day in rising tag order.
constexpr uint32_t kTagYear = 17, kTagMonth = 18, kTagDay = 19;
constexpr uint32_t kTagYearMonth = 20, kTagMonthDay = 21, kTagYearDay = 22;
constexpr uint32_t kTagBadDate = 23;
constexpr uint32_t kTagListNumber = 24;
constexpr uint32_t kClassZero = 16;
constexpr uint32_t kClassHundredMillion = 8;
constexpr uint32_t kClassPoint = 10;

struct Parsed {
    uint32_t length = 0;  // characters, 0: none
    uint32_t tag = 0;
    bool digits = false;  // full-width digits (else numeral ideographs)
    // The integer part of full-width digits; it stays 0 for numeral ideographs.
    uint32_t value = 0;
    bool hasUnit = false;
};

struct Text {
    const uint8_t* chars = nullptr;
    uint32_t count = 0;
    const uint8_t* at(uint32_t p) const { return chars + 2 * size_t{p}; }
    uint32_t Class(uint32_t p) const { return ZhCellClass(ZhCellOf(at(p)[0], at(p)[1])); }
};

bool IsDigit(const uint8_t* c) { return ZhIsFullWidthDigit(c); }
uint32_t DigitValue(const uint8_t* c) {
    // Holds for a character that passed IsDigit: the subtraction takes the second byte of the
    // digit zero, so 0xA3 0xB5 gives 5 outside Big5.
    return ZhEngine().encoding == kZhEncodingBig5 ? c[1] - 0xAFu : c[1] - 0xB0u;
}
bool IsFullStop(const uint8_t* c) {
    if (ZhEngine().encoding == kZhEncodingBig5) return c[0] == 0xA1 && c[1] == 0x45;
    return c[0] == 0xA3 && c[1] == 0xAE;
}
bool IsIdeographicZero(const uint8_t* c) {
    if (ZhEngine().encoding == kZhEncodingBig5) return c[0] == 0xA1 && c[1] == 0xB3;
    return c[0] == 0xA1 && c[1] == 0xF0;
}
// The double-byte range the numeral ideographs are taken from.
bool InNumeralRange(const uint8_t* c) { return ZhIsDoubleByte(c[0], c[1]) || IsIdeographicZero(c); }

// Class 0 means "no numeral" and ends a number. A character without a cell can still be the
// ideographic zero, class 16. The five-bit field could hold up to 31, so values above 17 become 0
// and never index past the table.
uint32_t NumeralClass(const Text& t, uint32_t p) {
    const uint8_t* c = t.at(p);
    if (ZhCellOf(c[0], c[1]) < 0) return IsIdeographicZero(c) ? kClassZero : 0;
    const uint32_t cls = ZhField(t.Class(p), kZhClassNumeral, 5);
    return cls <= 17 ? cls : 0;
}

uint32_t UnitClass(const Text& t, uint32_t p) {
    // Callers ask about the position just after a number, which may be the end of the text.
    if (p >= t.count) return 0;
    const uint8_t* c = t.at(p);
    if (!ZhIsDoubleByte(c[0], c[1])) return 0;
    return ZhField(t.Class(p), kZhClassUnit, 3);
}

// Walks the text one numeral at a time, the class of the last one choosing the table row for the
// next, then adds a unit character if one follows. Length 0 tells ParseNumber to try digits
// instead.
Parsed NumeralNumber(const Text& t, uint32_t p) {
    Parsed n;
    uint32_t q = p;
    bool prefix = false;
    if (q < t.count && InNumeralRange(t.at(q)) && (t.Class(q) & kZhClassNumberPrefix) != 0) {
        prefix = true;
        ++q;
    }
    // A prefix counts in the length but leaves `previous` at 0, so the numeral after it must still
    // be of a starting class.
    uint32_t previous = 0, first = 0, taken = 0;
    bool plain = true, seenHundredMillion = false;
    while (q < t.count && InNumeralRange(t.at(q))) {
        const uint32_t c = NumeralClass(t, q);
        // Class 0 needs its own test because column 0 of the table is 1 in many rows.
        if (c == 0 || !kAllowed[previous][c]) break;
        // The table forbids two of class 8 side by side but not apart: of the classes 1, 8, 1, 8
        // the first three are taken.
        if (c == kClassHundredMillion && seenHundredMillion) break;
        if (previous == kClassPoint && c != 1 && c != 15 && c != 16 && c != 17) break;
        // Limits on the second numeral that go beyond the table: after a first one of class 6, 7
        // or 17 the number ends at one character, and after 15 only the point may follow.
        if (taken == 1 && (first == 6 || first == 7 || first == 17 || ((first == 15 || first == 16) && c != kClassPoint))) {
            break;
        }
        // Class 2 is accepted at the start alone, though the table lets it follow classes 6, 7 and
        // 8.
        if (c == 2 && taken > 0) break;
        if (c == 3 || c == kClassPoint || c == 17) plain = false;
        if (taken == 0) first = c;
        seenHundredMillion = seenHundredMillion || c == kClassHundredMillion;
        previous = c;
        ++taken;
        ++q;
    }
    if (taken == 0 && !prefix) return n;
    n.tag = prefix || !plain ? kTagNumber : kTagPlainNumber;
    const uint32_t unit = UnitClass(t, q);
    if (unit != 0) {
        n.tag = unit + 15;
        n.hasUnit = true;
        ++q;
    } else if (taken == 0 && !(q < t.count && ZhIsDoubleByte(t.at(q)[0], t.at(q)[1]))) {
        // A lone prefix with neither numeral nor unit counts as a number just when a double-byte
        // character follows it.
        return Parsed{};
    }
    n.length = q - p;
    return n;
}

Parsed DigitNumber(const Text& t, uint32_t p) {
    Parsed n;
    n.digits = true;
    uint32_t q = p;
    while (q < t.count && IsDigit(t.at(q))) {
        // Once the value has nine digits further ones are skipped, though still counted in the
        // length: the largest result is 999999999, which fits 32 bits.
        n.value = n.value < 100000000 ? n.value * 10 + DigitValue(t.at(q)) : n.value;
        ++q;
    }
    if (q == p) return Parsed{};
    // The full stop is taken only between digits. One at the end of a number is left for
    // ZhNumberOrDate, which may make a list number of it. The fraction does not enter the value.
    if (q + 1 < t.count && IsFullStop(t.at(q)) && IsDigit(t.at(q + 1))) {
        ++q;
        while (q < t.count && IsDigit(t.at(q))) ++q;
    }
    n.tag = kTagNumber;
    if (q < t.count) {
        const uint32_t c = NumeralClass(t, q);
        // One numeral of class 5 to 9 may follow the digits. It lengthens the number but does not
        // multiply the value.
        if (c >= 5 && c <= 9) ++q;
    }
    const uint32_t unit = UnitClass(t, q);
    if (unit != 0) {
        n.tag = unit == 2 ? kTagYear : unit == 3 ? kTagMonth : unit == 4 ? kTagDay : kTagUnit;
        n.hasUnit = true;
        ++q;
    }
    n.length = q - p;
    return n;
}

Parsed ParseNumber(const Text& t, uint32_t p) {
    if (p >= t.count) return Parsed{};
    const Parsed n = NumeralNumber(t, p);
    return n.length != 0 ? n : DigitNumber(t, p);
}

bool IsDatePart(uint32_t tag) { return tag == kTagYear || tag == kTagMonth || tag == kTagDay; }

// February has 29 days here in every year; leap years are not told apart.
constexpr uint32_t kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

// Parses up to three date parts in a row, names their combination, then lets the checks turn the
// tag into kTagBadDate. Length 0 means no number at p.
ZhNumber ZhNumberOrDate(const uint8_t* chars, uint32_t count, uint32_t p, bool dates) {
    const Text t{chars, count};
    const Parsed first = ParseNumber(t, p);
    if (first.length == 0) return ZhNumber{0, 0};
    if (!dates || !IsDatePart(first.tag)) {
        if (ZhEngine().encoding == kZhEncodingGb2312 && first.digits && first.tag == kTagNumber &&
            p + first.length < count && IsFullStop(t.at(p + first.length))) {
            return ZhNumber{first.length + 1, kTagListNumber};
        }
        return ZhNumber{first.length, first.tag};
    }
    const Parsed* year = nullptr;
    const Parsed* month = nullptr;
    const Parsed* day = nullptr;
    Parsed parts[3];
    uint32_t partCount = 0, length = 0, expected = kTagYear;
    Parsed next = first;
    // `expected` rises past each part taken, so parts come in the order year, month, day, none
    // twice. On leaving the loop `next` holds the number after the last part, if there is one.
    while (partCount < 3 && next.length != 0 && IsDatePart(next.tag) && next.tag >= expected) {
        parts[partCount] = next;
        if (next.tag == kTagYear) year = &parts[partCount];
        if (next.tag == kTagMonth) month = &parts[partCount];
        if (next.tag == kTagDay) day = &parts[partCount];
        ++partCount;
        length += next.length;
        expected = next.tag + 1;
        next = ParseNumber(t, p + length);
    }
    uint32_t tag = parts[0].tag;
    if (partCount == 2) {
        tag = year != nullptr && month != nullptr ? kTagYearMonth : month != nullptr ? kTagMonthDay : kTagYearDay;
    } else if (partCount == 3) {
        // A full date shares this tag with year and day; the latter pair is turned into a bad date
        // below, so a result with this tag has all three parts.
        tag = kTagYearDay;
    }
    // A following number that is no part.
    Parsed trailing;
    uint32_t trailingLength = 0;
    if (next.length != 0) {
        if (IsDatePart(next.tag)) {
            // A date part still left is repeated or out of order, such as a year after a month; it
            // is swallowed into the bad date.
            tag = kTagBadDate;
            length += next.length;
        } else {
            trailing = next;
            // The unit character is left outside, so it can begin a segment of its own.
            trailingLength = next.tag == kTagUnit && next.hasUnit ? next.length - 1 : next.length;
        }
    }
    const bool hasTrailing = trailingLength != 0;
    if (tag != kTagBadDate && month != nullptr) {
        // A month standing alone is not checked, so 15 with the month character passes by itself
        // but not beside a year or a day.
        if ((month->value < 1 || month->value > 12) && (year != nullptr || day != nullptr)) tag = kTagBadDate;
        // The day must be written in the same kind of digits as the month and exist in it: month 2
        // with day 30 fails against 29. The range test on the month also guards the array index,
        // as the month may be 0 or above 12 here.
        if (day != nullptr && (day->digits != month->digits || day->value < 1 ||
                               (month->value >= 1 && month->value <= 12 && day->value > kMonthDays[month->value - 1]))) {
            tag = kTagBadDate;
        }
        // A number that could be a day, such as 12 after month 5, makes the date bad.
        if (hasTrailing && trailing.digits == month->digits && trailing.value >= 1 && trailing.value <= 31) {
            tag = kTagBadDate;
        }
    }
    bool dropTrailing = false;
    if (tag != kTagBadDate && year != nullptr) {
        if (year->value > 9999) {
            tag = kTagBadDate;
        } else if ((month != nullptr && month->digits != year->digits) || (day != nullptr && day->digits != year->digits)) {
            tag = kTagBadDate;
        } else if (day != nullptr && month == nullptr) {
            tag = kTagBadDate;
        } else if (year->value == 0 && hasTrailing && month == nullptr) {
            dropTrailing = true;
        } else if (year->value >= 1 && hasTrailing && trailing.tag != kTagUnit && trailing.value >= 1 &&
                   trailing.value <= 12 && month == nullptr) {
            // A year followed by a bare 1 to 12 looks like a month lacking its character. A number
            // with a general unit after it is exempt.
            tag = kTagBadDate;
        }
    }
    // One good part keeps its own length. Otherwise the trailing number joins: year 2003, month 5
    // and then 40 span 5 + 2 + 2 = 9 characters.
    if (hasTrailing && !dropTrailing && !(partCount == 1 && tag != kTagBadDate)) length += trailingLength;
    return ZhNumber{length, tag};
}

}  // namespace nlp
