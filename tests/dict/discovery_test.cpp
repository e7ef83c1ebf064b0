// Resolving names along the search path (RuxSearchPath and the open
// request), identifying files by their content, and discovering every
// dictionary along the path (NlpFindDicts in both modes).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/bytes.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/discovery.h"
#include "dict_fixture.h"
#include "platform/platform.h"
#include "tables/codepage_tables.h"

namespace nlp::test {

using namespace nlp::tools;

namespace {

using SearchPathTest = DictTest;

// Runs one search with an output buffer prefilled with '#' and closed by a NUL in its last byte,
// so that building the string ends even if the search leaves out its own terminator. Every answer
// other than NLP_RC_OK comes back as an empty string; a test that must tell the reasons apart
// passes status. The size handed on must not exceed the 512 bytes of out.
std::string Rux(const char* list, const char* name, int size = 256, uint16_t* status = nullptr) {
    char out[512];
    std::memset(out, '#', sizeof out);
    out[sizeof out - 1] = '\0';
    uint16_t answer = RuxSearchPath(list, name, out, size);
    if (status != nullptr) *status = answer;
    return answer == NLP_RC_OK ? std::string(out) : std::string();
}

// Both directories hold both.dic, so the expected path in dA shows that the first element with a
// match wins. second.dic shows that a miss in dA lets the search go on to dB.
TEST_F(SearchPathTest, ElementsAreTriedInOrder) {
    const std::string a = PathOf("dA");
    const std::string b = PathOf("dB");
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    PutBytes("dA/both.dic", "x");
    PutBytes("dB/both.dic", "x");
    PutBytes("dA/first.dic", "x");
    PutBytes("dB/second.dic", "x");
    const std::string list = a + ";" + b;
    struct Case {
        const char* name{};
        std::string found;  // empty: not on the path
    } cases[] = {
        {"both.dic", a + "/both.dic"},
        {"first.dic", a + "/first.dic"},
        {"second.dic", b + "/second.dic"},
        {"neither.dic", ""},
    };
    for (const Case& c : cases) {
        uint16_t status = 0;
        EXPECT_EQ(Rux(list.c_str(), c.name, 256, &status), c.found) << c.name;
        EXPECT_EQ(status, c.found.empty() ? NLP_RC_NOT_ON_PATH : NLP_RC_OK) << c.name;
    }
}

TEST_F(SearchPathTest, ElementsAreTakenAsTheyStand) {
    std::filesystem::create_directories(PathOf("dA"));
    PutBytes("dA/x.dic", "x");
    // An empty found means that the search must fail. The row that ends in ';' relies on /tmp
    // existing on the host, and shows that a directory counts as a find too, because existence is
    // what is tested.
    struct Case {
        const char* what{};
        std::string list;
        std::string name;
        std::string found;
    } cases[] = {
        {"an element ending in '/' gets another", PathOf("dA/"), "x.dic", PathOf("dA//x.dic")},
        {"elements are not trimmed", " " + PathOf("dA"), "x.dic", ""},
        {"after a final ';' the empty element gives '/' + name", PathOf("none") + ";", "tmp", "/tmp"},
        {"a name with '/' is used as given", "/nowhere", PathOf("dA/x.dic"), PathOf("dA/x.dic")},
        {"a name with '/' is never joined to the path", directory_, "dA/x.dic", ""},
        {"no path list", "", "x.dic", ""},
    };
    for (const Case& c : cases) {
        // A std::string cannot hold a null pointer, so the row for the missing list is picked out
        // by its text. If that text is reworded in the table alone, the row passes "" instead of
        // nullptr and tests something else.
        const char* list = c.list.empty() && std::strcmp(c.what, "no path list") == 0 ? nullptr : c.list.c_str();
        EXPECT_EQ(Rux(list, c.name.c_str()), c.found) << c.what;
    }
}

// The longer directory comes first in the list, so a search that stopped at a candidate too big
// for the buffer, or cut it short, would not reach the one that fits.
TEST_F(SearchPathTest, ACandidateThatDoesNotFitIsSkippedAndOutIsWrittenOnlyWithTheFind) {
    const std::string longDir = PathOf("a-directory-with-a-long-name");
    const std::string shortDir = PathOf("d");
    std::filesystem::create_directories(longDir);
    std::filesystem::create_directories(shortDir);
    PutBytes("a-directory-with-a-long-name/x.dic", "x");
    PutBytes("d/x.dic", "x");
    const std::string list = longDir + ";" + shortDir;
    const std::string expected = shortDir + "/x.dic";
    // The room is the path's length plus one for the NUL. The long candidate needs 27 bytes more,
    // as its directory name has 28 characters against 1. With room - 1 the short path fits without
    // its terminator, which is not enough, so neither candidate is left.
    const int room = static_cast<int>(expected.size() + 1);
    EXPECT_EQ(Rux(list.c_str(), "x.dic", room), expected) << "the long candidate does not fit";
    uint16_t status = 0;
    EXPECT_EQ(Rux(list.c_str(), "x.dic", room - 1, &status), "");
    EXPECT_EQ(status, NLP_RC_NOT_ON_PATH);

    char out[16];
    // The fill has no NUL, so the check below builds its string from an explicit length. Any byte
    // written by a failed search, even a lone terminator, would make it differ.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(RuxSearchPath(list.c_str(), "x.dic", out, sizeof out), NLP_RC_NOT_ON_PATH);
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '#')) << "nothing written without a find";
    // The name sits in a writable array so that the test can see that a search with an output size
    // of 0 leaves it as it was.
    char name[] = "x.dic";
    EXPECT_EQ(RuxSearchPath(list.c_str(), name, out, 0), NLP_RC_NOT_ON_PATH);
    EXPECT_STREQ(name, "x.dic");
    EXPECT_EQ(RuxSearchPath(list.c_str(), nullptr, out, sizeof out), NLP_RC_NULL_ARG);
}

