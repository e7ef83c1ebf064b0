// The word lookup in one dictionary (dict/lookup.h) over dictionaries made
// by the builder and opened into a session: the case rules of exact mode,
// ending lists, ranges through many blocks and the last blocks, block keys,
// sync trailers, the secondary sub-dictionary, case classes, candidate and
// stem modes, the engine and user-dictionary roads, and damaged files.
#include "lookup_test_support.h"

#include <cstring>
#include <random>
#include <set>

#include "base/bytes.h"
#include "dict/engine_frame.h"
#include "dict/lookup_index.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

struct CaseRow {
    const char* word{};
    bool found{};
};

// The rows show two rules. An entry all in small letters (cat, walk and its forms) also answers to
// its capitalised and all-capitals spellings. An entry with a capital of its own (Paris, iPod,
// NATO) answers only as stored or in all capitals, so "Ipod" and "IPod" miss although they fold
// like iPod. "cats" misses because cat has no ending list, and "walker" because that form is not
// in the list of walk.
TEST_F(LookupTest, ExactModeFollowsTheCaseRules) {
    DictRecipe recipe;
    recipe.words = {{"cat", {}}, {"Paris", {}}, {"iPod", {}}, {"NATO", {}}, {"walk", {"walks", "walked", "walking"}}};
    OpenBuilt(recipe);
    const CaseRow rows[] = {
        {"cat", true},     {"Cat", true},     {"CAT", true},    {"cAt", false},    {"caT", false},
        {"Paris", true},   {"PARIS", true},   {"paris", false}, {"pARIS", false},  {"iPod", true},
        {"IPOD", true},    {"ipod", false},   {"Ipod", false},  {"IPod", false},   {"NATO", true},
        {"nato", false},   {"Nato", false},   {"walks", true},  {"walked", true},  {"WALKING", true},
        {"Walking", true}, {"walker", false}, {"dgo", false},   {"ca", false},     {"cats", false},
    };
    for (const CaseRow& row : rows) EXPECT_EQ(Lookup(row.word), row.found) << row.word;

    // The engine keeps the result of the last lookup only, so the flags are read before the next
    // word is looked up.
    ASSERT_TRUE(Lookup("cat"));
    EXPECT_TRUE(Engine().exactMatch);
    EXPECT_FALSE(Engine().caseMatch);
    ASSERT_TRUE(Lookup("CAT"));
    EXPECT_TRUE(Engine().caseMatch);
    // The entry is reported as the dictionary spells it, not as the word was typed.
    EXPECT_EQ(Spelling(Engine().entry, Engine().entryLength), "cat");
}

// "walkings" has eight letters, one more than the longest form, while "walkin" lies between the
// base and the longest form in length and has to fail on its letters. "walkedx" runs one letter
// past a form that does match.
TEST_F(LookupTest, AnEndingListMatchesItsFormsWithinItsGrowthBounds) {
    DictRecipe recipe;
    recipe.words = {{"walk", {"walks", "walked", "walking"}}, {"zoo", {}}};
    OpenBuilt(recipe);
    struct Row {
        const char* word{};
        bool found{};
        uint32_t counter{};   // the form's position in the list, 0 for the entry itself
    } rows[] = {{"walk", true, 0}, {"walks", true, 1}, {"walked", true, 2}, {"walking", true, 3},
                {"walkin", false, 0}, {"walkings", false, 0}, {"walkedx", false, 0}};
    for (const Row& row : rows) {
        ASSERT_EQ(Lookup(row.word), row.found) << row.word;
        // A miss ends the row here, since the counter, base and entry number are described only
        // for a hit.
        if (!row.found) continue;
        EXPECT_EQ(Engine().endingCounter, row.counter) << row.word;
        EXPECT_EQ(Spelling(Engine().base, Engine().baseLength), "walk") << row.word;
        // The forms have no entry numbers of their own: walks, walked and walking all report
        // number 1, that of walk, and only the counter tells them apart. Numbering starts at 1.
        EXPECT_EQ(Engine().entryNumber, 1u) << row.word;
    }
}

