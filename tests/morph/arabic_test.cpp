// The Arabic engine: loading and refusing sections (every count, offset
// and boundary, every allocation failing in turn), verification through
// NlpEntry in code page 1256 and through ArCheckWord, analysis records
// directly and through code 17, and suggestion candidates directly and
// through code 2. The data is FIX-AR of tools/arabic_writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ana_fixture.h"
#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/ana_format.h"
#include "dict/dict_format.h"
#include "dict_fixture.h"
#include "morph/arabic.h"
#include "tools/arabic_writer.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// Exercises the Arabic engine on a data section built in memory, which a test can extend with
// lexicon entries or damage before it is loaded. Load() turns the section into a context that the
// direct helpers Check(), Analyse() and Suggest() pass to the engine with words in its own
// one-byte letter codes. ArabicEntryTest puts the same section into a dictionary file and sends
// requests in code page 1256, so the same words are seen from both sides. The direct calls tell
// apart statuses that a request reports as one.
constexpr uint8_t kArabicIndex = 18;

// Lets a unique_ptr own a context, so that it is closed even when an assertion leaves the test
// early.
struct ContextDeleter {
    void operator()(ArContext* c) const { ArClose(c); }
};
using Context = std::unique_ptr<ArContext, ContextDeleter>;

// Returns an empty pointer when the section is refused. Several tests pass a temporary vector that
// is gone before the context is used, so the context must not point into the section it was loaded
// from.
Context Load(const std::vector<uint8_t>& section, uint16_t* status = nullptr) {
    ArContext* c = nullptr;
    const uint16_t s = ArLoadData(section.data(), section.size(), &c);
    if (status != nullptr) *status = s;
    return Context(c);
}

// Stops at the first zero byte or at the field's full width, so a text that fills its field needs
// no terminator.
std::string Text(const uint8_t* codes, size_t size) {
    size_t n = 0;
    while (n < size && codes[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(codes), n);
}

std::string Codes(std::string_view utf8) {
    const std::vector<uint8_t> c = ArabicCodes(utf8);
    return std::string(c.begin(), c.end());
}

uint16_t Check(const ArContext* c, std::string_view utf8, uint16_t strict = 0, uint16_t* status = nullptr) {
    const std::string w = Codes(utf8);
    // 7 is neither of the answers, 0 for accepted and 1 for rejected, so a call that never writes
    // its verdict cannot pass for one that did.
    uint16_t reject = 7;
    const uint16_t s = ArCheckWord({reinterpret_cast<const uint8_t*>(w.data()), static_cast<uint32_t>(w.size()), strict},
                                   &reject, c);
    if (status != nullptr) *status = s;
    return reject;
}

struct Result {
    std::string prefix, suffix, stem;
    uint16_t value{};
    uint32_t a{}, b{};
};

// Copies the fixed-size result records out of the raw area into strings and numbers. The loop
// relies on the count from the engine, which therefore has to be written on failure too: 99 is a
// start value that no call should leave. The list is emptied first, so a failed call leaves no
// results from the one before.
uint16_t Analyse(const ArContext* c, const std::string& codes, std::vector<Result>* out) {
    uint8_t area[kArMaxResults * kArResultSize];
    uint16_t count = 99;
    const uint16_t s = ArAnalyseWord({reinterpret_cast<const uint8_t*>(codes.data()), static_cast<uint32_t>(codes.size()), 0},
                                     &count, area, c);
    out->clear();
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* r = area + i * kArResultSize;
        out->push_back(Result{Text(r + kArResultPrefix, 7), Text(r + kArResultSuffix, 7), Text(r + kArResultStem, 13),
                              get16le(r + kArResultValue), get32le(r + kArResultFlagsA), get32le(r + kArResultFlagsB)});
    }
    return s;
}

// Takes a context that is not const, unlike the checks and the analysis. Each record carries its
// text and the length of that text, and the two are compared here for every candidate in every
// test that uses this helper.
uint16_t Suggest(ArContext* c, const std::string& codes, std::vector<std::string>* out) {
    uint8_t records[kArMaxOutput * kArOutputSize];
    uint16_t count = 99;
    const uint16_t s = ArSuggest({reinterpret_cast<const uint8_t*>(codes.data()), static_cast<uint32_t>(codes.size()), 0},
                                 &count, records, 1, c);
    out->clear();
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* r = records + i * kArOutputSize;
        EXPECT_EQ(get32le(r + kArOutputLength), Text(r, 14).size());
        out->push_back(Text(r, 14));
    }
    return s;
}

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Writes the low byte first, the order in which the section stores its numbers.
void Put16At(std::vector<uint8_t>& s, size_t at, uint16_t v) { put16le(s.data() + at, v); }

