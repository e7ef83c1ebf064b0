// The other roads of the lookup services: the CJK road of code 17 (the
// word-information list of a Japanese nibble-key dictionary, Chinese
// numbers, the Korean analyser or a test's stand-in), a language engine's analyses (a
// fake engine row) for codes 17 and 5, the Chinese engine's segments and
// related words, user dictionaries' replacement forms and stored lists,
// and the services of other components: stems, lattice arcs, alternatives
// and spelling rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ana_fixture.h"
#include "base/bytes.h"
#include "base/session.h"
#include "dict/ana_seams.h"
#include "dict/ana_services.h"
#include "dict/dictionary.h"
#include "dict/engine_frame.h"
#include "dict/lookup.h"
#include "services/lookup_services.h"
#include "lookup_test_support.h"
#include "support/ja_section_writer.h"
#include "text/codepage.h"
#include "tools/grammar_sections.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// Shift-JIS full-width lower-case letters of an ASCII word.
std::string FullWidth(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += '\x82';
        // The second byte runs from 0x81 for a to 0x9A for z, so the input may hold only
        // lower-case ASCII letters. Each letter gives two bytes: "cat" becomes 6 bytes, a length
        // the stem test counts on.
        out += static_cast<char>(0x81 + (c - 'a'));
    }
    return out;
}

const std::string kNihon = "\x93\xFA\x96\x7B";  // 日本 in Shift-JIS
const std::string kGo = "\x8C\xEA";            // 語

// A Japanese nibble-key dictionary without engine data.
GrammarRecipe JapaneseGrammar() {
    GrammarRecipe r;
    r.layout.languageIndex = 30;
    // The tag text carries two facts the lookup takes apart: the leading digits are the tag
    // number, 12 or 60, and the last letter gives the part of speech. The two numbers lie on
    // either side of 50, the limit for stem arcs.
    r.classes = {GrammarClass{"noun", "12N", 2}, GrammarClass{"far", "60N", 2}};
    r.paradigms = {GrammarParadigm{"word", "noun", {{{0}}}}, GrammarParadigm{"other", "far", {{{0}}}}};
    // The first word has both paradigms and therefore gives two records. "cat" is a prefix of
    // "catalog", so one text position can yield two stems. kGo is left out on purpose of the
    // not-found cases.
    r.words = {GrammarWord{NibbleKey(kNihon), {{"word"}, {"other"}}}, GrammarWord{NibbleKey(FullWidth("cat")), {{"word"}}},
               GrammarWord{NibbleKey(FullWidth("catalog")), {{"word"}}}};
    return r;
}

class AnaRoadsTest : public AnaTest {
protected:
    // Builds a lookup by default; a test of another service overwrites the function field
    // afterwards. The code page has to match the bytes of the words, 932 for the Shift-JIS ones.
    NlpRequest CjkRequest(Words& words, uint8_t dict, uint16_t codePage) {
        NlpRequest request = Request(NLP_FN_LOOKUP, words, {dict});
        request.codePage = codePage;
        return request;
    }
};

