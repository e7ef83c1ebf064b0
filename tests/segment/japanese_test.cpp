// The Japanese engine: its section loaded through code 9 and directly
// (refusals with their lines, damaged sections, the text lists), lattice
// segmentation (character-type runs, ties, segment starts, trie patterns,
// empty arcs, the string and pool limits, dictionary words), pieces of long
// texts, the post-processor of code 0x103 in Japanese sessions, and
// proof-reading of a Japanese text by its word classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/session.h"
#include "dict_fixture.h"
#include "segment/japanese.h"
#include "segment/post_processors.h"
#include "support/ja_dictionary.h"
#include "support/ja_section_writer.h"
#include "support/proof_results.h"
#include "support/text_segments.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// An owned copy of one engine segment: its text is a std::string, so a test can compare it long
// after the engine has taken the JaSegment blocks back.
struct Seg {
    std::string text;
    std::string name;
    uint16_t number{};
    uint16_t flag{};
    bool operator==(const Seg&) const = default;
};
// gtest prints a failed comparison through this operator, which it finds because it lives in the
// namespace of Seg; without it a mismatch would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Seg& s) {
    return os << "{" << s.text << "," << s.name << "," << s.number << "," << s.flag << "}";
}

// Copies the chain first and hands it back to the context afterwards, so the caller must not touch
// `chain` again, and `context` must be the one that made it. A null chain, which is how "no path"
// arrives, gives an empty vector.
std::vector<Seg> Segments(JaContext& context, JaSegment* chain) {
    std::vector<Seg> out;
    for (JaSegment* s = chain; s != nullptr; s = s->next) out.push_back(Seg{s->text, s->name, s->number, s->flag});
    JaFreeSegments(context, chain);
    return out;
}

// Appends the unit whole, so a double-byte character is never cut; n of 0 gives an empty string.
std::string Repeat(const std::string& unit, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += unit;
    return out;
}

// Shift-JIS texts.
const std::string kA = "\x82\xA0";     // あ
// The second bytes of this letter and the next, 0x4B and 0x4C, are also the ASCII letters K and L,
// so code that walks these texts byte by byte would see Latin letters in them.
const std::string kGa = "\x83\x4B";    // ガ
const std::string kKi = "\x83\x4C";    // キ

// A test gets a context in one of two ways. Load makes one that this fixture owns and frees;
// opening a dictionary with OpenJapanese leaves the context with the session, where JaFindContext
// looks it up. A context of the second kind must not be stored in context_, since Load and
// TearDown would then free something the session still holds.
class JaEngineTest : public DictTest {
protected:
    // Several tests call TearDown and SetUp in the middle of their body to get a fresh session,
    // and gtest calls TearDown once more at the end. Setting context_ to null keeps the same
    // context from being freed twice.
    void TearDown() override {
        JaFreeContext(context_);
        context_ = nullptr;
        DictTest::TearDown();
    }

    // Loads a section directly (the session records the error location);
    // the fixture keeps the section, which the context reads in place.
    uint16_t Load(const std::vector<uint8_t>& section) {
        // The old context goes before section_ is overwritten below, because it still points into
        // those bytes.
        JaFreeContext(context_);
        // The context starts as all zero bytes, and JaFreeContext releases it again, also when the
        // load gave up halfway.
        context_ = static_cast<JaContext*>(std::calloc(1, sizeof(JaContext)));
        section_ = section;
        // The load reads from the member copy and not from the parameter: the context keeps
        // pointers into these bytes, so they have to stay where they are until the context is
        // freed.
        const uint16_t status = JaLoadData(section_.data(), section_.size(), context_, &Session());
        if (status != NLP_RC_OK) {
            // After a refused load context_ is null. Segment and SegmentOnce dereference it, so a
            // test has to ASSERT that Load succeeded before it segments.
            JaFreeContext(context_);
            context_ = nullptr;
        }
        return status;
    }

    // Segments with the context exactly as it stands, index or none; the caller chooses beforehand
    // with JaDropIndex or JaBuildIndex. `status` may be null when the caller does not care.
    std::vector<Seg> SegmentOnce(const std::string& text, const std::vector<uint8_t>& dicts, uint16_t* status) {
        uint16_t s = 0;
        JaSegment* chain = JaSegmentString(reinterpret_cast<const uint8_t*>(text.data()),
                                           static_cast<uint32_t>(text.size()), static_cast<uint16_t>(dicts.size()),
                                           dicts.data(), *context_, Session(), &s);
        if (status != nullptr) *status = s;
        return Segments(*context_, chain);
    }

    // Segments `text` from the section's tables alone and through the
    // index: the two must agree.
    std::vector<Seg> Segment(const std::string& text, std::vector<uint8_t> dicts = {}, uint16_t* status = nullptr) {
        // The index is dropped first because an earlier call leaves one behind; without this the
        // "plain" run of a second call would go through the index and the comparison would prove
        // nothing.
        JaDropIndex(*context_);
        uint16_t plainStatus = 0, indexedStatus = 0;
        const std::vector<Seg> plain = SegmentOnce(text, dicts, &plainStatus);
        // The index built here stays after the return, so a SegmentOnce that follows a Segment
        // runs with it.
        EXPECT_TRUE(JaBuildIndex(*context_));
        const std::vector<Seg> indexed = SegmentOnce(text, dicts, &indexedStatus);
        EXPECT_EQ(indexed, plain) << "the index changed the answer";
        EXPECT_EQ(indexedStatus, plainStatus);
        // The caller gets the status and segments of the run without the index; a difference
        // between the two runs has been reported above by then.
        if (status != nullptr) *status = plainStatus;
        return plain;
    }

    // Opens a Japanese dictionary of `words` (Shift-JIS, each with tag
    // number `tag`) carrying `section`; answers the open's status.
    uint16_t OpenJapanese(const std::string& name, const std::vector<std::string>& words,
                          const std::vector<uint8_t>& section, uint8_t* handle, const std::string& tag = "12N") {
        // Gives all the words the same tag, so the section's automaton sees a single word class
        // unless the test uses OpenJapaneseTagged.
        std::vector<std::pair<std::string, std::string>> tagged;
        for (const std::string& w : words) tagged.emplace_back(w, tag);
        return OpenJapaneseTagged(name, tagged, section, handle);
    }

    // The same with a tag for each word (word, tag).
    uint16_t OpenJapaneseTagged(const std::string& name, const std::vector<std::pair<std::string, std::string>>& words,
                                const std::vector<uint8_t>& section, uint8_t* handle) {
        const BuiltDictionary built = JaWordDictionary(words, section);
        Put(name, built);
        OpenRecord record{};
        // A refused open sets the caller's handle to 0 instead of leaving the old value; the place
        // of the refusal is then in lastOpen_.
        const uint16_t status = Open(PathOf(name), &record);
        *handle = status == NLP_RC_OK ? record.handle : 0;
        return status;
    }

    // Null until Load succeeds, and null again after a refused load or TearDown.
    JaContext* context_ = nullptr;
    // The bytes behind context_. Assigning to this while context_ is alive would leave the
    // context's pointers dangling, which is why Load frees first.
    std::vector<uint8_t> section_;
};

// ---- Loading ------------------------------------------------------------------

TEST_F(JaEngineTest, TheSmallestSectionIs148Bytes) {
    // The exact size pins the writer's layout: a field added to or dropped from the binary part
    // shows up here before the tests that patch bytes at computed offsets go wrong.
    const std::vector<uint8_t> section = WriteJaSection(JaSectionRecipe{});
    EXPECT_EQ(section.size(), 148u);
    ASSERT_EQ(Load(section), NLP_RC_OK);
    // The loaded tables are indexed by the numbers used in the text lists: entry 2 of finalFlags
    // is state 2, and entry 1 of names1, names2 and classChars belongs to the output line with
    // code 1.
    EXPECT_EQ(context_->finalFlags[2], 1);
    EXPECT_EQ(context_->finalFlags[1], 0);
    EXPECT_STREQ(context_->names1[1], "W");
    EXPECT_STREQ(context_->names2[1], "7");
    EXPECT_EQ(context_->classChars[1], '*');
}

