// The Korean analyser: its tables and character tests, the splitting
// rules, the stem checks and restorations against a small Korean
// dictionary, and word analysis through KoAnalyseWord and through code 17
// in a session of code page 933 (whose double-byte Hangul is the Johab
// code the analyser reads).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ana_fixture.h"
#include "dict/dict_format.h"
#include "morph/ko_internal.h"
#include "morph/korean.h"
#include "support/ja_section_writer.h"
#include "tables/ko_morphemes.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// Feeds short Korean strings in the internal two-byte code to the analyser's functions and
// compares what comes back, from single table searches up to whole lookup requests. The order
// follows the path of a word: the splitting tests show which stems and endings a word yields, and
// the stem checks then take such pieces as their input. Lengths and split positions are counted in
// bytes, two to a syllable, so position 4 in 학교로 lies just before 로. The tests that need a
// dictionary share a fixture, which builds one from a word list and keeps the latest analysis in
// one state object.
KoString J(KoLiteral l) { return KoString(l.view()); }
// Puts one two-byte unit, usually a consonant or vowel without a full syllable around it, before
// the rest of an ending. Bare(kKoBareN) is the ㄴ that turns 가 into 간, and a bare ㅏ followed by 서
// is what remains of 봐서 once the stem 보 is taken out.
KoString Bare(uint16_t syllable, KoString rest = {}) { return KoOf(syllable) + rest; }

// ---- Tables and character tests ---------------------------------------------------

TEST(KoTablesTest, SearchesFindTheirRows) {
    // Rows count from zero, so the last one is the row count minus one. Asking for the first and
    // the last row reaches both ends of the search, where a wrong bound would show.
    EXPECT_EQ(KoFindMorpheme(J(KoText("거나")), kKoEndingTable), 0);
    EXPECT_EQ(KoFindMorpheme(J(KoText("질")), kKoEndingTable), kKoEndingsRows - 1);
    EXPECT_NE(KoFindMorpheme(J(KoText("지")), kKoEndingTable), kKoNoRow);
    EXPECT_NE(KoFindMorpheme(J(KoText("는")), kKoParticleTable), kKoNoRow);
    EXPECT_EQ(KoFindMorpheme(J(KoText("가")), kKoParticleTable), 0);
    EXPECT_EQ(KoFindMorpheme(J(KoText("하곤")), kKoParticleTable), kKoParticlesRows - 1);
    EXPECT_EQ(KoFindMorpheme(J(KoText("로")), kKoParticleTable), kKoNoRow) << "로 alone is not a row";
    // Table number 3 yields no row even for 는, which the particle table holds, and an empty key is
    // answered the same way as an unknown one.
    EXPECT_EQ(KoFindMorpheme(J(KoText("는")), 3), kKoNoRow);
    EXPECT_EQ(KoFindMorpheme({}, kKoEndingTable), kKoNoRow);
    // Every row is found where it stands: the search runs towards the key.
    for (uint16_t i = 0; i < kKoEndingsRows; ++i) {
        // A row is a fixed-width field padded with NULs. Building the string from a plain pointer
        // stops at the first NUL, so the padding does not become part of the key.
        const std::string row(reinterpret_cast<const char*>(kKoEndings[i]));
        ASSERT_EQ(KoFindMorpheme(row, kKoEndingTable), i);
    }
    for (uint16_t i = 0; i < kKoParticlesRows; ++i) {
        const std::string row(reinterpret_cast<const char*>(kKoParticles[i]));
        ASSERT_EQ(KoFindMorpheme(row, kKoParticleTable), i);
    }
    // Keys near the rows (a row cut by a syllable, lengthened by one, or
    // holding a NUL; a key as long as a field) are found exactly where a
    // row holds the same bytes.
    const auto rowOf = [](const std::string& key, const uint8_t* rows, uint16_t count, size_t width) {
        // A plain linear search serves as the reference for the real one. The size test must stand
        // first: it keeps both the memcmp and the read of the terminator at key.size() inside the
        // row. The terminator test rejects a key that is only the beginning of a longer row.
        for (uint16_t i = 0; i < count; ++i) {
            if (key.size() < width && std::memcmp(rows + i * width, key.data(), key.size()) == 0 &&
                rows[i * width + key.size()] == 0 && key.find('\0') == std::string::npos && !key.empty()) {
                return i;
            }
        }
        // The lambda has no written return type, so this constant and the uint16_t row index above
        // must have the same type for it to compile.
        return kKoNoRow;
    };
    const struct {
        uint8_t which;
        const uint8_t* rows;
        uint16_t count;
        size_t width;
    } tables[] = {{kKoEndingTable, &kKoEndings[0][0], kKoEndingsRows, kKoEndingWidth},
                  {kKoParticleTable, &kKoParticles[0][0], kKoParticlesRows, kKoParticleWidth}};
    for (const auto& t : tables) {
        for (uint16_t i = 0; i < t.count; ++i) {
            const std::string row(reinterpret_cast<const char*>(t.rows + i * t.width));
            // Cutting two bytes removes the last syllable, so 거나 becomes 거 and a one-syllable row
            // such as 가 becomes the empty key, which must not be found. A cut or lengthened key
            // may happen to be another row, which is why the expected answer is computed by rowOf
            // and not fixed as kKoNoRow.
            for (const std::string& key : {row.substr(0, row.size() - 2), row + J(KoText("다")),
                                           row + std::string(1, '\0'), row + std::string(t.width, 'A')}) {
                ASSERT_EQ(KoFindMorpheme(key, t.which), rowOf(key, t.rows, t.count, t.width)) << int{t.which} << " " << i;
            }
        }
    }
    KoString stem, particle;
    // A contraction is looked up as a whole word and gives back the full forms of both parts: 난
    // becomes 나 with 는, and 걸로 becomes 것 with 으로.
    EXPECT_NE(KoFindContraction(J(KoText("난")), &stem, &particle), kKoNoRow);
    EXPECT_EQ(stem, J(KoText("나")));
    EXPECT_EQ(particle, J(KoText("는")));
    EXPECT_NE(KoFindContraction(J(KoText("걸로")), &stem, &particle), kKoNoRow);
    EXPECT_EQ(stem, J(KoText("것")));
    EXPECT_EQ(particle, J(KoText("으로")));
    EXPECT_EQ(KoFindContraction(J(KoText("학교")), &stem, &particle), kKoNoRow);
    for (uint16_t i = 0; i < kKoContractionRows; ++i) {
        // Both outputs may be null when only the row number is wanted.
        ASSERT_EQ(KoFindContraction(reinterpret_cast<const char*>(kKoContractions[i].word), nullptr, nullptr), i);
    }
}

