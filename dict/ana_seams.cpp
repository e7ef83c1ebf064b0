// The defaults of the lookup services' seams (ana_seams.h): each answers
// as a component with nothing to give until the component installs itself;
// the Korean analyser is built in.
#include "dict/ana_seams.h"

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

AnaStoredDataReader g_storedData = NoStoredData;
AnaComponents g_components{KoServeCjkWord, NoSegmenter, NoRelatedWords, NoProofReading};

}  // namespace

void AnaSetStoredDataReader(AnaStoredDataReader reader) { g_storedData = reader != nullptr ? reader : NoStoredData; }

uint16_t AnaReadStoredData(NlpSession& session, DictSlot& slot, const uint8_t* word, uint32_t length,
                           AnaStoredData* out) {
    *out = AnaStoredData{};
    return g_storedData(session, slot, word, length, out);
}

void AnaSetKoreanAnalyser(AnaKoreanAnalyser analyser) {
    g_components.korean = analyser != nullptr ? analyser : KoServeCjkWord;
}
void AnaSetChineseSegmenter(AnaChineseSegmenter segmenter) {
    g_components.segmenter = segmenter != nullptr ? segmenter : NoSegmenter;
}
void AnaSetChineseRelated(AnaChineseRelated related) {
    g_components.chineseRelated = related != nullptr ? related : NoRelatedWords;
}
void AnaSetSpellingAttacher(AnaSpellingAttacher attacher) {
    g_components.spelling = attacher != nullptr ? attacher : NoProofReading;
}

const AnaComponents& AnaInstalledComponents() { return g_components; }

#ifdef NLP_TEST_HOOKS
void AnaResetComponentsForTest() {
    g_storedData = NoStoredData;
    g_components = AnaComponents{KoServeCjkWord, NoSegmenter, NoRelatedWords, NoProofReading};
}
#endif

}  // namespace nlp
