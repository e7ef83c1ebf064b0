// The text export of compiled word lists (text_export.cpp): a compiled file
// of kind 4 or 5, or the kind-5 list embedded in a main dictionary, is not
// opened as it stands; identification (identify.cpp, through the seam of
// discovery.h) writes it out as a text word list beside the compiled file
// and identifies that instead.
#ifndef NLP_DICT_TEXT_EXPORT_H
#define NLP_DICT_TEXT_EXPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace nlp {

struct NlpSession;

// Exports the word list of the open compiled file `compiled` (kind 4 or 5)
// as a text list named like `path` with the extension of the session's
// first dictionary-definition row of `kind` ("add" for kind 4, "stw" for
// kind 5 by default). The text list is created new: a file, directory or
// link of that name, the compiled file itself included, is never written
// (NLP_RC_CANNOT_OPEN). On success `path` (`capacity` bytes) names the
// text list and the answer is NLP_RC_OK, or NLP_RC_PARTIAL when the list
// lacks words of the compiled one (DicWriteTextList); otherwise `path` is unchanged,
// nothing of the text list is left and the answer is NLP_RC_BAD_NAME (the
// name does not fit), NLP_RC_CANNOT_OPEN, NLP_RC_IO_ERROR (a write failed)
// or DicWriteTextList's failure.
uint16_t DicExportWordList(NlpSession& session, std::FILE* compiled, char* path, size_t capacity, uint8_t kind);

// Writes the header line of a list of `kind` and every word of the word
// list of `compiled` (its own, or the embedded one that header bytes
// 104-105 name), one a line in the session's code page, with hyphenation
// marks where the list carries hyphenation data. Answers NLP_RC_OK;
// NLP_RC_PARTIAL (some words could not be converted and were left out, or
// the hyphenation data put a break past a word's end: the export stops
// there); NLP_RC_IO_ERROR (the file does not hold what the header names,
// or a write failed); NLP_RC_NULL_ARG (a Russian or Turkish list: no
// export); NLP_RC_NOTHING_FOUND (header bytes 4-7 are 0); NLP_RC_BAD_FORMAT
// (a block size above 512, an entry with an ending list, a damaged list).
// What was written before a failure stays in `output`.
uint16_t DicWriteTextList(std::FILE* output, std::FILE* compiled, NlpSession& session, uint8_t kind);

}  // namespace nlp

#endif  // NLP_DICT_TEXT_EXPORT_H
