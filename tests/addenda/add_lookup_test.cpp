// The word services that consult user dictionaries through NlpEntry:
// verification under the case rules, suggestions, hyphenation from a
// stored written form, compounds whose parts a user dictionary holds, the
// stored phrases of the tokeniser's abbreviation check, and the lookup
// services (codes 17, 18 and 5) that take the paired words and lists
// stored with the words.
#include "user_dict_fixture.h"

#include "dict/ana_services.h"
#include "dict/dict_format.h"
#include "support/zh_image_writer.h"
#include "tokens/token_properties.h"
#include "tools/dict_builder.h"
#include "tools/grammar_builder.h"
#include "tools/grammar_text.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// Drives the library from outside: each test fills a user dictionary, names its handle in a
// request and compares the decoded answer with plain strings. Most words are chosen in pairs, one
// that a rule accepts and a near neighbour that it refuses. Suggest and Hyphenate wrap a single
// word in a request and copy the answer out of a local buffer, so their results outlive the call.
// The derived fixture further down adds a compiled grammar dictionary beside a prepared user
// dictionary and compares raw answer bytes. A dictionary has to be created and filled before it is
// asked, and the order of handles in a request is the order in which the tests expect them to be
// consulted.
class UserLookupTest : public UserDictTest {
protected:
    // The records a suggestion request wrote: the echo, then the words of
    // each group.
    std::vector<std::string> Suggest(uint8_t handle, const std::string& word, uint16_t function = NLP_FN_SUGGEST) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        record.following = ' ';
        uint8_t output[1024] = {};
        NlpRequest request = MakeRequest(function, handle_);
        request.inputForm = NLP_FORM_WORD_LIST;
        request.words = &record;
        request.wordCount = 1;
        request.dictCount = 1;
        request.dicts[0] = handle;
        request.output = output;
        request.outputSize = sizeof output;
        request.suggestOptions = 10;
        const uint16_t status = Submit(request);
        // No entry is an acceptable outcome here and gives an empty vector, so a caller that needs
        // suggestions has to check for emptiness itself. Other statuses fail the test but do not
        // stop the decoding.
        EXPECT_TRUE(status == NLP_RC_OK || status == NLP_RC_NO_ENTRY) << word << ": " << status;
        std::vector<std::string> words;
        // The echo is a length byte and the word, so for "dgo" the first group starts at 1 + 3 =
        // 4.
        size_t at = 1 + output[0];  // the echo
        // A group has a five-byte head whose last byte counts its words, and a zero first byte
        // ends the list. The bound on outputUsed keeps a full head inside what was written even
        // when no zero byte follows.
        while (at + 5 <= request.outputUsed && output[at] != 0) {
            const uint8_t count = output[at + 4];
            at += 5;
            // Words are stored as a length byte and that many characters without a terminator,
            // which is why the length is passed on and the position moves by 1 plus the length.
            for (uint8_t i = 0; i < count; ++i) {
                words.emplace_back(reinterpret_cast<const char*>(output + at + 1), output[at]);
                at += 1 + output[at];
            }
        }
        return words;
    }

    // The decoded answer to one hyphenation request: the request's status, the first output byte,
    // and the text whose length stands in the second byte. The text stays empty when fewer than
    // two bytes were written.
    struct Hyphenated {
        uint16_t status{};
        uint8_t first{};
        std::string text;
    };
    // Sends one word with the given handles in their order. An empty vector makes a request
    // without dictionaries. The handles are copied into the request's own array, so there must not
    // be more of them than it has room for.
    Hyphenated Hyphenate(const std::vector<uint8_t>& handles, const std::string& word) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        record.following = ' ';
        uint8_t output[128] = {};
        NlpRequest request = MakeRequest(NLP_FN_HYPHENATE, handle_);
        request.inputForm = NLP_FORM_WORD_LIST;
        request.words = &record;
        request.wordCount = 1;
        request.dictCount = static_cast<uint16_t>(handles.size());
        // The data pointer of an empty vector may be null, and memcpy must not be given null even
        // for zero bytes.
        if (!handles.empty()) std::memcpy(request.dicts, handles.data(), handles.size());
        request.output = output;
        request.outputSize = sizeof output;
        // Initialisers in braces are evaluated from left to right, so Submit has filled the buffer
        // before output[0] is read. With constructor parentheses that order would not be
        // guaranteed.
        Hyphenated h{Submit(request), output[0], ""};
        if (request.outputUsed >= 2) h.text.assign(reinterpret_cast<const char*>(output + 2), output[1]);
        return h;
    }
};