TEST_F(AnaRoadsTest, JapaneseWordsComeFromTheWordInformationList) {
    const uint8_t ja = OpenGrammar("ja.dic", JapaneseGrammar());
    Words w({kNihon, kGo}, {0x88});
    NlpRequest request = CjkRequest(w, ja, 932);
    ASSERT_EQ(Submit(request), NLP_RC_OK) << "the joined group is not found, its first record is";
    const AnalysisResult r = ReadAnalysisResult(output_.data(), request.outputUsed);
    ASSERT_TRUE(r.whole);
    EXPECT_EQ(r.word, kNihon);
    // One record for each of the word's two paradigms, tag 12 before tag 60.
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0].tag, "12N");
    EXPECT_EQ(r.records[0].reserved, 12) << "the tag number of the leading digits";
    EXPECT_EQ(r.records[0].cls, 2) << "the part of speech of the tag's last letter";
    EXPECT_EQ(r.records[0].key, 1) << "the rule set";
    EXPECT_EQ(r.records[0].forms, std::vector<std::string>{kNihon});
    EXPECT_TRUE(r.records[0].values.empty());
    EXPECT_EQ(r.records[1].reserved, 60);
    // The outcome is also written back into the caller's input record, not just returned by the
    // call.
    EXPECT_EQ(w.records[0].status, NLP_RC_OK);
    EXPECT_EQ(request.stopHandle, 1);

    Words go({kGo});
    request = CjkRequest(go, ja, 932);
    EXPECT_EQ(Submit(request), NLP_RC_NOT_FOUND);
    request = CjkRequest(w, ja, 932);
    // 1 + 4 + 1 is the head with its 4-byte word, and 15 the fixed part of a record. At 21 bytes
    // the record's own 4-byte form no longer fits, so the record cannot be written.
    request.outputSize = 1 + 4 + 1 + 15;
    EXPECT_EQ(Submit(request), NLP_RC_BUFFER_TOO_SMALL) << "the room for a whole record: 15 bytes and the form";
    // At 25 bytes the first record fits exactly and the second, another 19 bytes, does not. The
    // status is the same as before, but outputUsed still covers the record that was completed.
    request.outputSize = 1 + 4 + 1 + 15 + 4;
    ASSERT_EQ(Submit(request), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(ReadAnalysisResult(output_.data(), request.outputUsed).records.size(), 1u);
}

TEST_F(AnaRoadsTest, ChineseNumbersGetANumberRecord) {
    GrammarRecipe zh = JapaneseGrammar();
    // Only the language index changes; the words stay the Japanese ones, so the number's record
    // below cannot come from a dictionary entry.
    zh.layout.languageIndex = 28;
    const uint8_t dict = OpenGrammar("zh.dic", zh);
    const std::string number = "\xD2\xBB\xB6\xFE";  // 一二 in GB2312
    Words w({number});
    NlpRequest request = CjkRequest(w, dict, 1381);
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    const AnalysisResult r = ReadAnalysisResult(output_.data(), request.outputUsed);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].tag, "NUMJ");
    EXPECT_EQ(r.records[0].cls, 3);
    EXPECT_EQ(r.records[0].reserved, 27);
    EXPECT_EQ(r.records[0].key, 1);
    Words word({"\xC8\xCB"});  // 人: no number
    request = CjkRequest(word, dict, 1381);
    EXPECT_EQ(Submit(request), NLP_RC_NOT_FOUND);
}

// Answers any word with one fixed analysis whose form is the word itself, so the test sees what
// the service does with an analyser's result. It writes results[0] without looking at the capacity
// and copies the word unchecked, so it suits only short words and callers with room for at least
// one result.
uint16_t FakeKorean(NlpSession&, DictSlot&, uint8_t, const uint8_t* word, uint32_t length, AnaCjkResult* results,
                    uint32_t, uint32_t* count) {
    AnaCjkResult& r = results[0];
    r = AnaCjkResult{};
    std::memcpy(r.form, word, length);
    r.length = static_cast<uint16_t>(length);
    r.tagNumber = 1;
    r.key = 5;
    // The tag field has seven bytes, and the zeros after the two letters are dropped when the
    // record is read: the test gets "NN" without padding.
    const uint8_t tag[7] = {0xD5, 0xD5, 0, 0, 0, 0, 0};  // "NN"
    std::memcpy(r.tag, tag, 7);
    r.cls = 2;
    *count = 1;
    return NLP_RC_OK;
}

TEST_F(AnaRoadsTest, KoreanWordsGoToTheKoreanAnalyser) {
    GrammarRecipe ko = JapaneseGrammar();
    ko.layout.languageIndex = 27;
    const uint8_t dict = OpenGrammar("ko.dic", ko);
    Words w({"\xB0\xA1"});  // 가 in EUC-KR
    NlpRequest request = CjkRequest(w, dict, 949);
    EXPECT_EQ(Submit(request), NLP_RC_NOT_FOUND) << "the built analyser knows no stem of it";
    // The same word and dictionary are asked again, so the change from not found to found can only
    // come from the installed function.
    AnaSetKoreanAnalyser(FakeKorean);
    request = CjkRequest(w, dict, 949);
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    const AnalysisResult r = ReadAnalysisResult(output_.data(), request.outputUsed);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.word, "\xB0\xA1") << "the word back in the caller's code page";
    EXPECT_EQ(r.records[0].tag, "NN");
    EXPECT_EQ(r.records[0].key, 5);
}

