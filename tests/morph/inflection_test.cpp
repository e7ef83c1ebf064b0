// The inflection engine: loading its control block (InfOpen, InfClose),
// verification, suggestion and hyphenation of its dictionaries through
// NlpEntry, and its operations directly (morpheme marks, suggestion lists,
// base forms) on the fixture of tools/inflection_writer.h.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../dict/dict_fixture.h"
#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/engine_frame.h"
#include "morph/inf_data.h"
#include "morph/inf_search.h"
#include "morph/inflection.h"
#include "tools/inflection_writer.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The pointer is zero-terminated through c_str() and borrows the string's storage. A temporary
// such as std::string(256, 'a') therefore lives just long enough when U() stands inside the call
// that uses it; the result must not be kept.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.c_str()); }

std::string Str(const uint8_t* s) { return reinterpret_cast<const char*>(s); }

// Gives a test the session of DictTest, one work area and at most one open block. The engine
// functions take the data and the work area separately, so a test can load block after block and
// go on using the same area.
class InflectionTest : public DictTest {
protected:
    void SetUp() override {
        DictTest::SetUp();
        ASSERT_EQ(InfCreateWorkArea(&area_), NLP_RC_OK);
    }

    void TearDown() override {
        // The data go back while the session still exists, since InfClose takes it, so the base
        // class tears down last. data_ is null here when a test loaded nothing or when its last
        // load failed.
        InfClose(Session(), data_);
        InfFreeWorkArea(area_);
        DictTest::TearDown();
    }

    // Opens `block` written as a file; the data stay open until the test ends.
    uint16_t Load(const std::vector<uint8_t>& block, uint64_t offset = 0) {
        // A test may load many blocks in a row, so the one before is closed first. Clearing data_
        // at once keeps a load that fails early from leaving the old pointer behind, which the
        // next Load or TearDown would close a second time.
        InfClose(Session(), data_);
        data_ = nullptr;
        const std::string path = PutBytes("block.bin", Text(block));
        std::FILE* file = std::fopen(path.c_str(), "rb");
        EXPECT_NE(file, nullptr);
        // The offset is where the block begins in the file. The file stays the caller's: it is
        // closed right after the open, and the tests go on using the data, so what they need has
        // to be in memory by then.
        const uint16_t status = InfOpen(Session(), path.c_str(), file, offset, &data_);
        std::fclose(file);
        return status;
    }

    void LoadFixture(const InfLexicon& lexicon = InflectionFixture()) {
        ASSERT_EQ(Load(WriteInflectionBlock(lexicon)), NLP_RC_OK);
    }

    bool Check(const std::string& word) { return InfCheckWord(*data_, *area_, U(word), kInfEngineLetters) == 1; }

    // The suggestion list and its count.
    std::string Suggest(const std::string& word, uint16_t* count) {
        uint8_t list[kInfSuggestListSize];
        // The filler holds no zero byte, so Str() finds the end of the list only where InfSuggest
        // wrote one, even when there are no candidates.
        std::memset(list, 0xEE, sizeof list);
        *count = InfSuggest(*data_, *area_, U(word), list, kInfEngineLetters);
        return Str(list);
    }

    // One analysis call's results. Entry i of features, codes and numbers belongs to the i-th base
    // form in text, where a space follows each form. With a count of 0 the text is the word
    // itself, without a space.
    struct Analysis {
        uint16_t count{};
        std::string text;
        std::vector<uint32_t> features;  // as stored, most significant byte first
        std::vector<uint8_t> codes;
        std::vector<uint16_t> numbers;
    };
    Analysis Analyse(const std::string& word, int mode = kInfEngineLetters) {
        uint8_t text[kInfAnalysisTextSize];
        // Four bytes for each form, hence the stride of 4 below. The three arrays start as zeros,
        // so a call that finds nothing and leaves them alone reads as zeros.
        uint8_t features[4 * kInfMaxBaseForms] = {};
        uint8_t codes[kInfMaxBaseForms] = {};
        uint16_t numbers[kInfMaxBaseForms] = {};
        Analysis a;
        a.count = InfAnalyseWord(*data_, *area_, U(word), text, features, codes, numbers, mode);
        a.text = Str(text);
        // One entry is copied even for a count of 0, so that a test can look at codes[0],
        // numbers[0] and features[0] of a word without base forms instead of indexing an empty
        // vector.
        for (size_t i = 0; i < (a.count == 0 ? 1 : a.count); ++i) {
            // Read most significant byte first, feature 1 is the top bit: feature n is bit 32 - n,
            // so features 1 and 3 give bits 31 and 29.
            a.features.push_back(get32be(features + 4 * i));
            a.codes.push_back(codes[i]);
            a.numbers.push_back(numbers[i]);
        }
        return a;
    }

