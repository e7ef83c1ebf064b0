// The Hungarian route through NlpEntry: the filter, engine open and close
// on the even handles, user dictionaries on the odd ones (codes 11, 13,
// 21, 10) attached to checks, word lists and running text of code 1, code 24.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "dict/dictionary.h"
#include "hungarian/hu_route.h"
#include "support/hu_lexicon_fixture.h"
#include "support/request_builder.h"

namespace nlp::test {
namespace {

// Fixture for requests that go through Submit. Each helper builds one request, sends it and
// returns its status. All the answers land in the shared output_ buffer, so a test must read it
// before it calls the next helper that writes there. Handles that were opened or created are kept
// in opened_, which lets TearDown give back the slots even when a test stops at a failed ASSERT.
class HuRouteTest : public SessionTest {
protected:
    // The base class comes first, since the helpers pass its handle_ to MakeRequest. The lexicon
    // is only written to disk here; each test opens it itself, so the handle numbers it expects
    // start from empty slots.
    void SetUp() override {
        SessionTest::SetUp();
        lexicon_ = HuWriteFixtureLexicon("route.lex");
    }
    // Closes what the test left open while the session in handle_ still exists, and only then lets
    // the base class finish.
    void TearDown() override {
        // Iterates over a copy, because Close erases the handle from opened_ and would invalidate
        // the iterators of a loop over the vector itself.
        const std::vector<uint8_t> open = opened_;
        for (uint8_t h : open) Close(h);
        SessionTest::TearDown();
    }
    // Opens a lexicon by path. The size and withOutput parameters let a test offer a buffer that
    // is too small or none at all. The handle pointer is written only when the open succeeds, so a
    // failed open leaves the caller's value as it was.
    uint16_t Open(const std::string& path, uint8_t* handle = nullptr, uint32_t size = sizeof output_,
                  bool withOutput = true) {
        NlpRequest r = MakeRequest(NLP_FN_OPEN_DICT, handle_);
        r.fileName = path.c_str();
        r.output = withOutput ? output_ : nullptr;
        r.outputSize = size;
        // The whole buffer is filled, whatever size the request states. A byte that still reads
        // 0xAA afterwards was not written, which is how tests check the gaps in the open record.
        std::memset(output_, 0xAA, sizeof output_);
        const uint16_t status = Submit(r);
        used_ = r.outputUsed;
        if (status == NLP_RC_OK) {
            // Byte 0 of the open record is the new handle. Only a successful open is recorded, so
            // TearDown never closes a handle that was refused.
            if (handle != nullptr) *handle = output_[0];
            opened_.push_back(output_[0]);
        }
        return status;
    }
    // Closes engines and user dictionaries alike; the number alone tells them apart, even for
    // engines and odd for user dictionaries.
    uint16_t Close(uint8_t handle) {
        NlpRequest r = MakeRequest(NLP_FN_CLOSE_DICT, handle_);
        r.dicts[0] = handle;
        r.dictCount = 1;
        const uint16_t status = Submit(r);
        // A refused close leaves the list alone. A test may therefore close the same handle twice
        // to see the second answer.
        if (status == NLP_RC_OK) std::erase(opened_, handle);
        return status;
    }
    // Code 1 (or 24) with one word record.
    uint16_t CheckWord(std::vector<uint8_t> handles, const std::string& text, uint16_t codePage, uint16_t* wordStatus,
                       uint16_t function = NLP_FN_VERIFY) {
        NlpRequest r = MakeRequest(function, handle_);
        // The copy stops at the end of the dicts array, but the count below keeps the full number.
        // A test can thus send a count of 21 without writing past the array.
        for (size_t i = 0; i < handles.size() && i < std::size(r.dicts); ++i) r.dicts[i] = handles[i];
        r.dictCount = static_cast<uint16_t>(handles.size());
        NlpWordRecord word{};
        word.text = text.data();
        // The length is in bytes, not characters: a word of three UTF-16 units has length 6, the
        // same word in code page 1250 has length 3.
        word.length = static_cast<uint16_t>(text.size());
        // A marker that is none of the expected statuses. If it comes back, the request was
        // answered without a verdict on this word, as the cases with 0xBEEF in VerifiesWordLists
        // expect.
        word.status = 0xBEEF;
        r.words = &word;
        r.wordCount = 1;
        r.inputForm = NLP_FORM_WORD_LIST;
        r.codePage = codePage;
        const uint16_t status = Submit(r);
        if (wordStatus != nullptr) *wordStatus = word.status;
        return status;
    }
    // Makes an empty user dictionary. It parallels Open: same buffer filling, same record with the
    // handle in byte 0, same entry in opened_ on success.
    uint16_t CreateUserDict(uint8_t* handle = nullptr, uint32_t size = sizeof output_, bool withOutput = true) {
        NlpRequest r = MakeRequest(NLP_FN_CREATE_USER_DICT, handle_);
        r.dicts[0] = 51;  // any route handle sends the request to the route
        r.dictCount = 1;
        r.fileName = "user.adb";
        r.languageId = 1038;
        r.output = withOutput ? output_ : nullptr;
        r.outputSize = size;
        std::memset(output_, 0xAA, sizeof output_);
        const uint16_t status = Submit(r);
        used_ = r.outputUsed;
        if (status == NLP_RC_OK) {
            if (handle != nullptr) *handle = output_[0];
            opened_.push_back(output_[0]);
        }
        return status;
    }
    // Code 13 or 21 with one record per word (UTF-16 big-endian bytes).
    uint16_t ChangeWords(uint16_t function, std::vector<uint8_t> handles, const std::vector<std::string>& words) {
        NlpRequest r = MakeRequest(function, handle_);
        for (size_t i = 0; i < handles.size() && i < std::size(r.dicts); ++i) r.dicts[i] = handles[i];
        r.dictCount = static_cast<uint16_t>(handles.size());
        // One record more than needed, so that data() points to a real record even for an empty
        // word list. The answer to such a request then depends on the word count of 0 and not on a
        // null pointer.
        std::vector<NlpWordRecord> records(words.size() + 1);
        for (size_t i = 0; i < words.size(); ++i) {
            // The records point into the caller's strings without copying them; the strings have
            // to live until Submit returns.
            records[i].text = words[i].data();
            records[i].length = static_cast<uint16_t>(words[i].size());
        }
        r.words = records.data();
        r.wordCount = static_cast<uint16_t>(words.size());
        r.inputForm = NLP_FORM_WORD_LIST;
        r.codePage = NLP_CCSID_UCS2;
        return Submit(r);
    }
    // What Suggest decodes from one answer: the request's count and outputUsed as they came back,
    // and the suggestions parsed from the bytes. Tests compare count with the parsed list to check
    // that the two agree.
    struct Block {
        uint32_t count = 0;
        uint32_t used = 0;
        std::vector<std::u16string> suggestions;
    };
    // Code 2 on one word (UTF-16 big-endian bytes); the block's suggestions.
    uint16_t Suggest(std::vector<uint8_t> handles, const std::string& word, Block* block,
                     uint32_t size = sizeof output_, bool withOutput = true, uint16_t words = 1,
                     uint8_t form = NLP_FORM_WORD_LIST) {
        NlpRequest r = MakeRequest(NLP_FN_SUGGEST, handle_);
        for (size_t i = 0; i < handles.size() && i < std::size(r.dicts); ++i) r.dicts[i] = handles[i];
        r.dictCount = static_cast<uint16_t>(handles.size());
        // Both records hold the same word, so a test can state a word count of 2 and the request
        // still points at valid records.
        NlpWordRecord records[2]{};
        records[0].text = word.data();
        records[0].length = static_cast<uint16_t>(word.size());
        records[1] = records[0];
        r.words = records;
        r.wordCount = words;
        r.inputForm = form;
        r.codePage = NLP_CCSID_UCS2;
        r.output = withOutput ? output_ : nullptr;
        r.outputSize = size;
        const uint16_t status = Submit(r);
        *block = Block{};
        block->count = r.count;
        block->used = r.outputUsed;
        if (r.outputUsed > 0) {
            // The block starts with the word's byte length, the word itself and five more bytes,
            // the last of which counts the suggestions. For "haz" the length is 6, so the first
            // suggestion starts at 1 + 6 + 5 = 12 and the count is at 11.
            size_t at = 1 + output_[0] + 5;
            const uint8_t n = output_[at - 1];
            for (uint8_t k = 0; k < n; ++k) {
                std::u16string text;
                // A suggestion is one length byte followed by that many bytes of big-endian
                // UTF-16, hence half as many units. A length of 6 gives three units, read at
                // offsets 1, 3 and 5 from the length byte.
                for (size_t i = 0; i < output_[at] / 2u; ++i) text.push_back(static_cast<char16_t>(get16be(output_ + at + 1 + 2 * i)));
                block->suggestions.push_back(text);
                at += 1 + output_[at];
            }
            // The walk over the suggestions must end exactly where the request says the output
            // ends; a wrong count or length byte shows up here.
            EXPECT_EQ(at, r.outputUsed);
        }
        return status;
    }
    // An unknown word as a place in the text, so that tests can compare plain numbers and not
    // pointers.
    struct Unknown {
        size_t offset{};   // in units, from the start of the text
        size_t units{};
    };
    // Code 1 with running text in UTF-16; the unknown words found.
    uint16_t CheckText(std::vector<uint8_t> handles, const std::u16string& text, std::vector<Unknown>* unknown,
                       uint32_t outputSize = sizeof output_) {
        const std::string be = HuUtf16Be(text);
        // A second copy of the bytes, compared after the request to show that the input buffer was
        // left unchanged.
        const std::string copy = be;
        NlpRequest r = MakeRequest(NLP_FN_VERIFY, handle_);
        for (size_t i = 0; i < handles.size() && i < std::size(r.dicts); ++i) r.dicts[i] = handles[i];
        r.dictCount = static_cast<uint16_t>(handles.size());
        NlpWordRecord word{};
        word.text = be.data();
        word.length = static_cast<uint16_t>(be.size());
        r.words = &word;
        r.wordCount = 1;
        r.inputForm = NLP_FORM_TEXT;
        r.codePage = NLP_CCSID_UCS2;
        r.output = output_;
        r.outputSize = outputSize;
        const uint16_t status = Submit(r);
        EXPECT_EQ(be, copy) << "the caller's text is not written";
        // The output is a plain array of word records with no header, so the bytes used must be
        // the record count times the record size.
        EXPECT_EQ(r.outputUsed, r.count * sizeof(NlpWordRecord));
        for (uint32_t i = 0; i < r.count; ++i) {
            const uint8_t* rec = output_ + i * sizeof(NlpWordRecord);
            // The record's text pointer refers to the caller's own buffer, so subtracting its
            // start gives a byte offset; half of that is the offset in units. Fields are read byte
            // by byte through offsetof, as output_ is only a byte array and need not be aligned
            // for the record type.
            const auto* at = reinterpret_cast<const char*>(getPtr(rec + offsetof(NlpWordRecord, text)));
            EXPECT_EQ(get16le(rec + offsetof(NlpWordRecord, status)), NLP_RC_NOT_FOUND);
            EXPECT_EQ(rec[offsetof(NlpWordRecord, following)], 0);
            // Entries are appended and the vector is not cleared first. A caller that reuses it
            // must empty it between calls.
            unknown->push_back({static_cast<size_t>(at - be.data()) / 2,
                                static_cast<size_t>(get16le(rec + offsetof(NlpWordRecord, length))) / 2});
        }
        return status;
    }

