// The Java route (core/java_route.cpp, core/java_route_layout.cpp): the
// filter and the file probe, the call through a test double of the JNI
// invocation and environment function tables (only the functions the route
// uses are filled in; the double records every call, checks that no call but
// the exception functions and DeleteLocalRef is made with a Java exception
// pending, counts live local references and plays the Java side), the array
// layouts, the copy-back, the rebase and the detach at session close.
#include <gtest/gtest.h>

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/session.h"
#include "core/java_route.h"
#include "core/request.h"
#include "support/request_builder.h"

namespace nlp::test {
namespace {

// Derives from the JNI array class so that its address can travel through the function tables as a
// jbyteArray. The region and call functions cast it back to reach the bytes, which is valid
// because NewByteArray creates every array the double hands out.
struct FakeArray : _jbyteArray {
    std::vector<uint8_t> bytes;
};
// The class and throwable objects carry no data. The double works with their addresses alone: as
// keys in locals_, and to tell the global class from the local one.
struct FakeClass : _jclass {};
struct FakeThrowable : _jthrowable {};

// What the Java side sees and may change in one call.
struct JavaCall {
    // These refer to the bytes inside the live fake arrays and are not copies. What a test's
    // lambda writes here is what the route reads afterwards through GetByteArrayRegion.
    std::vector<uint8_t>& request;
    std::vector<uint8_t>& input;
    std::vector<uint8_t>& output;
    bool flag{};
    bool& raise;  // set to throw a Java exception from the method
};

class FakeJvm;
// The JNI tables hold plain function pointers with no user data, so the static functions below
// find their double through this pointer. It has room for one instance, so two FakeJvm objects
// must not be alive together.
FakeJvm* g_fake = nullptr;

// Plays the virtual machine for the route. A test sets the behaviour fields and submits a request;
// the route then calls through vm() into the static functions, which log their name through enter,
// act on the state of g_fake and note broken JNI rules in violations. The fixture checks
// violations, liveLocals and the pending exception after each test, so a test need not repeat
// those checks.
class FakeJvm {
public:
    // Behaviour.
    bool hasClass = true;
    // When false, GetStaticMethodID answers null and leaves an exception pending, just as it does
    // for a wrong name or signature.
    bool hasMethod = true;
    bool attachFails = false;
    // JNI_OK is 0, so 0 can serve as "no override". GetEnv then answers from the set of attached
    // threads.
    jint getEnvOverride = 0;  // answered by GetEnv when not 0
    // newArrays_ counts up from 0, so the initial -1 matches no call and every array is granted.
    int failNewArrayAt = -1;  // index of the NewByteArray call that fails
    // Stands in for the body of the Java method. It runs inside CallStaticShortMethodV on the
    // thread that made the call, and its return value is the short the route receives.
    std::function<jshort(JavaCall&)> java = [](JavaCall&) -> jshort { return NLP_RC_OK; };

    // Observations.
    std::vector<std::string> log;
    // Broken rules are collected here instead of being asserted on the spot, because the static
    // functions run deep inside the route. A test that causes one still runs on and fails in
    // TearDown.
    std::vector<std::string> violations;
    // Copies taken before the java function runs, so they show what the route sent even if the
    // Java side then overwrites the arrays.
    std::vector<uint8_t> seenRequest, seenInput;
    size_t seenOutputSize = 0;
    // Starts as true so that a later check for false proves that a call was made and passed false.
    bool seenFlag = true;
    int liveLocals = 0;

    // Both tables are value-initialised, so each entry not set here is a null pointer. If the
    // route begins to use another JNI function, that function must be added here, or the call goes
    // through null.
    FakeJvm() {
        invoke_.AttachCurrentThread = Attach;
        invoke_.DetachCurrentThread = Detach;
        invoke_.GetEnv = GetEnv;
        vm_.functions = &invoke_;
        native_.FindClass = FindClass;
        native_.ExceptionOccurred = ExceptionOccurred;
        native_.ExceptionClear = ExceptionClear;
        native_.NewGlobalRef = NewGlobalRef;
        native_.DeleteLocalRef = DeleteLocalRef;
        native_.GetStaticMethodID = GetStaticMethodID;
        native_.CallStaticShortMethod = CallStaticShortMethod;
        native_.CallStaticShortMethodV = CallStaticShortMethodV;  // what jni.h's C++ wrapper calls
        native_.NewByteArray = NewByteArray;
        native_.GetByteArrayRegion = GetByteArrayRegion;
        native_.SetByteArrayRegion = SetByteArrayRegion;
        env_.functions = &native_;
        g_fake = this;
    }
    // The destroyers run while the other members still exist. Objects are kept until this point
    // even after DeleteLocalRef, so an address is not reused and a second release of the same
    // reference can be recognised.
    ~FakeJvm() {
        g_fake = nullptr;
        for (auto& destroy : destroyers_) destroy();
    }
    // vm_ and env_ point at tables inside this same object, and g_fake holds its address. A copy
    // would go on using the tables of the original.
    FakeJvm(const FakeJvm&) = delete;
    FakeJvm& operator=(const FakeJvm&) = delete;

    JavaVM* vm() { return &vm_; }
    JNIEnv* env() { return &env_; }
    // Marks the thread as attached without a log entry. The tests use it for a thread the host
    // attached itself, so count("AttachCurrentThread") covers the route's own attaches alone.
    void attachThisThread() { attached_.insert(std::this_thread::get_id()); }
    // Makes the NewByteArray call `k` calls from now fail (0 = the next).
    void failNextArray(int k) { failNewArrayAt = newArrays_ + k; }
    bool isAttached(std::thread::id id) const { return attached_.count(id) != 0; }
    bool pending() const { return pending_; }
    // Compares whole names. A call through either form of CallStaticShortMethod adds one entry,
    // because the variadic form forwards to the V form and that one logs the shared name.
    int count(const std::string& entry) const {
        int n = 0;
        for (const std::string& e : log) n += e == entry;
        return n;
    }

private:
    // Creates each object the double hands out and registers it in locals_: true for a local
    // reference the route must release, false for a global one. The deleter is stored per object
    // because the JNI base classes have no virtual destructor, so deleting through a base pointer
    // would be undefined.
    template <typename T>
    T* make(bool local) {
        T* object = new T();
        destroyers_.push_back([object] { delete object; });
        locals_[object] = local;
        if (local) ++liveLocals;
        return object;
    }

    // Records `name`; a call other than the ones JNI allows with an
    // exception pending is a violation.
    static FakeJvm& enter(const char* name, bool allowedWithPending = false) {
        FakeJvm& fake = *g_fake;
        fake.log.emplace_back(name);
        if (fake.pending_ && !allowedWithPending) fake.violations.push_back(std::string(name) + " with exception pending");
        return fake;
    }