    InfData* data_ = nullptr;
    InfWorkArea* area_ = nullptr;
};

// ---- Load --------------------------------------------------------------

TEST_F(InflectionTest, TheSmallestBlockLoadsAndKnowsNoWord) {
    const std::vector<uint8_t> block = WriteInflectionBlock(EmptyInflectionLexicon());
    // Pins the writer's layout as well as the reader's: with no entries, what remains is the fixed
    // part of the block, and a field added on one side shows up here.
    ASSERT_EQ(block.size(), 898u);
    ASSERT_EQ(Load(block), NLP_RC_OK);
    EXPECT_EQ(data_->entryCount, 0u);
    EXPECT_EQ(data_->node.pageCount, 1u) << "a section under 32 KB still has its page";
    EXPECT_FALSE(Check("talo"));
    uint16_t count = 9;
    EXPECT_EQ(Suggest("talo", &count), "");
    EXPECT_EQ(count, 0);
}

TEST_F(InflectionTest, ABadHeaderFailsBeforeAnythingIsAllocated) {
    const std::vector<uint8_t> good = WriteInflectionBlock(InflectionFixture());
    struct Case {
        const char* what{};
        size_t offset{};
        uint32_t value{};
        int width{};   // 1, 2 or 4 bytes
    } cases[] = {
        {"version 10.23.97", infhdr::kVersion + 7, '7', 1},
        {"the version's zero byte", infhdr::kVersion + 8, 'x', 1},
        {"E = 180001", infhdr::kEntries, 180001, 4},
        {"R = 61", infhdr::kRules, 61, 2},
        {"Y = 513", infhdr::kClasses, 513, 2},
        {"Q9 = 2049", infhdr::kTable42, 2049, 2},
        {"X = 32001", infhdr::kIndirect, 32001, 2},
        {"a block far beyond the file", infhdr::kAuxSize, 0x40000000, 4},
    };
    // Each case damages one field of a fresh copy, so a failure can be put down to that field
    // alone. The fields are stored most significant byte first, which is why wider values go
    // through put16be and put32be.
    for (const Case& c : cases) {
        std::vector<uint8_t> block = good;
        if (c.width == 1) block[c.offset] = static_cast<uint8_t>(c.value);
        if (c.width == 2) put16be(block.data() + c.offset, static_cast<uint16_t>(c.value));
        if (c.width == 4) put32be(block.data() + c.offset, c.value);
        const unsigned long before = MemAllocationCountForTest();
        EXPECT_EQ(Load(block), NLP_RC_BAD_FORMAT) << c.what;
        // The count takes in allocations that were freed again. One means that the header was
        // rejected before space for any table was taken, so a huge size in a bad header, such as
        // 0x40000000, is not asked of the allocator.
        EXPECT_EQ(MemAllocationCountForTest() - before, 1u) << c.what << ": only the engine data were taken";
        EXPECT_EQ(data_, nullptr) << c.what;
    }
}

TEST_F(InflectionTest, ABadTrailerOrAShortFileFailsTheLoad) {
    const std::vector<uint8_t> good = WriteInflectionBlock(InflectionFixture());
    std::vector<uint8_t> trailer = good;
    trailer.back() = 'x';  // "savecontrol" without its zero
    EXPECT_EQ(Load(trailer), NLP_RC_BAD_FORMAT);
    // Cutting 1 byte takes just the trailer's zero; 13 takes "savecontrol", its zero and one byte
    // before them; half ends inside the block; and size - 94 leaves the first 94 bytes. A short
    // read has to give the same code as a bad trailer.
    for (size_t cut : {size_t{1}, size_t{13}, good.size() / 2, good.size() - 94}) {
        EXPECT_EQ(Load(std::vector<uint8_t>(good.begin(), good.end() - static_cast<long>(cut))), NLP_RC_BAD_FORMAT)
            << "cut by " << cut;
    }
    // An offset one past the end of the file is reported as an I/O error, not as a bad format, so
    // a caller can tell an unreachable block from a damaged one.
    EXPECT_EQ(Load(good, good.size() + 1), NLP_RC_IO_ERROR) << "the block cannot be reached";
    EXPECT_EQ(data_, nullptr);
}

