// The built-in tables of the lattice segmentation (generated into
// tables/seg_tables.cpp by tools/gen_seg_tables.py): for GB and for Big5
// text, the pair-class table (SegPairClass) and the NUL-terminated string of
// two-byte characters that may stand alone as words.
#ifndef NLP_TABLES_SEG_TABLES_H
#define NLP_TABLES_SEG_TABLES_H

#include <cstdint>

namespace nlp {

extern const uint8_t kSegPairClassesGb[];
extern const uint8_t kSegSingleCharactersGb[];
extern const uint8_t kSegPairClassesBig5[];
extern const uint8_t kSegSingleCharactersBig5[];

}  // namespace nlp

#endif  // NLP_TABLES_SEG_TABLES_H