TEST(KoTablesTest, TagClassesFilterItems) {
    KoInfo list{};
    list.count = 3;
    list.items[0].tagNumber = 5;   // VIV
    list.items[1].tagNumber = 1;   // NN
    list.items[2].tagNumber = 13;  // AJ_RBJ
    // The second argument is either one item index or kKoAllItems, and the third is a class
    // number. Class 4 holds tag 1 but not tag 5, so the search over the whole list passes item 0
    // and stops at item 1, while a search limited to item 0 finds nothing.
    EXPECT_EQ(KoFindTagged(list, kKoAllItems, 4), &list.items[1]);
    EXPECT_EQ(KoFindTagged(list, 0, 4), nullptr) << "item 0 only";
    EXPECT_EQ(KoFindTagged(list, kKoAllItems, 17), &list.items[2]);
    EXPECT_EQ(KoFindTagged(list, kKoAllItems, 16), &list.items[2]);
    EXPECT_EQ(KoFindTagged(list, kKoAllItems, 6), &list.items[0]);
    EXPECT_EQ(KoFindTagged(list, kKoAllItems, 0), nullptr);
    EXPECT_EQ(KoFindTagged(list, kKoAllItems, 26), nullptr);
    // 65 differs from 1 by 64, so it would pass for tag 1 if the number were reduced modulo 64,
    // for instance in a shift of a 64-bit mask. The range must be tested before the class is
    // consulted.
    list.items[1].tagNumber = 64 + 1;  // no Korean tag: in no class
    EXPECT_EQ(KoFindTagged(list, kKoAllItems, 4), nullptr);
    EXPECT_FALSE(KoInClass(64 + 1, 4));
    EXPECT_TRUE(KoInClass(1, 4));
}

TEST(KoTablesTest, CharacterTests) {
    EXPECT_TRUE(KoIsForeignLead("\x42\xC1"));   // Ａ
    EXPECT_TRUE(KoIsForeignLead("\x42\xF9"));   // ９
    EXPECT_TRUE(KoIsForeignLead("\x41\x42"));
    // CA lies between the accepted second bytes C1 and F9 and is still refused, so the test cannot
    // be a single span from one to the other. A lone first byte is refused too, because the
    // decision needs both bytes.
    EXPECT_FALSE(KoIsForeignLead("\x42\xCA"));
    EXPECT_FALSE(KoIsForeignLead(J(KoText("가"))));
    EXPECT_FALSE(KoIsForeignLead("\x42"));
    // The run is measured in bytes: two foreign characters give 4, and the count stops at the
    // first Hangul syllable.
    EXPECT_EQ(KoLeadRunLength("\x50\x41\x6C\xFE" + J(KoText("가"))), 4u);
    EXPECT_EQ(KoLeadRunLength(J(KoText("가"))), 0u);
    EXPECT_TRUE(KoIsTopicParticle(J(KoText("는"))));
    EXPECT_TRUE(KoIsTopicParticle(J(KoText("도"))));
    EXPECT_TRUE(KoIsTopicParticle(J(KoText("만"))));
    EXPECT_TRUE(KoIsTopicParticle(J(KoText("은"))));
    // The whole string has to be one topic particle. 만 and 은 each qualify, but the two together do
    // not.
    EXPECT_FALSE(KoIsTopicParticle(J(KoText("만은"))));
    size_t length = 0;
    // The test begins at byte 2, after 집. What follows is 에서부터, eight bytes, yet the reported
    // length is 4, that of 에서, so a caller must not take the length as reaching the end of the
    // word. A plain 에, as in the next check, is not accepted.
    EXPECT_TRUE(KoIsLocativeParticle(J(KoText("집에서부터")), 2, &length));
    EXPECT_EQ(length, 4u) << "the first particle of the list that begins the string";
    EXPECT_FALSE(KoIsLocativeParticle(J(KoText("집에")), 2));
    struct Case {
        KoLiteral text;
        bool copula{};
    };
    // The pairs 기 and 기에, and 지요 and 지만, show that the ending is judged as a whole: sharing a
    // first syllable with an accepted ending is not enough.
    const Case cases[] = {{KoText("거든"), true}, {KoText("고"), true},  {KoText("기"), false},
                          {KoText("기에"), true}, {KoText("냐"), true},  {KoText("더라"), true},
                          {KoText("라도"), true}, {KoText("다"), true},  {KoText("지요"), true},
                          {KoText("지만"), false}, {KoText("면"), false}};
    for (const Case& c : cases) EXPECT_EQ(KoIsCopulaEnding(c.text), c.copula) << c.text.length;
}

// ---- Splitting rules ------------------------------------------------------------------

TEST(KoSplitTest, ParticlesFitTheirStems) {
    struct Case {
        KoLiteral word;
        size_t at{};
        bool particle{};
    };
    // The form of a particle depends on how the syllable before it ends. 로 fits the open syllable
    // of 학교, while 집, which ends in a consonant, needs 으로; 이 and 가, and 을 and 를, divide in the
    // same manner. Pronouns have cases of their own: 가 is refused after 나 and accepted after 내. In
    // the last row the split stands at the end of the word, so no particle is left and the answer
    // is no.
    const Case cases[] = {
        {KoText("학교로"), 4, true},   {KoText("집으로"), 2, true},  {KoText("집로"), 2, false},
        {KoText("나가"), 2, false},    {KoText("내가"), 2, true},    {KoText("학교에서"), 4, true},
        {KoText("학교서"), 4, true},   {KoText("친구한테"), 4, true}, {KoText("선생님께"), 6, true},
        {KoText("책이"), 2, true},     {KoText("학교이"), 4, false}, {KoText("학교를"), 4, true},
        {KoText("책를"), 2, false},    {KoText("제게"), 2, true},    {KoText("학교"), 4, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KoParticleAt(c.word, c.at), c.particle) << "case " << (&c - cases);
    }
    KoString key;
    // The key handed back is a standard form and not the written text: 로 is reported as 으로 and 한테
    // as 에게. The particle table has no row for 로 alone, so a search with the written form would
    // fail.
    ASSERT_TRUE(KoParticleAt(J(KoText("학교로")), 4, &key));
    EXPECT_EQ(key, J(KoText("으로"))) << "the key after any stem not ending in 으";
    ASSERT_TRUE(KoParticleAt(J(KoText("친구한테")), 4, &key));
    EXPECT_EQ(key, J(KoText("에게")));
}

