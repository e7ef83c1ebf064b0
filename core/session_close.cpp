// Session close (NLP_FN_CLOSE_SESSION), module qomzc10a. Called by NlpEntry
// for a close request and by session open to tear a half-built session down.
//
// The open dictionary slots are closed in order 1 to 20. A slot that cannot
// be closed makes the status 86, but the later slots are still closed, so
// that no open file or engine data outlives the freed session. Then every
// other session-owned object is freed, the session leaves the table, and the
// table goes with the last session.
#include <cstring>

#include "base/memory.h"
#include "proof/proof.h"
#include "core/session_internal.h"
#include "dict/dictionary.h"
#include "dict/engine_frame.h"
#include "text/codepage.h"
#include "text/text_source.h"
#include "tokenise/stream.h"
#include "tokens/token_store.h"

namespace nlp {

namespace {

constexpr ErrorSite kSlotCloseFailed{327, "qomzc10a"};

// Frees the blocks that a result array lists from entry `first` up to its
// first null entry, then the array.
void FreeListedBlocks(uint8_t** array, int first) {
    if (array == nullptr) return;
    for (int i = first; array[i] != nullptr; ++i) MemFree(array[i]);
    MemFree(array);
}

void FreeSessionObjects(NlpSession& session) {
    TokReleaseOwnedBlocks(session);  // heap blocks that properties of the token areas still own
    TokReleaseNodeTags(session);
    TokFreeMarkTables(session);
    ChrFreeTextSource(session.textSource);  // the text source and its cursor
    session.textSource = nullptr;
    MemFree(session.relatedWorkArea);
    session.relatedWorkArea = nullptr;
    CpFreeSlots(session);
    for (DictDefEntry& row : session.dictDefs) {
        if (row.capacity != 0) {
            MemFree(row.extension);
            row.extension = nullptr;
            row.capacity = 0;
        }
    }
    if (session.delimTableOwned != 0) {
        MemFree(const_cast<DelimTable*>(session.delimTable));
        session.delimTable = nullptr;
        session.delimTableOwned = 0;
    }
    SesCurrentHooks().freeWordEngine(session);
    PrfFreeState(session.proof);
    session.proof = nullptr;
    MemFree(session.searchPath);
    session.searchPath = nullptr;
    session.searchPathCapacity = 0;
    SesCurrentHooks().freeUserFileList(session);
    DicFreeEngineWorkAreas(session);  // also when a dictionary of an engine could not be closed
    if (session.textBuffer != nullptr) {
        MemFree(session.textBuffer->buffer);
        MemFree(session.textBuffer);
        session.textBuffer = nullptr;
    }
    if (session.segBuffers != nullptr) {
        MemFree(session.segBuffers->first);
        MemFree(session.segBuffers->second);
        MemFree(session.segBuffers->records);
        MemFree(session.segBuffers);
        session.segBuffers = nullptr;
    }
    FreeListedBlocks(session.wordInfoArray, 1);
    session.wordInfoArray = nullptr;
    FreeListedBlocks(session.koreanLookupArray, 2);
    session.koreanLookupArray = nullptr;
}

}  // namespace

void SesClose(NlpRequest& request, NlpSession* session, bool closeRequest) {
    if (session == nullptr) return;

    bool allClosed = true;
    for (int handle = 1; handle <= kMaxDicts; ++handle) {
        if ((session->dicts[handle - 1].open & kSlotOpen) == 0) continue;
        if (SesCurrentHooks().closeDictSlot(*session, handle) != NLP_RC_OK) {
            allClosed = false;
            ErrRecord(*session, kSlotCloseFailed);
        }
    }

    FreeSessionObjects(*session);

    if (closeRequest) request.status = allClosed ? NLP_RC_OK : NLP_RC_INTERNAL;

    // Out of the table first: no lookup finds the record once it is freed.
    SesReleaseSlot(session->handle);
    MemFree(session);
    request.handle = 0;
}

uint16_t SesSetTokenArea(NlpSession& session, int which, uint8_t* base, uint32_t size) {
    TokenArea& area = (which == kTokenAreaB) ? session.areaB : session.areaA;
    area.base = base;
    area.size = size;
    area.hasPool = false;  // ids of an earlier request name nothing in the new binding
    ++area.generation;
    return NLP_RC_OK;
}

}  // namespace nlp
