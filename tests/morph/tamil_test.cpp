// The Tamil engine: the conversion tables and conversions, the text
// routines and the binary search, the lexicon's load (short and damaged
// sections, memory failing), verification and analysis directly, and
// through NlpEntry: code 1 on transliterated words in code page 850 and on
// script in UCS-2, one work record shared by two dictionaries, and codes
// 17 and 5 with forms back in script. The data is FIX-TA of
// tools/tamil_writer.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict_fixture.h"
#include "morph/tamil.h"
#include "tables/tamil_tables.h"
#include "tools/tamil_writer.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

// OpenTamil puts this number into the recipe's languageIndex, so that the built dictionary is
// opened as a Tamil one and its engine section is loaded.
constexpr uint8_t kTamilIndex = 36;

// Makes code texts comparable with EXPECT_EQ. The copy ends at the first 0 code, so the argument
// has to be terminated; codes above 127 pass through as raw bytes.
std::string Str(const uint8_t* codes) { return reinterpret_cast<const char*>(codes); }
// Appends the 0 at which the conversions stop reading. Callers write Z(...).data() straight into a
// call: the temporary lives to the end of that full expression, so the pointer must not be stored
// for later.
std::vector<uint8_t> Z(std::vector<uint8_t> v) {
    v.push_back(0);
    return v;
}
// Engine letters in letter codes, through the Tamil code table.
std::vector<uint8_t> LetterCodes(const std::string& letters) {
    // Letters have codes up to 154 ('Z'), so the narrowing to a byte loses nothing for a-z, A-Z
    // and '2'. Another character would bring kTaNoCode, which the cast would turn into a
    // misleading code, so the tests pass engine letters here.
    std::vector<uint8_t> out;
    for (char c : letters) out.push_back(static_cast<uint8_t>(kTaCodeTable[static_cast<uint8_t>(c)]));
    return out;
}
// A code without a letter is shown as '#', which is no engine letter, so it cannot drop out of a
// compared text unnoticed.
std::string Letters(const uint8_t* codes) {
    std::string out;
    for (; *codes != 0; ++codes) out += kTaInverseTable[*codes] != 0 ? static_cast<char>(kTaInverseTable[*codes]) : '#';
    return out;
}
// EXPECT_TRUE is used because ASSERT_TRUE needs a function returning void. The buffer is therefore
// still read after a failed conversion; an overlong result leaves it as an empty text, as
// EmptyAndOverlongResults checks.
std::string ToTranslit(const std::string& utf8) {
    uint8_t out[kTaConvertSize];
    EXPECT_TRUE(TaScriptToTranslit(Z(TamilCodes(utf8)).data(), out)) << utf8;
    return Letters(out);
}
// The way back: letters to letter codes, these to script codes, and the script codes to UTF-8 for
// comparison with literals. The vector is cut at strlen, so the terminator is not turned into a
// character.
std::string ToScript(const std::string& letters) {
    uint8_t out[kTaConvertSize];
    EXPECT_TRUE(TaTranslitToScript(Z(LetterCodes(letters)).data(), out)) << letters;
    return TamilUtf8(std::vector<uint8_t>(out, out + std::strlen(reinterpret_cast<const char*>(out))));
}

// ---- Tables and conversions -------------------------------------------------

TEST(TamilTables, TheCodeTableAndItsInverse) {
    // Small letters take the codes 1 to 26, capitals 129 to 154, and '2' takes 66; thus 'a' is 1,
    // 'L' is 140 and 'Z' is 154. The remaining characters have to answer kTaNoCode.
    for (int c = 0; c < 256; ++c) {
        uint16_t expected = kTaNoCode;
        if (c >= 'a' && c <= 'z') expected = static_cast<uint16_t>(c - 'a' + 1);
        if (c >= 'A' && c <= 'Z') expected = static_cast<uint16_t>(c - 'A' + 129);
        if (c == '2') expected = 66;
        EXPECT_EQ(kTaCodeTable[c], expected) << c;
        // A character without a code has no place in the inverse table, so the way back is asked
        // of coded characters alone.
        if (expected != kTaNoCode) {
            EXPECT_EQ(kTaInverseTable[expected], c);
        }
    }
    // 26 small letters, 26 capitals and '2' make 53. As the loop above has already found these in
    // their places, the count proves that no other code has a letter.
    int letters = 0;
    for (int code = 0; code < 256; ++code) letters += kTaInverseTable[code] != 0;
    EXPECT_EQ(letters, 53);
}

TEST(TamilTables, UnitsAreDistinctAndTheSetsHaveTheirSizes) {
    // The sets are 0-terminated code texts, so strlen gives their size; a stray 0 inside one would
    // show as a size too small.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(kTaScriptConsonants)), 18u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(kTaScriptSigns)), 12u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(kTaScriptSingles)), 31u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(kTaLetterVowels)), 12u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(kTaLetterSeconds)), 13u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(kTaLetterConsonants)), 15u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(kTaLetterSingles)), 28u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(kTaSpecialCodes)), 3u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(kTaReplaceMark)), 6u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(kTaReplaceOther)), 7u);
    // Compares each unit with those before it, which covers every pair once. Three bytes take in
    // the terminator of a unit of one or two codes, so a bare consonant differs from the same
    // consonant with a sign. Two equal units would make the choice of letters depend on the table
    // order.
    for (size_t i = 0; i < kTaUnitPairCount; ++i) {
        EXPECT_TRUE(TaIsScriptCode(kTaUnitPairs[i].script[0])) << i;
        for (size_t k = 0; k < i; ++k) EXPECT_NE(std::memcmp(kTaUnitPairs[i].script, kTaUnitPairs[k].script, 3), 0);
    }
}

// Every unit goes to its letters and back, but NGA and NYA, which share
// "n" with NA and come back as NA.
TEST(TamilConvert, EveryUnitRoundTrips) {
    size_t shared = 0;
    // Goes from script to letters and back to script, and also compares the middle result with the
    // table, so that two errors cancelling each other out would still be seen.
    for (const TaUnitPair& p : kTaUnitPairs) {
        uint8_t letters[kTaConvertSize];
        uint8_t script[kTaConvertSize];
        ASSERT_TRUE(TaScriptToTranslit(p.script, letters));
        EXPECT_EQ(Str(letters), Str(p.letters));
        ASSERT_TRUE(TaTranslitToScript(letters, script));
        const std::vector<uint8_t> unit(p.script, p.script + std::strlen(reinterpret_cast<const char*>(p.script)));
        const std::string shown = TamilUtf8(unit);
        // rfind with position 0 is a test for a prefix: it catches NGA and NYA both bare and with
        // a sign behind them.
        if (shown.rfind("ங", 0) == 0 || shown.rfind("ஞ", 0) == 0) {
            ++shared;
            // Tamil characters take three bytes in UTF-8, so the first three bytes are the
            // consonant without its sign, and one comparison serves for the whole row.
            EXPECT_EQ(TamilUtf8(std::vector<uint8_t>(script, script + std::strlen(reinterpret_cast<const char*>(script))))
                          .substr(0, 3), "ந");
        } else {
            EXPECT_EQ(Str(script), Str(p.script)) << shown;
        }
    }
    // Two consonants, each bare and with one of the 12 signs: 2 x 13 = 26.
    EXPECT_EQ(shared, 26u);
}

