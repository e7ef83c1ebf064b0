// The text export of compiled word lists: what DicWriteTextList writes
// (header line, words in file order, hyphenation marks, Greek code pages),
// its statuses, the agreement of its marks with the hyphenation of the same
// entries through NlpEntry, the files the export never writes over and
// never leaves behind, the open request and discovery reaching it, and the
// open of a compiled list serving its words and breaks through the import
// of its text list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "text/codepage.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/discovery.h"
#include "dict/text_export.h"
#include "dict_fixture.h"
#include "tools/hyphen_sections.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

DictRecipe ListRecipe(uint8_t kind, std::vector<WordEntry> words, uint8_t languageIndex = 2, uint8_t version = 21) {
    DictRecipe recipe;
    recipe.kind = kind;
    recipe.words = std::move(words);
    recipe.languageIndex = languageIndex;
    recipe.version = version;
    return recipe;
}

BuiltDictionary Hyphenated(const DictRecipe& recipe, std::vector<std::string> patterns) {
    BuiltDictionary built = BuildDictionary(recipe);
    HyphenationRecipe hyphens;
    hyphens.patterns = std::move(patterns);
    hyphens.languageIndex = recipe.languageIndex;
    AddHyphenation(built, hyphens);
    return built;
}

class TextExportTest : public DictTest {
protected:
    // DicWriteTextList of `built` (written as `name`) into a new file;
    // answers the status and leaves what was written in *text.
    uint16_t Write(const BuiltDictionary& built, uint8_t kind, std::string* text, const std::string& name = "list.bin") {
        const std::string path = Put(name, built);
        std::FILE* compiled = std::fopen(path.c_str(), "rb");
        const std::string target = PathOf(name + ".txt");
        std::FILE* output = std::fopen(target.c_str(), "w");
        EXPECT_TRUE(compiled != nullptr && output != nullptr);
        const uint16_t status = DicWriteTextList(output, compiled, Session(), kind);
        std::fclose(compiled);
        std::fclose(output);
        *text = ReadAll(target);
        std::remove(target.c_str());
        return status;
    }

    // Identifies the file `name`; *path is the path identification ends at.
    uint16_t Identify(const std::string& name, std::string* path, DictIdentity* identity = nullptr) {
        char buffer[kMaxDictPath + 1];
        std::strcpy(buffer, PathOf(name).c_str());
        DictIdentity ignored{};
        const uint16_t status = DicIdentifyFile(Session(), buffer, identity != nullptr ? identity : &ignored, 0);
        *path = buffer;
        return status;
    }

    void UseCodePage(uint32_t ccsid) { ASSERT_EQ(CpSelect(Session(), ccsid), NLP_RC_OK) << ccsid; }

    // Verifies `word` with the dictionary `handle`; answers the status.
    uint16_t Verify(const std::string& word, uint8_t handle) {
        Words words({word});
        NlpRequest r = WordsRequest(NLP_FN_VERIFY, words, {handle});
        return Submit(r);
    }

    // Hyphenates `word` with the dictionary `handle` (the kinds of its
    // breaks kept when asked); answers the word written with its breaks,
    // empty when nothing came back.
    std::string Hyphenate(const std::string& word, uint8_t handle, bool keepKinds = false) {
        Words words({word});
        uint8_t output[64];
        NlpRequest r = WordsRequest(NLP_FN_HYPHENATE, words, {handle});
        r.verifySwitch = 0;
        r.output = output;
        r.outputSize = sizeof output;
        r.hyphenFlag2 = keepKinds ? 1 : 0;
        Submit(r);
        if (r.outputUsed < 2) return {};
        return std::string(reinterpret_cast<const char*>(output + 2), output[1]);
    }
};

