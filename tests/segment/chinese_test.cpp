// The Chinese engine: the image's checks (each header rule, every refusal
// of the data area, the wanted bits, scrambling), the status table, the
// one-engine rule through NlpEntry (a second open answers 86 and leaves the
// first usable), lookups and candidates, segmentation and checking, the
// text mode and the token chain, related words and user word lists. The
// images are written by tests/support/zh_image_writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "ana_fixture.h"
#include "dict_fixture.h"
#include "nlp.h"
#include "segment/chinese.h"
#include "segment/zh_internal.h"
#include "support/text_segments.h"
#include "support/zh_image_writer.h"

namespace nlp::test {
namespace {

// Loads a copy of an image; the copy lives until the engine is shut down.
class Loaded {
public:
    // The load sits in the constructor body because status is declared before image_: used as
    // status's initializer it would read image_ before that member exists. The argument is taken
    // by value and moved, so the caller's vector is left alone when it passes an lvalue. Tests
    // must look at status themselves, since a refused load does not throw.
    explicit Loaded(std::vector<uint8_t> image, uint32_t wanted = 0xFFFFFFFF) : image_(std::move(image)) {
        status = ZhLoadImage(image_.data(), image_.size(), wanted);
    }
    // Runs before image_ is destroyed, because a destructor's body precedes the destruction of the
    // members; the engine is thus unloaded while its bytes still exist. It also runs after a
    // refused load and when an ASSERT leaves the test early, so the next test can load again.
    ~Loaded() { ZhShutdown(); }
    uint32_t status{};

private:
    // Backing store for the loaded image. It has to keep its address and contents from the load to
    // the shutdown, so nothing here may resize or reassign it.
    std::vector<uint8_t> image_;
};

// For tests that care about the load's answer alone. The by-value parameter gives each call its
// own copy, so one model image can be tried many times, and the shutdown after the load keeps one
// accepted image from making the next call answer ZH_RC_STATE.
uint32_t LoadOnce(std::vector<uint8_t> image, uint32_t wanted = 0xFFFFFFFF) {
    const uint32_t status = ZhLoadImage(image.data(), image.size(), wanted);
    ZhShutdown();
    return status;
}

// The pointer aims into the string's own buffer. A temporary lives until the end of the full
// expression, so U(Gb("...")) works as a call argument, but the result must not be stored beyond
// that statement. A text with an embedded NUL would end there for the engine.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.c_str()); }

// ---- The image ------------------------------------------------------------------

TEST(ZhImage, TheStatusTable) {
    // Several engine codes share one status, so the mapping cannot be reversed. The last two rows,
    // 15999 and 0, lie outside the 16000 range and pin the answer for a code the table does not
    // list: 86, the same as many listed ones.
    const struct {
        uint32_t code;
        uint16_t status;
    } rows[] = {{16000, 73}, {16001, 50}, {16003, 50}, {16004, 60}, {16008, 86}, {16011, 86}, {16016, 87},
                {16017, 73}, {16018, 37}, {16019, 37}, {16020, 87}, {16021, 73}, {16022, 37}, {16023, 37},
                {16026, 86}, {16027, 86}, {16031, 86}, {16032, 86}, {16033, 86}, {15999, 86}, {0, 86}};
    for (const auto& row : rows) EXPECT_EQ(ZhMapResult(row.code), row.status) << row.code;
}

// The sizes can be added up by hand. 1550 bytes are a 512-byte header and 1038 bytes of data:
// three entry offsets (12), the cell index (1020) and 6 bytes of entry text. An entry stores what
// follows its first character, then a NUL and a kind byte, so the one-character word takes 2 bytes
// and the two-character word 4.
TEST(ZhImage, TheMinimalImageHasItsSizesAndLoads) {
    const std::vector<uint8_t> image = MinimalGb().Write();
    EXPECT_EQ(image.size(), 1550u);
    EXPECT_EQ(HeaderAt(image, kZhDataSize), 1038u);
    Loaded loaded(image);
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    EXPECT_TRUE(ZhLoaded());
    // ZhFindWord answers the entry's number, so 0 is a hit and -1 the miss. B0A2 occurs in the
    // image as the tail of the two-character word, which must not make it a word of its own.
    EXPECT_EQ(ZhFindWord(U("\xB0\xA1\xB0\xA2")), 1);
    EXPECT_EQ(ZhFindWord(U("\xB0\xA1")), 0);
    EXPECT_EQ(ZhFindWord(U("\xB0\xA2")), -1);
}

// Each row starts from an image that loads and breaks one rule, so a refusal can be traced to that
// rule. When a rule covers two fields that depend on each other, the row has to change both, or an
// earlier check would answer first and hide the one under test.
TEST(ZhImage, EveryHeaderRuleRefusesItsBreach) {
    const std::vector<uint8_t> good = MinimalGb().Write();
    // Copies the good image and overwrites one header field, leaving `good` intact for the other
    // rows and for the final load that proves it valid.
    auto with = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> image = good;
        PutHeader(image, offset, value);
        return image;
    };
    const uint32_t flags = HeaderAt(good, kZhFlags);
    // The "data size sum" row shows the care needed: data size goes from 1038 to 1039, image size
    // from 1550 to 1551, and one byte is appended. Header and buffer then agree on the length, and
    // the one thing left wrong is that the parts of the data area no longer add up to its size.
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        uint32_t status;
    } rows[] = {
        {"old signature", [&] { auto i = good; std::memcpy(i.data(), "6245", 4); return i; }(), ZH_RC_BAD_DATA},
        {"other signature", [&] { auto i = good; std::memcpy(i.data(), "6525", 4); return i; }(), ZH_RC_BAD_DATA},
        {"flag 2 alone", with(kZhFlags, flags | kZhFlagTwo), ZH_RC_BAD_DATA},
        {"126 cells", with(kZhCellCount, 126), ZH_RC_BAD_DATA},
        {"65535 cells", with(kZhCellCount, 65535), ZH_RC_BAD_DATA},
        {"image size one more", with(kZhImageSize, HeaderAt(good, kZhImageSize) + 1), ZH_RC_BAD_DATA},
        {"data size sum", [&] { auto i = with(kZhDataSize, 1039); PutHeader(i, kZhImageSize, 1551); i.push_back(0); return i; }(), ZH_RC_BAD_DATA},
        {"no entries", with(kZhEntryCount, 0), ZH_RC_BAD_DATA},
        {"cell index size", with(kZhCellIndexSize, 1016), ZH_RC_BAD_DATA},
        {"pair table size", with(kZhPairTableSize, 3), ZH_RC_BAD_DATA},
        {"entry table size", with(kZhEntryTableSize, 16), ZH_RC_BAD_DATA},
        {"list flag without counts", with(kZhFlags, flags | kZhFlagList2), ZH_RC_BAD_DATA},
        {"letters without words", with(kZhLetterIndexCount, 1), ZH_RC_BAD_DATA},
        {"words without text", with(kZhEnglishWordCount, 1), ZH_RC_BAD_DATA},
        {"section shorter than the image", [&] { auto i = good; i.pop_back(); return i; }(), ZH_RC_BAD_DATA},
    };
    // The statuses are compared one load at a time, and LoadOnce unloads in between, so a row that
    // was wrongly accepted fails by itself and does not disturb the rows after it.
    for (const auto& row : rows) EXPECT_EQ(LoadOnce(row.image), row.status) << row.what;
    EXPECT_EQ(LoadOnce(good), ZH_RC_OK) << "a refused load leaves the engine free for the next";
    // The upper bound is tested from both sides: 65534 cells load here, while 65535 are refused in
    // the table above.
    ZhImageModel wide = MinimalGb();
    wide.cellCount = 65534;
    EXPECT_EQ(LoadOnce(wide.Write()), ZH_RC_OK) << "65534 cells";
}

