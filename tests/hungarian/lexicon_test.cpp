// The lexicon file and its prefix tables: opening (the prefix, the magic,
// missing and damaged sections), and table_lookup with carried records,
// links and block scans.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "hungarian/hu_chartables.h"
#include "hungarian/hu_lexicon.h"
#include "support/hu_lexicon_fixture.h"
#include "tools/hu_morphology.h"

namespace nlp::hu {
namespace {

using test::HuCanonical;
using tools::HuLexiconLayout;
using tools::HuLexiconSource;

// Used by each test that passes no options of its own. OnDemandBlocksAndFewerSlots differs only in
// the first value.
constexpr uint32_t kOptions[6] = {0, 0, 0, 0, 1, 1};

// Returns null when the open fails, with the reason in rc if the caller asked for it. rc is
// written on success too, so a test can start it at another value to prove that the 0 came from
// here. The caller closes what it gets.
Lexicon* Open(const std::string& path, int* rc = nullptr, const uint32_t* options = kOptions) {
    Lexicon* lex = nullptr;
    const int code = lexicon_open(&lex, path.c_str(), options, kHuLanguageHungarian);
    if (rc != nullptr) *rc = code;
    return lex;
}

// The keys (as UTF-8) table 1 of `lex` finds for `word`.
std::vector<std::string> Prefixes(Lexicon& lex, const std::string& word, int* count = nullptr) {
    // Each match takes five bytes, and there is room for one match beyond the table's limit: a
    // limit of 2 gives 15 bytes.
    std::vector<uint8_t> results(lex.tables[0].max_matches * 5 + 5);
    const std::string canonical = HuCanonical(word);
    // The lookup gets no length, so the word has to end in a zero, which c_str supplies.
    const int n = table_lookup(lex.tables[0], reinterpret_cast<const uint8_t*>(canonical.c_str()), results.data());
    // An empty list of keys can mean no match or a failed lookup. Only the count tells them apart,
    // since a failure is a negative code.
    if (count != nullptr) *count = n;
    std::vector<std::string> keys;
    // The first byte of a result is the length of the matched key, and the key is cut from the
    // word by that length. Lengths count canonical bytes, one for each letter, so karó is 4. A
    // negative n leaves the loop unentered.
    for (int i = 0; i < n; ++i) keys.push_back(canonical.substr(0, results[static_cast<size_t>(i) * 5]));
    return keys;
}

HuLexiconSource WithStems(std::vector<std::string> words) {
    HuLexiconSource source = test::HuFixtureSource();
    // Only the keys of table 1 are replaced. The rest of the fixture stays, because a lexicon with
    // a section missing does not open.
    source.tables[0].clear();
    for (const std::string& w : words) source.tables[0].push_back({HuCanonical(w), {0, 0, 0, 0}});
    return source;
}

std::string Write(const HuLexiconSource& source, const HuLexiconLayout& layout, const char* name) {
    std::vector<uint8_t> image;
    std::string error;
    // A failure of the writer is recorded here with its message, but the image is still written to
    // the file and the path returned.
    EXPECT_TRUE(tools::HuWriteLexicon(source, layout, &image, &error)) << error;
    return test::HuWriteFile(image, name);
}

TEST(HuLexicon, OpensWithAndWithoutThePrefix) {
    for (bool prefix : {false, true}) {
        HuLexiconLayout layout;
        layout.file_prefix = prefix;
        // Starts at 1 so that the 0 checked below must have come from the open.
        int rc = 1;
        Lexicon* lex = Open(test::HuWriteFixtureLexicon("fixture.lex", layout), &rc);
        ASSERT_EQ(rc, 0) << prefix;
        // The matches come shortest first. Only karó goes through HuCanonical, because plain ASCII
        // letters keep their values in the canonical code.
        EXPECT_EQ(Prefixes(*lex, "karóra"), (std::vector<std::string>{"k", "kar", HuCanonical("karó")})) << prefix;
        EXPECT_EQ(lex->stem_records.width, 3u);
        lexicon_close(lex);
    }
    // Closing a null lexicon must do nothing, so callers can close without a test.
    lexicon_close(nullptr);
}

TEST(HuLexicon, PrefixesShortestFirstAcrossBlocks) {
    // Small blocks put the prefixes of the later words into earlier blocks.
    const std::vector<std::string> words = {"k", "ka", "kar", "karaj", "karó", "karóra", "karórák", "karvaly", "kas",
                                            "kasza", "kaszál", "kaszáló", "kő", "kőfal", "kőfaragó", "l", "la",
                                            "láb", "lábas", "lábasfej"};
    for (bool links : {false, true}) {
        // The smallest block holds only a few keys and the largest many, so the same words are
        // found both within one block and across several. Each size runs with and without links,
        // and the answers must not differ.
        for (uint32_t block : {16u, 24u, 40u, 256u}) {
            HuLexiconLayout layout;
            layout.block_size = block;
            layout.links = links;
            Lexicon* lex = Open(Write(WithStems(words), layout, "blocks.lex"));
            ASSERT_NE(lex, nullptr) << block;
            if (block == 16) {
                // Guards the test itself: with only a few index entries the lookups would seldom
                // leave a block, and the loop below would prove little.
                EXPECT_GT(lex->tables[0].entry_count, 8u);
            }
            for (const std::string& w : words) {
                std::vector<std::string> expected;
                const std::string cw = HuCanonical(w);
                for (const std::string& k : words) {
                    const std::string ck = HuCanonical(k);
                    // The expected answer comes from a plain scan of the list, without the table.
                    // For kaszáló it gives k, ka, kas, kaszál and kaszáló, but not kasza, since a
                    // and á are different bytes. The list has each prefix before its longer words,
                    // so this order is already shortest first.
                    if (cw.compare(0, ck.size(), ck) == 0) expected.push_back(k);
                }
                // The added x makes the lookup run past the end of the key. No key continues with
                // it, so the expected matches are the same as for the word alone.
                std::vector<std::string> got = Prefixes(*lex, w + "x");
                std::vector<std::string> want;
                for (const std::string& e : expected) want.push_back(HuCanonical(e));
                EXPECT_EQ(got, want) << w << " block " << block << " links " << links;
            }
            EXPECT_TRUE(Prefixes(*lex, "a").empty()) << "a word before every key";
            // The counterpart of the word before every key: this one sorts after the last key and
            // must find nothing either.
            EXPECT_TRUE(Prefixes(*lex, "zzz").empty());
            // This word shares kasz with several keys, but kasz is not a key itself, so the
            // matches stop at kas.
            EXPECT_EQ(Prefixes(*lex, "kasztx"), (std::vector<std::string>{"k", "ka", "kas"}));
            lexicon_close(lex);
        }
    }
}

TEST(HuLexicon, TooManyMatchesFails) {
    HuLexiconLayout layout;
    // The limit is stored in the file and belongs to the table.
    layout.max_matches = 2;
    Lexicon* lex = Open(Write(WithStems({"k", "kar", "karó"}), layout, "max.lex"));
    ASSERT_NE(lex, nullptr);
    int n = 0;
    Prefixes(*lex, "kar", &n);
    // Exactly as many matches as the limit allows is still a success.
    EXPECT_EQ(n, 2);
    Prefixes(*lex, "karóra", &n);
    // karóra matches k, kar and karó. The third is over the limit, and the whole lookup fails
    // instead of returning the first two.
    EXPECT_EQ(n, kHuLexTooManyMatches);
    lexicon_close(lex);
}

TEST(HuLexicon, MatricesAndRecords) {
    Lexicon* lex = Open(test::HuWriteFixtureLexicon("fixture.lex"));
    ASSERT_NE(lex, nullptr);
    EXPECT_EQ(matrix_test(lex->matrices[1], 'N', 'e'), 1);
    // The same column as the line above with another row: a cell is set for its own pair only.
    EXPECT_EQ(matrix_test(lex->matrices[1], 'V', 'e'), 0);
    EXPECT_EQ(matrix_test(lex->matrices[0], 'V', 100), 1);
    // Values outside the matrix answer 0, like an unset cell, so callers need no range check of
    // their own.
    EXPECT_EQ(matrix_test(lex->matrices[0], 0, 100), 0) << "outside the rows";
    EXPECT_EQ(matrix_test(lex->matrices[0], 'V', 200), 0) << "outside the columns";
    lexicon_close(lex);
}

// Damaged files: each answers a negative code, never reads out of bounds
// (the sanitizer build watches).
TEST(HuLexicon, DamagedFilesFail) {
    std::vector<uint8_t> good;
    std::string error;
    // ASSERT and not EXPECT, because the helpers below read offsets straight out of this image.
    ASSERT_TRUE(tools::HuWriteLexicon(test::HuFixtureSource(), {}, &good, &error));
    // The directory entry of section `id`, and that section's offset.
    auto entryOf = [&](const std::vector<uint8_t>& image, uint32_t id) -> size_t {
        // The directory count is at byte 8 and the entries start at byte 12, each of 12 bytes: the
        // section's id, its offset and its size. Entry 2 is therefore at 12 + 24 = 36.
        const uint32_t n = get32le(image.data() + 8);
        for (uint32_t i = 0; i < n; ++i) {
            if (get32le(image.data() + 12 + 12 * i) == id) return 12 + 12 * i;
        }
        // Zero means the id was not found. No entry can be there, as the directory starts at 12.
        return 0;
    };
    auto sectionOf = [&](const std::vector<uint8_t>& image, uint32_t id) {
        return static_cast<size_t>(get32le(image.data() + entryOf(image, id) + 4));
    };
    struct Damage {
        const char* what{};
        // The vector comes by reference because a damage may change its length, as the empty file
        // does.
        std::function<void(std::vector<uint8_t>&)> apply;
        int code{};
    };
    // Rewriting an id to 0x999 hides a section while the directory stays well formed. An index
    // section starts with four 32-bit numbers, the entry count, the match limit, the block size
    // and the width, and its first entry follows at 16. Each row changes as little as it can, so
    // the code returned belongs to that damage.
    const std::vector<Damage> damages = {
        {"bad magic", [](auto& f) { f[0] = 'Y'; }, kHuLexBadMagic},
        {"empty file", [](auto& f) { f.clear(); }, kHuLexDirReadError},
        {"directory count past the file", [](auto& f) { put32le(f.data() + 8, 0x10000000); }, kHuLexDirReadError},
        {"section past the file", [&](auto& f) { put32le(f.data() + entryOf(f, kHuSectionStemRecords) + 8, 0x7FFFFFFF); },
         kHuLexDirReadError},
        {"missing matrices", [&](auto& f) { put32le(f.data() + entryOf(f, kHuSectionMatrices), 0x999); }, kHuLexMatCannotSeek},
        {"missing index", [&](auto& f) { put32le(f.data() + entryOf(f, kHuSectionStemIndex), 0x999); }, kHuLexCannotSeek},
        {"missing blocks", [&](auto& f) { put32le(f.data() + entryOf(f, kHuSectionEndingBlocks), 0x999); }, kHuLexCannotSeek},
        {"missing records", [&](auto& f) { put32le(f.data() + entryOf(f, kHuSectionAttachRecords), 0x999); }, kHuLexCannotSeek},
        {"entry count", [&](auto& f) { put32le(f.data() + sectionOf(f, kHuSectionStemIndex), 100000); }, kHuLexReadError},
        {"max matches", [&](auto& f) { put32le(f.data() + sectionOf(f, kHuSectionStemIndex) + 4, 0xFFFFFFFF); }, kHuLexReadError},
        {"block size 0", [&](auto& f) { put32le(f.data() + sectionOf(f, kHuSectionStemIndex) + 8, 0); }, kHuLexReadError},
        {"block size past the data", [&](auto& f) { put32le(f.data() + sectionOf(f, kHuSectionStemIndex) + 8, 1 << 19); },
         kHuLexReadError},
        {"width 5 in table 1", [&](auto& f) { put32le(f.data() + sectionOf(f, kHuSectionStemIndex) + 12, 5); }, kHuLexReadError},
        {"width 4 in table 3", [&](auto& f) { put32le(f.data() + sectionOf(f, kHuSectionEndingIndex) + 12, 4); }, kHuLexReadError},
        {"key without its zero", [&](auto& f) {
             const size_t at = sectionOf(f, kHuSectionStemIndex) + 16;
             // Index keys are stored scrambled, so the filler is scrambled too. It covers the
             // key's closing zero and the numbers after it.
             for (size_t i = 0; i < 40; ++i) f[at + i] = hu_scramble('a');
         }, kHuLexReadError},
        {"negative carry count", [&](auto& f) {
             // Walks to the zero that ends the first key. After it come a 32-bit block offset and
             // two 16-bit counts, at 1, 5 and 7 bytes from the zero.
             size_t p = sectionOf(f, kHuSectionStemIndex) + 16;
             while (hu_unscramble(f[p]) != 0) ++p;
             // As a signed 16-bit number 0xFFFF is -1, which a check for large values alone would
             // let through.
             put16le(f.data() + p + 1 + 4, 0xFFFF);
         }, kHuLexReadError},
        {"total below local", [&](auto& f) {
             size_t p = sectionOf(f, kHuSectionStemIndex) + 16;
             while (hu_unscramble(f[p]) != 0) ++p;
             put16le(f.data() + p + 1 + 4, 1);
             // The local count is 1 and the total is 0, but the total includes the local ones and
             // cannot be smaller.
             put16le(f.data() + p + 1 + 6, 0);
         }, kHuLexReadError},
        {"block offset past the data", [&](auto& f) {
             size_t p = sectionOf(f, kHuSectionStemIndex) + 16;
             while (hu_unscramble(f[p]) != 0) ++p;
             // The offset is large but still positive as a signed number, so only a comparison
             // with the size of the data can catch it.
             put32le(f.data() + p + 1, 0x7FFFFFF0);
         }, kHuLexReadError},
        {"record count past the section", [&](auto& f) { put32le(f.data() + sectionOf(f, kHuSectionStemRecords) + 8, 1 << 30); },
         kHuLexReadError},
        {"record width 2", [&](auto& f) { put32le(f.data() + sectionOf(f, kHuSectionStemRecords) + 4, 2); }, kHuLexReadError},
        {"matrix rows reversed", [&](auto& f) { f[sectionOf(f, kHuSectionMatrices)] = 'z'; f[sectionOf(f, kHuSectionMatrices) + 1] = 'A'; },
         kHuLexMatReadError},
    };
    for (const Damage& d : damages) {
        // Every damage starts from a fresh copy, so none builds on the one before.
        std::vector<uint8_t> image = good;
        d.apply(image);
        int rc = 0;
        Lexicon* lex = Open(test::HuWriteFile(image, "damaged.lex"), &rc);
        // A failed open returns null, which leaves the test nothing to close.
        EXPECT_EQ(lex, nullptr) << d.what;
        EXPECT_EQ(rc, d.code) << d.what;
    }
    int rc = 0;
    EXPECT_EQ(Open("/nonexistent/hu.lex", &rc), nullptr);
    // A file that cannot be opened has its own code, different from the one for an empty file.
    EXPECT_EQ(rc, kHuLexDirCannotOpen);
}

// Damaged blocks stop a lookup with a negative code.
TEST(HuLexicon, DamagedBlocksFailTheLookup) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(tools::HuWriteLexicon(WithStems({"k", "kar", "karó"}), {}, &image, &error));
    const uint32_t n = get32le(image.data() + 8);
    size_t data = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // The same directory walk as in the test above, with the offset field at 12 + 4 = 16 in
        // the first entry.
        if (get32le(image.data() + 12 + 12 * i) == kHuSectionStemBlocks) data = get32le(image.data() + 16 + 12 * i);
    }
    // Without this check a missing section would leave data at 0, and the bytes below would be
    // patched into the file's header.
    ASSERT_NE(data, 0u);
    struct Case {
        const char* what{};
        size_t at{};
        uint8_t value{};
    };
    // Records: {1,1,data4} {3,1,"ar",data4} {4,3,"ó",data4}
    for (const Case& c : {Case{"P above L", 1, 9}, Case{"key rest past the block", 6 + 0, 254}}) {
        std::vector<uint8_t> bad = image;
        // A record starts with its key length L and the length P shared with the key before, and
        // stores the L - P bytes between. P = 9 with L = 1 would leave -8 bytes.
        bad[data + c.at] = c.value;
        // The second record starts at byte 6. With L = 254 and P set to 0 it claims 254 key bytes,
        // more than the block has left.
        if (c.at == 6) bad[data + 7] = 0;
        Lexicon* lex = Open(test::HuWriteFile(bad, "block.lex"));
        // The file still opens: damage inside a block comes to light only when a lookup scans it.
        ASSERT_NE(lex, nullptr) << c.what;
        int count = 0;
        Prefixes(*lex, "karóra", &count);
        EXPECT_EQ(count, kHuLexReadError) << c.what;
        lexicon_close(lex);
    }
}

