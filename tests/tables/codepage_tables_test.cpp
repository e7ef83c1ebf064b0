// The built-in character tables against glibc's converters and the
// letter-code rules of tables/README.md.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/session.h"
#include "support/request_builder.h"
#include "support/require_data.h"
#include "tables/codepage_tables.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "text/delimiters.h"

namespace nlp::test {
namespace {

// Checks the built-in character tables against iconv's converters where they open, and against
// fixed expectations. Converter turns bytes into UTF-16 values, ExpectedSymbol() turns a character
// into a symbol code through the UCS-2 page map, and the tests compare that with the code the
// page's row has for the byte. Pages without a converter are compared with a base page plus a list
// of changes. For double-byte pages Lookup() runs pairs through the conversion tables in both
// directions, and the session tests ask the engine itself. kRefused lies above the 16-bit values a
// converter yields, so it cannot be mistaken for a character.
constexpr uint32_t kRefused = 0xFFFFFFFF;

// One glibc converter between a code page and UTF-16BE.
class Converter {
public:
    // iconv_open takes the target first, so decode_ reads the page and encode_ writes it. Naming
    // UTF-16BE fixes the byte order, so no byte-order mark appears in the output. A failed open
    // leaves the invalid value, which Ok() reports; ask Ok() before converting, since Run() uses
    // the handle unchecked.
    Converter(const char* page, bool shifts) : shifts_(shifts) {
        decode_ = iconv_open("UTF-16BE", page);
        encode_ = iconv_open(page, "UTF-16BE");
    }
    // One converter may have opened without the other, so the handles are checked separately.
    ~Converter() {
        if (decode_ != Invalid()) iconv_close(decode_);
        if (encode_ != Invalid()) iconv_close(encode_);
    }
    // A copy would close the same two handles a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Ok() const { return decode_ != Invalid() && encode_ != Invalid(); }

    // The characters of `bytes` decoded alone (a refused input: none).
    std::vector<uint32_t> Decode(std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out = Run(decode_, bytes);
        std::vector<uint32_t> chars;
        // Joins two bytes, high byte first, into one 16-bit unit. A character beyond U+FFFF would
        // give two units, which DecodeByte() and DecodePair() report as kRefused.
        for (size_t i = 0; i + 1 < out.size(); i += 2) chars.push_back(static_cast<uint32_t>(out[i] << 8 | out[i + 1]));
        return chars;
    }

    // The one character of a single byte, or kRefused.
    uint32_t DecodeByte(uint8_t byte) {
        std::vector<uint32_t> chars = Decode({byte});
        return chars.size() == 1 ? chars[0] : kRefused;
    }

    // The one character of a two-byte code, or kRefused.
    uint32_t DecodePair(uint32_t pair) {
        std::vector<uint8_t> bytes = {static_cast<uint8_t>(pair >> 8), static_cast<uint8_t>(pair)};
        // A shift page reads pairs between shift-out and shift-in, so 0x4481 is sent as 0E 44 81
        // 0F.
        if (shifts_) bytes = {0x0E, bytes[0], bytes[1], 0x0F};
        std::vector<uint32_t> chars = Decode(bytes);
        return chars.size() == 1 ? chars[0] : kRefused;
    }

    // The two-byte code of a character (shift bytes removed), 0 when the
    // page has none or encodes it as a single byte.
    uint32_t EncodePair(uint32_t character) {
        std::vector<uint8_t> in = {static_cast<uint8_t>(character >> 8), static_cast<uint8_t>(character)};
        std::vector<uint8_t> out = Run(encode_, in);
        // A shift page wraps its pair, so U+3042 on IBM930 comes out as 0E 44 81 0F and leaves
        // 0x4481. A single-byte result leaves one byte and so gives 0.
        out.erase(std::remove_if(out.begin(), out.end(), [](uint8_t b) { return b == 0x0E || b == 0x0F; }),
                  out.end());
        return out.size() == 2 ? static_cast<uint32_t>(out[0] << 8 | out[1]) : 0;
    }

private:
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

    static std::vector<uint8_t> Run(iconv_t cd, std::vector<uint8_t> in) {
        // Returns the converter to its initial state, so that a shift left behind by a refused
        // input cannot affect the next call.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[64];
        char* inPtr = reinterpret_cast<char*>(in.data());
        size_t inLeft = in.size();
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // An error gives no bytes at all, even if part of the input was converted, so callers can
        // treat an empty result as refused.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
        // Flushes the converter. An encoder for a shift page adds its closing shift-in here, and a
        // decoder that holds a character back to combine it with the next one releases it; without
        // this call such a character would look refused.
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
        return std::vector<uint8_t>(buffer, outPtr);
    }