TEST_F(InflectionTest, AFailedAllocationFreesWhatTheOpenMade) {
    const std::vector<uint8_t> block = WriteInflectionBlock(InflectionFixture());
    unsigned allocations = 0;
    {
        const unsigned long before = MemAllocationCountForTest();
        // A good load is counted first to learn how many allocations there are. The loop below
        // then makes each of them the failing one in turn, so it follows the loader when that
        // gains or loses a table.
        ASSERT_EQ(Load(block), NLP_RC_OK);
        allocations = static_cast<unsigned>(MemAllocationCountForTest() - before);
    }
    // Guards against an empty test: if the counter stood still, the loop would run zero times and
    // pass.
    ASSERT_GT(allocations, 10u);
    for (unsigned n = 1; n <= allocations; ++n) {
        MemFailAllocationForTest(n);
        const uint16_t status = Load(block);
        // The failure is switched off before anything is checked, so that it cannot hit an
        // allocation outside the load under test.
        MemFailAllocationForTest(0);
        EXPECT_EQ(status, NLP_RC_LOAD_NO_MEMORY) << "allocation " << n;
        EXPECT_EQ(data_, nullptr);
    }
}

TEST_F(InflectionTest, KeptTablesAndFullPagesKeepTheLayoutInStep) {
    struct Case {
        const char* what{};
        uint32_t auxSize{};
        // Sizes left out of an initializer are zero, so {0, 0, 0, 3} fills the fourth table alone
        // and {} leaves all ten empty.
        std::array<uint16_t, 10> kept;
    } cases[] = {
        {"F = 0, Q4 = 0", 0, {}},
        {"F = 5", 5, {}},
        {"Q4 = 3", 0, {0, 0, 0, 3}},
        {"every kept table", 7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        InfLexicon lexicon = InflectionFixture();
        lexicon.auxSize = c.auxSize;
        lexicon.kept = c.kept;
        ASSERT_EQ(Load(WriteInflectionBlock(lexicon)), NLP_RC_OK) << c.what;
        // The load alone would not show a shift in position. Checking and analysing a word reads
        // tables from the block, and these give wrong answers if a kept table was skipped by the
        // wrong length.
        EXPECT_TRUE(Check("talossa")) << c.what;
        EXPECT_EQ(Analyse("talossa").text, "talo ") << c.what;
    }
    // A gloss section of exactly 32768 bytes: one whole page and 4 bytes more.
    InfLexicon lexicon = InflectionFixture();
    lexicon.glosses.clear();
    // A gloss of 253 letters takes 256 bytes in the section, so 128 of them make 128 * 256 =
    // 32768. The letter changes from gloss to gloss so that reading the wrong record is noticed.
    for (int i = 0; i < 128; ++i) lexicon.glosses.push_back({std::string(253, static_cast<char>('a' + i % 26)), 0, {}});
    // Points the reading at the last gloss, number 127, whose record ends exactly at the page
    // boundary.
    lexicon.classes[1].entries[5].gloss = 127;
    const std::vector<uint8_t> block = WriteInflectionBlock(lexicon);
    ASSERT_EQ(Load(block), NLP_RC_OK);
    EXPECT_EQ(data_->gloss.size, 32768u);
    EXPECT_EQ(data_->gloss.pageCount, 2u);
    EXPECT_EQ(data_->gloss.at(32768 - 256), 254) << "the last record starts on the first page";
    // 127 % 26 is 23, so the gloss is 253 times the letter x. The rest of the text, with the plain
    // reading, is cut off before comparing.
    EXPECT_EQ(Analyse("kuussa").text.substr(0, 253), std::string(253, static_cast<char>('a' + 127 % 26)));
}

// ---- Verification and suggestion through NlpEntry ---------------------

class InflectionDictTest : public InflectionTest {
protected:
    // Puts a dictionary whose engine block is built from the lexicon on disk and opens it through
    // the public interface. The block then belongs to the dictionary; data_ stays null in these
    // tests.
    uint8_t OpenCzech(const InfLexicon& lexicon = InflectionFixture()) {
        Put("cs.dic", InflectionDictionary(WriteInflectionBlock(lexicon)));
        OpenRecord record{};
        EXPECT_EQ(Open(PathOf("cs.dic"), &record), NLP_RC_OK);
        return record.handle;
    }

    NlpRequest Request(uint16_t function, NlpWordRecord& record, const std::string& word, uint8_t handle) {
        // The request holds pointers, not copies: to the caller's record, to text_ and to buffer_.
        // The word is kept in a member so that it outlives this function, and a second call to
        // Request overwrites the first one's text and output.
        text_ = word;
        record = NlpWordRecord{};
        record.text = text_.c_str();
        record.length = static_cast<uint16_t>(text_.size());
        record.following = ' ';
        NlpRequest r = WordListRequest(function, handle_, &record, 1, {handle}, 850, 0);
        r.verifySwitch = 1;
        std::memset(buffer_, 0xEE, sizeof buffer_);
        r.output = buffer_;
        r.outputSize = sizeof buffer_;
        return r;
    }

    uint16_t Verify(const std::string& word, uint8_t handle) {
        NlpWordRecord record;
        NlpRequest r = Request(NLP_FN_VERIFY, record, word, handle);
        Submit(r);
        // The verdict on a word is in its record, not in the return value of the request, so the
        // latter is not looked at.
        return record.status;
    }

    // The candidates of the first group of a suggestion.
    std::vector<std::string> Suggestions(const std::string& word, uint8_t handle, uint16_t function) {
        NlpWordRecord record;
        NlpRequest r = Request(function, record, word, handle);
        std::vector<std::string> out;
        // A refused request and an answer without output both come back as an empty list; a test
        // that must tell them apart submits the request itself.
        if (Submit(r) != NLP_RC_OK || r.outputUsed == 0) return out;
        // The output opens with a length byte and that many bytes, which are stepped over. The
        // group follows with five bytes, the last of which is the number of candidates; then each
        // candidate is a length byte and its letters. For "kalan" and "kala" the steps are 1 + 5
        // and 1 + 4 bytes.
        const uint8_t* p = buffer_ + 1 + buffer_[0];
        const uint8_t n = p[4];
        p += 5;
        for (uint8_t k = 0; k < n; ++k) {
            out.emplace_back(reinterpret_cast<const char*>(p + 1), p[0]);
            p += 1 + p[0];
        }
        return out;
    }

    std::string text_;
    uint8_t buffer_[1024] = {};
};

TEST_F(InflectionDictTest, WordsAreVerifiedByTheEngine) {
    const uint8_t h = OpenCzech();
    struct Case {
        const char* word{};
        uint16_t status{};
    } cases[] = {
        {"talo", NLP_RC_OK},      {"talossa", NLP_RC_OK},        {"kalan", NLP_RC_OK},
        {"kalatalo", NLP_RC_OK},  {"kalakalatalon", NLP_RC_OK},  {"tete", NLP_RC_OK},
        {"Talo", NLP_RC_OK},      {"TALOSSA", NLP_RC_OK},        {"taLo", NLP_RC_NOT_FOUND},
        {"talox", NLP_RC_NOT_FOUND}, {"talon", NLP_RC_OK},       {"ovit", NLP_RC_NOT_FOUND},
        {"t\x84lo", NLP_RC_NOT_FOUND},  // a letter outside the alphabet
        {"sana", NLP_RC_NOT_FOUND},     // the word list is not asked
    };
    // A capital at the start or throughout is accepted through the small letters, as Talo and
    // TALOSSA show, while one inside, as in taLo, is not.
    for (const Case& c : cases) EXPECT_EQ(Verify(c.word, h), c.status) << c.word;
}

TEST_F(InflectionDictTest, SuggestionsComeFromTheEngine) {
    const uint8_t h = OpenCzech();
    EXPECT_EQ(Suggestions("tulo", h, NLP_FN_SUGGEST), std::vector<std::string>{"talo"});
    const std::vector<std::string> kalaa = Suggestions("kalaa", h, NLP_FN_SUGGEST);
    // Replacing the last a by n gives "kalan" before deleting it gives "kala". Several edits lead
    // to "kala", since any a of the final pair may go, yet it is listed once.
    EXPECT_EQ(kalaa, (std::vector<std::string>{"kalan", "kala"})) << "the engine's order, each word once";
    // Code 0x400 serves user dictionaries only: the lookup refuses the
    // engine's dictionary before asking it.
    NlpWordRecord record;
    NlpRequest r = Request(NLP_FN_SUGGEST_EX, record, "tulo", h);
    EXPECT_EQ(Submit(r), NLP_RC_NOT_USER_DICT);
}

// The word with its first two letters exchanged is offered as the engine
// accepted it, not as whatever an earlier request on another dictionary
// left behind.
TEST_F(InflectionDictTest, TheFirstTwoLettersExchangedAreOfferedAsTheEngineAcceptsThem) {
    const uint8_t h = OpenCzech();
    Put("en.dic", SmallDictionary());
    OpenRecord other{};
    ASSERT_EQ(Open(PathOf("en.dic"), &other), NLP_RC_OK);
    // This request has to come first: it fills the session's suggestion entries with words of
    // another dictionary, which a later answer could wrongly pick up.
    ASSERT_EQ(Suggestions("aplpe", other.handle, NLP_FN_SUGGEST).front(), "apple") << "leaves its entries behind";
    const struct {
        const char* word;
        std::vector<std::string> corrections;
    } cases[] = {{"atlo", {"talo"}}, {"aklatalo", {"kalatalo"}}, {"Atlossa", {"Talossa"}}, {"ATLON", {"TALON"}}};
    // Capitals keep their positions, not their letters: Atlossa with its first letters exchanged
    // is offered as Talossa, not as tAlossa.
    for (const auto& c : cases) EXPECT_EQ(Suggestions(c.word, h, NLP_FN_SUGGEST), c.corrections) << c.word;
}

TEST_F(InflectionDictTest, CandidatesOverSeventyCodesAreLeftOut) {
    InfLexicon lexicon = InflectionFixture();
    // Stems are spelt in the engine's symbols, where a is 3, so k is 10 + 3 = 13. The words below
    // are in dictionary letters, where a is 1 and k is 0x0b.
    lexicon.classes[1].entries.push_back({std::vector<uint8_t>(72, static_cast<uint8_t>('k' - 'a' + 3)), {}, 2});
    const uint8_t h = OpenCzech(lexicon);
    EngineOps ops = DicEngineOps(33);
    EngineCandidates out;
    DictSlot& slot = Slot(h);
    // The engine's operation is called without going through NlpEntry, so the request's session
    // has to be filled in by hand.
    EngineRequest& request = WrdSessionRequest(Session());
    request.session = &Session();
    const std::string word = std::string(71, '\x0b') + std::string(1, '\x0c');  // 71 k + l: one edit away
    // Replacing the final l by k gives the 72-letter stem, so the engine has a candidate, but 72
    // is over the limit of 70 and the count has to be 0.
    EXPECT_EQ(ops.suggest(request, slot, U(word), static_cast<uint32_t>(word.size()), &out), 0u);
    const std::string near = "\x14\x01\x0c\x0f\x18";  // talox
    ASSERT_EQ(ops.suggest(request, slot, U(near), 5, &out), 2u) << "talon, then talo";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.words[0]), out.lengths[0]), "\x14\x01\x0c\x0f\x0e");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.words[1]), out.lengths[1]), "\x14\x01\x0c\x0f");
}

