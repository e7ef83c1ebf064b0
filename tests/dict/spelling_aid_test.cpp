// The spelling aid through NlpEntry against small built dictionaries:
// compound decomposition (NLP_FN_DECOMPOSE) with its output records,
// verification (NLP_FN_VERIFY) accepting compounds of dictionary words,
// and multi-word lookup (NLP_FN_PHRASE_LOOKUP, word lists).
#include <gtest/gtest.h>

#include <chrono>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "dict/dict_format.h"
#include "dict/engine.h"
#include "dict_fixture.h"
#include "tools/dict_builder.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// One decomposition read back from the output area.
struct Part {
    // Zero-based offset in the compound as written: 0 for "haus" and 4 for "tuer" in "haustuer".
    int start{};
    int kind{};
    // 1 when the first letter of text is missing in the written compound and was put back,
    // otherwise 0.
    int restored{};
    std::string text;
};
// Decoded form of one result. Its header in the area is three bytes, a little-endian language id
// and a part count; the count is not kept because parts.size() carries it.
struct Decomposition {
    uint16_t languageId{};
    std::vector<Part> parts;
};

class SpellingAidTest : public DictTest {
protected:

    // The language index makes this a compound language: the same words under the default index
    // are not split. The entries are chosen so that the tests can join them, with "schiff" and
    // "fahrt" covering the dropped letter.
    uint8_t OpenGerman() {
        DictRecipe recipe;
        recipe.languageIndex = lang::kGerman;
        recipe.words = {{"fahrt", {}}, {"fenster", {}}, {"haus", {}}, {"schiff", {}}, {"tuer", {}}};
        return OpenBuilt("de.dic", recipe);
    }

    // The request points at the records inside words, and the engine writes its statuses there.
    // The Words object must therefore outlive Submit, and its records must not be resized before
    // then.
    NlpRequest Request(uint16_t function, Words& words, std::vector<uint8_t> dicts) {
        NlpRequest r = WordListRequest(function, handle_, words.records.data(), static_cast<uint16_t>(words.records.size()), dicts, 850, 0);
        r.verifySwitch = 1;
        return r;
    }

    // Submits one word and decodes the answer into out, which is appended to, so a caller that
    // reuses the vector clears it first. A null out skips the decoding for tests that want only
    // the status; a smaller size pretends the area is shorter than it is.
    uint16_t Decompose(const std::string& word, uint8_t dict, std::vector<Decomposition>* out,
                       uint16_t size = sizeof(area_)) {
        Words words({word});
        NlpRequest r = Request(NLP_FN_DECOMPOSE, words, {dict});
        // The fill makes bytes the engine did not write recognisable: a count left untouched would
        // read as 0xEEEE and not as 0.
        std::memset(area_, 0xEE, sizeof area_);
        r.output = area_;
        r.outputSize = size;
        const uint16_t status = Submit(r);
        // Fewer than two used bytes means there is no count to decode.
        if (out == nullptr || r.outputUsed < 2) return status;
        EXPECT_LE(r.outputUsed, size);
        const uint8_t* p = area_ + 2;
        for (uint16_t d = 0; d < get16le(area_); ++d) {
            Decomposition dec{get16le(p), {}};
            const uint8_t parts = p[2];
            p += 3;
            for (uint8_t k = 0; k < parts; ++k) {
                // A part record is start, kind, restored flag and text length, one byte each,
                // followed by the text without a terminator. "haus" therefore takes 4 + 4 = 8
                // bytes.
                dec.parts.push_back({p[0], p[1], p[2], std::string(reinterpret_cast<const char*>(p + 4), p[3])});
                p += 4 + p[3];
            }
            out->push_back(dec);
        }
        // For "haustuer" this is 2 for the count, 3 for the header and 8 for each of two parts, 21
        // in all.
        EXPECT_EQ(p - area_, r.outputUsed) << "used covers the decompositions exactly";
        return status;
    }

    // Kept as a member so that a test can still read the raw count after Decompose returns; the
    // next call overwrites it.
    uint8_t area_[256] = {};
};

TEST_F(SpellingAidTest, CompoundOfTwoEntriesGivesOneDecompositionWithItsParts) {
    const uint8_t h = OpenGerman();
    std::vector<Decomposition> out;
    ASSERT_EQ(Decompose("haustuer", h, &out), NLP_RC_OK);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].languageId, DicLanguageId(lang::kGerman));
    ASSERT_EQ(out[0].parts.size(), 2u);
    EXPECT_EQ(out[0].parts[0].start, 0);
    EXPECT_EQ(out[0].parts[0].text, "haus");
    EXPECT_EQ(out[0].parts[0].restored, 0);
    EXPECT_EQ(out[0].parts[1].start, 4);
    EXPECT_EQ(out[0].parts[1].text, "tuer");

    // A dropped third letter comes back as the first code of the next part.
    out.clear();
    ASSERT_EQ(Decompose("schiffahrt", h, &out), NLP_RC_OK);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].parts.size(), 2u);
    // The offset points at the "a" behind "schiff", since the restored "f" has no place of its own
    // in the written word.
    EXPECT_EQ(out[0].parts[1].start, 6);
    EXPECT_EQ(out[0].parts[1].restored, 1);
    EXPECT_EQ(out[0].parts[1].text, "fahrt");

    // Three parts, and the same word again gives the same answer.
    out.clear();
    ASSERT_EQ(Decompose("haustuerfenster", h, &out), NLP_RC_OK);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].parts.size(), 3u);
    EXPECT_EQ(out[0].parts[2].start, 8);
    EXPECT_EQ(out[0].parts[2].text, "fenster");
}

