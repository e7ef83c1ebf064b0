// make_dictionary's pipeline (tools/dict_compile.h) on small sources: the
// libhyphen pattern reader and hyphenator against hand-checked breaks,
// dictionaries compiled with hyphenation patterns, hyphenated through
// NlpEntry (code 3), and one compiled from a Hunspell .dic and .aff,
// verified through NlpEntry (code 1).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/request_builder.h"
#include "tools/dict_compile.h"
#include "tools/hyphen_patterns.h"
#include "tools/suggest_data.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

std::string TempPath(const std::string& name) {
    std::string path = ::testing::TempDir() + "nlp-compile-" + std::to_string(getpid()) + "-" + name;
    RemoveWhenTheProgramEnds(path);
    return path;
}

std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Liang's patterns for "hyphenation", the exception of "table" (ta-ble) as
// the files write their exceptions, and "m1s1t", which rates a break with
// no vowel before it in "amsterdam".
const char* const kEnglishPatterns =
    "UTF-8\n"
    "LEFTHYPHENMIN 2\n"
    "RIGHTHYPHENMIN 3\n"
    "% Liang's example\n"
    "hy3ph\nhe2n\nhena4\nhen5at\n1na\nn2at\n1tio\n2io\no2n\n"
    ".ta9b8le.\n"
    "m1s1t\nter1d\n"
    "ab1by\n"
    "c1k/k=k,1,1\n";  // a non-standard break: left out

std::string Marked(const std::string& word, const std::vector<uint32_t>& breaks) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        if (next < breaks.size() && breaks[next] == i) {
            out += '-';
            ++next;
        }
        out += word[i];
    }
    return out;
}

std::vector<uint32_t> HyphenateAscii(const tools::HyphenPatterns& patterns, const std::string& word) {
    return patterns.Hyphenate(std::u32string(word.begin(), word.end()));
}

TEST(HyphenPatternsTest, BreaksFollowThePatternsTheExceptionsAndTheMinimums) {
    tools::HyphenPatterns patterns;
    std::string error;
    ASSERT_TRUE(patterns.Load(WriteFile("en.pat", kEnglishPatterns), &error)) << error;
    EXPECT_EQ(patterns.leftMin, 2u);
    EXPECT_EQ(patterns.rightMin, 3u);
    EXPECT_EQ(patterns.skipped, 1u) << "the non-standard pattern";
    const struct {
        const char* word;
        const char* marked;
    } rows[] = {
        {"hyphenation", "hy-phen-ation"},  // Liang's own example
        {"table", "ta-ble"},               // the exception outrates every pattern
        {"amsterdam", "am-s-ter-dam"},     // two breaks with no vowel between them
        {"abby", "abby"},                  // "ab-by" would leave 2 letters after the break
        {"abbyly", "ab-byly"},
        {"abby's", "abby's"},              // an apostrophe ends a part: its own minimum inside
        {"hyphenation's", "hy-phen-ation's"},
        {"hyphenation-table", "hy-phen-ation-ta-ble"},  // parts hyphenated alone, no break at the hyphen
        {"hy", "hy"},
    };
    for (const auto& row : rows) EXPECT_EQ(Marked(row.word, HyphenateAscii(patterns, row.word)), row.marked) << row.word;
}

// libhyphen's non-standard patterns of Debian's hyphen-hu: "ssz" is broken
// "sz-sz", "nny" "ny-ny"; the last changes letters that are no long
// consonant and is left out.
const char* const kHungarianPatterns =
    "UTF-8\n"
    "as5sz/sz=,2,1\n"
    "on5ny/ny=ny,2,3\n"
    "1ka\n"
    "o1k/k=k,1,2\n";

TEST(HyphenPatternsTest, SpellingChangesAreKeptAsBreaksOfAKindWhereTheLanguageMakesThem) {
    tools::HyphenPatterns patterns;
    std::string error;
    ASSERT_TRUE(patterns.Load(WriteFile("hu.pat", kHungarianPatterns), &error, 32)) << error;
    EXPECT_EQ(patterns.changing, 2u);
    EXPECT_EQ(patterns.skipped, 1u);
    const tools::HyphenPatterns::Breaks breaks = patterns.HyphenateWithKinds(U"asszonnyal");
    EXPECT_EQ(breaks.at, (std::vector<uint32_t>{2, 6}));
    EXPECT_EQ(breaks.kinds, (std::vector<uint8_t>{3, 3}));
    EXPECT_EQ(patterns.HyphenateWithKinds(U"asszonka").kinds, (std::vector<uint8_t>{3, 0}));
    ASSERT_TRUE(patterns.Load(WriteFile("hu.pat", kHungarianPatterns), &error, 2)) << error;
    EXPECT_EQ(patterns.changing, 0u) << "English makes no such change";
    EXPECT_EQ(patterns.skipped, 3u);
}