    static jint JNICALL Attach(JavaVM*, void** penv, void* args) {
        FakeJvm& fake = enter("AttachCurrentThread");
        auto* a = static_cast<JavaVMAttachArgs*>(args);
        // The arguments must ask for version 1.2 and give neither a thread name nor a group. A
        // mismatch is recorded, but the attach goes on, so the rest of the test still runs.
        if (a == nullptr || a->version != JNI_VERSION_1_2 || a->name != nullptr || a->group != nullptr) {
            fake.violations.emplace_back("attach arguments");
        }
        // A failed attach returns before the thread is entered in attached_ and before penv is
        // written, so a later detach on this thread would count as a violation.
        if (fake.attachFails) return JNI_ERR;
        fake.attached_.insert(std::this_thread::get_id());
        *penv = &fake.env_;
        return JNI_OK;
    }
    // Works on the calling thread, as JNI does. erase returns 0 when the thread is not in the set,
    // which exposes both a double detach and a detach made from the wrong thread.
    static jint JNICALL Detach(JavaVM*) {
        FakeJvm& fake = enter("DetachCurrentThread");
        if (fake.attached_.erase(std::this_thread::get_id()) == 0) fake.violations.emplace_back("detach of a detached thread");
        return JNI_OK;
    }
    // Checks the override first, then whether the calling thread is attached. penv is set to null
    // beforehand, so a route that ignores the status cannot go on with an old environment pointer.
    static jint JNICALL GetEnv(JavaVM*, void** penv, jint version) {
        FakeJvm& fake = enter("GetEnv");
        if (version != JNI_VERSION_1_2) fake.violations.emplace_back("GetEnv version");
        *penv = nullptr;
        if (fake.getEnvOverride != 0) return fake.getEnvOverride;
        if (!fake.isAttached(std::this_thread::get_id())) return JNI_EDETACHED;
        *penv = &fake.env_;
        return JNI_OK;
    }
    static jclass JNICALL FindClass(JNIEnv*, const char* name) {
        FakeJvm& fake = enter("FindClass");
        if (!fake.hasClass || std::strcmp(name, "com/qav/kvro/yut/YutEntryPoint") != 0) {
            // As in a real virtual machine, a failed lookup leaves an exception pending. The route
            // has to clear it before its next ordinary call, or enter records a violation.
            fake.pending_ = true;
            return nullptr;
        }
        return fake.make<FakeClass>(true);
    }
    // Each call with an exception pending yields a fresh local reference, so a caller that only
    // wants to test for an exception still owes a DeleteLocalRef. Forgetting it shows up in
    // liveLocals.
    static jthrowable JNICALL ExceptionOccurred(JNIEnv*) {
        FakeJvm& fake = enter("ExceptionOccurred", true);
        return fake.pending_ ? fake.make<FakeThrowable>(true) : nullptr;
    }
    static void JNICALL ExceptionClear(JNIEnv*) { enter("ExceptionClear", true).pending_ = false; }
    static jobject JNICALL NewGlobalRef(JNIEnv*, jobject object) {
        FakeJvm& fake = enter("NewGlobalRef");
        if (fake.locals_.count(object) == 0) fake.violations.emplace_back("NewGlobalRef of an unknown object");
        // The global reference is a different object from the local one. If the route kept the
        // local class reference by mistake, the comparisons with globalClass_ in the method lookup
        // and in the call would reveal it.
        fake.globalClass_ = fake.make<FakeClass>(false);
        return fake.globalClass_;
    }
    // Allowed with an exception pending, so cleanup may come before or after the exception is
    // cleared. The entry stays in locals_ with its flag turned to false, so releasing the same
    // reference twice, or releasing the global class, is reported and does not drive liveLocals
    // below the true count.
    static void JNICALL DeleteLocalRef(JNIEnv*, jobject object) {
        FakeJvm& fake = enter("DeleteLocalRef", true);
        auto found = fake.locals_.find(object);
        if (found == fake.locals_.end() || !found->second) {
            fake.violations.emplace_back("DeleteLocalRef of a reference that is not a live local one");
            return;
        }
        found->second = false;
        --fake.liveLocals;
    }
    static jmethodID JNICALL GetStaticMethodID(JNIEnv*, jclass cls, const char* name, const char* sig) {
        FakeJvm& fake = enter("GetStaticMethodID");
        if (cls == nullptr || cls != fake.globalClass_) fake.violations.emplace_back("method looked up on another class");
        // In JNI notation the signature takes three byte arrays and a boolean and returns a short.
        // The va_arg sequence in CallStaticShortMethodV relies on exactly this order.
        if (!fake.hasMethod || std::strcmp(name, "NlpEntry") != 0 || std::strcmp(sig, "([B[B[BZ)S") != 0) {
            fake.pending_ = true;
            return nullptr;
        }
        // A method id is opaque to its user, so the address of a member will do as a unique token.
        // It is compared but not dereferenced.
        return reinterpret_cast<jmethodID>(&fake.methodToken_);
    }
    static jbyteArray JNICALL NewByteArray(JNIEnv*, jsize length) {
        FakeJvm& fake = enter("NewByteArray");
        // The counter advances on failed calls too. With three arrays made so far,
        // failNextArray(1) sets the index to 4: the next call is number 3 and succeeds, and the
        // one after it fails.
        if (fake.newArrays_++ == fake.failNewArrayAt || length < 0) {
            fake.pending_ = true;  // OutOfMemoryError
            return nullptr;
        }
        FakeArray* array = fake.make<FakeArray>(true);
        // Java arrays start out as zeros. The copy-back test depends on this when it expects a
        // byte the Java side left alone to arrive as 0.
        array->bytes.assign(static_cast<size_t>(length), 0);
        return array;
    }
    static void JNICALL GetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length, jbyte* buffer) {
        FakeJvm& fake = enter("GetByteArrayRegion");
        auto* a = static_cast<FakeArray*>(array);
        // The sum is formed in size_t, so two large jsize values cannot overflow it. Five bytes
        // from offset 60 of a 64-byte array end at 65 and are refused with an exception, and
        // nothing is copied.
        if (start < 0 || length < 0 || static_cast<size_t>(start) + static_cast<size_t>(length) > a->bytes.size()) {
            fake.pending_ = true;
            return;
        }
        // An empty vector may return a null data pointer, which memcpy does not accept even for a
        // length of 0. The arrays of a close request are empty, so this case does occur.
        if (length != 0) std::memcpy(buffer, a->bytes.data() + start, static_cast<size_t>(length));
    }
    static void JNICALL SetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length, const jbyte* buffer) {
        FakeJvm& fake = enter("SetByteArrayRegion");
        auto* a = static_cast<FakeArray*>(array);
        if (start < 0 || length < 0 || static_cast<size_t>(start) + static_cast<size_t>(length) > a->bytes.size()) {
            fake.pending_ = true;
            return;
        }
        if (length != 0) std::memcpy(a->bytes.data() + start, buffer, static_cast<size_t>(length));
    }
    // Unpacks nothing itself but hands its arguments on as a va_list, so a C-style caller and the
    // C++ wrapper of jni.h are checked by the same code.
    static jshort JNICALL CallStaticShortMethod(JNIEnv* env, jclass cls, jmethodID method, ...) {
        va_list args;
        va_start(args, method);
        const jshort result = CallStaticShortMethodV(env, cls, method, args);
        va_end(args);
        return result;
    }
    // Checks the target, takes the three arrays and the flag off the list, snapshots what the
    // route sent and then runs the test's java function on the live arrays. The exception is
    // raised after that function has returned, so a test can both change the arrays and throw.
    static jshort JNICALL CallStaticShortMethodV(JNIEnv*, jclass cls, jmethodID method, va_list args) {
        FakeJvm& fake = enter("CallStaticShortMethod");
        if (cls != fake.globalClass_ || method != reinterpret_cast<jmethodID>(&fake.methodToken_)) {
            fake.violations.emplace_back("call of another class or method");
        }
        auto* request = static_cast<FakeArray*>(va_arg(args, jbyteArray));
        auto* input = static_cast<FakeArray*>(va_arg(args, jbyteArray));
        auto* output = static_cast<FakeArray*>(va_arg(args, jbyteArray));
        // A jboolean is promoted to int when passed through variable arguments, so it must be read
        // back as int. Reading it as jboolean would be undefined.
        const int flag = va_arg(args, int);
        fake.seenRequest = request->bytes;
        fake.seenInput = input->bytes;
        fake.seenOutputSize = output->bytes.size();
        fake.seenFlag = flag != 0;
        bool raise = false;
        JavaCall call{request->bytes, input->bytes, output->bytes, flag != 0, raise};
        const jshort result = fake.java(call);
        if (raise) fake.pending_ = true;
        return result;
    }

    JNIInvokeInterface_ invoke_{};
    JavaVM vm_{};
    JNINativeInterface_ native_{};
    JNIEnv env_{};
    std::set<std::thread::id> attached_;
    std::vector<std::function<void()>> destroyers_;  // each object deleted as its own type
    std::map<const void*, bool> locals_;  // reference -> live local
    FakeClass* globalClass_ = nullptr;
    int methodToken_ = 0;
    // Counts NewByteArray calls over the life of the double and is not reset between requests,
    // which is why failNextArray works relative to it.
    int newArrays_ = 0;
    bool pending_ = false;
};

