// Suggestion (NLP_FN_SUGGEST and NLP_FN_SUGGEST_EX) through NlpEntry
// against small built dictionaries: the ranked candidates and their output
// groups, the echo and the case of the input, the letter distances copied
// to the request, the statuses of words without candidates, of refused
// options and of full output areas, the first-letter alternates, the case
// check, the split suggestions of German compounds, the Italian accent
// written as an apostrophe, the stem mode's prefix candidates and the
// bounded distance and alignment behind the ranking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/lookup.h"
#include "dict/operations.h"
#include "dict/suggest.h"
#include "dict_fixture.h"
#include "lookup_test_support.h"
#include "support/zh_image_writer.h"
#include "text/codepage.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// What a suggestion wrote: the echo and the groups of records.
struct Group {
    uint8_t handle = 0;
    uint16_t language = 0;  // split group: the split language's id
    uint8_t split = 0;
    std::vector<std::string> words;
};
struct Answer {
    uint16_t status = 0;
    uint16_t count = 0;
    uint16_t used = 0;
    std::string echo;
    std::vector<Group> groups;
    NlpRequest request{};

    const std::vector<std::string>& First() const {
        static const std::vector<std::string> kNone;
        return groups.empty() ? kNone : groups[0].words;
    }
};

class SuggestTest : public DictTest {
protected:

    uint8_t OpenEnglish(uint8_t marker = 0, bool caseSection = false) {
        DictRecipe recipe;
        recipe.marker = marker;
        recipe.caseSection = caseSection;
        recipe.words = {{"apple", {}},   {"cat", {}},      {"cattle", {}},  {"dog", {}},   {"dot", {}},
                        {"football", {}}, {"house", {}},   {"McDonald", {}}, {"Paris", {}}, {"paris", {}},
                        {"unit", {}},    {"walk", {"walks", "walked", "walking"}}};
        return OpenBuilt("en.dic", recipe);
    }

    Answer Suggest(const std::string& word, std::vector<uint8_t> dicts, uint16_t function = NLP_FN_SUGGEST,
                   uint16_t size = sizeof buffer_, uint16_t optionWord = 0) {
        text_ = word;
        NlpWordRecord record{};
        record.text = text_.c_str();
        record.length = static_cast<uint16_t>(text_.size());
        record.following = static_cast<uint8_t>(following_);
        std::memset(buffer_, 0xEE, sizeof buffer_);
        NlpRequest r = WordListRequest(function, handle_, &record, 1, dicts, codePage_, 0);
        r.output = buffer_;
        r.outputSize = size;
        r.suggestOptions = optionWord;
        if (splits_) r.suggestOption1 = r.suggestOption2 = 1;  // option 1: split suggestions
        Answer a;
        a.status = Submit(r);
        a.count = r.count;
        a.used = r.outputUsed;
        a.request = r;
        if (a.status != NLP_RC_OK || a.used == 0) return a;
        const uint8_t* p = buffer_;
        const uint8_t* end = buffer_ + a.used;
        a.echo.assign(reinterpret_cast<const char*>(p + 1), p[0]);
        p += 1 + p[0];
        while (p + 5 <= end) {
            Group g;
            g.handle = p[0];
            g.language = get16le(p + 1);
            g.split = p[3];
            const uint8_t n = p[4];
            p += 5;
            for (uint8_t k = 0; k < n && p < end; ++k) {
                g.words.emplace_back(reinterpret_cast<const char*>(p + 1), p[0]);
                p += 1 + p[0];
            }
            a.groups.push_back(g);
        }
        EXPECT_EQ(p, end) << "the groups fill the used size";
        EXPECT_EQ(*end, 0) << "the output ends with a zero byte";
        return a;
    }

    std::string text_;
    uint8_t buffer_[512] = {};
    bool splits_ = false;
    char following_ = ' ';
    uint16_t codePage_ = 850;
};

