// Writes the seed corpus of the Arabic fuzz target (ar_load_fuzz.cpp): each
// seed a length byte, a word, one verb bitmap row and a section of
// tools/arabic_writer without its verb bitmaps (FIX-AR, FIX-AR with
// stems of other kinds; a second lexicon group would pass the fuzz step's
// 16,384-byte inputs, and the tests cover it).
//
//   ar_seed_corpus DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "tools/arabic_writer.h"

using namespace nlp::tools;

namespace {

std::vector<uint8_t> Seed(const char* utf8, bool strict, const std::vector<uint8_t>& section) {
    const std::vector<uint8_t> word = ArabicCodes(utf8);
    std::vector<uint8_t> seed{static_cast<uint8_t>(word.size() | (strict ? 0x10 : 0))};
    seed.insert(seed.end(), word.begin(), word.end());
    // The verb bitmaps of the writer are the same row in every cell that
    // allows every class, so the row of cell 1 stands for them all.
    seed.insert(seed.end(), section.begin() + 576 + 90, section.begin() + 576 + 180);
    seed.insert(seed.end(), section.begin(), section.begin() + 576);
    seed.insert(seed.end(), section.begin() + 576 + 25920, section.end());
    return seed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    ArabicData kinds = FixAr();
    kinds.nouns1[0].templates[0].records.push_back({ArPatternBits(3), kFixArNounLink});
    kinds.lexicon.push_back({ArabicCodes("لكن"), 7, kFixArNounLink, ArEntryBits(3, 0, 0, 0, 0, 1)});
    kinds.lexicon.push_back({ArabicCodes("بو"), 8, kFixArNounLink, ArEntryBits(2, 1, 0, 1, 0, 4)});
    const std::vector<std::vector<uint8_t>> seeds = {
        Seed("وكتبها", false, FixAr().Write()), Seed("كبت", false, FixAr().Write()),
        Seed("مشى", true, FixAr().Write()),     Seed("ولكن", false, kinds.Write()),
        Seed("ك3ب", false, kinds.Write()),      Seed("بوه", false, kinds.Write()),
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(i);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size()) return 1;
        std::fclose(f);
    }
    return 0;
}
