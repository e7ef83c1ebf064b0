// Hyphenation (NLP_FN_HYPHENATE) through NlpEntry against small built
// dictionaries with hyphenation sections: every point of a known word, the
// break chosen at a position, the break kinds and the spelling changes at a
// break (German ck and restored consonants, Dutch vowels and diaereses),
// the hyphenation rules of a dictionary (with the spelling changes each
// language makes at their breaks, and the limits of the rules), the second
// spelling of Dutch, Afrikaans and Swiss-German words, short and unknown
// words, and an output area too small for the result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/session.h"
#include "dict/dict_format.h"
#include "dict_fixture.h"
#include "text/codepage.h"
#include "tools/hyphen_sections.h"
#include "tools/rule_builder.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

struct Result {
    uint16_t status = 0;
    uint16_t wordStatus = 0;
    uint8_t first = 0;
    std::string text;  // the record's bytes
    uint32_t used = 0;
};

// A word hyphenated in one dictionary, and the answer it must get.
struct BreakCase {
    const char* word{};  // as Bytes spells it
    uint8_t handle{};
    uint16_t position{};  // 0: every break
    bool keepKinds{};
    uint16_t status{};
    uint8_t first{};
    const char* text{};
};

class HyphenateTest : public DictTest {
protected:
    uint8_t OpenWith(const std::string& name, const DictRecipe& recipe, const HyphenationRecipe& hyphens) {
        BuiltDictionary built = BuildDictionary(recipe);
        AddHyphenation(built, hyphens);
        Put(name, built);
        OpenRecord record{};
        EXPECT_EQ(Open(PathOf(name), &record), NLP_RC_OK) << name;
        return record.handle;
    }

    uint8_t OpenEnglish() {
        DictRecipe recipe;
        recipe.version = 23;
        recipe.words = {{"cat", {}}, {"computer", {}}, {"hyphenation", {}}, {"table", {}}, {"wonderful", {}},
                        {"understanding", {}}};
        HyphenationRecipe hyphens;
        hyphens.patterns = {"com|pu|ter", "hy|phen1a|tion", "ta|ble", "won|der2ful", "un|der|stand|ing"};
        hyphens.entriesPerBlock = 2;  // the entries spread over several data blocks
        return OpenWith("en.dic", recipe, hyphens);
    }

    Result Hyphenate(const std::string& word, uint8_t handle, uint16_t position = 0, bool keepKinds = false,
                     uint16_t window = 0, uint16_t size = sizeof output_) {
        return HyphenateIn(word, {handle}, position, keepKinds, false, window, size);
    }

    // The same over a list of dictionaries, optionally with the rules only.
    Result HyphenateIn(const std::string& word, const std::vector<uint8_t>& dicts, uint16_t position = 0,
                       bool keepKinds = false, bool rulesOnly = false, uint16_t window = 0,
                       uint16_t size = sizeof output_) {
        std::memset(output_, 0xEE, sizeof output_);
        NlpWordRecord record{};
        record.text = word.c_str();
        record.length = static_cast<uint16_t>(word.size());
        record.following = ' ';
        NlpRequest r = WordListRequest(NLP_FN_HYPHENATE, handle_, &record, 1, dicts, 850, 0);
        r.output = output_;
        r.outputSize = size;
        r.hyphenPosition = position;
        r.hyphenFlag1 = rulesOnly ? 1 : 0;
        r.hyphenFlag2 = keepKinds ? 1 : 0;
        r.hyphenParam = window;
        Result out;
        out.status = Submit(r);
        out.wordStatus = record.status;
        out.used = r.outputUsed;
        if (out.used >= 2) {
            out.first = output_[0];
            out.text.assign(reinterpret_cast<const char*>(output_ + 2), output_[1]);
            EXPECT_EQ(out.used, 2u + output_[1]) << word;
        }
        return out;
    }

