// The word operations of user dictionaries through NlpEntry: adding with
// the replace modes, the hidden companions, deleting, listing with its
// continuation, fetching the stored data, adding pairs, and the refusals.
#include "user_dict_fixture.h"

#include "addenda/add_requests.h"
#include "addenda/add_tree.h"

namespace nlp::test {
namespace {

// Drives the word operations of user dictionaries end to end and compares three things: the
// request's status, the status of each word, and what can be read back afterwards. A test creates
// its dictionaries in the fixture's private directory, fills them by Add or a hand-built request,
// and reads them through Fetch, Verify, List or Words. Handles returned by Create tie these steps
// together, so a test must create before it adds and must close before it edits a file. The cases
// come mostly as tables whose text names the failing row.
class UserWordsTest : public UserDictTest {};

// Each case builds a new dictionary holding "and" in one of four states, adds "and" again under
// the given mode, then fetches it to see which data won. A refused add must leave the old data in
// place, so the DUPLICATE rows expect what was there before.
TEST_F(UserWordsTest, ReplaceModesMeetPlainHiddenAndAttributeOnlyEntries) {
    enum class Existing { kPlain, kHidden, kAttributeOnly, kWithList };
    struct Case {
        const char* what{};
        Existing existing;
        uint16_t mode{};
        uint16_t status{};
        uint16_t attribute{};
        std::string list;
        std::string pair;
    } cases[] = {
        {"plain, mode 0: kept", Existing::kPlain, 0, NLP_RC_DUPLICATE, 0, "", ""},
        {"plain, mode 1: replaced", Existing::kPlain, 1, NLP_RC_OK, 0, "new", ""},
        {"plain, mode 2: nothing to merge", Existing::kPlain, 2, NLP_RC_OK, 0, "new", ""},
        {"hidden, mode 0: becomes a word", Existing::kHidden, 0, NLP_RC_OK, 0, "new", ""},
        {"hidden, mode 1", Existing::kHidden, 1, NLP_RC_OK, 0, "new", ""},
        {"hidden, mode 2: its data are not taken over", Existing::kHidden, 2, NLP_RC_OK, 0, "new", ""},
        {"attribute only, mode 0: kept, not hidden", Existing::kAttributeOnly, 0, NLP_RC_DUPLICATE, 1, "", ""},
        {"attribute only, mode 1", Existing::kAttributeOnly, 1, NLP_RC_OK, 0, "new", ""},
        {"attribute only, mode 2: the attribute stays", Existing::kAttributeOnly, 2, NLP_RC_OK, 1, "new", ""},
        {"list, mode 2: the old list fills what the new data leave empty", Existing::kWithList, 2, NLP_RC_OK, 0,
         "old", "mate"},
        {"list, mode 1: the new data alone", Existing::kWithList, 1, NLP_RC_OK, 0, "", "mate"},
    };
    // Numbers the files, so that no case meets the words which an earlier case stored.
    int n = 0;
    for (const Case& c : cases) {
        const uint8_t h = Create(PathOf("modes" + std::to_string(n++) + ".adb"));
        ASSERT_NE(h, 0);
        WordData before;
        // The second add normally carries only the list "new". A fetched list of "new" therefore
        // shows that the new data were stored, and an empty one that the old entry was kept.
        WordData after;
        after.list = "new";
        switch (c.existing) {
            case Existing::kPlain: ASSERT_EQ(Add(h, {"and"}), NLP_RC_OK); break;
            // "and" is never added by itself here. It comes in as a hidden companion of "and/or",
            // which is why mode 0 may still turn it into a word of its own.
            case Existing::kHidden: ASSERT_EQ(Add(h, {"and/or"}), NLP_RC_OK); break;
            case Existing::kAttributeOnly:
                before.attribute = 1;
                ASSERT_EQ(Add(h, {"and"}, {before}), NLP_RC_OK);
                break;
            case Existing::kWithList:
                before.list = "old";
                ASSERT_EQ(Add(h, {"and"}, {before}), NLP_RC_OK);
                // The new data now have a pair but no list, which separates the modes: mode 2 ends
                // with list "old" and pair "mate", mode 1 with an empty list and pair "mate".
                after = WordData{};
                after.pair = "mate";
                break;
        }
        std::vector<uint16_t> statuses;
        EXPECT_EQ(Add(h, {"and"}, {after}, c.mode, &statuses), c.status) << c.what;
        EXPECT_EQ(statuses, std::vector<uint16_t>{c.status}) << c.what;
        // Option 1 asks for the exact spelling, so the stored text comes back without changes of
        // case.
        const Fetched f = Fetch({h}, "and", 1);
        ASSERT_EQ(f.status, NLP_RC_OK) << c.what;
        EXPECT_EQ(f.data.attribute, c.attribute) << c.what;
        EXPECT_EQ(f.data.list, c.list) << c.what;
        EXPECT_EQ(f.data.pair, c.pair) << c.what;
        EXPECT_EQ(Close(h), NLP_RC_OK);
    }
}

TEST_F(UserWordsTest, CompanionsVerifyButAreNeitherListedNorFetchedNorSaved) {
    // The language matters for "perche'": the Italian dictionary also gives it a companion spelled
    // with an accented last letter.
    const uint8_t h = Create(PathOf("companions.adb"), 9771);  // Italian
    std::vector<uint16_t> statuses;
    ASSERT_EQ(Add(h, {"and/or", "U.S.", "x/y", "perche'"}, {}, 0, &statuses), NLP_RC_OK);
    EXPECT_EQ(statuses, (std::vector<uint16_t>{73, 73, 73, 73}));
    // The two statuses differ just for companions, which verify but cannot be fetched. In code
    // page 850, which the fixture passes with its word lists, \x8A is e with a grave accent.
    struct Case {
        std::string word;
        uint16_t verified{};
        uint16_t fetched{};
    } cases[] = {
        {"and/or", NLP_RC_OK, NLP_RC_OK}, {"and", NLP_RC_OK, NLP_RC_NOT_FOUND}, {"or", NLP_RC_OK, NLP_RC_NOT_FOUND},
        {"U.S.", NLP_RC_OK, NLP_RC_OK},   {"x/y", NLP_RC_OK, NLP_RC_OK},        {"x", NLP_RC_OK, NLP_RC_NOT_FOUND},
        {"perche'", NLP_RC_OK, NLP_RC_OK}, {"perch\x8A", NLP_RC_OK, NLP_RC_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // A one-letter word is accepted without lookup; it is not a companion.
        EXPECT_EQ(Verify({h}, c.word), c.verified) << c.word;
        if (c.word.size() > 1) {
            EXPECT_EQ(Fetch({h}, c.word, 1).status, c.fetched) << c.word;
        }
    }
    EXPECT_EQ(Verify({h}, "xy"), NLP_RC_NOT_FOUND) << "a part of one letter is not added";
    // The listing order is not byte order. By bytes the capital U (0x55) would come before the a
    // of "and/or" (0x61), yet "U.S." stands between "perche'" and "x/y".
    EXPECT_EQ(Words(h), (std::vector<std::string>{"and/or", "perche'", "U.S.", "x/y"}));
    // Option 2 saves as text: a header line, then one word per line in listing order. Companions
    // must be absent from it as they are from the listing.
    ASSERT_EQ(Save(h, PathOf("companions.add"), 2), NLP_RC_OK);
    EXPECT_EQ(ReadText(PathOf("companions.add")),
              "QAV v1.0 t4-italian\nand/or\nperche'\nU.S.\nx/y\n");
    // A companion deleted leaves its word; the word deleted leaves the companion.
    EXPECT_EQ(Delete(h, {"and"}), NLP_RC_OK);
    EXPECT_EQ(Verify({h}, "and/or"), NLP_RC_OK);
    // "and" went in the deletion above, so this request removes "and/or" and fails on "and". The
    // request answers with the failure although the first word was deleted, and only the statuses
    // tell the two apart.
    EXPECT_EQ(Delete(h, {"and/or", "and"}, &statuses), NLP_RC_NOT_FOUND);
    EXPECT_EQ(statuses, (std::vector<uint16_t>{73, 87}));
    EXPECT_EQ(Verify({h}, "or"), NLP_RC_OK);
}

TEST_F(UserWordsTest, ListingFillsTheBufferAndGoesOnWhereItStopped) {
    const uint8_t h = Create(PathOf("list.adb"));
    ASSERT_EQ(Add(h, {"bee", "cat", "dog", "eel"}), NLP_RC_OK);
    std::vector<Listed> listed;
    uint8_t more = 0;
    // Each record is 3 bytes of head and 3 of word.
    EXPECT_EQ(List(h, 24, false, &listed, &more), NLP_RC_OK) << "an exact fit";
    EXPECT_EQ(listed.size(), 4u);
    EXPECT_EQ(more, 0);
    // Three records take 18 bytes and leave 5, one too few for "eel". The record is held back
    // whole, not cut, and the listing stops there.
    EXPECT_EQ(List(h, 23, false, &listed, &more), NLP_RC_FULL) << "one byte short";
    EXPECT_EQ(listed, (std::vector<Listed>{{0, "bee"}, {0, "cat"}, {0, "dog"}}));
    EXPECT_EQ(more, 1);
    // A buffer too small for even one record must not move the position. Otherwise the next call
    // would skip "eel".
    EXPECT_EQ(List(h, 5, true, &listed, &more), NLP_RC_BUFFER_TOO_SMALL) << "nothing fits";
    EXPECT_EQ(more, 1);
    EXPECT_EQ(List(h, 6, true, &listed, &more), NLP_RC_OK) << "the continuation gives that word";
    EXPECT_EQ(listed, (std::vector<Listed>{{0, "eel"}}));
    EXPECT_EQ(more, 0);
    EXPECT_EQ(List(h, 64, true, &listed, &more), NLP_RC_NO_CONTINUATION) << "the listing is done";

    // Across an add and a delete (which end NlpEntry's continuation, so the
    // worker is asked directly): the listing goes on at the key it reached
    // ("dog", which did not fit), present or not.
    EXPECT_EQ(List(h, 12, false, &listed, &more), NLP_RC_FULL);
    EXPECT_EQ(listed, (std::vector<Listed>{{0, "bee"}, {0, "cat"}}));
    // Update matches data to words by index, so the attribute goes to "dove" alone, while "cow"
    // and "ant" are added without data.
    WordData marked;
    marked.attribute = 1;
    ASSERT_EQ(Add(h, {"dove", "cow", "ant"}, {marked}), NLP_RC_OK);
    // This removes both the last word delivered and the key at which the listing stopped, so going
    // on cannot depend on finding either of them.
    ASSERT_EQ(Delete(h, {"cat", "dog"}), NLP_RC_OK);
    EXPECT_EQ(Verify({h}, "bee"), NLP_RC_OK) << "a lookup moves the file's own cursor";
    uint8_t buffer[64];
    NlpRequest request = MakeRequest(NLP_FN_LIST_USER_WORDS, handle_);
    request.dictCount = 1;
    request.dicts[0] = h;
    request.output = buffer;
    request.outputSize = sizeof buffer;
    // Set by hand because this request does not pass through List. It asks for the rest of the
    // listing begun by the 12-byte call.
    request.continuation = 1;
    ASSERT_EQ(Save(h, PathOf("list.add"), 2), NLP_RC_OK) << "a save between: it walks with a cursor of its own";
    EXPECT_EQ(AddServeListWords(Session(), request), NLP_RC_OK);
    // The position is still the key "dog". "dove" and "eel" sort after it and are given, while
    // "ant" and "cow" sort before it and are passed over, although they were added after the
    // listing began.
    EXPECT_EQ(request.count, 2u) << "not cow and ant, which lie before the key";
    EXPECT_EQ(get16le(buffer), 0x0004) << "dove";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 3), 4), "dove");
    // The first record is 3 bytes of head and 4 of "dove", so the second starts at 7 and its word
    // at 10.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 10), 3), "eel");
}