// Words over many blocks: every word is found, wherever its block, and
// words between them are not.
TEST_F(LookupTest, WordsAreFoundInEveryBlockIncludingTheLast) {
    // Each variant changes how a word's block is reached or how its entries are stored: block
    // keys, no keys at all, ending-coded entries, or dated blocks with a sync point every four
    // entries. The same words and probes go through all four.
    struct Variant {
        const char* what{};
        uint16_t keyLength{};
        bool endingEntries{};
        uint8_t version{};
        uint32_t syncEvery{};
    } variants[] = {{"keys of 3", 3, false, 21, 0},
                    {"no block keys", 0, false, 21, 0},
                    {"ending-coded entries", 2, true, 21, 0},
                    {"dated with sync trailers", 3, false, 23, 4}};
    for (const Variant& v : variants) {
        DictRecipe recipe;
        recipe.blockSize = 64;
        recipe.keyLength = v.keyLength;
        recipe.endingEntries = v.endingEntries;
        recipe.version = v.version;
        recipe.date = v.version == 23 ? "06/17/91" : "01/01/90";
        recipe.syncEvery = v.syncEvery;
        // 3 first letters, the last one over the last blocks.
        for (const char* prefix : {"b", "k", "t"}) {
            // Dropping the generated first letter and putting b, k or t in its place gives three
            // groups with the same tails, so a search that strays into another letter's blocks
            // meets very similar entries there.
            for (WordEntry& w : GeneratedWords(150, 5)) recipe.words.push_back({prefix + w.word.substr(1), {}});
        }
        BuiltDictionary built = OpenBuilt(recipe);
        ASSERT_GT(built.wordListBlocks, 10u) << v.what;
        // Every seventh word is a sample across all blocks. The loop after it takes the last
        // twelve one by one, because the end of the last letter's range is where a wrong last
        // block would show.
        for (size_t i = 0; i < built.fileOrder.size(); i += 7) {
            EXPECT_TRUE(Lookup(built.fileOrder[i])) << v.what << ": " << built.fileOrder[i];
        }
        for (size_t i = built.fileOrder.size() - 12; i < built.fileOrder.size(); ++i) {
            EXPECT_TRUE(Lookup(built.fileOrder[i])) << v.what << ": " << built.fileOrder[i];
        }
        // Most of these start with a stored letter, so the search has a range of blocks to go
        // through and must still come back empty. No entry starts with "a".
        for (const char* missing : {"baazz", "kazzz", "tzzzz", "a", "bz", "taaaaa"}) {
            EXPECT_FALSE(Lookup(missing)) << v.what << ": " << missing;
        }
        CloseBuilt();
    }
}

// Entry 1900 has the same first letter as the entries before it, so the first-letter range alone
// would mean decoding about 1900 entries to reach it. The limit of 40 separates that clearly from
// going straight to one block.
TEST_F(LookupTest, BlockKeysKeepTheSearchToTheWordsBlock) {
    DictRecipe recipe;
    recipe.blockSize = 64;
    recipe.words = GeneratedWords(2000, 5);  // one first letter over many blocks
    BuiltDictionary built = OpenBuilt(recipe);
    ASSERT_GT(built.wordListBlocks, 50u);
    const std::string& late = built.fileOrder[1900];
    ASSERT_TRUE(Lookup(late));
    EXPECT_LT(Engine().entriesDecoded, 40u) << "only the block of the word is decoded";
}