// A word stored in small letters also answers to an initial capital and to all capitals, but not
// to mixed case such as "cAt". A stored capital is binding: "Paris" admits "PARIS" and refuses
// "paris". The last two words show that neither an inflected form ("walks") nor a mere beginning
// ("wal") of a stored word counts as found.
TEST_F(UserLookupTest, VerificationAppliesTheCaseRulesToStoredSpellings) {
    const uint8_t h = Create(PathOf("case.adb"));
    ASSERT_EQ(Add(h, {"cat", "Paris", "iPod", "walk"}), NLP_RC_OK);
    const struct {
        const char* word;
        uint16_t status;
    } cases[] = {
        {"cat", NLP_RC_OK},    {"Cat", NLP_RC_OK},   {"CAT", NLP_RC_OK},        {"cAt", NLP_RC_NOT_FOUND},
        {"Paris", NLP_RC_OK},  {"PARIS", NLP_RC_OK}, {"paris", NLP_RC_NOT_FOUND}, {"iPod", NLP_RC_OK},
        {"ipod", NLP_RC_NOT_FOUND}, {"walks", NLP_RC_NOT_FOUND}, {"wal", NLP_RC_NOT_FOUND},
    };
    for (const auto& c : cases) EXPECT_EQ(Verify({h}, c.word), c.status) << c.word;
}

// A Greek word in capitals has one sigma for both forms; a Greek user
// dictionary reads the last one as the final sigma, as a compiled Greek
// list does, and answers each spelling as that list answers it.
TEST_F(UserLookupTest, AGreekUserDictionaryReadsTheLastSigmaAsFinal) {
    constexpr uint16_t kGreekId = 5942;
    const uint8_t user = Create(PathOf("el.adb"), kGreekId);
    const std::string entry = Encode("κόσμος", "CP1253");
    NlpWordRecord record{};
    record.text = entry.data();
    record.length = static_cast<uint16_t>(entry.size());
    NlpRequest add = WordListRequest(NLP_FN_ADD_WORDS, handle_, &record, 1, {user}, 1253, kGreekId);
    ASSERT_EQ(Submit(add), NLP_RC_OK);
    DictRecipe recipe;
    recipe.languageIndex = lang::kGreek;
    recipe.words = {{"κόσμος", {}}};
    const std::string path = PathOf("el.dic");
    ASSERT_TRUE(BuildDictionary(recipe).Write(path));
    uint8_t compiled = 0;
    ASSERT_EQ(Open(path, &compiled), NLP_RC_OK);
    // Answers the status of the word itself, which the service writes into the record. When the
    // request fails for another reason, the request's own status is returned instead, so that
    // failure cannot pass for a verdict on the word.
    auto verify = [&](uint8_t handle, const std::string& word, uint16_t codePage) {
        NlpWordRecord r{};
        r.text = word.data();
        r.length = static_cast<uint16_t>(word.size());
        NlpRequest request = WordListRequest(NLP_FN_VERIFY, handle_, &r, 1, {handle}, codePage, 0);
        request.verifySwitch = 1;
        const uint16_t status = Submit(request);
        return status == NLP_RC_OK || status == NLP_RC_NOT_FOUND ? r.status : status;
    };
    const struct {
        const char* word;
        uint16_t status;
    } cases[] = {
        {"ΚΌΣΜΟΣ", NLP_RC_OK}, {"Κόσμος", NLP_RC_OK}, {"κόσμος", NLP_RC_OK}, {"κόσμοσ", NLP_RC_OK},
        {"ΚΌΣΜΟΙ", NLP_RC_NOT_FOUND},
    };
    // Both dictionaries get the same bytes and must agree. The spelling with an ordinary sigma at
    // its end is accepted, while the one ending in iota is refused, so the tolerance covers the
    // two sigmas and not just any last letter.
    for (const auto& c : cases) {
        const std::string word = Encode(c.word, "CP1253");
        EXPECT_EQ(verify(user, word, 1253), c.status) << c.word;
        EXPECT_EQ(verify(compiled, word, 1253), c.status) << c.word << " in the compiled list";
    }
    const uint8_t english = Create(PathOf("en.adb"));
    ASSERT_EQ(Add(english, {"paris"}), NLP_RC_OK);
    EXPECT_EQ(verify(english, "PARIS", 850), NLP_RC_OK) << "the capitals of a word in small letters";
}