// ---- A language engine's row -------------------------------------------------

uint16_t FakeOpen(const EngineLoad&, void** context) {
    *context = nullptr;
    // The context can stay null because neither FakeClose nor FakeAnalyse uses one.
    return NLP_RC_OK;
}
uint16_t FakeClose(NlpSession&, DictSlot&, void*) { return NLP_RC_OK; }

// The inflection engine's answer for "talossa": two analyses of one key.
const uint8_t kForms[] = {20, 1, 12, 15, 9, 191, 20, 1, 12, 15};  // taloi, talo
// These arrays run parallel to the forms in kForms, which the code 191 separates: index 0 belongs
// to "taloi" with the value 0x11, index 1 to "talo" with 0x22. A new analysis needs an entry in
// each of them and a higher count in FakeAnalyse.
const uint32_t kValues[] = {0x11, 0x22};
const uint8_t kCategories[] = {1, 1};
// The equal keys are what joins the two analyses into one record; different keys would break the
// test's expectation of a single one.
const uint16_t kKeys[] = {7, 7};
// Counts every call, answered or not, which shows how many spellings the lookup tried. It is set
// to 0 before each lookup whose tries are counted.
int g_analyseCalls = 0;
// Knows only the lower-case "talossa". For any other word it still returns OK, with an analysis
// count of 0, so "not found" is told by the empty result and not by the status. The result points
// to static arrays, which stay valid after the call.
uint16_t FakeAnalyse(EngineRequest&, DictSlot&, const uint8_t* word, uint32_t length, EngineAnalysis* out) {
    ++g_analyseCalls;
    *out = EngineAnalysis{};
    const uint8_t talossa[] = {20, 1, 12, 15, 19, 19, 1};
    if (length == sizeof talossa && std::memcmp(word, talossa, length) == 0) {
        *out = EngineAnalysis{2, nullptr, 0, kForms, sizeof kForms, kValues, kCategories, kKeys};
    }
    return NLP_RC_OK;
}

class AnaEngineTest : public AnaRoadsTest {
protected:
    uint8_t OpenEngineDictionary() {
        // Starts from the existing row for index 10 and replaces three functions, leaving the rest
        // of the row as it was. The row has to be in place before Open below, and its index has to
        // equal the recipe's languageIndex.
        EngineOps ops = DicEngineOps(10);
        ops.open = FakeOpen;
        ops.close = FakeClose;
        ops.analyse = FakeAnalyse;
        DicSetEngineOpsForTest(10, ops);
        GrammarRecipe r;
        r.layout.languageIndex = 10;
        r.classes = {GrammarClass{"noun", "NN", 2}};
        r.paradigms = {GrammarParadigm{"plain", "noun", {{{0}}}}};
        r.words = {GrammarWord{"talo", {{"plain"}}}, GrammarWord{"koti", {{"plain"}}}};
        // Links "talo" to "koti". The inflected "talossa" is no word of this dictionary, so a
        // related request for it can succeed only through the base forms the engine returns.
        r.related = {GrammarRelated{"talo", "noun", {{GrammarRelatedItem{GrammarRelatedItem::kWord, "koti"}}}}};
        BuiltDictionary built = BuildGrammarDictionary(r);
        AppendEngineSection(built);
        Put("fi.dic", built);
        OpenRecord record{};
        // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns one.
        EXPECT_EQ(Open(PathOf("fi.dic"), &record), NLP_RC_OK);
        return record.handle;
    }
};

