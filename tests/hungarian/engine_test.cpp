// The engine classes: the factory's locale strings, Magvon95's
// check codes, the checker adapter's byte and UTF-16 checks and
// suggestions, and its attached user dictionaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hungarian/hu_engine.h"
#include "support/hu_lexicon_fixture.h"

namespace nlp::hu {
namespace {

const std::string& Lexicon() {
    // The static is set on the first call, so the tests that use it share one file and none of
    // them may change it.
    static const std::string path = test::HuWriteFixtureLexicon("engine.lex");
    return path;
}

TEST(HuEngine, LocaleStrings) {
    for (const char* good : {"hu", "hun", "hun_HU", "hu_HUN.LAT", "hu#95", "hu_HU.LAT#95", "hu_HU"}) {
        std::unique_ptr<Magvon9xBase> e = create_engine(Lexicon().c_str(), good, 0);
        ASSERT_NE(e, nullptr) << good;
        EXPECT_TRUE(e->is_ready()) << good;
        EXPECT_EQ(e->mode(), 0u);
    }
    // Each string breaks one rule: another country or number, the wrong letter case, a part too
    // many, or parts out of order as in hu.LAT_HU.
    for (const char* bad : {"hu_AT", "hu#97", "hu;X", "HU", "de_DE", "hu_HU_x", "hu.LAT_HU", "", "hu.CYR", "hu_hu"}) {
        // A refused locale gives no engine at all, while a lexicon that cannot be opened gives an
        // engine that is not ready.
        EXPECT_EQ(create_engine(Lexicon().c_str(), bad, 0), nullptr) << bad;
    }
    EXPECT_EQ(create_engine(Lexicon().c_str(), nullptr, 0), nullptr);
}

TEST(HuEngine, NotReadyWithoutALexicon) {
    std::unique_ptr<Magvon9xBase> e = create_engine("/nonexistent.lex", "hu", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->is_ready());
    // The checker is an object whatever happens, so is_ready is where both a bad path and a bad
    // locale show up. Callers have to ask it before checking words.
    HungarianChecker checker("/nonexistent.lex", "hu", 0);
    EXPECT_FALSE(checker.is_ready());
    HungarianChecker wrongLocale(Lexicon().c_str(), "de", 0);
    EXPECT_FALSE(wrongLocale.is_ready());
}

TEST(HuEngine, CheckCodes) {
    HungarianChecker checker(Lexicon().c_str(), "hu", 0);
    ASSERT_TRUE(checker.is_ready());
    struct Case {
        std::string word;  // UTF-8
        int code{};
    };
    // The two runs of a pin the length limit: 64 bytes are still looked up and come back unknown,
    // 65 are refused as too long. An empty word gets the same code as a number, and čaj fails
    // because č has no canonical code.
    const Case cases[] = {
        {"123", kHuCheckFlagged},       {"", kHuCheckFlagged},        {"ház", kHuCheckFound},
        {"házakra,", kHuCheckFound},    {"stb.", kHuCheckPeriod},    {std::string(65, 'a'), kHuCheckTooLong},
        {std::string(64, 'a'), kHuCheckUnknown},
        {"čaj", kHuCheckUnmapped},      {"kacagómesebeli", kHuCheckRejected}, {"tév", kHuCheckRejected},
        {"házx", kHuCheckUnknown},      {"a..b", kHuCheckUnknown},    {"XIV", kHuCheckFlagged},
    };
    for (const Case& c : cases) {
        // Lengths are counted in 1250 bytes, not UTF-8 bytes: ház is three here and four in the
        // source text.
        const std::string bytes = test::HuCp1250(c.word);
        int start = -1, end = -1;
        EXPECT_EQ(checker.check(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), &start, &end),
                  c.code)
            << c.word;
    }
    int start = -1, end = -1;
    const std::string comma = test::HuCp1250("(ház),");
    EXPECT_EQ(checker.check(reinterpret_cast<const uint8_t*>(comma.data()), 6, &start, &end), kHuCheckFound);
    // The span is half open and covers the core without its punctuation: in the six bytes of
    // "(ház)," the word fills 1 to 3, so start is 1 and end is 4.
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 4);
}