TEST(ZhImage, TheDataAreaIsCheckedBeforeItIsUsed) {
    ZhImageModel m = MinimalGb();
    const std::vector<uint8_t> good = m.Write();
    // Offsets are counted from the start of the data area, so kZhHeaderSize is added before the
    // field is written. The header itself stays valid, which lets these images pass the header
    // rules and reach the checks of the contents.
    auto data = [&](size_t at, uint32_t value) {  // a u32 of the data area
        std::vector<uint8_t> image = good;
        PutHeader(image, kZhHeaderSize + at, value);
        return image;
    };
    const size_t cellIndex = 12;  // after the three entry offsets
    // The good entry offsets are 0, 2 and 6, and there are two entries. So 0 in the second place
    // stops the rise, 5 in the third misses the 6 bytes of text, and a cell index of 3 points past
    // the entries. The last row overwrites bytes 2 to 4 of the text, the second entry's character
    // and its NUL, leaving no terminator before the kind byte.
    const struct {
        const char* what;
        std::vector<uint8_t> image;
    } rows[] = {
        {"first offset not 0", data(0, 1)},
        {"offsets do not rise", data(4, 0)},
        {"last offset not the text size", data(8, 5)},
        {"cell index beyond the entries", data(cellIndex + 4, 3)},
        {"cell index falls", [&] { auto i = data(cellIndex + 4, 2); PutHeader(i, kZhHeaderSize + cellIndex + 8, 1); return i; }()},
        {"entry text without its NUL", [&] { auto i = good; i[kZhHeaderSize + 12 + 1020 + 2] = 'x'; i[kZhHeaderSize + 12 + 1020 + 3] = 'y'; i[kZhHeaderSize + 12 + 1020 + 4] = 'z'; return i; }()},
    };
    for (const auto& row : rows) EXPECT_EQ(LoadOnce(row.image), ZH_RC_BAD_DATA) << row.what;

    // References must fill an entry exactly and stay inside their list.
    ZhImageModel linked = FullerGb();
    // The unchanged model has to load first; otherwise the refusal after the edit below would
    // prove nothing about the reference.
    EXPECT_EQ(LoadOnce(linked.Write()), ZH_RC_OK);
    // Iterates by reference so that the edit reaches the model. The cell is shared by the words
    // with the same first character, hence the test on the rest of the text. With two references
    // in the list the valid positions are 0 and 1, so 2 is the first one outside.
    for (ZhEntryDesc& e : linked.cells[linked.CellOf(Gb("中国"))]) {
        if (e.rest == Gb("国")) e.refs[2] = {0, 2};  // list 2 has two references
    }
    EXPECT_EQ(LoadOnce(linked.Write()), ZH_RC_BAD_DATA) << "a reference past its list";
    ZhImageModel ragged = FullerGb();
    // The counterpart of the "flag 2 alone" row in the header test: the same flag is accepted once
    // its partner flag is set with it.
    ragged.flags |= kZhFlagTwo | kZhFlagTwoPartner;
    std::vector<uint8_t> image = ragged.Write();
    EXPECT_EQ(LoadOnce(image), ZH_RC_OK);
    ZhImageModel bucket = MinimalGb();
    bucket.bucketWidths[12] = 4;
    bucket.buckets[12] = {"abcd"};
    EXPECT_EQ(LoadOnce(bucket.Write()), ZH_RC_BAD_DATA) << "idiom rows narrower than their key";
}