TEST_F(UserWordsTest, FetchFindsByExactSpellingOrByWeightsAndCaseRules) {
    const uint8_t h = Create(PathOf("fetch.adb"));
    WordData data;
    data.attribute = 1;
    // The blanks around the comma are there on purpose: the fetched list comes back as
    // "capital,city", without them.
    data.list = "capital , city";
    data.pair = "France";
    data.secondList = "ville";
    // The explicit length is needed because the second byte is zero. Without it the string would
    // end after one byte.
    data.raw = std::string("\x01\x00\xFF", 3);
    ASSERT_EQ(Add(h, {"Paris"}, {data}), NLP_RC_OK);
    // Option 1 accepts only the stored spelling. Option 0 also finds "PARIS", but not "paris", and
    // fits the list to the spelling asked for: "Capital,city" for "Paris" and "CAPITAL,CITY" for
    // "PARIS".
    struct Case {
        std::string word;
        uint8_t option{};
        uint16_t status{};
        std::string list;
    } cases[] = {
        {"Paris", 1, NLP_RC_OK, "capital,city"}, {"paris", 1, NLP_RC_NOT_FOUND, ""},
        {"PARIS", 1, NLP_RC_NOT_FOUND, ""},      {"Paris", 0, NLP_RC_OK, "Capital,city"},
        {"paris", 0, NLP_RC_NOT_FOUND, ""},      {"PARIS", 0, NLP_RC_OK, "CAPITAL,CITY"},
    };
    for (const Case& c : cases) {
        const Fetched f = Fetch({h}, c.word, c.option);
        EXPECT_EQ(f.status, c.status) << c.word << " option " << int(c.option);
        if (c.status != NLP_RC_OK) {
            EXPECT_EQ(f.found, 0u);
            continue;
        }
        EXPECT_EQ(f.found, 1u);
        EXPECT_EQ(f.handle, h);
        EXPECT_EQ(f.data.attribute, 1);
        EXPECT_EQ(f.data.list, c.list) << c.word << " option " << int(c.option);
        EXPECT_EQ(f.data.raw, data.raw) << "raw bytes as stored";
        // The bytes used are the fixed structure plus the fields with no padding between them. For
        // option 1 that is 12 for the list, 6 for "France", 5 for "ville" and 3 raw, so 26 beyond
        // the structure.
        EXPECT_EQ(f.used, sizeof(AddendaEntryData) + f.data.list.size() + f.data.pair.size() +
                              f.data.secondList.size() + f.data.raw.size());
    }
    // The fields follow the structure in the order form, pair, list, second
    // list, raw.
    const Fetched f = Fetch({h}, "Paris", 1);
    // This points into the buffer that each Fetch fills anew, so the checks through it must come
    // before the next Fetch.
    const uint8_t* a = answer_.data();
    EXPECT_EQ(getPtr(a + offsetof(AddendaEntryData, pairedWord)),
              reinterpret_cast<uintptr_t>(a + sizeof(AddendaEntryData)));
    EXPECT_EQ(getPtr(a + offsetof(AddendaEntryData, list)),
              reinterpret_cast<uintptr_t>(a + sizeof(AddendaEntryData) + f.data.pair.size()));
    EXPECT_EQ(get16le(a + offsetof(AddendaEntryData, writtenFormLength)), 0) << "no written form";
    EXPECT_EQ(Fetch({h}, "Paris", 1, sizeof(AddendaEntryData) - 1).status, NLP_RC_BUFFER_TOO_SMALL);
    // Ten bytes behind the structure have room for the pair (6) but not for the list (12) after
    // it. The answer reports no bytes used, yet still names the dictionary that has the word.
    const Fetched tight = Fetch({h}, "Paris", 1, sizeof(AddendaEntryData) + 10);
    EXPECT_EQ(tight.status, NLP_RC_BUFFER_TOO_SMALL) << "a field does not fit";
    EXPECT_EQ(tight.used, 0u);
    EXPECT_EQ(tight.handle, h);
}

