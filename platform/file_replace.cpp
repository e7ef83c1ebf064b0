// Replacing a file whole and reading one whole (file_replace.h), for the
// user-dictionary save and the text-list import.
#include "platform/file_replace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nlp::platform {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr size_t kReadChunk = 16 * 1024;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kUsualUmask = 022;

#ifdef NLP_TEST_HOOKS
// Counted operations left before the hook makes one fail; negative = never.
std::atomic<int> g_operationsLeft{-1};
std::atomic<int> g_operationsDone{0};
std::atomic<bool> g_skipSync{false};

bool Sync(int fd) { return g_skipSync.load() || fsync(fd) == 0; }

// One counted operation: false when the hook fails it.
bool Allowed() {
    g_operationsDone.fetch_add(1);
    int left = g_operationsLeft.load();
    while (left >= 0) {
        if (g_operationsLeft.compare_exchange_weak(left, left - 1)) return left != 0;
    }
    return true;
}
#else
bool Sync(int fd) { return fsync(fd) == 0; }

// As shipped, no operation is counted or failed on purpose.
constexpr bool Allowed() { return true; }
#endif

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return kUsualUmask;
    char line[128];
    mode_t mask = kUsualUmask;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "Umask:", 6) == 0) {
            mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
            break;
        }
    }
    std::fclose(status);
    return mask;
}

// The name of a replacement file: '.', the target's name, ".NLP" and six
// characters of kNameAlphabet.
constexpr char kNameAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kNameAlphabetSize = sizeof kNameAlphabet - 1;
constexpr size_t kSuffixLength = 6;
constexpr int kNameAttempts = 100;
// A replacement file is locked by its writer until it has replaced the
// target or gone; the lock is taken within this time of its creation.
constexpr uint32_t kLockWaitMs = 1000;
// A replacement file that never got its mode is removed after this long.
constexpr uint32_t kModelessAfterSeconds = 60;

std::atomic<uint64_t> g_names{0};

std::string ReplacementPrefix(const std::string& target) {
    const size_t slash = target.rfind('/');
    return "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".NLP";
}

// Six characters of the alphabet, from the system's random source when it
// answers, mixed with a count of the names made so far.
std::string RandomSuffix() {
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) bits = 0;
    bits ^= (static_cast<uint64_t>(getpid()) << 32) ^ (g_names.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    std::string suffix;
    for (size_t i = 0; i < kSuffixLength; ++i) {
        suffix += kNameAlphabet[bits % kNameAlphabetSize];
        bits /= kNameAlphabetSize;
    }
    return suffix;
}

bool IsReplacementName(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (std::memchr(kNameAlphabet, name[i], kNameAlphabetSize) == nullptr) return false;
    }
    return true;
}

// Removes the replacement files of a target that saves killed part-way
// left in `directory`: those of this user that no writer holds locked.
void RemoveStaleReplacements(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    if (ListDirectory(directory, &names) != ListResult::kListed) return;
    for (const std::string& name : names) {
        if (!IsReplacementName(name, prefix)) continue;
        RemoveIfAbandoned((directory + "/" + name).c_str(), kModelessAfterSeconds, Abandoned::kModeSet);
    }
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool SyncDirectory(const std::string& directory) {
    if (!Allowed()) return false;
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = Sync(fd) || errno == EINVAL;  // a file system that cannot sync directories
    close(fd);
    return synced;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
    if (!renamed_) Discard();
}

bool ReplacementFile::Create(const char* target) {
    Discard();
    target_ = target;
    const std::string directory = DirectoryOf(target_);
    const std::string prefix = ReplacementPrefix(target_);
    RemoveStaleReplacements(directory, prefix);
    int fd = -1;
    std::string name;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        name = directory + "/" + prefix + RandomSuffix();
        CreateResult result = CreateResult::kFailed;
        fd = CreateLockedFile(name.c_str(), kLockWaitMs, &result);
        if (fd < 0 && result != CreateResult::kExists) return false;
    }
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        unlink(name.c_str());
        close(fd);
        return false;
    }
    identity_.device = static_cast<uint64_t>(st.st_dev);
    identity_.inode = static_cast<uint64_t>(st.st_ino);
    fd_ = fd;
    name_ = std::move(name);
    failed_ = false;
    renamed_ = false;
    buffer_.clear();
    return true;
}

bool ReplacementFile::Write(const void* data, size_t length) {
    if (failed_ || fd_ < 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const size_t n = length < kBufferSize - buffer_.size() ? length : kBufferSize - buffer_.size();
        buffer_.insert(buffer_.end(), bytes, bytes + n);
        bytes += n;
        length -= n;
        if (buffer_.size() == kBufferSize && !Flush()) return false;
    }
    return true;
}

bool ReplacementFile::Flush() {
    if (buffer_.empty()) return !failed_;
    if (!Allowed()) failed_ = true;
    size_t done = 0;
    while (!failed_ && done < buffer_.size()) {
        const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
    return !failed_;
}

bool ReplacementFile::Commit() {
    if (fd_ < 0 || failed_) {
        Discard();
        return false;
    }
    bool ok = Flush() && Allowed() && Sync(fd_);
    if (ok) {
        struct stat st;
        const mode_t mode = stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (kNewFileMode & ~CurrentUmask());
        ok = fchmod(fd_, mode) == 0;
    }
    // The file stays open, and so locked, until it has taken the target's
    // place: a save of the same target in another process never takes it
    // for one left behind.
    if (ok) ok = Allowed() && StillOurs() && rename(name_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    renamed_ = true;
    name_.clear();
    const int fd = fd_;
    fd_ = -1;
    if (!Allowed()) {
        close(fd);
        return false;
    }
    if (close(fd) != 0) return false;
    return SyncDirectory(DirectoryOf(target_));
}

bool ReplacementFile::StillOurs() const {
    struct stat st;
    return lstat(name_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<uint64_t>(st.st_dev) == identity_.device && static_cast<uint64_t>(st.st_ino) == identity_.inode;
}

void ReplacementFile::Discard() {
    if (!name_.empty()) {
        // Removed while it is still locked. A removal the hook fails is
        // tried once more: the new file must not stay behind.
        if (!(Allowed() && RemoveIfSame(name_.c_str(), identity_))) RemoveIfSame(name_.c_str(), identity_);
        name_.clear();
    }
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    buffer_.clear();
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    bytes->clear();
    const int fd = OpenReader(path);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) bytes->reserve(static_cast<size_t>(st.st_size));
    std::vector<uint8_t> chunk(kReadChunk);
    bool ok = true;
    for (;;) {
        size_t got = 0;
        if (!ReadSome(fd, chunk.data(), chunk.size(), &got)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        bytes->insert(bytes->end(), chunk.data(), chunk.data() + got);
    }
    CloseReader(fd);
    return ok;
}

int OpenReader(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }

bool ReadSome(int fd, void* buffer, size_t capacity, size_t* got) {
    for (;;) {
        const ssize_t n = read(fd, buffer, capacity);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        *got = static_cast<size_t>(n);
        return true;
    }
}

void CloseReader(int fd) {
    if (fd >= 0) close(fd);
}

#ifdef NLP_TEST_HOOKS
void FailFileOperationForTest(int k) {
    g_operationsDone.store(0);
    g_operationsLeft.store(k < 0 ? -1 : k);
}

int FileOperationsForTest() { return g_operationsDone.load(); }

void SkipSyncForTest(bool skip) { g_skipSync.store(skip); }
#endif

}  // namespace nlp::platform
