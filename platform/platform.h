// The platform layer: the few operating-system services the engine needs,
// behind one small interface so that nothing else in the library calls the
// system directly.
//
//  - Named mutexes shared by every process that loads the library. Session
//    open is serialised by one; dictionary loading takes one per file. They
//    are cross-process locks with a time-out, exclude the threads of one
//    process from each other too, and are never left held by an owner that
//    dies: the next waiter obtains the lock.
//  - Environment lookup with the contract the session open expects.
//  - File status and directory listing for dictionary discovery, and the
//    exclusive creation of temporary files.
//  - Large blocks for file images read whole, on large pages.
//  - Every open, read, write, seek, flush, sync, close and removal of the
//    files the library works on, and new files moved into place whole: in
//    platform/streams.h.
#ifndef NLP_PLATFORM_PLATFORM_H
#define NLP_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace nlp::platform {

// Outcome of waiting for a named mutex.
enum class WaitResult {
    kObtained,  // the caller now holds the lock
    kTimedOut,  // the time-out passed; the caller does not hold the lock
    kFailed,    // the wait itself failed (the caller does not hold the lock)
};

// One opened named mutex. Creating it does not take it. The destructor
// releases the lock if this object holds it and closes the handle.
//
// Ownership belongs to the object, not to the calling thread: threads that
// must exclude each other each create their own object (two objects of the
// same name exclude each other as two processes do), and one object is used
// by one thread at a time. The lock is not counted: Wait on an object that
// already holds it answers kObtained at once, and one Release frees it.
// Mutexes are shared by the processes of one user; the lock files live in a
// directory private to that user: "nlp-locks" in the user's runtime
// directory (XDG_RUNTIME_DIR) when it names a private directory of this
// user, else /tmp/nlp-locks-<uid>, made with mode 0700 and used only while
// it is a real directory of this user closed to group and others. A lock
// file lives while its lock is held or waited for, so the directory holds
// no more files than locks in use (and those of owners that died holding
// them, until their names are locked again).
class NamedMutex {
public:
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates (or opens) the mutex called `name`. Any byte string is a valid
    // name; it never names a path. Answers null when the mutex cannot be
    // created: the lock directory or file cannot be made, or the directory
    // is not private to this user (then *unsafeDirectory, when given, is
    // set: something else holds the directory's name). Throws std::bad_alloc
    // when memory runs out.
    static std::unique_ptr<NamedMutex> Create(const std::string& name, bool* unsafeDirectory = nullptr);

    // Waits up to `timeoutMs` milliseconds (0 = try once) for the lock.
    WaitResult Wait(uint32_t timeoutMs);

    // Releases the lock if held; answers false when it was not held.
    bool Release();

    bool held() const { return held_; }

private:
    NamedMutex(int directory, int fd, std::string file) : dir_(directory), fd_(fd), file_(std::move(file)) {}
    int dir_ = 0;       // the lock directory
    int fd_ = 0;        // the lock file, as opened last
    std::string file_;  // its name in the directory
    bool held_ = false;
};

#ifdef NLP_TEST_HOOKS
// Multiplies every time-out given to NamedMutex::Wait by `percent` / 100
// (100 restores real time). Tests use it so that a 5000 ms wait lasts a
// fraction of a second.
void SetWaitScaleForTest(uint32_t percent);

// Makes the default lock directory's fallback lie in `path` instead of the
// system's temporary directory (null restores it). Tests use it to give the
// fallback's name away.
void SetSharedTempDirectoryForTest(const char* path);

// Makes NamedMutex::Create keep its lock files in the directory `path`
// (null restores the per-user default). The directory is made and checked as
// the default one is: it must be a directory, not a symbolic link, owned by
// this user and closed to group and others. Tests use it to work in a fresh
// directory.
void SetLockDirectoryForTest(const char* path);
#endif

// Reads the environment variable `name` into `buffer` of `capacity` bytes,
// NUL-terminated. Answers the value's length when it fits (length <
// capacity); the size needed, NUL included, when it does not fit (the buffer
// is then left as an empty string); 0 when the variable is not set (the
// buffer is then empty too). An empty value answers 0 like an unset one when
// the NUL fits. A null `buffer` is taken as capacity 0.
size_t GetEnvironment(const char* name, char* buffer, size_t capacity);

// True when a file status query on `path` succeeds (a file or directory of
// that name exists).
bool FileExists(const char* path);

// True when `path` names a directory (symbolic links followed).
bool IsDirectory(const char* path);

// The size in bytes of the file `path`, or -1 when there is none.
long long FileSize(const char* path);

// Outcome of creating a file exclusively.
enum class CreateResult {
    kCreated,  // a new, empty file; the stream is open for reading and writing
    kExists,   // something of that name exists (a symbolic link included)
    kFailed,   // it cannot be made
};

// Creates `path` only when nothing of that name exists, never following a
// symbolic link, readable and writable by this user only, and opens it as a
// binary stream ("w+b"). Answers null unless kCreated.
std::FILE* CreateFileExclusive(const char* path, CreateResult* result);

// Opens the existing file `path` as a binary stream for reading ("rb") or
// for reading and writing ("r+b"), never following a symbolic link: a link
// of that name answers null like a missing file, and so does anything but a
// regular file.
std::FILE* OpenFileNoFollow(const char* path, bool readOnly);

// Outcome of listing a directory, in the classes dictionary discovery tells
// apart.
enum class ListResult {
    kListed,       // the names are in the list (possibly none)
    kNotFound,     // the directory does not exist, is not one, or may not be read
    kDeviceError,  // an input/output error, or no descriptor left to open it with
    kBadArgument,  // the name is not a valid path
    kFailed,       // any other failure
};

// Lists the names of the entries of `directory` ("." and ".." left out), in
// byte order. Answers how the listing went; `names` is empty unless kListed.
ListResult ListDirectory(const std::string& directory, std::vector<std::string>* names);

// A block of `size` bytes for a file image read whole, freed with
// std::free. From 2 MB up it is aligned to the system's large pages and
// rounded up to whole ones, and the system is asked to back the large pages
// the block fills (and its last one when the block fills at least half of
// it) with them where it offers them (Linux's transparent huge pages), so
// that reading and walking it costs far fewer page faults and address
// translations; the rest stays on small pages. Smaller blocks are plain
// heap blocks. Null when memory runs out.
void* AllocateLargeBlock(size_t size);

}  // namespace nlp::platform

#endif  // NLP_PLATFORM_PLATFORM_H