TEST_F(SuggestTest, MisspeltWordsGetTheirCorrectionFirst) {
    const uint8_t en = OpenEnglish();
    struct Case {
        const char* word{};
        const char* first{};
    } cases[] = {
        {"dgo", "dog"},            // neighbours exchanged
        {"aple", "apple"},         // a letter missing
        {"applle", "apple"},       // a letter more
        {"footbal", "football"},   // the last letter missing
        {"fotball", "football"},
        {"huose", "house"},
        {"awlk", "walk"},          // the first two letters exchanged
        {"walkng", "walking"},     // a form of an ending list
        {"unti", "unit"},
    };
    for (const Case& c : cases) {
        const Answer a = Suggest(c.word, {en});
        ASSERT_EQ(a.status, NLP_RC_OK) << c.word;
        EXPECT_EQ(a.echo, c.word);
        ASSERT_EQ(a.groups.size(), 1u) << c.word;
        EXPECT_EQ(a.groups[0].handle, en);
        ASSERT_FALSE(a.First().empty()) << c.word;
        EXPECT_EQ(a.First()[0], c.first) << c.word;
        EXPECT_EQ(a.count, a.First().size()) << "the echo is not counted";
        EXPECT_EQ(a.request.stopHandle, en);
    }
}

TEST_F(SuggestTest, DgoRecordAndLetterDistances) {
    const uint8_t en = OpenEnglish();
    const Answer a = Suggest("dgo", {en});
    ASSERT_EQ(a.status, NLP_RC_OK);
    // echo, header, then "dog" first.
    const uint8_t expected[] = {3, 'd', 'g', 'o', en, 0, 0, 0, static_cast<uint8_t>(a.count), 3, 'd', 'o', 'g'};
    EXPECT_EQ(std::memcmp(buffer_, expected, sizeof expected), 0);
    EXPECT_EQ(get32le(buffer_ + a.used), 0u) << "a zero u32 after the used bytes";
    for (uint16_t d : a.request.candidateDistance) EXPECT_EQ(d, 0) << "no letter distance outside code 0x400";
}

// A word request that fails on its dictionary list reports nothing of the
// request before it: no used bytes beyond its own (empty) output, no count.
TEST_F(SuggestTest, AFailedDictionaryListReportsNothingOfTheLastRequest) {
    const uint8_t en = OpenEnglish();
    const Answer before = Suggest("dgo", {en});
    ASSERT_EQ(before.status, NLP_RC_OK);
    ASSERT_GT(before.used, 8);
    for (uint16_t function : {NLP_FN_SUGGEST, NLP_FN_SUGGEST_EX, NLP_FN_HYPHENATE, NLP_FN_DEHYPHENATE,
                              NLP_FN_DECOMPOSE}) {
        const Answer a = Suggest("dog", {static_cast<uint8_t>(en + 5)}, function, 8);
        EXPECT_EQ(a.status, NLP_RC_BAD_DICT) << function;
        EXPECT_EQ(a.request.outputUsed, 0u) << function;
        EXPECT_EQ(a.request.count, 0u) << function;
    }
}

TEST_F(SuggestTest, KnownWordIsAmongItsCandidates) {
    const uint8_t en = OpenEnglish();
    const Answer a = Suggest("house", {en});
    ASSERT_EQ(a.status, NLP_RC_OK);
    ASSERT_FALSE(a.First().empty());
    EXPECT_EQ(a.First()[0], "house");
}

TEST_F(SuggestTest, WordsWithoutCandidatesAnswerNoEntry) {
    const uint8_t en = OpenEnglish();
    for (const char* word : {"zzyzx", "qqqqqqqq", "x"}) {
        const Answer a = Suggest(word, {en});
        EXPECT_EQ(a.status, NLP_RC_NO_ENTRY) << word;
        EXPECT_EQ(a.count, 0) << word;
    }
    EXPECT_EQ(Suggest("x", {en}).used, 0) << "a one-code word writes nothing";
}

TEST_F(SuggestTest, CaseOfTheInputIsKept) {
    const uint8_t en = OpenEnglish();
    struct Case {
        const char* word{};
        const char* echo{};
        const char* first{};
    } cases[] = {
        {"Dgo", "Dgo", "Dog"},
        {"DGO", "DGO", "DOG"},
        {"mcdonlad", "mcdonlad", "McDonald"},  // an entry in mixed case keeps its own case
        {"Huose", "Huose", "House"},
    };
    for (const Case& c : cases) {
        const Answer a = Suggest(c.word, {en});
        ASSERT_EQ(a.status, NLP_RC_OK) << c.word;
        EXPECT_EQ(a.echo, c.echo);
        ASSERT_FALSE(a.First().empty()) << c.word;
        EXPECT_EQ(a.First()[0], c.first) << c.word;
    }
}