TEST(HuLexicon, OnDemandBlocksAndFewerSlots) {
    const uint32_t options[6] = {2, 0, 0, 0, 1, 1};  // table 1: two slots, filled on demand
    HuLexiconLayout layout;
    // A record takes at least six bytes, two lengths and four of data, so a block of 16 holds two
    // at most. The eleven keys then need six blocks or more, well over the two slots.
    layout.block_size = 16;
    Lexicon* lex = Open(Write(WithStems({"a", "ab", "abc", "b", "bc", "bcd", "c", "cd", "cde", "d", "de"}), layout,
                              "slots.lex"),
                        nullptr, options);
    ASSERT_NE(lex, nullptr);
    EXPECT_EQ(lex->tables[0].slot_count, 2u);
    // The second round asks for the same words after others have used the slots, so a block that
    // was replaced must load again and give the same matches.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Prefixes(*lex, "abcx").size(), 3u);
        EXPECT_EQ(Prefixes(*lex, "cdex").size(), 3u);
        EXPECT_EQ(Prefixes(*lex, "dex").size(), 2u);
    }
    lexicon_close(lex);
}

TEST(HuLexicon, EmptyTableFindsNothing) {
    Lexicon* lex = Open(Write(WithStems({}), {}, "empty.lex"));
    ASSERT_NE(lex, nullptr);
    EXPECT_EQ(lex->tables[0].entry_count, 0u);
    // Starts at -1 so that the 0 below can only come from the lookup: an empty table is a success
    // without matches, not an error.
    int n = -1;
    Prefixes(*lex, "karóra", &n);
    EXPECT_EQ(n, 0);
    lexicon_close(lex);
}

}  // namespace
}  // namespace nlp::hu