TEST(HyphenPatternsTest, TwoLevelFilesCutCompoundsFirstInTheirCharacterSet) {
    // ISO 8859-1: "ü" is the byte FC. The first level cuts after "über",
    // the second breaks inside the parts with the compound minimums.
    const std::string latin1 =
        "ISO8859-1\n"
        "COMPOUNDLEFTHYPHENMIN 2\nCOMPOUNDRIGHTHYPHENMIN 2\n"
        "\xFC" "ber1\n"
        "NEXTLEVEL\n"
        "LEFTHYPHENMIN 2\nRIGHTHYPHENMIN 2\n"
        "1ga\n1ng\n";
    tools::HyphenPatterns patterns;
    std::string error;
    ASSERT_TRUE(patterns.Load(WriteFile("de.pat", latin1), &error)) << error;
    EXPECT_TRUE(patterns.twoLevels);
    const std::u32string word = U"\u00FCbergang";  // übergang
    EXPECT_EQ(patterns.Hyphenate(word), (std::vector<uint32_t>{4, 6})) << "über-ga-ng";
    EXPECT_FALSE(patterns.Load(TempPath("missing.pat"), &error));
    EXPECT_FALSE(patterns.Load(WriteFile("none.pat", "UTF-8\n% nothing\n"), &error));
}

class CompiledDictionaryTest : public SessionTest {
protected:
    // Compiles `words` with the English patterns and opens the result.
    uint8_t CompileAndOpen(const std::vector<std::string>& words, tools::CompileReport* report) {
        std::string list;
        for (const std::string& w : words) list += w + "\n";
        tools::CompileOptions options;
        options.wordList = WriteFile("words.txt", list);
        options.hyphenation = WriteFile("patterns.dic", kEnglishPatterns);
        BuiltDictionary built;
        std::string error;
        EXPECT_TRUE(tools::CompileDictionary(options, &built, report, &error)) << error;
        return WriteAndOpen(built, "hyphenated.dic");
    }

    // Writes `built` as `name` and opens it; answers its handle.
    uint8_t WriteAndOpen(const BuiltDictionary& built, const std::string& name) {
        path_ = TempPath(name);
        EXPECT_TRUE(built.Write(path_));
        uint8_t record[NLP_OPEN_RECORD_SIZE] = {};
        NlpRequest open = MakeRequest(NLP_FN_OPEN_DICT, handle_);
        open.fileName = path_.c_str();
        open.output = record;
        open.outputSize = sizeof record;
        EXPECT_EQ(Submit(open), NLP_RC_OK);
        return record[0];
    }

    // A request for `function` over the one word `word` (a word list in code
    // page 850, `record` filled for it) with dictionary `dict`, writing into
    // the `size` bytes at `output`.
    NlpRequest OneWord(uint16_t function, uint8_t dict, const char* word, NlpWordRecord* record, uint8_t* output,
                       uint32_t size) {
        *record = {};
        record->text = word;
        record->length = static_cast<uint16_t>(std::strlen(word));
        record->following = ' ';
        NlpRequest r = WordListRequest(function, handle_, record, 1, {dict}, 850, 0);
        r.output = output;
        r.outputSize = size;
        return r;
    }

    // The word as code 3 gives every point, '-' for each; the status in
    // `status`.
    std::string Hyphenate(uint8_t dict, const std::string& word, uint16_t* status) {
        NlpWordRecord record{};
        uint8_t output[64] = {};
        NlpRequest r = OneWord(NLP_FN_HYPHENATE, dict, word.c_str(), &record, output, sizeof output);
        *status = Submit(r);
        std::string out;
        for (uint8_t i = 0; i < output[1]; ++i) {
            const uint8_t byte = output[2 + i];
            out += byte == 0xF0 ? '-' : static_cast<char>(byte);  // 0xF0: the hyphen point of code page 850
        }
        return out;
    }

    void TearDown() override {
        std::remove(path_.c_str());
        SessionTest::TearDown();
    }

    std::string path_;
};

