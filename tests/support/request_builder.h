// Request blocks and sessions for tests.
#ifndef NLP_TESTS_SUPPORT_REQUEST_BUILDER_H
#define NLP_TESTS_SUPPORT_REQUEST_BUILDER_H

#include <gtest/gtest.h>

#include <cstdint>

#include "nlp.h"

namespace nlp::test {

// A zeroed request for `function` on session `handle`.
NlpRequest MakeRequest(uint16_t function, uint16_t handle = 0);

// Opens a session through NlpEntry; answers its handle (0 on failure).
uint16_t OpenSession();

// Closes session `handle` through NlpEntry; answers the status.
uint16_t CloseSession(uint16_t handle);

// Submits `request` through NlpEntry; answers the status.
uint16_t Submit(NlpRequest& request);

// Points the library's named mutexes at a lock directory of this test
// process, so that test processes running side by side never wait for each
// other's session opens.
void UsePrivateLockDirectory();

// A test with one open session, closed again at the end. Restores the
// library's test hooks on both sides.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    uint16_t handle_ = 0;
};

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_REQUEST_BUILDER_H
