// The engine frame EngineOps: the one place where the dictionary layer
// reaches the language engines. A table with one row per language index
// (header byte 3) names the engine of the index and its operations; the
// loader opens the engine of a dictionary that carries engine data and the
// unload closes it, the word lookup verifies and suggests through it, the
// word services and hyphenation take its analyses and boundary marks, and
// session close frees its work areas. The engines live in layers above this
// one: each defines its EngineOps in its own folder, declared here, and the
// rows (engine_frame.cpp) name those constants, so that no include points
// up. A language index without an engine has a row with no operations.
#ifndef NLP_DICT_ENGINE_FRAME_H
#define NLP_DICT_ENGINE_FRAME_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace nlp {

struct NlpSession;
struct DictSlot;
struct EngineRequest;

// The corrections a language engine offers for a word, in letter codes.
constexpr size_t kMaxEngineCandidates = 20;
constexpr size_t kEngineCandidateSize = 70;
struct EngineCandidates {
    uint8_t lengths[kMaxEngineCandidates] = {};
    uint8_t words[kMaxEngineCandidates][kEngineCandidateSize] = {};
};

// The analyses an engine gives for a word, in the engine's own record
// layout, for the result formatter of its language index (ana_format.h):
// Tamil 84-byte, Hebrew 201-byte and Arabic 37-byte records, automaton
// analyses {category; length; form; count; attribute bytes}; the inflection
// engine's forms joined by code 191 with one value, category and key each.
struct EngineAnalysis {
    uint32_t count = 0;
    const uint8_t* records = nullptr;
    uint32_t size = 0;              // bytes at records
    const uint8_t* forms = nullptr;
    uint32_t formsLength = 0;
    const uint32_t* values = nullptr;
    const uint8_t* categories = nullptr;
    const uint16_t* keys = nullptr;
    bool partial = false;           // the analyses are those of the word's longest analysable start
};

// What the load hands an engine's open.
struct EngineLoad {
    NlpSession* session = nullptr;
    DictSlot* slot = nullptr;
    int slotIndex = 0;              // index of the slot in the session, -1 for a companion record
    const char* path = nullptr;
    std::FILE* file = nullptr;      // the dictionary file, open for binary reading
    uint32_t engineOffset = 0;      // file offset of the engine's data (engine-section bytes 22-23 x block size)
    uint8_t* engineData = nullptr;  // image address of the engine data
    const uint8_t* imageEnd = nullptr;
};

struct EngineOps {
    const char* engine = nullptr;  // null: the language index has no engine
    // Opens the engine on a loaded image; *context becomes the descriptor's
    // engine data. Answers NLP_RC_OK (113 counts as NLP_RC_OK) or a failure.
    uint16_t (*open)(const EngineLoad& load, void** context) = nullptr;
    // Closes what open made. Answers NLP_RC_OK or a failure.
    uint16_t (*close)(NlpSession& session, DictSlot& slot, void* context) = nullptr;
    // Creates the engine's per-session work area unless the session has it;
    // called after every successful open. Null: the engine has none.
    uint16_t (*createWorkArea)(NlpSession& session) = nullptr;
    // The session's Chinese-engine bit of this engine: set after the open
    // succeeded, cleared after the close (0 for the other engines).
    uint8_t chineseBit = 0;
    // The word lookup's calls (null: the engine serves none). verify answers
    // whether the engine knows `word` (length codes); suggest fills `out`
    // with its corrections of `word` and answers their number.
    bool (*verify)(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length) = nullptr;
    uint32_t (*suggest)(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length,
                        EngineCandidates* out) = nullptr;
    // The lookup services' call (null: the engine gives no analyses):
    // fills `out` with the analyses of `word` (length codes); NLP_RC_OK, or
    // the engine's failure (its analyses count 0 when it knows nothing).
    uint16_t (*analyse)(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length,
                        EngineAnalysis* out) = nullptr;
    // Hyphenation's call (null: the engine serves none): `out` (kEngineMarkedSize
    // bytes) becomes `word` (length codes) zero-terminated, with code 28
    // before each letter where a morpheme begins, or with no marks when
    // `boundariesOnly`. Answers NLP_RC_OK, 256 (the engine knows no analysis
    // of the word) or NLP_RC_INTERNAL (the word cannot be searched).
    uint16_t (*marks)(EngineRequest& request, DictSlot& slot, const uint8_t* word, uint32_t length,
                      bool boundariesOnly, uint8_t* out) = nullptr;
    // Frees the engine's per-session work area at session close, also when
    // a dictionary of the engine could not be closed; leaves none behind, so
    // that a second call does nothing. Null: the engine keeps none.
    void (*freeWorkArea)(NlpSession& session) = nullptr;
};
constexpr size_t kEngineMarkedSize = 512;

// Frees the per-session work areas of every built engine (session close).
void DicFreeEngineWorkAreas(NlpSession& session);

// The operations of the engines, each defined in its own folder.
extern const EngineOps kAutomatonEngine;  // segment/aut_engine.cpp
extern const EngineOps kInflectionEngine;  // morph/inf_frame.cpp
extern const EngineOps kJapaneseEngine;   // segment/ja_load.cpp
extern const EngineOps kArabicEngine;     // morph/ar_engine.cpp
extern const EngineOps kHebrewEngine;     // morph/he_frame.cpp
extern const EngineOps kTamilEngine;      // morph/ta_engine.cpp
extern const EngineOps kChineseSimplifiedEngine;   // segment/zh_engine.cpp
extern const EngineOps kChineseTraditionalEngine;  // segment/zh_engine.cpp

// The row of a language index; indexes above 36 have an empty row.
const EngineOps& DicEngineOps(uint8_t languageIndex);

// ---- Glue the engines' rows share ----------------------------------------

// The engine data an engine's open left in the descriptor of `slot`, as the
// engine's own type; null when the slot has no descriptor. (The slot type is
// a parameter so that this header needs no definition of DictSlot.)
template <typename T, typename Slot>
T* EngineContext(const Slot& slot) {
    return slot.descriptor != nullptr ? static_cast<T*>(slot.descriptor->engineData) : nullptr;
}

// Adds `length` letter codes as the next of the *count corrections in `out`.
// False, and nothing added, for an empty word, one longer than a candidate
// holds, or when the candidates are full.
inline bool EngineAddCandidate(const uint8_t* codes, size_t length, EngineCandidates* out, uint32_t* count) {
    if (length == 0 || length > kEngineCandidateSize || *count >= kMaxEngineCandidates) return false;
    out->lengths[*count] = static_cast<uint8_t>(length);
    std::memcpy(out->words[*count], codes, length);
    ++*count;
    return true;
}

#ifdef NLP_TEST_HOOKS
// Replaces the row of `languageIndex` (0..36); tests use it to reach the
// open and close paths before the engines exist. DicResetEngineOpsForTest
// puts the built rows back.
void DicSetEngineOpsForTest(uint8_t languageIndex, const EngineOps& ops);
void DicResetEngineOpsForTest();
#endif

}  // namespace nlp

#endif  // NLP_DICT_ENGINE_FRAME_H