TEST_F(AnaEngineTest, LookupFormatsTheEnginesAnalyses) {
    const uint8_t fi = OpenEngineDictionary();
    Words w({"talossa"});
    NlpRequest request = Request(NLP_FN_LOOKUP, w, {fi});
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    const AnalysisResult r = ReadAnalysisResult(output_.data(), request.outputUsed);
    ASSERT_TRUE(r.whole);
    EXPECT_EQ(r.word, "talossa");
    // FakeAnalyse reported two analyses, both with key 7; their forms and values are gathered in
    // this one record.
    ASSERT_EQ(r.records.size(), 1u) << "analyses of one key are joined";
    EXPECT_EQ(r.records[0].cls, 2) << "Finnish category 1";
    EXPECT_EQ(r.records[0].key, 7);
    EXPECT_EQ(r.records[0].forms, (std::vector<std::string>{"talo", "taloi"})) << "the last analysis first";
    ASSERT_EQ(r.records[0].values.size(), 2u);
    // A value arrives as four raw bytes, low byte first. 0x22 belongs to "talo", so the values are
    // in the same reversed order as the forms.
    EXPECT_EQ(get32le(reinterpret_cast<const uint8_t*>(r.records[0].values[0].data())), 0x22u);
    EXPECT_EQ(request.stopHandle, 1);

    g_analyseCalls = 0;
    Words capitals({"TALOSSA"});
    request = Request(NLP_FN_LOOKUP, capitals, {fi});
    EXPECT_EQ(Submit(request), NLP_RC_OK) << "retried as its folded form";
    // The tries are "TALOSSA", "Talossa" and "talossa"; the fake knows only the last.
    EXPECT_EQ(g_analyseCalls, 3) << "as written, with an initial capital, folded";
    g_analyseCalls = 0;
    Words mixed({"TaLossa"});
    request = Request(NLP_FN_LOOKUP, mixed, {fi});
    EXPECT_EQ(Submit(request), NLP_RC_NOT_FOUND);
    EXPECT_EQ(g_analyseCalls, 1) << "a mixed-case word is not retried";
    Words walked({"walked"});
    // The engine has no analysis of "walked", so the answer has to come from the second dictionary
    // in the list.
    request = Request(NLP_FN_LOOKUP, walked, {fi, sample_});
    EXPECT_EQ(Submit(request), NLP_RC_OK) << "the walk goes on after an engine";
}

TEST_F(AnaEngineTest, RelatedEntriesOfTheEnginesBaseForms) {
    const uint8_t fi = OpenEngineDictionary();
    Words w({"talossa"});
    NlpRequest request = Request(NLP_FN_RELATED, w, {fi});
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    bool whole = false;
    const std::vector<RelatedRecord> records = ReadRelatedRecords(output_.data(), request.outputUsed, &whole);
    ASSERT_TRUE(whole);
    // The engine gives both "taloi" and "talo", but only "talo" has related entries, so the six
    // records are those of a single entry.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].payload, "talo") << "the base form's entry";
    EXPECT_EQ(records[3].payload, "koti");
}

// ---- The Chinese engine -------------------------------------------------------

const uint32_t kAttributes[] = {18, 22, 0, 5};
// Reports one segment whatever the word is. The 5 after the 0 in kAttributes is there to be
// ignored: if the list were read past its end, a third record would show up.
uint16_t FakeSegmenter(NlpSession&, DictSlot&, const uint8_t*, uint32_t, AnaZhSegments* out) {
    out->count = 1;
    out->attributes[0] = kAttributes;
    return NLP_RC_OK;
}
const uint8_t kRelatedWord[] = {0xC8, 0xCB};
// Gives one word by pointer and length. The bytes are static because the caller reads them after
// this function has returned.
uint16_t FakeRelated(NlpSession&, DictSlot&, const uint8_t*, uint32_t, AnaZhWord* words, uint32_t, uint32_t* count) {
    words[0] = AnaZhWord{kRelatedWord, 2};
    *count = 1;
    return NLP_RC_OK;
}

class AnaChineseTest : public AnaRoadsTest {
protected:
    // Differs from the dictionary of the Chinese number test by its engine section and by the
    // replaced open and close functions. With these, lookups go to the engine's segmenter and
    // related functions. The row for index 28 is set before Open, as in OpenEngineDictionary.
    uint8_t OpenChinese() {
        EngineOps ops = DicEngineOps(28);
        ops.open = FakeOpen;
        ops.close = FakeClose;
        DicSetEngineOpsForTest(28, ops);
        GrammarRecipe zh = JapaneseGrammar();
        zh.layout.languageIndex = 28;
        BuiltDictionary built = BuildGrammarDictionary(zh);
        AppendEngineSection(built);
        Put("zh.dic", built);
        OpenRecord record{};
        EXPECT_EQ(Open(PathOf("zh.dic"), &record), NLP_RC_OK);
        return record.handle;
    }
};

