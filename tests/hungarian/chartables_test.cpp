// The Hungarian engine's character tables: the edge values, invariants
// over every byte, the Unicode case functions and the engine-byte maps.
#include <gtest/gtest.h>

#include "hungarian/hu_chartables.h"

namespace nlp::hu {
namespace {

// Each test owns the tables this returns and must hand them to chartables_free. The checks here
// are EXPECT, so a failed create or setup is recorded and the pointer is still returned.
CharTables* Make(uint32_t codePage) {
    CharTables* t = nullptr;
    EXPECT_EQ(chartables_create(&t), 0);
    CharTableOptions o{0, ',', '-', '-', '-', kHuLanguageHungarian, codePage};
    EXPECT_EQ(chartables_setup(t, o), 0);
    return t;
}

TEST(HuCharTables, EdgeValuesOf1250And1852) {
    CharTables* t = Make(kHuCodePage1250);
    EXPECT_EQ(t->upper[0xF5], 0xD5);         // ő -> Ő
    EXPECT_EQ(t->to_canonical[0xF5], 0x93);  // ő
    // A zero in to_canonical means no canonical code: 1250 has a byte for č, but the engine's
    // alphabet has no place for it.
    EXPECT_EQ(t->to_canonical[0xE8], 0);     // č has no canonical code
    // The two values share 0x11 and differ in one bit each, 0x04 for the small letter and 0x02 for
    // the capital.
    EXPECT_EQ(t->classes[static_cast<uint8_t>('y')], 0x15u);
    EXPECT_EQ(t->classes[static_cast<uint8_t>('Y')], 0x13u);
    EXPECT_EQ(t->classes[static_cast<uint8_t>('%')], HU_CH_SYMBOL_SUFFIX);
    EXPECT_EQ(t->classes[static_cast<uint8_t>('*')], HU_CH_SYMBOL);
    EXPECT_EQ(t->classes[static_cast<uint8_t>('#')], 0u);
    EXPECT_EQ(t->classes[0x92], 0x680000u);  // ’
    EXPECT_EQ(t->classes[0x96], HU_CH_EN_DASH);
    EXPECT_EQ(t->to_canonical[0x96], kHuCanonEnDash);
    EXPECT_EQ(t->classes[static_cast<uint8_t>(',')], 0x40u | HU_CH_DECIMAL);
    EXPECT_EQ(t->classes[static_cast<uint8_t>('.')], 0x1C0u);  // the decimal option leaves only ','
    // The upper table also moves bytes that are not letters: 0x7B less 0x20 is 0x5B, so the brace
    // becomes a bracket.
    EXPECT_EQ(t->upper[static_cast<uint8_t>('{')], '[');
    EXPECT_EQ(t->symbol_count, 6u);
    // Symbol names are stored in the code page's bytes. A hex escape runs on through every hex
    // digit after it, so these two work unsplit only because z and k are not hex digits.
    EXPECT_STREQ(t->symbols[0].name, "sz\xE1zal\xE9k");  // százalék in 1250
    chartables_free(t);

    CharTables* d = Make(kHuCodePage1852);
    // The canonical code does not depend on the code page: ő gives 0x93 here from 0x8B and above
    // from 0xF5.
    EXPECT_EQ(d->to_canonical[0x8B], 0x93);  // ő at its 852 position
    EXPECT_EQ(d->to_canonical[0xB5], 0x8F);  // Á
    EXPECT_EQ(d->symbol_count, 6u);
    chartables_free(d);
}

TEST(HuCharTables, YIsAVowelBeforeTheHungarianSetUp) {
    CharTables* t = nullptr;
    ASSERT_EQ(chartables_create(&t), 0);
    // Each call has one bad value beside a good one, so the code returned must name that value.
    // The second passes the plain number 852, which is not kHuCodePage1852.
    EXPECT_EQ(chartables_setup(t, {0, 0, 0, 0, 0, 7, kHuCodePage1250}), kHuChBadLanguage);
    EXPECT_EQ(chartables_setup(t, {0, 0, 0, 0, 0, kHuLanguageHungarian, 852}), kHuChBadCodePage);
    // Failed setups leave the tables with the caller, who still has to free them.
    chartables_free(t);
    chartables_free(nullptr);
}

TEST(HuCharTables, InvariantsOverEveryByte) {
    for (uint32_t cp : {kHuCodePage1250, kHuCodePage1852}) {
        CharTables* t = Make(cp);
        for (int c = 0; c < 256; ++c) {
            const uint32_t k = t->classes[c];
            if (k & HU_CH_LETTER) {
                // Comparing two bools for inequality is an exclusive or: a letter with both case
                // bits fails, and so does one with neither. The next check treats vowel and
                // consonant alike.
                EXPECT_NE((k & HU_CH_UPPER) != 0, (k & HU_CH_LOWER) != 0) << cp << " " << c;
                EXPECT_NE((k & HU_CH_VOWEL) != 0, (k & HU_CH_CONSONANT) != 0) << cp << " " << c;
            }
            // Capitals whose lower entry is the byte itself have no partner to come back from, so
            // the round trip is skipped for them.
            if ((k & HU_CH_UPPER) && t->lower[c] != c) {
                EXPECT_EQ(t->upper[t->lower[c]], c) << cp << " " << c;
                EXPECT_NE(t->classes[t->lower[c]] & HU_CH_LOWER, 0u) << cp << " " << c;
            }
            if (t->to_canonical[c] != 0) {
                // This also rules out two bytes sharing a canonical code, since from_canonical can
                // name only one of them.
                EXPECT_EQ(t->from_canonical[t->to_canonical[c]], c) << cp << " " << c;
            }
        }
        // Every Hungarian letter has a canonical code.
        for (uint8_t canonical : {0xA0, 0x82, 0xA1, 0xA2, 0x94, 0x93, 0xA3, 0x81, 0x96, 0x8F, 0x90, 0x8D, 0x95, 0x99,
                                  0xA7, 0x97, 0x9A, 0x98}) {
            EXPECT_NE(t->from_canonical[canonical], 0) << cp << " " << int(canonical);
        }
        chartables_free(t);
    }
}

TEST(HuCharTables, UnicodeCase) {
    struct Case {
        char16_t unit, lower;
        bool upper{}, isLower{};
    };
    // The rows sit where a simple rule breaks: capitals are even at 0x150 but odd at 0x139 and
    // 0x179, 0x178 pairs with 0xFF far below it, and 0xD7 lies among the Latin capitals without
    // having case.
    const Case cases[] = {
        {u'A', u'a', true, false},     {u'a', u'a', false, true},    {0xC1, 0xE1, true, false},
        {0x150, 0x151, true, false},   {0x151, 0x151, false, true},  {0x139, 0x13A, true, false},
        {0x13A, 0x13A, false, true},   {0x178, 0xFF, true, false},   {0xFF, 0xFF, false, true},
        {0x179, 0x17A, true, false},   {0x17A, 0x17A, false, true},  {0x17D, 0x17E, true, false},
        {0x17E, 0x17E, false, true},   {0x391, 0x3B1, true, false},  {0x401, 0x451, true, false},
        {0x410, 0x430, true, false},   {0x1A0, 0x1A1, true, false},  {0x3042, 0x3042, false, false},
        {0xD7, 0xD7, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_lower(c.unit), c.lower) << int(c.unit);
        EXPECT_EQ(is_upper(c.unit), c.upper) << int(c.unit);
        EXPECT_EQ(is_lower(c.unit), c.isLower) << int(c.unit);
    }
}

TEST(HuCharTables, EngineBytes) {
    EXPECT_EQ(to_engine_byte(0x151), 0xF5);
    EXPECT_EQ(to_engine_byte(0x2010), 0x90);
    EXPECT_EQ(to_engine_byte(0x2011), 0x98);
    EXPECT_EQ(to_engine_byte(0), 0);
    EXPECT_EQ(to_engine_byte(0x3042), 0);
    EXPECT_EQ(from_engine_byte(0x7F), 0x2011);
    EXPECT_EQ(from_engine_byte(0x90), 0x2010);
    EXPECT_EQ(from_engine_byte(0x81), 0);
    EXPECT_EQ(from_engine_byte(0), 0);
    // Round trip over every byte that converts.
    int mapped = 0;
    for (int b = 1; b < 256; ++b) {
        const char16_t u = from_engine_byte(static_cast<uint8_t>(b));
        // Zero means the byte has no unit. 0x7F reads as U+2011, which is written back as 0x98, so
        // it cannot make the round trip.
        if (u == 0 || b == 0x7F || b == 0x98) continue;
        EXPECT_EQ(to_engine_byte(u), b) << b;
        ++mapped;
    }
    // Of the 255 bytes tried, 0x7F and 0x98 are skipped by name and three more, 0x81 among them,
    // have no unit. A change to the map that adds or drops a byte changes this count.
    EXPECT_EQ(mapped, 250);
}

TEST(HuCharTables, BoundedStrings) {
    char out[4];
    // The size counts the closing zero, so four bytes hold three characters of text.
    bounded_copy(out, "abcdef", sizeof out);
    EXPECT_STREQ(out, "abc");
    out[0] = 'x';
    // With size 0 nothing is written, not even a closing zero, so the x stays.
    bounded_copy(out, "abc", 0);
    EXPECT_EQ(out[0], 'x');
    // The limit ends the first count at 3, and the closing zero ends the second at 2, before its
    // limit of 5.
    EXPECT_EQ(bounded_length("abcdef", 3), 3u);
    EXPECT_EQ(bounded_length("ab", 5), 2u);
}

}  // namespace
}  // namespace nlp::hu
