// The engine classes: the factory's locale strings, Magvon95's
// check codes and the checker adapter's byte and UTF-16 checks.
#include <gtest/gtest.h>

#include <string>

#include "hungarian/hu_engine.h"
#include "support/hu_lexicon_fixture.h"

namespace nlp::hu {
namespace {

const std::string& Lexicon() {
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
    for (const char* bad : {"hu_AT", "hu#97", "hu;X", "HU", "de_DE", "hu_HU_x", "hu.LAT_HU", "", "hu.CYR", "hu_hu"}) {
        EXPECT_EQ(create_engine(Lexicon().c_str(), bad, 0), nullptr) << bad;
    }
    EXPECT_EQ(create_engine(Lexicon().c_str(), nullptr, 0), nullptr);
}

TEST(HuEngine, NotReadyWithoutALexicon) {
    std::unique_ptr<Magvon9xBase> e = create_engine("/nonexistent.lex", "hu", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->is_ready());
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
        int code;
    };
    const Case cases[] = {
        {"123", kHuCheckFlagged},       {"", kHuCheckFlagged},        {"ház", kHuCheckFound},
        {"házakra,", kHuCheckFound},    {"stb.", kHuCheckPeriod},    {std::string(65, 'a'), kHuCheckTooLong},
        {std::string(64, 'a'), kHuCheckUnknown},
        {"čaj", kHuCheckUnmapped},      {"kacagómesebeli", kHuCheckRejected}, {"tév", kHuCheckRejected},
        {"házx", kHuCheckUnknown},      {"a..b", kHuCheckUnknown},    {"XIV", kHuCheckFlagged},
    };
    for (const Case& c : cases) {
        const std::string bytes = test::HuCp1250(c.word);
        int start = -1, end = -1;
        EXPECT_EQ(checker.check(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), &start, &end),
                  c.code)
            << c.word;
    }
    int start = -1, end = -1;
    const std::string comma = test::HuCp1250("(ház),");
    EXPECT_EQ(checker.check(reinterpret_cast<const uint8_t*>(comma.data()), 6, &start, &end), kHuCheckFound);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 4);
}

TEST(HuEngine, CheckWordExTakesEveryMark) {
    Magvon95 engine(Lexicon().c_str(), kHuWindowsLanguageHungarian, "Hungarian", 0);
    ASSERT_TRUE(engine.is_ready());
    const std::string w = test::HuCp1250("tév");
    int s, e;
    EXPECT_EQ(engine.check_word(reinterpret_cast<const uint8_t*>(w.data()), 3, &s, &e), kHuCheckRejected);
    EXPECT_EQ(engine.check_word_ex(reinterpret_cast<const uint8_t*>(w.data()), 3, &s, &e, 0), kHuCheckRejected);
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
    EXPECT_EQ(checker.check_utf16(kana.data(), 3, &s, &e), kHuCheckUnmapped);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 3);
    EXPECT_EQ(checker.check_utf16(haz.data(), 0, &s, &e), kHuCheckFlagged);
    const std::u16string longWord(65, u'a');
    EXPECT_EQ(checker.check_utf16(longWord.data(), 65, &s, &e), kHuCheckTooLong);
}

}  // namespace
}  // namespace nlp::hu