TEST_F(SuggestTest, CandidatesEqualAfterCaseMappingAreWrittenOnce) {
    const uint8_t en = OpenEnglish();
    const Answer a = Suggest("PARSI", {en});
    ASSERT_EQ(a.status, NLP_RC_OK);
    int paris = 0;
    for (const std::string& w : a.First()) paris += w == "PARIS" ? 1 : 0;
    EXPECT_EQ(paris, 1) << "\"Paris\" and \"paris\" both become PARIS";
    EXPECT_EQ(a.count, a.First().size());
}

TEST_F(SuggestTest, RequestErrors) {
    const uint8_t en = OpenEnglish();
    const uint8_t en2 = OpenBuilt("en2.dic", [] {
        DictRecipe r;
        r.words = {{"dog", {}}};
        return r;
    }());
    EXPECT_EQ(Suggest("dgo", {en, en2}, NLP_FN_SUGGEST_EX).status, NLP_RC_BAD_DICT_COUNT);
    EXPECT_EQ(Suggest("dgo", {}).status, NLP_RC_BAD_DICT_COUNT);
    EXPECT_EQ(Suggest("zzyzx", {en}, NLP_FN_SUGGEST, 15).status, NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(Suggest("zzyzx", {en}, NLP_FN_SUGGEST, 16).status, NLP_RC_NO_ENTRY) << "16 bytes are accepted";
    EXPECT_EQ(Suggest("footbal", {en}, NLP_FN_SUGGEST, 18).status, NLP_RC_BUFFER_TOO_SMALL)
        << "no room for the first candidate";
    EXPECT_EQ(Suggest("dgo", {21}).status, NLP_RC_BAD_DICT);
    // Two dictionaries: one group each, "dog" in both.
    const Answer both = Suggest("dgo", {en, en2});
    ASSERT_EQ(both.status, NLP_RC_OK);
    ASSERT_EQ(both.groups.size(), 2u);
    EXPECT_EQ(both.groups[1].handle, en2);
    EXPECT_EQ(both.groups[1].words, std::vector<std::string>{"dog"});
}

// A case mode (request byte 0xc4 set, 0xc3 clear, the mode at 0x118) serves
// compound languages only and sets the case of each result's first letter.
TEST_F(SuggestTest, CaseModeServesCompoundLanguagesOnly) {
    const uint8_t en = OpenEnglish();
    DictRecipe recipe;
    recipe.languageIndex = lang::kGerman;
    recipe.words = {{"Haus", {}}, {"haus", {}}, {"maus", {}}};
    const uint8_t de = OpenBuilt("de.dic", recipe);
    auto withMode = [&](const char* word, uint8_t dict, uint8_t mode) {
        text_ = word;
        NlpWordRecord record{};
        record.text = text_.c_str();
        record.length = static_cast<uint16_t>(text_.size());
        record.following = ' ';
        NlpRequest r = WordListRequest(NLP_FN_SUGGEST, handle_, &record, 1, {dict}, 850, 0);
        r.output = buffer_;
        r.outputSize = sizeof buffer_;
        r.suggestOption2 = 1;
        r.suggestOption3 = mode;
        return Submit(r);
    };
    EXPECT_EQ(withMode("dgo", en, 1), NLP_RC_NO_ENTRY) << "no compound language listed";
    ASSERT_EQ(withMode("Hasu", de, 1), NLP_RC_OK);
    // echo "Hasu", header, then the candidates with a capital first letter.
    ASSERT_GT(buffer_[5 + 4], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer_ + 5 + 5 + 1), buffer_[10]), "Haus");
    ASSERT_EQ(withMode("hasu", de, 1), NLP_RC_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer_ + 5 + 5 + 1), buffer_[10]), "haus")
        << "case mode 1 lower-cases the first letter of a lower-case input";
}

TEST_F(SuggestTest, FirstLetterAlternatesWidenTheSearch) {
    DictRecipe recipe;
    recipe.words = {{"cat", {}}, {"coat", {}}, {"kite", {}}};
    const uint8_t plain = OpenBuilt("plain.dic", recipe);
    recipe.firstLetterAlternates = {"kc", "ck"};
    const uint8_t alternates = OpenBuilt("alt.dic", recipe);
    const Answer without = Suggest("kat", {plain});
    const Answer with = Suggest("kat", {alternates});
    for (const std::string& w : without.First()) EXPECT_NE(w, "cat");
    ASSERT_EQ(with.status, NLP_RC_OK);
    ASSERT_FALSE(with.First().empty());
    EXPECT_EQ(with.First()[0], "cat");
}

