// Verification (NLP_FN_VERIFY with word lists) and dehyphenation
// (NLP_FN_DEHYPHENATE) through NlpEntry against small built dictionaries:
// the case rules, ending lists, numbers and one-letter words, joined
// records, the short-word and secondary passes, the next-word check, the
// per-word statuses and done flags, the rejoin rules and result output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict_fixture.h"
#include "tokenise/stream.h"
#include "tokens/token_properties.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// Sends verification and dehyphenation requests through the public entry against dictionaries
// built inside the tests, then checks what comes back in the records and the output area. A test
// describes its word lists in a recipe, opens the built file for a handle, wraps the input texts
// in a Words object and submits a request over its records. Statuses, done flags and article marks
// are written into those same records, so they are read after the call. The next-word check also
// carries state from one call to the next, which makes the order of requests matter there. The
// last two tests reach the dictionaries through tokenisation and read the answer from the token
// chain.
class VerifyTest : public DictTest {
protected:

    // The list is chosen for the tests that share it: "Paris" and "McDonald" have capitals of
    // their own, "walk" carries an ending list, and "hour" and "unit" take the article that their
    // first letter would not suggest.
    uint8_t OpenEnglish() {
        DictRecipe recipe;
        recipe.words = {{"a", {}},         {"an", {}},     {"apple", {}},      {"cat", {}},
                        {"dog", {}},       {"football", {}}, {"hour", {}},     {"ice-cream", {}},
                        {"McDonald", {}},  {"Paris", {}},  {"unit", {}},
                        {"walk", {"walks", "walked", "walking"}}};
        return OpenBuilt("en.dic", recipe);
    }

    // The return value is the status of the request as a whole; the per-word results stay in the
    // records of `words`. Pass `out` to look at fields that the call filled in, such as the stop
    // handle.
    uint16_t Verify(Words& words, std::vector<uint8_t> dicts, NlpRequest* out = nullptr) {
        NlpRequest r = WordsRequest(NLP_FN_VERIFY, words, std::move(dicts));
        const uint16_t status = Submit(r);
        if (out != nullptr) *out = r;
        return status;
    }

    // Dehyphenates and answers the result word (empty when none).
    std::string Dehyphenate(Words& words, std::vector<uint8_t> dicts, uint16_t* status, uint32_t size = 64) {
        // The pattern makes untouched bytes recognisable, so a test can look past the size it
        // passed and see whether anything was written there.
        std::memset(output_, 0xEE, sizeof output_);
        NlpRequest r = WordsRequest(NLP_FN_DEHYPHENATE, words, std::move(dicts));
        r.output = output_;
        r.outputSize = size;
        *status = Submit(r);
        // A changed spelling still delivers a word. Other statuses, or fewer than the two leading
        // bytes, mean there is no result to take apart.
        if ((*status != NLP_RC_OK && *status != NLP_RC_SPELLING_CHANGED) || r.outputUsed < 2) return {};
        EXPECT_EQ(output_[0], 0) << "a zero byte leads the result";
        // The area holds a zero byte, a length byte and the letters: "football" gives length 8 and
        // 10 bytes used.
        EXPECT_EQ(r.outputUsed, 2u + output_[1]);
        return std::string(reinterpret_cast<const char*>(output_ + 2), output_[1]);
    }

    // As large as the default size in Dehyphenate; a test that passes a bigger size needs a bigger
    // array here.
    uint8_t output_[64] = {};
};

// A small-letter entry accepts "Cat" and "CAT" but not "cAt", while an entry with capitals of its
// own accepts those or all capitals: "PARIS" passes, "paris" and "Mcdonald" do not. "walker" fails
// because the ending list of "walk" does not name it. "x" and "1,234.5" pass without being listed,
// as a one-letter word and a number.
TEST_F(VerifyTest, WordsFollowTheCaseRulesAndEndingLists) {
    const uint8_t h = OpenEnglish();
    struct Case {
        const char* word{};
        uint16_t status{};
    } cases[] = {
        {"cat", NLP_RC_OK},         {"Cat", NLP_RC_OK},        {"CAT", NLP_RC_OK},       {"Paris", NLP_RC_OK},
        {"PARIS", NLP_RC_OK},       {"walks", NLP_RC_OK},      {"walked", NLP_RC_OK},    {"walking", NLP_RC_OK},
        {"McDonald", NLP_RC_OK},    {"cAt", NLP_RC_NOT_FOUND}, {"paris", NLP_RC_NOT_FOUND},
        {"dgo", NLP_RC_NOT_FOUND},  {"walker", NLP_RC_NOT_FOUND}, {"Mcdonald", NLP_RC_NOT_FOUND},
        {"x", NLP_RC_OK},           {"1,234.5", NLP_RC_OK},    {"12a", NLP_RC_NOT_FOUND},
        {"ice-cream", NLP_RC_OK},
    };
    for (const Case& c : cases) {
        // One word per request, so the status of the request and that of its record have to agree.
        Words words({c.word});
        NlpRequest r{};
        EXPECT_EQ(Verify(words, {h}, &r), c.status) << c.word;
        EXPECT_EQ(words.records[0].status, c.status) << c.word;
        // The flag says that the record was dealt with, not that the word is known: it is set for
        // "dgo" as well.
        EXPECT_EQ(words.records[0].kind, 1) << c.word << ": done flag";
        EXPECT_EQ(r.stopHandle, h) << c.word << ": the handle where the operation stopped";
    }
}

