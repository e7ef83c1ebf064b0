// The dictionary automaton on its own: AutOpen's statuses and checks, the
// walk (maximum results, dispatch, registers, class constraints),
// AutVerifyWord, AutAnalyseWord and ThSegmentText, on sections written by
// tests/support/automaton_writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "nlp.h"
#include "segment/automaton.h"
#include "segment/thai_split.h"
#include "support/automaton_writer.h"
#include "support/thai_text.h"
#include "tables/th_cluster_tables.h"

namespace nlp::test {
namespace {

// Letter codes of a-z.
std::vector<uint8_t> L(const std::string& ascii) {
    // a becomes 1 and z 26, so a lowercase text never yields code 0, which Split appends to mark
    // the end of its text.
    std::vector<uint8_t> codes;
    for (char c : ascii) codes.push_back(static_cast<uint8_t>(c - 'a' + 1));
    return codes;
}

std::vector<std::vector<uint8_t>> Words(const std::vector<std::string>& words) {
    std::vector<std::vector<uint8_t>> out;
    for (const std::string& w : words) out.push_back(L(w));
    return out;
}

// A split's output written back as text: letters a-z, '|' between words
// (191), ';' after each alternative (255).
std::string Spelled(const uint8_t* out, size_t size) {
    std::string text;
    // Stops at a 0 byte or at size, whichever comes first, so an output that fills its buffer to
    // the last byte without a closing 0 can still be read.
    for (size_t i = 0; i < size && out[i] != 0; ++i) {
        const uint8_t b = out[i];
        // The bytes 1, 2, 191, 3, 255 come out as "ab|c;". A byte outside these ranges shows as
        // '?', so the 0xEE that Split fills its buffer with cannot pass for text.
        text += b == 191 ? '|' : b == 255 ? ';' : b >= 1 && b <= 26 ? static_cast<char>('a' + b - 1) : '?';
    }
    return text;
}

// Holds one work area for the whole test and at most one open automaton, which Open replaces. The
// helpers dereference data_, so a section has to be opened before Verify, Paths or Split is
// called. What a walk leaves in area_ stays readable until the next walk.
class AutomatonTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AutCreateWorkArea(&area_), NLP_RC_OK); }
    void TearDown() override {
        AutClose(data_);
        AutFreeWorkArea(area_);
    }

    uint16_t Open(const std::vector<uint8_t>& section) {
        AutClose(data_);
        // data_ must not keep the address just closed: if the open below were refused without
        // writing the pointer, TearDown would close the same automaton twice.
        data_ = nullptr;
        // Callers often pass a temporary section that is gone once this returns, while the walks
        // run later, so the opened automaton must not depend on these bytes.
        return AutOpenBytes("test.dic", section.data(), section.size(), &data_);
    }
    void OpenDesc(const AutSectionDesc& desc) { ASSERT_EQ(Open(desc.Write()), NLP_RC_OK); }

    uint32_t Verify(const std::string& word) {
        const std::vector<uint8_t> codes = L(word);
        return AutVerifyWord(*data_, *area_, codes.data(), static_cast<uint32_t>(codes.size()));
    }
    // The walk over `word` with room for `maximum` results: their count.
    uint32_t Paths(const std::string& word, uint32_t maximum) {
        const std::vector<uint8_t> codes = L(word);
        // Mapping comes first: it puts the letters into the work area, from which the walk takes
        // its input. The length of a word is never handed to AutWalk itself.
        EXPECT_TRUE(AutMapInput(*data_, *area_, codes.data(), static_cast<uint32_t>(codes.size())));
        // The maximum is set for each walk, since the work area is shared and an earlier call may
        // have left another value there.
        area_->maxResults = maximum;
        AutWalk(*data_, *area_);
        return area_->resultCount;
    }
    std::string Split(const std::string& text, uint32_t maximum, uint32_t* answer, uint32_t capacity = 256) {
        std::vector<uint8_t> codes = L(text);
        codes.push_back(0);
        // One byte more than the capacity passed on. That last byte keeps its 0xEE unless the
        // splitter writes beyond its limit, which the check below the call reports.
        std::vector<uint8_t> out(capacity + 1, 0xEE);
        *answer = ThSegmentText(*data_, *area_, codes.data(), maximum, out.data(), capacity);
        EXPECT_EQ(out[capacity], 0xEE) << "written past the capacity";
        return Spelled(out.data(), capacity);
    }

    // Owned by the fixture: closed by the next Open or by TearDown. Null until a section has been
    // opened.
    AutData* data_ = nullptr;
    AutWorkArea* area_ = nullptr;
};

// ---- Open ----------------------------------------------------------------------

TEST_F(AutomatonTest, TheMinimalSectionOpensAndATrailerOtherThanItsDigitsDoesNot) {
    EXPECT_EQ(MinimalAutomatonSection().size(), 1359u);
    EXPECT_EQ(Open(MinimalAutomatonSection()), NLP_RC_OK);
    EXPECT_STREQ(data_->name, "test.dic");
    EXPECT_EQ(Open(MinimalAutomatonSection('8')), NLP_RC_BAD_FORMAT);
    // Only the last byte goes, so the header still announces the full sizes while the section is
    // one byte short of them.
    std::vector<uint8_t> cut = MinimalAutomatonSection();
    cut.pop_back();
    EXPECT_EQ(Open(cut), NLP_RC_BAD_FORMAT) << "a section shorter than its tables";
}

