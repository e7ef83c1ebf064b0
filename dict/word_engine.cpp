// The session's word engine: creation and release (session open and close),
// the error exit, the status map, the request set-up, the dictionary-list
// binding and the operation driver WrdRunOperation. The adapters that
// NlpEntry, the tokeniser and the text mode call are in word_ops.cpp. The
// export NlpMixedMode sets the session's mixed single/double-byte mode,
// which the engine keeps a copy of.
#include "dict/word_engine.h"

#include <cstring>

#include "base/memory.h"
#include "base/session.h"
#include "dict/dictionary.h"
#include "dict/engine.h"
#include "dict/operations.h"
#include "dict/verify_verdicts.h"

namespace nlp {
namespace {

// Prepares a session's word engine and runs one dictionary operation at a time on it. The session
// owns a request, which points to a side block and to the engine state, and all three live until
// the engine is freed. WrdSetupRequest fills the request; WrdRunOperation then checks the
// dictionary list, resets the per-call state and dispatches on the operation code. WrdFail stores
// a status in the request and throws EngineExit, which WrdRunOperation and WrdBindDictionaries
// catch, so their callers learn of a failure from a status. Because the blocks are reused,
// whatever one operation leaves behind must be cleared before the next.
struct EngineBlocks {
    EngineRequest request;
    EngineSideBlock side;
    WordEngine engine;
};

}  // namespace

// Creation is all or nothing: the session gets its pointer only once the three blocks exist and
// are linked. After a failure the pointer is null, a state that WrdFreeEngine and WrdSetMixedMode
// accept.
uint16_t WrdCreateEngine(NlpSession& session) {
    session.engineRequest = nullptr;
    auto* request = static_cast<EngineRequest*>(MemCalloc(1, sizeof(EngineRequest)));
    auto* side = static_cast<EngineSideBlock*>(MemCalloc(1, sizeof(EngineSideBlock)));
    auto* engine = static_cast<WordEngine*>(MemCalloc(1, sizeof(WordEngine)));
    if (request == nullptr || side == nullptr || engine == nullptr) {
        MemFree(request);
        MemFree(side);
        MemFree(engine);
        return NLP_RC_NO_MEMORY;
    }
    request->side = side;
    request->engine = engine;
    request->session = &session;
    // The three work buffers are consecutive parts of forms, kWordBufferSize apart, so they are
    // not freed on their own. ResetPerCall sets the same pointers again before an operation is
    // dispatched.
    engine->word = engine->forms;
    engine->folded = engine->forms + kWordBufferSize;
    engine->alphabet = engine->forms + 2 * kWordBufferSize;
    session.engineRequest = request;
    return NLP_RC_OK;
}

// The order matters: the verdict store is reached through the engine, and the engine and side
// block through the request, so each owner goes after what it holds. The null pointer left at the
// end makes a second call do nothing.
void WrdFreeEngine(NlpSession& session) {
    EngineRequest* request = session.engineRequest;
    if (request != nullptr) {
        if (request->engine != nullptr) FreeVerdictStore(request->engine->verdicts);
        MemFree(request->engine);
        MemFree(request->side);
        MemFree(request);
    }
    session.engineRequest = nullptr;
}

// Dereferences without a test, so WrdCreateEngine must have succeeded for this session.
EngineRequest& WrdSessionRequest(NlpSession& session) { return *session.engineRequest; }

// The session's value is the lasting one. It is set even when there is no engine, and
// WrdSetupRequest copies it again for each request.
void WrdSetMixedMode(NlpSession& session, uint32_t flag) {
    session.mixedMode = flag;
    if (session.engineRequest != nullptr) session.engineRequest->engine->mixedMode = flag;
}

// Does not return: the throw unwinds the worker, so it may be called only below a handler for
// EngineExit. The status is stored first because the handlers read nothing from the exception.
[[noreturn]] void WrdFail(EngineRequest& request, uint16_t status) {
    request.status = status;
    // Statuses about the request itself leave the records alone (a
    // verification with both switches off touches no record).
    if (status != WRD_ST_BAD_OP && status != WRD_ST_BAD_DICT && status != WRD_ST_NO_DICT &&
        status != WRD_ST_NO_SWITCH) {
        // The record is null in a newly created engine, and before ResetPerCall it has not been
        // set for the current operation. The statuses excluded above include those raised that
        // early, so they do not write into a record of an earlier call.
        if (request.engine != nullptr && request.engine->record != nullptr) request.engine->record->status = status;
    }
    throw EngineExit{status};
}

// Answers the interface status of the first row that matches, so 263 gives 43, while 265 and 267
// both give 9. A status without a row, such as 999, becomes NLP_RC_INTERNAL; a new engine status
// therefore needs a row here.
uint16_t WrdMapOtherStatus(uint16_t s) {
    struct Row {
        uint16_t engine = 0;
        uint16_t status = 0;
    };
    // Every status (found and not found are answered inline first), the
    // found word whose spelling changed (every answer of a hyphenation
    // with its breaks) first.
    static constexpr Row kMap[] = {
        {3, 81},    {0, 73},    {256, 87},  {1, 73},    {2, 39},    {4, 76},    {5, 86},    {257, 65},
        {258, 62},  {260, 90},  {261, 42},  {262, 86},  {263, 43},  {264, 10},  {265, 9},   {266, 104},
        {267, 9},   {512, 86},  {513, 19},  {514, 11},  {515, 37},  {516, 86},  {517, 25},  {518, 93},
        {520, 12},  {521, 86},  {1024, 47}, {1025, 49}, {1026, 49}, {1027, 50}, {1028, 48}, {1029, 51},
        {1030, 58}, {1032, 86},
    };
    for (const Row& row : kMap) {
        if (row.engine == s) return row.status;
    }
    return NLP_RC_INTERNAL;
}

// The loaded header is preferred, but only when the slot is flagged as having its header blocks
// and both pointers are set; otherwise the index kept in the slot answers.
uint8_t WrdSlotLanguageIndex(const DictSlot& slot) {
    if ((slot.flags & kSlotHeaderBlocks) != 0 && slot.descriptor != nullptr && slot.descriptor->header != nullptr) {
        return slot.descriptor->header[hdr::kLanguageIndex];
    }
    return slot.languageIndex;
}

// Refills the session's one request, so values of the previous call are replaced. The word
// records, the verify switch and the bound mark are not touched here and keep what they held.
EngineRequest& WrdSetupRequest(uint8_t operation, uint8_t* output, uint32_t outputSize, DictSlot* slots,
                               uint16_t dictCount, const uint8_t* dictList, NlpSession& session) {
    EngineRequest& request = WrdSessionRequest(session);
    WordEngine& engine = *request.engine;
    engine.mixedMode = session.mixedMode;
    request.operation = operation;
    request.dictCount = static_cast<uint8_t>(dictCount > kMaxDicts ? kMaxDicts : dictCount);
    request.dictList = dictList;
    request.output = output;
    // Clamped before narrowing: 65536 would otherwise become 0, while it now becomes 65535.
    request.outputSize = static_cast<uint16_t>(outputSize > 0xFFFF ? 0xFFFF : outputSize);
    request.side->slots = slots;
    request.session = &session;
    const CodePageSlot* page = session.currentCodePage;
    request.byteToCode = page != nullptr ? page->toInternal : nullptr;
    request.codeToByte = page != nullptr ? page->fromInternal : nullptr;
    return request;
}

// Holds back the last four bytes of the output and zeroes them, so the results end in zeros even
// when the room is used up. An output of 16 bytes, the least accepted, leaves room for 12.
void WrdInitOutput(EngineRequest& request) {
    WordEngine& engine = *request.engine;
    if (request.output == nullptr) WrdFail(request, WRD_ST_NO_OUTPUT);
    if (request.outputSize < 16) WrdFail(request, WRD_ST_OUTPUT_FULL);
    engine.cursor = request.output;
    engine.recordStart = request.output;
    engine.room = request.outputSize - 4u;
    engine.end = request.output + request.outputSize - 4;
    std::memset(engine.end, 0, 4);
}

uint32_t WrdCompoundBits(uint8_t index) {
    switch (index) {
        case lang::kGerman: return kCompoundGerman;
        case lang::kDutch:
        case lang::kDutchNew: return kCompoundDutch;
        case lang::kSwedish: return kCompoundSwedish;
        case lang::kDanish: return kCompoundDanish;
        case lang::kNorwegian:
        case lang::kNorwegianNynorsk: return kCompoundNorwegian;
        case lang::kIcelandic: return kCompoundIcelandic;
        case lang::kAfrikaans: return kCompoundAfrikaans;
        case lang::kSwissGerman: return kCompoundSwissGerman;
        case lang::kGermanUser: return kCompoundGermanUser;
        default: return 0;
    }
}

// With bound 0 the compound flags and language index are derived afresh from the list. Otherwise
// they stay as they were bound and the handles are only checked.
void WrdSetDictionarySet(EngineRequest& request) {
    WordEngine& engine = *request.engine;
    if (request.dictCount == 0) {
        // An empty list is accepted only for a verification with verifySwitch 0.
        if (request.operation != WRD_OP_VERIFY || request.verifySwitch != 0) WrdFail(request, WRD_ST_NO_DICT);
        if (request.bound == 0) {
            engine.compoundFlags = 0;
            engine.compoundIndexCount = 0;
            engine.languageIndex = 0;
        }
        return;
    }
    const bool fresh = request.bound == 0;
    if (fresh) {
        engine.compoundFlags = 0;
        engine.compoundIndexCount = 0;
    }
    DictSlot* slots = request.side->slots;
    const uint32_t count = request.dictCount;
    uint8_t first = 0;  // the first language index that is not 0
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t handle = request.dictList[i];
        // Handles count from 1, so the range is tested before handle - 1 is used as an index.
        if (handle == 0 || handle > kMaxDicts || (slots[handle - 1].open & kSlotOpen) == 0) {
            WrdFail(request, WRD_ST_BAD_DICT);
        }
        if (!fresh) continue;
        const uint8_t index = WrdSlotLanguageIndex(slots[handle - 1]);
        // Index 0 counts as no language: a list whose indexes are 0, 7 and 3 gives 7.
        if (first == 0) first = index;
        const uint32_t bits = WrdCompoundBits(index);
        if (bits == 0) continue;
        engine.compoundFlags |= bits;
        bool listed = false;
        // Two dictionaries of one language add a single index. When the array is full a further
        // index is left out, though its bits are already in compoundFlags.
        for (uint32_t k = 0; k < engine.compoundIndexCount; ++k) listed = listed || engine.compoundIndexes[k] == index;
        if (!listed && engine.compoundIndexCount < sizeof engine.compoundIndexes) {
            engine.compoundIndexes[engine.compoundIndexCount++] = index;
        }
    }
    // Set only once every handle has passed.
    if (fresh) engine.languageIndex = first;
}