TEST_F(VerifyTest, AListGetsAStatusPerWordAndTheRequestTheLastOnes) {
    const uint8_t h = OpenEnglish();
    // One letter over the limit of 64 codes. This word cannot be built and gets the partial
    // status, while the one of exactly 64 letters is built, looked up and not found.
    const std::string tooLong(65, 'a');
    Words words({"dog", tooLong, "dgo", std::string(64, 'a'), "cat"});
    // The last word, "cat", is known, so the request answers OK although three earlier records
    // failed. A caller has to read the records to learn about those.
    EXPECT_EQ(Verify(words, {h}), NLP_RC_OK);
    const uint16_t expected[] = {NLP_RC_OK, NLP_RC_PARTIAL, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND, NLP_RC_OK};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(words.records[i].status, expected[i]) << i;
        EXPECT_EQ(words.records[i].kind, 1) << i;
    }
    // The reverse order: a known word first does not hide an unknown last one.
    Words last({"cat", "dgo"});
    EXPECT_EQ(Verify(last, {h}), NLP_RC_NOT_FOUND);
}

// Neither "foot" nor "ball" nor "ice" is in the list, so an OK can come only from looking up the
// joined word. Joining by a space also reaches the entry "ice-cream", which is spelt with a
// hyphen.
TEST_F(VerifyTest, JoinedRecordsAreVerifiedAsOneWord) {
    const uint8_t h = OpenEnglish();
    struct Case {
        const char* what{};
        std::vector<std::string> texts;
        std::vector<uint8_t> flags;
        uint16_t first{}, second{};
    } cases[] = {
        {"joined by a space, known together", {"ice", "cream"}, {0xA0, 0}, NLP_RC_OK, NLP_RC_OK},
        {"joined by a space, unknown together", {"ice", "crem"}, {0xA0, 0}, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND},
        {"continued without a space", {"foot", "ball"}, {0x80, 0}, NLP_RC_OK, NLP_RC_OK},
        {"continued, second part unknown", {"foot", "bal"}, {0x80, 0}, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND},
        {"a hyphen at a line end", {"foot", "ball"}, {0xC0, 0}, NLP_RC_OK, NLP_RC_OK},
    };
    for (const Case& c : cases) {
        Words words(c.texts, c.flags);
        Verify(words, {h});
        // Both records carry the answer for the whole word; the second is not judged on its own.
        EXPECT_EQ(words.records[0].status, c.first) << c.what;
        EXPECT_EQ(words.records[1].status, c.second) << c.what;
    }
}

// A word in one record (built ahead of its turn on the plain road, eight
// ASCII small letters at a time) and the same word in two records joined
// without a space (built on the general road) get the same answer, in one
// request and in requests of their own.
TEST_F(VerifyTest, AWordInOneRecordIsVerifiedAsTheSameWordInPieces) {
    DictRecipe recipe;
    std::vector<std::string> probes;
    // A fixed seed gives the same words in each run, so a failure can be repeated.
    uint32_t seed = 11;
    // The unsigned product wraps at 32 bits by design. The low bits of such a generator repeat
    // after a short cycle, so they are shifted out before the remainder is taken.
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int i = 0; i < 600; ++i) {
        std::string w;
        // Lengths run from 2 to 19, which gives words shorter than one group of eight letters and
        // words that need more than two. The lower bound matters below, where a word is cut in
        // two.
        const size_t length = 2 + next() % 18;
        for (size_t k = 0; k < length; ++k) w += static_cast<char>('a' + next() % 26);
        // Half of the words get a feature: a capital first, an ending "'s" or a capital inside.
        // With at least two letters, length / 2 is 1 or more, so the inner capital never lands on
        // the first letter.
        switch (i % 6) {
            case 0: w[0] = static_cast<char>(w[0] - 'a' + 'A'); break;
            case 1: w += "'s"; break;
            case 2: w[length / 2] = static_cast<char>(w[length / 2] - 'a' + 'A'); break;
            default: break;
        }
        recipe.words.push_back({w, {}});
        std::string upper = w;
        for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        std::string edited = w;
        // The replaced letter may already be a "q", and the edited word may match another entry.
        // The test therefore compares the two roads with each other and expects no fixed answer
        // for a probe.
        edited[next() % edited.size()] = 'q';
        // Six probes per word make 3600 in all: the word, its capitals, one changed letter, one
        // letter too many, a hyphen with two more letters, and a digit at the end.
        for (const std::string& p : {w, upper, edited, w + "e", w + "-" + w.substr(0, 2), w + "9"}) probes.push_back(p);
    }
    // Sorting brings equal words together, which the removal below relies on: std::unique drops
    // only neighbours that are equal. Short random words do repeat.
    std::sort(recipe.words.begin(), recipe.words.end(),
              [](const WordEntry& x, const WordEntry& y) { return x.word < y.word; });
    recipe.words.erase(std::unique(recipe.words.begin(), recipe.words.end(),
                                   [](const WordEntry& x, const WordEntry& y) { return x.word == y.word; }),
                       recipe.words.end());
    const uint8_t h = OpenBuilt("pieces.dic", recipe);

    Words whole(probes);
    Verify(whole, {h});
    std::vector<std::string> pieces;
    std::vector<uint8_t> flags;
    for (size_t i = 0; i < probes.size(); ++i) {
        // The cut moves along with i but leaves at least one character on either side. For a probe
        // of 5 characters and i = 7 it is 1 + 7 % 4 = 4, so the pieces have 4 and 1.
        const size_t cut = 1 + i % (probes[i].size() - 1);
        pieces.push_back(probes[i].substr(0, cut));
        pieces.push_back(probes[i].substr(cut));
        flags.push_back(0x80);  // continued without a space
        flags.push_back(0);
    }
    Words split(pieces, flags);
    Verify(split, {h});
    size_t known = 0;
    for (size_t i = 0; i < probes.size(); ++i) {
        // Probe i lies in records 2i and 2i + 1 of the split list, since each probe added exactly
        // two pieces.
        ASSERT_EQ(whole.records[i].status, split.records[2 * i].status) << probes[i];
        ASSERT_EQ(whole.records[i].status, split.records[2 * i + 1].status) << probes[i];
        known += whole.records[i].status == NLP_RC_OK;
        // A request with a single word shows that its neighbours in the long list had no
        // influence. Since 7 and 6 share no factor, the sample goes through all six kinds of
        // probe.
        if (i % 7 == 0) {
            Words alone({probes[i]});
            Verify(alone, {h});
            ASSERT_EQ(alone.records[0].status, whole.records[i].status) << probes[i];
        }
    }
    // Equal answers would prove little if nearly all words were known or unknown. Of 3600 probes,
    // more than 900 and fewer than 2700 have to be known.
    EXPECT_GT(known, probes.size() / 4);
    EXPECT_LT(known, probes.size() * 3 / 4);
}