TEST_F(SuggestTest, FirstLetterSlipsTheAlternatesLeaveOutAreRecovered) {
    DictRecipe recipe;
    recipe.words = {{"apple", {}}, {"banana", {}}, {"cattle", {}}, {"dog", {}}, {"dot", {}},
                    {"horse", {}}, {"house", {}},  {"mouse", {}}};
    // No letter names h as its alternate.
    recipe.firstLetterAlternates = {"hab", "jab", "xab", "oab", "mab"};
    const uint8_t en = OpenBuilt("slips.dic", recipe);
    struct Slip {
        const char* word{};
        const char* intended{};
    } slips[] = {
        {"jouse", "house"},   // another letter for the first
        {"xhouse", "house"},  // a letter typed before the word
        {"ouse", "house"},    // the first letter left out
        {"Jouse", "House"},   // the case of the input is kept
        {"Ouse", "House"},
        {"XHOUSE", "HOUSE"},
    };
    for (const Slip& slip : slips) {
        const Answer a = Suggest(slip.word, {en});
        ASSERT_EQ(a.status, NLP_RC_OK) << slip.word;
        EXPECT_NE(std::find(a.First().begin(), a.First().end(), slip.intended), a.First().end()) << slip.word;
    }
    // Misspellings that are no first-letter slip of a word get what they
    // got before the slips were tried.
    struct Other {
        const char* word{};
        std::vector<std::string> candidates;
    } others[] = {
        {"huose", {"house", "horse"}}, {"hosue", {"house", "horse"}}, {"horsse", {"horse", "house"}},
        {"mosue", {"mouse"}},          {"dgo", {"dog", "dot"}},        {"aple", {"apple"}},
        {"cattel", {"cattle"}},        {"bananna", {"banana"}},
    };
    for (const Other& other : others) {
        EXPECT_EQ(Suggest(other.word, {en}).First(), other.candidates) << other.word;
    }
}

// An early stop of the candidate mode (a strong candidate found under one
// alternate) leaves the later alternates' entries unread: those are looked
// up as slips of the first letter like every other letter.
TEST_F(SuggestTest, AlternatesAnEarlyStopLeftUnreadAreLookedUpAsSlips) {
    DictRecipe recipe;
    recipe.words = {{"podium", {}}, {"sodium", {}}};
    recipe.firstLetterAlternates = {"csp", "pcs", "scp"};
    const uint8_t en = OpenBuilt("early.dic", recipe);
    std::vector<std::string> first = Suggest("codium", {en}).First();
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"podium", "sodium"})) << "sodium stops the candidate mode before p";
}

// Candidates of equal score rank by how likely the edit between word and
// candidate is, not by their spelling: fewer edits, the first letter kept
// (or put for one of its alternates), the commoner edit, the commoner letter.
TEST_F(SuggestTest, EqualCandidatesRankByTheLikelierEdit) {
    DictRecipe recipe;
    recipe.words = {{"busted", {}}, {"liners", {}}, {"paniers", {}}, {"pilfers", {}}, {"pliers", {}},
                    {"rusted", {}}, {"tipple", {}}, {"triple", {}},  {"vested", {}},
                    // r is a frequent letter of these words, b a rare one
                    {"error", {}}, {"mirror", {}}, {"rarer", {}}, {"terror", {}}};
    recipe.firstLetterAlternates = {"vw", "bv", "rt"};
    const uint8_t en = OpenBuilt("ties.dic", recipe);
    recipe.firstLetterAlternates = {"vb", "bv", "rt"};
    const uint8_t withB = OpenBuilt("ties-b.dic", recipe);
    struct Case {
        const char* word{};
        uint8_t dict{};
        std::vector<std::string> first;  // the first candidates, in order
    } cases[] = {
        // one letter put for another: the first letter kept, then the commoner letter
        {"vusted", en, {"vested", "rusted", "busted"}},
        // b is an alternate of v here: it ranks with the kept first letter
        {"vusted", withB, {"vested", "busted", "rusted"}},
        // a double letter written twice before a letter too many elsewhere
        {"tripple", en, {"triple", "tipple"}},
        // one edit before two
        {"pliners", en, {"pliers", "liners"}},
    };
    for (const Case& c : cases) {
        const Answer a = Suggest(c.word, {c.dict});
        EXPECT_EQ(a.status, NLP_RC_OK) << c.word;
        const size_t n = std::min(a.First().size(), c.first.size());
        EXPECT_EQ(std::vector<std::string>(a.First().begin(), a.First().begin() + n), c.first) << c.word;
    }
}