// ---- Load and close --------------------------------------------------------

TEST(ArabicLoad, FixArLoadsItsTablesAndTheTablesTheLoaderBuilds) {
    uint16_t status = 0;
    const Context c = Load(FixAr().Write(), &status);
    ASSERT_EQ(status, NLP_RC_OK);
    const ArGlobals& g = *c->globals;
    EXPECT_EQ(g.prefixCount, 3) << "و, ال and the empty prefix";
    EXPECT_EQ(g.suffixCount, 3);
    EXPECT_EQ(g.jumpCount, 2);
    EXPECT_EQ(g.groupCount, 1);
    EXPECT_EQ(c->lexiconRecords, 17u);
    const struct {
        uint8_t code;
        uint16_t cls;
    } classes[] = {{0x51, 15}, {0x56, 20}, {0x57, 11}, {0x58, 21}, {0x60, 25}, {0x6F, 31}, {0x7A, 32}, {0x7D, 35},
                   {0x7E, 11}, {0x40, 11}, {5, 5},     {0, 11}};
    for (const auto& k : classes) EXPECT_EQ(g.letterClass[k.code], k.cls) << int{k.code};
    // Features are numbered from 1 and stored with the highest bit first. Feature 14 is in byte 13
    // / 8 = 1 under the mask 0x80 >> 5 = 0x04.
    auto has = [&](unsigned f) { return (g.verbNounMask[(f - 1) / 8] & (0x80 >> ((f - 1) % 8))) != 0; };
    // The two lists test both sides of each border: 14 and 15, 17 and 18, 51 and 52, 100 and 101,
    // 109 and 110, 139 and 140, 145 and 146.
    for (unsigned f : {1u, 14u, 18u, 51u, 101u, 109u, 140u, 145u}) EXPECT_TRUE(has(f)) << f;
    for (unsigned f : {15u, 17u, 52u, 100u, 110u, 139u, 146u, 160u}) EXPECT_FALSE(has(f)) << f;
}

TEST(ArabicLoad, SectionsThatBreakACountOffsetOrBoundaryAreRefused) {
    const std::vector<uint8_t> good = FixAr().Write();
    // The offsets are worked out once on the good section. They hold for each damaged copy because
    // the cases change bytes in place or cut the end off.
    const ArSectionLayout l = ArLayoutOf(good);
    struct Case {
        const char* what{};
        void (*damage)(std::vector<uint8_t>&, const ArSectionLayout&);
    };
    // An item's offset plus 2 skips its 16-bit count. In the prefix table 28-byte records follow,
    // with the length in the last byte, so 2 + 27 is the length of the first record and 2 + 2 * 28
    // = 58 the first letter of the third, which has to be the empty prefix.
    const Case cases[] = {
        {"verb pattern count 721", [](auto& s, auto& l) { Put16At(s, l.item[11], 721); }},
        {"noun-1 pattern count 16", [](auto& s, auto& l) { Put16At(s, l.item[12], 16); }},
        {"noun-2 pattern count 41", [](auto& s, auto& l) { Put16At(s, l.item[13], 41); }},
        {"an index cell's bitmap past the bitmaps", [](auto& s, auto& l) { Put16At(s, l.item[1] + 2, 287 * 90 + 1); }},
        {"a noun-2 cell past its bitmaps", [](auto& s, auto& l) { Put16At(s, l.item[5] + 8, 288 * 4); }},
        {"no prefix records", [](auto& s, auto& l) { Put16At(s, l.item[7], 0); }},
        {"a first-letter index at P", [](auto& s, auto& l) { s[l.item[8] + 0x7B] = 3; }},
        {"a last-letter index past S", [](auto& s, auto& l) { s[l.item[10] + 0x7A] = 200; }},
        {"a prefix length other than its text's", [](auto& s, auto& l) { s[l.item[7] + 2 + 27] = 5; }},
        {"a last prefix that is not empty", [](auto& s, auto& l) { s[l.item[7] + 2 + 2 * 28] = 0x7B; }},
        {"a suffix text without its terminator",
         [](auto& s, auto& l) { std::memset(&s[l.item[9] + 2], 0x7A, 7); }},
        {"a verb pattern past its lists", [](auto& s, auto& l) { Put16At(s, l.item[11] + 2, 0xFFF0); }},
        {"a template record count past its lists",
         [](auto& s, auto& l) { s[l.item[14] + 4 + 10 + 10 + 8] = 200; }},
        {"a noun-1 list size past the section",
         [](auto& s, auto& l) { put32le(s.data() + l.item[15], 0x7FFFFFFF); }},
        {"13 jump records", [](auto& s, auto& l) { Put16At(s, l.item[19], 13); }},
        {"a group boundary before the one before it", [](auto& s, auto& l) { Put16At(s, l.item[19] + 2, 100); }},
        {"the lexicon cut short", [](auto& s, auto& l) { s.resize(s.size() - 1); }},
        {"the section cut in the suffix table", [](auto& s, auto& l) { s.resize(l.item[9] + 10); }},
        {"the section cut in the feature rows", [](auto& s, auto& l) { s.resize(l.item[17] + 100); }},
        {"nothing but the verb index", [](auto& s, auto& l) { s.resize(576); }},
    };
    for (const Case& k : cases) {
        // Each case starts from an intact copy, so a refusal can only come from its own damage.
        std::vector<uint8_t> s = good;
        k.damage(s, l);
        uint16_t status = 0;
        const Context c = Load(s, &status);
        EXPECT_EQ(status, NLP_RC_BAD_FORMAT) << k.what;
        EXPECT_EQ(c, nullptr) << k.what;
    }
}