TEST_F(InflectionDictTest, MorphemeBoundariesBreakTheWordInHyphenation) {
    const uint8_t h = OpenCzech();
    // The hyphen in the answer is in the session's code page, so the expected byte is looked up
    // there instead of being written as a character.
    const uint8_t hyphen = Session().currentCodePage->fromInternal[112];
    struct Case {
        const char* word{};
        uint16_t position{};
        uint8_t first{};
        std::string text;
    } cases[] = {
        {"kalatalo", 0, 0xFF, std::string("kala") + char(hyphen) + "talo"},
        {"Kalatalo", 0, 0xFF, std::string("Kala") + char(hyphen) + "talo"},
        {"kalatalo", 6, 4, "kalatalo"},
        {"kalatalo", 3, 0, "kalatalo"},
    };
    // Position 0 asks for the whole word with its hyphens, and the first byte is 0xFF. Any other
    // position asks for the last break not beyond it: in kala-talo, 6 gives 4, and 3 gives 0
    // because no break comes that early; the text then has no hyphens. The second byte is the
    // length of the text.
    for (const Case& c : cases) {
        NlpWordRecord record;
        NlpRequest r = Request(NLP_FN_HYPHENATE, record, c.word, h);
        r.hyphenPosition = c.position;
        Submit(r);
        ASSERT_GE(r.outputUsed, 2u) << c.word;
        EXPECT_EQ(buffer_[0], c.first) << c.word << " at " << c.position;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer_ + 2), buffer_[1]), c.text) << c.word;
    }
    NlpWordRecord record;
    NlpRequest r = Request(NLP_FN_HYPHENATE, record, "talossa", h);
    Submit(r);
    EXPECT_EQ(buffer_[0], 0xFF) << "an analysis without a boundary inside still answers";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer_ + 2), buffer_[1]), "talossa");
    r = Request(NLP_FN_HYPHENATE, record, "taloxx", h);
    // When the engine has no analysis the dictionary's own hyphenation rules come next, and this
    // one has none, so the word is not found rather than returned unbroken.
    EXPECT_EQ(Submit(r), NLP_RC_NOT_FOUND) << "no analysis, and the dictionary has no rules";
}