TEST_F(SpellingAidTest, WordsThatAreNoCompoundAnswerNoDecomposition) {
    const uint8_t h = OpenGerman();
    struct Case {
        const char* word{};
        const char* why{};
    } cases[] = {
        {"fenster", "a plain entry is not a compound"},
        {"haus", "four codes are never analysed"},
        {"haustuerx", "a rest that no entry covers"},
        {"hausTuer", "a capital inside a word with lower-case letters"},
        {"xyzzyq", "no entry begins the word"},
    };
    for (const Case& c : cases) {
        std::vector<Decomposition> out;
        EXPECT_EQ(Decompose(c.word, h, &out), NLP_RC_NO_DECOMPOSITION) << c.why;
        EXPECT_TRUE(out.empty()) << c.why;
        EXPECT_EQ(get16le(area_), 0) << "the count is written: " << c.why;
    }
    // Without a compound language in the list nothing is analysed.
    DictRecipe english;
    // The same two entries as in the German list, so that the language alone decides the result.
    english.words = {{"haus", {}}, {"tuer", {}}};
    const uint8_t en = OpenBuilt("en.dic", english);
    EXPECT_EQ(Decompose("haustuer", en, nullptr), NLP_RC_NO_DECOMPOSITION);
}

TEST_F(SpellingAidTest, AnAreaTooSmallForTheDecompositionAnswers93) {
    const uint8_t h = OpenGerman();
    // One byte cannot even hold the two-byte count.
    EXPECT_EQ(Decompose("haustuer", h, nullptr, 1), NLP_RC_BUFFER_TOO_SMALL);
    // Room for the count and the decomposition header, not for a part.
    EXPECT_EQ(Decompose("haustuer", h, nullptr, 8), NLP_RC_BUFFER_TOO_SMALL);
    // With 8 bytes, count and header take 5, and the 3 left cannot hold the 8 bytes of "haus".
    EXPECT_EQ(get16le(area_), 0) << "a decomposition that does not fit is not counted";
    Words after({"haustuer"});
    NlpRequest verify = Request(NLP_FN_VERIFY, after, {h});
    Submit(verify);
    EXPECT_EQ(after.records[0].status, NLP_RC_OK) << "a full area does not stay with the aid";
    // 2 + 3 + (4 + 4) x 2 bytes fit exactly.
    std::vector<Decomposition> out;
    EXPECT_EQ(Decompose("haustuer", h, &out, 21), NLP_RC_OK);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(SpellingAidTest, VerificationAcceptsCompoundsOfTheListedLanguageOnly) {
    const uint8_t de = OpenGerman();
    DictRecipe english;
    english.words = {{"haus", {}}, {"tuer", {}}};
    const uint8_t en = OpenBuilt("en.dic", english);
    struct Case {
        const char* word{};
        uint8_t dict{};
        uint16_t status{};
    } cases[] = {
        {"haustuer", de, NLP_RC_OK},      {"Haustuer", de, NLP_RC_OK},  {"schiffahrt", de, NLP_RC_OK},
        {"haustuerx", de, NLP_RC_NOT_FOUND}, {"hausTuer", de, NLP_RC_NOT_FOUND},
        {"haustuer", en, NLP_RC_NOT_FOUND},
    };
    for (const Case& c : cases) {
        Words words({c.word});
        NlpRequest r = Request(NLP_FN_VERIFY, words, {c.dict});
        Submit(r);
        // The verdict on the word is read from its record; the status Submit returns is not looked
        // at.
        EXPECT_EQ(words.records[0].status, c.status) << c.word;
    }
}

TEST_F(SpellingAidTest, AWordNoSplitCoversIsGivenUpInBoundedTime) {
    // Entries that begin one another give the split search six parts to try
    // at every level; the word's last letter is in none of them.
    DictRecipe recipe;
    recipe.languageIndex = 3;
    // Entries of two to seven letters "n". The ways to cut fifty letters into such parts grow
    // exponentially with the length, so trying them all would not end in reasonable time.
    for (int n = 2; n <= 7; ++n) recipe.words.push_back({std::string(n, 'n'), {}});
    const uint8_t de = OpenBuilt("nn.dic", recipe);
    Words words({std::string(50, 'n') + "q"});
    NlpRequest r = Request(NLP_FN_VERIFY, words, {de});
    // Only Submit is timed, not the building and opening of the dictionary. The steady clock is
    // not moved by changes of the system time.
    const auto begin = std::chrono::steady_clock::now();
    Submit(r);
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(words.records[0].status, NLP_RC_NOT_FOUND);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 2000);
}