// The entry "and/or" brings a hidden companion "and" with it. "ans" is one letter away from both
// "ant" and "and", so the companion would be a natural suggestion if it were not held back.
TEST_F(UserLookupTest, SuggestionsComeFromTheUserDictionaryWithoutCompanions) {
    const uint8_t h = Create(PathOf("suggest.adb"));
    ASSERT_EQ(Add(h, {"dog", "door", "cat", "ant", "and/or"}), NLP_RC_OK);
    std::vector<std::string> words = Suggest(h, "dgo");
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), "dog");
    words = Suggest(h, "ans");
    EXPECT_NE(std::find(words.begin(), words.end(), "ant"), words.end());
    EXPECT_EQ(std::count(words.begin(), words.end(), "and"), 0) << "a hidden companion is never offered";
    // The extended suggestion walks every entry, whatever its first letter.
    words = Suggest(h, "fog", NLP_FN_SUGGEST_EX);
    EXPECT_NE(std::find(words.begin(), words.end(), "dog"), words.end());
}

// Three entries cover three outcomes: "foot-ball" has a written form with a break, "soccer" has
// stored data but no written form, and "kitten" has no data at all. Only the first changes the
// spelling; the second returns the word unchanged and the third counts as not found.
TEST_F(UserLookupTest, HyphenationTakesTheStoredWrittenForm) {
    const uint8_t h = Create(PathOf("hyphen.adb"));
    WordData list;
    list.list = "sport";
    ASSERT_EQ(Add(h, {"foot-ball", "kitten", "soccer"}, {WordData{}, WordData{}, list}), NLP_RC_OK);
    EXPECT_EQ(Fetch({h}, "football", 1).data.form, "foot-ball") << "the written form, as written";
    // The answer marks the break with internal code 112 as the session's current code page writes
    // it, so the expected text takes the character from that table instead of fixing one.
    const char mark = static_cast<char>(Session().currentCodePage->fromInternal[112]);
    Hyphenated r = Hyphenate({h}, "Football");
    EXPECT_EQ(r.status, NLP_RC_SPELLING_CHANGED);
    EXPECT_EQ(r.first, 0xFF);
    // The break comes from the stored "foot-ball" but the capital from the word asked, so
    // "Football" gives "Foot", the mark and "ball".
    EXPECT_EQ(r.text, std::string("Foot") + mark + "ball");
    r = Hyphenate({h}, "soccer");
    EXPECT_EQ(r.status, NLP_RC_OK) << "stored data without a written form";
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.text, "soccer");
    EXPECT_EQ(Hyphenate({h}, "kitten").status, NLP_RC_NOT_FOUND) << "an entry without data asks the next dictionary";
}

// A compound passes only when stored parts cover it completely. "lampengarten" leaves an "n"
// between "lampe" and "garten", and "gartenxyzlampe" leaves "xyz". In "gartenzaunlampe", taking
// "garten" first would leave "zaunlampe", which starts with no stored part; taking "gartenzaun"
// leaves "lampe".
TEST_F(UserLookupTest, CompoundsVerifyFromPartsAUserDictionaryHolds) {
    const uint8_t h = Create(PathOf("de.adb"), 4841);  // German
    ASSERT_EQ(Add(h, {"garten", "lampe", "gartenzaun"}), NLP_RC_OK);
    EXPECT_EQ(Verify({h}, "gartenlampe"), NLP_RC_OK);
    EXPECT_EQ(Verify({h}, "lampengarten"), NLP_RC_NOT_FOUND);
    EXPECT_EQ(Verify({h}, "gartenzaunlampe"), NLP_RC_OK) << "the longest part first";
    EXPECT_EQ(Verify({h}, "gartenxyzlampe"), NLP_RC_NOT_FOUND);
}

TEST_F(UserLookupTest, AnOptionOfTheExtendedSuggestionEndsWithItsRequest) {
    DictRecipe recipe;
    recipe.words = {{"apple", {}}, {"banana", {}}};
    const std::string path = PathOf("small.dic");
    ASSERT_TRUE(BuildDictionary(recipe).Write(path));
    uint8_t compiled = 0;
    ASSERT_EQ(Open(path, &compiled), NLP_RC_OK);
    const uint8_t h = Create(PathOf("ex.adb"));
    ASSERT_EQ(Add(h, {"dog"}), NLP_RC_OK);
    // The suggestions themselves do not matter here. The call is made for what it might leave in
    // the session, and the verification that follows has to come after it to notice.
    Suggest(h, "dgo", NLP_FN_SUGGEST_EX);
    EXPECT_EQ(Verify({compiled}, "apple"), NLP_RC_OK) << "a compiled dictionary after NLP_FN_SUGGEST_EX";
}