TEST_F(AnaChineseTest, SegmentsBecomeAttributeRecords) {
    const uint8_t zh = OpenChinese();
    // Opening the dictionary has to register the engine with the session; without these bits the
    // statuses below would not be about the engine.
    ASSERT_NE(Session().chineseEngineBits, 0);
    Words w({"\xC8\xCB"});
    NlpRequest request = CjkRequest(w, zh, 1381);
    EXPECT_EQ(Submit(request), NLP_RC_NOT_AVAILABLE) << "until the segmenter is installed";
    AnaSetChineseSegmenter(FakeSegmenter);
    request = CjkRequest(w, zh, 1381);
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    const AnalysisResult r = ReadAnalysisResult(output_.data(), request.outputUsed);
    ASSERT_EQ(r.records.size(), 2u) << "the value 0 ends the list";
    // Engine tags are padded with blanks to seven characters, unlike the "NN" read from the Korean
    // analyser.
    EXPECT_EQ(r.records[0].tag, "NN     ");
    EXPECT_EQ(r.records[0].reserved, 1);
    // Places count from 1: the value 18 stands first in kAttributes and gets key 1, the value 22
    // gets key 2.
    EXPECT_EQ(r.records[0].key, 1) << "the place of the value in its list";
    EXPECT_EQ(r.records[1].tag, "NUMJ   ");
    EXPECT_EQ(r.records[1].cls, 3);
    EXPECT_EQ(r.records[1].key, 2);
    EXPECT_EQ(r.records[1].forms, std::vector<std::string>{"\xC8\xCB"});
}

TEST_F(AnaChineseTest, RelatedWordsOfTheEngine) {
    const uint8_t zh = OpenChinese();
    Words w({"\xC8\xCB"});
    NlpRequest request = CjkRequest(w, zh, 1381);
    // CjkRequest builds a lookup, so the function is changed before the request is sent, here and
    // again for the second request.
    request.function = NLP_FN_RELATED;
    EXPECT_EQ(Submit(request), NLP_RC_NOTHING_FOUND) << "no related words";
    AnaSetChineseRelated(FakeRelated);
    request = CjkRequest(w, zh, 1381);
    request.function = NLP_FN_RELATED;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    bool whole = false;
    const std::vector<RelatedRecord> records = ReadRelatedRecords(output_.data(), request.outputUsed, &whole);
    std::string kinds;
    for (const RelatedRecord& rec : records) kinds += static_cast<char>('0' + rec.kind);
    EXPECT_EQ(kinds, "123744");
    // This is the kind 2 record, a single raw byte.
    EXPECT_EQ(records[1].payload, "\xFF");
}

// ---- User dictionaries --------------------------------------------------------

uint16_t AcceptImport(NlpSession&, const char*, int) { return NLP_RC_OK; }
// Both routes agree without doing anything, so a user dictionary opens and closes with no real
// import behind it. What it contains comes from FindKnown and StoredData instead.
uint16_t AcceptClose(NlpSession&, DictSlot&) { return NLP_RC_OK; }

// Codes of the one word the user dictionary knows; a test sets it before its request.
std::vector<uint8_t> g_known;
// Takes the place of the user dictionary's search. It compares the folded word, so "Car" finds the
// codes of "car". On a match it copies the word into the entry and sets the found bit with OR,
// leaving the other status bits alone; otherwise the engine stays untouched, which means not
// found. The lengths are compared first so that memcmp never reads beyond g_known.
void FindKnown(EngineRequest& request, DictSlot&) {
    WordEngine& e = *request.engine;
    if (e.length != g_known.size() || std::memcmp(e.folded, g_known.data(), e.length) != 0) return;
    std::memcpy(e.entry, e.folded, e.length);
    e.entryLength = e.length;
    e.statusWord |= kStFound;
}

