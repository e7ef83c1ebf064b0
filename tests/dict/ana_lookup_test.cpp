// The lookup services through NlpEntry on the sample grammar: base forms,
// classes, tags and values of NLP_FN_LOOKUP (17), the statuses of its
// checks and walk, word information (18) with its filters, and the
// two-step lookup of NLP_FN_LOOKUP_INFO (25).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ana_fixture.h"
#include "dict/lookup_index.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// Code page 850 bytes of a UTF-8 word (the German letters of the sample).
std::string To850(const std::string& utf8) {
    // Each of these letters takes two bytes in UTF-8 and one in code page 850.
    static const std::pair<const char*, char> kLetters[] = {{"ä", '\x84'}, {"ö", '\x94'}, {"ü", '\x81'},
                                                           {"Ä", '\x8E'}, {"Ö", '\x99'}, {"Ü", '\x9A'},
                                                           {"ß", '\xE1'}};
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        bool done = false;
        for (const auto& [letter, byte] : kLetters) {
            if (utf8.compare(i, 2, letter) == 0) {
                out += byte;
                // Together with the step of the loop this passes both bytes of the letter, so
                // "Häuser" shrinks from 7 bytes to 6.
                ++i;
                done = true;
                break;
            }
        }
        // Other bytes are copied as they are, which is right for ASCII; a letter outside the table
        // would keep its UTF-8 bytes.
        if (!done) out += utf8[i];
    }
    return out;
}

// Code page 850 bytes of the test words.
const std::string kHaeuser = "H\x84user";
const std::string kGegangen = "gegangen";

using AnaLookupTest = AnaTest;

// Runs a table of words through Lookup(). Tags and base forms are compared for every record, in
// order, but values just for the first: "walks" is noun and verb, and its PL is the noun's. Values
// are padded with spaces to four characters. The head must show the word as the caller wrote it,
// while the base form takes the dictionary's spelling, so "WALKED" still gives "walk". "walk's"
// answers with the noun alone, although "walk" is a verb as well.
TEST_F(AnaLookupTest, BaseFormsTagsClassesAndValues) {
    struct Case {
        std::string word;
        std::string shown;            // the word at the head of the result
        std::vector<std::string> tags;  // one per record, in record order
        std::vector<std::string> base;  // the first form of each record
        std::vector<std::string> values;  // of the first record
    } cases[] = {
        {"walked", "walked", {"VV"}, {"walk"}, {"PAST", "PPRT"}},
        {"walks", "walks", {"NN", "VV"}, {"walk", "walk"}, {"PL  "}},
        {"Walked", "Walked", {"VV"}, {"walk"}, {"PAST", "PPRT"}},
        {"WALKED", "WALKED", {"VV"}, {"walk"}, {"PAST", "PPRT"}},
        {"walk", "walk", {"NN", "VV"}, {"walk", "walk"}, {"SG  "}},
        {"went", "went", {"VV"}, {"go"}, {"PAST"}},
        {"gone", "gone", {"VV"}, {"go"}, {"PPRT"}},
        {"mice", "mice", {"NN"}, {"mouse"}, {"PL  "}},
        {"cities", "cities", {"NN"}, {"city"}, {"PL  "}},
        {"stopped", "stopped", {"VV"}, {"stop"}, {"PAST", "PPRT"}},
        {"stopping", "stopping", {"VV"}, {"stop"}, {"ING "}},
        {"baked", "baked", {"VV"}, {"bake"}, {"PAST", "PPRT"}},
        {"bigger", "bigger", {"AJ"}, {"big"}, {"COMP"}},
        {"better", "better", {"AJ"}, {"good"}, {"COMP"}},
        {"boxes", "boxes", {"NN"}, {"box"}, {"PL  "}},
        {kGegangen, kGegangen, {"GVV"}, {"gehen"}, {"PPRT"}},
        {"ausgegangen", "ausgegangen", {"GVV"}, {"ausgehen"}, {"PPRT"}},
        {"auszugehen", "auszugehen", {"GVV"}, {"ausgehen"}, {"ZINF"}},
        {kHaeuser, kHaeuser, {"GNN"}, {"Haus"}, {}},
        {"cat's", "cat's", {"NN"}, {"cat"}, {"SG  "}},
        {"cats'", "cats'", {"NN"}, {"cat"}, {"PL  "}},
        {"walk's", "walk's", {"NN"}, {"walk"}, {"SG  "}},
    };
    for (const Case& c : cases) {
        AnalysisResult r;
        ASSERT_EQ(Lookup(c.word, &r), NLP_RC_OK) << c.word;
        EXPECT_TRUE(r.whole) << c.word;
        EXPECT_EQ(r.word, c.shown) << c.word;
        // ASSERT, because the loop below indexes the records by the expected number.
        ASSERT_EQ(r.records.size(), c.tags.size()) << c.word;
        for (size_t i = 0; i < c.tags.size(); ++i) {
            EXPECT_EQ(r.records[i].tag, c.tags[i]) << c.word;
            ASSERT_FALSE(r.records[i].forms.empty()) << c.word;
            EXPECT_EQ(r.records[i].forms[0], c.base[i]) << c.word;
            EXPECT_EQ(r.records[i].reserved, 0) << c.word;
        }
        EXPECT_EQ(r.records[0].values, c.values) << c.word;
    }
}

