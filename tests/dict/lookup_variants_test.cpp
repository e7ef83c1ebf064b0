// The variant rules of the exact lookup against small built dictionaries:
// the second spellings that the per-language code map lets a Greek, Russian
// or Italian word take in verification (NLP_FN_VERIFY with word lists) and
// in the lookup service (NLP_FN_LOOKUP), the words they still refuse (a
// French word among them: French has no code map), and the Greek reading
// of a word in capitals that hyphenation's lookup keeps without them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dict/dict_format.h"
#include "dict_fixture.h"
#include "support/zh_image_writer.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

class LookupVariantsTest : public DictTest {
protected:
    // A word list of the language, marked for the lookup services too (its
    // entries have no grammar: the lookup answers 62 for a word it finds).
    uint8_t OpenLanguage(uint8_t languageIndex, std::vector<WordEntry> words) {
        DictRecipe recipe;
        recipe.languageIndex = languageIndex;
        if (languageIndex == lang::kRussian) recipe.script = Script::kCyrillic;
        recipe.marker = kDictMarkerGrammar;
        recipe.words = std::move(words);
        return OpenBuilt("variants" + std::to_string(languageIndex) + ".dic", recipe);
    }
};

// The letters that differ stand past the fourth: the block scan compares
// the first four in the dictionary's alphabet, where these word lists give
// the two spellings codes of their own, so a variant among them (più
// written piu', всё written все) is not found.
TEST_F(LookupVariantsTest, VerificationAcceptsTheSecondSpellingOfTheWordsLanguage) {
    const uint8_t el = OpenLanguage(lang::kGreek, {{"κατάστασης", {}}, {"λόγος", {}}, {"λόγος-ποιητής", {}}});
    const uint8_t ru = OpenLanguage(lang::kRussian, {{"самолёт", {}}});
    const uint8_t it = OpenLanguage(lang::kItalian, {{"perché", {}}, {"città", {}}});
    const uint8_t fr = OpenLanguage(lang::kFrench, {{"école", {}}});
    const struct {
        const char* what;
        uint8_t dict;
        uint16_t codePage;
        const char* charset;
        const char* word;
        char following;
        uint16_t status;
    } cases[] = {
        {"Greek: the medial sigma at the end for the final one", el, 1253, "CP1253", "λόγοσ", ' ', NLP_RC_OK},
        {"Greek: a capital first", el, 1253, "CP1253", "Λόγοσ", ' ', NLP_RC_OK},
        {"Greek: the accent is no variant", el, 1253, "CP1253", "λογοσ", ' ', NLP_RC_NOT_FOUND},
        {"Greek: another last letter", el, 1253, "CP1253", "λόγοι", ' ', NLP_RC_NOT_FOUND},
        {"Greek: the final sigma inside the word", el, 1253, "CP1253", "κατάςτασης", ' ', NLP_RC_NOT_FOUND},
        {"Greek: the final sigma inside a capitalised word", el, 1253, "CP1253", "Κατάςτασης", ' ',
         NLP_RC_NOT_FOUND},
        {"Greek: the medial sigma ending a part", el, 1253, "CP1253", "λόγοσ-ποιητήσ", ' ', NLP_RC_OK},
        {"Greek: capitals end every part in the final sigma", el, 1253, "CP1253", "ΛΌΓΟΣ-ΠΟΙΗΤΉΣ", ' ', NLP_RC_OK},
        {"Russian: е for ё", ru, 1251, "CP1251", "самолет", ' ', NLP_RC_OK},
        {"Russian: a capital first", ru, 1251, "CP1251", "Самолет", ' ', NLP_RC_OK},
        {"Russian: as written", ru, 1251, "CP1251", "самолёт", ' ', NLP_RC_OK},
        {"Russian: о for ё is no variant", ru, 1251, "CP1251", "самолот", ' ', NLP_RC_NOT_FOUND},
        {"Italian: an apostrophe for the accent", it, 850, "CP850", "perche", '\'', NLP_RC_OK},
        {"Italian: a capital first", it, 850, "CP850", "Citta", '\'', NLP_RC_OK},
        {"Italian: without the apostrophe", it, 850, "CP850", "perche", ' ', NLP_RC_NOT_FOUND},
        {"Italian: the accent's letter is the word's", it, 850, "CP850", "citte", '\'', NLP_RC_NOT_FOUND},
        {"French: no second spellings, so no capital without its accent", fr, 850, "CP850", "Ecole", ' ',
         NLP_RC_NOT_FOUND},
        {"French: as written", fr, 850, "CP850", "école", ' ', NLP_RC_OK},
    };
    for (const auto& c : cases) {
        Words words({Encode(c.word, c.charset)}, {}, c.following);
        NlpRequest r = WordsRequest(NLP_FN_VERIFY, words, {c.dict});
        r.codePage = c.codePage;
        EXPECT_EQ(Submit(r), c.status) << c.what;
        EXPECT_EQ(words.records[0].status, c.status) << c.what;
    }
}