    // Hyphenates the case's word and checks the status, the first break and
    // the text of the answer.
    void ExpectBreaks(const BreakCase& c) {
        const Result r = Hyphenate(Bytes(c.word), c.handle, c.position, c.keepKinds);
        const std::string label = std::string(c.word) + " in " + std::to_string(c.handle) + " at " +
                                  std::to_string(c.position) + (c.keepKinds ? " with kinds" : "");
        EXPECT_EQ(r.status, c.status) << label;
        EXPECT_EQ(r.first, c.first) << label;
        EXPECT_EQ(r.text, Bytes(c.text)) << label;
    }

    // The bytes of a spelling in the session's code page, with the hyphen
    // codes written as '~' (112), '=' (77), ',' (155) and '*' (206), and
    // the middle dot (62) as '.'.
    std::string Bytes(const std::string& spelling) {
        const uint8_t* table = Session().currentCodePage->fromInternal;
        std::string out;
        std::string letters;
        auto flush = [&] {
            for (uint8_t code : Codes(letters)) out += static_cast<char>(table[code]);
            letters.clear();
        };
        for (char c : spelling) {
            const uint8_t code = c == '~' ? 112 : c == '=' ? 77 : c == ',' ? 155 : c == '*' ? 206 : c == '.' ? 62 : 0;
            if (code == 0) {
                letters += c;
                continue;
            }
            flush();
            out += static_cast<char>(table[code]);
        }
        flush();
        return out;
    }

    uint8_t output_[64] = {};
};

TEST_F(HyphenateTest, KnownWordsGetEveryPointOrTheBreakAtThePosition) {
    const uint8_t h = OpenEnglish();
    struct Case {
        const char* word{};
        uint16_t position{};   // 1-based, 0 = every point
        bool keepKinds{};
        uint16_t status{};
        uint8_t first{};
        const char* text{};
    } cases[] = {
        {"computer", 0, false, NLP_RC_SPELLING_CHANGED, 0xFF, "com~pu~ter"},
        {"Computer", 0, false, NLP_RC_SPELLING_CHANGED, 0xFF, "Com~pu~ter"},
        {"COMPUTER", 0, false, NLP_RC_SPELLING_CHANGED, 0xFF, "COM~PU~TER"},
        {"understanding", 0, false, NLP_RC_SPELLING_CHANGED, 0xFF, "un~der~stand~ing"},
        {"hyphenation", 0, false, NLP_RC_SPELLING_CHANGED, 0xFF, "hy~phen~a~tion"},
        {"hyphenation", 0, true, NLP_RC_SPELLING_CHANGED, 0xFF, "hy~phen*a~tion"},
        {"wonderful", 0, true, NLP_RC_SPELLING_CHANGED, 0xFF, "won~der=ful"},
        {"table", 0, false, NLP_RC_SPELLING_CHANGED, 0xFF, "ta~ble"},
        {"computer", 6, false, NLP_RC_OK, 5, "computer"},       // at or before the position
        {"computer", 5, false, NLP_RC_OK, 3, "computer"},
        {"computer", 4, false, NLP_RC_OK, 3, "computer"},
        {"computer", 60, false, NLP_RC_OK, 5, "computer"},      // clamped to the length less 2
        {"computer", 2, false, NLP_RC_OK, 0, "computer"},       // no break 2 codes from the start
        {"table", 4, false, NLP_RC_OK, 2, "table"},
        {"cat", 0, false, NLP_RC_OK, 0, "cat"},                 // fewer than 5 codes: unchanged
        {"cat", 2, false, NLP_RC_OK, 0, "cat"},
        {"dgoes", 0, false, NLP_RC_NOT_FOUND, 0, ""},
    };
    for (const Case& c : cases) {
        const Result r = Hyphenate(c.word, h, c.position, c.keepKinds);
        EXPECT_EQ(r.status, c.status) << c.word << " at " << c.position;
        if (c.status == NLP_RC_NOT_FOUND) {
            EXPECT_EQ(r.used, 0u) << c.word;
            continue;
        }
        EXPECT_EQ(r.first, c.first) << c.word << " at " << c.position;
        EXPECT_EQ(r.text, Bytes(c.text)) << c.word << " at " << c.position;
    }
}

