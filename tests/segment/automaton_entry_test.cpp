// Dictionaries with an automaton through NlpEntry: the open and close
// through the engine frame (work area, the session's Thai automaton slot,
// failures as 86), Thai runs of code page 874 cut into word tokens (read
// from the segment's bytes as the character scan reads them),
// verification of US English words with the capital retry, and the
// analyses of codes 17 and 5.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "ana_fixture.h"
#include "dict_fixture.h"
#include "segment/automaton.h"
#include "tokenise/scanner.h"
#include "tokenise/stream.h"
#include "support/automaton_writer.h"
#include "support/thai_text.h"
#include "tools/grammar_builder.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr uint8_t kUsEnglish = 1;
constexpr uint8_t kThai = 34;

// Thai words in TIS-620: ka (0xA1 0xD2), kha (0xA2 0xD2), and the two together.
const std::string kKa = "\xA1\xD2";
const std::string kKha = "\xA2\xD2";

class AutomatonEntryTest : public DictTest {
protected:
    // Opens a dictionary of `languageIndex` whose engine data is `section`;
    // answers the open's status and the handle.
    uint16_t OpenAutomaton(const std::string& name, uint8_t languageIndex, const std::vector<uint8_t>& section,
                           uint8_t* handle) {
        DictRecipe recipe;
        recipe.languageIndex = languageIndex;
        recipe.words = {{"zz", {}}};
        BuiltDictionary built = BuildDictionary(recipe);
        built.AppendEngineSection(section);
        Put(name, built);
        OpenRecord record{};
        const uint16_t status = Open(PathOf(name), &record);
        *handle = status == NLP_RC_OK ? record.handle : 0;
        return status;
    }
    uint8_t OpenThai(const std::string& name, const std::vector<std::string>& words) {
        std::vector<std::vector<uint8_t>> codes;
        for (const std::string& w : words) codes.push_back(ThaiCodes(w));
        uint8_t handle = 0;
        EXPECT_EQ(OpenAutomaton(name, kThai, WordAutomaton(codes, true).Write(), &handle), NLP_RC_OK);
        return handle;
    }
    uint8_t OpenEnglish(const std::string& name, const std::vector<std::string>& words, uint8_t index = kUsEnglish) {
        std::vector<std::vector<uint8_t>> codes;
        for (const std::string& w : words) codes.push_back(Codes(w));
        uint8_t handle = 0;
        EXPECT_EQ(OpenAutomaton(name, index, WordAutomaton(codes, false).Write(), &handle), NLP_RC_OK);
        return handle;
    }