    bool shifts_{};
    iconv_t decode_;
    iconv_t encode_;
};

// Gives null when the CCSID has no row. Several tests dereference the result without a check, so
// the CCSIDs they name must be in the table.
const SingleByteCodePage* FindSingle(uint16_t ccsid) {
    for (size_t i = 0; i < kSingleByteCodePageCount; ++i) {
        if (kSingleByteCodePages[i].ccsid == ccsid) return &kSingleByteCodePages[i];
    }
    return nullptr;
}

const DoubleByteCodePage* FindDouble(uint16_t ccsid) {
    for (size_t i = 0; i < kDoubleByteCodePageCount; ++i) {
        if (kDoubleByteCodePages[i].ccsid == ccsid) return &kDoubleByteCodePages[i];
    }
    return nullptr;
}

// The page-map symbol of a UCS-2 character.
uint16_t PageSymbol(uint32_t character) {
    // The high byte picks a page of 256 codes and the low byte the entry in it; a null page has no
    // symbols. The argument must fit in 16 bits, so kRefused has to be sorted out before the call.
    const uint16_t* page = kUcs2PageMap[character >> 8];
    return page != nullptr ? page[character & 0xFF] : kSymbolNone;
}

// The script whose own letter codes a character's code below 256 is, or
// kScriptNone for the codes every script shares.
uint32_t LetterScript(uint32_t c) {
    // Latin starts at U+0100 here. ASCII and Latin-1 characters fall through to kScriptNone, so
    // ExpectedSymbol() does not turn them into 270 as letters of another script.
    if (c >= 0x0100 && c <= 0x02FF) return kScriptLatin;
    if (c >= 0x0370 && c <= 0x03FF) return kScriptGreek;
    if (c >= 0x0400 && c <= 0x04FF) return kScriptCyrillic;
    if (c >= 0x0590 && c <= 0x05FF) return kScriptHebrew;
    if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) {
        return kScriptArabic;
    }
    if (c >= 0x0E00 && c <= 0x0E7F) return kScriptThai;
    return kScriptNone;
}

// Half-width katakana U+FF61..FF9F and their full-width forms.
const uint16_t kHalfToFullKana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// The symbol code the documented rules give a character of a single-byte
// code page of `script`: the page map's, with the documented exceptions.
uint16_t ExpectedSymbol(uint32_t c, uint32_t script) {
    // Tested before the page map is used, because the map has a single code for I, 137, whatever
    // the page.
    if (script == kScriptTurkish && c == 'I') return 210;
    if (script == kScriptTurkish && c == 'i') return 83;
    // The index is the distance from U+FF61: ア, U+30A2, is entry 16, so its symbol is that of
    // U+FF71.
    for (int i = 0; i < 63; ++i) {
        if (kHalfToFullKana[i] == c) return PageSymbol(0xFF61 + i);  // a single-byte kana is half-width
    }
    uint16_t symbol = PageSymbol(c);
    // Letter codes lie below 256 and mean different letters in different scripts, so they are
    // checked against the page's script; higher symbols are returned as they are. Greek α on a
    // Cyrillic page becomes 270. Turkish counts as Latin here, so ğ keeps its code on a Turkish
    // page.
    if (symbol < 256) {
        uint32_t own = LetterScript(c);
        uint32_t group = script == kScriptTurkish ? kScriptLatin : script;
        if (own != kScriptNone && own != group) return 270;  // a letter of another script
        if (script == kScriptArabic && c == 0x00B5) return 270;  // 126 is alef madda there
    }
    return symbol;
}

// The single-byte code pages glibc has, by CCSID.
struct GlibcPage {
    uint16_t ccsid{};
    const char* name{};
};
const GlibcPage kGlibcPages[] = {
    {367, "IBM367"},     {437, "IBM437"},     {848, "IBM848"},       {850, "IBM850"},      {852, "IBM852"},
    {855, "IBM855"},     {857, "IBM857"},     {858, "IBM858"},       {862, "IBM862"},      {864, "IBM864"},
    {866, "IBM866"},     {868, "IBM868"},     {869, "IBM869"},       {874, "IBM874"},      {895, "JIS_C6220-1969-RO"},
    {901, "IBM901"},     {902, "IBM902"},     {921, "IBM921"},       {922, "IBM922"},      {1125, "CP1125"},
    {1133, "IBM1133"},   {1161, "IBM1161"},   {1162, "IBM1162"},     {37, "IBM037"},       {273, "IBM273"},
    {277, "IBM277"},     {278, "IBM278"},     {280, "IBM280"},       {284, "IBM284"},      {285, "IBM285"},
    {290, "IBM290"},     {297, "IBM297"},     {420, "IBM420"},       {424, "IBM424"},      {500, "IBM500"},
    {803, "IBM803"},     {870, "IBM870"},     {871, "IBM871"},       {875, "IBM875"},      {918, "IBM918"},
    {1025, "IBM1025"},   {1026, "IBM1026"},   {1097, "IBM1097"},     {1112, "IBM1112"},    {1122, "IBM1122"},
    {1123, "IBM1123"},   {1130, "IBM1130"},   {1132, "IBM1132"},     {1137, "IBM1137"},    {1140, "IBM1140"},
    {1141, "IBM1141"},   {1142, "IBM1142"},   {1143, "IBM1143"},     {1144, "IBM1144"},    {1145, "IBM1145"},
    {1146, "IBM1146"},   {1147, "IBM1147"},   {1148, "IBM1148"},     {1149, "IBM1149"},    {1153, "IBM1153"},
    {1154, "IBM1154"},   {1155, "IBM1155"},   {1156, "IBM1156"},     {1157, "IBM1157"},    {1158, "IBM1158"},
    {1160, "IBM1160"},   {1164, "IBM1164"},   {1275, "MACINTOSH"},   {1282, "CP1282"},     {1283, "MAC-CYRILLIC"},
    {1286, "MAC-IS"},    {813, "ISO-8859-7"}, {819, "ISO-8859-1"},   {912, "ISO-8859-2"},  {915, "ISO-8859-5"},
    {916, "ISO-8859-8"}, {920, "ISO-8859-9"}, {923, "ISO-8859-15"},  {1089, "ISO-8859-6"}, {1124, "IBM1124"},
    {1129, "IBM1129"},   {1163, "IBM1163"},   {1250, "CP1250"},      {1251, "CP1251"},     {1252, "CP1252"},
    {1253, "CP1253"},    {1254, "CP1254"},    {1255, "CP1255"},      {1256, "CP1256"},     {1257, "CP1257"},
    {1258, "CP1258"},
};

// The pages glibc lacks, derived from the nearest page it has (tables/README.md).
const uint16_t kDerivedPages[] = {806, 808, 833, 836, 838, 849, 867, 872, 896, 897, 1006, 1027, 1040,
                                  1041, 1043, 1088, 1098, 1114, 1115, 1126, 1131, 1159, 1280, 1281, 1284, 1285};

// The bytes of a page decoded by glibc: byte -> character (kRefused when refused).
struct DecodedPage {
    // `page` points into the built-in table and `chars` has 256 entries indexed by byte, so a test
    // can set symbol and character side by side.
    const SingleByteCodePage* page{};
    std::vector<uint32_t> chars;
};

// Every single-byte page glibc has, decoded; empty when no converter opens
// (then the tests that need them skip, or fail under NLP_REQUIRE_DATA=1).
const std::vector<DecodedPage>& DecodedPages() {
    // Built once, on first use, and then shared by the tests. A page whose converter does not open
    // is left out, so the tests cover the pages this system offers. A CCSID in kGlibcPages needs a
    // row in the table, because the tests dereference `page`.
    static const std::vector<DecodedPage> pages = [] {
        std::vector<DecodedPage> out;
        for (const GlibcPage& glibc : kGlibcPages) {
            Converter converter(glibc.name, false);
            if (!converter.Ok()) continue;
            DecodedPage decoded{FindSingle(glibc.ccsid), std::vector<uint32_t>(256)};
            for (int b = 0; b < 256; ++b) decoded.chars[b] = converter.DecodeByte(static_cast<uint8_t>(b));
            out.push_back(decoded);
        }
        return out;
    }();
    return pages;
}

// Belongs at the top of a test that loops over DecodedPages(): with an empty list the loop would
// check nothing and the test would pass.
#define REQUIRE_GLIBC_PAGES() \
    NLP_REQUIRE_DATA_OR_SKIP(!DecodedPages().empty(), "no glibc converter available (gconv modules missing)")

TEST(SingleByteTables, TheDocumentedRowsAndFamiliesExist) {
    const struct {
        uint32_t family;
        std::vector<uint16_t> ccsids;
    } families[] = {
        {0, {367, 437, 806, 808, 848, 849, 850, 852, 855, 857, 858, 862, 864, 866, 867, 868, 869, 872, 874, 895,
             896, 897, 901, 902, 921, 922, 1040, 1041, 1043, 1088, 1098, 1114, 1115, 1125, 1126, 1131, 1133, 1161,
             1162}},
        {8, {37, 273, 277, 278, 280, 284, 285, 290, 297, 420, 424, 500, 803, 833, 836, 838, 870, 871, 875, 918,
             1025, 1026, 1027, 1097, 1112, 1122, 1123, 1130, 1132, 1137, 1140, 1141, 1142, 1143, 1144, 1145, 1146,
             1147, 1148, 1149, 1153, 1154, 1155, 1156, 1157, 1158, 1159, 1160, 1164}},
        {16, {1275, 1280, 1281, 1282, 1283, 1284, 1285, 1286}},
        {32, {813, 819, 912, 915, 916, 920, 923, 1006, 1089, 1124, 1129, 1163}},
        {64, {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}},
    };
    std::set<uint16_t> listed;
    for (const auto& family : families) {
        for (uint16_t ccsid : family.ccsids) {
            const SingleByteCodePage* page = FindSingle(ccsid);
            // Fatal, because the next lines dereference the row.
            ASSERT_NE(page, nullptr) << ccsid;
            EXPECT_EQ(page->family, family.family) << ccsid;
            EXPECT_NE(page->symbols, nullptr) << ccsid;
            listed.insert(ccsid);
        }
    }
    // A CCSID listed twice would make the set smaller. Since each listed one was found, the two
    // equal counts show that the families above cover the whole table.
    EXPECT_EQ(listed.size(), 117u);
    EXPECT_EQ(kSingleByteCodePageCount, 117u);

    std::set<uint16_t> sources;
    for (const GlibcPage& glibc : kGlibcPages) sources.insert(glibc.ccsid);
    // insert() reports false for a CCSID that glibc already supplies or that is named twice, so
    // the two sources may not overlap: 91 glibc pages and 26 derived ones make the 117.
    for (uint16_t ccsid : kDerivedPages) EXPECT_TRUE(sources.insert(ccsid).second) << ccsid;
    EXPECT_EQ(sources, listed) << "every page comes from glibc or is derived";
}

// ExpectedSymbol() takes the script from the row under test, so a wrong script would bend the
// expected values of the glibc comparison along with it. The fixed scripts here catch that.
TEST(SingleByteTables, ScriptsOfKnownPages) {
    const struct {
        uint32_t script;
        std::vector<uint16_t> ccsids;
    } scripts[] = {
        {kScriptTurkish, {857, 920, 1026, 1155, 1254, 1281}},
        {kScriptCyrillic, {808, 848, 849, 855, 866, 872, 915, 1025, 1123, 1125, 1131, 1154, 1158, 1251, 1283}},
        {kScriptGreek, {813, 869, 875, 1253, 1280}},
        {kScriptHebrew, {424, 803, 862, 867, 916, 1255}},
        {kScriptArabic, {420, 864, 868, 918, 1006, 1089, 1097, 1098, 1256}},
        {kScriptThai, {838, 874, 1160, 1161, 1162}},
        {kScriptLatin, {37, 367, 437, 500, 850, 852, 1250, 1252, 1257, 1275, 1282, 1284, 1285}},
    };
    for (const auto& s : scripts) {
        for (uint16_t ccsid : s.ccsids) EXPECT_EQ(FindSingle(ccsid)->script, s.script) << ccsid;
    }
}

TEST(SingleByteTables, EveryByteFollowsGlibcAndTheDesign) {
    REQUIRE_GLIBC_PAGES();
    for (const DecodedPage& decoded : DecodedPages()) {
        const SingleByteCodePage& page = *decoded.page;
        for (int b = 0; b < 256; ++b) {
            uint32_t c = decoded.chars[b];
            // A byte the converter refuses must have no symbol. This also keeps kRefused away from
            // PageSymbol(), which would index far outside the map with it.
            uint16_t expected = c == kRefused ? kSymbolNone : ExpectedSymbol(c, page.script);
            EXPECT_EQ(page.symbols[b], expected) << page.ccsid << " byte " << b << " U+" << std::hex << c;
        }
    }
}

TEST(SingleByteTables, NoPageGivesOneLetterCodeToTwoLetters) {
    REQUIRE_GLIBC_PAGES();
    // Two bytes share a code only when they are one character or page-map
    // aliases of each other (presentation forms of one Arabic letter).
    for (const DecodedPage& decoded : DecodedPages()) {
        std::map<uint16_t, uint32_t> first;
        for (int b = 0; b < 256; ++b) {
            uint16_t code = decoded.page->symbols[b];
            // Codes of 256 and up are not letter codes and may be shared: 270, for one, stands for
            // many characters.
            if (code >= 256) continue;
            // emplace keeps the first character seen with a code, and later bytes are compared
            // with that one. Two characters count as aliases when the page map gives them the same
            // symbol.
            auto [it, fresh] = first.emplace(code, decoded.chars[b]);
            if (fresh || it->second == decoded.chars[b]) continue;
            EXPECT_EQ(PageSymbol(it->second), PageSymbol(decoded.chars[b]))
                << decoded.page->ccsid << ": code " << code << " for U+" << std::hex << it->second << " and U+"
                << decoded.chars[b];
        }
    }
}

// The single-byte part of a double-byte row.
const uint16_t* SingleBytesOf(uint16_t ccsid) { return FindDouble(ccsid)->symbols; }

// A derived page is its base page but for the documented bytes, where it
// has the documented characters (kRefused: unassigned).
struct Derivation {
    // Changes take precedence over the base, and the base counts within first..last; a byte
    // covered by neither is not compared. The changes name characters, not symbols, so they pass
    // through ExpectedSymbol() with the script of the derived page.
    uint16_t ccsid{};
    const uint16_t* base{};
    int first{}, last{};   // the byte range taken from the base
    std::vector<std::pair<uint8_t, uint32_t>> changes;
};

TEST(SingleByteTables, DerivedPagesAreTheirBaseWithTheDocumentedChanges) {
    const uint16_t* cp862 = FindSingle(862)->symbols;
    const uint16_t* cp866 = FindSingle(866)->symbols;
    const uint16_t* cp1275 = FindSingle(1275)->symbols;
    const std::vector<std::pair<uint8_t, uint32_t>> belarusian = {
        {0xF8, 0x406}, {0xF9, 0x456}, {0xFA, 0xB7}, {0xFB, 0xA4}, {0xFC, 0x490}, {0xFD, 0x491}, {0xFE, 0x2219},
        {0xFF, 0xA0}};
    std::vector<std::pair<uint8_t, uint32_t>> belarusianEuro = belarusian;
    // Entry 3 is byte 0xFB, the currency sign U+00A4. Page 849 has the euro sign there, while 1131
    // keeps the currency sign.
    belarusianEuro[3].second = 0x20AC;
    const Derivation derivations[] = {
        {808, cp866, 0, 255, {{0xFD, 0x20AC}}},
        {849, cp866, 0, 255, belarusianEuro},
        {1131, cp866, 0, 255, belarusian},
        {867, cp862, 0, 255, {{0x9E, kRefused}, {0x9F, 0x20AA}, {0xA0, 0x200E}, {0xA1, 0x200F}, {0xA2, 0x202A},
                              {0xA3, 0x202B}, {0xA4, 0x202D}, {0xA5, 0x202E}, {0xA6, 0x202C}, {0xA7, kRefused},
                              {0xA8, kRefused}, {0xAD, 0x20AC}}},
        {872, FindSingle(855)->symbols, 0, 255, {{0xCF, 0x20AC}}},
        {838, FindSingle(1160)->symbols, 0, 255, {{0xFE, kRefused}}},
        {1098, FindSingle(864)->symbols, 0, 255, {}},
        {1006, FindSingle(1089)->symbols, 0, 255, {}},
        {1280, cp1275, 0, 127, {{0xE1, 0x3B1}, {0xF3, 0x3C3}, {0xF7, 0x3C2}, {0xB0, 0x391}, {0xAA, 0x3A3},
                                {0xC0, 0x3AC}, {0xCD, 0x386}, {0xFD, 0x390}, {0xFF, kRefused}}},
        {1281, cp1275, 0, 255, {{0xDA, 0x11E}, {0xDB, 0x11F}, {0xDC, 0x130}, {0xDD, 0x131}, {0xDE, 0x15E},
                                {0xDF, 0x15F}, {0xF5, kRefused}, {'I', 'I'}, {'i', 'i'}}},
        {1284, cp1275, 0, 255, {{0xA9, 0x160}, {0xAE, 0x17D}, {0xB4, 0x2206}, {0xB9, 0x161}, {0xBE, 0x17E},
                                {0xC6, 0x106}, {0xC8, 0x10C}, {0xD0, 0x110}, {0xD9, 0xA9}, {0xDE, 0xC6}, {0xDF, 0xBB},
                                {0xE0, 0x2013}, {0xE6, 0x107}, {0xE8, 0x10D}, {0xF0, 0x111}, {0xF9, 0x3C0},
                                {0xFA, 0xCB}, {0xFD, 0xCA}, {0xFE, 0xE6}}},
        {1285, cp1275, 0, 255, {{0xAE, 0x102}, {0xAF, 0x15E}, {0xBE, 0x103}, {0xBF, 0x15F}, {0xDE, 0x162},
                                {0xDF, 0x163}}},
        {833, SingleBytesOf(933), 0, 255, {{0x0E, kRefused}, {0x0F, kRefused}}},
        {836, SingleBytesOf(935), 0, 255, {{0x0E, kRefused}, {0x0F, kRefused}}},
        {1027, SingleBytesOf(939), 0, 255, {{0x0E, kRefused}, {0x0F, kRefused}}},
        {1159, SingleBytesOf(1371), 0, 255, {{0x0E, kRefused}, {0x0F, kRefused}}},
        {1041, SingleBytesOf(943), 0, 255, {}},
        {1088, SingleBytesOf(949), 0, 127, {}},
        {1040, SingleBytesOf(949), 0, 127, {}},
        {1126, SingleBytesOf(1363), 0, 127, {}},
        {1114, SingleBytesOf(1370), 0, 127, {}},
        {1043, SingleBytesOf(1370), 0, 127, {}},
        {1115, SingleBytesOf(1381), 0, 127, {}},
        {897, SingleBytesOf(932), 0xA1, 0xDF, {}},
        {806, FindSingle(367)->symbols, 0, 127, {{0xA4, 0x905}, {0xF1, 0x966}, {0xA0, kRefused}}},
        {896, FindSingle(367)->symbols, 0, 0x20, {{0x21, 0xFF61}, {0x31, 0xFF71}, {0x5F, 0xFF9F}, {0x60, kRefused}}},
    };
    // The base has this symbol at 0xF0, a byte 1284 uses for U+0111. The new place, 0xD8, is
    // checked here and excepted from the loop below, which would compare it with the base's own
    // 0xD8.
    EXPECT_EQ(FindSingle(1284)->symbols[0xD8], cp1275[0xF0]) << "the Apple logo moves to 0xD8";
    std::set<uint16_t> covered;
    for (const Derivation& d : derivations) {
        const SingleByteCodePage& page = *FindSingle(d.ccsid);
        covered.insert(d.ccsid);
        std::map<int, uint32_t> changed(d.changes.begin(), d.changes.end());
        for (int b = 0; b < 256; ++b) {
            auto change = changed.find(b);
            if (change != changed.end()) {
                uint16_t expected = change->second == kRefused ? kSymbolNone : ExpectedSymbol(change->second, page.script);
                EXPECT_EQ(page.symbols[b], expected) << d.ccsid << " byte " << b;
            } else if (b >= d.first && b <= d.last && !(d.ccsid == 1284 && b == 0xD8)) {
                uint16_t base = d.base[b] == 542 ? kSymbolNone : d.base[b];  // a lead byte is unassigned alone
                EXPECT_EQ(page.symbols[b], base) << d.ccsid << " byte " << b;
            }
        }
    }
    // A page added to kDerivedPages needs a row above, or this comparison fails.
    EXPECT_EQ(covered, std::set<uint16_t>(std::begin(kDerivedPages), std::end(kDerivedPages)));
    // 897 takes just 0xA1..0xDF from its base, so two bytes outside that range are checked by
    // hand.
    EXPECT_EQ(FindSingle(897)->symbols[0x5C], 264) << "yen sign";
    EXPECT_EQ(FindSingle(897)->symbols['a'], 1);
    EXPECT_EQ(FindSingle(806)->symbols[0xFF], kSymbolNone);
}

// Unicode simple case pairs {lower, upper} of the scripts with internal codes.
std::vector<std::pair<uint32_t, uint32_t>> CasePairs(bool turkish) {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t i = 0; i < 26; ++i) {
        if (turkish && i == 'i' - 'a') continue;
        pairs.push_back({'a' + i, 'A' + i});
    }
    if (turkish) {
        pairs.push_back({'i', 0x130});
        pairs.push_back({0x131, 'I'});
    }
    for (uint32_t i = 0; i < 0x1F; ++i) {
        // Offset 0x17 is the division sign U+00F7 over the multiplication sign U+00D7, which are
        // not letters. The run ends at þ, U+00FE.
        if (i != 0x17) pairs.push_back({0xE0 + i, 0xC0 + i});
    }
    // ÿ has no capital code (Ÿ is 270), so no pair for it.
    for (uint32_t c = 0x100; c < 0x138; c += 2) {
        // İ, U+0130, and ı, U+0131, stand next to each other but are not a case pair; the Turkish
        // branch above gives them their partners.
        if (c != 0x130) pairs.push_back({c + 1, c});
    }
    // Capitals have odd numbers from U+0139, even ones from U+014A and odd ones again from U+0179,
    // so the run is split in three. U+0138, U+0149 and U+0178 fall between the parts.
    for (uint32_t c = 0x139; c < 0x148; c += 2) pairs.push_back({c + 1, c});
    for (uint32_t c = 0x14A; c < 0x178; c += 2) pairs.push_back({c + 1, c});
    for (uint32_t c = 0x179; c < 0x17F; c += 2) pairs.push_back({c + 1, c});
    for (uint32_t i = 0; i < 25; ++i) {
        // Offset 0x11 is final sigma, U+03C2; Unicode has no capital at U+03A2.
        if (i != 0x11) pairs.push_back({0x3B1 + i, 0x391 + i});
    }
    const uint32_t greekTonos[][2] = {{0x3AC, 0x386}, {0x3AD, 0x388}, {0x3AE, 0x389}, {0x3AF, 0x38A}, {0x3CC, 0x38C},
                                      {0x3CD, 0x38E}, {0x3CE, 0x38F}, {0x3CA, 0x3AA}, {0x3CB, 0x3AB}};
    for (const auto& p : greekTonos) pairs.push_back({p[0], p[1]});
    for (uint32_t i = 0; i < 32; ++i) pairs.push_back({0x430 + i, 0x410 + i});
    // These letters lie 0x50 above their capitals, not 0x20 as in the loop before.
    for (uint32_t i = 0; i < 16; ++i) pairs.push_back({0x450 + i, 0x400 + i});
    pairs.push_back({0x491, 0x490});
    return pairs;
}

