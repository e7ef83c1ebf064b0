// The Hebrew speller's second chance over root-and-pattern data
// (morph/he_roots*.cpp, he_second_chance.cpp): the readings of command 3
// and their stops by mode, the rewrites, the long suffixes, root blocks in
// the root area and their errors, command 5, and the analysis front with
// codes 17 and 5. The data is FIX-HER of tests/support/hebrew_root_writer;
// code 5's related entries come from FIX-HER-G (hebrew_grammar.h).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ana_fixture.h"
#include "base/bytes.h"
#include "dict/ana_format.h"
#include "dict_fixture.h"
#include "hebrew_entry_fixture.h"
#include "morph/he_analysis.h"
#include "morph/he_engine.h"
#include "support/hebrew_grammar.h"
#include "support/hebrew_root_writer.h"
#include "tools/hebrew_writer.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

struct ContextDeleter {
    void operator()(HeContext* c) const { HeClose(c); }
};

struct Speller {
    std::vector<uint8_t> image;
    std::unique_ptr<HeContext, ContextDeleter> context;
    HeContext& operator*() { return *context; }
};

std::unique_ptr<Speller> Open(const HebrewData& data) {
    auto s = std::make_unique<Speller>();
    s->image = data.Write();
    HeContext* c = nullptr;
    EXPECT_EQ(HeOpen(s->image.data(), s->image.size(), 0, &c), kHeDone);
    s->context.reset(c);
    return s;
}