// A word list of one or more words over caller-owned texts.
struct Words {
    // The records point into the strings of texts_, so the strings are moved in first and must not
    // change afterwards. Moving a Words object keeps the pointers valid, because a moved vector
    // hands over its buffer; a copy would still point into the source object.
    explicit Words(std::vector<std::string> texts) : texts_(std::move(texts)) {
        for (const std::string& text : texts_) {
            NlpWordRecord record{};
            record.text = text.data();
            // Record lengths are 16 bits wide, so a text above 65535 bytes would be cut to its
            // length modulo 65536.
            record.length = static_cast<uint16_t>(text.size());
            records.push_back(record);
        }
    }
    std::vector<std::string> texts_;
    std::vector<NlpWordRecord> records;
};

// Gives each test a session, a fresh double, one word and an output buffer. The requests it builds
// point into these members and must not outlive the test.
class JavaRouteTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The route keeps the class, and the method once found, from one call to the next. Without
        // a reset, a test would start with references to objects of an earlier, already destroyed
        // double.
        ReqResetVmForTest();
    }
    void TearDown() override {
        // The base class is torn down first, while fake_ still exists, so JNI calls made during
        // that step also come under the checks below. The call to front() is reached only when the
        // expectation fails, so an empty list is not read.
        SessionTest::TearDown();
        ReqResetVmForTest();
        EXPECT_TRUE(fake_.violations.empty()) << fake_.violations.front();
        EXPECT_EQ(fake_.liveLocals, 0) << "local references left";
        EXPECT_FALSE(fake_.pending()) << "Java exception left pending";
    }

    // A word-list request on Java handle 35 with the fake virtual machine,
    // an output buffer and one word.
    NlpRequest WordRequest(uint16_t function = NLP_FN_VERIFY, uint8_t form = NLP_FORM_WORD_LIST) {
        // The defaults form a request that the route accepts: handle 35 is a route handle, and
        // both words and output are present. Tests then change the single field they are about.
        NlpRequest request = MakeRequest(function, handle_);
        request.javaVm = fake_.vm();
        request.inputForm = form;
        request.dictCount = 1;
        request.dicts[0] = 35;
        request.words = words_.records.data();
        request.wordCount = static_cast<uint16_t>(words_.records.size());
        request.output = output_.data();
        request.outputSize = static_cast<uint32_t>(output_.size());
        return request;
    }

    FakeJvm fake_;
    Words words_{{"word"}};
    // 0xAA differs from the zeros of a new Java array, so a test can tell an output buffer that
    // was left alone from one that was overwritten.
    std::vector<uint8_t> output_ = std::vector<uint8_t>(64, 0xAA);
};