TEST(KoSplitTest, FinalEndingsBeginInsideTheStem) {
    struct Case {
        KoLiteral word;
        size_t at{};
        KoString stem, ending;
    };
    // The position marks where the written ending starts, but the ending may reach back into the
    // syllable before it. For 봐서 at 2 the syllable 봐 is opened into 보 and a bare ㅏ, which goes in
    // front of 서. For 가서 the vowel of the ending has merged with that of the stem and is put back.
    // For 간 the position is the end of the word, and the whole ending comes out of the last
    // syllable.
    const Case cases[] = {
        {KoText("간"), 2, J(KoText("가")), Bare(kKoBareN)},
        {KoText("봐서"), 2, J(KoText("보")), Bare(KoBareVowel(ko::kVowA), J(KoText("서")))},
        {KoText("가서"), 2, J(KoText("가")), Bare(KoBareVowel(ko::kVowA), J(KoText("서")))},
        {KoText("해서"), 2, J(KoText("하")), Bare(KoBareVowel(ko::kVowAE), J(KoText("서")))},
        {KoText("갈"), 2, J(KoText("가")), Bare(kKoBareL)},
        {KoText("먹고"), 2, J(KoText("먹")), J(KoText("고"))},
        {KoText("없이"), 2, J(KoText("없")), J(KoText("이"))},
    };
    for (const Case& c : cases) {
        KoSplit out[kKoMaxSplits];
        const size_t n = KoSplitFinalEnding(c.word, c.at, out);
        bool seen = false;
        // One written form can have several readings, so the expected pair only has to be among
        // the results. The checks after the loop fix the order for two words.
        for (size_t i = 0; i < n; ++i) seen = seen || (out[i].stem == c.stem && out[i].ending == c.ending);
        EXPECT_TRUE(seen) << "case " << (&c - cases) << " gave " << n;
    }
    KoSplit out[kKoMaxSplits];
    // The restored stem comes before the stem as written, and both are kept because the spelling
    // alone does not decide between them.
    ASSERT_EQ(KoSplitFinalEnding(J(KoText("켜서")), 2, out), 2u) << "켜 restored to 키 and kept";
    EXPECT_EQ(out[0].stem, J(KoText("키")));
    EXPECT_EQ(out[1].stem, J(KoText("켜")));
    ASSERT_EQ(KoSplitFinalEnding(J(KoText("갈")), 2, out), 2u);
    EXPECT_EQ(out[1].stem, J(KoText("갈")));
}

TEST(KoSplitTest, PreFinalEndingsPeelOff) {
    struct Case {
        KoLiteral stem;
        KoString main, surface, normalised;
        KoString second = {}, secondSurface = {}, secondNormalised = {};
    };
    const KoString eot = J(KoText("었"));
    // The surface is the part as it stands in the word, and the normalised form is its full
    // spelling, so 봤 gives 보 with a bare ㅏㅆ that is normalised to 었. 마셨 has two readings, 마 with
    // 시었 and 마시 with 었, and 죽겠 is also kept undivided. 앉으시 loses its linking 으, which appears in
    // neither the stem nor the surface. 있 ends in ㅆ but is not taken apart, and a stem without any
    // such ending comes back unchanged with two empty strings.
    const Case cases[] = {
        {KoText("먹었겠"), J(KoText("먹")), J(KoText("었겠")), J(KoText("었겠"))},
        {KoText("모았"), J(KoText("모으")), Bare(kKoBareSS), eot},
        {KoText("하였"), J(KoText("하")), Bare(kKoBareEOSS), eot},
        {KoText("마셨"), J(KoText("마")), J(KoText("셨")), J(KoText("시었")), J(KoText("마시")), eot, eot},
        {KoText("했"), J(KoText("하")), Bare(kKoBareSS), eot},
        {KoText("켰"), J(KoText("키")), Bare(kKoBareEOSS), eot, J(KoText("켜")), Bare(kKoBareSS), eot},
        {KoText("하얬"), J(KoText("하얗")), Bare(kKoBareSS), eot},
        {KoText("봤"), J(KoText("보")), Bare(kKoBareASS), eot},
        {KoText("앉으시"), J(KoText("앉")), J(KoText("시")), J(KoText("시"))},
        {KoText("잡았"), J(KoText("잡")), J(KoText("았")), eot},
        {KoText("죽겠"), J(KoText("죽")), J(KoText("겠")), J(KoText("겠")), J(KoText("죽겠")), {}, {}},
        {KoText("먹"), J(KoText("먹")), {}, {}},
        {KoText("있"), J(KoText("있")), {}, {}},
    };
    for (const Case& c : cases) {
        KoPreFinal out[kKoMaxPreFinals];
        const size_t n = KoPreFinalEndings(c.stem, out);
        const size_t at = &c - cases;
        // An empty second stem in the table means that a single reading is expected. The count is
        // asserted before out[1] is looked at, since entries beyond the count are not results.
        ASSERT_EQ(n, c.second.empty() ? 1u : 2u) << "case " << at;
        EXPECT_EQ(out[0].stem, c.main) << "case " << at;
        EXPECT_EQ(out[0].surface, c.surface) << "case " << at;
        EXPECT_EQ(out[0].normalised, c.normalised) << "case " << at;
        if (n == 2) {
            EXPECT_EQ(out[1].stem, c.second) << "case " << at;
            EXPECT_EQ(out[1].surface, c.secondSurface) << "case " << at;
            EXPECT_EQ(out[1].normalised, c.secondNormalised) << "case " << at;
        }
    }
}

