// The Chinese engine in the engine frame: the rows of language indexes 28
// (simplified) and 29 (traditional). The open loads the image of the
// dictionary's engine section into the one engine of the process (a second
// Chinese dictionary anywhere fails its open and leaves the first in use);
// the close shuts the engine down. The lookup services (codes 17 and 5)
// segment words and ask for related words through ZhServeSegments and
// ZhServeRelated. The word
// lookup verifies through ZhCheckText and takes the candidates of
// ZhSuggestWord.
#include <cstring>

#include "base/memory.h"
#include "dict/engine_frame.h"
#include "dict/dictionary.h"
#include "nlp.h"
#include "segment/chinese.h"

namespace nlp {

namespace {

constexpr uint32_t kNoWantedTest = 0xFFFFFFFF;
constexpr size_t kPlaceholderSize = 4;
constexpr size_t kCopySize = 512;

// A NUL-terminated copy of a word of at most kCopySize - 1 bytes.
struct WordCopy {
    uint8_t bytes[kCopySize] = {};
    WordCopy(const uint8_t* word, uint32_t length) {
        const size_t n = length < kCopySize ? length : kCopySize - 1;
        std::memcpy(bytes, word, n);
        bytes[n] = 0;
    }
};

}  // namespace

uint16_t ZhServeSegments(NlpSession&, DictSlot&, const uint8_t* word, uint32_t length, AnaZhSegments* out) {
    out->count = 0;
    const WordCopy copy(word, length);
    const auto lock = ZhLockEngine();
    if (!ZhLoaded()) return NLP_RC_NOT_AVAILABLE;
    ZhSegmentResult result{};
    const uint16_t status = ZhMapResult(ZhGetSegments(copy.bytes, kZhOptExtraValues, &result));
    if (status != NLP_RC_OK) return status;
    for (uint32_t i = 0; i < result.count && out->count < kAnaMaxZhSegments; ++i) {
        out->attributes[out->count++] = result.extraValues != nullptr ? result.extraValues[i] : nullptr;
    }
    return NLP_RC_OK;
}

uint16_t ZhServeRelated(NlpSession&, DictSlot&, const uint8_t* word, uint32_t length, AnaZhWord* words,
                        uint32_t capacity, uint32_t* count) {
    *count = 0;
    const WordCopy copy(word, length);
    const auto lock = ZhLockEngine();
    if (!ZhLoaded()) return NLP_RC_NOT_FOUND;
    const char* const* result = nullptr;
    const uint32_t status = ZhGetRelatedWords(copy.bytes, 0, &result);
    if (status != ZH_RC_OK) return ZhMapResult(status);
    for (uint32_t i = 0; result != nullptr && result[i] != nullptr && *count < capacity; ++i) {
        words[*count].text = reinterpret_cast<const uint8_t*>(result[i]);
        words[*count].length = static_cast<uint32_t>(std::strlen(result[i]));
        ++*count;
    }
    return *count > 0 ? NLP_RC_OK : NLP_RC_NOT_FOUND;
}

namespace {

uint16_t Open(const EngineLoad& load, void** context, bool simplified) {
    const size_t available = load.imageEnd > load.engineData ? static_cast<size_t>(load.imageEnd - load.engineData) : 0;
    const auto lock = ZhLockEngine();
    const uint32_t status = ZhLoadImage(load.engineData, available, kNoWantedTest);
    // The simplified row goes through the status table, the traditional one
    // needs the engine's own success.
    const bool opened = simplified ? ZhMapResult(status) == NLP_RC_OK : status == ZH_RC_OK;
    if (!opened) return status == ZH_RC_NO_MEMORY ? NLP_RC_NO_MEMORY : NLP_RC_INTERNAL;
    void* placeholder = MemCalloc(1, kPlaceholderSize);
    if (placeholder == nullptr) {
        ZhShutdown();
        return NLP_RC_NO_MEMORY;
    }
    *context = placeholder;
    return NLP_RC_OK;
}

uint16_t OpenSimplified(const EngineLoad& load, void** context) { return Open(load, context, true); }
uint16_t OpenTraditional(const EngineLoad& load, void** context) { return Open(load, context, false); }

uint16_t Close(NlpSession&, DictSlot&, void* context) {
    const auto lock = ZhLockEngine();
    ZhShutdown();  // a list that cannot be saved does not keep the dictionary open
    MemFree(context);
    return NLP_RC_OK;
}

bool Verify(EngineRequest&, DictSlot&, const uint8_t* word, uint32_t length) {
    const WordCopy copy(word, length);
    const auto lock = ZhLockEngine();
    const ZhMarkList* list = nullptr;
    const uint32_t status = ZhCheckText(copy.bytes, kZhCheckOptions, &list);
    return (status == ZH_RC_OK || status == ZH_RC_CLEAN) && list != nullptr && list->count == 0;
}

uint32_t Suggest(EngineRequest&, DictSlot&, const uint8_t* word, uint32_t length, EngineCandidates* out) {
    const WordCopy copy(word, length);
    const auto lock = ZhLockEngine();
    ZhCandidate candidates[kZhMaxCandidates];
    uint32_t count = 0;
    const uint32_t n = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(copy.bytes)));
    if (ZhSuggestWord(copy.bytes, 0, n, candidates, &count) != ZH_RC_CANDIDATES) return 0;
    uint32_t k = 0;
    for (uint32_t i = 0; i < count && k < kMaxEngineCandidates; ++i) {
        const size_t size = std::strlen(candidates[i].text);
        if (size == 0 || size > kEngineCandidateSize) continue;
        out->lengths[k] = static_cast<uint8_t>(size);
        std::memcpy(out->words[k], candidates[i].text, size);
        ++k;
    }
    return k;
}

}  // namespace

extern const EngineOps kChineseSimplifiedEngine{"simplified Chinese engine", OpenSimplified, Close, nullptr,
                                                kChineseSimplifiedLoaded, Verify, Suggest};
extern const EngineOps kChineseTraditionalEngine{"traditional Chinese engine", OpenTraditional, Close, nullptr,
                                                 kChineseTraditionalLoaded, Verify, Suggest};

}  // namespace nlp