TEST(SingleByteTables, CapitalsAreTheirLetterPlus128) {
    REQUIRE_GLIBC_PAGES();
    for (const DecodedPage& decoded : DecodedPages()) {
        const SingleByteCodePage& page = *decoded.page;
        std::map<uint32_t, uint16_t> codeOf;
        for (int b = 0; b < 256; ++b) {
            // Turns the page round, from character to code. A character found on two bytes keeps
            // the symbol of the later one.
            if (decoded.chars[b] != kRefused) codeOf[decoded.chars[b]] = page.symbols[b];
        }
        for (const auto& [lower, upper] : CasePairs(page.script == kScriptTurkish)) {
            auto l = codeOf.find(lower);
            auto u = codeOf.find(upper);
            // A pair counts when both letters are on the page and the small one has a code below
            // 128. That drops letters with a higher symbol, such as the 270 of another script.
            if (l == codeOf.end() || u == codeOf.end() || l->second >= 128) continue;
            // a is 1 and A is 129. On Turkish pages i is 83, so İ must be 211.
            EXPECT_EQ(u->second, l->second + 128)
                << page.ccsid << ": U+" << std::hex << lower << " and U+" << upper;
        }
    }
}

TEST(SingleByteTables, AsciiLettersAreCodes1To26) {
    REQUIRE_GLIBC_PAGES();
    for (const DecodedPage& decoded : DecodedPages()) {
        const SingleByteCodePage& page = *decoded.page;
        const bool turkish = page.script == kScriptTurkish;
        for (int b = 0; b < 256; ++b) {
            uint32_t c = decoded.chars[b];
            uint16_t code = page.symbols[b];
            if (c >= 'a' && c <= 'z') {
                EXPECT_EQ(code, turkish && c == 'i' ? 83 : c - 'a' + 1) << page.ccsid << " byte " << b;
            } else if (c >= 'A' && c <= 'Z') {
                EXPECT_EQ(code, turkish && c == 'I' ? 210 : c - 'A' + 129) << page.ccsid << " byte " << b;
            } else {
                // Codes 1..26 and 129..154 are reserved for ASCII letters, so an accented letter
                // needs a code of its own and may not share that of its base letter.
                EXPECT_FALSE(code >= 1 && code <= 26) << page.ccsid << " byte " << b;
                EXPECT_FALSE(code >= 129 && code <= 154) << page.ccsid << " byte " << b;
            }
        }
    }
}

