// libFuzzer target: loads arbitrary bytes as a Chinese engine image
// (segment/chinese.h) and, when they load, runs the engine's lookups on a
// text from the input: the word lookup, candidates, checking (whole and
// piece by piece), segmentation with every result array, and related
// words. Byte 0: the text's length (up to 63); then the text; then the
// image. Built with NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh
// runs it on a seed corpus written by fuzz/make_zh_seeds.cpp.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "segment/chinese.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t length = data[0] & 63;
    if (size < 1 + length) return 0;
    std::vector<uint8_t> text(data + 1, data + 1 + length);
    text.push_back(0);
    text.push_back(0);
    std::vector<uint8_t> image(data + 1 + length, data + size);
    if (nlp::ZhLoadImage(image.data(), image.size(), 0) != nlp::ZH_RC_OK) return 0;
    const uint32_t n = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(text.data())));
    nlp::ZhFindWord(text.data());
    nlp::ZhCandidate candidates[nlp::kZhMaxCandidates];
    uint32_t count = 0;
    nlp::ZhSuggestWord(text.data(), 0, n, candidates, &count);
    const nlp::ZhMarkList* list = nullptr;
    nlp::ZhCheckText(text.data(), nlp::kZhCheckOptions, &list);
    nlp::ZhCheckText(text.data(), 0x1F, &list);
    nlp::ZhSegmentResult result{};
    nlp::ZhGetSegments(text.data(), nlp::kZhOptTags | nlp::kZhOptExtraValues | nlp::kZhOptFlagBytes, &result);
    const char* const* related = nullptr;
    nlp::ZhGetRelatedWords(text.data(), nlp::kZhOptWithWord, &related);
    nlp::ZhShutdown();
    return 0;
}