// A consonant without a sign carries an "a", and the dot sign takes it away: மரம் is "ma" + "ra" +
// "m", and மன்னன் is "ma" + "n2" + "n2a" + "n2". The second half mixes in codes that have no unit
// and checks the text put in their place, in both directions.
TEST(TamilConvert, WordsAndReplacements) {
    const struct {
        const char* script;
        const char* letters;
    } words[] = {{"மரம்", "maram"}, {"மரங்கள்", "marankaL"}, {"படி", "paTi"},
                 {"அம்மா", "ammA"}, {"ஃ", "Q"},            {"மன்னன்", "man2n2an2"}};
    for (const auto& w : words) {
        EXPECT_EQ(ToTranslit(w.script), w.letters);
        // Words with NGA are left out of the way back, since they do not return unchanged; the
        // expected result for one of them is checked after the loop.
        if (std::string(w.script).find("ங") == std::string::npos) {
            EXPECT_EQ(ToScript(w.letters), w.script);
        }
    }
    EXPECT_EQ(ToScript("marankaL"), "மரந்கள்") << "the n of NGA comes back as NA";
    // A code without a unit gives one replacement text; the next code is
    // still converted.
    std::vector<uint8_t> codes = TamilCodes("ம");
    // The letter 'b' has the code 2, which is no script code, and it stands between two good parts
    // to show that the conversion goes on behind it.
    codes.push_back(LetterCodes("b")[0]);
    const std::vector<uint8_t> tail = TamilCodes("ரம்");
    codes.insert(codes.end(), tail.begin(), tail.end());
    uint8_t out[kTaConvertSize];
    ASSERT_TRUE(TaScriptToTranslit(Z(codes).data(), out));
    // Two codes for "ma", seven for the replacement text and three for "ram": the one bad code
    // grows to seven, which matters for the room in the output.
    EXPECT_EQ(Str(out), Str(Z(LetterCodes("ma")).data()) + Str(kTaReplaceOther) + Str(Z(LetterCodes("ram")).data()));
    // The code 28 gives the other replacement text, of six codes, so which text is written depends
    // on the code that has no unit.
    ASSERT_TRUE(TaScriptToTranslit(Z({TamilCodes("ம")[0], 28, TamilCodes("ர")[0]}).data(), out));
    EXPECT_EQ(Str(out), Str(Z(LetterCodes("ma")).data()) + Str(kTaReplaceMark) + Str(Z(LetterCodes("ra")).data()));
    // In the other direction 'b' has no unit either. Both m stand without a vowel behind them, so
    // each comes back as ம் with the dot sign, and the replacement text does not merge with its
    // neighbours.
    ASSERT_TRUE(TaTranslitToScript(Z(LetterCodes("mbm")).data(), out));
    EXPECT_EQ(Str(out), Str(Z(TamilCodes("ம்")).data()) + Str(kTaReplaceOther) + Str(Z(TamilCodes("ம்")).data()));
}

TEST(TamilConvert, EmptyAndOverlongResults) {
    const uint8_t empty[1] = {0};
    uint8_t out[kTaConvertSize];
    // The pattern proves that the zeros come from the conversion. The whole buffer is compared, so
    // the conversion must clear the rest of the output too and not just set a terminator.
    std::memset(out, 0x55, sizeof out);
    ASSERT_TRUE(TaScriptToTranslit(empty, out));
    EXPECT_EQ(std::vector<uint8_t>(out, out + kTaConvertSize), std::vector<uint8_t>(kTaConvertSize, 0));
    // 21 consonants of two letters each fit (42); 32 do not (64 > 63).
    std::vector<uint8_t> word;
    // A bare க becomes "ka", two codes, so 31 of them give 62, which fits; the one pushed below
    // makes 64.
    for (int i = 0; i < 31; ++i) word.push_back(TamilCodes("க")[0]);
    ASSERT_TRUE(TaScriptToTranslit(Z(word).data(), out));
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(out)), 62u);
    word.push_back(TamilCodes("க")[0]);
    // Filled again so that the 0 found in out[0] is known to be written by the failing call: a
    // result that does not fit leaves an empty text, not a truncated one.
    std::memset(out, 0x55, sizeof out);
    EXPECT_FALSE(TaScriptToTranslit(Z(word).data(), out));
    EXPECT_EQ(out[0], 0);
    std::vector<uint8_t> letters(10, 1);  // "aaaaaaaaaa": ten 7-byte replacements would be 70
    for (uint8_t& c : letters) c = 2;     // 'b' has no unit
    EXPECT_FALSE(TaTranslitToScript(Z(letters).data(), out));
}

// The one-pass conversion of a word in script to engine letters answers
// what the conversion and the inverse code table answer, on every unit and
// on runs of random codes (letters, marks, codes of no letter, overlong).
TEST(TamilConvert, ScriptToLettersIsTheConversionThenTheInverseTable) {
    // The reference answer. It fails in two ways: the converted text is too long, or it holds a
    // code without an engine letter. In the second case letters is already partly filled, so the
    // caller compares it only after a true answer.
    auto twoSteps = [](const std::vector<uint8_t>& codes, std::string* letters) {
        uint8_t out[kTaConvertSize];
        if (!TaScriptToTranslit(Z(codes).data(), out)) return false;
        letters->clear();
        for (const uint8_t* c = out; *c != 0; ++c) {
            if (kTaInverseTable[*c] == 0) return false;
            letters->push_back(static_cast<char>(kTaInverseTable[*c]));
        }
        return true;
    };
    std::vector<std::vector<uint8_t>> words;
    for (const TaUnitPair& p : kTaUnitPairs) words.emplace_back(p.script, p.script + std::strlen(reinterpret_cast<const char*>(p.script)));
    // The fixed seed gives the same 20000 words in each run, so a failure can be repeated.
    uint32_t seed = 7;
    // A linear congruential generator; unsigned arithmetic wraps at 32 bits as it needs. Bits 16
    // to 23 are taken because the low bits of such a generator repeat after short periods.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 1 to 40 codes. At up to two letters for a bare consonant the longer
        // words can pass the room of the output, so the overlong answer is reached as well.
        std::vector<uint8_t> w(1 + next() % 40);
        for (uint8_t& c : w) {
            c = static_cast<uint8_t>(next());
            // About three codes in four come from real units, so that convertible words turn up;
            // the rest are arbitrary bytes.
            if (next() % 4 != 0) c = kTaUnitPairs[next() % kTaUnitPairCount].script[next() % 2];
            // The second code of a one-code unit is its terminator, and a random byte may be 0
            // too. Such a 0 would end the word early, so it is replaced.
            if (c == 0) c = 1;
        }
        words.push_back(w);
    }
    size_t converted = 0;
    for (const std::vector<uint8_t>& w : words) {
        std::string expected;
        const bool ok = twoSteps(w, &expected);
        char out[kTaConvertSize];
        // TaScriptToLetters takes the codes with their length, without a terminator, and writes
        // characters instead of letter codes. Success and failure must agree first; the text is
        // compared only where there is one.
        ASSERT_EQ(TaScriptToLetters(w.data(), w.size(), out), ok) << TamilUtf8(w);
        if (ok) {
            EXPECT_EQ(std::string(out), expected);
        }
        converted += ok ? 1 : 0;
    }
    // The single units can account for at most kTaUnitPairCount successes, so a higher count means
    // that some of the random words were converted too.
    EXPECT_GT(converted, kTaUnitPairCount) << "the random runs reach both answers";
    // A 0 code ends the word.
    std::vector<uint8_t> cut = TamilCodes("மரம்");
    cut.push_back(0);
    const std::vector<uint8_t> more = TamilCodes("படி");
    cut.insert(cut.end(), more.begin(), more.end());
    char out[kTaConvertSize];
    ASSERT_TRUE(TaScriptToLetters(cut.data(), cut.size(), out));
    EXPECT_STREQ(out, "maram");
}

