// The Hungarian converters on slices of hunspell-hu's hu_HU.dic (with
// hu_HU.aff whole):
//   - tools/hu_from_hunspell.py writes the stems of the base forms that
//     begin with the first two letters of a word of a few everyday
//     sentences, and tools/make_hu_lexicon compiles them with
//     tools/hu-morphology.txt into a lexicon, which opens on a Hungarian
//     engine handle (code 9): the sentences' words verify (code 1) and
//     strings that are no words do not; likewise a table of derived and
//     inflected forms of running text, bare endings and misbuilt forms;
//   - tools/gen_hu_ngrams.py writes the letter n-gram model of the first
//     45,000 entries, which the engine's suggestions then use on that
//     lexicon: code 2 restores letters left out of common words.
// Skipped without the data (failed under NLP_REQUIRE_DATA=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "hungarian/hu_ngram.h"
#include "support/require_data.h"
#include "support/zh_image_writer.h"

namespace nlp::test {
namespace {

constexpr const char* kHuDic = "/usr/share/hunspell/hu_HU.dic";
constexpr const char* kHuAff = "/usr/share/hunspell/hu_HU.aff";
constexpr uint8_t kFirstEngineHandle = 50;
constexpr size_t kModelEntries = 45000;

// A big tree stands in front of the house. The man drinks water and reads
// a book. The dog is by the school. Tomorrow we go to the city.
const std::vector<const char*> kSentences = {"a ház előtt egy nagy fa áll", "az ember vizet iszik és könyvet olvas",
                                             "a kutya az iskola mellett van", "holnap a városba megyünk"};

// The numbers between the braces of the array `name` of a generated table
// source (decimal or hexadecimal, signed).
std::vector<long> ArrayNumbers(const std::string& source, const std::string& name) {
    std::vector<long> out;
    const size_t at = source.find(" " + name + "[");
    const size_t open = at == std::string::npos ? at : source.find('{', at);
    const size_t close = open == std::string::npos ? open : source.find("};", open);
    if (close == std::string::npos) return out;
    const std::string body = source.substr(open + 1, close - open - 1);
    for (const char* p = body.c_str(); *p != 0;) {
        if ((*p >= '0' && *p <= '9') || *p == '-') {
            char* end = nullptr;
            out.push_back(std::strtol(p, &end, 0));
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

// The letter n-gram model of a table source written by
// tools/gen_hu_ngrams.py.
struct GeneratedModel {
    std::vector<uint8_t> letterMap, letterFlags, lists;
    std::vector<int8_t> letterScores;
    std::vector<HuNgramPair> pairs;
    hu::NgramModel model{};

    // False when an array is missing or has the wrong size.
    bool Read(const std::string& source) {
        for (long v : ArrayNumbers(source, "kHuNgramLetterMap")) letterMap.push_back(static_cast<uint8_t>(v));
        for (long v : ArrayNumbers(source, "kHuNgramLetterFlags")) letterFlags.push_back(static_cast<uint8_t>(v));
        for (long v : ArrayNumbers(source, "kHuNgramLetterScores")) letterScores.push_back(static_cast<int8_t>(v));
        for (long v : ArrayNumbers(source, "kHuNgramLists")) lists.push_back(static_cast<uint8_t>(v));
        const std::vector<long> flat = ArrayNumbers(source, "kHuNgramPairs");
        for (size_t i = 0; i + 1 < flat.size(); i += 2) {
            pairs.push_back({static_cast<uint16_t>(flat[i]), static_cast<uint16_t>(flat[i + 1])});
        }
        return letterMap.size() == 256 && letterFlags.size() == 256 && letterScores.size() == 256 && !pairs.empty() &&
               !lists.empty();
    }
    // Makes the engine's suggestions use the model (without its pair
    // table: with no third-letter lists at all).
    void Install(bool withPairs = true) {
        model = {letterMap.data(), letterFlags.data(), letterScores.data(), pairs.data(),
                 withPairs ? pairs.size() : 0, lists.data(), lists.size()};
        hu::ngram_use_model_for_test(&model);
    }
};

// The count line and the first `n` entries of hu_HU.dic.
std::string FirstLines(size_t n) {
    std::istringstream in(ReadFileBytes(kHuDic));
    std::string line, out;
    for (size_t i = 0; i <= n && std::getline(in, line); ++i) out += line + "\n";
    return out;
}

class HuDataTest : public ConverterTest {
protected:
    // The lexicon of the slice of the entries whose first `letters` letters
    // are those of a word of `sentences`, opened on an engine handle; 0 when
    // it fails.
    uint8_t OpenLexicon(const std::vector<const char*>& sentences = kSentences, size_t letters = 2) {
        const std::string dic = PutBytes("hu_HU.dic", LeadSlice(kHuDic, WordsOf(sentences), letters));
        const std::string stems = PathOf("hu-stems.txt"), lexicon = PathOf("hu.lex");
        if (!Run(Script("hu_from_hunspell.py") + " " + stems + " --dic " + dic + " --aff " + kHuAff)) return 0;
        if (!Run(Tool("make_hu_lexicon") + " " + lexicon + " --morphology " NLP_SOURCE_DIR "/tools/hu-morphology.txt" +
                 " --morphology " + stems)) {
            return 0;
        }
        OpenRecord record{};
        return Open(lexicon, &record) == NLP_RC_OK ? record.handle : 0;
    }
    // The n-gram model that tools/gen_hu_ngrams.py writes from the first
    // 45,000 entries. The generator writes tables/ unless told to check: its
    // model is generated here into the test directory through the module.
    bool SliceModel(GeneratedModel* model) {
        const std::string table = PathOf("hu_ngram_tables.cpp");
        return Run("python3 -B -c 'import pathlib, sys; sys.path.insert(0, sys.argv[1]); import gen_hu_ngrams as g; "
                   "g.DIC = pathlib.Path(sys.argv[2]); pathlib.Path(sys.argv[3]).write_text(g.generate())' "
                   NLP_SOURCE_DIR "/tools " + PutBytes("first.dic", FirstLines(kModelEntries)) + " " + table) &&
               model->Read(ReadFileBytes(table));
    }
    void TearDown() override {
        hu::ngram_use_model_for_test(nullptr);
        ConverterTest::TearDown();
    }
};

TEST_F(HuDataTest, ALexiconFromAHuDicSliceOpensOnAnEngineHandleAndVerifiesEverydayWords) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kHuDic) && std::filesystem::exists(kHuAff) &&
                                 HaveProgram("python3"),
                             "needs python3 and " << kHuDic << " (Debian: hunspell-hu)");
    const uint8_t dict = OpenLexicon();
    ASSERT_GE(dict, kFirstEngineHandle);
    // The sentences' words, then in the house, dogs, in the city, men,
    // houses, bigger, trees, in the school.
    const std::vector<std::string> words = {
        "a", "ház", "előtt", "egy", "nagy", "fa", "áll", "az", "ember", "vizet", "iszik", "és", "könyvet", "olvas",
        "kutya", "iskola", "mellett", "van", "holnap", "városba", "megyünk", "házban", "kutyák", "városban",
        "emberek", "házak", "nagyobb", "fák", "iskolában"};
    // Code 1 on an engine handle checks the first word record of a request:
    // one word a request.
    for (const std::string& w : words) ExpectWords({w}, {}, "UTF-16BE", dict, NLP_CCSID_UCS2, NLP_LANG_HUNGARIAN);
    for (const char* w : {"házz", "kutyaa", "embre", "megyünkk"}) {
        ExpectWords({}, {w}, "UTF-16BE", dict, NLP_CCSID_UCS2, NLP_LANG_HUNGARIAN);
    }
    EXPECT_EQ(Close(dict), NLP_RC_OK);
}

// The slice of the entries that begin with the first three letters of these
// words or their stems (ki, ír, jelenít, ...): the derivations and inflections of written Hungarian
// that hunspell-hu's flags give verify from the stems alone: -ás/-és nouns
// with their endings, -ság/-ség, possessives, the accusative of stems with a
// linking vowel or a changed stem (vizet, kezet, szótárat), plurals, leg-
// superlatives, verbal prefixes, the definite forms of verbs, -hat/-ható and
// adverbs. Bare endings and misbuilt forms (the wrong linking vowel, harmony
// or accusative) do not, and neither do they in Hunspell.
TEST_F(HuDataTest, TheStemsOfASliceCoverTheDerivedAndInflectedFormsOfRunningText) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kHuDic) && std::filesystem::exists(kHuAff) &&
                                 HaveProgram("python3"),
                             "needs python3 and " << kHuDic << " (Debian: hunspell-hu)");
    const std::vector<const char*> accepted = {
        "kiírása", "megjelenítése", "neve", "nevét", "fájlt", "fájlja", "fájljai", "esetén", "alkalmazás",
        "alkalmazása", "alkalmazások", "vizet", "vizében", "könyvet", "könyvek", "embert", "várost", "kezet",
        "kezem", "szótárat", "fordításában", "kezelése", "futási", "biztonságát", "legnagyobb", "legkisebb",
        "megnyitja", "beállítja", "elküldi", "feltételezzük", "olvassa", "tartalmazza", "módosíthatja",
        "nyomtatható", "utasítások", "kapcsolókhoz", "automatikusan", "helyileg", "fájlonként"};
    const std::vector<const char*> refused = {"ben", "ot", "nek", "ság", "nak", "jük", "okat", "ában",
                                              "kiírásaa", "fájlat", "vízet", "könyvöt", "emberet", "olvasja",
                                              "kezelésa", "megjelenítésa", "legnagy"};
    std::vector<const char*> leads = accepted;
    for (const char* stem : {"ki", "meg", "be", "el", "fel", "ír", "jelenít", "nyit", "állít", "küld", "tételez",
                             "nagy", "kisebb"}) {
        leads.push_back(stem);
    }
    const uint8_t dict = OpenLexicon(leads, 3);
    ASSERT_GE(dict, kFirstEngineHandle);
    for (const char* w : accepted) ExpectWords({w}, {}, "UTF-16BE", dict, NLP_CCSID_UCS2, NLP_LANG_HUNGARIAN);
    for (const char* w : refused) ExpectWords({}, {w}, "UTF-16BE", dict, NLP_CCSID_UCS2, NLP_LANG_HUNGARIAN);
    EXPECT_EQ(Close(dict), NLP_RC_OK);
}

