// The plain lattice segmentation: SegBuildLattice's records, the class runs
// of the built-in tables, SegChooseBestPath's rules and marks, the
// sub-words, the surrogate rejoin, growth and its failure, and the Chinese
// post-processor's run walk. The dictionaries are a fake of the dictionary
// services (each handle a list of words, and for each word the bytes of
// the entry texts its word information gives), and, through NlpEntry, a
// dictionary that the lookup services read.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/session.h"
#include "nlp.h"
#include "segment/post_processors.h"
#include "segment/seg_lattice.h"
#include "tables/seg_tables.h"
#include "tokens/token_properties.h"
#include "tokens/token_store.h"
#include "support/request_builder.h"
#include "dict_fixture.h"
#include "tools/grammar_builder.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// Drives the segmenter at three depths: SegBuildLattice and SegFlushRun on a run placed straight
// into the session's buffers, ZhPostProcessTokens on a hand-made token chain, and NlpEntry on
// whole text. LatticeTest installs dictionary functions that answer from a FakeDictionaries object
// reached through gFake, so a test sets its word lists first, then runs the segmenter, then reads
// back tokens, records and marks. The records of a flush can still be read after it, which is how
// Mark tells why a word was chosen. LatticeDictionaryTest installs no fakes and builds dictionary
// files for the same kind of check.
constexpr uint16_t kSimplifiedChinese = 4029;

// Test characters: 'a' to 'z' are the GB pairs B0A1 to B0BA; '1' to '9'
// the full-width digits A3B1 to A3B9; '#' the ordinal prefix B5DA.
std::string Chars(const std::string& ascii) {
    // Each input character gives exactly two bytes, so character n of a test string stands at byte
    // 2n of the run; the expected starts and lengths below rely on that.
    std::string out;
    for (char c : ascii) {
        if (c >= 'a' && c <= 'z') {
            out += '\xB0';
            out += static_cast<char>(0xA1 + (c - 'a'));
        } else if (c >= '0' && c <= '9') {
            out += '\xA3';
            out += static_cast<char>(0xB0 + (c - '0'));
        } else {
            out += "\xB5\xDA";
        }
    }
    return out;
}

std::string Ascii(const std::string& chars) {
    std::string out;
    // Testing i + 1 drops an odd last byte and also copes with an empty string, where size() - 1
    // would wrap.
    for (size_t i = 0; i + 1 < chars.size(); i += 2) {
        const auto lead = static_cast<uint8_t>(chars[i]);
        const auto trail = static_cast<uint8_t>(chars[i + 1]);
        // Undoes Chars: the pair B0A3 gives 'a' + A3 - A1 = 'c', and A3B2 gives '2'. A pair with
        // another lead byte shows as '#', so an unexpected character turns up in the compared
        // string instead of vanishing.
        out += lead == 0xB0 ? static_cast<char>('a' + trail - 0xA1) : lead == 0xA3 ? static_cast<char>('0' + trail - 0xB0)
                                                                                  : '#';
    }
    return out;
}

// The word tokens of `text` (code page 1381, Chinese) under 0x103 with
// dictionary `dict`, through NlpEntry, joined by '|' in test characters.
std::string SegmentThroughEntry(uint16_t handle, const std::string& text, uint8_t dict) {
    uint16_t status = 0;
    std::string tokens;
    for (const std::string& t : TokenTexts(handle, text, 1381, kSimplifiedChinese, dict, &status)) {
        tokens += (tokens.empty() ? "" : "|") + Ascii(t);
    }
    // EXPECT and not ASSERT, because a fatal gtest assertion cannot be used in a function that
    // returns a value; the tokens are still handed back for the caller's comparison.
    EXPECT_EQ(status, NLP_RC_END);
    return tokens;
}

struct FakeDictionaries {
    // The order within a list is the order in which FakeWords reports the lengths, so a test can
    // hand them over unsorted.
    std::map<uint8_t, std::vector<std::string>> words;   // handle -> words (test characters)
    std::map<std::string, std::string> entries;          // word -> entry text bytes
    // Set by default, so word information takes no part in a choice unless a test clears this and
    // fills entries.
    bool entriesFail = true;
    std::vector<std::string> asked;                      // the texts the word service saw
};
// The dictionary services are plain function pointers that get no context of the test, so they
// find the fixture's data here. SetUp points it at the fixture and TearDown clears it again.
FakeDictionaries* gFake = nullptr;

