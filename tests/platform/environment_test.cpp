// Tests of GetEnvironment in platform/environment.cpp: the answers for a
// value that fits, one that does not, an unset variable, and that nothing is
// written past the capacity given.
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace nlp::platform {
namespace {

const char kVar[] = "NLP_PLATFORM_TEST_ENV_q7Zx";

class GetEnvironmentTest : public ::testing::Test {
protected:
    void TearDown() override { unsetenv(kVar); }
};

TEST_F(GetEnvironmentTest, AnswersLengthWhenTheValueFitsAndNeededSizeWhenNot) {
    struct Case {
        const char* value{};
        size_t capacity{};
        size_t answer{};
        const char* buffer{};   // expected contents afterwards
    };
    const Case cases[] = {
        {"/home/x/dicts", 64, 13, "/home/x/dicts"},
        {"/home/x/dicts", 14, 13, "/home/x/dicts"},  // exactly room for the NUL
        {"/home/x/dicts", 13, 14, ""},               // one byte short
        {"/home/x/dicts", 1, 14, ""},
        {"", 8, 0, ""},
        {"", 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("value \"") + c.value + "\", capacity " + std::to_string(c.capacity));
        ASSERT_EQ(setenv(kVar, c.value, 1), 0);
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetEnvironment(kVar, buffer, c.capacity), c.answer);
        EXPECT_STREQ(buffer, c.buffer);
        for (size_t i = c.capacity; i < sizeof buffer; i++) {
            ASSERT_EQ(buffer[i], '#') << "byte " << i << " written past the capacity";
        }
    }
}

TEST_F(GetEnvironmentTest, UnsetVariableOrNoNameAnswersZeroAndEmptiesTheBuffer) {
    unsetenv(kVar);
    char buffer[16] = "stale";
    EXPECT_EQ(GetEnvironment(kVar, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetEnvironment(nullptr, buffer, sizeof buffer), 0u);
}

TEST_F(GetEnvironmentTest, NoBufferOrNoCapacityAnswersTheNeededSize) {
    ASSERT_EQ(setenv(kVar, "abc", 1), 0);
    char buffer[4] = "zzz";
    EXPECT_EQ(GetEnvironment(kVar, nullptr, 0), 4u);
    EXPECT_EQ(GetEnvironment(kVar, nullptr, 100), 4u);
    EXPECT_EQ(GetEnvironment(kVar, buffer, 0), 4u);
    EXPECT_STREQ(buffer, "zzz");  // capacity 0: not a byte written
}

}  // namespace
}  // namespace nlp::platform
