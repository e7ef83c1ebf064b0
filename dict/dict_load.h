// Loading and unloading compiled dictionary files (module qomzdi0a): the
// load with every check, the per-file cross-process lock that guards it,
// the allocation pair handed to the language-data loaders, and the rule
// cursor. Called by the open request (dict_slots.cpp) for kinds 0, 1 and 2
// and for the companion definition file.
#ifndef NLP_DICT_DICT_LOAD_H
#define NLP_DICT_DICT_LOAD_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "dict/dict_format.h"
#include "dict/dictionary.h"
#include "platform/platform.h"

namespace nlp {

// The per-file lock: a named mutex "\SEM32\" + path, waited for up to
// kLockWaits times kLockWaitMs (the platform's wait scale shortens the
// waits for tests).
constexpr const char* kDicSlotMutexPrefix = "\\SEM32\\";
constexpr int kLockWaits = 10;
constexpr uint32_t kLockWaitMs = 5000;

// The V1.0 rule section's cursor, made by a load that asks for it.
struct RuleSectionCursor {
    std::FILE* file = nullptr;
    uint32_t sectionOffset = 0;        // byte offset of the rule section in the file
    uint16_t dataStart = 0;            // section bytes 18-19, + 1
    uint16_t position[2] = {};         // two copies of the position from the section's index
    const uint8_t* section = nullptr;  // null when the section's tag is wrong
    const uint8_t* data[3] = {};       // three copies of the address of the rule data (section + data start)
    uint8_t dataByte20 = 0;            // byte 20 of the rule data
    uint8_t indexByte = 0;             // the byte of the index at k
};

// Loads the compiled file named by slot.name into the slot: image,
// descriptor, short-word buckets, engine, rule cursor (when ruleFlag is
// set), analysis list and slot flags. The language index is left to the
// caller. Answers NLP_RC_OK or the failure; a failed load leaves the slot
// without image, descriptor or open file:
//   NLP_RC_CANNOT_OPEN the file does not open; NLP_RC_INTERNAL the lock, an
//   engine or the rule-set buffer (with error location); NLP_RC_ZERO_SIZE an
//   empty file; NLP_RC_LOAD_NO_MEMORY an allocation; NLP_RC_IO_ERROR a seek
//   or read; NLP_RC_BAD_FORMAT a notice, block size, offset, count or block
//   that does not fit the file; NLP_RC_BAD_VERSION a version outside
//   21..23; NLP_RC_NO_MEMORY the rule-set work record; the rule-set
//   reader's status.
uint16_t DicLoadCompiled(DictSlot& slot, uint8_t ruleFlag, NlpSession& session);

// Steps of the load after the file is read: the checks, the descriptor, the
// rule set, the engine, the rule cursor and the short-word buckets over
// slot.image (imageSize bytes) and slot.descriptor (zeroed). Answers as the
// load; the caller unloads on failure. The fuzz target loads arbitrary
// bytes through it.
uint16_t DicAcceptImage(DictSlot& slot, size_t imageSize, uint8_t ruleFlag, NlpSession& session, bool* dated);

// Frees what a load left in the slot (rule cursor, analysis list and area,
// secondary descriptor, rule set, engine, buckets, image, descriptor) and
// clears the slot's descriptor and image. Modes 1 and 2 also close the file.
// Answers NLP_RC_OK, NLP_RC_IO_ERROR (the file did not close; it is gone
// all the same) or NLP_RC_INTERNAL (the engine did not close).
uint16_t DicUnloadSlot(DictSlot& slot, uint8_t mode, NlpSession& session);

// The name of the per-file lock of `path`: the prefix and the path, with
// every ':', '\' and '.' replaced by '_'.
std::string DicLockName(const char* path);

// Takes the per-file lock of `path`. Answers NLP_RC_OK with *mutex holding
// it, or NLP_RC_INTERNAL with the error location and *mutex null (the lock
// cannot be made, the wait failed, or it was still held after the waits).
uint16_t DicLockFile(const char* path, NlpSession& session, std::unique_ptr<platform::NamedMutex>* mutex);

// Releases and closes the lock (a null one answers NLP_RC_OK at once). A
// release that fails answers NLP_RC_INTERNAL with the error location.
uint16_t DicUnlockFile(NlpSession& session, std::unique_ptr<platform::NamedMutex>* mutex);

// The allocation pair of the image and of the language-data loaders: size 0
// reports NLP_RC_ZERO_SIZE and gives no block; a failed allocation
// NLP_RC_LOAD_NO_MEMORY; otherwise NLP_RC_OK. A block of 2 MB or more is
// taken on large pages where the system offers them (MemAllocLarge).
void* DicAllocData(NlpSession& session, const char* path, uint32_t size, uint16_t* status);
void DicFreeData(NlpSession& session, void* block);

// The rule-set reader that fills the preloaded rule set in its load mode
// (the paradigm reader of the analysis services): reads rule set `page` of
// section 7 into `buffer` (kRuleSetBufferSize bytes) with the work record
// `work` (kRuleSetWorkSize bytes): AnaLoadGlobalRuleSet unless a test
// puts another in its place (NLP_TEST_HOOKS).
constexpr size_t kRuleSetWorkSize = 1494;
using DicRuleSetReader = uint16_t (*)(DictSlot& slot, uint16_t page, uint8_t* buffer, uint8_t* work,
                                      NlpSession& session);
#ifdef NLP_TEST_HOOKS
void DicSetRuleSetReader(DicRuleSetReader reader);  // null restores AnaLoadGlobalRuleSet
#endif

}  // namespace nlp

#endif  // NLP_DICT_DICT_LOAD_H
