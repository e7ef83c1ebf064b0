// The Java route of a build without the JDK's jni.h (core/java_vm_absent.cpp
// in place of the call): the filter still takes the requests of handles 30
// to 49 and of dictionary files tagged for the route, and each answers
// NLP_RC_VM_NO_ENV, even with a virtual machine pointer in the request; the
// native workers never see them, and session close has nothing to detach.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/request.h"
#include "support/request_builder.h"

namespace nlp {
namespace {

using test::Submit;

int g_nativeCalls = 0;
uint16_t NativeWorker(NlpSession&, NlpRequest&) {
    ++g_nativeCalls;
    return NLP_RC_OK;
}

class JavaRouteAbsentTest : public test::SessionTest {};

TEST_F(JavaRouteAbsentTest, RoutedRequestsAnswerNoEnvironment) {
    const std::string tagged = ::testing::TempDir() + "java_route_absent_tagged.dic";
    std::FILE* file = std::fopen(tagged.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("1234QAVD....", file);
    std::fclose(file);

    char text[] = "word";
    NlpWordRecord word{};
    word.text = text;
    word.length = 4;
    int fakeVm = 0;
    struct Case {
        const char* what{};
        uint16_t function{};
        std::vector<uint8_t> handles;
        uint16_t expected{};
        int nativeCalls{};
    };
    const Case cases[] = {
        {"verify with 35", NLP_FN_VERIFY, {35}, NLP_RC_VM_NO_ENV, 0},
        {"suggest with 30 and 5", NLP_FN_SUGGEST, {30, 5}, NLP_RC_VM_NO_ENV, 0},
        {"suggest with 31 and 5 stays native", NLP_FN_SUGGEST, {31, 5}, NLP_RC_OK, 1},
        {"open of a tagged file", NLP_FN_OPEN_DICT, {}, NLP_RC_VM_NO_ENV, 0},
        {"verify with 5 stays native", NLP_FN_VERIFY, {5}, NLP_RC_OK, 1},
    };
    for (const Case& c : cases) {
        ReqSetWorkerForTest(c.function, NativeWorker);
        g_nativeCalls = 0;
        NlpRequest request = test::MakeRequest(c.function, handle_);
        request.javaVm = &fakeVm;  // never used: no virtual machine can be reached
        request.inputForm = NLP_FORM_WORD_LIST;
        request.words = &word;
        request.wordCount = 1;
        request.dictCount = static_cast<uint16_t>(c.handles.size());
        for (size_t i = 0; i < c.handles.size(); ++i) request.dicts[i] = c.handles[i];
        request.fileName = tagged.c_str();
        EXPECT_EQ(Submit(request), c.expected) << c.what;
        EXPECT_EQ(g_nativeCalls, c.nativeCalls) << c.what;
    }
    std::remove(tagged.c_str());
}

}  // namespace
}  // namespace nlp