TEST_F(AutomatonTest, SectionsThatReachOutsideTheirTablesAreRefused) {
    // The words start with six different letters, so with a width of 3 the automaton gets a
    // dispatch row, and the cases below have both kinds of arc to damage.
    const AutSectionDesc good = WordAutomaton(Words({"ab", "ac", "b", "d", "e", "f", "g"}), true, 3);
    ASSERT_EQ(Open(good.Write()), NLP_RC_OK);
    // The search for a dispatch arc has no bound of its own; it relies on there being at least one
    // row.
    ASSERT_FALSE(good.rows.empty());
    size_t dispatchArc = 0;
    while ((good.arcs[dispatchArc].flags & kAutArcDispatch) == 0) ++dispatchArc;
    // The two kinds are needed apart because target means different things: in a dispatch arc it
    // indexes the rows, in a plain arc it is a place among the arcs, compared with END.
    size_t plainArc = 0;
    while ((good.arcs[plainArc].flags & kAutArcDispatch) != 0) ++plainArc;

    struct Case {
        const char* what{};
        // Lambdas without captures convert to this plain function pointer. Each receives both arc
        // indexes and uses the one its damage needs, or neither.
        void (*change)(AutSectionDesc&, size_t dispatchArc, size_t plainArc);
    } cases[] = {
        {"257 symbols", [](AutSectionDesc& s, size_t, size_t) { s.symbols = 257; }},
        {"32 registers", [](AutSectionDesc& s, size_t, size_t) { s.registers = 32; }},
        {"START neither an arc nor END", [](AutSectionDesc& s, size_t, size_t) { s.start = s.end + 1; }},
        {"a target past the arcs", [](AutSectionDesc& s, size_t, size_t p) { s.arcs[p].target = s.end + 1; }},
        {"a dispatch row past the rows",
         [](AutSectionDesc& s, size_t d, size_t) { s.arcs[d].target = static_cast<uint32_t>(s.rows.size()); }},
        {"a dispatch distance past the arcs",
         [](AutSectionDesc& s, size_t d, size_t) { s.rows[s.arcs[d].target][9] = 255; }},
        {"an input part without its output part",
         [](AutSectionDesc& s, size_t, size_t) {
             // The last arc is chosen so that its label lies at the end of the label pool, where
             // the code below can remove the final byte without disturbing another label.
             s.arcs.back().flags &= static_cast<uint8_t>(~kAutArcWholeLabel);
         }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy of the good section, so a refusal can come only from that
        // one change.
        AutSectionDesc desc = good;
        c.change(desc, dispatchArc, plainArc);
        std::vector<uint8_t> bytes = desc.Write();
        // The case is recognised by its description, so rewording that text would silently skip
        // the step below.
        if (std::string(c.what).find("output part") != std::string::npos) {
            // The writer gives an input part its output part: drop that NUL.
            const size_t poolSize = get32be(bytes.data() + 8);
            // The pool follows the header words and 5 bytes per arc; its size stands at byte 8 of
            // the header.
            const size_t pool = kAutHeaderWords * 4 + 5 * desc.arcs.size();
            ASSERT_EQ(bytes[pool + poolSize - 1], 0);
            // The tables behind the pool move down by one byte, and the size in the header is
            // lowered to match. Without that the section would be refused for a wrong size instead
            // of for the missing output part.
            bytes.erase(bytes.begin() + static_cast<long>(pool + poolSize - 1));
            put32be(bytes.data() + 8, static_cast<uint32_t>(poolSize - 1));
        }
        EXPECT_EQ(Open(bytes), NLP_RC_BAD_FORMAT) << c.what;
    }

    std::vector<uint8_t> bytes = good.Write();
    put32be(bytes.data() + 4, 0xFFFFFFFF);  // ARCS: far more than the section holds
    // Counted after the section has been written, so that the difference covers only what Open
    // allocates.
    const unsigned long before = MemAllocationCountForTest();
    EXPECT_EQ(Open(bytes), NLP_RC_BAD_FORMAT);
    EXPECT_LE(MemAllocationCountForTest() - before, 1u) << "nothing allocated for tables the section lacks";
}

TEST_F(AutomatonTest, RegisterAndConstraintOffsetsOutsideTheirTablesAreRefused) {
    AutSectionDesc desc = WordAutomaton(Words({"ab"}), false);
    desc.registers = 1;
    desc.actColumns = desc.symbols;
    desc.epsilonColumn = 1;
    // Three values and two action rows: offsets 0 to 2 and row numbers 0 and 1 are valid, which
    // makes the 3 and the 2 written below the first ones outside.
    desc.values = {0, 2, 0};
    desc.accepted = {{0, 0, 1}};
    desc.actions.assign(size_t{desc.symbols} * desc.actColumns, 0);
    desc.actionRows = {{0}, {0}};
    // The undamaged section has to open first; otherwise the refusals below would prove nothing
    // about the single field each of them changes.
    ASSERT_EQ(Open(desc.Write()), NLP_RC_OK);

    AutSectionDesc bad = desc;
    // Columns run from 0 to actColumns - 1, so this is the first column that does not exist.
    bad.epsilonColumn = bad.actColumns;
    EXPECT_EQ(Open(bad.Write()), NLP_RC_BAD_FORMAT) << "EPS past the action columns";
    bad = desc;
    // The table is flat, one row of actColumns entries per symbol; this is the entry in row 6,
    // column 6.
    bad.actions[6 * bad.actColumns + 6] = 2;
    EXPECT_EQ(Open(bad.Write()), NLP_RC_BAD_FORMAT) << "an action past the action rows";
    bad = desc;
    bad.actionRows[1][0] = 3;
    EXPECT_EQ(Open(bad.Write()), NLP_RC_BAD_FORMAT) << "a value offset past the values";

    AutSectionDesc classes = WordAutomaton(Words({"ab"}), true);
    // Two classes, 0 and 1. Class 0 has no successors; class 1 may be followed by class 1, and the
    // next class is then 0. The number 2, used in the three cases below, is thus the first class
    // that does not exist.
    classes.successors = {{}, {{1, 0}}};
    ASSERT_EQ(Open(classes.Write()), NLP_RC_OK);
    bad = classes;
    bad.successors[1][0].first = 2;
    EXPECT_EQ(Open(bad.Write()), NLP_RC_BAD_FORMAT) << "a successor past the classes";
    bad = classes;
    bad.successors[1][0].second = 2;
    EXPECT_EQ(Open(bad.Write()), NLP_RC_BAD_FORMAT) << "a next class past the classes";
    bad = classes;
    bad.arcs[0].wordClass = 2;
    EXPECT_EQ(Open(bad.Write()), NLP_RC_BAD_FORMAT) << "an arc's class past the classes";
}

TEST_F(AutomatonTest, OpenReadsTheFileAtItsOffsetAndAnswers58PastItsEnd) {
    // The 100 bytes of filler put the section at offset 100. An open at 99 then starts on a filler
    // byte, and each header word is read one byte off.
    std::vector<uint8_t> file(100, 0xAB);
    const std::vector<uint8_t> section = WordAutomaton(Words({"ab"}), false).Write();
    file.insert(file.end(), section.begin(), section.end());
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
    // C requires a flush or a repositioning between writing to a stream and reading from it;
    // AutOpen reads this same stream.
    std::fflush(f);
    AutData* data = nullptr;
    EXPECT_EQ(AutOpen("x.dic", f, 100, &data), NLP_RC_OK);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->arcs, 3u);
    // The pointer keeps the closed automaton's address here, so the null check after the two
    // failing opens shows that a failed AutOpen clears it.
    AutClose(data);
    EXPECT_EQ(AutOpen("x.dic", f, 99, &data), NLP_RC_BAD_FORMAT);
    // An offset beyond the file is a read that fails, answered differently from bytes that are
    // present but are no section.
    EXPECT_EQ(AutOpen("x.dic", f, file.size() + 1, &data), NLP_RC_IO_ERROR);
    EXPECT_EQ(data, nullptr);
    std::fclose(f);
}

