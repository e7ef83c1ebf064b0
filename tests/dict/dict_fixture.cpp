// The fixture of the dictionary tests (dict_fixture.h).
#include "dict_fixture.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "base/bytes.h"
#include "base/session.h"
#include "dict/dict_load.h"
#include "dict/discovery.h"
#include "dict/engine_frame.h"
#include "platform/platform.h"

namespace nlp::test {

using namespace nlp::tools;

namespace {

// Gives each dictionary test its own directory and session, and turns short calls into full
// requests submitted to the library. SetUp resets the global hooks before the session exists, and
// TearDown closes the session before it removes the files and resets the hooks again. Tests write
// files with Put or PutBytes, open them with Open or OpenBuilt, and use the returned handle in
// further requests or to look at the slot behind it. The counter here keeps directory names apart
// within one process.
std::atomic<int> g_directories{0};

// These settings are global to the process, so they are reset at both ends of a test: a
// replacement left by one test would otherwise act in the next.
void ResetDictHooks() {
    DicResetEngineOpsForTest();
    DicResetUserDictRoutesForTest();
    DicSetRuleSetReader(nullptr);
    DicSetWordListExporter(nullptr);
    platform::SetWaitScaleForTest(100);
}

}  // namespace

void DictTest::SetUp() {
    ResetDictHooks();
    unsetenv("DICTPATH");  // every test sets the search path it needs
    SessionTest::SetUp();
    // The process id keeps test programs running at the same time apart, and the counter separates
    // the tests within one.
    directory_ = ::testing::TempDir() + "nlp-dict-" + std::to_string(getpid()) + "-" +
                 std::to_string(g_directories.fetch_add(1));
    // An earlier process may have had the same id. Leftovers must go, because create_directories
    // answers false for a directory that already exists.
    std::filesystem::remove_all(directory_);
    ASSERT_TRUE(std::filesystem::create_directories(directory_));
}

void DictTest::TearDown() {
    SessionTest::TearDown();  // closes the session and with it every open slot
    ResetDictHooks();
    std::error_code ignored;
    // The form with an error code does not throw, so a failed cleanup does not end the test run.
    std::filesystem::remove_all(directory_, ignored);
}

std::string DictTest::Put(const std::string& name, const BuiltDictionary& dictionary) {
    std::string path = PathOf(name);
    EXPECT_TRUE(dictionary.Write(path)) << path;
    return path;
}

std::string DictTest::PutBytes(const std::string& name, const std::string& bytes) {
    std::string path = PathOf(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// A failed ASSERT leaves just this helper; the calling test carries on.
void DictTest::UseSearchPath(const std::string& path) { ASSERT_EQ(NlpSetSearchPath(handle_, path.c_str()), NLP_RC_OK); }

uint16_t DictTest::Open(const std::string& name, OpenRecord* record, uint8_t ruleFlag) {
    // Filled with a pattern so that bytes of an earlier open cannot pass for a new record.
    std::memset(output_, 0xEE, sizeof output_);
    lastOpen_ = MakeRequest(NLP_FN_OPEN_DICT, handle_);
    lastOpen_.fileName = name.c_str();
    lastOpen_.output = output_;
    lastOpen_.outputSize = sizeof output_;
    lastOpen_.openOption = ruleFlag;
    uint16_t status = Submit(lastOpen_);
    // The name may be a temporary of the caller, so the kept request must not go on pointing to
    // it.
    lastOpen_.fileName = nullptr;
    if (record != nullptr && (status == NLP_RC_OK || status == NLP_RC_DUPLICATE || status == NLP_RC_PARTIAL)) {
        *record = OpenRecord{output_[0], output_[1], output_[2], output_[3], get16le(output_ + 4),
                             reinterpret_cast<const char*>(getPtr(output_ + 6))};
    }
    return status;
}

// The request refers to the records inside words, so words must stay alive until it has been
// submitted.
NlpRequest DictTest::WordsRequest(uint16_t function, Words& words, const std::vector<uint8_t>& dicts) {
    NlpRequest r = WordListRequest(function, handle_, words.records.data(), static_cast<uint16_t>(words.records.size()), dicts, 850, 0);
    r.verifySwitch = 1;
    return r;
}

uint16_t DictTest::Close(uint8_t handle) { return CloseHandles(1, &handle); }

uint16_t DictTest::CloseHandles(uint16_t count, const uint8_t* handles) {
    NlpRequest request = MakeRequest(NLP_FN_CLOSE_DICT, handle_);
    request.dictCount = count;
    // At most 20 handles are copied, but the count is passed on unchanged: a count of 25 sends 20
    // handles with dictCount 25.
    for (uint16_t i = 0; i < count && i < 20; ++i) request.dicts[i] = handles[i];
    return Submit(request);
}

NlpSession& DictTest::Session() { return *SesLookup(handle_); }

// Handles start at 1, so handle 1 is dicts[0], and 0 must not be passed.
DictSlot& DictTest::Slot(uint8_t handle) { return Session().dicts[handle - 1]; }

// The records point into the strings of this object, so they are filled after the texts have been
// moved in. A copy's records would still point to the original's strings.
Words::Words(std::vector<std::string> t, std::vector<uint8_t> flags, char following) : texts(std::move(t)) {
    records.resize(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        records[i] = NlpWordRecord{};
        records[i].text = texts[i].c_str();
        records[i].length = static_cast<uint16_t>(texts[i].size());
        records[i].groupFlags = i < flags.size() ? flags[i] : 0;
        records[i].following = static_cast<uint8_t>(following);
    }
}

uint8_t DictTest::OpenBuilt(const std::string& name, const DictRecipe& recipe) {
    Put(name, BuildDictionary(recipe));
    // Zeroed first, so a failed open answers 0, which is no valid handle.
    OpenRecord record{};
    EXPECT_EQ(Open(PathOf(name), &record), NLP_RC_OK) << name;
    return record.handle;
}

BuiltDictionary SmallDictionary(uint8_t version, uint8_t languageIndex) {
    DictRecipe recipe;
    recipe.version = version;
    recipe.languageIndex = languageIndex;
    // The words share beginnings and include a capital letter and an apostrophe.
    recipe.words = {{"apple", {}}, {"apply", {}}, {"banana", {}}, {"band", {}}, {"Bank", {}}, {"can't", {}}};
    return BuildDictionary(recipe);
}

}  // namespace nlp::test
