// New files moved into place whole (platform.h, NewFile): the create
// request of user dictionaries writes a new file here and links it under
// its name only once it is complete and durable, so that concurrent
// creators of one name never share or overwrite a file (exactly one links
// its file; the others find the name taken), a planted symbolic link is
// never followed, and a creator that dies leaves nothing under the name.
//
// The file is made without a name where the system allows it (O_TMPFILE,
// linked through /proc/self/fd), else under a hidden name of its own in the
// same directory, created exclusively. The locked files of CreateLockedFile
// are made the same two ways. An empty regular file under the name
// may be replaced: the creator that replaces it holds the empty file's lock
// and checks that the name still holds it, so one creator at most does.
#include "platform/streams.h"

#include <atomic>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nlp::platform {

namespace {

#ifdef NLP_TEST_HOOKS
std::atomic<bool> g_namedOnly{false};
bool NamedOnly() { return g_namedOnly.load(); }
#else
constexpr bool NamedOnly() { return false; }
#endif
std::atomic<uint32_t> g_counter{0};

constexpr int kPlaceAttempts = 4;
constexpr uint32_t kEmptyLockWaitMs = 5000;

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Clears O_NONBLOCK and wraps the descriptor in a stream; closes it on failure.
std::FILE* StreamOf(int fd) {
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "w+b");
    if (stream == nullptr) close(fd);
    return stream;
}

// A hidden name for a new file of this process in the directory.
std::string HiddenName() {
    return ".nlp-new-" + std::to_string(getpid()) + "-" + std::to_string(g_counter.fetch_add(1)) + ".tmp";
}

bool SyncDirectory(int dir) {
    int rc;
    do {
        rc = fsync(dir);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 || errno == EINVAL;  // some file systems cannot sync a directory
}

}  // namespace

#ifdef NLP_TEST_HOOKS
void SetNamedNewFilesForTest(bool named) { g_namedOnly.store(named); }
#endif

NewFile::~NewFile() {
    DropTemporary();
    if (dir_ >= 0) close(dir_);
}

void NewFile::DropTemporary() {
    if (!temporary_.empty() && dir_ >= 0) unlinkat(dir_, temporary_.c_str(), 0);
    temporary_.clear();
}

CreateResult NewFile::Create(const char* path) {
    if (path == nullptr || stream_ != nullptr || dir_ >= 0) return CreateResult::kFailed;
    const std::string whole(path);
    const size_t slash = whole.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
    base_ = slash == std::string::npos ? whole : whole.substr(slash + 1);
    if (base_.empty() || base_ == "." || base_ == "..") return CreateResult::kFailed;
    dir_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) return CreateResult::kFailed;

    struct stat st;
    if (fstatat(dir_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !(S_ISREG(st.st_mode) && st.st_size == 0)) {
        return CreateResult::kExists;
    }

    int fd = -1;
    if (!NamedOnly()) {
        fd = openat(dir_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        struct stat linkable;
        if (fd >= 0 && stat(ProcPath(fd).c_str(), &linkable) != 0) {
            close(fd);  // no /proc to link it through
            fd = -1;
        }
    }
    while (fd < 0) {
        std::string name = HiddenName();
        fd = openat(dir_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary_ = std::move(name);
        } else if (errno != EEXIST) {
            return CreateResult::kFailed;
        }
    }
    stream_ = StreamOf(fd);
    if (stream_ == nullptr) {
        DropTemporary();
        return CreateResult::kFailed;
    }
    return CreateResult::kCreated;
}

CreateResult NewFile::Place() {
    if (stream_ == nullptr || dir_ < 0) return CreateResult::kFailed;
    if (!SyncFile(stream_)) return CreateResult::kFailed;
    const int fd = fileno(stream_);
    for (int attempt = 0; attempt < kPlaceAttempts; ++attempt) {
        const int linked = temporary_.empty()
                               ? linkat(AT_FDCWD, ProcPath(fd).c_str(), dir_, base_.c_str(), AT_SYMLINK_FOLLOW)
                               : linkat(dir_, temporary_.c_str(), dir_, base_.c_str(), 0);
        if (linked == 0) {
            DropTemporary();
            return SyncDirectory(dir_) ? CreateResult::kCreated : CreateResult::kFailed;
        }
        if (errno != EEXIST) return CreateResult::kFailed;

        // The name is held. Only an empty regular file gives way, to the one
        // creator that holds its lock while the name still holds it.
        const int held = openat(dir_, base_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (held < 0) {
            if (errno == ENOENT) continue;  // it went meanwhile: link again
            return CreateResult::kExists;
        }
        struct stat empty, named;
        CreateResult result = CreateResult::kExists;
        bool again = false;
        if (fstat(held, &empty) == 0 && S_ISREG(empty.st_mode) && empty.st_size == 0 &&
            LockDescriptor(held, kEmptyLockWaitMs)) {
            if (fstatat(dir_, base_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(empty, named) ||
                fstat(held, &empty) != 0 || empty.st_size != 0) {
                again = true;  // replaced or filled meanwhile: look again
            } else {
                while (temporary_.empty()) {
                    std::string name = HiddenName();
                    if (linkat(AT_FDCWD, ProcPath(fd).c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                        temporary_ = std::move(name);
                    } else if (errno != EEXIST) {
                        break;
                    }
                }
                if (!temporary_.empty() && renameat(dir_, temporary_.c_str(), dir_, base_.c_str()) == 0) {
                    temporary_.clear();
                    result = SyncDirectory(dir_) ? CreateResult::kCreated : CreateResult::kFailed;
                } else {
                    result = CreateResult::kFailed;
                }
            }
        }
        close(held);
        if (!again) return result;
    }
    return CreateResult::kExists;
}

int CreateLockedFile(const char* path, uint32_t timeoutMs, CreateResult* result) {
    *result = CreateResult::kFailed;
    if (path == nullptr) return -1;
    const std::string whole(path);
    const size_t slash = whole.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
    constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

    // Made without a name, it is locked before it gets one.
    int fd = NamedOnly() ? -1 : open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kOwnerOnly);
    struct stat linkable;
    if (fd >= 0 && stat(ProcPath(fd).c_str(), &linkable) != 0) {
        close(fd);  // no /proc to link it through
        fd = -1;
    }
    if (fd >= 0) {
        if (!LockDescriptor(fd, timeoutMs) || fchmod(fd, kOwnerOnly) != 0) {
            close(fd);
            return -1;
        }
        if (linkat(AT_FDCWD, ProcPath(fd).c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) {
            *result = CreateResult::kCreated;
            return fd;
        }
        const int error = errno;
        close(fd);
        if (error == EEXIST) {
            *result = CreateResult::kExists;
            return -1;
        }
        // A file system that cannot link it: the other road.
    }

    // Made under its name, it has no permission bits until it is locked.
    do {
        fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EEXIST) *result = CreateResult::kExists;
        return -1;
    }
    if (!LockDescriptor(fd, timeoutMs) || fchmod(fd, kOwnerOnly) != 0) {
        struct stat st;
        if (fstat(fd, &st) == 0) {
            RemoveIfSame(path, FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
        }
        close(fd);
        return -1;
    }
    *result = CreateResult::kCreated;
    return fd;
}

}  // namespace nlp::platform
