// libFuzzer target: loads arbitrary bytes as an Arabic engine section
// (morph/arabic.h) and, when they load, verifies, analyses and suggests a
// word with it. Byte 0: the word's length (low 4 bits, up to 15 so that the
// 12-letter limit is crossed) and the strict flag (0x10); then the word;
// then 90 bytes that make every verb bitmap of item 2 (the section's one
// block of 25,920 bytes, repeated here so that inputs stay small); then the
// section without item 2. Analyses and suggestions go into heap blocks of
// exactly their documented size, so that a write past one is a sanitizer
// report. Built with NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh
// runs it on a seed corpus written by fuzz/make_ar_seeds.cpp.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "morph/arabic.h"
#include "nlp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kIndex = 576;
    constexpr size_t kRow = 90;
    if (size == 0) return 0;
    const size_t length = data[0] & 15;
    const uint16_t strict = (data[0] & 0x10) != 0 ? 1 : 0;
    if (size < 1 + length + kRow + kIndex) return 0;
    const uint8_t* word = data + 1;
    const uint8_t* row = word + length;
    const uint8_t* rest = row + kRow;
    const size_t restSize = size - 1 - length - kRow;
    std::vector<uint8_t> section(rest, rest + kIndex);
    for (int i = 0; i < 288; ++i) section.insert(section.end(), row, row + kRow);
    section.insert(section.end(), rest + kIndex, rest + restSize);

    nlp::ArContext* context = nullptr;
    if (nlp::ArLoadData(section.data(), section.size(), &context) != NLP_RC_OK) return 0;
    const nlp::ArRequest request{word, static_cast<uint32_t>(length), strict};
    uint16_t reject = 0;
    nlp::ArCheckWord(request, &reject, context);
    std::unique_ptr<uint8_t[]> results(new uint8_t[nlp::kArMaxResults * nlp::kArResultSize]);
    uint16_t count = 0;
    nlp::ArAnalyseWord(request, &count, results.get(), context);
    std::unique_ptr<uint8_t[]> output(new uint8_t[nlp::kArMaxOutput * nlp::kArOutputSize]);
    nlp::ArSuggest(request, &count, output.get(), 1, context);
    nlp::ArClose(context);
    return 0;
}
