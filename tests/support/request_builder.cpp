// Request blocks and sessions for tests. See request_builder.h.
#include "support/request_builder.h"

#include <cstring>
#include <string>

#include <unistd.h>

#include "base/memory.h"
#include "core/request.h"
#include "core/session_internal.h"
#include "platform/platform.h"

namespace nlp::test {

NlpRequest MakeRequest(uint16_t function, uint16_t handle) {
    NlpRequest request;
    std::memset(&request, 0, sizeof request);
    request.function = function;
    request.handle = handle;
    request.codePage = 850;
    return request;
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

void UsePrivateLockDirectory() {
    static const std::string directory = ::testing::TempDir() + "nlp-test-locks-" + std::to_string(getpid());
    platform::SetLockDirectoryForTest(directory.c_str());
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
    if (handle_ != 0 && SesLookup(handle_) != nullptr) CloseSession(handle_);
}

}  // namespace nlp::test