// The variant rules keep the entry's capitals: a capitalised Greek entry
// takes a capital first as an English one does (Paris is not paris), its
// last letter's variant included, while a lower-case entry still takes σ
// for its ς in every case of the word. Capitals keep their accents here:
// ΑΘΗΝΑ is no spelling of Αθήνα (the plain forms are the suggestion's). A
// Russian entry's capital inside is no lower-case letter either, nor a
// lower-case е its capital Ё.
TEST_F(LookupVariantsTest, TheVariantRulesKeepTheCapitalsOfTheEntry) {
    const uint8_t el = OpenLanguage(lang::kGreek, {{"Αθήνα", {}}, {"Κόρινθος", {}}, {"λόγος", {}}});
    const uint8_t ru = OpenLanguage(lang::kRussian, {{"АэроЛёт", {}}, {"АэроЁлка", {}}});
    const struct {
        uint8_t dict;
        const char* word;
        uint16_t status;
    } cases[] = {
        {el, "Αθήνα", NLP_RC_OK},        {el, "ΑΘΉΝΑ", NLP_RC_OK},           {el, "ΑΘΗΝΑ", NLP_RC_NOT_FOUND},
        {el, "αθήνα", NLP_RC_NOT_FOUND}, {el, "Κόρινθος", NLP_RC_OK},        {el, "Κόρινθοσ", NLP_RC_OK},
        {el, "ΚΌΡΙΝΘΟΣ", NLP_RC_OK},     {el, "κόρινθος", NLP_RC_NOT_FOUND}, {el, "κόρινθοσ", NLP_RC_NOT_FOUND},
        {el, "λόγος", NLP_RC_OK},        {el, "λόγοσ", NLP_RC_OK},           {el, "Λόγοσ", NLP_RC_OK},
        {el, "ΛΌΓΟΣ", NLP_RC_OK},        {ru, "АЭРОЛЕТ", NLP_RC_OK},         {ru, "Аэролет", NLP_RC_NOT_FOUND},
        {ru, "АЭРОЕЛКА", NLP_RC_OK},        {ru, "Аэроелка", NLP_RC_NOT_FOUND},
    };
    for (const auto& c : cases) {
        const bool greek = c.dict == el;
        Words words({Encode(c.word, greek ? "CP1253" : "CP1251")}, {}, ' ');
        NlpRequest r = WordsRequest(NLP_FN_VERIFY, words, {c.dict});
        r.codePage = greek ? 1253 : 1251;
        EXPECT_EQ(Submit(r), c.status) << c.word;
        EXPECT_EQ(words.records[0].status, c.status) << c.word;
    }
}

// Each listed dictionary's variant rules are its own language's: a Greek
// list before a Russian one leaves the Russian rule whole (е for ё in every
// place, where the Greek rule maps the last letter only) and the Russian
// word as written.
TEST_F(LookupVariantsTest, EachListedDictionaryTakesTheRulesOfItsOwnLanguage) {
    const uint8_t el = OpenLanguage(lang::kGreek, {{"λόγος", {}}});
    const uint8_t ru = OpenLanguage(lang::kRussian, {{"самолётчёк", {}}, {"лет", {}}});
    for (const std::vector<uint8_t>& dicts : {std::vector<uint8_t>{ru}, std::vector<uint8_t>{el, ru}}) {
        Words words({Encode("самолетчек", "CP1251")}, {}, ' ');
        NlpRequest r = WordsRequest(NLP_FN_VERIFY, words, dicts);
        r.codePage = 1251;
        EXPECT_EQ(Submit(r), NLP_RC_OK) << dicts.size() << " lists";
        // The Greek list reads a word in capitals with a final sigma for
        // its last Σ, the code of the Cyrillic С: the Russian list after it
        // reads ЛЕС as written, not as ЛЕТ.
        Words capitals({Encode("ЛЕС", "CP1251")}, {}, ' ');
        NlpRequest c = WordsRequest(NLP_FN_VERIFY, capitals, dicts);
        c.codePage = 1251;
        EXPECT_EQ(Submit(c), NLP_RC_NOT_FOUND) << dicts.size() << " lists";
    }
}

