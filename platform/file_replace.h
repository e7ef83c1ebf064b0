// Replacing a file whole, so that a crash, a kill or a full disk at any
// moment leaves either the old file or the complete new one: the new
// content goes to a file created exclusively beside the target
// (".NAME.NLPxxxxxx" for the target NAME), is flushed and synced, takes the
// target's mode and is renamed over the target, and the directory is
// synced. A writer that is killed leaves its new file behind; the next
// replacement of the same target removes it. Also the whole-file read the
// text-list import uses. Part of the platform layer (platform.h); the
// user-dictionary save and import call it.
//
// Every write, sync, close, rename and removal counts as one operation for
// the tests' fault hook (NLP_TEST_HOOKS), which makes one chosen operation
// fail as a full disk or a dying device would.
#ifndef NLP_PLATFORM_FILE_REPLACE_H
#define NLP_PLATFORM_FILE_REPLACE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/streams.h"

namespace nlp::platform {

// A new file beside the target that replaces it when committed.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();  // removes the file unless committed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the new file in the directory of `target`, exclusively,
    // never following a link: readable and writable by this user only while
    // it is written, and locked from its creation until it has replaced the
    // target or gone (streams.h, CreateLockedFile). First removes the new
    // files of earlier replacements of the same target that died part-way:
    // those of this user that no live writer keeps locked. False when it
    // cannot be made.
    bool Create(const char* target);

    // Buffers `length` bytes; a full buffer is written out. False once a
    // write failed.
    bool Write(const void* data, size_t length);

    // Writes what is buffered, syncs the file, gives it the target's mode
    // (or, for a target that does not exist, the mode a new file gets),
    // closes it, renames it over the target and syncs the directory. False
    // when any step failed; up to the rename the target is as it was and
    // the new file is gone, after it the target is the new file.
    bool Commit();

    // Removes the new file (without touching the target).
    void Discard();

    bool renamed() const { return renamed_; }

private:
    bool Flush();
    bool StillOurs() const;  // the new file's name still names it
    std::string target_;
    std::string name_;
    FileIdentity identity_;  // the new file, so that only it is ever renamed or removed
    int fd_ = -1;
    bool failed_ = false;
    bool renamed_ = false;
    std::vector<uint8_t> buffer_;
};

// Reads the whole file `path` into `bytes`. False when it does not open or
// a read fails.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes);

// Opens `path` for reading (a descriptor, or -1) and reads from it: *got
// bytes, 0 at the end; false on a read error. CloseReader closes it.
int OpenReader(const char* path);
bool ReadSome(int fd, void* buffer, size_t capacity, size_t* got);
void CloseReader(int fd);

#ifdef NLP_TEST_HOOKS
// Makes the `k`-th counted file operation from now (0 = the very next)
// fail; a negative `k` disarms. For tests. FileOperationsForTest counts the
// operations since the last arming.
void FailFileOperationForTest(int k);
int FileOperationsForTest();

// Leaves out the syncs (of files and directories), which only a crash of
// the machine can tell from a finished save: a fuzz target saves thousands
// of times a second.
void SkipSyncForTest(bool skip);
#endif

}  // namespace nlp::platform

#endif  // NLP_PLATFORM_FILE_REPLACE_H
