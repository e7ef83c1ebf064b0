// Named mutexes of the platform layer (platform.h): cross-process locks made
// of flock(2) on one file per name, kept in a directory private to the user.
// Session open serialises itself with one; dictionary loading takes one per
// file. The kernel drops a flock when its last descriptor closes, so a
// process that dies holding a lock frees it.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64  // fstat must not fail on 32-bit builds
#endif

#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nlp::platform {
namespace {

#ifdef NLP_TEST_HOOKS
std::atomic<uint32_t> g_waitScale{100};

std::mutex g_dirMutex;       // guards the two below
bool g_dirOverridden = false;
std::string g_dirOverride;

uint32_t WaitScale() { return g_waitScale.load(); }
#else
constexpr uint32_t WaitScale() { return 100; }
#endif

// Longest escaped name kept whole; longer ones keep kLongPrefix bytes of it
// and add a hash, so that a file name stays far below 255 bytes.
constexpr size_t kMaxEscaped = 200;
constexpr size_t kLongPrefix = 160;
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsPlainByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= '0' && c <= '9') || c == '_' || c == '-';
}

uint64_t Fnv1a64(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The lock file name for the mutex `name`. Bytes of [A-Za-z0-9_-] are kept
// and every other byte becomes %XX, so distinct names give distinct files
// and no name can reach '/', "." or "..". A name whose escaped form is too
// long keeps a prefix of it followed by '~' and the 64-bit FNV-1a hash of
// the whole name ('~' never comes out of the escaping, so a long name
// cannot meet a short one).
std::string LockFileName(const std::string& name) {
    std::string escaped;
    escaped.reserve(std::min(name.size() * 3, kMaxEscaped + 3) + 32);
    size_t prefixEnd = 0;  // escaped length at the last whole byte <= kLongPrefix
    for (unsigned char c : name) {
        if (IsPlainByte(c)) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHexDigits[c >> 4];
            escaped += kHexDigits[c & 15];
        }
        if (escaped.size() <= kLongPrefix) prefixEnd = escaped.size();
        if (escaped.size() > kMaxEscaped) break;
    }
    if (escaped.size() > kMaxEscaped) {
        escaped.resize(prefixEnd);
        escaped += '~';
        uint64_t h = Fnv1a64(name);
        for (int shift = 60; shift >= 0; shift -= 4) escaped += kHexDigits[(h >> shift) & 15];
    }
    escaped += ".lock";
    return escaped;
}

std::string DefaultLockDirectory() {
    std::string digits;
    unsigned long uid = geteuid();
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + uid % 10));
        uid /= 10;
    } while (uid != 0);
    return "/tmp/nlp-locks-" + digits;
}

// Opens the lock directory, making it with mode 0700 when it is missing.
// Answers -1 when it cannot be made or opened, or is not a real directory
// owned by this user and closed to group and others.
int OpenLockDirectory() {
#ifdef NLP_TEST_HOOKS
    std::string path;
    {
        std::lock_guard<std::mutex> guard(g_dirMutex);
        path = g_dirOverridden ? g_dirOverride : DefaultLockDirectory();
    }
#else
    const std::string path = DefaultLockDirectory();
#endif
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return -1;
    struct stat st;
    if (fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        close(dir);
        return -1;
    }
    return dir;
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string& name) {
    std::string file = LockFileName(name);
    int dir = OpenLockDirectory();
    if (dir < 0) return nullptr;
    // Read-only is enough for flock, and lets a file that a strict umask
    // made 0400 still be opened by the next process.
    int fd;
    do {
        fd = openat(dir, file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    close(dir);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    NamedMutex* mutex = new (std::nothrow) NamedMutex(fd);
    if (mutex == nullptr) {
        close(fd);
        throw std::bad_alloc();
    }
    return std::unique_ptr<NamedMutex>(mutex);
}

NamedMutex::~NamedMutex() {
    if (held_) Release();
    close(fd_);
}

// flock has no time-out, so the wait polls a non-blocking attempt, sleeping
// a few milliseconds at first and up to 20 ms between tries.
WaitResult NamedMutex::Wait(uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    uint64_t scaledMs = uint64_t{timeoutMs} * WaitScale() / 100;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(scaledMs);
    std::chrono::milliseconds pause(2);
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return WaitResult::kObtained;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return WaitResult::kFailed;
        Clock::time_point now = Clock::now();
        if (now >= deadline) return WaitResult::kTimedOut;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

bool NamedMutex::Release() {
    if (!held_) return false;
    held_ = false;
    int rc;
    do {
        rc = flock(fd_, LOCK_UN);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

#ifdef NLP_TEST_HOOKS
void SetWaitScaleForTest(uint32_t percent) {
    g_waitScale.store(percent);
}

void SetLockDirectoryForTest(const char* path) {
    std::string copy;
    try {
        if (path != nullptr) copy = path;
    } catch (const std::bad_alloc&) {
        path = nullptr;  // out of memory: keep to the default directory
    }
    std::lock_guard<std::mutex> guard(g_dirMutex);
    g_dirOverridden = path != nullptr;
    g_dirOverride = std::move(copy);
}
#endif

}  // namespace nlp::platform