// Eight bytes are converted at a time only where the code page gives the
// ASCII small letters their letters: in code page 37 (EBCDIC) the bytes of
// ASCII "cdefghihi" spell "äàáãåçñçñ", not "ä" and "defghihi" (which the
// list holds).
TEST_F(VerifyTest, EightLettersAtATimeOnlyWhereTheCodePageSpellsThemSo) {
    DictRecipe recipe;
    // The entry has exactly eight small letters after the "ä", so a group conversion that ignored
    // the code page could find it by mistake.
    recipe.words = {{"ädefghihi", {}}, {"walking", {}}};
    const uint8_t h = OpenBuilt("ascii.dic", recipe);
    // The literal is split because a hex escape takes as many hex digits as follow, and the "d",
    // "e" and "f" of the word would be read as part of it.
    Words listed({"\x84" "defghihi"});  // code page 850
    EXPECT_EQ(Verify(listed, {h}), NLP_RC_OK);
    Words ebcdic({"cdefghihi"});
    NlpRequest r = WordsRequest(NLP_FN_VERIFY, ebcdic, {h});
    // Only the code page changes how these bytes are read; the dictionary is the one that the
    // first lookup used.
    r.codePage = 37;
    EXPECT_EQ(Submit(r), NLP_RC_NOT_FOUND);
    EXPECT_EQ(ebcdic.records[0].status, NLP_RC_NOT_FOUND);
}

TEST_F(VerifyTest, ShortWordAndSecondaryPassesAcceptWordsTheMainListLacks) {
    DictRecipe recipe;
    // The main list knows a single word, so "ox", "up" and "úx" can be accepted only through the
    // short-word table and "yak" only through the secondary list.
    recipe.words = {{"zebra", {}}};
    recipe.shortWords = {"ox", "up", "\xC3\xBAx"};  // the last one (úx) sits in the last bucket
    recipe.secondaryWords = {{"yak", {}}};
    const uint8_t h = OpenBuilt("short.dic", recipe);
    // Checked first, so that a dictionary opened without one of the two parts stops the test here
    // and is not mistaken for a lookup failure.
    ASSERT_NE(Slot(h).flags & kSlotShortWords, 0u);
    ASSERT_NE(Slot(h).flags & kSlotSecondary, 0u);
    // A word with a capital inside never goes to the short-word table.
    Words words({"ox", "up", "Ox", "OX", "oz", "zebra", "\xA3x", "yak", "Yak", "yax"});
    Verify(words, {h});
    // "Ox" passes with its initial capital but "OX" does not, because its second letter counts as
    // a capital inside. The secondary list takes both "yak" and "Yak"; "oz" and "yax" are in no
    // list.
    const uint16_t expected[] = {NLP_RC_OK, NLP_RC_OK,        NLP_RC_OK, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND,
                                 NLP_RC_OK, NLP_RC_OK,        NLP_RC_OK, NLP_RC_OK,        NLP_RC_NOT_FOUND};
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(words.records[i].status, expected[i]) << words.texts[i];
}

