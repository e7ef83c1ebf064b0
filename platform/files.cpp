// File status of the platform layer (platform.h), for the search path and
// the temporary files of user dictionaries.
#include "platform/platform.h"

#include <sys/stat.h>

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

}  // namespace nlp::platform