TEST(KoSplitTest, DerivedStemsAndAuxiliaries) {
    KoString base, suffix;
    // The ending that follows the stem is passed along because it can rule a suffix out, and the
    // number after it is a level that limits which suffixes are considered.
    ASSERT_TRUE(KoSplitDerivedStem(J(KoText("공부하")), J(KoText("고")), 3, &base, &suffix));
    EXPECT_EQ(base, J(KoText("공부")));
    EXPECT_EQ(suffix, J(KoText("하")));
    ASSERT_TRUE(KoSplitDerivedStem(J(KoText("사랑스럽")), J(KoText("고")), 3, &base, &suffix));
    EXPECT_EQ(suffix, J(KoText("스럽")));
    // The same stem 학생이 is refused before 는 and accepted before 고, so only the ending decides
    // here. 고 is also among the endings KoIsCopulaEnding accepts.
    EXPECT_FALSE(KoSplitDerivedStem(J(KoText("학생이")), J(KoText("는")), 3, &base, &suffix))
        << "이 before a verb-only ending is no copula";
    EXPECT_TRUE(KoSplitDerivedStem(J(KoText("학생이")), J(KoText("고")), 3, &base, &suffix));
    EXPECT_FALSE(KoSplitDerivedStem(J(KoText("정답")), J(KoText("고")), 1, &base, &suffix)) << "답 not at level 1";

    struct Case {
        KoLiteral stem;
        KoString main, connective, auxiliary;
    };
    // A split needs three parts: main stem, connective ending and auxiliary. The connective may be
    // hidden in the stem's last syllable, as in 해주, where 해 is opened into 하 and a bare ㅐ. The
    // main stem is given as written, so 아는척하 yields 아 and not 알; putting back a lost ㄹ is a matter
    // for the stem checks, which turn 사 before 니 into 살.
    const Case cases[] = {
        {KoText("먹어보"), J(KoText("먹")), J(KoText("어")), J(KoText("보"))},
        {KoText("아는척하"), J(KoText("아")), J(KoText("는")), J(KoText("척하"))},
        {KoText("간듯싶"), J(KoText("가")), Bare(kKoBareN), J(KoText("듯싶"))},
        {KoText("해주"), J(KoText("하")), Bare(KoBareVowel(ko::kVowAE)), J(KoText("주"))},
        {KoText("먹어버리"), J(KoText("먹")), J(KoText("어")), J(KoText("버리"))},
    };
    for (const Case& c : cases) {
        KoAuxiliarySplit out;
        ASSERT_TRUE(KoSplitAuxiliary(c.stem, &out)) << "case " << (&c - cases);
        EXPECT_EQ(out.main, c.main) << "case " << (&c - cases);
        EXPECT_EQ(out.connective, c.connective) << "case " << (&c - cases);
        EXPECT_EQ(out.auxiliary, c.auxiliary) << "case " << (&c - cases);
    }
    KoAuxiliarySplit out;
    // 보 is an auxiliary, but 먹 carries no connective in front of it, and in the next check there
    // is nothing before it at all. Both must fail, or ordinary stems ending in 보 would be cut.
    EXPECT_FALSE(KoSplitAuxiliary(J(KoText("먹보")), &out)) << "no connective before the auxiliary";
    EXPECT_FALSE(KoSplitAuxiliary(J(KoText("보")), &out));
}

TEST(KoSplitTest, EndingsGetTheirWrittenForm) {
    struct Case {
        KoString in, out;
    };
    // Variants of an ending that depend on the stem are brought to one spelling: a bare ㄴ becomes
    // 은, a bare ㅂ before 니다 becomes 습니다, and a bare ㅐ before 서 becomes 어서. A bare ㅏ becomes 아 and
    // is not turned into 어. A bare ㅆ stays as it is here, although KoPreFinalEndings gives 었 as
    // its normalised form. An empty ending stays empty.
    const Case cases[] = {
        {J(KoText("여")), J(KoText("어"))},
        {Bare(KoBareVowel(ko::kVowA), J(KoText("서"))), J(KoText("아서"))},
        {Bare(kKoBareEOSS), J(KoText("었"))},
        {Bare(KoBareVowel(ko::kVowAE), J(KoText("서"))), J(KoText("어서"))},
        {Bare(kKoBareN), J(KoText("은"))},
        {Bare(kKoBareB, J(KoText("니다"))), J(KoText("습니다"))},
        {Bare(kKoBareL), J(KoText("을"))},
        {Bare(kKoBareSS), Bare(kKoBareSS)},
        {J(KoText("거라")), J(KoText("어라"))},
        {J(KoText("고")), J(KoText("고"))},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // The function changes its argument in place, so it works on a copy of the table's
        // constant entry.
        KoString e = c.in;
        KoNormaliseVowel(e);
        EXPECT_EQ(e, c.out) << "case " << (&c - cases);
    }
}

// ---- A small Korean dictionary ------------------------------------------------------

struct KoWord {
    KoLiteral word;
    const char* tag{};
};

// Every tag the fixture uses gets a class record and a paradigm.
GrammarRecipe KoreanGrammar(const std::vector<KoWord>& words) {
    GrammarRecipe r;
    r.layout.languageIndex = lang::kKorean;
    std::vector<std::string> tags;
    // Collects the distinct tags in the order of their first appearance, so that a tag used by
    // many words is defined once.
    for (const KoWord& w : words) {
        if (std::find(tags.begin(), tags.end(), w.tag) == tags.end()) tags.push_back(w.tag);
    }
    for (const std::string& t : tags) {
        // The class is named c plus the tag and the paradigm p plus the tag, so NN gives cNN and
        // pNN. The word references further down build the same p name, and the two spellings have
        // to stay in step.
        r.classes.push_back(GrammarClass{"c" + t, t, 1});
        r.paradigms.push_back(GrammarParadigm{"p" + t, "c" + t, {{{0}}}});
    }
    // Grouping by key turns several entries with the same spelling into one dictionary word with
    // several references. The ordered map also delivers each key once and in ascending order.
    std::map<std::string, std::vector<GrammarReference>> refs;
    for (const KoWord& w : words) refs[NibbleKey(KoString(w.word.view()))].push_back({"p" + std::string(w.tag)});
    for (auto& [key, list] : refs) r.words.push_back(GrammarWord{key, list});
    return r;
}