// The narrowing halves over ordered keys; it must end on the range the
// key-by-key scan gives, for words present and absent, short words (keys
// compared over fewer than K codes) and runs of equal keys.
TEST_F(LookupTest, HalvingOverTheBlockKeysNarrowsAsTheKeyByKeyScan) {
    // The added words run from one to ten letters, so for each K some are shorter than the key and
    // some longer. With K 2, all of them from "ba" on share one key, which makes a run of equal
    // keys when they fill more than one block.
    for (const uint16_t keyLength : {uint16_t{2}, uint16_t{3}, uint16_t{8}}) {
        DictRecipe recipe;
        recipe.blockSize = 48;
        recipe.keyLength = keyLength;
        recipe.words = GeneratedWords(1500, 5);
        for (const char* word : {"b", "ba", "bab", "baba", "babab", "bababa", "babababa", "bababababa"}) {
            recipe.words.push_back(WordEntry{word, {}});
        }
        BuiltDictionary built = OpenBuilt(recipe);
        std::vector<std::string> words = built.fileOrder;
        for (const char* absent : {"aaaaaa", "bab", "babz", "azzzz", "bzzzzzzzzz", "ab", "a"}) words.push_back(absent);
        const WordListView* view = DicDescriptorView(Slot(handle_of_built_).descriptor);
        ASSERT_NE(view, nullptr);
        ASSERT_LT(view->orderedLow, view->orderedHigh) << "the keys of a built dictionary ascend";
        // The copy differs from the real view only in its ordered range. Emptying that range turns
        // the halving off, so any difference in the results comes from the way the keys are
        // searched.
        WordListView scanned = *view;
        scanned.orderedLow = scanned.orderedHigh = 0;  // read every key
        for (const std::string& word : words) {
            SetWord(word);
            WordEngine& e = Engine();
            // The narrowing is called directly here, not through a lookup, so the test itself has
            // to translate the folded word into alphabet codes, which are what the first-letter
            // range is asked with.
            for (uint32_t i = 0; i < e.length; ++i) e.alphabet[i] = view->alphabetMap[e.folded[i]];
            uint32_t got[2][3];
            // Pass 0 narrows by halving and pass 1 by reading the keys in turn. Both leave their
            // answer in the same engine fields, so it is copied out after each pass.
            for (int pass = 0; pass < 2; ++pass) {
                const WordListView& v = pass == 0 ? *view : scanned;
                // The range of the first letter is set again in each pass, so that the second
                // narrowing starts from the full range and not from what the first one left.
                ASSERT_TRUE(DicFirstCharRange(Request(), v, v.alphabetMap[e.folded[0]])) << word;
                DicNarrowBlocks(Request(), v);
                got[pass][0] = e.firstBlock;
                got[pass][1] = e.lastBlock;
                got[pass][2] = e.blockOffset;
            }
            EXPECT_EQ(got[0][0], got[1][0]) << word << " K " << keyLength;
            EXPECT_EQ(got[0][1], got[1][1]) << word << " K " << keyLength;
            EXPECT_EQ(got[0][2], got[1][2]) << word << " K " << keyLength;
        }
        // Agreement between the two methods does not prove that either is right, so a sample of
        // stored words is also looked up in full.
        for (size_t i = 0; i < built.fileOrder.size(); i += 7) EXPECT_TRUE(Lookup(built.fileOrder[i])) << i;
        CloseBuilt();
    }
}

// A descriptor keeps its view of the word list for its life; a dictionary
// opened after another one closed (whatever memory its descriptor takes)
// is read through a view of its own tables.
TEST_F(LookupTest, EachOpenDictionaryIsReadThroughItsOwnView) {
    // The two recipes differ in block size, key length and dating, so a view left over from the
    // other dictionary would cut the file into blocks of the wrong size. The three rounds open
    // small, large and small again, which covers a change in both directions.
    DictRecipe small;
    small.blockSize = 64;
    small.keyLength = 2;
    small.words = GeneratedWords(400, 4);
    DictRecipe large;
    large.blockSize = 256;
    large.keyLength = 6;
    large.version = 23;
    large.date = "06/17/91";
    large.syncEvery = 5;
    large.words = GeneratedWords(900, 6);
    for (int round = 0; round < 3; ++round) {
        const DictRecipe& recipe = round % 2 == 0 ? small : large;
        const DictRecipe& other = round % 2 == 0 ? large : small;
        BuiltDictionary built = OpenBuilt(recipe);
        for (size_t i = 0; i < built.fileOrder.size(); i += 11) EXPECT_TRUE(Lookup(built.fileOrder[i])) << round;
        const WordListView* view = DicDescriptorView(Slot(handle_of_built_).descriptor);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->blockSize, recipe.blockSize);
        EXPECT_EQ(view->keyLength, recipe.keyLength);
        EXPECT_FALSE(Lookup(other.words.back().word)) << "a word of the dictionary closed before";
        CloseBuilt();
    }
}

// A letter's blocks would normally end where the next index record begins, but z has no record
// after it. Its end must come from the size of the word list instead.
TEST_F(LookupTest, TheLastCodeRunsToTheLastBlockWithoutAClosingRecord) {
    DictRecipe recipe;
    recipe.blockSize = 64;
    recipe.keyLength = 0;  // no narrowing: the range alone decides
    recipe.words = GeneratedWords(400, 5);
    for (WordEntry& w : GeneratedWords(50, 5)) recipe.words.push_back({"z" + w.word.substr(1), {}});
    BuiltDictionary built = OpenBuilt(recipe);  // the builder writes no closing record
    EXPECT_TRUE(Lookup(built.fileOrder.back())) << "a word in the last block of the last code";
    // The z words follow the 400 generated ones, so entry 420 is a z word that is not the very
    // last, and entry 10 belongs to the part before them.
    EXPECT_TRUE(Lookup(built.fileOrder[420]));
    EXPECT_TRUE(Lookup(built.fileOrder[10]));
    EXPECT_FALSE(Lookup("zzzzz"));
}

