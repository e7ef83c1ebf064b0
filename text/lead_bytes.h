// Lead and trail bytes of the double-byte character sets that the Chinese
// and Japanese engines read in their own text, without a session's code
// page. Each engine names the set it reads. The sets are the engines' own:
// they differ from the lead ranges of the code-page rows in tables/ where
// the tests (tests/tables/lead_bytes_test.cpp) list it, and an engine's set
// changes only with what that engine reads.
#ifndef NLP_TEXT_LEAD_BYTES_H
#define NLP_TEXT_LEAD_BYTES_H

#include <cstdint>

namespace nlp {

// Up to two inclusive byte ranges.
struct ByteRanges {
    uint8_t first[2] = {};
    uint8_t last[2] = {};
    uint32_t count = 0;

    constexpr bool Contains(uint8_t b) const {
        for (uint32_t i = 0; i < count; ++i) {
            if (b >= first[i] && b <= last[i]) return true;
        }
        return false;
    }
};

constexpr ByteRanges OneRange(uint8_t first, uint8_t last) { return {{first, 0}, {last, 0}, 1}; }
constexpr ByteRanges TwoRanges(uint8_t first1, uint8_t last1, uint8_t first2, uint8_t last2) {
    return {{first1, first2}, {last1, last2}, 2};
}

// The lead bytes and trail bytes of one character set.
struct DoubleByteSet {
    ByteRanges lead;
    ByteRanges trail;

    constexpr bool IsLead(uint8_t b) const { return lead.Contains(b); }
    constexpr bool IsPair(uint8_t b1, uint8_t b2) const { return lead.Contains(b1) && trail.Contains(b2); }
};

// Shift-JIS as the Japanese lattice reads it: lead bytes 0x81-0x9F and
// 0xE0-0xFC, the user-defined rows included.
constexpr DoubleByteSet kShiftJis{TwoRanges(0x81, 0x9F, 0xE0, 0xFC), TwoRanges(0x40, 0x7E, 0x80, 0xFC)};

// The ideograph rows of GB2312 (0xB0-0xF7), where the Chinese engine's
// characters are.
constexpr DoubleByteSet kGb2312Ideographs{OneRange(0xB0, 0xF7), OneRange(0xA1, 0xFE)};

// Every GB2312 row from the symbols to the last ideograph row (0xA1-0xF7,
// the unassigned rows between them included): the pairs the Chinese
// segmenter keeps as characters.
constexpr DoubleByteSet kGb2312Rows{OneRange(0xA1, 0xF7), OneRange(0xA1, 0xFE)};

// GBK.
constexpr DoubleByteSet kGbk{OneRange(0x81, 0xFE), TwoRanges(0x40, 0x7E, 0x80, 0xFE)};

// Big5.
constexpr DoubleByteSet kBig5{OneRange(0xA1, 0xF9), TwoRanges(0x40, 0x7E, 0xA1, 0xFE)};

}  // namespace nlp

#endif  // NLP_TEXT_LEAD_BYTES_H
