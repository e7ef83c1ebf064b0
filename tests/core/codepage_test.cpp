// Code-page slots: registration, activation, selection, derived tables, the
// UCS-2 conversions, and the class and symbol lookup tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/memory.h"
#include "base/session.h"
#include "support/request_builder.h"
#include "support/test_code_page.h"
#include "tables/codepage_tables.h"
#include "text/char_class.h"
#include "text/codepage.h"
#include "text/delimiters.h"

namespace nlp::test {
namespace {

// A test code page: ASCII letters and digits, a few punctuation marks and
// symbols of known classes, every other byte without an internal code.
std::vector<uint16_t> TestSymbols() {
    std::vector<uint16_t> symbols = AsciiTestSymbols();
    symbols['\''] = 267;
    // Symbols picked for the class they lead to, which the test of the derived tables checks: 262
    // gives 24, 542 gives 255 (a lead byte), 540 gives 11, 775 gives 1, 800 gives 2 and 266 gives
    // 72.
    symbols[0x80] = 262;
    symbols[0x81] = 542;
    symbols[0x82] = 540;
    symbols[0x83] = 775;
    symbols[0x84] = 800;
    symbols[0x85] = 266;
    symbols[0xE1] = 1;  // a second byte for 'a': the highest byte wins in the reverse table
    return symbols;
}

int FilledSlots(const NlpSession& session) {
    int n = 0;
    // A slot whose codePage is 0 is free; the comparison adds 1 for a slot in use.
    for (const CodePageSlot& slot : session.codePages) n += slot.codePage != 0;
    return n;
}

using CodePageTest = SessionTest;

TEST_F(CodePageTest, SelectingACodePageAgainUsesItsSlot) {
    NlpSession& session = *SesLookup(handle_);
    EXPECT_EQ(FilledSlots(session), 1);  // 850 since the open
    // Two different pages selected in turn, twice. The second round must find the slots of the
    // first, so two are filled at the end, in the order of first use.
    for (uint16_t codePage : {437, 850, 437, 850}) {
        NlpRequest request = MakeRequest(NLP_FN_LOOKUP, handle_);
        request.codePage = codePage;
        Submit(request);
        EXPECT_EQ(session.currentCodePage->codePage, codePage);
    }
    EXPECT_EQ(FilledSlots(session), 2);
    EXPECT_EQ(session.codePages[0].codePage, 850u);
    EXPECT_EQ(session.codePages[1].codePage, 437u);
}

TEST_F(CodePageTest, TwentySlotsFillAndTheTwentyFirstCodePageIsRefused) {
    NlpSession& session = *SesLookup(handle_);
    std::vector<uint16_t> symbols = TestSymbols();
    // Nineteen registrations, 2001 to 2019, which with the 850 of the open make 20. Each one also
    // becomes the current code page.
    for (uint16_t ccsid = 2001; ccsid < 2020; ++ccsid) {
        ASSERT_EQ(NlpRegisterCodePage(handle_, ccsid, symbols.data()), NLP_RC_OK) << ccsid;
        EXPECT_EQ(session.currentCodePage->codePage, ccsid);
    }
    EXPECT_EQ(FilledSlots(session), 20);
    EXPECT_EQ(NlpRegisterCodePage(handle_, 2020, symbols.data()), NLP_RC_NOT_AVAILABLE);
    EXPECT_EQ(session.currentCodePage->codePage, 2019u) << "the current code page stays";
    NlpRequest request = MakeRequest(NLP_FN_LOOKUP, handle_);
    // The refusal also holds for a built-in page asked for by a request, as 437 has no slot yet
    // and would need a new one.
    request.codePage = 437;
    EXPECT_EQ(Submit(request), NLP_RC_NOT_AVAILABLE);
}

TEST_F(CodePageTest, RegistrationChecksItsArguments) {
    std::vector<uint16_t> symbols = TestSymbols();
    EXPECT_EQ(NlpRegisterCodePage(0, 2001, symbols.data()), NLP_RC_BAD_SESSION);
    EXPECT_EQ(NlpRegisterCodePage(handle_, 2001, nullptr), NLP_RC_NULL_ARG);
    EXPECT_EQ(NlpRegisterCodePage(handle_, 0, symbols.data()), NLP_RC_NOT_AVAILABLE);
    // Makes the next engine allocation fail, which is the one for the slot's block. The count
    // below shows that no slot is taken when its block cannot be had.
    MemFailAllocationForTest(1);
    EXPECT_EQ(NlpRegisterCodePage(handle_, 2001, symbols.data()), NLP_RC_NO_MEMORY);
    EXPECT_EQ(FilledSlots(*SesLookup(handle_)), 1);
}

TEST_F(CodePageTest, RegistrationDerivesTheFourTables) {
    std::vector<uint16_t> symbols = TestSymbols();
    ASSERT_EQ(NlpRegisterCodePage(handle_, 2001, symbols.data()), NLP_RC_OK);
    const CodePageSlot& slot = *SesLookup(handle_)->currentCodePage;
    // The symbol table keeps the caller's symbol number as given; 'q' is the 17th letter.
    EXPECT_EQ(slot.symbolTable['q'], 17);
    // A capital's internal code is that of the small letter plus 128: 17 + 128 = 145.
    EXPECT_EQ(slot.toInternal['Q'], 145);
    EXPECT_EQ(slot.toInternal['\''], 27) << "the apostrophe symbol becomes internal code 27";
    // Internal code 0 stands for a byte without one; the byte still has a class, checked below.
    EXPECT_EQ(slot.toInternal[0x80], 0);
    EXPECT_EQ(slot.fromInternal[1], 0xE1) << "the highest byte of a code wins";
    // Code 191 is the blank, and code 0, which belongs to no character, is written as a blank too.
    EXPECT_EQ(slot.fromInternal[0], slot.fromInternal[191]);
    EXPECT_EQ(slot.fromInternal[191], ' ');

    // Bytes with the class expected from their symbol. 0x86 has no symbol in TestSymbols and shows
    // the class such a byte falls back to, 8.
    struct {
        uint8_t byte{};
        uint8_t cls{};
    } classes[] = {{'a', 1}, {'A', 2}, {'7', 4}, {' ', 9}, {'.', 232}, {'-', 168}, {0x80, 24},
                   {0x81, 255}, {0x82, 11}, {0x83, 1}, {0x84, 2}, {0x85, 72}, {0x86, 8}};
    for (const auto& c : classes) EXPECT_EQ(slot.classTable[c.byte], c.cls) << int(c.byte);
}

TEST_F(CodePageTest, RegisteringAgainRefillsTheSameBlock) {
    std::vector<uint16_t> symbols = TestSymbols();
    ASSERT_EQ(NlpRegisterCodePage(handle_, 2001, symbols.data()), NLP_RC_OK);
    // Kept to compare addresses: a second registration of the same page must neither take another
    // block nor move this one.
    const uint8_t* block = SesLookup(handle_)->currentCodePage->block;
    // Changes one symbol, so the test can tell a refilled table from one left as it was.
    symbols['z'] = 5;
    ASSERT_EQ(NlpRegisterCodePage(handle_, 2001, symbols.data()), NLP_RC_OK);
    EXPECT_EQ(SesLookup(handle_)->currentCodePage->block, block);
    EXPECT_EQ(SesLookup(handle_)->currentCodePage->symbolTable['z'], 5);
    EXPECT_EQ(FilledSlots(*SesLookup(handle_)), 2);
}

TEST_F(CodePageTest, ThaiAndHebrewCodePagesChangeTheDelimiterTableOfEverySlot) {
    NlpSession& session = *SesLookup(handle_);
    std::vector<uint16_t> symbols = TestSymbols();
    ASSERT_EQ(NlpRegisterCodePage(handle_, 874, symbols.data()), NLP_RC_OK);
    // The session starts with the shared default table and takes a copy of its own before changing
    // it. The defaults read below therefore still hold the original classes to compare with.
    ASSERT_EQ(session.delimTableOwned, 1u);
    const uint8_t* table = ChrDelimTableBytes(session);
    const uint8_t* defaults = ChrDefaultDelimTable()->classOf;
    for (int c = 0; c < 256; ++c) {
        // The codes that become letters (class 1) for Thai; the other codes must keep their
        // default class. The loop covers all 256, so a change outside these ranges is caught as
        // well.
        bool thai = c == 63 || (c >= 81 && c <= 111) || (c >= 120 && c <= 125) || c == 127 || c == 155 ||
                    (c >= 209 && c <= 242) || (c >= 248 && c <= 252);
        EXPECT_EQ(table[c], thai ? 1 : defaults[c]) << c;
    }
    // The 850 slot of the open is derived again: its full stop is now a letter.
    EXPECT_EQ(session.codePages[0].codePage, 850u);
    EXPECT_EQ(session.codePages[0].classTable['.'], 1);

    // A second such page works on the table the Thai one has already changed: entry 127 was made 1
    // above and becomes 24 here.
    ASSERT_EQ(NlpRegisterCodePage(handle_, 862, symbols.data()), NLP_RC_OK);
    EXPECT_EQ(ChrDelimTableBytes(session)[127], 24);
}

TEST_F(CodePageTest, ThaiRegistrationWithoutMemoryLeavesNoHalfFilledSlot) {
    std::vector<uint16_t> symbols = TestSymbols();
    // The first allocation of this registration is the slot's block, the second the table named
    // here. The failure thus comes when the slot is already under way, and it has to be given up
    // again.
    MemFailAllocationForTest(2);  // the session's own delimiter table
    EXPECT_EQ(NlpRegisterCodePage(handle_, 874, symbols.data()), NLP_RC_NO_MEMORY);
    EXPECT_EQ(FilledSlots(*SesLookup(handle_)), 1);
    EXPECT_EQ(SesLookup(handle_)->delimTableOwned, 0u);
    // The same call succeeds the second time, so the refused one left nothing in its way and the
    // injected failure struck once.
    EXPECT_EQ(NlpRegisterCodePage(handle_, 874, symbols.data()), NLP_RC_OK);
}

TEST(CodePageVariant, LanguagesMapToTheirVariants) {
    // Several languages may share a variant, as 4029 and 19124 share 8. Variant 0 is the general
    // case, given for 6011 as well as for language 0.
    struct {
        uint16_t language{};
        uint32_t variant{};
    } cases[] = {{8914, 1}, {4365, 1}, {15840, 1}, {19621, 2}, {17919, 3}, {5942, 4}, {19311, 5},
                 {8422, 6}, {2511, 7}, {4029, 8}, {19124, 8}, {4030, 9}, {10564, 10}, {11438, 11},
                 {6011, 0}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(CpGetLanguageVariant(c.language), c.variant) << c.language;
}

// Submits a request of a UCS-2 caller for `language`, which selects the
// language and the UCS-2 code page.
void UseUcs2(uint16_t handle, uint16_t language) { ASSERT_TRUE(SelectUcs2Language(handle, language)); }

TEST_F(CodePageTest, TurkishUcs2WordsKeepDottedAndDotlessI) {
    UseUcs2(handle_, 19621);
    NlpSession& session = *SesLookup(handle_);
    ASSERT_EQ(session.currentCodePage->variant, kVariantTurkish);
    // Six characters, high byte first. The conversion works in place and turns 12 bytes into 6
    // codes followed by a 0, which is why seven bytes are compared below.
    uint8_t word[] = {0x00, 0x49, 0x01, 0x31, 0x00, 0x69, 0x01, 0x5E, 0x01, 0x5F, 0x00, 0x61};
    uint32_t length = sizeof word;
    ASSERT_EQ(CpUcs2WordToInternal(session, word, &length), NLP_RC_OK);
    ASSERT_EQ(length, 6u);
    // A capital lies 128 above its small letter here too: 0049 gives 210 and its dotless partner
    // 0131 gives 82, while the dotted 0069 gives 83 and pairs with 211. Folding case by
    // subtracting 128 therefore keeps the two letters apart.
    const uint8_t expected[] = {210, 82, 83, 212, 84, 1, 0};
    EXPECT_EQ(std::memcmp(word, expected, sizeof expected), 0);

    uint32_t width = 0;
    EXPECT_EQ(CpToUcs2Cached(session, 210, &width), 0x0049);
    // The width is in bytes, 2 for one UCS-2 character.
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(CpToUcs2Cached(session, 82, &width), 0x0131);
    EXPECT_EQ(CpToUcs2Cached(session, 211, &width), 0x0130);
    // 300 does not fit the one-byte internal code, and the answer for it is 0.
    EXPECT_EQ(CpToUcs2Cached(session, 300, &width), 0);
}

TEST_F(CodePageTest, Ucs2WordOutsideTheCoverageConvertsWithPartial) {
    UseUcs2(handle_, 6011);
    NlpSession& session = *SesLookup(handle_);
    uint8_t word[] = {0x00, 0x61, 0x4E, 0x00};  // 'a', then an ideograph
    uint32_t length = sizeof word;
    // One character without an internal code empties the whole word: the length goes to 0 and the
    // first byte is 0, although the 'a' in front could be converted.
    EXPECT_EQ(CpUcs2WordToInternal(session, word, &length), NLP_RC_PARTIAL);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(word[0], 0);
}

TEST_F(CodePageTest, Ucs2CallersFollowTheirLanguageVariant) {
    UseUcs2(handle_, 6011);
    NlpSession& session = *SesLookup(handle_);
    EXPECT_EQ(session.currentCodePage->variant, 0u);
    // The three kinds of variant differ in which helpers are set: a word converter alone for
    // variant 0, pair tables alone for 11, and both for 10. Code using a slot must therefore test
    // the pointers before using them.
    EXPECT_NE(session.currentCodePage->wordConverter, nullptr);
    EXPECT_EQ(session.currentCodePage->pairToInternal, nullptr);
    UseUcs2(handle_, 11438);
    EXPECT_EQ(session.currentCodePage->variant, 11u);
    EXPECT_EQ(session.currentCodePage->wordConverter, nullptr) << "Korean has no word converter";
    EXPECT_NE(session.currentCodePage->pairToInternal, nullptr);
    // Kept so that the table of the next language can be compared with it. The slot's pointers
    // change with the language although the code page stays UCS-2.
    const uint8_t* korean = session.currentCodePage->pairToInternal;
    UseUcs2(handle_, 10564);
    EXPECT_EQ(session.currentCodePage->variant, 10u);
    EXPECT_NE(session.currentCodePage->wordConverter, nullptr);
    EXPECT_NE(session.currentCodePage->pairToInternal, nullptr);
    EXPECT_NE(session.currentCodePage->internalToPair, nullptr);
    EXPECT_NE(session.currentCodePage->pairToInternal, korean) << "each language has its own tables";
}

// A name in the internal letter code (lower-case ASCII letters and blanks).
std::vector<uint8_t> Coded(const char* text) {
    std::vector<uint8_t> coded;
    // 'a' becomes 1 and 'z' 26, and a blank becomes 191, so "us english" starts 21, 19, 191. Other
    // characters would give unrelated codes, so the text must keep to small letters and blanks.
    for (const char* p = text; *p != 0; ++p) coded.push_back(*p == ' ' ? 191 : static_cast<uint8_t>(*p - 'a' + 1));
    // The zero marks the end of the name for the conversion.
    coded.push_back(0);
    return coded;
}

TEST(CodePageConversions, LanguageNamesAndIdsConvertBothWays) {
    // An empty name asks for the name of the id, while a filled one asks for the id of the name.
    // The buffer must therefore start zeroed when the name is wanted.
    uint8_t name[24] = {};
    uint16_t id = 7029;  // Swiss French folds to French
    CpConvertLanguageName(&id, name, sizeof name);
    // The extra 1 takes the terminating zero along, as the way back needs an ended name.
    std::vector<uint8_t> french(name, name + strnlen(reinterpret_cast<char*>(name), sizeof name) + 1);
    uint16_t back = 0;
    CpConvertLanguageName(&back, french.data(), french.size());
    EXPECT_EQ(back, 7011);

    std::vector<uint8_t> us = Coded("us english");
    id = 1;
    CpConvertLanguageName(&id, us.data(), us.size());
    EXPECT_EQ(id, 6011);

    std::vector<uint8_t> unknown = Coded("klingon");
    // Starts at a value other than 0, so the expectation proves that the call wrote the 0 itself.
    id = 1;
    CpConvertLanguageName(&id, unknown.data(), unknown.size());
    EXPECT_EQ(id, 0) << "a name no record holds gives id 0";

    uint8_t fallback[24] = {};
    uint8_t other[24] = {};
    // Neither 4242 nor 0 belongs to a language record, so both must lead to the same name. The
    // whole buffers are compared, including the bytes behind the name.
    id = 4242;
    CpConvertLanguageName(&id, fallback, sizeof fallback);
    id = 0;
    CpConvertLanguageName(&id, other, sizeof other);
    EXPECT_NE(fallback[0], 0);
    EXPECT_EQ(std::memcmp(fallback, other, sizeof fallback), 0) << "an unknown id gives the default record's name";

    uint8_t tiny[3] = {};
    id = 6011;
    // With 3 bytes there is room for two letter codes and the closing zero, so the last byte must
    // still be 0.
    CpConvertLanguageName(&id, tiny, sizeof tiny);
    EXPECT_EQ(tiny[2], 0) << "the name is cut to the buffer";
}

TEST(CodePageConversions, CopyMappedChecksTheRoomLeft) {
    uint8_t map[256];
    // Reverses the byte values, so mapped output cannot be mistaken for copied source: 1 becomes
    // 254 and 2 becomes 253.
    for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(255 - i);
    uint8_t buffer[4] = {};
    const uint8_t source[] = {1, 2, 3};
    // Two of the four bytes are left. Three source bytes are refused with the offset unchanged;
    // two fit exactly and move it to 4.
    uint32_t offset = 2;
    EXPECT_EQ(CpCopyMapped(buffer, sizeof buffer, &offset, map, source, 3), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(offset, 2u);
    EXPECT_EQ(CpCopyMapped(buffer, sizeof buffer, &offset, map, source, 2), NLP_RC_OK);
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(buffer[2], 254);
    EXPECT_EQ(buffer[3], 253);
    // An offset beyond the size is refused even for an empty source, so the room is not worked out
    // by a subtraction that wraps.
    offset = 9;  // past the end
    EXPECT_EQ(CpCopyMapped(buffer, sizeof buffer, &offset, map, source, 0), NLP_RC_BUFFER_TOO_SMALL);
}

TEST(CodePageConversions, DbcsPairsGoThroughTheTwoLevelTable) {
    // The first 256 bytes give a row number for each lead byte, followed by rows of 512 bytes, two
    // for each trail byte. Row 0 stays zero here and serves the lead bytes without an entry.
    std::vector<uint8_t> table(256 + 2 * 512, 0);
    table[0x81] = 1;  // lead byte 0x81 -> row 1
    // Row 1 starts at 256 + 512 = 768 and trail byte 0x40 lies 128 bytes into it, so the pair B0
    // A1 is stored at 896 and 897, high byte first.
    table[256 + 512 + 2 * 0x40] = 0xB0;
    table[256 + 512 + 2 * 0x40 + 1] = 0xA1;
    uint8_t data[] = {0x81, 0x40};
    EXPECT_EQ(CpConvertDbcsPairs(data, table.data(), sizeof data), NLP_RC_OK);
    EXPECT_EQ(data[0], 0xB0);
    EXPECT_EQ(data[1], 0xA1);
}

}  // namespace
}  // namespace nlp::test

namespace nlp::test {
namespace {

// Writes `bytes` to a temporary file, rewound for reading.
std::FILE* FileWith(const std::vector<uint8_t>& bytes) {
    // A tmpfile is removed when it is closed, so the caller's fclose is all the cleaning up it
    // needs.
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Moves back to the start, and C also requires such a repositioning between writing to a
    // stream and reading from it.
    std::rewind(file);
    return file;
}

TEST_F(CodePageTest, FileCharactersFollowLeadBytesAndShiftSections) {
    NlpSession& session = *SesLookup(handle_);
    std::vector<uint16_t> symbols = TestSymbols();  // 0x81 is a lead byte (symbol 542)
    ASSERT_EQ(NlpRegisterCodePage(handle_, 2001, symbols.data()), NLP_RC_OK);

    std::FILE* file = FileWith({'a', 0x81, 0x40, '7'});
    ASSERT_NE(file, nullptr);
    struct {
        uint32_t code{};
        uint16_t cls{};
    } expected[] = {{'a', 1}, {0x8140, 256}, {'7', 4}};
    for (const auto& e : expected) {
        uint32_t code = 0;
        uint16_t cls = 0;
        ASSERT_EQ(ChrReadFileChar(session, file, &code, &cls), NLP_RC_OK);
        EXPECT_EQ(code, e.code);
        EXPECT_EQ(cls, e.cls) << std::hex << e.code;
    }
    uint32_t code = 0;
    uint16_t cls = 0;
    EXPECT_EQ(ChrReadFileChar(session, file, &code, &cls), NLP_RC_END);
    std::fclose(file);

    // A shift code page: inside a section every byte but 14 and 15 starts a pair.
    ASSERT_EQ(CpRegister(session, 2002, symbols.data(), nullptr, kCpShiftMode), NLP_RC_OK);
    ASSERT_EQ(CpSelect(session, 2002), NLP_RC_OK);
    file = FileWith({'b', 0x42, 0xC1});
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ChrReadFileChar(session, file, &code, &cls), NLP_RC_OK);
    EXPECT_EQ(code, static_cast<uint32_t>('b'));
    // Puts the reader inside a section by hand, as the file holds no shift byte. The same 0x42
    // that would be a single character outside now takes 0xC1 with it and gives 0x42C1.
    session.currentCodePage->flags |= kCpInShiftOut;
    ASSERT_EQ(ChrReadFileChar(session, file, &code, &cls), NLP_RC_OK);
    EXPECT_EQ(code, 0x42C1u);
    std::fclose(file);
}

}  // namespace
}  // namespace nlp::test

namespace nlp::test {
namespace {

// The codes worth comparing in one column: every code the built-in tables
// name there, its neighbours, and a sample of the rest.
std::vector<uint32_t> CodesOfColumn(uint32_t symbolColumn, uint32_t classColumn) {
    std::vector<uint32_t> codes;
    // A step of 61 is odd, so the low byte keeps changing along with the high one, and about 1075
    // codes stand for the whole range.
    for (uint32_t code = 0; code < 0x10000; code += 61) codes.push_back(code);
    for (const auto& row : kDbcsClasses) {
        // Takes the code a row names and the one after it, where a class may change. The mask
        // turns 0xFFFF + 1 into 0, so the sample stays within 16 bits.
        for (uint32_t d : {0u, 1u}) codes.push_back((row[classColumn] + d) & 0xFFFF);
    }
    // The symbol rows are read for columns below 15; for a larger column this part of the sample
    // is left out.
    if (symbolColumn < 15) {
        for (const auto& row : kDbcsSymbols) codes.push_back(row[symbolColumn]);
    }
    for (uint32_t page = 0; page < 256; ++page) {
        // Adds every fifth code of the UCS-2 pages that have a map, 52 a page, whichever column is
        // being sampled.
        if (kUcs2PageMap[page] == nullptr) continue;
        for (uint32_t low = 0; low < 256; low += 5) codes.push_back(page << 8 | low);
    }
    // Added by hand because the step of 61 ends at 65514 and would miss the end of the range.
    codes.push_back(0xFFFF);
    return codes;
}

TEST_F(CodePageTest, LookupTablesAnswerAsTheRowsOfTheBuiltInTables) {
    // UCS-2 in its three kinds of variant (8: no class for unknown
    // characters, 10: the Japanese class column, 0: the rest) and in Greek,
    // whose language class table classes the letter codes.
    for (uint16_t language : {6011, 4029, 10564, 5942}) {
        UseUcs2(handle_, language);
        const NlpSession& session = *SesLookup(handle_);
        // UCS-2 has two class columns, 2 for the Japanese variant and 1 for the others, and the
        // sample has to name codes from the one in use.
        const uint32_t classColumn = session.currentCodePage->variant == 10 ? 2 : 1;
        const ChrWideClasses wide = ChrWideClassesOf(session, kUcs2Column);
        ASSERT_NE(wide.pages, nullptr);
        for (uint32_t code : CodesOfColumn(kUcs2Column, classColumn)) {
            // ChrScanClass serves as the reference: it goes through the rows, and the quick
            // lookups must give the same answer. A change to the built-in tables is thus checked
            // in both ways of reading them.
            ASSERT_EQ(ChrGetClass(session, code, kUcs2Column), ChrScanClass(session, code, kUcs2Column))
                << "language " << language << " code " << code;
            ASSERT_EQ(ChrWideClass(wide, static_cast<uint16_t>(code)), ChrScanClass(session, code, kUcs2Column))
                << "language " << language << " code " << code;
            ASSERT_EQ(ChrGetSymbolCode(code, kUcs2Column), ChrScanSymbolCode(code, kUcs2Column)) << code;
        }
        // Every code, as the cut of UCS-2 text reads the class of the
        // character after a delimiter for the boundary rule.
        for (uint32_t code = 0; code <= 0xFFFF; ++code) {
            ASSERT_EQ(ChrWideClass(wide, static_cast<uint16_t>(code)), ChrGetClass(session, code, kUcs2Column))
                << "language " << language << " code " << code;
        }
    }
    // The session still stands at the last language of the loop above, 5942.
    const NlpSession& session = *SesLookup(handle_);
    // Class columns 1 and 2 both serve UCS-2, so the class column of these symbol columns lies one
    // further on: symbol column 2 goes with class column 3, and 14 with 15.
    for (uint32_t column = 2; column < 15; ++column) {
        for (uint32_t code : CodesOfColumn(column, column + 1)) {
            ASSERT_EQ(ChrGetClass(session, code, column), ChrScanClass(session, code, column))
                << "column " << column << " code " << code;
        }
    }
    // The first code that does not fit in 16 bits, where a lookup by page has to refuse the code
    // and not read beyond its pages.
    EXPECT_EQ(ChrGetClass(session, 0x10000, kUcs2Column), ChrScanClass(session, 0x10000, kUcs2Column));
    EXPECT_EQ(ChrScanClass(session, 0x10000, kUcs2Column), kClassOther) << "no table holds a code past 0xFFFF";
    EXPECT_EQ(ChrWideClassesOf(session, 0).pages, nullptr) << "column 0 is a single-byte page";
    EXPECT_EQ(ChrGetClass(session, 'a', 0), kClassNone) << "column 0 is a single-byte page";
}

}  // namespace
}  // namespace nlp::test