// The miss is settled by the first letter alone: q has no index record, so there is no range and
// no block to read. "Quince" folds to the same first code and must stop at the same place.
TEST_F(LookupTest, AFirstCodeWithoutIndexRecordDecodesNothing) {
    DictRecipe recipe;
    recipe.words = {{"apple", {}}, {"banana", {}}};
    OpenBuilt(recipe);
    EXPECT_FALSE(Lookup("quince"));
    EXPECT_EQ(Engine().entriesDecoded, 0u);
    EXPECT_FALSE(Lookup("Quince"));
    EXPECT_EQ(Engine().entriesDecoded, 0u);
}

// With K = 1 every entry of the one first letter passes the order check,
// so only the sync trailer can shorten the scan of a block. Its points
// stand at the 20th, 40th and 60th entries of a block.
TEST_F(LookupTest, SyncTrailersBoundTheDecodingOfABlock) {
    DicEnableExactIndexForTest(false);  // the decoder's own work is counted
    // One word more than needed is generated so that word 26 can be taken out again. It then is
    // surely absent, yet has a known place between file entries 25 and 26, which lies between the
    // first and second sync points.
    std::vector<WordEntry> words = GeneratedWords(301, 5);
    const std::string missing = words[26].word;  // sorts after file entry 25
    words.erase(words.begin() + 26);
    auto recipeFor = [&](const char* date) {
        DictRecipe recipe;
        recipe.version = 23;
        recipe.date = date;
        recipe.keyLength = 1;
        recipe.syncEvery = 20;
        recipe.words = words;
        return recipe;
    };
    BuiltDictionary dated = OpenBuilt(recipeFor("06/17/91"));
    ASSERT_NE(Slot(handle_of_built_).flags & kSlotDated, 0u);
    // The counts follow from the points after 20, 40 and 60 entries. File entry 70 is the 71st, so
    // starting after the 60th leaves 11 to decode. The missing word belongs after the 26th, so
    // entries 21 to 40 are read, which is 20. File entry 5 comes before the first point and takes
    // 6 from the start.
    struct Row {
        std::string word;
        bool found{};
        uint32_t decoded{};
    } rows[] = {
        {dated.fileOrder[70], true, 11},  // from the third point on
        {missing, false, 20},             // from the first point up to the second
        {dated.fileOrder[5], true, 6},    // from the block's start
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Lookup(row.word), row.found) << row.word;
        EXPECT_EQ(Engine().entriesDecoded, row.decoded) << row.word;
    }
    CloseBuilt();

    // Only the date differs from the first dictionary; the version and the spacing of the sync
    // points are the same. The 71 entries now decoded for file entry 70, against 11 before, show
    // that the date decides whether the trailers are used.
    BuiltDictionary undated = OpenBuilt(recipeFor("01/01/90"));
    ASSERT_TRUE(Lookup(undated.fileOrder[70]));
    EXPECT_EQ(Engine().entriesDecoded, 71u) << "without trailers the block is read from its start";
    EXPECT_FALSE(Lookup(missing));
    EXPECT_GT(Engine().entriesDecoded, 250u) << "and a missing word reads every block of its letter";
}

// The secondary sub-dictionary has a descriptor of its own, reached through the primary one. A
// lookup searches just the descriptor it is given, so each list misses the other's words. "QUAGGA"
// shows that the case rules of exact mode hold there too.
TEST_F(LookupTest, TheSecondarySubDictionaryIsSearchedWhenSelected) {
    DictRecipe recipe;
    recipe.words = {{"apple", {}}, {"pear", {}}};
    recipe.secondaryWords = {{"zebra", {}}, {"Quagga", {}}};
    OpenBuilt(recipe);
    DictSlot& slot = Slot(handle_of_built_);
    ASSERT_NE(slot.flags & kSlotSecondary, 0u);
    ASSERT_NE(slot.descriptor->secondary, nullptr);
    EXPECT_EQ(DicKind(*slot.descriptor->secondary), kKindSecondary);
    EXPECT_FALSE(Lookup("zebra"));
    EXPECT_TRUE(Lookup("pear"));
    EXPECT_TRUE(Lookup("zebra", slot.descriptor->secondary));
    EXPECT_TRUE(Lookup("QUAGGA", slot.descriptor->secondary));
    EXPECT_FALSE(Lookup("pear", slot.descriptor->secondary));
}