// The model of the first 45,000 entries of hu_HU.dic (which are in no
// alphabetical order: a sample of the whole) restores the letters these
// misspellings leave out; without its third-letter lists no correction
// comes.
TEST_F(HuDataTest, TheNgramModelOfAHuDicSliceRestoresLettersLeftOutOfCommonWords) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kHuDic) && std::filesystem::exists(kHuAff) &&
                                 HaveProgram("python3"),
                             "needs python3 and " << kHuDic << " (Debian: hunspell-hu)");
    GeneratedModel model;
    ASSERT_TRUE(SliceModel(&model));
    const uint8_t dict = OpenLexicon();
    ASSERT_GE(dict, kFirstEngineHandle);

    const struct {
        const char* misspelt;
        const char* word;
    } cases[] = {{"embr", "ember"}, {"iskla", "iskola"}, {"holnp", "holnap"}, {"knyv", "könyv"}, {"áal", "áll"}};
    for (bool withPairs : {true, false}) {
        model.Install(withPairs);
        for (const auto& c : cases) {
            const std::vector<std::string> got =
                Suggest(Encode(c.misspelt, "UTF-16BE"), dict, NLP_CCSID_UCS2, NLP_LANG_HUNGARIAN);
            const bool found = std::find(got.begin(), got.end(), Encode(c.word, "UTF-16BE")) != got.end();
            EXPECT_EQ(found, withPairs) << c.misspelt << " -> " << c.word << (withPairs ? "" : " without the lists");
        }
    }
}

