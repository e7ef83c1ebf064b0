// The format of text word lists (add_text_list.h): the kind table, the
// header line, the characters of a list's body, the section keywords and
// the line layout of a saved entry. Called by the import and the save.
#include "addenda/add_text_list.h"

#include <algorithm>
#include <cstring>

#include "addenda/add_words.h"
#include "text/codepage.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/text_list_format.h"

namespace nlp {

namespace {

// The internal code that AddMakeListSyntax maps through the code page to get the blank.
constexpr uint8_t kBlankCode = 191;
constexpr uint32_t kLineEnd = kTextListLineEnd;
constexpr uint32_t kCarriageReturn = 0x0D;
constexpr uint32_t kTab = 0x09;
constexpr uint32_t kEbcdicTab = 0x05;

// Pairs a binary dictionary kind with the text list kind that is imported into it.
struct KindRow {
    uint8_t binary = 0;
    uint8_t text = 0;
};
constexpr KindRow kKinds[] = {{kKindAdb, kKindAdd}, {kKindStb, kKindStw}, {kKindAbb, kKindAbr}};

// The keywords in the internal letter code: '[' (74), the name, ']' (76).
struct KeywordText {
    AddKeyword keyword = {};
    // Counts both brackets; the unused rest of codes stays zero and is not mapped.
    uint8_t length = 0;
    uint8_t codes[10] = {};
};
// Letters count from a = 1, so 12, 9, 19, 20 between the brackets spell LIST. Rows may stand in
// another order, since each one names its keyword and that value, not the row number, is the index
// into the syntax's keywords. As every spelling ends in the bracket, none is the beginning of
// another and the search order does not matter.
constexpr KeywordText kKeywords[kAddKeywordCount] = {
    {AddKeyword::kSelected, 10, {74, 19, 5, 12, 5, 3, 20, 5, 4, 76}},
    {AddKeyword::kList, 6, {74, 12, 9, 19, 20, 76}},
    {AddKeyword::kForm, 6, {74, 6, 15, 18, 13, 76}},
    {AddKeyword::kPairs, 7, {74, 16, 1, 9, 18, 19, 76}},
    {AddKeyword::kAlt, 5, {74, 1, 12, 20, 76}},
    {AddKeyword::kData, 6, {74, 4, 1, 20, 1, 76}},
    {AddKeyword::kMore, 6, {74, 13, 15, 18, 5, 76}},
};

// A null page answers false here and below, so a session with no current code page is treated as
// single-byte.
bool IsUcs2(const CodePageSlot* page) { return page != nullptr && page->codePage == NLP_CCSID_UCS2; }
bool IsDoubleByte(const CodePageSlot* page) { return page != nullptr && (page->flags & kCpDoubleByte) != 0; }

// Internal codes as characters of the code page: the single-byte part of
// the code page (UCS-2: its characters).
AddChars MappedChars(const NlpSession& session, const uint8_t* codes, size_t length, uint8_t hyphen) {
    std::vector<uint8_t> bytes;
    AddCodesToText(session, codes, length, hyphen, &bytes);
    AddChars chars;
    AddBytesToChars(session, bytes.data(), bytes.size(), &chars);
    return chars;
}

// Must agree with what AddCharsToBytes writes, because the line limit is counted in bytes: 0x41
// takes one byte, or two in UCS-2, and 0x8140 takes two.
uint32_t CharBytes(const NlpSession& session, uint32_t c) {
    return IsUcs2(session.currentCodePage) || c > 0xFF ? 2 : 1;
}

size_t LineBytes(const NlpSession& session, const AddChars& line) {
    size_t n = 0;
    for (uint32_t c : line) n += CharBytes(session, c);
    return n;
}

// A value the reading would take apart: a line end in it, or a keyword
// right after a blank.
bool Carriable(const AddListSyntax& syntax, const AddChars& value) {
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == syntax.lineEnd || value[i] == syntax.carriageReturn) return false;
        size_t length = 0;
        if (AddIsBlankChar(syntax, value[i]) && AddKeywordAt(syntax, value, i + 1, &length) != AddKeyword::kNone) {
            return false;
        }
    }
    return true;
}