uint16_t FakeWords(NlpSession&, uint8_t handle, const uint8_t* text, uint32_t length, uint32_t* count,
                   uint32_t lengths[kSegMaxWordsAt]) {
    const std::string rest(reinterpret_cast<const char*>(text), length);
    gFake->asked.push_back(rest);
    *count = 0;
    // Indexing the map with a handle that has no list creates an empty one, so such a handle
    // answers NLP_RC_NOT_FOUND like a dictionary without a match.
    for (const std::string& word : gFake->words[handle]) {
        const std::string bytes = Chars(word);
        // A word counts only as a whole prefix of the rest. When the rest is shorter than the
        // word, compare sees the shorter text and reports a difference, so no word reaches past
        // the end of the run.
        if (rest.compare(0, bytes.size(), bytes) == 0) lengths[(*count)++] = static_cast<uint32_t>(bytes.size());
    }
    return *count == 0 ? NLP_RC_NOT_FOUND : NLP_RC_OK;
}

uint16_t FakeEntries(NlpSession&, uint16_t, const uint8_t*, const uint8_t* word, uint32_t length,
                     SegEntryTexts* out) {
    // The count is cleared before the failure return, so a caller never sees texts left from an
    // earlier call.
    out->count = 0;
    if (gFake->entriesFail) return NLP_RC_NO_MEMORY;
    // The map is keyed by test characters, hence the way back through Ascii; a word without an
    // entry still succeeds, with a count of 0.
    auto it = gFake->entries.find(Ascii(std::string(reinterpret_cast<const char*>(word), length)));
    if (it != gFake->entries.end()) {
        // The texts are lent, not copied: they point into the map's string and stay valid only
        // while that entry is left unchanged.
        out->texts[0] = reinterpret_cast<const uint8_t*>(it->second.data());
        out->lengths[0] = static_cast<uint32_t>(it->second.size());
        out->count = 1;
    }
    return NLP_RC_OK;
}

const SegDictionaryServices kFakeServices = {FakeWords, FakeEntries};
// Flush passes both handles, and within one position handle 1 is asked before handle 2. A test
// that fills only words[1] simply gets no match from the second.
const uint8_t kHandles[2] = {1, 2};

class LatticeTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The fake data must be reachable before the services that read it are installed.
        gFake = &fake_;
        SegSetDictionaryServices(&kFakeServices);
        ASSERT_EQ(SesSetLanguage(handle_, kSimplifiedChinese), NLP_RC_OK);
        session_ = SesLookup(handle_);
        // The tokens live in an area owned by the fixture. It has to be set and made active before
        // TokInitPool builds the pool in it, and as a member it still exists when the base class's
        // TearDown runs.
        area_.assign(8192, 0);
        SesSetTokenArea(*session_, kTokenAreaA, area_.data(), static_cast<uint32_t>(area_.size()));
        session_->activeArea = &session_->areaA;
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
        buffers_ = session_->segBuffers;
        // Start state for each test: GB classes, no table of single characters and no pair
        // conversion. Without the table, equal look-aheads fall through to word information unless
        // a test supplies one.
        buffers_->pairClasses = kSegPairClassesGb;
        buffers_->singleCharacters = nullptr;
        buffers_->convertPairs = 0;
    }
    void TearDown() override {
        // The fakes are taken out before gFake is cleared, so nothing that runs in the base
        // TearDown can reach them through a null pointer.
        SegSetDictionaryServices(nullptr);
        gFake = nullptr;
        SessionTest::TearDown();
    }

    // A two-byte text token over its own copy of `bytes`, in the chain.
    TokenId Append(const std::string& bytes, uint16_t blanks = 0, uint16_t kind = NLP_TOK_KIND_TEXT,
                   uint16_t flags = NLP_TOK_FLAG_TWO_BYTE) {
        // A deque keeps its elements in place when it grows at the end, so the byte pointers given
        // to earlier tokens stay good. In a vector a short string would move together with the
        // bytes it holds inside itself.
        const auto* text = reinterpret_cast<const uint8_t*>(texts_.emplace_back(bytes).data());
        TokenId id = 0;
        EXPECT_EQ(TokMakeNode(*session_, kind, blanks, flags, text, static_cast<uint16_t>(bytes.size()), 0, &id),
                  NLP_RC_OK);
        EXPECT_EQ(TokAppendToken(*session_, id), NLP_RC_OK);
        return id;
    }

    // Collects `bytes` as the run of one token and flushes it, with the
    // `failing`-th allocation of the flush failing (0 none).
    uint16_t Flush(const std::string& bytes, unsigned failing = 0) {
        // Both ends of the run start as the one appended token; SegFlushRun gets their addresses
        // and leaves them at the first and last token of the result, which the tests then walk.
        first_ = last_ = Append(bytes);
        // The buffer is enlarged here for runs longer than it holds, with two bytes to spare,
        // since the run is copied in directly and not collected token by token.
        if (bytes.size() + 2 > buffers_->capacity) {
            buffers_->first = static_cast<uint8_t*>(MemRealloc(buffers_->first, bytes.size() + 2));
            buffers_->capacity = static_cast<uint16_t>(bytes.size() + 2);
        }
        std::copy(bytes.begin(), bytes.end(), buffers_->first);
        buffers_->runLength = static_cast<uint16_t>(bytes.size());
        // Armed only now, after the token and the buffer are made, so that allocation 1 is the
        // first one of the flush itself.
        MemFailAllocationForTest(failing);
        return SegFlushRun(*session_, &first_, &last_, 2, kHandles);
    }

    std::string Text(TokenId token) {
        uint8_t buffer[512] = {};
        uint32_t written = 0;
        EXPECT_EQ(TokCopyText(*session_, token, buffer, sizeof buffer, 1, &written), NLP_RC_OK);
        return std::string(reinterpret_cast<const char*>(buffer), written);
    }

    // The texts of the tokens from `from` to `to`, joined by '|'.
    std::string Tokens(TokenId from, TokenId to, bool ascii = true) {
        std::string out;
        // The loop tests for `to` after adding its text, so both ends are included and from == to
        // gives one token.
        for (TokenId t = from;;) {
            const std::string text = Text(t);
            out += (out.empty() ? "" : "|") + (ascii ? Ascii(text) : text);
            if (t == to) break;
            EXPECT_EQ(TokGetNext(*session_, t, &t), NLP_RC_OK);
            // Id 0 also ends the walk: if `to` is not on the way, the result is a wrong string
            // that the test reports.
            if (t == 0) break;
        }
        return out;
    }

    // Walks the token's NLP_TPROP_SEGMENT properties in chain order. A value packs the sub-word's
    // byte length in the high 16 bits and its byte offset within the run in the low 16, as the
    // expected values of the sub-word test show.
    std::vector<uintptr_t> SubWords(TokenId token) {
        std::vector<uintptr_t> values;
        TokenId property = 0;
        for (uint16_t status = TokFindFirstProperty(*session_, token, NLP_TPROP_SEGMENT, &property);
             status == NLP_RC_OK; status = TokFindNextProperty(*session_, property, NLP_TPROP_SEGMENT, &property)) {
            uint16_t code = 0;
            uintptr_t value = 0;
            TokGetPropertyValue(*session_, property, &code, &value);
            values.push_back(value);
        }
        return values;
    }

    // The mark of the record {start, length} (in characters), or -1.
    int Mark(uint32_t start, uint32_t length) {
        // Records are numbered from 1. Their starts and lengths are in bytes, hence the doubling
        // below; the first record that fits is taken.
        for (uint32_t n = 1; n <= buffers_->recordCount; ++n) {
            const SegRecord r = SegGetRecord(*buffers_, n);
            if (r.start == 2 * start && r.length == 2 * length) return r.mark;
        }
        return -1;
    }

    FakeDictionaries fake_;
    NlpSession* session_ = nullptr;
    SesSegBuffers* buffers_ = nullptr;
    std::vector<uint8_t> area_;
    std::deque<std::string> texts_;
    TokenId first_ = 0, last_ = 0;
};