    std::string lexicon_;
    // Handles currently open, of both kinds. Open and CreateUserDict add to it and Close removes.
    std::vector<uint8_t> opened_;
    uint8_t output_[512]{};
    uint32_t used_ = 0;
};

// Handles go up in steps of two from 50, and a closed one is the first to be given out again even
// while a higher one is in use.
TEST_F(HuRouteTest, OpensOnEvenHandlesAndCloses) {
    uint8_t handle = 0;
    ASSERT_EQ(Open(lexicon_, &handle), NLP_RC_OK);
    EXPECT_EQ(handle, 50);
    EXPECT_EQ(used_, kOpenRecordSize);
    EXPECT_EQ(output_[1], kHuOpenRecordKind);
    EXPECT_EQ(output_[2], 0xAA) << "bytes 2 and 3 are not written";
    EXPECT_EQ(get16le(output_ + 4), kHuEngineLanguageId);
    // The record holds the lexicon's path as a pointer, read here at kOpenRecordPath and compared
    // as text.
    EXPECT_STREQ(reinterpret_cast<const char*>(getPtr(output_ + kOpenRecordPath)), lexicon_.c_str());
    uint8_t second = 0;
    ASSERT_EQ(Open(lexicon_, &second), NLP_RC_OK);
    EXPECT_EQ(second, 52);
    EXPECT_EQ(Close(50), NLP_RC_OK);
    EXPECT_EQ(Close(50), NLP_RC_BAD_DICT);
    ASSERT_EQ(Open(lexicon_, &handle), NLP_RC_OK);
    EXPECT_EQ(handle, 50) << "the first free even handle";
    EXPECT_EQ(Close(51), NLP_RC_BAD_DICT) << "no user dictionary there";
}

// Ten engines take the even handles 50 to 68, so the eleventh open finds none left.
TEST_F(HuRouteTest, TenEnginesThenNoFreeSlot) {
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Open(lexicon_), NLP_RC_OK) << i;
    EXPECT_EQ(Open(lexicon_), NLP_RC_NO_FREE_SLOT);
}

TEST_F(HuRouteTest, FailedOpensLeaveTheSlotFree) {
    // A file that begins with "XJ" but is no lexicon: routed, not ready.
    const std::string broken = HuWriteFile({'X', 'J', 0, 0, 0, 0, 0, 0}, "broken.lex");
    // As many failures as there are engine slots. If a failed open kept its slot, the open after
    // this loop would find none free.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Open(broken), NLP_RC_BAD_FORMAT) << i;
    uint8_t handle = 0;
    ASSERT_EQ(Open(lexicon_, &handle), NLP_RC_OK);
    EXPECT_EQ(handle, 50);
    // One byte short of the open record is refused, and a missing buffer has its own status.
    EXPECT_EQ(Open(lexicon_, nullptr, kOpenRecordSize - 1), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(Open(lexicon_, nullptr, sizeof output_, false), NLP_RC_NO_OUTPUT);
}

TEST_F(HuRouteTest, FilesThatAreNotLexiconsStayNative) {
    // Not "XJ", unreadable, or no name: the native open answers.
    const std::string other = HuWriteFile({'Q', 'Q', 'Q'}, "other.dic");
    EXPECT_NE(Open(other), NLP_RC_OK);
    EXPECT_EQ(Open("/nonexistent/x.lex"), NLP_RC_NOT_ON_PATH);
    // Built by hand because Open always sets a file name.
    NlpRequest r = MakeRequest(NLP_FN_OPEN_DICT, handle_);
    r.output = output_;
    r.outputSize = sizeof output_;
    EXPECT_EQ(Submit(r), NLP_RC_BAD_NAME) << "a null file name stays native";
    // A lexicon behind the 28-byte prefix does not begin with "XJ".
    tools::HuLexiconLayout layout;
    layout.file_prefix = true;
    EXPECT_NE(Open(HuWriteFixtureLexicon("prefixed.lex", layout)), NLP_RC_OK);
}

// Checks the status of the request and the status left in the word record, with engine, user
// dictionary and other handles in different orders.
TEST_F(HuRouteTest, VerifiesWordLists) {
    uint8_t handle = 0;
    ASSERT_EQ(Open(lexicon_, &handle), NLP_RC_OK);
    struct Case {
        std::vector<uint8_t> handles;
        std::string text;
        uint16_t codePage{};
        uint16_t status{};
        uint16_t wordStatus{};
    };
    // A missing user dictionary beside an open engine does no harm: {51, 50} gets the engine's
    // verdict. An empty engine handle does: {52, 50} is BAD_DICT although 50 is open. Without an
    // engine, {51} alone answers OK and leaves the record untouched, while {51, 53} is BAD_DICT. A
    // letter that code page 1250 lacks makes the word not found, and a word of 65 units is
    // accepted.
    const Case cases[] = {
        {{50}, HuUtf16Be(u"h\u00E1zakra"), NLP_CCSID_UCS2, NLP_RC_OK, NLP_RC_OK},
        {{50}, HuUtf16Be(u"h\u00E1zx"), NLP_CCSID_UCS2, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND},
        {{50}, HuUtf16Be(u"h\u3042z"), NLP_CCSID_UCS2, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND},
        {{50}, HuUtf16Be(std::u16string(65, u'a')), NLP_CCSID_UCS2, NLP_RC_OK, NLP_RC_OK},
        {{50}, HuCp1250("házakra"), 1250, NLP_RC_OK, NLP_RC_OK},
        {{50}, HuCp1250("5.-ét"), 1250, NLP_RC_OK, NLP_RC_OK},
        {{51}, HuUtf16Be(u"h\u00E1zx"), NLP_CCSID_UCS2, NLP_RC_OK, 0xBEEF},
        {{52}, HuUtf16Be(u"h\u00E1z"), NLP_CCSID_UCS2, NLP_RC_BAD_DICT, 0xBEEF},
        {{3, 50}, HuUtf16Be(u"h\u00E1z"), NLP_CCSID_UCS2, NLP_RC_OK, NLP_RC_OK},
        {{51, 50}, HuUtf16Be(u"h\u00E1zx"), NLP_CCSID_UCS2, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND},
        {{51, 53}, HuUtf16Be(u"h\u00E1z"), NLP_CCSID_UCS2, NLP_RC_BAD_DICT, 0xBEEF},
        {{52, 50}, HuUtf16Be(u"h\u00E1z"), NLP_CCSID_UCS2, NLP_RC_BAD_DICT, 0xBEEF},
    };
    for (const Case& c : cases) {
        uint16_t wordStatus = 0;
        EXPECT_EQ(CheckWord(c.handles, c.text, c.codePage, &wordStatus), c.status) << c.text << " " << int(c.handles[0]);
        EXPECT_EQ(wordStatus, c.wordStatus) << c.text << " " << int(c.handles[0]);
    }
    // The handle serves every session, and outlives the one that opened it.
    const uint16_t other = OpenSession();
    ASSERT_NE(other, 0);
    ASSERT_EQ(CloseSession(handle_), NLP_RC_OK);
    // The fixture goes on with the new session, so the check below and the closes in TearDown do
    // not use the one just closed.
    handle_ = other;
    uint16_t wordStatus = 0;
    EXPECT_EQ(CheckWord({50}, HuUtf16Be(u"h\u00E1z"), NLP_CCSID_UCS2, &wordStatus), NLP_RC_OK);
}

// Checks how running text is cut into words and that only the unknown ones are reported, with
// their place in the caller's text.
TEST_F(HuRouteTest, VerifiesRunningText) {
    uint8_t handle = 0;
    ASSERT_EQ(Open(lexicon_, &handle), NLP_RC_OK);
    struct Case {
        std::u16string text;
        std::vector<std::pair<size_t, size_t>> unknown;  // {offset, units}
    };
    // Tabs and line ends separate words as blanks do. In the fifth text "xy" follows three
    // letters, a tab, two letters and a newline, so its offset is 3 + 1 + 2 + 1 = 7, and the line
    // end after it does not add to its length of 2.
    const Case cases[] = {
        {u"h\u00E1z alma", {}},
        {u"xx  yy", {{0, 2}, {4, 2}}},            // the empty word between two blanks gives none
        {u"alma ", {}},                           // the last word loses its trailing blank
        {u"(xx), fa", {{1, 2}}},                  // the core inside the brackets
        {u"h\u00E1z\tfa\nxy\r\n", {{7, 2}}},
        {u"", {}},
        {u"   ", {}},
    };
    for (const Case& c : cases) {
        std::vector<Unknown> unknown;
        EXPECT_EQ(CheckText({handle}, c.text, &unknown), NLP_RC_OK);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(unknown.size(), c.unknown.size());
        for (size_t i = 0; i < unknown.size(); ++i) {
            EXPECT_EQ(unknown[i].offset, c.unknown[i].first);
            EXPECT_EQ(unknown[i].units, c.unknown[i].second);
        }
    }
    // The output holds one record: the second unknown word answers 76.
    std::vector<Unknown> unknown;
    // Three extra bytes are not enough for a second record, so the first unknown word is kept and
    // the request reports that it is full.
    EXPECT_EQ(CheckText({handle}, u"xx yy zz", &unknown, sizeof(NlpWordRecord) + 3), NLP_RC_FULL);
    EXPECT_EQ(unknown.size(), 1u);
    unknown.clear();
    // With no room at all even the first unknown word fails; the status is the same and no record
    // is written.
    EXPECT_EQ(CheckText({handle}, u"xx", &unknown, 0), NLP_RC_FULL);
    EXPECT_TRUE(unknown.empty());
}

TEST_F(HuRouteTest, RunningTextNeedsAnEngineAndUtf16) {
    uint8_t handle = 0;
    ASSERT_EQ(Open(lexicon_, &handle), NLP_RC_OK);
    std::vector<Unknown> unknown;
    // Unlike a word list, which answers OK for 51 alone, running text insists on an engine.
    EXPECT_EQ(CheckText({51}, u"xx", &unknown), NLP_RC_BAD_DICT);
    // CheckText always sends UTF-16, so the request with another code page is built here. It is
    // then sent again with one more field changed each time.
    NlpRequest r = MakeRequest(NLP_FN_VERIFY, handle_);
    r.dicts[0] = 50;
    r.dictCount = 1;
    NlpWordRecord word{};
    word.text = "xx";
    word.length = 2;
    r.words = &word;
    r.wordCount = 1;
    r.inputForm = NLP_FORM_TEXT;
    r.codePage = 1250;
    EXPECT_EQ(Submit(r), NLP_RC_NOT_AVAILABLE);
    // The code page is still 1250, so this answer also shows that the word count is looked at
    // before the code page.
    r.wordCount = 0;
    EXPECT_EQ(Submit(r), NLP_RC_NO_WORDS);
    // The word count is still 0: the number of handles is looked at before the words.
    r.dictCount = 21;
    EXPECT_EQ(Submit(r), NLP_RC_BAD_DICT_COUNT);
}

// Code 24 gives its answer in the request status alone, so the word status is not asked for. Its
// rules differ from code 1: {51, 50} with an unknown word is OK here, but NOT_FOUND in a word
// list.
TEST_F(HuRouteTest, CheckWithHandlesCode24) {
    ASSERT_EQ(Open(lexicon_), NLP_RC_OK);  // 50
    ASSERT_EQ(Open(lexicon_), NLP_RC_OK);  // 52
    // The cases hold references to these two strings, so they must stay alive as long as the table
    // does.
    const std::string known = HuCp1250("ház"), unknown = HuCp1250("házx");
    struct Case {
        std::vector<uint8_t> handles;
        const std::string& text;
        uint16_t codePage{};
        uint16_t status{};
    };
    const Case cases[] = {
        {{51, 50}, unknown, 1250, NLP_RC_OK},  {{50, 52}, unknown, 1250, NLP_RC_NOT_FOUND},
        {{50, 52}, known, 1250, NLP_RC_OK},    {{54}, known, 1250, NLP_RC_BAD_DICT},
        {{50}, known, 850, NLP_RC_NOT_AVAILABLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckWord(c.handles, c.text, c.codePage, nullptr, NLP_FN_GET_STORED_DATA), c.status)
            << int(c.handles[0]) << " " << c.text;
    }
}

// Calls the filter directly. NLP_RC_OK means that the route takes the request, NLP_RC_BAD_FORMAT
// that it stays native. The filter may also change the handle list, so each case gives the handles
// expected afterwards.
TEST_F(HuRouteTest, FilterEdges) {
    struct Case {
        uint16_t function{};
        std::vector<uint8_t> handles;
        uint16_t answer{};
        std::vector<uint8_t> after;
    };
    // Route handles run from 50 to 69: 69 is taken, while 70 and 49 are not. A suggest request
    // without an engine handle stays native and loses its user dictionary handle, so {51, 3}
    // becomes {3}. Adding words goes to the route for {51} but not for {51, 52}, where an engine
    // handle stands beside the dictionary.
    const Case cases[] = {
        {NLP_FN_SUGGEST, {51, 3}, NLP_RC_BAD_FORMAT, {3}},
        {NLP_FN_SUGGEST, {50, 3}, NLP_RC_OK, {50, 3}},
        {NLP_FN_SUGGEST, {51, 52}, NLP_RC_OK, {51, 52}},
        {NLP_FN_ADD_WORDS, {51, 52}, NLP_RC_BAD_FORMAT, {51, 52}},
        {NLP_FN_ADD_WORDS, {51}, NLP_RC_OK, {51}},
        {NLP_FN_DELETE_WORDS, {3, 51}, NLP_RC_OK, {3, 51}},
        {NLP_FN_VERIFY, {}, NLP_RC_BAD_FORMAT, {}},
        {NLP_FN_VERIFY, {1, 2, 69}, NLP_RC_OK, {1, 2, 69}},
        {NLP_FN_VERIFY, {1, 70, 49}, NLP_RC_BAD_FORMAT, {1, 70, 49}},
    };
    for (const Case& c : cases) {
        NlpRequest r = MakeRequest(c.function, handle_);
        for (size_t i = 0; i < c.handles.size(); ++i) r.dicts[i] = c.handles[i];
        r.dictCount = static_cast<uint16_t>(c.handles.size());
        EXPECT_EQ(HuFilterRequest(r), c.answer) << c.function;
        // The count must match before the loop below compares the handles one by one.
        ASSERT_EQ(r.dictCount, c.after.size()) << c.function;
        for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(r.dicts[i], c.after[i]);
    }
    // A count above 20 looks at 20 handles only.
    NlpRequest r = MakeRequest(NLP_FN_VERIFY, handle_);
    r.dictCount = 300;
    EXPECT_EQ(HuFilterRequest(r), NLP_RC_BAD_FORMAT);
    // The create request's temporary names stay native.
    r = MakeRequest(NLP_FN_CREATE_USER_DICT, handle_);
    r.dicts[0] = 51;
    r.dictCount = 1;
    r.fileName = "/tmp/tmprepl.adb";
    EXPECT_EQ(HuFilterRequest(r), NLP_RC_BAD_FORMAT);
    r.fileName = "/tmp/tmpskip.adb";
    EXPECT_EQ(HuFilterRequest(r), NLP_RC_BAD_FORMAT);
    r.fileName = "/tmp/user.adb";
    EXPECT_EQ(HuFilterRequest(r), NLP_RC_OK);
    // A missing name cannot match a temporary one, so the request is routed.
    r.fileName = nullptr;
    EXPECT_EQ(HuFilterRequest(r), NLP_RC_OK);
}

// The result is 0 when the path ends with the suffix and otherwise has the sign of the first
// difference, as with strcmp. A path shorter than the suffix and a null path only have to give
// something other than 0.
TEST(HuPathEndsWith, Signs) {
    EXPECT_EQ(HuPathEndsWith("/a/tmprepl.adb", "tmprepl.adb"), 0);
    EXPECT_EQ(HuPathEndsWith("tmprepl.adb", "tmprepl.adb"), 0);
    EXPECT_LT(HuPathEndsWith("/a/tmprepa.adb", "tmprepl.adb"), 0);
    EXPECT_GT(HuPathEndsWith("/a/tmprepz.adb", "tmprepl.adb"), 0);
    // The last five bytes are compared, and the first pair differs: 0xE9 is 233 and 'a' is 97, so
    // the result is positive. As signed chars 0xE9 would be negative and the sign would turn.
    EXPECT_GT(HuPathEndsWith("/a/\xE9.adb", "a.adb"), 0) << "bytes compare unsigned";
    EXPECT_NE(HuPathEndsWith("adb", "tmprepl.adb"), 0);
    EXPECT_NE(HuPathEndsWith(nullptr, "x"), 0);
}

// User dictionaries have ten slots of their own on the odd handles 51 to 69, filled from the
// lowest.
TEST_F(HuRouteTest, CreatesUserDictionariesOnOddHandles) {
    std::vector<uint8_t> made;
    for (int i = 0; i < 10; ++i) {
        uint8_t handle = 0;
        ASSERT_EQ(CreateUserDict(&handle), NLP_RC_OK) << i;
        made.push_back(handle);
    }
    EXPECT_EQ(made, (std::vector<uint8_t>{51, 53, 55, 57, 59, 61, 63, 65, 67, 69}));
    // The buffer still holds the record of the tenth dictionary, as nothing was sent after the
    // loop.
    EXPECT_EQ(used_, kOpenRecordSize);
    EXPECT_EQ(output_[1], kHuOpenRecordKind);
    EXPECT_EQ(get16le(output_ + 4), 1038) << "the request's language id";
    EXPECT_EQ(output_[kOpenRecordPath], 0xAA) << "no file name is written";
    EXPECT_EQ(CreateUserDict(), NLP_RC_NO_FREE_SLOT) << "the eleventh";
    ASSERT_EQ(Close(55), NLP_RC_OK);
    EXPECT_EQ(Close(55), NLP_RC_BAD_DICT);
    uint8_t again = 0;
    ASSERT_EQ(CreateUserDict(&again), NLP_RC_OK);
    EXPECT_EQ(again, 55) << "the first free odd handle";
    // The list names 55 once although it was made twice, and by now it is open again, so this
    // frees all ten slots.
    for (uint8_t h : made) Close(h);
    // The open record must fit: nothing is made otherwise.
    EXPECT_EQ(CreateUserDict(nullptr, kOpenRecordSize - 1), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(CreateUserDict(nullptr, sizeof output_, false), NLP_RC_NO_OUTPUT);
    uint8_t first = 0;
    ASSERT_EQ(CreateUserDict(&first), NLP_RC_OK);
    // The two refused requests above took no slot, otherwise the first handle would no longer be
    // 51.
    EXPECT_EQ(first, 51);
}

// Follows a user dictionary through its life: words added, used in checks beside an engine,
// deleted, and the dictionary closed. The literal 50 and 51 in the requests are the first handles
// of each kind, given out just above.
TEST_F(HuRouteTest, AddsAndDeletesWords) {
    uint8_t engine = 0, dict = 0;
    ASSERT_EQ(Open(lexicon_, &engine), NLP_RC_OK);
    ASSERT_EQ(CreateUserDict(&dict), NLP_RC_OK);
    // The second word carries a stray byte, 7 bytes in all. The half unit at the end is ignored,
    // and the cases below find it as plain "xyz".
    ASSERT_EQ(ChangeWords(NLP_FN_ADD_WORDS, {dict}, {HuUtf16Be(u"Kov\u00E1cs"), HuUtf16Be(u"xyz") + "\x01"}),
              NLP_RC_OK);
    struct Case {
        std::vector<uint8_t> handles;
        std::u16string word;
        uint16_t status{};
    };
    // A word added with a capital is accepted as written and in all capitals, but not in small
    // letters. Only the first user dictionary handle counts: {50, 53, 51} does not find the word,
    // because 53 was never made and 51 after it is not tried.
    const Case cases[] = {
        {{50, 51}, u"Kov\u00E1cs", NLP_RC_OK},       {{50, 51}, u"KOV\u00C1CS", NLP_RC_OK},
        {{50, 51}, u"kov\u00E1cs", NLP_RC_NOT_FOUND}, {{51, 50}, u"Kov\u00E1cs", NLP_RC_OK},
        {{50, 51}, u"xyz", NLP_RC_OK},                 {{50}, u"Kov\u00E1cs", NLP_RC_NOT_FOUND},
        {{50, 53}, u"Kov\u00E1cs", NLP_RC_NOT_FOUND}, {{50, 53, 51}, u"Kov\u00E1cs", NLP_RC_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckWord(c.handles, HuUtf16Be(c.word), NLP_CCSID_UCS2, nullptr), c.status)
            << std::string(c.word.begin(), c.word.end()) << " " << int(c.handles.back());
    }
    // Running text with the dictionary attached, then without it.
    std::vector<Unknown> unknown;
    ASSERT_EQ(CheckText({50, 51}, u"Kov\u00E1cs h\u00E1z", &unknown), NLP_RC_OK);
    EXPECT_TRUE(unknown.empty());
    ASSERT_EQ(CheckText({50}, u"Kov\u00E1cs h\u00E1z", &unknown), NLP_RC_OK);
    EXPECT_EQ(unknown.size(), 1u) << "the dictionary was detached after the request";
    // A request that ends early detaches it too.
    NlpRequest early = MakeRequest(NLP_FN_VERIFY, handle_);
    // Set up to fail after the handles have been read: running text in code page 1250 is refused.
    // Were the dictionary left attached to the engine, the check after it with 50 alone would find
    // the word.
    early.dicts[0] = 50;
    early.dicts[1] = 51;
    early.dictCount = 2;
    const std::string kovacs = HuUtf16Be(u"Kov\u00E1cs");
    NlpWordRecord text{};
    text.text = kovacs.data();
    text.length = static_cast<uint16_t>(kovacs.size());
    early.words = &text;
    early.wordCount = 1;
    early.inputForm = NLP_FORM_TEXT;
    early.codePage = 1250;
    EXPECT_EQ(Submit(early), NLP_RC_NOT_AVAILABLE);
    EXPECT_EQ(CheckWord({50}, kovacs, NLP_CCSID_UCS2, nullptr), NLP_RC_NOT_FOUND);
    // One request may mix a spelling that was never added with the one that was; it still answers
    // OK and the added word is gone.
    ASSERT_EQ(ChangeWords(NLP_FN_DELETE_WORDS, {dict}, {HuUtf16Be(u"KOV\u00C1CS"), HuUtf16Be(u"Kov\u00E1cs")}),
              NLP_RC_OK);
    EXPECT_EQ(CheckWord({50, 51}, HuUtf16Be(u"Kov\u00E1cs"), NLP_CCSID_UCS2, nullptr), NLP_RC_NOT_FOUND);
    // A closed dictionary is not consulted, and takes no more words.
    ASSERT_EQ(ChangeWords(NLP_FN_ADD_WORDS, {dict}, {HuUtf16Be(u"Kov\u00E1cs")}), NLP_RC_OK);
    // The word was put back just before, so it is the close, and not the earlier deletion, that
    // makes the next check fail.
    ASSERT_EQ(Close(dict), NLP_RC_OK);
    EXPECT_EQ(CheckWord({50, 51}, HuUtf16Be(u"Kov\u00E1cs"), NLP_CCSID_UCS2, nullptr), NLP_RC_NOT_FOUND);
    EXPECT_EQ(ChangeWords(NLP_FN_ADD_WORDS, {dict}, {HuUtf16Be(u"Kov\u00E1cs")}), NLP_RC_BAD_DICT);
    // The request's own checks.
    ASSERT_EQ(CreateUserDict(&dict), NLP_RC_OK);
    // Words can be added only to a user dictionary; an engine's handle is refused even though it
    // is open.
    EXPECT_EQ(ChangeWords(NLP_FN_ADD_WORDS, {engine}, {HuUtf16Be(u"x")}), NLP_RC_BAD_DICT);
    EXPECT_EQ(ChangeWords(NLP_FN_ADD_WORDS, {dict}, {}), NLP_RC_NO_WORDS);
    // The request names one dictionary too many: 3 is outside the route, yet it counts.
    EXPECT_EQ(ChangeWords(NLP_FN_DELETE_WORDS, {dict, 3}, {HuUtf16Be(u"x")}), NLP_RC_BAD_DICT_COUNT);
    EXPECT_EQ(ChangeWords(NLP_FN_DELETE_WORDS, {53}, {HuUtf16Be(u"x")}), NLP_RC_BAD_DICT) << "never made";
}

// Reads the raw block as well as the decoded one. For a word of 6 bytes the engine's handle is at
// 7, three zero bytes at 8 to 10 and the number of suggestions at 11.
TEST_F(HuRouteTest, SuggestsThroughCode2) {
    ASSERT_EQ(Open(lexicon_), NLP_RC_OK);
    Block block;
    ASSERT_EQ(Suggest({50}, HuUtf16Be(u"haz"), &block), NLP_RC_OK);
    const std::string word = HuUtf16Be(u"haz");
    EXPECT_EQ(output_[0], word.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(output_ + 1), word.size()), word);
    EXPECT_EQ(output_[7], 50) << "the engine's handle";
    EXPECT_EQ(output_[8] | output_[9] | output_[10], 0);
    EXPECT_EQ(output_[11], block.suggestions.size());
    EXPECT_EQ(block.count, block.suggestions.size());
    EXPECT_LE(block.suggestions.size(), 6u);
    // Only the presence of the right word is required, not its rank.
    EXPECT_NE(std::find(block.suggestions.begin(), block.suggestions.end(), u"h\u00E1z"), block.suggestions.end());
    // A word no edit mends.
    ASSERT_EQ(Suggest({50}, HuUtf16Be(u"qqqqqqqq"), &block), NLP_RC_NO_ENTRY);
    EXPECT_TRUE(block.suggestions.empty());
    // The header is written even when nothing is suggested: one length byte, 16 bytes for eight
    // units, and the five bytes after the word.
    EXPECT_EQ(block.used, 1 + 16 + 5u);
}

TEST_F(HuRouteTest, Code2FillsAtMostSixAndStaysFull) {
    ASSERT_EQ(Open(lexicon_), NLP_RC_OK);
    // The full answer comes first and serves as the yardstick for the requests with less room.
    Block all;
    ASSERT_EQ(Suggest({50}, HuUtf16Be(u"kara"), &all), NLP_RC_OK);
    ASSERT_EQ(all.suggestions.size(), 6u) << "at most six";
    // Room for the header and the first suggestion only.
    const uint32_t header = 1 + 8 + 5;
    // One length byte and two bytes per unit, so the buffer ends exactly behind the first
    // suggestion and the second has no room.
    const uint32_t first = 1 + 2 * static_cast<uint32_t>(all.suggestions[0].size());
    Block some;
    EXPECT_EQ(Suggest({50}, HuUtf16Be(u"kara"), &some, header + first), NLP_RC_FULL);
    ASSERT_EQ(some.suggestions.size(), 1u);
    EXPECT_EQ(some.suggestions[0], all.suggestions[0]);
    EXPECT_EQ(some.used, header + first);
    // Room for the header alone is enough to start: the answer is FULL with an empty list, not
    // BUFFER_TOO_SMALL.
    EXPECT_EQ(Suggest({50}, HuUtf16Be(u"kara"), &some, header), NLP_RC_FULL);
    EXPECT_TRUE(some.suggestions.empty());
    // The header must fit; a word over 255 bytes writes nothing.
    std::memset(output_, 0xAA, sizeof output_);
    EXPECT_EQ(Suggest({50}, HuUtf16Be(u"kara"), &some, header - 1), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(output_[0], 0xAA);
    EXPECT_EQ(Suggest({50}, HuUtf16Be(u"kara"), &some, sizeof output_, false), NLP_RC_NO_OUTPUT);
    // 128 units are 256 bytes, one more than the single length byte at the start of the block can
    // state.
    EXPECT_EQ(Suggest({50}, HuUtf16Be(std::u16string(128, u'a')), &some), NLP_RC_NO_ENTRY);
    EXPECT_EQ(output_[0], 0xAA);
}

// Drives the sink without an engine. It is given the position of the next record, which it moves
// forward, and the index of the byte that counts the records.
TEST(HuCorrectionTarget, FullStaysFull) {
    uint8_t out[16] = {};
    NlpRequest r{};
    r.output = out;
    r.outputSize = sizeof out;
    size_t position = 6;
    CorrectionTarget sink(r, position, 5);
    const std::u16string longer = u"abcdef", shorter = u"ab";
    // Six units need 1 + 12 = 13 bytes, and from position 6 to the end of the 16 bytes there are
    // 10.
    EXPECT_FALSE(sink.accept(longer.data(), 6)) << "13 bytes do not fit in 10";
    EXPECT_EQ(r.status, NLP_RC_FULL);
    // This one needs only 5 bytes. Refusing it keeps the list an unbroken run of the best
    // suggestions, with no gap where a longer one was left out.
    EXPECT_FALSE(sink.accept(shorter.data(), 2)) << "a later one that would fit is not written";
    EXPECT_EQ(r.status, NLP_RC_FULL);
    // A refused suggestion leaves both the count byte and the position as they were.
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(position, 6u);
    // Six records at most; the sixth tells the engine to stop.
    uint8_t big[64] = {};
    r.output = big;
    r.outputSize = sizeof big;
    // The count starts again for the second sink. The status is still FULL from the first one, so
    // the OK expected below also shows that the second sink does not inherit it.
    r.count = 0;
    position = 6;
    CorrectionTarget six(r, position, 5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(six.accept(shorter.data(), 2));
    // The sixth record is written although the answer is false; the call after it adds nothing, so
    // the count stays at 6.
    EXPECT_FALSE(six.accept(shorter.data(), 2));
    EXPECT_FALSE(six.accept(shorter.data(), 2));
    EXPECT_EQ(big[5], 6);
    EXPECT_EQ(r.count, 6u);
    EXPECT_EQ(r.status, NLP_RC_OK);
    // Each record takes 5 bytes, one for the length and four for two units, so six of them move
    // the position from 6 to 36.
    EXPECT_EQ(position, 6u + 6 * 5);
    EXPECT_EQ(big[6], 4);
    EXPECT_EQ(get16be(big + 7), u'a');
}

// Code 2 takes one word in the form of a word list and needs an open engine. Handles outside the
// route, such as 3, are passed over, but they do not make up for an empty engine handle that comes
// first.
TEST_F(HuRouteTest, Code2RequestChecks) {
    ASSERT_EQ(Open(lexicon_), NLP_RC_OK);
    Block block;
    EXPECT_EQ(Suggest({51}, HuUtf16Be(u"haz"), &block), NLP_RC_BAD_DICT) << "no engine";
    EXPECT_EQ(Suggest({52, 50}, HuUtf16Be(u"haz"), &block), NLP_RC_BAD_DICT) << "the first engine handle is empty";
    EXPECT_EQ(Suggest({3, 50}, HuUtf16Be(u"haz"), &block), NLP_RC_OK);
    std::vector<uint8_t> many(21, 50);
    EXPECT_EQ(Suggest(many, HuUtf16Be(u"haz"), &block), NLP_RC_BAD_DICT_COUNT);
    EXPECT_EQ(Suggest({50}, HuUtf16Be(u"haz"), &block, sizeof output_, true, 2), NLP_RC_NO_WORDS);
    EXPECT_EQ(Suggest({50}, HuUtf16Be(u"haz"), &block, sizeof output_, true, 1, NLP_FORM_TEXT), NLP_RC_BAD_INPUT_FORM);
}

// The only suggestion comes from the attached dictionary, so it shows when the dictionary is
// consulted. An odd handle that was closed or never made is passed over and the engine answers
// alone.
TEST_F(HuRouteTest, Code2TakesTheUserDictionary) {
    ASSERT_EQ(Open(lexicon_), NLP_RC_OK);
    uint8_t dict = 0;
    ASSERT_EQ(CreateUserDict(&dict), NLP_RC_OK);
    ASSERT_EQ(ChangeWords(NLP_FN_ADD_WORDS, {dict}, {HuUtf16Be(u"Kov\u00E1cs")}), NLP_RC_OK);
    Block block;
    ASSERT_EQ(Suggest({50, dict}, HuUtf16Be(u"Kovacs"), &block), NLP_RC_OK);
    EXPECT_EQ(block.suggestions, std::vector<std::u16string>{u"Kov\u00E1cs"});
    EXPECT_EQ(Suggest({50}, HuUtf16Be(u"Kovacs"), &block), NLP_RC_NO_ENTRY) << "detached after the request";
    ASSERT_EQ(Close(dict), NLP_RC_OK);
    EXPECT_EQ(Suggest({50, dict}, HuUtf16Be(u"Kovacs"), &block), NLP_RC_NO_ENTRY) << "a closed dictionary";
    EXPECT_EQ(Suggest({50, 53}, HuUtf16Be(u"Kovacs"), &block), NLP_RC_NO_ENTRY) << "one never made";
}

// Every word the engine accepts begins with a stem of the lexicon; an
// ending or an inner morpheme alone is no word.
TEST_F(HuRouteTest, AnEndingAloneIsNoWord) {
    ASSERT_EQ(Open(lexicon_), NLP_RC_OK);
    // The last two words end in "ban" and "ra" and are accepted, as the ending follows a stem
    // there; "ra" alone is refused. "Ben" checks that a capital does not let an ending through.
    const struct {
        const char* word;
        uint16_t status;
    } cases[] = {{"ben", NLP_RC_NOT_FOUND}, {"ra", NLP_RC_NOT_FOUND},  {"val", NLP_RC_NOT_FOUND},
                 {"ok", NLP_RC_NOT_FOUND},  {"obb", NLP_RC_NOT_FOUND}, {"Ben", NLP_RC_NOT_FOUND},
                 {"házban", NLP_RC_OK},     {"házakra", NLP_RC_OK}};
    for (const auto& c : cases) {
        uint16_t wordStatus = 0;
        EXPECT_EQ(CheckWord({50}, HuCp1250(c.word), 1250, &wordStatus), c.status) << c.word;
    }
}

// A lexicon that tools/hu_from_hunspell.py and make_hu_lexicon write from
// a slice of hunspell-hu's files, with the benchmark's morphology: a base
// form without affix flags (hunspell-hu's letter names b, o, n) is a word
// as it stands and takes no ending, as in Hunspell; ben, ot and nek are
// not b + en, o + t, n + ek.
TEST_F(HuRouteTest, ABaseFormWithoutAffixFlagsTakesNoEnding) {
    // The converter is a Python script, so without an interpreter the test is skipped and not
    // failed.
    if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
    // The process id keeps the files of test runs at the same time apart.
    const std::string base = ::testing::TempDir() + "nlp-hu-" + std::to_string(getpid());
    // The AF line defines flag set 1 and the AM line morphology 1; the dictionary refers to both
    // by number. Each stream is a temporary that is closed at the end of its statement, so the
    // files are complete before the command reads them.
    std::ofstream(base + ".aff") << "AF 1\nAF Yx\nAM 1\nAM po:noun ts:NOM\n";
    // Only the first word has "/1" and with it the affix flags. The three letters carry just the
    // morphology number, which makes them base forms without flags.
    std::ofstream(base + ".dic") << "4\nh\xC3\xA1z/1\t1\nb\t1\no\t1\nn\t1\n";
    // Two steps joined by &&: the script turns the slice into a morphology file, then the lexicon
    // writer combines it with the morphology in tools. If the first step fails, the second does
    // not run and the status is not 0.
    const std::string command = "python3 " NLP_SOURCE_DIR "/tools/hu_from_hunspell.py " + base + ".txt --dic " +
                                base + ".dic --aff " + base + ".aff 2>/dev/null && " + NLP_EMULATOR " " +
                                NLP_MAKE_HU_LEXICON " " + base + ".lex --morphology " NLP_SOURCE_DIR
                                "/tools/hu-morphology.txt --morphology " + base + ".txt >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(Open(base + ".lex"), NLP_RC_OK);
    // The flagged stem takes its endings from the morphology in tools, so "házban" and "házat" are
    // words. The single letters pass alone, but nothing may be attached to them.
    const struct {
        const char* word;
        uint16_t status;
    } cases[] = {{"b", NLP_RC_OK},         {"o", NLP_RC_OK},         {"n", NLP_RC_OK},
                 {"ben", NLP_RC_NOT_FOUND}, {"ot", NLP_RC_NOT_FOUND}, {"nek", NLP_RC_NOT_FOUND},
                 {"ház", NLP_RC_OK},        {"házban", NLP_RC_OK},    {"házat", NLP_RC_OK}};
    for (const auto& c : cases) {
        uint16_t wordStatus = 0;
        EXPECT_EQ(CheckWord({50}, HuCp1250(c.word), 1250, &wordStatus), c.status) << c.word;
    }
    for (const char* ext : {".aff", ".dic", ".txt", ".lex"}) std::remove((base + ext).c_str());
}

}  // namespace
}  // namespace nlp::test