// The double-byte rows as documented: {CCSID, column, family, mode}.
struct DoubleRow {
    // `column` is the page's column in kDbcsSymbols. Several pages may share one, as 930, 939,
    // 1390 and 1399 do with 8. kDbcsClasses has the same columns moved up by one.
    uint16_t ccsid{};
    uint32_t column{}, family{}, mode{};
    bool tables{};   // has pair tables of its own or shared
};
const DoubleRow kDoubleRows[] = {
    {13488, 1, 0, kDbcsLeadBytes, false}, {935, 2, 8, kDbcsShifts, true},     {1388, 2, 8, kDbcsShifts, true},
    {1381, 3, 0, kDbcsLeadBytes, false},  {1386, 4, 0, kDbcsLeadBytes, true}, {937, 5, 8, kDbcsShifts, true},
    {1371, 5, 8, kDbcsShifts, true},      {948, 6, 0, kDbcsLeadBytes, true},  {950, 7, 0, kDbcsLeadBytes, false},
    {1370, 7, 0, kDbcsLeadBytes, false},  {930, 8, 8, kDbcsShifts, true},     {939, 8, 8, kDbcsShifts, true},
    {1390, 8, 8, kDbcsShifts, true},      {1399, 8, 8, kDbcsShifts, true},    {932, 9, 0, kDbcsLeadBytes, false},
    {942, 9, 0, kDbcsLeadBytes, false},   {943, 10, 0, kDbcsLeadBytes, true}, {933, 11, 8, kDbcsShifts, false},
    {1364, 11, 8, kDbcsShifts, false},    {944, 12, 0, kDbcsLeadBytes, true}, {949, 13, 0, kDbcsLeadBytes, true},
    {1363, 14, 0, kDbcsLeadBytes, true},
};