// Handle 1 lists its words out of order and "ab" is in both dictionaries, yet the records come out
// by start, then by length, with {0, 4} once. "b" and "c" are in no list, so their one-character
// records {2, 2} and {4, 2} are filled in and carry mark 4, while dictionary words have mark 0 at
// this stage.
TEST_F(LatticeTest, RecordsAreEveryWordAtEveryPositionInOrder) {
    fake_.words[1] = {"abc", "a", "ab"};
    fake_.words[2] = {"ab", "bc"};
    first_ = last_ = Append(Chars("abc"));
    const std::string text = Chars("abc");
    std::copy(text.begin(), text.end(), buffers_->first);
    buffers_->runLength = 6;
    ASSERT_EQ(SegBuildLattice(*session_, 2, kHandles), NLP_RC_OK);
    const std::vector<SegRecord> expected = {{0, 2, 0}, {0, 4, 0}, {0, 6, 0}, {2, 2, 4}, {2, 4, 0}, {4, 2, 4}};
    ASSERT_EQ(buffers_->recordCount, expected.size());
    for (uint32_t n = 1; n <= expected.size(); ++n) {
        const SegRecord r = SegGetRecord(*buffers_, n);
        EXPECT_TRUE(r.start == expected[n - 1].start && r.length == expected[n - 1].length &&
                    r.mark == expected[n - 1].mark)
            << "record " << n << ": " << r.start << " " << r.length << " " << r.mark;
    }
    // Three positions times two handles. The third question being "bc" shows that both handles are
    // asked at a position before the next one; going through the run handle by handle would make
    // it "c".
    ASSERT_EQ(fake_.asked.size(), 6u);
    EXPECT_EQ(fake_.asked[2], Chars("bc")) << "each dictionary asked about the rest of the run";

    fake_.words[2] = {"zz"};
    gFake->asked.clear();
    // A lambda without captures converts to the plain function pointer the table needs.
    // NLP_RC_IO_ERROR must come back to the caller, unlike NLP_RC_NOT_FOUND, which only means that
    // no word starts there.
    SegDictionaryServices failing = {[](NlpSession&, uint8_t, const uint8_t*, uint32_t, uint32_t* count,
                                        uint32_t*) -> uint16_t {
                                         *count = 0;
                                         return NLP_RC_IO_ERROR;
                                     },
                                     FakeEntries};
    SegSetDictionaryServices(&failing);
    EXPECT_EQ(SegBuildLattice(*session_, 2, kHandles), NLP_RC_IO_ERROR) << "a failing lookup ends the lattice";
}