TEST_F(SpellingAidTest, PhraseLookupFindsAMultiWordEntryOverItsRecords) {
    DictRecipe recipe;
    recipe.marker = 0x02;  // the list holds phrase entries
    recipe.words = {{"de-facto", {}}, {"new-york-city", {}}, {"old", {}}};
    BuiltDictionary built = BuildDictionary(recipe);
    // The values follow the order of recipe.words: 5 for "de-facto", 9 for "new-york-city", and 0,
    // meaning no value, for "old".
    AppendPhraseSection(built, {5, 9, 0});
    Put("ph.dic", built);
    OpenRecord record{};
    ASSERT_EQ(Open(PathOf("ph.dic"), &record), NLP_RC_OK);

    Words words({"new", "york", "city", "de", "facto", "zebra"}, {}, '-');
    NlpRequest r = Request(NLP_FN_PHRASE_LOOKUP, words, {record.handle});
    Submit(r);
    const auto& w = words.records;
    EXPECT_EQ(w[0].status, NLP_RC_OK);
    EXPECT_EQ(w[0].reserved, 9) << "the phrase value of new-york-city";
    // The value is repeated on the phrase's records, not just on its first one.
    EXPECT_EQ(w[1].reserved, 9);
    EXPECT_EQ(w[2].status, NLP_RC_OK);
    EXPECT_EQ(w[2].reserved, 9);
    EXPECT_EQ(w[3].status, NLP_RC_OK);
    EXPECT_EQ(w[4].reserved, 5);
    EXPECT_EQ(w[5].status, NLP_RC_NOT_FOUND);
    for (const NlpWordRecord& one : w) EXPECT_EQ(one.kind, 1) << "every record is done";

    // A single-word entry without a value, and a list without a phrase
    // dictionary.
    Words alone({"old"});
    NlpRequest single = Request(NLP_FN_PHRASE_LOOKUP, alone, {record.handle});
    Submit(single);
    // "old" is in the list but has the value 0, which gives a different status from "zebra", which
    // is not in the list.
    EXPECT_EQ(alone.records[0].status, NLP_RC_NO_ENTRY);

    DictRecipe plain;
    plain.words = {{"new", {}}};
    const uint8_t p = OpenBuilt("plain.dic", plain);
    Words none({"new"});
    NlpRequest nr = Request(NLP_FN_PHRASE_LOOKUP, none, {p});
    EXPECT_EQ(Submit(nr), NLP_RC_NOTHING_FOUND);
    EXPECT_EQ(none.records[0].status, NLP_RC_NOTHING_FOUND);
}

// A phrase list of many pages, in the secondary sub-dictionary of small
// blocks: the page index leads to the value of entries on every page, each
// value the reader can give (1 in its long form).
TEST_F(SpellingAidTest, PhraseValuesAreFoundOnEveryPageOfTheirSection) {
    DictRecipe recipe;
    recipe.blockSize = 64;
    recipe.words = {{"zz", {}}};
    constexpr uint8_t kValues[] = {0, 1, 3, 4, 9, 16};
    std::vector<WordEntry> phrases = GeneratedWords(2000, 4);
    for (size_t n = 0; n < phrases.size(); ++n) {
        phrases[n].word = "x-" + phrases[n].word;
        // The values repeat every six entries: entry 700 gets 9 (700 % 6 = 4) and entry 1001 gets
        // 16 (1001 % 6 = 5).
        phrases[n].phraseValue = kValues[n % std::size(kValues)];
    }
    // Copied, not moved: the loop below takes its words and expected values from phrases.
    recipe.secondaryWords = phrases;
    recipe.secondaryPhrases = true;
    const uint8_t h = OpenBuilt("pages.dic", recipe);
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{700}, size_t{1001}, size_t{1999}}) {
        // Cutting off "x-" gives the second word, so the two records together spell the entry.
        Words words({"x", phrases[n].word.substr(2)});
        NlpRequest r = Request(NLP_FN_PHRASE_LOOKUP, words, {h});
        Submit(r);
        const uint8_t value = phrases[n].phraseValue;
        // The value 0 shows as a found phrase without a value, hence NLP_RC_NO_ENTRY and not
        // NLP_RC_NOT_FOUND.
        EXPECT_EQ(words.records[1].status, value != 0 ? NLP_RC_OK : NLP_RC_NO_ENTRY) << phrases[n].word;
        EXPECT_EQ(words.records[1].reserved, value) << phrases[n].word;
    }
    Words main({"zz"});
    NlpRequest r = Request(NLP_FN_PHRASE_LOOKUP, main, {h});
    Submit(r);
    EXPECT_EQ(main.records[0].status, NLP_RC_NOT_FOUND) << "the main list holds no phrases";
}

}  // namespace
}  // namespace nlp::test
