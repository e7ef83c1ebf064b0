// Sessions on several threads at once. Each thread opens a session of its
// own and, round after round, opens, uses and closes a dictionary of every
// kind while the other threads do the same: a compiled dictionary (its
// corrections in code page 850 and in UCS-2, under languages of different
// letters on different threads), a binary user dictionary, a Hungarian
// engine and a Hungarian user dictionary, the Chinese dictionary (one engine
// serves the process: an open while another session holds it answers 86), a
// Japanese and a Hebrew dictionary. Beside that, every thread checks and
// corrects words with one Hungarian engine and adds words to one Hungarian
// user dictionary that were opened before the threads started, so that
// several threads use the same handles at once. Every answer is checked. CI
// runs this program under ThreadSanitizer too (scripts/test-all.sh tsan),
// where any data race fails it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/memory.h"
#include "base/session.h"
#include "support/hu_lexicon_fixture.h"
#include "support/ja_dictionary.h"
#include "support/request_builder.h"
#include "support/zh_image_writer.h"
#include "tools/dict_builder.h"
#include "tools/hebrew_writer.h"

namespace nlp::test {

using namespace nlp::tools;
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 24;
constexpr uint16_t kSimplifiedChinese = 4029;
constexpr uint16_t kChineseCodePage = 1381;
constexpr uint16_t kHebrewCodePage = 862;
constexpr uint16_t kJapaneseCodePage = 932;
constexpr uint8_t kHebrewLanguageIndex = 17;
constexpr uint8_t kHuUserDictRoute = 51;  // any route handle sends code 11 to the Hungarian route

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The files every thread opens, written once before the threads start.
struct Files {
    std::string directory;
    std::string compiled;
    std::string lexicon;
    std::string chinese;
    std::string japanese;
    std::string hebrew;
};

// What one thread saw go wrong, reported by the main thread once all are
// done (an assertion of the test framework stays on the main thread).
class Problems {
public:
    void Expect(bool holds, const std::string& what) {
        if (!holds && list_.size() < 20) list_.push_back(what);
    }
    void ExpectStatus(uint16_t status, uint16_t expected, const std::string& what) {
        Expect(status == expected, what + ": " + std::to_string(status) + ", expected " + std::to_string(expected));
    }
    const std::vector<std::string>& list() const { return list_; }

private:
    std::vector<std::string> list_;
};

// One thread's session and the requests it makes.
class Worker {
public:
    Worker(const Files& files, int id, uint8_t sharedEngine, uint8_t sharedUserDict, Problems& problems)
        : files_(files), id_(id), sharedEngine_(sharedEngine), sharedUserDict_(sharedUserDict), p_(problems) {}

