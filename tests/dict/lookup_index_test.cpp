// The exact-mode index of the word lookup (dict/lookup_index.h) against
// the block decoder: large built dictionaries (ending lists, capitals,
// mixed case, apostrophes, entries that fold alike, many blocks, dated with
// sync points and undated, several key lengths, block numbers and sync
// trailers that lie) and a few thousand probe words (present, in other
// cases, one edit away, forms, prefixes) give the same outcome with the
// index and without it, in the lookup itself and through NlpEntry's
// verification; and the index takes about what the file takes.
#include "lookup_test_support.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "dict/lookup_index.h"
#include "support/request_builder.h"
#include "tools/dict_layout.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

struct Outcome {
    bool found{};
    bool exact{};
    bool caseMatch{};
    uint16_t status{};
    uint32_t entryNumber{};
    uint32_t endingCounter{};
    std::string entry;
    std::string base;
    std::string alphabet;

    bool operator==(const Outcome&) const = default;
};

std::string Upper(const std::string& w) {
    std::string u = w;
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return u;
}

std::string Capitalised(const std::string& w) {
    std::string u = w;
    if (!u.empty() && u[0] >= 'a' && u[0] <= 'z') u[0] = static_cast<char>(u[0] - 'a' + 'A');
    return u;
}

std::string Lower(const std::string& w) {
    std::string u = w;
    for (char& c : u) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return u;
}

// Words of 3 to 9 letters over a few first letters, so that each letter
// fills many blocks; some capitalised, some of mixed case, some with an
// apostrophe, some twice in different cases, many with ending lists.
std::vector<WordEntry> MixedWords(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<WordEntry> words;
    std::vector<std::string> seen;
    while (words.size() < count) {
        std::string w(1, "bcmst"[rng() % 5]);
        const size_t length = 2 + rng() % 8;
        for (size_t i = 0; i < length; ++i) w += static_cast<char>('a' + rng() % 8);
        const std::string lower = Lower(w);
        bool repeated = false;
        for (const std::string& s : seen) repeated = repeated || s == lower;
        if (repeated) continue;
        seen.push_back(lower);
        WordEntry entry{w, {}};
        switch (rng() % 10) {
            case 0: entry.word = Capitalised(w); break;
            case 1: entry.word = w.substr(0, 1) + Upper(w.substr(1, 1)) + w.substr(2); break;  // mixed case
            case 2: entry.word = w + "'s"; break;
            case 3: entry.forms = {w + "s", w + "ed", w + "ing"}; break;
            case 4: entry.forms = {w + "s", w + "'s"}; break;
            case 5: entry.forms = {w + "er", w + "ers"}; break;
            default: break;
        }
        words.push_back(entry);
        if (rng() % 25 == 0) words.push_back(WordEntry{Capitalised(w), {}});  // folds like the word before
    }
    return words;
}

std::vector<std::string> Probes(const BuiltDictionary& built, const std::vector<WordEntry>& words, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> probes;
    auto variants = [&](const std::string& w) {
        probes.push_back(w);
        probes.push_back(Upper(w));
        probes.push_back(Capitalised(w));
        probes.push_back(Lower(w));
        std::string edited = w;
        edited[rng() % edited.size()] = static_cast<char>('a' + rng() % 9);
        probes.push_back(edited);
        if (w.size() > 2) probes.push_back(w.substr(0, w.size() - 1));
        probes.push_back(w + static_cast<char>('a' + rng() % 9));
        if (w.size() > 3) {
            std::string swapped = w;
            std::swap(swapped[1], swapped[2]);
            probes.push_back(swapped);
        }
    };
    for (size_t i = 0; i < built.fileOrder.size(); i += 3) variants(built.fileOrder[i]);
    for (size_t i = 0; i < words.size(); i += 2) {
        for (const std::string& form : words[i].forms) variants(form);
    }
    return probes;
}

class LookupIndexTest : public LookupTest {
protected:
    void TearDown() override {
        DicEnableExactIndexForTest(true);
        DicSetIndexBudgetForTest(kDefaultBudget);
        LookupTest::TearDown();
    }

    static constexpr uint32_t kDefaultBudget = 150;

    Outcome LookUp(const std::string& word, bool indexed) {
        DicEnableExactIndexForTest(indexed);
        SetWord(word);
        WordEngine& e = Engine();
        e.entryNumber = 0;
        e.endingCounter = 0;
        DicLookupWord(e.folded[0], Request());
        Outcome o{Found(), e.exactMatch, e.caseMatch, Request().status, 0, 0, {}, {}, {}};
        o.alphabet.assign(reinterpret_cast<const char*>(e.alphabet), e.length);
        if (o.found) {
            // A miss leaves the decoder's last entry behind, which no caller
            // reads; a hit is compared in full.
            o.entryNumber = e.entryNumber;
            o.endingCounter = e.endingCounter;
            o.entry = Spelling(e.entry, e.entryLength);
            o.base = Spelling(e.base, e.baseLength);
        }
        return o;
    }