TEST_F(CompiledDictionaryTest, CodeThreeBreaksTheWordsAtThePatternsBreaks) {
    tools::CompileReport report;
    const uint8_t dict = CompileAndOpen({"hyphenation", "Hyphenation's", "table", "amsterdam", "abby", "zebra"}, &report);
    EXPECT_EQ(report.leftMin, 2u);
    EXPECT_EQ(report.rightMin, 3u);
    EXPECT_EQ(report.droppedBreaks, 1u) << "am-s: the section codes a break only after a vowel";
    const struct {
        const char* word;
        const char* hyphenated;
        uint16_t status;
    } rows[] = {
        {"hyphenation", "hy-phen-ation", NLP_RC_SPELLING_CHANGED},
        {"HYPHENATION", "HY-PHEN-ATION", NLP_RC_SPELLING_CHANGED},
        {"Hyphenation's", "Hy-phen-ation's", NLP_RC_SPELLING_CHANGED},
        {"table", "ta-ble", NLP_RC_SPELLING_CHANGED},
        {"amsterdam", "am-ster-dam", NLP_RC_SPELLING_CHANGED},
        {"zebra", "zebra", NLP_RC_SPELLING_CHANGED},  // known, no break
        {"abby", "abby", NLP_RC_OK},                  // fewer than 5 codes: as it is
        {"hyphenations", "hy-phen-ations", NLP_RC_SPELLING_CHANGED},  // not listed: the patterns' rules break it
        {"tablet", "tablet", NLP_RC_SPELLING_CHANGED},               // not listed, no pattern rates a break
    };
    for (const auto& row : rows) {
        uint16_t status = 0;
        const std::string got = Hyphenate(dict, row.word, &status);
        EXPECT_EQ(status, row.status) << row.word;
        if (status != NLP_RC_NOT_FOUND) {
            EXPECT_EQ(got, row.hyphenated) << row.word;
        }
    }
}

TEST_F(CompiledDictionaryTest, HungarianLongConsonantsAreBrokenWithTheirSpellingInAndOutsideTheList) {
    std::string list = "asszony\nkutya\n";
    tools::CompileOptions options;
    options.wordList = WriteFile("hu-words.txt", list);
    options.hyphenation = WriteFile("hu.pat", kHungarianPatterns);
    options.languageIndex = 32;
    BuiltDictionary built;
    tools::CompileReport report;
    std::string error;
    ASSERT_TRUE(tools::CompileDictionary(options, &built, &report, &error)) << error;
    EXPECT_EQ(report.changingPatterns, 2u);
    EXPECT_GT(report.hyphenationRules, 0u);
    const uint8_t dict = WriteAndOpen(built, "hu.dic");
    const struct {
        const char* word;
        const char* hyphenated;
    } rows[] = {
        {"asszony", "asz-szony"},            // listed: its break's kind from the dictionary data
        {"Asszonnyal", "Asz-szony-nyal"},    // not listed: the rules give the kinds
        {"ASSZONKA", "ASZ-SZON-KA"},
    };
    for (const auto& row : rows) {
        uint16_t status = 0;
        EXPECT_EQ(Hyphenate(dict, row.word, &status), row.hyphenated) << row.word;
        EXPECT_EQ(status, NLP_RC_SPELLING_CHANGED) << row.word;
    }
    // Broken at a position, the word is written as it is spelled there:
    // "asz" before the break, "szony" after it.
    for (const char* word : {"asszony", "asszonyok"}) {
        NlpWordRecord record{};
        uint8_t output[64] = {};
        NlpRequest r = OneWord(NLP_FN_HYPHENATE, dict, word, &record, output, sizeof output);
        r.hyphenPosition = 4;
        EXPECT_EQ(Submit(r), NLP_RC_SPELLING_CHANGED) << word;
        EXPECT_EQ(output[0], 3) << word << ": three letters before the break";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(output + 2), output[1]),
                  "asz" + std::string(word).substr(2))
            << word;
    }
}

// A small Hunspell dictionary with the affix features the expander reads:
// a cross product (un-walks, but no un-walked from a class without one),
// conditions with a strip (lady -> ladies), a twofold suffix (baking ->
// bakingly), NEEDAFFIX, FORBIDDENWORD, ONLYINCOMPOUND and a circumfix.
const char* const kAffixes =
    "SET UTF-8\n"
    "NEEDAFFIX n\nFORBIDDENWORD !\nONLYINCOMPOUND o\nCIRCUMFIX c\n"
    "REP 1\nREP f ph\n"
    "PFX U Y 1\nPFX U 0 un .\n"
    "SFX S Y 2\nSFX S y ies [^aeiou]y\nSFX S 0 s [^y]\n"
    "SFX D N 2\nSFX D 0 d e\nSFX D 0 ed [^e]\n"
    "SFX G Y 1\nSFX G e ing/L e\n"
    "SFX L Y 1\nSFX L 0 ly .\n"
    "SFX O Y 1\nSFX O 0 s/o .\n"
    "PFX B Y 1\nPFX B 0 be/c .\n"
    "SFX E Y 1\nSFX E 0 en/c .\n";
const char* const kStems =
    "8\n"
    "walk/SDU\nlady/S\nbake/DG\npony/S\ncran/nS\nghost/!\nkind/O\nsag/BE\n";

