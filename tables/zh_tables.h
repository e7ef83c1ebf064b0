// The Chinese engine's built-in table (generated into tables/zh_tables.cpp
// by tools/gen_zh_tables.py): for each ASCII code 0..128 the trail byte of
// its full-width form in Big5 (codes below 32, 127 and 128 stand for
// themselves). The lead byte follows from the code (segment/zh_segment.cpp).
#ifndef NLP_TABLES_ZH_TABLES_H
#define NLP_TABLES_ZH_TABLES_H

#include <cstddef>
#include <cstdint>

namespace nlp {

constexpr size_t kZhAsciiFullWidthCount = 129;
extern const uint8_t kZhAsciiFullWidthByte[kZhAsciiFullWidthCount];

}  // namespace nlp

#endif  // NLP_TABLES_ZH_TABLES_H