// The writer orders the short words itself: the lookup halves a bucket, so
// that a table in the recipe's order (ac, ab, aa) would hide its words.
TEST_F(VerifyTest, ShortWordsGivenInAnyOrderAreAllFound) {
    DictRecipe recipe;
    // None of the four short words is in the main list, so the table alone has to supply them.
    recipe.words = {{"zebra", {}}};
    recipe.shortWords = {"ac", "ab", "aa", "ad"};
    const uint8_t h = OpenBuilt("unordered.dic", recipe);
    Words words({"aa", "ab", "ac", "ad"});
    Verify(words, {h});
    for (size_t i = 0; i < words.records.size(); ++i) EXPECT_EQ(words.records[i].status, NLP_RC_OK) << words.texts[i];
}

// Word lists as other builders lay them out: an index of exactly one record
// per first code (no closing record one block past the list), followed by
// zero blocks or, in a secondary sub-dictionary of smaller blocks, by the
// padding to the main file's blocks. The last first code's words are found
// to the last of them, as they are with the closing record.
TEST_F(VerifyTest, TheLastFirstCodeIsFoundWhateverFollowsTheWordList) {
    std::vector<WordEntry> many;
    // Replacing the first letter puts 2400 words under "b" and 306 under "z". The last first code
    // then owns a long run of entries, and a search that stops early would lose those at its end.
    for (WordEntry& w : GeneratedWords(2400, 6)) many.push_back({"b" + w.word.substr(1), {}});
    for (WordEntry& w : GeneratedWords(306, 6)) many.push_back({"z" + w.word.substr(1), {}});
    const std::vector<WordEntry> walk = {{"a", {}},    {"an", {}},        {"apple", {}},    {"cat", {}},
                                         {"dog", {}},  {"football", {}},  {"hour", {}},     {"ice-cream", {}},
                                         {"unit", {}}, {"McDonald", {}},  {"Paris", {}},
                                         {"walk", {"walks", "walked", "walking"}}};
    // Two of the four words share the last first code, "z", so even this tiny list has more than
    // one word to find there.
    const std::vector<WordEntry> zoo = {{"quagga", {}}, {"yak", {}}, {"zebu", {}}, {"zorilla", {}}};
    struct Layout {
        const char* what{};
        std::vector<WordEntry> words;
        uint16_t blockSize{};
        uint16_t keyLength{};        // and dated with a sync point every 8 entries when 8
        bool closingRecord{};
        uint16_t zeroBlocks{};       // appended after the word list
        bool secondarySmaller{};     // the words in a secondary of half the block size, padded
    } layouts[] = {
        {"one zero block after the list", walk, 128, 8, false, 1, false},
        {"a long last code and a zero block", many, 512, 3, false, 1, false},
        {"a long last code, nothing after", many, 128, 8, false, 0, false},
        {"a secondary of 64-byte blocks in a file of 128", zoo, 128, 3, false, 0, true},
        {"closing record", many, 512, 3, true, 0, false},
        {"closing record and a zero block", walk, 128, 8, true, 1, false},
        {"closing record, secondary of 64-byte blocks", zoo, 128, 3, true, 0, true},
    };
    int n = 0;
    for (const Layout& layout : layouts) {
        DictRecipe recipe;
        recipe.blockSize = layout.blockSize;
        recipe.keyLength = layout.keyLength;
        if (layout.keyLength == 8) {
            recipe.version = 23;
            recipe.date = "06/17/91";
            recipe.syncEvery = 8;
        }
        recipe.closingRecord = layout.closingRecord;
        // With the tested words in the secondary, the main list holds just "aardvark"; a hit on
        // "zebu" then proves that the smaller blocks were read.
        recipe.words = layout.secondarySmaller ? std::vector<WordEntry>{{"aardvark", {}}} : layout.words;
        BuiltDictionary built = BuildDictionary(recipe);
        for (uint16_t i = 0; i < layout.zeroBlocks; ++i) built.AppendBlocks({});
        if (layout.secondarySmaller) {
            DictRecipe sub = recipe;
            sub.kind = kKindSecondary;
            // Half of the main block size: 64 against 128 in the layouts that use a secondary.
            sub.blockSize = layout.blockSize / 2;
            sub.words = layout.words;
            std::vector<uint8_t> bytes = BuildDictionary(sub).bytes;
            bytes.resize(bytes.size() + sub.blockSize, 0);  // at least one block of padding
            const uint16_t first = built.AppendBlocks(bytes);
            built.Set16(hdr::kSecondaryBlock, first);
            // The size is counted in the secondary's own blocks and includes the zero block added
            // above: 640 bytes in blocks of 64 would be stored as 10.
            built.Set16(hdr::kSecondarySize, static_cast<uint16_t>(bytes.size() / sub.blockSize));
        }
        const std::string name = "layout" + std::to_string(n++) + ".dic";
        OpenRecord record{};
        ASSERT_EQ(Open(Put(name, built), &record), NLP_RC_OK) << layout.what;
        const uint8_t h = record.handle;
        std::vector<std::string> texts;
        for (const WordEntry& w : layout.words) {
            texts.push_back(w.word);
            // The forms of an ending list are looked up as words too, so "walks", "walked" and
            // "walking" follow "walk".
            texts.insert(texts.end(), w.forms.begin(), w.forms.end());
        }
        Words words(texts);
        Verify(words, {h});
        size_t unknown = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (words.records[i].status == NLP_RC_OK) continue;
            // Names the first three missing words; the check after the loop reports the total, so
            // a broken layout does not print thousands of lines.
            if (++unknown <= 3) ADD_FAILURE() << layout.what << ": " << texts[i] << " " << words.records[i].status;
        }
        EXPECT_EQ(unknown, 0u) << layout.what << ": words not found of " << texts.size();
        // These words sit close to the last entries. Reading on into zero blocks or padding must
        // not turn them into hits.
        Words absent({"zzzzzz", "walkz", "zebuz"});
        Verify(absent, {h});
        for (const NlpWordRecord& r : absent.records) EXPECT_EQ(r.status, NLP_RC_NOT_FOUND) << layout.what;
        // Closed before the next layout is opened, so that each round works with its own
        // dictionary alone.
        EXPECT_EQ(Close(h), NLP_RC_OK);
    }
}