TEST_F(SuggestTest, CaseClassesRejectCandidates) {
    DictRecipe recipe;
    recipe.caseSection = true;
    recipe.words = {{"house", {}, 0}, {"mouse", {}, 5}, {"mouser", {}, 0}};
    const uint8_t unchecked = OpenBuilt("nocase.dic", recipe);
    recipe.marker = 0x10;  // header byte 1: the case classes are checked
    const uint8_t checked = OpenBuilt("case.dic", recipe);
    auto has = [](const Answer& a, const char* word) {
        return std::find(a.First().begin(), a.First().end(), word) != a.First().end();
    };
    const Answer plain = Suggest("mousse", {unchecked});
    EXPECT_TRUE(has(plain, "mouse"));
    const Answer a = Suggest("mousse", {checked});
    ASSERT_EQ(a.status, NLP_RC_OK);
    EXPECT_FALSE(has(a, "mouse")) << "class 5 is rejected in case mode 0";
    EXPECT_TRUE(has(a, "mouser"));
    EXPECT_EQ(a.count, a.First().size()) << "a rejected candidate is not counted";
}

// NLP_FN_SUGGEST_EX serves user dictionaries only; this search stands in
// for one and offers every word of its list as a candidate.
std::vector<std::string> g_userWords;
void OfferUserWords(EngineRequest& request, DictSlot&) {
    WordEngine& e = *request.engine;
    if ((e.statusWord & kStCandidates) == 0 || e.sink.score == nullptr) return;
    for (const std::string& w : g_userWords) {
        const std::vector<uint8_t> codes = Codes(w);
        std::memcpy(e.entry, codes.data(), codes.size());
        e.entry[codes.size()] = 0;
        e.entryLength = static_cast<uint32_t>(codes.size());
        e.sink.score(request, e.sink.context);
    }
}

TEST_F(SuggestTest, ExtendedSuggestionCopiesLetterDistances) {
    const uint8_t en = OpenEnglish();
    EXPECT_EQ(Suggest("dgo", {en}, NLP_FN_SUGGEST_EX, sizeof buffer_, 3).status, NLP_RC_NOT_USER_DICT)
        << "a compiled dictionary cannot serve code 0x400";

    DictSlot& slot = Slot(en);
    const uint32_t kind = slot.kind;
    slot.kind = kKindAdb;
    DicSetUserSearch(OfferUserWords);
    g_userWords = {"dog", "god", "dose", "cog", "bog", "fog", "hog", "jog", "log", "nog", "tog", "dig", "dug",
                   "dag", "doe", "dot", "don", "doc", "dor", "dos", "dow", "dox"};
    const Answer a = Suggest("dgo", {en}, NLP_FN_SUGGEST_EX, sizeof buffer_, 1);
    DicSetUserSearch(nullptr);
    slot.kind = kind;
    ASSERT_EQ(a.status, NLP_RC_OK);
    ASSERT_FALSE(a.First().empty());
    EXPECT_EQ(a.First()[0], "dog");
    EXPECT_GT(a.First().size(), 6u) << "more than the 6 of code 2";
    EXPECT_LE(a.First().size(), 20u);
    for (const std::string& w : a.First()) EXPECT_NE(w, "dose") << "letter sets two apart exceed the option word 1";
    // The distances of the ranked list: 0 for dog and god (same letters), 1 for one letter changed.
    EXPECT_EQ(a.request.candidateDistance[0], 0);
    const std::vector<std::string> ranked = a.First();
    for (size_t k = 0; k < ranked.size(); ++k) {
        const std::string& w = ranked[k];
        const uint16_t expected = (w == "dog" || w == "god") ? 0 : 1;
        EXPECT_EQ(a.request.candidateDistance[k], expected) << w;
    }

    // A later request that fails before it suggests reports no distances of
    // this one.
    const Answer failed = Suggest("dgo", {21});
    EXPECT_EQ(failed.status, NLP_RC_BAD_DICT);
    for (uint16_t d : failed.request.candidateDistance) EXPECT_EQ(d, 0);
}