TEST(DoubleByteTables, TheDocumentedRowsExist) {
    // Together with the lookups below, the count shows that the table has these 22 rows and no
    // others.
    EXPECT_EQ(kDoubleByteCodePageCount, 22u);
    for (const DoubleRow& expected : kDoubleRows) {
        const DoubleByteCodePage* row = FindDouble(expected.ccsid);
        ASSERT_NE(row, nullptr) << expected.ccsid;
        EXPECT_EQ(row->column, expected.column) << expected.ccsid;
        EXPECT_EQ(row->family, expected.family) << expected.ccsid;
        EXPECT_EQ(row->mode, expected.mode) << expected.ccsid;
        EXPECT_EQ(row->ucs2, expected.ccsid == NLP_CCSID_UCS2) << expected.ccsid;
        EXPECT_EQ(row->pairToInternal != nullptr, expected.tables) << expected.ccsid;
        EXPECT_EQ(row->internalToPair != nullptr, expected.tables) << expected.ccsid;
        EXPECT_NE(row->symbols, nullptr) << expected.ccsid;
        EXPECT_NE(row->leadClasses, nullptr) << expected.ccsid;
    }
    // Groups with fewer than four members repeat one to fill the row. Pointers are compared, so
    // the pages must use the very same table and not two equal ones.
    const uint16_t shared[][4] = {{935, 1388, 1388, 1388}, {937, 1371, 1371, 1371}, {930, 939, 1390, 1399}};
    for (const auto& group : shared) {
        for (uint16_t member : group) {
            EXPECT_EQ(FindDouble(member)->pairToInternal, FindDouble(group[0])->pairToInternal) << member;
            EXPECT_EQ(FindDouble(member)->internalToPair, FindDouble(group[0])->internalToPair) << member;
        }
    }
    EXPECT_NE(FindDouble(935)->pairToInternal, FindDouble(1386)->pairToInternal);
}

// UCS-2 text is read two bytes at a time: every byte of the single-byte
// part is a lead byte.
TEST(DoubleByteTables, Ucs2SingleBytesAreAllLeadBytes) {
    const DoubleByteCodePage* ucs2 = FindDouble(NLP_CCSID_UCS2);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(ucs2->symbols[b], 542) << b;
        EXPECT_EQ(ucs2->leadClasses[b], 255) << b;
    }
}

bool InRanges(const uint8_t* ranges, int b) {
    // The list is made of inclusive first and last bytes and ends with a pair of zeros.
    for (; ranges[0] != 0 || ranges[1] != 0; ranges += 2) {
        if (b >= ranges[0] && b <= ranges[1]) return true;
    }
    return false;
}

TEST(DoubleByteTables, LeadBytesAndShiftBytes) {
    for (const DoubleRow& expected : kDoubleRows) {
        if (expected.ccsid == NLP_CCSID_UCS2) continue;
        const DoubleByteCodePage& row = *FindDouble(expected.ccsid);
        for (int b = 0; b < 256; ++b) {
            const bool lead = row.symbols[b] == 542;
            // Comparing two booleans makes this fail in both directions: for a lead byte with
            // another class, and for another byte with the lead class.
            EXPECT_EQ(row.leadClasses[b] == kClassLeadByte, lead) << row.ccsid << " byte " << b;
            // On a lead-byte page the ranges, symbols and classes must agree. On a shift page no
            // byte leads by itself, because the shift bytes announce the pairs. Its leadRanges
            // describe first bytes between the shifts, as the check of 0x42 below shows.
            if (row.mode == kDbcsLeadBytes) {
                EXPECT_EQ(InRanges(row.leadRanges, b), lead) << row.ccsid << " byte " << b;
            } else {
                EXPECT_FALSE(lead) << row.ccsid << " byte " << b;
            }
        }
        if (row.mode == kDbcsShifts) {
            EXPECT_EQ(row.symbols[0x0E], 540) << row.ccsid;
            EXPECT_EQ(row.symbols[0x0F], 541) << row.ccsid;
            EXPECT_EQ(row.leadClasses[0x0E], 11) << row.ccsid;
            EXPECT_TRUE(InRanges(row.leadRanges, 0x42)) << row.ccsid << ": full-width Latin row";
        } else {
            EXPECT_FALSE(InRanges(row.leadRanges, 'A')) << row.ccsid;
        }
        EXPECT_TRUE(InRanges(row.trailRanges, 0xA1)) << row.ccsid;
    }
}

using DoubleByteSessionTest = SessionTest;

TEST_F(DoubleByteSessionTest, LeadClassesAreTheClassesTheEngineDerives) {
    for (const DoubleRow& expected : kDoubleRows) {
        const DoubleByteCodePage& row = *FindDouble(expected.ccsid);
        uint16_t handle = OpenSession();  // a fresh session: 20 slots hold fewer than the 22 rows
        ASSERT_NE(handle, 0);
        NlpSession& session = *SesLookup(handle);
        // Fatal, because the slot this fills is dereferenced next. Its class table, worked out by
        // the engine, is then compared with the static classes of the row.
        ASSERT_EQ(CpActivate(session, row.ccsid), NLP_RC_OK) << row.ccsid;
        const CodePageSlot& slot = *session.currentCodePage;
        for (int b = 0; b < 256; ++b) EXPECT_EQ(slot.classTable[b], row.leadClasses[b]) << row.ccsid << " " << b;
        EXPECT_EQ(CloseSession(handle), NLP_RC_OK);
    }
}

// The converters that stand for a double-byte column's codes (columns 6
// and 12 are derived pages without one).
struct ColumnConverter {
    uint32_t column{};
    const char* name{};
    bool shifts{};
};
// Column 1 is UCS-2 itself and needs no converter. A column that several pages share is checked
// through one of them.
const ColumnConverter kColumnConverters[] = {
    {2, "IBM935", true},  {3, "EUC-CN", false}, {4, "GBK", false},     {5, "IBM937", true},
    {7, "BIG5", false},   {8, "IBM930", true},  {9, "IBM932", false},  {10, "IBM943", false},
    {11, "IBM933", true}, {13, "EUC-KR", false}, {14, "CP949", false},
};