TEST_F(AutomatonTest, EveryAllocationFailureOfTheOpenAnswers47) {
    const std::vector<uint8_t> section = WordAutomaton(Words({"ab"}), false).Write();
    // Opening allocates at least twice, and each of the two failures must give the same status and
    // leave no automaton behind.
    for (unsigned n = 1; n <= 2; ++n) {
        MemFailAllocationForTest(n);
        EXPECT_EQ(Open(section), NLP_RC_LOAD_NO_MEMORY) << n;
        // Switched off again at once, so that a failure still armed cannot hit an allocation made
        // later.
        MemFailAllocationForTest(0);
        EXPECT_EQ(data_, nullptr);
    }
    MemFailAllocationForTest(1);
    // A separate pointer, because the fixture's own work area must stay intact for TearDown.
    AutWorkArea* area = nullptr;
    EXPECT_EQ(AutCreateWorkArea(&area), NLP_RC_LOAD_NO_MEMORY);
    MemFailAllocationForTest(0);
}

// ---- Walk and verification -------------------------------------------------------

TEST_F(AutomatonTest, VerificationAcceptsExactlyTheWords) {
    for (uint32_t wide : {2u, 6u}) {  // with and without dispatch rows
        // Built for single words: "bdab" is refused although "bd" and "ab" are both listed. The
        // other refusals are beginnings of words ("a", "ca"), a word with a letter added ("abcd")
        // and a wrong second letter ("ad").
        OpenDesc(WordAutomaton(Words({"ab", "abc", "ac", "bd", "cab"}), false, wide));
        const struct {
            const char* word;
            uint32_t expected;
        } cases[] = {{"ab", 1}, {"abc", 1}, {"ac", 1}, {"bd", 1}, {"cab", 1}, {"a", 0}, {"abcd", 0},
                     {"ad", 0}, {"ca", 0},  {"bdab", 0}};
        for (const auto& c : cases) EXPECT_EQ(Verify(c.word), c.expected) << c.word << " wide " << wide;
    }
}