TEST(HuEngine, CheckWordExTakesEveryMark) {
    Magvon95 engine(Lexicon().c_str(), kHuWindowsLanguageHungarian, "Hungarian", 0);
    ASSERT_TRUE(engine.is_ready());
    const std::string w = test::HuCp1250("tév");
    int s, e;
    EXPECT_EQ(engine.check_word(reinterpret_cast<const uint8_t*>(w.data()), 3, &s, &e), kHuCheckRejected);
    // With 0 as its last argument check_word_ex must agree with check_word.
    EXPECT_EQ(engine.check_word_ex(reinterpret_cast<const uint8_t*>(w.data()), 3, &s, &e, 0), kHuCheckRejected);
    // The lexicon is good here, so the language number or name alone keeps this engine from being
    // ready.
    Magvon95 notHungarian(Lexicon().c_str(), 1031, "German", 0);
    EXPECT_FALSE(notHungarian.is_ready());
}

TEST(HuEngine, Utf16Checks) {
    HungarianChecker checker(Lexicon().c_str(), "hu", 0);
    ASSERT_TRUE(checker.is_ready());
    int s, e;
    const std::u16string haz = u"h\u00E1z";
    EXPECT_EQ(checker.check_utf16(haz.data(), 3, &s, &e), kHuCheckFound);
    const std::u16string otodik = u"5.-\u00E9t";
    EXPECT_EQ(checker.check_utf16(otodik.data(), 5, &s, &e), kHuCheckFound);
    const std::u16string kana = u"h\u3042z";
    // U+3042 has no engine byte, so the word fails as a whole, and the span covers all three units
    // rather than a core.
    EXPECT_EQ(checker.check_utf16(kana.data(), 3, &s, &e), kHuCheckUnmapped);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 3);
    // The length decides, not the pointer: zero units of a valid buffer get the code of an empty
    // word.
    EXPECT_EQ(checker.check_utf16(haz.data(), 0, &s, &e), kHuCheckFlagged);
    const std::u16string longWord(65, u'a');
    EXPECT_EQ(checker.check_utf16(longWord.data(), 65, &s, &e), kHuCheckTooLong);
}

// Keeps every suggestion; refuses after `limit` (0: never).
class Sink final : public CorrectionTargetBaseW {
public:
    explicit Sink(size_t limit = 0) : limit_(limit) {}
    bool accept(const char16_t* text, int count) override {
        // The text is copied by its count, so the sink needs neither a closing zero nor a buffer
        // that outlives the call.
        words.emplace_back(text, static_cast<size_t>(count));
        // The word is stored before the limit is tested, so a sink with limit 1 keeps its first
        // word and refuses in the same call (1 < 1 is false).
        return limit_ == 0 || words.size() < limit_;
    }
    std::vector<std::u16string> words;

private:
    size_t limit_{};
};

