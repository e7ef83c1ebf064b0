// File status and directory listing of the platform layer (platform.h), for
// the search path (RuxSearchPath) and dictionary discovery (NlpFindDicts),
// which matches the names itself.
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include <dirent.h>
#include <sys/stat.h>

namespace nlp::platform {

namespace {

// Several errno values share one answer: a missing path and one without permission (EACCES) both
// give kNotFound, while an unlisted code such as ENOMEM gives kFailed.
ListResult Classify(int error) {
    switch (error) {
        case ENOENT: case ENOTDIR: case EACCES: case EPERM: case ENAMETOOLONG: case ELOOP:
            return ListResult::kNotFound;
        case EIO: case ENXIO: case ENODEV: case EMFILE: case ENFILE:
            return ListResult::kDeviceError;
        case EINVAL: case EFAULT:
            return ListResult::kBadArgument;
        default:
            return ListResult::kFailed;
    }
}

}  // namespace

// stat follows symbolic links, so a dangling link counts as absent, and a directory counts as
// existing.
bool FileExists(const char* path) {
    struct stat st;
    return path != nullptr && stat(path, &st) == 0;
}

ListResult ListDirectory(const std::string& directory, std::vector<std::string>* names) {
    names->clear();
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return Classify(errno);
    ListResult result = ListResult::kListed;
    try {
        for (;;) {
            // readdir returns null both at the end and on an error; only errno, cleared before
            // each call, tells them apart.
            errno = 0;
            const dirent* entry = readdir(dir);
            if (entry == nullptr) {
                if (errno != 0) result = Classify(errno);
                break;
            }
            std::string name(entry->d_name);
            if (name == "." || name == "..") continue;
            names->push_back(std::move(name));
        }
        // readdir promises no order; sorting by bytes makes the listing repeatable, with "B"
        // before "a".
        std::sort(names->begin(), names->end());
    } catch (const std::bad_alloc&) {
        // Caught here so that closedir below still runs.
        result = ListResult::kFailed;
    }
    closedir(dir);
    // A listing that broke off midway is dropped, never returned in part.
    if (result != ListResult::kListed) names->clear();
    return result;
}

}  // namespace nlp::platform