// "stops" is the plural of the noun and the third person of the verb, so both records can be
// checked in one lookup; the key is the number of the rule set.
TEST_F(AnaLookupTest, ClassAndKeyOfARecord) {
    AnalysisResult r;
    ASSERT_EQ(Lookup("stops", &r), NLP_RC_OK);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0].cls, 2);  // noun-s is rule set 1
    EXPECT_EQ(r.records[0].key, 1);
    EXPECT_EQ(r.records[1].cls, 1);
    EXPECT_EQ(r.records[1].key, 7);  // verb-double
    EXPECT_EQ(r.records[1].values, std::vector<std::string>{"3SG "});
}

// Every case starts from a request that would succeed and spoils one field, so the status can come
// from that field alone.
TEST_F(AnaLookupTest, StatusesOfTheRequest) {
    Words one({"walked"});
    struct Case {
        const char* what{};
        // The lambdas capture nothing and so convert to a plain function pointer.
        void (*change)(NlpRequest&);
        uint16_t status{};
    } cases[] = {
        {"running text", [](NlpRequest& r) { r.inputForm = NLP_FORM_TEXT; }, NLP_RC_BAD_INPUT_FORM},
        {"no handles", [](NlpRequest& r) { r.dictCount = 0; }, NLP_RC_BAD_DICT_COUNT},
        {"20 handles", [](NlpRequest& r) { r.dictCount = 20; }, NLP_RC_BAD_DICT_COUNT},
        {"no records", [](NlpRequest& r) { r.wordCount = 0; }, NLP_RC_NO_WORDS},
        {"a null record pointer", [](NlpRequest& r) { r.words = nullptr; }, NLP_RC_NO_WORD_LIST},
        {"no output", [](NlpRequest& r) { r.output = nullptr; }, NLP_RC_NO_OUTPUT},
        {"a closed handle", [](NlpRequest& r) { r.dicts[0] = 9; }, NLP_RC_BAD_DICT},
    };
    for (const Case& c : cases) {
        // Made anew in every round, so the change of one case does not reach the next.
        NlpRequest request = Request(NLP_FN_LOOKUP, one, {sample_});
        c.change(request);
        EXPECT_EQ(Submit(request), c.status) << c.what;
    }
    // "walkz" is not in the dictionary at all, while "dog" is there but has nothing to analyse;
    // the two must be told apart.
    EXPECT_EQ(Lookup("walkz"), NLP_RC_NOT_FOUND);
    EXPECT_EQ(Lookup("dog"), NLP_RC_NO_ENTRY) << "an entry without grammar";
    AnalysisResult r;
    EXPECT_EQ(Lookup("aardvark", &r), NLP_RC_NO_ENTRY);
    // Submitted once more by hand, because Lookup() does not give outputUsed back.
    Words aardvark({"aardvark"});
    NlpRequest request = Request(NLP_FN_LOOKUP, aardvark, {sample_});
    EXPECT_EQ(Submit(request), NLP_RC_NO_ENTRY);
    EXPECT_EQ(request.outputUsed, 0u) << "no references: no output";
}

