// The suggester of the Hungarian engine: turns a misspelt word (bytes in
// the engine code page) into candidate corrections by edits (case
// changes, inserted spaces, hyphens and periods, the replacement tables of
// Hungarian keyboard, spelling and pronunciation confusions, swaps,
// doublings and deletions) and by the letter n-gram model
// (hungarian/hu_ngram.h). Every candidate goes to a check callback; the
// verdict goes to an emit callback, which may stop the run. Magvon95
// (hungarian/hu_engine.cpp) supplies the callbacks.
#ifndef NLP_HUNGARIAN_HU_SUGGEST_H
#define NLP_HUNGARIAN_HU_SUGGEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "hungarian/hu_chartables.h"

namespace nlp::hu {

// (context, zero-terminated candidate, analysis mode): > 0 accepted, 0
// rejected, < 0 an error that ends the run.
using SuggestCheck = int (*)(void* context, const char* candidate, uint32_t mode);
// (context, accepted candidate or null for a rejected one, edit kinds): 1
// go on, 0 stop.
using SuggestEmit = int (*)(void* context, const char* candidate, uint32_t kinds);

constexpr int kHuSuggestNoMemory = -1001;
constexpr int kHuSuggestTooLong = -1010;
constexpr size_t kHuMaxSuggestLength = 64;

// Mode bits of a run (a strategy runs when its mode bit and its option
// bit are both set); a mode of 1 or -1 starts a fresh run.
constexpr uint32_t kHuSuggestAll = 0xFFFFFFFF;
constexpr uint32_t kHuSuggestFresh = 1;
constexpr uint32_t kHuModeNgram = 0x10000;
constexpr uint32_t kHuModeLastPass = 0x400000;
// Option bits that are not a strategy's.
constexpr uint32_t kHuOptTwoEdits = 0x8000;
constexpr uint32_t kHuOptTwoEditsOnlyIfNothing = 0x10000;

// The analysis mode of candidates: no compounds (0 in the last pass).
constexpr uint32_t kHuCandidateMode = 0x400;

// Edit kinds, one byte per level of edits.
constexpr uint32_t kHuEditDelete = 1;
constexpr uint32_t kHuEditSwap = 2;
constexpr uint32_t kHuEditDouble = 3;
constexpr uint32_t kHuEditPeriod = 4;
constexpr uint32_t kHuEditSpace = 5;
constexpr uint32_t kHuEditHyphen = 6;
constexpr uint32_t kHuEditCase = 7;
constexpr uint32_t kHuEditReplace = 8;
constexpr uint32_t kHuEditNgramInsert = 10;
constexpr uint32_t kHuEditNgramReplace = 11;

// Levels of try_candidate.
constexpr int kHuLevelCheck = 1;       // check and emit
constexpr int kHuLevelSplit = 2;       // a candidate with a space: both halves checked
constexpr int kHuLevelAgain = 3;       // every strategy again on the candidate
constexpr int kHuLevelSecondEdit = 4;  // a second table edit when the candidate is rejected

constexpr size_t kHuReplaceTables = 9;

struct ReplacePair {
    std::string left;  // in the engine code page
    std::string right;
};

struct Suggester {
    CharTables* tables = nullptr;
    uint32_t mode = 0;
    int32_t go_on = 0;
    void* check_context = nullptr;
    void* emit_context = nullptr;
    SuggestCheck check = nullptr;
    SuggestEmit emit = nullptr;
    uint32_t word_flags = 0;
    uint32_t options = 0;
    uint32_t candidate_mode = 0;
    uint32_t found = 0;
    // The replacement tables in the tables' code page (empty for a
    // language other than Hungarian).
    std::vector<ReplacePair> replace[kHuReplaceTables];
};

// 0, or kHuSuggestNoMemory. `options` enables strategies (-1: all).
int suggester_create(Suggester** out, CharTables* tables, uint32_t options);
void suggester_free(Suggester* suggester);

// Runs the strategies on the zero-terminated `word`: the go-on value (1
// more wanted, 0 the emit callback stopped) or a negative code
// (kHuSuggestTooLong above 64 bytes, or the check callback's).
int suggest_run(Suggester* s, void* check_context, void* emit_context, SuggestCheck check, SuggestEmit emit,
                const char* word, uint32_t word_flags, uint32_t mode);

// Tests one candidate at `level` (kHuLevel*): the go-on value or a
// negative code.
int try_candidate(Suggester* s, const std::string& candidate, size_t start, uint32_t analysis_mode, int level,
                  uint32_t kinds);

}  // namespace nlp::hu

#endif  // NLP_HUNGARIAN_HU_SUGGEST_H