// ---- Text routines ----------------------------------------------------------

TEST(TamilText, NearestIndexTrimSubstringAndTheOthers) {
    const char* stems[] = {"ka", "ma", "pa"};
    // The search takes both bounds inclusively and gives a place even for a missing key: "na" lies
    // between "ma" and "pa" and gives 1, the lower neighbour, "a" lies before the first entry and
    // gives 0, "za" gives the last. A caller must therefore compare the entry found with the key
    // to know whether it is there.
    const struct {
        const char* key;
        int32_t index;
    } nearest[] = {{"ma", 1}, {"na", 1}, {"a", 0}, {"za", 2}, {"ka", 0}, {"pa", 2}};
    for (const auto& n : nearest) EXPECT_EQ(TaNearestIndex(n.key, 0, 2, stems), n.index) << n.key;

    // Blanks, tabs, line ends and the vertical tab go from both ends, while the blank inside "ab
    // c" stays. A text of blanks alone becomes empty.
    const struct {
        const char* in;
        const char* out;
    } trims[] = {{"  a  ", "a"}, {" \t\r\n", ""}, {"ab c\v", "ab c"}, {"", ""}};
    for (const auto& t : trims) {
        // TaTrim works in place, so the literal is first copied into an array that may be written.
        char text[16];
        std::strcpy(text, t.in);
        TaTrim(text);
        EXPECT_STREQ(text, t.out);
    }
    // A range that leaves the text gives nothing instead of a shortened piece: start 2 with length
    // 2 would end at 4 in the three letters of "abc". A negative start and a length of 0 give the
    // empty text as well.
    const struct {
        int32_t start, length;
        const char* out;
    } subs[] = {{2, 2, ""}, {1, 2, "bc"}, {0, 3, "abc"}, {-1, 1, ""}, {0, 0, ""}};
    for (const auto& s : subs) {
        // Begins as "x" so that an empty result shows the output was cleared, not left alone.
        char out[8] = "x";
        TaSubstring(out, sizeof out, "abc", s.start, s.length);
        EXPECT_STREQ(out, s.out) << s.start << "," << s.length;
    }
    // The text looked for comes first, and the empty one is contained in every text. The order
    // matters: "pe" is in "pe vi", but "vi" is not in "pe".
    EXPECT_TRUE(TaContains("", "abc"));
    EXPECT_TRUE(TaContains("pe", "pe vi"));
    EXPECT_FALSE(TaContains("vi", "pe"));
    EXPECT_FALSE(TaCharInSet('a', ""));
    // The 0 character is in no set. A test built on strchr alone would find the terminator and
    // answer true.
    EXPECT_FALSE(TaCharInSet(0, "abc"));
    EXPECT_TRUE(TaCharInSet('c', "abc"));
    char out[8];
    TaReverse(out, sizeof out, "kaL");
    EXPECT_STREQ(out, "Lak");
    TaLowerCopy(out, sizeof out, "AbZ2");
    EXPECT_STREQ(out, "abz2");
    // Six letters and the terminator use seven of the eight bytes. The 'g' takes the last free
    // one; for the 'h' there is no room, so it is dropped and the text stays terminated.
    std::strcpy(out, "abcdef");
    TaAppendChar(out, sizeof out, 'g');
    TaAppendChar(out, sizeof out, 'h');
    EXPECT_STREQ(out, "abcdefg") << "an append never passes the room";
}

// ---- Lexicon -----------------------------------------------------------------

struct LexiconDeleter {
    // The object comes from new in Load. Its contents have to go through TaFreeLexicon first,
    // since after delete there would be no lexicon left to hand over. An empty pointer does not
    // reach the deleter.
    void operator()(TaLexicon* l) const {
        TaFreeLexicon(l);
        delete l;
    }
};
using Lexicon = std::unique_ptr<TaLexicon, LexiconDeleter>;

// Returns the lexicon even when fewer entries were loaded than it has places, and count tells how
// many. Callers pass temporary sections and read the entries afterwards, so the tests rely on the
// entries staying valid once the section is gone.
Lexicon Load(const std::vector<uint8_t>& section, int32_t* count = nullptr) {
    Lexicon l(new TaLexicon);
    const int32_t n = TaLoadLexicon(section.data(), section.size(), l.get());
    if (count != nullptr) *count = n;
    return l;
}

TEST(TamilLexicon, FixTaLoadsEverySectionInPlace) {
    int32_t count = 0;
    const Lexicon l = Load(FixTa().Write(), &count);
    EXPECT_EQ(count, kTaEntryCount);
    // The writer puts the real entries at the end of a section and leaves the places before them
    // empty. As the empty text sorts before the others, the section stays in order for the binary
    // search.
    EXPECT_STREQ(l->entries[kTaStems], "");
    EXPECT_STREQ(l->entries[kTaStems + 9518], "maram");
    EXPECT_STREQ(l->entries[kTaStems + 9519], "paTi");
    // A class stands at the same place in its own section as its stem, and an attribute at that of
    // its suffix; the number alone ties them together, so no entry may be moved by itself.
    EXPECT_STREQ(l->entries[kTaClasses + 9518], "pe");
    EXPECT_STREQ(l->entries[kTaClasses + 9519], "vi");
    // Suffixes are stored back to front: "kaL" is kept as "Lak".
    EXPECT_STREQ(l->entries[kTaSuffixes + 2095], "Lak");
    EXPECT_STREQ(l->entries[kTaAttributes + 2095], "pe");
    const std::vector<uint8_t> section = FixTa().Write();
    // Walks the raw section: one length byte, then that many bytes of text, so an empty entry is a
    // single 0 byte. Neither 0 nor a line feed may occur within a text; the length bytes
    // themselves are not tested.
    for (size_t i = 0; i < section.size();) {
        const size_t n = section[i];
        for (size_t k = 1; k <= n; ++k) {
            EXPECT_NE(section[i + k], 0x00);
            EXPECT_NE(section[i + k], 0x0A);
        }
        i += 1 + n;
    }
}