    void Run(std::atomic<int>& chineseOpens) {
        for (int round = 0; round < kRounds; ++round) {
            where_ = "thread " + std::to_string(id_) + " round " + std::to_string(round) + ": ";
            session_ = OpenSession();
            p_.Expect(session_ != 0, where_ + "session open");
            if (session_ == 0) return;
            Compiled();
            UserDictionary(round);
            Hungarian();
            SharedHungarian();
            if (Chinese()) chineseOpens.fetch_add(1);
            Japanese();
            Hebrew();
            p_.ExpectStatus(CloseSession(session_), NLP_RC_OK, where_ + "session close");
        }
    }

private:
    // Opens `path`: its handle, 0 when the open answers anything but OK
    // (*status, when given, is the answer).
    uint8_t Open(const std::string& path, uint16_t* status = nullptr) {
        uint8_t record[64] = {};
        NlpRequest r = MakeRequest(NLP_FN_OPEN_DICT, session_);
        r.fileName = path.c_str();
        r.output = record;
        r.outputSize = sizeof record;
        const uint16_t s = Submit(r);
        if (status != nullptr) *status = s;
        return s == NLP_RC_OK ? record[0] : 0;
    }
    void Close(uint8_t handle, const std::string& what) {
        NlpRequest r = MakeRequest(NLP_FN_CLOSE_DICT, session_);
        r.dictCount = 1;
        r.dicts[0] = handle;
        p_.ExpectStatus(Submit(r), NLP_RC_OK, where_ + "close " + what);
    }
    // Verifies each word alone (code 1, word list) against `handles`; its
    // record's status.
    uint16_t Verify(const std::vector<uint8_t>& handles, const std::string& word, uint16_t codePage,
                    uint16_t languageId = NLP_LANG_US_ENGLISH) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        record.following = ' ';
        NlpRequest r = WordListRequest(NLP_FN_VERIFY, session_, &record, 1, handles, codePage, languageId);
        r.verifySwitch = 1;
        Submit(r);
        return record.status;
    }
    // Code 2 on one word; the request's status and the bytes it wrote.
    uint16_t Suggest(const std::vector<uint8_t>& handles, const std::string& word, uint16_t codePage,
                     std::string* written, uint16_t languageId = NLP_LANG_US_ENGLISH) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        record.following = ' ';
        std::vector<uint8_t> output(1024);
        NlpRequest r = WordListRequest(NLP_FN_SUGGEST, session_, &record, 1, handles, codePage, languageId, &output);
        const uint16_t status = Submit(r);
        written->assign(reinterpret_cast<const char*>(output.data()), r.outputUsed);
        return status;
    }
    // Code 13 with one word (and the list stored with it, when given).
    uint16_t Add(uint8_t handle, const std::string& word, uint16_t codePage, const std::string& list = "") {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        AddendaEntryData data{};
        data.listLength = static_cast<uint16_t>(list.size());
        data.list = list.data();
        if (!list.empty()) record.data = &data;
        NlpRequest r = WordListRequest(NLP_FN_ADD_WORDS, session_, &record, 1, {handle}, codePage, 0);
        return Submit(r);
    }
    // Code 5 on one word; the request's status and the bytes it wrote.
    uint16_t Related(const std::vector<uint8_t>& handles, const std::string& word, std::string* written) {
        NlpWordRecord record{};
        record.text = word.data();
        record.length = static_cast<uint16_t>(word.size());
        record.following = ' ';
        std::vector<uint8_t> output(1024);
        NlpRequest r = WordListRequest(NLP_FN_RELATED, session_, &record, 1, handles, 850, NLP_LANG_US_ENGLISH, &output);
        const uint16_t status = Submit(r);
        written->assign(reinterpret_cast<const char*>(output.data()), r.outputUsed);
        return status;
    }
    // Code 11: a new user dictionary; its handle, 0 when refused.
    uint8_t Create(const std::string& name, uint8_t routeHandle = 0) {
        uint8_t record[64] = {};
        NlpRequest r = MakeRequest(NLP_FN_CREATE_USER_DICT, session_);
        r.fileName = name.c_str();
        r.languageId = routeHandle != 0 ? 1038 : NLP_LANG_US_ENGLISH;
        r.dictCount = routeHandle != 0 ? 1 : 0;
        r.dicts[0] = routeHandle;
        r.output = record;
        r.outputSize = sizeof record;
        const uint16_t status = Submit(r);
        p_.ExpectStatus(status, NLP_RC_OK, where_ + "create " + name);
        return status == NLP_RC_OK ? record[0] : 0;
    }
    // A word of this thread's own (letters only, so that no engine knows it),
    // in code page 850 and in UTF-16.
    std::string OwnWord(const char* stem) const { return stem + std::string(1, static_cast<char>('a' + id_)); }
    std::string OwnUtf16Word(const std::u16string& stem) const {
        return HuUtf16Be(stem + static_cast<char16_t>(u'a' + id_));
    }

    void Compiled() {
        const uint8_t dict = Open(files_.compiled);
        p_.Expect(dict != 0, where_ + "open the compiled dictionary");
        if (dict == 0) return;
        p_.ExpectStatus(Verify({dict}, "banana", 850), NLP_RC_OK, where_ + "banana");
        p_.ExpectStatus(Verify({dict}, "bananna", 850), NLP_RC_NOT_FOUND, where_ + "bananna");
        std::string written;
        p_.ExpectStatus(Suggest({dict}, "aple", 850, &written), NLP_RC_OK, where_ + "suggest aple");
        p_.Expect(written.find("apple") != std::string::npos, where_ + "apple is among the corrections of aple");
        // The corrections in UCS-2, in a language whose letters differ from
        // the other threads' (Czech or English).
        const uint16_t language = id_ % 2 == 0 ? NLP_LANG_US_ENGLISH : NLP_LANG_CZECH;
        p_.ExpectStatus(Suggest({dict}, HuUtf16Be(u"aple"), NLP_CCSID_UCS2, &written, language), NLP_RC_OK,
                        where_ + "suggest aple in UCS-2");
        p_.Expect(written.find(HuUtf16Be(u"apple")) != std::string::npos,
                  where_ + "apple is among the UCS-2 corrections of aple");
        Close(dict, "the compiled dictionary");
    }

    void UserDictionary(int round) {
        const std::string path =
            files_.directory + "/user-" + std::to_string(id_) + "-" + std::to_string(round) + ".adb";
        const uint8_t dict = Create(path);
        if (dict == 0) return;
        const std::string mine = OwnWord("zorblex"), theirs = OwnWord("quaffle");
        p_.ExpectStatus(Add(dict, mine, 850, theirs), NLP_RC_OK, where_ + "add " + mine);
        p_.ExpectStatus(Verify({dict}, mine, 850), NLP_RC_OK, where_ + mine + " in its user dictionary");
        p_.ExpectStatus(Verify({dict}, theirs, 850), NLP_RC_NOT_FOUND, where_ + theirs + " in the user dictionary");
        // The list stored with the word is its related entry, while other
        // sessions open.
        std::string written;
        p_.ExpectStatus(Related({dict}, mine, &written), NLP_RC_OK, where_ + "the related entries of " + mine);
        p_.Expect(written.find(theirs) != std::string::npos, where_ + theirs + " is the list stored with " + mine);
        Close(dict, "the user dictionary");
        std::remove(path.c_str());
    }

    void Hungarian() {
        const uint8_t engine = Open(files_.lexicon);
        p_.Expect(engine >= 50 && engine <= 68 && engine % 2 == 0, where_ + "open a Hungarian engine");
        if (engine == 0) return;
        p_.ExpectStatus(Verify({engine}, HuUtf16Be(u"h\u00E1zakra"), NLP_CCSID_UCS2), NLP_RC_OK, where_ + "házakra");
        p_.ExpectStatus(Verify({engine}, HuUtf16Be(u"h\u00E1zx"), NLP_CCSID_UCS2), NLP_RC_NOT_FOUND, where_ + "házx");
        const uint8_t dict = Create("user.adb", kHuUserDictRoute);
        if (dict != 0) {
            const std::string mine = OwnUtf16Word(u"Kov\u00E1cs");
            p_.ExpectStatus(Add(dict, mine, NLP_CCSID_UCS2), NLP_RC_OK, where_ + "add to a Hungarian user dictionary");
            p_.ExpectStatus(Verify({engine, dict}, mine, NLP_CCSID_UCS2), NLP_RC_OK,
                            where_ + "a word of the Hungarian user dictionary");
            p_.ExpectStatus(Verify({engine}, mine, NLP_CCSID_UCS2), NLP_RC_NOT_FOUND,
                            where_ + "the same word without it");
            Close(dict, "the Hungarian user dictionary");
        }
        Close(engine, "the Hungarian engine");
    }

    // The handles every thread uses at once.
    void SharedHungarian() {
        const std::string mine = OwnUtf16Word(u"Szab\u00F3");
        p_.ExpectStatus(Add(sharedUserDict_, mine, NLP_CCSID_UCS2), NLP_RC_OK,
                        where_ + "add to the shared user dictionary");
        p_.ExpectStatus(Verify({sharedEngine_, sharedUserDict_}, mine, NLP_CCSID_UCS2), NLP_RC_OK,
                        where_ + "a word of the shared user dictionary");
        p_.ExpectStatus(Verify({sharedEngine_}, HuUtf16Be(u"h\u00E1zakra"), NLP_CCSID_UCS2), NLP_RC_OK,
                        where_ + "házakra on the shared engine");
        std::string written;
        p_.ExpectStatus(Suggest({sharedEngine_}, HuUtf16Be(u"h\u00E1zakrs"), NLP_CCSID_UCS2, &written), NLP_RC_OK,
                        where_ + "suggest on the shared engine");
        p_.Expect(written.find(HuUtf16Be(u"h\u00E1zakra")) != std::string::npos,
                  where_ + "házakra is among the corrections of házakrs");
    }

    // True when this session had the Chinese engine for a while.
    bool Chinese() {
        uint16_t status = 0;
        const uint8_t dict = Open(files_.chinese, &status);
        if (dict == 0) {
            p_.ExpectStatus(status, NLP_RC_INTERNAL, where_ + "a Chinese open while another session holds the engine");
            return false;
        }
        p_.ExpectStatus(Verify({dict}, Gb("中国"), kChineseCodePage, kSimplifiedChinese), NLP_RC_OK, where_ + "中国");
        p_.ExpectStatus(Verify({dict}, Gb("饕餮"), kChineseCodePage, kSimplifiedChinese), NLP_RC_NOT_FOUND,
                        where_ + "饕餮");
        uint16_t cut = 0;
        const std::vector<std::string> tokens =
            TokenTexts(session_, Gb("中国人民"), kChineseCodePage, kSimplifiedChinese, dict, &cut);
        p_.ExpectStatus(cut, NLP_RC_END, where_ + "Chinese tokens");
        p_.Expect(tokens == std::vector<std::string>{Gb("中国"), Gb("人民")}, where_ + "中国人民 cut into 中国|人民");
        Close(dict, "the Chinese dictionary");
        return true;
    }

    void Japanese() {
        const uint8_t dict = Open(files_.japanese);
        p_.Expect(dict != 0, where_ + "open the Japanese dictionary");
        if (dict == 0) return;
        uint16_t status = 0;
        const std::vector<std::string> tokens =
            TokenTexts(session_, kJaNi + kJaHon + kJaGo, kJapaneseCodePage, NLP_LANG_JAPANESE, dict, &status);
        p_.ExpectStatus(status, NLP_RC_END, where_ + "Japanese tokens");
        p_.Expect(tokens == std::vector<std::string>{kJaNi + kJaHon, kJaGo}, where_ + "日本語 cut into 日本|語");
        Close(dict, "the Japanese dictionary");
    }

    void Hebrew() {
        const uint8_t dict = Open(files_.hebrew);
        p_.Expect(dict != 0, where_ + "open the Hebrew dictionary");
        if (dict == 0) return;
        p_.ExpectStatus(Verify({dict}, Bytes({0x83, 0x82, 0x98}), kHebrewCodePage), NLP_RC_OK,
                        where_ + "the Hebrew word");
        p_.ExpectStatus(Verify({dict}, Bytes({0x83, 0x82, 0x97}), kHebrewCodePage), NLP_RC_NOT_FOUND,
                        where_ + "a Hebrew word the speller does not know");
        Close(dict, "the Hebrew dictionary");
    }

    const Files& files_;
    const int id_{};
    const uint8_t sharedEngine_{};
    const uint8_t sharedUserDict_{};
    Problems& p_;
    uint16_t session_ = 0;
    std::string where_;
};

