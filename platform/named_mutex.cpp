// Named mutexes of the platform layer (platform.h): cross-process locks made
// of flock(2) on one file per name, kept in a directory private to the user.
// Session open serialises itself with one; dictionary loading takes one per
// file. The kernel drops a flock when its last descriptor closes, so a
// process that dies holding a lock frees it.
//
// The holder removes the lock file before it unlocks, so lock files do not
// pile up one per name ever used. A waiter that then obtains the lock of a
// file no longer under its name opens the name again and waits anew: the
// lock that counts is always that of the file the name holds.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64  // fstat must not fail on 32-bit builds
#endif

#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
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

std::mutex g_dirMutex;       // guards the three below
bool g_dirOverridden = false;
std::string g_dirOverride;
std::string g_sharedTempOverride;  // empty: the system's temporary directory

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

bool IsPrivateDirectory(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The user's runtime directory when XDG_RUNTIME_DIR names a private
// directory of this user (it is made so by the system); else empty.
std::string RuntimeDirectory() {
    char value[4096];
    const size_t length = GetEnvironment("XDG_RUNTIME_DIR", value, sizeof value);
    if (length == 0 || length >= sizeof value || value[0] != '/') return std::string();
    struct stat st;
    if (stat(value, &st) != 0 || !IsPrivateDirectory(st)) return std::string();
    return std::string(value, length);
}

std::string DefaultLockDirectory() {
    std::string runtime = RuntimeDirectory();
    if (!runtime.empty()) return runtime + "/nlp-locks";
    std::string digits;
    unsigned long uid = geteuid();
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + uid % 10));
        uid /= 10;
    } while (uid != 0);
    std::string shared;
#ifdef NLP_TEST_HOOKS
    {
        std::lock_guard<std::mutex> guard(g_dirMutex);
        shared = g_sharedTempOverride;
    }
#endif
    if (shared.empty()) shared = P_tmpdir;
    return shared + "/nlp-locks-" + digits;
}

// Opens the lock directory, making it with mode 0700 when it is missing.
// Answers -1 when it cannot be made or opened, or is not a real directory
// owned by this user and closed to group and others (then *unsafe is set:
// something else holds its name).
int OpenLockDirectory(bool* unsafe) {
    *unsafe = false;
    std::string path;
    bool overridden = false;
#ifdef NLP_TEST_HOOKS
    {
        std::lock_guard<std::mutex> guard(g_dirMutex);
        overridden = g_dirOverridden;
        path = g_dirOverride;
    }
#endif
    if (!overridden) path = DefaultLockDirectory();
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        *unsafe = errno == ELOOP || errno == ENOTDIR;
        return -1;
    }
    struct stat st;
    if (fstat(dir, &st) != 0 || !IsPrivateDirectory(st)) {
        *unsafe = true;
        close(dir);
        return -1;
    }
    return dir;
}

int OpenLockFile(int dir, const std::string& file) {
    // Read-only is enough for flock, and lets a file that a strict umask
    // made 0400 still be opened by the next process.
    int fd;
    do {
        fd = openat(dir, file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when the name `file` in `dir` still holds the file open as `fd`.
bool StillNamed(int dir, const std::string& file, int fd) {
    struct stat open, named;
    return fstat(fd, &open) == 0 && fstatat(dir, file.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string& name, bool* unsafeDirectory) {
    bool unsafe = false;
    if (unsafeDirectory != nullptr) *unsafeDirectory = false;
    std::string file = LockFileName(name);
    int dir = OpenLockDirectory(&unsafe);
    if (dir < 0) {
        if (unsafeDirectory != nullptr) *unsafeDirectory = unsafe;
        return nullptr;
    }
    int fd = OpenLockFile(dir, file);
    if (fd < 0) {
        close(dir);
        return nullptr;
    }
    NamedMutex* mutex = new (std::nothrow) NamedMutex(dir, fd, std::move(file));
    if (mutex == nullptr) {
        close(fd);
        close(dir);
        throw std::bad_alloc();
    }
    return std::unique_ptr<NamedMutex>(mutex);
}

NamedMutex::~NamedMutex() {
    if (held_) {
        Release();
    } else if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0 && StillNamed(dir_, file_, fd_)) {
        // Nobody holds it: the file goes as a holder's would.
        unlinkat(dir_, file_.c_str(), 0);
    }
    if (fd_ >= 0) close(fd_);
    close(dir_);
}

// flock has no time-out, so the wait polls a non-blocking attempt, sleeping
// a few milliseconds at first and up to 20 ms between tries.
WaitResult NamedMutex::Wait(uint32_t timeoutMs) {
    if (held_) return WaitResult::kObtained;
    using Clock = std::chrono::steady_clock;
    uint64_t scaledMs = uint64_t{timeoutMs} * WaitScale() / 100;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(scaledMs);
    std::chrono::milliseconds pause(2);
    for (;;) {
        if (fd_ < 0) {
            fd_ = OpenLockFile(dir_, file_);
            if (fd_ < 0) return WaitResult::kFailed;
        }
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            if (StillNamed(dir_, file_, fd_)) {
                held_ = true;
                return WaitResult::kObtained;
            }
            // The holder before removed this file: the name's file is another.
            close(fd_);
            fd_ = -1;
            continue;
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
    // The name goes while the lock is held; whoever waits on this file
    // opens the name again.
    unlinkat(dir_, file_.c_str(), 0);
    int rc;
    do {
        rc = flock(fd_, LOCK_UN);
    } while (rc != 0 && errno == EINTR);
    close(fd_);
    fd_ = -1;
    return rc == 0;
}

#ifdef NLP_TEST_HOOKS
void SetWaitScaleForTest(uint32_t percent) {
    g_waitScale.store(percent);
}

void SetSharedTempDirectoryForTest(const char* path) {
    std::string copy;
    try {
        if (path != nullptr) copy = path;
    } catch (const std::bad_alloc&) {
        copy.clear();
    }
    std::lock_guard<std::mutex> guard(g_dirMutex);
    g_sharedTempOverride = std::move(copy);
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