TEST_F(TextExportTest, WritesTheHeaderLineAndEveryWordInFileOrder) {
    DictRecipe main = ListRecipe(kKindDic, {{"haus", {}}}, 3);
    BuiltDictionary withList = BuildDictionary(main);
    withList.EmbedWordList(Hyphenated(ListRecipe(kKindStw, {{"garten", {}}, {"baum", {}}}, 3), {"gar|ten"}));
    struct Case {
        const char* what{};
        BuiltDictionary built;
        uint8_t kind{};
        std::string expected;
    } cases[] = {
        {"kind 4, file order, case and apostrophes kept",
         BuildDictionary(ListRecipe(kKindAdd, {{"zebra", {}}, {"cat", {}}, {"Dog", {}}, {"o'clock", {}}})), kKindAdd,
         "QAV v1.0 t4-uk english\ncat\nDog\no'clock\nzebra\n"},
        {"kind 5 with breaks and their kinds",
         Hyphenated(ListRecipe(kKindStw, {{"fenêtre", {}}, {"table", {}}, {"chat", {}}, {"parole", {}}}, 5, 23),
                    {"fe|nê|tre", "ta2ble", "pa1ro3le"}),
         kKindStw, "QAV v1.0 t5-french\nchat\nfe_n\x88_tre\npa=ro,le\nta+ble\n"},
        {"the list embedded in a main dictionary", withList, kKindStw, "QAV v1.0 t5-german\nbaum\ngar_ten\n"},
        {"no mark next to a '-'",
         Hyphenated(ListRecipe(kKindAdd, {{"well-known", {}}, {"ice-cream", {}}}), {"well|-known", "ice-|cre|am"}),
         kKindAdd, "QAV v1.0 t4-uk english\nice-cre_am\nwell-known\n"},
        {"the marker follows the kind exported", BuildDictionary(ListRecipe(kKindStw, {{"word", {}}}, 24)), kKindStw,
         "QAV v1.0 t5-australian english\nword\n"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(Write(c.built, c.kind, &text), NLP_RC_OK) << c.what;
        EXPECT_EQ(text, c.expected) << c.what;
    }
}

TEST_F(TextExportTest, GreekListsAreWrittenInTheGreekPageOfTheSessionsFamily) {
    const BuiltDictionary greek = BuildDictionary(ListRecipe(kKindAdd, {{"λόγος", {}}, {"Αθήνα", {}}}, 15));
    // The words in file order (alpha, 81, before lambda, 91), in the bytes
    // iconv gives for the Greek pages.
    const std::string pc = "\xa4\xe2\x9e\xe7\xd6\n\xe5\xa2\xd8\xe9\xed\n";   // 869
    const std::string iso = "\xc1\xe8\xde\xed\xe1\n\xeb\xfc\xe3\xef\xf2\n";  // 813 and 1253
    struct Case {
        uint32_t session{};
        std::string words;
    } cases[] = {{850, pc}, {437, pc}, {1252, iso}, {819, iso}, {813, iso}};
    for (const Case& c : cases) {
        UseCodePage(c.session);
        std::string text;
        EXPECT_EQ(Write(greek, kKindAdd, &text), NLP_RC_OK) << c.session;
        EXPECT_EQ(text, "QAV v1.0 t4-greek\n" + c.words) << c.session;
    }
}

TEST_F(TextExportTest, StatusesOfTheWriter) {
    const DictRecipe plain = ListRecipe(kKindAdd, {{"apple", {}}, {"bank", {"banks"}}, {"zebra", {}}});
    BuiltDictionary noMark = BuildDictionary(ListRecipe(kKindAdd, {{"word", {}}}));
    for (size_t i = hdr::kExportMark; i < hdr::kExportMark + 4; ++i) noMark.bytes[i] = 0;
    BuiltDictionary wideBlocks = BuildDictionary(ListRecipe(kKindAdd, {{"word", {}}}));
    wideBlocks.Set16(hdr::kBlockSize, 513);
    // The index of a file with a closing record names the blocks the image
    // must hold (without one, a list cut at a block boundary reads as a
    // shorter list).
    DictRecipe many = ListRecipe(kKindAdd, GeneratedWords(400));
    many.blockSize = 128;
    many.closingRecord = true;
    BuiltDictionary truncated = BuildDictionary(many);
    truncated.bytes.resize(truncated.bytes.size() - 128);
    // "baaad" breaks after its third a; the record of "be" is made to keep
    // that list, which puts the break past the end of "be".
    BuiltDictionary beyond = Hyphenated(ListRecipe(kKindAdd, {{"baaad", {}}, {"be", {}}, {"cat", {}}}), {"baaa|d"});
    const size_t data = (size_t{get16be(beyond.bytes.data() + hdr::kSection2)} + 1) * beyond.blockSize;
    ASSERT_EQ(beyond.bytes[data], 0x1C);  // 0 1 3 (a new list of one code 3), then 0 0 (a new empty list)
    beyond.bytes[data] = 0x1D;            // ... then 1: the list of the entry before
    const std::string header = "QAV v1.0 t4-uk english\n";
    struct Case {
        const char* what{};
        BuiltDictionary built;
        uint16_t status{};
        std::string text;
    } cases[] = {
        {"a word the code page cannot show is left out",
         BuildDictionary(ListRecipe(kKindAdd, {{"cœur", {}}, {"cat", {}}, {"zebra", {}}})), NLP_RC_PARTIAL,
         header + "cat\nzebra\n"},
        {"an entry with an ending list ends the export after its word", BuildDictionary(plain), NLP_RC_BAD_FORMAT,
         header + "apple\nbank\n"},
        {"a break past the end of a word ends the export before it", beyond, NLP_RC_PARTIAL, header + "baaa_d\n"},
        {"Russian", BuildDictionary(ListRecipe(kKindAdd, {{"word", {}}}, 25)), NLP_RC_NULL_ARG, ""},
        {"Turkish", BuildDictionary(ListRecipe(kKindAdd, {{"word", {}}}, 31)), NLP_RC_NULL_ARG, ""},
        {"header bytes 4-7 zero", noMark, NLP_RC_NOTHING_FOUND, ""},
        {"blocks of 513 bytes", wideBlocks, NLP_RC_BAD_FORMAT, ""},
        {"the last block missing", truncated, NLP_RC_IO_ERROR, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(Write(c.built, kKindAdd, &text), c.status) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
}

TEST_F(TextExportTest, EveryBlockIsExportedOnceUpToTheLastOne) {
    struct Case {
        uint16_t blockSize{};
        uint8_t version{};
        uint32_t syncEvery{};
    } cases[] = {{128, 21, 0}, {128, 23, 8}, {64, 21, 0}, {512, 21, 0}};
    for (const Case& c : cases) {
        DictRecipe recipe = ListRecipe(kKindStw, GeneratedWords(3000, 3), 2, c.version);
        recipe.blockSize = c.blockSize;
        recipe.syncEvery = c.syncEvery;
        if (c.version == 23) recipe.date = "06/17/91";
        const BuiltDictionary built = BuildDictionary(recipe);
        std::string text;
        ASSERT_EQ(Write(built, kKindStw, &text), NLP_RC_OK) << c.blockSize;
        std::vector<std::string> lines = Lines(text);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "QAV v1.0 t5-uk english");
        lines.erase(lines.begin());
        EXPECT_EQ(lines, built.fileOrder) << c.blockSize << " bytes, version " << int{c.version};
    }
}

// Words of consonant-vowel shapes with a break after every vowel that a
// consonant follows (not at the end), every seventh break of a special kind.
std::vector<std::string> PatternedWords(size_t count) {
    std::mt19937 random(21);
    const std::string vowels = "aeiou";
    const std::string consonants = "bcdfgklmnprstvz";
    std::vector<std::string> patterns;
    std::vector<std::string> seen;
    uint32_t breaks = 0;
    while (patterns.size() < count) {
        const size_t length = 5 + random() % 8;
        std::string word;
        for (size_t i = 0; i < length; ++i) {
            const bool vowel = (i % 2 == 1) != (random() % 5 == 0);
            const std::string& set = vowel ? vowels : consonants;
            word += set[random() % set.size()];
        }
        bool known = false;
        for (const std::string& w : seen) known = known || w == word;
        if (known) continue;
        seen.push_back(word);
        std::string pattern;
        for (size_t i = 0; i < length; ++i) {
            pattern += word[i];
            const bool vowel = vowels.find(word[i]) != std::string::npos;
            if (vowel && i + 2 < length && vowels.find(word[i + 1]) == std::string::npos) {
                ++breaks;
                pattern += breaks % 7 == 0 ? static_cast<char>('1' + breaks / 7 % 3) : '|';
            }
        }
        patterns.push_back(pattern);
    }
    return patterns;
}

std::string WordOf(const std::string& pattern) {
    std::string word;
    for (char c : pattern) {
        if (c != '|' && (c < '1' || c > '3')) word += c;
    }
    return word;
}

// The breaks of a written word as {codes before the break, kind}.
using Marks = std::vector<std::pair<size_t, int>>;

TEST_F(TextExportTest, TheMarksAgreeWithTheHyphenationOfTheSameEntries) {
    const std::vector<std::string> patterns = PatternedWords(150);
    std::vector<WordEntry> words;
    for (const std::string& p : patterns) words.push_back({WordOf(p), {}});
    DictRecipe recipe = ListRecipe(kKindDic, words, 2, 23);
    BuiltDictionary built = BuildDictionary(recipe);
    HyphenationRecipe hyphens;
    hyphens.patterns = patterns;
    hyphens.entriesPerBlock = 7;  // several data blocks
    AddHyphenation(built, hyphens);
    Put("main.dic", built);
    built.bytes[hdr::kKind] = kKindAdd;
    std::string text;
    ASSERT_EQ(Write(built, kKindAdd, &text), NLP_RC_OK);
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), words.size() + 1);

    OpenRecord record{};
    ASSERT_EQ(Open(PathOf("main.dic"), &record), NLP_RC_OK);
    const uint8_t* toInternal = Session().currentCodePage->toInternal;
    size_t marked = 0;
    for (size_t n = 1; n < lines.size(); ++n) {
        Marks exported;
        std::string word;
        for (char c : lines[n]) {
            const size_t kind = std::string("_=+,").find(c);
            if (kind == std::string::npos) {
                word += c;
            } else {
                exported.push_back({word.size(), static_cast<int>(kind)});
            }
        }
        const std::string output = Hyphenate(word, record.handle, true);
        ASSERT_FALSE(output.empty()) << word;
        Marks hyphenated;
        size_t codes = 0;
        for (const char byte : output) {
            const uint8_t code = toInternal[static_cast<uint8_t>(byte)];
            const int kind = code == 112 ? 0 : code == 206 ? 1 : code == 77 ? 2 : code == 155 ? 3 : -1;
            if (kind < 0) {
                ++codes;
            } else {
                hyphenated.push_back({codes, kind});
            }
        }
        EXPECT_EQ(exported, hyphenated) << lines[n];
        marked += exported.empty() ? 0 : 1;
    }
    EXPECT_GT(marked, words.size() / 2) << "the fixture hyphenates most words";
}