// The status tells how far an open got. NLP_RC_NOT_ON_PATH means that no file was accepted as the
// source, while NLP_RC_BAD_FORMAT for with.stw means that with.dic was found in its place and its
// word list was tried.
TEST_F(SearchPathTest, OpeningAMissingWordListLooksForTheMainDictionary) {
    UseSearchPath(directory_);
    BuiltDictionary withList = SmallDictionary(23, 2);
    // This header field is the one difference between the two dictionaries, so the different
    // answers for with.stw and without.stw come from it alone.
    withList.Set16(hdr::kEmbeddedList, 1);
    Put("with.dic", withList);
    Put("without.dic", SmallDictionary(23, 2));
    struct Case {
        const char* name{};
        uint16_t expected{};
    } cases[] = {
        {"without.stw", NLP_RC_NOT_ON_PATH},  // no embedded word list
        {"with.stw", NLP_RC_BAD_FORMAT},      // found; block 1 holds no word-list header to export
        {"with.med", NLP_RC_NOT_ON_PATH},     // only the word-list extension is looked for elsewhere
        {"with", NLP_RC_NOT_ON_PATH},
        {"with.", NLP_RC_NOT_ON_PATH},
    };
    for (const Case& c : cases) EXPECT_EQ(Open(c.name), c.expected) << c.name;
}

