// The in-memory user dictionary: its order, trimming and case rules, the
// node handles and make_userdict's code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hungarian/hu_userdict.h"

namespace nlp::hu {
namespace {

// Checks a dictionary kept in an order that ignores case and the characters trimmed from both ends
// of a word, so that entries differing only in these are equivalent and stay in the order they
// were inserted. Words() walks from the begin handle to the end handle and returns the sequence,
// which the tests compare as a whole. Adding, contains() and remove() go by the identical text,
// while lookup() and remove_matching() apply the looser case and trimming rules.
std::vector<std::u16string> Words(const XJUserDict& dict) {
    std::vector<std::u16string> out;
    std::unique_ptr<XJUserDictNode> it = dict.begin();
    const std::unique_ptr<XJUserDictNode> end = dict.end();
    while (!it->equals(*end)) {
        out.push_back(*it->value());
        it->next();
    }
    return out;
}

TEST(HuUserDict, InsertKeepsOrderAndRefusesIdenticalWords) {
    std::shared_ptr<XJUserDict> dict = make_userdict("hu", kHuUserDictCodePage);
    EXPECT_EQ(dict->codepage(), kHuUserDictCodePage);
    EXPECT_TRUE(dict->insert(u"Alma").second);
    EXPECT_FALSE(dict->insert(u"Alma").second) << "an identical word is not inserted again";
    EXPECT_TRUE(dict->insert(u"alma").second);
    EXPECT_TRUE(dict->insert(u"'b\u00E9ka.").second);
    EXPECT_TRUE(dict->insert(u"ablak").second);
    EXPECT_TRUE(dict->insert(u"ALMA").second);
    const std::vector<std::u16string> expected = {u"ablak", u"Alma", u"alma", u"ALMA", u"'b\u00E9ka."};
    EXPECT_EQ(Words(*dict), expected) << "equivalents keep insertion order; trimmed units are ignored";
    auto [node, inserted] = dict->insert(u"alma");
    EXPECT_FALSE(inserted);
    EXPECT_EQ(*node->value(), u"alma") << "the handle points at the entry already there";
    std::unique_ptr<XJUserDictNode> copy = node->clone();
    EXPECT_TRUE(copy->equals(*node));
    // Among the three equivalents Alma came in before alma, so it is the entry one step back.
    EXPECT_EQ(*copy->prev().value(), u"Alma");
    EXPECT_EQ(dict->size(), 5u);
    dict->clear();
    EXPECT_EQ(dict->size(), 0u);
    EXPECT_TRUE(dict->begin()->equals(*dict->end()));
}

TEST(HuUserDict, CaseRules) {
    struct Case {
        std::u16string entry;
        std::u16string query;
        bool lookup{};
        bool contains{};
    };
    // The rows fix the direction of each rule. A query in capitals finds an entry of any case, and
    // a capitalised query finds a lower-case entry, but a lower-case query never finds an entry
    // with capitals, and Ipod does not find iPod. Extra trimmed characters are allowed in the
    // query only: stb. finds stb, yet stb does not find stb. with its period. U+2019 does not
    // stand in for the plain apostrophe.
    const Case cases[] = {
        {u"alma", u"alma", true, true},      {u"alma", u"Alma", true, false},
        {u"alma", u"ALMA", true, false},     {u"alma", u"aLma", false, false},
        {u"Alma", u"ALMA", true, false},     {u"Alma", u"alma", false, false},
        {u"iPod", u"IPOD", true, false},     {u"iPod", u"ipod", false, false},
        {u"iPod", u"Ipod", false, false},    {u"stb.", u"stb.", true, true},
        {u"stb.", u"stb", false, false},     {u"stb", u"stb.", true, false},
        {u"stb", u"stb", true, true},        {u"'90", u"'90", true, true},
        {u"'90", u"''90", true, false},      {u"'90", u"90", false, false},
        {u"'90", u"\u201990", false, false}, {u"alma", u"almafa", false, false},
        {u"\u00E1g", u"\u00C1G", true, false}, {u".", u"'.", true, false},
        {u"Kov\u00E1cs", u"KOV\u00C1CS", true, false}, {u"Kov\u00E1cs", u"kov\u00E1cs", false, false},
    };
    for (const Case& c : cases) {
        // A new dictionary for each row, so that only the row's own entry can answer.
        userdict dict;
        dict.insert(c.entry);
        EXPECT_EQ(dict.lookup(c.query), c.lookup) << std::string(c.query.begin(), c.query.end());
        EXPECT_EQ(dict.contains(c.query), c.contains) << std::string(c.query.begin(), c.query.end());
    }
}

TEST(HuUserDict, RemoveAndRemoveMatching) {
    userdict dict;
    dict.insert(u"alma");
    EXPECT_FALSE(dict.remove(u"ALMA")) << "remove takes only the identical entry";
    EXPECT_TRUE(dict.remove_matching(u"ALMA"));
    EXPECT_EQ(dict.size(), 0u);
    dict.insert(u"Alma");
    dict.insert(u"alma");
    dict.insert(u"ALMA");
    EXPECT_TRUE(dict.remove(u"alma"));
    EXPECT_FALSE(dict.remove(u"alma"));
    EXPECT_EQ(dict.size(), 2u);
    EXPECT_TRUE(dict.remove_matching(u"ALMA")) << "matches Alma and ALMA";
    EXPECT_EQ(dict.size(), 0u);
    EXPECT_FALSE(dict.remove_matching(u"ALMA"));
}

TEST(HuUserDict, EmptyCoresAreEquivalent) {
    userdict dict;
    EXPECT_TRUE(dict.insert(u"'.").second);
    EXPECT_TRUE(dict.insert(u"").second);
    EXPECT_TRUE(dict.insert(u"`").second);
    EXPECT_EQ(Words(dict), (std::vector<std::u16string>{u"'.", u"", u"`"}));
    // The two apostrophes go from the front, which puts start at 2. The period is not trimmed
    // there but from the back, which brings end down from 3 to 2 and leaves an empty core.
    const WordCore core = userdict_trim(u"''.");
    EXPECT_EQ(core.start, 2u);
    EXPECT_EQ(core.end, 2u);
    // Neither word is less than the other in either direction, which is what makes them equivalent
    // to an ordered container.
    EXPECT_FALSE(UserDictOrder{}(u"'.", u"`")) ;
    EXPECT_FALSE(UserDictOrder{}(u"`", u"'."));
    EXPECT_TRUE(UserDictOrder{}(u"alma", u"almafa")) << "a proper prefix is smaller";
}

TEST(HuUserDict, OnlyCodePage10646) {
    try {
        make_userdict("hu", 1250);
        // Without this the test would pass silently if no exception came.
        FAIL() << "code page 1250 is refused";
    } catch (const UnsupportedCodepageException& e) {
        EXPECT_STREQ(e.what(), "Unsupported code page");
    }
}

}  // namespace
}  // namespace nlp::hu