TEST_F(LookupTest, TheCaseClassOfEachHitComesFromTheCaseSection) {
    DictRecipe recipe;
    recipe.blockSize = 64;  // several data blocks
    recipe.caseSection = true;
    recipe.caseMarkEvery = 5;
    recipe.marker = 0x10;
    std::vector<WordEntry> words = GeneratedWords(300, 4);
    // Stepping by 3 modulo 8 runs through all eight classes as 0, 3, 6, 1, 4, 7, 2, 5, so
    // neighbouring entries never share a class and an entry number that is off by one gives a
    // wrong answer.
    for (size_t i = 0; i < words.size(); ++i) words[i].caseClass = static_cast<uint8_t>((i * 3) % 8);
    recipe.words = words;
    BuiltDictionary built = OpenBuilt(recipe);
    for (size_t i = 0; i < built.fileOrder.size(); i += 3) {
        ASSERT_TRUE(Lookup(built.fileOrder[i])) << built.fileOrder[i];
        // The class is asked for by entry number, so the lookup has to come first. With a stride
        // of 3 against a mark every 5 entries, the samples fall at each distance from a mark.
        EXPECT_EQ(WrdCaseClass(Request(), Engine().entryNumber), (i * 3) % 8) << built.fileOrder[i];
        EXPECT_EQ(Engine().hitCaseClass, (i * 3) % 8);
    }
    EXPECT_EQ(WrdCaseClass(Request(), 100000), 0u) << "an entry beyond the section";
}

// Sets make the checks independent of the order in which entries are handed over and of an entry
// being handed over twice.
struct Recorded {
    std::set<std::string> scored;
    std::set<std::string> stems;
};

// The sink gets no word as an argument; the candidate is whatever stands in the engine's entry
// during the call, so its spelling is copied at once.
void RecordScore(EngineRequest& request, void* context) {
    static_cast<Recorded*>(context)->scored.insert(Spelling(request.engine->entry, request.engine->entryLength));
}
void RecordStem(EngineRequest& request, void* context) {
    static_cast<Recorded*>(context)->stems.insert(Spelling(request.engine->entry, request.engine->entryLength));
}

TEST_F(LookupTest, CandidateAndStemModesHandEntriesToTheSink) {
    DictRecipe recipe;
    recipe.words = {{"cart", {}}, {"cast", {}}, {"cat", {}}, {"catalog", {}}, {"cattle", {}},
                    {"dog", {}},  {"walk", {"walks", "walked"}}};
    OpenBuilt(recipe);
    Recorded recorded;
    // The sink holds a plain pointer to a local variable. It is cleared at the end of the test,
    // and between the steps the variable is emptied in place so that the pointer stays valid.
    Engine().sink = CandidateSink{RecordScore, RecordStem, &recorded};
    Engine().allowedDifference = 1;
    Engine().mismatchLimit = 1;

    SetWord("cas", kStCandidates);
    DicLookupWord(Engine().folded[0], Request());
    // the filter passes long entries on their second code; the scorer weighs the rest
    EXPECT_EQ(recorded.scored, (std::set<std::string>{"cart", "cast", "cat", "catalog", "cattle"}));
    EXPECT_FALSE(Found());

    recorded = {};
    SetWord("walkd", kStCandidates);
    DicLookupWord(Engine().folded[0], Request());
    // The forms of an ending list are offered one by one as candidates, next to their base.
    EXPECT_EQ(recorded.scored, (std::set<std::string>{"walk", "walks", "walked"}));

    recorded = {};
    SetWord("catalogue", 0);
    Engine().modeWord |= kModeStem;
    DicLookupWord(Engine().folded[0], Request());
    // Only the presence of the two true beginnings of "catalogue" and the absence of "dog" are
    // checked; other entries may reach the stem sink without failing the test.
    EXPECT_TRUE(recorded.stems.count("cat") == 1 && recorded.stems.count("catalog") == 1)
        << "the stems among the entries";
    EXPECT_EQ(recorded.stems.count("dog"), 0u);
    Engine().sink = CandidateSink{};
}

