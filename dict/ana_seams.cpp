// The defaults of the lookup services' seams (ana_seams.h): each answers
// as a component with nothing to give until the component installs itself;
// the Korean analyser is built in.
#include "dict/ana_seams.h"

#include <atomic>

#include "nlp.h"

namespace nlp {

namespace {

uint16_t NoStoredData(NlpSession&, DictSlot&, const uint8_t*, uint32_t, AnaStoredData*) { return NLP_RC_NO_ENTRY; }

uint16_t NoSegmenter(NlpSession&, DictSlot&, const uint8_t*, uint32_t, AnaZhSegments* out) {
    out->count = 0;
    return NLP_RC_NOT_AVAILABLE;
}

uint16_t NoRelatedWords(NlpSession&, DictSlot&, const uint8_t*, uint32_t, AnaZhWord*, uint32_t, uint32_t* count) {
    *count = 0;
    return NLP_RC_NOT_FOUND;
}

uint16_t NoProofReading(NlpSession&, void*, const uint8_t*, uint32_t) { return NLP_RC_NOT_AVAILABLE; }

// The components install themselves while other sessions' requests run (a
// Chinese open installs the segmenter, every proof-reading the attacher,
// every session open the stored-data reader): each seam is an atomic, so
// that an install never races with a call.
struct InstalledComponents {
    std::atomic<AnaStoredDataReader> storedData{NoStoredData};
    std::atomic<AnaKoreanAnalyser> korean{KoServeCjkWord};
    std::atomic<AnaChineseSegmenter> segmenter{NoSegmenter};
    std::atomic<AnaChineseRelated> chineseRelated{NoRelatedWords};
    std::atomic<AnaSpellingAttacher> spelling{NoProofReading};
};
InstalledComponents g_components;

}  // namespace

void AnaSetStoredDataReader(AnaStoredDataReader reader) {
    g_components.storedData.store(reader != nullptr ? reader : NoStoredData, std::memory_order_release);
}

uint16_t AnaReadStoredData(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                           AnaStoredData* out) {
    *out = AnaStoredData{};
    return g_components.storedData.load(std::memory_order_acquire)(session, slot, word, length, out);
}

void AnaSetKoreanAnalyser(AnaKoreanAnalyser analyser) {
    g_components.korean.store(analyser != nullptr ? analyser : KoServeCjkWord, std::memory_order_release);
}
void AnaSetChineseSegmenter(AnaChineseSegmenter segmenter) {
    g_components.segmenter.store(segmenter != nullptr ? segmenter : NoSegmenter, std::memory_order_release);
}
void AnaSetChineseRelated(AnaChineseRelated related) {
    g_components.chineseRelated.store(related != nullptr ? related : NoRelatedWords, std::memory_order_release);
}
void AnaSetSpellingAttacher(AnaSpellingAttacher attacher) {
    g_components.spelling.store(attacher != nullptr ? attacher : NoProofReading, std::memory_order_release);
}

AnaComponents AnaInstalledComponents() {
    return AnaComponents{g_components.korean.load(std::memory_order_acquire),
                         g_components.segmenter.load(std::memory_order_acquire),
                         g_components.chineseRelated.load(std::memory_order_acquire),
                         g_components.spelling.load(std::memory_order_acquire)};
}

#ifdef NLP_TEST_HOOKS
void AnaResetComponentsForTest() {
    AnaSetStoredDataReader(nullptr);
    AnaSetKoreanAnalyser(nullptr);
    AnaSetChineseSegmenter(nullptr);
    AnaSetChineseRelated(nullptr);
    AnaSetSpellingAttacher(nullptr);
}
#endif

}  // namespace nlp
