// File status and exclusive creation of the platform layer (platform.h), for
// the search path and the temporary files of user dictionaries.
#include "platform/platform.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nlp::platform {

bool IsDirectory(const char* path) {
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

long long FileSize(const char* path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

std::FILE* CreateFileExclusive(const char* path, CreateResult* result) {
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *result = errno == EEXIST ? CreateResult::kExists : CreateResult::kFailed;
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "w+b");
    if (stream == nullptr) {
        close(fd);
        unlink(path);
        *result = CreateResult::kFailed;
        return nullptr;
    }
    *result = CreateResult::kCreated;
    return stream;
}

}  // namespace nlp::platform