TEST_F(UserWordsTest, FetchWalksTheListUntilADictionaryKnowsTheWord) {
    const uint8_t a = Create(PathOf("a.adb"));
    const uint8_t b = Create(PathOf("b.adb"));
    // Only the second dictionary gets the word, so the first must be passed over without ending
    // the search.
    ASSERT_EQ(Add(b, {"walnut"}), NLP_RC_OK);
    Fetched f = Fetch({a, b}, "walnut", 1);
    EXPECT_EQ(f.status, NLP_RC_OK);
    EXPECT_EQ(f.handle, b);
    EXPECT_EQ(f.used, sizeof(AddendaEntryData)) << "a word without data";
    // Nothing was opened under 9. The bad handle decides the status even though a valid one stands
    // before it.
    EXPECT_EQ(Fetch({a, 9}, "walnut", 1).status, NLP_RC_BAD_DICT);
    EXPECT_EQ(Fetch({a, b}, std::string(65, 'w'), 1).status, NLP_RC_PARTIAL);
    EXPECT_EQ(Fetch({}, "walnut", 1).status, NLP_RC_BAD_DICT_COUNT);
}

// A pair list: {u8 n; n bytes; u8 G; groups {12 bytes; u8 E; entries {2
// bytes; u8 K; words {u8 length; bytes}; u8 M; M x 4 bytes}}}.
std::vector<uint8_t> PairList(const std::vector<std::vector<std::vector<std::string>>>& groups) {
    // The name is fixed at two bytes, and the group count closes the head. One group of one entry
    // with the word "dog" gives 4 + 12 + 1 + 2 + 1 + 4 + 1 + 4 = 29 bytes. Counts and lengths take
    // one byte, so none may exceed 255.
    std::vector<uint8_t> list = {2, 'h', 'i', static_cast<uint8_t>(groups.size())};
    for (const auto& group : groups) {
        list.insert(list.end(), 12, 'g');
        list.push_back(static_cast<uint8_t>(group.size()));
        for (const auto& entry : group) {
            list.insert(list.end(), 2, 'e');
            list.push_back(static_cast<uint8_t>(entry.size()));
            for (const std::string& word : entry) {
                list.push_back(static_cast<uint8_t>(word.size()));
                list.insert(list.end(), word.begin(), word.end());
            }
            // Each entry ends with one 4-byte item. The letters used as filler stand for no words
            // and must be stepped over for the next entry to be found.
            list.push_back(1);
            list.insert(list.end(), 4, 'i');
        }
    }
    return list;
}