AnaStoredData g_stored{};
uint16_t g_storedAnswer = NLP_RC_OK;
// Returns what the test has put in g_stored without looking at the word. Whether a word is found
// at all is therefore decided by FindKnown alone.
uint16_t StoredData(NlpSession&, DictSlot&, const uint8_t*, uint32_t, AnaStoredData* out) {
    *out = g_stored;
    return g_storedAnswer;
}

class AnaUserTest : public AnaRoadsTest {
protected:
    // The routes are installed before Open, since opening the user dictionary goes through them.
    // The stored data and its answer are globals that outlive a test, so each test starts with
    // them cleared.
    void SetUp() override {
        AnaRoadsTest::SetUp();
        DicUserDictRoutesForTest() = DicUserDictRoutes{AcceptImport, nullptr, AcceptClose};
        DicSetUserSearch(FindKnown);
        AnaSetStoredDataReader(StoredData);
        g_stored = AnaStoredData{};
        g_storedAnswer = NLP_RC_OK;
        OpenRecord record{};
        ASSERT_EQ(Open(PutBytes("user.add", "QAV v1.0 t4-\n"), &record), NLP_RC_OK);
        user_ = record.handle;
    }
    // Removes the search and the reader before the base class cleans up, so that later tests do
    // not find this dictionary's words.
    void TearDown() override {
        DicSetUserSearch(nullptr);
        AnaSetStoredDataReader(nullptr);
        AnaRoadsTest::TearDown();
    }
    uint8_t user_ = 0;
};

TEST_F(AnaUserTest, AReplacementFormRestartsTheWalkOnce) {
    g_known = Codes("wlk");
    // "wlk" is found in the user dictionary and names "walk". The walk begins again with "walk",
    // which FindKnown rejects and the sample dictionary answers with two records.
    g_stored.pairedWord = Codes("walk");
    Words w({"wlk"});
    NlpRequest request = Request(NLP_FN_LOOKUP, w, {user_, sample_});
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_EQ(ReadAnalysisResult(output_.data(), request.outputUsed).records.size(), 2u) << "walk: noun and verb";
    request = Request(NLP_FN_WORD_INFO, w, {user_, sample_});
    EXPECT_EQ(Submit(request), NLP_RC_OK);

    // Now the form found names itself. The first restart finds "wlk" again and is not followed by
    // a second one, so the request ends with no entry; without that limit it would never end.
    g_stored.pairedWord = Codes("wlk");
    request = Request(NLP_FN_LOOKUP, w, {user_, sample_});
    EXPECT_EQ(Submit(request), NLP_RC_NO_ENTRY) << "a form that leads back to itself restarts once";
    g_stored = AnaStoredData{};
    request = Request(NLP_FN_LOOKUP, w, {user_, sample_});
    EXPECT_EQ(Submit(request), NLP_RC_NO_ENTRY) << "no stored form";
}

TEST_F(AnaUserTest, RelatedListsStoredWithTheWord) {
    // The code 155 separates the words of the list. Without the separator both would come out as
    // one payload.
    g_known = Codes("car");
    g_stored.listField = {1, 21, 20, 15, 155, 13, 15, 20, 15, 18};  // auto, motor
    Words w({"Car"});
    NlpRequest request = Request(NLP_FN_RELATED, w, {user_});
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    bool whole = false;
    const std::vector<RelatedRecord> records = ReadRelatedRecords(output_.data(), request.outputUsed, &whole);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].payload, "Car");
    // Stored words keep their own case even though "Car" was asked, unlike the grammar's related
    // words, where "Big" gives "Large great".
    EXPECT_EQ(records[1].payload, "auto");
    EXPECT_EQ(records[2].payload, "motor");
    g_stored = AnaStoredData{};
    request = Request(NLP_FN_RELATED, w, {user_});
    EXPECT_EQ(Submit(request), NLP_RC_NO_ENTRY);
    // The record with the word itself must not be left behind when no list follows, so both the
    // used length and the count are 0.
    EXPECT_EQ(request.outputUsed, 0u);
    EXPECT_EQ(request.count, 0u);
}