// The tests depend on what is in this list and on what is not. 감 and 감도 overlap so that one word
// has two analyses. Stems such as 곱, 돕, 흐르, 이르, 듣, 낫 and 파랗 carry the tags of their irregular
// classes, which the restorations need. 생각 and 사랑 have a tag that lets 하 follow, whereas 학교 is a
// plain noun. 밝 is absent, and several tests need it to stay unknown.
const std::vector<KoWord> kWords = {
    {KoText("학교"), "NN"},     {KoText("집"), "NN"},       {KoText("책"), "NN"},        {KoText("감"), "NN"},
    {KoText("감도"), "NN"},     {KoText("친구"), "NN"},     {KoText("나"), "PP"},        {KoText("공부"), "DIV"},
    {KoText("생각"), "DTV"},    {KoText("곱"), "AJ_RBJ"},   {KoText("돕"), "VT_RBV"},    {KoText("흐르"), "VI_RLV"},
    {KoText("이르"), "VI_RRV"}, {KoText("듣"), "VT_RDV"},   {KoText("낫"), "VI_RSV"},    {KoText("쓰"), "VTV"},
    {KoText("살"), "VIV"},      {KoText("파랗"), "AJ_RHJ"}, {KoText("먹"), "VTV"},       {KoText("가"), "VIV"},
    {KoText("보"), "VTV"},      {KoText("알"), "VTV"},      {KoText("하"), "VTV"},       {KoText("사랑"), "DTV"},
    {KoText("빨리"), "AVA"},    {KoText("마시"), "VTV"},    {KoText("학생"), "NN"},      {KoText("가방"), "NN"},
    {KoText("똠방"), "NN"},  // 똠 is one of the syllables the host code lacks
};

class KoAnalysisTest : public AnaTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the session used below belongs to the base fixture.
        // The dictionary is opened next, since the context takes the value of dict_ at the moment
        // it is built.
        AnaTest::SetUp();
        dict_ = OpenGrammar("ko.dic", KoreanGrammar(kWords));
        ctx_ = KoContext{&Session(), dict_, kKoLevelLookup, 0};
    }
    KoString FirstForm(KoLiteral word, uint16_t* tag = nullptr, uint16_t* kind = nullptr) {
        // Only NLP_RC_OK counts as success, so a word answered with kKoFixedForm, as Hanja leads
        // are, also comes back as "none". In that case the two output arguments keep their old
        // values. The records stay in state_, where HasForm can search them afterwards.
        const uint16_t status = KoAnalyseWord(Session(), dict_, kKoModeRecords, kKoLevelLookup, word.bytes,
                                              word.length, state_);
        if (status != NLP_RC_OK || state_.count == 0) return "none";
        if (tag != nullptr) *tag = state_.results[0].tagNumber;
        if (kind != nullptr) *kind = state_.results[0].kind;
        return reinterpret_cast<const char*>(state_.results[0].form);
    }
    bool HasForm(const KoString& form) const {
        // Looks through the records of the latest KoAnalyseWord call, so the word has to be
        // analysed first.
        for (uint16_t i = 0; i < state_.count; ++i) {
            if (form == reinterpret_cast<const char*>(state_.results[i].form)) return true;
        }
        return false;
    }
    uint8_t dict_ = 0;
    KoContext ctx_{};
    // One object serves all calls within a test. Each analysis replaces the previous records, so
    // whatever is needed from one call must be read before the next.
    KoAnalysisState state_{};
};

TEST_F(KoAnalysisTest, StemChecksRestoreIrregularStems) {
    struct Case {
        KoLiteral stem;
        KoString ending;
        KoString form;  // empty: no analysis
        KoString first = {};
    };
    // The stems come in the shape the splitting rules give them, with the sound change still in
    // place. 고운 splits into 고우 and a bare ㄴ, and the check turns 우 back into the ㅂ of 곱; 도와 gives
    // 도오 with a bare ㅏ and leads to 돕. The ending matters as well: 공부하 is accepted before 고 but
    // not before 아. 학교 before 고 fails because a noun takes no verb ending. The last column is the
    // suffix split from a derived stem, here 하.
    const Case cases[] = {
        {KoText("공부하"), J(KoText("고")), J(KoText("공부")), J(KoText("하"))},
        {KoText("공부하"), J(KoText("아")), {}},
        {KoText("고우"), Bare(kKoBareN), J(KoText("곱"))},
        {KoText("도오"), Bare(KoBareVowel(ko::kVowA)), J(KoText("돕"))},
        {KoText("흘러"), Bare(KoBareVowel(ko::kVowEO)), J(KoText("흐르"))},
        {KoText("이르러"), Bare(KoBareVowel(ko::kVowEO)), J(KoText("이르"))},
        {KoText("들"), J(KoText("어")), J(KoText("듣"))},
        {KoText("나"), J(KoText("아")), J(KoText("낫"))},
        {KoText("써"), Bare(KoBareVowel(ko::kVowEO)), J(KoText("쓰"))},
        {KoText("사"), J(KoText("니")), J(KoText("살"))},
        {KoText("파래"), Bare(KoBareVowel(ko::kVowAE)), J(KoText("파랗"))},
        {KoText("먹"), J(KoText("고")), J(KoText("먹"))},
        {KoText("먹"), J(KoText("는")), J(KoText("먹"))},
        {KoText("학교"), J(KoText("고")), {}},
    };
    for (const Case& c : cases) {
        KoAnalysis out[kKoMaxAnalyses];
        const size_t n = KoAnalyseEnding(ctx_, c.stem, c.ending, out);
        const size_t at = &c - cases;
        if (c.form.empty()) {
            EXPECT_EQ(n, 0u) << "case " << at;
            continue;
        }
        ASSERT_GE(n, 1u) << "case " << at;
        // Only the first analysis is compared, so the expected reading has to come first when
        // there are several.
        EXPECT_EQ(out[0].form, c.form) << "case " << at;
        EXPECT_EQ(out[0].first, c.first) << "case " << at;
    }
    KoAnalysis out[kKoMaxAnalyses];
    ASSERT_EQ(KoAnalyseEnding(ctx_, J(KoText("고우")), Bare(kKoBareN), out), 1u);
    EXPECT_EQ(TagText(out[0].tag), "AJ_RBJ") << "the restoration carries its entry";
    ASSERT_EQ(KoAnalyseEnding(ctx_, J(KoText("먹")), J(KoText("고")), out), 1u);
    EXPECT_EQ(out[0].partOfSpeech, kKoNoPartOfSpeech) << "a regular stem has no irregular item";
}

