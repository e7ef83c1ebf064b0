// The caller-visible record layouts. Every address field is pointer-width
// and every other field keeps its width and order, so each field's offset is
// its 32-bit offset plus the widening of the address fields before it. On a
// 32-bit build that is the layout of the offsets noted in nlp.h byte for
// byte.
#include <gtest/gtest.h>

#include <cstddef>

#include "nlp.h"
#include "support/test_code_page.h"

namespace {

using nlp::test::ExpectLayout;
using nlp::test::kAddressWidening;
using nlp::test::LayoutField;

// Builds one row: the field's name for messages, its compiled offset, its 32-bit offset, and how
// many addresses lie before it. With 8-byte pointers valueFilter is expected at 0x18 + 1 * 4 = 28.
#define REQ(field, doc, before) {#field, offsetof(NlpRequest, field), doc, before}

TEST(Layout, RequestFieldsSitAtTheirThirtyTwoBitOffsetsPlusTheWidening) {
    // The last column is a running count, so a new address field raises it in every later row and
    // in the size check below. It goes from 11 to 13 across abbrevRecord, whose 20 bytes (0x104 to
    // 0x118) hold two addresses. The rows skip some offsets, such as 0x40, so a change there shows
    // up as a shift of the fields after it.
    const LayoutField rows[] = {
        REQ(javaVm, 0x08, 0),        REQ(valueFilter, 0x18, 1),    REQ(words, 0x1C, 2),
        REQ(contRecord, 0x20, 3),    REQ(pairList2, 0x24, 4),      REQ(secondForm, 0x28, 5),
        REQ(fileName, 0x2C, 6),      REQ(fileTable, 0x30, 7),      REQ(contText, 0x34, 8),
        REQ(output, 0x38, 9),        REQ(pairList1, 0x3C, 10),     REQ(chainHandle, 0x44, 11),
        REQ(count, 0x48, 11),        REQ(stepLimit, 0x4C, 11),     REQ(handle, 0x50, 11),
        REQ(chainId, 0x52, 11),      REQ(outputSize, 0x54, 11),    REQ(outputUsed, 0x58, 11),
        REQ(errorLine, 0x5C, 11),    REQ(abbrevCheck, 0x64, 11),   REQ(saveOption1, 0x66, 11),
        REQ(saveOption2, 0x68, 11),  REQ(saveOption3, 0x6A, 11),   REQ(secondFormLength, 0x6C, 11),
        REQ(hyphenPosition, 0x70, 11), REQ(addWordsParam, 0x72, 11), REQ(dictCount, 0x74, 11),
        REQ(suggestOptions, 0x76, 11), REQ(wordCount, 0x78, 11),   REQ(function, 0x7A, 11),
        REQ(languageId, 0x7E, 11),   REQ(cellFilter, 0x80, 11),    REQ(ruleSetFilter, 0x82, 11),
        REQ(codePage, 0x84, 11),     REQ(hyphenParam, 0x86, 11),   REQ(status, 0x88, 11),
        REQ(continuation, 0x8A, 11), REQ(dictCount2, 0x8C, 11),    REQ(entryMark, 0x90, 11),
        REQ(candidateDistance, 0x98, 11), REQ(openOption, 0xC0, 11), REQ(hyphenFlag1, 0xC1, 11),
        REQ(nextWordClassSwitch, 0xC2, 11), REQ(suggestOption1, 0xC3, 11), REQ(suggestOption2, 0xC4, 11),
        REQ(moreToCome, 0xC5, 11),   REQ(decomposeOption, 0xC6, 11), REQ(fetchOption, 0xC7, 11),
        REQ(spellChangeRules, 0xCD, 11), REQ(proofLevel, 0xCE, 11), REQ(hyphenFlag2, 0xCF, 11),
        REQ(analyseAlternatives, 0xD1, 11), REQ(proofSwitchD2, 0xD2, 11), REQ(verifySwitch, 0xD3, 11),
        REQ(proofSwitchD4, 0xD4, 11), REQ(restrictOption, 0xD5, 11), REQ(proofSwitchD6, 0xD6, 11),
        REQ(nextWordOption, 0xD7, 11), REQ(proofSwitchD8, 0xD8, 11), REQ(proofSwitchD9, 0xD9, 11),
        REQ(proofSwitchDA, 0xDA, 11), REQ(dicts, 0xDC, 11),        REQ(dicts2, 0xF0, 11),
        REQ(abbrevRecord, 0x104, 11), REQ(suggestOption3, 0x118, 13), REQ(stopHandle, 0x119, 13),
        REQ(inputForm, 0x11A, 13),   REQ(fileTableRows, 0x11B, 13), REQ(tagFilter, 0x11C, 13),
        REQ(classFilter, 0x123, 13), REQ(errorModule, 0x127, 13),  REQ(normalisedSpelling, 0x130, 13),
    };
    ExpectLayout(rows);
    // The size also catches bytes added behind the last row. It is odd, 311 or 363 with 8-byte
    // pointers, which is possible just when the struct has alignment 1 and no tail padding.
    EXPECT_EQ(sizeof(NlpRequest), 311 + 13 * kAddressWidening);
}

#define REC(field, doc, before) {#field, offsetof(NlpWordRecord, field), doc, before}

TEST(Layout, WordRecordFieldsSitAtTheirThirtyTwoBitOffsetsPlusTheWidening) {
    // Both addresses come first, so everything from length on moves by two widenings: length sits
    // at 8 on 32-bit targets and at 16 with 8-byte pointers.
    const LayoutField rows[] = {
        REC(text, 0, 0),    REC(data, 4, 1),        REC(length, 8, 2),    REC(status, 10, 2),
        REC(kind, 12, 2),   REC(groupFlags, 13, 2), REC(following, 14, 2), REC(reserved, 15, 2),
    };
    ExpectLayout(rows);
    // This size is also the step from one record to the next in a caller's array, so a change
    // would misplace every record after the first.
    EXPECT_EQ(sizeof(NlpWordRecord), 16 + 2 * kAddressWidening);
}

TEST(Layout, ThirtyTwoBitBuildHasTheThirtyTwoBitSizes) {
    // A run-time check keeps the test compiled on every target and reports it as skipped, where an
    // #if would make it vanish.
    if (sizeof(void*) != 4) GTEST_SKIP() << "the 32-bit sizes hold on 32-bit targets";
    // Plain numbers, without kAddressWidening, so a wrong widening constant cannot hide a wrong
    // layout here.
    EXPECT_EQ(sizeof(NlpRequest), 311u);
    EXPECT_EQ(sizeof(NlpWordRecord), 16u);
    EXPECT_EQ(offsetof(NlpRequest, errorModule), 0x127u);
    EXPECT_EQ(NLP_OPEN_RECORD_SIZE, 10u);
    EXPECT_EQ(NLP_ENTRY_DATA_SIZE, 32u);
}

// Each size macro of nlp.h is its record's 32-bit size widened by the
// addresses it holds; the 32-bit build checks the documented sizes.
TEST(Layout, RecordSizeMacrosWidenByTheirAddresses) {
    // Holds each macro's 32-bit size and address count apart. NLP_ENTRY_DATA_SIZE is 32 with five
    // addresses, so 52 with 8-byte pointers. That row and NLP_WORD_RECORD_SIZE use the same
    // numbers as the sizeof checks on their structs, which ties macro and struct together; change
    // both sides at once.
    const struct {
        const char* name;
        size_t value;
        size_t thirtyTwoBit;
        size_t addresses;
    } rows[] = {
        {"NLP_OPEN_RECORD_SIZE", NLP_OPEN_RECORD_SIZE, 10, 1},
        {"NLP_WORD_RECORD_SIZE", NLP_WORD_RECORD_SIZE, 16, 2},
        {"NLP_TEXT_BLOCK_SIZE", NLP_TEXT_BLOCK_SIZE, 6, 1},
        {"NLP_TOKEN_NODE_SIZE", NLP_TOKEN_NODE_SIZE, 20, 1},
        {"NLP_PROPERTY_NODE_SIZE", NLP_PROPERTY_NODE_SIZE, 8, 1},
        {"NLP_PROOF_WORD_RECORD_SIZE", NLP_PROOF_WORD_RECORD_SIZE, 11, 1},
        {"NLP_PROOF_BASE_FORM_RECORD_SIZE", NLP_PROOF_BASE_FORM_RECORD_SIZE, 6, 1},
        {"NLP_PROOF_RELATED_RECORD_SIZE", NLP_PROOF_RELATED_RECORD_SIZE, 7, 1},
        {"NLP_PROOF_CHANGED_RECORD_SIZE", NLP_PROOF_CHANGED_RECORD_SIZE, 6, 1},
        {"NLP_PROOF_FORM_RECORD_SIZE", NLP_PROOF_FORM_RECORD_SIZE, 6, 1},
        {"NLP_ENTRY_DATA_SIZE", NLP_ENTRY_DATA_SIZE, 32, 5},
    };
    for (const auto& row : rows) {
        // The name is printed because all rows fail at this same statement.
        EXPECT_EQ(row.value, row.thirtyTwoBit + row.addresses * kAddressWidening) << row.name;
    }
    EXPECT_EQ(NLP_ADDRESS_SIZE, sizeof(void*));
    // The path offset is therefore 6 at either width, 10 - 4 or 14 - 8: the bytes before the path
    // do not move, and the widening falls wholly at the end.
    EXPECT_EQ(NLP_OPEN_RECORD_PATH + NLP_ADDRESS_SIZE, NLP_OPEN_RECORD_SIZE) << "the path address ends the record";
}

#define ENT(field, doc, before) {#field, offsetof(AddendaEntryData, field), doc, before}

TEST(Layout, EntryDataFieldsSitAtTheirDocumentedOffsets) {
    // Each length is a 2-byte field right before its address, which puts pairedWord at 10 on
    // 32-bit targets. Natural alignment would pad that to 12, so these rows fail if the struct
    // loses its packing.
    const LayoutField rows[] = {
        ENT(attribute, 0, 0),          ENT(writtenFormLength, 2, 0), ENT(writtenForm, 4, 0),
        ENT(pairedWordLength, 8, 1),   ENT(pairedWord, 10, 1),       ENT(listLength, 14, 2),
        ENT(list, 16, 2),              ENT(secondListLength, 20, 3), ENT(secondList, 22, 3),
        ENT(rawLength, 26, 4),         ENT(raw, 28, 4),
    };
    ExpectLayout(rows);
    // raw is the fifth address and the last field: 28 + 4 = 32, or 28 + 4 * 4 + 8 = 52 with 8-byte
    // pointers.
    EXPECT_EQ(sizeof(AddendaEntryData), 32 + 5 * kAddressWidening);
}

// No widening term appears, so the entry must have the same size on every target and cannot take
// in a pointer. languageId fills bytes 16 and 17, and kind is the last byte, 18.
TEST(Layout, DictFileEntryIsNineteenBytes) {
    EXPECT_EQ(sizeof(NlpDictFileEntry), 19u);
    EXPECT_EQ(offsetof(NlpDictFileEntry, languageId), 16u);
    EXPECT_EQ(offsetof(NlpDictFileEntry, kind), 18u);
}

}  // namespace
