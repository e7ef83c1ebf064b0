// Search path, identification and discovery of dictionary files (module
// ruxspath): resolving a name along the session's search path, identifying
// a file by its content (compiled header, binary user dictionary, text word
// list) and enumerating every dictionary along the path. The open request
// (dict_slots.cpp) resolves its name with DicLocateFile; the exports
// RuxSearchPath and NlpFindDicts are built on the same functions.
//
// Paths: '/' separates directories, a search path is a ';'-separated list
// of directories, a name that holds a '/' is used as given. Names open case-
// sensitively; discovery matches extensions without regard to ASCII case.
#ifndef NLP_DICT_DISCOVERY_H
#define NLP_DICT_DISCOVERY_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "dict/dictionary.h"
#include "dict/text_list_format.h"

namespace nlp {

// What identification reports of a file.
struct DictIdentity {
    uint8_t kind = 0;
    uint8_t marker = 0;
    uint8_t version = 0;
    uint16_t languageId = 0;
};

// Markers of identified user dictionaries: '$' for the CJK languages, '%'
// for every other one (0 for kinds 5, 9, 10, 11).
constexpr uint8_t kMarkerCjk = '$';
constexpr uint8_t kMarkerOther = '%';

// Resolves `name` along `pathList` into `out` (outSize bytes with the NUL):
// a name holding '/' must exist as given; otherwise each element of the list
// + '/' + name is tried in order. A candidate that does not fit in out is
// skipped; out is written only with the path found. Answers NLP_RC_OK,
// NLP_RC_NOT_ON_PATH, NLP_RC_NULL_ARG (no name or no out).
uint16_t DicSearchPath(const char* pathList, const char* name, char* out, size_t outSize);

// Resolves and identifies the name given to the open request (nameLength
// bytes); on success `fullPath` (kMaxDictPath + 1 bytes, never the caller's
// name) holds the path of the file identified. A name with the word-list
// extension of kind 5 that is not on the path is looked for with the main
// dictionary extension, whose embedded word list is then exported. Answers
// NLP_RC_OK or NLP_RC_PARTIAL as identification does, NLP_RC_BAD_NAME
// (length outside 1..256), NLP_RC_NOT_ON_PATH, or the failure of
// identification.
uint16_t DicLocateFile(NlpSession& session, const char* name, size_t nameLength, char* fullPath,
                       DictIdentity* identity);

// Identifies the file at `path` (a buffer of kMaxDictPath + 1 bytes that a
// text export may rename to the text list it wrote). Mode 0 normal; mode 1
// exports the kind-5 word list embedded in a compiled main dictionary. On
// any failure the identity is zeroed. Answers NLP_RC_OK; NLP_RC_PARTIAL (a
// compiled word list identified through a text export that lacks some of
// its words: DicIdentified); NLP_RC_NOT_ON_PATH (the file does not open:
// also anything but a regular file), NLP_RC_BAD_FORMAT, or the export's
// failure. `listed`: the name comes from a directory listing,
// so a symbolic link under it is not followed (DicOpenFile).
uint16_t DicIdentifyFile(NlpSession& session, char* path, DictIdentity* identity, int mode, bool listed = false);

// Whether an answer of identification identified the file.
inline bool DicIdentified(uint16_t status) { return status == NLP_RC_OK || status == NLP_RC_PARTIAL; }

// The compiled-header probe. Answers NLP_RC_OK for kinds 0, 1, 2 (mode 0)
// and 6, and for a compiled word list (kinds 4 and 5; in mode 1 the list
// embedded in a main dictionary) whose text export was written and
// identified (`path` then names the text list; NLP_RC_PARTIAL when the
// export left words out); NLP_RC_BAD_FORMAT for
// anything that is not a compiled dictionary, NLP_RC_NOT_ON_PATH (the file
// does not open, or mode 1 on a dictionary without embedded word list), or
// the export's failure.
uint16_t DicIdentifyHeader(NlpSession& session, char* path, DictIdentity* identity, int mode, bool listed = false);

// The binary user-dictionary probe: accepts a file whose first 24 bytes
// (little-endian) hold format mark 16 at byte 16, a tree height below 5 at
// 2 and a free-list head at 10 below the next page at 8; reports the kind
// (byte 17) and the language id (14).
bool DicProbeUserDictionary(const char* path, uint8_t* kind, uint16_t* languageId, bool listed = false);

// The text word-list probe: the first line must begin with the text-list
// magic, then the version digits, the kind (4, 5, 7 or 10) and, after a
// part separator, the language name. Answers NLP_RC_OK, NLP_RC_NOT_ON_PATH
// (does not open), NLP_RC_BAD_FORMAT.
uint16_t DicIdentifyTextList(NlpSession& session, const char* path, DictIdentity* identity, bool listed = false);

// The text export of compiled word lists (kinds 4 and 5): writes the list of
// the open compiled file as a text list beside it, renames `path` (capacity
// bytes) to it and answers NLP_RC_OK (NLP_RC_PARTIAL: words were left
// out); identification then identifies the text list. Any other answer is the export's failure, returned by
// identification as it stands. DicExportWordList (text_export.h) serves
// unless a test puts another in its place (NLP_TEST_HOOKS).
using DicWordListExporter = uint16_t (*)(NlpSession& session, std::FILE* compiled, char* path, size_t capacity,
                                         uint8_t kind);
#ifdef NLP_TEST_HOOKS
void DicSetWordListExporter(DicWordListExporter exporter);  // null restores DicExportWordList
#endif

// Scans one directory for one definition row (NlpFindDicts): `directory`
// ends with '/'; the files whose names end in '.' + extension (ASCII case
// ignored) are listed (mode 1: the directory once) into out. Answers
// NLP_RC_OK, NLP_RC_BUFFER_TOO_SMALL (the count is then 0),
// NLP_RC_IO_ERROR, NLP_RC_NULL_ARG or NLP_RC_INTERNAL.
uint16_t DicScanDirectory(NlpSession& session, const char* directory, const char* extension, uint8_t mode,
                          uint16_t kind, uint16_t version, uint8_t* out, uint32_t outSize, uint32_t* used,
                          uint32_t* count);

}  // namespace nlp

#endif  // NLP_DICT_DISCOVERY_H
