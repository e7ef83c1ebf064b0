// The Hebrew speller's user word lists (morph/he_userlist.cpp) through the
// speller's commands 9 to 14: loading, adding, saving, enumerating and
// freeing, on files in a private directory, with the speller open on FIX-HE.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "morph/he_engine.h"
#include "morph/he_userlist.h"
#include "tools/hebrew_writer.h"

namespace nlp {
namespace {

// Drives the user list commands of one opened speller against real files. The fixture gives a test
// a new directory and its own speller; the counter here keeps the directory names of one process
// apart. The helpers fill an HeRequest and pass it through Run, which holds the returned status
// against the one in the result. Load hands back the slot number that Add, Save, Next and Free
// need, so a test loads before it does anything else with a list. Words reads a list back through
// the same enumeration command that callers use.
std::atomic<int> g_directories{0};

class HeUserListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test processes that run side by side, the counter the tests
        // within one process: nlp-he-4711-0, then nlp-he-4711-1.
        directory_ = ::testing::TempDir() + "nlp-he-" + std::to_string(getpid()) + "-" +
                     std::to_string(g_directories.fetch_add(1));
        // create_directories answers false for a directory that exists already, so one left behind
        // under the same process id has to go first or the assertion below fails.
        std::filesystem::remove_all(directory_);
        ASSERT_TRUE(std::filesystem::create_directories(directory_));
        image_ = tools::FixHe().Write();
        // The pointer reaches context_ after the open has succeeded. Google Test runs TearDown
        // even when SetUp fails, and it then finds null there and not a half-made context.
        HeContext* c = nullptr;
        ASSERT_EQ(HeOpen(image_.data(), image_.size(), 0, &c), kHeDone);
        context_ = c;
    }
    void TearDown() override {
        HeClose(context_);  // frees the lists still loaded
        // The overload with an error code keeps a failed clean-up from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    std::string Path(const std::string& name) const { return directory_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the next command reads it. The string is written by its size, which lets a zero
        // byte through.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string, the same as an empty file; tests
        // that care about the difference ask the file system.
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // One command; the status in the result must be the answer.
    uint16_t Run(uint16_t command, HeRequest& request, HeResult& result) {
        const uint16_t status = HeDispatch(*context_, command, request, result);
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that answers a status.
        EXPECT_EQ(result.status, status) << command;
        return status;
    }
    uint16_t LoadPath(const std::string& path, uint16_t* slot) {
        HeRequest request{};
        // snprintf ends the path with a zero and cuts it to the size of the field, so a test path
        // has to fit to name the intended file.
        std::snprintf(request.path, sizeof request.path, "%s", path.c_str());
        HeResult result{};
        // The slot number comes back in result.count. 99 is no valid slot, so it shows when the
        // command left the count alone.
        result.count = 99;
        const uint16_t status = Run(kHeLoadUserList, request, result);
        *slot = result.count;
        return status;
    }
    uint16_t Load(const std::string& name, uint16_t* slot) { return LoadPath(Path(name), slot); }
    uint16_t Add(uint16_t slot, const std::string& word, char tag = 'a') {
        HeRequest request{};
        // The word is copied without its end; the zeroed request supplies the terminator. The word
        // must therefore be shorter than request.word.
        std::memcpy(request.word, word.data(), word.size());
        request.slot = slot;
        // The tag is the character that stands directly after the word in the file: "bet" with tag
        // 'a' is saved as the line "beta".
        request.tag = static_cast<uint8_t>(tag);
        HeResult result{};
        return Run(kHeAddUserWord, request, result);
    }
    uint16_t OnSlot(uint16_t command, uint16_t slot) {
        HeRequest request{};
        request.slot = slot;
        HeResult result{};
        return Run(command, request, result);
    }
    uint16_t Save(uint16_t slot) { return OnSlot(kHeSaveUserList, slot); }
    uint16_t Free(uint16_t slot) { return OnSlot(kHeFreeUserList, slot); }
    // Command 13; *word keeps its text unless the answer is 0.
    uint16_t Next(uint16_t slot, uint16_t direction, std::string* word) {
        HeRequest request{};
        request.slot = slot;
        request.direction = direction;
        HeResult result{};
        // The result starts out with the caller's text, so a command that leaves the word alone
        // gives the same text back, and a refused step can be seen to change nothing.
        std::snprintf(reinterpret_cast<char*>(result.word), sizeof result.word, "%s", word->c_str());
        const uint16_t status = Run(kHeNextUserWord, request, result);
        *word = reinterpret_cast<const char*>(result.word);
        return status;
    }
    // Every word from the first on, through command 13's directions.
    std::vector<std::string> Words(uint16_t slot) {
        std::vector<std::string> words;
        std::string word;
        // Starting with kHeListFirst makes the result independent of where the list stood before.
        // The loop ends at the first answer other than 0, so an empty list gives no words and an
        // error looks like the end of the list.
        for (uint16_t direction = kHeListFirst; Next(slot, direction, &word) == 0; direction = kHeListNext) {
            words.push_back(word);
        }
        return words;
    }

    std::string directory_;
    std::vector<uint8_t> image_;
    HeContext* context_ = nullptr;
};

TEST_F(HeUserListTest, MissingFileIsCreatedEmpty) {
    uint16_t slot = 99;
    ASSERT_EQ(Load("new.add", &slot), 0);
    EXPECT_EQ(slot, 0);
    EXPECT_TRUE(std::filesystem::exists(Path("new.add")));
    // Loading creates the file with no bytes at all, not even the header line.
    EXPECT_EQ(std::filesystem::file_size(Path("new.add")), 0u);
    // The text must survive both refused commands below, as an empty list has no word to put in
    // its place.
    std::string word = "k";
    EXPECT_EQ(Next(slot, kHeListFirst, &word), kHeListEmpty);
    EXPECT_EQ(Save(slot), kHeListEmpty);
    EXPECT_EQ(word, "k");
}

TEST_F(HeUserListTest, FilesAreReadAsTheirWordsOrRefused) {
    const std::string long62(62, 'w'), long63(63, 'w');
    std::string fullCount = "###Addenda$$$\n";
    // 501 words, one more than a list takes. Counting from 1000 keeps the numbers at four digits;
    // the final 'a' is the tag, so the first word is "w1000".
    for (int i = 0; i < 501; ++i) fullCount += "w" + std::to_string(1000 + i) + "a\n";
    std::string fullText = "###Addenda$$$\n";
    // About 4000 characters in just 70 words: the count is far below 500, so it is the amount of
    // text that gets the file refused. The number keeps words apart once the letters start again
    // after 26.
    for (int i = 0; i < 70; ++i) fullText += std::string(55, static_cast<char>('a' + i % 26)) + std::to_string(i) + "\n";
    // White space of any kind separates the header and the words, so leading blanks and a word on
    // the header's line are accepted, but the header itself must match exactly. The last character
    // of a word is its tag: "betaX" is loaded as "beta", and 62 letters leave 61, while 63 are too
    // long. The string with the zero byte is built with a length, since it would otherwise end at
    // that byte.
    struct Case {
        std::string bytes;
        uint16_t status{};
        // Expected in sorted order and without tags, whatever the order in the file.
        std::vector<std::string> words;
    } cases[] = {
        {"###Addenda$$$\nbetaX\nalefY\n", 0, {"alef", "beta"}},
        {"###Addenda$$$\r\nbetaX\r\nalefY", 0, {"alef", "beta"}},  // CR LF, a last word without a line end
        {"###Addenda$$$\n", 0, {}},
        {"###Addenda$$$", 0, {}},
        {"  ###Addenda$$$ \t gimelZ", 0, {"gimel"}},
        {"###Addenda$$$\n" + long62 + "\n", 0, {std::string(61, 'w')}},
        {"###Addenda$$\nalefY\n", kHeListBadHeader, {}},
        {"###Addenda$$$$\nalefY\n", kHeListBadHeader, {}},
        {"   \n", kHeListBadHeader, {}},
        {"###Addenda$$$\n" + long63 + "\n", kHeListWordTooLong, {}},
        {std::string("###Addenda$$$\nal\0fY\n", 21), kHeListReadError, {}},
        {fullCount, kHeListFull, {}},
        {fullText, kHeListFull, {}},
    };
    for (const Case& c : cases) {
        // Forty bytes name the case well enough; the two large files would flood the message.
        SCOPED_TRACE(c.bytes.substr(0, 40));
        Write("list.add", c.bytes);
        uint16_t slot = 99;
        ASSERT_EQ(Load("list.add", &slot), c.status);
        if (c.status != 0) {
            // Slot 0 is the one a successful load would have taken here, since the other cases
            // free theirs.
            EXPECT_EQ(context_->userLists[0], nullptr);  // no slot left behind
            continue;
        }
        EXPECT_EQ(Words(slot), c.words);
        // Without this the next case would load the same path again and be told that it is loaded
        // already.
        ASSERT_EQ(Free(slot), 0);
    }
}

TEST_F(HeUserListTest, FiveHundredWordsFit) {
    std::string bytes = "###Addenda$$$\n";
    for (int i = 0; i < 500; ++i) bytes += "w" + std::to_string(1000 + i) + "a\n";
    Write("list.add", bytes);
    uint16_t slot = 99;
    ASSERT_EQ(Load("list.add", &slot), 0);
    EXPECT_EQ(Words(slot).size(), 500u);
    // The file filled the list to its limit of 500, so one more word is refused, with a status of
    // its own and not the kHeListFull that loading gives.
    EXPECT_EQ(Add(slot, "zz"), kHeListNoRoom);
}

TEST_F(HeUserListTest, SlotsPathsAndCommandsOnEmptySlots) {
    uint16_t slot = 99;
    // Slots are handed out from the lowest number up.
    for (uint16_t i = 0; i < kHeUserListSlots; ++i) {
        ASSERT_EQ(Load("l" + std::to_string(i), &slot), 0);
        EXPECT_EQ(slot, i);
    }
    // All slots are taken at this point, so the answer also shows that a path loaded before is
    // recognised ahead of the search for a free slot.
    EXPECT_EQ(Load("l2", &slot), kHeListAlreadyLoaded);
    EXPECT_EQ(Load("l5", &slot), kHeListNoFreeSlot);
    ASSERT_EQ(Free(2), 0);
    EXPECT_EQ(Load("l5", &slot), 0);
    EXPECT_EQ(slot, 2);
    // Slot 3 stays empty from here on: the empty-slot checks need it, and the failing loads below
    // must have a slot they could have taken.
    ASSERT_EQ(Free(3), 0);

    std::string word;
    // The first number past the last slot, and the largest a request can hold.
    for (uint16_t bad : {uint16_t{5}, uint16_t{0xFFFF}}) {
        EXPECT_EQ(Add(bad, "alef"), kHeListBadSlot);
        EXPECT_EQ(Save(bad), kHeListBadSlot);
        EXPECT_EQ(Next(bad, kHeListFirst, &word), kHeListBadSlot);
        EXPECT_EQ(Free(bad), kHeListBadSlot);
    }
    EXPECT_EQ(Add(3, "alef"), kHeListEmptySlot);
    EXPECT_EQ(Save(3), kHeListEmptySlot);
    EXPECT_EQ(Next(3, kHeListFirst, &word), kHeListEmptySlot);
    EXPECT_EQ(Free(3), kHeListEmptySlot);

    // A path of 50 characters, then one whose parent is missing, then a directory in place of a
    // file. With slot 3 free, the refusals come from the paths.
    const std::string longPath = "/" + std::string(49, 'p');
    EXPECT_EQ(LoadPath(longPath, &slot), kHeListCannotOpen);
    EXPECT_EQ(LoadPath(directory_ + "/no/such/dir", &slot), kHeListCannotOpen);
    EXPECT_EQ(LoadPath(directory_, &slot), kHeListCannotOpen);
    EXPECT_EQ(context_->userLists[3], nullptr);

    // No list command runs while the index is not loaded; command 11 does
    // nothing.
    HeRequest request{};
    HeResult result{};
    EXPECT_EQ(Run(kHeNoOperation, request, result), kHeFound);
    ASSERT_EQ(Run(kHeCloseIndex, request, result), kHeFound);
    // The request is all zero and so names slot 0, which still holds a list; the missing index is
    // reported nevertheless.
    for (uint16_t command : {kHeLoadUserList, kHeAddUserWord, kHeNoOperation, kHeSaveUserList, kHeNextUserWord,
                             kHeFreeUserList}) {
        EXPECT_EQ(Run(command, request, result), kHeNotLoaded) << command;
    }
    ASSERT_EQ(Run(kHeLoadIndex, request, result), kHeFound);
    // Closing and loading the index leaves the user lists in their slots.
    EXPECT_NE(context_->userLists[0], nullptr);
}

TEST_F(HeUserListTest, AddedWordsAreSortedOnceAndSaved) {
    uint16_t slot = 99;
    ASSERT_EQ(Load("list.add", &slot), 0);
    // Added first but sorted last: the words are kept in byte order, and a word comes before a
    // longer one that begins with it.
    EXPECT_EQ(Add(slot, "\x82\x8C"), 0);
    EXPECT_EQ(Add(slot, "\x80\x81", 'x'), 0);
    EXPECT_EQ(Add(slot, "\x80\x81", 'y'), 0);  // there already, whatever its tag
    EXPECT_EQ(Add(slot, "\x80"), 0);
    EXPECT_EQ(Words(slot), (std::vector<std::string>{"\x80", "\x80\x81", "\x82\x8C"}));
    ASSERT_EQ(Save(slot), 0);
    // The second adding of 80 81 changed nothing, so the tag is still 'x' and not 'y'. The
    // literals are split before "a" because that letter would be read as one more hexadecimal
    // digit; 'x' is none.
    EXPECT_EQ(Read("list.add"), "###Addenda$$$\n\x80" "a\n\x80\x81x\n\x82\x8C" "a\n");
    ASSERT_EQ(Free(slot), 0);
    ASSERT_EQ(Load("list.add", &slot), 0);
    EXPECT_EQ(Words(slot), (std::vector<std::string>{"\x80", "\x80\x81", "\x82\x8C"}));
}

TEST_F(HeUserListTest, SaveThatCannotReplaceKeepsTheOldFile) {
    Write("list.add", "###Addenda$$$\nalefY\n");
    uint16_t slot = 99;
    ASSERT_EQ(Load("list.add", &slot), 0);
    // The list in memory now differs from the file, so a save that touched the old file would
    // show.
    ASSERT_EQ(Add(slot, "bet"), 0);
    // Without write permission no file can be created in the directory, although list.add itself
    // could still be opened for writing. The expected kHeListCannotCreate thus rests on the save
    // needing a new file beside the old one.
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool writable = access(directory_.c_str(), W_OK) == 0;  // root writes anyway
    const uint16_t status = Save(slot);
    // Given back before the checks, so that the rest of the test and TearDown can change the
    // directory whatever the outcome.
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all);
    if (!writable) {
        EXPECT_EQ(status, kHeListCannotCreate);
        EXPECT_EQ(Read("list.add"), "###Addenda$$$\nalefY\n");
    }
    std::filesystem::remove(Path("list.add"));
    std::filesystem::create_directory(Path("list.add"));  // a directory in the list's place
    // Any failure will do here; what matters is that the directory is still there afterwards.
    EXPECT_NE(Save(slot), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Path("list.add")));
}

TEST_F(HeUserListTest, DirectionsWalkTheList) {
    Write("list.add", "###Addenda$$$\ngimelA\nalefA\nbetA\n");
    uint16_t slot = 99;
    ASSERT_EQ(Load("list.add", &slot), 0);
    std::string word;
    // The steps are one walk, each starting where the last one ended. A newly loaded list stands
    // on its first word, so Next gives "bet" and not "alef". Refused steps do not move: after
    // kHeListAtLast and the unknown direction 3 the list is still on "gimel", and Previous gives
    // "bet".
    struct Step {
        uint16_t direction{};
        uint16_t status{};
        std::string word;
    } steps[] = {
        {kHeListPrevious, kHeListAtFirst, ""}, {kHeListNext, 0, "bet"},   {kHeListNext, 0, "gimel"},
        {kHeListNext, kHeListAtLast, "gimel"}, {3, kHeListBadDirection, "gimel"},
        {kHeListPrevious, 0, "bet"},           {kHeListFirst, 0, "alef"}, {kHeListPrevious, kHeListAtFirst, "alef"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(Next(slot, s.direction, &word), s.status) << s.direction;
        EXPECT_EQ(word, s.word);
    }
}

}  // namespace
}  // namespace nlp