TEST_F(AutomatonTest, ACharacterWithoutASymbolIsAMappingFailure) {
    OpenDesc(WordAutomaton(Words({"ab"}), false));
    const uint8_t abx[] = {1, 2, 24};  // "abx": x has no symbol
    EXPECT_EQ(AutVerifyWord(*data_, *area_, abx, 3), 0u) << "not verified as \"ab\"";
    EXPECT_FALSE(AutMapInput(*data_, *area_, abx, 3));
    // Code 1 is the letter a, which has a symbol here, so the length alone, one above the limit,
    // makes the mapping fail.
    std::vector<uint8_t> tooLong(kAutMaxLevels + 1, 1);
    EXPECT_FALSE(AutMapInput(*data_, *area_, tooLong.data(), static_cast<uint32_t>(tooLong.size())));
}

TEST_F(AutomatonTest, TheWalkStopsAtItsMaximumOfResults) {
    OpenDesc(WordAutomaton(Words({"a", "ab", "b", "abc", "c"}), true));
    EXPECT_EQ(Paths("abc", 1), 1u) << "verification's maximum 1 stops at the first of the paths";
    // The three paths are abc, ab|c and a|b|c; a|bc is not among them because "bc" is no word.
    EXPECT_EQ(Paths("abc", 20), 3u);
    EXPECT_EQ(Verify("abc"), 1u);
}

TEST_F(AutomatonTest, ADispatchDistanceOf0EndsTheBranch) {
    // After "a" three letters can follow, more than the width of 2, so that state gets a row.
    // START has a single letter to offer and gets none.
    AutSectionDesc desc = WordAutomaton(Words({"ab", "ac", "ad"}), false, 2);
    ASSERT_EQ(desc.rows.size(), 1u);  // the state after "a"
    OpenDesc(desc);
    EXPECT_EQ(Verify("ac"), 1u);
    // Only c's entry is cleared. "ad" is read through the same row and must still verify, which
    // shows that the other entries keep their meaning.
    desc.rows[0][7 + 1] = 0;  // the symbol of c
    OpenDesc(desc);
    EXPECT_EQ(Verify("ac"), 0u);
    EXPECT_EQ(Verify("ad"), 1u);
}

TEST_F(AutomatonTest, ALongWalkStopsAtItsStepLimitWithWhatItFound) {
    OpenDesc(WordAutomaton(Words({"a", "aa", "bc"}), true));
    // 40 letters: far more segmentations than 4096 steps reach.
    const std::string text(40, 'a');
    // Each result needs few steps here, so the maximum of 20 is reached long before the step limit
    // and the walk does not count as stopped.
    EXPECT_EQ(Paths(text, 20), 20u);
    EXPECT_FALSE(area_->stopped);
    // The final b only begins "bc", so no path reaches the end. The walk would have to try each
    // way of cutting 40 letters into ones and twos, 165580141 of them, and runs into its step
    // limit.
    EXPECT_EQ(Paths(text + "b", 20), 0u);
    EXPECT_TRUE(area_->stopped);
    EXPECT_EQ(area_->steps, kAutMaxSteps);
    // The farthest word boundary is the one after the fortieth a, just before the b that nothing
    // covers. It is kept even though the walk gave up without a result.
    EXPECT_EQ(area_->boundaryProgress, 40u);
}

TEST_F(AutomatonTest, RegistersDecideWhichPathsAreAccepted) {
    OpenDesc(CountingAutomaton());
    // The refused words are near misses: "b" lacks the a, "a" lacks the b, and "aab" and "abb"
    // have one letter too many.
    const struct {
        const char* word;
        uint32_t expected;
    } cases[] = {{"ab", 1}, {"b", 0}, {"aab", 0}, {"abb", 0}, {"a", 0}};
    for (const auto& c : cases) EXPECT_EQ(Verify(c.word), c.expected) << c.word;
}

TEST_F(AutomatonTest, ClassConstraintsDecideWhichWordsMayFollowEachOther) {
    OpenDesc(ClassAutomaton());
    // "abc" passes while "cab" does not: the same two words, ab and c, are allowed in one order
    // only. "abab" and "abcc" show that neither may follow itself.
    const struct {
        const char* text;
        uint32_t paths;
    } cases[] = {{"abc", 1}, {"ab", 1}, {"c", 1}, {"cab", 0}, {"abab", 0}, {"abcc", 0}};
    for (const auto& c : cases) EXPECT_EQ(Paths(c.text, 20), c.paths) << c.text;
    // Walked once more because the loop left the work area with the outcome of its last case,
    // "abcc".
    Paths("cab", 20);
    EXPECT_EQ(area_->progress, 1u) << "progress counts word boundaries that passed the check";
    uint32_t answer = 0;
    // The splitter starts afresh after c, so c and ab end up side by side although the classes
    // refuse that pair within one path.
    EXPECT_EQ(Split("cab", 20, &answer), "c|ab;");
    EXPECT_EQ(answer, 1u) << "split at the last boundary the classes allowed";
}

// ---- Analysis --------------------------------------------------------------------