TEST_F(TextExportTest, TheExportNeverWritesOverAFile) {
    const BuiltDictionary list = BuildDictionary(ListRecipe(kKindAdd, {{"word", {}}}));
    struct Case {
        const char* what{};
        const char* compiled{};   // the compiled list's name
        const char* existing{};   // what stands at the text list's name
    } cases[] = {
        {"a file of that name", "list.dic", "file"},
        {"the compiled file itself", "list.add", "self"},
        {"a link to a file", "list.dic", "link"},
        {"a dangling link", "list.dic", "dangling"},
        {"a directory", "list.dic", "directory"},
    };
    for (const Case& c : cases) {
        const std::string compiled = Put(c.compiled, list);
        const std::string target = PathOf("list.add");
        const std::string victim = PutBytes("victim", "keep me");
        const std::string existing = c.existing;
        int made = 0;
        if (existing == "file") PutBytes("list.add", "keep me");
        if (existing == "link") made = symlink(victim.c_str(), target.c_str());
        if (existing == "dangling") made = symlink(PathOf("missing").c_str(), target.c_str());
        if (existing == "directory") made = mkdir(target.c_str(), 0700);
        ASSERT_EQ(made, 0) << c.what;
        const std::string before = ReadAll(target);

        std::string path;
        DictIdentity identity{1, 1, 1, 1};
        EXPECT_EQ(Identify(c.compiled, &path, &identity), NLP_RC_CANNOT_OPEN) << c.what;
        EXPECT_EQ(path, compiled) << c.what;
        EXPECT_EQ(identity.kind, 0) << c.what;
        EXPECT_EQ(ReadAll(victim), "keep me") << c.what;
        EXPECT_EQ(ReadAll(compiled), std::string(list.bytes.begin(), list.bytes.end())) << c.what;
        if (existing != "directory") {
            EXPECT_EQ(ReadAll(target), before) << c.what;
        }
        EXPECT_FALSE(Exists(PathOf("missing"))) << c.what;

        std::remove(compiled.c_str());
        if (existing == "directory") rmdir(target.c_str());
        std::remove(target.c_str());
    }
}

