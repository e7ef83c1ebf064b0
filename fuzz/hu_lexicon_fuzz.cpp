// libFuzzer target: opens arbitrary bytes as a Hungarian engine lexicon
// (hungarian/hu_lexicon.h) and, when it opens, looks a word up in its three
// tables, segments it and checks it through the engine. Byte 0 gives the
// word's length (at most 31), the next bytes are the word (Windows-1250)
// and the rest is the file, written to hu-fuzz.lex in the working
// directory. Built with NLP_FUZZ (clang, ASan and UBSan);
// scripts/test-all.sh runs it on a seed corpus written by
// fuzz/make_hu_lexicon_seeds.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "hungarian/hu_chartables.h"
#include "hungarian/hu_engine.h"
#include "hungarian/hu_lexicon.h"
#include "hungarian/hu_segment.h"

namespace {

constexpr const char* kPath = "hu-fuzz.lex";
constexpr uint32_t kOnDemand[6] = {2, 1, 0, 0, 0, 1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nlp::hu;
    if (size == 0) return 0;
    const size_t length = data[0] & 31;
    if (size < 1 + length) return 0;
    std::FILE* file = std::fopen(kPath, "wb");
    if (file == nullptr) return 0;
    std::fwrite(data + 1 + length, 1, size - 1 - length, file);
    std::fclose(file);

    // The tables, on demand with few slots, then whole.
    for (const uint32_t* options : {kOnDemand, static_cast<const uint32_t*>(nullptr)}) {
        const uint32_t whole[6] = {0, 0, 0, 0, 1, 1};
        Lexicon* lex = nullptr;
        if (lexicon_open(&lex, kPath, options != nullptr ? options : whole, kHuLanguageHungarian) != 0) return 0;
        std::vector<uint8_t> word(data + 1, data + 1 + length);
        for (uint8_t& c : word) c = c == 0 ? 'a' : c;
        word.push_back(0);
        for (LexiconTable& t : lex->tables) {
            std::vector<uint8_t> results((t.max_matches + 1) * (t.width + 1));
            table_lookup(t, word.data(), results.data());
        }
        SegmentRecord records[4];
        if (length > 0) {
            segment_word(*lex, word.data(), static_cast<int>(length), (data[0] & 0xE0) != 0 ? 0x100u << (data[0] >> 6) : 0u,
                         records, 4);
        }
        lexicon_close(lex);
    }
    HungarianChecker checker(kPath, "hu", 0);
    if (checker.is_ready()) {
        int start = 0, end = 0;
        checker.check(data + 1, static_cast<int>(length), &start, &end);
    }
    return 0;
}