// Needs a lexicon large enough for two groups. The 17 records of FixAr and 2800 more make 2817,
// and the first group holds 2701 of them.
TEST(ArabicLoad, GroupsMustStartAtTheirFixedRecordNumbers) {
    ArabicData d = FixAr();
    for (int i = 0; i < 2800; ++i) {
        std::vector<uint8_t> w = ArabicCodes("سس");
        // The three letters write i in base 31, so no two words are alike: i = 1000 gives the
        // digits 8, 1 and 1, that is the codes 0x59, 0x52 and 0x52.
        w.push_back(static_cast<uint8_t>(0x51 + i % 31));
        w.push_back(static_cast<uint8_t>(0x51 + i / 31 % 31));
        w.push_back(static_cast<uint8_t>(0x51 + i / 961));
        d.lexicon.push_back({w, 0, kFixArNounLink, ArEntryBits(2, 1)});
    }
    std::vector<uint8_t> s = d.Write();
    uint16_t status = 0;
    {
        const Context c = Load(s, &status);
        ASSERT_EQ(status, NLP_RC_OK);
        EXPECT_EQ(c->globals->groupCount, 2);
        EXPECT_EQ(c->globals->groupRecords[0], 2701u);
        // The filler words begin with a letter that lies between the first letters of the two
        // words tested, so one falls before the filler and the other after it, in different
        // groups.
        EXPECT_EQ(Check(c.get(), "أكل"), 0) << "a word of the first group";
        EXPECT_EQ(Check(c.get(), "مشي"), 0) << "a word of the second group";
    }
    const ArSectionLayout l = ArLayoutOf(s);
    Put16At(s, l.item[19] + 4, 2699);  // group 0 one record short: group 1 would start at 2700
    EXPECT_EQ(Load(s, &status), nullptr);
    EXPECT_EQ(status, NLP_RC_BAD_FORMAT);
}

TEST(ArabicLoad, EachBlockFailingInTurnAnswers47AndLeavesNothing) {
    const std::vector<uint8_t> s = FixAr().Write();
    unsigned failures = 0;
    // Lets the first allocation fail, then the second, and so on until a load succeeds. With 13
    // allocations the fourteenth round gets through; the limit of 100 only keeps a loader that
    // never succeeds from looping for ever.
    for (unsigned n = 1; n < 100; ++n) {
        MemFailAllocationForTest(n);
        ArContext* c = nullptr;
        const uint16_t status = ArLoadData(s.data(), s.size(), &c);
        // Switched off at once, so that the failure can hit only allocations made by the load.
        MemFailAllocationForTest(0);
        if (status == NLP_RC_OK) {
            ArClose(c);
            break;
        }
        ++failures;
        EXPECT_EQ(status, NLP_RC_LOAD_NO_MEMORY) << n;
        EXPECT_EQ(c, nullptr) << n;
    }
    EXPECT_EQ(failures, 13u) << "the context and its twelve blocks";
    // Closing a null context has to be allowed.
    ArClose(nullptr);
}

// ---- Through NlpEntry ------------------------------------------------------