// Writes `bytes` to a new file in the test's temporary directory.
std::string WriteFile(const std::string& name, const std::string& bytes) {
    // Opens in binary mode so that the bytes reach the file unchanged. If the file cannot be
    // created, the test is marked as failed and the path is still returned, because a function
    // with a return value cannot use ASSERT.
    const std::string path = ::testing::TempDir() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

// ---- Filter ---------------------------------------------------------------

struct FilterCase {
    const char* what{};
    uint16_t function{};
    std::vector<uint8_t> handles;
    // Set apart from the size of handles, so a case can place a route handle beyond the count, as
    // {3, 35} with a count of 1 does.
    uint16_t count{};
    const char* fileName{};
    // NLP_RC_OK means that the route takes the request; NLP_RC_BAD_FORMAT means that it is left to
    // the native worker.
    uint16_t expected{};
    std::vector<uint8_t> handlesAfter;  // the first handles after the filter
    uint16_t countAfter{};
};

// Calls the filter directly, without a session or a virtual machine, and checks the request
// afterwards because the filter may edit it. For suggest with {31, 5} the 5 is moved into the
// first slot and the count drops to 1; the second slot keeps its old 5, hence the expected {5, 5}.
// With {30, 5} nothing is moved and the request goes to Java.
TEST(JavaRouteFilter, TakesRequestsByTheFiveRules) {
    const FilterCase cases[] = {
        {"verify naming 35", NLP_FN_VERIFY, {35}, 1, nullptr, NLP_RC_OK, {35}, 1},
        {"verify naming 3 and 40", NLP_FN_VERIFY, {3, 40}, 2, nullptr, NLP_RC_OK, {3, 40}, 2},
        {"verify naming 30 (first route handle)", NLP_FN_VERIFY, {30}, 1, nullptr, NLP_RC_OK, {30}, 1},
        {"verify naming 49 (last route handle)", NLP_FN_VERIFY, {49}, 1, nullptr, NLP_RC_OK, {49}, 1},
        {"verify naming 29", NLP_FN_VERIFY, {29}, 1, nullptr, NLP_RC_BAD_FORMAT, {29}, 1},
        {"verify naming 50", NLP_FN_VERIFY, {50}, 1, nullptr, NLP_RC_BAD_FORMAT, {50}, 1},
        {"verify with a count of 0", NLP_FN_VERIFY, {35}, 0, nullptr, NLP_RC_BAD_FORMAT, {35}, 0},
        {"verify naming 35 beyond the count", NLP_FN_VERIFY, {3, 35}, 1, nullptr, NLP_RC_BAD_FORMAT, {3, 35}, 1},
        {"add words with one route handle", NLP_FN_ADD_WORDS, {31}, 1, nullptr, NLP_RC_OK, {31}, 1},
        {"add words with 31 and 32", NLP_FN_ADD_WORDS, {31, 32}, 2, nullptr, NLP_RC_BAD_FORMAT, {31, 32}, 2},
        {"add words with one native handle", NLP_FN_ADD_WORDS, {5}, 1, nullptr, NLP_RC_BAD_FORMAT, {5}, 1},
        {"suggest with 31 and 5 is rewritten to 5", NLP_FN_SUGGEST, {31, 5}, 2, nullptr, NLP_RC_BAD_FORMAT, {5, 5}, 1},
        {"suggest with 49 and 29 is rewritten to 29", NLP_FN_SUGGEST, {49, 29}, 2, nullptr, NLP_RC_BAD_FORMAT, {29, 29},
         1},
        {"suggest with 30 (even) and 5", NLP_FN_SUGGEST, {30, 5}, 2, nullptr, NLP_RC_OK, {30, 5}, 2},
        {"suggest with 31 and 32", NLP_FN_SUGGEST, {31, 32}, 2, nullptr, NLP_RC_OK, {31, 32}, 2},
        {"suggest with 31, 5 and 6", NLP_FN_SUGGEST, {31, 5, 6}, 3, nullptr, NLP_RC_OK, {31, 5, 6}, 3},
        {"suggest ex with 31 and 5 is not rewritten", NLP_FN_SUGGEST_EX, {31, 5}, 2, nullptr, NLP_RC_OK, {31, 5}, 2},
        {"create user dictionary tmprepl.adb", NLP_FN_CREATE_USER_DICT, {35}, 1, "/d/xtmprepl.adb", NLP_RC_BAD_FORMAT,
         {35}, 1},
        {"create user dictionary tmpskip.adb", NLP_FN_CREATE_USER_DICT, {35}, 1, "tmpskip.adb", NLP_RC_BAD_FORMAT, {35},
         1},
        {"create user dictionary, tail in capitals", NLP_FN_CREATE_USER_DICT, {35}, 1, "TMPREPL.ADB", NLP_RC_OK, {35},
         1},
        {"create user dictionary, other name", NLP_FN_CREATE_USER_DICT, {35}, 1, "user.adb", NLP_RC_OK, {35}, 1},
        {"create user dictionary, no name", NLP_FN_CREATE_USER_DICT, {35}, 1, nullptr, NLP_RC_OK, {35}, 1},
        {"create user dictionary, native handle", NLP_FN_CREATE_USER_DICT, {5}, 1, "user.adb", NLP_RC_BAD_FORMAT, {5},
         1},
        {"close dictionary 45", NLP_FN_CLOSE_DICT, {45}, 1, nullptr, NLP_RC_OK, {45}, 1},
    };
    for (const FilterCase& c : cases) {
        NlpRequest request = MakeRequest(c.function);
        for (size_t i = 0; i < c.handles.size(); ++i) request.dicts[i] = c.handles[i];
        request.dictCount = c.count;
        request.fileName = c.fileName;
        EXPECT_EQ(ReqRouteToVm(request), c.expected) << c.what;
        for (size_t i = 0; i < c.handlesAfter.size(); ++i) EXPECT_EQ(request.dicts[i], c.handlesAfter[i]) << c.what;
        EXPECT_EQ(request.dictCount, c.countAfter) << c.what;
    }
}

// A count of 21 exceeds the twenty slots, and dicts2 begins directly behind them: 0xDC + 20 =
// 0xF0. A loop that trusted the count would find the 35 planted there and take the request. The
// second half shows that the twentieth slot itself is still read.
TEST(JavaRouteFilter, ReadsNoMoreThanTwentyHandles) {
    NlpRequest request = MakeRequest(NLP_FN_VERIFY);
    request.dictCount = 21;
    request.dicts2[0] = 35;  // the byte after the handle list
    EXPECT_EQ(ReqRouteToVm(request), NLP_RC_BAD_FORMAT);
    request.dicts[19] = 35;
    EXPECT_EQ(ReqRouteToVm(request), NLP_RC_OK);
}

struct ProbeCase {
    const char* what{};
    const char* contents{};   // null: no such file
    uint16_t expected{};
};

// The probe needs eight readable bytes. "123QAVD" contains the tag one byte early but is only
// seven bytes long, so it counts as a read error and not as another format. The filter passes the
// probe's status on unchanged, so each case checks both functions against the same value.
TEST(JavaRouteFilter, OpenIsRoutedExactlyWhenBytesFourToSevenReadTheTag) {
    const ProbeCase cases[] = {
        {"tag at bytes 4 to 7", "1234QAVDrest of the file", NLP_RC_OK},
        {"tag in exactly eight bytes", "\x01\x02\x03\x04QAVD", NLP_RC_OK},
        {"other tag", "1234QAVX", NLP_RC_BAD_FORMAT},
        {"tag at the start", "QAVD1234", NLP_RC_BAD_FORMAT},
        {"tag in lower case", "1234qavd", NLP_RC_BAD_FORMAT},
        {"seven bytes", "123QAVD", NLP_RC_IO_ERROR},
        {"empty file", "", NLP_RC_IO_ERROR},
        {"no such file", nullptr, NLP_RC_CANNOT_OPEN},
    };
    // Gives each probe file its own name, so no case can read the contents of an earlier one.
    int n = 0;
    for (const ProbeCase& c : cases) {
        std::string path = ::testing::TempDir() + "no-such-dir/none.dic";
        if (c.contents != nullptr) path = WriteFile("probe" + std::to_string(n++) + ".dic", std::string(c.contents, std::strlen(c.contents)));
        EXPECT_EQ(ReqProbeVmFile(path.c_str()), c.expected) << c.what;
        NlpRequest request = MakeRequest(NLP_FN_OPEN_DICT);
        request.fileName = path.c_str();
        EXPECT_EQ(ReqRouteToVm(request), c.expected) << c.what;
    }
    EXPECT_EQ(ReqProbeVmFile(nullptr), NLP_RC_CANNOT_OPEN);
}

// ---- Through NlpEntry -------------------------------------------------------

std::vector<std::string> g_native;
// Records the handles as the worker received them, which makes the filter's rewriting visible. The
// limit of 20 keeps the loop inside the handle array whatever the count says.
uint16_t NativeWorker(NlpSession&, NlpRequest& request) {
    std::string seen = "native";
    for (uint16_t i = 0; i < request.dictCount && i < 20; ++i) seen += " " + std::to_string(request.dicts[i]);
    g_native.push_back(seen);
    return NLP_RC_OK;
}

struct EntryCase {
    const char* what{};
    uint16_t function{};
    std::vector<uint8_t> handles;
    bool taggedFile{};   // code 9: a tagged file, else one that cannot be opened
    uint16_t expected{};
    const char* native{};   // what the native worker saw, "" = it did not run
    int javaCalls{};
};

// The Java side answers NLP_RC_NOT_FOUND and the native worker NLP_RC_OK, so the status already
// tells which of them ran. The recorded text and the call count then confirm that the other one
// did not. A file that cannot be opened falls through to the native worker, so the probe's own
// error does not reach the caller.
TEST_F(JavaRouteTest, NlpEntryOffersTheRouteBeforeTheNativeWorker) {
    fake_.java = [](JavaCall&) -> jshort { return NLP_RC_NOT_FOUND; };
    const std::string tagged = WriteFile("tagged.dic", "1234QAVD....");
    const std::string missing = ::testing::TempDir() + "no-such-dir/x.dic";
    const EntryCase cases[] = {
        {"open of a tagged file", NLP_FN_OPEN_DICT, {}, true, NLP_RC_NOT_FOUND, "", 1},
        {"open of a file that cannot be opened", NLP_FN_OPEN_DICT, {}, false, NLP_RC_OK, "native", 0},
        {"suggest with 31 and 5", NLP_FN_SUGGEST, {31, 5}, false, NLP_RC_OK, "native 5", 0},
        {"suggest with 30 and 5", NLP_FN_SUGGEST, {30, 5}, false, NLP_RC_NOT_FOUND, "", 1},
        {"add words with 31 and 32", NLP_FN_ADD_WORDS, {31, 32}, false, NLP_RC_OK, "native 31 32", 0},
        {"add words with 31", NLP_FN_ADD_WORDS, {31}, false, NLP_RC_NOT_FOUND, "", 1},
        {"verify with 35", NLP_FN_VERIFY, {35}, false, NLP_RC_NOT_FOUND, "", 1},
        {"hyphenate with 35 is never routed", NLP_FN_HYPHENATE, {35}, false, NLP_RC_OK, "native 35", 0},
    };
    for (const EntryCase& c : cases) {
        ReqSetWorkerForTest(c.function, NativeWorker);
        g_native.clear();
        // The log covers all the cases, so the number of Java calls in one case is the difference
        // from this count.
        const int before = fake_.count("CallStaticShortMethod");
        NlpRequest request = WordRequest(c.function);
        // Replaces the single handle that WordRequest sets. A case without handles ends up with a
        // count of 0.
        request.dictCount = static_cast<uint16_t>(c.handles.size());
        for (size_t i = 0; i < c.handles.size(); ++i) request.dicts[i] = c.handles[i];
        request.fileName = c.taggedFile ? tagged.c_str() : missing.c_str();
        EXPECT_EQ(Submit(request), c.expected) << c.what;
        EXPECT_EQ(g_native.empty() ? std::string() : g_native.front(), c.native) << c.what;
        EXPECT_EQ(fake_.count("CallStaticShortMethod") - before, c.javaCalls) << c.what;
    }
}

// Handle 35 makes the filter take the request, so a missing virtual machine is an error and not a
// reason to fall back to the native worker.
TEST_F(JavaRouteTest, RouteHandleWithoutVirtualMachineAnswers131) {
    NlpRequest request = WordRequest();
    request.javaVm = nullptr;
    EXPECT_EQ(Submit(request), NLP_RC_VM_NO_ENV);
    EXPECT_TRUE(fake_.log.empty());
}

// ---- Environment, attach and detach -------------------------------------------

TEST_F(JavaRouteTest, DetachedThreadIsAttachedAndDetachedAtItsSessionClose) {
    // ReqCallVm is called directly, past the filter. On the first call GetEnv reports a detached
    // thread and the route attaches it; on the second GetEnv already finds the thread attached, so
    // the attach count stays at 1.
    NlpRequest request = WordRequest();
    EXPECT_EQ(ReqCallVm(request), NLP_RC_OK);
    EXPECT_EQ(fake_.count("AttachCurrentThread"), 1);
    EXPECT_TRUE(fake_.isAttached(std::this_thread::get_id()));
    EXPECT_EQ(ReqCallVm(request), NLP_RC_OK);
    EXPECT_EQ(fake_.count("AttachCurrentThread"), 1) << "a thread is attached once";

    EXPECT_EQ(CloseSession(handle_), NLP_RC_OK);
    EXPECT_EQ(fake_.count("DetachCurrentThread"), 1);
    EXPECT_FALSE(fake_.isAttached(std::this_thread::get_id()));
    // The close has used up the record of the attach. Another detach would also count as a
    // violation in the double, since the thread is no longer in its set.
    ReqDetachVm();
    EXPECT_EQ(fake_.count("DetachCurrentThread"), 1) << "detached once only";
}

// GetEnv succeeds at once for this thread, so the route does no attach of its own and has nothing
// to undo. Detaching here would take away an environment that the host still uses.
TEST_F(JavaRouteTest, ThreadTheHostAttachedIsNeverDetached) {
    fake_.attachThisThread();
    NlpRequest request = WordRequest();
    EXPECT_EQ(ReqCallVm(request), NLP_RC_OK);
    EXPECT_EQ(CloseSession(handle_), NLP_RC_OK);
    EXPECT_EQ(fake_.count("AttachCurrentThread"), 0);
    EXPECT_EQ(fake_.count("DetachCurrentThread"), 0);
    EXPECT_TRUE(fake_.isAttached(std::this_thread::get_id()));
}

TEST_F(JavaRouteTest, CloseOnAnotherThreadDetachesOnlyTheThreadThisLibraryAttached) {
    fake_.attachThisThread();  // the host attached this thread itself
    // The two promises fix the order: the worker calls Java and reports its id, this thread closes
    // the session and checks, and then the worker detaches. They also keep the threads from using
    // the double at the same time, which matters because its log and sets have no lock.
    std::promise<std::thread::id> called;
    std::promise<void> closed;
    std::shared_future<void> closedSeen = closed.get_future().share();
    // Both start with values the final checks reject, so a worker that did not reach its last
    // lines cannot pass by accident. They are read after join, which makes the worker's writes
    // visible here.
    int detachesAfterOwnClose = -1;
    bool attachedAfterOwnClose = true;
    std::thread worker([&] {
        NlpRequest request = WordRequest();
        EXPECT_EQ(ReqCallVm(request), NLP_RC_OK);
        called.set_value(std::this_thread::get_id());
        closedSeen.wait();
        ReqDetachVm();  // the worker's own session close
        detachesAfterOwnClose = fake_.count("DetachCurrentThread");
        attachedAfterOwnClose = fake_.isAttached(std::this_thread::get_id());
    });
    const std::thread::id workerId = called.get_future().get();
    EXPECT_EQ(fake_.count("AttachCurrentThread"), 1);
    EXPECT_EQ(CloseSession(handle_), NLP_RC_OK);  // on the host's thread
    EXPECT_EQ(fake_.count("DetachCurrentThread"), 0);
    EXPECT_TRUE(fake_.isAttached(std::this_thread::get_id()));
    EXPECT_TRUE(fake_.isAttached(workerId));
    closed.set_value();
    worker.join();
    EXPECT_EQ(detachesAfterOwnClose, 1);
    EXPECT_FALSE(attachedAfterOwnClose);
}

struct EnvCase {
    const char* what{};
    jint getEnvOverride;
    bool attachFails{};
};

// Covers two ways to fail. With no override GetEnv reports a detached thread and the attach itself
// fails. With JNI_EVERSION or JNI_ERR an attach would have succeeded in the double, so the
// expected 131 means that the route gives up on these codes without relying on an attach.
TEST_F(JavaRouteTest, NoEnvironmentAnswers131) {
    const EnvCase cases[] = {
        {"attach fails", 0, true},
        {"version not supported", JNI_EVERSION, false},
        {"other failure", JNI_ERR, false},
    };
    for (const EnvCase& c : cases) {
        fake_.getEnvOverride = c.getEnvOverride;
        fake_.attachFails = c.attachFails;
        NlpRequest request = WordRequest();
        EXPECT_EQ(ReqCallVm(request), NLP_RC_VM_NO_ENV) << c.what;
    }
    EXPECT_EQ(fake_.count("FindClass"), 0);
    ReqDetachVm();
    EXPECT_EQ(fake_.count("DetachCurrentThread"), 0) << "nothing was attached";
}

// ---- Class and method ------------------------------------------------------------

TEST_F(JavaRouteTest, ClassAndMethodAreFoundOncePerProcess) {
    // Attaching up front keeps attach and detach out of the picture, so the counts below depend on
    // the lookups alone.
    fake_.attachThisThread();
    NlpRequest request = WordRequest();
    EXPECT_EQ(ReqCallVm(request), NLP_RC_OK);
    EXPECT_EQ(ReqCallVm(request), NLP_RC_OK);
    EXPECT_EQ(fake_.count("FindClass"), 1);
    EXPECT_EQ(fake_.count("NewGlobalRef"), 1);
    EXPECT_EQ(fake_.count("GetStaticMethodID"), 1);
    EXPECT_EQ(fake_.count("CallStaticShortMethod"), 2);
    EXPECT_FALSE(fake_.seenFlag) << "the boolean argument is false";
}

// A failed lookup must not be remembered, so that a later request can succeed once the class can
// be found. The counts rise from 2 to 3 for that reason. The exception has to be cleared each
// time, or the next FindClass would run with one pending.
TEST_F(JavaRouteTest, MissingClassAnswers40ClearsTheExceptionAndIsRetried) {
    fake_.attachThisThread();
    fake_.hasClass = false;
    NlpRequest request = WordRequest();
    EXPECT_EQ(ReqCallVm(request), NLP_RC_VM_NO_CLASS);
    EXPECT_FALSE(fake_.pending());
    EXPECT_EQ(ReqCallVm(request), NLP_RC_VM_NO_CLASS);
    EXPECT_EQ(fake_.count("FindClass"), 2);
    fake_.hasClass = true;
    EXPECT_EQ(ReqCallVm(request), NLP_RC_OK);
    EXPECT_EQ(fake_.count("FindClass"), 3);
}

// Class and method are kept separately. After the method lookup fails, the global class reference
// stays in use, so the retry repeats GetStaticMethodID but not FindClass.
TEST_F(JavaRouteTest, MissingMethodAnswers40ClearsTheExceptionAndIsRetried) {
    fake_.attachThisThread();
    fake_.hasMethod = false;
    NlpRequest request = WordRequest();
    EXPECT_EQ(ReqCallVm(request), NLP_RC_VM_NO_CLASS);
    EXPECT_FALSE(fake_.pending());
    fake_.hasMethod = true;
    EXPECT_EQ(ReqCallVm(request), NLP_RC_OK);
    EXPECT_EQ(fake_.count("FindClass"), 1) << "the class found first is kept";
    EXPECT_EQ(fake_.count("GetStaticMethodID"), 2);
}

TEST_F(JavaRouteTest, FindVmClassAnswersAGlobalReference) {
    fake_.attachThisThread();
    jclass found = ReqFindVmClass(fake_.env());
    EXPECT_NE(found, nullptr);
    EXPECT_EQ(fake_.liveLocals, 0) << "the local reference is released";
    // The second call must look the class up afresh. If it answered from an earlier result, it
    // would return a class although the lookup now fails.
    fake_.hasClass = false;
    EXPECT_EQ(ReqFindVmClass(fake_.env()), nullptr);
    EXPECT_FALSE(fake_.pending());
}

// ---- Arrays --------------------------------------------------------------------

TEST_F(JavaRouteTest, FailedArrayAnswers60AfterReleasingWhatWasBuilt) {
    // The later an array fails, the more there is to release: when the output array fails, the
    // request and input arrays already exist as local references. The loop also shows that one
    // failure leaves nothing behind that disturbs the next request.
    fake_.attachThisThread();
    for (int failing = 0; failing < 3; ++failing) {  // request, input, output array
        fake_.failNextArray(failing);
        NlpRequest request = WordRequest();
        const int before = fake_.count("CallStaticShortMethod");
        EXPECT_EQ(ReqCallVm(request), NLP_RC_NO_MEMORY) << "array " << failing;
        EXPECT_EQ(fake_.liveLocals, 0) << "array " << failing;
        EXPECT_FALSE(fake_.pending()) << "array " << failing;
        EXPECT_EQ(fake_.count("CallStaticShortMethod"), before) << "array " << failing;
    }
}

struct InputCase {
    const char* what{};
    uint16_t function{};
    // Applied after the defaults are set, so each case breaks one thing in an otherwise valid
    // request and the status can be traced to it.
    std::function<void(NlpRequest&)> change;
    uint16_t expected{};
};

TEST_F(JavaRouteTest, InputChecksRefuseBeforeTheCall) {
    fake_.attachThisThread();
    // Static so that the lambda in the table can name it without a capture. Its length is 3 while
    // its text stays null, so reading it would follow a null pointer.
    static NlpWordRecord nullText{};
    nullText.length = 3;
    const InputCase cases[] = {
        {"open: no output buffer", NLP_FN_OPEN_DICT, [](NlpRequest& r) { r.output = nullptr; }, NLP_RC_NO_OUTPUT},
        {"open: output of 9 bytes", NLP_FN_OPEN_DICT, [](NlpRequest& r) { r.outputSize = 9; }, NLP_RC_BUFFER_TOO_SMALL},
        {"open: no file name", NLP_FN_OPEN_DICT, [](NlpRequest& r) { r.fileName = nullptr; }, NLP_RC_BAD_NAME},
        {"open: empty file name", NLP_FN_OPEN_DICT, [](NlpRequest& r) { r.fileName = ""; }, NLP_RC_BAD_NAME},
        {"create: output of 9 bytes", NLP_FN_CREATE_USER_DICT, [](NlpRequest& r) { r.outputSize = 9; },
         NLP_RC_BUFFER_TOO_SMALL},
        {"verify: no handle", NLP_FN_VERIFY, [](NlpRequest& r) { r.dictCount = 0; }, NLP_RC_BAD_DICT_COUNT},
        {"verify: 21 handles", NLP_FN_VERIFY, [](NlpRequest& r) { r.dictCount = 21; }, NLP_RC_BAD_DICT_COUNT},
        {"verify: no words", NLP_FN_VERIFY, [](NlpRequest& r) { r.wordCount = 0; }, NLP_RC_NO_WORDS},
        {"verify: no word records", NLP_FN_VERIFY, [](NlpRequest& r) { r.words = nullptr; }, NLP_RC_NO_WORDS},
        {"verify: a record without text", NLP_FN_VERIFY, [](NlpRequest& r) { r.words = &nullText; }, NLP_RC_NO_WORDS},
        {"verify: output above a Java array", NLP_FN_VERIFY, [](NlpRequest& r) { r.outputSize = 0x80000000u; },
         NLP_RC_NO_MEMORY},
    };
    // A refused request must leave no trace: no Java call and no local reference, whether the
    // check comes before or after the first array is built. The output size 0x80000000 is one more
    // than the largest jsize, 2147483647, and would turn negative if it were simply cast.
    for (const InputCase& c : cases) {
        NlpRequest request = WordRequest(c.function);
        request.fileName = "user.dic";
        c.change(request);
        const int before = fake_.count("CallStaticShortMethod");
        EXPECT_EQ(ReqCallVm(request), c.expected) << c.what;
        EXPECT_EQ(fake_.count("CallStaticShortMethod"), before) << c.what;
        EXPECT_EQ(fake_.liveLocals, 0) << c.what;
    }
}

struct ArraysCase {
    const char* what{};
    uint16_t function{};
    std::string input;
    size_t outputSize{};
};

// The input array depends on the function: serialised words, the file name or nothing. The word
// list takes 2+2, 2+0 and 2+3 bytes, 11 in all. An empty word still contributes its two length
// bytes, so the records keep their number and order.
TEST_F(JavaRouteTest, InputAndOutputArraysFollowTheFunctionCode) {
    fake_.attachThisThread();
    words_ = Words({"ab", "", "xyz"});
    // The explicit length keeps the zero bytes, at which the string constructor would otherwise
    // stop. The literals are split because a hex escape takes in every hex digit that follows it,
    // so "\x00ab" would be read as a single character.
    const std::string list = std::string("\x02\x00" "ab" "\x00\x00" "\x03\x00" "xyz", 11);
    const ArraysCase cases[] = {
        {"verify: the word list", NLP_FN_VERIFY, list, 64},
        {"add words: the word list", NLP_FN_ADD_WORDS, list, 64},
        {"open: the file name without NUL", NLP_FN_OPEN_DICT, "dir/user.dic", 64},
        {"create: the file name without NUL", NLP_FN_CREATE_USER_DICT, "dir/user.dic", 64},
        {"close: both empty", NLP_FN_CLOSE_DICT, "", 0},
        {"list user words: no input", NLP_FN_LIST_USER_WORDS, "", 64},
        {"save: no input", NLP_FN_SAVE_USER_DICT, "", 64},
    };
    for (const ArraysCase& c : cases) {
        NlpRequest request = WordRequest(c.function);
        request.fileName = "dir/user.dic";
        EXPECT_EQ(ReqCallVm(request), NLP_RC_OK) << c.what;
        EXPECT_EQ(std::string(fake_.seenInput.begin(), fake_.seenInput.end()), c.input) << c.what;
        EXPECT_EQ(fake_.seenOutputSize, c.outputSize) << c.what;
        EXPECT_EQ(fake_.seenRequest.size(), kVmRequestBytes) << c.what;
    }
}

// Size and writer must agree, since the caller allocates by the one and fills by the other. The
// buffer holds exactly the 11 bytes announced, which leaves no slack for a longer result.
TEST(JavaRouteWords, SerialisedListIsLengthThenTextPerRecord) {
    Words words({"ab", "", "xyz"});
    NlpRequest request = MakeRequest(NLP_FN_VERIFY);
    request.words = words.records.data();
    request.wordCount = 3;
    ASSERT_EQ(ReqVmWordListSize(request), 11u);
    uint8_t buffer[11];
    ReqVmSerializeWords(buffer, request);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 11), std::string("\x02\x00" "ab" "\x00\x00" "\x03\x00" "xyz", 11));
}