// "POLISH" fits both entries merely by case, so the first in the file is taken and the other kept
// aside. For "Polish" the second entry is exact and must win, although "polish" comes before it
// and also fits by case.
TEST_F(LookupTest, CollectedAlternativesSettleOnTheExactSpelling) {
    DictRecipe recipe;
    recipe.words = {{"polish", {}}, {"Polish", {}}};
    OpenBuilt(recipe);
    SetWord("POLISH", kStQuiet | kStCollectAlternatives);
    DicLookupWord(Engine().folded[0], Request());
    ASSERT_TRUE(Found());
    EXPECT_EQ(Engine().alternativeCount, 1u) << "two case alternatives, the first one taken";
    EXPECT_EQ(Spelling(Engine().entry, Engine().entryLength), "polish");
    EXPECT_EQ(Spelling(Engine().alternatives[0].word, Engine().alternatives[0].length), "Polish");

    SetWord("Polish", kStQuiet | kStCollectAlternatives);
    DicLookupWord(Engine().folded[0], Request());
    ASSERT_TRUE(Found());
    EXPECT_EQ(Spelling(Engine().entry, Engine().entryLength), "Polish");
}

// This road tries only the word without its prefix: "homme" is in the list and still misses,
// because there is nothing to strip. For "l'homme" the prefix is the two codes "l'", and homme is
// what gets looked up. "qU'il" fails although "il" is stored.
TEST_F(LookupTest, ThePrefixRetryStripsAnElidedArticle) {
    DictRecipe recipe;
    recipe.languageIndex = lang::kFrench;
    recipe.words = {{"homme", {}}, {"il", {}}, {"Paris", {}}};
    OpenBuilt(recipe);
    struct Row {
        const char* word{};
        bool found{};
    } rows[] = {{"l'homme", true}, {"L'homme", true}, {"L'HOMME", true}, {"qu'il", true},
                {"qU'il", false},  {"d'Paris", false}, {"homme", false}, {"l'Homme", true}};
    for (const Row& row : rows) {
        SetWord(row.word);
        DicLookupWithPrefix(Request());
        EXPECT_EQ(Found(), row.found) << row.word;
        // On a miss the prefix length must be 0, even where a place to split the word was found.
        EXPECT_EQ(Engine().prefixLength, row.found ? Engine().elisionSplit : 0u) << row.word;
        EXPECT_EQ(Spelling(Engine().word, Engine().length), row.word) << "the word is restored";
    }
    SetWord("l'homme");
    DicLookupWithPrefix(Request());
    EXPECT_EQ(Engine().prefixLength, 2u);
}

// The word is in the list, so the miss comes from the option alone, and the status tells this
// refusal apart from a word not found.
TEST_F(LookupTest, TheOptionOfSuggestExIsRefusedByCompiledDictionaries) {
    DictRecipe recipe;
    recipe.words = {{"cat", {}}};
    OpenBuilt(recipe);
    SetWord("cat");
    Engine().optionBits |= kOptionSuggestEx;
    DicLookupWord(Engine().folded[0], Request());
    EXPECT_FALSE(Found());
    EXPECT_EQ(Request().status, WRD_ST_OPTION_REFUSED);
    Engine().optionBits = 0;
}

// The pairs go into a vector and not a set, because the order of the visits and any repeated entry
// matter to the caller.
bool CollectEntry(EngineRequest& request, void* context) {
    auto* out = static_cast<std::vector<std::pair<std::string, uint32_t>>*>(context);
    out->emplace_back(Spelling(request.engine->base, request.engine->baseLength), request.engine->entryNumber);
    return true;
}