TEST_F(SearchPathTest, LongExtensionsSetByTheHostAreBoundedByThePathBuffers) {
    UseSearchPath(directory_);
    const std::string longExtension(300, 'e');
    // The first two of the eleven entries are set and the rest are null. Both point into
    // longExtension, which stays alive until the end of the test.
    const char* extensions[11] = {longExtension.c_str(), longExtension.c_str()};
    ASSERT_EQ(NlpSetDictDef(handle_, extensions), NLP_RC_OK);
    // A file name of 5 + 200 characters stays below the usual limit of 255, which one with all 300
    // would exceed. The file lets the test notice a search that cuts the extension to fit and then
    // takes a partial match for a find.
    Put("main." + longExtension.substr(0, 200), SmallDictionary());
    EXPECT_EQ(Open("main.stw"), NLP_RC_NOT_ON_PATH) << "main. + 300 characters does not fit a path";
    uint8_t out[512];
    uint32_t used = 0, count = 0;
    EXPECT_EQ(NlpFindDicts(handle_, 0, out, sizeof out, &used, &count), NLP_RC_OK);
    EXPECT_EQ(count, 0u);
}

// A text export that writes the list the identification then reads.
std::string g_exportedFrom;
// The exporter is a plain function without an object to keep results in, so it leaves its last
// arguments in these two globals. They are not reset between tests; read them only after a call
// that is expected to run the exporter.
uint8_t g_exportedKind = 0;
// Stands in for the real exporter. On entry path names the compiled dictionary, and on success it
// names the text list written beside it, so ".../with.dic" becomes ".../with.stw". The kind asked
// for is recorded but does not change the output, which is a kind 5 list in a .stw file each time.
uint16_t FakeExport(NlpSession&, std::FILE* compiled, char* path, size_t capacity, uint8_t kind) {
    g_exportedFrom = path;
    g_exportedKind = kind;
    EXPECT_NE(compiled, nullptr);
    std::string text = path;
    text = text.substr(0, text.rfind('.')) + ".stw";
    std::FILE* file = std::fopen(text.c_str(), "w");
    std::fputs("QAV v1.0 t5-\nword\n", file);
    std::fclose(file);
    // The extra byte is for the NUL. The check has to come before the copy, because path is the
    // caller's buffer and holds no more than capacity bytes.
    if (text.size() + 1 > capacity) return NLP_RC_BAD_NAME;
    std::strcpy(path, text.c_str());
    return NLP_RC_OK;  // identification identifies the text list
}

// Follows the whole fallback: with.stw does not exist at first, with.dic is located instead, the
// exporter writes the text list, and the identity describes that list and not the dictionary. Both
// the exporter and the flag in the header must be set before the call.
TEST_F(SearchPathTest, TheWordListOfAMainDictionaryIsExportedAndIdentified) {
    UseSearchPath(directory_);
    DicSetWordListExporter(FakeExport);
    BuiltDictionary withList = SmallDictionary(23, 2);
    withList.Set16(hdr::kEmbeddedList, 1);
    Put("with.dic", withList);
    DictIdentity identity{};
    char found[kMaxDictPath + 1];
    ASSERT_EQ(DicLocateFile(Session(), "with.stw", 8, found, &identity), NLP_RC_OK);
    EXPECT_EQ(g_exportedFrom, PathOf("with.dic"));
    EXPECT_EQ(g_exportedKind, kKindStw);
    EXPECT_STREQ(found, PathOf("with.stw").c_str());
    EXPECT_EQ(identity.kind, kKindStw);
    // The version packs major and minor into one byte, so the "v1.0" written by FakeExport gives 1
    // * 16 + 0 = 16.
    EXPECT_EQ(identity.version, 16);
    EXPECT_EQ(identity.marker, 0);
}