// In "abcd" the three-character "abc" is taken at once although ab|cd would cover everything. In
// "abcde" b|cde reaches the end while bc|d|e needs one more segment, so the shorter first word
// wins. In "abcdef" three segments starting with "ab" reach only ab|c|d, four characters, against
// the six of a|bcd|ef.
TEST_F(LatticeTest, ChoicesAndTheirMarks) {
    const struct {
        const char* name;
        const char* run;
        std::vector<std::string> words;
        const char* tokens;
        uint32_t start, length;   // the record whose mark is checked, in characters
        int mark;
    } cases[] = {
        {"one character", "a", {}, "a", 0, 1, kSegMarkDirect},
        {"three characters taken directly over a cover", "abcd", {"abc", "ab", "cd"}, "abc|d", 0, 3, kSegMarkDirect},
        {"two words cover the rest", "abcd", {"ab", "cd"}, "ab|cd", 0, 2, kSegMarkLookAhead},
        {"the rest is the longest word", "abcd", {"ab", "cd"}, "ab|cd", 2, 2, kSegMarkDirect},
        {"the only record at its position", "abcde", {"bc", "cde"}, "a|b|cde", 0, 1, kSegMarkDirect},
        {"a cover beats a longer first word", "abcde", {"bc", "cde"}, "a|b|cde", 1, 1, kSegMarkLookAhead},
        {"the longest look-ahead", "abcdef", {"ab", "bcd", "ef"}, "a|bcd|ef", 0, 1, kSegMarkLookAhead},
        {"a class run", "#12a", {}, "#12|a", 0, 3, kSegMarkDirect | kSegClassRunMade << 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty token chain, so that no tokens of the case before are
        // left in the pool.
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
        fake_.words[1] = c.words;
        ASSERT_EQ(Flush(Chars(c.run)), NLP_RC_OK);
        EXPECT_EQ(Tokens(first_, last_), c.tokens);
        // The flush empties only the run; the records and the marks it set remain until the next
        // lattice is built.
        EXPECT_EQ(Mark(c.start, c.length), c.mark);
        EXPECT_EQ(buffers_->runLength, 0) << "the run is emptied";
    }
}

// (4, 2, 2) and (2, 4, 2) have the same score and the same squares: the
// single-character table, then the word information decide.
TEST_F(LatticeTest, EqualLookAheadsAreDecidedBySingleCharactersThenWordInformation) {
    const std::string singleA = Chars("a");
    const std::string singleC = Chars("c");
    const struct {
        const char* name;
        const std::string* singles;
        bool entriesFail;
        const char* tokens;
        uint32_t start, length;
        int mark;
    } cases[] = {
        {"the second segment is a single character", &singleC, true, "ab|c|de", 0, 2, kSegMarkSingleChar},
        {"the first segment is a single character", &singleA, true, "a|bc|de", 0, 1, kSegMarkSingleChar},
        {"word information decides", nullptr, false, "a|bc|de", 0, 1, kSegMarkWordInfo},
        {"without word information the first", nullptr, true, "ab|c|de", 0, 2, kSegMarkFirstOfEqual},
    };
    fake_.words[1] = {"ab", "bc", "de"};
    // Scores ((byte + 64) mod 256) - 48: "a" 0x10 -> 32, "ab" 0x05 -> 21.
    fake_.entries = {{"a", std::string("x\x10y")}, {"ab", std::string("\x05z")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
        // This copy lives through the flush that reads it, and c_str() supplies the NUL that ends
        // the table. The pointer is set anew in each round, to null where the case has no table.
        std::string singles = c.singles != nullptr ? *c.singles : std::string();
        buffers_->singleCharacters = c.singles != nullptr ? reinterpret_cast<const uint8_t*>(singles.c_str()) : nullptr;
        fake_.entriesFail = c.entriesFail;
        ASSERT_EQ(Flush(Chars("abcde")), NLP_RC_OK);
        EXPECT_EQ(Tokens(first_, last_), c.tokens);
        EXPECT_EQ(Mark(c.start, c.length), c.mark);
    }
}

// Only dictionary words turn into sub-words: "a" and "b" also have records inside "abc", but just
// as filled-in single characters, and they do not appear.
TEST_F(LatticeTest, WordsInsideAChosenSegmentBecomeItsSubWords) {
    fake_.words[1] = {"abc", "ab", "bc"};
    fake_.words[2] = {"c"};
    ASSERT_EQ(Flush(Chars("abcd")), NLP_RC_OK);
    ASSERT_EQ(Tokens(first_, last_), "abc|d");
    // Length in the high half, offset in the low half: "c" is 2 << 16 | 4, "bc" is 4 << 16 | 2,
    // and "ab" at offset 0 is 4 << 16.
    const std::vector<uintptr_t> expected = {uintptr_t{2} << 16 | 4, uintptr_t{4} << 16 | 2, uintptr_t{4} << 16};
    EXPECT_EQ(SubWords(first_), expected) << "each added in first place: the last one first";
    EXPECT_EQ(Mark(0, 2), kSegMarkSubWord);
    EXPECT_TRUE(SubWords(last_).empty());
}

TEST_F(LatticeTest, ClassRunsOfTheBuiltInTables) {
    const std::string run = Chars("#12a3");
    std::copy(run.begin(), run.end(), buffers_->first);
    buffers_->runLength = static_cast<uint16_t>(run.size());
    const struct {
        uint32_t offset, gb;
    } classes[] = {{0, 2}, {2, 1}, {4, 1}, {6, 0}, {8, 1}, {10, 0}};
    for (const auto& c : classes) EXPECT_EQ(SegPairClass(*buffers_, c.offset), c.gb) << c.offset;
    // Without a class table each pair has class 0; the table is put back because the lattice below
    // needs it.
    buffers_->pairClasses = nullptr;
    EXPECT_EQ(SegPairClass(*buffers_, 2), 0u);
    buffers_->pairClasses = kSegPairClassesGb;

    // With no dictionaries asked, the records can come only from the class runs and the filled-in
    // single characters.
    ASSERT_EQ(SegBuildLattice(*session_, 0, kHandles), NLP_RC_OK);
    EXPECT_EQ(Mark(0, 3), kSegMarkClassRun | kSegClassRunMade << 8) << "{start, length, 0x406}";
    EXPECT_EQ(Mark(0, 1), kSegMarkClassRun);
    EXPECT_EQ(Mark(2, 1), kSegMarkClassRun);
    EXPECT_EQ(Mark(3, 1), kSegMarkSingle);
    EXPECT_EQ(Mark(4, 1), kSegMarkClassRun) << "a lone digit is a class run of one character";
    // Record 1 is the prefix alone, two bytes; record 2 is "#12", six bytes, from the same start.
    EXPECT_EQ(SegGetRecord(*buffers_, 2).length, 6) << "the run's record follows the records of its start";
}

// What holds for the generated tables whatever their contents: the
// full-width digits are class 1 and the ordinal prefix class 2 in both sets,
// and the single characters are whole two-byte characters, NUL-ended.
TEST_F(LatticeTest, TheBuiltInTablesOfBothSets) {
    const struct {
        const uint8_t* classes;
        const uint8_t* singles;
        std::string digitOne, digitNine, prefix;
    } sets[] = {{kSegPairClassesGb, kSegSingleCharactersGb, "\xA3\xB1", "\xA3\xB9", "\xB5\xDA"},
                {kSegPairClassesBig5, kSegSingleCharactersBig5, "\xA2\xB0", "\xA2\xB8", "\xB2\xC4"}};
    for (const auto& set : sets) {
        buffers_->pairClasses = set.classes;
        const std::string run = set.digitOne + set.digitNine + set.prefix;
        std::copy(run.begin(), run.end(), buffers_->first);
        buffers_->runLength = static_cast<uint16_t>(run.size());
        EXPECT_EQ(SegPairClass(*buffers_, 0), 1u);
        EXPECT_EQ(SegPairClass(*buffers_, 2), 1u);
        EXPECT_EQ(SegPairClass(*buffers_, 4), 2u);
        size_t length = 0;
        while (set.singles[length] != 0) ++length;
        EXPECT_GT(length, 100u);
        EXPECT_EQ(length % 2, 0u);
        // Only the even offsets are lead bytes, so the step of two checks each character once; a
        // trail byte may well be below 0x81.
        for (size_t i = 0; i < length; i += 2) EXPECT_GE(set.singles[i], 0x81) << i;
    }
}

// Each position but the last two starts "a", "aa" and "aaa", so 120 characters need 118 * 3 + 2 +
// 1 = 357 records, far above the 160 that the capacity must pass.
TEST_F(LatticeTest, RecordsGrowAndAFailedGrowthKeepsTheRun) {
    fake_.words[1] = {"aa", "aaa"};
    const std::string run = Chars(std::string(120, 'a'));
    ASSERT_EQ(Flush(run), NLP_RC_OK);
    EXPECT_GT(buffers_->recordCapacity, 160);
    std::string all;
    for (TokenId t = first_;; TokGetNext(*session_, t, &t)) {
        all += Ascii(Text(t));
        if (t == last_) break;
    }
    EXPECT_EQ(all, std::string(120, 'a')) << "the tokens cover the run";

    ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
    const uint16_t capacity = buffers_->recordCapacity;
    // Half as many characters as there are record places need about one and a half times the
    // places, so the record table has to grow again, and the failing first allocation hits that
    // growth.
    const std::string longer = Chars(std::string(capacity / 2, 'a'));
    EXPECT_EQ(Flush(longer, 1), NLP_RC_NO_MEMORY);
    EXPECT_EQ(buffers_->runLength, longer.size()) << "the run is kept";
}

TEST_F(LatticeTest, OnlyACutSurrogatePairIsJoinedAgain) {
    // These runs are two-byte Unicode units, high byte first, so the GB classes are switched off.
    // With no words listed, every unit would be a token of its own, which would cut D83D DE00, one
    // character above U+FFFF, in half.
    buffers_->pairClasses = nullptr;
    const struct {
        const char* name;
        std::string run;
        std::vector<std::string> tokens;
    } cases[] = {
        {"high then low", std::string("\x4E\x00\xD8\x3D\xDE\x00\x4E\x01", 8),
         {std::string("\x4E\x00", 2), std::string("\xD8\x3D\xDE\x00", 4), std::string("\x4E\x01", 2)}},
        {"two lows", std::string("\xDE\x00\xDE\x01", 4), {std::string("\xDE\x00", 2), std::string("\xDE\x01", 2)}},
        {"low then high", std::string("\xDC\x00\xD8\x00", 4), {std::string("\xDC\x00", 2), std::string("\xD8\x00", 2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(TokInitPool(*session_), NLP_RC_OK);
        ASSERT_EQ(Flush(c.run), NLP_RC_OK);
        std::vector<std::string> texts;
        for (TokenId t = first_;; TokGetNext(*session_, t, &t)) {
            texts.push_back(Text(t));
            if (t == last_) break;
        }
        EXPECT_EQ(texts, c.tokens);
    }
}

// "bc" lies across the border of the tokens "ab" and "cd". In the first pair they form one run and
// the word is found; in the second the blank after "ab" ends the run, so the same letters stay
// single characters.
TEST_F(LatticeTest, ThePostProcessorSegmentsEachRunOfDoubleByteTokens) {
    fake_.words[1] = {"bc"};
    const TokenId head = Append("", 0, NLP_TOK_KIND_SENTENCE, 0);
    Append(Chars("ab"));
    Append(Chars("cd"));
    const TokenId latin = Append("xy", 1, NLP_TOK_KIND_TEXT, 0);
    Append(Chars("ab"), 1);   // trailing blanks end its run
    Append(Chars("cd"));
    TokenId first = head;
    TokenId last = 0;
    // The chain closes through its anchor, so the token before the anchor is the last one.
    ASSERT_EQ(TokGetPrev(*session_, TokChainAnchor(*session_), &last), NLP_RC_OK);
    ASSERT_EQ(ZhPostProcessTokens(*session_, &first, &last, 2, kHandles), NLP_RC_OK);
    EXPECT_EQ(first, head);
    // The tokens of the run are cut anew, so they are reached from their neighbours: the sentence
    // token and the Latin token are in no run and keep their places.
    TokenId afterHead = 0;
    TokGetNext(*session_, head, &afterHead);
    TokenId beforeLatin = 0;
    TokGetPrev(*session_, latin, &beforeLatin);
    EXPECT_EQ(Tokens(afterHead, beforeLatin), "a|bc|d") << "the run's tokens are cut at its words";
    TokenId afterLatin = 0;
    TokGetNext(*session_, latin, &afterLatin);
    // `last` has been moved to the last token of the cut run, so the walk from the Latin token
    // ends there.
    EXPECT_EQ(Tokens(afterLatin, last), "a|b|c|d");
    EXPECT_EQ(buffers_->runLength, 0);

    // Id 0 stands for no token, and each end is refused with its own code.
    TokenId none = 0;
    EXPECT_EQ(ZhPostProcessTokens(*session_, &none, &last, 2, kHandles), NLP_RC_NO_FIRST_TOKEN);
    EXPECT_EQ(ZhPostProcessTokens(*session_, &first, &none, 2, kHandles), NLP_RC_NO_LAST_TOKEN);
}

// GB text through NlpEntry: the tokeniser's double-byte tokens reach the
// post-processor, whose runs the lattice cuts at the listed dictionary's
// words; a blank ends a run.
TEST_F(LatticeTest, ChineseTextIsCutIntoWordsThroughTheEntry) {
    // Handle 1 in the request selects words[1] of the fakes; no dictionary is opened for it.
    fake_.words[1] = {"bc"};
    EXPECT_EQ(SegmentThroughEntry(handle_, Chars("abcd") + " " + Chars("ab"), 1), "a|bc|d|a|b");
}

TEST_F(LatticeTest, TheLookupServicesAnswerForAHandleWithoutADictionary) {
    // Passing null brings back the services that read opened dictionaries. None is open under
    // handles 1 and 2, so the flush fails, and the two characters, four bytes, stay in the buffer.
    SegSetDictionaryServices(nullptr);
    EXPECT_EQ(Flush(Chars("ab")), NLP_RC_BAD_DICT);
    EXPECT_EQ(buffers_->runLength, 4) << "the run is kept";
}

// The lattice on a dictionary of double-byte words through NlpEntry: the
// lookup services' stems give the words at every position, their word
// information decides between equal look-aheads.
class LatticeDictionaryTest : public DictTest {
protected:
    void SetUp() override {
        DictTest::SetUp();
        ASSERT_EQ(SesSetLanguage(handle_, kSimplifiedChinese), NLP_RC_OK);
    }

    // A dictionary of GB words (test characters) with one class each: the
    // words keyed by their nibble codes (letters a to p, the first two
    // exchanged), as the lookup services search double-byte text.
    uint8_t OpenWords(const std::string& name, const std::vector<std::pair<std::string, std::string>>& words) {
        // Each word gets a class and a paradigm named after itself, so that its tag can be set
        // apart from the others' even when two tags are equal.
        GrammarRecipe r;
        r.layout.languageIndex = 28;
        for (const auto& [word, tag] : words) {
            r.classes.push_back(GrammarClass{word, tag, 2});
            r.paradigms.push_back(GrammarParadigm{word, word, {{{0}}}});
            std::string key;
            // One byte becomes two letters, high nibble first: "b" is B0A2 and gives "lakc".
            for (unsigned char b : Chars(word)) {
                key += static_cast<char>('a' + (b >> 4));
                key += static_cast<char>('a' + (b & 0x0F));
            }
            // "lakc" becomes "alkc". A word must have at least one character, so that these two
            // letters exist.
            std::swap(key[0], key[1]);
            r.words.push_back(GrammarWord{key, {{word}}});
        }
        Put(name, BuildGrammarDictionary(r));
        OpenRecord record{};
        EXPECT_EQ(Open(PathOf(name), &record), NLP_RC_OK);
        return record.handle;
    }
};

// "bcdef" looks ahead equally as bc|d|ef and b|cd|ef (same squares, no
// single character of the table): the tag of the first segment decides,
// ((its second-to-last byte + 64) mod 256) - 48 as an unsigned 16-bit
// value: "VV" 65525 over "NN" 65509. The words at the run's start are
// found although more than nine characters follow.
TEST_F(LatticeDictionaryTest, TheDictionarysWordsAndTagsCutTheRun) {
    const struct {
        const char* name;
        const char* tagOfB;
        const char* tagOfBc;
        const char* tokens;
    } cases[] = {
        {"the single character's tag is higher", "VV", "NN", "b|cd|ef|g|h|i|j|k"},
        {"the word's tag is higher", "NN", "VV", "bc|d|ef|g|h|i|j|k"},
        {"equal tags: the first look-ahead", "NN", "NN", "bc|d|ef|g|h|i|j|k"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case builds its own file, since the tags are stored in the dictionary; it is
        // closed at the end of the round.
        const uint8_t dict = OpenWords("zh" + std::to_string(n++) + ".dic",
                                       {{"b", c.tagOfB}, {"bc", c.tagOfBc}, {"cd", "NN"}, {"ef", "VV"}});
        EXPECT_EQ(SegmentThroughEntry(handle_, Chars("bcdefghijk"), dict), c.tokens);
        EXPECT_EQ(SegmentThroughEntry(handle_, Chars("cdef") + " " + Chars("ef"), dict), "cd|ef|ef") << "a blank ends a run";
        ASSERT_EQ(Close(dict), NLP_RC_OK);
    }
}

}  // namespace
}  // namespace nlp::test