std::string Text(const uint8_t* t, size_t room) {
    size_t n = 0;
    while (n < room && t[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(t), n);
}

// A reading as the tests compare it: root, pattern code, marker, written
// form (the third text) and lemma.
struct Reading {
    std::string root;
    uint32_t value{};
    uint8_t marker{};
    std::string written, lemma;
    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
    return out << "{root " << r.root.size() << " bytes, value " << r.value << ", marker " << int{r.marker} << "}";
}

Reading R(const char* root, uint32_t value, uint8_t marker, const char* written, const char* lemma) {
    std::string r = HebrewText(root);
    r.resize(4, ' ');
    return Reading{r, value, marker, HebrewText(written), HebrewText(lemma)};
}

struct Checked {
    uint16_t status{};
    std::vector<Reading> readings;
    HeResultArea area;
};

// Command 3 (or `command`) on a word in `mode`.
Checked Check(HeContext& c, const char* utf8, uint16_t mode, uint16_t command = kHeAnalyse) {
    HeRequest request{};
    const std::string word = PatternText(utf8);
    std::memcpy(request.word, word.data(), word.size());
    request.mode = mode;
    Checked a{};
    HeResult result{};
    result.analyses = &a.area;
    a.status = HeDispatch(c, command, request, result);
    EXPECT_EQ(result.status, a.status);
    for (uint16_t i = 0; i < a.area.count && command == kHeAnalyse; ++i) {
        const HeRecord& r = a.area.records[i];
        EXPECT_EQ(r.kind, kHeKindRoot);
        EXPECT_EQ(Text(r.word, kHeTextSize), word);
        a.readings.push_back({std::string(reinterpret_cast<const char*>(r.root), 4), r.value, r.marker,
                              Text(r.written, kHeTextSize), Text(r.lemma, kHeTextSize)});
    }
    return a;
}

constexpr uint32_t kHitpael = 4 * 4096;

TEST(HebrewRoots, ReadingsOfTheSecondChanceByMode) {
    auto s = Open(FixHer());
    HeContext& c = **s;
    const struct {
        const char* word;
        uint16_t mode;
        uint16_t status;
        std::vector<Reading> readings;
    } cases[] = {
        {"כתב", 0, kHeFound, {R("כתב", 0, 0, "כתב", "כתב")}},
        {"וכתבו", 0, kHeFound, {R("כתב", 0, 0, "וכתבו", "כתב")}},
        // A differing rebuild is marked; mode 1 stops at it, mode 2 goes on
        // to a rebuild as written.
        {"כותב", 0, kHeFound, {R("כתב", 0, 'H', "כתוב", "כתב"), R("כתב", 2, 0, "כותב", "כתב")}},
        {"כותב", 1, kHeReserved, {R("כתב", 0, 'H', "כתוב", "כתב")}},
        {"כותב", 2, kHeFound, {R("כתב", 0, 'H', "כתוב", "כתב"), R("כתב", 2, 0, "כותב", "כתב")}},
        // The first split's reading, then the assimilated tav restored.
        {"הדבר", 0, kHeFound, {R("דבר", 0, 0, "הדבר", "דבר"), R("דבר", kHitpael, 0, "הדבר", "הדבר")}},
        {"הדבר", 1, kHeFound, {R("דבר", 0, 0, "הדבר", "דבר")}},
        {"הדבר", 2, kHeFound, {R("דבר", 0, 0, "הדבר", "דבר")}},
        {"כרתי", 0, kHeFound, {R("כרת", 0, 0, "כרתי", "כרת")}},           // the shared tav
        {"התמם", 0, kHeFound, {R("תממ", kHitpael, 0, "התמם", "התמם")}},    // the doubled tav
        {"הזדקן", 0, kHeFound, {R("זקנ", kHitpael + 1, 0, "הזדקן", "זדקן")}},  // the metathesis
        {"הזדקן", 1, kHeFound, {R("זקנ", kHitpael + 1, 0, "הזדקן", "זדקן")}},
        // The long suffix once: step 5 is not reached after a first split
        // that found root records.
        {"כתביהו", 0, kHeFound, {R("כתב", 0, 0, "כתביהו", "כתב")}},
        {"הסתר", 0, kHeFound, {R("סתר", 0, 0, "הסתר", "סתר")}},
        {"כותביי", 0, kHeFound, {R("כתב", 0, 0, "כותביי", "כתב")}},
        {"כוותביי", 0, kHeNotFound, {}},  // a stem of seven letters
        {"כתבדגה", 0, kHeNotFound, {}},   // five consonants: no root records
        {"גדל", 0, kHeNotFound, {}},      // the record after the closing one is not read
        {"כתבים", 0, kHeFound, {R("כתב", 0, 0, "כתבים", "כתב")}},
        {"כתבימ", 0, kHeNotFound, {}},    // a regular mem at the end: no second chance
    };
    for (const auto& k : cases) {
        const Checked a = Check(c, k.word, k.mode);
        EXPECT_EQ(a.status, k.status) << k.word << " mode " << k.mode;
        EXPECT_EQ(a.readings, k.readings) << k.word << " mode " << k.mode;
    }
    // Command 4 writes nothing and answers the same.
    EXPECT_EQ(Check(c, "כותב", 1, kHeVerify).status, kHeReserved);
    EXPECT_EQ(Check(c, "כותב", 0, kHeVerify).area.count, 0);
}

TEST(HebrewRoots, FeaturesAndTextsOfAReading) {
    auto s = Open(FixHer());
    HeContext& c = **s;
    const Checked shortSuffix = Check(c, "וכתבו", 0);
    ASSERT_EQ(shortSuffix.area.count, 1);
    const HeRecord& r = shortSuffix.area.records[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.features), 9), std::string("0009") + '0' + '\0' + "999");
    EXPECT_EQ(Text(r.prefix, kHeTextSize), HebrewText("ו"));
    EXPECT_EQ(r.rootByte, 0);

    const Checked longSuffix = Check(c, "כתביהו", 0);
    ASSERT_EQ(longSuffix.area.count, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(longSuffix.area.records[0].features + 6), 3), "321");

    const Checked hitpael = Check(c, "הזדקן", 0);
    ASSERT_EQ(hitpael.area.count, 1);
    EXPECT_EQ(hitpael.area.records[0].features[5], 4);  // F6: the prefix kind
}

