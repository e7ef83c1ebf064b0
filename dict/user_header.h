// The fixed header of a binary user dictionary (page 1, bytes 0-23; the
// whole layout is described in addenda/add_format.h): the field offsets,
// the format mark and the tree heights a valid file has. The user-dictionary
// store (addenda/) reads and writes the file; identification (identify.cpp)
// probes the same fields to recognise one.
#ifndef NLP_DICT_USER_HEADER_H
#define NLP_DICT_USER_HEADER_H

#include <cstddef>
#include <cstdint>

namespace nlp {

// Fixed header fields.
namespace addhdr {
constexpr size_t kLengthOrContinuation = 0;
constexpr size_t kHeight = 2;
constexpr size_t kPageSize = 4;
constexpr size_t kRoot = 6;
constexpr size_t kNextPage = 8;
constexpr size_t kFreeHead = 10;
constexpr size_t kCodePage = 12;
constexpr size_t kLanguage = 14;
constexpr size_t kFormatMark = 16;
constexpr size_t kKind = 17;
constexpr size_t kFlags = 18;
constexpr size_t kSize = 24;
constexpr size_t kLengthBase = 22;  // bytes 0-1 of a header with items: 22 + item bytes
}  // namespace addhdr

constexpr uint8_t kAddFormatMark = 16;

constexpr uint16_t kAddMaxHeight = 4;
constexpr uint16_t kAddMinHeight = 2;

}  // namespace nlp

#endif  // NLP_DICT_USER_HEADER_H