    // The texts of the text tokens of `text` (code page 874, Thai), with
    // their trailing blanks, as `function` (0x101 or 0x103) gives them.
    std::vector<std::string> Tokens(const std::string& text, uint16_t function = NLP_FN_TOKENIZE) {
        std::vector<char> bytes(text.begin(), text.end());
        NlpWordRecord record{};
        record.text = bytes.data();
        record.length = static_cast<uint16_t>(bytes.size());
        record.kind = 1;
        std::vector<uint8_t> output(8192, 0);
        NlpRequest r = MakeRequest(function, handle_);
        r.codePage = 874;
        r.languageId = DicLanguageId(kThai);
        r.inputForm = NLP_FORM_TEXT;
        r.words = &record;
        r.wordCount = 1;
        r.output = output.data();
        r.outputSize = static_cast<uint32_t>(output.size());
        EXPECT_EQ(Submit(r), NLP_RC_END);
        std::vector<std::string> tokens;
        for (uint16_t t = r.chainId; t != 0 && tokens.size() < 100;) {
            uint16_t kind = 0;
            NlpGetTokenType(handle_, t, &kind);
            uint16_t next = 0;
            if (kind != NLP_TOK_KIND_TEXT) {
                if (NlpGetNextToken(handle_, t, &next) != NLP_RC_OK) break;
                t = next;
                continue;
            }
            char buffer[256] = {};
            NlpGetString(handle_, t, buffer, sizeof buffer, 255);
            uint16_t blanks = 0;
            NlpGetNumTrail(handle_, t, &blanks);
            tokens.push_back(std::string(buffer) + std::string(blanks, ' '));
            if (NlpGetNextToken(handle_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return tokens;
    }

    // The per-word statuses of verifying `texts` (code page 850).
    std::vector<uint16_t> Verify(const std::vector<std::string>& texts, uint8_t handle) {
        Words words(texts);
        NlpRequest r = WordListRequest(NLP_FN_VERIFY, handle_, words.records.data(),
                                       static_cast<uint16_t>(words.records.size()), {handle}, 850, 0);
        r.verifySwitch = 1;
        Submit(r);
        std::vector<uint16_t> statuses;
        for (const NlpWordRecord& w : words.records) statuses.push_back(w.status);
        return statuses;
    }
};

TEST_F(AutomatonEntryTest, TheLatestThaiAutomatonServesTheSessionUntilItCloses) {
    const uint8_t english = OpenEnglish("en.dic", {"cat"});
    EXPECT_NE(Session().autWorkArea, nullptr) << "the first automaton makes the work area";
    AutWorkArea* area = Session().autWorkArea;
    EXPECT_EQ(Session().automatonSlot, 0) << "a US English automaton does not serve Thai splitting";
    const uint8_t first = OpenThai("th1.dic", {kKa});
    EXPECT_EQ(Session().automatonSlot, first);
    const uint8_t second = OpenThai("th2.dic", {kKha});
    EXPECT_EQ(Session().automatonSlot, second);
    EXPECT_EQ(Session().autWorkArea, area) << "one work area per session";
    ASSERT_EQ(Close(second), NLP_RC_OK);
    EXPECT_EQ(Session().automatonSlot, first) << "the Thai automaton still open takes over";
    ASSERT_EQ(Close(english), NLP_RC_OK);
    EXPECT_EQ(Session().automatonSlot, first);
    ASSERT_EQ(Close(first), NLP_RC_OK);
    EXPECT_EQ(Session().automatonSlot, 0);
    EXPECT_EQ(Session().autWorkArea, area) << "the work area lives until the session closes";
}

TEST_F(AutomatonEntryTest, ASectionThatCannotOpenFailsTheOpenWith86) {
    uint8_t handle = 0;
    EXPECT_EQ(OpenAutomaton("bad.dic", kThai, MinimalAutomatonSection('8'), &handle), NLP_RC_INTERNAL);
    EXPECT_EQ(lastOpen_.errorLine, 549u);
    EXPECT_STREQ(lastOpen_.errorModule, "qomzdi0a");
    EXPECT_EQ(Slot(1).image, nullptr);
    EXPECT_EQ(Session().automatonSlot, 0);
    EXPECT_EQ(OpenAutomaton("minimal.dic", kUsEnglish, MinimalAutomatonSection(), &handle), NLP_RC_OK);
}

TEST_F(AutomatonEntryTest, ThaiRunsBecomeTheWordsOfTheirSplitWithFewestWords) {
    OpenThai("th.dic", {kKa, kKha, kKa + kKha});
    const std::vector<std::string> expected = {kKa + kKha, kKa + " ", kKha};
    EXPECT_EQ(Tokens(kKa + kKha + kKa + " " + kKha), expected);
    // A run without a word of the automaton anywhere stays whole.
    const std::string unknown = Tis620("ฃาฅา");
    EXPECT_EQ(Tokens(unknown), std::vector<std::string>{unknown});
}

// The words of the fixture cut a run only where a Thai character cluster
// begins; where no word begins, the clusters up to the next place where one
// does are one token, and the run is split on from there.
TEST_F(AutomatonEntryTest, ThaiRunsAreCutOnlyBetweenClustersAndGoOnAfterWhatNoWordCovers) {
    const std::vector<std::string> words = {"ปิด", "ไท", "เม", "อร", "ที่", "ไม่", "ใช้", "งาน", "กา", "ตั", "วไม่"};
    std::vector<std::string> tis;
    for (const std::string& w : words) tis.push_back(Tis620(w));
    OpenThai("th.dic", tis);
    const struct {
        const char* text;
        std::vector<const char*> tokens;
    } cases[] = {
        // เม|อร would cut before THANTHAKHAT: เมอร์ is one cluster, no word.
        {"ปิดไทเมอร์ที่ไม่ใช้งาน", {"ปิด", "ไท", "เมอร์", "ที่", "ไม่", "ใช้", "งาน"}},
        // ตั|วไม่ would leave MAI HAN-AKAT without its final consonant.
        {"ตัวไม่", {"ตัว", "ไม่"}},
        // Unknown stretches at the start, inside and at the end of a run.
        {"ฃาไม่", {"ฃา", "ไม่"}},
        {"ไม่ฃาฅีใช้", {"ไม่", "ฃาฅี", "ใช้"}},
        {"ใช้งานเฃ็ด", {"ใช้", "งาน", "เฃ็ด"}},
        // A character no word has (MAIYAMOK) is passed over with its cluster.
        {"กาๆไท", {"กา", "ๆ", "ไท"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        for (const char* t : c.tokens) expected.push_back(Tis620(t));
        EXPECT_EQ(Tokens(Tis620(c.text), NLP_FN_TOKENIZE_FULL), expected) << c.text;
    }
}

TEST_F(AutomatonEntryTest, WithoutAThaiAutomatonAThaiRunStaysOneToken) {
    OpenEnglish("en.dic", {"cat"});
    EXPECT_EQ(Tokens(kKa + kKha), std::vector<std::string>{kKa + kKha});
}

// Random lines of Thai words, letters and marks no word starts with, Latin
// letters, digits, blanks, punctuation, controls and NUL, in TIS-620 or
// UCS-2; some lines cut in two records at any character, most ended by a
// line-end marker.
struct ThaiLines {
    std::vector<std::string> texts;
    std::vector<NlpWordRecord> records;
    ThaiLines(uint16_t codePage, const std::vector<std::string>& words) {
        const std::vector<std::string> others = {Tis620("ฃ"), Tis620("่"), Tis620("์"), Tis620("ั"), Tis620("เ"),
                                                 Tis620("ๆ"), Tis620("๑"), "ab",        "Q",         "12",
                                                 " ",         "  ",        ".",         ",",         "-",
                                                 "(",         "\"",        "'",         "\t",        std::string(1, '\0')};
        std::mt19937 random(3131);
        std::vector<std::pair<std::string, uint8_t>> parts;
        for (int line = 0; line < 300; ++line) {
            std::string text;
            for (int n = static_cast<int>(random() % 12); n > 0; --n) {
                text += random() % 2 == 0 ? words[random() % words.size()] : others[random() % others.size()];
            }
            std::string bytes;
            for (unsigned char c : text) {
                const uint16_t unit = c >= 0xA1 ? static_cast<uint16_t>(0x0E00 + c - 0xA0) : c;
                if (codePage == NLP_CCSID_UCS2) bytes.push_back(static_cast<char>(unit >> 8));
                bytes.push_back(static_cast<char>(codePage == NLP_CCSID_UCS2 ? unit & 0xFF : c));
            }
            const size_t unit = codePage == NLP_CCSID_UCS2 ? 2 : 1;
            if (line % 3 == 1 && bytes.size() > unit) {
                const size_t cut = unit * (1 + random() % (bytes.size() / unit - 1));
                parts.emplace_back(bytes.substr(0, cut), NLP_SEGMENT_TEXT);
                parts.emplace_back(bytes.substr(cut), NLP_SEGMENT_TEXT);
            } else if (!bytes.empty()) {
                parts.emplace_back(bytes, NLP_SEGMENT_TEXT);
            }
            if (line % 5 != 4) parts.emplace_back("\n", 2);
        }
        texts.reserve(parts.size());
        for (const auto& [bytes, kind] : parts) {
            texts.push_back(bytes);
            NlpWordRecord record{};
            record.text = texts.back().data();
            record.length = static_cast<uint16_t>(bytes.size());
            record.kind = kind;
            records.push_back(record);
        }
    }
};

// The tokeniser reads Thai text straight from a segment's bytes where it
// can; what it hands the splitter and makes of its words must be what the
// character by character scan does, in every function, however the output
// is filled, in TIS-620 and UCS-2, and in text mode.
TEST_F(AutomatonEntryTest, ThaiTextCutFromTheSegmentsBytesAsByTheCharacterScan) {
    const std::vector<std::string> utf8 = {"ปิด", "ไท", "เม", "อร", "ที่", "ไม่", "ใช้", "งาน", "กา", "ตั", "วไม่"};
    std::vector<std::string> words;
    for (const std::string& w : utf8) words.push_back(Tis620(w));
    OpenThai("th.dic", words);
    for (uint16_t codePage : {uint16_t{874}, uint16_t{NLP_CCSID_UCS2}}) {
        ThaiLines lines(codePage, words);
        auto request = [&](uint16_t function, std::vector<uint8_t>& output) {
            NlpRequest r = MakeRequest(function, handle_);
            r.codePage = codePage;
            r.languageId = DicLanguageId(kThai);
            r.inputForm = NLP_FORM_TEXT;
            r.words = lines.records.data();
            r.wordCount = static_cast<uint16_t>(lines.records.size());
            r.output = output.data();
            r.outputSize = static_cast<uint32_t>(output.size());
            return r;
        };
        for (uint16_t function : {NLP_FN_TOKENIZE, NLP_FN_TOKENIZE_WORDS, NLP_FN_TOKENIZE_FULL, NLP_FN_TEXT_CONTINUE}) {
            for (uint32_t outputSize : {65536u, 16384u}) {
                std::vector<ChainToken> seen[2];
                uint32_t spansFromCuts[2] = {};
                for (int fast = 0; fast < 2; ++fast) {
                    TokUseFastScanForTest(fast == 1);
                    const uint32_t spansBefore = TokThaiCutsReadForTest();
                    std::vector<uint8_t> output(outputSize);
                    NlpRequest r = request(function, output);
                    for (int call = 0; call < 2000; ++call) {
                        const uint16_t status = Submit(r);
                        ASSERT_TRUE(status == NLP_RC_OK || status == NLP_RC_END || status == NLP_RC_FULL)
                            << status << ", function " << function << ", buffer " << outputSize;
                        if (function == NLP_FN_TEXT_CONTINUE) {
                            // The word records of the text mode.
                            const auto* found = reinterpret_cast<const NlpWordRecord*>(output.data());
                            for (uint32_t i = 0; i < r.count; ++i) {
                                seen[fast].push_back(ChainToken{0, found[i].groupFlags, found[i].length,
                                                               found[i].following, 0, 0,
                                                               reinterpret_cast<uintptr_t>(found[i].text)});
                            }
                        }
                        for (uint16_t t = function == NLP_FN_TEXT_CONTINUE ? 0 : r.chainId; t != 0;) {
                            seen[fast].push_back(ReadChainToken(handle_, t));
                            if (NlpGetNextToken(handle_, t, &t) != NLP_RC_OK) break;
                        }
                        if (r.moreToCome == 0) break;
                        r.continuation = 1;
                    }
                    spansFromCuts[fast] = TokThaiCutsReadForTest() - spansBefore;
                }
                TokUseFastScanForTest(true);
                EXPECT_GT(seen[0].size(), 1000u);
                // The token stream makes the Thai spans from the segment's
                // cuts, several a pass; the character scan never does.
                EXPECT_EQ(spansFromCuts[0], 0u);
                if (function != NLP_FN_TEXT_CONTINUE) {
                    EXPECT_GT(spansFromCuts[1], 300u) << "code page " << codePage << ", function " << function;
                }
                EXPECT_TRUE(seen[0] == seen[1])
                    << "code page " << codePage << ", function " << function << ", buffer " << outputSize;
            }
        }
    }
}

TEST_F(AutomatonEntryTest, UsEnglishVerifiesThroughItsAutomatonWithTheCapitalRetry) {
    const uint8_t english = OpenEnglish("en.dic", {"cat", "Paris"});
    const std::vector<std::string> words = {"cat", "Cat", "CAT", "cAt", "Paris", "PARIS", "paris", "zz", "cats"};
    const std::vector<uint16_t> expected = {NLP_RC_OK, NLP_RC_OK, NLP_RC_OK, NLP_RC_NOT_FOUND, NLP_RC_OK,
                                            NLP_RC_OK, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND};
    EXPECT_EQ(Verify(words, english), expected) << "the word list's own \"zz\" is not asked";

    const uint8_t thai = OpenEnglish("th.dic", {"cat"}, kThai);
    EXPECT_EQ(Verify({"cat", "Cat"}, thai), (std::vector<uint16_t>{NLP_RC_OK, NLP_RC_NOT_FOUND}))
        << "Thai automata have no capital retry";
}

// ---- Codes 17 and 5 through the automaton ----------------------------------------

// A grammatical dictionary whose automaton analyses "ab" twice (tag N with
// feature 0x31, tag V with feature 0x32); its word list relates "ab" to "ca".
class AutomatonLookupTest : public AnaTest {
protected:
    uint8_t OpenAnalysing(const std::string& name, uint8_t languageIndex) {
        GrammarRecipe r;
        r.layout.languageIndex = languageIndex;
        r.classes = {GrammarClass{"noun", "NN", 2}};
        r.paradigms = {GrammarParadigm{"plain", "noun", {{{0}}}}};
        r.words = {GrammarWord{"ab", {{"plain"}}}, GrammarWord{"ca", {{"plain"}}}};
        r.related = {GrammarRelated{"ab", "noun", {{GrammarRelatedItem{GrammarRelatedItem::kWord, "ca"}}}}};
        BuiltDictionary built = BuildGrammarDictionary(r);
        built.AppendEngineSection(AnalysisAutomaton().Write());
        return OpenGrammarBuilt(name, built);
    }
    uint8_t OpenGrammarBuilt(const std::string& name, const BuiltDictionary& built) {
        Put(name, built);
        OpenRecord record{};
        EXPECT_EQ(Open(PathOf(name), &record), NLP_RC_OK) << name;
        return record.handle;
    }
    uint16_t Analyse(uint16_t function, const std::string& word, uint8_t dict) {
        Words w({word});
        request_ = Request(function, w, {dict});
        return Submit(request_);
    }
    NlpRequest request_{};
};

TEST_F(AutomatonLookupTest, LookupGivesTheAutomatonsAnalyses) {
    const uint8_t en = OpenAnalysing("en.dic", kUsEnglish);
    const uint8_t th = OpenAnalysing("th.dic", kThai);
    const struct {
        const char* name;
        const char* word;
        uint8_t dict;
        uint16_t status;
    } cases[] = {
        {"the whole word", "ab", en, NLP_RC_OK},
        {"the analyses of its longest analysable start", "abc", en, NLP_RC_OK},
        {"capitals retried as the folded form", "AB", en, NLP_RC_OK},
        {"a word the automaton cannot start", "ca", en, NLP_RC_NOT_FOUND},
        {"Thai", "ab", th, NLP_RC_OK},
        {"Thai retries no capitals", "AB", th, NLP_RC_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Analyse(NLP_FN_LOOKUP, c.word, c.dict), c.status);
        if (c.status != NLP_RC_OK) continue;
        const AnalysisResult r = ReadAnalysisResult(output_.data(), request_.outputUsed);
        ASSERT_TRUE(r.whole);
        EXPECT_EQ(r.word, c.word);
        ASSERT_EQ(r.records.size(), 2u);
        for (const Analysis& a : r.records) {
            EXPECT_EQ(a.forms, std::vector<std::string>{"ab"});
            EXPECT_EQ(a.key, 1);
            ASSERT_EQ(a.values.size(), 1u);
        }
        EXPECT_EQ(r.records[0].values[0], std::string("\x32\0\0\0", 4)) << "the last analysis first";
        EXPECT_EQ(r.records[1].values[0], std::string("\x31\0\0\0", 4));
        if (c.dict == en) {
            EXPECT_EQ(r.records[0].cls, 255) << "US English has no classes";
        }
        EXPECT_EQ(request_.stopHandle, 1);
    }
}

// US English automata spell capitals as they are: a word in capitals is
// tried as written, then with an initial capital only, then folded. Where a
// form analyses whole it wins over the analyses of a start (CA of CATS);
// with no whole analysis the first start found stands, the word's own first.
TEST_F(AutomatonLookupTest, AFoldedFormThatAnalysesWholeWinsOverAStart) {
    std::vector<std::vector<uint8_t>> words;
    for (const char* w : {"AB", "CA", "Ca", "House", "ST", "abandonment", "cats", "house", "houses", "walks"}) {
        words.push_back(Codes(w));
    }
    DictRecipe recipe;
    recipe.languageIndex = kUsEnglish;
    recipe.marker = kDictMarkerGrammar;
    recipe.words = {{"zz", {}}};
    BuiltDictionary built = BuildDictionary(recipe);
    built.AppendEngineSection(WordAutomaton(words, false).Write());
    const uint8_t en = OpenGrammarBuilt("en.dic", built);
    const struct {
        const char* word;
        const char* form;
    } cases[] = {
        {"CATS", "cats"},   {"WALKS", "walks"}, {"ABANDONMENT", "abandonment"}, {"HOUSES", "houses"},
        {"Cats", "cats"},   {"cats", "cats"},   {"Walks", "walks"},             {"Houses", "houses"},
        {"CA", "CA"},       // whole as written
        {"CAB", "CA"},      // no form analyses whole: the word's own start (not Ca)
        {"HOUSEA", "House"},  // none of its own: the first start of its forms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_EQ(Analyse(NLP_FN_LOOKUP, c.word, en), NLP_RC_OK);
        const AnalysisResult r = ReadAnalysisResult(output_.data(), request_.outputUsed);
        ASSERT_TRUE(r.whole);
        EXPECT_EQ(r.word, c.word);
        ASSERT_EQ(r.records.size(), 1u);
        EXPECT_EQ(r.records[0].forms, std::vector<std::string>{c.form});
    }
}

TEST_F(AutomatonLookupTest, RelatedEntriesOfTheAutomatonsBaseForms) {
    const uint8_t en = OpenAnalysing("en.dic", kUsEnglish);
    ASSERT_EQ(Analyse(NLP_FN_RELATED, "ab", en), NLP_RC_OK);
    bool whole = false;
    const std::vector<RelatedRecord> records = ReadRelatedRecords(output_.data(), request_.outputUsed, &whole);
    ASSERT_TRUE(whole);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].payload, "ab") << "the base form's entry";
    bool related = false;
    for (const RelatedRecord& r : records) related = related || r.payload == "ca";
    EXPECT_TRUE(related);
    EXPECT_EQ(Analyse(NLP_FN_RELATED, "ca", en), NLP_RC_NOT_FOUND) << "the automaton knows no base form of it";
}

}  // namespace
}  // namespace nlp::test
