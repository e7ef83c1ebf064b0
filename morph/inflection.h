// The inflection engine: the two-level recogniser of the dictionaries of
// language index 10, 26, 31, 32 and 33 (Finnish, Polish, Turkish, Hungarian,
// Czech). Its data is the control block of the dictionary's engine section
// (inf_data.h describes it). The dictionary layer reaches it through its rows
// of the engine frame (kInflectionEngine, inf_frame.cpp): open and close at load
// and unload, the session's work area, verification and suggestion from the
// word lookup, the morpheme marks from hyphenation. The base forms
// (InfAnalyseWord) serve the analysis services.
//
// Words come in one of two forms, chosen by `mode`: kInfDictionaryLetters
// (the dictionary's letter code, passed through the block's input map, the
// results through its output map) or any other value (the engine's own
// letters). A word is zero-terminated; one of 256 letters or more is never
// accepted. The operations work in the session's work area and allocate
// nothing.
#ifndef NLP_MORPH_INFLECTION_H
#define NLP_MORPH_INFLECTION_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace nlp {

struct NlpSession;
struct InfData;
struct InfWorkArea;

constexpr int kInfDictionaryLetters = 1;
constexpr int kInfEngineLetters = 0;

// The engine letters of the separator of candidate and base-form lists, and
// of the morpheme mark.
constexpr uint8_t kInfListSeparator = 32;
constexpr uint8_t kInfMorphemeMark = '+';

// Buffer sizes the callers give: a marked word (every letter with a mark
// before it), the suggestion list (6 candidates of up to 255 letters, each
// with its separator, and a zero), the base-form text (8 results of a form,
// a gloss text and a separator each, and a zero).
constexpr size_t kInfMarkedSize = 512;
constexpr size_t kInfSuggestListSize = 6 * 256 + 1;
constexpr size_t kInfAnalysisTextSize = 8 * 512 + 1;
constexpr size_t kInfMaxBaseForms = 8;

// Allocates the InfData and loads the control block at byte `offset` of
// `file` into it. Answers NLP_RC_OK; NLP_RC_BAD_FORMAT (the version, the
// trailer, a limit, a size beyond the file, a file that ends early);
// NLP_RC_LOAD_NO_MEMORY; NLP_RC_IO_ERROR (no file, or the offset lies beyond
// it). A failed open frees whatever it made and leaves *data null. `name`
// (the dictionary's path) is not used.
uint16_t InfOpen(NlpSession& session, const char* name, std::FILE* file, uint64_t offset, InfData** data);

// Reads the control block at `offset` of `file` into `data`; answers as
// InfOpen. What it allocated stays in `data` for InfClose.
uint16_t InfLoadControl(NlpSession& session, InfData& data, std::FILE* file, uint64_t offset);

// Frees the pages of every paged section, the page tables, the table block
// and the InfData (a part that does not exist is skipped).
void InfClose(NlpSession& session, InfData* data);

// The session's work area. InfCreateWorkArea answers NLP_RC_OK or
// NLP_RC_LOAD_NO_MEMORY; InfFreeWorkArea takes a null area.
uint16_t InfCreateWorkArea(InfWorkArea** area);
void InfFreeWorkArea(InfWorkArea* area);

// 1 when the engine accepts `word`, else 0.
int InfCheckWord(const InfData& data, InfWorkArea& area, const uint8_t* word, int mode);

// `out` (kInfMarkedSize bytes) becomes the word with the engine letter '+'
// before each letter (never the first) at which a morpheme of its first
// analysis begins; in mode 1 the marked word is passed through the output
// map. Answers NLP_RC_OK; WRD-style 256 when the word has no analysis;
// NLP_RC_INTERNAL when a letter lies outside the alphabet or the word
// cannot be searched (out is then the word as given or as mapped).
uint16_t InfMarkMorphemes(const InfData& data, InfWorkArea& area, const uint8_t* word, uint8_t* out, int mode);

// The word boundaries of `word`: `out` becomes the (mapped) word without
// marks. Answers NLP_RC_OK or NLP_RC_INTERNAL as InfMarkMorphemes.
uint16_t InfMarkBoundaries(const InfData& data, InfWorkArea& area, const uint8_t* word, uint8_t* out, int mode);

// Corrections of `word` in `list` (kInfSuggestListSize bytes), each followed
// by the separator (in mode 1 the output map's entry for 32), zero-
// terminated. Answers 0 (nothing to offer, or a letter outside the
// alphabet: the list is empty); 1 with the word itself, as given, when the
// engine accepts it; otherwise the number of candidates (at most 6).
uint16_t InfSuggest(const InfData& data, InfWorkArea& area, const uint8_t* word, uint8_t* list, int mode);

// The base forms of `word`, up to 8, ordered by how many boundaries their
// analyses crossed: `text` (kInfAnalysisTextSize bytes) holds each form
// (with its gloss text) followed by the separator, zero-terminated; for
// result i, `features` + 4 i holds its feature set (feature symbol k sets
// bit 32 - k, most significant byte first), classCodes[i] its class code and
// classNumbers[i] its class number. Without a result the text is the word
// itself and the first class code, class number and feature set are 0.
// Answers the number of results.
uint16_t InfAnalyseWord(const InfData& data, InfWorkArea& area, const uint8_t* word, uint8_t* text,
                        uint8_t* features, uint8_t* classCodes, uint16_t* classNumbers, int mode);

}  // namespace nlp

#endif  // NLP_MORPH_INFLECTION_H
