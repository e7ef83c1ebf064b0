// The engines' double-byte sets (text/lead_bytes.h) against the lead and
// trail ranges of the code-page rows they stand beside: where a set and its
// row differ, the bytes are listed here, so that a change to either shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tables/codepage_tables.h"
#include "text/lead_bytes.h"

namespace nlp::test {
namespace {

const DoubleByteCodePage* Row(uint16_t ccsid) {
    for (size_t i = 0; i < kDoubleByteCodePageCount; ++i) {
        if (kDoubleByteCodePages[i].ccsid == ccsid) return &kDoubleByteCodePages[i];
    }
    return nullptr;
}

bool InRowRanges(const uint8_t* ranges, uint8_t b) {
    for (; !(ranges[0] == 0 && ranges[1] == 0); ranges += 2) {
        if (b >= ranges[0] && b <= ranges[1]) return true;
    }
    return false;
}

std::vector<uint8_t> Bytes(uint32_t first, uint32_t last) {
    std::vector<uint8_t> out;
    for (uint32_t b = first; b <= last; ++b) out.push_back(static_cast<uint8_t>(b));
    return out;
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Difference {
    std::vector<uint8_t> onlyInSet;
    std::vector<uint8_t> onlyInRow;
};

Difference Compare(const ByteRanges& set, const uint8_t* rowRanges) {
    Difference d;
    for (uint32_t b = 0; b < 256; ++b) {
        const bool inSet = set.Contains(static_cast<uint8_t>(b));
        const bool inRow = InRowRanges(rowRanges, static_cast<uint8_t>(b));
        if (inSet && !inRow) d.onlyInSet.push_back(static_cast<uint8_t>(b));
        if (inRow && !inSet) d.onlyInRow.push_back(static_cast<uint8_t>(b));
    }
    return d;
}

struct Case {
    const char* name = "";
    const DoubleByteSet* set = nullptr;
    uint16_t ccsid = 0;
    std::vector<uint8_t> leadOnlyInSet;  // lead bytes the engine takes that the row does not
    std::vector<uint8_t> leadOnlyInRow;  // lead bytes of the row the engine does not take
};

TEST(EngineLeadBytes, EachSetDiffersFromItsCodePageRowOnlyByTheListedBytes) {
    const std::vector<Case> cases = {
        // Shift-JIS: the engine reads the user-defined and unassigned rows too.
        {"Shift-JIS/932", &kShiftJis, 932, Join(Bytes(0x85, 0x87), Bytes(0xEB, 0xEF)), {}},
        {"Shift-JIS/942", &kShiftJis, 942, Join(Bytes(0x85, 0x87), Bytes(0xEB, 0xEF)), {}},
        {"Shift-JIS/943", &kShiftJis, 943, {0x85, 0x86, 0xEB, 0xEC, 0xEF}, {}},
        // GB2312: the engine's characters are the ideograph rows only; the
        // segmenter's pairs are every row up to the last ideograph row.
        {"GB2312 ideographs/1381", &kGb2312Ideographs, 1381, {}, Bytes(0xA1, 0xA9)},
        {"GB2312 rows/1381", &kGb2312Rows, 1381, Bytes(0xAA, 0xAF), {}},
        {"GBK/1386", &kGbk, 1386, {}, {}},
        {"Big5/948", &kBig5, 948, {}, {}},
        {"Big5/950", &kBig5, 950, {}, {}},
        {"Big5/1370", &kBig5, 1370, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DoubleByteCodePage* row = Row(c.ccsid);
        ASSERT_NE(row, nullptr);
        const Difference lead = Compare(c.set->lead, row->leadRanges);
        EXPECT_EQ(lead.onlyInSet, c.leadOnlyInSet);
        EXPECT_EQ(lead.onlyInRow, c.leadOnlyInRow);
        // The trail bytes are the row's.
        const Difference trail = Compare(c.set->trail, row->trailRanges);
        EXPECT_TRUE(trail.onlyInSet.empty());
        EXPECT_TRUE(trail.onlyInRow.empty());
    }
}

}  // namespace
}  // namespace nlp::test