TEST_F(AnaLookupTest, OutputThatDoesNotFit) {
    AnalysisResult r;
    // The head of "walked" needs a length byte and six letters, more than the 4 bytes offered.
    EXPECT_EQ(Lookup("walked", &r, 4), NLP_RC_BUFFER_TOO_SMALL) << "the word itself does not fit";
    // The head takes 1 + 5 + 1 = 7 bytes and the noun record 23: 12 of fixed fields, a form count,
    // "walk" with its length, a value count and one value. That fills the 30 exactly and leaves
    // nothing for the verb.
    EXPECT_EQ(Lookup("walks", &r, 30), NLP_RC_FULL);
    EXPECT_TRUE(r.whole) << "the records written are whole";
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].tag, "NN");
}

// UCS-2 bytes (high first) of an ASCII word.
std::string Ucs2(const std::string& ascii) {
    std::string out;
    // In UCS-2 an ASCII letter has a zero high byte, so each character becomes two bytes.
    for (char c : ascii) out += std::string(1, '\0') + c;
    return out;
}

// For UCS-2 callers every length byte and every check of the room counts
// the two bytes a code takes.
TEST_F(AnaLookupTest, UcsTwoCallersCountTwoBytesACode) {
    Words w({Ucs2("Walked")});
    NlpRequest request = Request(NLP_FN_LOOKUP, w, {sample_});
    // Set after Request(), which puts 850 there.
    request.codePage = NLP_CCSID_UCS2;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    const AnalysisResult r = ReadAnalysisResult(output_.data(), request.outputUsed);
    EXPECT_TRUE(r.whole);
    EXPECT_EQ(r.word, Ucs2("Walked"));
    ASSERT_EQ(r.records.size(), 1u);
    ASSERT_FALSE(r.records[0].forms.empty());
    EXPECT_EQ(r.records[0].forms[0], Ucs2("walk"));
    // Eight bytes would hold the word in code page 850 with one to spare, but in UCS-2 it takes 1
    // + 12 = 13. A check that counted letters instead of bytes would let it through.
    request = Request(NLP_FN_LOOKUP, w, {sample_}, 8);  // the word's 7 bytes in code page 850
    request.codePage = NLP_CCSID_UCS2;
    EXPECT_EQ(Submit(request), NLP_RC_BUFFER_TOO_SMALL);
}

TEST_F(AnaLookupTest, DictionaryIndexAndConsultedDictionaries) {
    DictRecipe plain;
    // It holds "walked" too, so the next request shows that finding a word without grammar does
    // not end the search.
    plain.words = {{"walked", {}}, {"zebra", {}}};
    const uint8_t words = OpenBuilt("plain.dic", plain);  // no grammatical information
    Words w({"walked"});
    // The plain dictionary is asked first; the answer has to come from the second.
    NlpRequest request = Request(NLP_FN_LOOKUP, w, {words, sample_});
    EXPECT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_EQ(request.stopHandle, 2) << "the 1-based place of the dictionary that answered";
    Words z({"zebra"});
    request = Request(NLP_FN_LOOKUP, z, {words});
    EXPECT_EQ(Submit(request), NLP_RC_NOTHING_FOUND) << "no grammatical dictionary consulted";
    // With the sample added, a grammatical dictionary was searched and missed the word, which
    // changes the status from nothing found to not found.
    request = Request(NLP_FN_LOOKUP, z, {words, sample_});
    EXPECT_EQ(Submit(request), NLP_RC_NOT_FOUND);

    // A word analysed by a compiled dictionary of another kind is found,
    // though no main dictionary was consulted; a miss there is 65.
    GrammarRecipe terms = SampleGrammar();
    // Same words and rules as the sample; the kind is the one difference, so any change in status
    // comes from it.
    terms.layout.kind = 2;
    const uint8_t cpt = OpenGrammar("terms.dic", terms);
    request = Request(NLP_FN_LOOKUP, w, {cpt});
    EXPECT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_GT(request.outputUsed, 0u);
    request = Request(NLP_FN_LOOKUP, z, {cpt});
    EXPECT_EQ(Submit(request), NLP_RC_NOTHING_FOUND);
}

