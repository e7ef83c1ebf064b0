// Streams and new files of the platform layer (streams.h), for the text
// export of compiled word lists.
#include "platform/streams.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nlp::platform {

std::FILE* CreateNewFile(const char* path, CreateResult* result) {
    constexpr mode_t kOrdinaryFile = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOrdinaryFile);
    if (fd < 0) {
        *result = errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "w");
    if (stream == nullptr) {
        close(fd);
        unlink(path);
        *result = CreateResult::kFailed;
        return nullptr;
    }
    *result = CreateResult::kCreated;
    return stream;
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

bool RemoveIfSame(const char* path, const FileIdentity& identity) {
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (static_cast<uint64_t>(st.st_dev) != identity.device || static_cast<uint64_t>(st.st_ino) != identity.inode) {
        return false;
    }
    return unlink(path) == 0;
}

}  // namespace nlp::platform
