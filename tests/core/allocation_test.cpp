// Allocation failure anywhere: a host's work (session open, tokenisation
// with every recogniser, dictionary open, verification, suggestion,
// hyphenation, dictionary and session close; the Hungarian route's engine
// and user dictionary) is run again and again, the
// n-th allocation failing on each run, once for the engine's own blocks
// (MemAlloc and friends) and once for everything taken with operator new
// (the standard containers and strings). Every request must answer what it
// answers with enough memory or NLP_RC_NO_MEMORY, the session must close,
// and nothing may be left allocated: the operator-new blocks are counted
// here, and the ASan build's leak check covers the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/memory.h"
#include "support/hu_lexicon_fixture.h"
#include "support/request_builder.h"
#include "tools/dict_builder.h"

namespace {

// Operator new, counted, with a failure countdown armed only while a
// request is inside the library.
std::atomic<long> g_liveBlocks{0};
// Counts on through all the requests of a run, because Call sets g_failAt back to 0 between them
// but leaves this alone. The sweeps zero it before a run, so the n-th allocation is counted over
// the whole run and not per request.
std::atomic<unsigned long> g_armedCalls{0};
std::atomic<unsigned long> g_failAt{0};  // 0: never
// Set when the armed failure has been given out. The operator-new sweeps read it after a run:
// still false means the run made fewer armed allocations than g_failAt, so the sweep is done.
std::atomic<bool> g_failed{false};

// Backs the replaced operator new forms. It takes memory from malloc, since using operator new
// here would call itself without end.
void* Allocate(std::size_t size) {
    if (g_failAt.load(std::memory_order_relaxed) != 0) {
        // fetch_add gives the count before this call, so adding 1 gives this call's own number:
        // with g_failAt at 3, the calls that read 0 and 1 pass and the one that reads 2 throws.
        // The test is for equality, so later allocations of the run succeed and the library has to
        // carry on after a single failure.
        if (g_armedCalls.fetch_add(1, std::memory_order_relaxed) + 1 == g_failAt.load(std::memory_order_relaxed)) {
            g_failed.store(true, std::memory_order_relaxed);
            throw std::bad_alloc();
        }
    }
    // malloc(0) may return null, which the next line would take for a real shortage, while
    // operator new must give a non-null pointer even for size 0.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

// Deleting a null pointer is legal and common. It returns before the count, which would otherwise
// fall without a block having been taken and hide a leaked one.
void Release(void* block) {
    if (block == nullptr) return;
    g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

// Replacements of the global operators have to stand outside any namespace. New and delete are
// replaced together, so that a block counted by Allocate comes back through Release and malloc is
// paired with free.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Being noexcept, this form would end the process if the exception of Allocate got out, so the
// failure becomes the null pointer its callers test for. It counts and fails like the throwing
// form.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
// The compiler may call the sized forms where it knows the type's size. They must reach the same
// Release, or the live count would drift; free has no use for the size.
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }

namespace nlp::test {

using namespace nlp::tools;
namespace {

// Chooses how the failure is injected: engine blocks through MemFailAllocationForTest, set once
// for a run, and operator new through g_failAt, set around each request by Call.
enum class Failing { kEngineBlocks, kOperatorNew };

// Mixes a date, a time, an abbreviation, an amount, an ordinal, a telephone number, apostrophes, a
// Roman numeral and an ellipsis, so that one tokenise request meets many kinds of token.
constexpr char kText[] =
    "On 12/03/2024 at 10:30 Mr. Smith paid $1,234.56 to the well-known 3rd shop, "
    "tel. 555-1234; he can't say it's XIV times. Isn't it? The end...";

// Run does the host's work once under the failure described by failing_ and failAt_; Sweep repeats
// it with failAt_ rising. The fixture's own strings and vectors use the counted operator new too,
// so they have to be gone again when Sweep compares the live count.
class AllocationTest : public ::testing::Test {
protected:
    // Runs with g_failAt at 0, so building the dictionary cannot be hit by the failure. A failed
    // ASSERT here makes gtest skip the test body.
    void SetUp() override {
        UsePrivateLockDirectory();
        // mkdtemp writes the directory's real name over the X characters, so the pattern has to be
        // a writable array and not a literal.
        char pattern[] = "/tmp/nlp-allocation-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        path_ = directory_ + "/words.dic";
        DictRecipe recipe;
        recipe.words = {{"apple", {}}, {"apply", {}}, {"banana", {}}, {"band", {}}, {"Bank", {}}, {"can't", {}}};
        ASSERT_TRUE(BuildDictionary(recipe).Write(path_));
    }
    void TearDown() override {
        // The file goes first, because rmdir removes nothing but an empty directory.
        std::remove(path_.c_str());
        rmdir(directory_.c_str());
    }

    // Submits `request` with the failure of `failing` armed at the n-th
    // allocation (counting across the run); answers the status.
    uint16_t Call(NlpRequest& request) {
        // Armed for operator new alone; an engine failure was set by Sweep before the run and
        // spans its requests. In the first run failAt_ is 0, which leaves g_failAt disarmed.
        if (failing_ == Failing::kOperatorNew) g_failAt.store(failAt_);
        const unsigned long before = MemAllocationCountForTest();
        NlpEntry(&request);
        // Disarmed straight after the request, before the test builds a string or a failure
        // message of its own, so that the countdown sees nothing but allocations made inside
        // NlpEntry.
        g_failAt.store(0);
        // Adds the engine allocations of this request alone. Sweep compares the sum with failAt_
        // to learn whether the run got as far as the failing allocation.
        engineCalls_ += MemAllocationCountForTest() - before;
        if (request.status == NLP_RC_INTERNAL) {
            // strnlen stops after 9 bytes, so a module name that fills its field without a
            // terminator is not read past that point.
            ADD_FAILURE() << "error location " << std::string(request.errorModule, strnlen(request.errorModule, 9))
                          << " line " << request.errorLine;
        }
        return request.status;
    }

    // True when `status` is one of `answers`, or, in a run with a failing
    // allocation, NLP_RC_NO_MEMORY (or `outOfMemory`, a request's own status
    // for it).
    bool Accepts(uint16_t status, const std::vector<uint16_t>& answers, uint16_t outOfMemory = NLP_RC_NO_MEMORY) const {
        // The usual answers hold in failing runs as well, since the failing allocation may belong
        // to a different request of the run or lie beyond its end.
        for (uint16_t answer : answers) {
            if (status == answer) return true;
        }
        // With failAt_ at 0 nothing was made to fail, so a no-memory status in that first run
        // counts as wrong.
        return failAt_ != 0 && (status == NLP_RC_NO_MEMORY || status == outOfMemory);
    }

    // One run of the host's work; failures are recorded as test failures.
    void Run() {
        const std::string where = (failing_ == Failing::kEngineBlocks ? "engine block " : "operator new ") +
                                  std::to_string(failAt_);
        NlpRequest request = MakeRequest(NLP_FN_OPEN_SESSION);
        uint16_t status = Call(request);
        ASSERT_TRUE(Accepts(status, {NLP_RC_OK})) << where << ": open " << status;
        // An open that ran out of memory gives no session to use or close, so the run ends here.
        // Sweep still compares the live blocks afterwards.
        if (status != NLP_RC_OK) return;
        // Copied out because the same request variable is filled anew for the requests that
        // follow.
        const uint16_t session = request.handle;

        std::vector<uint8_t> output(4096);
        NlpWordRecord segment{};
        segment.text = const_cast<char*>(kText);
        // sizeof counts the terminating zero, which is not part of the text.
        segment.length = sizeof kText - 1;
        segment.kind = NLP_SEGMENT_TEXT;
        request = MakeRequest(NLP_FN_TOKENIZE_FULL, session);
        request.codePage = 850;
        request.languageId = NLP_LANG_US_ENGLISH;
        request.inputForm = NLP_FORM_TEXT;
        request.words = &segment;
        request.wordCount = 1;
        request.output = output.data();
        request.outputSize = static_cast<uint32_t>(output.size());
        status = Call(request);
        // The normal answer of this request is NLP_RC_END, not NLP_RC_OK.
        EXPECT_TRUE(Accepts(status, {NLP_RC_END})) << where << ": tokenise " << status;

        uint8_t record[64] = {};
        request = MakeRequest(NLP_FN_OPEN_DICT, session);
        request.codePage = 850;
        request.fileName = const_cast<char*>(path_.c_str());
        request.output = record;
        request.outputSize = sizeof record;
        status = Call(request);
        // This request has a second status for running out of memory, NLP_RC_LOAD_NO_MEMORY, which
        // is passed in as also acceptable.
        EXPECT_TRUE(Accepts(status, {NLP_RC_OK}, NLP_RC_LOAD_NO_MEMORY)) << where << ": open dictionary " << status;
        // The handle is the first byte of the output record. A 0 marks a dictionary that was not
        // opened; the word requests and its close are then skipped, but the session close still
        // runs.
        const uint8_t dict = status == NLP_RC_OK ? record[0] : 0;

        if (dict != 0) {
            struct Operation {
                uint16_t function{};
                const char* word{};
                // The ordinary answers of the operation. Some have several because the subject is
                // how the request ends under a failure, not which word is found.
                std::vector<uint16_t> answers;
            } const operations[] = {
                {NLP_FN_VERIFY, "banana", {NLP_RC_OK}},
                {NLP_FN_VERIFY, "bananna", {NLP_RC_NOT_FOUND, NLP_RC_PARTIAL}},
                {NLP_FN_SUGGEST, "aple", {NLP_RC_OK, NLP_RC_NO_ENTRY}},
                {NLP_FN_HYPHENATE, "banana", {NLP_RC_OK, NLP_RC_SPELLING_CHANGED, NLP_RC_NOT_FOUND}},
            };
            // The loop goes on after a no-memory answer, so the session and dictionary are used
            // again after the failure. The status text names the operation, as one run sends four
            // of them.
            for (const Operation& op : operations) {
                NlpWordRecord word{};
                word.text = const_cast<char*>(op.word);
                word.length = static_cast<uint16_t>(std::char_traits<char>::length(op.word));
                word.following = ' ';
                request = MakeRequest(op.function, session);
                request.codePage = 850;
                request.inputForm = NLP_FORM_WORD_LIST;
                request.verifySwitch = op.function == NLP_FN_VERIFY ? 1 : 0;
                request.dictCount = 1;
                request.dicts[0] = dict;
                request.words = &word;
                request.wordCount = 1;
                request.output = output.data();
                request.outputSize = static_cast<uint32_t>(output.size());
                status = Call(request);
                EXPECT_TRUE(Accepts(status, op.answers)) << where << ": function " << op.function << " on " << op.word << ": "
                                      << status;
            }
            // A close that ran out of memory is not repeated here, unlike the session's. The
            // session close that follows has to release what the dictionary still holds, and the
            // live count in Sweep shows whether its operator-new blocks went.
            request = MakeRequest(NLP_FN_CLOSE_DICT, session);
            request.codePage = 850;
            request.dictCount = 1;
            request.dicts[0] = dict;
            status = Call(request);
            EXPECT_TRUE(Accepts(status, {NLP_RC_OK})) << where << ": close dictionary " << status;
        }

        request = MakeRequest(NLP_FN_CLOSE_SESSION, session);
        status = Call(request);
        if (status == NLP_RC_NO_MEMORY) {  // a close that ran out of memory can be asked again
            // Goes straight to NlpEntry and not through Call, so no operator-new failure is armed
            // for the second try and its engine allocations are not added to engineCalls_.
            request = MakeRequest(NLP_FN_CLOSE_SESSION, session);
            NlpEntry(&request);
            status = request.status;
        }
        // Strict in failing runs too: a session left open would keep its blocks and upset the
        // comparison of live blocks in Sweep.
        EXPECT_EQ(status, NLP_RC_OK) << where << ": close session";
    }

    // Fails each allocation of `failing` in turn, from the first until a
    // run no longer reaches the failing one.
    void Sweep(Failing failing) {
        failing_ = failing;
        failAt_ = 0;
        Run();  // once with enough memory: what is built once per process is built now
        // Taken after the first run, so blocks that stay for the life of the process are part of
        // the base and do not look like leaks of the later runs.
        const long live = g_liveBlocks.load();
        // Stops at the first test failure, since later runs would mostly repeat it. The limit of
        // 100000 ends a sweep whose runs would keep reaching the failing allocation.
        for (failAt_ = 1; failAt_ < 100000 && !HasFailure(); ++failAt_) {
            g_armedCalls.store(0);
            g_failed.store(false);
            engineCalls_ = 0;
            // Set once for the whole run, so the engine's countdown passes from one request to the
            // next, as g_armedCalls does for operator new.
            if (failing == Failing::kEngineBlocks) MemFailAllocationForTest(static_cast<unsigned>(failAt_));
            Run();
            // Clears a countdown the run did not use up, which could otherwise hit the allocations
            // of something later.
            MemFailAllocationForTest(0);
            if (HasFailure()) break;  // the failure's own report holds blocks
            EXPECT_EQ(g_liveBlocks.load(), live) << "blocks left allocated after failing allocation " << failAt_;
            // The engine failure sets no flag here, so the number of allocations is compared
            // instead. If a run makes 40 and failAt_ is 41, then 40 >= 41 is false and the sweep
            // ends, having failed 40 in turn; that is the failAt_ - 1 printed below.
            const bool reached = failing == Failing::kEngineBlocks ? engineCalls_ >= failAt_ : g_failed.load();
            if (!reached) break;
        }
        // Guards against a sweep that passes because it hardly ran: leaving the loop with failAt_
        // at 11 means ten allocations were failed.
        EXPECT_GT(failAt_, 10u) << "the runs made too few allocations to be a test";
        std::printf("%s: %lu allocations failed in turn\n",
                    failing == Failing::kEngineBlocks ? "engine blocks" : "operator new", failAt_ - 1);
    }

    std::string directory_;
    std::string path_;
    Failing failing_ = Failing::kEngineBlocks;
    // Number of the allocation to fail, counted from 1 over the run; 0 means that none fails,
    // which also makes Accepts strict.
    unsigned long failAt_ = 0;
    unsigned long engineCalls_ = 0;
};

// The Hungarian route: an engine and a user dictionary opened, a word
// added, checked and corrected with both, both closed. Every allocation of
// operator new fails in turn up to 400, then every 53rd.
class HuAllocationTest : public AllocationTest {
protected:
    // Arms operator new whatever failing_ says and does not count engine blocks. Requests that
    // should run undisturbed call NlpEntry directly instead.
    uint16_t Submit(NlpRequest& request) {
        g_failAt.store(failAt_);
        NlpEntry(&request);
        g_failAt.store(0);
        return request.status;
    }
    void RunHungarian(const std::string& lexicon) {
        const std::string where = "operator new " + std::to_string(failAt_);
        NlpRequest request = MakeRequest(NLP_FN_OPEN_SESSION);
        // Opening the session is not armed, so it has to succeed. The countdown covers the two
        // opens and the word operations.
        NlpEntry(&request);
        ASSERT_EQ(request.status, NLP_RC_OK);
        const uint16_t session = request.handle;
        uint8_t record[64] = {};
        // Serves both opens: the same lexicon path and record are used, and the function code
        // decides whether an engine or a user dictionary results. The handle becomes 0 on failure,
        // which the code below takes as not opened.
        auto open = [&](uint16_t function, uint8_t* handle) {
            request = MakeRequest(function, session);
            request.fileName = lexicon.c_str();
            request.dicts[0] = 51;
            request.dictCount = 1;
            request.output = record;
            request.outputSize = sizeof record;
            const uint16_t status = Submit(request);
            *handle = status == NLP_RC_OK ? record[0] : 0;
            return status;
        };
        uint8_t engine = 0, dict = 0;
        uint16_t status = open(NLP_FN_OPEN_DICT, &engine);
        EXPECT_TRUE(Accepts(status, {NLP_RC_OK})) << where << ": open " << status;
        status = open(NLP_FN_CREATE_USER_DICT, &dict);
        EXPECT_TRUE(Accepts(status, {NLP_RC_OK})) << where << ": create " << status;
        // The length 12 is given because the bytes contain zeros, at which a plain literal would
        // end the string. These are six UCS-2 characters, high byte first; the second word has a
        // plain 'a' (0x61) where the first has 0xE1, which makes it the misspelling to correct.
        const std::string kovacs("\0K\0o\0v\0\xE1\0c\0s", 12), kovacs2("\0K\0o\0v\0a\0c\0s", 12);
        struct Operation {
            uint16_t function{};
            // A reference, so the two strings above must outlive the array; both are locals of the
            // same function.
            const std::string& word;
            std::vector<uint16_t> answers;
        } const operations[] = {
            {NLP_FN_ADD_WORDS, kovacs, {NLP_RC_OK}},
            {NLP_FN_VERIFY, kovacs, {NLP_RC_OK, NLP_RC_NOT_FOUND}},
            {NLP_FN_SUGGEST, kovacs2, {NLP_RC_OK, NLP_RC_NO_ENTRY}},
        };
        std::vector<uint8_t> output(512);
        for (const Operation& op : operations) {
            // The operations need both handles. If one open failed they are skipped, and whichever
            // handle was opened is still closed below.
            if (engine == 0 || dict == 0) break;
            NlpWordRecord word{};
            word.text = op.word.data();
            word.length = static_cast<uint16_t>(op.word.size());
            request = MakeRequest(op.function, session);
            request.codePage = NLP_CCSID_UCS2;
            request.inputForm = NLP_FORM_WORD_LIST;
            // Adding names the user dictionary alone. Checking and correcting name the engine
            // first and the user dictionary second, with dictCount at 2.
            request.dicts[0] = op.function == NLP_FN_ADD_WORDS ? dict : engine;
            request.dicts[1] = dict;
            request.dictCount = op.function == NLP_FN_ADD_WORDS ? 1 : 2;
            request.words = &word;
            request.wordCount = 1;
            request.output = output.data();
            request.outputSize = static_cast<uint32_t>(output.size());
            status = Submit(request);
            EXPECT_TRUE(Accepts(status, op.answers)) << where << ": function " << op.function << ": " << status;
            // The run without a failure must give NLP_RC_OK for each operation, which shows that
            // the added word is found and that a correction exists; the wider answers above are
            // for the failing runs.
            if (failAt_ == 0) {
                EXPECT_EQ(status, NLP_RC_OK) << "function " << op.function;
            }
        }
        for (uint8_t handle : {engine, dict}) {
            // A handle of 0 was not opened. The closes are not armed, so they have to succeed even
            // after an operation ran out of memory.
            if (handle == 0) continue;
            request = MakeRequest(NLP_FN_CLOSE_DICT, session);
            request.dicts[0] = handle;
            request.dictCount = 1;
            NlpEntry(&request);
            EXPECT_EQ(request.status, NLP_RC_OK) << where << ": close " << int(handle);
        }
        request = MakeRequest(NLP_FN_CLOSE_SESSION, session);
        NlpEntry(&request);
    }
};

TEST_F(HuAllocationTest, TheHungarianRouteAnswersNoMemoryAndLeaksNothing) {
    const std::string lexicon = HuWriteFixtureLexicon("allocation.lex");
    failing_ = Failing::kOperatorNew;
    failAt_ = 0;
    RunHungarian(lexicon);
    const long live = g_liveBlocks.load();
    unsigned long runs = 0;
    // Steps by 1 up to 400 and then goes to 453, 506 and so on, which keeps a route with many
    // allocations quick to run. No upper limit is set: the loop ends at a run that does not reach
    // its failing allocation, or at a test failure.
    for (failAt_ = 1; !HasFailure(); failAt_ += failAt_ < 400 ? 1 : 53) {
        g_armedCalls.store(0);
        g_failed.store(false);
        RunHungarian(lexicon);
        ++runs;
        EXPECT_EQ(g_liveBlocks.load(), live) << "blocks left allocated after failing allocation " << failAt_;
        if (!g_failed.load()) break;
    }
    // Makes sure the route allocates enough for the sweep to mean something.
    EXPECT_GT(runs, 100u);
    std::printf("Hungarian route: %lu runs, the last failing allocation %lu\n", runs, failAt_);
}

TEST_F(AllocationTest, AnEngineBlockThatCannotBeHadAnswersNoMemoryAndLeaksNothing) {
    // g_failAt stays 0 throughout this sweep, so operator new keeps working while the engine's own
    // allocator fails.
    Sweep(Failing::kEngineBlocks);
}

TEST_F(AllocationTest, AContainerAllocationThatFailsAnswersNoMemoryAndLeaksNothing) {
    Sweep(Failing::kOperatorNew);
}

}  // namespace
}  // namespace nlp::test