TEST_F(AnaLookupTest, SecondFormAndAlternatives) {
    Words w({"Walks"});
    NlpRequest request = Request(NLP_FN_LOOKUP, w, {sample_});
    const std::string second = "walked";
    // The request keeps a pointer to the text, so second has to live until Submit() returns.
    request.secondForm = second.c_str();
    request.secondFormLength = static_cast<uint16_t>(second.size());
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    const AnalysisResult r = ReadAnalysisResult(output_.data(), request.outputUsed);
    EXPECT_EQ(r.word, "Walks") << "the first word is shown";
    // "Walks" itself would give a noun and a verb; a single record shows that the second form took
    // its place.
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].values, (std::vector<std::string>{"PAST", "PPRT"})) << "the second form is analysed";
}

// Code 18.
TEST_F(AnaLookupTest, WordInformationWithFilters) {
    Words w({"walked"});
    NlpRequest request = Request(NLP_FN_WORD_INFO, w, {sample_});
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    InfoResult r = ReadInfoResult(output_.data(), request.outputUsed);
    ASSERT_TRUE(r.whole);
    EXPECT_EQ(r.word, "walked");
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].tag, "VV");
    ASSERT_EQ(r.records[0].cells.size(), 5u);
    // Cells are numbered from 1, so index 2 is cell 3, the past, and index 4 is cell 5.
    EXPECT_EQ(r.records[0].cells[2].forms, std::vector<std::string>{"walked"});
    EXPECT_EQ(r.records[0].cells[4].values, std::vector<std::string>{"ING "});

    Words walk({"walk"});
    request = Request(NLP_FN_WORD_INFO, walk, {sample_});
    // The noun has class 2 and the verb class 1, as in the records of "stops".
    request.classFilter = 2;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    r = ReadInfoResult(output_.data(), request.outputUsed);
    ASSERT_EQ(r.records.size(), 1u) << "the class filter keeps the noun";
    EXPECT_EQ(r.records[0].tag, "NN");

    // Each filter gets a fresh request, so filters set earlier do not combine with it.
    request = Request(NLP_FN_WORD_INFO, walk, {sample_});
    request.cellFilter = 3;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    r = ReadInfoResult(output_.data(), request.outputUsed);
    ASSERT_EQ(r.records.size(), 1u) << "the noun has 2 cells only";
    ASSERT_EQ(r.records[0].cells.size(), 1u);
    EXPECT_EQ(r.records[0].cells[0].cell, 3);
    request = Request(NLP_FN_WORD_INFO, walk, {sample_});
    // The verb has five cells and the noun two, so neither has a cell 9 and both records go.
    request.cellFilter = 9;
    EXPECT_EQ(Submit(request), NLP_RC_FILTERED_OUT) << "a cell filter above every paradigm's cells";

    // Four characters make a value, and the other four bytes are zero. The request keeps a pointer
    // to this array, so it must last until Submit().
    const uint8_t values[] = {'P', 'A', 'S', 'T', 0, 0, 0, 0};
    request = Request(NLP_FN_WORD_INFO, walk, {sample_});
    request.valueFilter = values;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    r = ReadInfoResult(output_.data(), request.outputUsed);
    ASSERT_EQ(r.records.size(), 1u);
    ASSERT_EQ(r.records[0].cells.size(), 1u) << "only the cell with the value";
    // PAST leaves cell 3 of the verb; the noun has no such value and disappears as a record.
    EXPECT_EQ(r.records[0].cells[0].cell, 3);

    request = Request(NLP_FN_WORD_INFO, walk, {sample_});
    // Rule set 1 is the noun's paradigm, the key seen for "stops".
    request.ruleSetFilter = 1;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    EXPECT_EQ(ReadInfoResult(output_.data(), request.outputUsed).records[0].tag, "NN");

    request = Request(NLP_FN_WORD_INFO, walk, {sample_});
    // Tags are EBCDIC, unlike the values, so "AJ" is 0xC1 0xD1 and the rest is zero. "walk" has NN
    // and VV, so nothing passes.
    const uint8_t adjective[7] = {0xC1, 0xD1, 0, 0, 0, 0, 0};  // "AJ"
    std::memcpy(request.tagFilter, adjective, 7);
    EXPECT_EQ(Submit(request), NLP_RC_FILTERED_OUT);
}