TEST_F(InflectionDictTest, SessionCloseFreesTheWorkAreaAndUnloadFreesTheData) {
    const uint8_t h = OpenCzech();
    ASSERT_NE(Session().infWorkArea, nullptr);
    // This is the session's own area, made by opening a dictionary, and not the fixture's area_.
    // The pointer is kept to see that a second dictionary does not replace it.
    InfWorkArea* const area = Session().infWorkArea;
    OpenRecord second{};
    Put("fi.dic", InflectionDictionary(WriteInflectionBlock(InflectionFixture()), 10));
    ASSERT_EQ(Open(PathOf("fi.dic"), &second), NLP_RC_OK);
    EXPECT_EQ(Session().infWorkArea, area) << "one work area serves every dictionary of the session";
    EXPECT_EQ(Close(h), NLP_RC_OK);
    // Closing the first dictionary must free its data alone. The second still needs the shared
    // work area to verify a word.
    EXPECT_EQ(Verify("talo", second.handle), NLP_RC_OK);
    EXPECT_EQ(Close(second.handle), NLP_RC_OK);
    // A block that does not load fails the open with 86; nothing is left.
    std::vector<uint8_t> bad = WriteInflectionBlock(InflectionFixture());
    bad[infhdr::kVersion] = '2';
    Put("bad.dic", InflectionDictionary(bad));
    // Called directly, InfOpen reports a bad version as NLP_RC_BAD_FORMAT; through the dictionary
    // open it arrives as NLP_RC_INTERNAL.
    EXPECT_EQ(Open(PathOf("bad.dic")), NLP_RC_INTERNAL);
}

