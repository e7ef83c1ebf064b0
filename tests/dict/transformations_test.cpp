// The spelling transformations of the word engine (dict/lookup.h): the
// elision split, the Swiss-German, German and Dutch forms and the
// Portuguese clitic forms, alone and through the respelling retry of the
// lookup against built dictionaries.
#include "lookup_test_support.h"

#include "tables/language_forms.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

using TransformationTest = LookupTest;

// The split counts the characters up to and including the apostrophe: 2 for "l'homme", 6 for
// "jusqu'ici", 5 for "dell'anno". It is also set when the prefix is recognised but the rest is
// refused, as for "l'chat" or the exception "l'haricot". It stays 0 when no prefix matches, when
// the prefix has refused capitals as in "qU'il", or when the language has no table.
TEST_F(TransformationTest, TheElisionSplitFollowsThePrefixListsOfTheLanguage) {
    DictRecipe recipe;
    // The entry plays no part in the rows; the dictionary is there so that the fixture has one
    // open.
    recipe.words = {{"x", {}}};
    OpenBuilt(recipe);
    struct Row {
        const char* word{};
        uint8_t language{};
        ElisionAnswer answer;
        uint32_t split{};
    } rows[] = {
        {"l'homme", lang::kFrench, kElisionAccepted, 2},
        {"L'homme", lang::kFrench, kElisionAccepted, 2},
        {"QU'IL", lang::kFrench, kElisionAccepted, 3},
        {"Qu'il", lang::kFrench, kElisionAccepted, 3},
        {"qU'il", lang::kFrench, kElisionCaseRefused, 0},
        {"jusqu'ici", lang::kFrench, kElisionAccepted, 6},
        {"c'est", lang::kFrench, kElisionAccepted, 2},
        {"c'il", lang::kFrench, kElisionLetterRefused, 2},
        {"l'chat", lang::kFrench, kElisionLetterRefused, 2},
        {"l'haricot", lang::kFrench, kElisionException, 2},
        {"l'", lang::kFrench, kElisionLetterRefused, 2},
        {"x'y", lang::kFrench, kElisionNoPrefix, 0},
        {"homme", lang::kFrench, kElisionNoApostrophe, 0},
        {"l'homme", lang::kUkEnglish, kElisionNoTable, 0},
        {"dell'anno", lang::kItalian, kElisionAccepted, 5},
        {"l'iena", lang::kItalian, kElisionException, 2},
        {"l'home", lang::kCatalan, kElisionAccepted, 2},
        {"l'una", lang::kCatalan, kElisionException, 2},
    };
    for (const Row& row : rows) {
        SetWord(row.word);
        // Cleared for each row, since a split left from the row before, such as the 3 of "Qu'il",
        // would otherwise still stand when "qU'il" is expected to give 0.
        Engine().elisionSplit = 0;
        EXPECT_EQ(WrdSplitElision(Request(), row.language), row.answer) << row.word;
        EXPECT_EQ(Engine().elisionSplit, row.split) << row.word;
    }
    SetWord("L'HOMME");
    ASSERT_EQ(WrdSplitElision(Request(), lang::kFrench), kElisionAccepted);
    // The case flags describe what follows the apostrophe, here "HOMME". The next check shows the
    // difference: "l'Homme" begins with a small letter and still gets the initial capital flag,
    // from the H.
    EXPECT_EQ(Engine().elisionCase, kCaseInitialCapital | kCaseCapitalInside | kCaseAnyCapital);
    SetWord("l'Homme");
    ASSERT_EQ(WrdSplitElision(Request(), lang::kFrench), kElisionAccepted);
    EXPECT_EQ(Engine().elisionCase, kCaseInitialCapital | kCaseLower | kCaseAnyCapital);
}

struct FormRow {
    const char* word{};
    const char* form{};   // "" when the transformation leaves the word
};

