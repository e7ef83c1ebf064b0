// The Java route against a real Java virtual machine: libjvm is opened with
// dlopen (the library itself never links it), a JVM is created through the
// invocation API with the call-back class compiled at build time
// (tests/core/java/YutEntryPoint.java) on its class path, and requests go
// through NlpEntry from a thread the JVM does not know. Built only for the
// 64-bit release build; skipped with a message where no JDK was found.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <jni.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/java_route.h"
#include "support/request_builder.h"

namespace nlp::test {
namespace {

using CreateJavaVm = jint(JNICALL*)(JavaVM**, void**, void*);

// The process's one JVM, created on first use on a thread of its own (then
// detached from it); null with `why` set when it cannot be had.
JavaVM* TheVm(std::string& why) {
    static JavaVM* vm = nullptr;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const std::string libjvm = NLP_TEST_LIBJVM;
        const std::string classes = NLP_TEST_JAVA_CLASSES;
        void* library = libjvm.empty() ? nullptr : dlopen(libjvm.c_str(), RTLD_NOW | RTLD_GLOBAL);
        auto create = library != nullptr ? reinterpret_cast<CreateJavaVm>(dlsym(library, "JNI_CreateJavaVM")) : nullptr;
        if (classes.empty()) {
            failure = "no javac found at configure time";
        } else if (create == nullptr) {
            failure = "libjvm not found or without JNI_CreateJavaVM: '" + libjvm + "'";
        } else {
            std::thread maker([&] {
                std::string classPath = "-Djava.class.path=" + classes;
                JavaVMOption options[] = {
                    {const_cast<char*>(classPath.c_str()), nullptr},
                    {const_cast<char*>("-Xrs"), nullptr},
                    {const_cast<char*>("-Xmx64m"), nullptr},
                    {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
                };
                JavaVMInitArgs args{};
                args.version = JNI_VERSION_1_8;
                args.nOptions = sizeof options / sizeof options[0];
                args.options = options;
                args.ignoreUnrecognized = JNI_FALSE;
                JNIEnv* env = nullptr;
                if (create(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
                    vm = nullptr;
                    failure = "JNI_CreateJavaVM failed";
                    return;
                }
                vm->DetachCurrentThread();
            });
            maker.join();
        }
    }
    why = failure;
    return vm;
}

#define NEED_VM(vm)                                       \
    std::string why;                                      \
    JavaVM* vm = TheVm(why);                              \
    if (vm == nullptr) GTEST_SKIP() << "no JVM: " << why;

TEST(JavaVm, WordListRoundTripsFromANativeThreadThatIsDetachedAtClose) {
    NEED_VM(vm);
    std::thread host([vm] {
        UsePrivateLockDirectory();
        const uint16_t handle = OpenSession();
        ASSERT_NE(handle, 0);
        const char* texts[] = {"alma", "kert"};
        NlpWordRecord words[2]{};
        for (int i = 0; i < 2; ++i) {
            words[i].text = texts[i];
            words[i].length = 4;
        }
        uint8_t output[64]{};
        NlpRequest request = MakeRequest(NLP_FN_ADD_WORDS, handle);
        request.javaVm = vm;
        request.inputForm = NLP_FORM_WORD_LIST;
        request.dictCount = 1;
        request.dicts[0] = 35;
        request.words = words;
        request.wordCount = 2;
        request.output = output;
        request.outputSize = sizeof output;
        EXPECT_EQ(Submit(request), NLP_RC_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(output)), "13:2:alma,kert,");
        EXPECT_EQ(request.count, 2u);
        EXPECT_EQ(request.stopHandle, 42);
        EXPECT_EQ(static_cast<const void*>(request.words), static_cast<const void*>(words)) << "addresses are never copied back";

        JNIEnv* env = nullptr;
        EXPECT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2), JNI_OK) << "attached by the route";
        EXPECT_EQ(CloseSession(handle), NLP_RC_OK);
        EXPECT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2), JNI_EDETACHED) << "detached at close";
    });
    host.join();
}

TEST(JavaVm, MethodIsFoundWithItsSignatureAndTheFlagIsFalse) {
    NEED_VM(vm);
    std::thread host([vm] {
        JavaVMAttachArgs args{JNI_VERSION_1_2, nullptr, nullptr};
        JNIEnv* env = nullptr;
        ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args), JNI_OK);
        jclass found = ReqFindVmClass(env);
        ASSERT_NE(found, nullptr);
        EXPECT_NE(env->GetStaticMethodID(found, kVmMethodName, kVmMethodSignature), nullptr);
        EXPECT_EQ(env->ExceptionOccurred(), nullptr);
        env->DeleteGlobalRef(found);

        // The call-back answers 87 only when the boolean is true.
        const char* text = "x";
        NlpWordRecord word{};
        word.text = text;
        word.length = 1;
        uint8_t output[16]{};
        NlpRequest request = MakeRequest(NLP_FN_VERIFY);
        request.javaVm = vm;
        request.inputForm = NLP_FORM_WORD_LIST;
        request.dictCount = 1;
        request.dicts[0] = 30;
        request.words = &word;
        request.wordCount = 1;
        request.output = output;
        request.outputSize = sizeof output;
        EXPECT_EQ(ReqCallVm(request), NLP_RC_OK);
        ReqDetachVm();  // attached by the host: stays attached
        EXPECT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2), JNI_OK);
        vm->DetachCurrentThread();
    });
    host.join();
}

}  // namespace
}  // namespace nlp::test