class ArabicEntryTest : public DictTest {
protected:
    // Builds a dictionary with one ordinary word, adds the engine section behind it, writes it
    // under the given name and opens it. The handle is 0 when the open fails, so a caller can test
    // the handle alone.
    uint16_t OpenArabic(const std::string& name, const std::vector<uint8_t>& section, uint8_t* handle) {
        DictRecipe recipe;
        recipe.languageIndex = kArabicIndex;
        recipe.marker = 0x20;  // carries grammatical information: the lookup services serve it
        recipe.words = {{"zz", {}}};
        BuiltDictionary built = BuildDictionary(recipe);
        built.AppendEngineSection(section);
        Put(name, built);
        OpenRecord record{};
        const uint16_t status = Open(PathOf(name), &record);
        *handle = status == NLP_RC_OK ? record.handle : 0;
        return status;
    }
    uint8_t OpenFixAr() {
        uint8_t handle = 0;
        EXPECT_EQ(OpenArabic("ar.dic", FixAr().Write(), &handle), NLP_RC_OK);
        return handle;
    }
    // The request points into words and output without owning them, so both have to live until it
    // has been submitted and its results read.
    NlpRequest WordRequest(uint16_t function, Words& words, uint8_t handle, uint8_t* output, uint32_t size) {
        NlpRequest r = WordListRequest(function, handle_, words.records.data(), static_cast<uint16_t>(words.records.size()), {handle}, 1256, 0);
        r.output = output;
        r.outputSize = size;
        return r;
    }
    // Sends all the words in one request and returns a status for each, in the order given. The
    // status of the request as a whole is not looked at, because the lists mix known and unknown
    // words.
    std::vector<uint16_t> Verify(const std::vector<std::string>& utf8, uint8_t handle) {
        std::vector<std::string> texts;
        for (const std::string& w : utf8) texts.push_back(ArabicCp1256(w));
        Words words(texts);
        uint8_t output[512];
        NlpRequest r = WordRequest(NLP_FN_VERIFY, words, handle, output, sizeof output);
        r.verifySwitch = 1;
        Submit(r);
        std::vector<uint16_t> statuses;
        for (const NlpWordRecord& w : words.records) statuses.push_back(w.status);
        return statuses;
    }
};

TEST_F(ArabicEntryTest, ADictionaryOpensAndClosesAndADamagedSectionFailsItsOpen) {
    const uint8_t handle = OpenFixAr();
    ASSERT_NE(handle, 0);
    EXPECT_NE(Slot(handle).descriptor->engineData, nullptr);
    EXPECT_EQ(Close(handle), NLP_RC_OK);
    std::vector<uint8_t> damaged = FixAr().Write();
    // ArLoadData answers a bad section with NLP_RC_BAD_FORMAT, but through the open request the
    // refusal arrives as NLP_RC_INTERNAL.
    Put16At(damaged, ArLayoutOf(damaged).item[11], 700);
    uint8_t none = 0;
    EXPECT_EQ(OpenArabic("bad.dic", damaged, &none), NLP_RC_INTERNAL);
    const uint8_t again = OpenFixAr();
    EXPECT_NE(again, 0) << "a failed open leaves the session able to open another";
}

TEST_F(ArabicEntryTest, VerificationInCodePage1256) {
    const uint8_t ar = OpenFixAr();
    // مشى and اكل pass only through a variant of their last or first letter, as the strict checks
    // further down show. والاكل fails because the fixture has و and ال as prefixes but not the two
    // joined. The last two words have 12 and 13 letters: the first is unknown and the second too
    // long, and both come back as not found.
    const struct {
        const char* word;
        uint16_t status;
    } cases[] = {
        {"كتب", NLP_RC_OK},          {"وكتب", NLP_RC_OK},   {"الكتب", NLP_RC_OK},
        {"كتبه", NLP_RC_OK},         {"وكتبها", NLP_RC_OK}, {"كتبت", NLP_RC_NOT_FOUND},
        {"مشى", NLP_RC_OK},          {"مدرسه", NLP_RC_OK},  {"اكل", NLP_RC_OK},
        {"والاكل", NLP_RC_NOT_FOUND}, {"ها", NLP_RC_OK},     {"كتبكتبكتبكتب", NLP_RC_NOT_FOUND},
        {"كتبكتبكتبكتبو", NLP_RC_NOT_FOUND},
    };
    std::vector<std::string> words;
    for (const auto& k : cases) words.push_back(k.word);
    const std::vector<uint16_t> statuses = Verify(words, ar);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(statuses[i], cases[i].status) << cases[i].word;
}