TEST_F(AnaUserTest, WordInformationItemsOfAUserDictionary) {
    // Digits are coded from 64 up, so 65 and 66 read 12, and 155 separates the items. The item "0"
    // gives no entry, which leaves two of the three.
    g_stored.secondList = {65, 66, 155, 64, 155, 71};  // "12", "0", "7"
    DictSlot& slot = Slot(user_);
    slot.flags |= 0x20;
    const std::vector<uint8_t> word = Codes("word");
    ASSERT_EQ(AnaGetWordInfo(Session(), slot, word.data(), static_cast<uint32_t>(word.size()), nullptr, nullptr),
              NLP_RC_OK);
    // The list is kept in the session, so it has to be read from the same session after
    // AnaGetWordInfo has filled it.
    const WordInfoView list = AnaWordInfoList(Session());
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.items[0]->tagNumber, 12);
    EXPECT_EQ(list.items[1]->tagNumber, 7);
    // The item is digits only; with no letter after the number, as there is in "12N", the part of
    // speech is 0.
    EXPECT_EQ(list.items[1]->partOfSpeech, 0);
}

// ---- Stems, arcs, alternatives, spelling rules --------------------------------

TEST_F(AnaRoadsTest, StemsOfATextPosition) {
    const uint8_t ja = OpenGrammar("ja.dic", JapaneseGrammar());
    Words probe({kNihon});
    NlpRequest select = CjkRequest(probe, ja, 932);
    // AnaGetStems takes no code page but works with the session's current one. This lookup is sent
    // only to make 932 current; its status does not matter, and the next line checks the effect.
    Submit(select);
    ASSERT_EQ(Session().currentCodePage->codePage, 932u);
    const std::string text = FullWidth("catalogue");
    AnaStem stems[kAnaMaxStems];
    uint32_t count = 0;
    ASSERT_EQ(AnaGetStems(Session(), ja, reinterpret_cast<const uint8_t*>(text.data()),
                          static_cast<uint32_t>(text.size()), &count, stems),
              NLP_RC_OK);
    ASSERT_EQ(count, 2u);
    std::vector<uint32_t> lengths = {stems[0].length, stems[1].length};
    // The order of the stems is not part of what is tested, so the lengths are sorted before they
    // are compared.
    std::sort(lengths.begin(), lengths.end());
    // Both stems are prefixes of "catalogue", which is no entry itself: 3 letters make 6 bytes and
    // 7 letters make 14.
    EXPECT_EQ(lengths, (std::vector<uint32_t>{6, 14})) << "cat and catalog, in bytes";
    EXPECT_EQ(Session().currentCodePage->codePage, 932u) << "back on the caller's code page";
    const std::string dog = FullWidth("dog");
    EXPECT_EQ(AnaGetStems(Session(), ja, reinterpret_cast<const uint8_t*>(dog.data()),
                          static_cast<uint32_t>(dog.size()), &count, stems),
              NLP_RC_NOT_FOUND);
}

struct Arc {
    uint32_t position{};
    uint32_t length{};
    uint32_t category{};
};
std::vector<Arc> g_arcs;
uint32_t g_codePageAtArc = 0;
// Acts as the lattice and keeps the arcs in the order they arrive. Its first argument is the
// second member of AnaLattice, null in these tests. Returning OK tells the caller the arc was
// accepted.
uint16_t AddArc(void*, uint32_t position, uint32_t length, uint32_t category, NlpSession& session) {
    g_arcs.push_back(Arc{position, length, category});
    g_codePageAtArc = session.currentCodePage->codePage;
    return NLP_RC_OK;
}

TEST_F(AnaRoadsTest, StemArcsOfTagNumbersUpTo50) {
    const uint8_t ja = OpenGrammar("ja.dic", JapaneseGrammar());
    Words probe({kNihon});
    NlpRequest select = CjkRequest(probe, ja, 932);
    Submit(select);
    const std::string text = "\x82\xA0" + kNihon;  // a kana, then 日本
    g_arcs.clear();
    ASSERT_EQ(AnaAddStemArcs(Session(), ja, reinterpret_cast<const uint8_t*>(text.data()), 2,
                             static_cast<uint32_t>(text.size()), AnaLattice{AddArc, nullptr}),
              NLP_RC_OK);
    ASSERT_EQ(g_arcs.size(), 1u) << "tag number 60 adds no arc";
    // The call takes its start and length in bytes, but arcs count characters: byte 2 is position
    // 1, after one two-byte kana, and the 4 bytes of the word give length 2.
    EXPECT_EQ(g_arcs[0].position, 1u);
    EXPECT_EQ(g_arcs[0].length, 2u);
    EXPECT_EQ(g_arcs[0].category, 12u);
    g_arcs.clear();
    // Byte 0 is the kana, where no stem begins. AnaGetStems answers such a place with not found,
    // while this function returns OK and adds nothing.
    EXPECT_EQ(AnaAddStemArcs(Session(), ja, reinterpret_cast<const uint8_t*>(text.data()), 0,
                             static_cast<uint32_t>(text.size()), AnaLattice{AddArc, nullptr}),
              NLP_RC_OK)
        << "nothing found counts as done";
    EXPECT_TRUE(g_arcs.empty());
}