TEST_F(KoAnalysisTest, LookupsAndFallbacks) {
    // The particle is returned apart from the answer, and an adverb is reported through its own
    // flag while the answer stays 0. A caller that tests the answer alone would miss 빨리.
    KoStemHit hit = KoLookupStem(ctx_, J(KoText("학교들")));
    EXPECT_EQ(hit.answer, 2);
    EXPECT_EQ(hit.particle, J(KoText("들")));
    hit = KoLookupStem(ctx_, J(KoText("빨리")));
    EXPECT_EQ(hit.answer, 0);
    EXPECT_TRUE(hit.adverb);
    hit = KoLookupStem(ctx_, J(KoText("새집")));
    EXPECT_EQ(hit.answer, 1) << "a determiner before a noun";
    // Six bytes cover 학교가, which does not divide into dictionary nouns, while eight cover 학교가방,
    // which divides into 학교 and 가방. With 0 no length is prescribed.
    EXPECT_TRUE(KoSplitCompound(ctx_, J(KoText("학교가방")), 0));
    EXPECT_FALSE(KoSplitCompound(ctx_, J(KoText("학교가방")), 6));
    EXPECT_TRUE(KoSplitCompound(ctx_, J(KoText("학교가방에")), -8)) << "a negative split by its absolute value";
    KoHaHit ha;
    // In 생각컨대 the 하 has shrunk into the strong consonant of 컨, so the full form is 생각하 with 건대. In
    // 사랑스런 the syllable 런 stands for 럽 with 은. The noun must be one that takes 하, which is why 학교
    // with the same tail is refused.
    ASSERT_TRUE(KoHaContraction(ctx_, J(KoText("생각컨대")), &ha));
    EXPECT_EQ(ha.form, J(KoText("생각하")));
    EXPECT_EQ(ha.restored, J(KoText("건대")));
    ASSERT_TRUE(KoHaContraction(ctx_, J(KoText("사랑스런")), &ha));
    EXPECT_EQ(ha.form, J(KoText("사랑스럽")));
    EXPECT_EQ(ha.restored, J(KoText("은")));
    EXPECT_FALSE(KoHaContraction(ctx_, J(KoText("학교컨대")), &ha));
    KoAnalysis out[kKoMaxAnalyses];
    // The prefix is removed only for the lookup of 먹; the form handed back still contains 안.
    ASSERT_EQ(KoNegativePrefix(ctx_, J(KoText("안먹")), J(KoText("고")), out), 1u);
    EXPECT_EQ(out[0].form, J(KoText("안먹")));
}

TEST_F(KoAnalysisTest, WordsAnalyse) {
    struct Case {
        KoLiteral word;
        KoString form;
        uint16_t tag{};
    };
    // These words need several rules in a row. For 먹어보았다 the final ending 다 comes off first, then
    // the past 았, and the remaining 먹어보 divides into 먹, 어 and the auxiliary 보, which leaves the
    // dictionary stem 먹. 학굔 and 학굘 hide the particles 는 and 를 in their last syllable, so 학교
    // appears only once that syllable has been opened.
    const Case cases[] = {
        {KoText("학교로"), J(KoText("학교")), 1},      {KoText("집으로"), J(KoText("집")), 1},
        {KoText("학교에서"), J(KoText("학교")), 1},    {KoText("먹었겠다"), J(KoText("먹")), kKoTagRestored},
        {KoText("마셨다"), J(KoText("마시")), kKoTagRestored}, {KoText("도와"), J(KoText("돕")), kKoTagRestored},
        {KoText("고운"), J(KoText("곱")), kKoTagRestored}, {KoText("흘러서"), J(KoText("흐르")), kKoTagRestored},
        {KoText("파래서"), J(KoText("파랗")), kKoTagRestored}, {KoText("먹어보았다"), J(KoText("먹")), kKoTagRestored},
        {KoText("학굔"), J(KoText("학교")), 1},        {KoText("학굘"), J(KoText("학교")), 1},
        {KoText("생각컨대"), J(KoText("생각하")), kKoTagRestored},
        {KoText("사랑스런"), J(KoText("사랑스럽")), kKoTagRestored},
        {KoText("공부하고"), J(KoText("공부")), 1},    {KoText("학생이다"), J(KoText("학생")), 1},
    };
    for (const Case& c : cases) {
        uint16_t tag = 0;
        const KoString form = FirstForm(c.word, &tag);
        const size_t at = &c - cases;
        EXPECT_TRUE(HasForm(c.form)) << "case " << at << " first " << form.size();
        // Tag numbers from kKoTagAsIs upwards count as guesses. Once one has been seen, a later
        // record with a lower number breaks the order, in which analyses from the dictionary come
        // first.
        bool seenUnknown = false;
        for (uint16_t i = 0; i < state_.count; ++i) {
            const bool unknown = state_.results[i].tagNumber >= kKoTagAsIs;
            EXPECT_FALSE(seenUnknown && !unknown) << "case " << at << ": a guess before a dictionary analysis";
            seenUnknown = seenUnknown || unknown;
            // The stored length is in bytes and leaves out the terminating NUL, so the two ways of
            // reading a form must agree.
            EXPECT_EQ(state_.results[i].formLength,
                      std::strlen(reinterpret_cast<const char*>(state_.results[i].form)));
        }
    }
    // 고 is a valid ending, but with an unknown stem the word gets no record at all.
    EXPECT_EQ(FirstForm(KoText("밝고")), "none");
}