TEST_F(ArabicEntryTest, AnalysisThroughCode17) {
    const uint8_t ar = OpenFixAr();
    Words words({ArabicCp1256("كتب")});
    std::vector<uint8_t> output(4096);
    NlpRequest r = WordRequest(NLP_FN_LOOKUP, words, ar, output.data(), static_cast<uint32_t>(output.size()));
    ASSERT_EQ(Submit(r), NLP_RC_OK);
    const AnalysisResult result = ReadAnalysisResult(output.data(), r.outputUsed);
    ASSERT_TRUE(result.whole);
    ASSERT_EQ(result.records.size(), 2u) << "the verb and the noun";
    // The keys are the values the direct analysis gives for the verb and the noun. They are sorted
    // before the comparison, so the test does not depend on the order of the records.
    std::vector<uint16_t> keys;
    for (const Analysis& a : result.records) {
        keys.push_back(a.key);
        EXPECT_EQ(a.forms, std::vector<std::string>{ArabicCp1256("كتب")});
        ASSERT_EQ(a.values.size(), 1u);
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x42, 0x1234}));
    Words unknown({ArabicCp1256("كتبت")});
    r = WordRequest(NLP_FN_LOOKUP, unknown, ar, output.data(), static_cast<uint32_t>(output.size()));
    EXPECT_EQ(Submit(r), NLP_RC_NOT_FOUND);
}

TEST_F(ArabicEntryTest, SuggestionThroughCode2) {
    const uint8_t ar = OpenFixAr();
    for (uint16_t function : {NLP_FN_SUGGEST}) {
        Words words({ArabicCp1256("كبت")});
        uint8_t output[1024];
        NlpRequest r = WordRequest(function, words, ar, output, sizeof output);
        ASSERT_EQ(Submit(r), NLP_RC_OK) << function;
        const std::string kutub = ArabicCp1256("كتب");
        const std::string record = std::string(1, static_cast<char>(kutub.size())) + kutub;
        const std::string used(reinterpret_cast<const char*>(output), r.outputUsed);
        // The output starts with the word asked about, a length byte and its 3 letters. The search
        // begins behind these 4 bytes and looks for the correction with its own length byte in
        // front, so a chance match inside a longer text does not count.
        EXPECT_NE(used.find(record, 1 + 3), std::string::npos) << function << ": كتب is among the corrections";
        EXPECT_GE(r.count, 1) << function;
    }
}

// The engine accepts every string of digits: "123" with its first two
// digits exchanged is its first correction, spelt as the engine took it, not
// a candidate left over from the request before.
TEST_F(ArabicEntryTest, TheFirstTwoLettersExchangedAreOfferedAsTheEngineAcceptsThem) {
    const uint8_t ar = OpenFixAr();
    // Reads the list of corrections from the raw output, or returns an empty list when the request
    // fails. After the length-prefixed word comes a header of 5 bytes whose last one is the number
    // of corrections, then the corrections, each with its length in front. For "123" the header
    // starts at byte 4, the count is at byte 8 and the first correction at byte 9.
    auto corrections = [&](const std::string& word) {
        Words words({word});
        uint8_t output[1024];
        NlpRequest r = WordRequest(NLP_FN_SUGGEST, words, ar, output, sizeof output);
        std::vector<std::string> out;
        if (Submit(r) != NLP_RC_OK) return out;
        const uint8_t* p = output + 1 + output[0];
        const uint8_t n = p[4];
        p += 5;
        for (uint8_t k = 0; k < n; ++k, p += 1 + p[0]) out.emplace_back(reinterpret_cast<const char*>(p + 1), p[0]);
        return out;
    };
    // This request must come first: it leaves كتب behind as a possible stale candidate for the one
    // with the digits.
    ASSERT_EQ(corrections(ArabicCp1256("كبت")), std::vector<std::string>{ArabicCp1256("كتب")});
    EXPECT_EQ(corrections("123"), std::vector<std::string>{"213"});
}

// The word with its first two letters exchanged is also the engine's own
// first candidate; more candidates than a list keeps follow it. It is
// offered once, first, not pushed out by the engine's later ones.
TEST_F(ArabicEntryTest, AWordTheSwapAndTheEngineBothOfferStaysFirst) {
    ArabicData d = FixAr();
    // Each of the eight words is تكب with another last letter, so the engine has eight
    // replacements to offer besides كتب.
    for (const char* w : {"تكت", "تكث", "تكج", "تكح", "تكخ", "تكد", "تكذ", "تكر"}) {
        d.lexicon.push_back({ArabicCodes(w), 0, kFixArNounLink, ArEntryBits(2, 1)});
    }
    uint8_t ar = 0;
    ASSERT_EQ(OpenArabic("ar.dic", d.Write(), &ar), NLP_RC_OK);
    Words words({ArabicCp1256("تكب")});
    uint8_t output[1024];
    NlpRequest r = WordRequest(NLP_FN_SUGGEST, words, ar, output, sizeof output);
    ASSERT_EQ(Submit(r), NLP_RC_OK);
    // Skips the word asked about and its length byte. In the group, byte 4 is the number of
    // corrections, byte 5 the length of the first one, and its text starts at byte 6.
    const uint8_t* group = output + 1 + output[0];
    ASSERT_GE(group[4], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(group + 6), group[5]), ArabicCp1256("كتب"));
}

