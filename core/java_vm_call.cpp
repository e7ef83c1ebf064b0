// The Java route's call into the host's virtual machine and the detach
// before a session closes. NlpEntry (core/entry.cpp) calls ReqCallVm for
// the requests the filter (core/java_route.cpp) took; the array layouts
// are in core/java_route_layout.cpp.
//
// Every JNI call goes through the function tables of the JavaVM the host
// put in the request and of the calling thread's JNIEnv; no Java exception
// is ever left pending when the route returns, and every local reference it
// makes is released (a thread the library attached has no Java frame that
// would release them).
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "base/bytes.h"
#include "core/java_route.h"

namespace nlp {

namespace {

// Process-wide: the virtual machine of the latest routed request, and the
// call-back class and method, found once. Requests of sessions on other
// threads route at the same time: the mutex guards the three.
std::mutex g_vmMutex;
JavaVM* g_vm = nullptr;
jclass g_class = nullptr;
jmethodID g_method = nullptr;

// Per thread: whether this library attached the thread, and to which
// virtual machine. Only that thread's own session close detaches it.
struct AttachRecord {
    bool attached = false;
    JavaVM* vm = nullptr;
};
thread_local AttachRecord t_attach;

constexpr uint32_t kMinFileOutput = 10;

// Clears a pending Java exception, releasing the reference to it.
void ClearPending(JNIEnv* env) {
    jthrowable pending = env->ExceptionOccurred();
    if (pending == nullptr) return;
    env->ExceptionClear();
    env->DeleteLocalRef(pending);
}

// A local reference released at the end of its scope.
class LocalArray {
public:
    LocalArray(JNIEnv* env, jbyteArray array) : env_(env), array_(array) {}
    ~LocalArray() {
        if (array_ != nullptr) env_->DeleteLocalRef(array_);
    }
    LocalArray(const LocalArray&) = delete;
    LocalArray& operator=(const LocalArray&) = delete;
    jbyteArray get() const { return array_; }

private:
    JNIEnv* env_ = nullptr;
    jbyteArray array_ = nullptr;
};

// A byte array of `size` bytes holding `bytes` (or zeros when null). Null
// when the virtual machine cannot make it; no exception stays pending.
jbyteArray NewArray(JNIEnv* env, uint64_t size, const uint8_t* bytes) {
    jbyteArray array = env->NewByteArray(static_cast<jsize>(size));
    if (array == nullptr) {
        ClearPending(env);
        return nullptr;
    }
    if (bytes != nullptr && size != 0) {
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(size), reinterpret_cast<const jbyte*>(bytes));
    }
    return array;
}

// Builds the input bytes of the call. Answers NLP_RC_OK or the refusal.
uint16_t BuildInput(const NlpRequest& request, std::vector<uint8_t>& input) {
    switch (request.function) {
        case NLP_FN_OPEN_DICT:
        case NLP_FN_CREATE_USER_DICT: {
            if (request.output == nullptr) return NLP_RC_NO_OUTPUT;
            if (request.outputSize < kMinFileOutput) return NLP_RC_BUFFER_TOO_SMALL;
            if (request.fileName == nullptr || request.fileName[0] == '\0') return NLP_RC_BAD_NAME;
            const uint64_t length = std::strlen(request.fileName);
            if (length > kVmMaxArrayBytes) return NLP_RC_NO_MEMORY;
            input.assign(request.fileName, request.fileName + length);
            return NLP_RC_OK;
        }
        case NLP_FN_CLOSE_DICT:
        case NLP_FN_LIST_USER_WORDS:
        case NLP_FN_SAVE_USER_DICT:
            return NLP_RC_OK;
        default: {
            if (request.dictCount < 1 || request.dictCount > kVmMaxHandles) return NLP_RC_BAD_DICT_COUNT;
            if (request.wordCount == 0 || request.words == nullptr) return NLP_RC_NO_WORDS;
            for (uint32_t i = 0; i < request.wordCount; ++i) {
                const NlpWordRecord& word = request.words[i];
                if (word.text == nullptr && word.length != 0) return NLP_RC_NO_WORDS;
            }
            const uint64_t size = ReqVmWordListSize(request);
            if (size > kVmMaxArrayBytes) return NLP_RC_NO_MEMORY;
            input.resize(static_cast<size_t>(size));
            ReqVmSerializeWords(input.data(), request);
            return NLP_RC_OK;
        }
    }
}

// Verification of running text answered by the Java side: the first `count`
// records of the output (at most as many as the output holds) carry text
// addresses that are offsets into the caller's text. The caller's text is
// the first word record's text, extended by each following record whose
// text continues it in memory. An offset whose text lies inside it becomes
// an address; any other becomes null, never an address outside it.
void RebaseRecords(NlpRequest& request, uint16_t wordCount, uint64_t outputBytes) {
    const NlpWordRecord* words = request.words;
    if (words == nullptr || wordCount == 0 || words[0].text == nullptr || request.output == nullptr) return;
    const uintptr_t base = reinterpret_cast<uintptr_t>(words[0].text);
    uint64_t extent = words[0].length;
    for (uint32_t i = 1; i < wordCount; ++i) {
        if (reinterpret_cast<uintptr_t>(words[i].text) != base + extent) break;
        extent += words[i].length;
    }
    const uint64_t fit = outputBytes / sizeof(NlpWordRecord);
    const uint64_t n = request.count < fit ? request.count : fit;
    for (uint64_t i = 0; i < n; ++i) {
        uint8_t* record = request.output + i * sizeof(NlpWordRecord);
        uint8_t* text = record + offsetof(NlpWordRecord, text);
        const uint64_t offset = getPtr(text);
        const uint16_t length = get16le(record + offsetof(NlpWordRecord, length));
        const bool inside = offset <= extent && length <= extent - offset;
        putPtr(text, inside ? base + static_cast<uintptr_t>(offset) : 0);
    }
}

}  // namespace