// Files for the identification probes.
std::string UserDictionary(uint8_t kind, uint16_t languageId, uint16_t height, uint16_t nextPage,
                           uint16_t freeList) {
    // Builds a zeroed 1024-byte image and fills in the fields that the probes vary, with 16-bit
    // values in little-endian order: tree height at 2, next page at 8, free list at 10, language
    // at 14. The byte at 16 is reported as the version and the one at 17 as the kind. The count
    // given to the constructor keeps the zero bytes as part of the string.
    std::string bytes(1024, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    put16le(p + 2, height);
    put16le(p + 8, nextPage);
    put16le(p + 10, freeList);
    put16le(p + 14, languageId);
    p[16] = 16;
    p[17] = kind;
    return bytes;
}

std::string Bytes(const BuiltDictionary& built) { return std::string(built.bytes.begin(), built.bytes.end()); }

using IdentifyTest = DictTest;

TEST_F(IdentifyTest, FilesAreIdentifiedByTheirContent) {
    DictRecipe japanese;
    japanese.kind = kKindJapanese;
    japanese.languageIndex = 9;
    japanese.words = {{"a", {}}};
    DictRecipe marked;
    marked.kind = 0x31;  // high bits of the kind byte are not read
    marked.marker = 0x22;
    marked.languageIndex = 3;
    marked.words = {{"a", {}}};
    // The identity lists kind, marker, version and language id. Rows that fail expect all four to
    // be zero. Neighbouring rows mark the limits: tree height 4 passes and 5 fails, and with next
    // page 3 a free list at 2 passes and one at 3 fails. For text lists "v2.3" gives 2 * 16 + 3 =
    // 35, and the language stays 0 when no name follows the kind.
    struct Case {
        const char* what{};
        std::string bytes;
        uint16_t status{};
        DictIdentity identity;
    } cases[] = {
        {"compiled main dictionary", Bytes(SmallDictionary(21, 5)), NLP_RC_OK, {0, 0, 21, 7011}},
        {"kind byte and marker", Bytes(BuildDictionary(marked)), NLP_RC_OK, {1, 0x22, 21, 4841}},
        {"Japanese data", Bytes(BuildDictionary(japanese)), NLP_RC_OK, {6, 0, 21, 10564}},
        {"binary user dictionary", UserDictionary(8, 4841, 2, 3, 0), NLP_RC_OK, {8, '%', 16, 4841}},
        {"binary, Korean", UserDictionary(11, 11438, 4, 3, 2), NLP_RC_OK, {11, 0, 16, 11438}},
        {"binary, Japanese", UserDictionary(8, 10564, 1, 3, 2), NLP_RC_OK, {8, '$', 16, 10564}},
        {"tree height 5", UserDictionary(8, 4841, 5, 3, 0), NLP_RC_BAD_FORMAT, {}},
        {"free list at the next page", UserDictionary(8, 4841, 2, 3, 3), NLP_RC_BAD_FORMAT, {}},
        {"text list", "QAV v1.0 t4-\nword\n", NLP_RC_OK, {4, '%', 16, 0}},
        {"text list, any case", "qav V1.0 t10-\n", NLP_RC_OK, {10, 0, 16, 0}},
        {"text list of kind 7", "QAV v2.3 t7", NLP_RC_OK, {7, '%', 35, 0}},
        {"text list of kind 6", "QAV v1.0 t6-\n", NLP_RC_BAD_FORMAT, {}},
        {"other magic", "QAX v1.0 t4-\n", NLP_RC_BAD_FORMAT, {}},
        {"short file", "QAV", NLP_RC_BAD_FORMAT, {}},
    };
    for (const Case& c : cases) {
        char path[kMaxDictPath + 1];
        // Each row overwrites the same probe.bin, so neither name nor extension can explain a
        // difference in the results. The path is copied into a full-size buffer because
        // identification may replace it with the name of an exported text list.
        std::strcpy(path, PutBytes("probe.bin", c.bytes).c_str());
        // Starting from ones instead of zeros shows that a failed identification clears the
        // identity rather than leaving the caller's old values in it.
        DictIdentity identity{1, 1, 1, 1};
        EXPECT_EQ(DicIdentifyFile(Session(), path, &identity, 0), c.status) << c.what;
        EXPECT_EQ(identity.kind, c.identity.kind) << c.what;
        EXPECT_EQ(identity.marker, c.identity.marker) << c.what;
        EXPECT_EQ(identity.version, c.identity.version) << c.what;
        EXPECT_EQ(identity.languageId, c.identity.languageId) << c.what;
    }
    char missing[kMaxDictPath + 1];
    std::strcpy(missing, PathOf("none").c_str());
    DictIdentity identity{};
    // A file that cannot be found has its own status, apart from the NLP_RC_BAD_FORMAT of a file
    // whose content is not recognised.
    EXPECT_EQ(DicIdentifyFile(Session(), missing, &identity, 0), NLP_RC_NOT_ON_PATH);
}

// Runs the same compiled list through two exporters. The first identification has to come before
// FakeExport is installed, since it expects the list.add that the exporter already in place
// writes.
TEST_F(IdentifyTest, CompiledWordListsGoThroughTheTextExport) {
    DictRecipe list;
    list.kind = kKindAdd;
    list.words = {{"a", {}}};
    char path[kMaxDictPath + 1];
    std::strcpy(path, Put("list.dic", BuildDictionary(list)).c_str());
    DictIdentity identity{};
    EXPECT_EQ(DicIdentifyFile(Session(), path, &identity, 0), NLP_RC_OK) << "the export wrote list.add";
    EXPECT_STREQ(path, PathOf("list.add").c_str());
    EXPECT_EQ(identity.kind, kKindAdd);
    EXPECT_EQ(identity.version, 16);
    DicSetWordListExporter(FakeExport);
    // The first call left the name of list.add in path, so the compiled file must be named again
    // or the second call would read the text list and export nothing.
    std::strcpy(path, PathOf("list.dic").c_str());
    EXPECT_EQ(DicIdentifyFile(Session(), path, &identity, 0), NLP_RC_OK);
    EXPECT_EQ(g_exportedKind, kKindAdd);
    EXPECT_STREQ(path, PathOf("list.stw").c_str()) << "the path now names the text list";
    // The kind comes from the text that was written, not from the compiled file: kKindAdd was
    // asked for, but FakeExport writes a kind 5 list.
    EXPECT_EQ(identity.kind, kKindStw);
}

TEST_F(IdentifyTest, TheLanguageNameOfATextListGivesItsLanguage) {
    const LanguageName* named = nullptr;
    // There is no break, so the last row with both a language id and a name is the one used.
    for (const LanguageName& row : kLanguageNames) {
        if (row.languageId != 0 && row.name[0] != 0) named = &row;
    }
    if (named == nullptr) GTEST_SKIP() << "the language-name table is not filled yet";
    // The name in code page 850 bytes through the session's active table.
    const uint8_t* fromInternal = Session().currentCodePage->fromInternal;
    std::string line = "QAV v1.0 t4-";
    // The size bound matters for a name that fills its array and so has no terminating zero.
    for (size_t i = 0; i < sizeof named->name && named->name[i] != 0; ++i) {
        line += static_cast<char>(fromInternal[named->name[i]]);
    }
    char path[kMaxDictPath + 1];
    // The text before the name takes 12 of the 33 characters kept, which leaves 21 for the name. A
    // longer name is cut in the file, so the language is compared below only when the whole line
    // fitted; otherwise the test just asks that identification succeeds.
    std::strcpy(path, PutBytes("named.add", line.substr(0, 33)).c_str());
    DictIdentity identity{};
    ASSERT_EQ(DicIdentifyFile(Session(), path, &identity, 0), NLP_RC_OK);
    if (line.size() <= 33) {
        EXPECT_EQ(identity.languageId, named->languageId);
    }
}

TEST_F(DictTest, DirectoryListingsAreSortedAndTellAMissingDirectoryApart) {
    PutBytes("b.dic", "x");
    PutBytes("a.DIC", "x");
    PutBytes("c", "x");
    // The old entry shows that a listing replaces the content of the vector instead of adding to
    // it. The failing call further down must empty it as well, so a caller cannot mistake an
    // earlier listing for a new one.
    std::vector<std::string> names = {"stale"};
    ASSERT_EQ(platform::ListDirectory(directory_, &names), platform::ListResult::kListed);
    EXPECT_EQ(names, (std::vector<std::string>{"a.DIC", "b.dic", "c"}));
    EXPECT_EQ(platform::ListDirectory(PathOf("none"), &names), platform::ListResult::kNotFound);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(platform::ListDirectory(PathOf("c"), &names), platform::ListResult::kNotFound) << "a file";
    EXPECT_TRUE(platform::FileExists(PathOf("c").c_str()));
    // Existence covers directories as well as files, whereas listing a path that is a regular file
    // reports kNotFound.
    EXPECT_TRUE(platform::FileExists(directory_.c_str()));
    EXPECT_FALSE(platform::FileExists(PathOf("none").c_str()));
}

// NlpFindDicts over directories of dictionaries.
struct FoundRecord {
    uint8_t kind{};
    uint8_t marker{};
    uint8_t version{};
    uint16_t languageId{};
    std::string path;
};

// Splits the output of file mode into records: one byte each for kind, marker and version, two for
// the language id in little-endian order, then the path with its NUL. A record thus takes the
// path's length plus 6, so a path of 20 characters moves on by 26 bytes. The buffer must hold
// whole records up to used, because the path is read up to its NUL without a check against the
// end.
std::vector<FoundRecord> ParseFound(const uint8_t* out, uint32_t used) {
    std::vector<FoundRecord> records;
    uint32_t at = 0;
    while (at < used) {
        FoundRecord r{out[at], out[at + 1], out[at + 2], get16le(out + at + 3),
                      reinterpret_cast<const char*>(out + at + 5)};
        at += static_cast<uint32_t>(r.path.size()) + 6;
        records.push_back(r);
    }
    return records;
}

// Gives each test three directories with a known mix: dictionaries that match a row, files that
// fail on version or content, a text list under an extension that is not searched for, and C,
// which stays empty. Find leaves its results in the members, and each call overwrites those of the
// one before.
class DiscoveryTest : public DictTest {
protected:
    void SetUp() override {
        DictTest::SetUp();
        dirA_ = PathOf("A");
        dirB_ = PathOf("B");
        dirC_ = PathOf("C");
        for (const std::string& d : {dirA_, dirB_, dirC_}) std::filesystem::create_directories(d);
        Put("A/a.dic", SmallDictionary(21, 2));
        Put("A/b.dic", SmallDictionary(23, 2));
        Put("A/c.dic", SmallDictionary(22, 2));  // no row lists version 22
        Put("A/E.DIC", SmallDictionary(23, 1));  // extensions match in any case
        DictRecipe med;
        med.kind = kKindMed;
        med.version = 23;
        med.words = {{"x", {}}};
        Put("A/d.med", BuildDictionary(med));
        // This one has a matching extension but unusable content, while notes.txt in B has a
        // usable header but the wrong extension. Neither may be listed, so both the name and the
        // content have to fit.
        PutBytes("A/junk.dic", "not a dictionary");
        PutBytes("A/user.adb", UserDictionary(8, 4841, 2, 3, 0));
        PutBytes("B/words.add", "QAV v1.0 t4-\nword\n");
        PutBytes("B/notes.txt", "QAV v1.0 t4-\n");
    }
    // Fills the buffer and both counters with values that a real answer would not leave, so that a
    // zero or a terminator seen afterwards must have been written by the call.
    uint16_t Find(uint8_t mode, uint16_t size) {
        std::memset(out_, 0xEE, sizeof out_);
        used_ = count_ = 12345;
        return NlpFindDicts(handle_, mode, out_, size, &used_, &count_);
    }
    std::string dirA_, dirB_, dirC_;
    uint8_t out_[4096]{};
    uint32_t used_ = 0;
    uint32_t count_ = 0;
};

TEST_F(DiscoveryTest, FileModeListsEachFileOncePerMatchingRowWithItsRealPath) {
    // Results follow the path first, then the rows within a directory, then the names within a
    // row. In row 1 E.DIC precedes b.dic because 'E' is 0x45 and 'b' is 0x62. A matching extension
    // is not enough for a row: a.dic and b.dic fall into different rows by their versions 21 and
    // 23.
    UseSearchPath(dirA_ + ";" + dirB_ + ";" + dirC_);
    ASSERT_EQ(Find(0, sizeof out_), NLP_RC_OK);
    std::vector<FoundRecord> found = ParseFound(out_, used_);
    struct Expected {
        uint8_t kind{};
        uint8_t marker{};
        uint8_t version{};
        uint16_t languageId{};
        std::string path;
    } expected[] = {
        {0, 0, 21, 5997, dirA_ + "/a.dic"},      // row 0: dic, 21
        {0, 0, 23, 6011, dirA_ + "/E.DIC"},      // row 1: dic, 23, in byte order of the paths
        {0, 0, 23, 5997, dirA_ + "/b.dic"},
        {1, 0, 23, 5997, dirA_ + "/d.med"},      // row 2
        {8, '%', 16, 4841, dirA_ + "/user.adb"},  // row 5
        {4, '%', 16, 0, dirB_ + "/words.add"},    // row 6 of the second directory
    };
    // This has to be an ASSERT, because the loop below indexes expected by the number of records
    // found.
    ASSERT_EQ(found.size(), std::size(expected));
    EXPECT_EQ(count_, std::size(expected));
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].kind, expected[i].kind) << i;
        EXPECT_EQ(found[i].marker, expected[i].marker) << i;
        EXPECT_EQ(found[i].version, expected[i].version) << i;
        EXPECT_EQ(found[i].languageId, expected[i].languageId) << i;
        EXPECT_EQ(found[i].path, expected[i].path) << i;
    }
}