// ---- Verification ----------------------------------------------------------

TEST(ArabicVerify, CheckWordStatusesAndTheStrictFlag) {
    const Context c = Load(FixAr().Write());
    uint16_t status = 0;
    EXPECT_EQ(Check(c.get(), "ب", 0, &status), 0) << "one letter is accepted without a lookup";
    EXPECT_EQ(Check(c.get(), "0123", 0, &status), 0) << "all digits";
    // Twelve letters and one more: the word is rejected and the status gives the length as the
    // reason.
    EXPECT_EQ(Check(c.get(), "كتبكتبكتبكتبا", 0, &status), 1);
    EXPECT_EQ(status, kArTooLong);
    // Strict mode turns off only the letter variants. كتبه below still passes with its suffix, and
    // مشى passes again once the flag is 0.
    EXPECT_EQ(Check(c.get(), "مشى", 1), 1) << "strict: no final-letter variant";
    EXPECT_EQ(Check(c.get(), "اكل", 1), 1) << "strict: no first-letter variant";
    EXPECT_EQ(Check(c.get(), "كتبه", 1), 0);
    EXPECT_EQ(Check(c.get(), "مشى", 0), 0);
    uint16_t reject = 7;
    const uint8_t word[] = {0x6E, 0x63, 0x7D};
    EXPECT_EQ(ArCheckWord({word, 3, 0}, &reject, nullptr), kArNoContext);
    // Empty means that no bytes were given. The three marks below are input, but the mapping drops
    // them all, and that case has a different status.
    EXPECT_EQ(ArCheckWord({word, 0, 0}, &reject, c.get()), kArEmpty);
    const uint8_t marks[] = {0xE0, 0xF0, 0xF1};
    EXPECT_EQ(ArCheckWord({marks, 3, 0}, &reject, c.get()), kArTooLong) << "nothing left after the mapping";
}

// The output can be shorter than the input, so the count the mapping returns decides how much of
// the buffer is compared: a pair may become one code, and in the second row six codes become
// three.
TEST(ArabicVerify, TheInputMapping) {
    const struct {
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    } cases[] = {
        {{0x63, 0x7C, 0x51}, {0x63, 0x55}},            // ى then ء is ئ
        {{0x6C, 0xF0, 0x59, 0xF1, 0xE0, 0x57}, {0x6C, 0x59, 0x57}},  // marks dropped
        {{0xC1, 0xC2}, {0x41, 0x42}},                  // Arabic-Indic digits
        {{0x01, 0x57}, {0x50, 0x57}},                  // a code of another script
    };
    for (const auto& k : cases) {
        uint8_t letters[kArWordSize] = {};
        uint32_t n = 0;
        bool digits = false;
        ArMapInput(k.in.data(), static_cast<uint32_t>(k.in.size()), letters, &n, &digits);
        EXPECT_EQ(std::vector<uint8_t>(letters, letters + n), k.out);
    }
}

// ---- Analysis --------------------------------------------------------------

TEST(ArabicAnalyse, RecordsCarryTextsValueAndFlags) {
    const Context c = Load(FixAr().Write());
    std::vector<Result> r;
    // The word is both a verb and a noun in the fixture, so one spelling gives two records, the
    // verb first.
    ASSERT_EQ(Analyse(c.get(), Codes("كتب"), &r), kArDone);
    ASSERT_EQ(r.size(), 2u);
    // The verb: kind 1, pattern field 5, the masks its features meet
    // (M1, M4, M5, M6, M12, M13, M14), the first affix flag.
    EXPECT_EQ(r[0].stem, Codes("كتب"));
    EXPECT_EQ(r[0].value, 0x42);
    // The kind sits from bit 18 up and the pattern field from bit 24 up. Bits 0, 3, 4 and 5 make
    // 0x39 and bits 12 to 14 make 0x7000, so the whole value is 0x05047039.
    EXPECT_EQ(r[0].a, (1u << 0 | 1u << 3 | 1u << 4 | 1u << 5 | 1u << 12 | 1u << 13 | 1u << 14 | 1u << 18 | 5u << 24));
    EXPECT_EQ(r[0].b, 1u << 12);
    // The noun: kind 2, every noun mask, bit 17 for agreement field 1, the
    // entry's second field in flags B.
    EXPECT_EQ(r[1].value, 0x1234);
    // Kind 2 from bit 18 up is 0x80000 and bit 17 is 0x20000, so the whole value is 0xAFDC0.
    EXPECT_EQ(r[1].a, (0xFDC0u | 1u << 17 | 2u << 18));
    EXPECT_EQ(r[1].b, 3u);
    EXPECT_EQ(r[1].prefix, "");
    EXPECT_EQ(r[1].suffix, "");

    ASSERT_EQ(Analyse(c.get(), Codes("وكتبها"), &r), kArDone);
    // back() needs at least one record. The last one is taken because the number of analyses for a
    // word with affixes is not fixed here.
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().prefix, Codes("و"));
    EXPECT_EQ(r.back().suffix, Codes("ها"));
    EXPECT_EQ(r.back().stem, Codes("كتب"));
    EXPECT_NE(r.back().a & 1u << 16, 0u) << "a suffix of two letters";
    ASSERT_EQ(Analyse(c.get(), Codes("الكتبه"), &r), kArDone);
    EXPECT_EQ(r.back().prefix, Codes("ال"));
    // The suffix ه has one letter, so bit 16 stays clear, where the two letters of ها set it
    // above.
    EXPECT_EQ(r.back().a & 1u << 16, 0u);
}

