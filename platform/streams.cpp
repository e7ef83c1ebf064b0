// The file streams of the platform layer (streams.h): opening regular files
// without waiting on FIFOs or devices, creating new ones, reading, writing,
// seeking, flushing, syncing, closing and removing, file identities, and
// the locks that keep live temporary files apart from abandoned ones.
// Called by the dictionary loader, identification and text export, the
// user-dictionary store and its temporary copies, the character reader and
// the Java route's file probe.
#include "platform/streams.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nlp::platform {

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A stream over `fd` once it is known to be a regular file, with
// O_NONBLOCK (which kept the open from waiting) cleared; closes fd otherwise.
std::FILE* RegularStream(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    struct stat st;
    const int status = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) close(fd);
    return stream;
}

// Creates `path` only when nothing of that name exists, never through a
// symbolic link, and opens it as a stream of `mode`.
std::FILE* CreateExclusively(const char* path, int access, mode_t permissions, const char* mode,
                             CreateResult* result) {
    const int fd = OpenRetrying(path, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd < 0) {
        *result = errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) {
        close(fd);
        unlink(path);
        *result = CreateResult::kFailed;
        return nullptr;
    }
    *result = CreateResult::kCreated;
    return stream;
}

}  // namespace

std::FILE* OpenRegularFile(const char* path, bool readOnly, bool followLinks) {
    if (path == nullptr) return nullptr;
    const int flags = (readOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (followLinks ? 0 : O_NOFOLLOW);
    return RegularStream(OpenRetrying(path, flags), readOnly ? "rb" : "r+b");
}

std::FILE* OpenFileNoFollow(const char* path, bool readOnly) { return OpenRegularFile(path, readOnly, false); }

std::FILE* CreateOrTruncateNoFollow(const char* path) {
    if (path == nullptr) return nullptr;
    const int flags = O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    return RegularStream(OpenRetrying(path, flags, 0666), "w+b");
}

size_t ReadFile(std::FILE* file, void* buffer, size_t n, bool* failed) {
    const size_t got = n != 0 ? std::fread(buffer, 1, n, file) : 0;
    if (failed != nullptr) *failed = got < n && std::ferror(file) != 0;
    return got;
}

int ReadByte(std::FILE* file, bool* failed) {
    const int byte = std::fgetc(file);
    *failed = byte == EOF && std::ferror(file) != 0;
    return byte == EOF ? -1 : byte;
}

bool SeekFile(std::FILE* file, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool FlushFile(std::FILE* file) { return std::fflush(file) == 0; }

bool SyncFile(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
    int rc;
    do {
        rc = fsync(fileno(file));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

std::FILE* CreateNewFile(const char* path, CreateResult* result) {
    constexpr mode_t kOrdinaryFile = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    return CreateExclusively(path, O_WRONLY, kOrdinaryFile, "w", result);
}

std::FILE* CreateFileExclusive(const char* path, CreateResult* result) {
    return CreateExclusively(path, O_RDWR, S_IRUSR | S_IWUSR, "w+b", result);
}

long long StreamSize(std::FILE* stream) {
    struct stat st;
    if (stream == nullptr || fstat(fileno(stream), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

size_t ReadAt(std::FILE* stream, uint64_t offset, void* buffer, size_t size) {
    if (stream == nullptr || offset > static_cast<uint64_t>(INT64_MAX)) return 0;
    if (fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(buffer, 1, size, stream);
}

bool WriteAll(std::FILE* stream, const void* bytes, size_t size) {
    return stream != nullptr && std::fwrite(bytes, 1, size, stream) == size;
}

bool IdentifyStream(std::FILE* stream, FileIdentity* identity) {
    struct stat st;
    if (stream == nullptr || fstat(fileno(stream), &st) != 0) return false;
    identity->device = static_cast<uint64_t>(st.st_dev);
    identity->inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool CloseStream(std::FILE* stream) { return stream != nullptr && std::fclose(stream) == 0; }

bool WriteStandardOutput(const char* text) { return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0; }

bool RemoveIfSame(const char* path, const FileIdentity& identity) {
    struct stat st;
    if (path == nullptr || lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (static_cast<uint64_t>(st.st_dev) != identity.device || static_cast<uint64_t>(st.st_ino) != identity.inode) {
        return false;
    }
    return unlink(path) == 0;
}

bool LockDescriptor(int fd, uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool LockOpenFile(std::FILE* file, uint32_t timeoutMs) { return LockDescriptor(fileno(file), timeoutMs); }

bool RemoveIfAbandoned(const char* path, uint32_t minAgeSeconds, Abandoned rule) {
    if (path == nullptr) return false;
    struct stat st, named;
    auto old = [&]() {
        const time_t now = std::time(nullptr);
        return now >= st.st_mtime && static_cast<uint64_t>(now - st.st_mtime) >= minAgeSeconds;
    };
    const int fd = OpenRetrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A file without permission bits does not open (unless for root):
        // its creator died before it gave the file its mode, or it is in
        // that instant still.
        return rule == Abandoned::kModeSet && errno == EACCES && lstat(path, &st) == 0 && S_ISREG(st.st_mode) &&
               st.st_uid == geteuid() && (st.st_mode & 07777) == 0 && old() && unlink(path) == 0;
    }
    bool removed = false;
    // A live owner keeps its file locked from the moment it made it (by
    // rule kModeSet, from before it gave the file its mode); the age covers
    // the instant between the creation and the lock. The status is read
    // again once the lock is held: it is then the one the owner left.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstat(fd, &st) == 0 && (old() || (rule == Abandoned::kModeSet && (st.st_mode & 07777) != 0)) &&
        lstat(path, &named) == 0 && SameFile(st, named)) {
        removed = unlink(path) == 0;
    }
    close(fd);
    return removed;
}

}  // namespace nlp::platform