namespace nlp::tools {
namespace {

TEST(HuMorphologySource, ReportsTheLineOfABadStatement) {
    struct Case {
        const char* text{};
        const char* error{};
    };
    const Case cases[] = {
        {"stem ház N 8002\nstem fa N\n", "line 2: unknown statement or wrong number of fields"},
        {"stem čaj N 8002\n", "line 1: a character without a canonical code"},
        {"# comment\n\nattach 3 N e\n", "line 3: the matrix is 1 or 2"},
        {"ending ra e 0 zz\n", "line 1: bad category or number"},
        {"ending {a,ja\n", "line 1: an unclosed or nested {group}"},
        {"inner {a{b}} N 8002 e 0 0\n", "line 1: an unclosed or nested {group}"},
        {"ending a}b e 0 0\n", "line 1: an unclosed or nested {group}"},
    };
    for (const Case& c : cases) {
        // A new builder for each text, so statements accepted before an error do not reach the
        // next case.
        HuMorphologyBuilder builder;
        std::istringstream in(c.text);
        std::string error;
        EXPECT_FALSE(builder.Read(in, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    HuMorphologyBuilder builder;
    std::istringstream in("stem ház N 8002\nending ra e 0 A0\nattach 2 N e\nends 2 N\n");
    std::string error;
    ASSERT_TRUE(builder.Read(in, &error)) << error;
    // Reversed keys let a prefix lookup match from the end of a word: ra is stored as ar.
    EXPECT_EQ(builder.source().tables[2][0].key, "ar") << "ending keys are stored reversed";
    EXPECT_EQ(builder.source().stem_records.size(), 3u);
}

// A morpheme written with {x,y} groups stands for every choice of each
// group, an empty choice included, in order.
TEST(HuMorphologySource, AGroupedMorphemeStandsForEveryChoiceOfItsGroups) {
    HuMorphologyBuilder builder;
    std::istringstream in("ending {a,ja}{,t,n} e 0 0\ninner s{a,e} N 8002 e 0 0\n");
    std::string error;
    ASSERT_TRUE(builder.Read(in, &error)) << error;
    std::vector<std::string> endings, inners;
    // Ending keys are turned round again here so that they read like the source. The inner keys
    // below are stored forwards and are compared as they are.
    for (const HuTableKey& k : builder.source().tables[2]) endings.emplace_back(k.key.rbegin(), k.key.rend());
    for (const HuTableKey& k : builder.source().tables[1]) inners.push_back(k.key);
    // Two choices times three give six endings. The last group changes fastest, and its empty
    // choice gives the bare a and ja.
    EXPECT_EQ(endings, (std::vector<std::string>{"a", "at", "an", "ja", "jat", "jan"}));
    EXPECT_EQ(inners, (std::vector<std::string>{"sa", "se"}));
}

}  // namespace
}  // namespace nlp::tools
