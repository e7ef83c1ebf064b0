// The session's dictionary slots (dictionary.h): the workers of
// NLP_FN_OPEN_DICT (resolve, identify, open into the first free slot, write
// the open record) and NLP_FN_CLOSE_DICT (module qomzde0a), the companion
// definition file of English main dictionaries, and the close that session
// close runs for every open slot. Called by NlpEntry's dispatch and by
// session close.
#include <cstring>

#include "base/bytes.h"
#include "base/error.h"
#include "base/languages.h"
#include "base/memory.h"
#include "base/session.h"
#include "dict/dict_format.h"
#include "dict/dict_load.h"
#include "dict/dictionary.h"
#include "dict/discovery.h"

namespace nlp {

namespace {

constexpr ErrorSite kCloseUnknownKind{318, "qomzde0a"};

constexpr char kCompanionExtension[] = "def";  // DicDefFileExt
constexpr size_t kSection3CompanionBytes = 6;   // section 3 bytes 2..5 all zero: a companion may exist

#ifdef NLP_TEST_HOOKS
DicUserDictRoutes g_userRoutes = kDicUserDictRoutes;
#else
const DicUserDictRoutes& g_userRoutes = kDicUserDictRoutes;
#endif

bool IsCompiledKind(uint32_t kind) { return kind == kKindDic || kind == kKindMed || kind == kKindLeg; }
bool IsTextListKind(uint32_t kind) { return kind == kKindAdd || kind == kKindStw || kind == kKindAbr; }
bool IsBinaryUserKind(uint32_t kind) { return kind == kKindAdb || kind == kKindStb || kind == kKindAbb; }

bool UserOpenSucceeded(uint16_t status) {
    return status == NLP_RC_OK || status == NLP_RC_DUPLICATE || status == NLP_RC_PARTIAL;
}

// A compiled English main dictionary of version 23 whose section 3 leaves
// bytes 2..5 zero has a companion definition file.
bool WantsCompanion(const DictSlot& slot) {
    if (slot.kind != kKindDic || slot.version != kVersionLast || !LangIsEnglish(slot.languageId)) return false;
    const DictDescriptor* d = slot.descriptor;
    if (d == nullptr || d->section3 == nullptr) return false;
    const size_t available = d->extent - static_cast<size_t>(d->section3 - d->header);
    if (available < kSection3CompanionBytes) return false;
    for (size_t i = 2; i < kSection3CompanionBytes; ++i) {
        if (d->section3[i] != 0) return false;
    }
    return true;
}

// The main dictionary's path with "def" after its last '.' (appended with a
// '.' when the file name has none). False when it would not fit.
bool CompanionPath(const char* path, char* out) {
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(path, '.');
    size_t keep = (dot != nullptr && (slash == nullptr || dot > slash)) ? static_cast<size_t>(dot - path)
                                                                          : std::strlen(path);
    if (keep + 1 + sizeof kCompanionExtension > kMaxDictPath + 1) return false;
    std::memcpy(out, path, keep);
    out[keep] = '.';
    std::memcpy(out + keep + 1, kCompanionExtension, sizeof kCompanionExtension);
    return true;
}

void WriteOpenRecord(uint8_t* output, int slotIndex, const DictSlot& slot, const DictIdentity& identity) {
    output[0] = static_cast<uint8_t>(slotIndex + 1);
    output[1] = identity.kind;
    output[2] = identity.marker;
    output[3] = identity.version;
    put16le(output + 4, identity.languageId);
    putPtr(output + kOpenRecordPath, reinterpret_cast<uintptr_t>(slot.name));
}

uint16_t OpenIntoSlot(DictSlot& slot, int slotIndex, const DictIdentity& identity, uint8_t ruleFlag,
                      NlpSession& session) {
    switch (slot.kind) {
        case kKindDic:
        case kKindMed:
        case kKindLeg: {
            uint16_t status = DicLoadCompiled(slot, ruleFlag, session);
            if (status == NLP_RC_OK) slot.languageIndex = DicLanguageIndexOf(*slot.descriptor);
            return status;
        }
        case kKindAdd: case kKindStw: case kKindAbr:
        case kKindAdb: case kKindStb: case kKindAbb: {
            slot.flags = identity.marker | kSlotHeaderBlocks;
            uint16_t status = IsTextListKind(slot.kind) ? g_userRoutes.importTextList(session, slot.name, slotIndex)
                                                        : g_userRoutes.openBinary(session, slot.name, slotIndex);
            if (UserOpenSucceeded(status)) {
                slot.file = nullptr;
                if (slot.languageIndex == lang::kGerman) slot.languageIndex = lang::kGermanUser;
            }
            return status;
        }
        default:
            return NLP_RC_BAD_FORMAT;  // 3, 6, 7 and above 11 cannot be opened
    }
}

}  // namespace

#ifdef NLP_TEST_HOOKS
DicUserDictRoutes& DicUserDictRoutesForTest() { return g_userRoutes; }
void DicResetUserDictRoutesForTest() { g_userRoutes = kDicUserDictRoutes; }
#endif

uint16_t DicOpenDictionary(uint8_t* output, uint32_t outputSize, uint32_t* used, DictSlot slots[kMaxDicts],
                           const char* fileName, uint8_t ruleFlag, NlpSession& session) {
    *used = 0;
    if (output == nullptr) return NLP_RC_NO_OUTPUT;
    if (outputSize < kOpenRecordSize) return NLP_RC_BUFFER_TOO_SMALL;
    if (fileName == nullptr || fileName[0] == '\0') return NLP_RC_BAD_NAME;
    *used = kOpenRecordSize;  // whatever the status from here on

    char fullPath[kMaxDictPath + 1];
    DictIdentity identity;
    uint16_t status =
        DicLocateFile(session, fileName, strnlen(fileName, kMaxDictPath + 1), fullPath, &identity);
    if (!DicIdentified(status)) return status;
    // The text list exported from a compiled word list lacks some of its
    // words: an open that succeeds says so.
    const bool wordsLeftOut = status == NLP_RC_PARTIAL;

    int chosen = -1;
    for (int i = 0; i < kMaxDicts; ++i) {
        if ((slots[i].open & kSlotOpen) != 0) {
            if (std::strcmp(slots[i].name, fullPath) == 0) return NLP_RC_EXISTS;
        } else if (chosen < 0) {
            chosen = i;
        }
    }
    if (chosen < 0) return NLP_RC_NO_FREE_SLOT;

    DictSlot& slot = slots[chosen];
    std::memcpy(slot.name, fullPath, std::strlen(fullPath) + 1);
    slot.kind = identity.kind;
    slot.version = identity.version;
    slot.languageId = identity.languageId;
    slot.languageIndex = DicLanguageIndex(identity.languageId);
    status = OpenIntoSlot(slot, chosen, identity, ruleFlag, session);
    if (!UserOpenSucceeded(status)) return status;
    if (wordsLeftOut) status = NLP_RC_PARTIAL;

    slot.open |= kSlotOpen;
    WriteOpenRecord(output, chosen, slot, identity);
    if (status == NLP_RC_OK && WantsCompanion(slot)) {
        status = DicOpenCompanion(slot, session);
        if (status != NLP_RC_OK) {
            // No record for the companion: the open fails, and leaves no open
            // slot behind that the caller was never told of.
            DicCloseCompiled(slot, session);
            slot = DictSlot{};
        }
    }
    return status;
}

uint16_t DicOpenCompanion(DictSlot& slot, NlpSession& session) {
    slot.companion = nullptr;
    auto* companion = static_cast<DictSlot*>(MemCalloc(1, sizeof(DictSlot)));
    if (companion == nullptr) return NLP_RC_NO_MEMORY;
    if (!CompanionPath(slot.name, companion->name) || DicLoadCompiled(*companion, 0, session) != NLP_RC_OK) {
        MemFree(companion);
        return NLP_RC_OK;  // the companion is optional
    }
    if (std::memcmp(companion->image + hdr::kDate, slot.image + hdr::kDate, kDictDateLength) == 0) {
        slot.companion = companion;
        return NLP_RC_OK;
    }
    DicUnloadSlot(*companion, 2, session);
    MemFree(companion);
    return NLP_RC_OK;
}

uint16_t DicCloseCompiled(DictSlot& slot, NlpSession& session) {
    uint16_t companionStatus = NLP_RC_OK;
    if (slot.companion != nullptr) {
        companionStatus = DicUnloadSlot(*slot.companion, 1, session);
        MemFree(slot.companion);
        slot.companion = nullptr;
    }
    uint16_t status = DicUnloadSlot(slot, 1, session);
    return status != NLP_RC_OK ? status : companionStatus;
}

uint16_t DicCloseDictionary(uint16_t count, const uint8_t* handles, NlpSession& session) {
    if (count != 1) return NLP_RC_BAD_DICT_COUNT;  // also every count above 20
    const uint8_t handle = handles[0];
    if (handle < 1 || handle > kMaxDicts) return NLP_RC_BAD_DICT;
    DictSlot& slot = session.dicts[handle - 1];
    if ((slot.open & kSlotOpen) == 0) return NLP_RC_BAD_DICT;

    if (IsCompiledKind(slot.kind)) {
        // The unload frees the slot's data whatever it answers, so the slot
        // is emptied whatever the status, and a failed file close is still
        // reported.
        uint16_t status = DicCloseCompiled(slot, session);
        slot = DictSlot{};
        return status;
    }
    uint16_t status = NLP_RC_OK;
    if (IsTextListKind(slot.kind) || IsBinaryUserKind(slot.kind)) {
        status = g_userRoutes.closeSlot(session, slot);
    } else {
        status = ErrInternal(session, kCloseUnknownKind);
    }
    if (status == NLP_RC_OK) slot = DictSlot{};
    return status;
}

uint16_t DicCloseSlot(NlpSession& session, int handle) {
    if (handle < 1 || handle > kMaxDicts) return NLP_RC_BAD_DICT;
    const uint8_t handles[1] = {static_cast<uint8_t>(handle)};
    return DicCloseDictionary(1, handles, session);
}

uint16_t DicServeOpenRequest(NlpSession& session, NlpRequest& request) {
    uint32_t used = 0;
    uint16_t status = DicOpenDictionary(request.output, request.outputSize, &used, session.dicts,
                                        request.fileName, request.openOption, session);
    request.outputUsed = used;
    return status;
}

uint16_t DicServeCloseRequest(NlpSession& session, NlpRequest& request) {
    return DicCloseDictionary(request.dictCount, request.dicts, session);
}

}  // namespace nlp
