// libFuzzer target: opens arbitrary bytes as a Hebrew speller section
// (morph/he_engine.h) and, when they open, verifies, analyses and corrects a
// word with it. Byte 0: the word's length (low 5 bits, so that the 19-letter
// limit is crossed); then the word (CP862); then the section, followed here
// by 20,008 bytes of empty frequency slots so that inputs stay small (the
// input's own bytes after the lexicon are read as slots first). Built with
// NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh runs it on a seed
// corpus written by fuzz/make_he_seeds.cpp.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "morph/he_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t length = data[0] & 31;
    if (size < 1 + length) return 0;
    const uint8_t* word = data + 1;
    std::vector<uint8_t> section(data + 1 + length, data + size);
    section.insert(section.end(), 2501 * 8, 0xFF);

    nlp::HeContext* context = nullptr;
    if (nlp::HeOpen(section.data(), section.size(), 0, &context) == nlp::kHeDone) {
        uint16_t status = 0;
        nlp::HeVerifyWord(*context, word, length, 'a', &status);
        nlp::HeRequest request{};
        std::memcpy(request.word, word, length);
        nlp::HeResultArea area{};
        nlp::HeResult result{};
        result.analyses = &area;
        nlp::HeDispatch(*context, nlp::kHeAnalyse, request, result);
        uint8_t slots[nlp::kHeMaxSuggestions][nlp::kHeSuggestionSize];
        uint32_t count = 0;
        nlp::HeSuggest(*context, word, length, &count, slots);
    }
    nlp::HeClose(context);
    return 0;
}