// The size is 65535 * (2 + 65535) = 4294967295, which is -1 when taken as a signed 32-bit number.
// It therefore has to be compared with the Java limit in a wider type before any cast. All records
// share one text, so the test needs 64 KB of text and not 4 GB.
TEST_F(JavaRouteTest, WordListAboveAJavaArrayIsRefusedWithoutOverflow) {
    fake_.attachThisThread();
    const std::string text(65535, 'a');
    std::vector<NlpWordRecord> records(65535);
    for (NlpWordRecord& record : records) {
        record.text = text.data();
        record.length = 65535;
    }
    NlpRequest request = WordRequest();
    request.words = records.data();
    request.wordCount = 65535;
    EXPECT_EQ(ReqVmWordListSize(request), 65535ull * 65537ull);
    EXPECT_EQ(ReqCallVm(request), NLP_RC_NO_MEMORY);
    EXPECT_EQ(fake_.count("CallStaticShortMethod"), 0);
}

// ---- The request array ---------------------------------------------------------

struct OffsetCase {
    const char* what{};
    size_t offset{};
    int width{};        // 1, 2 or 4
    uint32_t value{};   // in the 311-byte form
};

// Gives neighbouring fields different values, and the wide ones different bytes, so a swapped byte
// order or a shifted field changes what is read. Setting the last element of an array, such as
// candidateDistance[19], pins down where that array ends.
NlpRequest FilledRequest(void* vm, NlpWordRecord* words, uint8_t* output) {
    NlpRequest request = MakeRequest(NLP_FN_VERIFY, 7);
    request.reserved00[3] = 0x5A;
    request.javaVm = vm;
    request.words = words;
    request.fileName = "n";
    request.output = output;
    request.chainHandle = 0x01020304;
    request.count = 0x11121314;
    request.handle = 7;
    request.outputSize = 64;
    request.errorLine = 0x21222324;
    request.dictCount = 1;
    request.wordCount = 1;
    request.languageId = 2057;
    request.codePage = 850;
    request.status = 0x3132;
    request.entryMark = 2;
    request.candidateDistance[19] = 0x4142;
    request.openOption = 0x51;
    request.dicts[0] = 35;
    request.dicts2[19] = 0x52;
    request.abbrevRecord.text = "abbr";
    request.abbrevRecord.length = 0x6162;
    request.abbrevRecord.following = 0x63;
    request.stopHandle = 0x71;
    request.inputForm = NLP_FORM_WORD_LIST;
    request.errorModule[0] = 'q';
    request.reserved131[5] = 0x7F;
    return request;
}

