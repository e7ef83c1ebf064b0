// Sessions: the unit of state of a host, and the process-wide table of them.
// Every layer works on the session a request names, so the record and the
// slot records it holds are declared here at the bottom; session open and
// close are NlpEntry's (core/).
//
// A session is one zeroed allocation holding everything a host's requests
// share: dictionary and code-page slots, language, search path, token areas,
// the engines' work areas and the continuation state. The handle is the
// table slot index + 1. The table has a mutex of its own (session_table.cpp);
// session open is also serialised across processes by the named mutex
// "YUT_INIT_TERM". A session is used by one thread at a time (include/nlp.h).
#ifndef NLP_BASE_SESSION_H
#define NLP_BASE_SESSION_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/error.h"
#include "nlp.h"

namespace nlp {

struct NlpSession;
struct TextSource;
struct ProofState;
struct EngineRequest;
struct InfWorkArea;
struct AutWorkArea;
struct TaWorkRecord;
struct DelimTable;
struct AddendaFileList;
struct TokOwnedBlocks;
struct TokMarkTables;
struct DictDescriptor;
struct RuleSectionCursor;
struct JaContext;

// Names a token or property node in a token area (tokens/token_store.h).
using TokenId = uint16_t;

constexpr int kCodePageSlots = 20;
constexpr int kMaxDicts = 20;  // handles 1 to 20 name the session's slots
constexpr int kDictDefRows = 11;

// Longest full path of a dictionary (the slot's name holds it and its NUL).
constexpr size_t kMaxDictPath = 256;

// Converts a word of the code page in place into one internal code per
// character; *length is the word's length in bytes before and in codes after.
using CpWordConverter = uint16_t (*)(NlpSession&, uint8_t* word, uint32_t* length);
// Converts one internal code into the code page's character; *length := its
// width in bytes.
using CpCharConverter = uint16_t (*)(NlpSession&, uint16_t internal, uint32_t* length);

// A code-page slot; text/codepage.h describes its tables and flags.
struct CodePageSlot {
    uint32_t flags = 0;
    uint16_t* symbolTable = nullptr;   // u16[256], block bytes 0..511
    uint8_t* classTable = nullptr;     // u8[256], block bytes 512..767
    uint8_t* fromInternal = nullptr;   // u8[256], block bytes 768..1023
    uint8_t* toInternal = nullptr;     // u8[256], block bytes 1024..1279
    uint32_t codePage = 0;             // CCSID; 0 = empty slot
    const uint8_t* pairToInternal = nullptr;
    const uint8_t* internalToPair = nullptr;
    uint32_t column = 0;
    uint32_t columnCopy = 0;
    CpWordConverter wordConverter = nullptr;
    const void* leadByteData[4] = {};
    CpCharConverter charConverter = nullptr;
    uint32_t variant = 0;
    uint32_t conversionState[4] = {};  // cleared when the slot becomes current at session open
    uint8_t* block = nullptr;          // the slot's own 1280-byte table block, or null
};

// One dictionary slot of a session; zeroed at session open and by a
// successful close.
struct DictSlot {
    DictDescriptor* descriptor = nullptr;     // compiled: the load's descriptor; user dictionaries:
                                              // DicNewUserDescriptor's
    uint8_t* image = nullptr;                 // the whole file image of a compiled dictionary; 0 for user dictionaries
    uint32_t flags = 0;                       // DictSlotFlags
    char name[kMaxDictPath + 1] = {};         // full path as resolved at open
    uint8_t open = 0;                         // kSlotOpen while open
    std::FILE* file = nullptr;                // the compiled file, open while loaded; 0 for user dictionaries
    uint32_t openFileId = 0;                  // user dictionaries: id in the session's open-file list
    char temporaryName[66] = {};              // user dictionaries: the temporary binary copy
    uint16_t languageId = 0;                  // from identification
    uint8_t languageIndex = 0;                // DicLanguageIndex(language id), then header byte 3 once loaded
    uint8_t version = 0;                      // 21..23 compiled, 16 user dictionaries
    uint32_t kind = 0;                        // file kind
    DictSlot* companion = nullptr;            // the companion definition file, or 0
    RuleSectionCursor* ruleCursor = nullptr;  // of the V1.0 rule section, or 0
    uint8_t* analysisArea = nullptr;          // work area of the base-form analysis, made on first use
    uint16_t* analysisList = nullptr;         // growable list of the base-form analysis
    uint32_t analysisListCapacity = 0;        // entries of that list
};

// One dictionary-definition row: the file extension (owned by the session),
// its buffer's capacity, the file kind and the format version.
struct DictDefEntry {
    char* extension = nullptr;
    uint16_t capacity = 0;
    uint16_t kind = 0;
    uint16_t version = 0;
};

// Called after tokenisation on each finished sentence, from its head *first
// to *last, with the request's dictionary list: the default, the Chinese or
// the Japanese one (tokenise/post_process.h). A post-processor that re-cuts the
// chain keeps *first and *last naming the sentence's ends.
using TokPostProcessor = uint16_t (*)(NlpSession& session, TokenId* first, TokenId* last, uint16_t dictCount,
                                      const uint8_t* dictIds);

// A token area: base and size of a buffer the token store lays its pool in.
struct TokenArea {
    uint8_t* base = nullptr;
    uint32_t size = 0;
    bool hasPool = false;  // a pool was laid out in this buffer since it was bound
    uint8_t* nodeTags = nullptr;  // what starts at each even offset of the pool (token store), on the heap
    // Counts what can change the node an id names: a binding, a pool laid
    // out, a tag set or cleared, the tags freed. A resolution made under
    // the same count still stands as far as the session's own records go.
    uint64_t generation = 0;
};

// The area of no session: a thread's last lookup names it until a token is
// resolved, with a count it never has.
extern const TokenArea kNoTokenArea;

// The growable text buffer of Japanese sessions.
struct SesTextBuffer {
    uint32_t capacity = 0;
    uint8_t* buffer = nullptr;
    uint32_t used = 0;
    JaContext* context = nullptr;  // the Japanese engine data of the current request
};

// The segmentation buffers of Chinese sessions.
struct SesSegBuffers {
    uint16_t capacity = 0;        // of the first buffer, in bytes
    uint16_t recordCapacity = 0;  // of the third buffer, in 6-byte segment records
    uint16_t runLength = 0;       // bytes of the run collected in the first buffer
    uint16_t recordCount = 0;     // segment records in use (numbered from 1)
    uint8_t* first = nullptr;     // the run text
    uint8_t* second = nullptr;    // as large as the first
    uint8_t* records = nullptr;
    uint16_t codePage = 0;        // the session's code page when the run was collected
    uint8_t convertPairs = 0;     // 1: the run's pairs go through the code page's pair table first
    const uint8_t* pairClasses = nullptr;       // GB or Big5 set (tables/seg_tables.h), or null
    const uint8_t* singleCharacters = nullptr;  // of the same set, or null
};

constexpr uint32_t kTextBufferInitial = 128;
constexpr uint16_t kSegBufferBytes = 80;
constexpr uint16_t kSegBufferRecords = 160;
constexpr uint32_t kSegRecordSize = 6;
constexpr uint32_t kTextSourceSize = 100;

// Which token area SesSetTokenArea sets.
constexpr int kTokenAreaA = 5;
constexpr int kTokenAreaB = 6;

struct NlpSession {
    char startGuard[6] = {};                  // "SA>>>>"
    CodePageSlot* currentCodePage = nullptr;
    uint16_t languageId = 0;
    const uint8_t* languageClassTable = nullptr;
    uint16_t questionMarkSymbol = 0;
    TokPostProcessor postProcessor = nullptr;
    uint32_t handlerIndex = 0;
    AddendaFileList* userFiles = nullptr;     // the open user-dictionary files
    uint32_t userCursorPosition = 0;          // position of a continued user-word listing
    uint16_t userCursorIndex = 0;
    uint8_t userCursorFlag = 0;
    SesTextBuffer* textBuffer = nullptr;
    SesSegBuffers* segBuffers = nullptr;
    const DelimTable* delimTable = nullptr;
    uint32_t delimTableOwned = 0;
    TokenArea areaA;
    TokenArea areaB;
    uint16_t handle = 0;
    TokenArea* activeArea = nullptr;
    uint32_t cursorMode = 0;
    uint8_t continuationPending = 0;
    DictSlot dicts[kMaxDicts];
    uint8_t carriedWordClass = 0;
    TextSource* textSource = nullptr;
    ProofState* proof = nullptr;
    uint16_t lastFunction = 0;
    uint8_t savedVerifySwitch = 0;
    uint8_t savedNextWordClassSwitch = 0;
    uint8_t savedInputForm = 0;
    uint8_t* relatedWorkArea = nullptr;
    CodePageSlot codePages[kCodePageSlots];
    DictDefEntry dictDefs[kDictDefRows];
    char* searchPath = nullptr;
    uint16_t searchPathCapacity = 0;
    EngineRequest* engineRequest = nullptr;
    uint8_t** koreanLookupArray = nullptr;
    uint8_t** wordInfoArray = nullptr;
    InfWorkArea* infWorkArea = nullptr;
    AutWorkArea* autWorkArea = nullptr;
    uint8_t automatonSlot = 0;
    uint8_t tokeniserFlag = 0;
    uint8_t chineseEngineBits = 0;            // bit 0 simplified, bit 1 traditional
    uint32_t mixedMode = 0;
    TaWorkRecord* tamilWork = nullptr;
    TokOwnedBlocks* ownedBlocks = nullptr;    // heap blocks owned by properties in the token areas
    TokMarkTables* markTables = nullptr;      // the token stream's, kept from request to request
    ErrorLocation error;
    char endGuard[6] = {};                    // "<<<<SA"
};

namespace sestable {

// The last lookup of the calling thread (base/session_table.cpp): it stands
// while the count of session closes is the one it was made under. Every
// export looks its session up, the token accessors once for each thing a
// host reads of a token, so the lookup that finds it is answered inline.
// A record that no lookup made yet holds a count of closes that the count
// never reaches, so it matches no handle: a record that matches names the
// session its lookup found.
//
// It also keeps the token node the accessors resolved last for that
// session (tokens/token_accessors.cpp): a host reads several fields of one
// token in a row, then the next token, which NlpGetNextToken has just
// resolved. The node stands while its area's generation is the one it was
// resolved under; what a host may write over its buffer (the pool header's
// handle and used offset) is read again at every read.
struct LastLookup {
    uint16_t handle = 0;
    uint16_t token = 0;                        // the token resolved last, with:
    NlpSession* session = nullptr;
    uint64_t closes = ~uint64_t{0};
    const TokenArea* tokenArea = &kNoTokenArea;  // its area,
    uint64_t tokenGeneration = ~uint64_t{0};  // the area's generation then,
    uint8_t* tokenNode = nullptr;             // its node
    uint32_t tokenEnd = 0;                    // and the offset where the node ends
};
// Read with the initial-exec model: its address is a fixed offset from the
// thread pointer, so that reading it makes no call (the general model of a
// shared library calls the loader for every read). Both are named hidden
// here, as their definitions are, so that a read addresses them directly
// rather than through the global offset table.
extern constinit thread_local LastLookup t_lastLookup [[gnu::tls_model("initial-exec"), gnu::visibility("hidden")]];
extern std::atomic<uint64_t> g_sessionCloses [[gnu::visibility("hidden")]];

// The lookup under the table's lock, which records the thread's last one.
NlpSession* LookupLocked(uint16_t handle);

}  // namespace sestable

// The session of `handle` when the calling thread's last lookup found it
// and no session has closed since; else null, and SesLookup asks the table.
// The handle 0 needs no test of its own: a lookup is recorded only for a
// session it found (LookupLocked), and a record none made matches no handle,
// so a record that matches never holds null, which the callers' tests of
// the answer for null are told.
inline NlpSession* SesLastLookup(uint16_t handle) {
    const sestable::LastLookup& last = sestable::t_lastLookup;
    if (handle == last.handle && last.closes == sestable::g_sessionCloses.load(std::memory_order_acquire)) {
        NlpSession* session = last.session;
        if (session == nullptr) __builtin_unreachable();
        return session;
    }
    return nullptr;
}

// The calling thread's last lookup when it found `handle` and no session
// has closed since (as SesLastLookup tells), else null.
inline sestable::LastLookup* SesLastLookupRecord(uint16_t handle) {
    sestable::LastLookup& last = sestable::t_lastLookup;
    if (handle == last.handle && last.closes == sestable::g_sessionCloses.load(std::memory_order_acquire)) {
        if (last.session == nullptr) __builtin_unreachable();
        return &last;
    }
    return nullptr;
}

// The session of `handle`, or null when the handle names none.
inline NlpSession* SesLookup(uint16_t handle) {
    NlpSession* session = SesLastLookup(handle);
    return session != nullptr ? session : sestable::LookupLocked(handle);
}

// Number of slots in the session table (0 while no session exists).
uint16_t SesTableSize();

// Makes sure the table has an empty slot, making it or growing it by four
// when every slot is taken: NLP_RC_OK or NLP_RC_NO_MEMORY (the old table
// stays).
uint16_t SesPrepareSlot();
// Stores `session` in the lowest empty table slot (growing the table when
// another open took the one prepared). Answers NLP_RC_OK with the slot
// index, or NLP_RC_NO_MEMORY (the session is not stored).
uint16_t SesTakeSlot(NlpSession* session, int* index);
// Empties the slot of `handle`; frees the table when every slot is empty.
void SesReleaseSlot(uint16_t handle);

// Serves NLP_FN_OPEN_SESSION: writes the status and the handle into the
// request.
void SesOpen(NlpRequest& request);

// Serves NLP_FN_CLOSE_SESSION, and tears a half-built session down for the
// open. Writes the status (a close request only) and sets the handle to 0.
void SesClose(NlpRequest& request, NlpSession* session, bool closeRequest);

// Sets token area A (which = 5) or B (which = 6). Answers NLP_RC_OK.
uint16_t SesSetTokenArea(NlpSession& session, int which, uint8_t* base, uint32_t size);

// Selects the session language: its class table, post-processor, handler
// row and session buffers. Answers NLP_RC_OK, NLP_RC_BAD_SESSION,
// NLP_RC_NO_MEMORY (the post-processor is installed all the same).
uint16_t SesSetLanguage(uint16_t handle, uint16_t languageId);

// Creates the text buffer of Japanese sessions when there is none.
uint16_t SesCreateTextBuffer(NlpSession& session);

// Creates the segmentation buffers of Chinese sessions when they are
// missing.
uint16_t SesCreateSegBuffers(NlpSession& session);

// Time-out of the wait for the session-open mutex, in milliseconds.
constexpr uint32_t kOpenMutexWaitMs = 5000;
constexpr const char* kOpenMutexName = "YUT_INIT_TERM";

}  // namespace nlp

#endif  // NLP_BASE_SESSION_H