// The breaks of a word are its own after a word with more of them (the
// session keeps the lists from word to word).
TEST_F(HyphenateTest, AWordAfterOneWithMoreBreaksGetsItsOwn) {
    const uint8_t h = OpenEnglish();
    const Result table = Hyphenate("table", h);
    EXPECT_EQ(Hyphenate("understanding", h).status, NLP_RC_SPELLING_CHANGED);
    const Result again = Hyphenate("table", h);
    EXPECT_EQ(again.status, table.status);
    EXPECT_EQ(again.text, table.text);
    EXPECT_EQ(again.used, table.used);
}

TEST_F(HyphenateTest, TheWindowPrefersBreaksOfAHigherKind) {
    const uint8_t h = OpenEnglish();
    // "hy|phen1a|tion": the kind-1 break after 6 codes ranks above the plain
    // break after 7 that lies within the window of it.
    EXPECT_EQ(Hyphenate("hyphenation", h, 9, true, 1).first, 6);
    EXPECT_EQ(Hyphenate("hyphenation", h, 9, true, 1).status, NLP_RC_OK) << "kind 1 carries no spelling change here";
    EXPECT_EQ(Hyphenate("hyphenation", h, 9, true, 0).first, 7) << "outside the window the later break wins";
    EXPECT_EQ(Hyphenate("hyphenation", h, 9, false, 1).first, 7) << "without option 2 the window is not used";
    // A later break of a higher kind replaces the earlier one.
    EXPECT_EQ(Hyphenate("wonderful", h, 7, true, 3).first, 6);
}

TEST_F(HyphenateTest, SpellingChangesAreAppliedAtTheChosenBreak) {
    DictRecipe german;
    german.version = 23;
    german.languageIndex = 3;
    german.words = {{"schiffahrt", {}}, {"zucker", {}}};
    HyphenationRecipe germanBreaks;
    germanBreaks.languageIndex = 3;
    germanBreaks.patterns = {"schif3fahrt", "zuc|ker"};
    const uint8_t de = OpenWith("de.dic", german, germanBreaks);

    DictRecipe dutch;
    dutch.version = 23;
    dutch.languageIndex = 4;
    dutch.words = {{"cafeetje", {}}, {"omaatje", {}}, {"ideeen", {}}, {"kopje", {}}};
    HyphenationRecipe dutchBreaks;
    dutchBreaks.languageIndex = 4;
    dutchBreaks.patterns = {"cafe3etje", "oma3atje", "ide3een", "kop|je"};
    const uint8_t nl = OpenWith("nl.dic", dutch, dutchBreaks);

    const BreakCase cases[] = {
        {"schiffahrt", de, 0, false, NLP_RC_SPELLING_CHANGED, 0xFF, "schiff~fahrt"},
        {"schiffahrt", de, 0, true, NLP_RC_SPELLING_CHANGED, 0xFF, "schiff,fahrt"},
        {"Schiffahrt", de, 8, false, NLP_RC_SPELLING_CHANGED, 6, "Schifffahrt"},
        {"zucker", de, 0, false, NLP_RC_SPELLING_CHANGED, 0xFF, "zuk~ker"},
        {"zucker", de, 4, false, NLP_RC_SPELLING_CHANGED, 3, "zukker"},
        {"cafeetje", nl, 0, true, NLP_RC_SPELLING_CHANGED, 0xFF, "caf\xC3\xA9,tje"},
        {"cafeetje", nl, 6, false, NLP_RC_SPELLING_CHANGED, 4, "caf\xC3\xA9tje"},
        {"omaatje", nl, 5, false, NLP_RC_SPELLING_CHANGED, 3, "omatje"},
        {"ideeen", nl, 0, false, NLP_RC_SPELLING_CHANGED, 0xFF, "id\xC3\xA9~en"},
        {"kopje", nl, 4, false, NLP_RC_OK, 3, "kopje"},
        {"kopje", nl, 3, false, NLP_RC_OK, 0, "kopje"},
    };
    for (const BreakCase& c : cases) ExpectBreaks(c);
}