// Every form of an ending list is found, whatever the layout: forms that
// sort after many later words (blocks and sync points end only where no
// earlier form reaches past them), forms that do not begin like their word
// (the lookup would never expand the list for them: they are written as
// words of their own) and lists of more endings than a list can name.
TEST_F(VerifyTest, EveryFormOfTheRecipeIsFoundWhateverItsPlace) {
    std::vector<WordEntry> words;
    // "walk" with forms beyond a run of words between it and them.
    words.push_back({"walk", {"walks", "walked", "walking", "walker", "walkers"}});
    // The 60 words sort between "walk" and "walked", since "a" comes before "e". The forms of
    // "walk" therefore belong behind a long run of entries that follow their word.
    for (WordEntry& w : GeneratedWords(60, 4)) words.push_back({"walka" + w.word, {}});
    words.push_back({"lady", {"lady's", "ladies"}});  // "ladies" sorts before "lady"
    // 300 words with endings of their own: more endings than a list names.
    for (int i = 0; i < 300; ++i) {
        // The pair (i % 26, i / 26) differs for each i below 300, so stems and endings are all
        // distinct: i = 27 gives the stem "zqbb" and the form "zqbbxbb".
        const std::string stem = "zq" + std::string(1, static_cast<char>('a' + i % 26)) +
                                 std::string(1, static_cast<char>('a' + i / 26));
        words.push_back({stem, {stem + "x" + std::string(1, static_cast<char>('a' + i % 26)) +
                                std::string(1, static_cast<char>('a' + i / 26))}});
    }
    for (const auto& [block, key] : {std::pair<uint16_t, uint16_t>{128, 8}, {64, 3}, {512, 3}}) {
        DictRecipe recipe;
        recipe.blockSize = block;
        recipe.keyLength = key;
        recipe.version = 23;
        recipe.date = "06/17/91";
        // A sync point every four entries would fall inside the run of "walka" words, just where
        // the forms of "walk" still reach past it.
        recipe.syncEvery = 4;
        recipe.words = words;
        const uint8_t h = OpenBuilt("forms" + std::to_string(block) + ".dic", recipe);
        std::vector<std::string> texts;
        for (const WordEntry& w : words) {
            texts.push_back(w.word);
            texts.insert(texts.end(), w.forms.begin(), w.forms.end());
        }
        Words all(texts);
        Verify(all, {h});
        size_t unknown = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (all.records[i].status == NLP_RC_OK) continue;
            if (++unknown <= 3) ADD_FAILURE() << block << "/" << key << ": " << texts[i];
        }
        EXPECT_EQ(unknown, 0u) << "blocks of " << block << ", keys of " << key;
        // Near misses: "walkx" has an ending that "walk" does not list, "ladys" lacks the
        // apostrophe, and "zqaax" is the beginning of the real form "zqaaxaa".
        Words absent({"walkx", "ladys", "zqaax"});
        Verify(absent, {h});
        for (const NlpWordRecord& r : absent.records) EXPECT_EQ(r.status, NLP_RC_NOT_FOUND);
        EXPECT_EQ(Close(h), NLP_RC_OK);
    }
}