TEST(TamilLexicon, ShortDamagedAndOverlongSections) {
    std::vector<std::string> entries;
    for (int i = 0; i < 100; ++i) entries.push_back("w" + std::to_string(i));
    int32_t count = 0;
    Lexicon l = Load(TaSectionOf(entries), &count);
    EXPECT_EQ(count, 100);
    EXPECT_STREQ(l->entries[99], "w99");
    // The places that the short section did not reach must read as empty texts, so that searches
    // over the whole range still work.
    for (int32_t k = 100; k < kTaEntryCount; ++k) ASSERT_STREQ(l->entries[k], "") << k;

    // An entry cut by the end of the section is not stored.
    std::vector<uint8_t> cut = TaSectionOf({"abc", "defgh"});
    // The entries take 1 + 3 and 1 + 5 bytes, ten in all. With two bytes gone the second still
    // announces five letters but has three, so the count stays at 1.
    cut.resize(cut.size() - 2);
    l = Load(cut, &count);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(l->entries[1], "");

    // Entries longer than their field load empty: a 40-byte stem, a 6-byte
    // class, a 7-byte attribute.
    std::vector<std::string> all = FixTa().Entries();
    all[kTaStems + 9518] = std::string(40, 'k');
    all[kTaClasses + 9519] = "vivivi";
    all[kTaAttributes + 2095] = "1234567";
    // 39 letters still load, while the 40 of the stem above do not. The count below remains
    // complete: an entry that is too long keeps its place as an empty text, and the entries behind
    // it do not move up.
    all[kTaSuffixes + 2095] = std::string(39, 'L');
    l = Load(TaSectionOf(all), &count);
    EXPECT_EQ(count, kTaEntryCount);
    EXPECT_STREQ(l->entries[kTaStems + 9518], "");
    EXPECT_STREQ(l->entries[kTaClasses + 9519], "");
    EXPECT_STREQ(l->entries[kTaAttributes + 2095], "");
    EXPECT_EQ(std::string(l->entries[kTaSuffixes + 2095]), std::string(39, 'L'));
    // Entries after the 32752nd are not read.
    all.push_back("extra");
    l = Load(TaSectionOf(all), &count);
    EXPECT_EQ(count, kTaEntryCount);
}

// The exact lookups through the sections' indexes find what the binary
// search and a comparison find: on a sorted lexicon (indexed) for the
// stems, their neighbours and the empty text, and on a section out of
// order or with a stem twice (searched, as the binary search misses
// there).
TEST(TamilLexicon, ExactLookupsFindWhatTheBinarySearchFinds) {
    // The reference: the nearest place from the binary search, accepted when the entry there
    // equals the key. Like TaExactPosition it counts from the start of the section and answers -1
    // for a missing key.
    auto searched = [](const TaLexicon& l, int32_t first, const std::string& key) {
        const int32_t count = first == kTaStems ? kTaStemCount : kTaSuffixCount;
        const int32_t k = TaNearestIndex(key.c_str(), 0, count - 1, l.entries + first);
        return std::strcmp(l.entries[first + k], key.c_str()) == 0 ? k : -1;
    };
    // The lookup takes the key in two parts, here split in the middle, "paTi" as "pa" and "Ti", so
    // that a caller need not join them first. The hash runs over the letters of both parts in
    // order, and must match the parts given.
    auto exact = [](const TaLexicon& l, int32_t first, const std::string& key) {
        uint32_t h = TaHashStart();
        for (char c : key) h = TaHashByte(h, c);
        const size_t head = key.size() / 2;
        return TaExactPosition(l, first, key.data(), head, key.data() + head, key.size() - head, h);
    };
    TamilLexicon model;
    const char* const letters = "aAiukmnptLR";
    // Each stem is i * 7919 + 1 written with 11 letters as digits, lowest digit first: i = 0 gives
    // "A", and i = 1 gives 7920, "amRm". Different numbers give different texts, which is needed
    // because a repeated stem would leave the section without an index. The largest number has
    // eight digits, well within the 39 letters of a field.
    for (int i = 0; i < 3000; ++i) {
        std::string stem;
        for (int v = i * 7919 + 1; v > 0; v /= 11) stem.push_back(letters[v % 11]);
        model.stems.push_back({stem, "pe", ""});
    }
    model.suffixes = {{"kaL", "pe"}, {"ai", "pe"}, {"ukku", "pe"}, {"kiRatu", "3"}};
    // Takes every third place and asks for its entry, the entry with a letter added in two ways,
    // and its first half. These near misses share their beginnings with real stems, where a
    // careless comparison would go wrong. Empty places contribute the empty text and single
    // letters.
    auto keysOf = [](const TaLexicon& l) {
        std::vector<std::string> keys{"", "zz", "a"};
        for (int32_t k = 0; k < kTaStemCount; k += 3) {
            const std::string e = l.entries[kTaStems + k];
            keys.insert(keys.end(), {e, e + "u", e.substr(0, e.size() / 2), e + "a"});
        }
        return keys;
    };
    const Lexicon sorted = Load(model.Write());
    // Without this the lookup would fall back on the search, and the comparison below would set
    // the search against itself.
    ASSERT_TRUE(sorted->stemIndex.ready);
    ASSERT_TRUE(sorted->suffixIndex.ready);
    size_t found = 0;
    for (const std::string& key : keysOf(*sorted)) {
        ASSERT_EQ(exact(*sorted, kTaStems, key), searched(*sorted, kTaStems, key)) << key;
        found += searched(*sorted, kTaStems, key) >= 0 ? 1 : 0;
    }
    // A lookup that finds nothing would agree with a search that finds nothing, so the test also
    // asks that many of the keys are found.
    EXPECT_GT(found, 3000u);
    // The keys are in the stored, reversed form: "Lak" is kaL, "ia" is ai, "utaRik" is kiRatu, and
    // "ukku" reads the same both ways. "La" is the beginning of an entry and no entry itself.
    for (const char* key : {"Lak", "ia", "ukku", "utaRik", "La", "", "x"}) {
        EXPECT_EQ(exact(*sorted, kTaSuffixes, key), searched(*sorted, kTaSuffixes, key)) << key;
    }

    std::vector<std::string> entries = model.Entries();
    // Both places lie among the 3000 stems at the end of the section, so the exchange really
    // breaks the order. The suffixes are untouched and keep their index: each section is judged by
    // itself.
    std::swap(entries[kTaStems + 9000], entries[kTaStems + 9400]);
    const Lexicon unsorted = Load(TaSectionOf(entries));
    EXPECT_FALSE(unsorted->stemIndex.ready);
    EXPECT_TRUE(unsorted->suffixIndex.ready);
    for (const std::string& key : keysOf(*unsorted)) {
        ASSERT_EQ(exact(*unsorted, kTaStems, key), searched(*unsorted, kTaStems, key)) << key;
    }
    entries = model.Entries();
    // The repeat overwrites a neighbour instead of being inserted, so the later entries and the
    // sections behind the stems keep their places.
    entries[kTaStems + 9001] = entries[kTaStems + 9000];
    const Lexicon twice = Load(TaSectionOf(entries));
    EXPECT_FALSE(twice->stemIndex.ready);
    for (const std::string& key : keysOf(*twice)) {
        ASSERT_EQ(exact(*twice, kTaStems, key), searched(*twice, kTaStems, key)) << key;
    }
}