TEST(HebrewRoots, SharedLetterNeedsATavFinalRoot) {
    HeRootDataDesc desc = FixHerRoots();
    desc.indexRoots[HebrewText("כר")] = {HeRootDesc{PatternText("כרב "), 0, 0x01, 0}};
    auto s = Open(WithRootData(FixHe(), desc));
    EXPECT_EQ(Check(**s, "כרתי", 0).status, kHeNotFound);
}

TEST(HebrewRoots, BlockOnA512ByteBoundaryEndsAtItsClosingRecord) {
    HeRootDataDesc desc = FixHerRoots();
    HeRootBlock& block = desc.areaRoots[HebrewText("גדל")];
    block.aligned = false;
    block.roots.push_back(block.hidden[0]);
    block.hidden.clear();
    auto s = Open(WithRootData(FixHe(), desc));
    EXPECT_EQ(Check(**s, "גדל", 0).readings, (std::vector<Reading>{R("גדל", 0, 0, "גדל", "גדל")}));

    const HeRootDataImage image = WriteHeRootData(FixHerRoots());
    const std::vector<uint8_t>& area = image.rootArea;
    bool boundary = false;  // the writer put the aligned block's end on the boundary
    for (size_t at = 512; at <= area.size(); at += 512) boundary = boundary || area[at - 7 * 2] == ' ';
    EXPECT_TRUE(boundary);
}

TEST(HebrewRoots, RootAreaErrorsEndTheAnalysis) {
    // Section 6 puts the blocks of two- and four-letter skeletons beyond the
    // root area.
    HebrewData data = FixHer();
    for (size_t length : {2u, 4u}) {
        uint8_t* base = data.rootSections[6].data() + 4 * length;
        put32be(base, get32be(base) + 100000);
    }
    auto s = Open(data);
    HeContext& c = **s;
    const Checked first = Check(c, "כתביהו", 0);  // the first split's block
    EXPECT_EQ(first.status, kHeReadFailed);
    const Checked after = Check(c, "הסתר", 0);  // the block of the metathesis, after a reading
    EXPECT_EQ(after.status, kHeReadFailed);
    EXPECT_EQ(after.readings, (std::vector<Reading>{R("סתר", 0, 0, "הסתר", "סתר")}));
    EXPECT_EQ(Check(c, "כתב", 0).status, kHeFound);  // the index's roots still serve
    uint16_t status = 0;
    EXPECT_EQ(HeVerifyWord(c, reinterpret_cast<const uint8_t*>(HebrewText("כתביהו").data()), 6, 'a', &status),
              kHeReadFailed);
    EXPECT_EQ(status, kHeNotFound);
}

TEST(HebrewRoots, VerifyFindsRootReadingsAndModeThreeCountsAlternativesAsUnknown) {
    // Without the root's second record כותב has only its differing rebuild.
    HeRootDataDesc desc = FixHerRoots();
    desc.indexRoots[HebrewText("כתב")].pop_back();
    auto s = Open(WithRootData(FixHe(), desc));
    HeContext& c = **s;
    const std::string word = HebrewText("כותב");
    uint16_t status = 0;
    EXPECT_EQ(HeVerifyWord(c, reinterpret_cast<const uint8_t*>(word.data()), word.size(), 'a', &status), kHeDone);
    EXPECT_EQ(status, kHeDone);
    EXPECT_EQ(HeVerifyWord(c, reinterpret_cast<const uint8_t*>(word.data()), word.size(), 'x', &status), kHeDone);
    EXPECT_EQ(status, kHeReserved);
    EXPECT_EQ(Check(c, "כותב", 2).status, kHeReserved);
    EXPECT_EQ(Check(c, "כותב", 3).status, kHeNotFound);  // mode 3: a 72 of the second chance is 87
    EXPECT_EQ(Check(c, "כותב", 3, kHeVerifyParts).status, kHeNotFound);
    EXPECT_EQ(Check(c, "כתב", 3).status, kHeFound);
}