// A wrong pair is marked on both sides, 0x01 on the article and 0x02 on the word after it; a right
// pair leaves both at zero. Sound decides, not spelling: "an hour" and "a unit" pass, and so does
// "an 11", while "a 8" is marked.
TEST_F(VerifyTest, NextWordCheckMarksArticlesAndCarriesAcrossCalls) {
    const uint8_t h = OpenEnglish();
    struct Case {
        std::vector<std::string> texts;
        uint8_t leading{}, following{};   // last-byte marks of the two records
    } cases[] = {
        {{"a", "apple"}, 0x01, 0x02}, {{"an", "apple"}, 0, 0}, {{"a", "cat"}, 0, 0},
        {{"an", "cat"}, 0x01, 0x02},  {{"an", "hour"}, 0, 0},  {{"a", "unit"}, 0, 0},
        {{"a", "8"}, 0x01, 0x02},     {{"an", "11"}, 0, 0},    {{"a", "12"}, 0, 0},
        {{"a", "'tis"}, 0x01, 0x02},  // no beginning class: no agreement with "a"
    };
    for (const Case& c : cases) {
        Words words(c.texts);
        NlpRequest r = WordsRequest(NLP_FN_VERIFY, words, {h});
        r.nextWordClassSwitch = 1;
        // The status is not looked at, since it belongs to the spelling check; the outcome of this
        // check lies in the marks of the records.
        Submit(r);
        EXPECT_EQ(words.records[0].reserved, c.leading) << c.texts[0] << " " << c.texts[1];
        EXPECT_EQ(words.records[1].reserved, c.following) << c.texts[0] << " " << c.texts[1];
    }

    // The class of a call's last word reaches the next call with the
    // next-word option on, unless the first record starts a new text.
    Words first({"dog", "a"});
    NlpRequest r = WordsRequest(NLP_FN_VERIFY, first, {h});
    r.nextWordClassSwitch = 1;
    r.nextWordOption = 1;
    Submit(r);
    Words second({"apple"});
    r = WordsRequest(NLP_FN_VERIFY, second, {h});
    r.nextWordClassSwitch = 1;
    r.nextWordOption = 1;
    Submit(r);
    EXPECT_EQ(second.records[0].reserved, 0x02) << "carried from the call before";

    // The same list is sent again because "apple" has been the last word since; without this call
    // there would be no article to carry over.
    r = WordsRequest(NLP_FN_VERIFY, first, {h});
    r.nextWordClassSwitch = 1;
    r.nextWordOption = 1;
    Submit(r);
    // The flag 0x10 marks the record as the start of a new text. Apart from it the request is the
    // same as the one that was marked above.
    Words fresh({"apple"}, {0x10});
    r = WordsRequest(NLP_FN_VERIFY, fresh, {h});
    r.nextWordClassSwitch = 1;
    r.nextWordOption = 1;
    Submit(r);
    EXPECT_EQ(fresh.records[0].reserved, 0) << "a new text ignores the carried class";
}

TEST_F(VerifyTest, RequestErrorsAnswerTheirStatuses) {
    const uint8_t h = OpenEnglish();
    Words words({"cat"});
    // Handles count from one, so zero names no slot.
    EXPECT_EQ(Verify(words, {0}), NLP_RC_BAD_DICT);
    EXPECT_EQ(Verify(words, {21}), NLP_RC_BAD_DICT);
    EXPECT_EQ(Verify(words, {static_cast<uint8_t>(h + 1)}), NLP_RC_BAD_DICT) << "a closed slot";
    // An empty list has a status of its own, apart from the one for a handle that cannot be used.
    EXPECT_EQ(Verify(words, {}), NLP_RC_BAD_DICT_COUNT);

    NlpRequest r = WordsRequest(NLP_FN_VERIFY, words, {h});
    r.wordCount = 0;
    EXPECT_EQ(Submit(r), NLP_RC_NO_WORDS);

    r = WordsRequest(NLP_FN_VERIFY, words, {h});
    r.verifySwitch = 0;
    // Values that differ from any answer expected here, so that a write to the record would show.
    words.records[0].status = 1234;
    words.records[0].kind = 7;
    EXPECT_EQ(Submit(r), NLP_RC_INTERNAL) << "both switches off";
    EXPECT_EQ(words.records[0].status, 1234) << "no record is touched";
    EXPECT_EQ(words.records[0].kind, 7) << "no record is touched";
    EXPECT_EQ(r.errorLine, 592u);
    EXPECT_STREQ(r.errorModule, "qomzsh0a");

    // With no dictionary and the verify switch off the next-word check runs
    // alone.
    Words pair({"a", "apple"});
    // An empty list is accepted here, though it was refused above, because the verify switch is
    // off and nothing has to be looked up.
    r = WordsRequest(NLP_FN_VERIFY, pair, {});
    r.verifySwitch = 0;
    r.nextWordClassSwitch = 1;
    EXPECT_EQ(Submit(r), NLP_RC_OK);
    EXPECT_EQ(pair.records[1].reserved, 0x02);
}

TEST_F(VerifyTest, AWordTheRejoinRulesCannotBuildAnswers37) {
    DictRecipe catalan;
    catalan.languageIndex = 19;
    catalan.words = {{"collegi", {}}};
    const uint8_t ca = OpenBuilt("ca.dic", catalan);
    // 64 codes with l|l at a line-end hyphen: the middle dot would make 65.
    Words words({std::string(31, 'a') + "l", "l" + std::string(31, 'a')}, {0xC0, 0});
    Verify(words, {ca});
    // Each piece has only 32 letters and would fit by itself. It is the joined word that fails, so
    // both records get its status.
    EXPECT_EQ(words.records[0].status, NLP_RC_PARTIAL);
    EXPECT_EQ(words.records[1].status, NLP_RC_PARTIAL);
    // With the middle dot this word has 3 + 1 + 4 = 8 codes. It can be built, and the status now
    // comes from the lookup.
    Words shorter({"col", "legi"}, {0xC0, 0});
    Verify(shorter, {ca});
    EXPECT_EQ(shorter.records[1].status, NLP_RC_NOT_FOUND) << "col·legi is not collegi";
}