// Appends a section to the lines, breaking them at the line limit.
void AppendSection(const NlpSession& session, const AddListSyntax& syntax, AddKeyword keyword,
                   const AddChars& value, std::vector<AddChars>* lines) {
    const uint32_t blank = syntax.blank;
    const AddChars& word = syntax.keywords[static_cast<size_t>(keyword)];
    const AddChars& more = syntax.keywords[static_cast<size_t>(AddKeyword::kMore)];
    const uint32_t blankBytes = CharBytes(session, blank);
    size_t bytes = LineBytes(session, lines->back());
    const size_t need = blankBytes + LineBytes(session, word) + LineBytes(session, value);
    // A section that does not fit as a whole starts a new line, even when it is too long for that
    // line as well. The new line has one blank here and gets a second before the keyword, so it
    // begins with two blanks like the continuation lines below.
    if (bytes + need > kAddLineLimit) {
        lines->push_back(AddChars{blank});
        bytes = blankBytes;
    }
    AddChars* line = &lines->back();
    line->push_back(blank);
    line->insert(line->end(), word.begin(), word.end());
    bytes += blankBytes + LineBytes(session, word);
    for (uint32_t c : value) {
        const uint32_t width = CharBytes(session, c);
        // Tested before the character is added, so a two-byte character with only one byte left
        // moves whole to the next line.
        if (bytes + width > kAddLineLimit) {
            lines->push_back(AddChars{blank, blank});
            // Adding a line may move the vector's elements, so the pointer has to be taken again.
            line = &lines->back();
            line->insert(line->end(), more.begin(), more.end());
            bytes = LineBytes(session, *line);
        }
        line->push_back(c);
        bytes += width;
    }
}

}  // namespace

// Searches the text column only; 0 means the kind is not a text list kind.
uint8_t AddBinaryKindOf(uint32_t textKind) {
    for (const KindRow& row : kKinds) {
        if (row.text == textKind) return row.binary;
    }
    return 0;
}

// Appends to the output, high byte first, without clearing it.
void AddCharsToBytes(const NlpSession& session, const AddChars& chars, std::vector<uint8_t>* out) {
    const bool ucs2 = IsUcs2(session.currentCodePage);
    for (uint32_t c : chars) {
        if (ucs2 || c > 0xFF) out->push_back(static_cast<uint8_t>(c >> 8));
        out->push_back(static_cast<uint8_t>(c));
    }
}

// Appends too. In UCS-2 an odd last byte becomes the high half of a character, so a lone 0x41
// gives 0x4100 and would be written back as two bytes. In a double-byte page a lead byte at the
// very end stays a character of its own.
void AddBytesToChars(const NlpSession& session, const uint8_t* bytes, size_t length, AddChars* out) {
    const CodePageSlot* page = session.currentCodePage;
    const bool ucs2 = IsUcs2(page);
    // Pages with shift mode, or without a class table, are not paired by lead byte: their bytes
    // stay one character each.
    const bool leadBytes = IsDoubleByte(page) && !ucs2 && (page->flags & kCpShiftMode) == 0 &&
                           page->classTable != nullptr;
    for (size_t i = 0; i < length; ++i) {
        if (ucs2) {
            const uint32_t low = i + 1 < length ? bytes[i + 1] : 0;
            out->push_back(static_cast<uint32_t>(bytes[i]) << 8 | low);
            ++i;
        } else if (leadBytes && IsLeadByteOf(page->classTable, bytes[i]) && i + 1 < length) {
            out->push_back(static_cast<uint32_t>(bytes[i]) << 8 | bytes[i + 1]);
            ++i;
        } else {
            out->push_back(bytes[i]);
        }
    }
}

// The result holds only for the code page current at the call, so it must be made again when the
// session changes its page.
AddListSyntax AddMakeListSyntax(const NlpSession& session) {
    AddListSyntax syntax;
    const CodePageSlot* page = session.currentCodePage;
    syntax.blank = MappedChars(session, &kBlankCode, 1, 0).front();
    syntax.tab = page != nullptr && (page->flags & kCpEbcdic) != 0 ? kEbcdicTab : kTab;
    syntax.lineEnd = kLineEnd;
    syntax.carriageReturn = kCarriageReturn;
    const uint8_t hyphenCode = kCodeHyphenMark;
    // Mapped with the byte AddHyphenByte gives for this session, unlike the blank and the
    // keywords, which pass 0.
    syntax.hyphen = MappedChars(session, &hyphenCode, 1, AddHyphenByte(session)).front();
    const bool ebcdic = page != nullptr && (page->flags & kCpEbcdic) != 0;
    for (size_t kind = 0; kind < kTextListBreakKinds; ++kind) {
        syntax.breakMarks[kind] = ebcdic ? kTextListBreakMarksEbcdic[kind] : kTextListBreakMarksAscii[kind];
    }
    for (const KeywordText& k : kKeywords) {
        syntax.keywords[static_cast<size_t>(k.keyword)] = MappedChars(session, k.codes, k.length, 0);
    }
    return syntax;
}