// ---- Verification, marks and suggestion directly ----------------------

TEST_F(InflectionTest, LongWordsAndDeepPathsAreNotAccepted) {
    InfLexicon lexicon = InflectionFixture();
    const uint8_t a = 'a' - 'a' + 3;
    // The path needs five steps more than the stem has letters, so 250 letters take 255 steps, the
    // longest path accepted, and one letter more is refused although the stem is in the lexicon.
    lexicon.classes[1].entries.push_back({std::vector<uint8_t>(250, a), {}, 2});
    lexicon.classes[1].entries.push_back({std::vector<uint8_t>(251, a), {}, 2});
    LoadFixture(lexicon);
    EXPECT_TRUE(Check(std::string(250, 'a'))) << "a path of 255 steps";
    EXPECT_FALSE(Check(std::string(251, 'a'))) << "its path would need 256 steps";
    EXPECT_FALSE(Check(std::string(255, 'a')));
    EXPECT_FALSE(Check(std::string(256, 'a')));
    EXPECT_FALSE(Check(""));
    uint8_t out[kInfMarkedSize];
    // A word of 256 letters is just not accepted by the check, but marking reports it as an error.
    EXPECT_EQ(InfMarkMorphemes(*data_, *area_, U(std::string(256, 'a')), out, kInfEngineLetters), NLP_RC_INTERNAL);
}

TEST_F(InflectionTest, ABranchingLexiconStopsAfterItsEntryBudget) {
    // Four routes from each paradigm back into the stems: a word of n parts
    // that fails at its end has 4^n paths.
    InfLexicon lexicon = InflectionFixture();
    // Entry 3 of this class leads back to the stems, which is how compounds are built. With three
    // more copies each part of a word can be left in four ways.
    const InfLexicon::Entry back = lexicon.classes[2].entries[3];
    for (int i = 0; i < 3; ++i) lexicon.classes[2].entries.push_back(back);
    LoadFixture(lexicon);
    std::string word;
    for (int i = 0; i < 12; ++i) word += "kala";
    EXPECT_TRUE(Check(word));
    // Twelve parts give 4^12, about 16.8 million, paths, and the x makes each of them fail at the
    // end. The word without x is accepted at the first path that succeeds, so it needs no such
    // search.
    EXPECT_FALSE(Check(word + "x"));
    // Shows that the refusal came from the visit limit and not from a finished search; the counter
    // still holds the value of the last check.
    EXPECT_GT(area_->visits, kInfMaxVisits) << "the search gave up";
}

