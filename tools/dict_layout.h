// The layout make_dictionary and the verification benchmark give a compiled
// word list: block size, block-key length and the sync points of a dated
// file. Small blocks with long keys let the lookup narrow a word's range to
// one block by halving over the keys, and sync points every few entries
// let it start decoding near the word instead of at the block's start;
// both cost some file size and header space (the keys, K bytes a block,
// must end within the first 64 KiB).
#ifndef NLP_TOOLS_DICT_LAYOUT_H
#define NLP_TOOLS_DICT_LAYOUT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/dict_builder.h"

namespace nlp::tools {

struct DictLayout {
    uint16_t blockSize = 0;
    uint16_t keyLength = 0;
    uint32_t syncEvery = 0;  // 0: an undated file without sync points
};

// The default first; the others, each with fewer blocks or shorter keys,
// for word lists whose keys would not fit the header.
constexpr DictLayout kDictLayouts[] = {
    {128, 8, 8},
    {256, 6, 16},
    {512, 3, 32},
};

// The version and date that give a file sync trailers (a dated file), and
// those of an undated one.
constexpr uint8_t kDatedVersion = 23;
constexpr const char* kDatedDate = "06/17/91";
constexpr uint8_t kUndatedVersion = 21;
constexpr const char* kUndatedDate = "01/01/90";

inline void ApplyLayout(const DictLayout& layout, DictRecipe& recipe) {
    recipe.blockSize = layout.blockSize;
    recipe.keyLength = layout.keyLength;
    recipe.syncEvery = layout.syncEvery;
    recipe.version = layout.syncEvery != 0 ? kDatedVersion : kUndatedVersion;
    recipe.date = layout.syncEvery != 0 ? kDatedDate : kUndatedDate;
}

inline std::string DescribeLayout(const DictLayout& layout) {
    char text[128];
    if (layout.syncEvery != 0) {
        std::snprintf(text, sizeof text, "blocks of %u bytes, keys of %u codes, dated, a sync point every %u entries",
                      static_cast<unsigned>(layout.blockSize), static_cast<unsigned>(layout.keyLength),
                      static_cast<unsigned>(layout.syncEvery));
    } else {
        std::snprintf(text, sizeof text, "blocks of %u bytes, keys of %u codes, undated (no sync points)",
                      static_cast<unsigned>(layout.blockSize), static_cast<unsigned>(layout.keyLength));
    }
    return text;
}

}  // namespace nlp::tools

#endif  // NLP_TOOLS_DICT_LAYOUT_H