TEST(TamilLexicon, OpenAnswers47WhenMemoryRunsOutAndMakesNothing) {
    NlpSession session{};
    const std::vector<uint8_t> section = FixTa().Write();
    // Opening the first Tamil dictionary is made to fail at its first, second and third allocation
    // in turn; what was made before the failure has to be undone each time.
    for (unsigned n = 1; n <= 3; ++n) {
        // A non-null value that is not dereferenced: it lets the test see that a failed TaOpen
        // sets the pointer to null itself.
        TaLexicon* lexicon = reinterpret_cast<TaLexicon*>(&session);
        MemFailAllocationForTest(n);
        const uint16_t status = TaOpen(session, section.data(), section.size(), &lexicon);
        // Switched off before the checks, so that a setting left over cannot make a later
        // allocation fail.
        MemFailAllocationForTest(0);
        EXPECT_EQ(status, NLP_RC_LOAD_NO_MEMORY) << n;
        EXPECT_EQ(lexicon, nullptr);
        EXPECT_EQ(session.tamilWork, nullptr);
    }
    TaLexicon* first = nullptr;
    TaLexicon* second = nullptr;
    ASSERT_EQ(TaOpen(session, section.data(), section.size(), &first), NLP_RC_OK);
    TaWorkRecord* record = session.tamilWork;
    ASSERT_EQ(TaOpen(session, section.data(), section.size(), &second), NLP_RC_OK);
    EXPECT_EQ(session.tamilWork, record) << "one record for the session's Tamil dictionaries";
    TaClose(session, first);
    EXPECT_EQ(session.tamilWork, record) << "the second dictionary still uses it";
    TaClose(session, second);
    EXPECT_EQ(session.tamilWork, nullptr);
}

// ---- Verification and analysis ---------------------------------------------

class TamilVerify : public ::testing::Test {
protected:
    // Assigning the new lexicon frees the one before. The work record is kept, so a check with the
    // new lexicon starts with whatever the last one left, as it does when dictionaries share a
    // record.
    void Use(const TamilLexicon& model) { lexicon_ = Load(model.Write()); }
    uint16_t Check(const char* word) { return TaCheckWord(*lexicon_, record_, word); }
    std::vector<std::pair<uint8_t, std::string>> Analyse(const char* word, uint16_t* status) {
        // Filled with 0xEE so that the zero fields checked below are known to be written by the
        // analysis, and so that an untouched record does not look like one in use.
        std::vector<uint8_t> area(kTaResultCount * kTaResultSize, 0xEE);
        *status = TaAnalyseWord(area.data(), *lexicon_, record_, word);
        std::vector<std::pair<uint8_t, std::string>> out;
        // A first byte of 1 marks a record in use; the first record without it ends the list, and
        // the bound covers a full area.
        for (size_t i = 0; i < kTaResultCount && area[i * kTaResultSize] == 1; ++i) {
            const uint8_t* r = area.data() + i * kTaResultSize;
            EXPECT_EQ(std::vector<uint8_t>(r + kTaResultTag, r + kTaResultTag + 7), std::vector<uint8_t>(7, 0));
            EXPECT_EQ(r[kTaResultForms], 1);
            EXPECT_EQ(r[kTaResultEnd], 0);
            // The form is taken by its length byte and not by a terminator.
            out.emplace_back(r[kTaResultClass], std::string(reinterpret_cast<const char*>(r + kTaResultForm),
                                                            r[kTaResultLength]));
        }
        return out;
    }
    Lexicon lexicon_;
    // TaCheckWord leaves the stem, the suffix and the removed initial vowel here, and the tests
    // read them after Check. They belong to the latest call only.
    TaWorkRecord record_{};
};

TEST_F(TamilVerify, CheckWordOnFixTa) {
    Use(FixTa());
    // In "marankaL" the m of maram has become n before kaL. "paTikaL" fails because kaL has the
    // attribute "pe" while paTi has the class "vi". "maramA" and "maramyA" lose an ending, and "
    // maram\t" its blanks. In "ammaram" the leading a and one of the two m are taken off, leaving
    // maram; "mmaram" has no vowel to start that rule, and "ammaran" leaves maran, which is no
    // word.
    const struct {
        const char* word;
        uint16_t status;
    } cases[] = {
        {"maram", kTaFound},      {"maramkaL", kTaFound},  {"marankaL", kTaFound},  {"kaL", kTaNotFound},
        {"paTi", kTaFound},       {" maram\t", kTaFound},  {"marankkaL", kTaNotFound},
        {"paTikaL", kTaNotFound}, {"Ramaram", kTaNotFound}, {"maraan", kTaNotFound}, {"maraam", kTaNotFound},
        {"maran", kTaNotFound},   {"", kTaNotFound},        {"ma-ram", kTaNotFound}, {"maram.", kTaNotFound},
        {"maramA", kTaFound},     {"maramyA", kTaFound},    {"ammaram", kTaFound},   {"emmaramkaL", kTaFound},
        {"ammaran", kTaNotFound}, {"mmaram", kTaNotFound},
    };
    for (const auto& c : cases) EXPECT_EQ(Check(c.word), c.status) << c.word;
    // Asked again because the last case of the loop was another word, and the record shows the
    // latest check.
    ASSERT_EQ(Check("ammaram"), kTaFound);
    EXPECT_EQ(record_.initial, 'a') << "the initial-vowel rule keeps the removed vowel";
    EXPECT_STREQ(record_.stem, "maram");
}