// The dictionary's language index picks the rules for the rejoined spelling. The result need not
// be in its list: "Sauerstoffflasche" is rebuilt with a German list that holds just "schiffahrt".
// OK means that only the hyphen went; the other status says that letters changed too. Three equal
// consonants shrink to two before a vowel, as in "Schiffahrt", but stay before another consonant.
TEST_F(VerifyTest, DehyphenationRebuildsTheWord) {
    const uint8_t en = OpenEnglish();
    DictRecipe catalan;
    catalan.languageIndex = 19;
    catalan.words = {{"collegi", {}}};
    const uint8_t ca = OpenBuilt("ca.dic", catalan);
    DictRecipe german;
    german.languageIndex = 3;
    german.words = {{"schiffahrt", {}}};
    const uint8_t de = OpenBuilt("de.dic", german);
    DictRecipe hungarian;
    hungarian.languageIndex = 32;
    hungarian.words = {{"asszal", {}}};
    const uint8_t hu = OpenBuilt("hu.dic", hungarian);

    struct Case {
        const char* what{};
        std::vector<std::string> texts;
        std::vector<uint8_t> flags;
        uint8_t dict{};
        uint16_t status{};
        std::string word;
    } cases[] = {
        {"a hyphen inside a record", {"foot-ball"}, {}, en, NLP_RC_OK, "football"},
        {"a hyphen at a line end", {"foot", "ball"}, {0xC0, 0}, en, NLP_RC_OK, "football"},
        {"capitals kept", {"FOOT-BALL"}, {}, en, NLP_RC_OK, "FOOTBALL"},
        {"Catalan l-l", {"col-legi"}, {}, ca, NLP_RC_SPELLING_CHANGED, "col\xFAlegi"},
        {"German triple consonant", {"Schiff-fahrt"}, {}, de, NLP_RC_SPELLING_CHANGED, "Schiffahrt"},
        {"German triple before a consonant", {"Sauerstoff-flasche"}, {}, de, NLP_RC_OK, "Sauerstoffflasche"},
        {"Hungarian long digraph", {"asz-szal"}, {}, hu, NLP_RC_SPELLING_CHANGED, "asszal"},
    };
    for (const Case& c : cases) {
        Words words(c.texts, c.flags);
        uint16_t status = 0;
        // Expected words are bytes of code page 850, where 0xFA is the middle dot.
        EXPECT_EQ(Dehyphenate(words, {c.dict}, &status), c.word) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
}

TEST_F(VerifyTest, DehyphenationChecksItsOutputArea) {
    const uint8_t en = OpenEnglish();
    Words words({"foot-ball"});
    uint16_t status = 0;
    // "football" takes 10 bytes and would fit into 15, so the refusal concerns the size of the
    // area and not this word. The next call shows that 16 is enough.
    Dehyphenate(words, {en}, &status, 15);
    EXPECT_EQ(status, NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(Dehyphenate(words, {en}, &status, 16), "football");
    EXPECT_EQ(status, NLP_RC_OK);
    // The result would need 2 + 60 bytes, and 40 are offered. The size passes the first check, so
    // the shortage has to be noticed while writing.
    Words longWord({std::string(30, 'a') + "-" + std::string(30, 'b')});
    Dehyphenate(longWord, {en}, &status, 40);
    EXPECT_EQ(status, NLP_RC_BUFFER_TOO_SMALL) << "the room is checked before every byte";
    EXPECT_EQ(output_[40], 0xEE) << "nothing written past the area";
    Dehyphenate(words, {}, &status);
    EXPECT_EQ(status, NLP_RC_BAD_DICT_COUNT);
    // WordsRequest sets no output area, and dehyphenation has nowhere to put its word.
    NlpRequest r = WordsRequest(NLP_FN_DEHYPHENATE, words, {en});
    EXPECT_EQ(Submit(r), NLP_RC_NO_OUTPUT);
}

TEST_F(VerifyTest, TheAbbreviationCheckOfTokenisationAsksTheDictionary) {
    const uint8_t h = OpenEnglish();
    // "etc" is missing from the list and "cat" is in it, so the two full stops have to be treated
    // differently.
    static const char text[] = "See etc. and the cat. Then";
    NlpWordRecord segment{};
    segment.text = text;
    segment.length = sizeof text - 1;
    // For tokenisation the field is an input: 1 goes with text here, and the line-end test below
    // passes 2 with a line break.
    segment.kind = 1;
    std::vector<uint8_t> area(16384);
    NlpRequest r = MakeRequest(NLP_FN_TOKENIZE_WORDS, handle_);
    r.codePage = 850;
    r.languageId = 6011;
    r.inputForm = NLP_FORM_TEXT;
    r.words = &segment;
    r.wordCount = 1;
    r.output = area.data();
    r.outputSize = static_cast<uint32_t>(area.size());
    r.abbrevCheck = 1;
    r.dictCount = 1;
    r.dicts[0] = h;
    // Tokenising a whole input ends with the end status, not with OK.
    ASSERT_EQ(Submit(r), NLP_RC_END);
    std::vector<std::string> texts;
    uintptr_t etcValue = 0;
    // Follows the chain from its first token. An id of zero or a failed step to the next token
    // ends the walk.
    for (uint16_t t = r.chainId; t != 0;) {
        char buffer[64] = {};
        NlpGetString(handle_, t, buffer, sizeof buffer, 255);
        texts.push_back(buffer);
        if (texts.back() == "etc.") {
            uint16_t property = 0;
            // The value tells why the full stop was kept, which the spelling of the token alone
            // cannot show.
            ASSERT_EQ(NlpGetFirstProperty(handle_, t, NLP_TPROP_ABBREVIATION, &property), NLP_RC_OK);
            uint16_t code = 0;
            NlpGetPval(handle_, property, &code, &etcValue);
        }
        uint16_t next = 0;
        if (NlpGetNextToken(handle_, t, &next) != NLP_RC_OK) break;
        t = next;
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "etc."), texts.end()) << "an unknown word joins its full stop";
    EXPECT_EQ(etcValue, kTokAbbrevUnknown);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "cat."), texts.end()) << "a known word ends the sentence";
}