class ConcurrentSessions : public ::testing::Test {
protected:
    void SetUp() override {
        UsePrivateLockDirectory();
        files_.directory = ::testing::TempDir() + "nlp-threads-" + std::to_string(getpid());
        std::filesystem::remove_all(files_.directory);
        ASSERT_TRUE(std::filesystem::create_directories(files_.directory + "/tmp"));
        const char* temp = std::getenv("TMPDIR");
        savedTemp_ = temp != nullptr ? temp : "";
        setenv("TMPDIR", (files_.directory + "/tmp").c_str(), 1);  // the working copies of user dictionaries

        DictRecipe words;
        words.words = {{"apple", {}}, {"apply", {}}, {"banana", {}}, {"band", {}}, {"Bank", {}}, {"cherry", {}}};
        files_.compiled = files_.directory + "/words.dic";
        ASSERT_TRUE(BuildDictionary(words).Write(files_.compiled));

        files_.lexicon = HuWriteFixtureLexicon("threads.lex");

        files_.chinese = files_.directory + "/zh.dic";
        ASSERT_TRUE(ChineseDictionary(FullerGb().Write(), 28).Write(files_.chinese));

        files_.japanese = files_.directory + "/ja.dic";
        ASSERT_TRUE(JaWordDictionary({{kJaNi + kJaHon, "12N"}, {kJaGo, "12N"}}, WriteJaSection(JaWordSection()))
                        .Write(files_.japanese));

        DictRecipe hebrew;
        hebrew.languageIndex = kHebrewLanguageIndex;
        hebrew.words = {{"zz", {}}};
        BuiltDictionary he = BuildDictionary(hebrew);
        he.AppendEngineSection(FixHe().Write());
        files_.hebrew = files_.directory + "/he.dic";
        ASSERT_TRUE(he.Write(files_.hebrew));
    }
    void TearDown() override {
        if (savedTemp_.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", savedTemp_.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(files_.directory, ignored);
    }

    // Opens (code 9 or 11) on `session`: the handle of the open record.
    static uint8_t OpenShared(uint16_t session, uint16_t function, const std::string& path) {
        uint8_t record[64] = {};
        NlpRequest r = MakeRequest(function, session);
        r.fileName = path.c_str();
        r.dictCount = function == NLP_FN_CREATE_USER_DICT ? 1 : 0;
        r.dicts[0] = kHuUserDictRoute;
        r.languageId = 1038;
        r.output = record;
        r.outputSize = sizeof record;
        return Submit(r) == NLP_RC_OK ? record[0] : 0;
    }
    static void CloseShared(uint16_t session, uint8_t handle) {
        NlpRequest r = MakeRequest(NLP_FN_CLOSE_DICT, session);
        r.dictCount = 1;
        r.dicts[0] = handle;
        EXPECT_EQ(Submit(r), NLP_RC_OK) << int(handle);
    }

    Files files_;
    std::string savedTemp_;
};

TEST_F(ConcurrentSessions, EveryEngineKindAnswersRightWhileOtherThreadsUseItToo) {
    const uint16_t owner = OpenSession();
    ASSERT_NE(owner, 0);
    const uint8_t engine = OpenShared(owner, NLP_FN_OPEN_DICT, files_.lexicon);
    const uint8_t dict = OpenShared(owner, NLP_FN_CREATE_USER_DICT, "shared.adb");
    ASSERT_NE(engine, 0);
    ASSERT_NE(dict, 0);

    std::vector<Problems> problems(kThreads);
    std::atomic<int> chineseOpens{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t]() { Worker(files_, t, engine, dict, problems[t]).Run(chineseOpens); });
    }
    for (std::thread& thread : threads) thread.join();

    for (const Problems& p : problems) {
        for (const std::string& what : p.list()) ADD_FAILURE() << what;
    }
    EXPECT_GT(chineseOpens.load(), 0) << "no session ever had the Chinese engine";
    CloseShared(owner, dict);
    CloseShared(owner, engine);
    EXPECT_EQ(CloseSession(owner), NLP_RC_OK);
}