    // Each probe looked up without the index and with it: the outcomes must
    // agree. Answers how many were found, and how many as forms.
    struct Compared {
        size_t found = 0;
        size_t forms = 0;
    };
    Compared CompareAll(const std::vector<std::string>& probes, const char* what) {
        Compared c;
        for (const std::string& probe : probes) {
            const Outcome decoded = LookUp(probe, false);
            const Outcome indexed = LookUp(probe, true);
            EXPECT_TRUE(decoded == indexed) << what << ": " << probe << " found " << decoded.found << "/"
                                            << indexed.found << " entry " << decoded.entryNumber << "/"
                                            << indexed.entryNumber << " form " << decoded.endingCounter << "/"
                                            << indexed.endingCounter << " " << decoded.entry << "/" << indexed.entry;
            if (!(decoded == indexed)) break;
            c.found += decoded.found;
            c.forms += decoded.found && decoded.endingCounter != 0;
        }
        return c;
    }

    // NLP_FN_VERIFY over the probes in batches; answers the per-word statuses.
    std::vector<uint16_t> VerifyAll(const std::vector<std::string>& probes, bool indexed) {
        DicEnableExactIndexForTest(indexed);
        std::vector<uint16_t> statuses;
        constexpr size_t kBatch = 200;
        for (size_t at = 0; at < probes.size(); at += kBatch) {
            const size_t n = std::min(kBatch, probes.size() - at);
            std::vector<NlpWordRecord> records(n);
            for (size_t i = 0; i < n; ++i) {
                records[i] = NlpWordRecord{};
                records[i].text = probes[at + i].c_str();
                records[i].length = static_cast<uint16_t>(probes[at + i].size());
                records[i].following = ' ';
            }
            NlpRequest r = WordListRequest(NLP_FN_VERIFY, handle_, records.data(), static_cast<uint16_t>(n),
                                           {handle_of_built_}, 850, 0);
            r.verifySwitch = 1;
            const uint16_t status = Submit(r);
            EXPECT_TRUE(status == NLP_RC_OK || status == NLP_RC_NOT_FOUND) << status;
            for (const NlpWordRecord& record : records) statuses.push_back(record.status);
        }
        return statuses;
    }
};

TEST_F(LookupIndexTest, TheIndexAnswersAsTheDecoderDoes) {
    struct Layout {
        const char* what{};
        uint16_t blockSize{};
        uint16_t keyLength{};
        bool dated{};
        uint32_t syncEvery{};
        bool endingEntries{};
    } layouts[] = {
        {"dated, K 8, sync every 3", 128, 8, true, 3, false},
        {"dated, K 1, sync every 5", 64, 1, true, 5, true},
        {"undated, K 3", 96, 3, false, 0, false},
        {"undated, no keys", 64, 0, false, 0, true},
    };
    uint32_t seed = 7;
    for (const Layout& layout : layouts) {
        DictRecipe recipe;
        recipe.blockSize = layout.blockSize;
        recipe.keyLength = layout.keyLength;
        recipe.endingEntries = layout.endingEntries;
        recipe.version = layout.dated ? 23 : 21;
        recipe.date = layout.dated ? "06/17/91" : "01/01/90";
        recipe.syncEvery = layout.syncEvery;
        recipe.words = MixedWords(1500, ++seed);
        BuiltDictionary built = OpenBuilt(recipe);
        ASSERT_GT(built.wordListBlocks, 40u) << layout.what;
        const std::vector<std::string> probes = Probes(built, recipe.words, seed);
        ASSERT_GT(probes.size(), 3000u);

        const Compared compared = CompareAll(probes, layout.what);
        EXPECT_GT(DicExactIndexBytesForTest(Slot(handle_of_built_).descriptor), 0u) << "the index was made";
        EXPECT_GT(compared.found, probes.size() / 4) << layout.what;
        EXPECT_GT(compared.forms, 100u) << layout.what;

        EXPECT_EQ(VerifyAll(probes, false), VerifyAll(probes, true)) << layout.what;
        CloseBuilt();
    }
}