TEST(ZhImage, ScramblingTwiceGivesTheBytesBackAndAScrambledImageLoads) {
    std::vector<uint8_t> bytes(100);
    // The bytes differ from their neighbours, so a scramble that moved or dropped a byte would
    // show in the comparison. The EXPECT_NE further down matters as well: without it a function
    // that does nothing would pass the round trip.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> copy = bytes;
    ZhScramble(copy.data(), copy.size());
    EXPECT_NE(copy, bytes);
    ZhScramble(copy.data(), copy.size());
    EXPECT_EQ(copy, bytes);
    ZhImageModel m = MinimalGb();
    // The writer now emits the scrambled form. The lookup must give the same entry number, 1, as
    // in the plain minimal image, which shows that the contents were restored and not merely
    // accepted.
    m.plain = false;
    Loaded loaded(m.Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    EXPECT_EQ(ZhFindWord(U("\xB0\xA1\xB0\xA2")), 1);
}

// The second image is valid in itself, so the refusal can come from the engine's state alone. The
// lookup afterwards guards against a load that clears the running engine before it notices that
// one is there.
TEST(ZhImage, ASecondLoadAnswersStateAndLeavesTheFirst) {
    Loaded first(MinimalGb().Write());
    ASSERT_EQ(first.status, ZH_RC_OK);
    std::vector<uint8_t> other = FullerGb().Write();
    EXPECT_EQ(ZhLoadImage(other.data(), other.size(), 0), ZH_RC_STATE);
    EXPECT_EQ(ZhFindWord(U("\xB0\xA1\xB0\xA2")), 1) << "the first image still serves";
}

TEST(ZhImage, TheWantedBitsNeedTheirParts) {
    ZhImageModel m = FullerGb();  // tags, extra values, list 2
    m.capability[0] = 1;
    const std::vector<uint8_t> image = m.Write();
    // A refusal here is ZH_RC_CHECK_FAILED and not ZH_RC_BAD_DATA: the image is well formed, as
    // the row with 0 shows, but lacks a part that the caller asked for. Each row asks for a single
    // bit, so the bits are judged one by one.
    const struct {
        uint32_t wanted;
        uint32_t status;
    } rows[] = {{0, ZH_RC_OK},          {0x1000, ZH_RC_OK},         {0x4000, ZH_RC_OK},
                {0x20000, ZH_RC_OK},    {0x10000000, ZH_RC_OK},     {0x8, ZH_RC_CHECK_FAILED},
                {0x2000, ZH_RC_CHECK_FAILED}, {0x10000, ZH_RC_CHECK_FAILED}, {0x40000, ZH_RC_CHECK_FAILED},
                {0x100000, ZH_RC_CHECK_FAILED}, {0x200000, ZH_RC_CHECK_FAILED}, {0x20000000, ZH_RC_CHECK_FAILED}};
    for (const auto& row : rows) {
        EXPECT_EQ(LoadOnce(image, row.wanted), row.status) << std::hex << row.wanted;
        // Holds after the accepted rows too, because LoadOnce has shut the engine down by then;
        // after the refused rows it shows that nothing stayed behind.
        EXPECT_FALSE(ZhLoaded());
    }
}

TEST(ZhImage, EveryAllocationFailureRefusesTheLoadAndLeavesNothing) {
    const std::vector<uint8_t> good = FullerGb().Write();
    // Each round lets a later allocation fail, until the load gets through because it makes fewer
    // than n of them. That round ends the loop; the earlier ones must all have answered
    // ZH_RC_BAD_DATA.
    for (unsigned n = 1; n < 20; ++n) {
        std::vector<uint8_t> image = good;
        MemFailAllocationForTest(n);
        const uint32_t status = ZhLoadImage(image.data(), image.size(), 0);
        // The failure is switched off before the shutdown, so that it can hit nothing but the
        // load. The shutdown comes before the status is looked at, because the successful round
        // has to be unloaded as well.
        MemFailAllocationForTest(0);
        ZhShutdown();
        if (status == ZH_RC_OK) break;
        EXPECT_EQ(status, ZH_RC_BAD_DATA) << n;
    }
}

// ---- Through NlpEntry -------------------------------------------------------------

class ZhEntryTest : public DictTest {
protected:
    // Wraps the image as a dictionary file under the given index, stores it and opens it through
    // the public entry. On failure the handle becomes 0 instead of keeping what the record held,
    // so a caller cannot go on with a stale handle.
    uint16_t OpenImage(const std::string& name, const std::vector<uint8_t>& image, uint8_t index, uint8_t* handle) {
        Put(name, ChineseDictionary(image, index));
        OpenRecord record{};
        const uint16_t status = Open(PathOf(name), &record);
        *handle = status == NLP_RC_OK ? record.handle : 0;
        return status;
    }
    // The engine is one per process, so an image left loaded by a failed test would make the next
    // test's load answer ZH_RC_STATE. The base fixture is torn down first and the shutdown then
    // clears whatever is still loaded.
    void TearDown() override {
        DictTest::TearDown();
        ZhShutdown();
    }
};

TEST_F(ZhEntryTest, BothIndexesOpenAndCloseAndASecondOpenFailsWithoutHarm) {
    // The same image serves both indexes; the index alone decides which of the two engine bits is
    // set. The second open uses 28 in both rounds, so in the second round it shows that the two
    // indexes compete for a single engine.
    for (uint8_t index : {uint8_t{28}, uint8_t{29}}) {
        uint8_t handle = 0;
        ASSERT_EQ(OpenImage("zh.dic", MinimalGb().Write(), index, &handle), NLP_RC_OK) << int(index);
        EXPECT_TRUE(ZhLoaded());
        EXPECT_EQ(Session().chineseEngineBits, index == 28 ? kChineseSimplifiedLoaded : kChineseTraditionalLoaded);
        uint8_t second = 0;
        EXPECT_EQ(OpenImage("zh2.dic", MinimalGb().Write(), 28, &second), NLP_RC_INTERNAL);
        EXPECT_TRUE(ZhLoaded()) << "the failed open closes nothing of the first";
        EXPECT_EQ(ZhFindWord(U("\xB0\xA1\xB0\xA2")), 1);
        // Closing the first handle has to unload the engine and clear the bit, or the next round's
        // open would fail.
        EXPECT_EQ(Close(handle), NLP_RC_OK);
        EXPECT_FALSE(ZhLoaded());
        EXPECT_EQ(Session().chineseEngineBits, 0);
    }
    uint8_t handle = 0;
    // A refused image through the public entry: the bad cell count gives the same NLP_RC_INTERNAL
    // as a second open, so the status cannot tell the two apart and ZhLoaded is asked as well.
    std::vector<uint8_t> bad = MinimalGb().Write();
    PutHeader(bad, kZhCellCount, 126);
    EXPECT_EQ(OpenImage("bad.dic", bad, 28, &handle), NLP_RC_INTERNAL);
    EXPECT_FALSE(ZhLoaded());
}


// ---- Lookups and candidates ---------------------------------------------------------

std::vector<std::string> Suggest(const std::string& word, uint32_t* status) {
    ZhCandidate out[kZhMaxCandidates];
    // Preset to a value no refusal should leave standing. The loop below trusts count on each
    // status, refusals included, so the engine has to write it even when it offers nothing.
    uint32_t count = 99;
    *status = ZhSuggestWord(U(word), 0, static_cast<uint32_t>(word.size()), out, &count);
    std::vector<std::string> words;
    for (uint32_t i = 0; i < count; ++i) words.push_back(out[i].text);
    return words;
}

// Turns ASCII letters into the full-width letters of GB 2312, which lie in the row with lead byte
// A3 at the ASCII code with its top bit set: 'h' (68) becomes A3 E8. "hello" is thus 10 bytes
// long. The lookups need this form, since plain "abc" is refused.
std::string Wide(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += '\xA3';
        out += static_cast<char>(c | 0x80);
    }
    return out;
}