// Hands the turn from one thread to the other.
class Turns {
public:
    void WaitFor(int turn) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return turn_ == turn; });
    }
    void Give(int turn) {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            turn_ = turn;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int turn_ = 0;
};

// The search path a thread is answered for `handle`, checked against the
// path of the session the table holds now: the query comes first, as the
// table lookup records itself as the thread's last one. The query only
// hands out a pointer, so that an answer from a stale record fails the
// test rather than the program.
void ExpectPathOfOpenSession(uint16_t handle, Problems& p, const std::string& what) {
    char* path = nullptr;
    p.ExpectStatus(NlpQrySearchPath(handle, &path), NLP_RC_OK, what);
    const NlpSession* session = sestable::LookupLocked(handle);
    p.Expect(session != nullptr && path == session->searchPath, what + ": the path of another session");
}

void ExpectClosed(uint16_t handle, Problems& p, const std::string& what) {
    char* path = nullptr;
    p.ExpectStatus(NlpQrySearchPath(handle, &path), NLP_RC_BAD_SESSION, what);
}

// Takes the block a closed session leaves, so that the next session opened
// lies elsewhere and a stale pointer to the old one cannot pass for it.
void* HoldFreedSession() {
    void* block = MemAlloc(sizeof(NlpSession));
    if (block != nullptr) std::memset(block, 0xEE, sizeof(NlpSession));
    return block;
}