TEST_F(TransformationTest, TheSwissAndGermanFormsRewriteCapitalPairs) {
    DictRecipe recipe;
    recipe.words = {{"x", {}}};
    OpenBuilt(recipe);
    // A capital followed by a small e is rewritten, also inside the word. "aerger" and "AE" do not
    // have that pattern, and "Aero" has it but is left alone as an exception.
    const FormRow swiss[] = {{"Aerger", "Ärger"}, {"Oel", "Öl"},       {"Uebel", "Übel"}, {"Aero", ""},
                             {"aerger", ""},      {"UeberAerger", "ÜberÄrger"}, {"AE", ""}};
    for (const FormRow& row : swiss) {
        SetWord(row.word);
        WrdSwissForm(Request());
        const bool changed = *row.form != 0;
        EXPECT_EQ((Engine().transformWord & kTrChanged) != 0, changed) << row.word;
        EXPECT_EQ(Spelling(Engine().word, Engine().length), changed ? row.form : row.word) << row.word;
        // The folded copy has to follow the rewritten spelling, so the expectation is built from
        // the form when the word changed and from the word itself when it did not.
        std::vector<uint8_t> folded = Codes(changed ? row.form : row.word);
        for (uint8_t& c : folded) c = kCaseFold[c];
        EXPECT_EQ(std::vector<uint8_t>(Engine().folded, Engine().folded + Engine().length), folded) << "refolded";
        // Restoring runs for unchanged words too, where it must do no harm. It has to bring back
        // the spelling and clear the changed flag.
        WrdRestoreWord(Engine());
        EXPECT_EQ(Spelling(Engine().word, Engine().length), row.word) << "restored";
        EXPECT_EQ(Engine().transformWord & kTrChanged, 0u);
    }
    SetWord("UeberAerger");
    WrdSwissForm(Request());
    ASSERT_EQ(Engine().swissCount, 2u);
    // Positions refer to the word before rewriting: the Ae of "UeberAerger" starts at 5, although
    // the Ä of "ÜberÄrger" stands at 4.
    EXPECT_EQ(Engine().swissPositions[0], 5u) << "replacements recorded from the end";
    EXPECT_EQ(Engine().swissPositions[1], 0u);

    // Only capital SS is replaced, so "Strasse" stays. Of the three S in "MASSSTAB" the last two
    // become ß, which leaves "MAS", "ß" and "TAB".
    const FormRow german[] = {{"STRASSE", "STRAßE"}, {"Strasse", ""}, {"MASSSTAB", "MASßTAB"}, {"SS", "ß"}};
    for (const FormRow& row : german) {
        SetWord(row.word);
        WrdGermanForm(Request());
        const bool changed = *row.form != 0;
        EXPECT_EQ(Spelling(Engine().word, Engine().length), changed ? row.form : row.word) << row.word;
        EXPECT_EQ((Engine().transformWord & kTrChanged) != 0, changed) << row.word;
        // Each replacement made the word one letter shorter, so restoring must bring back the
        // length as well as the letters.
        WrdRestoreWord(Engine());
        EXPECT_EQ(Spelling(Engine().word, Engine().length), row.word) << "restored";
    }
}

// Calls the transformation directly on character codes, without a request or a dictionary. A
// returned length of 0 means that no verb form was made, and becomes an empty string to match the
// tables below.
std::string PortugueseForm(const std::string& word, uint8_t language) {
    std::vector<uint8_t> codes = Codes(word);
    uint8_t out[kWordBufferSize] = {};
    const uint32_t n = WrdPortugueseForm(codes.data(), static_cast<uint32_t>(codes.size()), out, language);
    return n == 0 ? "" : Spelling(out, n);
}

