// The rows of the engine frame (engine_frame.h), by language index: the
// one list of the engines. Read by the loader and the unload
// (dict_load.cpp), the word lookup, hyphenation and the word services;
// session close frees the engines' work areas through it.
#include "dict/engine_frame.h"

#include <array>

#include "base/test_hooks.h"
#include "dict/dict_format.h"
#include "dict/dictionary.h"

namespace nlp {

namespace {

constexpr EngineOps kNone{nullptr, nullptr, nullptr, nullptr, 0};

// Pointers, so that the table is a constant although the automaton's row
// is defined in its own folder.
constexpr std::array<const EngineOps*, kLanguageIndexCount> kBuiltRows = {
    &kNone,                // 0
    &kAutomatonEngine,     // 1 US English, when the file carries one
    &kNone, &kNone, &kNone, &kNone, &kNone, &kNone, &kNone, &kNone,  // 2-9
    &kInflectionEngine,    // 10 Finnish
    &kNone, &kNone, &kNone, &kNone, &kNone, &kNone,                // 11-16
    &kHebrewEngine,        // 17
    &kArabicEngine,        // 18
    &kNone, &kNone, &kNone, &kNone, &kNone, &kNone, &kNone,         // 19-25
    &kInflectionEngine,    // 26 Polish
    &kNone,                // 27 Korean: the lookup services call the analyser directly
    &kChineseSimplifiedEngine,   // 28
    &kChineseTraditionalEngine,  // 29
    &kJapaneseEngine,      // 30
    &kInflectionEngine,    // 31 Turkish
    &kInflectionEngine,    // 32 Hungarian
    &kInflectionEngine,    // 33 Czech
    &kAutomatonEngine,     // 34 Thai
    &kNone,                // 35 German user dictionaries
    &kTamilEngine,         // 36
};

NLP_TEST_WRITABLE std::array<const EngineOps*, kLanguageIndexCount> g_rows = kBuiltRows;
#ifdef NLP_TEST_HOOKS
std::array<EngineOps, kLanguageIndexCount> g_testRows;  // the rows tests set
#endif

}  // namespace

const EngineOps& DicEngineOps(uint8_t languageIndex) {
    return languageIndex < kLanguageIndexCount ? *g_rows[languageIndex] : kNone;
}

// The built rows, not those a test set: what a session made is freed
// whatever row a test put in its place since.
void DicFreeEngineWorkAreas(NlpSession& session) {
    for (const EngineOps* row : kBuiltRows) {
        if (row->freeWorkArea != nullptr) row->freeWorkArea(session);
    }
}

#ifdef NLP_TEST_HOOKS
void DicSetEngineOpsForTest(uint8_t languageIndex, const EngineOps& ops) {
    if (languageIndex < kLanguageIndexCount) {
        g_testRows[languageIndex] = ops;
        g_rows[languageIndex] = &g_testRows[languageIndex];
    }
}

void DicResetEngineOpsForTest() {
    g_rows = kBuiltRows;
}
#endif

}  // namespace nlp