// A lexicon that repeats a stem and a suffix (so that neither section is
// indexed and the lookups search) accepts exactly the words the same
// lexicon without the repeats accepts (indexed), through every rule.
TEST(TamilVerifyIndexed, TheIndexesAcceptWhatTheSearchAccepts) {
    TamilLexicon model;
    for (const char* stem : {"maram", "paTi", "vITu", "kaNakku", "ezutu", "paLLi", "nAn2", "tokuppu", "kal",
                             "iru", "aTi", "man2am", "kaTal", "vEL", "pATTu", "nATu", "ARu", "kaLLi"}) {
        // Stems in "u" get both classes, so that stems with a list of classes are tried as well as
        // stems with one.
        model.stems.push_back({stem, std::string(stem).back() == 'u' ? "pe vi" : "pe", ""});
    }
    for (const char* s : {"kaL", "ai", "ukku", "kku", "il", "in2", "iTam", "Al", "um", "E", "kaLil", "iliruntu",
                          "NTa", "n2Ru", "TTa", "Ril"}) {
        model.suffixes.push_back({s, "pe"});
    }
    for (const char* s : {"kiRatu", "tEn2", "kka", "ttu", "kkum"}) model.suffixes.push_back({s, "1"});
    std::vector<std::string> entries = model.Entries();
    // The first stem and the first suffix of the sorted sections, twice.
    entries[kTaStems + kTaStemCount - static_cast<int32_t>(model.stems.size()) - 1] =
        entries[kTaStems + kTaStemCount - static_cast<int32_t>(model.stems.size())];
    // The class goes along with its stem, so the repeat is the same entry once more and the
    // accepted words cannot change. With 18 stems the repeat takes the 19th place from the end, an
    // empty one until now.
    entries[kTaClasses + kTaStemCount - static_cast<int32_t>(model.stems.size()) - 1] =
        entries[kTaClasses + kTaStemCount - static_cast<int32_t>(model.stems.size())];
    // The same for the suffixes: 21 of them stand at the end, and the 22nd place from the end
    // receives the repeat together with its attribute.
    entries[kTaSuffixes + kTaSuffixCount - static_cast<int32_t>(model.suffixes.size()) - 1] =
        entries[kTaSuffixes + kTaSuffixCount - static_cast<int32_t>(model.suffixes.size())];
    entries[kTaAttributes + kTaSuffixCount - static_cast<int32_t>(model.suffixes.size()) - 1] =
        entries[kTaAttributes + kTaSuffixCount - static_cast<int32_t>(model.suffixes.size())];
    const Lexicon indexed = Load(model.Write());
    const Lexicon searched = Load(TaSectionOf(entries));
    ASSERT_TRUE(indexed->stemIndex.ready && indexed->suffixIndex.ready);
    // Both conditions are needed: with the same kind of lookup on both sides, the comparison would
    // prove nothing.
    ASSERT_FALSE(searched->stemIndex.ready || searched->suffixIndex.ready);
    // Two records, so that what one lexicon's check leaves behind cannot hide a difference in the
    // other's.
    TaWorkRecord a{}, b{};
    size_t accepted = 0, words = 0;
    for (const TaStemDesc& stem : model.stems) {
        for (const char* head : {"", "a", "av", "ii"}) {
            // The stem as it is, without its last letter, with that letter doubled, and with "a"
            // or "n" in its place: maram gives maram, mara, maramm, maraa and maran. With 18
            // stems, 4 heads, 21 suffixes and 3 tails this makes 22680 words.
            for (const std::string& base :
                 {stem.text, stem.text.substr(0, stem.text.size() - 1), stem.text + stem.text.back(),
                  stem.text.substr(0, stem.text.size() - 1) + "a", stem.text.substr(0, stem.text.size() - 1) + "n"}) {
                for (const TaSuffixDesc& suffix : model.suffixes) {
                    for (const std::string& tail : {std::string(), std::string("A"), std::string("yA")}) {
                        const std::string word = head + base + suffix.text + tail;
                        const uint16_t answer = TaCheckWord(*indexed, a, word.c_str());
                        ASSERT_EQ(TaCheckWord(*searched, b, word.c_str()), answer) << word;
                        // Only whether a stem was found is compared. The number itself may differ,
                        // since the repeated stem stands at two places in the searched lexicon.
                        EXPECT_EQ(a.stemIndex < 0, b.stemIndex < 0) << word;
                        EXPECT_STREQ(a.stem, b.stem) << word;
                        EXPECT_STREQ(a.suffix, b.suffix) << word;
                        accepted += answer == kTaFound ? 1 : 0;
                        ++words;
                    }
                }
            }
        }
    }
    // More than one word in twenty must be accepted, and not all of them, so that agreement is
    // shown for both answers.
    EXPECT_GT(accepted, words / 20);
    EXPECT_LT(accepted, words);
}

TEST_F(TamilVerify, LongWordsAreNotFound) {
    TamilLexicon model = FixTa();
    const std::string stem39(39, 'm');
    // With 39 letters this is the longest stem that a field holds.
    model.stems.push_back({"a" + std::string(38, 'm'), "pe", ""});
    Use(model);
    const std::string word = "a" + std::string(38, 'm');  // 39 letters
    EXPECT_EQ(Check(word.c_str()), kTaFound);
    // The stem of 39 letters followed by 39 m: a known beginning whose rest is no suffix.
    const std::string longest = word + std::string(39, 'a').replace(0, 39, std::string(39, 'm'));  // 78
    EXPECT_EQ(Check(longest.c_str()), kTaNotFound) << "no stem, but examined";
    // One letter more than the longest word examined, and then one of 500: the answer stays "not
    // found" whatever the length, and a caller need not measure the word first.
    const std::string over = std::string(79, 'm');
    EXPECT_EQ(Check(over.c_str()), kTaNotFound);
    const std::string huge = std::string(500, 'm');
    EXPECT_EQ(Check(huge.c_str()), kTaNotFound);
}

TEST_F(TamilVerify, AnalysisRecords) {
    uint16_t status = 0;
    Use(FixTa());
    auto r = Analyse("maram", &status);
    EXPECT_EQ(status, kTaFound);
    EXPECT_EQ(r, (std::vector<std::pair<uint8_t, std::string>>{{kTaClassNoun, "maram"}}));
    // The form is the stem as the lexicon has it, maram, and not the "maran" that stands in the
    // word.
    r = Analyse("marankaL", &status);
    EXPECT_EQ(status, kTaFound);
    EXPECT_EQ(r, (std::vector<std::pair<uint8_t, std::string>>{{kTaClassNoun, "maram"}}));
    r = Analyse("kaL", &status);
    EXPECT_EQ(status, kTaNotFound) << "a suffix alone has no stem";
    EXPECT_EQ(Check("kaL"), kTaNotFound);
    r = Analyse("marankkaL", &status);
    EXPECT_EQ(status, kTaNotFound);

    Use(FixTaWithSubClassVerb());
    r = Analyse("kuTi", &status);
    EXPECT_EQ(status, kTaFound);
    EXPECT_EQ(r, (std::vector<std::pair<uint8_t, std::string>>{{kTaClassVerb, "kuTi"}}));

    // One stem with two classes gives two records with the same form, the noun before the verb.
    Use(FixTaWithNounVerb());
    r = Analyse("aTi", &status);
    EXPECT_EQ(status, kTaFound);
    EXPECT_EQ(r, (std::vector<std::pair<uint8_t, std::string>>{{kTaClassNoun, "aTi"}, {kTaClassVerb, "aTi"}}));

    // The verb "m" is found for "mkaL" but does not take the noun suffix:
    // a one-letter stem part that does not fit is no word, and the stem of
    // the failed try is not left behind for the analysis.
    Use(FixTaWithOneLetterVerb());
    EXPECT_EQ(Check("mkaL"), kTaNotFound);
    EXPECT_STREQ(record_.stem, "");
    r = Analyse("mkaL", &status);
    EXPECT_EQ(status, kTaNotFound);
    EXPECT_TRUE(r.empty());
}

// ---- Through NlpEntry -------------------------------------------------------

class TamilEntryTest : public DictTest {
protected:
    // Answers 0 when the dictionary does not open, and tests that go on to use the handle check
    // for that. The word list holds a single plain word; the Tamil words come from the engine
    // section, which has to be appended before Put stores the dictionary.
    uint8_t OpenTamil(const std::string& name, const TamilLexicon& model) {
        DictRecipe recipe;
        recipe.languageIndex = kTamilIndex;
        recipe.marker = 0x20 | 0x04;  // grammatical information and related entries
        recipe.words = {{"zz", {}}};
        BuiltDictionary built = BuildDictionary(recipe);
        built.AppendEngineSection(model.Write());
        Put(name, built);
        OpenRecord record{};
        const uint16_t status = Open(PathOf(name), &record);
        EXPECT_EQ(status, NLP_RC_OK) << name;
        return status == NLP_RC_OK ? record.handle : 0;
    }
    // The request points into words and into output. The words must therefore live until Submit
    // returns, which is why they come by reference, and each answer overwrites the one before.
    NlpRequest WordRequest(uint16_t function, Words& words, uint8_t handle, uint32_t codePage) {
        return WordListRequest(function, handle_, words.records.data(), static_cast<uint16_t>(words.records.size()), {handle}, static_cast<uint16_t>(codePage), 0,
                               &output);
    }
    std::vector<uint16_t> Verify(const std::vector<std::string>& texts, uint8_t handle, uint32_t codePage) {
        Words words(texts);
        NlpRequest r = WordRequest(NLP_FN_VERIFY, words, handle, codePage);
        r.verifySwitch = 1;
        Submit(r);
        std::vector<uint16_t> statuses;
        // The answers are read from the word records and not from Submit, since one list may hold
        // words that are found and words that are not.
        for (const NlpWordRecord& w : words.records) statuses.push_back(w.status);
        return statuses;
    }
    std::vector<uint8_t> output = std::vector<uint8_t>(4096);
};

