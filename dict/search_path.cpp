// Path resolution along the search path, module ruxspath (discovery.h): the
// export RuxSearchPath and DicLocateFile, which the open request uses to
// resolve and identify the name it is given. Both build their candidates in
// buffers of their own and never write over the caller's name.
#include <cstring>
#include <string>

#include "base/error.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/discovery.h"
#include "platform/platform.h"

namespace nlp {

namespace {

constexpr char kDirectorySeparator = '/';
constexpr char kListSeparator = ';';

// outSize must cover the terminating zero: a path of 9 characters needs 10. When it does not fit,
// out is left untouched.
bool CopyIfFits(const std::string& path, char* out, size_t outSize) {
    if (path.size() + 1 > outSize) return false;
    std::memmove(out, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

// A name holding a separator is tested as it stands, without the list; a bare name is joined to
// each element in turn until a file exists. out is written only with NLP_RC_OK.
uint16_t DicSearchPath(const char* pathList, const char* name, char* out, size_t outSize) {
    if (name == nullptr || out == nullptr) return NLP_RC_NULL_ARG;
    if (std::strchr(name, kDirectorySeparator) != nullptr) {
        if (!platform::FileExists(name)) return NLP_RC_NOT_ON_PATH;
        return CopyIfFits(name, out, outSize) ? NLP_RC_OK : NLP_RC_NOT_ON_PATH;
    }
    if (pathList == nullptr) return NLP_RC_NOT_ON_PATH;
    std::string candidate;
    const char* element = pathList;
    // Empty elements count: with the name x, the list a;;b gives the candidates a/x, /x and b/x,
    // and an empty list gives /x alone.
    for (;;) {
        const char* end = std::strchr(element, kListSeparator);
        size_t length = end != nullptr ? static_cast<size_t>(end - element) : std::strlen(element);
        candidate.assign(element, length);
        candidate += kDirectorySeparator;  // also after an element that ends with one
        candidate += name;
        // A candidate too long for out is passed over, and the search goes on with the next
        // element.
        if (candidate.size() + 1 <= outSize && platform::FileExists(candidate.c_str())) {
            CopyIfFits(candidate, out, outSize);
            return NLP_RC_OK;
        }
        if (end == nullptr) return NLP_RC_NOT_ON_PATH;  // after the last ';' the rest was an element too
        element = end + 1;
    }
}

// name need not end in a zero. fullPath is written only when DicIdentified accepts the status, and
// needs room for up to kMaxDictPath + 1 bytes.
uint16_t DicLocateFile(NlpSession& session, const char* name, size_t nameLength, char* fullPath,
                       DictIdentity* identity) {
    *identity = DictIdentity{};
    if (nameLength < 1 || nameLength > kMaxDictPath) return NLP_RC_BAD_NAME;
    char given[kMaxDictPath + 1];
    std::memcpy(given, name, nameLength);
    given[nameLength] = '\0';

    char found[kMaxDictPath + 1];
    int mode = 0;
    uint16_t status = DicSearchPath(session.searchPath, given, found, sizeof found);
    if (status == NLP_RC_NOT_ON_PATH) {
        char* extension = DicFindExtension(given);
        if (extension == nullptr) return NLP_RC_NOT_ON_PATH;
        const DictDefEntry* row = nullptr;
        // The first row with this extension decides, even if a later row repeats it with another
        // kind.
        for (const DictDefEntry& candidate : session.dictDefs) {
            if (candidate.extension != nullptr && std::strcmp(candidate.extension, extension + 1) == 0) {
                row = &candidate;
                break;
            }
        }
        if (row == nullptr || row->kind != kKindStw) return NLP_RC_NOT_ON_PATH;
        *extension = '\0';
        // extension points into given, so the cut leaves the stem to which the kKindDic extension
        // is added for a second search.
        if (!DicAppendExtension(given, sizeof given, kKindDic, session.dictDefs)) return NLP_RC_NOT_ON_PATH;
        mode = 1;
        status = DicSearchPath(session.searchPath, given, found, sizeof found);
    }
    if (status != NLP_RC_OK) return status;
    status = DicIdentifyFile(session, found, identity, mode);
    if (DicIdentified(status)) std::memcpy(fullPath, found, std::strlen(found) + 1);
    return status;
}

}  // namespace nlp

extern "C" NLP_API uint16_t RuxSearchPath(const char* pathList, const char* name, char* out, int outSize) {
    return nlp::GuardCall([&]() -> uint16_t {
        // Tested before the cast, since a negative int would become a huge size_t and pass the
        // size checks.
        if (outSize < 1) return NLP_RC_NOT_ON_PATH;
        return nlp::DicSearchPath(pathList, name, out, static_cast<size_t>(outSize));
    });
}