TEST_F(TextExportTest, AFailedExportLeavesNoTextList) {
    DictRecipe closed = ListRecipe(kKindAdd, GeneratedWords(400));
    closed.closingRecord = true;  // the index names the blocks the image must hold
    BuiltDictionary truncated = BuildDictionary(closed);
    truncated.bytes.resize(truncated.bytes.size() - truncated.blockSize);
    BuiltDictionary noMark = BuildDictionary(ListRecipe(kKindAdd, {{"word", {}}}));
    for (size_t i = hdr::kExportMark; i < hdr::kExportMark + 4; ++i) noMark.bytes[i] = 0;
    struct Case {
        const char* what{};
        BuiltDictionary built;
        uint16_t status{};
    } cases[] = {
        {"an ending list (the writer's bad format is no success)",
         BuildDictionary(ListRecipe(kKindAdd, {{"apple", {}}, {"bank", {"banks"}}})), NLP_RC_BAD_FORMAT},
        {"a truncated file", truncated, NLP_RC_IO_ERROR},
        {"header bytes 4-7 zero", noMark, NLP_RC_NOTHING_FOUND},
        {"a Russian list", BuildDictionary(ListRecipe(kKindAdd, {{"word", {}}}, 25)), NLP_RC_NULL_ARG},
    };
    for (const Case& c : cases) {
        const std::string compiled = Put("list.dic", c.built);
        std::string path;
        DictIdentity identity{1, 1, 1, 1};
        EXPECT_EQ(Identify("list.dic", &path, &identity), c.status) << c.what;
        EXPECT_EQ(path, compiled) << c.what;
        EXPECT_EQ(identity.kind, 0) << c.what;
        EXPECT_FALSE(Exists(PathOf("list.add"))) << c.what;
    }
}

