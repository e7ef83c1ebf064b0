// Writes Chinese engine images (the format described in segment/chinese.h)
// from a model: entries per cell (sorted by the writer), cell classes,
// character pairs, reference lists, similar-character lists, English words
// and bucket rows. The writer computes every size of the header, scrambles
// the data area unless the model asks for a plain one, and can wrap an image
// into a compiled dictionary of language index 28 or 29. MinimalGb() is the
// smallest image the engine loads; FullerGb() the fixture of the lookup,
// segmentation and related-word tests.
#ifndef NLP_TESTS_SUPPORT_ZH_IMAGE_WRITER_H
#define NLP_TESTS_SUPPORT_ZH_IMAGE_WRITER_H

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/dict_builder.h"

namespace nlp::test {

// The bytes of a UTF-8 text in GB2312 ("GB2312") or Big5 ("BIG5"), through
// iconv; throws std::invalid_argument for a character without a form.
std::string Encode(std::string_view utf8, const char* charset = "GB2312");
std::string Gb(std::string_view utf8);
std::string Big5(std::string_view utf8);

struct ZhEntryDesc {
    std::string rest;           // the word after its first character, in the image's encoding
    uint8_t kind = 5;
    std::vector<uint8_t> extra;  // written with the model's flag 0x4
    uint8_t tag = 0;             // written with a flag byte
    std::vector<uint16_t> refs[5];  // references into lists 1..4 (list 1 and 4: at most one)
    std::string second;          // after the kind byte of a kind-1 entry: its correction
};

struct ZhImageModel {
    uint32_t encoding = 1;
    uint32_t cellCount = 127;
    uint32_t firstIdeographCell = 0;
    uint32_t flags = 0;
    bool plain = false;  // sets flag 0x100000 (no scrambling)
    std::map<uint32_t, std::vector<ZhEntryDesc>> cells;
    std::map<uint32_t, uint32_t> classes;
    // Per cell: the second characters (two bytes) and their flags.
    std::map<uint32_t, std::vector<std::pair<std::string, uint8_t>>> pairs;
    // Reference lists 1..4: per reference its entry numbers.
    std::vector<std::vector<uint32_t>> lists[5];
    std::map<uint32_t, std::string> similar;  // per cell its similar characters
    std::vector<std::string> letterWords;     // English words under their initial letter (lower case)
    std::vector<std::string> prefixWords;     // English words under their two-letter prefix
    std::array<std::vector<std::string>, 13> buckets;  // rows (all of one width per table)
    std::array<uint32_t, 13> bucketWidths{};
    uint32_t capability[3] = {0, 0, 0};       // header words 308, 312, 344
    std::string signature = "6524";

    // The cell of a two-byte character in the model's encoding (GB2312 and
    // Big5 only), and a cell's character.
    uint32_t CellOf(std::string_view ch) const;
    // Adds a word (two bytes per character) as an entry of its first character's cell.
    ZhEntryDesc& Add(std::string_view word, uint8_t kind = 5);
    // The entry numbers the writer gives, in cell order then sorted order.
    int32_t EntryNumber(std::string_view word, uint8_t kind) const;
    std::vector<uint8_t> Write() const;
};

// Sets a u32 of a written image's header.
void PutHeader(std::vector<uint8_t>& image, size_t offset, uint32_t value);
uint32_t HeaderAt(const std::vector<uint8_t>& image, size_t offset);

// The minimal GB2312 image: 127 cells, plain data, one cell holding the
// entries "" (kind 5) and B0 A2 (kind 5): 1550 bytes, data 1038.
ZhImageModel MinimalGb();
// The fuller GB2312 fixture (all 6768 cells): the words of its tests with
// tags, extra values, pairs, related links, English words, idioms, similar
// lists, numeral and unit classes.
ZhImageModel FullerGb();
// The same vocabulary's core in Big5.
ZhImageModel SmallBig5();

// A compiled dictionary of `languageIndex` (28 or 29) carrying `image`.
tools::BuiltDictionary ChineseDictionary(const std::vector<uint8_t>& image, uint8_t languageIndex);

}  // namespace nlp::test

#endif  // NLP_TESTS_SUPPORT_ZH_IMAGE_WRITER_H