TEST_F(AutomatonTest, AnalysesGiveTagFormAndFeaturesOfEveryPath) {
    OpenDesc(AnalysisAutomaton());
    uint8_t out[64] = {};
    const std::vector<uint8_t> ab = L("ab");
    EXPECT_EQ(AutAnalyseWord(*data_, *area_, ab.data(), 2, 20, out, sizeof out), 2u);
    // A count of 2, then two analyses of six bytes each, 13 bytes in all. Both carry the letter
    // codes 1 and 2 of "ab"; they differ in their tag and in the feature at the end.
    const uint8_t expected[] = {2, 0xD5, 2, 1, 2, 1, 0x31, 0xE5, 2, 1, 2, 1, 0x32};
    EXPECT_EQ(std::vector<uint8_t>(out, out + sizeof expected), std::vector<uint8_t>(expected, expected + sizeof expected))
        << "the boundary symbol empties the features before it";

    // The value returned is not the number of analyses: it stays 2 for a word analysed whole even
    // when the maximum lets just one through. "abc", of which only a beginning can be analysed,
    // gives 1, and words without an analysis give 0.
    EXPECT_EQ(AutAnalyseWord(*data_, *area_, ab.data(), 2, 1, out, sizeof out), 2u);
    EXPECT_EQ(out[0], 1) << "at most the given maximum";

    const std::vector<uint8_t> abc = L("abc");
    EXPECT_EQ(AutAnalyseWord(*data_, *area_, abc.data(), 3, 20, out, sizeof out), 1u) << "the analysable start";
    // Two analyses, as many as "ab" alone has.
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[3], 1);
    for (const char* none : {"ac", "c", "b"}) {
        const std::vector<uint8_t> word = L(none);
        EXPECT_EQ(AutAnalyseWord(*data_, *area_, word.data(), static_cast<uint32_t>(word.size()), 20, out, sizeof out),
                  0u)
            << none;
    }
}

TEST_F(AutomatonTest, AnalysesAreWrittenOnlyWithinTheirCapacity) {
    OpenDesc(AnalysisAutomaton());
    const std::vector<uint8_t> ab = L("ab");
    uint8_t out[16];
    std::memset(out, 0xEE, sizeof out);
    // The count byte and the first analysis take 7 bytes; the second would need 13. With 8
    // available, byte 7 is therefore left untouched instead of holding part of an analysis.
    EXPECT_EQ(AutAnalyseWord(*data_, *area_, ab.data(), 2, 20, out, 8), 2u);
    EXPECT_EQ(out[0], 1) << "the analysis that does not fit is left out";
    EXPECT_EQ(out[6], 0x31);
    EXPECT_EQ(out[7], 0xEE);
    std::memset(out, 0xEE, sizeof out);
    // One byte fewer than the 7 that a single analysis needs with its count.
    EXPECT_EQ(AutAnalyseWord(*data_, *area_, ab.data(), 2, 20, out, 6), 0u) << "not even one fits";
    EXPECT_EQ(out[6], 0xEE);
}

// ---- Thai splitting --------------------------------------------------------------

TEST_F(AutomatonTest, SplitsGiveEachAlternativeWithItsWords) {
    OpenDesc(WordAutomaton(Words({"a", "ab", "b", "abc", "c", "cd", "d"}), true));
    // A maximum of 0 is answered like 1, while 21 is refused: the answer is 0 and the text is
    // copied without the closing ';'. In "abcdbba", abc|d and ab|cd are both two words, and the
    // one with the longer first word is expected.
    const struct {
        const char* text;
        uint32_t maximum;
        uint32_t answer;
        const char* split;
    } cases[] = {
        {"abc", 20, 3, "abc;ab|c;a|b|c;"},
        {"abc", 2, 2, "abc;ab|c;"},
        {"abc", 1, 1, "abc;"},
        {"abc", 0, 1, "abc;"},
        {"abc", 21, 0, "abc"},
        {"xa", 20, 1, "x|a;"},          // x has no symbol: passed over, one word
        {"ba", 20, 1, "b|a;"},
        {"abcdbba", 1, 1, "abc|d|b|b|a;"},
        {"bbcdd", 20, 2, "b|b|cd|d;b|b|c|d|d;"},
    };
    for (const auto& c : cases) {
        // No case expects 99, so a splitter that left the answer unwritten would be noticed.
        uint32_t answer = 99;
        EXPECT_EQ(Split(c.text, c.maximum, &answer), c.split) << c.text << " max " << c.maximum;
        EXPECT_EQ(answer, c.answer) << c.text << " max " << c.maximum;
    }
}

TEST_F(AutomatonTest, ASymbolOfTwoOutputBytesWritesBoth) {
    AutSectionDesc desc = WordAutomaton(Words({"ab", "c"}), true);
    // Two lookups lead to the bytes written for c: map 3 turns the letter code into a symbol, and
    // map 0 turns the symbol into its entry in the outputs.
    std::vector<uint8_t>& written = desc.outputs[desc.maps[0][desc.maps[3][L("c")[0]]]];
    written.push_back(written[0]);
    // Raised together with the entry, whose two bytes would otherwise exceed the output size the
    // section declares.
    desc.outSize = 2;
    OpenDesc(desc);
    uint32_t answer = 99;
    EXPECT_EQ(Split("abc", 1, &answer), "ab|cc;");
}

