// Reading and writing open streams, and the new files that outlive the call
// that makes them, for the text export of compiled word lists: a file is
// created only where nothing of its name exists (never through a symbolic
// link), and a file that must go again is removed only while its name still
// names the file this process made.
#ifndef NLP_PLATFORM_STREAMS_H
#define NLP_PLATFORM_STREAMS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

namespace nlp::platform {

// Creates `path` only when nothing of that name exists (a symbolic link,
// dangling or not, counts as existing and is never followed), with the
// permissions of an ordinary new file (0666 less the process's umask), and
// opens it as a stream for writing. Answers null unless kCreated.
std::FILE* CreateNewFile(const char* path, CreateResult* result);

// The size of the file behind an open stream, or -1 when it cannot be told.
long long StreamSize(std::FILE* stream);

// Reads up to `size` bytes at byte `offset` of the stream; answers how many
// were read (fewer at the end of the file or on an error).
size_t ReadAt(std::FILE* stream, uint64_t offset, void* buffer, size_t size);

// Writes `size` bytes at the stream's position; false when not all of them
// could be written.
bool WriteAll(std::FILE* stream, const void* bytes, size_t size);

// Which file an open stream is: its device and inode.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};
bool IdentifyStream(std::FILE* stream, FileIdentity* identity);

// Closes a stream; false when its last bytes could not be written or the
// close failed.
bool CloseStream(std::FILE* stream);

// Removes `path` when it still names the file `identity` (not a link to it,
// not a file put there since); answers whether it did.
bool RemoveIfSame(const char* path, const FileIdentity& identity);

}  // namespace nlp::platform

#endif  // NLP_PLATFORM_STREAMS_H