TEST_F(KoAnalysisTest, WholeWordAndStemWithParticleAreBothKept) {
    uint16_t tag = 0, kind = 0;
    // The noun 감도 and the noun 감 with the particle 도 are spelled alike, and finding the first must
    // not suppress the second.
    EXPECT_EQ(FirstForm(KoText("감도"), &tag, &kind), J(KoText("감도"))) << "the longer form first";
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(tag, 1);
    EXPECT_TRUE(HasForm(J(KoText("감"))));
    EXPECT_EQ(state_.handle, dict_);
    EXPECT_EQ(state_.results[1].kind, 4);
    EXPECT_EQ(TagText(state_.results[1].tagText), "NN");

    const KoLiteral school = KoText("학교로");
    // This mode only asks whether the word can be analysed, and the status is the whole answer: OK
    // for yes, NOT_FOUND for no.
    EXPECT_EQ(KoAnalyseWord(Session(), dict_, kKoModeAny, kKoLevelLookup, school.bytes, school.length, state_),
              NLP_RC_OK);
    EXPECT_EQ(state_.count, 0) << "the question writes no record";
    const KoLiteral unknown = KoText("밝고");
    EXPECT_EQ(KoAnalyseWord(Session(), dict_, kKoModeAny, kKoLevelLookup, unknown.bytes, unknown.length, state_),
              NLP_RC_NOT_FOUND);
}

// The question (mode 2) answers yes exactly when the analysis finds a
// record, whichever rule finds it: a particle, an ending, the whole word, a
// compound split, the 하-contraction, the retry with 는 or 를, a negative
// prefix (which the question tries last), a Latin or Hanja lead. It
// writes no record.
TEST_F(KoAnalysisTest, TheQuestionAnswersAsTheAnalysesDo) {
    // The leads are two foreign characters each, followed by Hangul. The negative cases pair a
    // known part with an unknown one: neither the noun 학교 nor the prefix 안 may make the unknown 밝고
    // pass.
    const std::string latin = "\x42\xC1\x42\xC2" + J(KoText("는"));
    const std::string hanja = "\x50\x41\x51\x42" + J(KoText("학교"));
    const struct {
        std::string word;
        bool known;
    } cases[] = {
        {J(KoText("학교로")), true},   {J(KoText("먹었겠다")), true}, {J(KoText("빨리")), true},
        {J(KoText("학교가방")), true}, {J(KoText("안먹고")), true},   {J(KoText("못먹어")), true},
        {J(KoText("학굔")), true},     {J(KoText("생각컨대")), true}, {J(KoText("학생이다")), true},
        {J(KoText("먹어보았다")), true}, {latin, true},             {hanja, true},
        {J(KoText("밝고")), false},    {J(KoText("학교밝고")), false}, {J(KoText("안밝고")), false},
    };
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.word.data());
        const uint32_t length = static_cast<uint32_t>(c.word.size());
        const uint16_t analysed = KoAnalyseWord(Session(), dict_, kKoModeRecords, kKoLevelLookup, bytes, length, state_);
        // Saved before the second call, because that call uses the same state_ and sets its count
        // back to zero.
        const bool records = state_.count > 0;
        EXPECT_EQ(records, c.known) << "case " << &c - cases;
        // The analysis has two successful statuses, NLP_RC_OK and the kKoFixedForm that a Hanja
        // lead gets. The question does not make this difference and answers NLP_RC_OK for both.
        EXPECT_EQ(analysed == NLP_RC_OK || analysed == kKoFixedForm, records) << "case " << &c - cases;
        EXPECT_EQ(KoAnalyseWord(Session(), dict_, kKoModeAny, kKoLevelLookup, bytes, length, state_),
                  records ? NLP_RC_OK : NLP_RC_NOT_FOUND)
            << "case " << &c - cases;
        EXPECT_EQ(state_.count, 0) << "case " << &c - cases << ": the question writes no record";
    }
}

TEST_F(KoAnalysisTest, LatinAndHanjaLeads) {
    const std::string latin = "\x42\xC1\x42\xC2" + J(KoText("는"));  // ＡＢ는
    ASSERT_EQ(KoAnalyseWord(Session(), dict_, kKoModeRecords, kKoLevelLookup,
                            reinterpret_cast<const uint8_t*>(latin.data()), latin.size(), state_),
              NLP_RC_OK);
    ASSERT_EQ(state_.count, 1);
    // When only a particle follows, the Latin part itself is the form. When a noun follows, as in
    // the next word, the kind is another one and the Latin part goes into the lead field.
    EXPECT_EQ(state_.results[0].kind, 61);
    EXPECT_EQ(state_.results[0].tagNumber, kKoTagLatin);
    EXPECT_STREQ(reinterpret_cast<const char*>(state_.results[0].form), "\x42\xC1\x42\xC2");
    const std::string noun = "\x42\xC1" + J(KoText("학교"));
    ASSERT_EQ(KoAnalyseWord(Session(), dict_, kKoModeRecords, kKoLevelLookup,
                            reinterpret_cast<const uint8_t*>(noun.data()), noun.size(), state_),
              NLP_RC_OK);
    EXPECT_EQ(state_.results[0].kind, 62);
    EXPECT_STREQ(reinterpret_cast<const char*>(state_.results[0].lead), "\x42\xC1");
    // A Latin part longer than its field is cut.
    std::string longLatin;
    // Fifteen letters make 30 bytes, but the lead holds 20, which is ten whole two-byte
    // characters, so the cut does not split a pair.
    for (int i = 0; i < 15; ++i) longLatin += "\x42\xC1";
    longLatin += J(KoText("학교"));
    ASSERT_EQ(KoAnalyseWord(Session(), dict_, kKoModeRecords, kKoLevelLookup,
                            reinterpret_cast<const uint8_t*>(longLatin.data()), longLatin.size(), state_),
              NLP_RC_OK);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(state_.results[0].lead)), 20u);
    const std::string hanja = "\x50\x41\x51\x42" + J(KoText("학교"));
    // A Hanja lead is answered with its own success status, so a caller that compares with
    // NLP_RC_OK alone would take it for a failure. The form is the Hanja part without the 학교 that
    // follows.
    ASSERT_EQ(KoAnalyseWord(Session(), dict_, kKoModeRecords, kKoLevelLookup,
                            reinterpret_cast<const uint8_t*>(hanja.data()), hanja.size(), state_),
              kKoFixedForm);
    EXPECT_EQ(state_.results[0].tagNumber, kKoTagHanja);
    EXPECT_EQ(state_.results[0].kind, 71);
    EXPECT_STREQ(reinterpret_cast<const char*>(state_.results[0].form), "\x50\x41\x51\x42");
}