jclass ReqFindVmClass(JNIEnv* env) {
    jclass local = env->FindClass(kVmClassName);
    if (local == nullptr) {
        ClearPending(env);
        return nullptr;
    }
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    if (global == nullptr) ClearPending(env);
    return global;
}

namespace {

// The call-back class and method, found on the first call that needs them
// (false when the virtual machine has none); *vmClass and *method := them.
// The lookups run outside the lock (finding a method may initialise the
// class, which runs Java code); a class that another thread found first is
// the one kept.
bool FindCallBack(JNIEnv* env, jclass* vmClass, jmethodID* method) {
    jclass found = nullptr;
    jmethodID id = nullptr;
    {
        const std::lock_guard<std::mutex> guard(g_vmMutex);
        found = g_class;
        id = g_method;
    }
    if (found == nullptr) {
        found = ReqFindVmClass(env);
        if (found == nullptr) return false;
        const std::lock_guard<std::mutex> guard(g_vmMutex);
        if (g_class == nullptr) {
            g_class = found;
        } else {
            env->DeleteGlobalRef(found);
            found = g_class;
        }
    }
    if (id == nullptr) {
        id = env->GetStaticMethodID(found, kVmMethodName, kVmMethodSignature);
        if (id == nullptr) {
            ClearPending(env);
            return false;
        }
        const std::lock_guard<std::mutex> guard(g_vmMutex);
        g_method = id;
    }
    *vmClass = found;
    *method = id;
    return true;
}

}  // namespace

uint16_t ReqCallVm(NlpRequest& request) {
    JavaVM* vm = static_cast<JavaVM*>(request.javaVm);
    {
        const std::lock_guard<std::mutex> guard(g_vmMutex);
        g_vm = vm;
    }
    if (vm == nullptr) return NLP_RC_VM_NO_ENV;

    JNIEnv* env = nullptr;
    const jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2);
    if (got == JNI_EDETACHED) {
        JavaVMAttachArgs args{JNI_VERSION_1_2, nullptr, nullptr};
        env = nullptr;
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) < 0) return NLP_RC_VM_NO_ENV;
        t_attach = AttachRecord{true, vm};
    } else if (got != JNI_OK) {
        return NLP_RC_VM_NO_ENV;
    }
    if (env == nullptr) return NLP_RC_VM_NO_ENV;

    jclass vmClass = nullptr;
    jmethodID method = nullptr;
    if (!FindCallBack(env, &vmClass, &method)) return NLP_RC_VM_NO_CLASS;

    // What the copy-back may change but the rest of the call relies on.
    const uint16_t code = request.function;
    const uint8_t form = request.inputForm;
    const uint16_t wordCount = request.wordCount;

    uint8_t block[kVmRequestBytes];
    ReqMarshalRequest(request, block);
    LocalArray requestArray(env, NewArray(env, kVmRequestBytes, block));
    if (requestArray.get() == nullptr) return NLP_RC_NO_MEMORY;

    std::vector<uint8_t> input;
    uint16_t status;
    try {
        status = BuildInput(request, input);
    } catch (const std::bad_alloc&) {
        status = NLP_RC_NO_MEMORY;
    }
    if (status != NLP_RC_OK) return status;
    LocalArray inputArray(env, NewArray(env, input.size(), input.data()));
    if (inputArray.get() == nullptr) return NLP_RC_NO_MEMORY;

    const uint64_t outputBytes = (code == NLP_FN_CLOSE_DICT || request.output == nullptr) ? 0 : request.outputSize;
    if (outputBytes > kVmMaxArrayBytes) return NLP_RC_NO_MEMORY;
    LocalArray outputArray(env, NewArray(env, outputBytes, nullptr));
    if (outputArray.get() == nullptr) return NLP_RC_NO_MEMORY;

    const jshort result = env->CallStaticShortMethod(vmClass, method, requestArray.get(), inputArray.get(),
                                                     outputArray.get(), JNI_FALSE);
    jthrowable thrown = env->ExceptionOccurred();
    if (thrown != nullptr) {
        env->ExceptionClear();
        env->DeleteLocalRef(thrown);
        return NLP_RC_INTERNAL;
    }
    status = static_cast<uint16_t>(result);
    if (status == NLP_RC_INTERNAL) return status;

    if (outputBytes != 0) {
        env->GetByteArrayRegion(outputArray.get(), 0, static_cast<jsize>(outputBytes),
                                reinterpret_cast<jbyte*>(request.output));
    }
    env->GetByteArrayRegion(requestArray.get(), 0, kVmRequestBytes, reinterpret_cast<jbyte*>(block));
    ClearPending(env);  // none is expected: both regions fit their arrays
    ReqUnmarshalRequest(block, request);

    if (code == NLP_FN_VERIFY && form == NLP_FORM_TEXT && status == NLP_RC_OK) {
        RebaseRecords(request, wordCount, outputBytes);
    }
    return status;
}

void ReqDetachVm() {
    if (t_attach.attached && t_attach.vm != nullptr) {
        t_attach.vm->DetachCurrentThread();
        const std::lock_guard<std::mutex> guard(g_vmMutex);
        if (g_vm == t_attach.vm) g_vm = nullptr;
    }
    t_attach = AttachRecord{};
}

void ReqDetachVm(NlpSession&, NlpRequest&) { ReqDetachVm(); }

#ifdef NLP_TEST_HOOKS
void ReqResetVmForTest() {
    const std::lock_guard<std::mutex> guard(g_vmMutex);
    g_vm = nullptr;
    g_class = nullptr;
    g_method = nullptr;
    t_attach = AttachRecord{};
}
#endif

}  // namespace nlp
