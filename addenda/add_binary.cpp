// Creation, opening and closing of binary user dictionaries (add_slots.h):
// the temporary files, the binary open through a temporary copy (module
// qomza20a), the create request (module qomzcr0a) and the slot close
// (module qomzde0a), and the routes table through which the dictionary
// slots reach them (kDicUserDictRoutes). Called by the open and close
// requests (dict/), by NlpEntry's dispatch for code 11 and by session close.
//
// A binary user dictionary is never changed in place: the open copies it to
// a temporary file and opens the copy as its tree; every change goes to the
// copy; closing the dictionary drops the copy.
#include <cstring>
#include <string>
#include <vector>

#include "addenda/add_collate.h"
#include "addenda/add_slots.h"
#include "addenda/add_store.h"
#include "addenda/add_tree.h"
#include "base/error.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "platform/streams.h"

namespace nlp {

namespace {

constexpr ErrorSite kOpenStoreFailed{164, "qomza20a"};
constexpr ErrorSite kCreateStoreFailed{131, "qomzcr0a"};
constexpr ErrorSite kCloseStoreFailed{352, "qomzde0a"};

constexpr char kTempAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr uint32_t kTempAlphabetSize = 62;
constexpr uint32_t kTempNames = kTempAlphabetSize * kTempAlphabetSize * kTempAlphabetSize;  // 238328
constexpr int kTempAttempts = 100;
constexpr size_t kTempNameTail = 11;  // "/NLPxxx.tmp"
constexpr const char* kTempVariables[] = {"TMPDIR", "TMP", "TEMP"};
// A temporary file is kept locked by its owner for as long as it is open; a
// name met unlocked, of this user and unchanged for this long, is one a dead
// process left behind.
constexpr uint32_t kAbandonedAfterSeconds = 60;
constexpr uint32_t kTempLockWaitMs = 1000;

constexpr char kHereDirectory[] = "./";
constexpr uint16_t kSingleByteCodePage = 999;
constexpr uint16_t kLangSpanish = 6156;

bool UserOpenSucceeded(uint16_t status) {
    return status == NLP_RC_OK || status == NLP_RC_DUPLICATE || status == NLP_RC_PARTIAL;
}

// The temporary directory: the first of the variables that names a
// directory once its trailing slashes are cut (a lone '/' stays) and leaves
// room for the name behind it; else the system's temporary directory (the
// root directory is no place ordinary users may create files in).
void TempDirectory(char* directory) {
    for (const char* variable : kTempVariables) {
        char value[kAddTempNameSize];
        size_t length = platform::GetEnvironment(variable, value, sizeof value);
        if (length == 0 || length >= sizeof value) continue;
        while (length > 1 && value[length - 1] == '/') value[--length] = '\0';
        if (length + kTempNameTail >= kAddTempNameSize || !platform::IsDirectory(value)) continue;
        std::memcpy(directory, value, length + 1);
        return;
    }
    static_assert(sizeof P_tmpdir + kTempNameTail <= kAddTempNameSize);
    std::memcpy(directory, P_tmpdir, sizeof P_tmpdir);
}

uint16_t DoubleByteCodePage(uint16_t languageId) {
    switch (languageId) {
        case 4029: return 1380;
        case 4030: return 927;
        case 10564: return 301;
        case 11438: return 834;
        default: return 0;
    }
}

// Whether `name` is one AddMakeTempFile gives: "NLP", three characters of
// the alphabet, ".tmp".
bool IsTempName(const std::string& name) {
    constexpr size_t kLength = 10;
    if (name.size() != kLength || name.compare(0, 3, "NLP") != 0 || name.compare(6, 4, ".tmp") != 0) return false;
    for (size_t i = 3; i < 6; ++i) {
        if (std::memchr(kTempAlphabet, name[i], kTempAlphabetSize) == nullptr) return false;
    }
    return true;
}

// Removes the temporary files in `directory` that dead processes left.
void RemoveAbandonedTempFiles(const char* directory) {
    std::vector<std::string> names;
    if (platform::ListDirectory(directory, &names) != platform::ListResult::kListed) return;
    for (const std::string& name : names) {
        if (!IsTempName(name)) continue;
        platform::RemoveIfAbandoned((std::string(directory) + "/" + name).c_str(), kAbandonedAfterSeconds);
    }
}

}  // namespace

bool AddLockTempFile(std::FILE* file) { return platform::LockOpenFile(file, kTempLockWaitMs); }

uint16_t AddMakeTempFile(char name[kAddTempNameSize], std::FILE** file) {
    *file = nullptr;
    uint16_t status = NLP_RC_CREATE_FAILED;
    for (int attempt = 0; attempt < kTempAttempts && (status == NLP_RC_EXISTS || status == NLP_RC_CREATE_FAILED);
         ++attempt) {
        char directory[kAddTempNameSize];
        TempDirectory(directory);
        if (attempt == 0) RemoveAbandonedTempFiles(directory);
        // The first name nothing holds; a name taken between the look and
        // the create is passed over like one taken before, and a name that
        // a dead process left is cleared and taken.
        status = NLP_RC_CANNOT_OPEN;
        for (uint32_t c = 0; c < kTempNames; ++c) {
            // directory, '/', "NLP", three characters, ".tmp"; the directory
            // leaves room for the rest (TempDirectory).
            const size_t d = std::strlen(directory);
            std::memcpy(name, directory, d);
            std::memcpy(name + d, "/NLP", 4);
            name[d + 4] = kTempAlphabet[c % kTempAlphabetSize];
            name[d + 5] = kTempAlphabet[(c / kTempAlphabetSize) % kTempAlphabetSize];
            name[d + 6] = kTempAlphabet[(c / (kTempAlphabetSize * kTempAlphabetSize)) % kTempAlphabetSize];
            std::memcpy(name + d + 7, ".tmp", 5);
            platform::CreateResult result = platform::CreateResult::kFailed;
            *file = platform::CreateFileExclusive(name, &result);
            if (result == platform::CreateResult::kExists && platform::RemoveIfAbandoned(name, kAbandonedAfterSeconds)) {
                *file = platform::CreateFileExclusive(name, &result);
            }
            if (result == platform::CreateResult::kCreated) {
                if (AddLockTempFile(*file)) return NLP_RC_OK;
                // Someone else holds the lock of the file just made: it is
                // not this call's to use.
                platform::CloseStream(*file);
                *file = nullptr;
                status = NLP_RC_EXISTS;
                continue;
            }
            if (result == platform::CreateResult::kFailed) return NLP_RC_CANNOT_OPEN;
            status = NLP_RC_EXISTS;
        }
        if (status == NLP_RC_EXISTS) return NLP_RC_CANNOT_OPEN;  // every name is taken
    }
    return status;
}

uint16_t AddOpenBinary(NlpSession& session, const char* path, int slotIndex) {
    DictSlot& slot = session.dicts[slotIndex];
    uint16_t status = NLP_RC_OK;
    std::FILE* dictionary = DicOpenFile(path, 1, &status, 0);
    if (dictionary == nullptr) return status;

    // The copy is opened as the tree on the stream it was made with, never
    // by its name again, and stays locked while it is open.
    char tempName[kAddTempNameSize];
    std::FILE* temp = nullptr;
    status = AddMakeTempFile(tempName, &temp);
    if (status != NLP_RC_OK) {
        platform::CloseStream(dictionary);
        return status;
    }
    platform::FileIdentity copy;
    platform::IdentifyStream(temp, &copy);
    status = AddCopyFile(dictionary, temp);
    platform::CloseStream(dictionary);
    if (status != NLP_RC_OK) {
        platform::RemoveIfSame(tempName, copy);
        platform::CloseStream(temp);
        return status;
    }

    uint32_t id = 0;
    AddOpenInfo info{};
    const uint16_t code = AddOpenOnStream(session.userFiles, tempName, temp, 0, 0, &id, &info);
    switch (code) {
        case ADD_RC_OK: break;
        case ADD_RC_READ: case ADD_RC_OPEN: status = NLP_RC_CANNOT_OPEN; break;
        case ADD_RC_NO_MEMORY: status = NLP_RC_NO_MEMORY; break;
        default: status = ErrInternal(session, kOpenStoreFailed); break;
    }
    if (code == ADD_RC_OK) {
        if (AddendaFileNode* node = AddFindFileNode(nullptr, id, session.userFiles->first); node != nullptr) {
            AddAllowCacheGrowth(*node, kAddGrownCacheLimit);
        }
        status = DicNewUserDescriptor(&slot.descriptor, static_cast<uint8_t>(slot.kind),
                                      static_cast<uint8_t>(slot.flags & kSlotMarkerMask), kVersionUser,
                                      slot.languageIndex);
        if (status != NLP_RC_OK) {
            // The copy is unchanged: its node goes without a flush, so it
            // cannot stay behind in the list.
            if (AddendaFileNode* node = AddFindFileNode(nullptr, id, session.userFiles->first); node != nullptr) {
                platform::RemoveIfSame(tempName, copy);
                AddRemoveNode(session.userFiles, node);
            }
        }
    }
    if (status != NLP_RC_OK) {
        platform::RemoveIfSame(tempName, copy);  // the stream went with the failed open
        return status;
    }
    slot.openFileId = id;
    std::memcpy(slot.temporaryName, tempName, std::strlen(tempName) + 1);
    return NLP_RC_OK;
}

uint16_t AddCloseSlot(NlpSession& session, DictSlot& slot) {
    AddendaFileNode* open = session.userFiles != nullptr
                                ? AddFindFileNode(nullptr, slot.openFileId, session.userFiles->first)
                                : nullptr;
    // The copy's name goes while its file is still open and locked: no
    // other process can have taken the name meanwhile.
    if (open != nullptr && slot.temporaryName[0] != '\0') {
        platform::FileIdentity copy;
        if (platform::IdentifyStream(open->file, &copy)) platform::RemoveIfSame(slot.temporaryName, copy);
    }
    uint16_t code = AddCloseFile(session.userFiles, slot.openFileId);
    if (code == ADD_RC_READ || code == ADD_RC_WRITE) {
        // The copy goes anyway: its file leaves the list too.
        if (AddendaFileNode* node = session.userFiles != nullptr
                                        ? AddFindFileNode(nullptr, slot.openFileId, session.userFiles->first)
                                        : nullptr;
            node != nullptr) {
            AddRemoveNode(session.userFiles, node);
        }
    }
    uint16_t status = NLP_RC_OK;
    if (code != ADD_RC_OK && code != ADD_RC_READ && code != ADD_RC_WRITE) {
        status = ErrInternal(session, kCloseStoreFailed);
    }
    DicFreeUserDescriptor(slot.descriptor);
    slot.descriptor = nullptr;
    return status;
}

AddendaCreateParams AddLanguageParams(uint16_t kind, uint16_t languageId) {
    AddendaCreateParams params{};
    params.kind = kind;
    params.languageId = languageId;
    if (const uint16_t doubleByte = DoubleByteCodePage(languageId); doubleByte != 0) {
        params.codePage = doubleByte;  // no tables: identity weights
    } else {
        const AddCollation& collation = AddLanguageCollation(languageId);
        params.codePage = kSingleByteCodePage;
        params.weights = collation.weights;
        params.weightsLength = kAddWeightBytes;
        params.sequence = collation.sequence;
        params.sequenceLength = collation.sequenceLength;
        if (languageId == kLangSpanish) {
            params.rules = kAddSpanishRules;
            params.rulesLength = kAddSpanishRulesLength;
        }
    }
    return params;
}

uint16_t AddCreate(NlpSession& session, const char* name, uint8_t* output, uint32_t* used, uint32_t outputSize,
                   uint16_t languageId) {
    *used = 0;
    if (name == nullptr) return NLP_RC_BAD_NAME;
    const size_t length = strnlen(name, kMaxDictPath + 1);
    if (length == 0 || length > kMaxDictPath) return NLP_RC_BAD_NAME;
    // A bare name is created in the current directory and opened there too,
    // never along the search path, where another file of the name may lie.
    char path[kMaxDictPath + 1];
    const size_t prefix = std::strchr(name, '/') == nullptr ? sizeof kHereDirectory - 1 : 0;
    if (length + prefix > kMaxDictPath) return NLP_RC_BAD_NAME;
    std::memcpy(path, kHereDirectory, prefix);
    std::memcpy(path + prefix, name, length + 1);
    if (!DicAppendExtension(path, sizeof path, kKindAdb, session.dictDefs)) return NLP_RC_BAD_NAME;
    if (DicLanguageIndex(languageId) > kLanguageIndexCount - 1) return NLP_RC_NOT_SUPPORTED;

    const AddendaCreateParams params = AddLanguageParams(kKindAdb, languageId);
    uint32_t id = 0;
    const uint16_t code = AddCreateFile(session.userFiles, path, 0, 0, params, &id);
    switch (code) {
        case ADD_RC_OK: break;
        case ADD_RC_NO_MEMORY: return NLP_RC_NO_MEMORY;
        case ADD_RC_EXISTS: return NLP_RC_EXISTS;
        case ADD_RC_READ: case ADD_RC_WRITE: case ADD_RC_OPEN: return NLP_RC_CANNOT_OPEN;
        default: return ErrInternal(session, kCreateStoreFailed);
    }
    // Only the file this call made is ever removed again, never one that
    // another process put under the name since.
    platform::FileIdentity made;
    if (AddendaFileNode* node = AddFindFileNode(nullptr, id, session.userFiles->first); node != nullptr) {
        platform::IdentifyStream(node->file, &made);
    }
    if (AddCloseFile(session.userFiles, id) != ADD_RC_OK) {
        if (AddendaFileNode* node = AddFindFileNode(nullptr, id, session.userFiles->first); node != nullptr) {
            AddRemoveNode(session.userFiles, node);
        }
        platform::RemoveIfSame(path, made);
        return NLP_RC_CANNOT_OPEN;
    }
    const uint16_t status = DicOpenDictionary(output, outputSize, used, session.dicts, path, 0, session);
    // A file nobody can open is of no use to the caller: it goes again.
    if (!UserOpenSucceeded(status)) platform::RemoveIfSame(path, made);
    return status;
}

uint16_t AddServeCreateRequest(NlpSession& session, NlpRequest& request) {
    uint32_t used = 0;
    uint16_t status =
        AddCreate(session, request.fileName, request.output, &used, request.outputSize, request.languageId);
    request.outputUsed = used;
    return status;
}

// Text word lists are imported, binary ones opened, and both closed here.
const DicUserDictRoutes kDicUserDictRoutes{AddImportTextList, AddOpenBinary, AddCloseSlot};

}  // namespace nlp