TEST_F(DiscoveryTest, DirectoryModeListsEachDirectoryOnceWithoutIdentifyingFiles) {
    // C stands between the other two and is left out because it holds no dictionary. B is given
    // with its own '/', which is not doubled here, unlike in the paths that RuxSearchPath builds.
    UseSearchPath(dirA_ + ";" + dirC_ + ";" + dirB_ + "/");
    ASSERT_EQ(Find(1, sizeof out_), NLP_RC_OK);
    const std::string expected = dirA_ + "/;" + dirB_ + "/;";
    // The used size leaves out the closing NUL, although the buffer must have room for it.
    EXPECT_EQ(used_, expected.size());
    EXPECT_EQ(count_, 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out_)), expected) << "NUL-terminated";
}

TEST_F(DiscoveryTest, AFullBufferEndsDiscoveryWith93AndCountZero) {
    UseSearchPath(dirA_);
    // The record is the directory, 6 characters for "/a.dic", and 6 bytes for the fixed fields and
    // the NUL. A directory of 10 characters gives 22. A record must be smaller than the space
    // left, so a size of 23 takes the first record and fails at the second, while 22 refuses even
    // the first.
    const uint16_t firstRecord = static_cast<uint16_t>(dirA_.size() + 6 + 6);
    ASSERT_EQ(Find(0, firstRecord + 1), NLP_RC_BUFFER_TOO_SMALL);
    // The count is zero although a record was written, so after this status used is what tells how
    // much of the buffer is valid.
    EXPECT_EQ(count_, 0u);
    EXPECT_EQ(used_, firstRecord) << "the records already written stay";
    EXPECT_EQ(ParseFound(out_, used_)[0].path, dirA_ + "/a.dic");
    EXPECT_EQ(Find(0, firstRecord), NLP_RC_BUFFER_TOO_SMALL) << "a record must leave room to spare";
    EXPECT_EQ(used_, 0u);
    // Directory mode needs the name, "/;" and a NUL, which is the length plus 3; one byte less is
    // refused.
    EXPECT_EQ(Find(1, static_cast<uint16_t>(dirA_.size() + 2)), NLP_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(Find(1, static_cast<uint16_t>(dirA_.size() + 3)), NLP_RC_OK);
    EXPECT_EQ(count_, 1u);
}

TEST_F(DiscoveryTest, ArgumentsAndTheSearchPathAreChecked) {
    uint32_t used = 7, count = 7;
    // Both counters are cleared even when the session handle is refused, so a caller that ignores
    // the status sees no results.
    EXPECT_EQ(NlpFindDicts(0, 0, out_, sizeof out_, &used, &count), NLP_RC_BAD_SESSION);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(NlpFindDicts(handle_, 0, nullptr, sizeof out_, &used, &count), NLP_RC_NO_OUTPUT);
    EXPECT_EQ(NlpFindDicts(handle_, 0, out_, sizeof out_, nullptr, &count), NLP_RC_NULL_ARG);
    // This must run before UseSearchPath below. Having no search path is an error, while a path
    // whose directory is missing is a normal search that finds nothing.
    EXPECT_EQ(Find(0, sizeof out_), NLP_RC_INTERNAL) << "a session without search path";
    EXPECT_EQ(Session().error.line, 412u);
    EXPECT_STREQ(Session().error.module, "ruxspath");
    UseSearchPath(PathOf("missing"));
    EXPECT_EQ(Find(0, sizeof out_), NLP_RC_OK) << "a directory that does not exist has nothing";
    EXPECT_EQ(count_, 0u);
}

// What others may put into a searched directory under a dictionary's name:
// a FIFO (whose open would wait for a writer for ever), a device, a
// directory, links to a dictionary and to a FIFO. Discovery skips them all
// and returns; a link that the caller names is opened as the caller asks.
TEST_F(DiscoveryTest, FifosDevicesAndLinksInASearchedDirectoryAreSkipped) {
    const std::string dirD = PathOf("D");
    std::filesystem::create_directories(dirD + "/folder.dic");
    // The one entry that discovery may list. to-real.dic leads to the same valid content and still
    // must not add a second record, so the type of the entry itself decides.
    Put("D/real.dic", SmallDictionary(21, 2));
    ASSERT_EQ(mkfifo((dirD + "/pipe.dic").c_str(), 0600), 0);
    std::filesystem::create_symlink(dirD + "/pipe.dic", dirD + "/to-pipe.dic");
    std::filesystem::create_symlink(dirD + "/real.dic", dirD + "/to-real.dic");
    std::filesystem::create_symlink("/dev/zero", dirD + "/zero.dic");
    UseSearchPath(dirD);

    // In a child with an alarm, so that an open that waits fails the test
    // instead of hanging it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGALRM ends the child by default. The parent then sees a death by signal instead of an
        // exit code, which tells a hang from a wrong result.
        alarm(20);
        const uint16_t status = Find(0, sizeof out_);
        const std::vector<FoundRecord> found = ParseFound(out_, used_);
        // The child works on its own copy of out_ and used_, which the parent does not see, so it
        // judges the result itself and hands it over as the exit code. _exit skips the exit
        // handlers and the fixture's clean-up, which belong to the parent.
        _exit(status == NLP_RC_OK && found.size() == 1 && found[0].path == dirD + "/real.dic" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "discovery was killed (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "discovery listed something but the regular dictionary";

    OpenRecord record{};
    EXPECT_EQ(Open(dirD + "/to-real.dic", &record), NLP_RC_OK) << "a link the caller names is followed";
    // This open runs in the parent, where no alarm is set, so it relies on a FIFO being turned
    // down without waiting for a writer.
    EXPECT_EQ(Open(dirD + "/pipe.dic"), NLP_RC_NOT_ON_PATH);
}

}  // namespace
}  // namespace nlp::test