TEST(HuEngine, SuggestsForTheCoreAndTheCoreWithItsPeriod) {
    HungarianChecker checker(Lexicon().c_str(), "hu", 0);
    ASSERT_TRUE(checker.is_ready());
    struct Case {
        std::u16string word;
        std::u16string expected;  // among the suggestions
    };
    const Case cases[] = {
        {u"haz", u"h\u00E1z"},
        {u"(haz),", u"(h\u00E1z),"},  // the pieces around the core stay
        {u"haz.", u"h\u00E1z."},      // from the core, with the period after it
        {u"stv.", u"stb."},            // from the core with its period: no second period
    };
    for (const Case& c : cases) {
        // A new sink for each word keeps the duplicate check below to the suggestions of one call.
        Sink sink;
        checker.suggest_utf16(c.word.data(), static_cast<int>(c.word.size()), &sink);
        // The expected word only has to be somewhere in the list, so the test does not fix the
        // order of suggestions.
        EXPECT_NE(std::find(sink.words.begin(), sink.words.end(), c.expected), sink.words.end())
            << std::string(c.word.begin(), c.word.end());
        // adjacent_find sees only equal neighbours, so a copy is sorted first to bring repeats
        // together.
        std::vector<std::u16string> sorted = sink.words;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each suggestion once";
        for (const std::u16string& w : sink.words) {
            // Two periods in a row would mean the word's period was added to a suggestion that
            // already ended in one, such as stb.
            EXPECT_EQ(w.find(u".."), std::u16string::npos) << std::string(w.begin(), w.end());
        }
    }
    // A known word, an unmappable unit and an empty word get nothing; a
    // sink that refuses stops the engine.
    for (const std::u16string& w : {std::u16string(u"h\u00E1z"), std::u16string(u"h\u3042z"), std::u16string()}) {
        Sink sink;
        checker.suggest_utf16(w.data(), static_cast<int>(w.size()), &sink);
        EXPECT_TRUE(sink.words.empty());
    }
    Sink once(1);
    const std::u16string kara = u"kara";
    checker.suggest_utf16(kara.data(), 4, &once);
    // The sink stores whatever it is given even after refusing, so a size of 1 shows that the
    // engine made no further call.
    EXPECT_EQ(once.words.size(), 1u);
    CorrectionTargetBaseW refuses;
    // The base class refuses everything, so a target that does not override accept ends the
    // suggestions at once.
    EXPECT_FALSE(refuses.accept(kara.data(), 4));
}

TEST(HuEngine, AttachedDictionariesCountOnce) {
    HungarianChecker checker(Lexicon().c_str(), "hu", 0);
    ASSERT_TRUE(checker.is_ready());
    std::shared_ptr<XJUserDict> dict = make_userdict("hu", kHuUserDictCodePage);
    // The entry has one capital and the checks use all capitals, so the hit below also shows that
    // a word in capitals finds a mixed-case entry.
    dict->insert(u"Kov\u00E1cs");
    const std::u16string upper = u"KOV\u00C1CS";
    int s, e;
    EXPECT_EQ(checker.check_utf16(upper.data(), 6, &s, &e), kHuCheckUnknown);
    // attach returns 0 when it adds the dictionary and 1 when it adds nothing, either because it
    // is already attached or because the pointer is empty.
    EXPECT_EQ(checker.attach(dict), 0);
    EXPECT_EQ(checker.attach(dict), 1) << "attached once";
    EXPECT_EQ(checker.check_utf16(upper.data(), 6, &s, &e), kHuCheckUserDict);
    // One reference is the local dict and the other is the checker's. A third would mean the
    // refused second attach had kept a copy.
    EXPECT_EQ(dict.use_count(), 2) << "the checker holds one reference";
    EXPECT_TRUE(checker.detach(dict));
    EXPECT_FALSE(checker.detach(dict));
    EXPECT_EQ(checker.check_utf16(upper.data(), 6, &s, &e), kHuCheckUnknown);
    // Back to one owner: detach has to let go of the reference as well as stop the lookups.
    EXPECT_EQ(dict.use_count(), 1);
    EXPECT_EQ(checker.attach(nullptr), 1) << "an empty owner is never attached";
    // The last hit decides by its flags.
    UserDictList list{{dict, kHuUserDictAttached}};
    EXPECT_TRUE(lookup_user_dicts(list, upper));
    // Both entries hold the same dictionary, so both hit. The later one carries 0x10 as well, and
    // that turns the answer from true to false.
    list.push_back({dict, kHuUserDictAttached | 0x10});
    EXPECT_FALSE(lookup_user_dicts(list, upper));
}

}  // namespace
}  // namespace nlp::hu
