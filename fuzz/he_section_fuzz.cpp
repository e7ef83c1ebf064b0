// libFuzzer target: opens arbitrary bytes as a Hebrew speller section
// (morph/he_engine.h) and, when they open, verifies, analyses and corrects a
// word with it, with its lookup index and again without it (the answers
// must be the same: a difference aborts). Byte 0: the word's length (low 5
// bits, so that the 19-letter limit is crossed); then the word (CP862);
// then the section, followed here
// by 20,008 bytes of empty frequency slots so that inputs stay small (the
// input's own bytes after the lexicon are read as slots first). Built with
// NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh runs it on a seed
// corpus written by fuzz/make_he_seeds.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "morph/he_engine.h"
#include "morph/he_index.h"

namespace {

// Every answer of the speller for the word, as bytes.
std::vector<uint8_t> Answers(nlp::HeContext& context, const uint8_t* word, size_t length) {
    std::vector<uint8_t> out;
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    };
    uint16_t status = 0;
    const uint16_t answer = nlp::HeVerifyWord(context, word, length, 'a', &status);
    put(&answer, 2);
    put(&status, 2);
    for (uint16_t mode = 0; mode <= 3; ++mode) {
        nlp::HeRequest request{};
        std::memcpy(request.word, word, length);
        request.mode = mode;
        nlp::HeResultArea area{};
        nlp::HeResult result{};
        result.analyses = &area;
        const uint16_t s = nlp::HeDispatch(context, nlp::kHeAnalyse, request, result);
        put(&s, 2);
        put(&area.count, 2);
        for (uint16_t i = 0; i < area.count && i < nlp::kHeMaxRecords; ++i) {
            const nlp::HeRecord& r = area.records[i];
            put(r.word, sizeof r.word);
            put(r.lemma, sizeof r.lemma);
            put(r.written, sizeof r.written);
            put(r.features, sizeof r.features);
            put(&r.marker, 1);
            put(&r.value, sizeof r.value);
        }
    }
    uint8_t slots[nlp::kHeMaxSuggestions][nlp::kHeSuggestionSize] = {};
    uint32_t count = 0;
    const uint16_t s = nlp::HeSuggest(context, word, length, &count, slots);
    put(&s, 2);
    put(&count, 4);
    put(slots, sizeof slots);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t length = data[0] & 31;
    if (size < 1 + length) return 0;
    const uint8_t* word = data + 1;
    std::vector<uint8_t> section(data + 1 + length, data + size);
    section.insert(section.end(), 2501 * 8, 0xFF);

    nlp::HeContext* context = nullptr;
    if (nlp::HeOpen(section.data(), section.size(), 0, &context) == nlp::kHeDone) {
        // The lookup index answers what the lookup's own steps answer.
        const std::vector<uint8_t> indexed = Answers(*context, word, length);
        nlp::HeFreeLookupIndex(*context);
        if (Answers(*context, word, length) != indexed) std::abort();
    }
    nlp::HeClose(context);
    return 0;
}