// The slot table is replaced even for a bound request, but then nothing else changes. An empty
// list is judged by the operation and verifySwitch already in the request.
uint16_t WrdBindDictionaries(DictSlot* slots, const uint8_t* dictList, uint16_t count, EngineRequest& request) {
    request.side->slots = slots;
    request.engine->slots = slots;
    if (request.bound != 0) return NLP_RC_OK;
    request.dictList = dictList;
    request.dictCount = static_cast<uint8_t>(count > kMaxDicts ? kMaxDicts : count);
    request.status = 0;
    try {
        WrdSetDictionarySet(request);
    } catch (const EngineExit&) {
    }
    return WrdMapStatus(request.status);
}

namespace {

// Leaves the slots, compound flags and language index alone, since WrdRunOperation has settled
// them just before.
void ResetPerCall(EngineRequest& request) {
    WordEngine& engine = *request.engine;
    engine.statusWord = 0;
    engine.modeWord = 0;
    engine.transformWord = 0;
    engine.casePattern = 0;
    engine.keepCandidates = false;
    engine.listIndex = 0;
    engine.joinMode = ' ';
    engine.elisionSplit = 0;
    engine.changed = 0;
    engine.hyphenCount = 0;
    engine.record = request.words;
    engine.recordIndex = 1;
    engine.byteToCode = request.byteToCode;
    engine.codeToByte = request.codeToByte;
    engine.word = engine.forms;
    engine.folded = engine.forms + kWordBufferSize;
    engine.alphabet = engine.forms + 2 * kWordBufferSize;
}

void Dispatch(EngineRequest& request) {
    WordEngine& engine = *request.engine;
    switch (request.operation) {
        case WRD_OP_VERIFY:
            // Verification gets the whole output area, without the four bytes that WrdInitOutput
            // holds back.
            engine.cursor = request.output;
            engine.room = request.outputSize;
            WrdVerifyWords(request);
            return;
        case WRD_OP_SUGGEST:
            WrdSuggestWords(request);
            return;
        case WRD_OP_HYPHENATE:
            // One dictionary with compound bits anywhere in the list is enough to choose the
            // compound hyphenation for all the words.
            if (engine.compoundFlags != 0) HypHyphenateCompound(request);
            else WrdHyphenateWords(request);
            return;
        case WRD_OP_DEHYPHENATE:
            WrdDehyphenateWord(request);
            return;
        case WRD_OP_PHRASE:
            WrdPhraseLookup(request);
            return;
        case WRD_OP_DECOMPOSE:
            WrdDecomposeCompound(request);
            return;
        default:
            WrdFail(request, WRD_ST_BAD_OP);
    }
}

}  // namespace