// ---- Split suggestions of German compounds (option 1) ------------------

class SplitSuggestTest : public SuggestTest {
protected:
    uint8_t OpenGerman() {
        DictRecipe recipe;
        recipe.languageIndex = lang::kGerman;
        recipe.words = {{"fenster", {}}, {"garten", {}}, {"haus", {}}, {"lampe", {}}, {"tisch", {}}};
        return OpenBuilt("de.dic", recipe);
    }

    // The split group of an answer (the last group, handle 0), or null.
    static const Group* SplitGroup(const Answer& a) {
        return !a.groups.empty() && a.groups.back().handle == 0 ? &a.groups.back() : nullptr;
    }
};

TEST_F(SplitSuggestTest, KnownPartsStayAndTheUnknownMiddleIsCorrected) {
    const uint8_t de = OpenGerman();
    splits_ = true;
    struct Case {
        const char* word{};
        const char* split{};
    } cases[] = {
        {"hausxyzgarten", "hausgarten"},      // a middle of three codes is dropped
        {"haustsichlampe", "haustischlampe"}, // a middle between two known parts corrected
        {"hausgartne", "hausgarten"},         // no known part at the end: the rest corrected
        {"gartnelampe", "gartenlampe"},       // no known part at the front
        {"Hausxyzgarten", "Hausgarten"},      // the results start as the word does
        {"hhausxyzgarten", "hausgarten"},     // a doubled first letter is dropped when nothing else helps
        {"fensterhausxy", "fensterhaus"},     // a short rest behind the known parts is dropped
        {"hausxy", "haus"},                   // the shortest word that is split
    };
    for (const Case& c : cases) {
        const Answer a = Suggest(c.word, {de});
        ASSERT_EQ(a.status, NLP_RC_OK) << c.word;
        EXPECT_EQ(a.echo, c.word);
        const Group* g = SplitGroup(a);
        ASSERT_NE(g, nullptr) << c.word;
        EXPECT_EQ(g->language, DicLanguageId(lang::kGerman));
        EXPECT_EQ(g->split, 0);
        ASSERT_FALSE(g->words.empty()) << c.word;
        EXPECT_EQ(g->words[0], c.split) << c.word;
        size_t total = 0;
        for (const Group& group : a.groups) total += group.words.size();
        EXPECT_EQ(a.count, total) << "the split records are counted";
    }
}

TEST_F(SplitSuggestTest, SplitsNeedOptionOneAGermanListAndAnUnknownWord) {
    const uint8_t de = OpenGerman();
    // Without option 1 the misspelt compound has no candidate at all.
    EXPECT_EQ(Suggest("hausxyzgarten", {de}).status, NLP_RC_NO_ENTRY);
    splits_ = true;
    // A compound of known parts is correct: nothing to write, and no 62.
    const Answer known = Suggest("haustisch", {de});
    EXPECT_EQ(known.status, NLP_RC_OK);
    EXPECT_EQ(known.count, 0);
    EXPECT_EQ(Suggest("haustisch", {de}).groups.size(), 0u);
    // Nothing of the word is known, or it is too short to split.
    EXPECT_EQ(Suggest("qwertzuiop", {de}).status, NLP_RC_NO_ENTRY);
    EXPECT_EQ(SplitGroup(Suggest("hausx", {de})), nullptr) << "a word of fewer than 6 codes";
    // A dictionary of another language has no split language.
    DictRecipe english;
    english.words = {{"garten", {}}, {"haus", {}}};
    const uint8_t en = OpenBuilt("en.dic", english);
    EXPECT_EQ(Suggest("hausxyzgarten", {en}).status, NLP_RC_NO_ENTRY);
}