// The Tamil form of an analysis result: the word, a record count, per
// record the tag, class, two u16, then each form behind its ordinal byte
// and a 0 byte after the forms.
struct TamilRecord {
    uint8_t cls{};
    std::vector<std::string> forms;
};
bool ReadTamilResult(const uint8_t* b, uint32_t used, std::string* word, std::vector<TamilRecord>* records) {
    uint32_t at = 0;
    // Checks that n more bytes lie within the used part, counted from the present position, which
    // it sees by reference. It comes before the reads, so a damaged answer gives false instead of
    // a read past its end.
    auto have = [&](uint32_t n) { return at + n <= used; };
    if (!have(1) || !have(1u + b[0])) return false;
    *word = std::string(reinterpret_cast<const char*>(b + 1), b[0]);
    at = 1u + b[0];
    if (!have(1)) return false;
    const uint32_t count = b[at++];
    for (uint32_t k = 0; k < count; ++k) {
        // The fixed part has 12 bytes: seven of tag, the class at offset 7, and two numbers of two
        // bytes. The answer for "marankaL" with the one form "maram" takes 9 bytes for the word, 1
        // for the count, 12 here, 7 for the form with its ordinal and length, and 1 for the end:
        // 30.
        if (!have(12)) return false;
        TamilRecord r{b[at + 7], {}};
        at += 12;
        // The forms of a record are numbered from 1 without gaps, which is what lets a 0 in the
        // place of the ordinal end the list.
        for (uint8_t ordinal = 1;; ++ordinal) {
            if (!have(1)) return false;
            if (b[at] == 0) {
                ++at;
                break;
            }
            if (b[at] != ordinal || !have(2) || !have(2u + b[at + 1])) return false;
            r.forms.emplace_back(reinterpret_cast<const char*>(b + at + 2), b[at + 1]);
            at += 2u + b[at + 1];
        }
        // Records are added to what the caller's vector already holds, so a vector used for a
        // second answer has to be cleared first.
        records->push_back(r);
    }
    // Bytes left over after the last record count as an error too.
    return at == used;
}

TEST_F(TamilEntryTest, VerificationOfTransliterationAndOfScript) {
    const uint8_t ta = OpenTamil("ta.dic", FixTa());
    ASSERT_NE(ta, 0);
    ASSERT_NE(Session().tamilWork, nullptr);
    const std::vector<uint16_t> latin = Verify({"maram", "marankaL", "paTikaL", "kaL", "Ramaram", "maran"}, ta, 850);
    EXPECT_EQ(latin, (std::vector<uint16_t>{NLP_RC_OK, NLP_RC_OK, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND,
                                            NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND}));
    EXPECT_EQ(Verify({"maram", "paTi"}, ta, 1252), (std::vector<uint16_t>{NLP_RC_OK, NLP_RC_OK}));
    // மரம்கள் is "maramkaL", which the engine accepts beside "marankaL", and படிகள் is "paTikaL",
    // a verb with a noun suffix. A word wholly in Latin letters is taken as transliteration even
    // when it comes in UCS-2.
    const std::vector<uint16_t> script =
        Verify({Ucs2Bytes("மரம்"), Ucs2Bytes("மரங்கள்"), Ucs2Bytes("மரம்கள்"), Ucs2Bytes("படிகள்"), Ucs2Bytes("மரம்a"),
                Ucs2Bytes("maram")},
               ta, NLP_CCSID_UCS2);
    EXPECT_EQ(script, (std::vector<uint16_t>{NLP_RC_OK, NLP_RC_OK, NLP_RC_OK, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND,
                                             NLP_RC_OK}))
        << "script words are converted whole; a mixed word is not found";
}

TEST_F(TamilEntryTest, TwoDictionariesShareOneWorkRecordUntilTheLastCloses) {
    const uint8_t first = OpenTamil("a.dic", FixTa());
    const uint8_t second = OpenTamil("b.dic", FixTaWithSubClassVerb());
    TaWorkRecord* record = Session().tamilWork;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Close(first), NLP_RC_OK);
    EXPECT_EQ(Session().tamilWork, record);
    // The word kuTi comes from the second lexicon, so this shows that closing the first dictionary
    // took neither that lexicon nor the shared record away.
    EXPECT_EQ(Verify({"kuTi", "maramkaL"}, second, 850), (std::vector<uint16_t>{NLP_RC_OK, NLP_RC_OK}));
    EXPECT_EQ(Close(second), NLP_RC_OK);
    EXPECT_EQ(Session().tamilWork, nullptr);
    OpenTamil("c.dic", FixTa());  // left open: session close frees the record
}

TEST_F(TamilEntryTest, AnalysisThroughCode17InBothForms) {
    const uint8_t ta = OpenTamil("ta.dic", FixTaWithNounVerb());
    Words latin({"marankaL"});
    NlpRequest r = WordRequest(NLP_FN_LOOKUP, latin, ta, 850);
    ASSERT_EQ(Submit(r), NLP_RC_OK);
    std::string word;
    std::vector<TamilRecord> records;
    ASSERT_TRUE(ReadTamilResult(output.data(), r.outputUsed, &word, &records));
    EXPECT_EQ(word, "marankaL");
    ASSERT_EQ(records.size(), 1u);
    // 2 is the noun, and 1, further down, the verb.
    EXPECT_EQ(records[0].cls, 2);
    EXPECT_EQ(records[0].forms, std::vector<std::string>{"maram"});

    Words script({Ucs2Bytes("அடி")});
    r = WordRequest(NLP_FN_LOOKUP, script, ta, NLP_CCSID_UCS2);
    ASSERT_EQ(Submit(r), NLP_RC_OK);
    // ReadTamilResult appends records, so those of the first answer have to go; the word is simply
    // overwritten.
    records.clear();
    ASSERT_TRUE(ReadTamilResult(output.data(), r.outputUsed, &word, &records));
    EXPECT_EQ(word, Ucs2Bytes("அடி"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].cls, 2);
    EXPECT_EQ(records[1].cls, 1);
    EXPECT_EQ(records[1].forms, std::vector<std::string>{Ucs2Bytes("அடி")}) << "the form comes back in script";

    Words stemless({"kaL"});
    r = WordRequest(NLP_FN_LOOKUP, stemless, ta, 850);
    EXPECT_EQ(Submit(r), NLP_RC_NOT_FOUND);
}