// Hyphenation looks the word up without the variant rules: a word in
// capitals still ends each part in the final sigma, the Greek dictionary's
// reading of its Σ, while a lower-case word keeps its σ as typed.
TEST_F(LookupVariantsTest, HyphenationReadsTheLastSigmaOfEachPartOfACapitalWordAsFinal) {
    const uint8_t el = OpenLanguage(lang::kGreek, {{"λόγος", {}}, {"λόγος-ποιητής", {}}});
    const struct {
        const char* word;
        uint16_t status;
    } cases[] = {
        {"λόγος-ποιητής", NLP_RC_SPELLING_CHANGED}, {"ΛΌΓΟΣ-ΠΟΙΗΤΉΣ", NLP_RC_SPELLING_CHANGED},
        {"ΛΌΓΟΣ", NLP_RC_SPELLING_CHANGED},         {"λόγοσ-ποιητήσ", NLP_RC_NOT_FOUND},
    };
    for (const auto& c : cases) {
        Words words({Encode(c.word, "CP1253")}, {}, ' ');
        NlpRequest r = WordsRequest(NLP_FN_HYPHENATE, words, {el});
        r.codePage = 1253;
        uint8_t output[64] = {};
        r.output = output;
        r.outputSize = sizeof output;
        EXPECT_EQ(Submit(r), c.status) << c.word;
    }
}

// The lookup service finds the entry under the same rules, Italian with
// the apostrophe rule on for every word of a code page that has the
// apostrophe.
TEST_F(LookupVariantsTest, TheLookupServiceFindsTheEntryOfTheSecondSpelling) {
    const uint8_t el = OpenLanguage(lang::kGreek, {{"κατάστασης", {}}, {"λόγος", {}}});
    const uint8_t ru = OpenLanguage(lang::kRussian, {{"самолёт", {}}});
    const uint8_t it = OpenLanguage(lang::kItalian, {{"perché", {}}});
    const struct {
        uint8_t dict;
        uint16_t codePage;
        const char* charset;
        const char* word;
        uint16_t status;
    } cases[] = {
        {el, 1253, "CP1253", "λόγοσ", NLP_RC_NO_ENTRY}, {el, 1253, "CP1253", "λογοσ", NLP_RC_NOT_FOUND},
        {el, 1253, "CP1253", "κατάςτασης", NLP_RC_NOT_FOUND},
        {ru, 1251, "CP1251", "самолет", NLP_RC_NO_ENTRY}, {ru, 1251, "CP1251", "самолот", NLP_RC_NOT_FOUND},
        {it, 850, "CP850", "perche", NLP_RC_NO_ENTRY},    {it, 850, "CP850", "perchi", NLP_RC_NOT_FOUND},
    };
    for (const auto& c : cases) {
        Words words({Encode(c.word, c.charset)});
        NlpRequest r = WordsRequest(NLP_FN_LOOKUP, words, {c.dict});
        r.codePage = c.codePage;
        uint8_t output[256] = {};
        r.output = output;
        r.outputSize = sizeof output;
        EXPECT_EQ(Submit(r), c.status) << c.word;
    }
}

// The test dictionaries write Cyrillic only when their recipe says so: the
// converters' word lists keep their Greek letters alone, and drop a word
// in another script.
TEST(ScriptCodesTest, CyrillicLettersTakeTheirCodesOnlyUnderTheirScript) {
    EXPECT_THROW(Codes("самолёт"), std::invalid_argument);
    const std::vector<uint8_t> russian = Codes("Самолёт", Script::kCyrillic);
    EXPECT_EQ(Spelling(russian.data(), russian.size(), Script::kCyrillic), "Самолёт") << "the inverse of Codes";
    const std::vector<uint8_t> greek = Codes("Λόγος");
    EXPECT_EQ(Spelling(greek.data(), greek.size()), "Λόγος");
    EXPECT_EQ(Spelling(russian.data(), 2), "Σα") << "the same codes under the Greek script";
}

}  // namespace
}  // namespace nlp::test
