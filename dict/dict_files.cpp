// The small file helpers that the dictionary and user-dictionary code share
// (dictionary.h): opening a file for reading or creating it (through the
// platform layer), finding and appending a name's extension, and the
// descriptor of user-dictionary slots.
#include <cstring>

#include "base/memory.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "dict/lookup_index.h"
#include "platform/streams.h"

namespace nlp {

std::FILE* DicOpenFile(const char* name, int binary, uint16_t* status, int create, bool listed) {
    (void)binary;  // text and binary streams are one here
    if (create == 1) {
        platform::CreateResult result = platform::CreateResult::kFailed;
        std::FILE* created = platform::CreateFileExclusive(name, &result);
        *status = result == platform::CreateResult::kCreated ? NLP_RC_OK
                  : result == platform::CreateResult::kExists ? NLP_RC_EXISTS
                                                               : NLP_RC_CANNOT_OPEN;
        return created;
    }
    std::FILE* file = platform::OpenRegularFile(name, true, !listed);
    if (create == 0) *status = file != nullptr ? NLP_RC_OK : NLP_RC_CANNOT_OPEN;
    return file;
}

char* DicFindExtension(char* name) {
    size_t length = std::strlen(name);
    for (size_t i = length; i-- > 0;) {
        if (name[i] == '/') return nullptr;
        if (name[i] != '.') continue;
        if (i + 1 == length) {
            name[i] = '\0';  // a trailing dot is cut off and counts as no extension
            return nullptr;
        }
        return name + i;
    }
    return nullptr;
}

bool DicAppendExtension(char* name, size_t capacity, uint16_t kind, const DictDefEntry rows[kDictDefRows]) {
    char probe[kMaxDictPath + 1];
    size_t length = std::strlen(name);
    if (length >= sizeof probe) return false;
    std::memcpy(probe, name, length + 1);
    if (DicFindExtension(probe) != nullptr) return true;  // it has one already
    length = std::strlen(probe);  // without a trailing dot

    const char* extension = "";
    for (int row = 0; row < kDictDefRows; ++row) {
        if (rows[row].kind == kind) {
            extension = rows[row].extension != nullptr ? rows[row].extension : "";
            break;
        }
    }
    const size_t extensionLength = std::strlen(extension);
    if (length + 1 + extensionLength + 1 > capacity) return false;
    std::memcpy(name, probe, length);
    name[length] = '.';
    std::memcpy(name + length + 1, extension, extensionLength + 1);
    return true;
}

uint16_t DicNewUserDescriptor(DictDescriptor** out, uint8_t kind, uint8_t marker, uint8_t version,
                              uint8_t languageIndex) {
    *out = nullptr;
    auto* descriptor = static_cast<DictDescriptor*>(MemCalloc(1, sizeof(DictDescriptor)));
    auto* header = static_cast<uint8_t*>(MemCalloc(1, kDictHeaderSize));
    if (descriptor == nullptr || header == nullptr) {
        MemFree(descriptor);
        MemFree(header);
        return NLP_RC_NO_MEMORY;
    }
    header[hdr::kKind] = kind;
    header[hdr::kMarker] = marker;
    header[hdr::kVersion] = version;
    header[hdr::kLanguageIndex] = languageIndex;
    descriptor->header = header;
    descriptor->extent = kDictHeaderSize;
    *out = descriptor;
    return NLP_RC_OK;
}

void DicFreeUserDescriptor(DictDescriptor* descriptor) {
    if (descriptor == nullptr) return;
    DicFreeExactIndex(descriptor);
    MemFree(descriptor->header);
    MemFree(descriptor);
}

}  // namespace nlp