TEST_F(LookupTest, ThePlainDecoderVisitsEveryEntryOfABlock) {
    DictRecipe recipe;
    recipe.blockSize = 64;
    recipe.endingEntries = true;
    recipe.words = GeneratedWords(60, 5);
    BuiltDictionary built = OpenBuilt(recipe);
    SetWord("a");
    WordEngine& e = Engine();
    // No lookup has run to choose a dictionary, so the descriptor is set by hand before the
    // current view is asked for.
    e.descriptor = Slot(handle_of_built_).descriptor;
    WordListView view;
    ASSERT_TRUE(DicCurrentView(Request(), &view));
    std::vector<std::pair<std::string, uint32_t>> seen;
    for (uint32_t b = 0; b < built.wordListBlocks; ++b) {
        ASSERT_TRUE(DicFetchBlock(Request(), built.headerBlocks + b, e.blockA));
        e.cursorBytes = e.blockA;
        // The cursor counts nibbles, two to a byte. For a block of 64 bytes the end is 2 * 63 =
        // 126, which leaves out the last byte. The running entry number is loaded from the first
        // three bytes of each block, so blocks can be decoded independently.
        e.cursorNext = kFirstEntryNibble;
        e.cursorEnd = 2u * (built.blockSize - 1u);
        e.entryNumber = get24be(e.blockA);
        DicDecodeBlock(Request(), view, CollectEntry, &seen);
    }
    ASSERT_EQ(seen.size(), built.fileOrder.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, built.fileOrder[i]);
        EXPECT_EQ(seen[i].second, i + 1);
    }
    // Blocks count from 0, so the file size divided by the block size is the number just past the
    // last block, and fetching it must fail.
    EXPECT_FALSE(DicFetchBlock(Request(), static_cast<uint32_t>(built.bytes.size() / built.blockSize), e.blockA));
}

// ---- Engine and user-dictionary roads ----------------------------------------

struct FakeEngine {
    int context = 0;
    std::vector<std::string> asked;
} g_fake;

// The context handed out is never read by the other callbacks, which work on the global directly.
uint16_t FakeOpen(const EngineLoad&, void** context) {
    *context = &g_fake.context;
    return NLP_RC_OK;
}
uint16_t FakeClose(NlpSession&, DictSlot&, void*) { return NLP_RC_OK; }
// Each spelling is logged before it is judged, so a test can check which retries were made and in
// what order. Only the small-letter "koira" is accepted.
bool FakeVerify(EngineRequest&, DictSlot&, const uint8_t* word, uint32_t length) {
    g_fake.asked.push_back(Spelling(word, length));
    return Spelling(word, length) == "koira";
}
// The return value is the number of candidates written, 0 for any word but "koora". The second
// letter picks the place: koira goes to 0 and kuora to 1.
uint32_t FakeSuggest(EngineRequest&, DictSlot&, const uint8_t* word, uint32_t length, EngineCandidates* out) {
    g_fake.asked.push_back(Spelling(word, length));
    if (Spelling(word, length) != "koora") return 0;
    for (const char* c : {"koira", "kuora"}) {
        std::vector<uint8_t> codes = Codes(c);
        const size_t i = c[1] == 'o' ? 0 : 1;
        out->lengths[i] = static_cast<uint8_t>(codes.size());
        std::memcpy(out->words[i], codes.data(), codes.size());
    }
    return 2;
}

std::vector<std::pair<std::string, int32_t>> g_scored;
void RecordEngineScore(EngineRequest& request, void*) {
    g_scored.emplace_back(Spelling(request.engine->entry, request.engine->entryLength), request.engine->engineWeight);
}

TEST_F(LookupTest, EngineDictionariesAreAskedWithTheCapitalRetry) {
    constexpr uint8_t kFinnish = 10;
    // The set of operations starts as a copy of the language's own, so those not replaced below
    // stay as they were.
    EngineOps ops = DicEngineOps(kFinnish);
    ops.open = FakeOpen;
    ops.close = FakeClose;
    ops.verify = FakeVerify;
    ops.suggest = FakeSuggest;
    DicSetEngineOpsForTest(kFinnish, ops);
    DictRecipe recipe;
    recipe.languageIndex = kFinnish;
    recipe.words = {{"talo", {}}};
    BuiltDictionary built = BuildDictionary(recipe);
    AppendEngineSection(built);
    OpenBuilt(built);

    // The asked lists spell out the retries. A capitalised word is tried again in small letters,
    // and one in all capitals first as "Koira" and then as "koira". A mixed-case word gets no
    // second try. "talo" is in the word list but still misses, since here the engine alone
    // answers.
    struct Row {
        const char* word{};
        bool found{};
        std::vector<std::string> asked;
    } rows[] = {
        {"koira", true, {"koira"}},
        {"Koira", true, {"Koira", "koira"}},
        {"KOIRA", true, {"KOIRA", "Koira", "koira"}},
        {"KoIra", false, {"KoIra"}},
        {"talo", false, {"talo", "talo"}},
    };
    for (const Row& row : rows) {
        g_fake.asked.clear();
        EXPECT_EQ(Lookup(row.word), row.found) << row.word;
        EXPECT_EQ(g_fake.asked, row.asked) << row.word;
    }
    Lookup("KoIra");
    EXPECT_EQ(Request().status, WRD_ST_NOT_FOUND) << "a mixed-case word is refused";

    SetWord("talo", kStQuiet | kStForceWordList);
    DicLookupWord(Engine().folded[0], Request());
    EXPECT_TRUE(Found()) << "the forced word-list road";

    g_scored.clear();
    Engine().sink = CandidateSink{RecordEngineScore, nullptr, nullptr};
    // The fake knows only "koora", so getting candidates for "Koora" means the word was asked
    // again in small letters. The second candidate weighs 100 less than the first, which keeps the
    // engine's order in the score.
    SetWord("Koora", kStCandidates);
    DicLookupWord(Engine().folded[0], Request());
    EXPECT_EQ(g_scored, (std::vector<std::pair<std::string, int32_t>>{{"koira", 0}, {"kuora", -100}}));
    EXPECT_EQ(Engine().engineRank, 10u);
    Engine().sink = CandidateSink{};
}