TEST(ZhLookup, AWordIsFoundPastAnEntryOfTheSameTextThatIsNoWord) {
    ZhImageModel m = MinimalGb();
    // 72 rows of 94 cells span the ideographs of GB 2312, lead bytes B0 to F7, one cell per first
    // character. The minimal model's own entries are cleared so that the entry numbers come from
    // the three additions below alone.
    m.cellCount = 72 * 94;
    m.cells.clear();
    m.Add(Gb("中国"), 3);
    m.Add(Gb("中国"), 60);
    m.Add(Gb("中"), 3);
    Loaded loaded(m.Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    // Two entries carry the same text, of kinds 3 and 60. The search must not stop at the first of
    // them but go on to the one that counts as a word, and the number compared is that entry's
    // own.
    EXPECT_EQ(ZhFindWord(U(Gb("中国"))), m.EntryNumber(Gb("中国"), 60));
    EXPECT_EQ(ZhFindWord(U(Gb("中"))), -1) << "an entry of kind below 5 only";
}

TEST(ZhLookup, SuggestionStatuses) {
    Loaded loaded(FullerGb().Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    const std::string text = Gb("中国");
    ZhCandidate out[kZhMaxCandidates];
    uint32_t count = 0;
    // The arguments are an offset and a length, not a start and an end: 2 + 4 reaches byte 6 of a
    // 4-byte text and is refused, whereas a range from 2 to 4 would have been valid.
    EXPECT_EQ(ZhSuggestWord(U(text), 2, 4, out, &count), ZH_RC_RANGE);
    std::string ideographs;
    for (int i = 0; i < 24; ++i) ideographs += Gb("国");
    // 24 ideographs make 48 bytes, the longest word still tried, and one more byte tips it over.
    // The rows also separate three kinds of refusal: no ideograph at all, ideographs mixed with
    // something else, and a proper word for which nothing is found.
    const struct {
        std::string word;
        uint32_t status;
    } rows[] = {
        {ideographs + "x", ZH_RC_WORD_TOO_LONG},  // 49 bytes
        {ideographs, ZH_RC_NO_CANDIDATES},        // 48 bytes are tried
        {"abc", ZH_RC_REFUSED},
        {"", ZH_RC_REFUSED},
        {Gb("中") + "a", ZH_RC_IDEOGRAPHS},
        {Gb("按装"), ZH_RC_CANDIDATES},
        {Gb("再再"), ZH_RC_NO_CANDIDATES},  // two equal characters get no similar forms
    };
    for (const auto& row : rows) {
        uint32_t status = 0;
        Suggest(row.word, &status);
        EXPECT_EQ(status, row.status) << row.word.size();
    }
    // Unloads while `loaded` is still in scope, so its destructor shuts down an engine that is
    // already empty. The call after it uses a valid range, which leaves the absent image as the
    // reason for ZH_RC_STATE.
    ZhShutdown();
    EXPECT_EQ(ZhSuggestWord(U(text), 0, 4, out, &count), ZH_RC_STATE);
}

TEST(ZhLookup, CandidatesOfEachPass) {
    Loaded loaded(FullerGb().Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    // The English rows can be counted by letter pairs. "hellp" has he, el, ll, lp: it shares he,
    // el, ll with "hello" and he, el, lp with "help", three each, so both are offered. "hexlo" has
    // he, ex, xl, lo and shares just he and lo with "hello", which is too few.
    const struct {
        const char* what;
        std::string word;
        std::vector<std::string> candidates;
    } rows[] = {
        {"one character: its similar characters", Gb("在"), {Gb("再")}},
        {"a kind-1 entry gives only its correction", Gb("按装"), {Gb("安装")}},
        {"an inserted character", Gb("研生"), {Gb("研究生")}},
        {"one character substituted", Gb("研究司"), {Gb("研究生"), Gb("研究所")}},
        {"no similar form is known", Gb("再见"), {}},
        {"a similar character makes a word", Gb("现再"), {Gb("现在")}},
        {"a known English word stands", Wide("hello"), {Wide("hello")}},
        {"five letters share three pairs", Wide("hellp"), {Wide("hello"), Wide("help")}},
        {"two shared pairs are too few", Wide("hexlo"), {}},
        {"a word under its prefix", Wide("thinc"), {Wide("think")}},
    };
    for (const auto& row : rows) {
        uint32_t status = 0;
        std::vector<std::string> got = Suggest(row.word, &status);
        // Both lists are sorted before they are compared, so this test fixes which candidates
        // appear, not their ranking.
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = row.candidates;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << row.what;
    }
}

// ---- Segmentation and checking --------------------------------------------------------

struct Segments {
    // An owned copy of a segmentation. starts holds byte offsets and one entry more than there are
    // segments, the last being the end of the segmented text; tags and flags have that extra entry
    // too, while extras has exactly one list per segment.
    uint32_t status{};
    std::vector<uint32_t> starts;
    std::vector<uint32_t> tags;
    std::vector<uint8_t> flags;
    std::vector<std::vector<uint32_t>> extras;
};

Segments Segment(const std::string& text, uint32_t options = 0) {
    ZhSegmentResult r{};
    Segments s;
    s.status = ZhGetSegments(U(text), options, &r);
    // The arrays have count + 1 elements, so even an empty text yields one start, 0. An array the
    // options did not ask for stays null and leaves its vector empty; r is zeroed beforehand, so
    // the same holds when the engine refuses the text and fills nothing.
    if (r.starts != nullptr) s.starts.assign(r.starts, r.starts + r.count + 1);
    if (r.tags != nullptr) s.tags.assign(r.tags, r.tags + r.count + 1);
    if (r.flagBytes != nullptr) s.flags.assign(r.flagBytes, r.flagBytes + r.count + 1);
    for (uint32_t i = 0; r.extraValues != nullptr && i < r.count; ++i) {
        std::vector<uint32_t> list;
        // Each list ends with a 0, so 0 cannot be a value in it. A segment without values gets an
        // empty list, which keeps extras aligned with the segments.
        for (const uint32_t* v = r.extraValues[i]; *v != 0; ++v) list.push_back(*v);
        s.extras.push_back(list);
    }
    return s;
}

std::vector<std::pair<uint32_t, uint32_t>> Marks(const std::string& text, uint32_t options, uint32_t* status) {
    const ZhMarkList* list = nullptr;
    *status = ZhCheckText(U(text), options, &list);
    std::vector<std::pair<uint32_t, uint32_t>> marks;
    // The list pointer begins as null, and an engine that hands out no list is read as no marks.
    // The nodes are then counted against the list's own counter, so each test that calls Marks
    // also checks that the two agree.
    for (const ZhMarkNode* n = list != nullptr ? list->first : nullptr; n != nullptr; n = n->next) {
        marks.push_back({n->offset, n->length});
    }
    EXPECT_EQ(list != nullptr ? list->count : 0u, marks.size());
    return marks;
}

TEST(ZhSegment, WhereTextsAreCut) {
    Loaded loaded(FullerGb().Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    // Starts are byte offsets in the caller's text, whatever the engine does to it internally.
    // "1998年" ends at 6, four ASCII digits and one two-byte character, although the digits are
    // widened; the full-width form ends at 10. In the CR LF row the two skipped bytes fall to the
    // first segment, so the second begins at 6 and not at 4.
    const struct {
        const char* what;
        std::string text;
        std::vector<uint32_t> starts;
    } rows[] = {
        {"empty", "", {0}},
        {"two words", Gb("中国人民"), {0, 4, 8}},
        {"a single CR LF is no character", Gb("中国") + "\r\n" + Gb("人民"), {0, 6, 10}},
        {"two line breaks end the text", Gb("中国") + "\r\n\r\n" + Gb("人民"), {0, 4}},
        {"a space, then a word", " " + Gb("中国"), {0, 1, 5}},
        {"a full-width space, then a word", Gb("　中国"), {0, 2, 6}},
        {"a Latin run, then a word", "abc" + Gb("中国"), {0, 3, 7}},
        {"a number with its unit is one segment", Gb("１９９８年"), {0, 10}},
        {"widened digits with a unit", "1998" + Gb("年"), {0, 6}},
        {"numerals with a unit", Gb("三个人"), {0, 4, 6}},
        {"a prefix before numerals", Gb("第三个"), {0, 6}},
        {"a prefix alone", Gb("第人"), {0, 2, 4}},
        {"zero first", Gb("零三个"), {0, 2, 6}},
        {"two of class 3", Gb("两个人"), {0, 4, 6}},
        {"ten first", Gb("十三人"), {0, 4, 6}},
        {"an idiom", Gb("一心一意"), {0, 8}},
        {"a reduplicated word", Gb("高高兴兴"), {0, 8}},
        {"A-X-A", Gb("看一看"), {0, 6}},
        {"AA followed by look", Gb("试试看"), {0, 6}},
        {"a stray byte is one character", "\x80" + Gb("中国"), {0, 1, 5}},
    };
    for (const auto& row : rows) {
        const Segments s = Segment(row.text);
        EXPECT_EQ(s.status, ZH_RC_OK) << row.what;
        EXPECT_EQ(s.starts, row.starts) << row.what;
    }
}

TEST(ZhSegment, TagsFlagBytesAndExtraValues) {
    ZhImageModel m = FullerGb();
    Loaded loaded(m.Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    const Segments s = Segment(Gb("中国饕"), kZhOptTags | kZhOptFlagBytes | kZhOptExtraValues);
    ASSERT_EQ(s.starts, (std::vector<uint32_t>{0, 4, 6}));
    // Two segments give three tags and three flag bytes: the entry for 中国, the one for the
    // unlisted 饕, and one for the end position. The extra values have no end entry, hence two
    // lists.
    EXPECT_EQ(s.tags, (std::vector<uint32_t>{4, 18, 18}));
    EXPECT_EQ(s.flags, (std::vector<uint8_t>{60, 0, 0}));
    EXPECT_EQ(s.extras, (std::vector<std::vector<uint32_t>>{{18}, {}}));
    const Segments plain = Segment(Gb("中国"));
    EXPECT_TRUE(plain.tags.empty() && plain.flags.empty() && plain.extras.empty());
}

// 中国|人 and 中|国人 each consist of one word of kind 20 and one of kind 5, so neither is better than
// the other. 国人 starts at byte 2 and 人 at byte 4, so the path through 国人 is the first to reach
// byte 6, and a later equal one must not replace it.
TEST(ZhSegment, TiesKeepThePathFoundFirst) {
    ZhImageModel m;
    m.cellCount = 72 * 94;
    m.Add(Gb("中国"), 20);
    m.Add(Gb("国人"), 20);
    m.Add(Gb("中"), 5);
    m.Add(Gb("人"), 5);
    Loaded loaded(m.Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    EXPECT_EQ(Segment(Gb("中国人")).starts, (std::vector<uint32_t>{0, 2, 6})) << "中|国人 reaches the end first";
}

// The words at a position are the cell's entries equal to the text after
// its first character, shortest first, for as long as some entry begins
// with that text; entries that are no word of their own only lead on; an
// entry whose text ends one byte into a character is no word and leads
// nowhere; a position takes at most eight words. A cell whose entries are
// out of order, or with more entries of one text than the engine's index
// of words keeps, is searched as a whole, as the lookups search it.
TEST(ZhSegment, TheWordsAtAPosition) {
    ZhImageModel m;
    m.cellCount = 72 * 94;
    m.plain = true;
    m.Add(Gb("中"), 5);
    m.Add(Gb("中国"), 5);
    m.Add(Gb("中国人民"), 5);
    m.Add(Gb("中华人"), 0);
    m.Add(Gb("中华人民"), 5);
    m.Add(Gb("中文"), 5);
    m.Add(Gb("中央"), 1);
    // substr(0, 1) keeps the lead byte of the second character, which makes an entry of odd
    // length. With these in the cell, 中国人 must still be cut as 中国|人 and not inside 人.
    m.Add(Gb("中") + Gb("国").substr(0, 1), 5);
    m.Add(Gb("中国") + Gb("人").substr(0, 1), 5);
    // Nine entries of one text are more than the eight words a position takes. They use up the
    // places before the longer 民主人 has its turn, so that text is cut after 民主 although the image
    // lists it whole.
    for (int i = 0; i < 9; ++i) m.Add(Gb("民主"), 5);
    m.Add(Gb("民主人"), 5);
    for (int i = 0; i < 299; ++i) m.Add(Gb("文化"), 0);
    m.Add(Gb("文化"), 5);  // the last of 300 entries of one text
    m.Add(Gb("文化人"), 5);
    // The single characters are words too, so that where no longer word applies the expected cuts
    // run character by character.
    for (const char* w : {"国", "人", "民", "华", "文", "央", "主", "化"}) m.Add(Gb(w), 5);
    const struct {
        const char* what;
        std::string text;
        std::vector<uint32_t> starts;
    } rows[] = {
        {"the longest of nested words", Gb("中国人民"), {0, 8}},
        {"a word past an entry that is no word", Gb("中华人民"), {0, 8}},
        {"no word begins so", Gb("中华人"), {0, 2, 4, 6}},
        {"a kind-1 entry is no word when segmenting", Gb("中央"), {0, 2, 4}},
        {"a second character no entry begins with", Gb("中民"), {0, 2, 4}},
        {"the last group of the cell", Gb("中文国"), {0, 4, 6}},
        {"past entries that end inside a character", Gb("中国人"), {0, 4, 6}},
        {"eight words fill a position", Gb("民主人"), {0, 4, 6}},
        {"the last of 300 entries of one text", Gb("文化"), {0, 4}},
        {"past 300 entries of one text", Gb("文化人"), {0, 6}},
    };
    {
        // The inner block ends this engine's life before the second image is loaded further down;
        // with both objects in one scope the second load would answer ZH_RC_STATE.
        Loaded loaded(m.Write());
        ASSERT_EQ(loaded.status, ZH_RC_OK);
        for (const auto& row : rows) EXPECT_EQ(Segment(row.text).starts, row.starts) << row.what;
    }
    // A cell of 中, 中国, 中文 with the entries 国 and 文 exchanged: the
    // search of the whole cell finds 文 and takes 国 to lie below it.
    ZhImageModel small;
    small.cellCount = 72 * 94;
    // The image has to be written plain, because the entries are looked up and exchanged in its
    // raw bytes below.
    small.plain = true;
    for (const char* w : {"中", "中国", "中文", "国", "文"}) small.Add(Gb(w), 5);
    std::vector<uint8_t> image = small.Write();
    // The length is given because the record starts with a NUL; built from the literal alone the
    // string would be empty, and the search would match a place without the NUL and kind bytes.
    const std::string record = std::string("\0\5", 2);
    const std::string bytes(image.begin(), image.end());
    const size_t guo = bytes.find(Gb("国") + record + Gb("文") + record);
    ASSERT_NE(guo, std::string::npos);
    // Each of the two entries is a two-byte character and a two-byte record, so the second
    // character lies 4 bytes after the first. Swapping just the characters leaves lengths and
    // offsets correct: the image still loads, and the order within the cell is the one thing
    // disturbed.
    std::swap_ranges(image.begin() + static_cast<long>(guo), image.begin() + static_cast<long>(guo) + 2,
                     image.begin() + static_cast<long>(guo) + 4);
    Loaded unsorted(image);
    ASSERT_EQ(unsorted.status, ZH_RC_OK);
    EXPECT_EQ(Segment(Gb("中文")).starts, (std::vector<uint32_t>{0, 4}));
    // The cell now reads 中, 中文, 中国. The search meets 文 in the middle, takes the smaller 国 to lie
    // before it and finds nothing there, so 中国 falls into two characters. The expectation pins
    // this outcome, so a search that scanned the cell from end to end would fail here.
    EXPECT_EQ(Segment(Gb("中国")).starts, (std::vector<uint32_t>{0, 2, 4}));
}

TEST(ZhSegment, TheWordsOfCellsOfManyTwoCharacterWords) {
    // Cells of many two-character words, each word's second character one
    // of every `step`-th ideograph from the start of the rows (`words` of
    // them: child counts of several powers of two); some words go on by a
    // third character.
    const auto ideograph = [](uint32_t k) {
        // Number k in GB 2312 order, 94 characters to a row: 0 gives B0 A1, 93 gives B0 FE and 94
        // gives B1 A1. Valid up to 6767, the last cell of row F7.
        return std::string{static_cast<char>(0xB0 + k / 94), static_cast<char>(0xA1 + k % 94)};
    };
    // The second characters of a cell's words are numbers 0, step, 2 * step and so on, `words` of
    // them. For step 3 and 70 words they end at 207.
    struct Cell {
        std::string first;
        uint32_t step, words;
    };
    // The last two begin with ideographs past all the words' characters.
    const Cell cells[] = {{Gb("中"), 3, 70}, {Gb("国"), 3, 70}, {ideograph(6750), 2, 3000}, {ideograph(6760), 1, 6700}};
    ZhImageModel m;
    m.cellCount = 72 * 94;
    m.plain = true;
    for (const Cell& c : cells) {
        m.Add(c.first, 5);
        for (uint32_t k = 0; k < c.step * c.words; k += c.step) {
            m.Add(c.first + ideograph(k), 5);
            // Each third word also gets a three-character form, ending in the ideograph that
            // follows its second character. The checks below rebuild the same rule through
            // `longer`, so the two conditions have to change together.
            if (k % (3 * c.step) == 0) m.Add(c.first + ideograph(k) + ideograph(k + 1), 5);
        }
    }
    // Makes single words of the characters that the checks use in second place, the three past the
    // largest cell's words included, so that a pair which is no word can be cut between its
    // characters.
    for (uint32_t k = 0; k < 6700 + 3; ++k) m.Add(ideograph(k), 5);
    Loaded loaded(m.Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    for (const Cell& c : cells) {
        // Runs three numbers past the cell's last word, to catch a search that reads beyond the
        // final group.
        for (uint32_t k = 0; k < c.step * c.words + 3; ++k) {
            using Starts = std::vector<uint32_t>;
            // For step 3: k = 0 is a word with a longer form, giving {0, 4} and {0, 6}; k = 3 is a
            // word without one, giving {0, 4} and {0, 4, 6}; k = 1 is no word, giving {0, 2, 4}
            // and {0, 2, 4, 6}. Gaps between the words are thus tested as closely as the words.
            const bool word = k % c.step == 0 && k < c.step * c.words;
            const bool longer = word && k % (3 * c.step) == 0;
            const Starts two = word ? Starts{0, 4} : Starts{0, 2, 4};
            EXPECT_EQ(Segment(c.first + ideograph(k)).starts, two) << c.words << " " << k;
            const Starts three = longer ? Starts{0, 6} : word ? Starts{0, 4, 6} : Starts{0, 2, 4, 6};
            EXPECT_EQ(Segment(c.first + ideograph(k) + ideograph(k + 1)).starts, three) << c.words << " " << k;
        }
    }
}

TEST(ZhSegment, LongTextsAndTheirLimits) {
    Loaded loaded(FullerGb().Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    std::string text511, text512;
    // 511 characters are the most taken in one go: 511 segments and the end make 512 starts. One
    // character more is refused, both when segmenting and when checking as a whole, unless the
    // check may work in pieces.
    for (int i = 0; i < 511; ++i) text511 += Gb("的");
    text512 = text511 + Gb("的");
    EXPECT_EQ(Segment(text511).starts.size(), 512u);
    EXPECT_EQ(Segment(text512).status, ZH_RC_TOO_LONG);
    uint32_t status = 0;
    Marks(text511, 0, &status);
    EXPECT_EQ(status, ZH_RC_MARKED) << "checked whole";
    Marks(text512, 0, &status);
    EXPECT_EQ(status, ZH_RC_TOO_LONG);
    Marks(text512, kZhOptPieces, &status);
    EXPECT_EQ(status, ZH_RC_MARKED) << "piece by piece any length is checked";
}

TEST(ZhCheck, WhatIsMarked) {
    Loaded loaded(FullerGb().Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    // Marks are pairs of byte offset and byte length. 饕 alone gives {4, 2}, but two unknown
    // neighbours are joined into one mark of 4 bytes. In the date row the mark covers the whole of
    // １３月５日, five characters or 10 bytes, and not just the wrong month.
    const struct {
        const char* what;
        std::string text;
        uint32_t options;
        uint32_t status;
        std::vector<std::pair<uint32_t, uint32_t>> marks;
    } rows[] = {
        {"nothing", "", 0, ZH_RC_CLEAN, {}},
        {"known words", Gb("中国人民"), kZhCheckOptions, ZH_RC_CLEAN, {}},
        {"a single character between two words", Gb("中国饕人民"), kZhCheckOptions, ZH_RC_MARKED, {{4, 2}}},
        {"two single characters without their pair", Gb("饕餮"), kZhCheckOptions, ZH_RC_MARKED, {{0, 4}}},
        {"a known misspelling", Gb("按装"), kZhCheckOptions, ZH_RC_MARKED, {{0, 4}}},
        {"a good date", Gb("１２月５日"), kZhCheckOptions, ZH_RC_CLEAN, {}},
        {"month 13 next to a day", Gb("１３月５日"), kZhCheckOptions, ZH_RC_MARKED, {{0, 10}}},
        {"an unknown full-width Latin word", Gb("ｑｚｘ"), kZhCheckOptions, ZH_RC_MARKED, {{0, 6}}},
        {"a known full-width Latin word", Gb("ｈｅｌｌｏ"), kZhCheckOptions, ZH_RC_CLEAN, {}},
    };
    for (const auto& row : rows) {
        uint32_t status = 0;
        EXPECT_EQ(Marks(row.text, row.options, &status), row.marks) << row.what;
        EXPECT_EQ(status, row.status) << row.what;
    }
}

TEST(ZhCheck, AnImageWithoutMarksNeverMarks) {
    ZhImageModel m = FullerGb();
    // The same text and options give one mark with the unchanged model in the test above, so the
    // clean answer here is due to the flag.
    m.flags |= kZhFlagNoMarks;
    Loaded loaded(m.Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    uint32_t status = 0;
    EXPECT_TRUE(Marks(Gb("中国饕人民"), kZhCheckOptions, &status).empty());
    EXPECT_EQ(status, ZH_RC_CLEAN);
}

// ---- Related words and user word lists ------------------------------------------------

std::vector<std::string> Related(const std::string& word, uint32_t options, uint32_t* status) {
    // The answer is an array of C strings that ends with a null pointer. The pointer starts as
    // null, so a call that hands out no array yields an empty list, and the status has to tell a
    // refusal from a word without links.
    const char* const* result = nullptr;
    *status = ZhGetRelatedWords(U(word), options, &result);
    std::vector<std::string> out;
    for (size_t i = 0; result != nullptr && result[i] != nullptr; ++i) out.push_back(result[i]);
    return out;
}

TEST(ZhWords, RelatedWordsOnceAndTheWordItselfOnRequest) {
    uint32_t status = 0;
    // Has to come before the image is loaded: it shows that this call answers ZH_RC_NOT_LOADED
    // without an engine, where ZhSuggestWord answers ZH_RC_STATE.
    EXPECT_TRUE(Related(Gb("中国"), 0, &status).empty());
    EXPECT_EQ(status, ZH_RC_NOT_LOADED);
    Loaded loaded(FullerGb().Write());
    ASSERT_EQ(loaded.status, ZH_RC_OK);
    EXPECT_EQ(Related(Gb("中国"), 0, &status), (std::vector<std::string>{Gb("中华"), Gb("国家")}));
    EXPECT_EQ(status, ZH_RC_OK);
    // With the option the word itself leads the list and the linked words keep their order behind
    // it.
    EXPECT_EQ(Related(Gb("中国"), kZhOptWithWord, &status),
              (std::vector<std::string>{Gb("中国"), Gb("中华"), Gb("国家")}));
    EXPECT_TRUE(Related(Gb("人民"), 0, &status).empty()) << "a word without links";
    EXPECT_EQ(status, ZH_RC_OK);
    EXPECT_TRUE(Related(Gb("饕餮"), 0, &status).empty()) << "a word not in the image";
    const char* const* result = nullptr;
    EXPECT_EQ(ZhGetRelatedWords(nullptr, 0, &result), ZH_RC_NULL);
}

class ZhUserListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side from sharing one list file,
        // and the file is removed first so that a leftover from an aborted run cannot be attached.
        path_ = ::testing::TempDir() + "zh_user_" + std::to_string(::getpid()) + ".txt";
        std::remove(path_.c_str());
    }
    void TearDown() override {
        // The shutdown writes attached lists back to disk, so it has to come before the removal;
        // the other way round the file would reappear and stay.
        ZhShutdown();
        std::remove(path_.c_str());
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the list is attached. Binary mode here and in Read keeps line ends as they are, which
    // the comparison of CR LF and LF depends on.
    void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string Read() {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string path_;
};

TEST_F(ZhUserListTest, ListedWordsCountInChecksAndCandidatesAndAreSavedAtShutdown) {
    std::vector<uint8_t> image = FullerGb().Write();
    ASSERT_EQ(ZhLoadImage(image.data(), image.size(), 0), ZH_RC_OK);
    // One line is a plain word and one a pair, the misspelling before the '#' and its correction
    // after it. The lines end differently, one in CR LF and one in LF, and both must be read.
    Write(Gb("饕餮") + "\r\n" + Gb("再建") + "#" + Gb("再见") + "\n");
    ASSERT_EQ(ZhAttachWordList(path_.c_str()), ZH_RC_OK);
    uint32_t status = 0;
    EXPECT_TRUE(Marks(Gb("饕餮"), kZhCheckOptions, &status).empty()) << "a listed word is known";
    // The same list makes 饕餮 known and 再建 wrong: being listed in front of a '#' marks a word
    // instead of clearing it.
    EXPECT_EQ(Marks(Gb("再建"), kZhCheckOptions, &status), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}}));
    EXPECT_EQ(Marks(Gb("饕餮"), kZhCheckOptions | kZhOptNoUserLists, &status).size(), 1u) << "lists switched off";
    ZhCheckText(U(""), kZhCheckOptions, nullptr);
    EXPECT_EQ(Suggest(Gb("再建"), &status).front(), Gb("再见"));
    // A null correction adds a plain known word; with a second text the call adds a pair, as in
    // the next test.
    ASSERT_EQ(ZhAddUserWord(Gb("中文").c_str(), nullptr), ZH_RC_OK);
    EXPECT_EQ(ZhShutdown(), ZH_RC_OK);
    // The save rewrites the whole list, words read from the file and words added since. The
    // entries come out in byte order, D4 for 再, D6 for 中 and F7 for 饕, and each line now ends in
    // CR LF, also the one that was read with a bare LF.
    EXPECT_EQ(Read(), Gb("再建") + "#" + Gb("再见") + "\r\n" + Gb("中文") + "\r\n" + Gb("饕餮") + "\r\n");
}

TEST_F(ZhUserListTest, AFailedSaveIsAnsweredAndTheEngineIsStillUnloaded) {
    std::vector<uint8_t> image = MinimalGb().Write();
    ASSERT_EQ(ZhLoadImage(image.data(), image.size(), 0), ZH_RC_OK);
    const std::string missing = ::testing::TempDir() + "no_such_directory/list.txt";
    // Attaching a list whose file does not exist succeeds, so a bad path goes unnoticed until
    // something has to be saved. The added word provides that.
    ASSERT_EQ(ZhAttachWordList(missing.c_str()), ZH_RC_OK);
    ASSERT_EQ(ZhAddUserWord("abc", "abd"), ZH_RC_OK);
    // The shutdown reports the failed save but must not stop half way: the engine counts as
    // unloaded and the same image loads again. Callers can therefore treat this status as news
    // about the list, not about the engine.
    EXPECT_EQ(ZhShutdown(), ZH_RC_OPEN_FAILED);
    EXPECT_FALSE(ZhLoaded());
    EXPECT_EQ(ZhLoadImage(image.data(), image.size(), 0), ZH_RC_OK) << "a later load is not blocked";
}

// ---- The word services, text mode and the token chain through NlpEntry -----------------

constexpr uint16_t kSimplified = 4029;

class ZhServiceTest : public ZhEntryTest {
protected:
    void SetUp() override {
        ZhEntryTest::SetUp();
        // The tests of this class send their requests with this one open dictionary. The inherited
        // TearDown ends the engine, so no test closes it itself.
        ASSERT_EQ(OpenImage("zh.dic", FullerGb().Write(), 28, &dict_), NLP_RC_OK);
    }
    // The request points at the records in `words` and at `output`, so both have to outlive the
    // Submit call. Verification writes its statuses into those same records, which is where the
    // tests read them.
    NlpRequest WordRequest(uint16_t function, Words& words, std::vector<uint8_t>& output) {
        return WordListRequest(function, handle_, words.records.data(), static_cast<uint16_t>(words.records.size()), {dict_}, 1381, kSimplified, &output);
    }
    // The tokens of `text` under code 0x103, joined by '|'.
    std::string Tokens(const std::string& text) {
        uint16_t status = 0;
        std::string tokens;
        for (const std::string& t : TokenTexts(handle_, text, 1381, kSimplified, dict_, &status)) {
            tokens += (tokens.empty() ? "" : "|") + t;
        }
        EXPECT_EQ(status, NLP_RC_END);
        return tokens;
    }
    // The records of the dictionary's group of a code-2 answer for `word`.
    std::vector<std::string> Corrections(const std::string& word) {
        Words wrong({word});
        std::vector<uint8_t> output(1024);
        NlpRequest r = WordRequest(NLP_FN_SUGGEST, wrong, output);
        std::vector<std::string> out;
        if (Submit(r) != NLP_RC_OK) return out;
        // The answer opens with a text preceded by its length byte. After it come four bytes that
        // are skipped, a count, and that many records, each again a length byte and its text. With
        // a first byte of 4, the group starts at 5, its count is at 9 and its first record at 10.
        const uint8_t* p = output.data() + 1 + output[0];
        const uint8_t n = p[4];
        p += 5;
        for (uint8_t k = 0; k < n; ++k, p += 1 + p[0]) out.emplace_back(reinterpret_cast<const char*>(p + 1), p[0]);
        return out;
    }
    // Code `function` on the running text of `segments` in code page 1381
    // (verification switch `verifySwitch`): the status, and the records.
    uint16_t TextRecords(uint16_t function, SegmentList& segments, std::vector<NlpWordRecord>* records,
                         uint8_t verifySwitch = 0) {
        std::vector<uint8_t> output;
        NlpRequest r = TextRequest(function, handle_, kSimplified, segments, output, 4096);
        // TextRequest is given no code page or dictionary, so they are set afterwards; the records
        // come back one after another at the start of the output, r.count of them.
        r.codePage = 1381;
        r.dictCount = 1;
        r.dicts[0] = dict_;
        r.verifySwitch = verifySwitch;
        const uint16_t status = Submit(r);
        records->clear();
        for (uint32_t i = 0; i < r.count; ++i) {
            NlpWordRecord record;
            // Copied out with memcpy because a byte buffer promises no alignment for the record
            // type. The records outlive the local output, but their text pointers aim into the
            // caller's segments, which must therefore stay alive while the records are read.
            std::memcpy(&record, output.data() + i * sizeof record, sizeof record);
            records->push_back(record);
        }
        return status;
    }
    uint8_t dict_ = 0;
};

TEST_F(ZhServiceTest, VerificationAndCorrections) {
    Words words({Gb("中国"), Gb("饕餮"), Gb("按装"), Gb("人民")});
    std::vector<uint8_t> output(512);
    NlpRequest r = WordRequest(NLP_FN_VERIFY, words, output);
    r.verifySwitch = 1;
    Submit(r);
    std::vector<uint16_t> statuses;
    for (const NlpWordRecord& w : words.records) statuses.push_back(w.status);
    // 按装 has an entry in the image, one that names its correction, and is still answered as not
    // found: being listed as a misspelling does not make it a word.
    EXPECT_EQ(statuses, (std::vector<uint16_t>{NLP_RC_OK, NLP_RC_NOT_FOUND, NLP_RC_NOT_FOUND, NLP_RC_OK}));

    Words wrong({Gb("按装")});
    std::vector<uint8_t> corrections(1024);
    NlpRequest s = WordRequest(NLP_FN_SUGGEST, wrong, corrections);
    ASSERT_EQ(Submit(s), NLP_RC_OK);
    const std::string used(reinterpret_cast<const char*>(corrections.data()), s.outputUsed);
    // The search includes the length byte 4, so it matches a complete four-byte record and not the
    // same characters inside a longer one.
    EXPECT_NE(used.find(std::string(1, 4) + Gb("安装")), std::string::npos) << "安装 is among the corrections";
}

// The word with its first two characters exchanged is offered when the
// engine accepts it, as the engine accepted it: not a byte pair split
// across two characters, nor the text of an earlier request's candidates.
TEST_F(ZhServiceTest, TheFirstTwoCharactersExchangedAreOfferedAsTheEngineAcceptsThem) {
    ASSERT_EQ(Corrections(Gb("按装")), std::vector<std::string>{Gb("安装")}) << "leaves its candidate behind";
    const struct {
        const char* word;
        const char* correction;
    } cases[] = {{"国中", "中国"}, {"民人", "人民"}, {"究研生", "研究生"}, {"生学", "学生"}};
    // The whole vector is compared, so the exchanged form has to be the sole correction; text left
    // over from the 按装 request would show as a wrong or additional one. 究研生 has three characters,
    // of which the first two change places and the third stays.
    for (const auto& c : cases) EXPECT_EQ(Corrections(Gb(c.word)), std::vector<std::string>{Gb(c.correction)}) << c.word;
}

TEST_F(ZhServiceTest, SegmentsAndRelatedWordsThroughTheLookupServices) {
    Words words({Gb("中国人民")});
    std::vector<uint8_t> output(2048);
    NlpRequest r = WordRequest(NLP_FN_LOOKUP, words, output);
    ASSERT_EQ(Submit(r), NLP_RC_OK);
    const AnalysisResult result = ReadAnalysisResult(output.data(), r.outputUsed);
    // The single input word comes back as two segments, 中国 and 人民, with one record each. The tag
    // is compared with its padding, seven characters in all.
    ASSERT_EQ(result.records.size(), 2u) << "one attribute per segment";
    EXPECT_EQ(result.records[0].tag, "NN     ");

    Words related({Gb("中国")});
    std::vector<uint8_t> out(2048);
    NlpRequest q = WordRequest(NLP_FN_RELATED, related, out);
    ASSERT_EQ(Submit(q), NLP_RC_OK);
    bool whole = false;
    std::string texts;
    // The payloads are joined and searched, so neither their order nor further related records
    // matter to this test.
    for (const RelatedRecord& rec : ReadRelatedRecords(out.data(), q.outputUsed, &whole)) texts += rec.payload + "|";
    EXPECT_NE(texts.find(Gb("中华")), std::string::npos);
    EXPECT_NE(texts.find(Gb("国家")), std::string::npos);
}

TEST_F(ZhServiceTest, TheTokenChainIsCutAlongTheSegments) {
    EXPECT_EQ(Tokens(Gb("中国人民")), Gb("中国") + "|" + Gb("人民"));
    // 研究生 is a word of this image too, as the candidate tests show. Taking the longest word at
    // each position would leave 命 over; the expected cut 研究|生命 shows that the sentence is weighed
    // as a whole.
    EXPECT_EQ(Tokens(Gb("我们学习研究生命起源")),
              Gb("我们") + "|" + Gb("学习") + "|" + Gb("研究") + "|" + Gb("生命") + "|" + Gb("起源"));
    EXPECT_EQ(Tokens(Gb("中国人") + " " + Gb("民")), Gb("中国人") + "|" + Gb("民")) << "a blank ends a run";
    EXPECT_EQ(Tokens("\xC8\xFE\xC8\xFE" + Gb("中国")), "\xC8\xFE\xC8\xFE|" + Gb("中国"))
        << "unmapped characters in a row are one piece";
    std::string run;
    // 600 characters are more than the 511 the segmenter takes at once, so the run has to be
    // divided. The expected tokens are 300 whole words, which means that no division may fall
    // inside 中国 or show in the result.
    for (int i = 0; i < 300; ++i) run += Gb("中国");
    std::string expected;
    for (int i = 0; i < 300; ++i) expected += (i == 0 ? "" : "|") + Gb("中国");
    EXPECT_EQ(Tokens(run), expected) << "a run of 600 characters is segmented in pieces";
}

TEST_F(ZhServiceTest, TextModeMakesARecordPerSegmentAndMarksDoubtfulStretches) {
    SegmentList segments({TextSegment(Gb("中国饕人民"))});
    std::vector<NlpWordRecord> made;
    ASSERT_EQ(TextRecords(NLP_FN_TEXT_CONTINUE, segments, &made), NLP_RC_OK);
    std::vector<std::pair<long, uint16_t>> records;
    std::vector<uint16_t> statuses;
    for (const NlpWordRecord& record : made) {
        records.push_back({segments.OffsetIn(0, record.text), record.length});
        statuses.push_back(record.status);
    }
    // The three records cover the text without a gap: 中国 at 0, the unknown 饕 at 4 and 人民 at 6. The
    // middle one has the status that the engine's mark {4, 2} calls for.
    EXPECT_EQ(records, (std::vector<std::pair<long, uint16_t>>{{0, 4}, {4, 2}, {6, 4}}));
    EXPECT_EQ(statuses, (std::vector<uint16_t>{0, NLP_RC_NOT_FOUND, 0}));

    // Code 1 on the running text keeps the segmentation's verdict.
    SegmentList again({TextSegment(Gb("中国饕人民"))});
    ASSERT_EQ(TextRecords(NLP_FN_VERIFY, again, &made, 1), NLP_RC_OK) << "the status of the last word";
    statuses.clear();
    for (const NlpWordRecord& record : made) statuses.push_back(record.status);
    EXPECT_EQ(statuses, (std::vector<uint16_t>{NLP_RC_OK, NLP_RC_NOT_FOUND, NLP_RC_OK}));
}

// A punctuation mark of one character after a word is no record of its own:
// it becomes the word's following character, full-width marks as their
// ASCII forms (two marks of one byte count as one). Three marks are no
// word either, and leave the following character alone.
TEST_F(ZhServiceTest, TextModeGivesAWordThePunctuationMarkAfterItAsItsFollowingCharacter) {
    // Offsets show that a mark is skipped and its bytes still count: after a full-width comma the
    // second word starts at 4 + 2 = 6, after "!" at 5, after "!!" at 6 and after "!!!" at 7. A
    // following character of 0 means none was assigned, either because the text ends there or
    // because the run of marks is too long.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::pair<long, uint16_t>> records;   // offset, length
        std::vector<uint8_t> following;
    } cases[] = {
        {"a full-width comma and full stop", Gb("中国，人民。"), {{0, 4}, {6, 4}}, {',', '.'}},
        {"an ideographic full stop and a question mark", Gb("中国。人民？"), {{0, 4}, {6, 4}}, {'.', '?'}},
        {"an ASCII mark", Gb("中国") + "!" + Gb("人民"), {{0, 4}, {5, 4}}, {'!', 0}},
        {"two marks of one byte", Gb("中国") + "!!" + Gb("人民"), {{0, 4}, {6, 4}}, {'!', 0}},
        {"three marks", Gb("中国") + "!!!" + Gb("人民"), {{0, 4}, {7, 4}}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentList segments({TextSegment(c.text)});
        std::vector<NlpWordRecord> made;
        ASSERT_EQ(TextRecords(NLP_FN_TEXT_CONTINUE, segments, &made), NLP_RC_OK);
        std::vector<std::pair<long, uint16_t>> records;
        std::vector<uint8_t> following;
        for (const NlpWordRecord& record : made) {
            records.push_back({segments.OffsetIn(0, record.text), record.length});
            following.push_back(record.following);
        }
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(following, c.following);
    }
}

}  // namespace
}  // namespace nlp::test