// The compiled list opened through its export and the import of the text
// list: every word verifies, and the plain breaks ('_') hyphenate the word
// as the compiled list does. A break of another kind ('=', '+', ',') needs
// a spelling change that a user dictionary does not hold: the word comes
// back without that break.
TEST_F(TextExportTest, AnExportedListOpensWithItsWordsAndPlainBreaks) {
    Put("list.dic", Hyphenated(ListRecipe(kKindAdd, {{"walking", {}}, {"computer", {}}, {"parole", {}}, {"table", {}},
                                                     {"cat", {}}},
                                          2, 23),
                               {"wal|king", "com|pu|ter", "pa|ro3le", "ta2ble"}));
    OpenRecord record{};
    ASSERT_EQ(Open(PathOf("list.dic"), &record), NLP_RC_OK);
    EXPECT_EQ(record.kind, kKindAdd);
    ASSERT_EQ(ReadAll(PathOf("list.add")), "QAV v1.0 t4-uk english\ncat\ncom_pu_ter\npa_ro,le\nta+ble\nwal_king\n");
    const char hyphen = static_cast<char>(Session().currentCodePage->fromInternal[112]);
    struct Case {
        const char* word{};
        std::string hyphenated;  // '~' for a break; empty: not asked
    } cases[] = {
        {"walking", "wal~king"}, {"Computer", "Com~pu~ter"}, {"parole", "pa~role"}, {"table", ""}, {"cat", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Verify(c.word, record.handle), NLP_RC_OK) << c.word;
        if (c.hyphenated.empty()) continue;
        std::string expected = c.hyphenated;
        std::replace(expected.begin(), expected.end(), '~', hyphen);
        EXPECT_EQ(Hyphenate(c.word, record.handle), expected) << c.word;
    }
    EXPECT_EQ(Verify("walkin", record.handle), NLP_RC_NOT_FOUND);
}