// A packed address field read by value (no reference binds to it).
const void* Address(const void* field) { return field; }

uint32_t Low32(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

// Checks the form at fixed offsets against literal values, independently of ReqUnmarshalRequest,
// so an error made alike in both directions cannot hide. The last candidate distance, for example,
// is element 19 of two bytes each: 0x98 + 19 * 2 = 0xBE.
TEST_F(JavaRouteTest, RequestArrayIsTheThirtyTwoBitBlock) {
    fake_.attachThisThread();
    NlpRequest request = FilledRequest(fake_.vm(), words_.records.data(), output_.data());
    const bool narrow = sizeof(void*) == 4;
    // A 64-bit address does not fit a four-byte slot, so the form carries 0 there. Where pointers
    // have four bytes, the slot holds the address itself.
    auto address = [&](const void* p) { return narrow ? Low32(p) : 0u; };
    const OffsetCase cases[] = {
        {"reserved byte 3", 0x03, 1, 0x5A},
        {"virtual machine", 0x08, 4, address(request.javaVm)},
        {"word records", 0x1C, 4, address(request.words)},
        {"file name", 0x2C, 4, address(request.fileName)},
        {"output buffer", 0x38, 4, address(request.output)},
        {"chain handle", 0x44, 4, 0x01020304},
        {"count", 0x48, 4, 0x11121314},
        {"session handle", 0x50, 2, 7},
        {"output size", 0x54, 4, 64},
        {"error line", 0x5C, 4, 0x21222324},
        {"handle count", 0x74, 2, 1},
        {"word count", 0x78, 2, 1},
        {"function", 0x7A, 2, NLP_FN_VERIFY},
        {"language", 0x7E, 2, 2057},
        {"code page", 0x84, 2, 850},
        {"status", 0x88, 2, 0x3132},
        {"entry mark", 0x90, 2, 2},
        {"last candidate distance", 0x98 + 38, 2, 0x4142},
        {"open option", 0xC0, 1, 0x51},
        {"first handle", 0xDC, 1, 35},
        {"last second-list handle", 0xF0 + 19, 1, 0x52},
        {"abbreviation record text", 0x104, 4, address(request.abbrevRecord.text)},
        {"abbreviation record data", 0x108, 4, 0},
        {"abbreviation record length", 0x10C, 2, 0x6162},
        {"abbreviation record following byte", 0x112, 1, 0x63},
        {"stop handle", 0x119, 1, 0x71},
        {"input form", 0x11A, 1, NLP_FORM_WORD_LIST},
        {"module id", 0x127, 1, 'q'},
        {"last reserved byte", 310, 1, 0x7F},
    };
    EXPECT_EQ(ReqCallVm(request), NLP_RC_OK);
    ASSERT_EQ(fake_.seenRequest.size(), 311u);
    const uint8_t* form = fake_.seenRequest.data();
    for (const OffsetCase& c : cases) {
        // Reads as little-endian whatever the byte order of the host, because that is how the form
        // is laid out.
        const uint32_t got = c.width == 1 ? form[c.offset] : c.width == 2 ? get16le(form + c.offset) : get32le(form + c.offset);
        EXPECT_EQ(got, c.value) << c.what << " at 0x" << std::hex << c.offset;
    }
}

// The fill steps by 7, which is odd, so any 256 consecutive bytes all differ and a field that
// lands in the wrong place is noticed. The comparison covers the whole block byte by byte, so a
// field added to NlpRequest but left out of the two conversion functions fails here.
TEST(JavaRouteLayout, EveryNonAddressFieldSurvivesTheRoundTrip) {
    NlpRequest request;
    auto* bytes = reinterpret_cast<uint8_t*>(&request);
    for (size_t i = 0; i < sizeof request; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    uint8_t form[kVmRequestBytes];
    ReqMarshalRequest(request, form);
    NlpRequest back;
    // Starts from zeros so that a field the conversion leaves out shows up as a difference and not
    // as leftover stack contents.
    std::memset(&back, 0, sizeof back);
    ReqUnmarshalRequest(form, back);
    // Give both blocks the same (null) addresses, then compare every byte.
    for (NlpRequest* r : {&request, &back}) {
        r->javaVm = nullptr;
        r->valueFilter = nullptr;
        r->words = r->contRecord = nullptr;
        r->pairList2 = r->pairList1 = nullptr;
        r->secondForm = r->fileName = r->contText = nullptr;
        r->fileTable = nullptr;
        r->output = nullptr;
        r->abbrevRecord.text = nullptr;
        r->abbrevRecord.data = nullptr;
    }
    EXPECT_EQ(std::memcmp(&request, &back, sizeof request), 0);
}

// ---- Copy-back --------------------------------------------------------------------

TEST_F(JavaRouteTest, CopyBackWritesTheJavaChangesButNeverAnAddress) {
    // The Java side changes both plain fields and every address slot. The plain changes must reach
    // the request, while the pointers must keep the caller's values, since an address from the
    // 32-bit form would be useless or harmful in this process.
    fake_.attachThisThread();
    fake_.java = [](JavaCall& call) -> jshort {
        uint8_t* form = call.request.data();
        for (size_t at : {0x08, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34, 0x38, 0x3C, 0x104, 0x108}) {
            put32le(form + at, 0xDEADBEEF);
        }
        put32le(form + 0x48, 3);            // count
        put16le(form + 0x88, NLP_RC_OK);    // status
        form[0xC5] = 1;                     // more to come
        form[0x119] = 35;                   // stop handle
        put16le(form + 0x10E, 0x0102);      // abbreviation record status
        call.output[0] = 'J';
        call.output[63] = 'z';
        return NLP_RC_SPELLING_CHANGED;
    };
    NlpRequest request = FilledRequest(fake_.vm(), words_.records.data(), output_.data());
    const NlpRequest before = request;
    // The method's return value and the status field are separate results: the call returns the
    // former, while the field at 0x88 is copied into request.status.
    EXPECT_EQ(ReqCallVm(request), NLP_RC_SPELLING_CHANGED);
    EXPECT_EQ(request.count, 3u);
    EXPECT_EQ(request.status, NLP_RC_OK);
    EXPECT_EQ(request.moreToCome, 1);
    EXPECT_EQ(request.stopHandle, 35);
    EXPECT_EQ(request.abbrevRecord.status, 0x0102);
    EXPECT_EQ(Address(request.javaVm), Address(before.javaVm));
    EXPECT_EQ(Address(request.words), Address(before.words));
    EXPECT_EQ(Address(request.fileName), Address(before.fileName));
    EXPECT_EQ(Address(request.output), Address(before.output));
    EXPECT_EQ(Address(request.contRecord), Address(before.contRecord));
    EXPECT_EQ(Address(request.contText), Address(before.contText));
    EXPECT_EQ(Address(request.abbrevRecord.text), Address(before.abbrevRecord.text));
    EXPECT_EQ(Address(request.abbrevRecord.data), Address(before.abbrevRecord.data));
    EXPECT_EQ(output_[0], 'J');
    // The buffer began as 0xAA and Java wrote just two of its bytes. The 0 comes from the new Java
    // array, so the caller must expect the entire output size to be overwritten.
    EXPECT_EQ(output_[1], 0) << "the whole output array is copied";
    EXPECT_EQ(output_[63], 'z');
}

struct NoCopyCase {
    const char* what{};
    bool raise{};
    jshort result;
};

// The Java side edits the request and the output before it fails, so any copy-back would be
// visible. In the exception case the method also returns NLP_RC_OK, which must not count: the
// pending exception decides and gives 86. The exception must be looked at before the arrays are
// read, as no region call is allowed while it is pending.
TEST_F(JavaRouteTest, JavaExceptionOrStatus86CopiesNothingBack) {
    fake_.attachThisThread();
    const NoCopyCase cases[] = {
        {"exception", true, NLP_RC_OK},
        {"status 86", false, NLP_RC_INTERNAL},
    };
    for (const NoCopyCase& c : cases) {
        fake_.java = [&c](JavaCall& call) -> jshort {
            put16le(call.request.data() + 0x88, 99);
            call.request[0xC5] = 1;
            call.output[0] = 'J';
            call.raise = c.raise;
            return c.result;
        };
        NlpRequest request = WordRequest();
        const NlpRequest before = request;
        EXPECT_EQ(ReqCallVm(request), NLP_RC_INTERNAL) << c.what;
        EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0) << c.what;
        EXPECT_EQ(output_[0], 0xAA) << c.what;
        EXPECT_FALSE(fake_.pending()) << c.what;
    }
}

// ---- Rebase ------------------------------------------------------------------------

struct OutRecord {
    // Java cannot know the caller's address, so it puts an offset from the start of the text where
    // the record has its text pointer. The rebase turns that into a pointer.
    uint64_t offset{};
    uint16_t length{};
};

struct RebaseCase {
    const char* what{};
    uint16_t function{};
    uint8_t form{};
    jshort status;
    std::vector<OutRecord> records;  // written by the Java side
    // May be larger than the number of records written or the number that fit, in order to test
    // that the rebase does not rely on it.
    uint32_t count{};                   // records the Java side reports
    std::vector<int64_t> expected;   // offset from the caller's text per record, -1 = null, -2 = untouched
};

// The text is 11 bytes long. A word at offset 6 with length 5 ends at 11 and is accepted; with
// length 6 it would end at 12, so its pointer becomes null. A count of 1000 is cut to the two
// whole records that fit the output. Where no rebase applies, the raw offset must come back
// unchanged.
TEST_F(JavaRouteTest, TextModeRecordsAreRebasedOntoTheCallersTextWithinBounds) {
    fake_.attachThisThread();
    const std::string text = "hello world";
    const int64_t kNull = -1;
    const int64_t kUntouched = -2;
    const RebaseCase cases[] = {
        {"two words inside the text", NLP_FN_VERIFY, NLP_FORM_TEXT, NLP_RC_OK, {{0, 5}, {6, 5}}, 2, {0, 6}},
        {"word ending at the text's end", NLP_FN_VERIFY, NLP_FORM_TEXT, NLP_RC_OK, {{10, 1}}, 1, {10}},
        {"word running past the text", NLP_FN_VERIFY, NLP_FORM_TEXT, NLP_RC_OK, {{6, 6}}, 1, {kNull}},
        {"offset far outside", NLP_FN_VERIFY, NLP_FORM_TEXT, NLP_RC_OK, {{0xFFFFFFF0u, 4}}, 1, {kNull}},
        {"only the first count records", NLP_FN_VERIFY, NLP_FORM_TEXT, NLP_RC_OK, {{0, 5}, {6, 5}}, 1,
         {0, kUntouched}},
        {"count beyond the output", NLP_FN_VERIFY, NLP_FORM_TEXT, NLP_RC_OK, {{0, 5}, {6, 5}}, 1000, {0, 6}},
        {"word-list form is not rebased", NLP_FN_VERIFY, NLP_FORM_WORD_LIST, NLP_RC_OK, {{6, 5}}, 1, {kUntouched}},
        {"status other than 73 is not rebased", NLP_FN_VERIFY, NLP_FORM_TEXT, NLP_RC_NOT_FOUND, {{6, 5}}, 1,
         {kUntouched}},
        {"other codes are not rebased", NLP_FN_ADD_WORDS, NLP_FORM_WORD_LIST, NLP_RC_OK, {{6, 5}}, 1, {kUntouched}},
    };
    constexpr size_t kRecords = 2;
    // One byte less than a record, so dividing the output size by the record size still gives 2. A
    // count rounded up would touch this room.
    constexpr size_t kTail = sizeof(NlpWordRecord) - 1;  // room that holds no whole record
    for (const RebaseCase& c : cases) {
        Words words({text});
        // The last 8 bytes lie outside outputSize and act as a guard: they must still read 0xEE
        // after the call.
        std::vector<uint8_t> output(kRecords * sizeof(NlpWordRecord) + kTail + 8, 0xEE);
        fake_.java = [&c](JavaCall& call) -> jshort {
            for (size_t i = 0; i < c.records.size(); ++i) {
                uint8_t* record = call.output.data() + i * sizeof(NlpWordRecord);
                // Stores the bare offset at pointer width, in the layout of the native record,
                // since the route copies the output back as raw bytes before it adjusts it.
                putPtr(record + offsetof(NlpWordRecord, text), static_cast<uintptr_t>(c.records[i].offset));
                put16le(record + offsetof(NlpWordRecord, length), c.records[i].length);
            }
            std::memset(call.output.data() + kRecords * sizeof(NlpWordRecord), 0x33, kTail);
            put32le(call.request.data() + 0x48, c.count);
            return c.status;
        };
        NlpRequest request = WordRequest(c.function, c.form);
        request.words = words.records.data();
        request.wordCount = 1;
        request.output = output.data();
        request.outputSize = static_cast<uint32_t>(kRecords * sizeof(NlpWordRecord) + kTail);
        EXPECT_EQ(ReqCallVm(request), static_cast<uint16_t>(c.status)) << c.what;
        const uintptr_t base = reinterpret_cast<uintptr_t>(words.records[0].text);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Reads from the start of the record, which works because text is its first field. If
            // that field moves, this line needs the same offsetof as the write above.
            const uintptr_t got = getPtr(output.data() + i * sizeof(NlpWordRecord));
            const int64_t want = c.expected[i];
            if (want == kNull) {
                EXPECT_EQ(got, 0u) << c.what << ", record " << i;
            } else if (want == kUntouched) {
                EXPECT_EQ(got, static_cast<uintptr_t>(c.records[i].offset)) << c.what << ", record " << i;
            } else {
                EXPECT_EQ(got, base + static_cast<uintptr_t>(want)) << c.what << ", record " << i;
            }
        }
        // The tail must arrive exactly as Java wrote it, which shows that it was copied but not
        // treated as part of a third record.
        for (size_t i = 0; i < kTail; ++i) {
            EXPECT_EQ(output[kRecords * sizeof(NlpWordRecord) + i], 0x33) << c.what << ": room past the records";
        }
        for (size_t i = output.size() - 8; i < output.size(); ++i) {
            EXPECT_EQ(output[i], 0xEE) << c.what << ": bytes past the output size";
        }
    }
}