TEST_F(SplitSuggestTest, SplitGroupFollowsTheDictionaryGroupsAndNeedsRoom) {
    const uint8_t de = OpenGerman();
    splits_ = true;
    // "gartne" also has its own dictionary candidate: the group of the
    // dictionary comes first, the split group last.
    const Answer a = Suggest("gartne", {de});
    ASSERT_EQ(a.status, NLP_RC_OK);
    ASSERT_GE(a.groups.size(), 1u);
    EXPECT_EQ(a.groups[0].handle, de);
    EXPECT_EQ(a.groups[0].words[0], "garten");
    // The split group's header does not fit behind the echo.
    EXPECT_EQ(Suggest("hausxyzgarten", {de}, NLP_FN_SUGGEST, 18).status, NLP_RC_BUFFER_TOO_SMALL);
}

// ---- Italian words that end in an apostrophe for their accent ----------

class ItalianSuggestTest : public SuggestTest {
protected:
    // The engine status of suggestion (which NlpEntry reports as 0 both
    // for a known word and for one with candidates).
    uint16_t EngineStatus(const std::string& word, uint8_t dict, char following) {
        NlpSession& session = Session();
        EXPECT_EQ(CpActivate(session, 850), NLP_RC_OK);
        text_ = word;
        NlpWordRecord record{};
        record.text = text_.c_str();
        record.length = static_cast<uint16_t>(text_.size());
        record.following = static_cast<uint8_t>(following);
        const uint8_t list[1] = {dict};
        EngineRequest& request =
            WrdSetupRequest(WRD_OP_SUGGEST, buffer_, sizeof buffer_, session.dicts, 1, list, session);
        request.words = &record;
        request.wordCount = 1;
        request.verifySwitch = 1;
        request.options = 0;
        request.paramA = 0;
        request.engine->optionBits &= ~kOptionSuggestEx;
        WrdRunOperation(request);
        return request.status;
    }
};

TEST_F(ItalianSuggestTest, ApostropheForTheAccentMakesTheAccentedWordTheInput) {
    DictRecipe recipe;
    recipe.languageIndex = lang::kItalian;
    recipe.words = {{"perla", {}}, {"però", {}}, {"virtù", {}}};
    const uint8_t it = OpenBuilt("it.dic", recipe);
    EXPECT_EQ(EngineStatus("pero", it, '\''), WRD_ST_FOUND) << "\"pero'\" is \"però\"";
    EXPECT_EQ(EngineStatus("virtu", it, '\''), WRD_ST_FOUND);
    EXPECT_EQ(EngineStatus("pero", it, ' '), WRD_ST_NOT_FOUND) << "without the apostrophe it is another word";
    EXPECT_EQ(EngineStatus("perl", it, '\''), WRD_ST_NOT_FOUND) << "a last code that is no vowel";
    EXPECT_EQ(EngineStatus("pera", it, '\''), WRD_ST_NOT_FOUND) << "\"perà\" differs in more than the accent";

    following_ = '\'';
    const Answer a = Suggest("pero", {it});
    ASSERT_EQ(a.status, NLP_RC_OK);
    ASSERT_FALSE(a.First().empty());
    EXPECT_EQ(a.First()[0], "per\x95") << "\"però\" in code page 850";
}

// Capitals of a suggestion written in capitals lose their accents in Greek
// (the Greek output table: ΣΠΙΤΙ for σπίτι, σ staying σ) and in French
// words after an elision (the second table: L'HOPITAL); a word with an
// initial capital keeps its accents.
TEST_F(SuggestTest, WordsInCapitalsAreWrittenThroughTheOutputTableOfTheirList) {
    DictRecipe greek;
    greek.languageIndex = lang::kGreek;
    greek.words = {{"σπίτι", {}}, {"σχολείο", {}}};
    const uint8_t el = OpenBuilt("el.dic", greek);
    DictRecipe french;
    french.languageIndex = lang::kFrench;
    french.words = {{"hôpital", {}}, {"hôtel", {}}};
    const uint8_t fr = OpenBuilt("fr.dic", french);
    const struct {
        uint16_t codePage;
        const char* charset;
        uint8_t dict;
        const char* word;
        const char* first;
    } cases[] = {
        {813, "ISO-8859-7", el, "ΣΠΙΤΥ", "ΣΠΙΤΙ"},
        {813, "ISO-8859-7", el, "Σπιτυ", "Σπίτι"},
        {813, "ISO-8859-7", el, "ΣΧΟΛΕΙΙΟ", "ΣΧΟΛΕΙΟ"},
        {850, "CP850", fr, "L'HOPITTAL", "HOPITAL"},
        {850, "CP850", fr, "L'Hopittal", "Hôpital"},
        {850, "CP850", fr, "HOPITTAL", "HÔPITAL"},  // no elision: the list keeps the accents
    };
    for (const auto& c : cases) {
        codePage_ = c.codePage;
        const Answer a = Suggest(Encode(c.word, c.charset), {c.dict});
        ASSERT_FALSE(a.First().empty()) << c.word;
        EXPECT_EQ(a.First()[0], Encode(c.first, c.charset)) << c.word;
    }
}