TEST(HebrewParts, CommandFiveAnswersTheWorstPart) {
    auto s = Open(FixHer());
    HeContext& c = **s;
    const std::string known = HebrewText("דגר");  // FIX-HE's lexicon word
    const struct {
        const char* words;
        uint16_t status;
    } cases[] = {
        {"כתב דגר", kHeFound},     {"דגר  כתב", kHeFound}, {"כותב", kHeReserved},
        {"כתב דגק", kHeNotFound},  {"גדל כתב", kHeNotFound}, {" ", kHeNotFound},
    };
    for (const auto& k : cases) EXPECT_EQ(Check(c, k.words, 1, kHeVerifyParts).status, k.status) << k.words;
}

TEST(HebrewAnalysis, TheFrontConvertsPacksAndFilters) {
    auto s = Open(FixHer());
    HeContext& c = **s;
    const std::string word = HebrewText("הדבר");
    uint8_t out[kHeMaxRecords * kHebrewRecordSize];
    uint32_t count = 99;
    const auto* w = reinterpret_cast<const uint8_t*>(word.data());
    ASSERT_EQ(HeAnalyseWord(c, w, word.size(), 0, c.frequency, &count, 1, out), kHeDone);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(out[kHeAnaKind], kHeKindRoot);
    EXPECT_EQ(Text(out + kHeAnaSecondText, 64), HebrewText("דבר"));
    EXPECT_EQ(get32le(out + kHeAnaFeatures), 0x18287u);
    EXPECT_EQ(get32le(out + kHebrewRecordSize + kHeAnaValue), kHitpael);
    EXPECT_EQ(out[kHeAnaThirdText], 0);  // the marker is 0: no third text
    // The two keys of the word in FIX-HER's frequency table: 30 and 70.
    ASSERT_EQ(HeAnalyseWord(c, w, word.size(), 50, c.frequency, &count, 1, out), kHeDone);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(get32le(out + kHeAnaValue), kHitpael);
    // Flag 0: the root in place of the lemma.
    ASSERT_EQ(HeAnalyseWord(c, w, word.size(), 0, c.frequency, &count, 0, out), kHeDone);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + kHeAnaSecondText), 6), HebrewText("דבר") + " " + std::string(2, '\0'));

    const std::string other = HebrewText("כותב");
    ASSERT_EQ(HeAnalyseWord(c, reinterpret_cast<const uint8_t*>(other.data()), other.size(), 0, c.frequency, &count, 1,
                            out),
              kHeDone);
    EXPECT_EQ(count, 1u) << "of two readings, the one with a third text goes";
    EXPECT_EQ(HeAnalyseWord(c, w, 1, 0, c.frequency, &count, 1, out), kHeBadLength);
    EXPECT_EQ(HeAnalyseWord(c, w, 20, 0, c.frequency, &count, 1, out), kHeBadLength);
    EXPECT_EQ(HeAnalyseWord(c, nullptr, 3, 0, c.frequency, &count, 1, out), kHeInternal);
    const std::string unknown = HebrewText("גדל");
    EXPECT_EQ(HeAnalyseWord(c, reinterpret_cast<const uint8_t*>(unknown.data()), 3, 0, c.frequency, &count, 1, out),
              kHeNotFound);
    EXPECT_EQ(count, 0u);
}

// ---- Through NlpEntry -------------------------------------------------------

using HebrewAnalysisEntryTest = HebrewEntryTest;