// A file whose block numbers and sync trailers lie here and there (a block
// numbered as if it began later, sync points that give each other's entry
// numbers): the index answers as the decoder still, writing out what the
// blocks do not give back as the search met it.
TEST_F(LookupIndexTest, LyingNumbersAndTrailersAreAnsweredAsTheDecoderDoes) {
    DictRecipe recipe;
    ApplyLayout(DictLayout{128, 4, 3}, recipe);  // dated, a sync point every 3 entries
    recipe.words = MixedWords(4000, 99);
    BuiltDictionary built = BuildDictionary(recipe);
    size_t changed = 0;
    for (uint32_t b = 0; b < built.wordListBlocks; ++b) {
        uint8_t* block = built.bytes.data() + size_t{built.headerBlocks + b} * built.blockSize;
        if (b % 4 == 1 && get24be(block) != 0) {
            put24be(block, get24be(block) + 3);
            ++changed;
        }
        uint8_t* last = block + built.blockSize;  // the triples end 0 and 3 bytes before the last byte
        if (b % 5 == 2 && (last[-2] & 0x0F) != 0 && (last[-5] & 0x0F) != 0) {
            std::swap(last[-3], last[-6]);  // their entry deltas, high bits
            ++changed;
        }
    }
    ASSERT_GT(changed, 20u);
    OpenBuilt(built);
    const std::vector<std::string> probes = Probes(built, recipe.words, 99);
    const Compared compared = CompareAll(probes, "lying blocks");
    EXPECT_GT(compared.found, probes.size() / 4);
    const ExactIndexCountsForTest counts = DicExactIndexCountsForTest(Slot(handle_of_built_).descriptor);
    EXPECT_GT(counts.inSlots, 1000u) << "the index was made";
    EXPECT_GT(counts.spelled, 10u) << "the lying blocks' entries are written out";
    EXPECT_EQ(VerifyAll(probes, false), VerifyAll(probes, true));
}

// In the layout make_dictionary gives, the index of a word list with forms
// and capitals takes less than twice what the file takes (the whole
// spellings it once kept took five to eight times the file).
TEST_F(LookupIndexTest, TheIndexTakesLessThanTwiceTheFile) {
    DictRecipe recipe;
    ApplyLayout(kDictLayouts[0], recipe);
    recipe.words = MixedWords(20000, 5);
    const BuiltDictionary built = OpenBuilt(recipe);
    ASSERT_TRUE(LookUp(built.fileOrder[100], true).found);
    const size_t bytes = DicExactIndexBytesForTest(Slot(handle_of_built_).descriptor);
    EXPECT_GT(bytes, 0u);
    EXPECT_LT(bytes, 2 * built.bytes.size()) << bytes << " bytes for a file of " << built.bytes.size();
    const ExactIndexCountsForTest counts = DicExactIndexCountsForTest(Slot(handle_of_built_).descriptor);
    EXPECT_GT(counts.inSlots, 20000u);
    EXPECT_GT(counts.listed, 0u) << "spellings that fold alike";
    EXPECT_EQ(counts.spelled, 0u) << "a sound file's entries are all named in place";
}

// A list of one block holds no more anchor units than the block can fill
// (fifteen, its restarts less its start), however many a group of blocks
// would take.
TEST_F(LookupIndexTest, AOneBlockListHoldsNoMoreAnchorsThanItsBlockCanFill) {
    DictRecipe recipe;
    recipe.words = MixedWords(40, 7);
    const BuiltDictionary built = OpenBuilt(recipe);
    ASSERT_TRUE(LookUp(built.fileOrder[10], true).found);
    const ExactIndexCountsForTest counts = DicExactIndexCountsForTest(Slot(handle_of_built_).descriptor);
    ASSERT_GT(counts.inSlots, 0u) << "the index was made";
    EXPECT_LE(counts.anchorUnits, 15u);
}

// Lookups outside plain exact mode are the decoder's: collected
// alternatives (the exact spelling wins over a case alternative, which is
// kept aside) and lookups with the ending lists switched off.
TEST_F(LookupIndexTest, CollectedAlternativesAndStoppedEndingsAreLeftToTheDecoder) {
    DictRecipe recipe;
    recipe.words = {{"polish", {}}, {"Polish", {}}, {"walk", {"walks", "walked"}}};
    OpenBuilt(recipe);
    ASSERT_TRUE(LookUp("walks", true).found);
    ASSERT_GT(DicExactIndexBytesForTest(Slot(handle_of_built_).descriptor), 0u);
    for (bool indexed : {false, true}) {
        DicEnableExactIndexForTest(indexed);
        SetWord("Polish", kStQuiet | kStCollectAlternatives);
        DicLookupWord(Engine().folded[0], Request());
        ASSERT_TRUE(Found()) << indexed;
        EXPECT_EQ(Spelling(Engine().entry, Engine().entryLength), "Polish") << indexed;
        ASSERT_EQ(Engine().alternativeCount, 1u) << indexed;
        EXPECT_EQ(Spelling(Engine().alternatives[0].word, Engine().alternatives[0].length), "polish") << indexed;

        SetWord("walks", kStQuiet | kStStopEndings);
        DicLookupWord(Engine().folded[0], Request());
        EXPECT_FALSE(Found()) << "no ending list is expanded " << indexed;
    }
}