TEST(ArabicAnalyse, AffixOnlyWordsLimitsAndStatuses) {
    const Context c = Load(FixAr().Write());
    std::vector<Result> r;
    // و and ها are both affixes, so the word splits with nothing left for a stem. It still counts
    // as an analysis, with the value 0 since no lexicon entry stands behind it.
    ASSERT_EQ(Analyse(c.get(), Codes("وها"), &r), kArDone);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].prefix, Codes("و"));
    EXPECT_EQ(r[0].suffix, Codes("ها"));
    EXPECT_EQ(r[0].stem, "");
    EXPECT_EQ(r[0].a, 4u << 18) << "kind 4 and no other flag";
    EXPECT_EQ(r[0].value, 0);
    ASSERT_EQ(Analyse(c.get(), Codes("درس"), &r), kArDone);
    EXPECT_EQ(r.size(), kArMaxResults) << "twelve homographs, ten results";
    // A string of digits is accepted by the check but has no analysis, and its status differs from
    // that of an unknown word.
    EXPECT_EQ(Analyse(c.get(), Codes("123"), &r), kArAllDigits);
    EXPECT_EQ(Analyse(c.get(), Codes("كتبت"), &r), kArNoAnalysis);
    EXPECT_EQ(Analyse(c.get(), Codes("كتبكتبكتبكتبا"), &r), kArTooLong);
    EXPECT_EQ(Analyse(nullptr, Codes("كتب"), &r), kArNoContext);
}

TEST(ArabicAnalyse, ExceptionRowsAndKindsDecideWhichPrefixesAStemTakes) {
    ArabicData d = FixAr();
    // Kind 3 entries take the noun-1 record of kind 3: row 0 only without a
    // prefix, row 1 with و or ف.
    d.nouns1[0].templates[0].records.push_back({ArPatternBits(3), kFixArNounLink});
    d.lexicon.push_back({ArabicCodes("لكن"), 7, kFixArNounLink, ArEntryBits(3, 0, 0, 0, 0, 0)});
    d.lexicon.push_back({ArabicCodes("لعل"), 8, kFixArNounLink, ArEntryBits(3, 0, 0, 0, 0, 1)});
    // A kind-2 entry with row 4 (ال only).
    d.lexicon.push_back({ArabicCodes("قلم"), 9, kFixArNounLink, ArEntryBits(2, 1, 0, 0, 0, 4)});
    const Context c = Load(d.Write());
    // لكن and لعل differ in their exception row alone, so ولكن failing and ولعل passing comes from
    // the row, not from the prefix. Row 4 turns this round for قلم, which takes ال but not و.
    const struct {
        const char* word;
        uint16_t reject;
    } cases[] = {{"لكن", 0}, {"ولكن", 1}, {"لعل", 0}, {"ولعل", 0}, {"العل", 1},
                 {"قلم", 0}, {"القلم", 0}, {"وقلم", 1}};
    for (const auto& k : cases) EXPECT_EQ(Check(c.get(), k.word), k.reject) << k.word;
}

// ---- Suggestion ------------------------------------------------------------