TEST(DoubleByteTables, PunctuationRowsAreSymbols513To539) {
    // The order is the numbering: U+FF0E in row 0 is symbol 513, and U+3000 in row 26 is 539.
    const uint16_t characters[27] = {0xFF0E, 0xFF01, 0xFF1F, 0x3002, 0xFF09, 0xFF3D, 0xFF5D, 0x3009, 0x300B,
                                     0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x201D, 0x301E, 0xFE36,
                                     0xFE38, 0xFE3A, 0xFE3C, 0xFE3E, 0xFE40, 0xFE42, 0xFE44, 0x3001, 0x3000};
    for (size_t r = 0; r < kDbcsSymbolRows; ++r) {
        EXPECT_EQ(kDbcsSymbols[r][0], 513 + r);
        EXPECT_EQ(kDbcsSymbols[r][1], characters[r]) << r;
        // The same symbol must come out by three routes: the table row, the engine's lookup and
        // the page map.
        EXPECT_EQ(ChrGetSymbolCode(characters[r], kUcs2Column), 513 + r) << r;
        EXPECT_EQ(PageSymbol(characters[r]), 513 + r) << "the page map agrees, row " << r;
    }
    bool any = false;
    for (const ColumnConverter& column : kColumnConverters) {
        Converter converter(column.name, column.shifts);
        if (!converter.Ok()) continue;
        any = true;
        for (size_t r = 0; r < kDbcsSymbolRows; ++r) {
            // EncodePair() gives 0 for a character the page lacks, so the table must have 0 there
            // too. Such cells are not looked up in reverse below.
            EXPECT_EQ(kDbcsSymbols[r][column.column], converter.EncodePair(characters[r]))
                << column.name << " U+" << std::hex << characters[r];
            if (kDbcsSymbols[r][column.column] != 0) {
                EXPECT_EQ(ChrGetSymbolCode(kDbcsSymbols[r][column.column], column.column), 513 + r) << column.name;
            }
        }
    }
    // Stands at the end so that the table checks above run even where no converter opens.
    NLP_REQUIRE_DATA_OR_SKIP(any, "no double-byte glibc converter available");
}

TEST(DoubleByteTables, ClassRowsHoldOneCharacterInEveryColumn) {
    std::set<uint16_t> seen;
    int japaneseOnly = 0;
    // row[0] is the class, row[2] the UCS-2 character and row[column + 1] the code in a column.
    // row[1] repeats the character, or is 0 for kana that have their class in Japanese alone.
    for (const auto& row : kDbcsClasses) {
        const uint16_t c = row[2];
        ASSERT_NE(c, 0) << "every row names a UCS-2 character";
        EXPECT_TRUE(seen.insert(c).second) << std::hex << c;
        if (row[1] == 0) {
            ++japaneseOnly;
            EXPECT_TRUE(c >= 0x3041 && c <= 0x30FC) << "only kana are Japanese-only, U+" << std::hex << c;
            for (int k = 3; k < 16; ++k) EXPECT_EQ(row[k], 0) << std::hex << c;
        } else {
            EXPECT_EQ(row[1], c);
        }
    }
    EXPECT_EQ(japaneseOnly, 171);
    // Ranges are inclusive. Kana are classed by size: あ, U+3042, is 2 like a capital Latin letter,
    // and the small ぁ, U+3041, is 1 like a small one.
    const struct {
        uint16_t first, last, cls;
    } classes[] = {{0xFF41, 0xFF5A, 1}, {0xFF21, 0xFF3A, 2}, {0xFF10, 0xFF19, 4}, {0x3000, 0x3000, 9},
                   {0xFF0E, 0xFF0E, 232}, {0xFF0C, 0xFF0C, 232}, {0xFF0D, 0xFF0D, 168}, {0xFF1A, 0xFF1A, 168},
                   {0xFF07, 0xFF07, 24}, {0xFF20, 0xFF20, 24}, {0xFF04, 0xFF04, 72}, {0xFFE5, 0xFFE5, 72},
                   {0xFF1F, 0xFF1F, 136}, {0x3002, 0x3002, 8}, {0x3042, 0x3042, 2}, {0x3041, 0x3041, 1},
                   {0x30A2, 0x30A2, 2}, {0x30C3, 0x30C3, 1}, {0x30FB, 0x30FB, 24}, {0x30FC, 0x30FC, 2}};
    for (const auto& expected : classes) {
        for (uint32_t c = expected.first; c <= expected.last; ++c) {
            bool found = false;
            for (const auto& row : kDbcsClasses) {
                // Characters were shown to be unique above, so one row at most gets past this
                // line.
                if (row[2] != c) continue;
                found = true;
                EXPECT_EQ(row[0], expected.cls) << std::hex << c;
            }
            EXPECT_TRUE(found) << std::hex << c;
        }
    }
    for (const ColumnConverter& column : kColumnConverters) {
        Converter converter(column.name, column.shifts);
        if (!converter.Ok()) continue;
        for (const auto& row : kDbcsClasses) {
            const uint16_t code = row[column.column + 1];
            // Japanese-only rows hold 0 in the code columns although Japanese pages do encode
            // kana, so comparing them with the converter would fail.
            if (row[1] == 0) continue;
            EXPECT_EQ(code, converter.EncodePair(row[2])) << column.name << " U+" << std::hex << row[2];
        }
    }
}

TEST_F(DoubleByteSessionTest, ClassesThroughTheEngine) {
    NlpSession& session = *SesLookup(handle_);
    ASSERT_EQ(CpSelect(session, NLP_CCSID_UCS2), NLP_RC_OK);
    const struct {
        uint32_t variant;
        uint32_t character;
        uint16_t cls;
    } ucs2[] = {{10, 0x3042, 2},  {10, 0x3041, 1}, {10, 0xFF21, 2}, {10, 0x3000, 9}, {0, 0xFF41, 1},
                {0, 0xFF15, 4},   {0, 0x3000, 9},  {0, 0xFF0E, 232}, {9, 0x4E2D, kClassNone},
                {10, 0x4E2D, 8},  {0, 0x3042, 8}};
    for (const auto& c : ucs2) {
        // The variant is set directly in the slot, and the class depends on it: あ is 2 in variant
        // 10 but 8 in variant 0, and 中 is 8 in variant 10 and has none in variant 9.
        session.currentCodePage->variant = c.variant;
        EXPECT_EQ(ChrGetClass(session, c.character, kUcs2Column), c.cls) << std::hex << c.character;
    }
    const struct {
        uint16_t ccsid;
        uint32_t code;
        uint16_t cls;
    } dbcs[] = {{932, 0x8260, 2}, {932, 0x8281, 1}, {932, 0x824F, 4}, {932, 0x8140, 9}, {932, 0x82A0, kClassNone},
                {1381, 0xA3C1, 2}, {950, 0xA142, 8}};
    for (const auto& c : dbcs) {
        ASSERT_EQ(CpSelect(session, c.ccsid), NLP_RC_OK);
        // ChrClassOf() takes no column, so the page selected just above decides how the code is
        // read.
        EXPECT_EQ(ChrClassOf(session, c.code), c.cls) << c.ccsid << " " << std::hex << c.code;
    }
}