// On another thread, which has looked no handle up: the opens and closes
// of the session the reader looks up.
template <typename Action>
void OnAnotherThread(Action action) {
    std::thread(action).join();
}

// A thread's last lookup of a handle stands only while no session has
// closed: after a close on another thread the reader is answered 28 for the
// handle, and once a new session has the handle, from the new session,
// never from the freed one.
TEST(SessionLookups, AThreadsLastLookupNeverAnswersForASessionClosedElsewhere) {
    UsePrivateLockDirectory();
    const uint16_t handle = OpenSession();
    ASSERT_NE(handle, 0);
    ASSERT_EQ(NlpSetSearchPath(handle, "/first"), NLP_RC_OK);
    Problems p;
    Turns turns;
    std::vector<void*> held;
    std::thread reader([&]() {
        turns.WaitFor(0);
        ExpectPathOfOpenSession(handle, p, "the first session");
        turns.Give(1);
        turns.WaitFor(2);
        ExpectClosed(handle, p, "closed on another thread");
        turns.Give(3);
        turns.WaitFor(4);
        ExpectPathOfOpenSession(handle, p, "the session opened on another thread");
        turns.Give(5);
        turns.WaitFor(6);
        ExpectClosed(handle, p, "closed again on another thread");
    });
    uint16_t status = 0, reopened = 0;
    turns.WaitFor(1);
    OnAnotherThread([&]() {
        status = CloseSession(handle);
        held.push_back(HoldFreedSession());
    });
    EXPECT_EQ(status, NLP_RC_OK);
    turns.Give(2);
    turns.WaitFor(3);
    OnAnotherThread([&]() { reopened = OpenSession(); });
    EXPECT_EQ(reopened, handle) << "the lowest slot is taken again";
    turns.Give(4);
    turns.WaitFor(5);
    OnAnotherThread([&]() { status = CloseSession(handle); });
    EXPECT_EQ(status, NLP_RC_OK);
    turns.Give(6);
    reader.join();
    for (const std::string& what : p.list()) ADD_FAILURE() << what;
    for (void* block : held) MemFree(block);
}

