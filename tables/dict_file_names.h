// The built-in table of dictionary file names (tables/dict_file_names.cpp)
// that session open hands to the caller.
#ifndef NLP_TABLES_DICT_FILE_NAMES_H
#define NLP_TABLES_DICT_FILE_NAMES_H

#include "nlp.h"

namespace nlp {

extern const NlpDictFileEntry kDictFileTable[NLP_DICT_FILE_ROWS];

}  // namespace nlp

#endif  // NLP_TABLES_DICT_FILE_NAMES_H