TEST_F(InflectionTest, MarksStandBeforeEachMorphemeButNeverTheFirstLetter) {
    LoadFixture();
    struct Case {
        const char* word{};
        int mode{};
        uint16_t status{};
        std::string marked;
    } cases[] = {
        {"kalatalo", kInfEngineLetters, NLP_RC_OK, "kala+talo"},
        {"kalakalatalossa", kInfEngineLetters, NLP_RC_OK, "kala+kala+talossa"},
        {"talossa", kInfEngineLetters, NLP_RC_OK, "talossa"},
        {"talox", kInfEngineLetters, WRD_ST_NOT_FOUND, "talox"},
        {"ta1o", kInfEngineLetters, NLP_RC_INTERNAL, "ta1o"},
        {"", kInfEngineLetters, NLP_RC_INTERNAL, ""},
        {"\x0b\x01\x0c\x01\x14\x01\x0c\x0f", kInfDictionaryLetters, NLP_RC_OK, "\x0b\x01\x0c\x01\x1c\x14\x01\x0c\x0f"},
        {"\x0b\x2d", kInfDictionaryLetters, NLP_RC_INTERNAL, "\x0b\x2d"},
    };
    // A word without an analysis and a word with a letter that cannot be mapped get different
    // codes, but both come back unchanged. The mark is a plus sign in engine letters and 0x1c in
    // dictionary letters.
    for (const Case& c : cases) {
        uint8_t out[kInfMarkedSize];
        EXPECT_EQ(InfMarkMorphemes(*data_, *area_, U(c.word), out, c.mode), c.status) << c.word;
        EXPECT_EQ(Str(out), c.marked) << c.word;
        // The same word goes through the variant that leaves the text alone. It treats a word
        // without an analysis as a success, so WRD_ST_NOT_FOUND is expected here as NLP_RC_OK.
        EXPECT_EQ(InfMarkBoundaries(*data_, *area_, U(c.word), out, c.mode),
                  c.status == WRD_ST_NOT_FOUND ? NLP_RC_OK : c.status) << c.word;
        EXPECT_EQ(Str(out), c.word) << c.word << ": boundaries carry no marks";
    }
}

TEST_F(InflectionTest, SuggestionEditsTheWordInItsFixedOrder) {
    LoadFixture();
    struct Case {
        const char* what{};
        const char* word{};
        uint16_t count{};
        const char* list{};
    } cases[] = {
        {"a known word comes back alone", "talo", 1, "talo"},
        {"insertion", "tlo", 1, "talo "},
        {"replacement", "tulo", 1, "talo "},
        {"deletion, and a prefix of an earlier candidate once", "kalaa", 2, "kalan kala "},
        {"a run of three cut to two ends the search", "kuuu", 1, "kuu "},
        {"a rewrite", "taloaea", 1, "talossa "},
        {"no insertion after the last letter, no rewrite past the end", "tal", 0, ""},
        {"a letter the symbol map leaves out is replaced", "t1lo", 1, "talo "},
    };
    // Candidates end in a space each, while a word that is already known comes back without one.
    // In the rewrite case "ae" becomes "ss", which no single-letter edit could do.
    for (const Case& c : cases) {
        uint16_t count = 99;
        EXPECT_EQ(Suggest(c.word, &count), c.list) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }
    uint8_t list[kInfSuggestListSize];
    ASSERT_EQ(InfSuggest(*data_, *area_, U("\x14\x15\x0c\x0f"), list, kInfDictionaryLetters), 1);
    EXPECT_EQ(Str(list), "\x14\x01\x0c\x0f\xbf") << "mapped back, the separator too";
    // Engine letters let an unmapped letter be replaced, as in t1lo; in dictionary letters, a code
    // that has no engine letter ends the call with an empty list.
    ASSERT_EQ(InfSuggest(*data_, *area_, U("\x14\x2d\x0c\x0f"), list, kInfDictionaryLetters), 0);
    EXPECT_EQ(Str(list), "");
}