TEST_F(UserLookupTest, StoredPhrasesJoinInTheAbbreviationCheck) {
    const uint8_t h = Create(PathOf("phrases.adb"));
    // Attribute 1 marks a phrase that may also end a sentence. "Prof." and "etc." carry it, while
    // "Dr." and "Prof.Dr." do not.
    WordData mayEnd;
    mayEnd.attribute = 1;
    ASSERT_EQ(Add(h, {"Dr.", "Prof.", "Prof.Dr.", "etc."}, {WordData{}, mayEnd, WordData{}, mayEnd}), NLP_RC_OK);
    std::vector<uint8_t> output(16384);
    // Tokenises a text and writes each sentence as one string, with blanks kept and joined
    // abbreviations in angle brackets. The output vector is shared by all calls, which is possible
    // because the strings are copied out before the next one.
    auto sentences = [&](const std::string& text) {
        NlpWordRecord record{};
        record.text = text.data();
        record.length = static_cast<uint16_t>(text.size());
        record.kind = 1;
        NlpRequest request = MakeRequest(NLP_FN_TOKENIZE_WORDS, handle_);
        request.languageId = 6011;
        request.inputForm = NLP_FORM_TEXT;
        request.words = &record;
        request.wordCount = 1;
        request.output = output.data();
        request.outputSize = static_cast<uint32_t>(output.size());
        request.abbrevCheck = 1;
        request.dictCount = 1;
        request.dicts[0] = h;
        EXPECT_EQ(Submit(request), NLP_RC_END) << text;
        std::vector<std::string> out;
        for (uint16_t t = request.chainId; t != 0;) {
            uint16_t kind = 0;
            NlpGetTokenType(handle_, t, &kind);
            // A token of kind 3 opens a sentence and adds no text of its own. Tokens before the
            // first one are skipped, since there is no string yet to append to.
            if (kind == 3) {
                out.emplace_back();
            } else if (!out.empty()) {
                char buffer[256] = {};
                NlpGetString(handle_, t, buffer, sizeof buffer, 255);
                uint16_t blanks = 0;
                NlpGetNumTrail(handle_, t, &blanks);
                uint16_t property = 0;
                // The property alone is not enough for the brackets: the token's text must also
                // contain a full stop.
                const bool joined = NlpGetFirstProperty(handle_, t, 0x2001, &property) == NLP_RC_OK &&
                                    std::string(buffer).find('.') != std::string::npos;
                out.back() += (joined ? "<" : "") + std::string(buffer) + (joined ? ">" : "") +
                              std::string(blanks, ' ');
            }
            uint16_t next = 0;
            if (NlpGetNextToken(handle_, t, &next) != NLP_RC_OK) break;
            t = next;
        }
        return out;
    };
    // The last word, unknown, is taken as an abbreviation at the text's end.
    EXPECT_EQ(sentences("Ask Dr. Who now."), (std::vector<std::string>{"Ask <Dr.> Who <now.>"}));
    // The phrase is stored as "Prof.Dr." yet matches "Prof. Dr." in the text, and the joined token
    // keeps the blank. Had the match stopped at "Prof.", which may end a sentence, the capital of
    // "Dr." could have started a new one.
    EXPECT_EQ(sentences("Ask Prof. Dr. Who now."), (std::vector<std::string>{"Ask <Prof. Dr.> Who <now.>"}))
        << "after a phrase that may end a sentence, the longer one over four tokens";
    // "Then" has a capital and starts a second sentence; in the next check "and" is small and the
    // sentence runs on after the same "etc.".
    EXPECT_EQ(sentences("Pens, inks etc. Then more."), (std::vector<std::string>{"Pens, inks <etc.> ", "Then <more.>"}))
        << "a phrase that may end a sentence leaves that to the next word";
    EXPECT_EQ(sentences("Pens etc. and more."), (std::vector<std::string>{"Pens <etc.> and <more.>"}));
    // Differs from the first check only in "Dx.", which is not stored: the capital of "Who" now
    // ends the sentence, where the stored "Dr." prevented it.
    EXPECT_EQ(sentences("Ask Dx. Who now."), (std::vector<std::string>{"Ask <Dx.> ", "Who <now.>"}))
        << "no phrase: an abbreviation the next word ends";
}