// The model's list of a pair holds the letters seen between its two letters
// too: the letter a misspelling leaves out between two others is proposed
// there (rendszer for renszer), which the letters that follow the pair
// alone do not give.
TEST_F(HuDataTest, TheNgramModelRestoresALetterLeftOutBetweenTwoOthers) {
    NLP_REQUIRE_DATA_OR_SKIP(std::filesystem::exists(kHuDic) && std::filesystem::exists(kHuAff) &&
                                 HaveProgram("python3"),
                             "needs python3 and " << kHuDic << " (Debian: hunspell-hu)");
    GeneratedModel model;
    ASSERT_TRUE(SliceModel(&model));
    model.Install();
    const struct {
        const char* misspelt;
        const char* word;
    } cases[] = {{"renszer", "rendszer"}, {"vgyis", "vagyis"}, {"paraméerek", "paraméterek"},
                 {"mindegik", "mindegyik"}, {"szozó", "szorzó"}};
    std::vector<const char*> words;
    for (const auto& c : cases) words.push_back(c.word);
    const uint8_t dict = OpenLexicon(words);
    ASSERT_GE(dict, kFirstEngineHandle);
    for (const auto& c : cases) {
        ExpectWords({c.word}, {}, "UTF-16BE", dict, NLP_CCSID_UCS2, NLP_LANG_HUNGARIAN);
        ExpectWords({}, {c.misspelt}, "UTF-16BE", dict, NLP_CCSID_UCS2, NLP_LANG_HUNGARIAN);
        const std::vector<std::string> got =
            Suggest(Encode(c.misspelt, "UTF-16BE"), dict, NLP_CCSID_UCS2, NLP_LANG_HUNGARIAN);
        EXPECT_NE(std::find(got.begin(), got.end(), Encode(c.word, "UTF-16BE")), got.end())
            << c.misspelt << " -> " << c.word;
    }
}

}  // namespace
}  // namespace nlp::test