// Compares characters exactly, so case counts. Without a match the length is set to 0.
AddKeyword AddKeywordAt(const AddListSyntax& syntax, const AddChars& chars, size_t at, size_t* length) {
    for (const KeywordText& k : kKeywords) {
        const AddChars& word = syntax.keywords[static_cast<size_t>(k.keyword)];
        // An empty spelling would match at every position, so it is skipped; the size test keeps
        // the comparison inside the text.
        if (!word.empty() && at + word.size() <= chars.size() &&
            std::equal(word.begin(), word.end(), chars.begin() + static_cast<std::ptrdiff_t>(at))) {
            *length = word.size();
            return k.keyword;
        }
    }
    *length = 0;
    return AddKeyword::kNone;
}

// Returns false when the text format cannot carry the entry. The lines are usable only after true:
// an early failure leaves their old content, a later one leaves the entry half written.
bool AddFormatEntry(const NlpSession& session, const AddListSyntax& syntax, const uint8_t* key, size_t keyLength,
                    const uint8_t* record, size_t recordLength, uint8_t hyphen, std::vector<AddChars>* lines) {
    AddEntryFields fields;
    AddParseEntryData(&fields, record, recordLength);
    const CodePageSlot* page = session.currentCodePage;
    const bool doubleByte = IsDoubleByte(page);

    // The word line: the written form when it is the key with hyphens.
    bool formOnLine = false;
    // Stripping the hyphen marks must give exactly the key: the form 3, 15, mark, 15, 16 with the
    // key 3, 15, 15, 16 goes on the word line. A form without a mark, or with other letters, gets
    // its own section instead.
    if (fields.form.length > 0) {
        std::vector<uint8_t> bare;
        bool hyphenated = false;
        for (size_t i = 0; i < fields.form.length; ++i) {
            if (fields.form.bytes[i] == kCodeHyphenMark) hyphenated = true; else bare.push_back(fields.form.bytes[i]);
        }
        formOnLine = hyphenated && bare.size() == keyLength && std::memcmp(bare.data(), key, keyLength) == 0;
    }
    std::vector<uint8_t> wordBytes;
    if (formOnLine) {
        AddCodesToText(session, fields.form.bytes, fields.form.length, hyphen, &wordBytes);
    } else {
        AddWordToText(session, key, keyLength, &wordBytes);
    }
    AddChars word;
    AddBytesToChars(session, wordBytes.data(), wordBytes.size(), &word);
    if (word.empty()) return false;
    // Blanks separate the word from its sections and line ends close the line, so a word
    // containing either could not be read back.
    for (uint32_t c : word) {
        if (AddIsBlankChar(syntax, c) || c == syntax.lineEnd || c == syntax.carriageReturn) return false;
    }
    lines->clear();
    lines->push_back(word);

    // For fields whose bytes are taken as text of the code page already, without mapping from
    // internal codes.
    auto stored = [&](const AddField& field) {
        AddChars chars;
        AddBytesToChars(session, field.bytes, field.length, &chars);
        return chars;
    };
    struct Section {
        bool present = false;
        AddKeyword keyword = {};
        AddChars value;
    };
    // The array order is the order of the sections in the saved entry. The selected mark has no
    // value, only its keyword, and is written for attribute 1 alone.
    const Section sections[] = {
        {fields.form.length > 0 && !formOnLine, AddKeyword::kForm,
         MappedChars(session, fields.form.bytes, fields.form.length, hyphen)},
        {fields.attribute == 1, AddKeyword::kSelected, {}},
        {fields.secondList.length > 0, AddKeyword::kAlt,
         doubleByte ? stored(fields.secondList)
                    : MappedChars(session, fields.secondList.bytes, fields.secondList.length, 0)},
        {fields.list.length > 0, AddKeyword::kList, MappedChars(session, fields.list.bytes, fields.list.length, 0)},
        {fields.pair.length > 0, AddKeyword::kPairs, MappedChars(session, fields.pair.bytes, fields.pair.length, 0)},
        {fields.raw.length > 0, AddKeyword::kData, stored(fields.raw)},
    };
    for (const Section& s : sections) {
        if (!s.present) continue;
        if (!Carriable(syntax, s.value)) return false;
        // A raw field of odd length has no UCS-2 characters.
        if (s.keyword == AddKeyword::kData && IsUcs2(page) && fields.raw.length % 2 != 0) return false;
        AppendSection(session, syntax, s.keyword, s.value, lines);
    }
    return true;
}

}  // namespace nlp