void WrdRunOperation(EngineRequest& request) {
    WordEngine& engine = *request.engine;
    // The outputs describe this operation only, also when the dictionary
    // list refuses it.
    request.status = 0;
    request.handleOut = 0;
    request.count = 0;
    request.used = 0;
    try {
        engine.slots = request.side->slots;
        // The list is checked ahead of the operation code, so a bad list is reported first when
        // both are wrong.
        if (request.operation >= WRD_OP_FIRST_LISTED && request.operation != WRD_OP_UNLISTED) {
            WrdSetDictionarySet(request);
        }
        if (request.operation > WRD_OP_DECOMPOSE) WrdFail(request, WRD_ST_BAD_OP);
        ResetPerCall(request);
        Dispatch(request);
        if (request.dictCount != 0) {
            // listIndex counts from 0 in the list: with handles 5 and 2, index 1 answers 2 and
            // index 2 answers 0. An operation that exits early skips this and keeps the 0 set
            // above.
            request.handleOut = engine.listIndex < request.dictCount ? request.dictList[engine.listIndex] : 0;
        }
    } catch (const EngineExit&) {
        // The status is in the request already.
    } catch (...) {
        // Other exceptions go on to the caller, but the engine outlives them, so its operation
        // state is reset here too.
        WrdResetOperationState(engine);
        throw;
    }
    WrdResetOperationState(engine);
}

}  // namespace nlp

using nlp::NlpSession;

extern "C" {

NLP_API uint16_t NlpMixedMode(uint16_t handle, uint32_t flag) {
    return nlp::GuardCall([&]() -> uint16_t {
        NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        nlp::WrdSetMixedMode(*session, flag);
        return NLP_RC_OK;
    });
}

}  // extern "C"