TEST_F(AutomatonTest, ALetterReadAsAnotherIsWrittenAsTheSymbolItMatchedWrites) {
    AutSectionDesc desc = WordAutomaton(Words({"a", "ab", "c"}), true);
    desc.maps[3][L("z")[0]] = desc.maps[3][L("a")[0]];  // z is read as a
    OpenDesc(desc);
    uint32_t answer = 99;
    // Output is found from the symbol, and z and a now share one, so nothing is left to tell that
    // the text had a z. The next check does the same at the end of a text.
    EXPECT_EQ(Split("zbc", 1, &answer), "ab|c;");
    EXPECT_EQ(Split("abz", 1, &answer), "ab|a;");
}

TEST_F(AutomatonTest, WhatNoWordCoversIsOneWordAndTheSplitGoesOnAfterIt) {
    // a and b are words only together. In "abcdba" neither letter of the final "ba" can be
    // covered, so both go into one word instead of two.
    OpenDesc(WordAutomaton(Words({"ab", "cd", "e", "c", "d"}), true));
    const struct {
        const char* text;
        uint32_t answer;
        const char* split;
    } cases[] = {
        {"ae", 1, "a|e;"},            // the start of a word, but no boundary passed
        {"bab", 1, "b|ab;"},
        {"ea", 1, "e|a;"},
        {"abcdba", 1, "ab|cd|ba;"},   // up to the last boundary, then what no word covers
        {"abecdx", 1, "ab|e|cd|x;"},  // x: no symbol; cd, not c|d: the fewest words
        {"abxxcdyab", 1, "ab|xx|cd|y|ab;"},
        {"cd", 2, "cd;c|d;"},         // split whole: every alternative
        {"bxy", 0, "bxy"},            // no word anywhere: copied
    };
    for (const auto& c : cases) {
        uint32_t answer = 99;
        // Room for 16 alternatives is offered, yet a text with an uncovered stretch gets a single
        // split; "cd", covered whole, gets both of its own.
        EXPECT_EQ(Split(c.text, 16, &answer), c.split) << c.text;
        EXPECT_EQ(answer, c.answer) << c.text;
    }
}

// Thai runs are split only where a character cluster begins.
TEST_F(AutomatonTest, ThaiClustersKeepTheirMarksVowelsAndSilencedConsonants) {
    // Each entry selects the table row for the next letter, so a value of kThClusterStateCount or
    // more would make a later step read outside the table.
    for (uint32_t i = 0; i < kThClusterStateCount * kThClusterClassCount; ++i) {
        ASSERT_LT(kThClusterNext[i], kThClusterStateCount) << "the cluster table leads outside its states";
    }
    // The splitter's copy gives code 0 a column of its own, a row's start 14
    // bits and what ends at a state 2 (th_clusters.cpp).
    ASSERT_LT(kThClusterClassCount, 255u);
    ASSERT_LE(kThClusterStateCount * (kThClusterClassCount + 1), 1u << 14) << "the cluster table outgrows its copy";
    // Letter codes are single bytes, so 256 entries cover whatever a text can contain.
    for (uint32_t code = 0; code < 256; ++code) {
        ASSERT_LT(kThClusterClassOf[code], kThClusterClassCount) << "letter code " << code << " has no class";
    }
    for (uint32_t state = 0; state < kThClusterStateCount; ++state) {
        ASSERT_LE(kThClusterAccept[state], 3u) << "state " << state << " ends more than its copy holds";
    }
    const struct {
        const char* text;
        const char* clusters;
    } cases[] = {
        {"ปิดไทเมอร์ที่ไม่ใช้งาน", "ปิ|ด|ไท|เมอร์|ที่|ไม่|ใช้|งา|น"},
        {"เกาะเรือกันตัวอย่าง", "เกาะ|เรือ|กัน|ตัว|อ|ย่า|ง"},
        {"พันธุ์ศักดิ์จันทร์", "พันธุ์|ศักดิ์|จันทร์"},
        {"เก็บแข็งเกิดคำ", "เก็บ|แข็ง|เกิด|คำ"},
        {"เปลี่ยนเดียว", "เปลี่ย|น|เดีย|ว"},
        {"เปลียา", "เป|ลี|ยา"},  // SARA E ... YO YAK only where a syllable can begin next
        {"ก่่า", "ก่่า"},         // marks no rule takes stay with their cluster
        {"่กๆ๑", "่|ก|ๆ|๑"},      // a mark with nothing before it; signs and digits alone
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> codes = ThaiCodes(Tis620(c.text));
        // One entry more than there are letters, since the end of the text is marked too. The
        // filler 7 is neither 0 nor 1, so an entry left unwritten fails the checks below.
        std::vector<uint8_t> stops(codes.size() + 1, 7);
        ThClusterStops(codes.data(), static_cast<uint32_t>(codes.size()), stops.data());
        // TIS-620 has one byte per character, which lets a byte's position here serve as the index
        // into stops; the UTF-8 source text would not line up.
        const std::string tis = Tis620(c.text);
        std::string marked;
        for (size_t i = 0; i < tis.size(); ++i) {
            // The start of the text is marked as a stop as well, and without the test for 0 each
            // result would begin with a bar.
            if (i != 0 && stops[i] == 1) marked += '|';
            EXPECT_TRUE(stops[i] <= 1) << c.text;
            marked += tis[i];
        }
        EXPECT_EQ(stops[0], 1) << c.text;
        EXPECT_EQ(stops[codes.size()], 1) << c.text;
        EXPECT_EQ(marked, Tis620(c.clusters)) << c.text;
        // Of the same letters ended by a 0 byte, as the splitter gives them.
        std::vector<uint8_t> ended = codes;
        ended.push_back(0);
        // Filled like the other list, so that the whole of both can be compared, including the
        // entry for the end.
        std::vector<uint8_t> textStops(codes.size() + 1, 7);
        ThClusterStopsOfText(ended.data(), static_cast<uint32_t>(codes.size()), textStops.data());
        EXPECT_EQ(textStops, stops) << c.text;
    }
}