TEST_F(HyphenateTest, AnUnknownCompoundIsHyphenatedPartByPart) {
    DictRecipe german;
    german.version = 23;
    german.languageIndex = 3;
    german.words = {{"garten", {}}, {"haus", {}}, {"zimmer", {}}};
    HyphenationRecipe breaks;
    breaks.languageIndex = 3;
    breaks.patterns = {"gar|ten", "zim|mer"};
    const uint8_t de = OpenWith("de.dic", german, breaks);
    struct Case {
        const char* word{};
        uint16_t position{};
        bool keepKinds{};
        uint16_t status{};
        uint8_t first{};
        const char* text{};
    } cases[] = {
        {"Gartenhaus", 0, false, NLP_RC_SPELLING_CHANGED, 0xFF, "Gar~ten~haus"},
        {"Gartenhaus", 0, true, NLP_RC_SPELLING_CHANGED, 0xFF, "Gar~ten=haus"},
        {"gartenzimmer", 0, true, NLP_RC_SPELLING_CHANGED, 0xFF, "gar~ten=zim~mer"},
        {"gartenzimmer", 9, false, NLP_RC_OK, 6, "gartenzimmer"},
        {"Gartenhaus", 5, false, NLP_RC_OK, 3, "Gartenhaus"},
        {"gartenhau", 0, false, NLP_RC_NOT_FOUND, 0, ""},
    };
    for (const Case& c : cases) {
        const Result r = Hyphenate(c.word, de, c.position, c.keepKinds);
        EXPECT_EQ(r.status, c.status) << c.word << " at " << c.position;
        if (c.status == NLP_RC_NOT_FOUND) continue;
        EXPECT_EQ(r.first, c.first) << c.word << " at " << c.position;
        EXPECT_EQ(r.text, Bytes(c.text)) << c.word << " at " << c.position;
    }
}

