// Dictionary discovery along the search path, module ruxspath: the export
// NlpFindDicts and DicScanDirectory (discovery.h). For every directory of
// the session's search path and every dictionary-definition row, the files
// with the row's extension are listed (directory mode: the directory once);
// in file mode each is identified and kept when its kind and version are
// the row's.
//
// Output records, byte-packed, one after the other:
//   file mode (NlpFoundDict): u8 kind, u8 marker, u8 version, u16 language
//     id (little-endian), the full path with its NUL; length = path + 6.
//     The records of one directory and row stand in ascending byte order
//     of their paths.
//   directory mode: the directory with its trailing '/' and a ';'; the last
//     record is followed by a NUL that the bytes used do not count.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/discovery.h"
#include "platform/platform.h"

namespace nlp {

namespace {

constexpr ErrorSite kNoSearchPath{412, "ruxspath"};
constexpr ErrorSite kListingFailed{537, "ruxspath"};

constexpr char kDirectorySeparator = '/';
constexpr char kListSeparator = ';';
constexpr size_t kFoundRecordHead = 5;  // kind, marker, version, language id
constexpr uint8_t kModeDirectories = 1;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `name` ends in '.' + extension, ASCII case ignored.
bool HasExtension(const std::string& name, const char* extension) {
    const size_t length = std::strlen(extension);
    if (name.size() < length + 1) return false;
    const size_t dot = name.size() - length - 1;
    if (name[dot] != '.') return false;
    for (size_t i = 0; i < length; ++i) {
        if (AsciiLower(name[dot + 1 + i]) != AsciiLower(extension[i])) return false;
    }
    return true;
}

// Appends `bytes` when they fit with room to spare (used + length must stay
// below the size); else the output is full.
bool Append(uint8_t* out, uint32_t outSize, uint32_t* used, const uint8_t* bytes, size_t length) {
    if (*used + length >= outSize) return false;
    std::memcpy(out + *used, bytes, length);
    *used += static_cast<uint32_t>(length);
    return true;
}

uint16_t MapListing(NlpSession& session, platform::ListResult result) {
    switch (result) {
        case platform::ListResult::kListed:
        case platform::ListResult::kNotFound: return NLP_RC_OK;
        case platform::ListResult::kDeviceError: return NLP_RC_IO_ERROR;
        case platform::ListResult::kBadArgument: return NLP_RC_NULL_ARG;
        case platform::ListResult::kFailed: break;
    }
    return ErrInternal(session, kListingFailed);
}

}  // namespace

uint16_t DicScanDirectory(NlpSession& session, const char* directory, const char* extension, uint8_t mode,
                          uint16_t kind, uint16_t version, uint8_t* out, uint32_t outSize, uint32_t* used,
                          uint32_t* count) {
    std::vector<std::string> names;
    platform::ListResult listing = platform::ListResult::kFailed;
    try {
        listing = platform::ListDirectory(directory, &names);
    } catch (const std::bad_alloc&) {
        listing = platform::ListResult::kFailed;
    }
    if (listing != platform::ListResult::kListed) return MapListing(session, listing);

    const size_t directoryLength = std::strlen(directory);
    for (const std::string& name : names) {  // in byte order, so the records are too
        if (!HasExtension(name, extension)) continue;
        if (mode == kModeDirectories) {
            std::string record = std::string(directory) + kListSeparator;
            if (!Append(out, outSize, used, reinterpret_cast<const uint8_t*>(record.data()), record.size())) {
                *count = 0;
                return NLP_RC_BUFFER_TOO_SMALL;
            }
            out[*used] = 0;
            ++*count;
            return NLP_RC_OK;
        }
        if (directoryLength + name.size() > kMaxDictPath) continue;  // cannot be opened into a slot either
        char path[kMaxDictPath + 1];
        std::memcpy(path, directory, directoryLength);
        std::memcpy(path + directoryLength, name.c_str(), name.size() + 1);
        DictIdentity identity;
        // A name found in the listing may be anything another user put
        // there: a FIFO, a device or a link is skipped, never waited on.
        if (!DicIdentified(DicIdentifyFile(session, path, &identity, 0, true))) continue;
        if (identity.kind != kind || identity.version != version) continue;
        const size_t pathLength = std::strlen(path);
        uint8_t head[kFoundRecordHead] = {identity.kind, identity.marker, identity.version};
        put16le(head + 3, identity.languageId);
        if (*used + kFoundRecordHead + pathLength + 1 >= outSize) {
            *count = 0;
            return NLP_RC_BUFFER_TOO_SMALL;
        }
        Append(out, outSize, used, head, sizeof head);
        Append(out, outSize, used, reinterpret_cast<const uint8_t*>(path), pathLength + 1);
        ++*count;
    }
    return NLP_RC_OK;
}

}  // namespace nlp

extern "C" NLP_API uint16_t NlpFindDicts(uint16_t handle, uint8_t mode, void* out, uint16_t outSize,
                                         uint32_t* bytesUsed, uint32_t* count) {
    using namespace nlp;
    return GuardCall([&]() -> uint16_t {
        if (bytesUsed != nullptr) *bytesUsed = 0;
        if (count != nullptr) *count = 0;
        NlpSession* session = SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        if (out == nullptr) return NLP_RC_NO_OUTPUT;
        if (bytesUsed == nullptr || count == nullptr) return NLP_RC_NULL_ARG;
        if (session->searchPath == nullptr) return ErrInternal(*session, kNoSearchPath);

        char* work = static_cast<char*>(MemAlloc(std::strlen(session->searchPath) + 2));
        if (work == nullptr) return NLP_RC_NO_MEMORY;
        std::strcpy(work, session->searchPath);
        size_t length = std::strlen(work);
        if (length == 0 || work[length - 1] != kListSeparator) {
            work[length] = kListSeparator;
            work[length + 1] = '\0';
        }

        uint16_t status = NLP_RC_OK;
        try {
            std::string directory;
            for (char* element = work; status == NLP_RC_OK && *element != '\0';) {
                char* end = std::strchr(element, kListSeparator);
                directory.assign(element, static_cast<size_t>(end - element));
                if (directory.empty() || directory.back() != kDirectorySeparator) directory += kDirectorySeparator;
                const uint32_t before = *count;
                for (const DictDefEntry& row : session->dictDefs) {
                    if (status != NLP_RC_OK) break;
                    if (mode == kModeDirectories && *count != before) break;
                    if (row.extension == nullptr) continue;
                    status = DicScanDirectory(*session, directory.c_str(), row.extension, mode, row.kind,
                                              row.version, static_cast<uint8_t*>(out), outSize, bytesUsed, count);
                }
                element = end + 1;
            }
        } catch (...) {
            MemFree(work);
            throw;
        }
        MemFree(work);
        return status;
    });
}