// The splitter's walk that keeps only the path of fewest words (each START's
// walk summed up and reused) against the whole walk: the same counts, limits
// and progress, and the first of the fewest-word paths, on texts long enough
// to reach the step limit and with word boundaries only at some places.
TEST_F(AutomatonTest, TheFewestWordsWalkAgreesWithTheWholeWalk) {
    // Short words, so that splits of equal words are common. In the last
    // list, after "abcde" (split with more words first, whichever order the
    // walk tries words in: abc|d|e before ab|cde, a|b before ab) comes
    // "fgh", which splits two ways into two words.
    const struct {
        std::vector<std::string> words;
        // How many letters, counted from a, the random texts draw on.
        uint32_t letters;
    } lists[] = {
        {{"a", "aa", "aaa", "ab", "b", "ba", "bab", "abc", "c", "cab", "bc"}, 3},
        {{"a", "aa", "ab", "b", "c", "bc"}, 3},
        {{"a", "b", "c", "d", "e", "ab", "abc", "cde", "f", "g", "h", "fg", "gh"}, 8},
    };
    for (const auto& [words, letters] : lists) {
        OpenDesc(WordAutomaton(Words(words), true));
        ASSERT_TRUE(data_->wordStarts) << "the summed walk is not exercised";
        // The fixed seed gives the same texts on each run, so a failure can be repeated. The three
        // counters record how the walks ended, to show afterwards that each kind was really met.
        uint32_t seed = 12345, stoppedWalks = 0, fullWalks = 0, limitedWalks = 0;
        const auto next = [&seed](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            // The high bits are used because the low bits of such a generator repeat after a short
            // period.
            return (seed >> 16) % n;
        };
        for (uint32_t round = 0; round < 3000; ++round) {
            std::string text = letters == 8 && round % 2 == 0 ? "abcdefgh" : "";
            // Adds 1 to 60 letters in every fourth round and 1 to 14 in the others; with
            // "abcdefgh" in front, a long text has 9 to 68.
            const uint32_t length = static_cast<uint32_t>(text.size()) + 1 + next(round % 4 == 0 ? 60 : 14);
            while (text.size() < length) text += static_cast<char>('a' + next(round % 3 == 0 ? 2 : letters));
            const uint32_t maximum = std::vector<uint32_t>{1, 3, 20}[next(3)];
            ASSERT_TRUE(AutMapInput(*data_, *area_, L(text).data(), length));
            // Set after the mapping, and only for places inside the text. Rounds that begin with
            // "abcdefgh" leave every place open, so that its splits of equal length stay possible;
            // elsewhere about one place in five is closed.
            for (uint32_t i = 1; i < length; ++i) area_->stops[i] = (letters == 8 && round % 2 == 0) || next(5) != 0;
            // Kept so that the second walk can be given exactly the same stops, whatever the first
            // one did to them.
            const std::vector<uint8_t> stops(area_->stops, area_->stops + length + 1);
            area_->maxResults = maximum;
            AutWalk(*data_, *area_);
            // A copy is needed because the second walk writes its own outcome into the same fields
            // of the work area.
            struct {
                uint32_t resultCount = 0, steps = 0, progress = 0, boundaryProgress = 0;
                bool stopped = false;
            } whole{area_->resultCount, area_->steps, area_->progress, area_->boundaryProgress, area_->stopped};
            uint32_t best = 0, bestWords = UINT32_MAX;
            for (uint32_t k = 0; k < whole.resultCount; ++k) {
                const uint32_t words = AutPathWords(*data_, area_->results[k]);
                // Strictly less, so that among paths with equally few words the first one found
                // stays chosen, which is the one the other walk must return.
                if (words < bestWords) {
                    bestWords = words;
                    best = k;
                }
            }
            const AutPath& found = area_->results[best];
            // Copied now: found refers to an entry of the work area, and the next walk puts its
            // path into results[0].
            const std::vector<uint32_t> wantArcs(found.arcs, found.arcs + found.length);
            const std::vector<uint8_t> wantFlags(found.flags, found.flags + found.length);
            std::memcpy(area_->stops, stops.data(), stops.size());
            area_->start = 0;
            area_->maxResults = maximum;
            AutWalkFewest(*data_, *area_);
            const std::string at = text + " max " + std::to_string(maximum);
            ASSERT_EQ(area_->resultCount, whole.resultCount) << at;
            ASSERT_EQ(area_->steps, whole.steps) << at;
            ASSERT_EQ(area_->stopped, whole.stopped) << at;
            ASSERT_EQ(area_->progress, whole.progress) << at;
            ASSERT_EQ(area_->boundaryProgress, whole.boundaryProgress) << at;
            stoppedWalks += whole.stopped;
            limitedWalks += !whole.stopped && whole.resultCount == maximum;
            fullWalks += !whole.stopped && whole.resultCount != 0 && whole.resultCount < maximum;
            // Counts and progress have been compared even for a text without a result; only the
            // comparison of paths needs one.
            if (whole.resultCount == 0) continue;
            const AutPath& got = area_->results[0];
            ASSERT_EQ(std::vector<uint32_t>(got.arcs, got.arcs + got.length), wantArcs) << at;
            ASSERT_EQ(std::vector<uint8_t>(got.flags, got.flags + got.length), wantFlags) << at;
        }
        // The step limit is demanded of the two three-letter lists only; the eight-letter list is
        // there for its ties.
        if (letters == 3) {
            EXPECT_GT(stoppedWalks, 10u);
        }
        EXPECT_GT(limitedWalks, 50u);
        EXPECT_GT(fullWalks, 50u);
    }
}