// Puts the last accepted value of a limit next to the first refused one: word length 39 and 40,
// list lines of 510 and 511 characters, output codes 16499 and 16500. A limit moved by one in
// either direction therefore fails a row.
TEST_F(JaEngineTest, RefusalsThroughCodeNineCarryTheirLines) {
    struct Case {
        const char* what{};
        uint32_t maxWordLength{};
        std::string finals;
        std::string outputs;
        uint16_t status{};
        uint32_t line{};
        const char* module{};
    };
    // The "1 " takes two characters, so the filler brings the line to exactly kJaMaxListLine; the
    // row after it adds one more x to go over.
    const std::string longLine = "1 " + std::string(kJaMaxListLine - 2, 'x');
    const std::vector<Case> cases = {
        {"word length 39", 39, "2 FINAL\n", "1 W 7 *\n", NLP_RC_OK, 0, ""},
        {"word length 40", 40, "2 FINAL\n", "1 W 7 *\n", NLP_RC_INTERNAL, 5721, "qomzcj0a"},
        {"state 0", 39, "0 FINAL\n", "", NLP_RC_INTERNAL, 6041, "qomzcj0a"},
        {"state not a number", 39, "x FINAL\n", "", NLP_RC_INTERNAL, 6041, "qomzcj0a"},
        {"state past N", 39, "3 FINAL\n", "", NLP_RC_INTERNAL, 6047, "qomzcj0a"},
        {"line of 510", 39, "2 FINAL\n", longLine + "\n", NLP_RC_OK, 0, ""},
        {"line of 511", 39, "2 FINAL\n", longLine + "x\n", NLP_RC_INTERNAL, 6135, "qomzcj0a"},
        {"output 16499", 39, "2 FINAL\n", "16499 a b c\n", NLP_RC_OK, 0, ""},
        {"output 16500", 39, "2 FINAL\n", "16500 a b c\n", NLP_RC_INTERNAL, 6158, "qomzcj0a"},
    };
    // Counts up so that each case writes a dictionary file of its own name.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JaSectionRecipe r;
        r.maxWordLength = c.maxWordLength;
        r.finals = c.finals;
        r.outputs = c.outputs;
        // A fresh session each time: the error location is the session's first.
        TearDown();
        SetUp();
        uint8_t handle = 0;
        // The status is asserted inside the table, so the first row that differs ends the test;
        // SCOPED_TRACE names the row.
        ASSERT_EQ(OpenJapanese("ja" + std::to_string(n++) + ".dic", {}, WriteJaSection(r), &handle), c.status);
        if (c.status != NLP_RC_OK) {
            // The line and module are compared for refusals alone; the 0 and "" in the accepted
            // rows are fillers that nothing reads.
            EXPECT_EQ(lastOpen_.errorLine, c.line);
            EXPECT_STREQ(lastOpen_.errorModule, c.module);
        }
    }
}

TEST_F(JaEngineTest, TextListsAsWritten) {
    JaSectionRecipe r;
    // Seven states make "7 final" a valid state number, so that line tests the keyword's case and
    // not the range of the state.
    r.states = 7;
    // One list mixes CR LF and LF endings, leading blanks, a tab as separator and an empty last
    // line; all of it has to load, and state 2 has to come out final.
    r.finals = "7 final\r\n  2\tFINAL\n\n";
    // A lone "." stands for no name: code 12 keeps null for both names and still gets its class
    // character x. Code 15 appears twice, and the later line wins.
    r.outputs = "12 . . x\n13 name\n14 a b\n15 old one *\n15 new two x\n";
    ASSERT_EQ(Load(WriteJaSection(r)), NLP_RC_OK);
    EXPECT_EQ(context_->finalFlags[7], 0) << "\"final\" in lower case";
    EXPECT_EQ(context_->finalFlags[2], 1) << "blanks and tabs, CR LF";
    EXPECT_EQ(context_->names1[12], nullptr);
    EXPECT_EQ(context_->names2[12], nullptr);
    EXPECT_EQ(context_->classChars[12], 'x');
    EXPECT_STREQ(context_->names1[13], "name") << "fewer than three blanks: the names there are, class 0";
    EXPECT_EQ(context_->names2[13], nullptr);
    EXPECT_EQ(context_->classChars[13], 0);
    EXPECT_STREQ(context_->names2[14], "b");
    EXPECT_EQ(context_->classChars[14], 0);
    EXPECT_STREQ(context_->names1[15], "new") << "a repeated code replaces (and frees) its names";
    EXPECT_STREQ(context_->names2[15], "two");
    EXPECT_EQ(context_->classChars[15], 'x');
}