// The possessive mark is put on the forms of every cell, not just the one asked for: the singular
// takes 's, and the plural, which already ends in s, takes the apostrophe alone.
TEST_F(AnaLookupTest, WordInformationOfPossessives) {
    Words w({"cats'"});
    NlpRequest request = Request(NLP_FN_WORD_INFO, w, {sample_});
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    const InfoResult r = ReadInfoResult(output_.data(), request.outputUsed);
    EXPECT_EQ(r.word, "cats'");
    ASSERT_EQ(r.records.size(), 1u);
    ASSERT_EQ(r.records[0].cells.size(), 2u);
    EXPECT_EQ(r.records[0].cells[0].forms, std::vector<std::string>{"cat's"});
    EXPECT_EQ(r.records[0].cells[1].forms, std::vector<std::string>{"cats'"});
    Words stop({"stop's"});
    request = Request(NLP_FN_WORD_INFO, stop, {sample_});
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    // "stop" is a verb too, but a possessive must not bring up the verb's record.
    EXPECT_EQ(ReadInfoResult(output_.data(), request.outputUsed).records.size(), 1u) << "nouns only";
}

// Code 25.
TEST_F(AnaLookupTest, LookupInfoCombinesTwoGroups) {
    Words w({"walked", "walks"});
    NlpRequest request = Request(NLP_FN_LOOKUP_INFO, w, {sample_});
    request.inputForm = NLP_FORM_WORD_LIST;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    const std::string out(reinterpret_cast<const char*>(output_.data()), request.outputUsed);
    // Both words with their lengths, a count of 1 and the form with its length: 7 + 6 + 1 + 7 = 21
    // bytes.
    EXPECT_EQ(out, std::string("\x06walked\x05walks\x01\x06walked", 1 + 6 + 1 + 5 + 1 + 1 + 6));

    Words one({"walked"});
    // The two steps need a word each, so a list of one is refused.
    request = Request(NLP_FN_LOOKUP_INFO, one, {sample_});
    EXPECT_EQ(Submit(request), NLP_RC_NULL_ARG);
    // The first step succeeds here. The second fails because the noun "box" has no cell with the
    // values of "walked", and then not even the two words are written.
    Words none({"walked", "box"});
    request = Request(NLP_FN_LOOKUP_INFO, none, {sample_});
    EXPECT_EQ(Submit(request), NLP_RC_NO_ENTRY) << "box has no past forms";
    EXPECT_EQ(request.outputUsed, 0u);
    // One byte less than the 21 the answer above takes.
    request = Request(NLP_FN_LOOKUP_INFO, w, {sample_}, 20);
    EXPECT_EQ(Submit(request), NLP_RC_FULL) << "the last byte is never used";
}

// Every form the sample grammar gives is found, with and without the
// exact-lookup index alike, and one of its analyses has the form's word as
// its base form.
TEST_F(AnaLookupTest, EveryFormOfTheGrammarIsAnalysedToItsWord) {
    const GrammarRecipe recipe = SampleGrammar();
    size_t forms = 0;
    for (const GrammarWord& word : recipe.words) {
        for (const GrammarReference& ref : word.references) {
            for (const std::vector<std::string>& cell : GrammarForms(recipe, word.word, ref)) {
                for (const std::string& form : cell) {
                    std::vector<uint8_t> outputs[2];
                    for (int indexed = 0; indexed < 2; ++indexed) {
                        // Index off in the first round and on in the second, for the same form.
                        DicEnableExactIndexForTest(indexed == 1);
                        AnalysisResult r;
                        ASSERT_EQ(Lookup(To850(form), &r), NLP_RC_OK) << form;
                        bool base = false;
                        // One matching analysis is enough, since a form may belong to several
                        // words or paradigms.
                        for (const Analysis& a : r.records) base = base || (!a.forms.empty() && a.forms[0] == To850(word.word));
                        EXPECT_TRUE(base) << form << " of " << word.word;
                        // The whole buffer is kept, filler included, so bytes written past the
                        // reported end would show up as a difference too.
                        outputs[indexed] = output_;
                    }
                    EXPECT_EQ(outputs[0], outputs[1]) << form;
                    ++forms;
                }
            }
        }
    }
    // The switch is set through a free function and not through the fixture, so it is left on for
    // the tests that follow.
    DicEnableExactIndexForTest(true);
    // Guards against a pass without any work: an empty recipe would run none of the loops.
    EXPECT_GT(forms, 50u);
}

}  // namespace
}  // namespace nlp::test