TEST_F(AnaRoadsTest, AlternativesOfAWordFoundInTwoDictionaries) {
    DictRecipe plain;
    plain.languageIndex = 1;
    plain.words = {{"walk", {}}, {"Polish", {}}, {"polish", {}}};
    const uint8_t words = OpenBuilt("plain.dic", plain);
    // The request only carries the code page and the dictionaries to search; the word is handed to
    // AnaCollectAlternatives as a separate argument.
    NlpRequest request = MakeRequest(NLP_FN_LOOKUP, handle_);
    request.codePage = 850;
    request.dictCount = 2;
    request.dicts[0] = sample_;
    request.dicts[1] = words;
    AnaStringList list;
    const std::string walk = "walk";
    EXPECT_EQ(AnaCollectAlternatives(Session(), request, reinterpret_cast<const uint8_t*>(walk.data()), 4, &list),
              NLP_RC_OK);
    EXPECT_EQ(list.count, 1u) << "one spelling, once";
    const std::string polish = "POLISH";
    AnaCollectAlternatives(Session(), request, reinterpret_cast<const uint8_t*>(polish.data()), 6, &list);
    // The same list is used for both calls and held one entry before this one. A count of 2 and
    // not 3 shows that each call starts the list afresh.
    EXPECT_EQ(list.count, 2u) << "Polish and polish";
}

std::string g_attached;
// Copies the text into g_attached, so the check does not depend on how long the caller's buffer
// lives.
uint16_t Attach(NlpSession&, void*, const uint8_t* text, uint32_t length) {
    g_attached.assign(reinterpret_cast<const char*>(text), length);
    return NLP_RC_OK;
}

TEST_F(AnaRoadsTest, SpellingRulesAttachTheChangedForm) {
    NlpRequest request = MakeRequest(NLP_FN_PROOF, handle_);
    request.codePage = 850;
    request.dictCount = 1;
    request.dicts[0] = sample_;
    int slot = 0;
    // Each pair holds a word and the form to be attached. "Colour" shows that the capital survives
    // the change; the empty string for "walk" means that no rule applies and nothing is attached,
    // still with status OK.
    for (const auto& [word, changed] : {std::pair<std::string, std::string>{"colour", "color"}, {"Colour", "Color"},
                                       {"walk", ""}}) {
        // Cleared every time, otherwise "walk" would be compared with the form left over from
        // "Colour".
        g_attached.clear();
        EXPECT_EQ(AnaApplySpellingRules(Session(), request, reinterpret_cast<const uint8_t*>(word.data()),
                                        static_cast<uint32_t>(word.size()), Attach, &slot),
                  NLP_RC_OK);
        EXPECT_EQ(g_attached, changed) << word;
    }
    DictRecipe plain;
    plain.words = {{"colour", {}}};
    // The word is the one that was changed above, but this dictionary has no rules. The status
    // stays OK, so only the empty g_attached shows that nothing happened.
    request.dicts[0] = OpenBuilt("plain.dic", plain);
    g_attached.clear();
    const std::string colour = "colour";
    EXPECT_EQ(AnaApplySpellingRules(Session(), request, reinterpret_cast<const uint8_t*>(colour.data()), 6, Attach,
                                    &slot),
              NLP_RC_OK)
        << "no V1.0 section";
    EXPECT_TRUE(g_attached.empty());
}

}  // namespace
}  // namespace nlp::test