// Starts from one section that loads, then changes a field or two in a fresh copy for each case.
// Since the untouched section is accepted first, a refusal can be put down to the damage and not
// to the recipe.
TEST_F(JaEngineTest, DamagedSectionsAreRefused) {
    const JaSectionRecipe base = [] {
        JaSectionRecipe r;
        r.states = 3;
        // Two transitions of the same state and class make a chain of two records. The case of the
        // looping chain needs the second one: it points that record's next field back at record 0.
        r.transitions = {{1, 2, 26, 1, 0}, {1, 3, 26, 1, 0}};
        // The outer list is indexed by state number less one, so the arc in the third list leaves
        // state 3; the arc's own first field is left at 0 here.
        r.emptyArcs = {{}, {}, {{0, 2, 0, 0}}};
        r.emptyArcs[2][0].to = 2;
        // Children name their node by its index in r.trie, so the order in the vector below has to
        // be root, a, ab. In the written section these indexes have become byte offsets.
        JaTrieNodeDesc root, a, ab;
        root.children = {{'a', 1}};
        a.depth = 1;
        a.children = {{'b', 2}};
        ab.depth = 2;
        ab.arcs = {{1, 2, 1, 0}};
        r.trie = {root, a, ab};
        return r;
    }();
    ASSERT_EQ(Load(WriteJaSection(base)), NLP_RC_OK);
    // The offsets hold for each copy below, because each is written from this same recipe before
    // it is damaged.
    const JaSectionLayout l = JaLayoutOf(base);
    // Stores the high byte first, the byte order of the section. The .at() calls throw on an
    // offset past the end, so a wrong offset fails the test instead of writing outside the vector.
    auto set16 = [](std::vector<uint8_t>& s, size_t at, uint16_t v) {
        s.at(at) = static_cast<uint8_t>(v >> 8);
        s.at(at + 1) = static_cast<uint8_t>(v);
    };
    auto set32 = [&](std::vector<uint8_t>& s, size_t at, uint32_t v) {
        set16(s, at, static_cast<uint16_t>(v >> 16));
        set16(s, at + 2, static_cast<uint16_t>(v));
    };
    // A trie node is a 12-byte head followed by 8 bytes for each child. With one child each, the
    // root lies at 0, node1 at 20 and node2 at 40, counted from the trie's start. Links and child
    // entries hold such offsets, which is why 4, 5 and 13 in the cases below hit no node.
    const uint32_t node1 = l.trie + 12 + 8, node2 = node1 + 12 + 8;
    struct Case {
        const char* what{};
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const std::vector<Case> cases = {
        {"cut short", [](auto& s) { s.resize(40); }},
        {"lists past the end", [&](auto& s) { set32(s, 8, 1000); }},
        {"binary part below its fields", [&](auto& s) { set32(s, 0, 20); }},
        {"S1 below the class table", [&](auto& s) { set32(s, 20, 10); }},
        {"S2 past the binary part", [&](auto& s) { set32(s, 24, 100000); }},
        {"N 0", [&](auto& s) { set32(s, 16, 0); }},
        {"initial state 0", [&](auto& s) { set16(s, 12, 0); }},
        {"final state past N", [&](auto& s) { set16(s, 14, 4); }},
        {"first transition past R", [&](auto& s) { set16(s, l.classTable + 2 * 25, 2); }},
        {"transition to state 4", [&](auto& s) { set16(s, l.transitions + 2, 4); }},
        {"next transition past R", [&](auto& s) { set16(s, l.transitions + 12, 7); }},
        {"a class chain that loops", [&](auto& s) { set16(s, l.transitions + 16 + 12, 0); }},
        {"empty arcs past E", [&](auto& s) { set16(s, l.stateTable + 8 + 2, 2); }},
        {"empty arc to state 0", [&](auto& s) { set16(s, l.emptyArcs, 0); }},
        {"trie past S3", [&](auto& s) { set32(s, l.trieSizeField, 200); }},
        {"trie node cut", [&](auto& s) { set16(s, node2, 2); }},
        {"child not at a node start", [&](auto& s) { set32(s, l.trie + 12 + 4, 13); }},
        {"child back to the root", [&](auto& s) { set32(s, l.trie + 12 + 4, 0); }},
        {"child past the trie", [&](auto& s) { set32(s, l.trie + 12 + 4, 1000); }},
        {"root's failure link not at a node start", [&](auto& s) { set32(s, l.trie + 8, 4); }},
        {"failure link not at a node start", [&](auto& s) { set32(s, node1 + 8, 5); }},
        {"failure link to a deeper node", [&](auto& s) { set32(s, node1 + 8, node2 - l.trie); }},
        {"failure link to a node as deep", [&](auto& s) { set32(s, node2 + 8, node2 - l.trie); }},
        // With the nodes out of depth order, the depth of the node the link
        // leads to is read.
        {"failure link to a deeper node before it", [&](auto& s) {
             // node1 now claims depth 3 while node2, which lies after it, has depth 2. The link
             // goes back to a lower offset and yet to a deeper node, so a check that compared
             // positions instead of depths would let it through.
             set16(s, node1 + 4, 3);
             set32(s, node2 + 8, node1 - l.trie);
         }},
        {"trie depth 40", [&](auto& s) { set16(s, node2 + 4, 40); }},
        {"trie arc from state 9", [&](auto& s) { set16(s, node2 + 12, 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writing the section anew keeps the damage of one case from carrying over into the next.
        std::vector<uint8_t> section = WriteJaSection(base);
        c.damage(section);
        EXPECT_EQ(Load(section), NLP_RC_INTERNAL);
    }
    // Failure links to shallower nodes load, in depth order or not (out of
    // order, one to a node that lies after a deeper one).
    const std::vector<Case> sound = {
        {"in depth order", [&](auto& s) { set32(s, node2 + 8, node1 - l.trie); }},
        {"the root's failure link at a node", [&](auto& s) { set32(s, l.trie + 8, node1 - l.trie); }},
        {"out of depth order", [&](auto& s) {
             // The depths are swapped: node1 gets 2 and node2 gets 1. The link then runs forward,
             // from offset 20 to offset 40, but to a shallower node, which is what the loader asks
             // for.
             set16(s, node1 + 4, 2);
             set16(s, node2 + 4, 1);
             set32(s, node1 + 8, node2 - l.trie);
         }},
    };
    for (const Case& c : sound) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> section = WriteJaSection(base);
        c.damage(section);
        EXPECT_EQ(Load(section), NLP_RC_OK);
    }
    // Through code 9 the load reports the loader's own line.
    std::vector<uint8_t> section = WriteJaSection(base);
    // The same depth of 40 that the table above loads directly, now inside a dictionary file, so
    // that the open has to pass the loader's line and module on to lastOpen_.
    set16(section, node2 + 4, 40);
    uint8_t handle = 0;
    EXPECT_EQ(OpenJapanese("damaged.dic", {}, section, &handle), NLP_RC_INTERNAL);
    EXPECT_EQ(lastOpen_.errorLine, 549u);
    EXPECT_STREQ(lastOpen_.errorModule, "qomzdi0a");
}

// ---- Lattice --------------------------------------------------------------------

TEST_F(JaEngineTest, AsciiTextGoesThroughAlphanumericRuns) {
    // The number 7 and the flag 1 come from the recipe's output line: its second name read as a
    // number, and its "*" as the flag.
    ASSERT_EQ(Load(WriteJaSection(JaSectionRecipe{})), NLP_RC_OK);
    EXPECT_EQ(Segment("abc"), (std::vector<Seg>{{"abc", "W", 7, 1}}));
    // Full-width letters make runs of class 51: not in this automaton.
    uint16_t status = 0;
    // The empty answer has to be told from a failure by the status, since a refused string would
    // give no segments either.
    EXPECT_TRUE(Segment("\x82\x60\x82\x61", {}, &status).empty());
    EXPECT_EQ(status, NLP_RC_OK) << "no path is no failure";
    JaSectionRecipe wide;
    // The class table has one entry for each class up to this count, so it must reach 51 before a
    // transition on class 51 has a place in it.
    wide.classes = 51;
    wide.transitions = {{1, 2, 51, 1, 0}};
    ASSERT_EQ(Load(WriteJaSection(wide)), NLP_RC_OK);
    EXPECT_EQ(Segment("\x82\x60\x82\x61"), (std::vector<Seg>{{"\x82\x60\x82\x61", "W", 7, 1}}));
}

// Segment blocks handed back are reused for later strings, a text longer
// than a block holds getting a block of its own.
TEST_F(JaEngineTest, SegmentBlocksServeStringsOfEveryLength) {
    ASSERT_EQ(Load(WriteJaSection(JaSectionRecipe{})), NLP_RC_OK);
    // As long as the columns allow, and by the assertion below longer than an ordinary block
    // holds, so this string has to take the path of the block of its own.
    const std::string longRun(kJaColumns - 1, 'a');
    static_assert(kJaColumns - 1 > kJaSegmentRoom);
    // Segments hands each chain back before it returns, so from the second string on there are
    // freed blocks to draw from. The order short, long, short would show a block whose old content
    // or size leaked into the next string.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Segment("abc"), (std::vector<Seg>{{"abc", "W", 7, 1}})) << round;
        EXPECT_EQ(Segment(longRun), (std::vector<Seg>{{longRun, "W", 7, 1}})) << round;
        EXPECT_EQ(Segment("xy"), (std::vector<Seg>{{"xy", "W", 7, 1}})) << round;
    }
}

// Each case builds a tiny automaton in which the expected way can be followed by hand. Transitions
// are written as from, to, class, output code and cost; arcs leave out the class.
TEST_F(JaEngineTest, PathsSegmentsAndNames) {
    struct Case {
        const char* what{};
        JaSectionRecipe recipe;
        std::string text;
        std::vector<Seg> expected;
    };
    std::vector<Case> cases;
    {
        Case c{"equal costs keep the first", {}, "ab", {{"ab", "X", 1, 0}}};
        // Both transitions lead from 1 to 2 at cost 0 and differ in their output alone. Taking a
        // later way at equal cost would answer Y here, and real dictionaries with many ties would
        // be cut differently.
        c.recipe.transitions = {{1, 2, 26, 1, 0}, {1, 2, 26, 2, 0}};
        c.recipe.outputs = "1 X 1 .\n2 Y 2 .\n";
        cases.push_back(c);
    }
    {
        Case c{"the cheaper way wins", {}, "ab", {{"ab", "Y", 2, 0}}};
        // The cheaper transition is listed second, so that order alone cannot give the right
        // answer: cost 4 beats cost 5.
        c.recipe.transitions = {{1, 2, 26, 1, 5}, {1, 2, 26, 2, 4}};
        c.recipe.outputs = "1 X 1 .\n2 Y 2 .\n";
        cases.push_back(c);
    }
    {
        // a 1 -> 3 on each character, then 3 -> 2 on a '*' output: two
        // segments, the second flagged.
        Case c{"'*' starts a flagged segment", {}, "a!",
               {{"a", "A", 3, 0}, {"!", "B", 4, 1}}};
        c.recipe.states = 3;
        // On "a!" the first transition covers "a" and reaches state 3, the second covers "!" and
        // reaches the final state 2. A single run over both characters would end in state 3, which
        // is not final, so the answer has to be two segments.
        c.recipe.transitions = {{1, 3, 26, 1, 0}, {3, 2, 26, 2, 0}};
        c.recipe.outputs = "1 A 3 .\n2 B 4 *\n";
        cases.push_back(c);
    }
    {
        Case c{"a two-character trie pattern", {}, "1ab", {{"1", "P", 1, 0}, {"ab", "Q", 2, 0}}};
        c.recipe.transitions = {{1, 3, 26, 1, 0}};
        c.recipe.states = 3;
        JaTrieNodeDesc root, a, ab, b;
        root.children = {{'a', 1}, {'b', 3}};
        a.depth = 1;
        a.children = {{'b', 2}};
        ab.depth = 2;
        // The link of "ab" goes to "b" (index 3), the longest proper ending of "ab" that is itself
        // in the trie. It points forward in the vector but to a shallower node, so it loads.
        ab.failure = 3;
        ab.arcs = {{3, 2, 2, 0}};
        b.depth = 1;
        c.recipe.trie = {root, a, ab, b};
        c.recipe.outputs = "1 P 1 .\n2 Q 2 .\n";
        cases.push_back(c);
    }
    {
        Case c{"an empty arc names the segment", {}, "ab", {{"ab", "E", 9, 0}}};
        c.recipe.states = 3;
        // The transition's output code is 0, which names nothing, so the segment's name and number
        // can come from the empty arc with code 5 alone.
        c.recipe.transitions = {{1, 3, 26, 0, 0}};
        c.recipe.emptyArcs = {{}, {}, {{0, 2, 5, 0}}};
        c.recipe.outputs = "5 E 9 .\n";
        cases.push_back(c);
    }
    {
        Case c{"a number that is \".\" or has no digits reads 0", {}, "ab", {{"ab", "Z", 0, 0}}};
        c.recipe.outputs = "1 Z . .\n";
        cases.push_back(c);
    }
    {
        Case c{"costs saturate", {}, "ab", {{"ab", "X", 1, 0}}};
        c.recipe.states = 3;
        c.recipe.transitions = {{1, 3, 26, 1, 0xFFFFFFFFu}};
        // One segment adds two such costs, and the way by the arc back to state 1 ("a", then "b")
        // adds four. Wrapped at 32 bits the sums would be 0xFFFFFFFE and 0xFFFFFFFC, making the
        // longer way look cheaper; held at the top they are equal, and the single segment stays.
        c.recipe.emptyArcs = {{}, {}, {{0, 2, 0, 0xFFFFFFFFu}, {0, 1, 0, 0xFFFFFFFFu}}};
        c.recipe.emptyArcs[2][0].to = 2;
        c.recipe.outputs = "1 X 1 .\n";
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Load(WriteJaSection(c.recipe)), NLP_RC_OK);
        EXPECT_EQ(Segment(c.text), c.expected);
    }
}

TEST_F(JaEngineTest, StringLimits) {
    ASSERT_EQ(Load(WriteJaSection(JaSectionRecipe{})), NLP_RC_OK);
    struct Case {
        const char* what{};
        std::string text;
        uint16_t status{};
        uint32_t line{};
    };
    // Two limits apply. 384 one-byte characters pass and 385 do not, so characters are counted;
    // 384 double-byte characters are no more characters than the first row has, yet their 768
    // bytes are refused while 766 pass.
    const std::vector<Case> cases = {
        {"384 one-byte characters", std::string(384, 'a'), NLP_RC_OK, 0},
        {"383 double-byte characters (766 bytes)", Repeat("\x82\x60", 383), NLP_RC_OK, 0},
        {"385 one-byte characters", std::string(385, 'a'), NLP_RC_INTERNAL, 1821},
        {"767 one-byte characters", std::string(767, 'a'), NLP_RC_INTERNAL, 1821},
        {"768 bytes", Repeat("\x82\x60", 384), NLP_RC_INTERNAL, 1821},
        {"a lone lead byte", "ab\x82", NLP_RC_INTERNAL, 2118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a new session, because the error location keeps the first failure; this
        // also makes 0 the right line to expect in the accepted rows.
        TearDown();
        SetUp();
        ASSERT_EQ(Load(WriteJaSection(JaSectionRecipe{})), NLP_RC_OK);
        uint16_t status = 0;
        // The segments are not looked at; Segment still checks that the run with the index and the
        // one without end in the same status.
        Segment(c.text, {}, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(Session().error.line, c.line);
    }
}

TEST_F(JaEngineTest, NodeLimits) {
    ASSERT_EQ(Load(WriteJaSection(JaSectionRecipe{})), NLP_RC_OK);
    // JaAddNode is called here without a string having been read, so the test sets up the length
    // and the empty pool that segmentation would have prepared.
    context_->length = kJaMaxChars;
    context_->nodeCount = 0;
    EXPECT_EQ(JaAddNode(*context_, 0, 39, 26, Session()), NLP_RC_OK);
    EXPECT_EQ(JaAddNode(*context_, 0, 40, 26, Session()), NLP_RC_INTERNAL);
    EXPECT_EQ(Session().error.line, 2433u);
    TearDown();
    SetUp();
    ASSERT_EQ(Load(WriteJaSection(JaSectionRecipe{})), NLP_RC_OK);
    context_->length = kJaMaxChars;
    context_->nodeCount = 0;
    // Fills the pool to exactly its limit. The starts go round over 300 positions and the length
    // is 1, so that the size of the pool is what refuses the next node, not the word length.
    for (uint32_t i = 0; i < kJaMaxNodes; ++i) ASSERT_EQ(JaAddNode(*context_, i % 300, 1, 26, Session()), NLP_RC_OK);
    EXPECT_EQ(JaAddNode(*context_, 0, 1, 26, Session()), NLP_RC_INTERNAL);
    EXPECT_EQ(Session().error.line, 2426u);
}

TEST_F(JaEngineTest, DictionaryWordsAfterOneByteCharacters) {
    uint8_t ja = 0;
    ASSERT_EQ(OpenJapanese("words.dic", {kJaNi + kJaHon, kJaGo}, WriteJaSection(JaWordSection()), &ja), NLP_RC_OK);
    context_ = nullptr;
    JaContext* context = nullptr;
    // This context belongs to the session, and the fixture's own context_ stays null so that
    // TearDown does not free it.
    ASSERT_EQ(JaFindContext(Session(), 1, &ja, &context), NLP_RC_OK);
    // Select code page 932 through a request, so the stems are asked there.
    NlpRequest select = MakeRequest(NLP_FN_VERIFY, handle_);
    select.codePage = 932;
    Submit(select);
    uint16_t status = 0;
    const std::string text = "a" + kJaNi + kJaHon + kJaGo;
    // The chain comes from the session's context and therefore goes back to that one below; the
    // fixture's SegmentOnce would have used context_.
    JaSegment* chain = JaSegmentString(reinterpret_cast<const uint8_t*>(text.data()),
                                       static_cast<uint32_t>(text.size()), 1, &ja, *context, Session(), &status);
    EXPECT_EQ(status, NLP_RC_OK);
    // The first search has no way over 'a'; the runs give it, and the
    // dictionary words keep their place after it.
    EXPECT_EQ(Segments(*context, chain),
              (std::vector<Seg>{{"a", "N", 5, 0}, {kJaNi + kJaHon, "N", 5, 0}, {kJaGo, "N", 5, 0}}));
}

// The codes of a Shift-JIS string, as the engine reads them.
std::vector<uint16_t> CodesOf(const std::string& text) {
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        // The ranges leave out 0xA1 to 0xDF, the half-width kana, which are characters of one
        // byte. So "a" and "\x82\xA0" give the codes 0x61 and 0x82A0.
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        codes.push_back(lead ? static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(text[i + 1])) : b);
        i += lead ? 2 : 1;
    }
    return codes;
}

// The trie of `patterns` (Shift-JIS, each with its arcs), nodes in
// breadth-first order with their failure links.
std::vector<JaTrieNodeDesc> TrieOf(const std::vector<std::pair<std::string, std::vector<JaArcDesc>>>& patterns) {
    // Works in three steps: it enters the patterns in the order given, numbers the nodes breadth
    // first, and then computes the links and rewrites all references to the new numbers. No
    // patterns at all gives a trie of the root alone.
    std::vector<JaTrieNodeDesc> nodes(1);
    std::vector<std::map<uint16_t, uint32_t>> children(1);
    for (const auto& [pattern, arcs] : patterns) {
        uint32_t n = 0;
        for (const uint16_t code : CodesOf(pattern)) {
            auto it = children[n].find(code);
            if (it == children[n].end()) {
                nodes.push_back(JaTrieNodeDesc{});
                nodes.back().depth = static_cast<uint16_t>(nodes[n].depth + 1);
                children.emplace_back();
                // Adding the new entry to `children` may have moved the maps, so the insertion
                // goes through children[n] again and `it` is replaced rather than reused.
                it = children[n].emplace(code, static_cast<uint32_t>(nodes.size() - 1)).first;
            }
            n = it->second;
        }
        // Arcs are appended, so a pattern given twice keeps both sets in the order listed, and a
        // pattern that begins another one puts its arcs on an inner node.
        nodes[n].arcs.insert(nodes[n].arcs.end(), arcs.begin(), arcs.end());
    }
    // Breadth-first numbering, then the failure links.
    std::vector<uint32_t> order{0}, number(nodes.size());
    // The list grows while it is walked, hence the index instead of an iterator. Children are
    // taken in the order of their codes, because the maps are sorted.
    for (size_t k = 0; k < order.size(); ++k) {
        for (const auto& [ch, child] : children[order[k]]) order.push_back(child);
    }
    // Turns the order round: number[n] is the breadth-first place of the node that was entered as
    // number n.
    for (size_t k = 0; k < order.size(); ++k) number[order[k]] = static_cast<uint32_t>(k);
    std::vector<uint32_t> failure(nodes.size(), 0);
    for (uint32_t n : order) {
        for (const auto& [ch, child] : children[n]) {
            // Breadth-first order guarantees that the parent's link is known by now. For the
            // patterns "ab" and "b", node "a" links to the root, the root has a child "b", and so
            // "ab" links to "b". If no ending fits, the walk stops at the root.
            uint32_t f = failure[n];
            while (n != 0 && f != 0 && children[f].count(ch) == 0) f = failure[f];
            const auto it = children[f].find(ch);
            // Children of the root have to link to the root. Without the test of n they would look
            // themselves up among the root's children and become their own link.
            failure[child] = n != 0 && it != children[f].end() && it->second != child ? it->second : 0;
        }
    }
    std::vector<JaTrieNodeDesc> out(nodes.size());
    for (uint32_t n = 0; n < nodes.size(); ++n) {
        // The copy brings depth and arcs along; links and children are filled in afterwards
        // because they need the new numbers. Children come out sorted by code.
        JaTrieNodeDesc& x = out[number[n]];
        x = nodes[n];
        x.failure = number[failure[n]];
        for (const auto& [ch, child] : children[n]) x.children.emplace_back(ch, number[child]);
    }
    return out;
}

// Random automata and strings: the index must give every answer the
// tables give (the cells it makes when asked for, the trie's shortcuts).
TEST_F(JaEngineTest, TheIndexGivesTheAnswersOfTheTables) {
    // The fixed seed makes a failing round repeat itself exactly, so the round number and text in
    // the trace are enough to find it again.
    std::mt19937 rng(44);
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    // One cost in eight lies just below the top of 32 bits, so sums reach the limit; the others
    // are 0 to 11, small enough that ways of equal cost turn up often.
    auto cost = [&]() -> uint32_t { return below(8) == 0 ? 0xFFFFFFF0u + below(16) : below(12); };
    int lazyStates = 0;
    // Rounds whose trie has a node with an arc from a chained state before
    // another (the walk passes over such arcs one by one), and rounds with
    // chained states whose arcs all come last (the walk stops at the first).
    int chainedBefore = 0, chainedLast = 0;
    for (int round = 0; round < 600; ++round) {
        JaSectionRecipe r;
        r.states = 2 + below(6);
        r.initialState = static_cast<uint16_t>(1 + below(r.states));
        r.finalState = static_cast<uint16_t>(1 + below(r.states));
        auto state = [&] { return static_cast<uint16_t>(1 + below(r.states)); };
        // Most automata are made as the converter makes them: states that
        // patterns lead to, with empty arcs to states without any, which
        // patterns leave; the others at random.
        std::vector<bool> upper(r.states + 1);
        for (uint32_t s = 1; s <= r.states; ++s) upper[s] = below(2) == 0;
        const bool layered = below(4) != 0;
        // Looks for a state of the wanted kind eight times and then settles for any state. The
        // bound matters in rounds where the coin tosses gave no state of that kind, which would
        // otherwise never end.
        auto pick = [&](bool wantUpper) {
            for (int tries = 0; tries < 8; ++tries) {
                const uint16_t s = state();
                if (!layered || upper[s] == wantUpper) return s;
            }
            return state();
        };
        // The recipe starts with a transition of its own, which would give the same way through
        // each automaton if it stayed.
        r.transitions.clear();
        // The braces fix the order in which pick and cost are called from left to right, so the
        // random sequence, and with it the automaton, does not depend on the compiler.
        for (uint32_t t = below(4); t > 0; --t) r.transitions.push_back({pick(false), pick(true), 26, 1 + below(4), cost()});
        r.emptyArcs.assign(r.states, {});
        for (uint32_t s = 1; s <= r.states; ++s) {
            if (layered && !upper[s]) continue;
            // The list is chosen by s - 1 and the arc's own first field stays 0. In a layered
            // round these arcs lead from the upper states to the others, from which patterns and
            // transitions go on.
            for (uint32_t e = below(4); e > 0; --e) r.emptyArcs[s - 1].push_back({0, pick(false), below(5), cost()});
        }
        std::vector<std::pair<std::string, std::vector<JaArcDesc>>> patterns;
        for (uint32_t p = below(6); p > 0; --p) {
            std::string pattern;
            // Three letters and at most three characters make the patterns share beginnings and
            // endings, so the failure links are used and not just present.
            for (uint32_t k = 1 + below(3); k > 0; --k) pattern += static_cast<char>('a' + below(3));
            std::vector<JaArcDesc> arcs;
            for (uint32_t a = 1 + below(3); a > 0; --a) arcs.push_back({pick(false), pick(true), below(5), cost()});
            patterns.emplace_back(pattern, arcs);
        }
        r.trie = TrieOf(patterns);
        // Now and then damage that loads: a pattern node of no characters,
        // the root's children out of order.
        if (r.trie.size() > 1 && below(8) == 0) {
            JaTrieNodeDesc& node = r.trie[1 + below(static_cast<uint32_t>(r.trie.size() - 1))];
            // A link has to lead to a shallower node or the section is refused, so a node set to
            // depth 0 must also give up its old link for the section to load.
            node.depth = 0;
            node.failure = 0;
        }
        if (below(8) == 0) std::reverse(r.trie[0].children.begin(), r.trie[0].children.end());
        if (below(16) == 0) r.trie.clear();  // no trie at all
        r.finals.clear();
        for (uint32_t s = 1; s <= r.states; ++s) {
            // The recipe's final state is in the list each time, and about a third of the others
            // join it, so many automata have several places to end.
            if (s == r.finalState || below(3) == 0) r.finals += std::to_string(s) + " FINAL\n";
        }
        r.outputs = "1 A 1 .\n2 B 2 *\n3 C 3 .\n4 . 4 *\n";
        std::vector<uint8_t> section = WriteJaSection(r);
        // Now and then states share empty arcs, as the converter's groups
        // share a right class's: one state takes all of them.
        uint32_t arcCount = 0;
        for (const auto& arcs : r.emptyArcs) arcCount += static_cast<uint32_t>(arcs.size());
        if (arcCount > 0 && below(4) == 0) {
            // An entry of the state table is four bytes: the index of the state's first empty arc
            // and their number, each two bytes with the high byte first. Index 0 with the full
            // count gives this state the arcs of all the others, which the recipe itself cannot
            // express.
            const size_t at = JaLayoutOf(r).stateTable + 4 * below(r.states);
            section[at] = section[at + 1] = 0;
            section[at + 2] = static_cast<uint8_t>(arcCount >> 8);
            section[at + 3] = static_cast<uint8_t>(arcCount);
        }
        ASSERT_EQ(Load(section), NLP_RC_OK) << round;
        ASSERT_TRUE(JaBuildIndex(*context_));
        // Counted over all rounds for the check at the end, as are the two chained counters below.
        for (uint32_t s = 1; s <= r.states; ++s) lazyStates += context_->index->lazy[s];
        bool anyChained = false;
        for (uint32_t s = 1; s <= r.states; ++s) anyChained = anyChained || context_->index->chained[s] != 0;
        if (anyChained) ++(context_->chainedArcsLast ? chainedLast : chainedBefore);
        for (int k = 0; k < 6; ++k) {
            std::string text;
            for (uint32_t n = 1 + below(12); n > 0; --n) text += static_cast<char>('a' + below(3));
            SCOPED_TRACE("round " + std::to_string(round) + " text " + text);
            const std::vector<Seg> answer = Segment(text);
            // The positions' tags coming round inside the string leave
            // the answer.
            context_->lastTag = UINT32_MAX - (1 + below(static_cast<uint32_t>(text.size()) + 1));
            // Runs with the index that Segment left in place, so the tag wrap is tried on the
            // indexed walk.
            EXPECT_EQ(SegmentOnce(text, {}, nullptr), answer) << "tags came round";
        }
    }
    // These three checks guard the generator, not the engine: if a change to the random choices
    // stopped making such automata, the comparisons above would still pass while testing much
    // less.
    EXPECT_GT(lazyStates, 500) << "the automata exercise the lazy states";
    EXPECT_GT(chainedBefore, 20);
    EXPECT_GT(chainedLast, 20);
}

// A node's arcs from a chained state (one both led to and left by pattern
// arcs) may come before its others: where the pattern begins without cells
// of chained states, the walk passes over those arcs and still takes the
// ones after them.
TEST_F(JaEngineTest, ArcsAfterOnesFromChainedStatesAreTaken) {
    JaSectionRecipe r;
    r.states = 3;
    r.transitions.clear();
    // State 3 is both entered and left by the first arc, which makes it chained, and nothing else
    // leads to it. The answer depends on the second arc, from 1 to 2, so a walk that stopped at
    // the first arc would find no way. The cleared transitions leave no run to fall back on.
    r.trie = TrieOf({{"a", {{3, 3, 1, 0}, {1, 2, 1, 0}}}});
    ASSERT_EQ(Load(WriteJaSection(r)), NLP_RC_OK);
    EXPECT_FALSE(context_->chainedArcsLast);
    EXPECT_EQ(Segment("a"), (std::vector<Seg>{{"a", "W", 7, 1}}));
}

// Without memory for the index the engine answers from its tables.
TEST_F(JaEngineTest, WithoutMemoryForTheIndex) {
    ASSERT_EQ(Load(WriteJaSection(JaWordSection())), NLP_RC_OK);
    // Taken before the failing builds, as the answer that each of them must leave unchanged.
    const std::vector<Seg> expected = SegmentOnce("ab", {}, nullptr);
    bool failedOnce = false;
    for (unsigned n = 1; n < 40; ++n) {
        // Each round lets a later allocation fail, so the build is broken off at one point after
        // another until it gets through.
        MemFailAllocationForTest(n);
        const bool built = JaBuildIndex(*context_);
        // Switched off before segmenting, so that the failure hits the index alone and not the
        // lattice's own work.
        MemFailAllocationForTest(0);
        if (built) break;
        failedOnce = true;
        EXPECT_EQ(context_->index, nullptr);
        uint16_t status = 0;
        EXPECT_EQ(SegmentOnce("ab", {}, &status), expected);
        EXPECT_EQ(status, NLP_RC_OK);
    }
    // Had the very first build succeeded, the loop would have ended without checking anything.
    EXPECT_TRUE(failedOnce);
}

// ---- Pieces ---------------------------------------------------------------------

TEST_F(JaEngineTest, LongTextsInPieces) {
    ASSERT_EQ(Load(WriteJaSection(JaWordSection())), NLP_RC_OK);
    // 500 one-byte characters are below the piece limit in bytes but more
    // than a string holds: cut all the same, at a comma.
    const std::string text = Repeat("ab,", 166) + "ab";
    uint16_t status = 0;
    JaSegment* chain = JaSegmentText(reinterpret_cast<const uint8_t*>(text.data()),
                                     static_cast<uint32_t>(text.size()), 0, nullptr, *context_, Session(), &status);
    EXPECT_EQ(status, NLP_RC_OK);
    std::string joined;
    uint32_t count = 0;
    for (JaSegment* s = chain; s != nullptr; s = s->next, ++count) joined += s->text;
    JaFreeSegments(*context_, chain);
    // Joining the segments has to give back the text byte for byte, so nothing may be lost or
    // doubled where two pieces meet.
    EXPECT_EQ(joined, text);
    // More segments than the context keeps: the rest are freed.
    const std::string longer = Repeat("ab,", 3000);
    chain = JaSegmentText(reinterpret_cast<const uint8_t*>(longer.data()), static_cast<uint32_t>(longer.size()), 0,
                          nullptr, *context_, Session(), &status);
    EXPECT_EQ(status, NLP_RC_OK);
    joined.clear();
    count = 0;
    for (JaSegment* s = chain; s != nullptr; s = s->next, ++count) joined += s->text;
    JaFreeSegments(*context_, chain);
    EXPECT_EQ(joined, longer);
    EXPECT_GT(count, kJaMostSpareSegments);
    // The chain just freed had more segments than this limit, so the store is full to the limit
    // and the surplus has not been kept.
    EXPECT_EQ(context_->spareCount, kJaMostSpareSegments);
}

TEST(JaCutPieceTest, PiecesOfLongTexts) {
    std::string marked = Repeat(kA, 400);
    // Each character takes two bytes, so an ideographic comma replaces one at an even offset and
    // the text keeps its length of 800 bytes.
    marked.replace(200, 2, "\x81\x41");
    marked.replace(600, 2, "\x81\x41");
    std::vector<uint8_t> piece(kJaPieceLimit + 1);
    uint32_t pieceLength = 0, rest = 0;
    const auto* text = reinterpret_cast<const uint8_t*>(marked.data());
    const uint8_t* next = JaCutPiece(text, 800, piece.data(), kJaPieceLimit, &pieceLength, &rest);
    // The commas lie at 200 and 600, and the window is 378 characters or 756 bytes. The later one
    // wins and stays with the first piece: 600 + 2 = 602, leaving 198.
    EXPECT_EQ(pieceLength, 602u) << "up to the last comma among the first 378 characters";
    EXPECT_EQ(next, text + 602);
    EXPECT_EQ(rest, 198u);
    const std::string plain = Repeat(kA, 400);
    next = JaCutPiece(reinterpret_cast<const uint8_t*>(plain.data()), 800, piece.data(), kJaPieceLimit, &pieceLength,
                      &rest);
    // Without a mark the piece takes the whole window, 378 characters of two bytes, and 800 - 756
    // = 44 bytes remain.
    EXPECT_EQ(pieceLength, 756u);
    EXPECT_EQ(rest, 44u);
    // A later mark of the list does not win over an earlier one.
    std::string both = Repeat(kA, 400);
    both.replace(100, 2, "\x81\x41");
    // Two one-byte commas fill the place of one double-byte character, so the characters after
    // them stay aligned. They lie inside the window (350 characters and two), yet the cut comes at
    // 100 + 2: the kind of mark decides before the position does.
    both[700] = ',';
    both[701] = ',';
    JaCutPiece(reinterpret_cast<const uint8_t*>(both.data()), 800, piece.data(), kJaPieceLimit, &pieceLength, &rest);
    EXPECT_EQ(pieceLength, 102u);
    const std::string small = Repeat(kA, 10);
    next = JaCutPiece(reinterpret_cast<const uint8_t*>(small.data()), 20, piece.data(), kJaPieceLimit, &pieceLength,
                      &rest);
    // A null answer says that the text fitted and no piece follows, so a caller's loop ends on it.
    EXPECT_EQ(next, nullptr);
    EXPECT_EQ(pieceLength, 20u);
}

TEST(JaFoldTest, FullWidthSmallLettersBecomeCapitals) {
    // Holds the first and last small letters (0x8281, 0x829A), the code after them, a capital and
    // a one-byte "a"; the last three must stay. At the end, 0x83 0x82 is one character followed by
    // a stray 0x81: a scan by bytes would take the 0x82 0x81 inside for a small letter.
    std::string text = "\x82\x81\x82\x9A\x82\x9B\x82\x60" "a\x83\x82\x81";
    JaFoldFullWidth(reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(text, std::string("\x82\x60\x82\x79\x82\x9B\x82\x60" "a\x83\x82\x81"));
}

// ---- Code 0x103 ---------------------------------------------------------------------

class JaPostTest : public JaEngineTest {
protected:
    // What a test needs of one token, read out while walking the chain. Properties keep their
    // order in the chain, and the ids let a test compare not just the content but which nodes were
    // handed out. A value may be an address, as with NLP_TPROP_OWNED_BLOCK.
    struct Token {
        std::string text;
        std::vector<std::pair<uint16_t, uintptr_t>> properties;
        uint16_t flags = 0;
        uint16_t id = 0;
        std::vector<uint16_t> propertyIds;
    };

    // Tokenises `text` with code 0x103 in a Japanese session; answers the
    // status and the text tokens.
    uint16_t Tokenise(const std::string& text, std::vector<uint8_t> dicts, std::vector<Token>* tokens,
                      uint16_t codePage = 932) {
        // The record wants a pointer to writable characters, so the text is copied and the
        // caller's string stays untouched.
        std::vector<char> bytes(text.begin(), text.end());
        NlpWordRecord record{};
        record.text = bytes.data();
        record.length = static_cast<uint16_t>(bytes.size());
        record.kind = 1;
        // The area is a member and not a local, so it still exists when a test follows a property
        // value after the return. The next Tokenise clears it.
        output_.assign(outputSize_, 0);
        NlpRequest r = MakeRequest(NLP_FN_TOKENIZE_FULL, handle_);
        r.codePage = codePage;
        r.languageId = NLP_LANG_JAPANESE;
        r.inputForm = NLP_FORM_TEXT;
        r.words = &record;
        r.wordCount = 1;
        r.output = output_.data();
        r.outputSize = static_cast<uint32_t>(output_.size());
        r.dictCount = static_cast<uint8_t>(dicts.size());
        for (size_t i = 0; i < dicts.size(); ++i) r.dicts[i] = dicts[i];
        const uint16_t status = Submit(r);
        tokens->clear();
        // The chain ends at id 0; the bound of 1000 stops the walk should the chain ever run in a
        // circle.
        for (uint16_t t = r.chainId; t != 0 && tokens->size() < 1000;) {
            uint16_t kind = 0;
            NlpGetTokenType(handle_, t, &kind);
            if (kind == NLP_TOK_KIND_TEXT) {
                Token token;
                token.id = t;
                char buffer[256] = {};
                NlpGetString(handle_, t, buffer, sizeof buffer, NLP_KIND_FILTER_ALL);
                // The text is taken up to the first zero byte, so UCS-2 tests have to choose
                // characters without one, and a token has to fit the 256 bytes.
                token.text = buffer;
                NlpGetStringFlag(handle_, t, &token.flags);
                uint16_t p = 0;
                // Ends on a failing status as well as on property 0, so a token without properties
                // simply gets an empty list.
                for (uint16_t s = NlpGetFirstProperty(handle_, t, 0, &p); s == NLP_RC_OK && p != 0;
                     s = NlpGetNextProperty(handle_, p, 0, &p)) {
                    uint16_t code = 0;
                    uintptr_t value = 0;
                    NlpGetPval(handle_, p, &code, &value);
                    token.properties.emplace_back(code, value);
                    token.propertyIds.push_back(p);
                }
                tokens->push_back(token);
            }
            uint16_t next = 0;
            if (NlpGetNextToken(handle_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        // The status of the request itself, not of the walk. The tests take NLP_RC_END as the
        // answer for a text that was processed to its end.
        return status;
    }

    std::vector<uint8_t> output_;
    // A test may lower this to make the area run out during a request, and sets it back
    // afterwards.
    size_t outputSize_ = 65000;
};


// The properties of a token: 0x3044, 0x3045 (the name), 0x3046 and 0x3022.
struct Marks {
    uint16_t number = 0;
    std::string name;
    uint16_t flag = 0;
    bool nonWord = false;
    bool nonWordFirst = false;
    bool operator==(const Marks&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Marks& m) {
    return os << "{" << m.number << "," << m.name << "," << m.flag << "," << m.nonWord << "," << m.nonWordFirst << "}";
}

TEST_F(JaPostTest, ATokenIsSplitIntoItsSegments) {
    uint8_t ja = 0;
    ASSERT_EQ(OpenJapanese("ja.dic", {kJaNi + kJaHon, kJaGo}, WriteJaSection(JaWordSection()), &ja), NLP_RC_OK);
    std::vector<Token> tokens;
    ASSERT_EQ(Tokenise(kJaNi + kJaHon + kJaGo, {ja}, &tokens), NLP_RC_END);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, kJaNi + kJaHon);
    EXPECT_EQ(tokens[1].text, kJaGo);
    for (const Token& t : tokens) {
        // Starts from zeros and an empty name, so a missing number or name fails the comparison
        // with 5 and "N", while a missing segment mark counts as 0.
        Marks m;
        for (const auto& [code, value] : t.properties) {
            if (code == NLP_TPROP_CLASS_FLAGS) m.number = static_cast<uint16_t>(value);
            if (code == NLP_TPROP_OWNED_BLOCK) m.name = reinterpret_cast<const char*>(value);
            if (code == NLP_TPROP_SEGMENT_MARK) m.flag = static_cast<uint16_t>(value);
            if (code == NLP_TPROP_NON_WORD) m.nonWord = true;
        }
        EXPECT_EQ(m, (Marks{5, "N", 0, false, false}));
    }
}

// The name a name property gives stays readable when the dictionary that
// named the segment has closed.
TEST_F(JaPostTest, ANameOutlivesItsDictionary) {
    uint8_t ja = 0;
    ASSERT_EQ(OpenJapanese("ja.dic", {kJaNi + kJaHon, kJaGo}, WriteJaSection(JaWordSection()), &ja), NLP_RC_OK);
    std::vector<Token> tokens;
    ASSERT_EQ(Tokenise(kJaNi + kJaHon + kJaGo, {ja}, &tokens), NLP_RC_END);
    // The tokens hold the addresses of their names, read before the close. What follows reads
    // through those addresses with the dictionary gone, so the names must not lie in memory that
    // went with it.
    NlpRequest close = MakeRequest(NLP_FN_CLOSE_DICT, handle_);
    close.dicts[0] = ja;
    close.dictCount = 1;
    ASSERT_EQ(Submit(close), NLP_RC_OK);
    ASSERT_EQ(tokens.size(), 2u);
    for (const Token& t : tokens) {
        std::string name;
        for (const auto& [code, value] : t.properties) {
            if (code == NLP_TPROP_OWNED_BLOCK) name = reinterpret_cast<const char*>(value);
        }
        EXPECT_EQ(name, "N");
    }
}

TEST_F(JaPostTest, TokensOfOneSegmentAreJoined) {
    uint8_t ja = 0;
    // 日本 and 、語 as words of the dictionary: the ideographic comma is a
    // token of its own, joined to the word after it.
    const std::string comma = "\x81\x41";
    // The comma and the word after it are one dictionary entry, so one segment spans two tokens
    // and the post-processor has to join them where it otherwise splits.
    ASSERT_EQ(OpenJapanese("ja.dic", {kJaNi + kJaHon, comma + kJaGo}, WriteJaSection(JaWordSection()), &ja), NLP_RC_OK);
    std::vector<Token> tokens;
    ASSERT_EQ(Tokenise(kJaNi + kJaHon + comma + kJaGo, {ja}, &tokens), NLP_RC_END);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, kJaNi + kJaHon);
    EXPECT_EQ(tokens[1].text, comma + kJaGo);
}

TEST_F(JaPostTest, HalfWidthKanaWithSoundMarksSplitAtTheirBytes) {
    uint8_t ja = 0;
    ASSERT_EQ(OpenJapanese("ja.dic", {kGa, kKi}, WriteJaSection(JaWordSection()), &ja), NLP_RC_OK);
    std::vector<Token> tokens;
    // The dictionary has the full-width forms of two characters, the text has three bytes. The cut
    // between the segments has to be mapped back to the original text: two bytes for the first
    // letter, one for the second.
    ASSERT_EQ(Tokenise("\xB6\xDE\xB7", {ja}, &tokens), NLP_RC_END);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, "\xB6\xDE") << "the letter with its sound mark";
    EXPECT_EQ(tokens[1].text, "\xB7");
}

TEST_F(JaPostTest, NumberOneHundredMarksANonWord) {
    uint8_t ja = 0;
    // The number comes from the section's output lines; 100 makes the token a non-word, which
    // shows both as a property in front of the others and as a bit in the token's flags.
    ASSERT_EQ(OpenJapanese("ja.dic", {kJaGo}, WriteJaSection(JaWordSection("100")), &ja), NLP_RC_OK);
    std::vector<Token> tokens;
    ASSERT_EQ(Tokenise(kJaGo, {ja}, &tokens), NLP_RC_END);
    ASSERT_EQ(tokens.size(), 1u);
    ASSERT_FALSE(tokens[0].properties.empty());
    EXPECT_EQ(tokens[0].properties.front().first, NLP_TPROP_NON_WORD) << "placed first";
    EXPECT_EQ(tokens[0].properties.front().second, 0u);
    EXPECT_NE(tokens[0].flags & NLP_TOK_FLAG_NON_WORD, 0);
}

TEST_F(JaPostTest, UcsTwoTextOfAJapaneseSession) {
    uint8_t ja = 0;
    ASSERT_EQ(OpenJapanese("ja.dic", {kJaNi + kJaHon, kJaGo, kGa}, WriteJaSection(JaWordSection()), &ja), NLP_RC_OK);
    // 日本語 and half-width ｶﾞ in UCS-2 (high byte first).
    const std::string text("\x65\xE5\x67\x2C\x8A\x9E\xFF\x76\xFF\x9E", 10);
    std::vector<Token> tokens;
    ASSERT_EQ(Tokenise(text, {ja}, &tokens, NLP_CCSID_UCS2), NLP_RC_END);
    ASSERT_EQ(tokens.size(), 3u);
    // Offsets are in bytes: 日本 takes the first four, 語 the next two, and the half-width letter
    // with its mark the last four, two characters that match one dictionary word.
    EXPECT_EQ(tokens[0].text, text.substr(0, 4));
    EXPECT_EQ(tokens[1].text, text.substr(4, 2));
    EXPECT_EQ(tokens[2].text, text.substr(6, 4)) << "the letter with its sound mark";
    for (const Token& t : tokens) {
        bool numbered = false;
        for (const auto& [code, value] : t.properties) numbered |= code == NLP_TPROP_CLASS_FLAGS && value == 5;
        EXPECT_TRUE(numbered);
    }
}

TEST_F(JaPostTest, RefusedSessions) {
    uint8_t ja = 0;
    ASSERT_EQ(OpenJapanese("ja.dic", {kJaGo}, WriteJaSection(JaWordSection()), &ja), NLP_RC_OK);
    DictRecipe plain;
    plain.words = {{"zz", {}}};
    const uint8_t other = OpenBuilt("en.dic", plain);
    std::vector<Token> tokens;
    // Four different refusals: a code page outside the Japanese ones, a dictionary without a
    // Japanese section, no dictionary at all, and a handle that was never opened, which is refused
    // even beside a good one.
    EXPECT_EQ(Tokenise("abc", {ja}, &tokens, 850), NLP_RC_NOT_AVAILABLE);
    EXPECT_EQ(Tokenise(kJaGo, {other}, &tokens), NLP_RC_NO_ENTRY);
    EXPECT_EQ(Tokenise(kJaGo, {}, &tokens), NLP_RC_NO_ENTRY);
    EXPECT_EQ(Tokenise(kJaGo, {ja, 7}, &tokens), NLP_RC_BAD_DICT);
}

// The lattice neither cuts a word of single-byte characters (a Latin word,
// a number) nor joins tokens across a blank: here the patterns would cut
// "abc" (full-width Ａ|ＢＣ in the text the engine reads) and join 日本 語.
TEST_F(JaPostTest, SingleByteWordsAndBlanksBoundSegments) {
    JaSectionRecipe r = JaWordSection();
    const std::string fullA = "\x82\x60", fullBC = "\x82\x61\x82\x62";
    // Each pattern has one arc from the start state 1 and one from state 2, both to 2, so it can
    // open a string or follow another pattern. Whole patterns cost 0 and single characters 50, so
    // 日本語 as one word costs 0 against 150 in three.
    r.trie = TrieOf({{fullA, {{1, 2, 2, 0}, {2, 2, 2, 0}}},
                     {fullBC, {{1, 2, 3, 0}, {2, 2, 3, 0}}},
                     {kJaNi + kJaHon + kJaGo, {{1, 2, 4, 0}, {2, 2, 4, 0}}},
                     {kJaNi, {{1, 2, 1, 50}, {2, 2, 1, 50}}},
                     {kJaHon, {{1, 2, 1, 50}, {2, 2, 1, 50}}},
                     {kJaGo, {{1, 2, 1, 50}, {2, 2, 1, 50}}}});
    r.outputs = "1 N 5 .\n2 A 6 .\n3 BC 7 .\n4 W 8 .\n";
    uint8_t ja = 0;
    ASSERT_EQ(OpenJapanese("ja.dic", {}, WriteJaSection(r), &ja), NLP_RC_OK);
    auto describe = [](const std::vector<Token>& tokens) {
        std::vector<std::string> out;
        for (const Token& t : tokens) {
            std::string name;
            for (const auto& [code, value] : t.properties) {
                if (code == NLP_TPROP_OWNED_BLOCK) name = reinterpret_cast<const char*>(value);
            }
            out.push_back(t.text + "/" + name);
        }
        return out;
    };
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    // "abc" stays one token and takes the name of the segment it starts in, A. The blank in the
    // third row breaks up the three-character pattern, so the dearer single characters are left.
    // Without a blank between them the same characters make one token W.
    const std::vector<Case> cases = {
        {"abc", {"abc/A"}},
        {kJaNi + kJaHon + kJaGo, {kJaNi + kJaHon + kJaGo + "/W"}},
        {kJaNi + kJaHon + " " + kJaGo, {kJaNi + "/N", kJaHon + "/N", kJaGo + "/N"}},
        {"abc " + kJaNi + kJaHon + kJaGo, {"abc/A", kJaNi + kJaHon + kJaGo + "/W"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Token> tokens;
        ASSERT_EQ(Tokenise(c.text, {ja}, &tokens), NLP_RC_END);
        EXPECT_EQ(describe(tokens), c.tokens);
    }
}

TEST_F(JaPostTest, ALongSentenceIsSegmentedInPieces) {
    uint8_t ja = 0;
    ASSERT_EQ(OpenJapanese("ja.dic", {kJaGo}, WriteJaSection(JaWordSection()), &ja), NLP_RC_OK);
    std::vector<Token> tokens;
    ASSERT_EQ(Tokenise(Repeat(kJaGo, 400), {ja}, &tokens), NLP_RC_END);
    // 400 characters are 800 bytes, more than one piece holds, and there is no mark to cut at. One
    // token for each character shows that none is lost or joined at the forced cut.
    EXPECT_EQ(tokens.size(), 400u);
}

// Cutting a simple token along all its segments in one walk gives what
// the segment-at-a-time road of splits and property adds gives: the same
// tokens and properties with the same ids (the nodes taken in the same
// order), on runs cut in many places, joins, half-width kana with sound
// marks, single-byte words and blanks, UCS-2, non-words, and an output area
// that runs out on the way.
TEST_F(JaPostTest, CuttingAlongSegmentsInOneWalkIsCuttingASegmentAtATime) {
    const std::string comma = "\x81\x41";
    const std::string word = kJaNi + kJaHon + kJaGo;
    // Rows that name no code page or area size get 932 and 65000; the second value also tells the
    // checks below which rows must run to the end.
    const struct {
        const char* what;
        std::string text;
        uint16_t codePage = 932;
        size_t output = 65000;
    } cases[] = {
        {"a run of two segments", word},
        {"a run of many segments", Repeat(word, 60)},
        {"tokens joined into a segment", kJaNi + kJaHon + comma + kJaGo + kJaGo},
        {"half-width kana with sound marks", "\xB6\xDE\xB7\xB6\xDE\xB6\xDE"},
        {"kana and kanji tokens", kGa + kKi + word + kGa + kJaGo},
        {"single-byte words and blanks", "abc " + word + " 12 " + kJaGo + kJaGo + " x" + word},
        {"UCS-2", std::string("\x65\xE5\x67\x2C\x8A\x9E\xFF\x76\xFF\x9E\x8A\x9E", 12), NLP_CCSID_UCS2},
        // The area runs out at a token node or at a property node.
        {"an output area that runs out", Repeat(word, 60), 932, 1500},
        {"an output area that runs out later", Repeat(word, 60), 932, 1512},
        {"an output area that runs out later still", Repeat(word, 60), 932, 1524},
    };
    // With 100 each segment becomes a non-word and its tokens carry another property, so both ways
    // are compared with two different sequences of nodes.
    for (const char* number : {"5", "100"}) {
        uint8_t ja = 0;
        ASSERT_EQ(OpenJapanese("ja.dic", {kJaNi + kJaHon, kJaGo, comma + kJaGo, kGa, kKi},
                               WriteJaSection(JaWordSection(number)), &ja),
                  NLP_RC_OK);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", segments numbered " + number);
            outputSize_ = c.output;
            std::vector<Token> ways[2];
            uint16_t statuses[2] = {};
            for (int way = 0; way < 2; ++way) {
                // The first way takes the single walk, the second the road of one segment at a
                // time; the rest of the request is the same.
                JaEnableFrontCutterForTest(way == 0);
                statuses[way] = Tokenise(c.text, {ja}, &ways[way], c.codePage);
                // The names by their text: the blocks differ from run to run.
                for (Token& t : ways[way]) {
                    for (auto& [code, value] : t.properties) {
                        // Replaces the address by a hash of the name it points to, so the vectors
                        // of properties can be compared whole.
                        if (code == NLP_TPROP_OWNED_BLOCK) value = std::hash<std::string>{}(reinterpret_cast<const char*>(value));
                    }
                }
            }
            // The switch lives outside the fixture and would carry over into later tests. It is
            // set back before the checks, so that a failing ASSERT cannot leave it off.
            JaEnableFrontCutterForTest(true);
            EXPECT_EQ(statuses[0], statuses[1]);
            // Both sides are truth values: the request reaches the end exactly when the area has
            // its full size. This makes sure that the small areas really do run out.
            EXPECT_EQ(statuses[0] == NLP_RC_END, c.output == 65000) << statuses[0];
            // Asserted and not just expected, because the loop below indexes both lists with the
            // same number.
            ASSERT_EQ(ways[0].size(), ways[1].size());
            for (size_t i = 0; i < ways[0].size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(ways[0][i].id, ways[1][i].id);
                EXPECT_EQ(ways[0][i].text, ways[1][i].text);
                EXPECT_EQ(ways[0][i].flags, ways[1][i].flags);
                EXPECT_EQ(ways[0][i].properties, ways[1][i].properties);
                EXPECT_EQ(ways[0][i].propertyIds, ways[1][i].propertyIds);
            }
        }
        outputSize_ = 65000;
        // The second round of numbers opens a dictionary under the same file name, so the first
        // one is closed before that.
        ASSERT_EQ(Close(ja), NLP_RC_OK);
    }
}

// ---- Proof-reading a Japanese text ----------------------------------------------

// Words of six tags, each tag's transition giving the segment a number
// of the proof-reading class table: 19 (nouns, 0x40), 13 (0x20), 18
// (0x10), 97 (every class, 0xFF), 50 (none: counted, no result) and 100
// (a non-word: passed over, not counted).
TEST_F(JaPostTest, ProofReadingReportsTheWordsWhoseClassesMeetTheLevel) {
    JaSectionRecipe section;
    section.classes = 51;
    section.transitions = {};
    const uint16_t tags[] = {12, 13, 14, 15, 16, 17};
    for (uint16_t i = 0; i < 6; ++i) {
        // The tag "12N" reaches the automaton as class 12, and so on up to 17. Output code i + 1
        // picks the matching line of section.outputs. The arc from 1 starts the text and the one
        // from 2 continues it, so words may follow each other in any order.
        section.transitions.push_back({1, 2, tags[i], static_cast<uint32_t>(i + 1), 0});
        section.transitions.push_back({2, 2, tags[i], static_cast<uint32_t>(i + 1), 0});
    }
    section.outputs = "1 N 19 .\n2 V 13 .\n3 A 18 .\n4 X 97 .\n5 Z 50 .\n6 P 100 .\n";
    const std::string kI = "\x82\xA2";  // い
    uint8_t ja = 0;
    ASSERT_EQ(OpenJapaneseTagged("ja.dic",
                                 {{kJaNi + kJaHon, "12N"}, {kJaGo, "13N"}, {kA, "14N"}, {kGa, "15N"}, {kKi, "16N"}, {kI, "17N"}},
                                 WriteJaSection(section), &ja),
              NLP_RC_OK);
    // The order shows what is counted: 日本 is word 0, キ counts as word 1 without a result, 語 is
    // word 2, い is a non-word and takes no number, so あ is word 3 and ガ word 4.
    const std::string text = kJaNi + kJaHon + kKi + kJaGo + kI + kA + kGa;
    auto result = [](const std::string& word, int number, const char* cls) {
        return "9:" + word + " W#" + std::to_string(number) + " f00 c" + cls + " \"" + word + "\"";
    };
    const std::string noun = result(kJaNi + kJaHon, 0, "40"), c20 = result(kJaGo, 2, "20"), c10 = result(kA, 3, "10"),
                      all = result(kGa, 4, "ff");
    // A word is reported when its class bits meet those of the level. The class 0xFF of the last
    // word meets each of them, so it stands in all rows, and here the noun does too; levels 2 and
    // 3 differ in whether 0x10 or 0x20 joins in.
    struct Row {
        uint8_t level{};
        std::vector<std::string> results;
    } rows[] = {
        {0, {noun, c20, c10, all}}, {1, {noun, all}},           {2, {noun, c10, all}},
        {3, {noun, c20, all}},      {4, {noun, c20, c10, all}}, {5, {noun, c20, c10, all}},
    };
    for (const Row& row : rows) {
        // Segments and output area are made anew for each level and live until the results have
        // been described, since the request refers to both.
        SegmentList segments = SegmentList::Lines(text);
        std::vector<uint8_t> output;
        NlpRequest r = TextRequest(NLP_FN_PROOF, handle_, NLP_LANG_JAPANESE, segments, output, 16384);
        r.codePage = 932;
        r.proofLevel = row.level;
        r.dictCount = 1;
        r.dicts[0] = ja;
        ASSERT_EQ(Submit(r), NLP_RC_OK) << int(row.level);
        EXPECT_EQ(r.moreToCome, 0);
        EXPECT_EQ(DescribeResults(handle_, r.chainId, false), row.results) << int(row.level);
    }
}

}  // namespace
}  // namespace nlp::test
