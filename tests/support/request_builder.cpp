// Request blocks and sessions for tests. See request_builder.h.
#include "support/request_builder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/memory.h"
#include "core/request.h"
#include "core/session_internal.h"
#include "platform/platform.h"

namespace nlp::test {

// Builds request blocks, submits them through NlpEntry, and looks after the sessions and temporary
// files that tests need. The builders start from MakeRequest's zeroed block and set only the
// fields they need. Paths to be removed collect in one process-wide list, which an exit handler
// deletes. SessionTest sets the private lock directory and resets the hooks before it opens its
// session, and resets the hooks again before closing it.
NlpRequest MakeRequest(uint16_t function, uint16_t handle) {
    NlpRequest request;
    std::memset(&request, 0, sizeof request);
    request.function = function;
    request.handle = handle;
    request.codePage = 850;
    return request;
}

NlpRequest WordListRequest(uint16_t function, uint16_t handle, NlpWordRecord* words, uint16_t count,
                           const std::vector<uint8_t>& dicts, uint16_t codePage, uint16_t languageId,
                           std::vector<uint8_t>* output) {
    NlpRequest r = MakeRequest(function, handle);
    r.inputForm = NLP_FORM_WORD_LIST;
    r.codePage = codePage;
    r.languageId = languageId;
    r.words = words;
    r.wordCount = count;
    // Dictionaries that do not fit the request's array are dropped, and dictCount carries the
    // reduced number.
    const size_t n = std::min(dicts.size(), sizeof r.dicts);
    if (n > 0) std::memcpy(r.dicts, dicts.data(), n);  // an empty list may have no data
    r.dictCount = static_cast<uint16_t>(n);
    if (output != nullptr) {
        r.output = output->data();
        r.outputSize = static_cast<uint32_t>(output->size());
    }
    return r;
}

uint16_t TokenChain(uint16_t handle, const std::string& text, uint16_t codePage, uint16_t languageId, uint8_t dict,
                    std::vector<uint8_t>* output, uint16_t* status) {
    NlpWordRecord record{};
    record.text = text.data();
    record.length = static_cast<uint16_t>(text.size());
    record.kind = 1;
    // Zeroes the buffer and keeps a size the caller chose: 100 bytes stay 100, an empty buffer
    // becomes 8192. This must come before data() is taken below, since growing the vector can move
    // its storage.
    output->assign(output->empty() ? 8192 : output->size(), 0);
    NlpRequest r = MakeRequest(NLP_FN_TOKENIZE_FULL, handle);
    r.codePage = codePage;
    r.languageId = languageId;
    r.inputForm = NLP_FORM_TEXT;
    r.words = &record;
    r.wordCount = 1;
    r.output = output->data();
    r.outputSize = static_cast<uint32_t>(output->size());
    r.dictCount = 1;
    r.dicts[0] = dict;
    *status = Submit(r);
    return r.chainId;
}

std::vector<std::string> TokenTexts(uint16_t handle, const std::string& text, uint16_t codePage, uint16_t languageId,
                                    uint8_t dict, uint16_t* status) {
    constexpr size_t kMostTokens = 4096;
    std::vector<uint8_t> output;
    std::vector<std::string> texts;
    // The request is submitted once, in the loop's initialiser; the steps after it only follow
    // links. The size check counts kept texts, so tokens with empty text do not count towards the
    // limit.
    for (uint16_t t = TokenChain(handle, text, codePage, languageId, dict, &output, status);
         t != 0 && texts.size() < kMostTokens;) {
        char buffer[256] = {};
        NlpGetString(handle, t, buffer, sizeof buffer, 255);
        if (buffer[0] != 0) texts.emplace_back(buffer);
        uint16_t next = 0;
        if (NlpGetNextToken(handle, t, &next) != NLP_RC_OK) break;
        t = next;
    }
    return texts;
}

uint16_t OpenSession() {
    NlpRequest request = MakeRequest(NLP_FN_OPEN_SESSION);
    NlpEntry(&request);
    return request.status == NLP_RC_OK ? request.handle : 0;
}

uint16_t CloseSession(uint16_t handle) {
    NlpRequest request = MakeRequest(NLP_FN_CLOSE_SESSION, handle);
    NlpEntry(&request);
    return request.status;
}

uint16_t Submit(NlpRequest& request) {
    NlpEntry(&request);
    return request.status;
}

namespace {

// The name is built on the first call, so a child forked after that shares its parent's directory
// although its own process id differs.
const std::string& PrivateLockDirectory() {
    static const std::string directory = ::testing::TempDir() + "nlp-test-locks-" + std::to_string(getpid());
    return directory;
}

// The paths to delete, and the id of the one process that may delete them.
struct LeftoverPaths {
    pid_t owner = 0;
    std::vector<std::string> paths;
};

LeftoverPaths& Leftovers() {
    static LeftoverPaths leftovers;
    return leftovers;
}

// Removes what the test program left in the temporary directory when it
// ends; a child that a test forked and that leaves through exit() keeps
// its parent's files.
void RemoveLeftovers() {
    if (getpid() != Leftovers().owner) return;
    for (const std::string& path : Leftovers().paths) {
        // The error_code overload reports file system errors without throwing; an exception
        // leaving an exit handler would terminate the program. A path that is already gone is no
        // error either.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

}  // namespace

void RemoveWhenTheProgramEnds(const std::string& path) {
    static const bool registered = [] {
        // Leftovers() must be constructed before atexit is called. Handlers and static destructors
        // run in reverse order of registration and construction, so the list still exists when
        // RemoveLeftovers reads it.
        Leftovers().owner = getpid();
        return std::atexit(RemoveLeftovers) == 0;
    }();
    (void)registered;
    // A forked child records nothing, because its exit handler would not delete anything.
    if (getpid() == Leftovers().owner) Leftovers().paths.push_back(path);
}

void UsePrivateLockDirectory() {
    // The directory is registered for removal once per process, while the lock directory itself is
    // set again on each call.
    static const bool registered = [] {
        RemoveWhenTheProgramEnds(PrivateLockDirectory());
        return true;
    }();
    (void)registered;
    platform::SetLockDirectoryForTest(PrivateLockDirectory().c_str());
}

namespace {

void ResetHooks() {
    MemFailAllocationForTest(0);
    SesResetHooksForTest();
    ReqResetWorkersForTest();
}

}  // namespace

void SessionTest::SetUp() {
    UsePrivateLockDirectory();
    ResetHooks();
    handle_ = OpenSession();
    ASSERT_NE(handle_, 0);
}

void SessionTest::TearDown() {
    ResetHooks();
    // A test may have closed the session itself, so the handle is looked up before it is closed.
    if (handle_ != 0 && SesLookup(handle_) != nullptr) CloseSession(handle_);
}

bool SelectUcs2Language(uint16_t handle, uint16_t languageId) {
    NlpRequest request = MakeRequest(NLP_FN_PROOF, handle);
    request.codePage = NLP_CCSID_UCS2;
    request.languageId = languageId;
    // The refusal for missing words is the expected answer here; any other status, success
    // included, counts as failure. The session is then inspected, since the status does not show
    // which code page is current.
    if (Submit(request) != NLP_RC_NO_WORD_LIST) return false;
    const NlpSession* session = SesLookup(handle);
    return session != nullptr && session->currentCodePage != nullptr &&
           session->currentCodePage->codePage == NLP_CCSID_UCS2;
}

}  // namespace nlp::test