TEST(ArabicSuggest, AcceptedDigitsAndTransposedWords) {
    ArabicData d = FixAr();
    // The first three are the repairs expected for a word with a digit in it. The rest serve the
    // hamza cases, among them the words that must not be offered: since ءكبت and ءكتي are in the
    // lexicon, their absence shows that they were never tried, not that they were looked up and
    // refused.
    for (const char* w : {"كعب", "كغب", "كب", "كءتب", "ءكبت", "ءكتي", "كؤتب", "ؤكبت", "ؤكتي", "كئتب", "ئكبت", "ئكتي"}) {
        d.lexicon.push_back({ArabicCodes(w), 0, kFixArNounLink, ArEntryBits(2, 1)});
    }
    const Context c = Load(d.Write());
    std::vector<std::string> s;
    ASSERT_EQ(Suggest(c.get(), Codes("وكتب"), &s), kArDone);
    EXPECT_EQ(s, std::vector<std::string>{Codes("وكتب")}) << "an accepted word comes back as given";
    // The check's input mapping drops the mark 0xF0, but the suggester refuses a word that carries
    // it, with a status of its own.
    const std::string marked = Codes("كتب") + "\xF0";
    EXPECT_EQ(Suggest(c.get(), marked, &s), kArMarkedLetter);
    EXPECT_EQ(Suggest(c.get(), Codes("2024"), &s), kArAllDigitsSuggest);
    EXPECT_TRUE(s.empty());
    ASSERT_EQ(Suggest(c.get(), Codes("ك3ب"), &s), kArDone);
    // Both lists are sorted because only the set of candidates matters here, not their order.
    std::sort(s.begin(), s.end());
    std::vector<std::string> repairs = {Codes("كعب"), Codes("كغب"), Codes("كب")};
    std::sort(repairs.begin(), repairs.end());
    EXPECT_EQ(s, repairs) << "the digit's repairs and its deletion";
    ASSERT_EQ(Suggest(c.get(), Codes("كبت"), &s), kArDone);
    EXPECT_TRUE(Has(s, Codes("كتب")));
    // A word starting with hamza (or waw or yeh with hamza): the first pair
    // transposed, its first letter deleted, no other transposition and no
    // replacement past position 0.
    for (const char* first : {"ء", "ؤ", "ئ"}) {
        const std::string f = Codes(first);
        ASSERT_EQ(Suggest(c.get(), f + Codes("كتب"), &s), kArDone) << first;
        // For ءكتب this is كءتب, the first two letters exchanged.
        EXPECT_TRUE(Has(s, Codes("ك") + f + Codes("تب"))) << first;
        EXPECT_TRUE(Has(s, Codes("كتب"))) << first;
        EXPECT_FALSE(Has(s, f + Codes("كبت"))) << first;
        EXPECT_FALSE(Has(s, f + Codes("كتي"))) << first;
    }
    EXPECT_EQ(Suggest(nullptr, Codes("كبت"), &s), kArNoContext);
    EXPECT_EQ(Suggest(c.get(), "", &s), kArEmpty);
    EXPECT_EQ(Suggest(c.get(), Codes("كتبكتبكتبكتبا"), &s), kArTooLong);
}

TEST(ArabicSuggest, AtMost19CandidatesAndNoneOf13Letters) {
    ArabicData d = FixAr();
    // The lexicon gets the words that differ from this one in a single letter, at least 30 for
    // each of the four positions, which is far more than the output can hold.
    const std::string base = Codes("سلمن");
    for (size_t i = 0; i < base.size(); ++i) {
        for (uint8_t letter = 0x51; letter <= 0x6F; ++letter) {
            std::vector<uint8_t> w(base.begin(), base.end());
            w[i] = letter;
            // The word itself is left out: an accepted word comes back alone as its own
            // suggestion, and the limit would not be reached.
            if (std::string(w.begin(), w.end()) != base) d.lexicon.push_back({w, 0, kFixArNounLink, ArEntryBits(2, 1)});
        }
    }
    const Context c = Load(d.Write());
    std::vector<std::string> s;
    ASSERT_EQ(Suggest(c.get(), base, &s), kArDone);
    EXPECT_EQ(s.size(), kArMaxOutput);
    const std::string thirteen = Codes("كتبكتبكتبكتبا");
    // The candidate is passed without a length, so it has to end in a zero byte. As with the
    // verdict of ArCheckWord, 1 means rejected.
    EXPECT_EQ(ArCheckCandidate(reinterpret_cast<const uint8_t*>(thirteen.c_str()), false, c.get()), 1);
    // The word already has the 12 letters allowed, so any edit that lengthened it would reach 13
    // and has to be left out.
    ASSERT_EQ(Suggest(c.get(), Codes("كتبكتبكتبكتب"), &s), kArDone);
    for (const std::string& w : s) EXPECT_LE(w.size(), kArMaxLetters);
}

}  // namespace
}  // namespace nlp::test