TEST_F(UserWordsTest, PairsOfTwoListsOfOneShape) {
    struct Case {
        const char* what{};
        // The nesting is groups, then entries, then words. Words at the same place in both lists
        // form a pair.
        std::vector<std::vector<std::vector<std::string>>> first;
        std::vector<std::vector<std::vector<std::string>>> second;
        uint16_t status{};
        std::vector<std::string> paired;  // the first words that end with a paired word
    } cases[] = {
        {"same shape", {{{"house", "tree"}}, {{"dog"}}}, {{{"maison", "arbre"}}, {{"chien"}}}, NLP_RC_OK,
         {"dog", "house", "tree"}},
        {"other group count", {{{"house"}}}, {{{"maison"}}, {{"x"}}}, NLP_RC_PAIR_MISMATCH, {}},
        {"no groups", {}, {}, NLP_RC_PAIR_MISMATCH, {}},
        {"other entry count in the second group", {{{"house"}}, {{"dog"}}}, {{{"maison"}}, {{"chien"}, {"x"}}},
         NLP_RC_PAIR_MISMATCH, {"house"}},
        {"a word more in the second entry", {{{"house"}, {"dog"}}}, {{{"maison"}, {"chien", "x"}}},
         NLP_RC_PAIR_MISMATCH, {"house"}},
    };
    int n = 0;
    // A differing group count is refused before anything is stored. A difference deeper down
    // appears only when the walk reaches it, so "house" from the first group or entry stays
    // paired.
    for (const Case& c : cases) {
        const uint8_t h = Create(PathOf("pairs" + std::to_string(n++) + ".adb"));
        const std::vector<uint8_t> first = PairList(c.first);
        const std::vector<uint8_t> second = PairList(c.second);
        NlpRequest request = MakeRequest(NLP_FN_ADD_PAIRS, handle_);
        request.pairList1 = first.data();
        request.pairList2 = second.data();
        request.dictCount = 1;
        request.dicts[0] = h;
        EXPECT_EQ(Submit(request), c.status) << c.what;
        EXPECT_EQ(Words(h), c.paired) << c.what << ": earlier pairs stay";
        if (!c.paired.empty()) {
            // The words are listed in order, so the first one is "dog" in the matching case,
            // paired with "chien", and "house" in the cases that stop early, paired with "maison".
            EXPECT_EQ(Fetch({h}, c.paired.front(), 1).data.pair, c.status == NLP_RC_OK ? "chien" : "maison")
                << c.what;
        }
        EXPECT_EQ(Close(h), NLP_RC_OK);
    }
    NlpRequest request = MakeRequest(NLP_FN_ADD_PAIRS, handle_);
    request.dictCount = 1;
    request.dicts[0] = 1;
    EXPECT_EQ(Submit(request), NLP_RC_NO_OUTPUT) << "no pair lists";
    // The pair lists are still null, yet the status changes, so the code page is checked before
    // the lists.
    request.codePage = 0;
    EXPECT_EQ(Submit(request), NLP_RC_NOT_AVAILABLE) << "no caller code page";
}