TEST_F(CompiledDictionaryTest, AHunspellDictionaryGivesItsStemsAndTheirAffixedForms) {
    tools::CompileOptions options;
    options.wordList = WriteFile("small.dic", kStems);
    options.affixes = WriteFile("small.aff", kAffixes);
    BuiltDictionary built;
    tools::CompileReport report;
    std::string error;
    ASSERT_TRUE(tools::CompileDictionary(options, &built, &report, &error)) << error;
    EXPECT_NE(report.sourceNote.find("8 stems"), std::string::npos) << report.sourceNote;
    EXPECT_NE(report.sourceNote.find("REP"), std::string::npos) << "the directives left to the library are named";
    const uint8_t dict = WriteAndOpen(built, "small-hunspell.dic");
    ASSERT_NE(dict, 0);

    const struct {
        const char* word;
        bool known;
    } rows[] = {
        {"walk", true},     {"walks", true},    {"walked", true},   {"unwalk", true},   {"unwalks", true},
        {"Walked", true},   {"UNWALKS", true},  {"unwalked", false}, {"walkly", false}, {"lady", true},
        {"ladies", true},   {"ladys", false},   {"baked", true},    {"baking", true},   {"bakingly", true},
        {"bakeing", false}, {"ponies", true},   {"crans", true},    {"cran", false},    {"ghost", false},
        {"kind", true},     {"kinds", false},   {"besagen", true},  {"besag", false},   {"sagen", false},
    };
    std::vector<NlpWordRecord> records(std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        records[i].text = rows[i].word;
        records[i].length = static_cast<uint16_t>(std::strlen(rows[i].word));
        records[i].following = ' ';
    }
    NlpRequest verify = MakeRequest(NLP_FN_VERIFY, handle_);
    verify.inputForm = NLP_FORM_WORD_LIST;
    verify.codePage = 850;
    verify.verifySwitch = 1;
    verify.dictCount = 1;
    verify.dicts[0] = dict;
    verify.words = records.data();
    verify.wordCount = static_cast<uint16_t>(records.size());
    Submit(verify);
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(records[i].status, rows[i].known ? NLP_RC_OK : NLP_RC_NOT_FOUND) << rows[i].word;
    }
}

TEST(SuggestDataTest, AlternatesFavourLettersLeftOutBeforeTheFirstAndSoundAlikes) {
    // "pple" for "apple": a often stands before p; "fone" for "phone": p
    // sounds like f.
    std::vector<WordEntry> words;
    for (const char* w : {"apple", "apply", "apt", "spa", "spy", "phone", "photo", "pear", "fig", "fog", "kite"}) {
        words.push_back({w, {}});
    }
    const std::vector<std::string> records = tools::FirstLetterAlternates(words);
    auto record = [&](char first) {
        for (const std::string& r : records) {
            if (r[0] == first) return r;
        }
        return std::string();
    };
    ASSERT_EQ(record('p').size(), 4u);
    EXPECT_EQ(record('p')[1], 'a') << record('p');
    EXPECT_NE(record('f').find('p'), std::string::npos) << record('f');
    EXPECT_NE(record('k').find('f'), std::string::npos) << "any letter that begins words: " << record('k');
    EXPECT_EQ(record('z'), "") << "no record for a letter no word begins with";
}

TEST_F(CompiledDictionaryTest, FirstLetterErrorsAreRepairedThroughTheAlternates) {
    std::string list;
    for (const char* w : {"apple", "apply", "apt", "spa", "phone", "photo", "pear", "peach", "fig", "fog"}) {
        list += std::string(w) + "\n";
    }
    for (bool data : {true, false}) {
        tools::CompileOptions options;
        options.wordList = WriteFile("fruit.txt", list);
        options.suggestionData = data;
        BuiltDictionary built;
        tools::CompileReport report;
        std::string error;
        ASSERT_TRUE(tools::CompileDictionary(options, &built, &report, &error)) << error;
        EXPECT_EQ(report.alternates > 0, data);
        const uint8_t dict = WriteAndOpen(built, data ? "with.dic" : "without.dic");
        for (const auto& [typed, intended] : {std::pair<const char*, const char*>{"pple", "apple"}, {"fone", "phone"}}) {
            NlpWordRecord record{};
            uint8_t output[256] = {};
            NlpRequest r = OneWord(NLP_FN_SUGGEST, dict, typed, &record, output, sizeof output);
            Submit(r);
            const std::string text(reinterpret_cast<const char*>(output), r.outputUsed);
            EXPECT_EQ(text.find(intended) != std::string::npos, data) << typed << (data ? " with" : " without")
                                                                       << " the alternates";
        }
        NlpRequest close = MakeRequest(NLP_FN_CLOSE_DICT, handle_);
        close.dictCount = 1;
        close.dicts[0] = dict;
        Submit(close);
    }
}

}  // namespace
}  // namespace nlp::test