TEST_F(HyphenateTest, AnOutputAreaTooSmallAnswers93) {
    const uint8_t h = OpenEnglish();
    EXPECT_EQ(Hyphenate("computer", h, 0, false, 0, 15).status, NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(Hyphenate("computer", h, 0, false, 0, 16).status, NLP_RC_SPELLING_CHANGED)
        << "16 bytes hold 2 + 10";
    const Result full = Hyphenate("understanding", h, 0, false, 0, 16);
    EXPECT_EQ(full.status, NLP_RC_BUFFER_TOO_SMALL) << "2 + 16 bytes do not fit in 12";
    EXPECT_EQ(full.wordStatus, 518) << "the record keeps the engine status";
    EXPECT_EQ(Hyphenate(std::string(65, 'a'), h).status, NLP_RC_PARTIAL) << "a word that cannot be built";
}

// Hyphenation rules: a consonant between two vowels starts a new syllable.
// The mark each rule writes before its consonant: 112 for m and t, 77 (a
// kind-2 break) for n, 28 (a dictionary break) for l; x is respelled cs.
std::vector<uint8_t> SyllableRules() {
    constexpr uint8_t kVowels = 1, kClass = 255;
    const std::vector<ClassDef> classes = {{.singles = {1, 5, 9, 15, 21}}};
    std::vector<RuleDesc> rules;
    for (const auto& [code, mark] : {std::pair<uint8_t, uint8_t>{13, 112}, {20, 112}, {14, 77}, {12, 28}}) {
        rules.push_back({.code = code,
                         .right = {kClass, kVowels},
                         .left = {kClass, kVowels},
                         .replacement = {mark, code}});
    }
    rules.push_back({.code = 24, .replacement = {3, 19}});
    return BuildRuleSection({0, -1, -1, -1}, classes, rules);
}

TEST_F(HyphenateTest, UnknownWordsAreHyphenatedByTheRulesOfTheFirstDictionaryThatHasThem) {
    const uint8_t plain = OpenEnglish();
    auto withRules = [&](const std::string& name, uint8_t marker) {
        DictRecipe recipe;
        recipe.version = 23;
        recipe.marker = marker;
        recipe.words = {{"computer", {}}, {"sofa", {}}};
        BuiltDictionary built = BuildDictionary(recipe);
        AddHyphenation(built, HyphenationRecipe{.patterns = {"com|pu|ter"}});
        built.Set16(hdr::kRuleSection, built.AppendBlocks(SyllableRules()));
        Put(name, built);
        OpenRecord record{};
        EXPECT_EQ(Open(PathOf(name), &record), NLP_RC_OK) << name;
        return record.handle;
    };
    const uint8_t rules = withRules("rules.dic", 0x40);
    const uint8_t unflagged = withRules("unflagged.dic", 0);

    struct Case {
        const char* word{};
        std::vector<uint8_t> dicts;
        uint16_t position{};
        bool keepKinds{};
        bool rulesOnly{};
        uint16_t status{};
        uint8_t first{};
        const char* text{};
    } cases[] = {
        {"tomato", {rules}, 0, false, false, NLP_RC_SPELLING_CHANGED, 0xFF, "to~ma~to"},
        {"Tomato", {rules}, 0, false, false, NLP_RC_SPELLING_CHANGED, 0xFF, "To~ma~to"},
        {"TOMATO", {plain, rules}, 0, false, false, NLP_RC_SPELLING_CHANGED, 0xFF, "TO~MA~TO"},
        {"tomato", {rules}, 5, false, false, NLP_RC_OK, 4, "tomato"},
        {"tomato", {rules}, 3, false, false, NLP_RC_OK, 2, "tomato"},
        {"banana", {rules}, 0, true, false, NLP_RC_SPELLING_CHANGED, 0xFF, "ba=na=na"},  // kinds kept
        {"banana", {rules}, 0, false, false, NLP_RC_SPELLING_CHANGED, 0xFF, "ba~na~na"},
        {"melon", {rules}, 0, true, false, NLP_RC_SPELLING_CHANGED, 0xFF, "me~lon"},     // 28 becomes 112
        {"pasta", {rules}, 0, false, false, NLP_RC_SPELLING_CHANGED, 0xFF, "pasta"},     // rules without a mark
        // A known word keeps its dictionary breaks unless the rules alone are asked for.
        {"computer", {rules}, 0, false, false, NLP_RC_SPELLING_CHANGED, 0xFF, "com~pu~ter"},
        {"computer", {rules}, 0, false, true, NLP_RC_SPELLING_CHANGED, 0xFF, "compu~ter"},
        {"computer", {plain, rules}, 0, false, true, NLP_RC_SPELLING_CHANGED, 0xFF, "compu~ter"},
        {"taxis", {rules}, 0, false, false, NLP_RC_NOT_FOUND, 0, ""},   // respelled by the rules: no marks
        {"tomato", {plain}, 0, false, false, NLP_RC_NOT_FOUND, 0, ""},
        {"tomato", {unflagged}, 0, false, false, NLP_RC_NOT_FOUND, 0, ""},  // rules not announced by the marker
        {"computer", {plain}, 0, false, true, NLP_RC_NOT_FOUND, 0, ""},
    };
    for (const Case& c : cases) {
        const Result r = HyphenateIn(c.word, c.dicts, c.position, c.keepKinds, c.rulesOnly);
        const std::string label = std::string(c.word) + " at " + std::to_string(c.position) +
                                  (c.rulesOnly ? " (rules only)" : "");
        EXPECT_EQ(r.status, c.status) << label;
        if (c.status == NLP_RC_NOT_FOUND) {
            EXPECT_EQ(r.used, 0u) << label;
            continue;
        }
        EXPECT_EQ(r.first, c.first) << label;
        EXPECT_EQ(r.text, Bytes(c.text)) << label;
    }
}

// Rules that keep the codes and set one mark beside a code, each decided
// by literal codes: a break before m in o_a and a_a and before t in a_o
// (with the limits `m` and `t`, {fewest codes before, fewest from the code
// to the end}).
std::vector<uint8_t> SyllableMarks(std::pair<uint8_t, uint8_t> m, std::pair<uint8_t, uint8_t> t) {
    constexpr uint8_t kA = 1, kM = 13, kO = 15, kT = 20;
    return BuildRuleSection({0, -1, -1, -1}, {},
                            {{.code = kM, .before = m.first, .after = m.second, .right = {kA}, .left = {kO},
                              .replacement = {112, kM}},
                             {.code = kM, .before = m.first, .after = m.second, .right = {kA}, .left = {kA},
                              .replacement = {112, kM}},
                             {.code = kT, .before = t.first, .after = t.second, .right = {kO}, .left = {kA},
                              .replacement = {112, kT}}});
}

// Marks of that shape where a language changes the spelling at a break:
// before m and t as above (no limits), before a separator and before a t
// after one, before the second l of l·l, 155 (kind 3) before the second s
// of ssz and the second g of ggy, before the k of ck, and 155 before the
// middle e of eee.
std::vector<uint8_t> SettlingMarks() {
    constexpr uint8_t kA = 1, kC = 3, kE = 5, kG = 7, kK = 11, kL = 12, kM = 13, kO = 15, kS = 19, kT = 20, kY = 25,
                      kZ = 26, kSeparator = 28, kMiddleDot = 62;
    return BuildRuleSection({0, -1, -1, -1}, {},
                            {{.code = kM, .right = {kA}, .left = {kO}, .replacement = {112, kM}},
                             {.code = kM, .right = {kA}, .left = {kA}, .replacement = {112, kM}},
                             {.code = kT, .right = {kO}, .left = {kA}, .replacement = {112, kT}},
                             {.code = kT, .left = {kSeparator}, .replacement = {112, kT}},
                             {.code = kSeparator, .replacement = {112, kSeparator}},
                             {.code = kL, .left = {kMiddleDot}, .replacement = {112, kL}},
                             {.code = kS, .right = {kZ}, .left = {kS}, .replacement = {155, kS}},
                             {.code = kG, .right = {kY}, .left = {kG}, .replacement = {155, kG}},
                             {.code = kK, .left = {kC}, .replacement = {112, kK}},
                             {.code = kE, .right = {kE}, .left = {kE}, .replacement = {155, kE}}});
}

// Words the rules alone hyphenate: every break is written as the language
// settles it (a break before a separator goes but in Portuguese, the middle
// dot of l·l gives way to it, a Hungarian long consonant is written in full
// on both sides, German ck and Dutch eee are respelled), also where one
// break is asked for; and the rules' limits hold whether every rule has the
// same ones or one rule differs.
TEST_F(HyphenateTest, RuleBreaksAreSettledAsEachLanguageSettlesThem) {
    auto open = [&](const std::string& name, uint8_t languageIndex, const std::vector<uint8_t>& rules) {
        DictRecipe recipe;
        recipe.version = 23;
        recipe.marker = kDictMarkerHyphenationRules;
        recipe.languageIndex = languageIndex;
        recipe.words = {{"sofa", {}}};
        BuiltDictionary built = BuildDictionary(recipe);
        built.Set16(hdr::kRuleSection, built.AppendBlocks(rules));
        Put(name, built);
        OpenRecord record{};
        EXPECT_EQ(Open(PathOf(name), &record), NLP_RC_OK) << name;
        return record.handle;
    };
    const uint8_t ca = open("ca.dic", lang::kCatalan, SettlingMarks());
    const uint8_t hu = open("hu.dic", lang::kHungarian, SettlingMarks());
    const uint8_t pt = open("pt.dic", lang::kPortuguese, SettlingMarks());
    const uint8_t de = open("de.dic", lang::kGerman, SettlingMarks());
    const uint8_t nl = open("nl.dic", lang::kDutch, SettlingMarks());
    const uint8_t uniform = open("uniform.dic", lang::kUkEnglish, SyllableMarks({2, 3}, {2, 3}));
    const uint8_t uneven = open("uneven.dic", lang::kUkEnglish, SyllableMarks({2, 3}, {2, 4}));

    constexpr uint16_t kChanged = NLP_RC_SPELLING_CHANGED;
    const BreakCase cases[] = {
        {"col.legi", ca, 0, false, kChanged, 0xFF, "col~legi"},
        {"Col.legi", ca, 6, false, kChanged, 3, "Collegi"},
        {"col.legi", hu, 0, false, kChanged, 0xFF, "col~legi"},
        {"mama-tomato", ca, 0, false, kChanged, 0xFF, "ma~ma-~to~ma~to"},
        {"mama-tomato", ca, 5, false, NLP_RC_OK, 2, "mama-tomato"},
        {"mama-tomato", pt, 0, false, kChanged, 0xFF, "ma~ma~-~to~ma~to"},
        {"mama-tomato", pt, 5, false, NLP_RC_OK, 4, "mama-tomato"},
        {"asszony", hu, 0, false, kChanged, 0xFF, "asz~szony"},
        {"asszony", hu, 0, true, kChanged, 0xFF, "asz,szony"},
        {"ASSZONY", hu, 0, false, kChanged, 0xFF, "ASZ~SZONY"},
        {"asszony", hu, 5, false, kChanged, 3, "aszszony"},
        {"meggyes", hu, 0, true, kChanged, 0xFF, "megy,gyes"},
        {"asszony", ca, 0, true, kChanged, 0xFF, "as,szony"},  // a long consonant only in Hungarian
        {"zucker", ca, 0, false, kChanged, 0xFF, "zuc~ker"},
        {"zucker", de, 0, false, kChanged, 0xFF, "zuk~ker"},
        {"ideeen", nl, 0, false, kChanged, 0xFF, "id\xC3\xA9~en"},
        {"ideeen", ca, 0, true, kChanged, 0xFF, "ide,een"},
        // Every rule with 2 codes before its code and 3 from it to the end,
        // or the t rule with 4.
        {"tomatos", uniform, 0, false, kChanged, 0xFF, "to~ma~tos"},
        {"tomato", uniform, 0, false, kChanged, 0xFF, "to~mato"},
        {"amatos", uniform, 0, false, kChanged, 0xFF, "ama~tos"},
        {"tomatos", uneven, 0, false, kChanged, 0xFF, "to~matos"},
        {"amatos", uneven, 0, false, kChanged, 0xFF, "amatos"},
    };
    for (const BreakCase& c : cases) ExpectBreaks(c);
    // The longest word the rules mark (49 codes) and one a code longer,
    // broken from the rules' output instead, are broken alike.
    for (const size_t length : {49u, 50u}) {
        const std::string tail(length - 6, 'x');
        EXPECT_EQ(Hyphenate("tomato" + tail, ca).text, Bytes("to~ma~to" + tail)) << length;
    }
    // An output area too small for the long consonant written in full.
    EXPECT_EQ(Hyphenate(Bytes("asszony"), hu, 0, false, 0, 16).status, NLP_RC_SPELLING_CHANGED);
    const Result cut = Hyphenate(Bytes("asszony"), hu, 0, false, 0, 15);
    EXPECT_EQ(cut.status, NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(cut.used, 0u);
    // Every output area from the smallest on: the answer whole where its
    // 2 + n bytes fit before the area's last 4, else 93; also where a mark
    // is dropped or a break writes more than its hyphen.
    const struct {
        const char* word;
        uint8_t handle;
        const char* text;
    } sized[] = {{"tomatomatomato", ca, "to~ma~to~ma~to~ma~to"},
                 {"mama-tomato", ca, "ma~ma-~to~ma~to"},
                 {"asszony", hu, "asz~szony"}};
    for (const auto& c : sized) {
        const std::string text = Bytes(c.text);
        for (uint16_t size = 16; size <= 40; ++size) {
            const Result r = Hyphenate(Bytes(c.word), c.handle, 0, false, 0, size);
            if (2 + text.size() + 4 > size) {
                EXPECT_EQ(r.status, NLP_RC_BUFFER_TOO_SMALL) << c.word << " in " << size;
                continue;
            }
            EXPECT_EQ(r.status, kChanged) << c.word << " in " << size;
            EXPECT_EQ(r.text, text) << c.word << " in " << size;
        }
    }
}

TEST_F(HyphenateTest, DutchAfrikaansAndSwissGermanWordsAreHyphenatedInTheirSecondSpelling) {
    auto open = [&](const std::string& name, uint8_t languageIndex, std::vector<WordEntry> words,
                    std::vector<std::string> patterns) {
        DictRecipe recipe;
        recipe.version = 23;
        recipe.languageIndex = languageIndex;
        recipe.words = std::move(words);
        HyphenationRecipe hyphens;
        hyphens.languageIndex = languageIndex;
        hyphens.patterns = std::move(patterns);
        return OpenWith(name, recipe, hyphens);
    };
    const uint8_t nl = open("nl.dic", 4, {{"koffie", {}}, {"eenheid", {}}}, {"kof|fie", "een|heid"});
    const uint8_t af = open("af.dic", 16, {{"eenheid", {}}}, {"een|heid"});
    const uint8_t ch = open("ch.dic", 21, {{"ÖlÜber", {}}, {"übergang", {}}, {"übung", {}}},
                            {"ÖlÜ|ber", "über|gang", "ü|bung"});
    const uint8_t en = open("en2.dic", 2, {{"koffie", {}}}, {"kof|fie"});

    struct Case {
        const char* word{};
        uint8_t handle{};
        uint16_t position{};
        uint16_t status{};
        uint8_t first{};
        const char* text{};
    } cases[] = {
        // The accents of emphasis are dropped for the lookup and kept in the answer.
        {"kóffie", nl, 0, NLP_RC_SPELLING_CHANGED, 0xFF, "kóf~fie"},
        {"Kóffie", nl, 4, NLP_RC_OK, 3, "Kóffie"},
        {"éénheid", nl, 0, NLP_RC_SPELLING_CHANGED, 0xFF, "één~heid"},
        {"éénheid", af, 0, NLP_RC_SPELLING_CHANGED, 0xFF, "één~heid"},
        {"Éénheid", af, 6, NLP_RC_OK, 3, "Éénheid"},
        // Ue is looked up as Ü; the breaks after it move one code on.
        {"Uebergang", ch, 0, NLP_RC_SPELLING_CHANGED, 0xFF, "Ueber~gang"},
        {"OelUeber", ch, 0, NLP_RC_SPELLING_CHANGED, 0xFF, "OelUe~ber"},  // a break after the second merge
        {"Uebergang", ch, 7, NLP_RC_OK, 5, "Uebergang"},
        {"Uebung", ch, 0, NLP_RC_SPELLING_CHANGED, 0xFF, "Ue~bung"},
        {"Übergang", ch, 0, NLP_RC_SPELLING_CHANGED, 0xFF, "Über~gang"},  // found as it is
        // Words that no spelling makes known, and languages without a second spelling.
        {"kóffia", nl, 0, NLP_RC_NOT_FOUND, 0, ""},
        {"Ubergang", ch, 0, NLP_RC_NOT_FOUND, 0, ""},
        {"kóffie", en, 0, NLP_RC_NOT_FOUND, 0, ""},
        {"Uebergang", nl, 0, NLP_RC_NOT_FOUND, 0, ""},
    };
    for (const Case& c : cases) {
        const Result r = Hyphenate(Bytes(c.word), c.handle, c.position);
        const std::string label = std::string(c.word) + " at " + std::to_string(c.position);
        EXPECT_EQ(r.status, c.status) << label;
        if (c.status == NLP_RC_NOT_FOUND) continue;
        EXPECT_EQ(r.first, c.first) << label;
        EXPECT_EQ(r.text, Bytes(c.text)) << label;
    }
    // The work word is put back after the second round: a known word that
    // follows in the same session is answered over its own spelling.
    EXPECT_EQ(Hyphenate("koffie", nl).text, Bytes("kof~fie"));
}

}  // namespace
}  // namespace nlp::test
