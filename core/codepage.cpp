// Code-page slots: selection of the session's current code page and release
// of the slots' table blocks at close.
#include "core/codepage.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/session.h"

namespace nlp {

namespace {

// Points a slot's four tables into its block.
void BindTables(CodePageSlot& slot) {
    slot.symbolTable = reinterpret_cast<uint16_t*>(slot.block);
    slot.classTable = slot.block + 512;
    slot.fromInternal = slot.block + 768;
    slot.toInternal = slot.block + 1024;
}

}  // namespace

uint16_t CpSelect(NlpSession& session, uint32_t ccsid) {
    if (ccsid == 0) return NLP_RC_NOT_AVAILABLE;
    CodePageSlot* empty = nullptr;
    for (CodePageSlot& slot : session.codePages) {
        if (slot.codePage == ccsid) {
            session.currentCodePage = &slot;
            return NLP_RC_OK;
        }
        if (slot.codePage == 0 && empty == nullptr) empty = &slot;
    }
    if (empty == nullptr) return NLP_RC_NOT_AVAILABLE;
    empty->block = static_cast<uint8_t*>(MemCalloc(1, kCpTableBlockSize));
    if (empty->block == nullptr) return NLP_RC_NO_MEMORY;
    BindTables(*empty);
    empty->codePage = ccsid;
    session.currentCodePage = empty;
    return NLP_RC_OK;
}

void CpFreeSlots(NlpSession& session) {
    for (CodePageSlot& slot : session.codePages) {
        if (slot.codePage == 0) continue;
        MemFree(slot.block);
        slot = CodePageSlot{};
    }
    session.currentCodePage = nullptr;
}

}  // namespace nlp

extern "C" NLP_API uint16_t NlpRegisterCodePage(uint16_t handle, uint16_t, const uint16_t*) {
    return nlp::SesExportNotAvailable(handle);
}