// ---- The lookup services over a user dictionary and the sample grammar ----

class UserLookupServicesTest : public UserLookupTest {
protected:
    // The base SetUp must run first, because the paths and requests below depend on what it
    // prepares. The entries are built so that each leads a lookup down a different road: a pair
    // that resolves, a pair with itself, a pair that leads nowhere, own lists, and a list reached
    // through another word.
    void SetUp() override {
        UserLookupTest::SetUp();
        GrammarRecipe recipe;
        std::string error;
        ASSERT_TRUE(tools::ReadGrammarFile(NLP_SAMPLE_GRAMMAR, &recipe, &error)) << error;
        const std::string path = PathOf("sample.dic");
        ASSERT_TRUE(BuildGrammarDictionary(recipe).Write(path));
        ASSERT_EQ(Open(path, &grammar_), NLP_RC_OK);
        user_ = Create(PathOf("stored.adb"));
        ASSERT_NE(user_, 0);
        WordData wlkd;
        wlkd.pair = "walked";
        wlkd.list = "car auto";
        WordData car;
        // The comma separates two related words, whereas the blank in "car auto" above does not:
        // that list comes back as one record.
        car.list = "automobile, auto";
        WordData motorcar;
        motorcar.secondList = "car";  // its base form
        WordData loop;
        loop.pair = "loop";
        WordData zzq;
        zzq.pair = "qqz";
        WordData iPod;
        iPod.list = "player";
        WordData items;
        items.secondList = "12,0,7";  // word-information items
        // Words and data are matched by position, so "plain" needs an empty WordData to keep the
        // later entries in step.
        ASSERT_EQ(Add(user_, {"wlkd", "car", "motorcar", "plain", "loop", "zzq", "iPod", "items"},
                      {wlkd, car, motorcar, WordData{}, loop, zzq, iPod, items}),
                  NLP_RC_OK);
    }

    // Code `function` on one word (code page 850) over `dicts`; the
    // output in *bytes.
    uint16_t Ask(uint16_t function, const std::string& word, const std::vector<uint8_t>& dicts,
                 std::string* bytes, NlpRequest* done = nullptr) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        record.following = ' ';
        // The filler makes bytes the service counts as used but never wrote stand out, which zeros
        // might hide.
        std::vector<uint8_t> output(4096, 0xEE);
        NlpRequest request = WordListRequest(function, handle_, &record, 1, dicts, 850, 0, &output);
        const uint16_t status = Submit(request);
        bytes->assign(reinterpret_cast<const char*>(output.data()), request.outputUsed);
        // Callers should read only plain values such as count and stopHandle from this copy; the
        // word record and output buffer of the request end with this function.
        if (done != nullptr) *done = request;
        return status;
    }

    // Both handles stay 0 until SetUp has opened the dictionaries; it treats a user_ of 0 as a
    // failed create.
    uint8_t grammar_ = 0;
    uint8_t user_ = 0;
};

// Codes 17 and 18: a word with a paired word is analysed as that word (the
// walk starts again at the first dictionary); without one it answers 62.
TEST_F(UserLookupServicesTest, APairedWordIsAnalysedInItsPlace) {
    const struct {
        const char* word;
        uint16_t status;
        const char* as;  // the word whose analysis the answer is, or nullptr
    } cases[] = {
        {"wlkd", NLP_RC_OK, "walked"},
        {"Wlkd", NLP_RC_OK, "Walked"},  // in the case it was asked in
        {"walked", NLP_RC_OK, "walked"},
        {"plain", NLP_RC_NO_ENTRY, nullptr},   // held without data
        {"loop", NLP_RC_NO_ENTRY, nullptr},    // paired with itself: one restart only
        {"zzq", NLP_RC_NOT_FOUND, nullptr},    // paired with a word no dictionary holds
    };
    for (const uint16_t function : {NLP_FN_LOOKUP, NLP_FN_WORD_INFO}) {
        for (const auto& c : cases) {
            std::string answer;
            NlpRequest done{};
            EXPECT_EQ(Ask(function, c.word, {user_, grammar_}, &answer, &done), c.status)
                << function << " " << c.word;
            if (c.as == nullptr) continue;
            // The expected bytes come from asking the grammar dictionary alone for the paired
            // word, so the test does not depend on the contents of the sample's analysis.
            std::string expected;
            ASSERT_EQ(Ask(function, c.as, {grammar_}, &expected), NLP_RC_OK) << c.as;
            // For "walked" the answer must exceed 1 + 6 + 1 = 8 bytes. Without this check, two
            // answers holding no analysis would compare equal and prove nothing.
            ASSERT_GT(expected.size(), 1u + std::strlen(c.as) + 1u) << "the analysis has records";
            EXPECT_EQ(answer, expected) << function << " " << c.word;
            // "walked" is held only by the second dictionary in the list and gives 2; a word
            // replaced by its pair gives 1, the place of the user dictionary that held the pair.
            EXPECT_EQ(done.stopHandle, std::string(c.word) == c.as ? 2 : 1) << function << " " << c.word;
        }
    }
}