// The two-byte code a pair table gives `code` (0 = none).
uint32_t Lookup(const uint8_t* table, uint32_t code) {
    // The engine converts in place, so the code goes into a two-byte buffer, high byte first, and
    // is read back from it in the same order.
    uint8_t data[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    CpConvertDbcsPairs(data, table, 2);
    return static_cast<uint32_t>(data[0] << 8 | data[1]);
}

TEST(DoubleByteTables, PairTablesComeBackToTheSameInternalCode) {
    // Rows that share tables hold the same pointers, so the set keeps one pair for them and the
    // long loop below runs once per table.
    std::set<std::pair<const uint8_t*, const uint8_t*>> tables;
    for (size_t i = 0; i < kDoubleByteCodePageCount; ++i) {
        if (kDoubleByteCodePages[i].pairToInternal != nullptr) {
            tables.insert({kDoubleByteCodePages[i].pairToInternal, kDoubleByteCodePages[i].internalToPair});
        }
    }
    for (const Ucs2LargeTables& large : kUcs2LargeTables) tables.insert({large.pairToInternal, large.internalToPair});
    ASSERT_EQ(tables.size(), 12u) << "8 sets of code-page tables (944 shares 949's) and 4 UCS-2 sets";
    for (const auto& [to, from] : tables) {
        ASSERT_NE(to, nullptr);
        ASSERT_NE(from, nullptr);
        int mapped = 0;
        // The counter needs more than 16 bits: a uint16_t would wrap after 0xFFFF and the loop
        // would not end.
        for (uint32_t code = 0; code <= 0xFFFF; ++code) {
            uint32_t internal = Lookup(to, code);
            if (internal == 0) continue;
            ++mapped;
            uint32_t back = Lookup(from, internal);
            ASSERT_NE(back, 0u) << std::hex << code;
            // The way back need not give `code` itself, as two codes may share one internal code.
            // What must survive the round trip is the internal code.
            EXPECT_EQ(Lookup(to, back), internal) << std::hex << code;
        }
        // Codes without a mapping are skipped, so an empty table would pass the loop; this bound
        // catches it.
        EXPECT_GT(mapped, 7000);
    }
}

TEST(DoubleByteTables, KnownCharactersConvertBothWays) {
    // The tables are indexed by language: 0 simplified Chinese, 1 traditional Chinese, 2 Japanese,
    // 3 Korean. They lead from UCS-2 to the internal code of that language, where the tables of
    // its code pages must arrive as well.
    const Ucs2LargeTables& chinese = kUcs2LargeTables[0];
    const Ucs2LargeTables& traditional = kUcs2LargeTables[1];
    const Ucs2LargeTables& japanese = kUcs2LargeTables[2];
    const Ucs2LargeTables& korean = kUcs2LargeTables[3];
    // あ: Shift-JIS 0x82A0 is the Japanese internal code.
    EXPECT_EQ(FindDouble(932)->symbols[0x82], 542);
    EXPECT_EQ(Lookup(japanese.pairToInternal, 0x3042), 0x82A0u);
    EXPECT_EQ(Lookup(japanese.internalToPair, 0x82A0), 0x3042u);
    EXPECT_EQ(Lookup(FindDouble(943)->pairToInternal, 0x82A0), 0x82A0u);
    EXPECT_EQ(Lookup(FindDouble(930)->pairToInternal, 0x4481), 0x82A0u);  // あ in the host code
    EXPECT_EQ(Lookup(FindDouble(930)->internalToPair, 0x82A0), 0x4481u);
    // 中: GB2312 0xD6D0, Big5 0xA4A4.
    EXPECT_EQ(Lookup(chinese.pairToInternal, 0x4E2D), 0xD6D0u);
    EXPECT_EQ(Lookup(chinese.internalToPair, 0xD6D0), 0x4E2Du);
    EXPECT_EQ(Lookup(FindDouble(1386)->pairToInternal, 0xD6D0), 0xD6D0u);
    EXPECT_EQ(Lookup(traditional.pairToInternal, 0x4E2D), 0xA4A4u);
    EXPECT_EQ(Lookup(traditional.internalToPair, 0xA4A4), 0x4E2Du);
    EXPECT_EQ(Lookup(FindDouble(948)->pairToInternal, 0xA4A4), 0xA4A4u);
    // 가: EUC-KR and UHC 0xB0A1; the Korean internal code is the host code.
    uint32_t ga = Lookup(korean.pairToInternal, 0xAC00);
    EXPECT_NE(ga, 0u);
    EXPECT_EQ(Lookup(korean.internalToPair, ga), 0xAC00u);
    // UCS-2 0xAC00 and the 0xB0A1 of pages 949 and 1363 must meet in one internal code, which is
    // checked below to be 0x8861.
    EXPECT_EQ(Lookup(FindDouble(949)->pairToInternal, 0xB0A1), ga);
    EXPECT_EQ(Lookup(FindDouble(949)->internalToPair, ga), 0xB0A1u);
    EXPECT_EQ(Lookup(FindDouble(1363)->pairToInternal, 0xB0A1), ga);
    EXPECT_EQ(Lookup(FindDouble(1363)->pairToInternal, 0x8142), 0x8864u) << "갃, a UHC syllable 933 lacks";
    EXPECT_EQ(ga, 0x8861u) << "가 in the host code";
    // Host codes through glibc, where it has the converters.
    const struct {
        const char* name;
        bool shifts;
        uint16_t ccsid;
        uint32_t character;
        const Ucs2LargeTables& language;
    } host[] = {{"IBM935", true, 935, 0x4E2D, chinese}, {"IBM937", true, 937, 0x4E2D, traditional},
                {"IBM933", true, 933, 0xAC00, korean},  {"IBM939", true, 939, 0x30A2, japanese},
                {"GBK", false, 1386, 0x4E02, chinese}};
    for (const auto& h : host) {
        Converter converter(h.name, h.shifts);
        if (!converter.Ok()) continue;
        uint32_t pair = converter.EncodePair(h.character);
        ASSERT_NE(pair, 0u) << h.name;
        uint32_t internal = Lookup(h.language.pairToInternal, h.character);
        // A page with null tables, here 933, passes its pairs through unchanged, so the pair is
        // compared with the internal code directly.
        if (FindDouble(h.ccsid)->pairToInternal == nullptr) {
            EXPECT_EQ(pair, internal) << h.name << ": the page's pairs are the internal code";
        } else {
            EXPECT_EQ(Lookup(FindDouble(h.ccsid)->pairToInternal, pair), internal) << h.name;
            // 丂 in the GBK row has a pair but no internal code. Both lookups must then give 0, and
            // there is nothing to convert back.
            if (internal != 0) {
                EXPECT_EQ(Lookup(FindDouble(h.ccsid)->internalToPair, internal), pair) << h.name;
            }
        }
    }
    EXPECT_EQ(Lookup(chinese.pairToInternal, 0x4E02), 0u) << "丂 is GBK, not GB2312";
}

// The Korean internal code gives every modern syllable a code of its own, the
// host code's where it has one (933 lacks most; 1364, the same host code with
// all of them, passes its pairs as they stand), so that UCS-2 and UHC words
// reach the analyser whole.
TEST(DoubleByteTables, EveryKoreanSyllableHasAnInternalCode) {
    const Ucs2LargeTables& korean = kUcs2LargeTables[3];
    const DoubleByteCodePage* uhc = FindDouble(1363);
    Converter host("IBM1364", true), windows("CP949", false);
    std::set<uint32_t> codes;
    // 0xD7A3 - 0xAC00 + 1 is 11172 syllables. The size of `codes` after the loop then shows that
    // no two of them share an internal code.
    for (uint32_t syllable = 0xAC00; syllable <= 0xD7A3; ++syllable) {
        const uint32_t internal = Lookup(korean.pairToInternal, syllable);
        ASSERT_NE(internal, 0u) << std::hex << syllable;
        EXPECT_EQ(Lookup(korean.internalToPair, internal), syllable) << std::hex << syllable;
        codes.insert(internal);
        // The two converters are optional and checked separately; the UCS-2 round trip above needs
        // neither.
        if (host.Ok()) {
            EXPECT_EQ(host.EncodePair(syllable), internal) << std::hex << syllable;
        }
        if (windows.Ok()) {
            const uint32_t pair = windows.EncodePair(syllable);
            EXPECT_EQ(Lookup(uhc->pairToInternal, pair), internal) << std::hex << syllable;
            EXPECT_EQ(Lookup(uhc->internalToPair, internal), pair) << std::hex << syllable;
        }
    }
    EXPECT_EQ(codes.size(), 11172u);
    // UCS-2 ASCII takes the two-byte form a Korean page's single byte takes;
    // it comes back as the full-width character.
    EXPECT_EQ(Lookup(korean.pairToInternal, 'A'), FindDouble(933)->byteToDouble[0xC1]);
    // The trip is not symmetric: A goes in as U+0041 and returns as U+FF21, because the two-byte
    // form belongs to the full-width letter.
    EXPECT_EQ(Lookup(korean.internalToPair, Lookup(korean.pairToInternal, 'A')), 0xFF21u);
    EXPECT_EQ(Lookup(korean.pairToInternal, 0x0E01), 0u) << "a Thai letter has no Korean code";
}

TEST(DoubleByteTables, SingleBytesHaveTheirDoubleByteForms) {
    // The index is the page's own byte and the value the page's own pair, not the internal code. A
    // is byte 0x41 on 932 but 0xC1 on 930, where its pair is 0x42C1.
    EXPECT_EQ(FindDouble(932)->byteToDouble['A'], 0x8260);
    EXPECT_EQ(FindDouble(932)->byteToDouble[' '], 0x8140);
    EXPECT_EQ(FindDouble(932)->byteToDouble[0xB1], 0x8341) << "ｱ -> ア";
    EXPECT_EQ(FindDouble(930)->byteToDouble[0xC1], 0x42C1) << "EBCDIC A -> its host full-width form";
    EXPECT_EQ(FindDouble(930)->byteToDouble[0x40], 0x4040);
    EXPECT_EQ(FindDouble(1381)->byteToDouble['a'], 0xA3E1);
    EXPECT_EQ(FindDouble(950)->byteToDouble['1'], 0xA2B0);
    EXPECT_EQ(FindDouble(949)->byteToDouble['Z'], 0xA3DA);
    EXPECT_EQ(FindDouble(932)->byteToDouble[0x82], 0) << "a lead byte has none";
    EXPECT_EQ(FindDouble(930)->byteToDouble[0x0E], 0) << "nor a shift byte";
}

using PageMapTest = SessionTest;

TEST_F(PageMapTest, EachVariantCodeComesFromOneCharacter) {
    // Codes that page 0 and a variant's page give two characters on purpose;
    // the output cache keeps the variant page's.
    std::map<std::pair<uint32_t, uint16_t>, uint32_t> aliases = {
        {{4, 80}, 0x37E}, {{6, 27}, 0x5F3}, {{6, 127}, 0x5F4}, {{7, 80}, 0x61B},
        {{7, 117}, 0x61F}, {{7, 155}, 0x60C}, {{7, 126}, 0x622}, {{7, 240}, 0x652},
    };
    // In variant 7 the codes 192..201 must come back as U+06F0..U+06F9 in step, so 195 gives
    // U+06F3.
    for (uint16_t d = 0; d < 10; ++d) aliases[{7, 192 + d}] = 0x6F0 + d;
    // The high byte of the page that a variant reads beside page 0. The order is not that of the
    // pages: variant 3 reads page 0x04 and variant 4 page 0x03.
    const int variantPage[8] = {0x00, 0x01, 0x01, 0x04, 0x03, 0x0E, 0x05, 0x06};
    NlpSession& session = *SesLookup(handle_);
    ASSERT_EQ(CpSelect(session, NLP_CCSID_UCS2), NLP_RC_OK);
    for (uint32_t variant = 0; variant < 8; ++variant) {
        session.currentCodePage->variant = variant;
        std::map<uint16_t, std::vector<uint32_t>> sources;
        // The set visits page 0 first and merges the two pages for variant 0. The variant page's
        // character is therefore last in its list, and characters.back() below is the one the
        // output is compared with.
        for (int page : std::set<int>{0, variantPage[variant]}) {
            ASSERT_NE(kUcs2PageMap[page], nullptr) << page;
            for (uint32_t low = 0; low < 256; ++low) {
                uint16_t code = kUcs2PageMap[page][low];
                if (code < 256) sources[code].push_back(static_cast<uint32_t>(page << 8) | low);
            }
        }
        for (const auto& [code, characters] : sources) {
            auto alias = aliases.find({variant, code});
            uint32_t length = 0;
            uint16_t out = CpToUcs2Cached(session, code, &length);
            if (alias == aliases.end()) {
                EXPECT_EQ(characters.size(), 1u) << "variant " << variant << " code " << code;
                if (variant != kVariantTurkish || (code != 210 && code != 83)) {
                    EXPECT_EQ(out, characters.back()) << "variant " << variant << " code " << code;
                }
            } else {
                EXPECT_EQ(out, alias->second) << "variant " << variant << " code " << code;
            }
        }
    }
    EXPECT_EQ(kUcs2PageMap[0x4E], nullptr) << "ideographs";
    EXPECT_EQ(kUcs2PageMap[0xAC], nullptr) << "Hangul";
    EXPECT_EQ(PageSymbol(0x3042), kSymbolNone) << "kana";
    EXPECT_EQ(PageSymbol(0xFF21), kSymbolNone) << "full-width letters";
    EXPECT_EQ(PageSymbol(0xFF71), 784);
    EXPECT_EQ(PageSymbol(0x0049), 137) << "UCS-2 I is 137 in the map; Turkish is applied by code";
    EXPECT_EQ(PageSymbol(0x0178), 270) << "Ÿ never overwrites ÿ";
    EXPECT_EQ(PageSymbol(0x0009), 270) << "only the space is the blank";
}

TEST(LanguageNames, RecordsAreInTheInternalLetterCode) {
    const uint16_t languages[] = {6011, 5997, 4841, 14034, 7011, 7013, 9771, 6156, 18835, 6754, 4714, 14122,
                                  16077, 9752, 5942, 2168, 8422, 2511, 3820, 16072, 4839, 14134, 5991, 17919,
                                  15840, 11438, 4029, 4030, 10564, 19621, 8914, 4365, 19311, 19124};
    const uint16_t folded[] = {14032, 7012, 7029, 14138, 9789, 5992, 6009, 6153};
    // The list ends with a record of id 0. It has a name like the others but is left out of the id
    // set below.
    ASSERT_EQ(kLanguageNames[kLanguageNameCount - 1].languageId, 0);
    std::set<std::string> names;
    std::set<uint16_t> ids;
    for (const LanguageName& record : kLanguageNames) {
        // The bounded length means that a name without a terminator is caught by the next check
        // instead of being read past its field.
        size_t n = strnlen(reinterpret_cast<const char*>(record.name), sizeof record.name);
        ASSERT_LT(n, sizeof record.name) << record.languageId;
        EXPECT_GT(n, 0u);
        // 23 bytes and a terminating zero just fit the 24-byte buffers used further down.
        EXPECT_LE(n, 23u);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_TRUE((record.name[i] >= 1 && record.name[i] <= 26) || record.name[i] == kInternalBlank)
                << record.languageId;
        }
        // Names must differ, because the first conversion loop below finds the id from the name
        // alone.
        EXPECT_TRUE(names.insert(std::string(reinterpret_cast<const char*>(record.name), n)).second);
        if (&record != &kLanguageNames[kLanguageNameCount - 1]) ids.insert(record.languageId);
    }
    EXPECT_EQ(ids, std::set<uint16_t>(std::begin(languages), std::end(languages)));
    for (uint16_t id : folded) EXPECT_EQ(ids.count(id), 0u) << id;

    const uint8_t usEnglish[] = {21, 19, 191, 5, 14, 7, 12, 9, 19, 8, 0};
    // The terminating zero is part of the comparison, so a longer name with the same start would
    // fail.
    EXPECT_EQ(std::memcmp(kLanguageNames[0].name, usEnglish, sizeof usEnglish), 0);
    for (const LanguageName& record : kLanguageNames) {
        uint8_t name[24];
        std::memcpy(name, record.name, sizeof name);
        // Starts from 1, an id no record has, so the check also shows that the id was written for
        // the record whose id is 0.
        uint16_t id = 1;
        CpConvertLanguageName(&id, name, sizeof name);
        EXPECT_EQ(id, record.languageId) << record.languageId;
    }
    for (uint16_t id : languages) {
        // An empty name with an id asks for the name, and the second call, with id 0 and that
        // name, asks for the id again. Starting from the id covers the case of several records
        // with the same one.
        uint8_t name[24] = {};
        uint16_t in = id;
        CpConvertLanguageName(&in, name, sizeof name);
        uint16_t back = 0;
        CpConvertLanguageName(&back, name, sizeof name);
        EXPECT_EQ(back, id) << "the first record of an id names it";
    }
}

}  // namespace
}  // namespace nlp::test
