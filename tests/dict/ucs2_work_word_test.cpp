// The UCS-2 work word reads each character's entry from a table made once
// per kind of session; the table must give what the code-page conversion
// gives for every character under every language variant.
#include <gtest/gtest.h>

#include "base/session.h"
#include "dict/engine.h"
#include "dict/work_word.h"
#include "support/request_builder.h"
#include "text/char_class.h"
#include "text/codepage.h"

namespace nlp::test {
namespace {

using Ucs2WorkWordTest = SessionTest;

TEST_F(Ucs2WorkWordTest, TableEntriesMatchTheConversionForEveryCharacterOfEveryVariant) {
    // One language of each variant, Turkish between others so that a table
    // shared by the wrong sessions shows.
    const uint16_t languages[] = {6011, 8914, 19621, 17919, 5942, 19311, 8422, 2511, 4029, 4030, 10564, 11438, 6011};
    for (uint16_t language : languages) {
        ASSERT_TRUE(SelectUcs2Language(handle_, language)) << language;
        NlpSession& session = *SesLookup(handle_);
        const uint16_t* entries = WrdUcs2Entries(session);
        uint32_t differing = 0;
        uint32_t first = 0;
        for (uint32_t c = 0; c < 0x10000; ++c) {
            if (entries[c] != WrdUcs2EntryByConversion(session, c) && differing++ == 0) first = c;
        }
        EXPECT_EQ(differing, 0u) << "language " << language << ", first at U+" << std::hex << first;
    }
}

TEST_F(Ucs2WorkWordTest, EntriesMarkHyphensApostrophesAndCharactersWithoutACode) {
    ASSERT_TRUE(SelectUcs2Language(handle_, 6011));
    const uint16_t* entries = WrdUcs2Entries(*SesLookup(handle_));
    for (uint32_t c : {0x002Du, 0x2010u, 0x2011u}) EXPECT_NE(entries[c] & kUcs2EntryHyphen, 0) << std::hex << c;
    EXPECT_EQ(entries[0x0061], 1u) << "'a'";
    EXPECT_EQ(entries[0x0027], kCodeApostrophe);
    EXPECT_EQ(entries[0x4E00], kCodeEnd) << "an ideograph has no code";
    uint32_t separators = 0;
    for (uint32_t c = 0; c < 0x100; ++c) {
        const bool marked = (entries[c] & kUcs2EntrySeparatorFollows) != 0;
        EXPECT_EQ(marked, ChrGetSymbolCode(c, kUcs2Column) == kCodeSeparator) << std::hex << c;
        separators += marked;
    }
    EXPECT_EQ(separators, 1u) << "one byte marks a following separator";
    ASSERT_TRUE(SelectUcs2Language(handle_, 19621));
    EXPECT_EQ(WrdUcs2Entries(*SesLookup(handle_))[0x0049], 210u) << "Turkish reads dotless capital I apart";
}

}  // namespace
}  // namespace nlp::test
