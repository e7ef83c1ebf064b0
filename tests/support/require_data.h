// The real-data tests' answer to missing data (Debian data files, or the
// programs a converter runs). Outside CI such a test skips with its note;
// with NLP_REQUIRE_DATA=1 in the environment (.ci/run sets it) it fails
// with the same note, so that a machine without the data cannot pass the
// suite by skipping.
#ifndef NLP_TESTS_SUPPORT_REQUIRE_DATA_H
#define NLP_TESTS_SUPPORT_REQUIRE_DATA_H

#include <gtest/gtest.h>

namespace nlp::test {

// True when NLP_REQUIRE_DATA is set to 1.
bool DataRequired();

}  // namespace nlp::test

// In a test body or a fixture's SetUp: when `present` is false, fails
// (NLP_REQUIRE_DATA=1) or skips the test with `note`, which may stream
// several parts (`path << " is missing"`).
#define NLP_REQUIRE_DATA_OR_SKIP(present, note)                                               \
    switch (0)                                                                                \
    case 0:                                                                                   \
    default:                                                                                  \
        if (present) {                                                                        \
        } else if (::nlp::test::DataRequired())                                               \
            GTEST_FAIL() << note << " (NLP_REQUIRE_DATA=1: missing data fails the test)";     \
        else                                                                                  \
            GTEST_SKIP() << note

#endif  // NLP_TESTS_SUPPORT_REQUIRE_DATA_H