// Code 17 in a session of code page 933: the analyses formatted as the CJK
// road's records, forms in the caller's code page.
TEST_F(KoAnalysisTest, LookupRequestsAnalyseKoreanWords) {
    // In mixed host text, double-byte characters stand between a shift-out (0E) and a shift-in
    // (0F) byte. 학교로 therefore travels as eight bytes, six of them text.
    auto host = [](KoLiteral w) { return "\x0E" + J(w) + "\x0F"; };
    Words w({host(KoText("학교로"))});
    NlpRequest request = Request(NLP_FN_LOOKUP, w, {dict_});
    request.codePage = 933;
    ASSERT_EQ(Submit(request), NLP_RC_OK);
    const AnalysisResult r = ReadAnalysisResult(output_.data(), request.outputUsed);
    ASSERT_GE(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].tag, "NN");
    EXPECT_EQ(r.records[0].reserved, 1);
    ASSERT_EQ(r.records[0].forms.size(), 1u);
    // The form is searched for the bare syllables and not compared as a whole, since host text may
    // carry shift bytes around them, as the 1364 forms in the next test do.
    EXPECT_NE(r.records[0].forms[0].find(J(KoText("학교"))), std::string::npos);

    Words unknown({host(KoText("밝고"))});
    request = Request(NLP_FN_LOOKUP, unknown, {dict_});
    request.codePage = 933;
    EXPECT_EQ(Submit(request), NLP_RC_NOT_FOUND);
}

// The same through the other Korean code pages, EUC-KR (949, 944), the
// extended host code (1364, whose pairs are the internal code), the Windows
// code (1363) and UCS-2, converted on the way in and back on the way out.
// 1364, 1363 and UCS-2 have the syllables 933 lacks (똠); UCS-2 ASCII takes
// its full-width form.
TEST_F(KoAnalysisTest, OtherKoreanCodePagesReachTheAnalyser) {
    struct Case {
        uint16_t codePage{};
        std::string word, form, tag = "NN";
        std::string echo = {};  // the word as the answer gives it back, when it differs
    };
    // Takes an explicit length because UCS-2 text holds zero bytes; built from the pointer alone,
    // the string for AB는 would end before its first character.
    const auto ucs2 = [](const char* bytes, size_t n) { return std::string(bytes, n); };
    // Each word is spelled in the caller's code page, and the form must come back in the same one.
    // In 1364 the form is again enclosed in shift bytes. AB는 goes in with U+0041 and U+0042 and
    // comes back with U+FF21 and U+FF22, so it needs its own echo. Its tag is empty because the
    // Latin part is not a dictionary word.
    const Case cases[] = {
        {949, "\xC7\xD0\xB1\xB3\xB7\xCE", "\xC7\xD0\xB1\xB3"},  // 학교로, 학교
        {944, "\xC7\xD0\xB1\xB3\xB7\xCE", "\xC7\xD0\xB1\xB3"},
        {1364, "\x0E\x99\xB1\xA4\x77\xB7\xA1\x0F", "\x0E\x99\xB1\xA4\x77\x0F"},  // 똠방이, 똠방
        {1363, "\xC7\xD0\xB1\xB3\xB7\xCE", "\xC7\xD0\xB1\xB3"},
        {1363, "\x8C\x63\xB9\xE6\xC0\xCC", "\x8C\x63\xB9\xE6"},  // 똠방이, 똠방
        {NLP_CCSID_UCS2, ucs2("\xD5\x59\xAD\x50\xB8\x5C", 6), ucs2("\xD5\x59\xAD\x50", 4)},
        {NLP_CCSID_UCS2, ucs2("\xB6\x20\xBC\x29\xC7\x74", 6), ucs2("\xB6\x20\xBC\x29", 4)},
        {NLP_CCSID_UCS2, ucs2("\x00\x41\x00\x42\xB2\x94", 6), ucs2("\xFF\x21\xFF\x22", 4), "",
         ucs2("\xFF\x21\xFF\x22\xB2\x94", 6)},  // AB는: a Latin lead
    };
    for (const Case& c : cases) {
        Words w({c.word});
        NlpRequest request = Request(NLP_FN_LOOKUP, w, {dict_});
        request.codePage = c.codePage;
        request.languageId = 11438;
        ASSERT_EQ(Submit(request), NLP_RC_OK) << c.codePage;
        const AnalysisResult r = ReadAnalysisResult(output_.data(), request.outputUsed);
        // The answer repeats the word after its trip through the internal code and back, so this
        // also checks that the conversion loses nothing. The echo column is used only where the
        // spelling changes on the way.
        EXPECT_EQ(r.word, c.echo.empty() ? c.word : c.echo) << c.codePage;
        ASSERT_GE(r.records.size(), 1u) << c.codePage;
        EXPECT_EQ(r.records[0].tag, c.tag) << c.codePage;
        ASSERT_EQ(r.records[0].forms.size(), 1u) << c.codePage;
        EXPECT_EQ(r.records[0].forms[0], c.form) << c.codePage;
    }
    // A UCS-2 character without a Korean code stops the word, as an
    // unconvertible character stops a UCS-2 word everywhere.
    Words thai({ucs2("\xD5\x59\x0E\x01", 4)});
    NlpRequest request = Request(NLP_FN_LOOKUP, thai, {dict_});
    request.codePage = NLP_CCSID_UCS2;
    request.languageId = 11438;
    EXPECT_EQ(Submit(request), NLP_RC_PARTIAL);
    // Although the first character, 학, converts, nothing is written for the word.
    EXPECT_EQ(request.outputUsed, 0u);
    // The words of another language's dictionary keep their letter codes in
    // a Korean UCS-2 session.
    Words walk({ucs2("\0w\0a\0l\0k", 8)});
    request = Request(NLP_FN_VERIFY, walk, {sample_});
    request.verifySwitch = 1;
    request.codePage = NLP_CCSID_UCS2;
    request.languageId = 11438;
    EXPECT_EQ(Submit(request), NLP_RC_OK);
}

}  // namespace
}  // namespace nlp::test
