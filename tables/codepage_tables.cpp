// Preliminary character tables (ASCII letters, digits and the main punctuation of
// code page 850) until tools/gen_codepages.py generates the full set.
#include "tables/codepage_tables.h"

namespace nlp {

namespace {

// Turns bytes and UCS-2 characters into symbol codes; one table serves all three lookups below.
// 'a' (97) gives 1 and 'A' (65) gives 129. Bytes without a code hold 256, which would become 0 if
// narrowed to a byte.
const uint16_t kCp850[256] = {256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 191, 207, 127, 113, 114, 115, 256, 27, 256, 156, 256, 256, 155, 28, 63, 190, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 256, 80, 256, 256, 256, 117, 256, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 256, 256, 256, 256, 256, 256, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256};

}  // namespace

const SingleByteCodePage kSingleByteCodePages[] = {{850, kCp850, 0}};
// Must equal the row count above: the header declares the array without a bound, so its users
// cannot derive it.
const size_t kSingleByteCodePageCount = 1;

const DoubleByteCodePage kDoubleByteCodePages[] = {{13488, kCp850, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, kDbcsLeadBytes, true}};
const size_t kDoubleByteCodePageCount = 1;

const uint16_t kDbcsSymbols[kDbcsSymbolRows][15] = {};
const uint16_t kDbcsClasses[kDbcsClassRows][16] = {};

// Only high byte 0 has a page: U+0041 gives entry 0x41, 129, while U+0410 meets a null pointer.
// Sharing the code page 850 table works because its entries from 128 up are all 256.
const uint16_t* const kUcs2PageMap[256] = {kCp850};

// Indexed by variant minus 8, so Japanese (10) is entry 2; every pointer is null.
const Ucs2LargeTables kUcs2LargeTables[4] = {};


// Every record, including the default at index 36, has id 0 and an empty name.
const LanguageName kLanguageNames[kLanguageNameCount] = {};


}  // namespace nlp