TEST_F(HebrewAnalysisEntryTest, BaseFormsThroughCode17) {
    const uint8_t he = OpenHebrew("her.dic", FixHer().Write(), kServedByLookups);
    ASSERT_NE(he, 0);
    std::vector<uint8_t> output(4096);
    Words words({HebrewText("הדבר")});
    NlpRequest r = WordRequest(NLP_FN_LOOKUP, words, he, output.data(), static_cast<uint32_t>(output.size()));
    ASSERT_EQ(Submit(r), NLP_RC_OK);
    const AnalysisResult result = ReadAnalysisResult(output.data(), r.outputUsed);
    ASSERT_TRUE(result.whole);
    ASSERT_EQ(result.records.size(), 1u) << "two readings of equal features in one record";
    EXPECT_EQ(result.records[0].key, 0x8287) << "the packed features' low 16 bits";
    EXPECT_EQ(result.records[0].forms, (std::vector<std::string>{HebrewText("הדבר"), HebrewText("דבר")}));
    EXPECT_EQ(result.records[0].values.size(), 2u);

    Words unknown({HebrewText("גדל")});
    r = WordRequest(NLP_FN_LOOKUP, unknown, he, output.data(), static_cast<uint32_t>(output.size()));
    EXPECT_EQ(Submit(r), NLP_RC_NOT_FOUND);
    EXPECT_EQ(Close(he), NLP_RC_OK);
}

// Code 5 takes the speller's analysis raw: its lemmas are the base forms
// whose entries FIX-HER-G's related-entries section gives.
TEST_F(HebrewAnalysisEntryTest, RelatedEntriesThroughCode5) {
    BuiltDictionary built = BuildGrammarDictionary(FixHerGrammar());
    built.AppendEngineSection(FixHer().Write());
    Put("her-g.dic", built);
    OpenRecord record{};
    ASSERT_EQ(Open(PathOf("her-g.dic"), &record), NLP_RC_OK);
    const uint8_t he = record.handle;
    const std::string related = HebrewText("אמר") + ' ' + HebrewText("ספר");
    const struct {
        const char* word;
        uint32_t size;
        uint16_t status;
        std::vector<RelatedRecord> records;
    } cases[] = {
        // The lemma of הדבר's first reading; the word itself has no entry.
        {"הדבר", 4096, NLP_RC_OK,
         {{1, HebrewText("דבר")}, {2, "\x01"}, {3, ""}, {7, related}, {6, "\x02" + HebrewText("דיבור")}, {4, ""}, {5, ""}}},
        // The word is its own lemma: one group, written once.
        {"דבר", 4096, NLP_RC_OK,
         {{1, HebrewText("דבר")}, {2, "\x01"}, {3, ""}, {7, related}, {6, "\x02" + HebrewText("דיבור")}, {4, ""}, {5, ""}}},
        // A root reading is of class 1: כתב's related group (class 2) is
        // not walked, for the word or for the lemma of כותב.
        {"כתב", 4096, NLP_RC_NO_ENTRY, {}},
        {"כותב", 4096, NLP_RC_NO_ENTRY, {}},
        {"גדל", 4096, NLP_RC_NOT_FOUND, {}},  // no reading
        // The word group's records fit, the related group's first does not.
        {"הדבר", 13, NLP_RC_FULL, {{1, HebrewText("דבר")}, {2, "\x01"}}},
    };
    for (const auto& k : cases) {
        std::vector<uint8_t> output(k.size);
        Words words({HebrewText(k.word)});
        NlpRequest r = WordRequest(NLP_FN_RELATED, words, he, output.data(), k.size);
        EXPECT_EQ(Submit(r), k.status) << k.word;
        bool whole = false;
        const std::vector<RelatedRecord> records = ReadRelatedRecords(output.data(), r.outputUsed, &whole);
        EXPECT_TRUE(whole) << k.word;
        ASSERT_EQ(records.size(), k.records.size()) << k.word;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].kind, k.records[i].kind) << k.word << " record " << i;
            EXPECT_EQ(records[i].payload, k.records[i].payload) << k.word << " record " << i;
        }
        EXPECT_EQ(r.count, records.size()) << k.word;
        EXPECT_EQ(r.stopHandle, k.status == NLP_RC_NOT_FOUND ? 255 : 1) << k.word;
    }
    EXPECT_EQ(Close(he), NLP_RC_OK);
}

}  // namespace
}  // namespace nlp::test