// The word at offset 6 lies in the second segment. When that segment begins where the first one
// ends, 6 + 5 = 11 is within the joined text and the pointer becomes text + 6. When it lies
// elsewhere in memory, adding 6 to the first address would point past that segment, so the pointer
// is set to null.
TEST_F(JavaRouteTest, TextOfContiguousSegmentsCountsAsOneText) {
    fake_.attachThisThread();
    const char text[] = "hello world";
    NlpWordRecord joined[2]{};
    joined[0].text = text;
    joined[0].length = 6;
    joined[1].text = text + 6;
    joined[1].length = 5;
    const char other[] = "world";
    NlpWordRecord apart[2]{};
    apart[0].text = text;
    apart[0].length = 6;
    apart[1].text = other;
    apart[1].length = 5;
    struct Case {
        const char* what{};
        NlpWordRecord* words{};
        uintptr_t expected{};
    } cases[] = {
        {"contiguous segments", joined, reinterpret_cast<uintptr_t>(text + 6)},
        {"segments apart", apart, 0},
    };
    // Both cases get the same Java answer, so the different results come from the layout of the
    // segments alone.
    fake_.java = [](JavaCall& call) -> jshort {
        putPtr(call.output.data() + offsetof(NlpWordRecord, text), 6);
        put16le(call.output.data() + offsetof(NlpWordRecord, length), 5);
        put32le(call.request.data() + 0x48, 1);
        return NLP_RC_OK;
    };
    for (const Case& c : cases) {
        NlpRequest request = WordRequest(NLP_FN_VERIFY, NLP_FORM_TEXT);
        request.words = c.words;
        request.wordCount = 2;
        EXPECT_EQ(ReqCallVm(request), NLP_RC_OK) << c.what;
        EXPECT_EQ(getPtr(output_.data()), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace nlp::test
