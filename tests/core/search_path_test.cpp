// The search-path and dictionary-definition exports.
#include <gtest/gtest.h>

#include <string>

#include "base/memory.h"
#include "base/session.h"
#include "support/request_builder.h"

namespace nlp::test {
namespace {

using SearchPathTest = SessionTest;

// The test follows one session buffer through a first allocation, a shorter path and a longer one,
// because a new block is made just when the old one cannot hold the text and its terminator.
TEST_F(SearchPathTest, PathBufferIsReusedUntilTooSmall) {
    NlpSession* session = SesLookup(handle_);
    ASSERT_EQ(NlpSetSearchPath(handle_, "0123456789"), NLP_RC_OK);
    char* buffer = session->searchPath;
    // Ten characters and the terminator make 11 bytes.
    EXPECT_EQ(session->searchPathCapacity, 11);
    ASSERT_EQ(NlpSetSearchPath(handle_, "/dict"), NLP_RC_OK);
    // "/dict" needs 6 bytes and fits in the 11 there are, so the block stays where it is and its
    // capacity does not shrink.
    EXPECT_EQ(session->searchPath, buffer);
    EXPECT_EQ(session->searchPathCapacity, 11);
    ASSERT_EQ(NlpSetSearchPath(handle_, "/usr/share/dicts/ab"), NLP_RC_OK);
    // This path has 19 characters, so 20 bytes are needed and the 11-byte block is replaced.
    EXPECT_EQ(session->searchPathCapacity, 20);
    char* path = nullptr;
    ASSERT_EQ(NlpQrySearchPath(handle_, &path), NLP_RC_OK);
    EXPECT_EQ(std::string(path), "/usr/share/dicts/ab");
    // The query hands out the session's own buffer, not a copy, so a caller's pointer can go stale
    // when a later set replaces the block.
    EXPECT_EQ(path, session->searchPath);
}

TEST_F(SearchPathTest, NullPathEmptiesTheCurrentPath) {
    // A non-null start value shows that the query writes the null itself.
    char* path = reinterpret_cast<char*>(1);
    ASSERT_EQ(NlpQrySearchPath(handle_, &path), NLP_RC_OK);
    EXPECT_EQ(path, nullptr) << "opened without DICTPATH";
    ASSERT_EQ(NlpSetSearchPath(handle_, nullptr), NLP_RC_OK);
    ASSERT_EQ(NlpQrySearchPath(handle_, &path), NLP_RC_OK);
    // A null path on a session without a buffer leaves it without one; no empty string is created.
    EXPECT_EQ(path, nullptr);

    ASSERT_EQ(NlpSetSearchPath(handle_, "/x;/y"), NLP_RC_OK);
    ASSERT_EQ(NlpSetSearchPath(handle_, nullptr), NLP_RC_OK);
    ASSERT_EQ(NlpQrySearchPath(handle_, &path), NLP_RC_OK);
    ASSERT_NE(path, nullptr);
    // Once a buffer exists, a null path empties the text but keeps the buffer, so the query
    // answers "" here and not null.
    EXPECT_STREQ(path, "");
}

TEST_F(SearchPathTest, PathCanBeSetFromItsOwnTail) {
    ASSERT_EQ(NlpSetSearchPath(handle_, "/a;/bb;/ccc"), NLP_RC_OK);
    char* path = nullptr;
    ASSERT_EQ(NlpQrySearchPath(handle_, &path), NLP_RC_OK);
    // The new path starts at "/bb", inside the buffer it is copied into. Its 9 bytes fit in the 12
    // there are, so source and destination overlap and the copy has to cope with that.
    ASSERT_EQ(NlpSetSearchPath(handle_, path + 3), NLP_RC_OK);
    ASSERT_EQ(NlpQrySearchPath(handle_, &path), NLP_RC_OK);
    EXPECT_STREQ(path, "/bb;/ccc");
}

TEST_F(SearchPathTest, FailedAllocationLeavesNoPath) {
    ASSERT_EQ(NlpSetSearchPath(handle_, "ab"), NLP_RC_OK);
    // The argument counts allocations from here: 1 makes the next one fail. "ab" left a 3-byte
    // buffer, so the longer path must allocate.
    MemFailAllocationForTest(1);
    EXPECT_EQ(NlpSetSearchPath(handle_, "a much longer path"), NLP_RC_NO_MEMORY);
    // The old path is lost as well. Pointer and capacity are reset together, since a capacity left
    // at 3 would claim room that no longer exists.
    EXPECT_EQ(SesLookup(handle_)->searchPath, nullptr);
    EXPECT_EQ(SesLookup(handle_)->searchPathCapacity, 0);
}

TEST_F(SearchPathTest, DictDefChangesOnlyTheGivenRows) {
    const char* extensions[11] = {};
    // A null entry keeps the row's present extension, so this call may change row 6 and nothing
    // else.
    extensions[6] = "wrd";
    ASSERT_EQ(NlpSetDictDef(handle_, extensions), NLP_RC_OK);
    const char* expected[11] = {"dic", "dic", "med", "leg", "cpt", "adb", "wrd", "stb", "stw", "abb", "abr"};
    const uint16_t kinds[11] = {0, 0, 1, 2, 2, 8, 4, 9, 5, 11, 10};
    const uint16_t versions[11] = {21, 23, 23, 23, 23, 16, 16, 16, 16, 16, 16};
    NlpSession* session = SesLookup(handle_);
    // Kind and version are compared for row 6 too, because a new extension must leave both as they
    // were.
    for (int row = 0; row < 11; ++row) {
        EXPECT_STREQ(session->dictDefs[row].extension, expected[row]) << row;
        EXPECT_EQ(session->dictDefs[row].kind, kinds[row]) << row;
        EXPECT_EQ(session->dictDefs[row].version, versions[row]) << row;
    }
}

TEST_F(SearchPathTest, ArgumentsAreChecked) {
    char* path = nullptr;
    const char* extensions[11] = {};
    EXPECT_EQ(NlpSetSearchPath(0, "/x"), NLP_RC_BAD_SESSION);
    EXPECT_EQ(NlpQrySearchPath(handle_ + 1, &path), NLP_RC_BAD_SESSION);
    EXPECT_EQ(NlpSetDictDef(99, extensions), NLP_RC_BAD_SESSION);
    EXPECT_EQ(NlpQrySearchPath(handle_, nullptr), NLP_RC_NULL_ARG);
    EXPECT_EQ(NlpSetDictDef(handle_, nullptr), NLP_RC_NULL_ARG);
}

}  // namespace
}  // namespace nlp::test