// The spelling of a text-block property of the first text token of the
// chain that has one ("" when none has it).
std::string FirstBlock(uint16_t handle, uint16_t first, uint16_t code) {
    for (uint16_t t = first; t != 0;) {
        uint16_t property = 0;
        if (NlpGetFirstProperty(handle, t, code, &property) == NLP_RC_OK && property != 0) {
            uint16_t got = 0;
            uintptr_t value = 0;
            NlpGetPval(handle, property, &got, &value);
            // The property value is the address of a block: a pointer to the text, followed by a
            // 16-bit little-endian length. The string is made from that length, without relying on
            // a closing zero.
            const auto* block = reinterpret_cast<const uint8_t*>(value);
            const auto* text = reinterpret_cast<const char*>(getPtr(block));
            return std::string(text, get16le(block + sizeof(uintptr_t)));
        }
        uint16_t next = 0;
        if (NlpGetNextToken(handle, t, &next) != NLP_RC_OK) break;
        t = next;
    }
    return "";
}

// The same two halves give different results depending on the list: the hyphen goes when the
// joined word is known and stays when only its parts are. In German "k-k" at a line end stands for
// "ck", so "Zuk-" and "ker" give "Zucker".
TEST_F(VerifyTest, LineEndHyphensOfTokenisationAreDecidedByTheDictionaries) {
    DictRecipe joined;
    joined.words = {{"international", {}}};
    const uint8_t one = OpenBuilt("joined.dic", joined);
    DictRecipe parts;
    parts.words = {{"inter", {}}, {"national", {}}};
    const uint8_t two = OpenBuilt("parts.dic", parts);
    DictRecipe german;
    german.languageIndex = 3;
    german.words = {{"Zucker", {}}};
    const uint8_t de = OpenBuilt("de.dic", german);
    struct Case {
        const char* what{};
        uint16_t language{};
        const char* first{};
        const char* second{};
        uint8_t dict{};
        const char* spelling{};
    } cases[] = {
        {"the joined word is known", 6011, "inter-", "national", one, "international"},
        {"only the parts are known", 6011, "inter-", "national", two, "inter-national"},
        {"German ck restored", 4841, "Zuk-", "ker", de, "Zucker"},
    };
    for (const Case& c : cases) {
        // The segments only point to these strings, so they have to live until the request has
        // been submitted.
        std::string a = c.first, b = c.second, nl = "\n";
        // Text, line break, text: the break between the two halves is what makes the hyphen one at
        // a line end.
        NlpWordRecord segments[3] = {};
        segments[0].text = a.c_str();
        segments[0].length = static_cast<uint16_t>(a.size());
        segments[0].kind = 1;
        segments[1].text = nl.c_str();
        segments[1].length = 1;
        segments[1].kind = 2;
        segments[2].text = b.c_str();
        segments[2].length = static_cast<uint16_t>(b.size());
        segments[2].kind = 1;
        std::vector<uint8_t> area(16384);
        NlpRequest r = MakeRequest(NLP_FN_TOKENIZE_FULL, handle_);
        r.codePage = 850;
        r.languageId = c.language;
        r.inputForm = NLP_FORM_TEXT;
        r.words = segments;
        r.wordCount = 3;
        r.output = area.data();
        r.outputSize = static_cast<uint32_t>(area.size());
        r.dictCount = 1;
        r.dicts[0] = c.dict;
        ASSERT_EQ(Submit(r), NLP_RC_END) << c.what;
        EXPECT_EQ(FirstBlock(handle_, r.chainId, NLP_TPROP_JOINED_TEXT), c.spelling) << c.what;
    }
}

}  // namespace
}  // namespace nlp::test