// A word the session's code page cannot show is left out of the export: the
// open of the compiled list says so (37) and serves the other words, and
// discovery lists the list all the same.
TEST_F(TextExportTest, AnExportThatLeftWordsOutOpensWithPartial) {
    const BuiltDictionary list = BuildDictionary(ListRecipe(kKindAdd, {{"cœur", {}}, {"cat", {}}, {"zebra", {}}}));
    Put("list.dic", list);
    OpenRecord record{};
    ASSERT_EQ(Open(PathOf("list.dic"), &record), NLP_RC_PARTIAL);
    EXPECT_EQ(record.kind, kKindAdd);
    EXPECT_STREQ(record.path, PathOf("list.add").c_str());
    EXPECT_EQ(Verify("cat", record.handle), NLP_RC_OK);
    EXPECT_EQ(Verify("zebra", record.handle), NLP_RC_OK);
    EXPECT_EQ(Close(record.handle), NLP_RC_OK);

    std::remove(PathOf("list.add").c_str());
    UseSearchPath(directory_);
    uint8_t out[512];
    uint32_t used = 0, count = 0;
    ASSERT_EQ(NlpFindDicts(handle_, 0, out, sizeof out, &used, &count), NLP_RC_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(out[0], kKindAdd);
    EXPECT_STREQ(reinterpret_cast<const char*>(out + 5), PathOf("list.add").c_str());
}

// The import of text lists, standing in for subsystem 3.
std::vector<std::string> g_imported;
uint16_t RecordImport(NlpSession&, const char* path, int) {
    g_imported.push_back(path);
    return NLP_RC_OK;
}
uint16_t CloseImported(NlpSession&, DictSlot&) { return NLP_RC_OK; }

TEST_F(TextExportTest, TheOpenRequestAndDiscoveryReachTheExport) {
    g_imported.clear();
    DicUserDictRoutes& routes = DicUserDictRoutesForTest();
    routes.importTextList = RecordImport;
    routes.closeSlot = CloseImported;
    UseSearchPath(directory_);

    // A compiled kind-5 list opened by its name, and the list embedded in a
    // main dictionary opened by the ".stw" name of the dictionary.
    Put("words.dic", BuildDictionary(ListRecipe(kKindStw, {{"cat", {}}, {"dog", {}}})));
    BuiltDictionary main = BuildDictionary(ListRecipe(kKindDic, {{"haus", {}}}, 3));
    main.EmbedWordList(BuildDictionary(ListRecipe(kKindStw, {{"baum", {}}}, 3)));
    Put("main.dic", main);
    struct Case {
        const char* name{};
        std::string text;  // the text list written
        std::string list;  // its name
    } cases[] = {
        {"words.dic", "QAV v1.0 t5-uk english\ncat\ndog\n", "words.stw"},
        {"main.stw", "QAV v1.0 t5-german\nbaum\n", "main.stw"},
    };
    for (const Case& c : cases) {
        OpenRecord record{};
        ASSERT_EQ(Open(c.name, &record), NLP_RC_OK) << c.name;
        EXPECT_EQ(record.kind, kKindStw) << c.name;
        EXPECT_EQ(record.version, 16) << c.name;
        EXPECT_STREQ(record.path, PathOf(c.list).c_str()) << c.name;
        ASSERT_FALSE(g_imported.empty());
        EXPECT_EQ(g_imported.back(), PathOf(c.list)) << c.name;
        EXPECT_EQ(ReadAll(PathOf(c.list)), c.text) << c.name;
        EXPECT_EQ(Close(record.handle), NLP_RC_OK);
    }
    std::remove(PathOf("main.stw").c_str());
    std::remove(PathOf("main.dic").c_str());

    // Discovery identifies the compiled list through its text list and
    // lists the text list (kind 5, version 16). A second discovery finds
    // that list in place: the export is not made again, and a changed
    // compiled list leaves the text list as it was.
    std::remove(PathOf("words.stw").c_str());
    for (int round = 0; round < 2; ++round) {
        if (round == 1) Put("words.dic", BuildDictionary(ListRecipe(kKindStw, {{"cow", {}}})));
        uint8_t out[512];
        uint32_t used = 0, count = 0;
        ASSERT_EQ(NlpFindDicts(handle_, 0, out, sizeof out, &used, &count), NLP_RC_OK) << round;
        ASSERT_EQ(count, 1u) << round;
        EXPECT_EQ(out[0], kKindStw) << round;
        EXPECT_EQ(out[2], 16) << round;
        EXPECT_STREQ(reinterpret_cast<const char*>(out + 5), PathOf("words.stw").c_str()) << round;
        EXPECT_EQ(ReadAll(PathOf("words.stw")), "QAV v1.0 t5-uk english\ncat\ndog\n") << round;
    }
}

}  // namespace
}  // namespace nlp::test