TEST_F(UserWordsTest, RequestsRefuseWhatIsNoUserDictionary) {
    const uint8_t h = Create(PathOf("refuse.adb"));
    struct Case {
        const char* what{};
        uint16_t function{};
        std::vector<uint8_t> handles;
        uint16_t status{};
    } cases[] = {
        {"add: two handles", NLP_FN_ADD_WORDS, {h, h}, NLP_RC_BAD_DICT_COUNT},
        {"add: a closed slot", NLP_FN_ADD_WORDS, {7}, NLP_RC_BAD_DICT},
        {"add: handle 0", NLP_FN_ADD_WORDS, {0}, NLP_RC_BAD_DICT},
        {"delete: handle 21", NLP_FN_DELETE_WORDS, {21}, NLP_RC_BAD_DICT},
        {"list: no handle", NLP_FN_LIST_USER_WORDS, {}, NLP_RC_BAD_DICT_COUNT},
    };
    std::string word = "word";
    NlpWordRecord record{word.data(), nullptr, 4, 0, 0, 0, 0, 0};
    uint8_t output[64];
    for (const Case& c : cases) {
        // Words and an output buffer are supplied whatever the function is, which leaves the
        // handles as the reason for a refusal.
        NlpRequest request = MakeRequest(c.function, handle_);
        request.inputForm = NLP_FORM_WORD_LIST;
        request.words = &record;
        request.wordCount = 1;
        request.output = output;
        request.outputSize = sizeof output;
        request.dictCount = static_cast<uint16_t>(c.handles.size());
        // The guard keeps memcpy from getting the null pointer an empty vector may return, which
        // is not allowed even for zero bytes.
        if (!c.handles.empty()) std::memcpy(request.dicts, c.handles.data(), c.handles.size());
        EXPECT_EQ(Submit(request), c.status) << c.what;
    }
    EXPECT_EQ(Add(h, {}), NLP_RC_PARTIAL) << "no words";
    std::vector<uint16_t> statuses;
    // The 65-letter word is refused on its own. "ok" after it is still added, and the request
    // reports the partial result.
    EXPECT_EQ(Add(h, {std::string(65, 'a'), "ok"}, {}, 0, &statuses), NLP_RC_PARTIAL);
    EXPECT_EQ(statuses, (std::vector<uint16_t>{NLP_RC_PARTIAL, NLP_RC_OK})) << "a word that cannot be built";
}