TEST_F(InflectionTest, SuggestionStopsAtTheSixthCandidate) {
    InfLexicon lexicon = InflectionFixture();
    for (char c : std::string("bcdfghj")) {
        // Adds ba, ca, da, fa, ga, ha and ja, seven stems that are one replacement away from "xa".
        // The sixth candidate fills the list, so ja is missing from the answer.
        lexicon.classes[1].entries.push_back({{static_cast<uint8_t>(c - 'a' + 3), 3}, {}, 2});
    }
    LoadFixture(lexicon);
    uint16_t count = 0;
    EXPECT_EQ(Suggest("xa", &count), "ba ca da fa ga ha ");
    EXPECT_EQ(count, 6);
}

// ---- Base forms --------------------------------------------------------

TEST_F(InflectionTest, BaseFormsComeFromTheStemAndItsClass) {
    LoadFixture();
    struct Case {
        const char* word{};
        uint16_t count{};
        const char* text{};
        uint8_t code{};
        uint16_t number{};
    } cases[] = {
        {"talossa", 1, "talo ", 21, 2},           // two equal analyses merge
        {"kalatalon", 1, "kalatalo ", 21, 2},     // a compound keeps its first part
        {"tatat", 8, "tatan taten tatin taton tetan teten tetin teton ", 22, 5},
        {"ovissa", 0, "ovissa", 0, 0},            // the class has no base form
        {"talox", 0, "talox", 0, 0},
    };
    // The two vowels of tatat are open: the first may be a or e, the second a, e, i or o, and 2 *
    // 4 gives its 8 forms. They share one class, so checking the first code and number is enough
    // to tell the class.
    for (const Case& c : cases) {
        const Analysis a = Analyse(c.word);
        EXPECT_EQ(a.count, c.count) << c.word;
        EXPECT_EQ(a.text, c.text) << c.word;
        EXPECT_EQ(a.codes[0], c.code) << c.word;
        EXPECT_EQ(a.numbers[0], c.number) << c.word;
        if (c.count == 0) {
            EXPECT_EQ(a.features[0], 0u) << c.word;
        }
    }
}

TEST_F(InflectionTest, GlossReadingsComeFirstWithTheirTextAndFeatures) {
    LoadFixture();
    const Analysis a = Analyse("kuussa");
    ASSERT_EQ(a.count, 2);
    // The engine lists the gloss reading before the plain one, and codes and features follow the
    // same order: entry 0 belongs to "moon", entry 1 to "kuu".
    EXPECT_EQ(a.text, "moon kuu ");
    EXPECT_EQ(a.codes[0], 7) << "the gloss's class code";
    EXPECT_EQ(a.features[0], (1u << 31) | (1u << 29)) << "features 1 and 3; 40 is not below the bound";
    EXPECT_EQ(a.codes[1], 21);
    EXPECT_EQ(a.features[1], 0u);
    // The same word in dictionary letters, k being 0x0b and u 0x15. The gloss text is mapped back
    // like the forms, and the space after each becomes 0xbf.
    const Analysis mapped = Analyse("\x0b\x15\x15\x13\x13\x01", kInfDictionaryLetters);
    EXPECT_EQ(mapped.text, "\x0d\x0f\x0f\x0e\xbf\x0b\x15\x15\xbf");
}

TEST_F(InflectionTest, TheNinthBaseFormIsDroppedAndTheAvoidedFirstSymbolNeverLeads) {
    InfLexicon lexicon = InflectionFixture();
    // Small letters take the symbols 3 to 28, so 29 is the capital A that follows z. It stands for
    // a vowel that can be spelt in several ways, which is what multiplies the base forms.
    const uint8_t A = 29, t = 't' - 'a' + 3;
    lexicon.classes[1].entries.push_back({{A, t, A}, {}, 2});
    LoadFixture(lexicon);
    Analysis a = Analyse("tata");
    EXPECT_EQ(a.count, 8) << "16 spellings from two analyses";
    EXPECT_EQ(a.text, "tata tate tati tato teta tete teti teto ");
    a = Analyse("ata");
    // The new stem alone matches here: two spellings of the first vowel times four of the last.
    EXPECT_EQ(a.text, "ata ate ati ato eta ete eti eto ");
    // A capital A read as e: forms never start with the surface e.
    lexicon.inputMap[1 + 128] = 'e';
    LoadFixture(lexicon);
    a = Analyse("ata");
    EXPECT_EQ(a.text, "ata ate ati ato ita ite iti ito ");
}

}  // namespace
}  // namespace nlp::test