// ---- Prefix candidates of the stem mode --------------------------------

class StemCandidateTest : public LookupTest {};

TEST_F(StemCandidateTest, EntriesThatBeginTheWordAreCollectedOnce) {
    DictRecipe recipe;
    recipe.words = {{"cat", {}}, {"catalog", {}}, {"dog", {}}, {"walk", {"walks", "walked"}}};
    OpenBuilt(recipe);
    SuggestState& s = WrdSuggestState(Engine());
    auto collect = [&](const char* word, uint32_t modeBits) {
        s.lists[0].count = 0;
        Engine().aidCount = 0;
        SetWord(word, 0);
        Engine().modeWord |= kModeStem | modeBits;
        Engine().listIndex = 0;
        Engine().sink = CandidateSink{nullptr, WrdAddCandidate, nullptr};
        DicLookupWord(Engine().folded[0], Request());
        Engine().sink = CandidateSink{};
        const WordCandidate* records = nullptr;
        const uint32_t n = WrdCollectedCandidates(Engine(), &records);
        std::vector<std::string> words;
        for (uint32_t k = 0; k < n; ++k) words.push_back(Spelling(records[k].word, records[k].length));
        std::sort(words.begin(), words.end());
        return words;
    };
    // Every prefix of the word is collected, the ones after the first in a
    // block included.
    EXPECT_EQ(collect("catalogue", 0), (std::vector<std::string>{"cat", "catalog"}));
    EXPECT_EQ(collect("walked", 0), (std::vector<std::string>{"walk", "walked"}));
    EXPECT_TRUE(collect("dot", 0).empty());
    EXPECT_TRUE(collect("Catalogue", 0).empty()) << "compared as written outside the spelling aid";
    // The spelling aid's lookups compare folded and fill the aid list.
    EXPECT_TRUE(collect("Catalogue", kModeAid).empty());
    EXPECT_EQ(Engine().aidCount, 2);
}

// ---- The measures behind the ranking -----------------------------------

uint32_t Distance(const char* a, const char* b, uint32_t bound) {
    const std::vector<uint8_t> x = Codes(a), y = Codes(b);
    return WrdBoundedDistance(x.data(), static_cast<uint32_t>(x.size()), y.data(), static_cast<uint32_t>(y.size()),
                              bound);
}

TEST(SuggestMeasures, BoundedDistanceWithinAndBeyondItsBound) {
    struct Case {
        const char* a{};
        const char* b{};
        uint32_t bound{};
        uint32_t expected{};   // kAbove: any value above the bound
    } cases[] = {
        {"dog", "dog", 4, 0},   {"dgo", "dog", 4, 1},       {"dog", "dogs", 4, 1},   {"house", "huose", 4, 1},
        {"kitten", "sitting", 4, 3}, {"abcdef", "badcfe", 4, 3}, {"a", "abcdefgh", 4, 8},  // length difference above the bound
        {"football", "footbal", 1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Distance(c.a, c.b, c.bound), c.expected) << c.a << " / " << c.b;
    EXPECT_GT(Distance("abcdef", "fedcba", 2), 2u);
    EXPECT_GT(Distance("abcd", "wxyz", 3), 3u);
}

TEST(SuggestMeasures, LimitsGrowWithTheWordLength) {
    EXPECT_EQ(WrdSuggestLimits(0).tolerance, 0u);
    EXPECT_EQ(WrdSuggestLimits(3).maxDistance, 2u);
    EXPECT_EQ(WrdSuggestLimits(8).maxDistance, 3u);
    EXPECT_EQ(WrdSuggestLimits(14).tolerance, 3u);
    EXPECT_EQ(WrdSuggestLimits(26).tolerance, 5u);
    EXPECT_EQ(WrdSuggestLimits(64).maxDistance, 5u);
}

}  // namespace
}  // namespace nlp::test