// Taking the pronoun off also has to bring back the letter lost before it. Before -lo or -la, an
// accented ending gets its r ("comprá-lo" gives "comprar") and a plain "compra" gets s, while "fá"
// and "di" get z. Before -me nothing is added, so "dá-me" gives "dá". With a pronoun inside a
// future form the ending is joined on again: "comprá-lo-ei" gives "comprarei". "fê-lo" differs
// between the two language variants.
TEST_F(TransformationTest, PortugueseCliticFormsTurnBackIntoTheVerb) {
    struct Row {
        const char* word{};
        uint8_t language{};
        const char* form{};
    } rows[] = {
        {"comprá-lo", lang::kPortuguese, "comprar"},   {"vendê-la", lang::kPortuguese, "vender"},
        {"parti-lo", lang::kPortuguese, "partir"},     {"pô-lo", lang::kPortuguese, "pôr"},
        {"compra-lo", lang::kPortuguese, "compras"},   {"vamo-nos", lang::kPortuguese, "vamos"},
        {"vamos-nos", lang::kPortuguese, ""},          {"fá-lo", lang::kPortuguese, "faz"},
        {"di-lo", lang::kPortuguese, "diz"},           {"fê-lo", lang::kBrazilian, "fez"},
        {"fê-lo", lang::kPortuguese, "fêz"},           {"comprá-lo-ei", lang::kPortuguese, "comprarei"},
        {"parti-lo-ei", lang::kPortuguese, "partirei"}, {"compra-lo-ei", lang::kPortuguese, ""},
        {"dar-lhe-ão", lang::kPortuguese, "darão"},    {"dizer-lhe-ão", lang::kPortuguese, ""},
        {"dá-me", lang::kPortuguese, "dá"},            {"compra-xy", lang::kPortuguese, ""},
        {"comprar", lang::kPortuguese, ""},            {"-lo", lang::kPortuguese, ""},
        {"dá-se-lhe", lang::kPortuguese, "dá"},
    };
    for (const Row& row : rows) EXPECT_EQ(PortugueseForm(row.word, row.language), row.form) << row.word;
}

TEST_F(TransformationTest, TheRespellingRetryLooksTheSecondSpellingUp) {
    // A nonzero answer names the kind of respelling that led to the hit; 0 means no hit. Two rows
    // list a word that a careless respelling would find: "Äro" for the exception "Aero", and "een"
    // for "één" under English, which has no second spelling.
    struct Row {
        const char* what{};
        uint8_t language{};
        std::vector<WordEntry> words;
        const char* word{};
        uint8_t answer{};
    } rows[] = {
        {"Dutch accent of emphasis", lang::kDutch, {{"een", {}}}, "één", kRespelledDutch},
        {"Afrikaans", lang::kAfrikaans, {{"een", {}}}, "Één", kRespelledDutch},
        {"Dutch without a second spelling", lang::kDutch, {{"een", {}}}, "eem", 0},
        {"Swiss German", lang::kSwissGerman, {{"Ärger", {}}}, "Aerger", kRespelledSwiss},
        {"Swiss German exception", lang::kSwissGerman, {{"Äro", {}}}, "Aero", 0},
        {"Portuguese", lang::kPortuguese, {{"comprar", {}}}, "comprá-lo", kRespelledPortuguese},
        {"Brazilian", lang::kBrazilian, {{"fez", {}}}, "fê-lo", kRespelledPortuguese},
        {"Portuguese, unknown verb", lang::kPortuguese, {{"comprar", {}}}, "vendê-lo", 0},
        {"a language without one", lang::kUkEnglish, {{"een", {}}}, "één", 0},
    };
    for (const Row& row : rows) {
        DictRecipe recipe;
        // The row's language reaches the lookup through the dictionary, as DicLookupRespelled is
        // given nothing but the request.
        recipe.languageIndex = row.language;
        recipe.words = row.words;
        OpenBuilt(recipe);
        SetWord(row.word);
        // An arbitrary value that a failed retry must leave in place, which is checked below.
        Request().status = 7;
        EXPECT_EQ(DicLookupRespelled(Request()), row.answer) << row.what;
        EXPECT_EQ(Found(), row.answer != 0) << row.what;
        // The word is compared only after a miss, when the original spelling must be back for
        // whatever uses the request next.
        if (row.answer == 0) {
            EXPECT_EQ(Spelling(Engine().word, Engine().length), row.word) << row.what << ": restored";
            EXPECT_EQ(Request().status, 7) << row.what;
        }
        // The next row builds and opens a dictionary of its own, so this one is closed first.
        CloseBuilt();
    }
}

}  // namespace
}  // namespace nlp::test
