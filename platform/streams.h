// Opening, reading, writing, seeking, flushing, syncing and closing the
// files the library works on (compiled dictionaries, their text exports,
// user dictionaries and their temporary copies), file identities, the locks
// that keep live temporary files apart from abandoned ones, and new files
// that outlive the call that makes them: a file is created only where
// nothing of its name exists (never through a symbolic link), and a file
// that must go again is removed only while its name still names the file
// this process made.
#ifndef NLP_PLATFORM_STREAMS_H
#define NLP_PLATFORM_STREAMS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace nlp::platform {

// ---- Opening ----------------------------------------------------------------

// Opens the regular file `path` as a binary stream, for reading ("rb") or
// for reading and writing ("r+b"). The open never waits: a FIFO, a device,
// a directory or a socket answers null, as a missing file does. A symbolic
// link is followed only with `followLinks` (a name the caller gave); names
// found in a directory listing are opened without following.
std::FILE* OpenRegularFile(const char* path, bool readOnly, bool followLinks);

// Creates or truncates `path` for reading and writing ("w+b") without
// following a symbolic link of that name; mode 0666 less the umask.
std::FILE* CreateOrTruncateNoFollow(const char* path);

// Creates `path` only when nothing of that name exists (a symbolic link,
// dangling or not, counts as existing and is never followed), with the
// permissions of an ordinary new file (0666 less the process's umask), and
// opens it as a stream for writing. Answers null unless kCreated.
std::FILE* CreateNewFile(const char* path, CreateResult* result);

// ---- Reading and writing ------------------------------------------------------

// Reads up to `n` bytes at the stream's position; answers the number read.
// *failed (when given) tells a read error from the end of the file.
size_t ReadFile(std::FILE* file, void* buffer, size_t n, bool* failed = nullptr);
// Reads one byte: 0..255, or -1 at the end of the file or on an error
// (*failed tells which).
int ReadByte(std::FILE* file, bool* failed);
// Reads up to `size` bytes at byte `offset` of the stream; answers how many
// were read (fewer at the end of the file or on an error).
size_t ReadAt(std::FILE* stream, uint64_t offset, void* buffer, size_t size);
// Writes `size` bytes at the stream's position; false when not all of them
// could be written.
bool WriteAll(std::FILE* stream, const void* bytes, size_t size);
// Moves to byte `offset` from the start.
bool SeekFile(std::FILE* file, uint64_t offset);
// The size of the file behind an open stream, or -1 when it cannot be told.
long long StreamSize(std::FILE* stream);
// Writes the stream's buffer to the file.
bool FlushFile(std::FILE* file);
// Flushes and makes the file's contents durable (fsync).
bool SyncFile(std::FILE* file);
// Closes a stream; false when its last bytes could not be written or the
// close failed.
bool CloseStream(std::FILE* stream);
// Writes `text` to standard output and flushes it (the Hebrew speller's
// one diagnostic line).
bool WriteStandardOutput(const char* text);

// ---- Identities, removal and locks ---------------------------------------------

// Which file an open stream is: its device and inode.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};
bool IdentifyStream(std::FILE* stream, FileIdentity* identity);

// Removes `path` when it still names the file `identity` (not a link to it,
// not a file put there since); answers whether it did.
bool RemoveIfSame(const char* path, const FileIdentity& identity);

// Takes an exclusive lock on the open file, held until the stream closes;
// tries for up to `timeoutMs`. Live temporary files are kept locked so that
// abandoned ones can be told apart (RemoveIfAbandoned).
bool LockOpenFile(std::FILE* file, uint32_t timeoutMs);
// The same on a descriptor that the platform layer opened itself.
bool LockDescriptor(int fd, uint32_t timeoutMs);

// How a file that nobody keeps locked is told from one whose creator has
// not locked it yet.
enum class Abandoned {
    kUnchanged,  // it has not changed for the given time
    // Its creator made it without permission bits and gives it some only
    // once it holds the lock: a file with permission bits is abandoned at
    // once, one without after the given time.
    kModeSet,
};

// Removes `path` when it is a regular file of this user that no live
// process keeps locked and that `rule` says is abandoned (`minAgeSeconds`):
// the temporary file of a process that died. Links, other users' files and
// files in use stay. Answers true when it removed the file.
bool RemoveIfAbandoned(const char* path, uint32_t minAgeSeconds, Abandoned rule = Abandoned::kUnchanged);

// Creates `path` only when nothing of that name exists, never following a
// symbolic link, readable and writable by this user only, and locked (as
// LockOpenFile, trying for up to `timeoutMs`) from the moment it has its
// name: where the system can make files without a name it is made so,
// locked and then linked under `path`; else it is made under `path`
// without permission bits, locked, and given them, so that the rule
// kModeSet of RemoveIfAbandoned never takes it from a live creator either
// way. Answers the descriptor, or -1 with *result telling why (kExists: the
// name is taken; kFailed: it cannot be made or locked, and nothing of it
// stays).
int CreateLockedFile(const char* path, uint32_t timeoutMs, CreateResult* result);

// ---- New files, moved into place whole -------------------------------------------

// A new file being written beside its final name. Until Place it has no
// name (or a hidden temporary one in the same directory), so a process that
// dies while writing it leaves nothing under the final name.
class NewFile {
public:
    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates the file for `path`, open for reading and writing, mode 0666
    // less the umask. kExists when something holds the name already that a
    // new file may not replace (anything but an empty regular file: a link,
    // a directory, a file with content); kFailed when it cannot be made. The
    // stream (stream()) is the caller's from here on, whatever comes later.
    CreateResult Create(const char* path);

    // Writes the stream out, makes it durable and links it under its name:
    // kCreated; kExists when the name was taken meanwhile (only an empty
    // regular file is replaced, and only by one creator); kFailed on an
    // input/output error. The stream stays open and names the placed file.
    CreateResult Place();

    std::FILE* stream() const { return stream_; }

private:
    void DropTemporary();

    std::FILE* stream_ = nullptr;
    int dir_ = -1;            // the directory of the final name
    std::string base_;        // the final name in that directory
    std::string temporary_;   // a hidden name in the directory, or empty while the file has none
};

#ifdef NLP_TEST_HOOKS
// Makes NewFile and CreateLockedFile make their files under a name even
// where the system can make files without one (false restores the
// default). For tests of both roads.
void SetNamedNewFilesForTest(bool named);
#endif

}  // namespace nlp::platform

#endif  // NLP_PLATFORM_STREAMS_H