TEST_F(UserWordsTest, DataBeyondWhatARecordHoldsRefusesTheWord) {
    const uint8_t h = Create(PathOf("big.adb"));
    WordData big;
    // Either length alone fits in 16 bits, but together they make 70000, above 65535. A 16-bit sum
    // would wrap to 4464 and look like a small record.
    big.raw.assign(40000, 'r');
    big.list.assign(30000, 'l');
    std::vector<uint16_t> statuses;
    EXPECT_EQ(Add(h, {"big", "small"}, {big}, 0, &statuses), NLP_RC_PARTIAL);
    EXPECT_EQ(statuses, (std::vector<uint16_t>{NLP_RC_PARTIAL, NLP_RC_OK}));
    EXPECT_EQ(Verify({h}, "big"), NLP_RC_NOT_FOUND) << "nothing stored wrapped";
    WordData large;
    // Near the limit but below it, so the record must be accepted and come back whole. The fetch
    // needs a buffer of 70000 because the default of 512 could not hold it.
    large.raw.assign(60000, 'r');
    EXPECT_EQ(Add(h, {"large"}, {large}), NLP_RC_OK);
    const Fetched f = Fetch({h}, "large", 1, 70000);
    EXPECT_EQ(f.data.raw, large.raw);
}

TEST_F(UserWordsTest, ChangesOfAReadOnlyDictionaryAnswerReadOnly) {
    const std::string path = PathOf("frozen.adb");
    const uint8_t h = Create(path);
    ASSERT_EQ(Add(h, {"ice"}), NLP_RC_OK);
    // The word has to be in the file before the flag is set, since nothing can be added
    // afterwards. Closing before the edit and opening after it makes the dictionary read the
    // changed byte.
    ASSERT_EQ(Save(h), NLP_RC_OK);
    ASSERT_EQ(Close(h), NLP_RC_OK);
    std::vector<uint8_t> bytes = ReadBytes(path);
    bytes[18] |= 0x04;  // the read-only flag
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
    uint8_t frozen = 0;
    ASSERT_EQ(Open(path, &frozen), NLP_RC_OK);
    std::vector<uint16_t> statuses;
    EXPECT_EQ(Add(frozen, {"snow"}, {}, 0, &statuses), NLP_RC_READ_ONLY);
    EXPECT_EQ(statuses, std::vector<uint16_t>{NLP_RC_READ_ONLY});
    EXPECT_EQ(Add(frozen, {"ice"}, {}, 1), NLP_RC_READ_ONLY) << "a replace";
    EXPECT_EQ(Delete(frozen, {"ice"}), NLP_RC_READ_ONLY);
    // Reading still works, and neither the refused replace nor the refused delete has removed the
    // word.
    EXPECT_EQ(Verify({frozen}, "ice"), NLP_RC_OK);
}

}  // namespace
}  // namespace nlp::test