// The levels of a path stay bounded only where every word boundary leads
// back to START and every word end to END: an automaton with either arc
// sent elsewhere is walked with the level checks.
TEST_F(AutomatonTest, AWordBoundaryOrEndLeadingElsewhereLeavesTheLevelsChecked) {
    const AutSectionDesc plain = WordAutomaton(Words({"a", "ab"}), true);
    OpenDesc(plain);
    ASSERT_TRUE(data_->boundedLevels);
    // 0 means that no such state was found, and the assertion after the loop ends the test before
    // an arc could be redirected there.
    uint32_t inside = 0;  // a state other than START and END: where a letter arc leads
    for (const AutArcDesc& arc : plain.arcs) {
        if (arc.input.size() == 1 && arc.input[0] > kAutSymbolBoundary && arc.target != plain.start &&
            arc.target != plain.end)
            inside = arc.target;
    }
    ASSERT_NE(inside, 0u);
    for (const uint8_t symbol : {kAutSymbolBoundary, kAutSymbolWordEnd}) {
        AutSectionDesc changed = plain;
        bool moved = false;
        for (AutArcDesc& arc : changed.arcs) {
            // A single redirected arc is enough to lose the bound, so only the first match moves
            // and the rest of the automaton stays as it was.
            if (arc.input == std::vector<uint8_t>{symbol} && !moved) {
                arc.target = inside;
                moved = true;
            }
        }
        ASSERT_TRUE(moved) << int{symbol};
        OpenDesc(changed);
        // The automaton still qualifies for the summed walk; what changes is only that its levels
        // can no longer be taken as bounded.
        ASSERT_TRUE(data_->wordStarts) << int{symbol};
        EXPECT_FALSE(data_->boundedLevels) << int{symbol};
    }
}

// Over an input long enough for a path to reach the level limit the
// fewest-words walk checks the levels as the whole walk does; over a short
// one it need not.
TEST_F(AutomatonTest, TheFewestWordsWalkStopsAtTheLevelLimitAsTheWholeWalk) {
    OpenDesc(WordAutomaton(Words({"a", "aa"}), true));
    ASSERT_TRUE(data_->boundedLevels);
    // At each length the two walks have to agree, but a stop is demanded only above 1100, which
    // here means 2000.
    for (const uint32_t length : {200u, 255u, 256u, 1021u, 1022u, 1023u, 1100u, 2000u}) {
        const std::string text(length, 'a');
        ASSERT_TRUE(AutMapInput(*data_, *area_, L(text).data(), length));
        area_->maxResults = kAutMaxResults;
        AutWalk(*data_, *area_);
        const uint32_t resultCount = area_->resultCount, steps = area_->steps, progress = area_->progress,
                       boundaryProgress = area_->boundaryProgress;
        const bool stopped = area_->stopped;
        // The mapped input is reused; only the start and the maximum are set again, so both walks
        // begin from the same position.
        area_->start = 0;
        area_->maxResults = kAutMaxResults;
        AutWalkFewest(*data_, *area_);
        EXPECT_EQ(area_->resultCount, resultCount) << length;
        EXPECT_EQ(area_->steps, steps) << length;
        EXPECT_EQ(area_->stopped, stopped) << length;
        EXPECT_EQ(area_->progress, progress) << length;
        EXPECT_EQ(area_->boundaryProgress, boundaryProgress) << length;
        if (length > 1100) {
            EXPECT_TRUE(stopped) << length;
        }
    }
}

TEST_F(AutomatonTest, SplitsAreWrittenOnlyWithinTheirCapacity) {
    OpenDesc(WordAutomaton(Words({"a", "ab", "b", "abc", "c"}), true));
    uint32_t answer = 0;
    // "abc;" takes 4 bytes and "ab|c;" 5, together exactly the 9 available, so no byte is held
    // back for a closing 0. "a|b|c;" would need 6 more.
    EXPECT_EQ(Split("abc", 20, &answer, 9), "abc;ab|c;") << "the third alternative does not fit";
    EXPECT_EQ(answer, 2u);
    // One byte too few for "abc;". Instead of a cut alternative the plain text is given, without
    // ';' and with the answer 0.
    EXPECT_EQ(Split("abc", 20, &answer, 3), "abc") << "no alternative fits: the text, as far as it fits";
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(Split("abc", 20, &answer, 2), "ab");
}

}  // namespace
}  // namespace nlp::test
