// libFuzzer target: loads arbitrary bytes as the inflection engine's control
// block (morph/inf_data.h) and, when they load, runs every operation of the
// engine on a few words made of the letters the block's symbol map knows:
// verification, morpheme marks and boundaries, base forms, and suggestion
// (on short words, when the alphabet is small enough to keep a run short).
// Built with NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh runs it
// on a seed corpus written by fuzz/make_inf_seeds.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/session.h"
#include "morph/inf_data.h"
#include "morph/inflection.h"

namespace {

void Exercise(const nlp::InfData& d, nlp::InfWorkArea& a) {
    std::vector<uint8_t> letters;
    for (int c = 1; c < 256 && letters.size() < 8; ++c) {
        if (d.symbolMap[c] != 0) letters.push_back(static_cast<uint8_t>(c));
    }
    if (letters.empty()) letters.push_back('a');
    std::vector<std::vector<uint8_t>> words;
    for (size_t n = 1; n <= 5; ++n) {
        std::vector<uint8_t> w;
        for (size_t i = 0; i < n; ++i) w.push_back(letters[(i * 3 + n) % letters.size()]);
        w.push_back(0);
        words.push_back(w);
    }
    words.push_back(std::vector<uint8_t>(256, letters[0]));
    words.back().push_back(0);
    for (const auto& w : words) {
        for (int mode : {nlp::kInfEngineLetters, nlp::kInfDictionaryLetters}) {
            uint8_t out[nlp::kInfAnalysisTextSize];
            uint8_t features[4 * nlp::kInfMaxBaseForms];
            uint8_t codes[nlp::kInfMaxBaseForms];
            uint16_t numbers[nlp::kInfMaxBaseForms];
            nlp::InfCheckWord(d, a, w.data(), mode);
            nlp::InfMarkMorphemes(d, a, w.data(), out, mode);
            nlp::InfMarkBoundaries(d, a, w.data(), out, mode);
            nlp::InfAnalyseWord(d, a, w.data(), out, features, codes, numbers, mode);
            if (w.size() <= 4 && d.surfaceCount <= 40) nlp::InfSuggest(d, a, w.data(), out, mode);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nlp::NlpSession* session = static_cast<nlp::NlpSession*>(std::calloc(1, sizeof(nlp::NlpSession)));
    static nlp::InfWorkArea* area = nullptr;
    if (area == nullptr && nlp::InfCreateWorkArea(&area) != NLP_RC_OK) return 0;
    static const std::string path = "/tmp/nlp-inf-fuzz-" + std::to_string(getpid()) + ".bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || session == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    // The block at offset 0, and behind a first byte that says how far in
    // it starts (as the engine section's offset would).
    for (uint64_t offset : {uint64_t{0}, uint64_t{size > 0 ? data[0] : 0u}}) {
        nlp::InfData* d = nullptr;
        if (nlp::InfOpen(*session, path.c_str(), file, offset, &d) == NLP_RC_OK) {
            Exercise(*d, *area);
            nlp::InfClose(*session, d);
        }
    }
    std::fclose(file);
    return 0;
}