int g_userSearches = 0;
void FindEverything(EngineRequest& request, DictSlot&) {
    ++g_userSearches;
    request.engine->statusWord |= kStFound;
}

TEST_F(LookupTest, UserDictionaryKindsGoToTheUserSearch) {
    DictRecipe recipe;
    recipe.words = {{"cat", {}}};
    OpenBuilt(recipe);
    DictSlot& slot = Slot(handle_of_built_);
    const uint32_t kind = slot.kind;
    // Changing the kind of an open slot sends its lookups to the user search while the descriptor
    // stays the same. The kind is put back at the end, and "cat" is then found in the word list
    // again.
    slot.kind = kKindAdb;
    EXPECT_FALSE(Lookup("cat")) << "the default search finds nothing";
    DicSetUserSearch(FindEverything);
    g_userSearches = 0;
    // "dog" is not in the dictionary, so a hit can only come from the function just set.
    EXPECT_TRUE(Lookup("dog"));
    EXPECT_EQ(g_userSearches, 1);
    // The user search is set without naming a session, so it is taken back here and does not stay
    // in force for later lookups.
    DicSetUserSearch(nullptr);
    slot.kind = kind;
    EXPECT_TRUE(Lookup("cat"));
}

// Damaged word-list blocks: bytes overwritten at random, so that entries
// run off their block, keep more than the previous word, name endings that
// do not exist. The lookup must answer (found or not) without reading
// outside the image.
TEST_F(LookupTest, DamagedBlocksNeverLeadOutsideTheImage) {
    DictRecipe recipe;
    recipe.blockSize = 64;
    recipe.version = 23;
    recipe.date = "06/17/91";
    recipe.syncEvery = 3;
    std::vector<WordEntry> words = GeneratedWords(300, 6);
    // Every fifth word gets an ending list, so the random bytes can also strike the coding of
    // endings.
    for (size_t i = 0; i < words.size(); i += 5) words[i].forms = {words[i].word + "s", words[i].word + "ed"};
    recipe.words = words;
    const BuiltDictionary clean = BuildDictionary(recipe);
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        // Each round damages a fresh copy, so the damage does not add up. The random numbers have
        // a fixed seed, which makes a failing round repeatable.
        BuiltDictionary damaged = clean;
        const size_t start = size_t{clean.headerBlocks} * clean.blockSize;
        for (int n = 0; n < 200; ++n) {
            // Only bytes after the header blocks are overwritten, which leaves the header as built
            // and puts all the damage in what follows it.
            damaged.bytes[start + random() % (damaged.bytes.size() - start)] = static_cast<uint8_t>(random());
        }
        if (round % 2 == 1) {
            // the block of the last words filled with nibbles 7 and 15
            std::memset(damaged.bytes.data() + damaged.bytes.size() - clean.blockSize, 0x7F, clean.blockSize);
        }
        OpenBuilt(damaged);
        // The answers are ignored, as a damaged entry may or may not still be found. What counts
        // is that each lookup comes back.
        for (size_t i = 0; i < clean.fileOrder.size(); i += 3) Lookup(clean.fileOrder[i]);
        Engine().sink = CandidateSink{RecordScore, RecordStem, nullptr};
        CloseBuilt();
    }
}

}  // namespace
}  // namespace nlp::test