// A UCS-2 caller's request selects the session language. Tamil shares the
// UCS-2 conversion of simplified Chinese, but its words are no CJK words:
// in a Tamil session script words are verified and analysed as in any
// other, the first request of the session and the ones after it.
TEST_F(TamilEntryTest, ScriptWordsAreAnalysedInATamilSessionAsInAnyOther) {
    const uint8_t ta = OpenTamil("ta.dic", FixTa());
    // Tamil as the first request of the session, Tamil again with the language already chosen, a
    // change to another language, and a change back.
    const uint16_t languages[] = {NLP_LANG_TAMIL, NLP_LANG_TAMIL, NLP_LANG_US_ENGLISH, NLP_LANG_TAMIL};
    for (const uint16_t language : languages) {
        SCOPED_TRACE(language);
        Words words({Ucs2Bytes("மரங்கள்")});
        NlpRequest r = WordRequest(NLP_FN_LOOKUP, words, ta, NLP_CCSID_UCS2);
        r.languageId = language;
        ASSERT_EQ(Submit(r), NLP_RC_OK);
        std::string word;
        std::vector<TamilRecord> records;
        ASSERT_TRUE(ReadTamilResult(output.data(), r.outputUsed, &word, &records));
        EXPECT_EQ(word, Ucs2Bytes("மரங்கள்"));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].forms, std::vector<std::string>{Ucs2Bytes("மரம்")});

        // WordRequest makes a new request, so the language has to be set again for each of the
        // three functions.
        r = WordRequest(NLP_FN_RELATED, words, ta, NLP_CCSID_UCS2);
        r.languageId = language;
        EXPECT_EQ(Submit(r), NLP_RC_NO_ENTRY) << "analysed, nothing related";

        r = WordRequest(NLP_FN_VERIFY, words, ta, NLP_CCSID_UCS2);
        r.languageId = language;
        r.verifySwitch = 1;
        Submit(r);
        EXPECT_EQ(words.records[0].status, NLP_RC_OK);
    }
}

// A suffix of the lexicon given alone, or after one letter that is no stem
// of the lexicon, is no word: 87 from code 1 as from codes 17 and 5, in
// transliteration and in script alike. A one-letter stem the lexicon holds
// still takes its suffixes.
TEST_F(TamilEntryTest, ASuffixAloneIsNoWord) {
    TamilLexicon lexicon = FixTa();
    lexicon.suffixes.push_back({"kku", "pe"});
    // With both "kku" and "ku" present, the word "kku" can be read as a bare suffix or as the
    // letter k before "ku". Neither reading has a stem, so neither may count.
    lexicon.suffixes.push_back({"ku", "pe"});
    lexicon.suffixes.push_back({"il", "pe"});
    // The counterpart: with this one-letter stem in the lexicon, A + kaL and A + kku at the end of
    // the test are words, while "ekaL" is not, as there is no stem "e".
    lexicon.stems.push_back({"A", "pe", ""});
    const uint8_t ta = OpenTamil("ta.dic", lexicon);
    const struct {
        std::string word;
        uint32_t codePage;
    } cases[] = {{"kaL", 850},  {"kku", 850}, {"il", 850}, {"ekaL", 850}, {Ucs2Bytes("கள்"), NLP_CCSID_UCS2},
                 {Ucs2Bytes("க்கு"), NLP_CCSID_UCS2}, {Ucs2Bytes("இல்"), NLP_CCSID_UCS2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Verify({c.word}, ta, c.codePage), std::vector<uint16_t>{NLP_RC_NOT_FOUND});
        for (const uint16_t function : {NLP_FN_LOOKUP, NLP_FN_RELATED}) {
            Words words({c.word});
            NlpRequest r = WordRequest(function, words, ta, c.codePage);
            EXPECT_EQ(Submit(r), NLP_RC_NOT_FOUND) << function;
        }
    }
    EXPECT_EQ(Verify({"AkaL", "Akku"}, ta, 850), (std::vector<uint16_t>{NLP_RC_OK, NLP_RC_OK}));
}

// Code 2 offers the spellings one edit away that the engine accepts: a
// pair exchanged, a letter left out or added, a letter for another, in
// transliteration and in script; the intended word among the first five.
TEST_F(TamilEntryTest, SuggestionsAreTheSpellingsOneEditAwayThatTheEngineAccepts) {
    const uint8_t ta = OpenTamil("ta.dic", FixTa());
    ASSERT_NE(ta, 0);
    // Gives an empty list when the request does not succeed or has no output, so a missing answer
    // fails the search for the word instead of reading old bytes.
    auto firstFive = [&](const std::string& word, uint32_t codePage) {
        Words words({word});
        NlpRequest r = WordRequest(NLP_FN_SUGGEST, words, ta, codePage);
        std::vector<std::string> out;
        if (Submit(r) != NLP_RC_OK || r.outputUsed == 0) return out;
        // Skips the echoed word with its length byte. Four bytes follow, then the number of
        // corrections, and then each correction behind its own length byte.
        const uint8_t* p = output.data() + 1 + output[0];
        const uint8_t n = p[4];
        p += 5;
        for (uint8_t k = 0; k < n && k < 5; ++k) {
            out.emplace_back(reinterpret_cast<const char*>(p + 1), p[0]);
            p += 1 + p[0];
        }
        return out;
    };
    // One kind of slip after the other: "ar" exchanged to "ra", an r too many, an a left out, u
    // for i, and an a missing within the suffix.
    const struct {
        const char* slip;
        const char* word;
    } cases[] = {{"mraam", "maram"}, {"marram", "maram"}, {"marm", "maram"}, {"paTu", "paTi"}, {"maramkL", "maramkaL"}};
    for (const auto& c : cases) {
        const std::vector<std::string> five = firstFive(c.slip, 850);
        EXPECT_NE(std::find(five.begin(), five.end(), c.word), five.end()) << c.slip;
    }
    // In script the corrections come back in script codes.
    Words words({Ucs2Bytes("மரம")});
    NlpRequest r = WordRequest(NLP_FN_SUGGEST, words, ta, NLP_CCSID_UCS2);
    ASSERT_EQ(Submit(r), NLP_RC_OK);
    const std::string answer(reinterpret_cast<const char*>(output.data()), r.outputUsed);
    EXPECT_NE(answer.find(Ucs2Bytes("மரம்")), std::string::npos);
}

// The dictionary holds no related lists: a word the engine analyses
// answers 62 (analysed, nothing related), one it does not 87.
TEST_F(TamilEntryTest, RelatedEntriesThroughCode5AnalyseWithTheEngine) {
    const uint8_t ta = OpenTamil("ta.dic", FixTa());
    // The first two are the same word in both forms and have the stem maram. "paTikaL" fails
    // because the suffix does not fit the verb, and "kaL" for want of a stem.
    const struct {
        std::string word;
        uint32_t codePage;
        uint16_t status;
    } cases[] = {{"marankaL", 850, NLP_RC_NO_ENTRY},
                 {Ucs2Bytes("மரங்கள்"), NLP_CCSID_UCS2, NLP_RC_NO_ENTRY},
                 {"paTikaL", 850, NLP_RC_NOT_FOUND},
                 {"kaL", 850, NLP_RC_NOT_FOUND}};
    for (const auto& c : cases) {
        Words words({c.word});
        NlpRequest r = WordRequest(NLP_FN_RELATED, words, ta, c.codePage);
        EXPECT_EQ(Submit(r), c.status) << c.word;
    }
}

}  // namespace
}  // namespace nlp::test