// The anchors between a block's restarts come closer where the budget
// allows: with none to spare (every gap at its widest) and with plenty (the
// closest), the index answers as the decoder.
TEST_F(LookupIndexTest, AnchorsAtEveryGapAnswerAsTheDecoderDoes) {
    DictRecipe recipe;
    ApplyLayout(DictLayout{128, 8, 8}, recipe);
    recipe.words = MixedWords(6000, 21);
    uint32_t perBlock[2] = {};
    const uint32_t budgets[2] = {0, 1000};
    for (int k = 0; k < 2; ++k) {
        DicSetIndexBudgetForTest(budgets[k]);
        BuiltDictionary built = OpenBuilt(recipe);
        const std::vector<std::string> probes = Probes(built, recipe.words, 21);
        const Compared compared = CompareAll(probes, budgets[k] == 0 ? "widest gaps" : "closest gaps");
        EXPECT_GT(compared.found, probes.size() / 4);
        perBlock[k] = DicExactIndexCountsForTest(Slot(handle_of_built_).descriptor).anchorsPerBlock;
        EXPECT_EQ(VerifyAll(probes, false), VerifyAll(probes, true)) << budgets[k];
        CloseBuilt();
    }
    EXPECT_GT(perBlock[1], perBlock[0]) << "a larger budget makes closer anchors";
}

// Anchors that take over more codes than one unit holds: words sharing long
// beginnings (an entry keeps six to thirteen codes of the one before) get
// anchors of two units, and the index answers as the decoder.
TEST_F(LookupIndexTest, AnchorsOfLongBeginningsAnswerAsTheDecoderDoes) {
    DictRecipe recipe;
    ApplyLayout(DictLayout{128, 8, 8}, recipe);
    std::mt19937 rng(41);
    std::vector<std::string> stems;
    while (recipe.words.size() < 3000) {
        std::string stem(1, "bcmst"[rng() % 5]);
        const size_t length = 6 + rng() % 8;
        for (size_t i = 0; i < length; ++i) stem += static_cast<char>('a' + rng() % 8);
        bool repeated = false;
        for (const std::string& s : stems) repeated = repeated || s == stem;
        if (repeated) continue;
        stems.push_back(stem);
        for (const char* ending : {"", "a", "ab", "b", "ba", "c"}) recipe.words.push_back(WordEntry{stem + ending, {}});
    }
    DicSetIndexBudgetForTest(1000);
    const BuiltDictionary built = OpenBuilt(recipe);
    const std::vector<std::string> probes = Probes(built, recipe.words, 41);
    const Compared compared = CompareAll(probes, "long beginnings");
    EXPECT_GT(compared.found, probes.size() / 4);
    EXPECT_GT(DicExactIndexCountsForTest(Slot(handle_of_built_).descriptor).longAnchors, 0u);
    EXPECT_EQ(VerifyAll(probes, false), VerifyAll(probes, true));
}

// A session verifying running text keeps the candidates it decoded last and
// takes them again; two dictionaries whose indexes name the same places,
// opened in turn (each index under a number of its own), are each answered
// from their own entries, as decoding answers.
TEST_F(LookupIndexTest, KeptCandidatesAnswerAsDecodingThemAgain) {
    DictRecipe first;
    ApplyLayout(kDictLayouts[0], first);
    first.words = MixedWords(1500, 31);
    DictRecipe second = first;
    second.words = MixedWords(1500, 32);
    const BuiltDictionary built[2] = {BuildDictionary(first), BuildDictionary(second)};
    std::vector<std::string> probes;
    for (const std::string& w : Probes(built[0], first.words, 31)) {
        if (probes.size() < 150) probes.push_back(w);
    }
    for (const std::string& w : Probes(built[1], second.words, 32)) {
        if (probes.size() < 300) probes.push_back(w);
    }
    constexpr int kRounds = 4;
    size_t found = 0;
    for (int round = 0; round < kRounds; ++round) {
        OpenBuilt(built[round % 2]);
        for (const std::string& probe : probes) {
            const Outcome decoded = LookUp(probe, false);
            for (int again = 0; again < 2; ++again) {
                Engine().keepCandidates = true;
                const Outcome indexed = LookUp(probe, true);
                ASSERT_TRUE(decoded == indexed) << "round " << round << ": " << probe << " " << decoded.entry << "/"
                                                << indexed.entry << " entry " << decoded.entryNumber << "/"
                                                << indexed.entryNumber;
            }
            found += decoded.found;
        }
        CloseBuilt();
    }
    Engine().keepCandidates = false;
    EXPECT_GT(found, kRounds * probes.size() / 4);
}

}  // namespace
}  // namespace nlp::test
