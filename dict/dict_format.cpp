// The constants of the compiled dictionary format (dict_format.h): the
// rights notice, the section tags, DictLanguageIds and the header date.
// Read by the loader, identification and the word services.
#include "dict/dict_format.h"

#include "nlp.h"

namespace nlp {

namespace {

// DictLanguageIds: language index -> language id.
constexpr uint16_t kLanguageIds[kLanguageIndexCount] = {
    0,      6011,  5997,  4841,  14034, 7011,  7013,  9771,  6156,  18835,  // 0-9
    6754,   4714,  14122, 16077, 9752,  5942,  2168,  8422,  2511,  3820,   // 10-19
    16072,  4839,  14034, 14134, 5991,  17919, 15840, 11438, 4029,  4030,   // 20-29
    10564,  19621, 8914,  4365,  19311, 4841,  19124,                       // 30-36
};
// Ties table positions to the lang constants, so a row inserted or dropped ahead of a checked
// index stops the build instead of shifting the ids. Indexes not named here are not checked.
static_assert(kLanguageIds[lang::kUsEnglish] == NLP_LANG_US_ENGLISH && kLanguageIds[lang::kGerman] == NLP_LANG_GERMAN &&
              kLanguageIds[lang::kGreek] == NLP_LANG_GREEK && kLanguageIds[lang::kKorean] == NLP_LANG_KOREAN &&
              kLanguageIds[lang::kChineseSimplified] == NLP_LANG_CHINESE_SIMPLIFIED &&
              kLanguageIds[lang::kChineseTraditional] == NLP_LANG_CHINESE_TRADITIONAL &&
              kLanguageIds[lang::kJapanese] == NLP_LANG_JAPANESE && kLanguageIds[lang::kHungarian] == NLP_LANG_HUNGARIAN &&
              kLanguageIds[lang::kGermanUser] == NLP_LANG_GERMAN);

// Offsets count from the date field. The low nibble of an EBCDIC digit is its value (0xF7 gives
// 7); a byte that is no digit is not rejected and can yield up to 15.
uint32_t Digit(const uint8_t* header, size_t offset) { return header[hdr::kDate + offset] & 0x0F; }

constexpr uint8_t kEbcdicSlash = 0x61;

}  // namespace

const uint8_t kDictRightsNotice[kDictNoticeLength] = {
    0x4D, 0xC3, 0x5D, 0x40,              // "(C) "
    0xD5, 0xD3, 0xD7, 0x40,              // "NLP "
    0xC4, 0xC9, 0xC3, 0xE3, 0xC9, 0xD6,  // "DICTIO"
    0xD5, 0xC1, 0xD9, 0xE8, 0x40,        // "NARY "
    0xC4, 0xC1, 0xE3, 0xC1,              // "DATA"
};

const uint8_t kV10Tag[4] = {0xE5, 0xF1, 0x4B, 0xF0};
const uint8_t kEngineTag[4] = {0xD5, 0xD3, 0xD7, 0x01};
const uint8_t kRuleSetMark[3] = {0xC6, 0xC6, 0xF0};

// Each row pairs a section number with the offset of its block field; the u16 count follows two
// bytes later, so section 0 has its block at 74 and its count at 76.
const DictSectionField kDictSections[9] = {
    {0, hdr::kSection0}, {2, hdr::kSection2}, {3, hdr::kSection3}, {4, hdr::kSection4}, {5, hdr::kSection5},
    {6, hdr::kSection6}, {7, hdr::kSection7}, {8, hdr::kSection8}, {11, hdr::kSection11},
};

uint16_t DicLanguageId(uint8_t languageIndex) {
    return languageIndex < kLanguageIndexCount ? kLanguageIds[languageIndex] : 0;
}

// The lowest index wins where an id occurs twice: 14034 gives 4, never 22, and 4841 gives 3, never
// 35. An index therefore need not survive a round trip through its id. Id 0 matches row 0 and is
// not reported as unknown.
uint8_t DicLanguageIndex(uint16_t languageId) {
    for (uint8_t index = 0; index < kLanguageIndexCount; ++index) {
        if (kLanguageIds[index] == languageId) return index;
    }
    // Reached only by ids absent from the table. Mapping back yields the table's id, not the
    // variant: 7012 gives index 5, which gives 7011.
    switch (languageId) {
        case 14032: return 4;
        case 7012: case 7029: return 5;
        case 14138: return 12;
        case 9789: return 7;
        case 5992: case 6009: return 2;
        case 6153: return 8;
        default: return kLanguageIndexUnknown;
    }
}

// A slash at date byte 2 selects the two-digit form, which can only express the 1900s: "06/17/91"
// gives 1900 + 10 x 9 + 1 = 1991.
uint32_t DicHeaderYear(const uint8_t* header) {
    if (header[hdr::kDate + 2] == kEbcdicSlash) return 1900 + 10 * Digit(header, 6) + Digit(header, 7);
    return 1000 * Digit(header, 4) + 100 * Digit(header, 5) + 10 * Digit(header, 6) + Digit(header, 7);
}

bool DicHeaderIsDated(const uint8_t* header) {
    uint32_t year = DicHeaderYear(header);
    uint32_t month = 10 * Digit(header, 0) + Digit(header, 1);
    uint32_t day = 10 * Digit(header, 3) + Digit(header, 4);
    // Month matters only within 1991 and day only within June 1991. The limit itself is excluded:
    // "06/16/91" is undated, "06/17/91" dated.
    if (year != 1991) return year > 1991;
    if (month != 6) return month > 6;
    return day > 16;
}

}  // namespace nlp