// The same on the thread's own close: the open after it (which sets the
// search path through the export) and the queries find the new session.
// What went wrong before the open is told before it, as an open from a
// stale record would not come back.
TEST(SessionLookups, AThreadsLastLookupNeverAnswersForASessionItClosed) {
    UsePrivateLockDirectory();
    Problems closed, reopened;
    const uint16_t handle = OpenSession();
    ASSERT_NE(handle, 0);
    ExpectPathOfOpenSession(handle, closed, "the first session");
    ASSERT_EQ(CloseSession(handle), NLP_RC_OK);
    void* held = HoldFreedSession();
    ExpectClosed(handle, closed, "closed");
    for (const std::string& what : closed.list()) ADD_FAILURE() << what;
    EXPECT_EQ(OpenSession(), handle) << "the lowest slot is taken again";
    ExpectPathOfOpenSession(handle, reopened, "the session opened again");
    EXPECT_EQ(CloseSession(handle), NLP_RC_OK);
    for (const std::string& what : reopened.list()) ADD_FAILURE() << what;
    MemFree(held);
}

// The reads of a chain's tokens keep their answers while another thread
// opens and closes sessions: a close elsewhere between a read's test of the
// thread's last lookup and the read itself sends it the checked way. Two
// tokens read in turn make every read resolve its token anew.
TEST(SessionLookups, TokenReadsHoldWhileAnotherThreadOpensAndClosesSessions) {
    UsePrivateLockDirectory();
    const uint16_t handle = OpenSession();
    ASSERT_NE(handle, 0);
    const std::string text = "alpha beta gamma delta";
    std::vector<uint8_t> output;
    uint16_t status = 0;
    const uint16_t first = TokenChain(handle, text, 819, NLP_LANG_US_ENGLISH, 0, &output, &status);
    ASSERT_NE(first, 0) << status;
    std::vector<ChainToken> words;
    for (uint16_t t = first, next = 0; words.size() < 2; t = next) {
        const ChainToken token = ReadChainToken(handle, t);
        if (token.length != 0) words.push_back(token);
        ASSERT_EQ(NlpGetNextToken(handle, t, &next), NLP_RC_OK);
    }
    const ChainToken one = words[0], two = words[1];

    std::atomic<bool> stop{false};
    std::atomic<uint32_t> churns{0};
    std::thread churn([&]() {
        while (!stop.load()) {
            const uint16_t other = OpenSession();
            if (other != 0) CloseSession(other);
            churns.fetch_add(1);
        }
    });
    uint32_t wrong = 0;
    // The window is a few instructions wide: read for a second.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until) {
        for (const ChainToken* want : {&one, &two}) {
            uint16_t kind = 0, length = 0, next = 0;
            if (NlpGetTokenType(handle, want->id, &kind) != NLP_RC_OK || kind != want->kind) ++wrong;
            if (NlpGetTokenLen(handle, want->id, 255, &length) != NLP_RC_OK || length != want->length) ++wrong;
            if (NlpGetNextToken(handle, want->id, &next) != NLP_RC_OK) ++wrong;
        }
    }
    stop.store(true);
    churn.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(churns.load(), 0u);
    EXPECT_EQ(CloseSession(handle), NLP_RC_OK);
}

}  // namespace
}  // namespace nlp::test