// Code 5: the word as the user dictionary spells it in the case it was
// asked in, then the lists stored with it and with the forms of the base
// form it names.
TEST_F(UserLookupServicesTest, StoredListsAreTheRelatedEntries) {
    // The case of the question shows only in the first record; the stored lists keep their own
    // spelling. "motorcar" has no list of its own, so after its own name it shows the two words
    // stored with "car".
    const struct {
        const char* word;
        uint16_t status;
        std::vector<std::string> records;  // kind digit, then the payload
    } cases[] = {
        {"wlkd", NLP_RC_OK, {"1wlkd", "7car auto"}},
        {"Wlkd", NLP_RC_OK, {"1Wlkd", "7car auto"}},
        {"WLKD", NLP_RC_OK, {"1WLKD", "7car auto"}},
        {"car", NLP_RC_OK, {"1car", "7automobile", "7auto"}},
        {"motorcar", NLP_RC_OK, {"1motorcar", "7automobile", "7auto"}},
        {"iPod", NLP_RC_OK, {"1iPod", "7player"}},
        {"IPOD", NLP_RC_OK, {"1IPOD", "7player"}},
        {"plain", NLP_RC_NO_ENTRY, {}},
        {"absent", NLP_RC_NO_ENTRY, {}},
    };
    for (const auto& c : cases) {
        std::string answer;
        NlpRequest done{};
        EXPECT_EQ(Ask(NLP_FN_RELATED, c.word, {user_, grammar_}, &answer, &done), c.status) << c.word;
        std::vector<std::string> records;
        // A record is a kind byte, a two-byte little-endian length and the payload: 7, 4, 0 and
        // "auto" become "7auto" and move the position by 7. A length running past the end yields a
        // shortened record and ends the loop, so a damaged answer fails the comparison below.
        for (size_t at = 0; at + 3 <= answer.size();) {
            const size_t n = get16le(reinterpret_cast<const uint8_t*>(answer.data()) + at + 1);
            records.push_back(static_cast<char>('0' + answer[at]) + answer.substr(at + 3, n));
            at += 3 + n;
        }
        EXPECT_EQ(records, c.records) << c.word;
        EXPECT_EQ(done.count, c.records.size()) << c.word;
        // 255 is expected when no dictionary supplied a record, and 1 when the user dictionary,
        // first in the list, did.
        EXPECT_EQ(done.stopHandle, c.records.empty() ? 255 : 1) << c.word;
    }
}

// The word information of a user-dictionary word: the numbers of its
// second list, the first always and the others when not 0.
TEST_F(UserLookupServicesTest, WordInformationItemsComeFromTheSecondList) {
    const uint8_t word[] = {9, 20, 5, 13, 19};  // "items" in letter codes
    // This calls the service directly, without a request, so the word has to be given in letter
    // codes rather than in a code page.
    ASSERT_EQ(AnaGetWordInfo(Session(), Slot(user_), word, sizeof word, nullptr, nullptr), NLP_RC_OK);
    const WordInfoView list = AnaWordInfoList(Session());
    // "12,0,7" holds three numbers but gives two items, because the 0 in the middle is dropped and
    // 7 moves up to index 1.
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.items[0]->tagNumber, 12);
    EXPECT_EQ(list.items[1]->tagNumber, 7);
    // "plain" in letter codes: the entry exists but has no second list, so the answer is no entry
    // rather than an empty list.
    const uint8_t plain[] = {16, 12, 1, 9, 14};
    EXPECT_EQ(AnaGetWordInfo(Session(), Slot(user_), plain, sizeof plain, nullptr, nullptr), NLP_RC_NO_ENTRY);
}

}  // namespace
}  // namespace nlp::test
